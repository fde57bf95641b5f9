// The inner loops of the rasterizer over runs of A8R8G8B8 pixels, in SSE2 and, where the
// processor has it, AVX2. Every product of two channels rounds as (x * y + 127) / 255; a
// blend adds its two rounded products, s * fs and d * fd.
#pragma once

#include <cstdint>

namespace d3d9 {

struct PixelKernels {
  // out = tex * color, channel by channel.
  void (*modulateConstant)(const std::uint32_t *tex, std::uint32_t color, int n,
                           std::uint32_t *out);
  // dst = src * srcAlpha + dst * (255 - srcAlpha).
  void (*blendOver)(std::uint32_t *dst, const std::uint32_t *src, int n);
  // blendOver of tex * color, without the intermediate run.
  void (*modulateOver)(std::uint32_t *dst, const std::uint32_t *tex, std::uint32_t color, int n);
  void (*fill)(std::uint32_t *dst, std::uint32_t value, int n);
};

// The fastest kernels this processor runs, chosen once.
const PixelKernels &Kernels();
// The SSE2 kernels, which every x86-64 processor runs (for tests comparing the two).
const PixelKernels &BaselineKernels();

inline std::uint32_t Mul255(std::uint32_t a, std::uint32_t b) { return (a * b + 127) / 255; }

} // namespace d3d9
