#include "platform/d3d9/pixel_kernels.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace d3d9 {

// The vector paths, each in a file of its own built for its instruction set.
#ifdef D3D9_SSE2_KERNELS
extern const PixelKernels kSse2Kernels;
#endif
#ifdef D3D9_AVX2_KERNELS
extern const PixelKernels kAvx2Kernels;
#endif

namespace {

// ---- Portable: one pixel at a time. These define what every other path must give.

// (t + (t >> 8)) >> 8 with t = x * y + 128 is Mul255(x, y) for every product of two channels,
// in shifts and adds that run on vectors where a division does not.
std::uint32_t ChannelProduct(std::uint32_t x, std::uint32_t y) {
  std::uint32_t t = x * y + 128;
  return (t + (t >> 8)) >> 8;
}

// Two channels at once, in the low bytes of the two 16-bit halves: x * y + 128 stays below 2^16.
std::uint32_t Mul255Pairs(std::uint32_t pairs, std::uint32_t factor) {
  std::uint32_t t = pairs * factor + 0x00800080u;
  return ((t + ((t >> 8) & 0x00FF00FFu)) >> 8) & 0x00FF00FFu;
}

// Every channel times one factor.
std::uint32_t ScalePixel(std::uint32_t p, std::uint32_t factor) {
  return Mul255Pairs(p & 0x00FF00FFu, factor) | Mul255Pairs((p >> 8) & 0x00FF00FFu, factor) << 8;
}

// Inlined into every loop, so that the loops run on vectors.
[[gnu::always_inline]] inline std::uint32_t ModulatePixel(std::uint32_t t, std::uint32_t c) {
  std::uint32_t result = 0;
  for (int shift = 0; shift < 32; shift += 8)
    result |= ChannelProduct((t >> shift) & 0xFF, (c >> shift) & 0xFF) << shift;
  return result;
}

// No channel of the sum passes 255 (x * a rounds to at most a, and y * (255 - a) to at most
// 255 - a), so the channels add without carrying into each other.
[[gnu::always_inline]] inline std::uint32_t OverPixel(std::uint32_t s, std::uint32_t d) {
  std::uint32_t a = s >> 24;
  return ScalePixel(s, a) + ScalePixel(d, 255 - a);
}

void ModulateConstantPortable(const std::uint32_t *tex, std::uint32_t color, int n,
                              std::uint32_t *out) {
  for (int i = 0; i < n; ++i)
    out[i] = ModulatePixel(tex[i], color);
}

// No pixel is skipped: the arithmetic leaves the destination as it is under a transparent source
// and replaces it under an opaque one, and a loop without branches runs on vectors.
void BlendOverPortable(std::uint32_t *dst, const std::uint32_t *src, int n) {
  for (int i = 0; i < n; ++i)
    dst[i] = OverPixel(src[i], dst[i]);
}

// The loop of modulateOver and modulateOnto; `under(i)` is what lies under pixel i. Under a
// colour whose red, green and blue are white only the alpha changes.
template <typename Under>
[[gnu::always_inline]] inline void ModulateOverRun(std::uint32_t *out, const std::uint32_t *tex,
                                                   std::uint32_t color, int n, Under under) {
  if (WhiteRgbOf(color)) {
    std::uint32_t alpha = color >> 24;
    for (int i = 0; i < n; ++i) {
      std::uint32_t t = tex[i];
      out[i] = OverPixel((t & 0x00FFFFFF) | ChannelProduct(t >> 24, alpha) << 24, under(i));
    }
    return;
  }
  for (int i = 0; i < n; ++i)
    out[i] = OverPixel(ModulatePixel(tex[i], color), under(i));
}

void ModulateOverPortable(std::uint32_t *dst, const std::uint32_t *tex, std::uint32_t color,
                          int n) {
  ModulateOverRun(dst, tex, color, n, [dst](int i) { return dst[i]; });
}

void ModulateOntoPortable(std::uint32_t *out, const std::uint32_t *tex, std::uint32_t color,
                          std::uint32_t under, int n) {
  ModulateOverRun(out, tex, color, n, [under](int) { return under; });
}

// modulateOnto that marks each tile it changes dirty. Tile by tile: what a tile's pixels held is
// kept and compared after they are written.
void ModulateOntoMarkingPortable(std::uint32_t *out, const std::uint32_t *tex, std::uint32_t color,
                                 std::uint32_t under, int n, DirtyTiles &dirty, int x, int y) {
  constexpr int kTile = DirtyTiles::kSize;
  for (int k = 0; k < n; k += kTile) {
    const int count = std::min(n - k, kTile);
    std::uint32_t held[kTile];
    std::copy_n(out + k, count, held);
    ModulateOntoPortable(out + k, tex + k, color, under, count);
    if (!std::equal(held, held + count, out + k))
      dirty.MarkAt(x + k, y);
  }
}

void FillPortable(std::uint32_t *dst, std::uint32_t value, int n) { std::fill_n(dst, n, value); }

const PixelKernels kPortable = {
    "portable",           ModulateConstantPortable,    BlendOverPortable, ModulateOverPortable,
    ModulateOntoPortable, ModulateOntoMarkingPortable, FillPortable};

// Slowest first; SSE2 is part of every x86-64 processor.
std::vector<const PixelKernels *> RunnablePaths() {
  std::vector<const PixelKernels *> paths = {&kPortable};
#ifdef D3D9_SSE2_KERNELS
  paths.push_back(&kSse2Kernels);
#endif
#ifdef D3D9_AVX2_KERNELS
  if (__builtin_cpu_supports("avx2"))
    paths.push_back(&kAvx2Kernels);
#endif
  return paths;
}

const std::vector<const PixelKernels *> &Paths() {
  static const std::vector<const PixelKernels *> paths = RunnablePaths();
  return paths;
}

const PixelKernels *&InUse() {
  static const PixelKernels *inUse = &ChooseKernels(std::getenv("D3D9_PIXEL_KERNELS"));
  return inUse;
}

} // namespace

const PixelKernels &Kernels() { return *InUse(); }

const PixelKernels &ChooseKernels(const char *name) {
  if (!name || !*name)
    return *Paths().back();
  for (const PixelKernels *path : Paths())
    if (std::strcmp(path->name, name) == 0)
      return *path;
  std::fprintf(stderr, "D3D9_PIXEL_KERNELS=%s: no such path here; using %s\n", name,
               Paths().back()->name);
  return *Paths().back();
}

std::span<const PixelKernels *const> KernelPaths() { return Paths(); }

void UseKernels(const PixelKernels &kernels) { InUse() = &kernels; }

} // namespace d3d9
