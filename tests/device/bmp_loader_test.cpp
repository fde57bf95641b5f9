/*
 * Feeds bitmaps built in memory to LoadBMPToRect and checks what it writes into a plain-memory
 * surface and into the debug log. Surface fills its memory with a known pattern and pads each row
 * by 8 bytes, so a pixel the loader leaves alone, or a byte it writes past a row, can be seen. The
 * tests cover conversion from each accepted bit depth into four surface formats, cropping, and
 * palette indices for P8. They also cover refusals that end in one log line with the top-left fill
 * intact.
 */
#include "device/bmp_loader.h"
#include "device/pixel_format.h"
#include "tests/device/device_fixture.h"
#include "tests/support/bmp_builder.h"
#include "tests/support/memory_stream.h"

#include <cstring>

namespace device_test {
namespace {

using BmpLoaderTest = DeviceTest;

constexpr std::uint32_t kFill = 0x12345678;

// A locked surface in plain memory, filled with kFill, with a pitch wider than its rows.
struct Surface {
  Surface(int width, int height, D3DFORMAT format)
      : width(width), height(height), bytesPerPixel(BitsPerPixelOf(format)),
        pitch(width * bytesPerPixel + 8), memory(static_cast<std::size_t>(pitch) * height) {
    // Byte i takes byte i % bytesPerPixel of kFill, lowest first. Because the pitch is a multiple
    // of 1, 2 and 4, every pixel, padding included, reads back as FillValue(), for example 0x5678
    // for 2-byte formats.
    for (std::size_t i = 0; i < memory.size(); ++i)
      memory[i] = static_cast<std::uint8_t>(kFill >> (8 * (i % bytesPerPixel)));
    desc.Format = format;
    desc.Width = static_cast<UINT>(width);
    desc.Height = static_cast<UINT>(height);
  }
  // Returns bytes, not bits, per pixel: 4 for A8R8G8B8, 1 for P8 and 2 for any other format.
  static int BitsPerPixelOf(D3DFORMAT format) {
    return format == D3DFMT_A8R8G8B8 ? 4 : format == D3DFMT_P8 ? 1 : 2;
  }

  void Load(const support::Bytes &bmp) {
    TMemoryStream stream = support::StreamOf(bmp);
    D3DLOCKED_RECT locked{pitch, memory.data()};
    LoadBMPToRect(locked, RECT{0, 0, width, height}, desc, stream);
  }
  std::uint32_t Pixel(int x, int y) const {
    std::uint32_t value = 0;
    // Copies bytesPerPixel bytes into the low end of value on a little-endian host, so a 2-byte
    // pixel reads as a number from 0 to 0xFFFF.
    std::memcpy(&value, memory.data() + y * pitch + x * bytesPerPixel, bytesPerPixel);
    return value;
  }
  std::uint32_t FillValue() const {
    // The 4-byte case is kept apart because shifting 1u by 32 is undefined.
    return bytesPerPixel == 4 ? kFill : kFill & ((1u << (8 * bytesPerPixel)) - 1);
  }

