// The 16-bit-lane blend of four pixels that the SSE2 span and the fused composition rows share.
// Internal to the engine.
#pragma once

#include <emmintrin.h>

namespace nyx {

// Top laid over Bottom by Top's alpha, four pixels, with the lane formula of every channel:
// (b * 256 + (t - b) * w) >> 8 in wrapping 16-bit lanes. The channels are split into the even
// bytes (blue, red) and the odd bytes (green, alpha) of each pixel, so the alpha reaches both of
// a pixel's lanes by shifts alone, without shuffles. The weight w is the alpha, except 256 for
// alpha 255: that gives Top exactly (t * 256 >> 8), as the span's opaque case does, without a
// select; alpha 0 gives Bottom exactly.
inline __m128i FxBlendSplitSse2(__m128i t, __m128i b) noexcept {
  const __m128i low = _mm_set1_epi16(0x00FF), high = _mm_set1_epi16(static_cast<short>(0xFF00));
  const __m128i alphaHigh = _mm_srli_epi32(t, 24);                     // alpha in the low lane of each pixel
  __m128i w = _mm_or_si128(alphaHigh, _mm_slli_epi32(alphaHigh, 16));  // ... and in its high lane
  w = _mm_sub_epi16(w, _mm_cmpeq_epi16(w, low));                       // 255 -> 256
  const __m128i tEven = _mm_and_si128(t, low), bEven = _mm_and_si128(b, low);
  const __m128i tOdd = _mm_srli_epi16(t, 8), bOdd = _mm_srli_epi16(b, 8);
  const __m128i even = _mm_add_epi16(_mm_slli_epi16(b, 8), _mm_mullo_epi16(_mm_sub_epi16(tEven, bEven), w));
  const __m128i odd = _mm_add_epi16(_mm_and_si128(b, high), _mm_mullo_epi16(_mm_sub_epi16(tOdd, bOdd), w));
  return _mm_or_si128(_mm_srli_epi16(even, 8), _mm_and_si128(odd, high));
}

}  // namespace nyx
