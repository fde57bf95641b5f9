// Feeds any bytes to LoadPassWordRecord as a whole record.dat, then compares typed texts with
// what it yields: every input must end in a stored password or none, with the digest's cost kept
// within its limits, never in a crash, a hang or a runaway allocation.
#include "settings/pass_word_record.h"

#include "fuzz/input_file.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  const AnsiString &input = fuzz::WriteInputFile("record_input_", ".dat", data, size);
  TStoredPassWord stored = LoadPassWordRecord(input);
  bool usable = stored.Kind != pkNone;
  if (usable != (stored.PassLength >= 1 && stored.PassLength <= MaxPassLength))
    std::abort();
  if (stored.Kind == pkDigest &&
      (stored.OpsLimit > MaxPassOpsLimit || stored.MemLimit > MaxPassMemLimit))
    std::abort();
  if (stored.Kind == pkRecord408 && !PassWordMatches(stored, stored.PassText))
    std::abort();
  PassWordMatches(stored, AnsiString(static_cast<std::size_t>(stored.PassLength), 'a'));
  PassWordMatches(stored, "a");
  return 0;
}
