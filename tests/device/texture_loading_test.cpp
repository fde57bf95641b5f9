/*
 * Tests how textures get their pixels from BMP files, archives, streams and bitmaps, how they save
 * to a stream, and how the switch to full screen restores each texture from its recorded source.
 * Each test loads the vexel through the fixture, makes textures with NewTexture and reads texels
 * with PixelAt. BMPs are built in memory and written into the test's folder with WriteFile.
 */
#include "device/pixel_format.h"
#include "device/texture.h"
#include "platform/d3d9/adapter_settings.h"
#include "platform/vcl/graphics.h"
#include "tests/device/vexel_fixture.h"
#include "tests/support/bmp_builder.h"
#include "tests/support/memory_stream.h"
#include "tools/vla_writer/vla_writer.h"

#include <gmock/gmock.h>

using testing::ElementsAre;

namespace device_test {
namespace {

using TextureLoadingTest = VexelTest;

constexpr DWORD kWhite = 0xFFFFFF;

// A w x h picture whose pixel (x, y) is 0x00xxyy10, with a white border column at the right.
support::BmpPicture Picture(int width, int height, std::uint16_t bitCount = 24) {
  // The red byte holds x, the green byte holds y, and the blue byte is 0x10. The last column is
  // white, so the right edge of a loaded image can be told apart. For example, pixel (2, 1) is
  // 0x020110.
  support::BmpPicture picture{width, height, bitCount, {}, {}};
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      picture.pixels.push_back(
          x == width - 1 ? kWhite : static_cast<std::uint32_t>(x << 16 | y << 8 | 0x10));
  return picture;
}

// Copies all of the stream's memory, whatever its current position is.
std::vector<std::uint8_t> StreamBytes(TMemoryStream &stream) {
  const auto *begin = static_cast<const std::uint8_t *>(stream.Memory());
  return {begin, begin + stream.GetSize()};
}

// With power-of-two textures only, 100x50 becomes 128x64, and U and V are 100/128 and 50/64, both
// 0.78125. Pixel (98, 49) reads 0xFF623110 with full alpha added. Texels outside the image keep
// FillColor.
TEST_F(TextureLoadingTest, LoadsFileIntoTopLeftOfPowerOfTwoTexture) {
  d3d9::Settings().texturePow2Only = true;
  Load();
  auto texture = NewTexture();
  texture->FillColor = 0x11223344;
  texture->LoadFromFile(WriteFile("picture.bmp", support::BuildBmp(Picture(100, 50))), "");
  EXPECT_EQ(texture->Width, 100u);
  EXPECT_EQ(texture->Height, 50u);
  EXPECT_EQ(texture->TexWidth, 128u);
  EXPECT_EQ(texture->TexHeight, 64u);
  EXPECT_FLOAT_EQ(texture->U, 0.78125f);
  EXPECT_FLOAT_EQ(texture->V, 0.78125f);
  EXPECT_EQ(texture->Source, zqsFile);
  EXPECT_EQ(PixelAt(*texture, 0, 0), 0xFF000010u);
  EXPECT_EQ(PixelAt(*texture, 98, 49), 0xFF623110u);
  EXPECT_EQ(PixelAt(*texture, 99, 0), 0xFFFFFFFFu);
  EXPECT_EQ(PixelAt(*texture, 100, 0), 0x11223344u);
  EXPECT_EQ(PixelAt(*texture, 0, 50), 0x11223344u);
}

// A 24-bit pixel gains full alpha when packed (0xFF4010 gives 0xFF41), while a 32-bit one keeps
// its alpha 8 (0x8F41). The 16-bit 0x7FFF loads unchanged. The 8-bit index 1 is looked up in the
// palette.
TEST_F(TextureLoadingTest, LoadsEveryBitDepthIntoSixteenBitFormats) {
  struct Case {
    std::uint16_t bitCount;
    std::uint32_t pixel;
    D3DFORMAT format;
    DWORD loaded;
  } cases[] = {
      {24, 0xFF4010, D3DFMT_A4R4G4B4, 0xFF41}, {32, 0x80FF4010, D3DFMT_A4R4G4B4, 0x8F41},
      {16, 0x7FFF, D3DFMT_A1R5G5B5, 0x7FFF},   {24, 0xFF4010, D3DFMT_R5G6B5, 0xFA02},
      {8, 1, D3DFMT_A8R8G8B8, 0xFF010203},
  };
  Load();
  for (const Case &c : cases) {
    support::BmpPicture picture{3, 1, c.bitCount, {c.pixel, c.pixel, c.pixel}, {}};
    // Palette entry i is i*0x010203, so index 1 loads as 0xFF010203.
    for (std::uint32_t i = 0; i < 256; ++i)
      picture.palette.push_back(i * 0x010203);
    // Each texture is offered a single format, and the load must keep that format.
    auto texture = NewTexture({c.format});
    texture->LoadFromFile(WriteFile("depth.bmp", support::BuildBmp(picture)), "");
    EXPECT_EQ(texture->Format, c.format);
    EXPECT_EQ(PixelAt(*texture, 2, 0), c.loaded) << c.bitCount << " " << FormatName(c.format);
  }
}

// Neither load produces a Direct3D texture, but each records where it was meant to come from. Each
// failure writes one log line naming the file, or the entry and the archive.
TEST_F(TextureLoadingTest, FailedLoadsAreReportedAndRecorded) {
  Load({zqoDebugMessage});
  AnsiString missing = win32::Utf8ToCp932((folder / "無い.bmp").string());
  AnsiString archive = WriteFile(
      "sayloom.vla",
      vla_writer::WriteArchive({{"Hikari1.bmp", support::BuildBmp(Picture(2, 2))}}, true));
  auto texture = NewTexture();
  texture->LoadFromFile(missing, "");
  EXPECT_EQ(texture->Source, zqsFile);
  EXPECT_EQ(texture->FileName, missing);
  EXPECT_EQ(texture->Texture, nullptr);
  texture->LoadFromFile("Flickett.bmp", archive);
  EXPECT_EQ(texture->Source, zqsArchive);
  EXPECT_EQ(texture->EntryName, "Flickett.bmp");
  EXPECT_EQ(texture->ArchiveName, archive);
  EXPECT_THAT(LogMessages(),
              ElementsAre(win32::Cp932ToUtf8(missing) +
                              "からの、読み込みエラー(Error Code = UNKNOWN ERROR ... $00000001)",
                          "Flickett.bmp ＠ " + win32::Cp932ToUtf8(archive) +
                              "からの、読み込みエラー(Error Code = UNKNOWN ERROR ... $00000001)"));
}

// Each case overwrites one header field of a good 2x2 BMP: the signature, the info header size, a
// negative (top-down) height, or an oversized width. The texture must keep its earlier 5x5 size
// and its texture.
TEST_F(TextureLoadingTest, DamagedHeadersAreRefusedBeforeTheTextureIsSized) {
  Load({zqoDebugMessage});
  support::Bytes good = support::BuildBmp(Picture(2, 2));
  struct Case {
    const char *what;
    std::size_t offset;
    std::uint32_t value;
    int size;
  } cases[] = {
      {"foreign", 0, 0x5A4D, 2},
      {"core header", 14, 12, 4},
      {"top-down", 22, 0xFFFFFFFE, 4},
      {"huge width", 18, 0x40000000, 4},
  };
  for (const Case &c : cases) {
    support::Bytes bmp = good;
    support::PutLittleEndian(bmp, c.offset, c.value, c.size);
    auto texture = NewTexture();
    texture->SetSize(5, 5);
    texture->LoadFromFile(WriteFile("bad.bmp", bmp), "");
    EXPECT_EQ(texture->Width, 5u) << c.what;
    EXPECT_NE(texture->Texture, nullptr) << c.what;
  }
  // A stream of only 30 bytes leaves a never-sized texture without pixels or a source. Together
  // the cases log one line each, plus one line for the short stream.
  auto texture = NewTexture();
  TMemoryStream shortStream = support::StreamOf(support::Bytes(good.begin(), good.begin() + 30));
  texture->LoadFromStream(shortStream);
  EXPECT_EQ(texture->Source, zqsNone);
  EXPECT_EQ(texture->Texture, nullptr);
  EXPECT_EQ(LogMessages().size(), std::size(cases) + 1);
}

// The load sizes the texture from any bit count; LoadBMP refuses one it cannot read, and says so.
TEST_F(TextureLoadingTest, BitCountsOutsideTheLoadersRangeAreReportedByIt) {
  Load({zqoDebugMessage});
  for (std::uint16_t bitCount : {1, 4, 40}) {
    support::Bytes bmp = support::BuildBmp(Picture(2, 2));
    // Offset 28 is the BMP info header's bit count field.
    support::PutLittleEndian(bmp, 28, bitCount, 2);
    auto texture = NewTexture();
    texture->LoadFromFile(WriteFile("depth.bmp", bmp), "");
    EXPECT_EQ(texture->Width, 2u) << bitCount;
    EXPECT_NE(texture->Texture, nullptr) << bitCount;
    EXPECT_EQ(LogMessages().back(),
              "色数が8ビット～32ビットの範囲のビットマップを、LoadBMPには指定し"
              "てください(Error Code = UNKNOWN ERROR ... $00000001)")
        << bitCount;
  }
}

// 100 filler bytes come before the BMP, and the load must start at the stream's position. Pixel
// (1, 1) is 0x010110 with full alpha added.
TEST_F(TextureLoadingTest, LoadsStreamFromItsCurrentPosition) {
  Load();
  support::Bytes bytes(100, 0xAB);
  support::Bytes bmp = support::BuildBmp(Picture(3, 2));
  bytes.insert(bytes.end(), bmp.begin(), bmp.end());
  TMemoryStream stream = support::StreamOf(bytes);
  stream.SetPosition(100);
  auto texture = NewTexture();
  texture->LoadFromStream(stream);
  EXPECT_EQ(texture->Width, 3u);
  EXPECT_EQ(texture->Source, zqsMemory);
  EXPECT_EQ(PixelAt(*texture, 1, 1), 0xFF010110u);
}

// Each texel is filled with 0x10203040 plus its index y*3+x.
TEST_F(TextureLoadingTest, SavesImageAreaAsBottomUp32BitBmp) {
  Load();
  auto texture = NewTexture();
  texture->SetSize(3, 2);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x)
      texture->Fill(RECT{x, y, x + 1, y + 1}, 0x10203040u + static_cast<DWORD>(y * 3 + x), false);
  TMemoryStream stream;
  texture->SaveToStream(stream);
  // The expected header: 'BM', file size 78 (54 + 3*2*4), pixel offset 54, info size 40, width 3,
  // a positive height of 2 (bottom-up), 1 plane, 32 bits, no compression, and image size 24.
  support::Bytes expected = {'B', 'M', 78, 0, 0, 0, 0, 0, 0, 0,  54, 0, 0, 0, 40, 0,  0, 0, 3,
                             0,   0,   0,  2, 0, 0, 0, 1, 0, 32, 0,  0, 0, 0, 0,  24, 0, 0, 0};
  // The rest of the 54-byte header is zero.
  expected.resize(54, 0);
  // The bottom row (y = 1) is written first. Each pixel is written as the bytes B, G, R, A.
  for (int y : {1, 0})
    for (int x = 0; x < 3; ++x)
      expected.insert(expected.end(),
                      {static_cast<std::uint8_t>(0x40 + y * 3 + x), 0x30, 0x20, 0x10});
  EXPECT_EQ(StreamBytes(stream), expected);
  EXPECT_EQ(texture->Source, zqsMemory);
}

TEST_F(TextureLoadingTest, LoadsBitmapThroughItsBmpForm) {
  Load();
  TBitmap bitmap;
  bitmap.SetPixelFormat(pf24bit);
  bitmap.SetSize(2, 2);
  auto *row = static_cast<std::uint8_t *>(bitmap.ScanLine(1));
  row[3] = 0x01; // pixel (1, 1): blue 1, green 2, red 3
  row[4] = 0x02;
  row[5] = 0x03;
  auto texture = NewTexture();
  texture->LoadFromBitmap(bitmap);
  EXPECT_EQ(texture->Width, 2u);
  EXPECT_EQ(texture->Source, zqsMemory);
  EXPECT_EQ(PixelAt(*texture, 1, 1), 0xFF030201u);
  EXPECT_EQ(PixelAt(*texture, 0, 0), 0xFF000000u);
}

// Keying turns the white border column transparent and moves the source to memory. The archive is
// deleted before the full-screen switch, so the keyed pixels must come back from the texture's
// backup. That backup is gone after the switch.
TEST_F(TextureLoadingTest, ColorKeyedArchiveTextureComesBackFromItsBackup) {
  Load();
  std::filesystem::path archivePath = folder / "sayloom.vla";
  AnsiString archive = WriteFile(
      "sayloom.vla",
      vla_writer::WriteArchive({{"Flickett.bmp", support::BuildBmp(Picture(4, 3))}}, true));
  auto keyed = NewTexture();
  keyed->LoadFromFile("Flickett.bmp", archive);
  keyed->SetColorKey(RECT{0, 0, 4, 3}, 0xFFFFFFFF);
  EXPECT_EQ(keyed->Source, zqsMemory);
  EXPECT_EQ(PixelAt(*keyed, 3, 0), 0x00FFFFFFu);
  std::filesystem::remove(archivePath);
  ToSaverFullScreen();
  ASSERT_NE(keyed->Texture, nullptr);
  EXPECT_EQ(keyed->Backup, nullptr);
  EXPECT_EQ(keyed->Source, zqsMemory);
  EXPECT_EQ(PixelAt(*keyed, 3, 2), 0x00FFFFFFu);
  EXPECT_EQ(PixelAt(*keyed, 2, 1), 0xFF020110u);
}

// The archive entry is requested in upper case but stored in lower case.
TEST_F(TextureLoadingTest, RebuildReloadsFilesAndArchiveEntriesFromTheirSource) {
  Load();
  AnsiString file = WriteFile("a.bmp", support::BuildBmp(Picture(2, 1)));
  AnsiString archive = WriteFile(
      "b.vla", vla_writer::WriteArchive({{"x.bmp", support::BuildBmp(Picture(2, 1))}}, false));
  auto fromFile = NewTexture();
  fromFile->LoadFromFile(file, "");
  auto fromArchive = NewTexture();
  fromArchive->LoadFromFile("X.BMP", archive);
  // New contents on disk show that the rebuild reads the sources again.
  support::BmpPicture changed{2, 1, 24, {0x0000FF, 0x0000FF}, {}};
  // Both sources are rewritten with a red pixel (0x0000FF) before the switch. Reading red back
  // therefore shows that the rebuild loaded each source again rather than keeping the old pixels.
  WriteFile("a.bmp", support::BuildBmp(changed));
  WriteFile("b.vla", vla_writer::WriteArchive({{"x.bmp", support::BuildBmp(changed)}}, true));
  ToSaverFullScreen();
  EXPECT_EQ(fromFile->Source, zqsFile);
  EXPECT_EQ(fromArchive->Source, zqsArchive);
  EXPECT_EQ(PixelAt(*fromFile, 0, 0), 0xFF0000FFu);
  EXPECT_EQ(PixelAt(*fromArchive, 0, 0), 0xFF0000FFu);
}

// Halting on error is on, so the missing log shows the switch hit no error. The never-sized
// texture stays without a texture, the sized one keeps its fill colour, and the default-pool
// target is recreated at its earlier size.
TEST_F(TextureLoadingTest, RebuildLeavesTexturesWithoutPixelsAlone) {
  Load({zqoHaltOnError, zqoDebugMessage});
  auto never = NewTexture();
  auto sized = NewTexture();
  sized->FillColor = 0xFF00FF00;
  sized->SetSize(2, 2);
  auto target = NewTexture({D3DFMT_A8R8G8B8}, D3DPOOL_DEFAULT);
  target->SetSize(4, 4);
  ToSaverFullScreen();
  EXPECT_FALSE(LogExists());
  EXPECT_EQ(never->Texture, nullptr);
  EXPECT_EQ(PixelAt(*sized, 1, 1), 0xFF00FF00u);
  ASSERT_NE(target->Texture, nullptr);
  EXPECT_EQ(target->TexWidth, 4u);
}

} // namespace
} // namespace device_test
