#include "platform/vcl/ini_files.h"

#include "platform/vcl/classes.h"

#include <algorithm>
#include <optional>
#include <vector>

namespace {

// The platform's profile functions read a value into a buffer of 2048 bytes.
constexpr std::size_t MaxValueBytes = 2047;

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && IsBlank(text.front()))
    text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back()))
    text.remove_suffix(1);
  return text;
}

bool IsLeadByteAt(std::string_view text, std::size_t i) {
  return IsDBCSLeadByte(static_cast<unsigned char>(text[i])) && i + 1 < text.size();
}

// Position of the first `wanted` byte that is not the trail byte of a double-byte character.
std::size_t FindSingleByte(std::string_view text, char wanted) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (IsLeadByteAt(text, i))
      ++i;
    else if (text[i] == wanted)
      return i;
  }
  return std::string_view::npos;
}

char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Names match without regard to the case of single-byte letters; double-byte characters match
// byte for byte, so a trail byte is never folded as a letter.
bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size())
    return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (IsLeadByteAt(a, i)) {
      if (a[i] != b[i] || a[i + 1] != b[i + 1])
        return false;
      ++i;
    } else if (AsciiLower(a[i]) != AsciiLower(b[i])) {
      return false;
    }
  }
  return true;
}

std::vector<std::string> SplitLines(std::string_view text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find_first_of("\r\n", start);
    if (end == std::string_view::npos)
      end = text.size();
    lines.emplace_back(text.substr(start, end - start));
    bool crLf = end + 1 < text.size() && text[end] == '\r' && text[end + 1] == '\n';
    start = end + (crLf ? 2 : 1);
  }
  return lines;
}

std::optional<std::string_view> SectionName(std::string_view line) {
  line = Trimmed(line);
  if (line.empty() || line.front() != '[')
    return std::nullopt;
  line.remove_prefix(1);
  std::size_t close = FindSingleByte(line, ']');
  if (close == std::string_view::npos)
    return std::nullopt;
  return Trimmed(line.substr(0, close));
}

struct KeyLine {
  std::string_view Key;
  std::string_view Value;
};

std::optional<KeyLine> ParseKeyLine(std::string_view line) {
  std::size_t equals = line.find('=');
  if (equals == std::string_view::npos)
    return std::nullopt;
  return KeyLine{Trimmed(line.substr(0, equals)), Trimmed(line.substr(equals + 1))};
}

// Where a key lives in the file: the first section of that name, the first key of that name in
// it, and the last line of the section that is not blank (a new key goes after it).
struct KeyPlace {
  std::optional<std::size_t> Section;
  std::optional<std::size_t> Key;
  std::size_t LastEntry = 0;
};

KeyPlace Locate(const std::vector<std::string> &lines, std::string_view section,
                std::string_view ident) {
  KeyPlace place;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    std::optional<std::string_view> name = SectionName(lines[i]);
    if (name) {
      if (place.Section)
        break;
      if (SameName(*name, section))
        place.Section = place.LastEntry = i;
      continue;
    }
    if (!place.Section)
      continue;
    if (!Trimmed(lines[i]).empty())
      place.LastEntry = i;
    std::optional<KeyLine> key = ParseKeyLine(lines[i]);
    if (key && !place.Key && SameName(key->Key, ident))
      place.Key = i;
  }
  return place;
}

std::string_view WithoutEnclosingQuotes(std::string_view value) {
  bool quoted = value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
                value.back() == value.front();
  return quoted ? value.substr(1, value.size() - 2) : value;
}

// At most `limit` bytes, never ending in the lead byte of a cut double-byte character.
std::string_view TruncatedText(std::string_view text, std::size_t limit) {
  std::size_t end = 0;
  while (end < text.size()) {
    std::size_t next = end + (IsLeadByteAt(text, end) ? 2 : 1);
    if (next > limit)
      break;
    end = next;
  }
  return text.substr(0, end);
}

bool HoldsLineBreakOrZero(std::string_view text) {
  return text.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos;
}

