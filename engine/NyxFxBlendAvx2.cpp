// The AVX2 span of the blending entry: the SSE2 formula on eight pixels at a time. This file
// alone is compiled with -mavx2; its routine is installed only when the processor reports AVX2.
#include <immintrin.h>

#include "engine/NyxFxBitmapBlend.h"
#include "engine/NyxFxBlendKernels.h"

namespace nyx {

namespace {

// How far ahead of the pixels being blended both rows are fetched (one cache line of each per
// step): a read-modify-write of the target leaves the hardware's stream detection behind by a
// little, and a frame is blended one row after another, so looking into the next row helps
// too. Prefetches never fault.
constexpr int32_t kPrefetchAhead = 1024;

}  // namespace

void FxBlendSpanAvx2(const TNyxFxColor* Src, TNyxFxColor* Dst, int32_t Count) noexcept {
  if (Count <= 0) return;
  const __m256i alphaMask = _mm256_set1_epi32(static_cast<int>(0xFF000000u));
  int32_t i = 0;
  // Sixteen pixels a step: two independent groups keep the multipliers busy, and one test of
  // each kind serves both (the formula itself gives alpha 0 and 255 exactly).
  for (; i + 16 <= Count; i += 16) {
    _mm_prefetch(reinterpret_cast<const char*>(Src + i + kPrefetchAhead), _MM_HINT_T0);
    _mm_prefetch(reinterpret_cast<const char*>(Dst + i + kPrefetchAhead), _MM_HINT_T0);
    const __m256i s0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(Src + i));
    const __m256i s1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(Src + i + 8));
    const __m256i alpha0 = _mm256_and_si256(s0, alphaMask), alpha1 = _mm256_and_si256(s1, alphaMask);
    const __m256i opaque0 = _mm256_cmpeq_epi32(alpha0, alphaMask);
    const __m256i opaque1 = _mm256_cmpeq_epi32(alpha1, alphaMask);
    if (_mm256_movemask_epi8(_mm256_and_si256(opaque0, opaque1)) == -1) {
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(Dst + i), s0);
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(Dst + i + 8), s1);
      continue;
    }
    const __m256i anyAlpha = _mm256_or_si256(alpha0, alpha1);
    if (_mm256_testz_si256(anyAlpha, anyAlpha)) continue;  // alpha 0 leaves Dst as it is
    const __m256i d0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(Dst + i));
    const __m256i d1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(Dst + i + 8));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(Dst + i), FxBlendEightAvx2(s0, d0, opaque0));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(Dst + i + 8), FxBlendEightAvx2(s1, d1, opaque1));
  }
  if (i + 8 <= Count) {
    const __m256i s = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(Src + i));
    const __m256i d = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(Dst + i));
    const __m256i opaque = _mm256_cmpeq_epi32(_mm256_and_si256(s, alphaMask), alphaMask);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(Dst + i), FxBlendEightAvx2(s, d, opaque));
    i += 8;
  }
  FxBlendSpanSse2(Src + i, Dst + i, Count - i);
}

}  // namespace nyx
