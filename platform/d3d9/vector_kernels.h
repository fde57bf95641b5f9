// The vector paths' loops, written once over a traits type `V` of one instruction set (`Sse2`,
// `Avx2`): V::kCount pixels a step, their channels widened to 16-bit lanes a half at a time.
// Each path's file includes this within its instruction set's target, so that every loop is
// built for that set; V::Finish() ends every kernel.
#pragma once

#include <algorithm>
#include <cstdint>

#include "platform/d3d9/pixel_kernels.h"

namespace d3d9 {
namespace {

template <class V> using Pixels = typename V::Pixels;

// (x + 128) * 257 >> 16 is (x + 127) / 255 for every product of two channels.
template <class V> Pixels<V> Div255(Pixels<V> t) {
  return V::MulHi16(V::Add16(t, V::Splat16(128)), V::Splat16(257));
}

template <class V> Pixels<V> Product16(Pixels<V> x, Pixels<V> y) {
  return Div255<V>(V::MulLo16(x, y));
}

template <class V> Pixels<V> Over16(Pixels<V> s, Pixels<V> d) {
  const Pixels<V> a = V::Alpha16(s);
  return V::Add16(Product16<V>(s, a), Product16<V>(d, V::Sub16(V::Splat16(255), a)));
}

template <class V> Pixels<V> Modulate(Pixels<V> t, Pixels<V> c) {
  return V::Pack(Product16<V>(V::Low(t), c), Product16<V>(V::High(t), c));
}

// The last `rest` pixels of a run (fewer than the `Count` a vector step takes) go through the
// same vector steps from a copy padded with transparent texels, which leave nothing to write.
template <int Count> struct PaddedTail {
  PaddedTail(const std::uint32_t *src, const std::uint32_t *dst, int rest) {
    std::copy_n(src, rest, from);
    if (dst)
      std::copy_n(dst, rest, onto);
  }
  std::uint32_t from[Count] = {};
  std::uint32_t onto[Count] = {};
  std::uint32_t blended[Count];
};

// V::kCount texels, times one colour when Modulate, blended over what lies under them. The
// constants are made once per run, and WhiteRgb (a colour whose red, green and blue are white)
// is known when the run starts, so that the loop keeps them all in registers.
template <class V, bool Modulate, bool WhiteRgb> class OverPixels {
public:
  OverPixels(std::uint32_t color, std::uint32_t under)
      : held_(V::Splat(under)), alphaMask_(V::Splat(0xFF000000u)), c_(V::Low(V::Splat(color))),
        colorAlpha_(V::Splat(color & 0xFF000000u)), a_(V::Splat16(color >> 24)),
        inverse_(V::Splat16(255 - (color >> 24))),
        heldUnder_(Product16<V>(V::Low(held_), inverse_)) {}

  // Over the pixels at `dst`: false when the texels are all transparent and leave them as they
  // are (`out` is then not set).
  [[gnu::always_inline]] bool Over(const std::uint32_t *src, const std::uint32_t *dst,
                                   Pixels<V> &out) const {
    const Pixels<V> s = V::Load(src);
    if (V::NoneSet(s, alphaMask_))
      return false;
    const bool opaque = V::AllSet(s, alphaMask_);
    out = !Modulate && opaque ? s : Mix<false>(s, opaque, V::Load(dst));
    return true;
  }

  // Onto `under` in every pixel, which is never read.
  [[gnu::always_inline]] Pixels<V> Onto(const std::uint32_t *src) const {
    const Pixels<V> s = V::Load(src);
    if (V::NoneSet(s, alphaMask_))
      return held_;
    const bool opaque = V::AllSet(s, alphaMask_);
    return !Modulate && opaque ? s : Mix<true>(s, opaque, held_);
  }

private:
  template <bool Onto>
  [[gnu::always_inline]] Pixels<V> Mix(Pixels<V> s, bool opaque, Pixels<V> d) const {
    if (Modulate && WhiteRgb && opaque) {
      // Opaque texels under a white colour: the colour's alpha is every pixel's alpha, and onto
      // `under` the destination's share is the same for all.
      s = V::Or(V::AndNot(alphaMask_, s), colorAlpha_);
      const Pixels<V> lo = V::Add16(Product16<V>(V::Low(s), a_),
                                    Onto ? heldUnder_ : Product16<V>(V::Low(d), inverse_));
      const Pixels<V> hi = V::Add16(Product16<V>(V::High(s), a_),
                                    Onto ? heldUnder_ : Product16<V>(V::High(d), inverse_));
      return V::Pack(lo, hi);
    }
    Pixels<V> sLo = V::Low(s), sHi = V::High(s);
    if (Modulate) {
      sLo = Product16<V>(sLo, c_);
      sHi = Product16<V>(sHi, c_);
    }
    return V::Pack(Over16<V>(sLo, V::Low(d)), Over16<V>(sHi, V::High(d)));
  }

  Pixels<V> held_, alphaMask_, c_, colorAlpha_, a_, inverse_, heldUnder_;
};

template <class V, bool Modulate, bool WhiteRgb>
void OverRun(std::uint32_t *dst, const std::uint32_t *src, std::uint32_t color, int n) {
  const OverPixels<V, Modulate, WhiteRgb> pixels(color, 0);
  int i = 0;
  Pixels<V> out;
  for (; i + V::kCount <= n; i += V::kCount)
    if (pixels.Over(src + i, dst + i, out))
      V::Store(dst + i, out);
  if (i == n)
    return;
  PaddedTail<V::kCount> tail(src + i, dst + i, n - i);
  if (pixels.Over(tail.from, tail.onto, out)) {
    V::Store(tail.blended, out);
    std::copy_n(tail.blended, n - i, dst + i);
  }
}

template <class V, bool WhiteRgb>
void OntoRun(std::uint32_t *dst, const std::uint32_t *src, std::uint32_t color, std::uint32_t under,
             int n) {
  const OverPixels<V, true, WhiteRgb> pixels(color, under);
  int i = 0;
  for (; i + V::kCount <= n; i += V::kCount)
    V::Store(dst + i, pixels.Onto(src + i));
  if (i == n)
    return;
  PaddedTail<V::kCount> tail(src + i, nullptr, n - i);
  V::Store(tail.blended, pixels.Onto(tail.from));
  std::copy_n(tail.blended, n - i, dst + i);
}

// OntoRun a tile's width of pixels a step: what they held is read as they are written, and the
// tile marked dirty when any of them changed (`dst` is pixel x of row y).
template <class V, bool WhiteRgb>
void OntoMarkingRun(std::uint32_t *dst, const std::uint32_t *src, std::uint32_t color,
                    std::uint32_t under, int n, DirtyTiles &dirty, int x, int y) {
  constexpr int kTile = DirtyTiles::kSize;
  static_assert(kTile % V::kCount == 0);
  const OverPixels<V, true, WhiteRgb> pixels(color, under);
  int i = 0;
  for (; i + kTile <= n; i += kTile) {
    Pixels<V> difference = V::Zero();
    for (int k = i; k < i + kTile; k += V::kCount) {
      const Pixels<V> out = pixels.Onto(src + k);
      difference = V::Or(difference, V::Xor(out, V::Load(dst + k)));
      V::Store(dst + k, out);
    }
    if (!V::IsZero(difference))
      dirty.MarkAt(x + i, y);
  }
  if (i == n)
    return;
  PaddedTail<kTile> tail(src + i, nullptr, n - i);
  for (int k = 0; k < kTile; k += V::kCount)
    V::Store(tail.blended + k, pixels.Onto(tail.from + k));
  if (!std::equal(tail.blended, tail.blended + (n - i), dst + i))
    dirty.MarkAt(x + i, y);
  std::copy_n(tail.blended, n - i, dst + i);
}

template <class V>
void ModulateConstantVector(const std::uint32_t *tex, std::uint32_t color, int n,
                            std::uint32_t *out) {
  const Pixels<V> c = V::Low(V::Splat(color));
  int i = 0;
  for (; i + V::kCount <= n; i += V::kCount)
    V::Store(out + i, Modulate<V>(V::Load(tex + i), c));
  if (i < n) {
    PaddedTail<V::kCount> tail(tex + i, nullptr, n - i);
    V::Store(tail.blended, Modulate<V>(V::Load(tail.from), c));
    std::copy_n(tail.blended, n - i, out + i);
  }
  V::Finish();
}

template <class V> void BlendOverVector(std::uint32_t *dst, const std::uint32_t *src, int n) {
  OverRun<V, false, false>(dst, src, 0, n);
  V::Finish();
}

template <class V>
void ModulateOverVector(std::uint32_t *dst, const std::uint32_t *tex, std::uint32_t color, int n) {
  if (WhiteRgbOf(color))
    OverRun<V, true, true>(dst, tex, color, n);
  else
    OverRun<V, true, false>(dst, tex, color, n);
  V::Finish();
}

template <class V>
void ModulateOntoVector(std::uint32_t *out, const std::uint32_t *tex, std::uint32_t color,
                        std::uint32_t under, int n) {
  if (WhiteRgbOf(color))
    OntoRun<V, true>(out, tex, color, under, n);
  else
    OntoRun<V, false>(out, tex, color, under, n);
  V::Finish();
}

template <class V>
void ModulateOntoMarkingVector(std::uint32_t *out, const std::uint32_t *tex, std::uint32_t color,
                               std::uint32_t under, int n, DirtyTiles &dirty, int x, int y) {
  if (WhiteRgbOf(color))
    OntoMarkingRun<V, true>(out, tex, color, under, n, dirty, x, y);
  else
    OntoMarkingRun<V, false>(out, tex, color, under, n, dirty, x, y);
  V::Finish();
}

template <class V> void FillVector(std::uint32_t *dst, std::uint32_t value, int n) {
  const Pixels<V> v = V::Splat(value);
  int i = 0;
  for (; i + V::kCount <= n; i += V::kCount)
    V::Store(dst + i, v);
  V::Finish();
  std::fill_n(dst + i, n - i, value);
}

template <class V> constexpr PixelKernels VectorKernels(const char *name) {
  return {name,
          ModulateConstantVector<V>,
          BlendOverVector<V>,
          ModulateOverVector<V>,
          ModulateOntoVector<V>,
          ModulateOntoMarkingVector<V>,
          FillVector<V>};
}

} // namespace
} // namespace d3d9
