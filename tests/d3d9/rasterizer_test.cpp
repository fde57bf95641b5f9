#include "platform/d3d9/rasterizer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <random>

#include "platform/d3d9/pixel_kernels.h"
#include "platform/win32/window_surface.h"
#include "tests/d3d9/device_fixture.h"
#include "tests/support/golden.h"

namespace {

using d3d9_test::DeviceFixture;
using d3d9_test::PictureOf;

// A texture whose every texel differs: red counts columns, green counts rows.
std::vector<D3DCOLOR> Ramp(UINT width, UINT height, DWORD alpha = 255) {
  std::vector<D3DCOLOR> texels;
  for (UINT y = 0; y < height; ++y)
    for (UINT x = 0; x < width; ++x)
      texels.push_back(D3DCOLOR_ARGB(alpha, 40 + x * 200 / width, 40 + y * 200 / height, 160));
  return texels;
}

void SetBlend(IDirect3DDevice9 *device, D3DBLEND src, D3DBLEND dest) {
  device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  device->SetRenderState(D3DRS_SRCBLEND, src);
  device->SetRenderState(D3DRS_DESTBLEND, dest);
}

void UseModulate(IDirect3DDevice9 *device) {
  device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
  device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
  device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
  device->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
  device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
}

void DrawTextured1To1(DeviceFixture &f) {
  IDirect3DTexture9 *texture = f.MakeTexture(8, 8, Ramp(8, 8));
  f.device->SetTexture(0, texture);
  f.DrawQuad(4, 4, 12, 12, 0xFFFFFFFF);
  f.device->SetTexture(0, nullptr);
  texture->Release();
}

void DrawPartlyOffScreen(DeviceFixture &f) {
  IDirect3DTexture9 *texture = f.MakeTexture(8, 8, Ramp(8, 8));
  f.device->SetTexture(0, texture);
  f.DrawQuad(-4, -3, 4, 5, 0xFFFFFFFF);
  f.DrawQuad(10, 11, 18, 19, 0xFFFFFFFF);
  f.device->SetTexture(0, nullptr);
  texture->Release();
}

// Rows are source factors, columns destination factors, each a 4 x 4 cell over a background
// whose colour and alpha vary, drawn with a source whose colour and alpha vary as well.
void DrawBlendFactors(DeviceFixture &f) {
  const D3DBLEND factors[] = {D3DBLEND_ZERO,        D3DBLEND_ONE,         D3DBLEND_SRCCOLOR,
                              D3DBLEND_INVSRCCOLOR, D3DBLEND_SRCALPHA,    D3DBLEND_INVSRCALPHA,
                              D3DBLEND_DESTALPHA,   D3DBLEND_INVDESTALPHA};
  std::vector<D3DCOLOR> background, source;
  for (int i = 0; i < 16; ++i) {
    background.push_back(D3DCOLOR_ARGB(i * 17, 200, 120 + i * 8, 60));
    source.push_back(D3DCOLOR_ARGB(255 - i * 17, 30 + i * 12, 90, 250 - i * 10));
  }
  IDirect3DTexture9 *back = f.MakeTexture(4, 4, background);
  IDirect3DTexture9 *front = f.MakeTexture(4, 4, source);
  for (int row = 0; row < 8; ++row)
    for (int column = 0; column < 8; ++column) {
      float x = column * 4.0f, y = row * 4.0f;
      f.device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
      f.device->SetTexture(0, back);
      f.DrawQuad(x, y, x + 4, y + 4, 0xFFFFFFFF);
      SetBlend(f.device, factors[row], factors[column]);
      f.device->SetTexture(0, front);
      f.DrawQuad(x, y, x + 4, y + 4, 0xFFFFFFFF);
    }
  f.device->SetTexture(0, nullptr);
  back->Release();
  front->Release();
}

void DrawScaled(DeviceFixture &f, D3DTEXTUREFILTERTYPE filter) {
  const std::vector<D3DCOLOR> checker = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF,
                                         0xFF000000, 0xFFFFFF00, 0xFF00FFFF, 0xFFFF00FF,
                                         0xFF808080, 0xFF400000, 0xFF004000, 0xFF000040,
                                         0xFFC0C0C0, 0xFF204080, 0xFF804020, 0xFF408020};
  IDirect3DTexture9 *texture = f.MakeTexture(4, 4, checker);
  f.device->SetSamplerState(0, D3DSAMP_MAGFILTER, filter);
  f.device->SetSamplerState(0, D3DSAMP_MINFILTER, filter);
  f.device->SetTexture(0, texture);
  f.DrawQuad(0, 0, 16, 16, 0xFFFFFFFF);
  // The same texture shrunk to half its size.
  f.DrawQuad(18, 0, 20, 2, 0xFFFFFFFF);
  f.device->SetTexture(0, nullptr);
  texture->Release();
}

void DrawUntextured(DeviceFixture &f) {
  d3d9_test::SpriteVertex quad[4] = {{1, 1, 0, 0.5f, 0xFFFF0000, 0, 0, 0},
                                     {15, 1, 0, 0.5f, 0xFF00FF00, 0, 0, 0},
                                     {1, 15, 0, 0.5f, 0xFF0000FF, 0, 0, 0},
                                     {15, 15, 0, 0.5f, 0xFFFFFFFF, 0, 0, 0}};
  f.device->SetFVF(d3d9_test::kSpriteFvf);
  f.device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof quad[0]);
  UseModulate(f.device);
  SetBlend(f.device, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA);
  f.DrawQuad(17, 2, 23, 14, D3DCOLOR_ARGB(128, 255, 255, 0));
}

