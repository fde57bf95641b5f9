// Seeded random sequences of frames, drawn with and without the reuse of repeated openings on
// every kernel path, present the same pictures pixel for pixel, and each present flags every
// tile that differs from the picture presented before.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "platform/d3d9/adapter_settings.h"
#include "platform/d3d9/pixel_kernels.h"
#include "platform/win32/window_surface.h"
#include "tests/d3d9/device_fixture.h"

namespace {

using d3d9_test::DeviceFixture;

// The tile size of the change flags. It lays out the recorded flags and maps each pixel to its
// tile.
constexpr int kTile = win32::ChangedTiles::kSize;
// The handle Present passes to the device and under which the Recorder is registered.
constexpr HWND kWindow = 79;

// A window that keeps each presented picture and the tiles flagged as changed in it.
class Recorder final : public win32::WindowSurface {
public:
  // One presented picture: its pixels packed row after row without padding, and one flag byte per
  // tile.
  struct Shown {
    std::vector<D3DCOLOR> pixels;
    std::vector<std::uint8_t> flags;
  };
  void ShowImage(const std::uint32_t *pixels, int width, int height, int pitch,
                 const win32::ChangedTiles *changes) override {
    Shown shown;
    // The pitch is in bytes, so it is divided by 4 to step over whole 32-bit pixels. Only width
    // pixels of each row are kept.
    for (int y = 0; y < height; ++y)
      shown.pixels.insert(shown.pixels.end(), pixels + y * pitch / 4,
                          pixels + y * pitch / 4 + width);
    // The tile rows round up, so a partial last row of tiles is kept. The columns come from the
    // flags themselves.
    const int rows = (height + kTile - 1) / kTile;
    shown.flags.assign(changes->flags, changes->flags + rows * changes->columns);
    pictures.push_back(std::move(shown));
  }
  void EnterFullScreen(int, int) override {}
  void LeaveFullScreen() override {}
  SIZE ClientSize() const override { return {0, 0}; }
  std::vector<Shown> pictures;
};

// Each value indexes the source and destination blend factors in Player::Draw, so this order must
// match those arrays.
enum class Blend { kNone, kOver, kPremultipliedOver, kAdd };

struct Quad {
  float left, top, right, bottom;
  D3DCOLOR color;
  int texture; // -1: none
  Blend blend;
  bool alphaTest;
  bool linear;
};

// One call of a frame.
struct Step {
  // The kind decides which fields count: quad for kDraw, rect and color for clears of a part and
  // pokes, rect and texture for rewrites.
  enum Kind { kClear, kDraw, kClearPart, kRewriteTexture, kPokeBackBuffer, kReadBack } kind;
  Quad quad{};
  RECT rect{};
  D3DCOLOR color = 0;
  int texture = 0;
};

struct Sequence {
  UINT width, height;
  std::vector<std::vector<Step>> frames;
};

// Player makes textures 0 and 1, and Quad::texture runs from -1 to kTextures - 1.
constexpr int kTextures = 2;

// Mostly the saver's kind of frame: a whole clear, a background of a few textured quads that
// stays for several frames, then sprites that move; now and then another clear colour, no
// clear at all, a clear of a part, a texture rewritten (whole or a part, before the frame or
// while its draws may be held back), a pixel written into the back buffer, a read-back.
class SequenceMaker {
public:
  SequenceMaker(unsigned seed, UINT width, UINT height)
      : random_(seed), width_(width), height_(height) {}

  Sequence Make(int frames) {
    Sequence sequence{width_, height_, {}};
    std::vector<Quad> background = Background();
    for (int frame = 0; frame < frames; ++frame) {
      // The background is replaced before a frame 1 time in 8, so the same quads usually repeat
      // across several frames.
      if (Chance(8))
        background = Background();
      std::vector<Step> steps;
      // The whole clear is left out 1 time in 20 and uses the other colour 1 time in 10.
      if (!Chance(20))
        steps.push_back({Step::kClear, {}, {}, Chance(10) ? 0xFF203040u : 0xFF101820u});
      for (const Quad &quad : background)
        steps.push_back({Step::kDraw, quad});
      // Zero to three sprites, drawn fresh for each frame.
      for (unsigned sprites = Below(4); sprites > 0; --sprites)
        steps.push_back({Step::kDraw, Sprite()});
      // Each odd kind enters 1 time in 10 at a random place, from before the first step to after
      // the last, so it can fall between draws.
      for (Step::Kind kind :
           {Step::kClearPart, Step::kRewriteTexture, Step::kPokeBackBuffer, Step::kReadBack})
        if (Chance(10))
          steps.insert(steps.begin() + Below(unsigned(steps.size()) + 1), Odd(kind));
      sequence.frames.push_back(std::move(steps));
    }
    return sequence;
  }

private:
  unsigned Below(unsigned n) { return random_() % n; }
  bool Chance(unsigned oneIn) { return Below(oneIn) == 0; }
  // A coordinate in quarter pixels from -2 to size + 1.75. For size 37, Below(164) gives 0..163,
  // and subtracting 8 and dividing by 4 gives -2 to 38.75, so quads can reach past the edges.
  float Coordinate(UINT size) { return float(int(Below(size * 4 + 16)) - 8) / 4; }
  // Random ARGB, with the alpha forced opaque 1 time in 3.
  D3DCOLOR Color() { return random_() | (Chance(3) ? 0xFF000000u : 0); }
  Blend AnyBlend() { return Blend(Below(4)); }

