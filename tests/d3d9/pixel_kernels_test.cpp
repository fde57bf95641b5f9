#include "platform/d3d9/pixel_kernels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <span>
#include <string>
#include <vector>

namespace {

using d3d9::Mul255;

std::uint32_t Channel(std::uint32_t c, int shift) { return (c >> shift) & 0xFF; }

std::uint32_t Modulated(std::uint32_t t, std::uint32_t c) {
  std::uint32_t r = 0;
  for (int shift = 0; shift < 32; shift += 8)
    r |= Mul255(Channel(t, shift), Channel(c, shift)) << shift;
  return r;
}

std::uint32_t Over(std::uint32_t s, std::uint32_t d) {
  std::uint32_t a = s >> 24, r = 0;
  for (int shift = 0; shift < 32; shift += 8)
    r |= std::min(Mul255(Channel(s, shift), a) + Mul255(Channel(d, shift), 255 - a), 255u) << shift;
  return r;
}

// Runs of every length around the vector widths, with transparent and opaque stretches that
// the kernels skip or copy whole.
std::vector<std::uint32_t> Pixels(std::mt19937 &random, int n) {
  std::vector<std::uint32_t> pixels(n);
  int mode = random() % 3;
  for (std::uint32_t &p : pixels) {
    p = random();
    if (mode == 1)
      p &= 0x00FFFFFF;
    else if (mode == 2)
      p |= 0xFF000000;
  }
  return pixels;
}

TEST(PixelKernels, AgreeWithTheDocumentedArithmeticOnEveryPath) {
  std::mt19937 random(12345);
  for (const d3d9::PixelKernels *kernels : d3d9::KernelPaths()) {
    SCOPED_TRACE(kernels->name);
    for (int trial = 0; trial < 400; ++trial) {
      int n = trial % 37;
      std::vector<std::uint32_t> tex = Pixels(random, n), dst = Pixels(random, n);
      // White colours with their own alpha take the opaque shortcut of the blend.
      std::uint32_t color = trial % 2 ? random() : random() | 0x00FFFFFF;
      const std::uint32_t under = random();
      std::vector<std::uint32_t> modulated(n), over = dst, modulatedOver = dst, filled(n),
                                               onto = dst;
      kernels->modulateConstant(tex.data(), color, n, modulated.data());
      kernels->blendOver(over.data(), tex.data(), n);
      kernels->modulateOver(modulatedOver.data(), tex.data(), color, n);
      kernels->fill(filled.data(), color, n);
      kernels->modulateOnto(onto.data(), tex.data(), color, under, n);
      for (int i = 0; i < n; ++i) {
        ASSERT_EQ(modulated[i], Modulated(tex[i], color)) << i;
        ASSERT_EQ(over[i], Over(tex[i], dst[i])) << i;
        ASSERT_EQ(modulatedOver[i], Over(Modulated(tex[i], color), dst[i]))
            << std::hex << tex[i] << " " << dst[i] << " " << color;
        ASSERT_EQ(filled[i], color);
        ASSERT_EQ(onto[i], Over(Modulated(tex[i], color), under))
            << std::hex << tex[i] << " " << under << " " << color;
      }
    }
  }
}

// The marking blend onto a colour writes what modulateOnto writes and marks dirty exactly the
// tiles where that differs from what the run held (runs that already held it in some tiles,
// lengths around the tile and vector widths, at a tile of a row of them); tiles already dirty
// stay dirty.
TEST(PixelKernels, MarkTheTilesTheBlendOntoAColourChanges) {
  constexpr int kTile = d3d9::DirtyTiles::kSize;
  constexpr int kY = 2 * kTile + 5, kX = kTile;
  std::mt19937 random(2024);
  for (const d3d9::PixelKernels *kernels : d3d9::KernelPaths()) {
    SCOPED_TRACE(kernels->name);
    for (int trial = 0; trial < 300; ++trial) {
      const int n = trial % 83;
      const int tiles = (n + kTile - 1) / kTile;
      const std::vector<std::uint32_t> tex = Pixels(random, n);
      const std::uint32_t color = trial % 2 ? random() : random() | 0x00FFFFFF;
      const std::uint32_t under = random();
      std::vector<std::uint32_t> expected(n), held = Pixels(random, n);
      for (int i = 0; i < n; ++i)
        expected[i] = Over(Modulated(tex[i], color), under);
      // Some tiles hold the result already; in others one pixel differs.
      d3d9::DirtyTiles changed(kX + n + kTile, 4 * kTile);
      for (int tile = 0; tile < tiles; ++tile) {
        const int first = tile * kTile;
        const int last = std::min(n, first + kTile);
        std::copy(expected.begin() + first, expected.begin() + last, held.begin() + first);
        if (random() % 2 == 0)
          continue;
        held[first + int(random() % unsigned(last - first))] ^= 1u << (random() % 32);
        changed.MarkAt(kX + first, kY);
      }
      d3d9::DirtyTiles dirty(kX + n + kTile, 4 * kTile);
      if (tiles > 0 && trial % 5 == 0) {
        dirty.MarkAt(kX, kY);
        changed.MarkAt(kX, kY);
      }
      std::vector<std::uint32_t> out = held;
      kernels->modulateOntoMarking(out.data(), tex.data(), color, under, n, dirty, kX, kY);
      ASSERT_EQ(out, expected) << "n " << n;
      for (int row = 0; row < dirty.rows(); ++row)
        for (int column = 0; column < dirty.columns(); ++column)
          ASSERT_EQ(dirty.IsDirty(row, column), changed.IsDirty(row, column))
              << "n " << n << ", tile " << row << ", " << column;
    }
  }
}

TEST(PixelKernels, ChooseTheNamedPathOrElseTheFastest) {
  std::vector<std::string> built = {"portable"};
#ifdef D3D9_SSE2_KERNELS
  built.push_back("sse2");
#endif
#ifdef D3D9_AVX2_KERNELS
  if (__builtin_cpu_supports("avx2"))
    built.push_back("avx2");
#endif
  std::span<const d3d9::PixelKernels *const> paths = d3d9::KernelPaths();
  std::vector<std::string> names;
  for (const d3d9::PixelKernels *path : paths)
    names.push_back(path->name);
  ASSERT_EQ(names, built);
  for (const d3d9::PixelKernels *path : paths)
    EXPECT_EQ(&d3d9::ChooseKernels(path->name), path);
  for (const char *name : {static_cast<const char *>(nullptr), "", "neon", "SSE2"})
    EXPECT_EQ(&d3d9::ChooseKernels(name), paths.back()) << (name ? name : "null");
  // The suite also runs with the variable set, each path forced in turn.
  EXPECT_EQ(&d3d9::Kernels(), &d3d9::ChooseKernels(std::getenv("D3D9_PIXEL_KERNELS")));
}

} // namespace
