#include "platform/d3d9/pixel_kernels.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#if defined(D3D9_SSE2_KERNELS) || defined(D3D9_AVX2_KERNELS)
#include <immintrin.h>
#endif

namespace d3d9 {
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

// Whether the colour's red, green and blue are white.
bool WhiteRgbOf(std::uint32_t color) { return (color & 0x00FFFFFF) == 0x00FFFFFF; }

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

// modulateOnto that flags each block of kFlagBlock pixels it changes. Block by block: what a
// block held is kept and compared after it is written.
void ModulateOntoFlaggingPortable(std::uint32_t *out, const std::uint32_t *tex, std::uint32_t color,
                                  std::uint32_t under, int n, std::uint8_t *flags) {
  for (int k = 0; k < n; k += kFlagBlock) {
    const int count = std::min(n - k, kFlagBlock);
    std::uint32_t held[kFlagBlock];
    std::copy_n(out + k, count, held);
    ModulateOntoPortable(out + k, tex + k, color, under, count);
    if (!std::equal(held, held + count, out + k))
      flags[k / kFlagBlock] = 1;
  }
}

void FillPortable(std::uint32_t *dst, std::uint32_t value, int n) { std::fill_n(dst, n, value); }

const PixelKernels kPortable = {
    "portable",           ModulateConstantPortable,     BlendOverPortable, ModulateOverPortable,
    ModulateOntoPortable, ModulateOntoFlaggingPortable, FillPortable};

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

#ifdef D3D9_SSE2_KERNELS
// ---- SSE2: four pixels, as eight 16-bit lanes per half.

// (x + 128) * 257 >> 16 is (x + 127) / 255 for every product of two channels.
__m128i Div255(__m128i t) {
  return _mm_mulhi_epu16(_mm_add_epi16(t, _mm_set1_epi16(128)), _mm_set1_epi16(257));
}

__m128i Alpha16(__m128i p) {
  return _mm_shufflehi_epi16(_mm_shufflelo_epi16(p, _MM_SHUFFLE(3, 3, 3, 3)),
                             _MM_SHUFFLE(3, 3, 3, 3));
}

__m128i Over16(__m128i s, __m128i d) {
  __m128i a = Alpha16(s);
  __m128i inverse = _mm_sub_epi16(_mm_set1_epi16(255), a);
  return _mm_add_epi16(Div255(_mm_mullo_epi16(s, a)), Div255(_mm_mullo_epi16(d, inverse)));
}

void ModulateConstantSse2(const std::uint32_t *tex, std::uint32_t color, int n,
                          std::uint32_t *out) {
  __m128i zero = _mm_setzero_si128();
  __m128i c = _mm_unpacklo_epi8(_mm_set1_epi32(int(color)), zero);
  int i = 0;
  for (; i + 4 <= n; i += 4) {
    __m128i t = _mm_loadu_si128(reinterpret_cast<const __m128i *>(tex + i));
    __m128i lo = Div255(_mm_mullo_epi16(_mm_unpacklo_epi8(t, zero), c));
    __m128i hi = Div255(_mm_mullo_epi16(_mm_unpackhi_epi8(t, zero), c));
    _mm_storeu_si128(reinterpret_cast<__m128i *>(out + i), _mm_packus_epi16(lo, hi));
  }
  ModulateConstantPortable(tex + i, color, n - i, out + i);
}

// Four pixels of a blend over the destination, or with Onto over `under` in every pixel, which
// is then never read; as OverAvx2Pixels below, with the constants made once per run and
// WhiteRgb known when it starts.
template <bool Modulate, bool WhiteRgb, bool Onto> class OverSse2Pixels {
public:
  OverSse2Pixels(std::uint32_t color, std::uint32_t under)
      : held_(_mm_set1_epi32(int(under))), alphaMask_(_mm_set1_epi32(int(0xFF000000u))),
        c_(_mm_unpacklo_epi8(_mm_set1_epi32(int(color)), _mm_setzero_si128())),
        colorAlpha_(_mm_set1_epi32(int(color & 0xFF000000u))),
        a_(_mm_set1_epi16(short(color >> 24))),
        inverse_(_mm_set1_epi16(short(255 - (color >> 24)))),
        heldUnder_(
            Div255(_mm_mullo_epi16(_mm_unpacklo_epi8(held_, _mm_setzero_si128()), inverse_))) {}

  // The blended pixels in `out`; false when they are the destination as it stands (all four
  // texels transparent, never Onto), which is then left unwritten.
  [[gnu::always_inline]] bool Blend(const std::uint32_t *src, const std::uint32_t *dst,
                                    __m128i &out) const {
    const __m128i zero = _mm_setzero_si128();
    __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i *>(src));
    __m128i alpha = _mm_and_si128(s, alphaMask_);
    if (_mm_movemask_epi8(_mm_cmpeq_epi32(alpha, zero)) == 0xFFFF) {
      out = held_;
      return Onto;
    }
    const bool opaque = _mm_movemask_epi8(_mm_cmpeq_epi32(alpha, alphaMask_)) == 0xFFFF;
    if (!Modulate && opaque) {
      out = s;
      return true;
    }
    __m128i d = Onto ? held_ : _mm_loadu_si128(reinterpret_cast<const __m128i *>(dst));
    if (Modulate && WhiteRgb && opaque) {
      // Opaque texels under a white colour: the colour's alpha is every pixel's alpha, and onto
      // `under` the destination's share is the same for all.
      s = _mm_or_si128(_mm_andnot_si128(alphaMask_, s), colorAlpha_);
      __m128i lo = _mm_add_epi16(
          Div255(_mm_mullo_epi16(_mm_unpacklo_epi8(s, zero), a_)),
          Onto ? heldUnder_ : Div255(_mm_mullo_epi16(_mm_unpacklo_epi8(d, zero), inverse_)));
      __m128i hi = _mm_add_epi16(
          Div255(_mm_mullo_epi16(_mm_unpackhi_epi8(s, zero), a_)),
          Onto ? heldUnder_ : Div255(_mm_mullo_epi16(_mm_unpackhi_epi8(d, zero), inverse_)));
      out = _mm_packus_epi16(lo, hi);
      return true;
    }
    __m128i sLo = _mm_unpacklo_epi8(s, zero), sHi = _mm_unpackhi_epi8(s, zero);
    if (Modulate) {
      sLo = Div255(_mm_mullo_epi16(sLo, c_));
      sHi = Div255(_mm_mullo_epi16(sHi, c_));
    }
    out = _mm_packus_epi16(Over16(sLo, _mm_unpacklo_epi8(d, zero)),
                           Over16(sHi, _mm_unpackhi_epi8(d, zero)));
    return true;
  }

private:
  __m128i held_, alphaMask_, c_, colorAlpha_, a_, inverse_, heldUnder_;
};