// Sprites as the saver draws them, over each other: 1:1 spans of every length around the
// kernels' vector widths, texels from transparent to opaque, under white, white with its own
// alpha, and coloured vertices.
void DrawOverlappingSprites(DeviceFixture &f) {
  std::mt19937 random(7);
  std::vector<D3DCOLOR> texels(32 * 8);
  for (std::size_t i = 0; i < texels.size(); ++i) {
    D3DCOLOR texel = random();
    texels[i] = i % 64 < 16 ? texel & 0x00FFFFFF : i % 64 < 32 ? texel | 0xFF000000 : texel;
  }
  IDirect3DTexture9 *texture = f.MakeTexture(32, 8, texels);
  f.device->SetTexture(0, texture);
  UseModulate(f.device);
  SetBlend(f.device, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA);
  for (int k = 0; k < 60; ++k) {
    float x = float(int(random() % 40) - 4), y = float(int(random() % 30) - 2);
    int width = 1 + k % 32, height = 1 + k % 8;
    D3DCOLOR color = k % 3 == 0   ? 0xFFFFFFFF
                     : k % 3 == 1 ? D3DCOLOR(random()) | 0x00FFFFFF
                                  : D3DCOLOR(random());
    f.DrawQuad(x, y, x + width, y + height, color, 0, 0, width / 32.0f, height / 8.0f);
  }
  f.device->SetTexture(0, nullptr);
  texture->Release();
}

struct PictureCase {
  const char *name;
  UINT width;
  UINT height;
  std::function<void(DeviceFixture &)> draw;
};

void PrintTo(const PictureCase &c, std::ostream *out) { *out << c.name; }

const PictureCase kPictures[] = {
    {"textured_quad_1to1", 16, 16, DrawTextured1To1},
    {"quad_partly_off_screen", 16, 16, DrawPartlyOffScreen},
    {"blend_factors", 32, 32, DrawBlendFactors},
    {"scaled_point", 24, 16, [](DeviceFixture &f) { DrawScaled(f, D3DTEXF_POINT); }},
    {"scaled_linear", 24, 16, [](DeviceFixture &f) { DrawScaled(f, D3DTEXF_LINEAR); }},
    {"untextured_quad", 24, 16, DrawUntextured}};

std::vector<D3DCOLOR> DrawPicture(const PictureCase &c) {
  DeviceFixture f(c.width, c.height);
  f.device->Clear(0, nullptr, D3DCLEAR_TARGET, D3DCOLOR_ARGB(255, 16, 24, 32), 1.0f, 0);
  c.draw(f);
  return f.ReadBackBuffer();
}

class Pictures : public testing::TestWithParam<PictureCase> {};

TEST_P(Pictures, MatchTheLookedAtGolden) {
  const PictureCase &c = GetParam();
  EXPECT_EQ(support::CompareWithGolden(std::string("d3d9/") + c.name,
                                       PictureOf(DrawPicture(c), c.width, c.height)),
            "");
}

INSTANTIATE_TEST_SUITE_P(Rasterizer, Pictures, testing::ValuesIn(kPictures),
                         [](const testing::TestParamInfo<PictureCase> &info) {
                           return std::string(info.param.name);
                         });

// Every kernel path this build has draws each picture exactly as the portable path does.
TEST(Rasterizer, DrawsAlikeOnEveryKernelPath) {
  std::vector<PictureCase> cases(std::begin(kPictures), std::end(kPictures));
  cases.push_back({"overlapping_sprites", 48, 32, DrawOverlappingSprites});
  const d3d9::PixelKernels &inUse = d3d9::Kernels();
  for (const PictureCase &c : cases) {
    d3d9::UseKernels(*d3d9::KernelPaths().front());
    const std::vector<D3DCOLOR> portable = DrawPicture(c);
    for (const d3d9::PixelKernels *path : d3d9::KernelPaths()) {
      d3d9::UseKernels(*path);
      const std::vector<D3DCOLOR> picture = DrawPicture(c);
      auto differs = std::mismatch(picture.begin(), picture.end(), portable.begin());
      EXPECT_TRUE(differs.first == picture.end())
          << c.name << " on " << path->name << ": pixel " << (differs.first - picture.begin())
          << " is " << std::hex << *differs.first << ", portable " << *differs.second;
    }
  }
  d3d9::UseKernels(inUse);
}

// Texels transparent, opaque and in between, in stretches longer than the vector widths.
std::vector<D3DCOLOR> MixedTexels(UINT width, UINT height) {
  std::mt19937 random(11);
  std::vector<D3DCOLOR> texels(std::size_t(width) * height);
  for (std::size_t i = 0; i < texels.size(); ++i) {
    D3DCOLOR texel = random();
    texels[i] = i % 48 < 12 ? texel & 0x00FFFFFF : i % 48 < 30 ? texel | 0xFF000000 : texel;
  }
  return texels;
}

struct DrawAfterClear {
  const char *name;
  std::function<void(DeviceFixture &)> draw;
};