  std::vector<Quad> Background() {
    std::vector<Quad> quads;
    // The whole target, one texel to a pixel, as the saver's dimmed picture.
    quads.push_back({0, 0, float(width_), float(height_), 0xC0606060, 0,
                     Chance(2) ? Blend::kOver : AnyBlend(), Chance(4), false});
    // Then zero to two sprites that stay with the background for as long as it lasts.
    for (unsigned more = Below(3); more > 0; --more)
      quads.push_back(Sprite());
    return quads;
  }

  Quad Sprite() {
    float left = Coordinate(width_), top = Coordinate(height_);
    float right = Coordinate(width_), bottom = Coordinate(height_);
    // The swaps keep left <= right and top <= bottom. Equal coordinates give an empty quad.
    if (right < left)
      std::swap(left, right);
    if (bottom < top)
      std::swap(top, bottom);
    // The texture index runs from -1 (none) to 1. Linear filtering is used 1 time in 3 and the
    // alpha test 1 time in 4.
    return {left,       top,       right,    bottom, Color(), int(Below(kTextures + 1)) - 1,
            AnyBlend(), Chance(4), Chance(3)};
  }

  Step Odd(Step::Kind kind) {
    Step step{kind};
    const LONG x0 = LONG(Below(width_)), y0 = LONG(Below(height_));
    // Since x0 < width_, Below(width_ - x0) gets an argument of at least 1, so the rectangle holds
    // at least one pixel and ends within the target. For width 37 and x0 30, right falls between
    // 31 and 37.
    step.rect = {x0, y0, x0 + 1 + LONG(Below(width_ - x0)), y0 + 1 + LONG(Below(height_ - y0))};
    // One time in 3 the step covers the whole target instead.
    if (Chance(3))
      step.rect = {0, 0, LONG(width_), LONG(height_)};
    step.color = Color();
    // Every field is filled whatever the kind; Player reads only what that kind needs.
    step.texture = int(Below(kTextures));
    return step;
  }

  std::mt19937 random_;
  UINT width_, height_;
};

// Texels transparent, opaque and in between.
std::vector<D3DCOLOR> MixedTexels(UINT width, UINT height) {
  // A fixed seed, so the textures hold the same texels in every Present of a sequence.
  std::mt19937 random(11);
  std::vector<D3DCOLOR> texels(std::size_t(width) * height);
  for (std::size_t i = 0; i < texels.size(); ++i) {
    const D3DCOLOR texel = random();
    // Of every 40 texels, 10 get alpha 0, 15 get alpha 255 and 15 keep their random alpha.
    texels[i] = i % 40 < 10 ? texel & 0x00FFFFFF : i % 40 < 25 ? texel | 0xFF000000 : texel;
  }
  return texels;
}

class Player {
public:
  Player(DeviceFixture &f, UINT width, UINT height) : f_(f) {
    // Texture 0 has the target's size, so the background quad maps one texel to each pixel.
    // Texture 1 is a small X8R8G8B8 one.
    textures_[0] = f.MakeTexture(width, height, MixedTexels(width, height));
    textures_[1] = f.MakeTexture(13, 9, MixedTexels(13, 9), D3DFMT_X8R8G8B8);
  }
  ~Player() {
    // Unbinding first, so the stage no longer holds a texture when it is released.
    f_.device->SetTexture(0, nullptr);
    for (IDirect3DTexture9 *texture : textures_)
      texture->Release();
  }