// True when every byte sequence of the text is a code page 932 character. Decoding turns each
// sequence without a mapping into U+30FB, so the text holds one exactly when it decodes to more
// of them than it spells out (81 45).
bool IsCp932Text(std::string_view text) {
  std::size_t spelledOut = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (!IsLeadByteAt(text, i))
      continue;
    spelledOut += text[i] == '\x81' && text[i + 1] == '\x45';
    ++i;
  }
  WideString decoded = AnsiToWide(text);
  return static_cast<std::size_t>(
             std::count(decoded.begin(), decoded.end(), win32::kUnmappedCharacter)) == spelledOut;
}

AnsiString WriteErrorMessage(const AnsiString &fileName) {
  return fileName + win32::Utf8ToCp932(" に書き込めません");
}

// The file's text: empty when the file is missing, none when it exists but cannot be read.
std::optional<AnsiString> LoadFileText(const AnsiString &fileName) {
  if (!FileExists(fileName))
    return AnsiString();
  try {
    TMemoryStream content;
    content.LoadFromFile(fileName);
    return AnsiString(static_cast<const char *>(content.Memory()),
                      static_cast<std::size_t>(content.GetSize()));
  } catch (const EStreamError &) {
    return std::nullopt;
  }
}

void CheckWritable(const AnsiString &fileName, const AnsiString &section, const AnsiString &ident,
                   const AnsiString &value) {
  bool namesFit = !section.empty() && !ident.empty() && !HoldsLineBreakOrZero(section) &&
                  !HoldsLineBreakOrZero(ident) &&
                  FindSingleByte(section, ']') == std::string_view::npos &&
                  ident.find('=') == AnsiString::npos;
  bool valueFits = !HoldsLineBreakOrZero(value) && value.size() <= MaxValueBytes;
  if (!namesFit || !valueFits || !IsCp932Text(section) || !IsCp932Text(ident) ||
      !IsCp932Text(value))
    throw EIniFileException(WriteErrorMessage(fileName));
}

} // namespace

AnsiString TIniFile::ReadString(const AnsiString &section, const AnsiString &ident,
                                const AnsiString &defaultValue) const {
  std::vector<std::string> lines = SplitLines(LoadFileText(FileName).value_or(""));
  KeyPlace place = Locate(lines, section, ident);
  if (!place.Key)
    return defaultValue;
  std::string_view value = WithoutEnclosingQuotes(ParseKeyLine(lines[*place.Key])->Value);
  return AnsiString(TruncatedText(value, MaxValueBytes));
}

std::int32_t TIniFile::ReadInteger(const AnsiString &section, const AnsiString &ident,
                                   std::int32_t defaultValue) const {
  AnsiString text = ReadString(section, ident, "");
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X'))
    text = "$" + text.substr(2);
  try {
    return StrToInt(text);
  } catch (const EConvertError &) {
    return defaultValue;
  }
}

bool TIniFile::ReadBool(const AnsiString &section, const AnsiString &ident,
                        bool defaultValue) const {
  return ReadInteger(section, ident, defaultValue ? 1 : 0) != 0;
}

void TIniFile::WriteString(const AnsiString &section, const AnsiString &ident,
                           const AnsiString &value) {
  CheckWritable(FileName, section, ident, value);
  // A file that exists but cannot be read is never replaced by one holding only this key.
  std::optional<AnsiString> text = LoadFileText(FileName);
  if (!text)
    throw EIniFileException(WriteErrorMessage(FileName));
  std::vector<std::string> lines = SplitLines(*text);
  KeyPlace place = Locate(lines, section, ident);
  std::string entry = ident + "=" + value;
  if (place.Key) {
    lines[*place.Key] = entry;
  } else if (place.Section) {
    lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(place.LastEntry + 1), entry);
  } else {
    lines.push_back("[" + section + "]");
    lines.push_back(entry);
  }
  std::string newText;
  for (const std::string &line : lines)
    newText += line + "\r\n";
  try {
    vcl::WriteFileWhole(FileName, newText, vcl::FileAccess::Default);
  } catch (const EFCreateError &) {
    throw EIniFileException(WriteErrorMessage(FileName));
  }
}

void TIniFile::WriteInteger(const AnsiString &section, const AnsiString &ident,
                            std::int32_t value) {
  WriteString(section, ident, IntToStr(value));
}

void TIniFile::WriteBool(const AnsiString &section, const AnsiString &ident, bool value) {
  WriteString(section, ident, value ? "1" : "0");
}
