// The VCL's graphics objects: fonts, the canvas that measures text in a font through a GDI device
// context, the brush, and device-independent bitmaps of 24 and 32 bits per pixel.
#pragma once

#include "platform/vcl/classes.h"
#include "platform/win32/gdi_glyphs.h"

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <vector>

class TJPEGImage;

using TColor = std::int32_t;
constexpr TColor clGreen = 0x008000;
constexpr TColor clBlue = 0xFF0000;
constexpr TColor clPurple = 0x800080;
constexpr TColor clWindowText = static_cast<TColor>(0x80000008);

enum TFontStyle { fsBold, fsItalic, fsUnderline, fsStrikeOut };

// A set of font styles, held in one byte as the VCL holds it: bit n is the style numbered n.
class TFontStyles {
public:
  constexpr TFontStyles() = default;
  constexpr TFontStyles(std::initializer_list<TFontStyle> styles) {
    for (TFontStyle style : styles)
      bits_ |= Bit(style);
  }
  static constexpr TFontStyles FromByte(std::uint8_t bits) {
    TFontStyles styles;
    styles.bits_ = bits & 0x0F;
    return styles;
  }
  constexpr std::uint8_t ToByte() const { return bits_; }
  constexpr bool Contains(TFontStyle style) const { return (bits_ & Bit(style)) != 0; }
  constexpr TFontStyles &operator<<(TFontStyle style) {
    bits_ |= Bit(style);
    return *this;
  }
  constexpr TFontStyles &operator>>(TFontStyle style) {
    bits_ &= static_cast<std::uint8_t>(~Bit(style));
    return *this;
  }
  constexpr bool operator==(const TFontStyles &) const = default;

private:
  static constexpr std::uint8_t Bit(TFontStyle style) { return std::uint8_t(1u << style); }
  std::uint8_t bits_ = 0;
};

enum TFontPitch { fpDefault, fpVariable, fpFixed };
using TFontCharset = std::uint8_t;

// Screen resolution that font sizes in points are converted with.
constexpr int kFontPixelsPerInch = 96;

// Windows' MulDiv: a * b / c in 64 bits, rounded half away from zero; -1 when c is 0.
int MulDiv(int a, int b, int c);

class TFont {
public:
  AnsiString Name() const { return name_; }
  void SetName(const AnsiString &name) { name_ = name; }
  // Pixels; a negative height is the em size, a positive one the cell height.
  int Height() const { return height_; }
  void SetHeight(int height) { height_ = height; }
  // Points at 96 pixels per inch: the size -Height * 72 / 96.
  int Size() const { return -MulDiv(height_, 72, kFontPixelsPerInch); }
  void SetSize(int points) { height_ = -MulDiv(points, kFontPixelsPerInch, 72); }
  TFontStyles Style() const { return style_; }
  void SetStyle(TFontStyles style) { style_ = style; }
  TFontCharset Charset() const { return charset_; }
  void SetCharset(TFontCharset charset) { charset_ = charset; }
  TColor Color() const { return color_; }
  void SetColor(TColor color) { color_ = color; }
  TFontPitch Pitch() const { return pitch_; }
  void SetPitch(TFontPitch pitch) { pitch_ = pitch; }

  // Takes every attribute of `source`.
  void Assign(const TFont &source);
  // The logical font GDI is asked for (a face name longer than 31 bytes is cut, as GDI cuts it).
  LOGFONTA LogFont() const;

private:
  AnsiString name_ = win32::Utf8ToCp932("ＭＳ Ｐゴシック");
  int height_ = -12;
  TFontStyles style_;
  TFontCharset charset_ = DEFAULT_CHARSET;
  TColor color_ = clWindowText;
  TFontPitch pitch_ = fpDefault;
};

enum TBrushStyle { bsSolid, bsClear };

class TBrush {
public:
  TColor Color() const { return color_; }
  void SetColor(TColor color) { color_ = color; }
  TBrushStyle Style() const { return style_; }
  void SetStyle(TBrushStyle style) { style_ = style; }

private:
  TColor color_ = 0xFFFFFF;
  TBrushStyle style_ = bsSolid;
};

// Measures text in its font. Its device context always has the canvas's current font selected,
// so glyph outlines and metrics asked of Handle() are those of Font().
class TCanvas {
public:
  TCanvas();
  ~TCanvas();
  TCanvas(const TCanvas &) = delete;
  TCanvas &operator=(const TCanvas &) = delete;

  TFont *Font() { return &font_; }
  void SetFont(const TFont &font) { font_.Assign(font); }
  TBrush *Brush() { return &brush_; }
  // The device context, with a font made from Font()'s present attributes selected into it.
  HDC Handle();

  // Width: the sum of the characters' advances; height: the font's cell height.
  SIZE TextExtent(const AnsiString &text);
  int TextWidth(const AnsiString &text) { return TextExtent(text).cx; }
  int TextHeight(const AnsiString &text) { return TextExtent(text).cy; }

private:
  TFont font_;
  TBrush brush_;
  HDC dc_ = nullptr;
  HFONT selectedFont_ = nullptr;
  LOGFONTA selectedLogFont_;
};

enum TPixelFormat {
  pfDevice,
  pf1bit,
  pf4bit,
  pf8bit,
  pf15bit,
  pf16bit,
  pf24bit,
  pf32bit,
  pfCustom
};

// A device-independent bitmap: rows bottom-up in memory, each padded to 4 bytes, pixels blue,
// green, red (and a fourth byte at 32 bits). pfDevice is held as 32 bits, the display's depth.
class TBitmap {
public:
  TBitmap();
  ~TBitmap();
  TBitmap(const TBitmap &) = delete;
  TBitmap &operator=(const TBitmap &) = delete;

  int Width() const { return width_; }
  int Height() const { return height_; }
  // Resizing keeps the pixels that stay inside; new pixels are black.
  void SetWidth(int width) { SetSize(width, height_); }
  void SetHeight(int height) { SetSize(width_, height); }
  void SetSize(int width, int height);
  TPixelFormat PixelFormat() const { return pixelFormat_; }
  // pfDevice, pf24bit and pf32bit; the pixels are converted. Others raise EInvalidGraphic.
  void SetPixelFormat(TPixelFormat format);

  // Row `row` (0 is the top); raises EInvalidGraphic outside 0..Height - 1.
  void *ScanLine(int row);
  TCanvas *Canvas() { return &canvas_; }

  // Becomes a 24-bit copy of the decoded picture.
  void Assign(const TJPEGImage &picture);
  // Writes the bitmap as a BMP file at its own bit depth.
  void SaveToStream(TStream &stream) const;

private:
  int BytesPerPixel() const { return pixelFormat_ == pf24bit ? 3 : 4; }
  std::size_t RowBytes() const;
  std::uint8_t *Row(int row) { return pixels_.data() + (height_ - 1 - row) * RowBytes(); }

  int width_ = 0;
  int height_ = 0;
  TPixelFormat pixelFormat_ = pfDevice;
  std::vector<std::uint8_t> pixels_;
  TCanvas canvas_;
};
