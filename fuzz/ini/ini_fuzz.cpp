// Feeds any bytes to the INI reader as a whole Settei.ini, then rewrites one key: every read must
// end in a value, and after the write the key must read back as written while another key keeps
// its value.
#include "platform/vcl/ini_files.h"

#include "platform/vcl/classes.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

// The input file of this process, removed when the fuzzer ends.
struct InputFile {
  // Removed without the code page conversion, whose converters are gone by then.
  ~InputFile() { std::filesystem::remove(std::string(Name)); }
  // In memory where possible: every rewrite is flushed to disk.
  const AnsiString Name = (DirectoryExists("/dev/shm") ? "/dev/shm/" : "") +
                          AnsiString("ini_input_") + std::to_string(getpid()) + ".ini";
};

const AnsiString &InputFileName() {
  static const InputFile file;
  return file.Name;
}

void WriteInput(const std::uint8_t *data, std::size_t size) {
  TFileStream file(InputFileName(), fmCreate);
  file.WriteBuffer(data, static_cast<std::int64_t>(size));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  WriteInput(data, size);
  TIniFile ini(InputFileName());
  ini.ReadInteger("SeikaiStartTime", "Value", 70);
  ini.ReadBool("bgm", "MUSIC", false);
  AnsiString otherBefore = ini.ReadString("Font", "Name", "none");

  const AnsiString value = "/music/a.mid";
  ini.WriteString("BGM", "MusicName", value);
  if (ini.ReadString("bgm", "musicname", "") != value)
    std::abort();
  if (ini.ReadString("Font", "Name", "none") != otherBefore)
    std::abort();
  return 0;
}
