/*
 * Tests for fonts, canvas text measuring, and bitmaps: point size against pixel height, MulDiv
 * rounding, copying fonts, style bits and LOGFONT fields. The bitmap tests check the BMP byte
 * layout, pixel format and size changes, and taking pixels from a decoded JPEG. Bytes and Read32
 * read saved streams back so that header fields can be checked at fixed offsets.
 */
#include "platform/vcl/graphics.h"

#include "platform/vcl/jpeg.h"
#include "tools/jpeg_writer/jpeg_writer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// Copies the whole stream buffer, whatever the stream's current position.
std::vector<std::uint8_t> Bytes(TMemoryStream &stream) {
  auto *data = static_cast<const std::uint8_t *>(stream.Memory());
  return std::vector<std::uint8_t>(data, data + stream.GetSize());
}

std::uint32_t Read32(const std::vector<std::uint8_t> &bytes, std::size_t at) {
  // Little-endian read. The top byte is widened to uint32 before the 24-bit shift, so a byte of
  // 0x80 or more cannot overflow int.
  return bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | std::uint32_t(bytes[at + 3]) << 24;
}

// A baseline JPEG of `width` x `height` pixels, each row's colours given as R, G, B triples.
std::vector<std::uint8_t> EncodeJpeg(int width, int height,
                                     const std::vector<std::uint8_t> &rgbRows) {
  // Rows are packed with a stride of width*3, at quality 100.
  return jpeg_writer::EncodeBaselineJpeg(width, height, rgbRows.data(), std::size_t(width) * 3,
                                         100);
}

TEST(Graphics, FontSizeIsPointsAt96PixelsPerInch) {
  TFont font;
  font.SetSize(36);
  // Height is -Size*96/72: 36 points gives -48, and -32 gives 24 points.
  EXPECT_EQ(font.Height(), -48);
  font.SetHeight(-32);
  EXPECT_EQ(font.Size(), 24);
  font.SetHeight(-13); // 9.75 points
  // 13*72/96 is 9.75, which rounds to 10. MulDiv rounds halves away from zero (-2.5 becomes -3)
  // and returns -1 for a zero divisor.
  EXPECT_EQ(font.Size(), 10);
  EXPECT_EQ(MulDiv(-5, 1, 2), -3);
  EXPECT_EQ(MulDiv(5, 1, -2), -3);
  EXPECT_EQ(MulDiv(1, 1, 0), -1);
}

TEST(Graphics, AssignTakesEveryAttribute) {
  TFont source;
  source.SetName(win32::Utf8ToCp932("ＭＳ 明朝"));
  source.SetHeight(-32);
  source.SetStyle({fsBold, fsItalic});
  source.SetCharset(SHIFTJIS_CHARSET);
  source.SetColor(clGreen);
  source.SetPitch(fpFixed);
  TFont copy;
  copy.Assign(source);
  EXPECT_EQ(copy.Name(), source.Name());
  EXPECT_EQ(copy.Height(), -32);
  EXPECT_EQ(copy.Style(), TFontStyles({fsBold, fsItalic}));
  EXPECT_EQ(copy.Charset(), SHIFTJIS_CHARSET);
  EXPECT_EQ(copy.Color(), clGreen);
  EXPECT_EQ(copy.Pitch(), fpFixed);
  // Comparing whole LOGFONTs shows that Assign left no other field different.
  EXPECT_TRUE(copy.LogFont() == source.LogFont());
}

TEST(Graphics, StylesAreTheBitsOfOneByte) {
  // Bold is bit 0x01, italic 0x02, underline 0x04 and strike-out 0x08, so 0x0A is italic plus
  // strike-out. `<<` adds a style and `>>` removes one.
  EXPECT_EQ(TFontStyles::FromByte(0x01), TFontStyles({fsBold}));
  EXPECT_EQ(TFontStyles::FromByte(0x0A), TFontStyles({fsItalic, fsStrikeOut}));
  EXPECT_EQ(TFontStyles({fsBold, fsItalic, fsUnderline, fsStrikeOut}).ToByte(), 0x0F);
  TFontStyles styles;
  styles << fsUnderline << fsBold;
  styles >> fsBold;
  EXPECT_EQ(styles.ToByte(), 0x04);
}

