// The VCL's JPEG image class over libjpeg: reads a JPEG file or stream, and decodes it to 24-bit
// rows at one of libjpeg's scales when its pixels are first needed, turned upright as the
// file's EXIF orientation (read with libexif) says.
#pragma once

#include "platform/vcl/classes.h"

#include <array>
#include <cstdint>
#include <vector>

// A damaged or foreign picture: "JPEG エラー #%d" with libjpeg's message code.
VCL_EXCEPTION_CLASS(EJPEG, EInvalidGraphic)

// The longest side of a picture that is decoded, that of the longest bitmap a BMP reader takes: a
// picture whose header declares more is refused as damaged before any decoding, rather than
// decoded (a few bytes can claim 65000 x 4000) only for its bitmap to be refused.
constexpr int MaxJPEGSide = 32768;

// The sizes libjpeg decodes to: the whole picture, a half, a quarter or an eighth of each side.
enum TJPEGScale { jsFullSize, jsHalf, jsQuarter, jsEighth };

class TJPEGImage {
public:
  // Reads from the stream's position to its end and reads the picture's header; raises EJPEG
  // for a damaged header (one that claims more than MaxJPEGSide a side or 2^28 pixels among
  // them), keeping the picture held before.
  void LoadFromStream(TStream &stream);
  void LoadFromFile(const AnsiString &fileName);

  // The scale of the next decoding; a new one drops the pixels decoded at the old.
  TJPEGScale Scale() const { return scale_; }
  void SetScale(TJPEGScale scale);

  // The size of the picture decoded at Scale, as it is seen (upright).
  int Width() const { return Upright().width; }
  int Height() const { return Upright().height; }
  bool Empty() const { return Width() == 0 || Height() == 0; }
  // Decodes the picture at Scale unless that is done; raises EJPEG for a damaged picture.
  void DIBNeeded() const;
  // Row `y` (0 is the top) of Width() pixels, 3 bytes each in the order R, G, B; decodes first
  // when needed (DIBNeeded).
  const std::uint8_t *RGBRow(int y) const {
    DIBNeeded();
    return pixels_.data() + std::size_t(y) * Width() * 3;
  }

  struct Size {
    int width = 0;
    int height = 0;
  };

private:
  Size Upright() const;

  std::vector<std::uint8_t> data_;
  // Decoded sizes, as stored in the file, at each scale.
  std::array<Size, 4> sizes_{};
  // The EXIF orientation, 1 (as stored) to 8.
  int orientation_ = 1;
  TJPEGScale scale_ = jsFullSize;
  mutable bool decoded_ = false;
  mutable std::vector<std::uint8_t> pixels_;
};
