// Writes the seed corpus of the BMP fuzzer into the folder given as its argument: pictures of
// every bit depth the loader reads, with odd widths that need row padding.
#include "tests/support/bmp_builder.h"
#include "tests/support/files.h"

#include <filesystem>
#include <string>

namespace {

using support::BmpPicture;

BmpPicture Picture(int width, int height, std::uint16_t bitCount) {
  BmpPicture picture{width, height, bitCount, {}, {}};
  for (int i = 0; i < width * height; ++i)
    picture.pixels.push_back(static_cast<std::uint32_t>(i * 0x01030507u));
  if (bitCount == 8)
    for (std::uint32_t i = 0; i < 256; ++i)
      picture.palette.push_back(i * 0x010203u);
  for (std::uint32_t &pixel : picture.pixels)
    pixel &= bitCount >= 32 ? 0xFFFFFFFFu : (1u << bitCount) - 1;
  return picture;
}

} // namespace

int main(int argc, char **argv) {
  const std::filesystem::path folder = support::SeedFolder(argc, argv);
  for (std::uint16_t bits : {8, 16, 24, 32})
    support::WriteFile(folder / ("picture" + std::to_string(bits) + ".bmp"),
                       support::BuildBmp(Picture(5, 3, bits)));
  support::WriteFile(folder / "wide.bmp", support::BuildBmp(Picture(70, 2, 24)));
  support::WriteFile(folder / "empty_rows.bmp", support::BuildBmp(Picture(3, 0, 24)));
  return 0;
}