TEST(Graphics, LogFontCarriesStyleCharsetAndAFaceNameCutToFit) {
  TFont font;
  font.SetStyle({fsBold, fsUnderline});
  font.SetCharset(SHIFTJIS_CHARSET);
  font.SetName(std::string(40, 'x'));
  LOGFONTA logFont = font.LogFont();
  EXPECT_EQ(logFont.lfWeight, FW_BOLD);
  EXPECT_EQ(logFont.lfUnderline, 1);
  EXPECT_EQ(logFont.lfItalic, 0);
  EXPECT_EQ(logFont.lfCharSet, SHIFTJIS_CHARSET);
  // lfFaceName holds 32 bytes including the terminating NUL, so a 40-character name is cut to 31.
  EXPECT_EQ(std::strlen(logFont.lfFaceName), 31u);
}

TEST(Graphics, CanvasMeasuresInItsCurrentFont) {
  TCanvas canvas;
  canvas.Font()->SetName(win32::Utf8ToCp932("ＭＳ 明朝"));
  canvas.Font()->SetCharset(SHIFTJIS_CHARSET);
  canvas.Font()->SetHeight(-32);
  const AnsiString text = win32::Utf8ToCp932("ほたる");
  // Three full-width characters at 32 pixels each give 96. Size 36 is height 48, which gives 144,
  // and synthetic bold adds 2 per glyph, giving 150.
  EXPECT_EQ(canvas.TextWidth(text), 96);
  EXPECT_EQ(canvas.TextHeight(text), 35);
  canvas.Font()->SetSize(36);
  EXPECT_EQ(canvas.TextWidth(text), 144);
  canvas.Font()->SetStyle({fsBold});
  EXPECT_EQ(canvas.TextWidth(text), 150) << "synthetic bold widens each glyph by 2 pixels at 48";
  EXPECT_EQ(canvas.TextWidth(""), 0);
}

TEST(Graphics, SavesA24BitBitmapBottomUpWithPaddedRows) {
  TBitmap bitmap;
  bitmap.SetPixelFormat(pf24bit);
  bitmap.SetSize(3, 2);
  for (int y = 0; y < 2; ++y) {
    auto *row = static_cast<std::uint8_t *>(bitmap.ScanLine(y));
    for (int x = 0; x < 3; ++x) {
      // The blue byte differs per row and per column, so the saved data shows which row comes
      // first.
      row[3 * x] = static_cast<std::uint8_t>(0x10 * y + x); // blue
      row[3 * x + 1] = 0xAA;
      row[3 * x + 2] = 0xBB;
    }
  }
  TMemoryStream stream;
  bitmap.SaveToStream(stream);
  std::vector<std::uint8_t> bytes = Bytes(stream);
  // A 14-byte file header plus a 40-byte info header make 54 bytes. Each 9-byte row is padded to
  // 12, so the file size at offset 2 is 78.
  ASSERT_EQ(bytes.size(), 54u + 2 * 12);
  EXPECT_EQ(bytes[0], 'B');
  EXPECT_EQ(bytes[1], 'M');
  EXPECT_EQ(Read32(bytes, 2), 78u);
  EXPECT_EQ(Read32(bytes, 10), 54u);
  EXPECT_EQ(Read32(bytes, 14), 40u);
  EXPECT_EQ(Read32(bytes, 18), 3u);
  // A positive height at offset 22 marks bottom-up rows, which is why row y=1 (0x10…) comes first
  // in the pixel data.
  EXPECT_EQ(Read32(bytes, 22), 2u);
  EXPECT_EQ(bytes[26] | bytes[27] << 8, 1);
  EXPECT_EQ(bytes[28] | bytes[29] << 8, 24);
  EXPECT_EQ(Read32(bytes, 30), 0u);
  EXPECT_EQ(Read32(bytes, 34), 24u);
  const std::vector<std::uint8_t> bottomRowFirst = {0x10, 0xAA, 0xBB, 0x11, 0xAA, 0xBB, 0x12, 0xAA,
                                                    0xBB, 0,    0,    0,    0x00, 0xAA, 0xBB, 0x01,
                                                    0xAA, 0xBB, 0x02, 0xAA, 0xBB, 0,    0,    0};
  EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin() + 54, bytes.end()), bottomRowFirst);
}