// A clear of the whole target is put off until the draws that follow, which blend onto its
// colour without reading it back where they cover whole rows: the pixels are those of the clear
// carried out first (reading the back buffer does that), on every kernel path.
TEST(Rasterizer, DrawsAfterAClearAsOverTheClearedTarget) {
  constexpr UINT kWidth = 40, kHeight = 12;
  auto quad = [](float left, float top, float right, float bottom, D3DCOLOR color,
                 bool alphaTest = false) {
    return [=](DeviceFixture &f) {
      IDirect3DTexture9 *texture = f.MakeTexture(kWidth, kHeight, MixedTexels(kWidth, kHeight));
      f.device->SetTexture(0, texture);
      UseModulate(f.device);
      SetBlend(f.device, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA);
      f.device->SetRenderState(D3DRS_ALPHATESTENABLE, alphaTest);
      f.device->SetRenderState(D3DRS_ALPHAREF, 0x80);
      f.device->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATEREQUAL);
      f.DrawQuad(left, top, right, bottom, color);
      f.device->SetTexture(0, nullptr);
      texture->Release();
    };
  };
  const DrawAfterClear cases[] = {
      {"whole target, dimmed", quad(0, 0, kWidth, kHeight, 0xC0606060)},
      {"whole target, white", quad(0, 0, kWidth, kHeight, 0xFFFFFFFF)},
      {"whole target, scaled texels", quad(-10, -3, kWidth + 10, kHeight + 3, 0xC0606060)},
      {"part of the target", quad(3, 2, kWidth - 5, kHeight - 1, 0xC0606060)},
      {"whole target, alpha tested", quad(0, 0, kWidth, kHeight, 0xC0606060, true)},
      {"whole target, then a part",
       [&](DeviceFixture &f) {
         quad(0, 0, kWidth, kHeight, 0xC0606060)(f);
         quad(5, 1, 20, 9, 0xFF8090A0)(f);
       }},
      {"nothing drawn", [](DeviceFixture &) {}}};
  auto draw = [](const DrawAfterClear &c, bool clearFirst) {
    DeviceFixture f(kWidth, kHeight);
    f.device->Clear(0, nullptr, D3DCLEAR_TARGET, D3DCOLOR_ARGB(255, 16, 24, 32), 1.0f, 0);
    if (clearFirst)
      f.ReadBackBuffer();
    c.draw(f);
    return f.ReadBackBuffer();
  };
  const d3d9::PixelKernels &inUse = d3d9::Kernels();
  for (const d3d9::PixelKernels *path : d3d9::KernelPaths()) {
    d3d9::UseKernels(*path);
    for (const DrawAfterClear &c : cases)
      EXPECT_EQ(draw(c, false), draw(c, true)) << c.name << " on " << path->name;
  }
  d3d9::UseKernels(inUse);
}

// A window that keeps each presented picture and the tiles flagged as changed in it.
class ChangesWindow : public win32::WindowSurface {
public:
  struct Shown {
    std::vector<D3DCOLOR> pixels;
    std::vector<int> flagged;
    std::uint64_t since;
    std::uint64_t picture;
  };
  void ShowImage(const std::uint32_t *pixels, int width, int height, int pitch,
                 const win32::ChangedTiles *changes) override {
    Shown shown{{}, {}, changes->since, changes->picture};
    for (int y = 0; y < height; ++y)
      shown.pixels.insert(shown.pixels.end(), pixels + y * pitch / 4,
                          pixels + y * pitch / 4 + width);
    const int rows = (height + win32::ChangedTiles::kSize - 1) / win32::ChangedTiles::kSize;
    for (int tile = 0; tile < rows * changes->columns; ++tile)
      if (changes->flags[tile])
        shown.flagged.push_back(tile);
    pictures.push_back(shown);
  }
  void EnterFullScreen(int, int) override {}
  void LeaveFullScreen() override {}
  SIZE ClientSize() const override { return {0, 0}; }
  std::vector<Shown> pictures;
};

// The tiles (numbered row by row) where two pictures differ.
std::vector<int> DifferingTiles(const std::vector<D3DCOLOR> &one,
                                const std::vector<D3DCOLOR> &other, int width, int columns) {
  std::vector<int> tiles;
  for (std::size_t i = 0; i < one.size(); ++i) {
    const int tile = int(i) / width / 16 * columns + int(i) % width / 16;
    if (one[i] != other[i] && std::find(tiles.begin(), tiles.end(), tile) == tiles.end())
      tiles.push_back(tile);
  }
  std::sort(tiles.begin(), tiles.end());
  return tiles;
}

// Every tile where a picture differs from the one before is flagged in it.
void ExpectFlagsCoverChanges(const std::vector<ChangesWindow::Shown> &pictures, int width,
                             int columns, const char *path) {
  for (std::size_t i = 1; i < pictures.size(); ++i) {
    const std::vector<int> &flagged = pictures[i].flagged;
    for (int tile : DifferingTiles(pictures[i].pixels, pictures[i - 1].pixels, width, columns))
      EXPECT_NE(std::find(flagged.begin(), flagged.end(), tile), flagged.end())
          << "tile " << tile << " of picture " << i << " on " << path;
  }
}

// Runs `run` on each kernel path with `window` registered under `handle`, then puts back the
// path in use.
void OnEveryKernelPath(HWND handle, ChangesWindow &window,
                       const std::function<void(const d3d9::PixelKernels &)> &run) {
  win32::RegisterWindowSurface(handle, &window);
  const d3d9::PixelKernels &inUse = d3d9::Kernels();
  for (const d3d9::PixelKernels *path : d3d9::KernelPaths()) {
    d3d9::UseKernels(*path);
    window.pictures.clear();
    run(*path);
  }
  d3d9::UseKernels(inUse);
  win32::UnregisterWindowSurface(handle);
}

