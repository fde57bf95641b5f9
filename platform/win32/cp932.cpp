/*
 * Converts between code page 932, UTF-16 and UTF-8. Conversions touching code page 932 go through
 * per-thread iconv descriptors, with UTF-16 passed as little-endian bytes and reassembled
 * afterwards. AnsiToWide and WideToAnsi replace what iconv refuses and go on, while
 * Utf8ToCp932Exactly and IsValidUtf8 stop at the first refusal. UTF-8 and UTF-16 convert into each
 * other by hand, with U+FFFD for malformed input.
 */
#include "platform/win32/cp932.h"

#include <algorithm>
#include <cerrno>
#include <iconv.h>
#include <stdexcept>

namespace {

// One iconv descriptor per direction, opened on first use and kept for the process.
class Converter {
public:
  // Throws std::runtime_error when the system's iconv lacks the pair, on first use in each thread.
  Converter(const char *to, const char *from) : handle_(iconv_open(to, from)) {
    if (handle_ == reinterpret_cast<iconv_t>(-1))
      throw std::runtime_error(std::string("iconv cannot convert ") + from + " to " + to);
  }
  Converter(const Converter &) = delete;
  Converter &operator=(const Converter &) = delete;
  ~Converter() { iconv_close(handle_); }

  // Converts as much as it can; returns false and leaves `in` at the offending input when the
  // input holds a sequence it cannot convert (or that is cut short).
  bool Convert(const char *&in, size_t &inLeft, std::string &out) {
    return Run(in, inLeft, [&out](const char *piece, size_t size) { out.append(piece, size); });
  }

  // Whether the whole input converts; what it converts to is not kept.
  bool Accepts(std::string_view input) {
    const char *in = input.data();
    size_t inLeft = input.size();
    return Run(in, inLeft, [](const char *, size_t) {});
  }

private:
  // Each pass fills a 4096-byte buffer and hands it to the sink before checking the result, so
  // output converted before a refusal is kept. E2BIG only means the buffer filled, and the loop
  // goes on.
  template <class Sink> bool Run(const char *&in, size_t &inLeft, Sink sink) {
    char buffer[4096];
    while (inLeft > 0) {
      char *outPtr = buffer;
      size_t outLeft = sizeof buffer;
      size_t result = iconv(handle_, const_cast<char **>(&in), &inLeft, &outPtr, &outLeft);
      sink(buffer, static_cast<size_t>(outPtr - buffer));
      if (result == static_cast<size_t>(-1) && errno != E2BIG) {
        iconv(handle_, nullptr, nullptr, nullptr, nullptr);
        return false;
      }
    }
    return true;
  }

  iconv_t handle_;
};

Converter &FromCp932() {
  // thread_local because an iconv descriptor carries conversion state and cannot serve two threads
  // at once.
  thread_local Converter converter("UTF-16LE", "CP932");
  return converter;
}

Converter &ToCp932() {
  thread_local Converter converter("CP932", "UTF-16LE");
  return converter;
}

Converter &Utf8ToUtf16Checked() {
  thread_local Converter converter("UTF-16LE", "UTF-8");
  return converter;
}

Converter &Utf8ToCp932Checked() {
  thread_local Converter converter("CP932", "UTF-8");
  return converter;
}

bool IsTrailByte(unsigned char byte) { return byte >= 0x40 && byte <= 0xFC && byte != 0x7F; }

bool IsHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLowSurrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

std::u16string FromLittleEndianBytes(const std::string &bytes) {
  std::u16string text(bytes.size() / 2, u'\0');
  for (size_t i = 0; i < text.size(); ++i)
    text[i] = static_cast<char16_t>(static_cast<unsigned char>(bytes[2 * i]) |
                                    (static_cast<unsigned char>(bytes[2 * i + 1]) << 8));
  return text;
}

std::string ToLittleEndianBytes(std::u16string_view text) {
  std::string bytes(text.size() * 2, '\0');
  for (size_t i = 0; i < text.size(); ++i) {
    bytes[2 * i] = static_cast<char>(text[i] & 0xFF);
    bytes[2 * i + 1] = static_cast<char>(text[i] >> 8);
  }
  return bytes;
}

} // namespace

bool IsDBCSLeadByte(unsigned char byte) {
  return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
}

WideString AnsiToWide(std::string_view cp932) {
  std::string utf16Bytes;
  const char *in = cp932.data();
  size_t inLeft = cp932.size();
  while (!FromCp932().Convert(in, inLeft, utf16Bytes)) {
    // A lead byte with a trail byte that has no mapping is one unmapped character; anything else
    // (a lone lead byte, a stray byte) is skipped one byte at a time.
    auto lead = static_cast<unsigned char>(*in);
    // Example: 0x81 followed by 0x20 is no pair, so one byte is skipped and one unmapped character
    // emitted, and the 0x20 then converts as a space.
    bool pair =
        IsDBCSLeadByte(lead) && inLeft >= 2 && IsTrailByte(static_cast<unsigned char>(in[1]));
    size_t skip = pair ? 2 : 1;
    in += skip;
    inLeft -= skip;
    utf16Bytes += ToLittleEndianBytes(std::u16string(1, win32::kUnmappedCharacter));
  }
  return FromLittleEndianBytes(utf16Bytes);
}

