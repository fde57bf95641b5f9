// Feeds any bytes to LoadPassWordRecord as a whole record.dat, then compares typed texts with
// what it yields: every input must end in a stored password or none, with the digest's cost kept
// within its limits, never in a crash, a hang or a runaway allocation.
#include "settings/pass_word_record.h"

#include "platform/vcl/classes.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

// The input file of this process, removed when the fuzzer ends.
struct InputFile {
  // Removed without the code page conversion, whose converters are gone by then.
  ~InputFile() { std::filesystem::remove(std::string(Name)); }
  const AnsiString Name = (DirectoryExists("/dev/shm") ? "/dev/shm/" : "") +
                          AnsiString("record_input_") + std::to_string(getpid()) + ".dat";
};

const AnsiString &InputFileName() {
  static const InputFile file;
  return file.Name;
}

void WriteInput(const std::uint8_t *data, std::size_t size) {
  TFileStream file(InputFileName(), fmCreate);
  file.WriteBuffer(data, static_cast<std::int64_t>(size));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  WriteInput(data, size);
  TStoredPassWord stored = LoadPassWordRecord(InputFileName());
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
