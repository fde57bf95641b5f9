// Writes the seed corpus of the INI fuzzer into the folder given as its argument: settings files
// as the dialog writes them and as a user might edit them.
#include "platform/win32/cp932.h"
#include "tests/support/files.h"

#include <filesystem>
#include <string>

int main(int argc, char **argv) {
  const std::filesystem::path folder = support::SeedFolder(argc, argv);
  support::WriteFile(
      folder / "dialog.ini",
      win32::Utf8ToCp932("[Font]\r\nName=ＭＳ 明朝\r\nCharset=128\r\n[AddWord]\r\nOnly=0\r\n"
                         "[BGM]\r\nMusic=1\r\nRandom=0\r\nMusicName=/曲/夜.mid\r\n"
                         "MusicFolda=/曲\r\n[SeikaiStartTime]\r\nValue=70\r\n"
                         "[SeikaiHyojiTime]\r\nValue=5\r\n[PassWord]\r\nUse=1\r\n"));
  support::WriteFile(
      folder / "edited.ini",
      win32::Utf8ToCp932("; by hand\n[ FONT ]\nNAME = \"ＭＳ ゴシック\" \n[ゾ]\nx=1\r"
                         "[seikaistarttime]\nvalue=0x1E\nValue=$1e\n\n[BGM]\nMusicName='a'\n"));
  support::WriteFile(folder / "odd.ini",
                     std::string("[BGM\r\n=\r\n[]\r\nMusicName\r\n\x81]\0x=1\r", 23));
  return 0;
}
