// Conversions between code page 932 bytes (the system's 8-bit text) and UTF-16, and the UTF-8
// edge that Linux file names, Qt and logs use. They never fail: a byte sequence with no mapping
// becomes U+30FB (the code page's default character), a character with no code page 932 form
// becomes "?".
#pragma once

#include <optional>
#include <string>
#include <string_view>

using AnsiString = std::string;    // code page 932 bytes
using WideString = std::u16string; // UTF-16

WideString AnsiToWide(std::string_view cp932);
AnsiString WideToAnsi(std::u16string_view utf16);

// True for a byte that starts a double-byte character of code page 932.
bool IsDBCSLeadByte(unsigned char byte);

namespace win32 {

constexpr char16_t kUnmappedCharacter = u'\u30FB';

std::string Cp932ToUtf8(std::string_view cp932);
std::string Utf8ToCp932(std::string_view utf8);
std::u16string Utf8ToUtf16(std::string_view utf8);
std::string Utf16ToUtf8(std::u16string_view utf16);

// True when every character of the UTF-8 text has a code page 932 form.
bool FitsCp932(std::string_view utf8);

// True when the bytes are well-formed UTF-8 (as MultiByteToWideChar with CP_UTF8 and
// MB_ERR_INVALID_CHARS takes them): no overlong form, surrogate, cut sequence or stray byte.
bool IsValidUtf8(std::string_view bytes);
// True when the bytes can only be UTF-8 text, not code page 932 text that happens to be
// well-formed UTF-8: they are well-formed UTF-8 and start with a byte order mark or hold a kana,
// a Japanese punctuation mark or a full-width or half-width form (U+3000..U+30FF, U+FF00..U+FFEF).
// Code page 932 text is well-formed UTF-8 by chance only: half-width katakana pairs read as Latin
// or Greek letters (ﾎｼ as μ), a second-level kanji and the byte after it as a kanji (諤々 as 态X).
// Such characters come out of it only after 縲, 縺, 繧 or 繝 (what UTF-8 kana look like in code
// page 932), or in odd runs of half-width katakana or second-level kanji into full-width text.
bool CanOnlyBeUtf8(std::string_view bytes);
// The code page 932 form of UTF-8 text, as iconv gives it (its compatibility forms included:
// "〜" becomes 81 60); nothing when the text is not well-formed or holds a character that code
// page 932 has no form for, where Utf8ToCp932 would put "?".
std::optional<std::string> Utf8ToCp932Exactly(std::string_view utf8);

} // namespace win32
