// The AVX2 span of the blending entry: the SSE2 formula on eight pixels at a time. This file
// alone is compiled with -mavx2; its routine is installed only when the processor reports AVX2.
#include <immintrin.h>

#include "engine/NyxFxBitmapBlend.h"

namespace nyx {

namespace {

// (Bottom * 256 + (Top - Bottom) * a) >> 8 equals Bottom + floor((Top - Bottom) * a / 256),
// since Bottom * 256 is a multiple of 256. The signed high half of ((Top - Bottom) << 7) *
// (a << 1) is exactly that floor, and both factors fit 16 signed bits. The channels are split
// into even bytes (blue, red) and odd bytes (green, alpha) of 16-bit lanes, which lets one
// alpha vector serve both halves and needs no unpacking.
inline __m256i BlendEight(__m256i s, __m256i d) noexcept {
  const __m256i lowBytes = _mm256_set1_epi16(0x00FF);
  // Each pixel's alpha byte (3, 7, 11, 15 of each 128-bit half) into both of its 16-bit lanes.
  const __m256i spreadAlpha =
      _mm256_setr_epi8(3, -128, 3, -128, 7, -128, 7, -128, 11, -128, 11, -128, 15, -128, 15, -128, 3, -128, 3,
                       -128, 7, -128, 7, -128, 11, -128, 11, -128, 15, -128, 15, -128);
  const __m256i a = _mm256_shuffle_epi8(s, spreadAlpha);
  const __m256i a2 = _mm256_add_epi16(a, a);
  const __m256i sEven = _mm256_and_si256(s, lowBytes), sOdd = _mm256_srli_epi16(s, 8);
  const __m256i dEven = _mm256_and_si256(d, lowBytes), dOdd = _mm256_srli_epi16(d, 8);
  const __m256i rEven =
      _mm256_add_epi16(dEven, _mm256_mulhi_epi16(_mm256_slli_epi16(_mm256_sub_epi16(sEven, dEven), 7), a2));
  const __m256i rOdd =
      _mm256_add_epi16(dOdd, _mm256_mulhi_epi16(_mm256_slli_epi16(_mm256_sub_epi16(sOdd, dOdd), 7), a2));
  return _mm256_or_si256(rEven, _mm256_slli_epi16(rOdd, 8));
}

}  // namespace

void FxBlendSpanAvx2(const TNyxFxColor* Src, TNyxFxColor* Dst, int32_t Count) noexcept {
  if (Count <= 0) return;
  const __m256i alphaMask = _mm256_set1_epi32(static_cast<int>(0xFF000000u));
  int32_t i = 0;
  for (; i + 8 <= Count; i += 8) {
    const __m256i s = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(Src + i));
    const __m256i alpha = _mm256_and_si256(s, alphaMask);
    const __m256i opaque = _mm256_cmpeq_epi32(alpha, alphaMask);
    if (_mm256_movemask_epi8(opaque) == -1) {
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(Dst + i), s);
      continue;
    }
    if (_mm256_testz_si256(alpha, alpha)) continue;
    const __m256i d = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(Dst + i));
    // Alpha 0 already gives Dst exactly; alpha 255 must give Src exactly.
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(Dst + i), _mm256_blendv_epi8(BlendEight(s, d), s, opaque));
  }
  FxBlendSpanSse2(Src + i, Dst + i, Count - i);
}

}  // namespace nyx
