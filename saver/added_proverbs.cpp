#include "saver/added_proverbs.h"

#include "platform/vcl/string_list.h"
#include "platform/win32/cp932.h"

#include <optional>

namespace {

constexpr int MinimumLines = AddedProverbHeaderLines + 2;

bool IsBlankLine(const WideString &line) {
  return line.empty() || line == u" " || line == u"\u3000";
}

bool IsValidPair(const WideString &written, const WideString &reading) {
  return reading.size() <= static_cast<std::size_t>(MaxCharCount) && !IsBlankLine(written) &&
         !IsBlankLine(reading);
}

// A Linux editor writes the file in UTF-8; the shipped template is UTF-8 too.
bool IsUtf8File(const std::vector<AnsiString> &lines) {
  AnsiString text;
  for (const AnsiString &line : lines)
    text += line + "\n";
  return win32::CanOnlyBeUtf8(text);
}

// A line of a UTF-8 file becomes the code page 932 text it would have been; one holding a
// character that code page has no form for has no text, and its pair is skipped.
std::optional<WideString> LineText(const AnsiString &line, bool utf8) {
  if (!utf8)
    return AnsiToWide(line);
  std::optional<AnsiString> cp932 = win32::Utf8ToCp932Exactly(line);
  if (!cp932)
    return std::nullopt;
  return AnsiToWide(*cp932);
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
  // The whole file, its dropped last line too, decides how it is read.
  const bool utf8 = IsUtf8File(lines);
  if ((lines.size() - AddedProverbHeaderLines) % 2 != 0)
    lines.pop_back();

  for (std::size_t line = AddedProverbHeaderLines; line < lines.size(); line += 2) {
    std::optional<WideString> written = LineText(lines[line], utf8);
    std::optional<WideString> reading = LineText(lines[line + 1], utf8);
    if (!written || !reading || !IsValidPair(*written, *reading))
      continue;
    state.AddedWritten.push_back(std::move(*written));
    state.AddedReadings.push_back(std::move(*reading));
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
