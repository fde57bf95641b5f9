// The inner loops of the rasterizer over runs of A8R8G8B8 pixels. A portable path, which every
// build has, defines the results; on x86 an SSE2 and an AVX2 path give the same pixels faster.
// Every product of two channels rounds as (x * y + 127) / 255; a blend adds its two rounded
// products, s * fs and d * fd.
#pragma once

#include <cstdint>
#include <span>

#include "platform/d3d9/dirty_tiles.h"

namespace d3d9 {

struct PixelKernels {
  // "portable", "sse2" or "avx2": what D3D9_PIXEL_KERNELS names to force this path.
  const char *name;
  // out = tex * color, channel by channel.
  void (*modulateConstant)(const std::uint32_t *tex, std::uint32_t color, int n,
                           std::uint32_t *out);
  // dst = src * srcAlpha + dst * (255 - srcAlpha).
  void (*blendOver)(std::uint32_t *dst, const std::uint32_t *src, int n);
  // blendOver of tex * color, without the intermediate run.
  void (*modulateOver)(std::uint32_t *dst, const std::uint32_t *tex, std::uint32_t color, int n);
  // modulateOver onto a run that holds `under` in every pixel (a cleared run), written without
  // reading it: the same pixels as fill(out, under, n) followed by modulateOver.
  void (*modulateOnto)(std::uint32_t *out, const std::uint32_t *tex, std::uint32_t color,
                       std::uint32_t under, int n);
  // modulateOnto that also marks dirty the tiles where it changes any pixel: `out` is pixel x
  // (a multiple of the tile size) of row y. It reads what the run held as it writes it.
  void (*modulateOntoMarking)(std::uint32_t *out, const std::uint32_t *tex, std::uint32_t color,
                              std::uint32_t under, int n, DirtyTiles &dirty, int x, int y);
  void (*fill)(std::uint32_t *dst, std::uint32_t value, int n);
};

// The path in use, chosen at the first call by the environment variable D3D9_PIXEL_KERNELS.
const PixelKernels &Kernels();
// Every path this build has that this processor runs, the portable one first, the fastest last.
std::span<const PixelKernels *const> KernelPaths();
// The path of the given name among KernelPaths(); the fastest when the name is null, empty or
// none of theirs (said on standard error, so a mistyped name does not go unnoticed).
const PixelKernels &ChooseKernels(const char *name);
// Makes one of KernelPaths() the path in use (for tests that compare the paths).
void UseKernels(const PixelKernels &kernels);

inline std::uint32_t Mul255(std::uint32_t a, std::uint32_t b) { return (a * b + 127) / 255; }

// Whether the colour's red, green and blue are white (a blend under it changes only alpha).
inline bool WhiteRgbOf(std::uint32_t color) { return (color & 0x00FFFFFF) == 0x00FFFFFF; }

} // namespace d3d9
