/*
 * Implements the Pascal text-file routines over C stdio. Each writing routine reaches the FILE
 * through Opened, so a variable never opened raises EInOutError with EBADF's message. Each stdio
 * failure raises EInOutError with errno's text in code page 932.
 */
#include "platform/vcl/text_files.h"

#include <cerrno>
#include <cstring>

namespace {

[[noreturn]] void ThrowInOutError(int error) {
  throw EInOutError(win32::Utf8ToCp932(std::strerror(error)));
}

} // namespace

TextFile::~TextFile() {
  if (file_)
    std::fclose(file_);
}

void TextFile::Open(const char *mode) {
  if (file_)
    std::fclose(file_);
  file_ = std::fopen(FileSystemPath(fileName_).c_str(), mode);
  if (!file_)
    ThrowInOutError(errno);
}

std::FILE *TextFile::Opened() const {
  if (!file_)
    ThrowInOutError(EBADF);
  return file_;
}

void AssignFile(TextFile &file, const AnsiString &fileName) { file.fileName_ = fileName; }

void Rewrite(TextFile &file) { file.Open("wb"); }

void Append(TextFile &file) {
  file.Open("r+b");
  if (std::fseek(file.file_, 0, SEEK_END) != 0)
    ThrowInOutError(errno);
}

void Write(TextFile &file, const AnsiString &text) {
  if (std::fwrite(text.data(), 1, text.size(), file.Opened()) != text.size())
    ThrowInOutError(errno);
}

void Flush(TextFile &file) {
  if (std::fflush(file.Opened()) != 0)
    ThrowInOutError(errno);
}

void CloseFile(TextFile &file) {
  std::FILE *open = file.Opened();
  // Cleared before fclose, so a failing close still leaves the variable closed and the destructor
  // does not close it twice.
  file.file_ = nullptr;
  if (std::fclose(open) != 0)
    ThrowInOutError(errno);
}
