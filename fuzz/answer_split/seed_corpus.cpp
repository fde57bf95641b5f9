// Writes the seed corpus of the answer-split fuzzer into the folder given as its argument:
// built-in and added answers at the saver's limits, with the advances of a text face, and with
// zero advances, surrogate pairs and answers longer than three lines.
#include "platform/win32/cp932.h"
#include "tests/support/files.h"

#include <filesystem>
#include <string>

namespace {

std::string Input(std::int16_t limit, const std::string &advances, const std::u16string &answer) {
  std::string bytes{static_cast<char>(limit & 0xFF), static_cast<char>((limit >> 8) & 0xFF)};
  bytes += advances;
  for (char16_t unit : answer)
    bytes += std::string{static_cast<char>(unit & 0xFF), static_cast<char>(unit >> 8)};
  return bytes;
}

} // namespace

int main(int argc, char **argv) {
  const std::filesystem::path folder = support::SeedFolder(argc, argv);
  const std::string face("\x24\x24\x12\x24\x18\x24\x24\x10", 8);
  const std::string zeros("\x00\x24\x00\x24\x00\x00\x24\x00", 8);
  support::WriteFile(folder / "one_line", Input(704, face, u"猿も木から落ちる"));
  support::WriteFile(folder / "exactly_the_limit", Input(36 * 4, face, u"急がば回"));
  support::WriteFile(folder / "three_lines",
                     Input(200, face, u"Boys, be ambitious! 少年よ大志を抱け ｼｮｳﾈﾝﾖ"));
  support::WriteFile(folder / "no_fourth_line",
                     Input(100, face, std::u16string(200, u'漢') + u"end"));
  support::WriteFile(folder / "zero_advances", Input(72, zeros, u"ああ\t\t\tああああ\t"));
  support::WriteFile(
      folder / "surrogates",
      Input(50, face,
            u"a\U0001F600\U0001F600" + std::u16string{0xD800, u'b', 0xDC00} + u"\U0001F600"));
  support::WriteFile(folder / "no_room", Input(0, zeros, u"あいう\tえお"));
  return 0;
}