// Each present flags the tiles whose pixels differ from the picture presented before, found as
// the draws write (a dimmed picture blended onto the put-off clear, sprites over it), on every
// kernel path: every tile that differs, and besides only tiles that a draw changed and a later
// one put back (the sprite drawn again where it was). Writes the device cannot see flag all.
TEST(Rasterizer, FlagsTheTilesEachPresentChanged) {
  constexpr UINT kWidth = 72, kHeight = 40; // 5 x 3 tiles, the last ones partly outside
  constexpr int kColumns = 5;
  const HWND kWindow = 77;
  struct Frame {
    const char *name;
    float spriteX, spriteY;
    std::vector<int> flagged;
  };
  const Frame frames[] = {{"the first", 2, 2, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14}},
                          {"the same again", 2, 2, {0}},
                          {"the sprite moved across two tiles", 30, 20, {0, 6, 7}},
                          {"the sprite in the last, partial tile", 66, 34, {6, 7, 14}},
                          {"the same again", 66, 34, {14}}};
  ChangesWindow window;
  OnEveryKernelPath(kWindow, window, [&](const d3d9::PixelKernels &path) {
    DeviceFixture f(kWidth, kHeight);
    IDirect3DTexture9 *night = f.MakeTexture(kWidth, kHeight, MixedTexels(kWidth, kHeight));
    auto present = [&] {
      f.device->EndScene();
      f.device->Present(nullptr, nullptr, kWindow, nullptr);
      f.device->BeginScene();
    };
    for (const Frame &frame : frames) {
      f.device->Clear(0, nullptr, D3DCLEAR_TARGET, D3DCOLOR_ARGB(255, 16, 24, 32), 1.0f, 0);
      f.device->SetTexture(0, night);
      UseModulate(f.device);
      SetBlend(f.device, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA);
      f.DrawQuad(0, 0, kWidth, kHeight, 0xC0606060);
      f.device->SetTexture(0, nullptr);
      f.DrawQuad(frame.spriteX, frame.spriteY, frame.spriteX + 4, frame.spriteY + 4, 0xFFF0E040);
      present();
      EXPECT_EQ(window.pictures.back().flagged, frame.flagged) << frame.name << " on " << path.name;
    }
    for (std::size_t i = 1; i < window.pictures.size(); ++i)
      EXPECT_EQ(window.pictures[i].since, window.pictures[i - 1].picture);
    ExpectFlagsCoverChanges(window.pictures, kWidth, kColumns, path.name);
    // A clear of a part flags its tiles; a writable lock of the back buffer flags every tile.
    D3DRECT part = {20, 17, 33, 18};
    f.device->Clear(1, &part, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
    present();
    EXPECT_EQ(window.pictures.back().flagged, (std::vector<int>{6, 7}));
    f.ReadBackBuffer();
    present();
    EXPECT_TRUE(window.pictures.back().flagged.empty()) << "a read-only lock";
    IDirect3DSurface9 *back = nullptr;
    f.device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back);
    D3DLOCKED_RECT locked;
    back->LockRect(&locked, nullptr, 0);
    back->UnlockRect();
    back->Release();
    present();
    EXPECT_EQ(window.pictures.back().flagged.size(), 15u);
    night->Release();
  });
}

// Sprites drawn straight after a clear, each row of theirs drawn partly before the rest of it is
// cleared: the tiles of those rows that the clear changed beside the sprites are flagged too, on
// every kernel path, also where a sprite of the picture before is taken away. The sprites cover
// every row of their rows of tiles (the first, and the last, partial one), which the clear of
// the rows left over does not reach.
TEST(Rasterizer, FlagsTheTilesOfRowsDrawnPartlyBeforeTheirClear) {
  constexpr UINT kWidth = 72, kHeight = 40; // 5 x 3 tiles, the last row of them 8 pixels high
  constexpr int kColumns = 5;
  const HWND kWindow = 79;
  const std::vector<int> all = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14};
  struct Frame {
    const char *name;
    bool night;
    float spriteX;
  };
  const Frame frames[] = {{"the night", true, 0},
                          {"sprites only", false, 20},
                          {"the same again", false, 20},
                          {"the sprites moved", false, 44},
                          {"the night again", true, 0}};
  ChangesWindow window;
  OnEveryKernelPath(kWindow, window, [&](const d3d9::PixelKernels &path) {
    DeviceFixture f(kWidth, kHeight);
    IDirect3DTexture9 *night = f.MakeTexture(kWidth, kHeight, MixedTexels(kWidth, kHeight));
    IDirect3DTexture9 *label = f.MakeTexture(16, 16, Ramp(16, 16, 0xA0));
    UseModulate(f.device);
    SetBlend(f.device, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA);
    for (const Frame &frame : frames) {
      f.device->Clear(0, nullptr, D3DCLEAR_TARGET, D3DCOLOR_ARGB(255, 16, 24, 32), 1.0f, 0);
      if (frame.night) {
        f.device->SetTexture(0, night);
        f.DrawQuad(0, 0, kWidth, kHeight, 0xC0606060);
      } else {
        f.device->SetTexture(0, label);
        f.DrawQuad(frame.spriteX, 0, frame.spriteX + 16, 16, 0xFFC0A080);
        f.device->SetTexture(0, nullptr);
        f.DrawQuad(frame.spriteX + 3, 32, frame.spriteX + 13, kHeight, 0xFFF0E040);
      }
      f.device->SetTexture(0, nullptr);
      f.device->EndScene();
      f.device->Present(nullptr, nullptr, kWindow, nullptr);
      f.device->BeginScene();
    }
    ExpectFlagsCoverChanges(window.pictures, kWidth, kColumns, path.name);
    EXPECT_EQ(window.pictures[1].flagged, all) << path.name;
    night->Release();
    label->Release();
  });
}

// Rewrites a texture's texels through a lock, each texel's red channel turned.
void Rewrite(IDirect3DTexture9 *texture, UINT width, UINT height) {
  D3DLOCKED_RECT locked;
  texture->LockRect(0, &locked, nullptr, 0);
  for (UINT y = 0; y < height; ++y)
    for (UINT x = 0; x < width; ++x)
      reinterpret_cast<D3DCOLOR *>(static_cast<std::uint8_t *>(locked.pBits) +
                                   y * locked.Pitch)[x] ^= 0x00550000;
  texture->UnlockRect(0);
}