// The whole run, four pixels per step.
template <bool Modulate, bool WhiteRgb, bool Onto>
void OverRunSse2(std::uint32_t *dst, const std::uint32_t *src, std::uint32_t color,
                 std::uint32_t under, int n) {
  const OverSse2Pixels<Modulate, WhiteRgb, Onto> pixels(color, under);
  int i = 0;
  __m128i out;
  for (; i + 4 <= n; i += 4) {
    if (pixels.Blend(src + i, dst + i, out))
      _mm_storeu_si128(reinterpret_cast<__m128i *>(dst + i), out);
  }
  if (i == n)
    return;
  PaddedTail<4> tail(src + i, Onto ? nullptr : dst + i, n - i);
  if (pixels.Blend(tail.from, tail.onto, out)) {
    _mm_storeu_si128(reinterpret_cast<__m128i *>(tail.blended), out);
    std::copy_n(tail.blended, n - i, dst + i);
  }
}

// OverRunSse2 onto `under`, a block of kFlagBlock pixels per step: what the block held is read
// as it is written, and its flag set when any pixel changed.
template <bool WhiteRgb>
void OntoFlaggingRunSse2(std::uint32_t *dst, const std::uint32_t *src, std::uint32_t color,
                         std::uint32_t under, int n, std::uint8_t *flags) {
  const OverSse2Pixels<true, WhiteRgb, true> pixels(color, under);
  int i = 0;
  __m128i out;
  for (; i + kFlagBlock <= n; i += kFlagBlock) {
    __m128i difference = _mm_setzero_si128();
    for (int k = 0; k < kFlagBlock; k += 4) {
      pixels.Blend(src + i + k, nullptr, out);
      auto *at = reinterpret_cast<__m128i *>(dst + i + k);
      difference = _mm_or_si128(difference, _mm_xor_si128(out, _mm_loadu_si128(at)));
      _mm_storeu_si128(at, out);
    }
    if (_mm_movemask_epi8(_mm_cmpeq_epi8(difference, _mm_setzero_si128())) != 0xFFFF)
      flags[i / kFlagBlock] = 1;
  }
  if (i == n)
    return;
  PaddedTail<kFlagBlock> tail(src + i, nullptr, n - i);
  for (int k = 0; k < kFlagBlock; k += 4) {
    pixels.Blend(tail.from + k, nullptr, out);
    _mm_storeu_si128(reinterpret_cast<__m128i *>(tail.blended + k), out);
  }
  if (!std::equal(tail.blended, tail.blended + (n - i), dst + i))
    flags[i / kFlagBlock] = 1;
  std::copy_n(tail.blended, n - i, dst + i);
}

