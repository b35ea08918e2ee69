// The lane-formula blend kernels the spans and the fused composition rows share: four pixels with
// SSE2, eight with AVX2. Internal to the engine. The AVX2 kernel carries its own target, so it
// serves the file built with -mavx2 and the AVX2 functions of the others alike; it runs only
// after the processor probe found AVX2.
#pragma once

#include <immintrin.h>

#include <cstdint>

#define NYX_AVX2_INLINE __attribute__((target("avx2"))) inline

namespace nyx {

// Asks for the line Bytes past P (an address only, never read, so it may lie past the buffer):
// the streams of a frame cross a page every 4 KiB, where the processor's own fetching ahead
// starts again. The sum is taken on the integer, so no pointer outside the buffer is formed.
inline void FxPrefetchAhead(const void* P, intptr_t Bytes) noexcept {
  _mm_prefetch(reinterpret_cast<const char*>(reinterpret_cast<uintptr_t>(P) + static_cast<uintptr_t>(Bytes)),
               _MM_HINT_T0);
}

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

// Each channel is Bottom + floor((Top - Bottom) * a / 256), which lies in 0..255, so adding the
// low byte of the floor to Bottom byte by byte gives it exactly, carries dropped. That byte is
// the high byte of the 16-bit product (Top - Bottom) * a, taken modulo 2^16 (the floor of a
// two's-complement value keeps its high byte). The channels are split into even bytes (blue,
// red) and odd bytes (green, alpha) of 16-bit lanes, so one alpha vector serves both halves.
// Opaque pixels multiply by 256 instead of 255, which makes the sum Top exactly: no select.
NYX_AVX2_INLINE __m256i FxBlendEightAvx2(__m256i s, __m256i d, __m256i opaque) noexcept {
  const __m256i lowBytes = _mm256_set1_epi16(0x00FF);
  // Each pixel's alpha byte (3, 7, 11, 15 of each 128-bit half) into both of its 16-bit lanes.
  const __m256i spreadAlpha =
      _mm256_setr_epi8(3, -128, 3, -128, 7, -128, 7, -128, 11, -128, 11, -128, 15, -128, 15, -128, 3, -128, 3,
                       -128, 7, -128, 7, -128, 11, -128, 11, -128, 15, -128, 15, -128);
  // Opaque lanes are -1: alpha 255 becomes 256.
  const __m256i a = _mm256_sub_epi16(_mm256_shuffle_epi8(s, spreadAlpha), opaque);
  const __m256i even = _mm256_sub_epi16(_mm256_and_si256(s, lowBytes), _mm256_and_si256(d, lowBytes));
  const __m256i odd = _mm256_sub_epi16(_mm256_srli_epi16(s, 8), _mm256_srli_epi16(d, 8));
  const __m256i evenDelta = _mm256_srli_epi16(_mm256_mullo_epi16(even, a), 8);
  const __m256i oddDelta = _mm256_andnot_si256(lowBytes, _mm256_mullo_epi16(odd, a));
  return _mm256_add_epi8(d, _mm256_or_si256(evenDelta, oddDelta));
}

}  // namespace nyx