// Frames as the saver draws them (a clear, a dimmed picture over the whole target, a label, a
// moving sprite), with between and inside them what must end the reuse of a repeated opening:
// a texture written before the frame and while its draw is held back, a blend state, a moved
// background corner, a lock of the back buffer, a texture released while its draw is held back,
// a clear of a part and another clear colour. Every presented picture is the same as when every
// frame is drawn whole, on every kernel path, and its flags cover every tile that changed.
TEST(Rasterizer, DrawsRepeatedOpeningsAsWhenDrawnWhole) {
  constexpr UINT kWidth = 72, kHeight = 40;
  constexpr int kColumns = 5, kFrames = 20;
  const HWND kWindow = 78;
  auto run = [&](bool reuse) {
    ChangesWindow window;
    win32::RegisterWindowSurface(kWindow, &window);
    DeviceFixture f(kWidth, kHeight);
    d3d9::Settings().reuseRepeatedOpening = reuse;
    IDirect3DTexture9 *night = f.MakeTexture(kWidth, kHeight, MixedTexels(kWidth, kHeight));
    IDirect3DTexture9 *label = f.MakeTexture(16, 8, Ramp(16, 8, 0xA0));
    for (int frame = 0; frame < kFrames; ++frame) {
      if (frame == 4)
        Rewrite(night, kWidth, kHeight);
      if (frame == 14) {
        D3DLOCKED_RECT locked;
        IDirect3DSurface9 *back = nullptr;
        f.device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back);
        back->LockRect(&locked, nullptr, 0);
        static_cast<D3DCOLOR *>(locked.pBits)[3] = 0xFF00FF00;
        back->UnlockRect();
        back->Release();
      }
      const D3DCOLOR clear = frame == 18 ? 0xFF203040 : 0xFF101820;
      f.device->Clear(0, nullptr, D3DCLEAR_TARGET, clear, 1.0f, 0);
      f.device->SetTexture(0, night);
      UseModulate(f.device);
      SetBlend(f.device, frame == 5 ? D3DBLEND_ONE : D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA);
      f.DrawQuad(frame == 6 ? -1.0f : 0.0f, 0, kWidth, kHeight, 0xC0606060);
      if (frame == 9)
        Rewrite(night, kWidth, kHeight);
      if (frame == 11) {
        f.device->SetTexture(0, nullptr);
        night->Release();
        night = f.MakeTexture(kWidth, kHeight, MixedTexels(kWidth, kHeight));
      }
      if (frame == 3)
        f.ReadBackBuffer();
      f.device->SetTexture(0, label);
      f.DrawQuad(40, 4, 56, 12, 0xFFFFFFFF);
      f.device->SetTexture(0, nullptr);
      const float x = float((frame == 3 ? 2 : frame) * 7 % 60);
      const float y = float((frame == 3 ? 2 : frame) * 5 % 30);
      f.DrawQuad(x, y, x + 6, y + 5, 0xFFF0E040);
      if (frame == 16) {
        D3DRECT part = {20, 17, 33, 30};
        f.device->Clear(1, &part, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
      }
      f.device->EndScene();
      f.device->Present(nullptr, nullptr, kWindow, nullptr);
      f.device->BeginScene();
    }
    night->Release();
    label->Release();
    win32::UnregisterWindowSurface(kWindow);
    return window.pictures;
  };
  const d3d9::PixelKernels &inUse = d3d9::Kernels();
  for (const d3d9::PixelKernels *path : d3d9::KernelPaths()) {
    d3d9::UseKernels(*path);
    const std::vector<ChangesWindow::Shown> whole = run(false);
    const std::vector<ChangesWindow::Shown> reused = run(true);
    ASSERT_EQ(reused.size(), whole.size());
    for (std::size_t i = 0; i < reused.size(); ++i)
      EXPECT_EQ(reused[i].pixels, whole[i].pixels) << "picture " << i << " on " << path->name;
    ExpectFlagsCoverChanges(reused, kWidth, kColumns, path->name);
  }
  d3d9::UseKernels(inUse);
}

// A frame that opens as the last one did is not drawn again: texels changed behind the
// device's back (through a pointer kept from a lock) show only when the frame is drawn whole,
// also where the sprite of the frame before is taken away.
TEST(Rasterizer, DoesNotDrawARepeatedOpeningAgain) {
  constexpr UINT kWidth = 48, kHeight = 32;
  for (bool reuse : {false, true}) {
    DeviceFixture f(kWidth, kHeight);
    d3d9::Settings().reuseRepeatedOpening = reuse;
    IDirect3DTexture9 *night = f.MakeTexture(kWidth, kHeight, Ramp(kWidth, kHeight));
    D3DLOCKED_RECT locked;
    night->LockRect(0, &locked, nullptr, D3DLOCK_READONLY);
    night->UnlockRect(0);
    auto frame = [&](float spriteX) {
      f.device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF101820, 1.0f, 0);
      f.device->SetTexture(0, night);
      f.DrawQuad(0, 0, kWidth, kHeight, 0xFFFFFFFF);
      f.device->SetTexture(0, nullptr);
      f.DrawQuad(spriteX, 2, spriteX + 4, 6, 0xFFF0E040);
      f.device->EndScene();
      f.device->Present(nullptr, nullptr, 0, nullptr);
      f.device->BeginScene();
    };
    frame(2);
    frame(20);
    std::memset(locked.pBits, 0, std::size_t(locked.Pitch) * kHeight);
    frame(2);
    EXPECT_EQ(f.Pixel(40, 20) == 0, !reuse) << "reuse " << reuse;
    EXPECT_EQ(f.Pixel(21, 3) == 0, !reuse) << "reuse " << reuse;
    EXPECT_EQ(f.Pixel(3, 3), 0xFFF0E040u) << "reuse " << reuse;
    night->Release();
  }
}

TEST(Rasterizer, PutsTexelIOnPixelIForAOneToOneQuad) {
  DeviceFixture f(16, 16);
  std::vector<D3DCOLOR> texels = Ramp(8, 8);
  DrawTextured1To1(f);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x)
      ASSERT_EQ(f.Pixel(4 + x, 4 + y), texels[y * 8 + x]) << x << ", " << y;
  EXPECT_EQ(f.Pixel(3, 4), 0u);
  EXPECT_EQ(f.Pixel(12, 4), 0u);
}