void BlendOverSse2(std::uint32_t *dst, const std::uint32_t *src, int n) {
  OverRunSse2<false, false, false>(dst, src, 0, 0, n);
}

void ModulateOverSse2(std::uint32_t *dst, const std::uint32_t *tex, std::uint32_t color, int n) {
  if (WhiteRgbOf(color))
    OverRunSse2<true, true, false>(dst, tex, color, 0, n);
  else
    OverRunSse2<true, false, false>(dst, tex, color, 0, n);
}

void ModulateOntoSse2(std::uint32_t *out, const std::uint32_t *tex, std::uint32_t color,
                      std::uint32_t under, int n) {
  if (WhiteRgbOf(color))
    OverRunSse2<true, true, true>(out, tex, color, under, n);
  else
    OverRunSse2<true, false, true>(out, tex, color, under, n);
}

void ModulateOntoFlaggingSse2(std::uint32_t *out, const std::uint32_t *tex, std::uint32_t color,
                              std::uint32_t under, int n, std::uint8_t *flags) {
  if (WhiteRgbOf(color))
    OntoFlaggingRunSse2<true>(out, tex, color, under, n, flags);
  else
    OntoFlaggingRunSse2<false>(out, tex, color, under, n, flags);
}

void FillSse2(std::uint32_t *dst, std::uint32_t value, int n) {
  __m128i v = _mm_set1_epi32(int(value));
  int i = 0;
  for (; i + 4 <= n; i += 4)
    _mm_storeu_si128(reinterpret_cast<__m128i *>(dst + i), v);
  FillPortable(dst + i, value, n - i);
}

const PixelKernels kSse2 = {"sse2",           ModulateConstantSse2, BlendOverSse2,
                            ModulateOverSse2, ModulateOntoSse2,     ModulateOntoFlaggingSse2,
                            FillSse2};
#endif

#ifdef D3D9_AVX2_KERNELS
// ---- AVX2: eight pixels; unpacking works within each 128-bit half, and packing undoes it.
// Each kernel clears the upper halves before it returns or goes on to a portable tail, so that
// no SSE code after it (the compiler's or a library's) pays for mixed register states.

#define D3D9_AVX2 __attribute__((target("avx2")))

D3D9_AVX2 __m256i Div255x(__m256i t) {
  return _mm256_mulhi_epu16(_mm256_add_epi16(t, _mm256_set1_epi16(128)), _mm256_set1_epi16(257));
}

D3D9_AVX2 __m256i Over16x(__m256i s, __m256i d) {
  __m256i a = _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(s, _MM_SHUFFLE(3, 3, 3, 3)),
                                     _MM_SHUFFLE(3, 3, 3, 3));
  __m256i inverse = _mm256_sub_epi16(_mm256_set1_epi16(255), a);
  return _mm256_add_epi16(Div255x(_mm256_mullo_epi16(s, a)),
                          Div255x(_mm256_mullo_epi16(d, inverse)));
}

D3D9_AVX2 void ModulateConstantAvx2(const std::uint32_t *tex, std::uint32_t color, int n,
                                    std::uint32_t *out) {
  __m256i zero = _mm256_setzero_si256();
  __m256i c = _mm256_unpacklo_epi8(_mm256_set1_epi32(int(color)), zero);
  int i = 0;
  for (; i + 8 <= n; i += 8) {
    __m256i t = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(tex + i));
    __m256i lo = Div255x(_mm256_mullo_epi16(_mm256_unpacklo_epi8(t, zero), c));
    __m256i hi = Div255x(_mm256_mullo_epi16(_mm256_unpackhi_epi8(t, zero), c));
    _mm256_storeu_si256(reinterpret_cast<__m256i *>(out + i), _mm256_packus_epi16(lo, hi));
  }
  _mm256_zeroupper();
  ModulateConstantPortable(tex + i, color, n - i, out + i);
}

