// Small JPEG pictures made with libjpeg for the tests.
#pragma once

#include <cstdint>
#include <vector>

namespace support {

// A baseline JPEG of `width` x `height`: the left half red, the right half blue.
std::vector<std::uint8_t> RedBluePicture(int width, int height);
// A baseline JPEG of 148 bytes that claims `width` x `height`: its headers, one one-bit
// Huffman code and no coded data, which a decoder pads to a grey picture of that size.
std::vector<std::uint8_t> HeaderOnlyPicture(int width, int height);
// A progressive JPEG of 16 x 16 pixels whose frame header claims `width` x `height`.
std::vector<std::uint8_t> ProgressiveClaimingSize(int width, int height);
// The red and blue picture in libjpeg's standard progression (10 scans) with its last scan, a
// refinement of every coefficient, repeated until it holds `scans` scans (at least 10). A decoder
// takes each repetition as one more scan of the whole picture, with a warning only.
std::vector<std::uint8_t> ProgressiveWithScans(int width, int height, int scans);

} // namespace support
