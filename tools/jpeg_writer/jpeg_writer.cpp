/*
 * Wraps libjpeg compression into memory. A single Encode runs the compressor over rows supplied by
 * a callback and copies libjpeg's buffer into a vector. The public encoders differ only in where
 * the rows come from and whether progressive scans are used, and WriteFile saves the resulting
 * bytes.
 */
#include "tools/jpeg_writer/jpeg_writer.h"

#include <cstdio>
#include <cstdlib>
#include <jpeglib.h>

namespace {

// Encodes the rows that `row` gives for each scan line, in order.
std::vector<std::uint8_t> Encode(int width, int height, int quality, bool progressive,
                                 const std::function<const std::uint8_t *(int y)> &row) {
  jpeg_compress_struct info{};
  jpeg_error_mgr errors{};
  info.err = jpeg_std_error(&errors);
  jpeg_create_compress(&info);
  unsigned char *buffer = nullptr;
  unsigned long size = 0;
  // jpeg_mem_dest allocates and grows buffer itself, and size is only final after
  // jpeg_finish_compress.
  jpeg_mem_dest(&info, &buffer, &size);
  info.image_width = static_cast<JDIMENSION>(width);
  info.image_height = static_cast<JDIMENSION>(height);
  info.input_components = 3;
  info.in_color_space = JCS_RGB;
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, quality, TRUE);
  // Set after the defaults and quality, because jpeg_set_defaults would reset the scan script.
  if (progressive)
    jpeg_simple_progression(&info);
  jpeg_start_compress(&info, TRUE);
  while (info.next_scanline < info.image_height) {
    auto *scanLine = const_cast<JSAMPLE *>(row(static_cast<int>(info.next_scanline)));
    jpeg_write_scanlines(&info, &scanLine, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  // Copied out and released with free, because libjpeg's memory destination allocates with malloc.
  std::vector<std::uint8_t> jpeg(buffer, buffer + size);
  std::free(buffer);
  return jpeg;
}

std::vector<std::uint8_t> Encode(int width, int height, const std::uint8_t *rgbRows,
                                 std::size_t stride, int quality, bool progressive) {
  // Row y starts y × stride bytes in, and stride may exceed width × 3 when rows are padded.
  return Encode(width, height, quality, progressive,
                [&](int y) { return rgbRows + std::size_t(y) * stride; });
}

} // namespace

namespace jpeg_writer {

std::vector<std::uint8_t> EncodeBaselineJpeg(int width, int height, const std::uint8_t *rgbRows,
                                             std::size_t stride, int quality) {
  return Encode(width, height, rgbRows, stride, quality, false);
}

std::vector<std::uint8_t> EncodeProgressiveJpeg(int width, int height, const std::uint8_t *rgbRows,
                                                std::size_t stride, int quality) {
  return Encode(width, height, rgbRows, stride, quality, true);
}

std::vector<std::uint8_t>
EncodeBaselineJpegByRows(int width, int height,
                         const std::function<void(int y, std::uint8_t *row)> &fillRow,
                         int quality) {
  // One row buffer of width × 3 bytes is reused, and fillRow overwrites it before each line is
  // encoded. A picture 1000 pixels wide needs 3000 bytes however tall it is.
  std::vector<std::uint8_t> row(std::size_t(width) * 3);
  return Encode(width, height, quality, false, [&](int y) {
    fillRow(y, row.data());
    return row.data();
  });
}

bool WriteFile(const std::string &fileName, const std::vector<std::uint8_t> &bytes) {
  std::FILE *file = std::fopen(fileName.c_str(), "wb");
  if (!file)
    return false;
  bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  // fclose runs even after a short write, and both must succeed.
  return std::fclose(file) == 0 && written;
}

} // namespace jpeg_writer