// Eight pixels of a blend over the destination, or with Onto over `under` in every pixel, which
// is then never read. The constants are made once per run, and WhiteRgb (a colour whose red,
// green and blue are white) is known when the run starts, so that the loop keeps them all in
// registers.
template <bool Modulate, bool WhiteRgb, bool Onto> class OverAvx2Pixels {
public:
  D3D9_AVX2 OverAvx2Pixels(std::uint32_t color, std::uint32_t under)
      : held_(_mm256_set1_epi32(int(under))), alphaMask_(_mm256_set1_epi32(int(0xFF000000u))),
        c_(_mm256_unpacklo_epi8(_mm256_set1_epi32(int(color)), _mm256_setzero_si256())),
        colorAlpha_(_mm256_set1_epi32(int(color & 0xFF000000u))),
        a_(_mm256_set1_epi16(short(color >> 24))),
        inverse_(_mm256_set1_epi16(short(255 - (color >> 24)))),
        heldUnder_(Div255x(
            _mm256_mullo_epi16(_mm256_unpacklo_epi8(held_, _mm256_setzero_si256()), inverse_))) {}

  // The blended pixels in `out`; false when they are the destination as it stands (all eight
  // texels transparent, never Onto), which is then left unwritten.
  [[gnu::always_inline]] D3D9_AVX2 bool Blend(const std::uint32_t *src, const std::uint32_t *dst,
                                              __m256i &out) const {
    const __m256i zero = _mm256_setzero_si256();
    __m256i s = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(src));
    if (_mm256_testz_si256(s, alphaMask_)) {
      out = held_;
      return Onto;
    }
    const bool opaque = _mm256_testc_si256(s, alphaMask_);
    if (!Modulate && opaque) {
      out = s;
      return true;
    }
    __m256i d = Onto ? held_ : _mm256_loadu_si256(reinterpret_cast<const __m256i *>(dst));
    if (Modulate && WhiteRgb && opaque) {
      // Opaque texels under a white colour: the colour's alpha is every pixel's alpha, and onto
      // `under` the destination's share is the same for all.
      s = _mm256_or_si256(_mm256_andnot_si256(alphaMask_, s), colorAlpha_);
      __m256i lo = _mm256_add_epi16(
          Div255x(_mm256_mullo_epi16(_mm256_unpacklo_epi8(s, zero), a_)),
          Onto ? heldUnder_ : Div255x(_mm256_mullo_epi16(_mm256_unpacklo_epi8(d, zero), inverse_)));
      __m256i hi = _mm256_add_epi16(
          Div255x(_mm256_mullo_epi16(_mm256_unpackhi_epi8(s, zero), a_)),
          Onto ? heldUnder_ : Div255x(_mm256_mullo_epi16(_mm256_unpackhi_epi8(d, zero), inverse_)));
      out = _mm256_packus_epi16(lo, hi);
      return true;
    }
    __m256i sLo = _mm256_unpacklo_epi8(s, zero), sHi = _mm256_unpackhi_epi8(s, zero);
    if (Modulate) {
      sLo = Div255x(_mm256_mullo_epi16(sLo, c_));
      sHi = Div255x(_mm256_mullo_epi16(sHi, c_));
    }
    out = _mm256_packus_epi16(Over16x(sLo, _mm256_unpacklo_epi8(d, zero)),
                              Over16x(sHi, _mm256_unpackhi_epi8(d, zero)));
    return true;
  }

private:
  __m256i held_, alphaMask_, c_, colorAlpha_, a_, inverse_, heldUnder_;
};

// The whole run, eight pixels per step.
template <bool Modulate, bool WhiteRgb, bool Onto>
D3D9_AVX2 void OverRunAvx2(std::uint32_t *dst, const std::uint32_t *src, std::uint32_t color,
                           std::uint32_t under, int n) {
  const OverAvx2Pixels<Modulate, WhiteRgb, Onto> pixels(color, under);
  int i = 0;
  __m256i out;
  for (; i + 8 <= n; i += 8) {
    if (pixels.Blend(src + i, dst + i, out))
      _mm256_storeu_si256(reinterpret_cast<__m256i *>(dst + i), out);
  }
  if (i == n)
    return;
  PaddedTail<8> tail(src + i, Onto ? nullptr : dst + i, n - i);
  if (pixels.Blend(tail.from, tail.onto, out)) {
    _mm256_storeu_si256(reinterpret_cast<__m256i *>(tail.blended), out);
    std::copy_n(tail.blended, n - i, dst + i);
  }
}

