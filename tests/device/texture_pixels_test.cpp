/*
 * Tests Fill, SetColorKey and ForEachPixel in 32-bit and 16-bit formats. It covers clipping to the
 * texture, the source change a write causes, and the report an operation gives when no texture
 * exists.
 */
#include "device/pixel_format.h"
#include "device/texture.h"
#include "tests/device/vexel_fixture.h"
#include "tests/support/bmp_builder.h"

#include <gmock/gmock.h>

#include <cstdlib>
#include <functional>

namespace device_test {
namespace {

using TexturePixelsTest = VexelTest;

struct Visit {
  std::int32_t x, y;
};

// data points to a vector of visits. The pixel is returned unchanged, so recording a visit never
// alters the texture.
DWORD RecordVisit(TZQTexture *, DWORD pixel, std::int32_t x, std::int32_t y, void *data) {
  static_cast<std::vector<Visit> *>(data)->push_back({x, y});
  return pixel;
}

// A visit ends the program with code 2, which a death test expecting code 1 tells apart.
DWORD EndOnVisit(TZQTexture *, DWORD, std::int32_t, std::int32_t, void *) { std::_Exit(2); }

// Scans the whole TexWidth x TexHeight area, padding included.
int CountPixels(TZQTexture &texture, DWORD value) {
  int count = 0;
  for (UINT y = 0; y < texture.TexHeight; ++y)
    for (UINT x = 0; x < texture.TexWidth; ++x)
      count += PixelAt(texture, static_cast<int>(x), static_cast<int>(y)) == value;
  return count;
}

// The rectangle's right and bottom edges are exclusive, so {10, 10, 20, 12} covers 10x2 = 20
// pixels and (20, 11) lies outside it.
TEST_F(TexturePixelsTest, FillsRectangleExactlyOrKeepsEachPixelsAlpha) {
  Load();
  auto texture = NewTexture();
  texture->FillColor = 0x40000000;
  texture->SetSize(64, 64);
  texture->Fill(RECT{10, 10, 20, 12}, 0x80FF0000, false);
  EXPECT_EQ(CountPixels(*texture, 0x80FF0000), 20);
  EXPECT_EQ(PixelAt(*texture, 10, 10), 0x80FF0000u);
  EXPECT_EQ(PixelAt(*texture, 19, 11), 0x80FF0000u);
  EXPECT_EQ(PixelAt(*texture, 20, 11), 0x40000000u);
  // When each pixel's alpha is kept, only the colour changes: 0x40 outside the earlier rectangle
  // and 0x80 inside it.
  texture->Fill(RECT{0, 0, 64, 64}, 0xFF00FF00, true);
  EXPECT_EQ(PixelAt(*texture, 0, 0), 0x4000FF00u);
  EXPECT_EQ(PixelAt(*texture, 15, 10), 0x8000FF00u);
}

// 0x80FF4010 packs to 0x8F41 in A4R4G4B4. A later black fill that keeps alpha leaves only the
// alpha nibble 8, giving 0x8000.
TEST_F(TexturePixelsTest, FillsNarrowFormatsThroughTheirPacking) {
  Load();
  auto texture = NewTexture({D3DFMT_A4R4G4B4});
  texture->SetSize(3, 3);
  texture->Fill(RECT{0, 0, 3, 3}, 0x80FF4010, false);
  EXPECT_EQ(CountPixels(*texture, 0x8F41), 9);
  texture->Fill(RECT{1, 1, 2, 2}, 0xFF000000, true);
  EXPECT_EQ(PixelAt(*texture, 1, 1), 0x8000u);
}

// Matching ignores alpha, so 0x12FFFFFF is keyed as well. Every pixel that is not keyed, even
// near-white or black, gets full alpha.
TEST_F(TexturePixelsTest, ColorKeyMakesKeyTransparentAndEverythingElseOpaque) {
  Load();
  auto texture = NewTexture();
  texture->SetSize(4, 1);
  const DWORD before[] = {0xFFFFFFFF, 0x12FFFFFF, 0xFFFFFFFE, 0x00000000};
  const DWORD after[] = {0x00FFFFFF, 0x00FFFFFF, 0xFFFFFFFE, 0xFF000000};
  for (int x = 0; x < 4; ++x)
    texture->Fill(RECT{x, 0, x + 1, 1}, before[x], false);
  texture->SetColorKey(RECT{0, 0, 4, 1}, 0xFFFFFFFF);
  for (int x = 0; x < 4; ++x)
    EXPECT_EQ(PixelAt(*texture, x, 0), after[x]) << x;
}

// Grey 0x808080 with zero alpha packs to 0x0888 in A4R4G4B4 and to 0x4210 in A1R5G5B5 (0x80>>3 =
// 16 per channel). Keying then clears white's alpha and sets grey's.
TEST_F(TexturePixelsTest, ColorKeyMatchesWhiteInNarrowFormats) {
  Load();
  struct Case {
    D3DFORMAT format;
    DWORD white, keyed, grey, opaqueGrey;
  } cases[] = {
      {D3DFMT_A4R4G4B4, 0xFFFF, 0x0FFF, 0x0888, 0xF888},
      {D3DFMT_A1R5G5B5, 0xFFFF, 0x7FFF, 0x4210, 0xC210},
  };
  for (const Case &c : cases) {
    auto texture = NewTexture({c.format});
    texture->SetSize(2, 1);
    texture->Fill(RECT{0, 0, 1, 1}, 0xFFFFFFFF, false);
    texture->Fill(RECT{1, 0, 2, 1}, 0x00808080, false);
    EXPECT_EQ(PixelAt(*texture, 0, 0), c.white);
    EXPECT_EQ(PixelAt(*texture, 1, 0), c.grey);
    texture->SetColorKey(RECT{0, 0, 2, 1}, 0xFFFFFFFF);
    EXPECT_EQ(PixelAt(*texture, 0, 0), c.keyed) << FormatName(c.format);
    EXPECT_EQ(PixelAt(*texture, 1, 0), c.opaqueGrey) << FormatName(c.format);
  }
}

// The all-zero 4x4 BMP gives the texture a file source.
TEST_F(TexturePixelsTest, ForEachPixelVisitsRowsInOrderInsideTheTextureOnly) {
  Load();
  auto texture = NewTexture();
  texture->LoadFromFile(
      WriteFile("p.bmp", support::BuildBmp({4, 4, 24, std::vector<std::uint32_t>(16), {}})), "");
  std::vector<Visit> visits;
  // This rectangle has zero width, so nothing is visited and the source stays the file.
  texture->ForEachPixel(RECT{1, 1, 1, 4}, RecordVisit, &visits);
  EXPECT_TRUE(visits.empty());
  EXPECT_EQ(texture->Source, zqsFile);
  // The rectangle is clipped to the 4x4 texture, so visits run row by row: (2,2), (3,2), (2,3),
  // (3,3). The walk then moves the source to memory.
  texture->ForEachPixel(RECT{2, 2, 9, 9}, RecordVisit, &visits);
  ASSERT_EQ(visits.size(), 4u);
  EXPECT_EQ(visits[0].x, 2);
  EXPECT_EQ(visits[1].x, 3);
  EXPECT_EQ(visits[1].y, 2);
  EXPECT_EQ(visits[2].y, 3);
  EXPECT_EQ(texture->Source, zqsMemory);
}

// A texture never sized has no Direct3D texture and no pixels; each operation still reports the
// missing texture as the lock does, which ends the program under zqoHaltOnError (each death
// test's run of the program writes the log afresh, with its one line).
TEST_F(TexturePixelsTest, OperationsOnANeverSizedTextureAreReported) {
  // A visit to EndOnVisit would exit with code 2, so the death test, which expects code 1, also
  // shows that no pixel was visited.
  Load({zqoHaltOnError, zqoDebugMessage});
  auto texture = NewTexture();
  const std::function<void()> operations[] = {
      [&] {
        texture->Fill(RECT{0, 0, 4, 4}, 0xFFFFFFFF, false);
      },
      [&] {
        texture->SetColorKey(RECT{0, 0, 4, 4}, 0xFFFFFFFF);
      },
      [&] {
        texture->ForEachPixel(RECT{0, 0, 4, 4}, EndOnVisit, nullptr);
      }};
  for (const std::function<void()> &operation : operations) {
    EXPECT_EXIT(operation(), testing::ExitedWithCode(1), "");
    EXPECT_THAT(LogMessages(), testing::ElementsAre(testing::StartsWith(
                                   "テクスチャが確保されていません。LockRectの前にSetSizeするか")));
  }
}

// With BytesPerPixel at 0, Fill writes no pixel. The value is set back to 4 so that PixelAt reads
// 32-bit texels, all of which still read 0.
TEST_F(TexturePixelsTest, UnknownPixelSizeChangesNoPixel) {
  Load();
  auto texture = NewTexture();
  texture->SetSize(2, 2);
  texture->BytesPerPixel = 0;
  texture->Fill(RECT{0, 0, 2, 2}, 0xFFFFFFFF, false);
  texture->BytesPerPixel = 4;
  EXPECT_EQ(CountPixels(*texture, 0), 4);
}

} // namespace
} // namespace device_test
