// The Pascal text files the system writes its log with: a file variable bound to a name by
// AssignFile, opened by Rewrite (created anew) or Append (it must exist), written, flushed and
// closed. With I/O checking on, as the system builds, every failure raises EInOutError with the
// system's message.
#pragma once

#include "platform/vcl/sysutils.h"

#include <cstdio>

class TextFile {
public:
  TextFile() = default;
  // A file left open (an exception went past CloseFile) is closed without a check.
  ~TextFile();
  TextFile(const TextFile &) = delete;
  TextFile &operator=(const TextFile &) = delete;

private:
  friend void AssignFile(TextFile &, const AnsiString &);
  friend void Rewrite(TextFile &);
  friend void Append(TextFile &);
  friend void Write(TextFile &, const AnsiString &);
  friend void Flush(TextFile &);
  friend void CloseFile(TextFile &);

  void Open(const char *mode);
  // The open file, or EInOutError for a file that is not open.
  std::FILE *Opened() const;

  AnsiString fileName_;
  std::FILE *file_ = nullptr;
};

void AssignFile(TextFile &file, const AnsiString &fileName);
void Rewrite(TextFile &file);
void Append(TextFile &file);
// Writes the text as it is (its bytes, code page 932); the caller ends its lines.
void Write(TextFile &file, const AnsiString &text);
// Hands what is buffered to the system, so a full disk shows here.
void Flush(TextFile &file);
void CloseFile(TextFile &file);
