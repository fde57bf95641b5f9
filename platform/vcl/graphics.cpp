/*
 * Implements the fonts, canvas and bitmaps declared in graphics.h. MulDiv rounds the
 * point-to-pixel conversions of TFont, and TFont::LogFont builds the LOGFONTA that TCanvas::Handle
 * turns into a GDI font. The canvas makes that font again only when the attributes change, and
 * keeps it selected in its memory device context. TBitmap keeps bottom-up rows padded to 4 bytes,
 * and resizing, format conversion, JPEG import and BMP writing all go through Row and RowBytes.
 */
#include "platform/vcl/graphics.h"

#include "platform/vcl/jpeg.h"

#include <algorithm>
#include <cstring>

namespace {

// The sizes of the BMP file header and of BITMAPINFOHEADER.
constexpr std::uint32_t kFileHeaderBytes = 14;
constexpr std::uint32_t kInfoHeaderBytes = 40;

// Least significant byte first; for example, 0x12345678 over 4 bytes gives 78 56 34 12.
void PutLittleEndian(std::uint8_t *target, std::uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i)
    target[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

} // namespace

// A negative divisor flips both signs, so half is added away from zero. MulDiv(5, 1, 2) gives (5 +
// 1) / 2 = 3, and MulDiv(-5, 1, 2) gives (-5 - 1) / 2 = -3.
int MulDiv(int a, int b, int c) {
  if (c == 0)
    return -1;
  std::int64_t numerator = static_cast<std::int64_t>(a) * b;
  std::int64_t denominator = c;
  if (denominator < 0) {
    numerator = -numerator;
    denominator = -denominator;
  }
  std::int64_t half = denominator / 2;
  return static_cast<int>((numerator >= 0 ? numerator + half : numerator - half) / denominator);
}

void TFont::Assign(const TFont &source) {
  name_ = source.name_;
  height_ = source.height_;
  style_ = source.style_;
  charset_ = source.charset_;
  color_ = source.color_;
  pitch_ = source.pitch_;
}

LOGFONTA TFont::LogFont() const {
  LOGFONTA logFont;
  logFont.lfHeight = height_;
  logFont.lfWeight = style_.Contains(fsBold) ? FW_BOLD : FW_NORMAL;
  logFont.lfItalic = style_.Contains(fsItalic);
  logFont.lfUnderline = style_.Contains(fsUnderline);
  logFont.lfStrikeOut = style_.Contains(fsStrikeOut);
  logFont.lfCharSet = charset_;
  logFont.lfPitchAndFamily = pitch_ == fpFixed      ? FIXED_PITCH
                             : pitch_ == fpVariable ? VARIABLE_PITCH
                                                    : DEFAULT_PITCH;
  // Copies at most LF_FACESIZE - 1 bytes of the name.
  std::memcpy(logFont.lfFaceName, name_.data(),
              std::min<std::size_t>(name_.size(), LF_FACESIZE - 1));
  return logFont;
}

TCanvas::TCanvas() : dc_(CreateCompatibleDC(nullptr)) {}

// The DC goes first, so the font is no longer selected into any DC when it is deleted.
TCanvas::~TCanvas() {
  DeleteDC(dc_);
  DeleteObject(selectedFont_);
}

HDC TCanvas::Handle() {
  LOGFONTA wanted = font_.LogFont();
  // A new GDI font is made only when the wanted LOGFONTA differs. It is selected before the old
  // one is deleted, so a selected font is never deleted.
  if (selectedFont_ == nullptr || !(wanted == selectedLogFont_)) {
    HFONT font = CreateFontIndirectA(&wanted);
    SelectObject(dc_, font);
    DeleteObject(selectedFont_);
    selectedFont_ = font;
    selectedLogFont_ = wanted;
  }
  return dc_;
}

SIZE TCanvas::TextExtent(const AnsiString &text) {
  SIZE size;
  // A failed measurement reports 0 by 0.
  if (!GetTextExtentPoint32A(Handle(), text.data(), static_cast<int>(text.size()), &size))
    size = SIZE{};
  return size;
}

TBitmap::TBitmap() = default;
TBitmap::~TBitmap() = default;

std::size_t TBitmap::RowBytes() const {
  // Rounds up to a multiple of 4; for example, a width of 5 at 3 bytes is 15 bytes, padded to 16.
  return (static_cast<std::size_t>(width_) * BytesPerPixel() + 3) & ~std::size_t(3);
}

void TBitmap::SetSize(int width, int height) {
  // Negative sizes become 0, and an unchanged size keeps the buffer. The new buffer is zeroed,
  // which is black, and the overlapping part of each top row is copied across. Because Row counts
  // from the top, shrinking the height drops the bottom rows.
  width = std::max(width, 0);
  height = std::max(height, 0);
  if (width == width_ && height == height_)
    return;
  TBitmap resized;
  resized.pixelFormat_ = pixelFormat_;
  resized.width_ = width;
  resized.height_ = height;
  resized.pixels_.assign(resized.RowBytes() * height, 0);
  std::size_t keptBytes = static_cast<std::size_t>(std::min(width, width_)) * BytesPerPixel();
  for (int row = 0; row < std::min(height, height_); ++row)
    std::memcpy(resized.Row(row), Row(row), keptBytes);
  width_ = width;
  height_ = height;
  pixels_ = std::move(resized.pixels_);
}

void TBitmap::SetPixelFormat(TPixelFormat format) {
  if (format != pfDevice && format != pf24bit && format != pf32bit)
    throw EInvalidGraphic(win32::Utf8ToCp932("この画素形式のビットマップは扱えません"));
  // pfDevice and pf32bit both take 4 bytes. Only the 3 colour bytes are copied, so the fourth byte
  // starts at 0, even when the format stays the same.
  TBitmap converted;
  converted.pixelFormat_ = format;
  converted.width_ = width_;
  converted.height_ = height_;
  converted.pixels_.assign(converted.RowBytes() * height_, 0);
  for (int row = 0; row < height_; ++row) {
    const std::uint8_t *source = Row(row);
    std::uint8_t *target = converted.Row(row);
    for (int x = 0; x < width_; ++x)
      std::memcpy(target + x * converted.BytesPerPixel(), source + x * BytesPerPixel(), 3);
  }
  pixelFormat_ = format;
  pixels_ = std::move(converted.pixels_);
}

void *TBitmap::ScanLine(int row) {
  if (row < 0 || row >= height_)
    throw EInvalidGraphic(win32::Utf8ToCp932("スキャンラインの番号が範囲外です"));
  return Row(row);
}

void TBitmap::Assign(const TJPEGImage &picture) {
  picture.DIBNeeded(); // a damaged picture fails here, leaving the bitmap as it was
  // Red and blue swap, since the JPEG rows are RGB and the bitmap's are BGR.
  pixelFormat_ = pf24bit;
  width_ = picture.Width();
  height_ = picture.Height();
  pixels_.assign(RowBytes() * height_, 0);
  for (int row = 0; row < height_; ++row) {
    const std::uint8_t *rgb = picture.RGBRow(row);
    std::uint8_t *bgr = Row(row);
    for (int x = 0; x < width_; ++x) {
      bgr[3 * x] = rgb[3 * x + 2];
      bgr[3 * x + 1] = rgb[3 * x + 1];
      bgr[3 * x + 2] = rgb[3 * x];
    }
  }
}

void TBitmap::SaveToStream(TStream &stream) const {
  // The image size includes row padding; for example, a 2 by 2 bitmap at 24 bits has 8-byte rows,
  // 16 image bytes, a file size of 70 and a pixel offset of 54. Bytes left at zero, including the
  // compression field, mean uncompressed RGB.
  auto imageBytes = static_cast<std::uint32_t>(pixels_.size());
  std::uint8_t headers[kFileHeaderBytes + kInfoHeaderBytes] = {};
  headers[0] = 'B';
  headers[1] = 'M';
  PutLittleEndian(headers + 2, kFileHeaderBytes + kInfoHeaderBytes + imageBytes, 4);
  PutLittleEndian(headers + 10, kFileHeaderBytes + kInfoHeaderBytes, 4);
  std::uint8_t *info = headers + kFileHeaderBytes;
  PutLittleEndian(info, kInfoHeaderBytes, 4);
  PutLittleEndian(info + 4, static_cast<std::uint32_t>(width_), 4);
  PutLittleEndian(info + 8, static_cast<std::uint32_t>(height_), 4); // positive: bottom-up
  PutLittleEndian(info + 12, 1, 2);
  PutLittleEndian(info + 14, static_cast<std::uint32_t>(BytesPerPixel() * 8), 2);
  PutLittleEndian(info + 20, imageBytes, 4);
  stream.WriteBuffer(headers, sizeof headers);
  stream.WriteBuffer(pixels_.data(), static_cast<std::int64_t>(pixels_.size()));
}