TEST(Graphics, PixelFormatAndSizeChangesKeepThePixels) {
  TBitmap bitmap;
  bitmap.SetPixelFormat(pf24bit);
  bitmap.SetSize(2, 2);
  std::memcpy(bitmap.ScanLine(1), "\x01\x02\x03\x04\x05\x06", 6);
  bitmap.SetPixelFormat(pf32bit);
  // Going from 24 to 32 bits inserts a zero fourth byte after each pixel's three bytes.
  EXPECT_EQ(std::memcmp(bitmap.ScanLine(1), "\x01\x02\x03\x00\x04\x05\x06\x00", 8), 0);
  bitmap.SetSize(1, 3);
  // Resizing to 1x3 keeps the overlapping top-left pixels and zero-fills the new row. Rows outside
  // 0..2 and the 8-bit format throw EInvalidGraphic.
  EXPECT_EQ(std::memcmp(bitmap.ScanLine(1), "\x01\x02\x03\x00", 4), 0);
  EXPECT_EQ(std::memcmp(bitmap.ScanLine(2), "\x00\x00\x00\x00", 4), 0);
  EXPECT_THROW(bitmap.ScanLine(3), EInvalidGraphic);
  EXPECT_THROW(bitmap.ScanLine(-1), EInvalidGraphic);
  EXPECT_THROW(bitmap.SetPixelFormat(pf8bit), EInvalidGraphic);
}

TEST(Graphics, TakesADecodedJpegAs24BitBlueGreenRed) {
  // Left half red, right half blue, 16 x 8: whole blocks of one colour survive the coding.
  std::vector<std::uint8_t> rgb;
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 16; ++x)
      rgb.insert(rgb.end(), {std::uint8_t(x < 8 ? 255 : 0), 0, std::uint8_t(x < 8 ? 0 : 255)});
  std::vector<std::uint8_t> jpeg = EncodeJpeg(16, 8, rgb);
  TMemoryStream stream;
  stream.WriteBuffer(jpeg.data(), static_cast<std::int64_t>(jpeg.size()));
  stream.SetPosition(0);
  TJPEGImage picture;
  picture.LoadFromStream(stream);

  TBitmap bitmap;
  bitmap.Assign(picture);
  EXPECT_EQ(bitmap.PixelFormat(), pf24bit);
  EXPECT_EQ(bitmap.Width(), 16);
  EXPECT_EQ(bitmap.Height(), 8);
  // The bottom row is stored blue, green, red. The left pixel has low blue and high red, and pixel
  // 15 is the reverse.
  auto *row = static_cast<std::uint8_t *>(bitmap.ScanLine(7));
  EXPECT_LT(row[0], 16);  // blue
  EXPECT_GT(row[2], 240); // red
  EXPECT_GT(row[15 * 3], 240);
  EXPECT_LT(row[15 * 3 + 2], 16);

  TMemoryStream saved;
  bitmap.SaveToStream(saved);
  std::vector<std::uint8_t> bytes = Bytes(saved);
  // 16*3 = 48 bytes per row is already a multiple of 4, so no padding is added: 54 + 8*48.
  EXPECT_EQ(bytes.size(), 54u + 8 * 48);
  EXPECT_EQ(bytes[28], 24);
}

} // namespace
