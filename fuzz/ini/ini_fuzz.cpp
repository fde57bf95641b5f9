// Feeds any bytes to the INI reader as a whole Settei.ini, then rewrites one key: every read must
// end in a value, and after the write the key must read back as written while another key keeps
// its value.
#include "platform/vcl/ini_files.h"

#include "fuzz/input_file.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  const AnsiString &input = fuzz::WriteInputFile("ini_input_", ".ini", data, size);
  TIniFile ini(input);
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