AnsiString WideToAnsi(std::u16string_view utf16) {
  std::string cp932;
  std::string bytes = ToLittleEndianBytes(utf16);
  const char *in = bytes.data();
  size_t inLeft = bytes.size();
  while (!ToCp932().Convert(in, inLeft, cp932)) {
    // `in` walks the little-endian copy at two bytes per unit: a refusal at byte 6 is unit 3, and
    // a valid surrogate pair there is skipped as four bytes for a single '?'.
    size_t index = (in - bytes.data()) / 2;
    bool pair = IsHighSurrogate(utf16[index]) && index + 1 < utf16.size() &&
                IsLowSurrogate(utf16[index + 1]);
    size_t skip = pair ? 4 : 2;
    in += skip;
    inLeft -= skip;
    cp932 += '?';
  }
  return cp932;
}

namespace win32 {

std::u16string Utf8ToUtf16(std::string_view utf8) {
  std::u16string out;
  out.reserve(utf8.size());
  for (size_t i = 0; i < utf8.size();) {
    auto byte = static_cast<unsigned char>(utf8[i]);
    char32_t code = 0xFFFD;
    // Sequence length comes from the lead byte; a stray continuation byte (0x80-0xBF) counts as
    // one byte and yields U+FFFD.
    size_t length = byte < 0x80 ? 1 : byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 1;
    if (i + length <= utf8.size()) {
      // 0x7F >> length keeps the lead byte's payload bits: 0x1F, 0x0F or 0x07. For C3 A9, 0xC3 &
      // 0x1F is 3, and (3 << 6) | 0x29 gives U+00E9.
      code = length == 1 ? (byte < 0x80 ? byte : 0xFFFD) : byte & (0x7F >> length);
      for (size_t k = 1; k < length; ++k) {
        auto next = static_cast<unsigned char>(utf8[i + k]);
        if ((next & 0xC0) != 0x80) {
          // Only the bytes read so far are consumed; the bad byte starts the next sequence.
          code = 0xFFFD;
          length = k;
          break;
        }
        code = (code << 6) | (next & 0x3F);
      }
    } else {
      // A sequence cut off by the end of input costs one byte, so each leftover byte gives its own
      // U+FFFD.
      length = 1;
    }
    i += length;
    if (code >= 0x10000 && code <= 0x10FFFF) {
      // Example: U+1F600 less 0x10000 is 0xF600, giving 0xD83D and 0xDE00.
      code -= 0x10000;
      out += static_cast<char16_t>(0xD800 + (code >> 10));
      out += static_cast<char16_t>(0xDC00 + (code & 0x3FF));
    } else {
      // A lead byte from 0xF5 up can build a value past U+10FFFF, which also becomes U+FFFD.
      out += static_cast<char16_t>(code > 0x10FFFF ? 0xFFFD : code);
    }
  }
  return out;
}

std::string Utf16ToUtf8(std::u16string_view utf16) {
  std::string out;
  out.reserve(utf16.size() * 3);
  for (size_t i = 0; i < utf16.size(); ++i) {
    char32_t code = utf16[i];
    if (IsHighSurrogate(utf16[i]) && i + 1 < utf16.size() && IsLowSurrogate(utf16[i + 1])) {
      code = 0x10000 + ((code - 0xD800) << 10) + (utf16[i + 1] - 0xDC00);
      ++i;
    } else if (IsHighSurrogate(utf16[i]) || IsLowSurrogate(utf16[i])) {
      code = 0xFFFD;
    }
    if (code < 0x80) {
      out += static_cast<char>(code);
    } else if (code < 0x800) {
      out += static_cast<char>(0xC0 | (code >> 6));
      out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
      out += static_cast<char>(0xE0 | (code >> 12));
      out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (code >> 18));
      out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (code & 0x3F));
    }
  }
  return out;
}

std::string Cp932ToUtf8(std::string_view cp932) { return Utf16ToUtf8(AnsiToWide(cp932)); }

std::string Utf8ToCp932(std::string_view utf8) { return WideToAnsi(Utf8ToUtf16(utf8)); }

bool FitsCp932(std::string_view utf8) {
  // A character code page 932 lacks comes back as '?', so the round trip differs from the input
  // when something was replaced.
  std::u16string wide = Utf8ToUtf16(utf8);
  return AnsiToWide(WideToAnsi(wide)) == wide;
}

// Uses the strict iconv decoder rather than Utf8ToUtf16, which accepts any bytes.
bool IsValidUtf8(std::string_view bytes) { return Utf8ToUtf16Checked().Accepts(bytes); }

bool CanOnlyBeUtf8(std::string_view bytes) {
  if (!IsValidUtf8(bytes))
    return false;
  if (bytes.starts_with("\xEF\xBB\xBF"))
    return true;
  const std::u16string text = Utf8ToUtf16(bytes);
  // Besides valid UTF-8, requires a byte order mark or a character in U+3000-U+30FF (CJK
  // punctuation and kana) or U+FF00-U+FFEF (full-width and half-width forms).
  return std::any_of(text.begin(), text.end(), [](char16_t c) {
    return (c >= u'\u3000' && c <= u'\u30FF') || (c >= u'\uFF00' && c <= u'\uFFEF');
  });
}

std::optional<std::string> Utf8ToCp932Exactly(std::string_view utf8) {
  std::string cp932;
  const char *in = utf8.data();
  size_t inLeft = utf8.size();
  // Unlike Utf8ToCp932, any unmapped character or malformed input gives nullopt rather than a '?'.
  if (!Utf8ToCp932Checked().Convert(in, inLeft, cp932))
    return std::nullopt;
  return cp932;
}

} // namespace win32
