/*
 * Checks managed-pool textures made through CreateTexture: the address and pitch LockRect returns
 * for whole levels and sub-rectangles, and that written bytes survive an unlock. It also covers
 * which locks are refused, how zero levels build a mip chain, and how texture bytes are charged
 * against GetAvailableTextureMem. The last test checks which sizes and formats creation refuses
 * under the d3d9::Settings switches. Each test makes its own DeviceFixture.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "tests/d3d9/device_fixture.h"

namespace {

using d3d9_test::DeviceFixture;

// Turns a locked pointer into a byte pointer, so the difference of two such pointers counts bytes.
std::uint8_t *Bytes(void *p) { return static_cast<std::uint8_t *>(p); }

// Rows start 16 bytes apart at least, so a caller must step by the pitch, not by the width.
TEST(Texture, LocksSubRectanglesAtTheirAddressWithTheRowPitch) {
  // The expected pitch is the row's bytes rounded up to a multiple of 16: 3 pixels of 4 bytes give
  // 12 and so 16, and 9 pixels of 2 bytes give 18 and so 32.
  struct Case {
    D3DFORMAT format;
    UINT width;
    int bytesPerPixel;
    int pitch;
  };
  const Case cases[] = {{D3DFMT_A8R8G8B8, 3, 4, 16},
                        {D3DFMT_X8R8G8B8, 5, 4, 32},
                        {D3DFMT_R5G6B5, 5, 2, 16},
                        {D3DFMT_A4R4G4B4, 8, 2, 16},
                        {D3DFMT_A1R5G5B5, 9, 2, 32}};
  DeviceFixture f(4, 4);
  for (const Case &c : cases) {
    IDirect3DTexture9 *texture = nullptr;
    ASSERT_EQ(
        f.device->CreateTexture(c.width, 3, 1, 0, c.format, D3DPOOL_MANAGED, &texture, nullptr),
        D3D_OK);
    D3DLOCKED_RECT whole, part;
    // The whole level is locked only to learn its base address. It is unlocked at once because a
    // level that is already locked refuses a second lock.
    ASSERT_EQ(texture->LockRect(0, &whole, nullptr, D3DLOCK_READONLY), D3D_OK);
    texture->UnlockRect(0);
    RECT area = {1, 2, LONG(c.width), 3};
    ASSERT_EQ(texture->LockRect(0, &part, &area, 0), D3D_OK);
    EXPECT_EQ(whole.Pitch, c.pitch) << c.format;
    EXPECT_EQ(part.Pitch, c.pitch);
    // Row 2, column 1 lies two pitches plus one pixel past the base: for 3-wide A8R8G8B8 that is 2
    // * 16 + 4 = 36 bytes.
    EXPECT_EQ(Bytes(part.pBits) - Bytes(whole.pBits), 2 * c.pitch + c.bytesPerPixel);
    texture->UnlockRect(0);
    texture->Release();
  }
}

TEST(Texture, KeepsStoredBytesAsWritten) {
  DeviceFixture f(4, 4);
  IDirect3DTexture9 *texture = nullptr;
  f.device->CreateTexture(4, 2, 1, 0, D3DFMT_A4R4G4B4, D3DPOOL_MANAGED, &texture, nullptr);
  D3DLOCKED_RECT locked;
  RECT row = {0, 1, 4, 2};
  texture->LockRect(0, &locked, &row, 0);
  const std::uint16_t written[4] = {0x8F41, 0x0001, 0xF000, 0xFFFF};
  std::memcpy(locked.pBits, written, sizeof written);
  texture->UnlockRect(0);
  texture->LockRect(0, &locked, nullptr, D3DLOCK_READONLY);
  std::uint16_t read[4];
  // Row 1 of the whole level starts one Pitch past pBits, which is where the row-only lock put the
  // written values.
  std::memcpy(read, Bytes(locked.pBits) + locked.Pitch, sizeof read);
  EXPECT_EQ(std::memcmp(read, written, sizeof read), 0);
  std::uint16_t firstRow[4];
  std::memcpy(firstRow, locked.pBits, sizeof firstRow);
  EXPECT_EQ(firstRow[0] | firstRow[3], 0) << "a new texture holds zeros";
  texture->UnlockRect(0);
  texture->Release();
}

TEST(Texture, RefusesLocksOutsideTheLevelOrTwice) {
  DeviceFixture f(4, 4);
  IDirect3DTexture9 *texture = nullptr;
  f.device->CreateTexture(8, 8, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr);
  D3DLOCKED_RECT locked;
  // These are refused in turn for a negative left edge, a right edge past the 8-wide level, right
  // before left, and bottom above top.
  const RECT refused[] = {{-1, 0, 4, 4}, {0, 0, 9, 8}, {4, 0, 3, 8}, {0, 5, 8, 4}};
  for (const RECT &r : refused)
    EXPECT_EQ(texture->LockRect(0, &locked, &r, 0), D3DERR_INVALIDCALL);
  EXPECT_EQ(texture->LockRect(1, &locked, nullptr, 0), D3DERR_INVALIDCALL) << "one level only";
  EXPECT_EQ(texture->UnlockRect(0), D3DERR_INVALIDCALL) << "not locked";
  RECT empty = {3, 3, 3, 8};
  // The zero-wide area still counts as a lock, so the whole-level lock after it is refused and the
  // unlock that follows succeeds.
  EXPECT_EQ(texture->LockRect(0, &locked, &empty, 0), D3D_OK) << "an empty area is fine";
  EXPECT_EQ(texture->LockRect(0, &locked, nullptr, 0), D3DERR_INVALIDCALL);
  EXPECT_EQ(texture->UnlockRect(0), D3D_OK);
  texture->Release();
}

TEST(Texture, MakesAFullChainOfLevelsForZeroLevels) {
  DeviceFixture f(4, 4);
  IDirect3DTexture9 *texture = nullptr;
  ASSERT_EQ(
      f.device->CreateTexture(300, 20, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr),
      D3D_OK);
  // With zero levels, both sides halve, rounding down and stopping at 1, until both are 1. The
  // width needs nine levels to go from 300 to 1, while the height is 1 from the fifth level on.
  ASSERT_EQ(texture->GetLevelCount(), 9u);
  const UINT widths[] = {300, 150, 75, 37, 18, 9, 4, 2, 1};
  const UINT heights[] = {20, 10, 5, 2, 1, 1, 1, 1, 1};
  for (UINT level = 0; level < 9; ++level) {
    D3DSURFACE_DESC desc;
    ASSERT_EQ(texture->GetLevelDesc(level, &desc), D3D_OK);
    EXPECT_EQ(desc.Width, widths[level]);
    EXPECT_EQ(desc.Height, heights[level]);
    EXPECT_EQ(desc.Format, D3DFMT_A8R8G8B8);
    EXPECT_EQ(desc.Pool, D3DPOOL_MANAGED);
  }
  D3DSURFACE_DESC desc;
  EXPECT_EQ(texture->GetLevelDesc(9, &desc), D3DERR_INVALIDCALL);
  texture->Release();
}

TEST(Texture, CountsItsBytesAgainstTheAvailableMemory) {
  DeviceFixture f(4, 4);
  UINT before = f.device->GetAvailableTextureMem();
  IDirect3DTexture9 *texture = nullptr;
  f.device->CreateTexture(64, 32, 1, 0, D3DFMT_R5G6B5, D3DPOOL_MANAGED, &texture, nullptr);
  // One 64 by 32 level of 2-byte pixels costs 4096 bytes, which Release hands back.
  EXPECT_EQ(before - f.device->GetAvailableTextureMem(), 64u * 32 * 2);
  texture->Release();
  EXPECT_EQ(f.device->GetAvailableTextureMem(), before);
  d3d9::Settings().textureMemory = 1000;
  EXPECT_EQ(
      f.device->CreateTexture(64, 32, 1, 0, D3DFMT_R5G6B5, D3DPOOL_MANAGED, &texture, nullptr),
      D3DERR_OUTOFVIDEOMEMORY);
  // Release left texture holding the old pointer, so this proves the failed creation wrote null.
  EXPECT_EQ(texture, nullptr);
}

TEST(Texture, RefusesSizesAndFormatsTheAdapterCannotMake) {
  struct Case {
    const char *what;
    bool pow2;
    bool square;
    UINT width;
    UINT height;
    D3DFORMAT format;
    HRESULT expected;
  };
  // 512 by 32 passes the power-of-two rule but not the square one. 8192 is accepted on both sides
  // with a full chain of levels, but one more on either side is refused.
  const Case cases[] = {
      {"plain", false, false, 300, 20, D3DFMT_A8R8G8B8, D3D_OK},
      {"not a power of two", true, false, 300, 20, D3DFMT_A8R8G8B8, D3DERR_INVALIDCALL},
      {"powers of two", true, false, 512, 32, D3DFMT_A8R8G8B8, D3D_OK},
      {"not square", true, true, 512, 32, D3DFMT_A8R8G8B8, D3DERR_INVALIDCALL},
      {"square", true, true, 512, 512, D3DFMT_A8R8G8B8, D3D_OK},
      {"empty", false, false, 0, 0, D3DFMT_A8R8G8B8, D3DERR_INVALIDCALL},
      {"the longest sides, with every level", false, false, 8192, 8192, D3DFMT_A8R8G8B8, D3D_OK},
      {"too wide", false, false, 8193, 1, D3DFMT_A8R8G8B8, D3DERR_INVALIDCALL},
      {"too tall", false, false, 1, 8193, D3DFMT_A8R8G8B8, D3DERR_INVALIDCALL},
      {"palette", false, false, 8, 8, D3DFMT_P8, D3DERR_INVALIDCALL},
  };
  for (const Case &c : cases) {
    // Both switches are set for every case before that case's fixture is made.
    d3d9::Settings().texturePow2Only = c.pow2;
    d3d9::Settings().textureSquareOnly = c.square;
    DeviceFixture f(4, 4);
    IDirect3DTexture9 *texture = nullptr;
    EXPECT_EQ(f.device->CreateTexture(c.width, c.height, 0, 0, c.format, D3DPOOL_MANAGED, &texture,
                                      nullptr),
              c.expected)
        << c.what;
    // A texture comes back exactly when creation returns D3D_OK.
    EXPECT_EQ(texture != nullptr, c.expected == D3D_OK) << c.what;
    if (texture)
      texture->Release();
  }
}

} // namespace