  int width, height, bytesPerPixel, pitch;
  std::vector<std::uint8_t> memory;
  D3DSURFACE_DESC desc;
};

std::vector<std::uint32_t> GreyPalette() {
  std::vector<std::uint32_t> palette(256);
  for (std::uint32_t i = 0; i < 256; ++i)
    palette[i] = i << 16 | (255 - i) << 8 | i / 2;
  return palette;
}

TEST_F(BmpLoaderTest, LoadsEveryBitDepthIntoTopLeftKeepingTheFill) {
  // A 16-bit 0x7FFF has its top bit clear, so its alpha is 0 and each 5-bit channel widens to
  // 0xFF. 24-bit pixels gain alpha 0xFF. 0xFF4010 into R5G6B5 keeps the top 5, 6 and 5 bits: 11111
  // 010000 00010 = 0xFA02.
  struct Case {
    std::uint16_t bitCount;
    std::uint32_t first, second; // the file's two top-row pixels
    D3DFORMAT format;
    std::uint32_t firstLoaded, secondLoaded;
    // Four entries make a 14 + 40 + 16 byte header followed by two 4-byte rows, hence the 78
    // bytes, so the pixels must be found right after the short palette.
    std::size_t paletteEntries = 256;
  } cases[] = {
      {8, 0, 200, D3DFMT_A8R8G8B8, 0xFF00FF00, 0xFFC83764},
      // 78 bytes: four palette entries, the pixels right after them.
      {8, 1, 3, D3DFMT_A8R8G8B8, 0xFF01FE00, 0xFF03FC01, 4},
      {16, 0xFFFF, 0x7FFF, D3DFMT_A8R8G8B8, 0xFFFFFFFF, 0x00FFFFFF},
      {24, 0x102030, 0xFFFFFF, D3DFMT_A8R8G8B8, 0xFF102030, 0xFFFFFFFF},
      {32, 0x00102030, 0x80FF0000, D3DFMT_A8R8G8B8, 0x00102030, 0x80FF0000},
      {24, 0xFF4010, 0x000000, D3DFMT_R5G6B5, 0xFA02, 0x0000},
      {32, 0x80FF4010, 0xFFFFFFFF, D3DFMT_A4R4G4B4, 0x8F41, 0xFFFF},
      {24, 0xFFFFFF, 0x0000FF, D3DFMT_A1R5G5B5, 0xFFFF, 0x801F},
  };
  for (const Case &c : cases) {
    std::vector<std::uint32_t> palette = GreyPalette();
    palette.resize(c.paletteEntries);
    // Pixels are listed top row first, and the 2 by 2 picture lands in the top-left corner of the
    // 4 by 4 surface.
    support::BmpPicture picture{2, 2, c.bitCount, {c.first, c.second, c.second, c.first}, palette};
    Surface surface(4, 4, c.format);
    surface.Load(support::BuildBmp(picture));
    SCOPED_TRACE(testing::Message() << c.bitCount << " bits, " << c.paletteEntries
                                    << " palette entries, into " << FormatName(c.format));
    EXPECT_EQ(surface.Pixel(0, 0), c.firstLoaded);
    EXPECT_EQ(surface.Pixel(1, 0), c.secondLoaded);
    EXPECT_EQ(surface.Pixel(0, 1), c.secondLoaded);
    EXPECT_EQ(surface.Pixel(1, 1), c.firstLoaded);
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 4; ++x) {
        if (x >= 2 || y >= 2) {
          EXPECT_EQ(surface.Pixel(x, y), surface.FillValue()) << x << "," << y;
        }
      }
  }
}

TEST_F(BmpLoaderTest, CropsLargerPicturesToTheirTopLeftPart) {
  // 5 x 3 at 24 bits: rows of 15 bytes padded to 16; the surface takes 3 x 2 of it.
  support::BmpPicture picture{5, 3, 24, {}, {}};
  for (std::uint32_t i = 0; i < 15; ++i)
    picture.pixels.push_back(0x010101 * (i + 1));
  Surface surface(3, 2, D3DFMT_A8R8G8B8);
  surface.Load(support::BuildBmp(picture));
  // Picture pixel i is 0x010101 * (i + 1), so surface pixel (x, y) holds number y * 5 + x + 1: for
  // example (2, 1) gives 0xFF080808.
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x)
      EXPECT_EQ(surface.Pixel(x, y), 0xFF000000u | 0x010101u * (y * 5 + x + 1)) << x << "," << y;
  // Nothing past the surface's rows in the pitch is written.
  EXPECT_EQ(surface.memory[3 * 4], static_cast<std::uint8_t>(kFill));
}

TEST_F(BmpLoaderTest, CopiesPaletteIndicesIntoP8Surfaces) {
  support::BmpPicture picture{3, 1, 8, {7, 0, 255}, GreyPalette()};
  Surface surface(3, 1, D3DFMT_P8);
  surface.Load(support::BuildBmp(picture));
  // P8 surfaces receive the raw indices, with no palette lookup.
  EXPECT_EQ(surface.Pixel(0, 0), 7u);
  EXPECT_EQ(surface.Pixel(1, 0), 0u);
  EXPECT_EQ(surface.Pixel(2, 0), 255u);
}

