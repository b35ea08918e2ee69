// The fused fade row of NyxFxEffectComposeSse2.cpp eight pixels at a time with AVX2, for
// processors whose blend table holds the AVX2 span: the same lane formula, so the same integers.
// Only these functions are compiled for AVX2; they run after the processor probe found it.
#include <immintrin.h>

#include "engine/NyxFxBitmap.h"
#include "engine/NyxFxBlendKernels.h"
#include "engine/NyxFxEffectCompose.h"

namespace nyx {

namespace {

// Eight pixels stored only where they differ from what the memory holds (Held): a line that
// keeps its bytes stays clean and is never written back, which is most of a wipe's frame.
__attribute__((target("avx2"))) inline void StoreChanged(TNyxFxColor* At, __m256i Held,
                                                         __m256i Value) noexcept {
  if (_mm256_movemask_epi8(_mm256_cmpeq_epi32(Held, Value)) != -1)
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(At), Value);
}

template <bool WithMap, bool WithTarget>
__attribute__((target("avx2"))) int32_t MapRow8(const TNyxFxColor* Old, TNyxFxColor* Dest,
                                                const uint8_t* Alpha, TNyxFxColor* Work, TNyxFxColor* Target,
                                                int32_t Count) noexcept {
  const __m256i colour = _mm256_set1_epi32(0x00FFFFFF);
  const __m256i alphaMask = _mm256_set1_epi32(static_cast<int>(0xFF000000u));
  const __m256i key = _mm256_set1_epi32(static_cast<int>(kFxKeyColor));
  int32_t i = 0;
  for (; i + 8 <= Count; i += 8) {
    const __m256i d = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(Dest + i));
    __m256i a;
    if constexpr (WithMap) {
      a = _mm256_slli_epi32(
          _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(Alpha + i))), 24);
    } else {
      a = _mm256_and_si256(d, alphaMask);
    }
    const __m256i c = _mm256_and_si256(d, colour);
    const __m256i top = _mm256_or_si256(c, _mm256_andnot_si256(_mm256_cmpeq_epi32(c, key), a));
    StoreChanged(Dest + i, d, top);
    const __m256i opaque = _mm256_cmpeq_epi32(_mm256_and_si256(top, alphaMask), alphaMask);
    // Eight opaque pixels are the new ones as they stand (the blend gives exactly that): the
    // old row is not read there, so a run of them costs the old image's lines nothing.
    __m256i r = top;
    if (_mm256_movemask_epi8(opaque) != -1)
      r = FxBlendEightAvx2(top, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(Old + i)), opaque);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(Work + i), r);
    if constexpr (WithTarget) _mm256_storeu_si256(reinterpret_cast<__m256i*>(Target + i), r);
  }
  return i;
}

}  // namespace

void FxMapRowLanesAvx2(const TNyxFxColor* Old, TNyxFxColor* Dest, const uint8_t* Alpha, TNyxFxColor* Work,
                       TNyxFxColor* Target, int32_t Count) noexcept {
  if (Count <= 0) return;
  int32_t done = 0;
  if (Alpha != nullptr) {
    done = Target != nullptr ? MapRow8<true, true>(Old, Dest, Alpha, Work, Target, Count)
                             : MapRow8<true, false>(Old, Dest, Alpha, Work, Target, Count);
  } else {
    done = Target != nullptr ? MapRow8<false, true>(Old, Dest, Alpha, Work, Target, Count)
                             : MapRow8<false, false>(Old, Dest, Alpha, Work, Target, Count);
  }
  // The last pixels through the SSE2 routine.
  FxMapRowLanes(Old + done, Dest + done, Alpha != nullptr ? Alpha + done : nullptr, Work + done,
                Target != nullptr ? Target + done : nullptr, Count - done);
}

}  // namespace nyx
