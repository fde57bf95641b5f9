/*
 * Builds a whole BMP in memory: it sizes the buffer from the 54 header bytes, the palette and the
 * padded rows, writes the header fields little-endian, and then writes the palette and the pixels,
 * the bottom row first.
 */
#include "tests/support/bmp_builder.h"

namespace support {

// Writes the low `size` bytes of `value`, the lowest first, so 0x4D42 at size 2 becomes 42 4D;
// offset + size must lie within `bytes`.
void PutLittleEndian(Bytes &bytes, std::size_t offset, std::uint32_t value, int size) {
  for (int i = 0; i < size; ++i)
    bytes[offset + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value >> (8 * i));
}

Bytes BuildBmp(const BmpPicture &picture) {
  std::size_t pixelBytes = picture.bitCount / 8;
  // Rows round up to a multiple of 4 bytes: a width of 5 at 24 bits is 15 bytes, stored as 16.
  std::size_t rowBytes = (picture.width * pixelBytes + 3) & ~std::size_t{3};
  // A palette of fewer entries is written as short as it is, its count in biClrUsed.
  std::size_t paletteEntries = picture.palette.empty() ? 256 : picture.palette.size();
  std::size_t paletteBytes = picture.bitCount == 8 ? 4 * paletteEntries : 0;
  // 14 bytes of file header and 40 of info header come before the palette; without a palette the
  // pixels start at 54.
  std::size_t offBits = 54 + paletteBytes;
  // The buffer starts zeroed, so padding, reserved fields, compression 0 and palette entries not
  // given stay 0.
  Bytes bytes(offBits + rowBytes * static_cast<std::size_t>(picture.height), 0);
  PutLittleEndian(bytes, 0, 0x4D42, 2);
  PutLittleEndian(bytes, 2, static_cast<std::uint32_t>(bytes.size()), 4);
  PutLittleEndian(bytes, 10, static_cast<std::uint32_t>(offBits), 4);
  PutLittleEndian(bytes, 14, 40, 4);
  PutLittleEndian(bytes, 18, static_cast<std::uint32_t>(picture.width), 4);
  PutLittleEndian(bytes, 22, static_cast<std::uint32_t>(picture.height), 4);
  PutLittleEndian(bytes, 26, 1, 2);
  PutLittleEndian(bytes, 28, picture.bitCount, 2);
  // biClrUsed at offset 46 stays 0 for a full palette, which means 256 entries.
  if (paletteBytes && paletteEntries < 256)
    PutLittleEndian(bytes, 46, static_cast<std::uint32_t>(paletteEntries), 4);
  for (std::size_t i = 0; i < picture.palette.size() && paletteBytes; ++i)
    PutLittleEndian(bytes, 54 + 4 * i, picture.palette[i], 4);
  for (std::int32_t y = 0; y < picture.height; ++y) {
    // The top row goes last in the file: with a height of 3, y = 0 is written at row 2.
    std::size_t row = offBits + rowBytes * static_cast<std::size_t>(picture.height - 1 - y);
    // `pixels` must hold width × height values, indexed y × width + x.
    for (std::int32_t x = 0; x < picture.width; ++x)
      PutLittleEndian(bytes, row + pixelBytes * static_cast<std::size_t>(x),
                      picture.pixels[static_cast<std::size_t>(y * picture.width + x)],
                      static_cast<int>(pixelBytes));
  }
  return bytes;
}

} // namespace support
