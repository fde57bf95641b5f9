// Feeds any bytes to the saver as a whole 追加問題.txt, read as it reads the file at its start:
// every input must end in pairs the fireflies can carry (a reading of 1 to 39 units, no blank
// line), at most one per two lines after the header, never in a crash or a hang.
#include "saver/added_proverbs.h"

#include "fuzz/input_file.h"
#include "platform/vcl/string_list.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

bool IsBlank(const WideString &line) { return line.empty() || line == u" " || line == u"\u3000"; }

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  const AnsiString &input = fuzz::WriteInputFile("added_proverbs_", ".txt", data, size);
  TSaverState state;
  ReadAddedProverbs(input, state);

  TStringList lines;
  lines.LoadFromFile(input);
  const int pairsInFile = lines.Count() < AddedProverbHeaderLines + 2
                              ? 0
                              : (lines.Count() - AddedProverbHeaderLines) / 2;
  const auto count = static_cast<std::size_t>(state.AddedCount);
  if (state.AddedCount < 0 || state.AddedCount > pairsInFile || state.AddedUsedCount != 0 ||
      state.AddedWritten.size() != count || state.AddedReadings.size() != count ||
      state.AddedUsed.size() != count)
    std::abort();
  for (std::size_t i = 0; i < count; ++i) {
    const WideString &reading = state.AddedReadings[i];
    if (IsBlank(state.AddedWritten[i]) || IsBlank(reading) ||
        reading.size() > static_cast<std::size_t>(MaxCharCount) || state.AddedUsed[i])
      std::abort();
  }
  return 0;
}
