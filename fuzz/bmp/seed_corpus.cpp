// Writes the seed corpus of the BMP fuzzer into the folder given as its argument: pictures of
// every bit depth the loader reads, with odd widths that need row padding.
#include "tests/device/bmp_builder.h"

#include <fstream>
#include <iostream>
#include <string>

namespace {

using device_test::BmpPicture;

void Save(const std::string &folder, const std::string &name, const device_test::Bytes &bytes) {
  std::ofstream file(folder + "/" + name, std::ios::binary);
  file.write(reinterpret_cast<const char *>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
}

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
  if (argc != 2) {
    std::cerr << "usage: bmp_seed_corpus FOLDER\n";
    return 2;
  }
  const std::string folder = argv[1];
  for (std::uint16_t bits : {8, 16, 24, 32})
    Save(folder, "picture" + std::to_string(bits) + ".bmp",
         device_test::BuildBmp(Picture(5, 3, bits)));
  Save(folder, "wide.bmp", device_test::BuildBmp(Picture(70, 2, 24)));
  Save(folder, "empty_rows.bmp", device_test::BuildBmp(Picture(3, 0, 24)));
  return 0;
}
