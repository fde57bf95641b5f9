// The AVX2 path: eight pixels a step; unpacking works within each 128-bit half, and packing
// undoes it. Every kernel clears the upper register halves before it returns (Finish), so that
// no SSE code after it (the compiler's or a library's) pays for mixed register states: without
// that, pixman's SSE code that followed ran three times slower.
#ifdef D3D9_AVX2_KERNELS
#include <algorithm>
#include <cstdint>
#include <immintrin.h>

#include "platform/d3d9/pixel_kernels.h"

// Everything from here on is built for AVX2; the path runs only where the processor has it.
#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2")
#endif

namespace d3d9 {
namespace {

struct Avx2 {
  using Pixels = __m256i;
  static constexpr int kCount = 8;
  static Pixels Load(const std::uint32_t *p) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i *>(p));
  }
  static void Store(std::uint32_t *p, Pixels v) {
    _mm256_storeu_si256(reinterpret_cast<__m256i *>(p), v);
  }
  static Pixels Zero() { return _mm256_setzero_si256(); }
  static Pixels Splat(std::uint32_t v) { return _mm256_set1_epi32(int(v)); }
  static Pixels Splat16(std::uint32_t v) { return _mm256_set1_epi16(short(v)); }
  static Pixels AndNot(Pixels a, Pixels b) { return _mm256_andnot_si256(a, b); }
  static Pixels Or(Pixels a, Pixels b) { return _mm256_or_si256(a, b); }
  static Pixels Xor(Pixels a, Pixels b) { return _mm256_xor_si256(a, b); }
  static Pixels Add16(Pixels a, Pixels b) { return _mm256_add_epi16(a, b); }
  static Pixels Sub16(Pixels a, Pixels b) { return _mm256_sub_epi16(a, b); }
  static Pixels MulLo16(Pixels a, Pixels b) { return _mm256_mullo_epi16(a, b); }
  static Pixels MulHi16(Pixels a, Pixels b) { return _mm256_mulhi_epu16(a, b); }
  // The channels of pixels 0, 1, 4, 5 and of 2, 3, 6, 7 in 16-bit lanes, and back.
  static Pixels Low(Pixels p) { return _mm256_unpacklo_epi8(p, Zero()); }
  static Pixels High(Pixels p) { return _mm256_unpackhi_epi8(p, Zero()); }
  static Pixels Pack(Pixels lo, Pixels hi) { return _mm256_packus_epi16(lo, hi); }
  static Pixels Alpha16(Pixels p) {
    return _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(p, _MM_SHUFFLE(3, 3, 3, 3)),
                                  _MM_SHUFFLE(3, 3, 3, 3));
  }
  static bool NoneSet(Pixels p, Pixels mask) { return _mm256_testz_si256(p, mask); }
  static bool AllSet(Pixels p, Pixels mask) { return _mm256_testc_si256(p, mask); }
  static bool IsZero(Pixels p) { return _mm256_testz_si256(p, p); }
  static void Finish() { _mm256_zeroupper(); }
};

} // namespace
} // namespace d3d9

#include "platform/d3d9/vector_kernels.h"

namespace d3d9 {
extern const PixelKernels kAvx2Kernels = VectorKernels<Avx2>("avx2");
} // namespace d3d9

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif
#endif
