#include "tests/support/jpeg_builder.h"

#include "tools/jpeg_writer/jpeg_writer.h"

namespace support {
namespace {

void FillRedBlueRow(int width, std::uint8_t *row) {
  for (int x = 0; x < width; ++x) {
    bool left = x < width / 2;
    std::uint8_t *pixel = row + std::size_t(x) * 3;
    pixel[0] = left ? 255 : 0;
    pixel[1] = 0;
    pixel[2] = left ? 0 : 255;
  }
}

std::vector<std::uint8_t> RedBlueRows(int width, int height) {
  std::vector<std::uint8_t> rows(std::size_t(width) * 3 * height);
  for (int y = 0; y < height; ++y)
    FillRedBlueRow(width, &rows[std::size_t(y) * width * 3]);
  return rows;
}

// Appends `value` as `bytes` bytes in the byte order asked for.
void AppendNumber(std::vector<std::uint8_t> &to, std::uint32_t value, int bytes, bool bigEndian) {
  for (int i = 0; i < bytes; ++i) {
    const int shift = 8 * (bigEndian ? bytes - 1 - i : i);
    to.push_back(static_cast<std::uint8_t>(value >> shift));
  }
}

} // namespace

std::vector<std::uint8_t> RedBluePicture(int width, int height) {
  std::vector<std::uint8_t> rows = RedBlueRows(width, height);
  return jpeg_writer::EncodeBaselineJpeg(width, height, rows.data(), std::size_t(width) * 3, 95);
}

std::vector<std::uint8_t> LargeRedBluePicture(int width, int height) {
  return jpeg_writer::EncodeBaselineJpegByRows(
      width, height, [width](int, std::uint8_t *row) { FillRedBlueRow(width, row); }, 50);
}

std::vector<std::uint8_t> FourColourPicture(int width, int height) {
  std::vector<std::uint8_t> rows(std::size_t(width) * 3 * height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const bool right = x >= width / 2;
      const bool bottom = y >= height / 2;
      std::uint8_t *pixel = &rows[(std::size_t(y) * width + x) * 3];
      pixel[0] = (!right && !bottom) || (right && bottom) ? 255 : 0;
      pixel[1] = right ? 255 : 0;
      pixel[2] = bottom ? 255 : 0;
    }
  return jpeg_writer::EncodeBaselineJpeg(width, height, rows.data(), std::size_t(width) * 3, 95);
}

std::vector<std::uint8_t> ExifOrientationSegment(int orientation, bool bigEndian, int format) {
  std::vector<std::uint8_t> segment = {'E', 'x', 'i', 'f', 0, 0};
  AppendNumber(segment, bigEndian ? 0x4D4D : 0x4949, 2, bigEndian); // "MM" or "II"
  AppendNumber(segment, 42, 2, bigEndian);
  AppendNumber(segment, 8, 4, bigEndian); // the first IFD, right after this header
  AppendNumber(segment, 1, 2, bigEndian); // one entry
  AppendNumber(segment, 0x0112, 2, bigEndian);
  AppendNumber(segment, static_cast<std::uint32_t>(format), 2, bigEndian);
  AppendNumber(segment, 1, 4, bigEndian);
  // A value of up to four bytes lies in the entry itself, from its first byte.
  AppendNumber(segment, static_cast<std::uint32_t>(orientation), 2, bigEndian);
  AppendNumber(segment, 0, 2, bigEndian);
  AppendNumber(segment, 0, 4, bigEndian); // no next IFD
  return segment;
}

std::vector<std::uint8_t> WithExifSegment(std::vector<std::uint8_t> jpeg,
                                          const std::vector<std::uint8_t> &segment) {
  // SOI, then APP0 (FF E0) when there is one, with its length, which counts its own two bytes.
  const bool jfif = jpeg[2] == 0xFF && jpeg[3] == 0xE0;
  const std::size_t afterJfif = jfif ? 4 + (std::size_t(jpeg[4]) << 8 | jpeg[5]) : 2;
  const std::size_t length = segment.size() + 2;
  std::vector<std::uint8_t> marker = {0xFF, 0xE1, static_cast<std::uint8_t>(length >> 8),
                                      static_cast<std::uint8_t>(length)};
  marker.insert(marker.end(), segment.begin(), segment.end());
  jpeg.insert(jpeg.begin() + static_cast<std::ptrdiff_t>(afterJfif), marker.begin(), marker.end());
  return jpeg;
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
