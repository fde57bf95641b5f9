/*
 * Splits text into lines; the loaders read the rest of a stream or a whole file and hand it to
 * SetText.
 */
#include "platform/vcl/string_list.h"

#include <algorithm>

void TStringList::SetText(std::string_view text) {
  lines_.clear();
  text = text.substr(0, text.find('\0'));
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find_first_of("\r\n", start);
    if (end == std::string_view::npos) {
      lines_.emplace_back(text.substr(start));
      return;
    }
    lines_.emplace_back(text.substr(start, end - start));
    // E.g. "a\r\nb\n": the CR at 1 is followed by LF, so start jumps to 3; after "b" start reaches
    // 5, the size, and no empty line follows.
    bool crLf = text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n';
    start = end + (crLf ? 2 : 1);
  }
}

void TStringList::LoadFromStream(TStream &stream) {
  // A position past the end gives a negative size, clamped to an empty read.
  std::int64_t size = stream.GetSize() - stream.GetPosition();
  AnsiString text(static_cast<std::size_t>(std::max<std::int64_t>(size, 0)), '\0');
  stream.ReadBuffer(text.data(), static_cast<std::int64_t>(text.size()));
  SetText(text);
}

void TStringList::LoadFromFile(const AnsiString &fileName) {
  TFileStream file(fileName, fmOpenRead | fmShareDenyWrite);
  LoadFromStream(file);
}

void TStringList::Delete(int index) {
  lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(index));
}