// Quads and triangles that share edges cover every pixel once: additive drawing of ones shows
// no pixel twice and none missing.
TEST(Rasterizer, CoversSharedEdgesExactlyOnce) {
  struct Case {
    float left, top, right, bottom;
  };
  const Case quads[] = {
      {0, 0, 5, 5}, {5, 0, 9.5f, 5}, {0, 5, 9.5f, 7.25f}, {0.5f, 7.25f, 9.5f, 12}};
  DeviceFixture f(12, 12);
  SetBlend(f.device, D3DBLEND_ONE, D3DBLEND_ONE);
  for (const Case &q : quads)
    f.DrawQuad(q.left, q.top, q.right, q.bottom, D3DCOLOR_ARGB(1, 1, 1, 1));
  // A fan of four triangles around one centre, off the pixel grid.
  d3d9_test::SpriteVertex fan[6] = {
      {10.3f, 3.7f, 0, 1, 0x01010101, 0, 0, 0}, {9.5f, 0, 0, 1, 0x01010101, 0, 0, 0},
      {12, 0, 0, 1, 0x01010101, 0, 0, 0},       {12, 12, 0, 1, 0x01010101, 0, 0, 0},
      {9.5f, 12, 0, 1, 0x01010101, 0, 0, 0},    {9.5f, 0, 0, 1, 0x01010101, 0, 0, 0}};
  f.device->SetFVF(d3d9_test::kSpriteFvf);
  f.device->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 4, fan, sizeof fan[0]);
  std::vector<D3DCOLOR> pixels = f.ReadBackBuffer();
  for (int y = 0; y < 12; ++y)
    for (int x = 0; x < 12; ++x) {
      // Pixel column 0 has its centre left of 0.5 in the last row band, so it stays empty there.
      D3DCOLOR expected = (x == 0 && y >= 8) ? 0u : 0x01010101u;
      ASSERT_EQ(pixels[y * 12 + x], expected) << x << ", " << y;
    }
}

TEST(Rasterizer, CullsCounterClockwiseTrianglesByDefault) {
  DeviceFixture f(8, 8);
  f.DrawQuad(6, 1, 2, 5, 0xFFFFFFFF); // mirrored: right before left
  EXPECT_EQ(f.Pixel(4, 3), 0u);
  f.device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  f.DrawQuad(6, 1, 2, 5, 0xFFFFFFFF);
  EXPECT_EQ(f.Pixel(4, 3), 0xFFFFFFFFu);
  EXPECT_EQ(f.Pixel(6, 3), 0u);
}

TEST(Rasterizer, ClipsToTheViewport) {
  DeviceFixture f(8, 8);
  D3DVIEWPORT9 viewport = {2, 3, 4, 2, 0, 1};
  f.device->SetViewport(&viewport);
  f.device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF0000FF, 1, 0);
  f.DrawQuad(-10, -10, 20, 20, 0xFFFFFFFF);
  std::vector<D3DCOLOR> pixels = f.ReadBackBuffer();
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) {
      bool inside = x >= 2 && x < 6 && y >= 3 && y < 5;
      ASSERT_EQ(pixels[y * 8 + x], inside ? 0xFFFFFFFFu : 0u) << x << ", " << y;
    }
}

TEST(Rasterizer, AlphaTestDiscardsTexelsAtOrBelowTheReference) {
  DeviceFixture f(4, 1);
  IDirect3DTexture9 *texture =
      f.MakeTexture(4, 1, {0x00FF0000, 0x01FF0000, 0x80FF0000, 0xFFFF0000});
  f.device->SetTexture(0, texture);
  f.device->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
  f.device->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATER);
  f.device->SetRenderState(D3DRS_ALPHAREF, 1);
  f.DrawQuad(0, 0, 4, 1, 0xFFFFFFFF);
  EXPECT_EQ(f.ReadBackBuffer(), (std::vector<D3DCOLOR>{0, 0, 0x80FF0000, 0xFFFF0000}));
  texture->Release();
}

TEST(Rasterizer, DepthTestHidesFartherQuadsAndWritesDepth) {
  DeviceFixture f(4, 4, true);
  f.device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
  auto quad = [&](float z, D3DCOLOR color) {
    d3d9_test::SpriteVertex v[4] = {{0, 0, z, 1, color, 0, 0, 0},
                                    {4, 0, z, 1, color, 0, 0, 0},
                                    {0, 4, z, 1, color, 0, 0, 0},
                                    {4, 4, z, 1, color, 0, 0, 0}};
    f.device->SetFVF(d3d9_test::kSpriteFvf);
    f.device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof v[0]);
  };
  quad(0.25f, 0xFF00FF00);
  quad(0.5f, 0xFFFF0000);
  EXPECT_EQ(f.Pixel(1, 1), 0xFF00FF00u);
  f.device->SetRenderState(D3DRS_ZFUNC, D3DCMP_ALWAYS);
  f.device->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
  quad(0.75f, 0xFF0000FF);
  EXPECT_EQ(f.Pixel(1, 1), 0xFF0000FFu);
  f.device->SetRenderState(D3DRS_ZFUNC, D3DCMP_LESS);
  quad(0.3f, 0xFFFFFFFF);
  EXPECT_EQ(f.Pixel(1, 1), 0xFF0000FFu) << "the depth of the first quad stays";
}

TEST(Rasterizer, BlendsWithTheDocumentedRounding) {
  DeviceFixture f(1, 1);
  f.device->Clear(0, nullptr, D3DCLEAR_TARGET, D3DCOLOR_ARGB(255, 10, 200, 255), 1, 0);
  UseModulate(f.device);
  SetBlend(f.device, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA);
  f.DrawQuad(0, 0, 1, 1, D3DCOLOR_ARGB(102, 255, 100, 0));
  // Each product rounds on its own: (a * b + 127) / 255.
  auto mul = [](DWORD a, DWORD b) { return (a * b + 127) / 255; };
  auto blend = [&](DWORD s, DWORD d) { return mul(s, 102) + mul(d, 153); };
  D3DCOLOR expected =
      D3DCOLOR_ARGB(blend(102, 255), blend(255, 10), blend(100, 200), blend(0, 255));
  EXPECT_EQ(f.Pixel(0, 0), expected);
}