  void Play(const Step &step) {
    switch (step.kind) {
    case Step::kClear:
      f_.device->Clear(0, nullptr, D3DCLEAR_TARGET, step.color, 1, 0);
      break;
    case Step::kDraw:
      Draw(step.quad);
      break;
    case Step::kClearPart: {
      const D3DRECT part = {step.rect.left, step.rect.top, step.rect.right, step.rect.bottom};
      f_.device->Clear(1, &part, D3DCLEAR_TARGET, step.color, 1, 0);
      break;
    }
    case Step::kRewriteTexture:
      Rewrite(textures_[step.texture], step.rect);
      break;
    case Step::kPokeBackBuffer:
      Poke(step.rect.left, step.rect.top, step.color);
      break;
    case Step::kReadBack:
      f_.ReadBackBuffer();
      break;
    }
  }

private:
  void Draw(const Quad &quad) {
    IDirect3DDevice9 *device = f_.device;
    // Every state a quad depends on is set for each draw, because the quad before may have left
    // other values.
    device->SetTexture(0, quad.texture < 0 ? nullptr : textures_[quad.texture]);
    device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    device->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
    device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    // Indexed by Blend: kNone uses ONE/ZERO, kOver SRCALPHA/INVSRCALPHA, kPremultipliedOver
    // ONE/INVSRCALPHA, and kAdd ONE/ONE.
    const D3DBLEND sources[] = {D3DBLEND_ONE, D3DBLEND_SRCALPHA, D3DBLEND_ONE, D3DBLEND_ONE};
    const D3DBLEND dests[] = {D3DBLEND_ZERO, D3DBLEND_INVSRCALPHA, D3DBLEND_INVSRCALPHA,
                              D3DBLEND_ONE};
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, quad.blend != Blend::kNone);
    device->SetRenderState(D3DRS_SRCBLEND, sources[int(quad.blend)]);
    device->SetRenderState(D3DRS_DESTBLEND, dests[int(quad.blend)]);
    device->SetRenderState(D3DRS_ALPHATESTENABLE, quad.alphaTest);
    // With the alpha test on, pixels whose alpha is below 0x80 are dropped.
    device->SetRenderState(D3DRS_ALPHAREF, 0x80);
    device->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATEREQUAL);
    const DWORD filter = quad.linear ? D3DTEXF_LINEAR : D3DTEXF_POINT;
    device->SetSamplerState(0, D3DSAMP_MAGFILTER, filter);
    device->SetSamplerState(0, D3DSAMP_MINFILTER, filter);
    // The texture coordinates keep their defaults of 0 to 1, so a texture stretches over the whole
    // quad.
    f_.DrawQuad(quad.left, quad.top, quad.right, quad.bottom, quad.color);
  }

  // Turns the bytes of a part of the texture (clipped to it) through a lock.
  static void Rewrite(IDirect3DTexture9 *texture, RECT part) {
    D3DSURFACE_DESC desc;
    texture->GetLevelDesc(0, &desc);
    // Clipping to the texture, then pulling left and top no further than right and bottom, keeps
    // the rectangle from turning inside out. On the 13x9 texture, {20, 3, 30, 8} becomes {13, 3,
    // 13, 8}, an empty rectangle.
    part.right = std::min<LONG>(part.right, LONG(desc.Width));
    part.bottom = std::min<LONG>(part.bottom, LONG(desc.Height));
    part.left = std::min(part.left, part.right);
    part.top = std::min(part.top, part.bottom);
    D3DLOCKED_RECT locked;
    // A refused lock leaves the texture as it was.
    if (texture->LockRect(0, &locked, &part, 0) != D3D_OK)
      return;
    for (LONG y = 0; y < part.bottom - part.top; ++y) {
      auto *row = static_cast<std::uint8_t *>(locked.pBits) + y * locked.Pitch;
      // A row holds 4 bytes per texel, and XOR with a nonzero byte changes every byte, alpha
      // included.
      for (LONG x = 0; x < (part.right - part.left) * 4; ++x)
        row[x] ^= 0x5A;
    }
    texture->UnlockRect(0);
  }

  void Poke(LONG x, LONG y, D3DCOLOR color) {
    IDirect3DSurface9 *back = nullptr;
    f_.device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back);
    D3DLOCKED_RECT locked;
    // The whole back buffer is locked. Its pitch is in bytes, so the row is found in bytes before
    // indexing pixels. Odd keeps x and y inside the target.
    back->LockRect(&locked, nullptr, 0);
    reinterpret_cast<D3DCOLOR *>(static_cast<std::uint8_t *>(locked.pBits) + y * locked.Pitch)[x] =
        color;
    back->UnlockRect();
    back->Release();
  }

  DeviceFixture &f_;
  IDirect3DTexture9 *textures_[kTextures];
};

