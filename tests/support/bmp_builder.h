// Builds BMP files for the device tests and the BMP fuzzer's seeds: bottom-up rows padded to 4
// bytes, the palette of 8-bit pictures (1024 bytes unless fewer entries are given).
#pragma once

#include <cstdint>
#include <vector>

namespace support {

using Bytes = std::vector<std::uint8_t>;

struct BmpPicture {
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::uint16_t bitCount = 24;
  // Each pixel as the file holds it, top row first: a palette index, a 16-bit word, blue-green-
  // red or blue-green-red-alpha packed into the low bytes.
  std::vector<std::uint32_t> pixels;
  // Entries of 0x00RRGGBB for 8-bit pictures: 256, or fewer for a short palette.
  std::vector<std::uint32_t> palette;
};

Bytes BuildBmp(const BmpPicture &picture);

// Writes little-endian values into a built file (to damage a header, say).
void PutLittleEndian(Bytes &bytes, std::size_t offset, std::uint32_t value, int size);

} // namespace support
