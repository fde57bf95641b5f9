// Writes the seed corpus of the added-proverbs fuzzer into the folder given as its argument:
// files as a user keeps them, in code page 932 and in UTF-8 (a Linux editor's, the template's
// own), with and without a byte order mark, with characters code page 932 lacks, code page 932
// that happens to be well-formed UTF-8, with every kind of line end, and one saved as UTF-16.
#include "platform/win32/cp932.h"
#include "tests/support/files.h"

#include <filesystem>
#include <string>

namespace {

std::string Header(const std::string &lineEnd) {
  std::string header;
  for (int line = 1; line <= 14; ++line)
    header += "説明の" + std::to_string(line) + "行目" + lineEnd;
  return header;
}

const std::string Pairs =
    "急がば回れ\r\nいそがばまわれ\r\n住めば都\r\nすめばみやこ\r\n"
    "　\r\nくうはく\r\nＢｏｙｓ ｂｅ\r\nｼｮｳﾈﾝﾖ\r\n"
    "三十九\r\nあいうえおかきくけこさしすせそたちつてとなにぬねのはひふへほまみむめもやゆよら\r\n"
    "余り";

} // namespace

int main(int argc, char **argv) {
  const std::filesystem::path folder = support::SeedFolder(argc, argv);
  const std::string utf8 = Header("\r\n") + Pairs;
  support::WriteFile(folder / "cp932.txt", win32::Utf8ToCp932(utf8));
  support::WriteFile(folder / "utf8.txt", utf8);
  support::WriteFile(folder / "utf8_bom.txt", "\xEF\xBB\xBF" + utf8);
  support::WriteFile(folder / "utf8_outside_cp932.txt",
                     Header("\n") + "café\nかふぇ\n笑う\nわらう😀\n波〜\nなみ\n");
  support::WriteFile(folder / "mixed.txt", utf8 + "\r\n" + win32::Utf8ToCp932("猿\rさる\r"));
  std::string ascii;
  for (int line = 0; line < 14; ++line)
    ascii += "x\n";
  support::WriteFile(folder / "ascii.txt", ascii + "Time is money.\ntimeismoney\n");
  support::WriteFile(folder / "cp932_well_formed_utf8.txt",
                     ascii + win32::Utf8ToCp932("ﾎｼ\r\nﾎｼ\r\n諤々\r\ngakugaku\r\n"));
  std::string utf16 = "\xFF\xFE";
  for (char16_t unit : win32::Utf8ToUtf16(utf8))
    utf16 += std::string{static_cast<char>(unit & 0xFF), static_cast<char>(unit >> 8)};
  support::WriteFile(folder / "utf16.txt", utf16);
  return 0;
}