std::vector<Recorder::Shown> Present(const Sequence &sequence, bool reuse) {
  Recorder window;
  win32::RegisterWindowSurface(kWindow, &window);
  {
    // The fixture lives in this inner block, so the device is gone before the window is
    // unregistered.
    DeviceFixture f(sequence.width, sequence.height);
    // Set after the fixture is built; the fixture puts the settings back to their defaults when it
    // goes.
    d3d9::Settings().reuseRepeatedOpening = reuse;
    Player player(f, sequence.width, sequence.height);
    for (const std::vector<Step> &frame : sequence.frames) {
      for (const Step &step : frame)
        player.Play(step);
      // The fixture keeps the device inside a scene, so each frame ends the scene to present and
      // then opens the next one.
      f.device->EndScene();
      f.device->Present(nullptr, nullptr, kWindow, nullptr);
      f.device->BeginScene();
    }
  }
  win32::UnregisterWindowSurface(kWindow);
  return window.pictures;
}

// The first tile where two pictures differ that `flags` leaves out, or -1.
int UnflaggedChange(const std::vector<D3DCOLOR> &before, const std::vector<D3DCOLOR> &after,
                    const std::vector<std::uint8_t> &flags, UINT width) {
  // The tile index is the tile row times the columns plus the tile column. The columns round up,
  // so a partial last column of tiles gets its own index.
  const int columns = (int(width) + kTile - 1) / kTile;
  for (std::size_t i = 0; i < after.size(); ++i) {
    const int tile = int(i / width) / kTile * columns + int(i % width) / kTile;
    if (before[i] != after[i] && !flags[tile])
      return tile;
  }
  return -1;
}

// Whether `shown` holds the pictures of `expected`, and flags in each the tiles that differ
// from the one before.
testing::AssertionResult SamePicturesFlagged(const std::vector<Recorder::Shown> &shown,
                                             const std::vector<Recorder::Shown> &expected,
                                             UINT width) {
  if (shown.size() != expected.size())
    return testing::AssertionFailure() << shown.size() << " pictures, not " << expected.size();
  for (std::size_t i = 0; i < shown.size(); ++i) {
    const auto differs =
        std::mismatch(shown[i].pixels.begin(), shown[i].pixels.end(), expected[i].pixels.begin());
    if (differs.first != shown[i].pixels.end())
      return testing::AssertionFailure()
             << "picture " << i << ": pixel " << (differs.first - shown[i].pixels.begin()) << " is "
             << std::hex << *differs.first << ", not " << *differs.second;
    // The first picture has nothing before it, so only later pictures are checked for changes
    // without a flag.
    const int unflagged =
        i == 0 ? -1 : UnflaggedChange(shown[i - 1].pixels, shown[i].pixels, shown[i].flags, width);
    if (unflagged >= 0)
      return testing::AssertionFailure()
             << "picture " << i << ": tile " << unflagged << " changed without its flag";
  }
  return testing::AssertionSuccess();
}

TEST(RandomFrames, PresentAlikeWithAndWithoutReuseOnEveryKernelPath) {
  struct Size {
    UINT width, height;
  };
  // Widths that leave every vector width a tail, heights that leave a partial row of tiles.
  const Size sizes[] = {{37, 23}, {70, 41}, {131, 17}};
  constexpr int kFrames = 60;
  // The kernels in use are restored at the end, so later tests run with them.
  const d3d9::PixelKernels &inUse = d3d9::Kernels();
  for (unsigned seed : {1u, 2u, 3u})
    for (const Size &size : sizes) {
      // The same seed and size give the same sequence, which is replayed for every run below.
      const Sequence sequence = SequenceMaker(seed, size.width, size.height).Make(kFrames);
      // The reference pictures come from the first path, drawn whole without reuse. Every path,
      // with and without reuse, must present the same pixels and flag every tile that changed.
      d3d9::UseKernels(*d3d9::KernelPaths().front());
      const std::vector<Recorder::Shown> expected = Present(sequence, false);
      for (const d3d9::PixelKernels *path : d3d9::KernelPaths())
        for (bool reuse : {false, true}) {
          d3d9::UseKernels(*path);
          const std::vector<Recorder::Shown> shown = Present(sequence, reuse);
          const std::string run = "seed " + std::to_string(seed) + ", " +
                                  std::to_string(size.width) + " x " + std::to_string(size.height) +
                                  " on " + path->name + (reuse ? " with reuse" : " drawn whole");
          EXPECT_TRUE(SamePicturesFlagged(shown, expected, size.width)) << run;
        }
    }
  d3d9::UseKernels(inUse);
}

} // namespace
