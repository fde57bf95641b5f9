// Encodes pictures as JFIF JPEGs with libjpeg.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace jpeg_writer {

// `rgbRows` holds `height` rows of `width` R, G, B triples, `stride` bytes apart, top row first.
std::vector<std::uint8_t> EncodeBaselineJpeg(int width, int height, const std::uint8_t *rgbRows,
                                             std::size_t stride, int quality);
// The same picture in libjpeg's standard progressive scans.
std::vector<std::uint8_t> EncodeProgressiveJpeg(int width, int height, const std::uint8_t *rgbRows,
                                                std::size_t stride, int quality);

// A baseline picture whose rows `fillRow` writes one at a time, top row first (`width` R, G, B
// triples into the row it is given), for pictures too large to hold whole.
std::vector<std::uint8_t>
EncodeBaselineJpegByRows(int width, int height,
                         const std::function<void(int y, std::uint8_t *row)> &fillRow, int quality);

// Writes the bytes to the file; false when it cannot be written whole.
bool WriteFile(const std::string &fileName, const std::vector<std::uint8_t> &bytes);

} // namespace jpeg_writer
