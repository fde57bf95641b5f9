// The VCL's JPEG image class over libjpeg: reads a JPEG file or stream and decodes it to 24-bit
// rows.
#pragma once

#include "platform/vcl/classes.h"

#include <cstdint>
#include <vector>

// A damaged or foreign picture: "JPEG エラー #%d" with libjpeg's message code.
VCL_EXCEPTION_CLASS(EJPEG, EInvalidGraphic)

// The longest side of a picture that is decoded, that of the longest bitmap a BMP reader takes: a
// picture whose header declares more is refused as damaged before any decoding, rather than
// decoded (a few bytes can claim 65000 x 4000) only for its bitmap to be refused.
constexpr int MaxJPEGSide = 32768;

class TJPEGImage {
public:
  // Reads from the stream's position to its end and decodes; raises EJPEG for a damaged picture
  // (one whose header claims more than MaxJPEGSide a side or 2^28 pixels among them).
  void LoadFromStream(TStream &stream);
  void LoadFromFile(const AnsiString &fileName);

  int Width() const { return width_; }
  int Height() const { return height_; }
  bool Empty() const { return width_ == 0 || height_ == 0; }
  // Row `y` (0 is the top) of Width() pixels, 3 bytes each in the order R, G, B.
  const std::uint8_t *RGBRow(int y) const { return pixels_.data() + std::size_t(y) * width_ * 3; }

private:
  int width_ = 0;
  int height_ = 0;
  std::vector<std::uint8_t> pixels_;
};
