#include "platform/win32/file_names.h"

#include "platform/win32/cp932.h"

#include <cstdio>
#include <cstdlib>

namespace {

constexpr unsigned char kEscape = 0xFD;
constexpr unsigned char kFirstDigit = 0xA0; // A0..DF: six bits each
constexpr std::size_t kDigits = 4;
constexpr std::size_t kEscapeLength = 1 + kDigits;

std::function<void(const std::string &)> &UncarriedPathReport() {
  static std::function<void(const std::string &)> report;
  return report;
}

bool IsScalarValue(char32_t code) { return code <= 0x10FFFF && (code < 0xD800 || code > 0xDFFF); }

std::string Utf8Of(char32_t code) {
  std::u16string utf16;
  if (code >= 0x10000) {
    utf16 += static_cast<char16_t>(0xD800 + ((code - 0x10000) >> 10));
    utf16 += static_cast<char16_t>(0xDC00 + ((code - 0x10000) & 0x3FF));
  } else {
    utf16 += static_cast<char16_t>(code);
  }
  return win32::Utf16ToUtf8(utf16);
}

// The character's code page 932 bytes when they give back the same character, else nothing.
std::optional<std::string> Cp932Of(const std::string &utf8Character) {
  std::string cp932 = win32::Utf8ToCp932(utf8Character);
  if (win32::Cp932ToUtf8(cp932) != utf8Character)
    return std::nullopt;
  return cp932;
}

std::string Escape(char32_t code) {
  std::string escape(1, static_cast<char>(kEscape));
  for (std::size_t i = kDigits; i-- > 0;)
    escape += static_cast<char>(kFirstDigit + ((code >> (6 * i)) & 0x3F));
  return escape;
}

// The character an escape at `text[at]` carries: one that code page 932 cannot hold, so each
// character has one spelling only.
std::optional<char32_t> Unescape(std::string_view text, std::size_t at) {
  if (static_cast<unsigned char>(text[at]) != kEscape || at + kEscapeLength > text.size())
    return std::nullopt;
  char32_t code = 0;
  for (std::size_t i = 1; i <= kDigits; ++i) {
    auto digit = static_cast<unsigned char>(text[at + i]);
    if (digit < kFirstDigit || digit >= kFirstDigit + 64)
      return std::nullopt;
    code = (code << 6) | (digit - kFirstDigit);
  }
  if (!IsScalarValue(code) || Cp932Of(Utf8Of(code)))
    return std::nullopt;
  return code;
}

// Length of the UTF-8 sequence starting with `lead` (1 for a byte that starts none).
std::size_t SequenceLength(unsigned char lead) {
  return lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
}

} // namespace

namespace win32 {

std::string LinuxFileName(std::string_view cp932) {
  std::string name;
  std::size_t plain = 0; // start of the text not yet converted
  for (std::size_t i = 0; i < cp932.size(); ++i) {
    std::optional<char32_t> code = Unescape(cp932, i);
    if (!code)
      continue;
    name += Cp932ToUtf8(cp932.substr(plain, i - plain)) + Utf8Of(*code);
    i += kEscapeLength - 1;
    plain = i + 1;
  }
  return name + Cp932ToUtf8(cp932.substr(plain));
}

std::optional<std::string> SystemFileName(std::string_view utf8) {
  // The conversions put U+FFFD for what is not UTF-8 (a stray byte, an overlong form, a
  // surrogate), so only UTF-8 comes back unchanged.
  if (Utf16ToUtf8(Utf8ToUtf16(utf8)) != utf8)
    return std::nullopt;
  std::string cp932;
  for (std::size_t i = 0; i < utf8.size();) {
    std::size_t length = SequenceLength(static_cast<unsigned char>(utf8[i]));
    std::string character(utf8.substr(i, length));
    i += length;
    if (std::optional<std::string> held = Cp932Of(character)) {
      cp932 += *held;
      continue;
    }
    std::u16string utf16 = Utf8ToUtf16(character);
    char32_t code =
        utf16.size() == 2 ? 0x10000 + ((utf16[0] - 0xD800) << 10) + (utf16[1] - 0xDC00) : utf16[0];
    cp932 += Escape(code);
  }
  return cp932;
}

void StopForUncarriedPath(std::string_view linuxPath) {
  // The path is shown as far as it is text; what is not becomes U+FFFD.
  std::string message = "フォルダの名前に文字として読めないバイトがあるため、その中のファイルを"
                        "開けません。プログラムを終了します。\n" +
                        Utf16ToUtf8(Utf8ToUtf16(linuxPath));
  if (UncarriedPathReport())
    UncarriedPathReport()(message);
  else
    std::fprintf(stderr, "%s\n", message.c_str());
  std::fflush(nullptr);
  std::_Exit(1);
}

void SetUncarriedPathReport(std::function<void(const std::string &utf8Message)> report) {
  UncarriedPathReport() = std::move(report);
}

} // namespace win32
