// The VCL's exception classes and the few SysUtils routines the system calls.
#pragma once

#include "platform/win32/cp932.h"

#include <cstdint>
#include <exception>
#include <string>

// Base of every exception the system raises or handles. `Message` is code page 932 text, as the
// system holds all its 8-bit text.
class Exception : public std::exception {
public:
  explicit Exception(AnsiString message) : Message(std::move(message)) {}
  const char *what() const noexcept override { return Message.c_str(); }
  // The class name as the VCL's message boxes and logs show it.
  virtual const char *ClassName() const { return "Exception"; }

  AnsiString Message;
};

#define VCL_EXCEPTION_CLASS(Name, Base)                                                            \
  class Name : public Base {                                                                       \
  public:                                                                                          \
    using Base::Base;                                                                              \
    const char *ClassName() const override { return #Name; }                                       \
  };

VCL_EXCEPTION_CLASS(EConvertError, Exception)
VCL_EXCEPTION_CLASS(EInOutError, Exception)
VCL_EXCEPTION_CLASS(EStreamError, Exception)
VCL_EXCEPTION_CLASS(EFOpenError, EStreamError)
VCL_EXCEPTION_CLASS(EFCreateError, EStreamError)
VCL_EXCEPTION_CLASS(EReadError, EStreamError)
VCL_EXCEPTION_CLASS(EWriteError, EStreamError)
VCL_EXCEPTION_CLASS(EOutOfMemory, Exception)
VCL_EXCEPTION_CLASS(EInvalidGraphic, Exception)
VCL_EXCEPTION_CLASS(EIniFileException, Exception)

// The platform's ordinary integer conversion: decimal with an optional sign, or "$"/"0x" hex;
// anything else raises EConvertError "'%s' は整数ではありません".
std::int32_t StrToInt(const AnsiString &text);
AnsiString IntToStr(std::int64_t value);

// Joins a code page 932 path for the file system (the layer's edge: Linux takes UTF-8).
std::string FileSystemPath(const AnsiString &cp932Path);
bool FileExists(const AnsiString &fileName);
bool DirectoryExists(const AnsiString &folder);
bool ForceDirectories(const AnsiString &folder);
AnsiString ExtractFilePath(const AnsiString &fileName);
AnsiString ExtractFileExt(const AnsiString &fileName);
AnsiString ExtractFileName(const AnsiString &fileName);
AnsiString IncludeTrailingPathDelimiter(const AnsiString &folder);
constexpr char PathDelim = '/';

namespace vcl {

// Who may read a file that WriteFileWhole makes: as the old file (or the umask) allows, or only
// its owner.
enum class FileAccess { Default, OwnerOnly };

// Replaces the file with `bytes` whole or not at all: they go into a new file beside it, which is
// flushed and then renamed over the old one, so a crash or a full disk leaves the old contents.
// Raises EFCreateError naming the file, also for a file the user may not write, which is kept.
void WriteFileWhole(const AnsiString &fileName, std::string_view bytes, FileAccess access);

} // namespace vcl
