#include "saver/added_proverbs.h"

#include "platform/vcl/string_list.h"

namespace {

constexpr int MinimumLines = AddedProverbHeaderLines + 2;

bool IsBlankLine(const WideString &line) {
  return line.empty() || line == u" " || line == u"\u3000";
}

bool IsValidPair(const WideString &written, const WideString &reading) {
  return reading.size() <= static_cast<std::size_t>(MaxCharCount) && !IsBlankLine(written) &&
         !IsBlankLine(reading);
}

} // namespace

void TakeAddedProverbs(std::vector<AnsiString> lines, TSaverState &state) {
  state.AddedCount = 0;
  state.AddedWritten.clear();
  state.AddedReadings.clear();
  state.AddedUsed.clear();
  state.AddedUsedCount = 0;
  if (lines.size() < MinimumLines)
    return;
  if ((lines.size() - AddedProverbHeaderLines) % 2 != 0)
    lines.pop_back();

  for (std::size_t line = AddedProverbHeaderLines; line < lines.size(); line += 2) {
    WideString written = AnsiToWide(lines[line]);
    WideString reading = AnsiToWide(lines[line + 1]);
    if (!IsValidPair(written, reading))
      continue;
    state.AddedWritten.push_back(std::move(written));
    state.AddedReadings.push_back(std::move(reading));
  }
  state.AddedCount = static_cast<std::int32_t>(state.AddedWritten.size());
  state.AddedUsed.assign(state.AddedWritten.size(), false);
}

void ReadAddedProverbs(const AnsiString &fileName, TSaverState &state) {
  if (!FileExists(fileName))
    return;
  TStringList list;
  list.LoadFromFile(fileName);
  std::vector<AnsiString> lines;
  lines.reserve(static_cast<std::size_t>(list.Count()));
  for (int i = 0; i < list.Count(); ++i)
    lines.push_back(list[i]);
  TakeAddedProverbs(std::move(lines), state);
}
