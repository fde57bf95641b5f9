#include "platform/win32/char_case.h"

#include "platform/win32/cp932.h"

#include <string_view>

namespace {

// The upper-case letters that code page 932 holds in double-byte form, with their lower-case
// partners at a fixed distance.
char16_t LowerCaseOf(char16_t character) {
  struct Range {
    char16_t first, last, distance;
  };
  static constexpr Range kRanges[] = {
      {u'\uFF21', u'\uFF3A', 0x20},                               // full-width Latin
      {u'\u0391', u'\u03A1', 0x20},                               // Greek, before the gap at U+03A2
      {u'\u03A3', u'\u03A9', 0x20}, {u'\u0410', u'\u042F', 0x20}, // Cyrillic
      {u'\u0401', u'\u0401', 0x50},                               // Cyrillic Io
      {u'\u2160', u'\u216F', 0x10},                               // Roman numerals
  };
  for (const Range &range : kRanges)
    if (character >= range.first && character <= range.last)
      return static_cast<char16_t>(character + range.distance);
  return character;
}

void LowerDoubleByte(char *pair) {
  WideString wide = AnsiToWide(std::string_view(pair, 2));
  if (wide.size() != 1)
    return;
  char16_t lower = LowerCaseOf(wide[0]);
  if (lower == wide[0])
    return;
  AnsiString folded = WideToAnsi(std::u16string_view(&lower, 1));
  if (folded.size() == 2) {
    pair[0] = folded[0];
    pair[1] = folded[1];
  }
}

} // namespace

DWORD CharLowerBuffA(char *text, DWORD length) {
  for (DWORD i = 0; i < length; ++i) {
    unsigned char byte = static_cast<unsigned char>(text[i]);
    if (IsDBCSLeadByte(byte) && i + 1 < length) {
      LowerDoubleByte(text + i);
      ++i;
    } else if (byte >= 'A' && byte <= 'Z') {
      text[i] = static_cast<char>(byte - 'A' + 'a');
    }
  }
  return length;
}
