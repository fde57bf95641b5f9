/*
 * Checks the pixel-format helpers with worked values: format names, bits per pixel, widening of
 * narrow channels, and packing and unpacking of colours in each format.
 */
#include "device/pixel_format.h"

#include <gtest/gtest.h>

namespace {

TEST(PixelFormatTest, NamesKnownFormatsAndUnknownOthers) {
  // Formats are given as plain numbers, so values between the known ones (31, 72) and 0xFFFFFFFF
  // can be checked to fall back to UNKNOWN.
  struct Case {
    DWORD format;
    const char *name;
  } cases[] = {
      {0, "UNKNOWN"},        {20, "R8G8B8"},
      {21, "A8R8G8B8"},      {30, "X4R4G4B4"},
      {31, "UNKNOWN"},       {41, "P8"},
      {52, "A4L4"},          {64, "V16U16"},
      {70, "D16_LOCKABLE"},  {72, "UNKNOWN"},
      {80, "D16"},           {100, "VERTEXDATA"},
      {102, "INDEX32"},      {D3DFMT_UYVY, "UYVY"},
      {D3DFMT_DXT5, "DXT5"}, {0xFFFFFFFF, "UNKNOWN"},
  };
  for (const Case &c : cases)
    EXPECT_EQ(FormatName(static_cast<D3DFORMAT>(c.format)), c.name) << c.format;
}

// Compressed, index and unknown formats all report 0 bits.
TEST(PixelFormatTest, GivesBitsPerPixel) {
  struct Case {
    D3DFORMAT format;
    int bits;
  } cases[] = {
      {D3DFMT_P8, 8},      {D3DFMT_A4L4, 8},      {D3DFMT_R5G6B5, 16},  {D3DFMT_D15S1, 16},
      {D3DFMT_R8G8B8, 24}, {D3DFMT_A8R8G8B8, 32}, {D3DFMT_D24X4S4, 32}, {D3DFMT_DXT1, 0},
      {D3DFMT_INDEX16, 0}, {D3DFMT_UNKNOWN, 0},
  };
  for (const Case &c : cases)
    EXPECT_EQ(BitsPerPixel(c.format), c.bits) << c.format;
}

// A channel value is widened as value*255/max with integer division. For example, 16*255/31 =
// 131.6 gives 131, and 8*255/15 = 136.
TEST(PixelFormatTest, ExpandsChannelsByDroppingRemainder) {
  EXPECT_EQ(ExpandChannel(16, 5), 131);
  EXPECT_EQ(ExpandChannel(31, 5), 255);
  EXPECT_EQ(ExpandChannel(8, 4), 136);
  EXPECT_EQ(ExpandChannel(0, 6), 0);
}

TEST(PixelFormatTest, PacksAndUnpacksWorkedExamples) {
  EXPECT_EQ(ColorToPixel(255, 255, 255, 255, D3DFMT_R5G6B5), 0xFFFFu);
  EXPECT_EQ(PixelToARGB(0xFFFF, D3DFMT_R5G6B5), 0xFFFFFFFFu);
  // Red 200 keeps its top five bits (25) and comes back as 205; green 200 keeps six (50) -> 202.
  DWORD red = ColorToPixel(0, 200, 0, 0, D3DFMT_R5G6B5);
  EXPECT_EQ(red >> 11, 25u);
  EXPECT_EQ((PixelToARGB(red, D3DFMT_R5G6B5) >> 16) & 0xFF, 205u);
  DWORD green = ColorToPixel(0, 0, 200, 0, D3DFMT_R5G6B5);
  EXPECT_EQ((green >> 5) & 0x3F, 50u);
  EXPECT_EQ((PixelToARGB(green, D3DFMT_R5G6B5) >> 8) & 0xFF, 202u);
  // Packing keeps the top nibble of each channel: 0x80 gives 8, 0xFF gives F, 0x40 gives 4 and
  // 0x10 gives 1, so the result is 0x8F41. Unpacking repeats each nibble, so 8 gives 0x88.
  EXPECT_EQ(ARGBToPixel(0x80FF4010, D3DFMT_A4R4G4B4), 0x8F41u);
  EXPECT_EQ(PixelToARGB(0x8F41, D3DFMT_A4R4G4B4), 0x88FF4411u);
}

// Each format must pack the same colour identically from an ARGB value and from separate channels,
// and must give the listed colour back. For example, X1R5G5B5 packs 31<<10 | 8<<5 | 2 = 0x7D02,
// and green 8 comes back as 8*255/31 = 65 (0x41). Formats without colour packing give 0 both ways.
TEST(PixelFormatTest, PacksEveryColourFormat) {
  const D3DCOLOR color = 0x80FF4010; // A 128, R 255, G 64, B 16
  struct Case {
    D3DFORMAT format;
    DWORD pixel;
    D3DCOLOR back;
  } cases[] = {
      {D3DFMT_R8G8B8, 0xFF4010, 0xFFFF4010},
      {D3DFMT_A8R8G8B8, 0x80FF4010, 0x80FF4010},
      {D3DFMT_X8R8G8B8, 0xFF4010, 0xFFFF4010},
      {D3DFMT_Q8W8V8U8, 0x80FF4010, 0x80FF4010},
      {D3DFMT_X8L8V8U8, 0xFF4010, 0xFF4010},
      {D3DFMT_R5G6B5, 0xFA02, 0xFFFF4010},
      {D3DFMT_X1R5G5B5, 0x7D02, 0xFFFF4110},
      {D3DFMT_A1R5G5B5, 0xFD02, 0xFFFF4110},
      {D3DFMT_X4R4G4B4, 0x0F41, 0xFFFF4411},
      {D3DFMT_R3G3B2, 0xE8, 0xFFFF4800},
      {D3DFMT_A8R3G3B2, 0x80E8, 0x80FF4800},
      {D3DFMT_A8, 0x80, 0x80000000},
      {D3DFMT_L8, 0xFF, 0x00FF0000},
      {D3DFMT_A8L8, 0x80FF, 0x80FF0000},
      {D3DFMT_A4L4, 0x8F, 0x88FF0000},
      {D3DFMT_V8U8, 0x4010, 0x4010},
      {D3DFMT_L6V5U5, 0xFD02, 0x00FC4010},
      {D3DFMT_V16U16, 0x40001000, 0x4010},
      {D3DFMT_P8, 0, 0},
      {D3DFMT_A8P8, 0, 0},
      {D3DFMT_D16, 0, 0},
      {D3DFMT_INDEX32, 0, 0},
  };
  // FormatName labels a failure with the format that caused it.
  for (const Case &c : cases) {
    EXPECT_EQ(ARGBToPixel(color, c.format), c.pixel) << FormatName(c.format);
    EXPECT_EQ(ColorToPixel(0x80, 0xFF, 0x40, 0x10, c.format), c.pixel) << FormatName(c.format);
    EXPECT_EQ(PixelToARGB(c.pixel, c.format), c.back) << FormatName(c.format);
  }
}

} // namespace
