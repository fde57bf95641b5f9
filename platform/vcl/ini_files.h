// The VCL's TIniFile over a Windows profile file: code page 932 bytes, section and key names
// matched without regard to case, the first match winning. Every call reads or rewrites the file,
// as the platform's profile functions do.
#pragma once

#include "platform/vcl/sysutils.h"

#include <cstdint>

class TIniFile {
public:
  explicit TIniFile(AnsiString fileName) : FileName(std::move(fileName)) {}

  // The value trimmed and freed of one pair of enclosing quotes, at most 2047 bytes; `defaultValue`
  // when the file, the section or the key is missing.
  AnsiString ReadString(const AnsiString &section, const AnsiString &ident,
                        const AnsiString &defaultValue) const;
  // Decimal, or hexadecimal after "$" or (in a text of three or more bytes) "0x"/"0X"; any other
  // text gives `defaultValue`.
  std::int32_t ReadInteger(const AnsiString &section, const AnsiString &ident,
                           std::int32_t defaultValue) const;
  // True for any integer other than 0.
  bool ReadBool(const AnsiString &section, const AnsiString &ident, bool defaultValue) const;

  // Replaces the key's value, adding the key at the end of its section and the section at the
  // end of the file when missing. The file is rewritten whole. A value the format cannot hold (a
  // line break or zero byte, more than 2047 bytes), a name holding "]", "=" or a line break, or
  // a refused write raises EIniFileException.
  void WriteString(const AnsiString &section, const AnsiString &ident, const AnsiString &value);
  void WriteInteger(const AnsiString &section, const AnsiString &ident, std::int32_t value);
  // Writes "1" or "0".
  void WriteBool(const AnsiString &section, const AnsiString &ident, bool value);

  const AnsiString FileName;
};
