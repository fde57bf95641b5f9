// The SSE2 path: four pixels a step, as eight 16-bit lanes a half.
#ifdef D3D9_SSE2_KERNELS
#include <immintrin.h>

#include "platform/d3d9/pixel_kernels.h"

namespace d3d9 {
namespace {

struct Sse2 {
  using Pixels = __m128i;
  static constexpr int kCount = 4;
  static Pixels Load(const std::uint32_t *p) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
  }
  static void Store(std::uint32_t *p, Pixels v) {
    _mm_storeu_si128(reinterpret_cast<__m128i *>(p), v);
  }
  static Pixels Zero() { return _mm_setzero_si128(); }
  static Pixels Splat(std::uint32_t v) { return _mm_set1_epi32(int(v)); }
  static Pixels Splat16(std::uint32_t v) { return _mm_set1_epi16(short(v)); }
  static Pixels And(Pixels a, Pixels b) { return _mm_and_si128(a, b); }
  static Pixels AndNot(Pixels a, Pixels b) { return _mm_andnot_si128(a, b); }
  static Pixels Or(Pixels a, Pixels b) { return _mm_or_si128(a, b); }
  static Pixels Xor(Pixels a, Pixels b) { return _mm_xor_si128(a, b); }
  static Pixels Add16(Pixels a, Pixels b) { return _mm_add_epi16(a, b); }
  static Pixels Sub16(Pixels a, Pixels b) { return _mm_sub_epi16(a, b); }
  static Pixels MulLo16(Pixels a, Pixels b) { return _mm_mullo_epi16(a, b); }
  static Pixels MulHi16(Pixels a, Pixels b) { return _mm_mulhi_epu16(a, b); }
  // The channels of the lower and the upper two pixels in 16-bit lanes, and back.
  static Pixels Low(Pixels p) { return _mm_unpacklo_epi8(p, Zero()); }
  static Pixels High(Pixels p) { return _mm_unpackhi_epi8(p, Zero()); }
  static Pixels Pack(Pixels lo, Pixels hi) { return _mm_packus_epi16(lo, hi); }
  // Each widened pixel's alpha in all four of its lanes.
  static Pixels Alpha16(Pixels p) {
    return _mm_shufflehi_epi16(_mm_shufflelo_epi16(p, _MM_SHUFFLE(3, 3, 3, 3)),
                               _MM_SHUFFLE(3, 3, 3, 3));
  }
  // Whether no pixel has any bit of `mask`, or every pixel all of them.
  static bool NoneSet(Pixels p, Pixels mask) {
    return _mm_movemask_epi8(_mm_cmpeq_epi32(And(p, mask), Zero())) == 0xFFFF;
  }
  static bool AllSet(Pixels p, Pixels mask) {
    return _mm_movemask_epi8(_mm_cmpeq_epi32(And(p, mask), mask)) == 0xFFFF;
  }
  static bool IsZero(Pixels p) { return _mm_movemask_epi8(_mm_cmpeq_epi8(p, Zero())) == 0xFFFF; }
  static void Finish() {}
};

} // namespace
} // namespace d3d9

#include "platform/d3d9/vector_kernels.h"

namespace d3d9 {
extern const PixelKernels kSse2Kernels = VectorKernels<Sse2>("sse2");
} // namespace d3d9
#endif