// Pixels stored in each texture format come out of the sampler as their A8R8G8B8 colour.
TEST(Rasterizer, SamplesEveryTextureFormatAsItsColour) {
  struct Case {
    D3DFORMAT format;
    std::uint16_t stored16;
    std::uint32_t stored32;
    D3DCOLOR expected;
  };
  const Case cases[] = {
      {D3DFMT_A8R8G8B8, 0, 0x80402010, 0x80402010}, {D3DFMT_X8R8G8B8, 0, 0x00402010, 0xFF402010},
      {D3DFMT_A4R4G4B4, 0x8F41, 0, 0x88FF4411},     {D3DFMT_A1R5G5B5, 0x7C00, 0, 0x00FF0000},
      {D3DFMT_R5G6B5, 0xFFFF, 0, 0xFFFFFFFF},       {D3DFMT_R5G6B5, 0x8000, 0, 0xFF830000},
  };
  for (const Case &c : cases) {
    DeviceFixture f(1, 1);
    IDirect3DTexture9 *texture = nullptr;
    ASSERT_EQ(f.device->CreateTexture(1, 1, 1, 0, c.format, D3DPOOL_MANAGED, &texture, nullptr),
              D3D_OK);
    D3DLOCKED_RECT locked;
    texture->LockRect(0, &locked, nullptr, 0);
    if (c.stored16)
      std::memcpy(locked.pBits, &c.stored16, 2);
    else
      std::memcpy(locked.pBits, &c.stored32, 4);
    texture->UnlockRect(0);
    f.device->SetTexture(0, texture);
    f.device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    f.DrawQuad(0, 0, 1, 1, 0xFFFFFFFF);
    EXPECT_EQ(f.Pixel(0, 0), c.expected) << "format " << c.format;
    f.device->SetTexture(0, nullptr);
    texture->Release();
  }
}

TEST(Rasterizer, WrapsTextureCoordinatesBeyondOne) {
  DeviceFixture f(8, 1);
  IDirect3DTexture9 *texture = f.MakeTexture(2, 1, {0xFF111111, 0xFF222222});
  f.device->SetTexture(0, texture);
  f.DrawQuad(0, 0, 8, 1, 0xFFFFFFFF, -1, 0, 3, 1);
  std::vector<D3DCOLOR> expected;
  for (int i = 0; i < 4; ++i) {
    expected.push_back(0xFF111111);
    expected.push_back(0xFF222222);
  }
  EXPECT_EQ(f.ReadBackBuffer(), expected);
  texture->Release();
}

TEST(Rasterizer, DrawsNothingForVerticesFarOffOrNotANumber) {
  DeviceFixture f(4, 4);
  f.DrawQuad(0, 0, 1e30f, 4, 0xFFFFFFFF);
  f.DrawQuad(0, 0, 4, std::nanf(""), 0xFFFFFFFF);
  EXPECT_EQ(f.Pixel(1, 1), 0u);
}

} // namespace

namespace {

// Untransformed vertices from buffers, as meshes draw: through the transforms to the viewport,
// coloured by the vertex or, with lighting on and no lights, by the material.
TEST(Rasterizer, DrawsIndexedMeshesThroughTheTransforms) {
  struct MeshVertex {
    float x, y, z;
    D3DCOLOR diffuse;
  };
  const MeshVertex vertices[4] = {{-1, 1, 0.5f, 0xFF00FF00},
                                  {0, 1, 0.5f, 0xFF00FF00},
                                  {-1, -1, 0.5f, 0xFF00FF00},
                                  {0, -1, 0.5f, 0xFF00FF00}};
  const std::uint16_t indices[6] = {0, 1, 2, 1, 3, 2};
  DeviceFixture f(8, 8);
  IDirect3DVertexBuffer9 *vb = nullptr;
  IDirect3DIndexBuffer9 *ib = nullptr;
  ASSERT_EQ(f.device->CreateVertexBuffer(sizeof vertices, 0, D3DFVF_XYZ | D3DFVF_DIFFUSE,
                                         D3DPOOL_MANAGED, &vb, nullptr),
            D3D_OK);
  ASSERT_EQ(
      f.device->CreateIndexBuffer(sizeof indices, 0, D3DFMT_INDEX16, D3DPOOL_MANAGED, &ib, nullptr),
      D3D_OK);
  void *data = nullptr;
  vb->Lock(0, 0, &data, 0);
  std::memcpy(data, vertices, sizeof vertices);
  vb->Unlock();
  ib->Lock(0, 0, &data, 0);
  std::memcpy(data, indices, sizeof indices);
  ib->Unlock();
  f.device->SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE);
  f.device->SetStreamSource(0, vb, 0, sizeof(MeshVertex));
  f.device->SetIndices(ib);
  f.device->SetRenderState(D3DRS_LIGHTING, FALSE);
  ASSERT_EQ(f.device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 4, 0, 2), D3D_OK);
  EXPECT_EQ(f.Pixel(2, 4), 0xFF00FF00u);
  EXPECT_EQ(f.Pixel(3, 7), 0xFF00FF00u);
  EXPECT_EQ(f.Pixel(4, 4), 0u);

  D3DMATERIAL9 material{};
  material.Emissive = {1, 0, 0, 0};
  f.device->SetMaterial(&material);
  f.device->SetRenderState(D3DRS_LIGHTING, TRUE);
  f.device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 4, 0, 2);
  EXPECT_EQ(f.Pixel(2, 4), 0xFFFF0000u);
  EXPECT_EQ(f.device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 4, 2, 2), D3DERR_INVALIDCALL)
      << "indices beyond the buffer";
  f.device->SetStreamSource(0, nullptr, 0, 0);
  f.device->SetIndices(nullptr);
  EXPECT_EQ(vb->Release(), 0u);
  EXPECT_EQ(ib->Release(), 0u);
}

