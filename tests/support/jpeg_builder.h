// Small JPEG pictures made with libjpeg for the tests.
#pragma once

#include <cstdint>
#include <vector>

namespace support {

// A baseline JPEG of `width` x `height`: the left half red, the right half blue.
std::vector<std::uint8_t> RedBluePicture(int width, int height);
// The same picture at a low quality, encoded a row at a time: for the sizes of camera photographs
// and panoramas, whose rows a test should not hold whole.
std::vector<std::uint8_t> LargeRedBluePicture(int width, int height);
// A baseline JPEG of `width` x `height` (multiples of 32, so that no block of the halved colours
// straddles two quarters) in four quarters: red at the top left, green at the top right, blue at
// the bottom left, white at the bottom right.
std::vector<std::uint8_t> FourColourPicture(int width, int height);
// What an APP1 EXIF segment holds as a camera writes it: "Exif", two zero bytes, a TIFF header in
// the byte order asked for ("II" little-endian or "MM" big-endian) and the first IFD with one
// entry, the orientation tag (0x0112) of one value in `format` (3 is SHORT, as the tag must be).
std::vector<std::uint8_t> ExifOrientationSegment(int orientation, bool bigEndian = false,
                                                 int format = 3);
// The picture with `segment` as an APP1 marker right after its JFIF header (or its start).
std::vector<std::uint8_t> WithExifSegment(std::vector<std::uint8_t> jpeg,
                                          const std::vector<std::uint8_t> &segment);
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
