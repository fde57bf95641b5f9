#include "tests/support/jpeg_builder.h"

#include "tools/jpeg_writer/jpeg_writer.h"

namespace support {
namespace {

std::vector<std::uint8_t> RedBlueRows(int width, int height) {
  std::vector<std::uint8_t> rows(std::size_t(width) * 3 * height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      bool left = x < width / 2;
      std::uint8_t *pixel = &rows[(std::size_t(y) * width + x) * 3];
      pixel[0] = left ? 255 : 0;
      pixel[2] = left ? 0 : 255;
    }
  return rows;
}

} // namespace

std::vector<std::uint8_t> RedBluePicture(int width, int height) {
  std::vector<std::uint8_t> rows = RedBlueRows(width, height);
  return jpeg_writer::EncodeBaselineJpeg(width, height, rows.data(), std::size_t(width) * 3, 95);
}

std::vector<std::uint8_t> HeaderOnlyPicture(int width, int height) {
  const auto hi = [](int value) { return static_cast<std::uint8_t>(value >> 8); };
  const auto lo = [](int value) { return static_cast<std::uint8_t>(value); };
  std::vector<std::uint8_t> jpeg = {0xFF, 0xD8, 0xFF, 0xDB, 0x00, 0x43, 0x00}; // SOI, DQT
  jpeg.insert(jpeg.end(), 64, 1);
  // SOF0: 8-bit samples, the sides, three components sharing table 0, the first at 2 x 2.
  jpeg.insert(jpeg.end(), {0xFF, 0xC0, 0x00, 0x11, 0x08, hi(height), lo(height), hi(width),
                           lo(width), 0x03, 0x01, 0x22, 0x00, 0x02, 0x11, 0x00, 0x03, 0x11, 0x00});
  // DHT: DC table 0 and AC table 0, each one code of one bit for symbol 0 (no difference, end of
  // block).
  for (std::uint8_t tableClass : {0x00, 0x10}) {
    jpeg.insert(jpeg.end(), {0xFF, 0xC4, 0x00, 0x14, tableClass, 0x01});
    jpeg.insert(jpeg.end(), 15, 0);
    jpeg.push_back(0x00);
  }
  // SOS: the three components with tables 0, the whole spectrum; the coded data would follow.
  jpeg.insert(jpeg.end(),
              {0xFF, 0xDA, 0x00, 0x0C, 0x03, 0x01, 0x00, 0x02, 0x00, 0x03, 0x00, 0x00, 0x3F, 0x00});
  return jpeg;
}

std::vector<std::uint8_t> ProgressiveClaimingSize(int width, int height) {
  std::vector<std::uint8_t> rows = RedBlueRows(16, 16);
  std::vector<std::uint8_t> jpeg = jpeg_writer::EncodeProgressiveJpeg(16, 16, rows.data(), 48, 95);
  // The frame header: FF C2, its length (2 bytes), the sample precision, then height and width.
  for (std::size_t i = 0; i + 8 < jpeg.size(); ++i)
    if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xC2) {
      jpeg[i + 5] = static_cast<std::uint8_t>(height >> 8);
      jpeg[i + 6] = static_cast<std::uint8_t>(height);
      jpeg[i + 7] = static_cast<std::uint8_t>(width >> 8);
      jpeg[i + 8] = static_cast<std::uint8_t>(width);
      break;
    }
  return jpeg;
}

std::vector<std::uint8_t> ProgressiveWithScans(int width, int height, int scans) {
  std::vector<std::uint8_t> rows = RedBlueRows(width, height);
  std::vector<std::uint8_t> jpeg =
      jpeg_writer::EncodeProgressiveJpeg(width, height, rows.data(), std::size_t(width) * 3, 95);
  // Each scan starts at its SOS marker (FF DA); entropy-coded bytes never hold FF DA, and the
  // last scan runs up to the EOI marker (FF D9) that ends the file.
  std::size_t lastScan = 0;
  int scansMade = 0;
  for (std::size_t i = 0; i + 1 < jpeg.size(); ++i)
    if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xDA) {
      lastScan = i;
      ++scansMade;
    }
  const std::vector<std::uint8_t> repeated(jpeg.begin() + static_cast<std::ptrdiff_t>(lastScan),
                                           jpeg.end() - 2);
  std::vector<std::uint8_t> picture(jpeg.begin(), jpeg.end() - 2);
  for (; scansMade < scans; ++scansMade)
    picture.insert(picture.end(), repeated.begin(), repeated.end());
  picture.insert(picture.end(), {0xFF, 0xD9});
  return picture;
}

} // namespace support