// Corners with their own reciprocal w: texture coordinates follow the perspective, so the
// texture's middle lies towards the far (small rhw) edge rather than halfway.
TEST(Rasterizer, InterpolatesTextureCoordinatesWithPerspective) {
  DeviceFixture f(16, 1);
  IDirect3DTexture9 *texture = f.MakeTexture(2, 1, {0xFFFF0000, 0xFF0000FF});
  f.device->SetTexture(0, texture);
  d3d9_test::SpriteVertex quad[4] = {{0, 0, 0, 1.0f, 0xFFFFFFFF, 0, 0, 0},
                                     {16, 0, 0, 0.25f, 0xFFFFFFFF, 0, 1, 0},
                                     {0, 1, 0, 1.0f, 0xFFFFFFFF, 0, 0, 1},
                                     {16, 1, 0, 0.25f, 0xFFFFFFFF, 0, 1, 1}};
  f.device->SetFVF(d3d9_test::kSpriteFvf);
  f.device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof quad[0]);
  std::vector<D3DCOLOR> row = f.ReadBackBuffer();
  int firstBlue = int(std::find(row.begin(), row.end(), 0xFF0000FFu) - row.begin());
  // u = 0.25 t / (1 - 0.75 t) at t = x / 16 reaches 0.5 at t = 0.8, x = 12.8.
  EXPECT_EQ(firstBlue, 13);
  EXPECT_EQ(row[0], 0xFFFF0000u);
  EXPECT_EQ(row[15], 0xFF0000FFu);
  texture->Release();
}

} // namespace

namespace {

// The rectangle fill of a screen-aligned strip quad gives the very pixels of its two triangles.
TEST(Rasterizer, FillsAlignedQuadsAsItsTrianglesWould) {
  struct Case {
    float left, top, right, bottom;
    D3DTEXTUREFILTERTYPE filter;
  };
  const Case cases[] = {{1, 1, 15, 11, D3DTEXF_POINT},
                        {0.5f, 0.25f, 13.75f, 12.5f, D3DTEXF_POINT},
                        {-3.3f, 2.6f, 9.1f, 17, D3DTEXF_LINEAR},
                        {2.5f, 1.5f, 6.5f, 3.5f, D3DTEXF_LINEAR}};
  for (const Case &c : cases) {
    DeviceFixture strip(16, 14), list(16, 14);
    IDirect3DTexture9 *stripTexture = strip.MakeTexture(8, 8, Ramp(8, 8, 200));
    IDirect3DTexture9 *listTexture = list.MakeTexture(8, 8, Ramp(8, 8, 200));
    for (DeviceFixture *f : {&strip, &list}) {
      f->device->SetTexture(0, f == &strip ? stripTexture : listTexture);
      f->device->SetSamplerState(0, D3DSAMP_MAGFILTER, c.filter);
      f->device->SetSamplerState(0, D3DSAMP_MINFILTER, c.filter);
      UseModulate(f->device);
      SetBlend(f->device, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA);
    }
    strip.DrawQuad(c.left, c.top, c.right, c.bottom, 0xC0FFFFFF);
    const D3DCOLOR color = 0xC0FFFFFF;
    d3d9_test::SpriteVertex corners[4] = {{c.left, c.top, 0, 0.5f, color, 0, 0, 0},
                                          {c.right, c.top, 0, 0.5f, color, 0, 1, 0},
                                          {c.left, c.bottom, 0, 0.5f, color, 0, 0, 1},
                                          {c.right, c.bottom, 0, 0.5f, color, 0, 1, 1}};
    d3d9_test::SpriteVertex triangles[6] = {corners[0], corners[1], corners[2],
                                            corners[2], corners[1], corners[3]};
    list.device->SetFVF(d3d9_test::kSpriteFvf);
    list.device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 2, triangles, sizeof triangles[0]);
    EXPECT_EQ(strip.ReadBackBuffer(), list.ReadBackBuffer()) << c.left << ", " << c.top;
    stripTexture->Release();
    listTexture->Release();
  }
}

} // namespace

namespace {

// A fan from a point inside a rectangle to points along its border tiles the rectangle with
// triangles of every slope; drawn additively, each pixel must come out exactly once.
TEST(Rasterizer, TilesARectangleWithRandomFansWithoutGapsOrOverlaps) {
  const int width = 24, height = 18;
  std::mt19937 random(2024);
  std::uniform_real_distribution<float> along(0.0f, 1.0f);
  for (int trial = 0; trial < 20; ++trial) {
    DeviceFixture f(width, height);
    SetBlend(f.device, D3DBLEND_ONE, D3DBLEND_ONE);
    f.device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    const D3DCOLOR one = 0x01010101;
    std::vector<d3d9_test::SpriteVertex> fan;
    fan.push_back(
        {2 + along(random) * (width - 4), 2 + along(random) * (height - 4), 0, 1, one, 0, 0, 0});
    // Clockwise round the border from the top-left corner, a few random points on each side.
    auto add = [&](float x, float y) { fan.push_back({x, y, 0, 1, one, 0, 0, 0}); };
    for (int side = 0; side < 4; ++side) {
      std::vector<float> t = {0.0f};
      for (int k = 0; k < 3; ++k)
        t.push_back(along(random));
      std::sort(t.begin(), t.end());
      for (float s : t) {
        if (side == 0)
          add(s * width, 0);
        else if (side == 1)
          add(float(width), s * height);
        else if (side == 2)
          add((1 - s) * width, float(height));
        else
          add(0, (1 - s) * height);
      }
    }
    fan.push_back(fan[1]);
    f.device->SetFVF(d3d9_test::kSpriteFvf);
    f.device->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, UINT(fan.size() - 2), fan.data(), sizeof fan[0]);
    std::vector<D3DCOLOR> pixels = f.ReadBackBuffer();
    for (int i = 0; i < width * height; ++i)
      ASSERT_EQ(pixels[i], one) << "trial " << trial << ", pixel " << i % width << ", "
                                << i / width;
  }
}

} // namespace