TEST_F(BmpLoaderTest, RefusesBitCountsOutsideRangeAndDeepPicturesForP8) {
  struct Case {
    std::uint16_t bitCount;
    D3DFORMAT format;
    const char *message;
  } cases[] = {
      {4, D3DFMT_A8R8G8B8,
       "色数が8ビット～32ビットの範囲のビットマップを、LoadBMPには指定してください(Error Code = "
       "UNKNOWN ERROR ... $00000001)"},
      {1, D3DFMT_A8R8G8B8,
       "色数が8ビット～32ビットの範囲のビットマップを、LoadBMPには指定してください(Error Code = "
       "UNKNOWN ERROR ... $00000001)"},
      {24, D3DFMT_P8,
       "8ビットパレット付きテクスチャに対して16ビット以上のBMPをロードする事は出来ません(Error "
       "Code = UNKNOWN ERROR ... $00000001)"},
  };
  for (const Case &c : cases) {
    // Removing the log and zeroing LogLineCount makes each case's log hold only its own line.
    std::filesystem::remove(folder / DebugLogFileName);
    LogLineCount = 0;
    // A valid 1 by 1 picture whose bit count, the 2 bytes at offset 28 of the standard header, is
    // then overwritten.
    support::Bytes bmp = support::BuildBmp({1, 1, 24, {0xFFFFFF}, {}});
    support::PutLittleEndian(bmp, 28, c.bitCount, 2);
    Surface surface(2, 2, c.format);
    surface.Load(bmp);
    // The suffix is the debug log's form of result code 1.
    EXPECT_EQ(LogMessages(), std::vector<std::string>{c.message});
    EXPECT_EQ(surface.Pixel(0, 0), surface.FillValue());
  }
}

TEST_F(BmpLoaderTest, DamagedPicturesEndInTheirReportAndTouchNoPixel) {
  support::Bytes good = support::BuildBmp({4, 4, 24, std::vector<std::uint32_t>(16, 0xFFFFFF), {}});
  auto damaged = [&](std::size_t offset, std::uint32_t value, int size) {
    support::Bytes bmp = good;
    support::PutLittleEndian(bmp, offset, value, size);
    return bmp;
  };
  // Offsets follow the standard BMP layout: 0 the signature, 10 the pixel offset, 14 the info
  // header size, 18 the width and 22 the height. A header size of 12 is the core header, and a
  // negative height marks a top-down picture. The 48 pixel bytes have no row padding, so dropping
  // 20 bytes cuts into the rows.
  struct Case {
    const char *what;
    support::Bytes bmp;
    const char *message;
  } cases[] = {
      {"empty", {}, "ビットマップの読みこみ中に、エラーが発生しました"},
      {"short file header", support::Bytes(good.begin(), good.begin() + 10),
       "ビットマップの読みこみ中に、エラーが発生しました"},
      {"foreign", damaged(0, 0x5A4D, 2), "不正なBMPファイルです"},
      {"short info header", support::Bytes(good.begin(), good.begin() + 40),
       "LoadBMP中に、読み込みエラーが発生しました"},
      {"core header", damaged(14, 12, 4), "不正なBMPファイルです"},
      {"top-down", damaged(22, static_cast<std::uint32_t>(-4), 4), "不正なBMPファイルです"},
      {"negative width", damaged(18, 0x80000000u, 4), "不正なBMPファイルです"},
      {"huge width", damaged(18, 0x7FFFFFFF, 4), "不正なBMPファイルです"},
      {"pixels past the end", damaged(10, 0xFFFFFF00u, 4),
       "LoadBMP中に、読み込みエラーが発生しました"},
      {"truncated rows", support::Bytes(good.begin(), good.end() - 20),
       "LoadBMP中に、読み込みエラーが発生しました"},
  };
  for (const Case &c : cases) {
    std::filesystem::remove(folder / DebugLogFileName);
    LogLineCount = 0;
    Surface surface(4, 4, D3DFMT_A8R8G8B8);
    surface.Load(c.bmp);
    // Unlike the bit-count refusals, these lines carry no error code.
    EXPECT_EQ(LogMessages(), std::vector<std::string>{c.message}) << c.what;
    EXPECT_EQ(surface.Pixel(0, 0), kFill) << c.what;
  }
}

TEST_F(BmpLoaderTest, PictureWithoutRowsReadsNothing) {
  support::Bytes bmp = support::BuildBmp({3, 0, 24, {}, {}});
  Surface surface(2, 2, D3DFMT_A8R8G8B8);
  surface.Load(bmp);
  EXPECT_FALSE(LogExists());
  EXPECT_EQ(surface.Pixel(0, 0), kFill);
}

} // namespace
} // namespace device_test
