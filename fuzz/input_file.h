// The file a fuzz target hands its input to, for readers that take a file name: one per process,
// in memory where possible (every rewrite is flushed to disk), removed when the fuzzer ends.
#pragma once

#include "platform/vcl/classes.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace fuzz {

class InputFile {
public:
  InputFile(const char *stem, const char *extension)
      : Name((DirectoryExists("/dev/shm") ? "/dev/shm/" : "") + AnsiString(stem) +
             std::to_string(getpid()) + extension) {}
  // Removed without the code page conversion, whose converters are gone by then.
  ~InputFile() { std::filesystem::remove(std::string(Name)); }

  void Write(const std::uint8_t *data, std::size_t size) const {
    TFileStream file(Name, fmCreate);
    file.WriteBuffer(data, static_cast<std::int64_t>(size));
  }

  const AnsiString Name;
};

// Writes a fuzz input into the process's one input file (made on the first call) and returns the
// file's name.
inline const AnsiString &WriteInputFile(const char *stem, const char *extension,
                                        const std::uint8_t *data, std::size_t size) {
  static const InputFile file(stem, extension);
  file.Write(data, size);
  return file.Name;
}

} // namespace fuzz
