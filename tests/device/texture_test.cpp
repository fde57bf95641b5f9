/*
 * Tests how a texture is sized under the adapter's power-of-two and square-only caps, and which
 * format it chooses. It also covers how Source follows loads, locks and resizes, errors from
 * locking without a texture, an oversized request, and unregistering on destruction.
 */
#include "device/texture.h"
#include "platform/d3d9/adapter_settings.h"
#include "tests/device/vexel_fixture.h"
#include "tests/support/bmp_builder.h"

#include <gmock/gmock.h>

using testing::ElementsAre;
using testing::HasSubstr;

namespace device_test {
namespace {

using TextureTest = VexelTest;

// 300x20 under power-of-two becomes 512x32, with U = 300/512 and V = 20/32. Square-only makes it
// 512x512, with V = 20/512. A 0x0 request still gets a 1x1 texture, with U and V at 0.
TEST_F(TextureTest, SizesByThePowerOfTwoAndSquareCaps) {
  struct Case {
    bool pow2, square;
    UINT width, height, texWidth, texHeight;
    float u, v;
  } cases[] = {
      {true, false, 300, 20, 512, 32, 0.5859375f, 0.625f},
      {true, true, 300, 20, 512, 512, 0.5859375f, 0.0390625f},
      {false, false, 300, 20, 300, 20, 1.0f, 1.0f},
      {false, true, 300, 20, 300, 300, 1.0f, 20.0f / 300},
      {true, false, 0, 0, 1, 1, 0.0f, 0.0f},
      {true, false, 257, 256, 512, 256, 257.0f / 512, 1.0f},
      {true, false, 1, 3, 1, 4, 1.0f, 0.75f},
  };
  for (const Case &c : cases) {
    // Each case starts from default settings and a fresh Load. The inner block destroys the
    // texture before FreeForm.
    d3d9::ResetAdapterSettings();
    d3d9::Settings().texturePow2Only = c.pow2;
    d3d9::Settings().textureSquareOnly = c.square;
    Load();
    {
      auto texture = NewTexture();
      texture->SetSize(c.width, c.height);
      SCOPED_TRACE(testing::Message() << c.pow2 << c.square << " " << c.width << "x" << c.height);
      EXPECT_EQ(texture->Width, c.width);
      EXPECT_EQ(texture->Height, c.height);
      EXPECT_EQ(texture->TexWidth, c.texWidth);
      EXPECT_EQ(texture->TexHeight, c.texHeight);
      EXPECT_FLOAT_EQ(texture->U, c.u);
      EXPECT_FLOAT_EQ(texture->V, c.v);
      ASSERT_NE(texture->Texture, nullptr);
      D3DSURFACE_DESC desc{};
      texture->Texture->GetLevelDesc(0, &desc);
      EXPECT_EQ(desc.Width, c.texWidth);
      EXPECT_EQ(desc.Format, D3DFMT_A8R8G8B8);
    }
    FreeForm();
  }
}

// A value above 2^31 has no 32-bit power of two above it, so it is returned unchanged.
TEST_F(TextureTest, RoundsToPowersOfTwoWithoutOverflow) {
  EXPECT_EQ(NextPow2(0), 1u);
  EXPECT_EQ(NextPow2(1), 1u);
  EXPECT_EQ(NextPow2(3), 4u);
  EXPECT_EQ(NextPow2(256), 256u);
  EXPECT_EQ(NextPow2(257), 512u);
  EXPECT_EQ(NextPow2(0x80000000u), 0x80000000u);
  EXPECT_EQ(NextPow2(0x80000001u), 0x80000001u);
  EXPECT_EQ(NextPow2(0xFFFFFFFFu), 0xFFFFFFFFu);
}

TEST_F(TextureTest, ChoosesFirstSupportedFormatOrTheBackBuffers) {
  // The adapter accepts only these two formats.
  d3d9::Settings().textureFormats = {D3DFMT_A1R5G5B5, D3DFMT_X8R8G8B8};
  Load();
  struct Case {
    std::vector<D3DFORMAT> formats;
    D3DFORMAT chosen;
  } cases[] = {
      {AlphaTextureFormats, D3DFMT_A1R5G5B5},
      {{}, D3DFMT_X8R8G8B8},
      {{D3DFMT_A4R4G4B4}, D3DFMT_X8R8G8B8},
  };
  for (const Case &c : cases) {
    auto texture = NewTexture(c.formats);
    texture->SetSize(4, 4);
    EXPECT_EQ(texture->Format, c.chosen);
    EXPECT_EQ(texture->BytesPerPixel, c.chosen == D3DFMT_A1R5G5B5 ? 2u : 4u);
  }
}

// SetSize on a new texture moves its source from none to memory. A read-only lock keeps the file
// source, but a writable lock, or resizing after a load, moves it to memory. The file name is
// still kept after resizing.
TEST_F(TextureTest, NewTextureIsFilledWithFillColorAndFollowsItsSources) {
  Load();
  auto texture = NewTexture();
  EXPECT_EQ(texture->Source, zqsNone);
  texture->FillColor = 0x80402010;
  texture->SetSize(3, 2);
  EXPECT_EQ(texture->Source, zqsMemory);
  EXPECT_EQ(PixelAt(*texture, 2, 1), 0x80402010u);

  AnsiString file = WriteFile("p.bmp", support::BuildBmp({1, 1, 24, {0xFFFFFF}, {}}));
  texture->LoadFromFile(file, "");
  EXPECT_EQ(texture->Source, zqsFile);
  D3DLOCKED_RECT locked{};
  texture->LockRect(0, RECT{0, 0, 1, 1}, D3DLOCK_READONLY, locked);
  texture->UnlockRect();
  EXPECT_EQ(texture->Source, zqsFile);
  texture->LockRect(0, RECT{0, 0, 1, 1}, 0, locked);
  texture->UnlockRect();
  EXPECT_EQ(texture->Source, zqsMemory);
  texture->LoadFromFile(file, "");
  texture->SetSize(2, 2);
  EXPECT_EQ(texture->Source, zqsMemory);
  EXPECT_EQ(texture->FileName, file);

  auto unsized = NewTexture();
  unsized->LockRect(0, RECT{0, 0, 1, 1}, 0, locked);
  EXPECT_EQ(unsized->Source, zqsNone);
}

// A lock of a part of the texture keeps the whole texture's pitch. Its pointer is offset by 12
// rows plus 10 texels of 4 bytes each. LockArea still holds the rectangle after unlocking.
TEST_F(TextureTest, SubRectangleLockPointsAtItsTopLeftPixel) {
  Load();
  auto texture = NewTexture();
  texture->SetSize(64, 64);
  D3DLOCKED_RECT whole{}, part{};
  ASSERT_EQ(texture->LockRect(0, RECT{0, 0, 64, 64}, D3DLOCK_READONLY, whole), D3D_OK);
  texture->UnlockRect();
  ASSERT_EQ(texture->LockRect(0, RECT{10, 12, 20, 14}, 0, part), D3D_OK);
  EXPECT_TRUE(texture->Locked);
  texture->UnlockRect();
  EXPECT_FALSE(texture->Locked);
  EXPECT_EQ(part.Pitch, whole.Pitch);
  EXPECT_GE(whole.Pitch, 64 * 4);
  EXPECT_EQ(static_cast<std::uint8_t *>(part.pBits),
            static_cast<std::uint8_t *>(whole.pBits) + 12 * whole.Pitch + 10 * 4);
  EXPECT_EQ(texture->LockArea.left, 10);
  EXPECT_EQ(texture->LockArea.bottom, 14);
}

// The failed lock leaves the caller's structure untouched (Pitch stays 7), yet Locked reads true.
TEST_F(TextureTest, LockWithoutTextureIsReportedAndGivesNoArea) {
  Load({zqoDebugMessage});
  auto texture = NewTexture();
  D3DLOCKED_RECT locked{7, nullptr};
  EXPECT_NE(texture->LockRect(0, RECT{0, 0, 1, 1}, 0, locked), D3D_OK);
  EXPECT_EQ(locked.Pitch, 7);
  EXPECT_TRUE(texture->Locked);
  EXPECT_THAT(
      LogMessages(),
      ElementsAre("テクスチャが確保されていません。LockRectの前にSetSizeするか、BMPを読み込んでくだ"
                  "さい(Error Code = UNKNOWN ERROR ... $00000001)"));
}

// 9000 exceeds the 8192 limit. TexWidth records the request, but no texture is created, and the
// log notes the limit and the failed creation.
TEST_F(TextureTest, TooLargeSizeIsNotedAndItsCreationReported) {
  Load({zqoDebugMessage, zqoDetailedLog});
  auto texture = NewTexture();
  texture->SetSize(9000, 10);
  EXPECT_EQ(texture->Texture, nullptr);
  EXPECT_EQ(texture->TexWidth, 9000u);
  std::vector<std::string> log = LogMessages();
  EXPECT_THAT(log, testing::Contains(
                       "要求されたテクスチャのサイズは大きすぎます。8192 x 8192 以内にして下さい"));
  EXPECT_THAT(log, testing::Contains(HasSubstr("テクスチャの生成に失敗しました(Error Code = ")));
  // The fill that follows finds no texture to lock.
  EXPECT_THAT(log, testing::Contains(HasSubstr("テクスチャが確保されていません。")));
}

// Leaving the block destroys both textures, and each one, sized or not, removes itself from the
// registry. With halting on, the missing log shows no error was raised.
TEST_F(TextureTest, DestroyReleasesItsTextureAndUnregisters) {
  Load({zqoHaltOnError, zqoDebugMessage});
  {
    auto never = NewTexture();
    auto sized = NewTexture();
    sized->SetSize(8, 8);
    EXPECT_EQ(vexel->Resources.size(), 2u);
  }
  EXPECT_TRUE(vexel->Resources.empty());
  EXPECT_FALSE(LogExists());
}

} // namespace
} // namespace device_test
