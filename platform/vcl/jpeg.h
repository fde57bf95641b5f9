// The VCL's JPEG image class over libjpeg: reads a JPEG file or stream and decodes it to 24-bit
// rows.
#pragma once

#include "platform/vcl/classes.h"

#include <cstdint>
#include <vector>

// A damaged or foreign picture: "JPEG エラー #%d" with libjpeg's message code.
VCL_EXCEPTION_CLASS(EJPEG, EInvalidGraphic)

class TJPEGImage {
public:
  // Reads from the stream's position to its end and decodes; raises EJPEG for a damaged picture.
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
