// The SSE2 level of the two blending entries: four channels of a pixel as four 16-bit lanes,
// Bottom * 256 + (Top - Bottom) * alpha with wrap-around, shifted right by 8.
// The true sum never exceeds 255 * 256, so the wrapped 16-bit lanes hold it exactly.
#include <emmintrin.h>

#include "engine/NyxFxBitmapBlend.h"
#include "engine/NyxFxBlendKernels.h"

namespace nyx {

namespace {

// Blends the pixels of one 128-bit group by their own alphas, without the 0/255 special cases:
// the pixel entry's formula, where alpha 255 does not give Top.
inline __m128i BlendLanes(__m128i s, __m128i d) noexcept {
  const __m128i zero = _mm_setzero_si128();
  const __m128i sLo = _mm_unpacklo_epi8(s, zero);
  const __m128i sHi = _mm_unpackhi_epi8(s, zero);
  const __m128i dLo = _mm_unpacklo_epi8(d, zero);
  const __m128i dHi = _mm_unpackhi_epi8(d, zero);
  // Lane 3 of each pixel is its alpha; spread it over the pixel's four lanes.
  const __m128i aLo = _mm_shufflehi_epi16(_mm_shufflelo_epi16(sLo, 0xFF), 0xFF);
  const __m128i aHi = _mm_shufflehi_epi16(_mm_shufflelo_epi16(sHi, 0xFF), 0xFF);
  const __m128i rLo =
      _mm_srli_epi16(_mm_add_epi16(_mm_slli_epi16(dLo, 8), _mm_mullo_epi16(_mm_sub_epi16(sLo, dLo), aLo)), 8);
  const __m128i rHi =
      _mm_srli_epi16(_mm_add_epi16(_mm_slli_epi16(dHi, 8), _mm_mullo_epi16(_mm_sub_epi16(sHi, dHi), aHi)), 8);
  return _mm_packus_epi16(rLo, rHi);
}

}  // namespace

TNyxFxColor FxBlendPixelSse2(TNyxFxColor Top, TNyxFxColor Bottom) noexcept {
  const __m128i r =
      BlendLanes(_mm_cvtsi32_si128(static_cast<int>(Top)), _mm_cvtsi32_si128(static_cast<int>(Bottom)));
  return static_cast<TNyxFxColor>(_mm_cvtsi128_si32(r));
}

void FxBlendSpanSse2(const TNyxFxColor* Src, TNyxFxColor* Dst, int32_t Count) noexcept {
  if (Count <= 0) return;
  const __m128i alphaMask = _mm_set1_epi32(static_cast<int>(0xFF000000u));
  const __m128i zero = _mm_setzero_si128();
  int32_t i = 0;
  for (; i + 4 <= Count; i += 4) {
    const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(Src + i));
    const __m128i alpha = _mm_and_si128(s, alphaMask);
    const __m128i opaque = _mm_cmpeq_epi32(alpha, alphaMask);
    const int opaqueBits = _mm_movemask_epi8(opaque);
    if (opaqueBits == 0xFFFF) {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(Dst + i), s);
      continue;
    }
    if (_mm_movemask_epi8(_mm_cmpeq_epi32(alpha, zero)) == 0xFFFF) continue;
    const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(Dst + i));
    // Alpha 0 gives Dst exactly (Dst * 256 >> 8), alpha 255 Src (weight 256).
    _mm_storeu_si128(reinterpret_cast<__m128i*>(Dst + i), FxBlendSplitSse2(s, d));
  }
  FxBlendSpanLanes(Src + i, Dst + i, Count - i);
}

}  // namespace nyx