// OverRunAvx2 onto `under`, a block of kFlagBlock pixels per step: what the block held is read
// as it is written, and its flag set when any pixel changed.
template <bool WhiteRgb>
D3D9_AVX2 void OntoFlaggingRunAvx2(std::uint32_t *dst, const std::uint32_t *src,
                                   std::uint32_t color, std::uint32_t under, int n,
                                   std::uint8_t *flags) {
  static_assert(kFlagBlock == 16);
  const OverAvx2Pixels<true, WhiteRgb, true> pixels(color, under);
  int i = 0;
  __m256i first, second;
  for (; i + kFlagBlock <= n; i += kFlagBlock) {
    pixels.Blend(src + i, nullptr, first);
    pixels.Blend(src + i + 8, nullptr, second);
    auto *at = reinterpret_cast<__m256i *>(dst + i);
    __m256i difference = _mm256_or_si256(_mm256_xor_si256(first, _mm256_loadu_si256(at)),
                                         _mm256_xor_si256(second, _mm256_loadu_si256(at + 1)));
    _mm256_storeu_si256(at, first);
    _mm256_storeu_si256(at + 1, second);
    if (!_mm256_testz_si256(difference, difference))
      flags[i / kFlagBlock] = 1;
  }
  if (i == n)
    return;
  PaddedTail<kFlagBlock> tail(src + i, nullptr, n - i);
  pixels.Blend(tail.from, nullptr, first);
  pixels.Blend(tail.from + 8, nullptr, second);
  _mm256_storeu_si256(reinterpret_cast<__m256i *>(tail.blended), first);
  _mm256_storeu_si256(reinterpret_cast<__m256i *>(tail.blended + 8), second);
  if (!std::equal(tail.blended, tail.blended + (n - i), dst + i))
    flags[i / kFlagBlock] = 1;
  std::copy_n(tail.blended, n - i, dst + i);
}

D3D9_AVX2 void BlendOverAvx2(std::uint32_t *dst, const std::uint32_t *src, int n) {
  OverRunAvx2<false, false, false>(dst, src, 0, 0, n);
  _mm256_zeroupper();
}

D3D9_AVX2 void ModulateOverAvx2(std::uint32_t *dst, const std::uint32_t *tex, std::uint32_t color,
                                int n) {
  if (WhiteRgbOf(color))
    OverRunAvx2<true, true, false>(dst, tex, color, 0, n);
  else
    OverRunAvx2<true, false, false>(dst, tex, color, 0, n);
  _mm256_zeroupper();
}

D3D9_AVX2 void ModulateOntoAvx2(std::uint32_t *out, const std::uint32_t *tex, std::uint32_t color,
                                std::uint32_t under, int n) {
  if (WhiteRgbOf(color))
    OverRunAvx2<true, true, true>(out, tex, color, under, n);
  else
    OverRunAvx2<true, false, true>(out, tex, color, under, n);
  _mm256_zeroupper();
}

D3D9_AVX2 void ModulateOntoFlaggingAvx2(std::uint32_t *out, const std::uint32_t *tex,
                                        std::uint32_t color, std::uint32_t under, int n,
                                        std::uint8_t *flags) {
  if (WhiteRgbOf(color))
    OntoFlaggingRunAvx2<true>(out, tex, color, under, n, flags);
  else
    OntoFlaggingRunAvx2<false>(out, tex, color, under, n, flags);
  _mm256_zeroupper();
}

D3D9_AVX2 void FillAvx2(std::uint32_t *dst, std::uint32_t value, int n) {
  __m256i v = _mm256_set1_epi32(int(value));
  int i = 0;
  for (; i + 8 <= n; i += 8)
    _mm256_storeu_si256(reinterpret_cast<__m256i *>(dst + i), v);
  _mm256_zeroupper();
  FillPortable(dst + i, value, n - i);
}

const PixelKernels kAvx2 = {"avx2",           ModulateConstantAvx2, BlendOverAvx2,
                            ModulateOverAvx2, ModulateOntoAvx2,     ModulateOntoFlaggingAvx2,
                            FillAvx2};
#endif

// Slowest first; SSE2 is part of every x86-64 processor.
std::vector<const PixelKernels *> RunnablePaths() {
  std::vector<const PixelKernels *> paths = {&kPortable};
#ifdef D3D9_SSE2_KERNELS
  paths.push_back(&kSse2);
#endif
#ifdef D3D9_AVX2_KERNELS
  if (__builtin_cpu_supports("avx2"))
    paths.push_back(&kAvx2);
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
