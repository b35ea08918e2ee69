// The four visits of a blending slide row of one shift (see FxBlendFourVisitsAvx2) with AVX2:
// thirty-two pixels planned on their alpha bytes, then applied eight at a time with the lane
// formula. Only these functions are compiled for AVX2; they run after the processor probe found it.
#include <immintrin.h>

#include <cstdint>

#include "engine/NyxFxBitmap.h"
#include "engine/NyxFxEffectCompose.h"

namespace nyx {

namespace {

#define NYX_AVX2 __attribute__((target("avx2")))

// The lane formula, (b * 256 + (t - b) * a) >> 8 in wrapping 16-bit lanes, channels split into
// even bytes (blue, red) and odd ones (green, alpha); Weight holds each pixel's a (1 to 254, or 0
// for Bottom exactly) in both of its 16-bit lanes. FxBlendSplitSse2's integers for those alphas.
NYX_AVX2 inline __m256i BlendSplit(__m256i Top, __m256i Bottom, __m256i Weight) noexcept {
  const __m256i low = _mm256_set1_epi16(0x00FF), high = _mm256_set1_epi16(static_cast<short>(0xFF00));
  const __m256i even = _mm256_add_epi16(
      _mm256_slli_epi16(Bottom, 8),
      _mm256_mullo_epi16(_mm256_sub_epi16(_mm256_and_si256(Top, low), _mm256_and_si256(Bottom, low)),
                         Weight));
  const __m256i odd = _mm256_add_epi16(
      _mm256_and_si256(Bottom, high),
      _mm256_mullo_epi16(_mm256_sub_epi16(_mm256_srli_epi16(Top, 8), _mm256_srli_epi16(Bottom, 8)), Weight));
  return _mm256_or_si256(_mm256_srli_epi16(even, 8), _mm256_and_si256(odd, high));
}

// A line some way ahead into the cache: the streams of a frame row cross a page every 4 KiB,
// where the processor's own prefetch starts again from scratch. Only an address, never read.
NYX_AVX2 inline void Ahead(const void* p, int64_t Bytes) noexcept {
  _mm_prefetch(reinterpret_cast<const char*>(reinterpret_cast<uintptr_t>(p) + static_cast<uintptr_t>(Bytes)),
               _MM_HINT_T0);
}

// Eight alpha bytes as eight 32-bit lanes.
NYX_AVX2 inline __m256i Widen(const uint8_t* Bytes) noexcept {
  return _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(Bytes)));
}

}  // namespace

NYX_AVX2 int64_t FxBlendFourVisitsAvx2(TNyxFxColor* W, const TNyxFxColor* In, TNyxFxColor* Q,
                                       const uint8_t* Lo, const uint8_t* Hi, int64_t Count) noexcept {
  const __m256i zero = _mm256_setzero_si256(), full = _mm256_set1_epi8(-1);
  const __m256i alphaMask = _mm256_set1_epi32(static_cast<int>(0xFF000000u));
  alignas(32) uint8_t reset[32], last[32], blend[4][32];
  int64_t k = 0, done = 0;
  // The last plan may reach past Count (the alpha rows are padded): only its whole groups of
  // eight pixels are applied.
  for (; k + 8 <= Count; k += 32) {
    // The plan, as PlanFourVisits makes it: reset 0 where no visit is opaque, else Dest's alpha
    // at the last opaque one (255: its own); blend[v] visit v's alpha where it blends after the
    // last opaque visit; last Dest's alpha in the end (0: its own).
    const __m256i a[4] = {_mm256_loadu_si256(reinterpret_cast<const __m256i*>(Lo + k)),
                          _mm256_loadu_si256(reinterpret_cast<const __m256i*>(Hi + k)),
                          _mm256_loadu_si256(reinterpret_cast<const __m256i*>(Lo + k + 1)),
                          _mm256_loadu_si256(reinterpret_cast<const __m256i*>(Hi + k + 1))};
    __m256i opaque[4];
    __m256i current = zero, resetAlpha = zero;
    for (int v = 0; v < 4; ++v) {
      opaque[v] = _mm256_cmpeq_epi8(a[v], full);
      const __m256i other = _mm256_or_si256(opaque[v], _mm256_cmpeq_epi8(a[v], zero));
      resetAlpha = _mm256_blendv_epi8(resetAlpha, _mm256_or_si256(current, _mm256_cmpeq_epi8(current, zero)),
                                      opaque[v]);
      current = _mm256_blendv_epi8(a[v], current, other);
    }
    _mm256_store_si256(reinterpret_cast<__m256i*>(reset), resetAlpha);
    _mm256_store_si256(reinterpret_cast<__m256i*>(last), current);
    __m256i later = zero;
    int need = 0;
    for (int v = 3; v >= 0; --v) {
      const __m256i b = _mm256_andnot_si256(_mm256_or_si256(later, opaque[v]), a[v]);
      later = _mm256_or_si256(later, opaque[v]);
      _mm256_store_si256(reinterpret_cast<__m256i*>(blend[v]), b);
      need |= (_mm256_movemask_epi8(_mm256_cmpeq_epi8(b, zero)) != -1) << v;
    }
    Ahead(In + k, 4096);
    Ahead(In + k + 16, 4096);
    Ahead(Q + k, 4096);
    Ahead(Q + k + 16, 4096);
    for (int g = 0; g < 32 && k + g + 8 <= Count; g += 8) {
      TNyxFxColor* w8 = W + k + g;
      TNyxFxColor* q8 = Q + k + g;
      const __m256i q = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(q8));
      const __m256i w = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(In + k + g));
      const __m256i colour = _mm256_andnot_si256(alphaMask, q);
      const __m256i hidden = _mm256_cmpeq_epi32(_mm256_and_si256(q, alphaMask), zero);
      const __m256i r0 = _mm256_slli_epi32(Widen(reset + g), 24);
      __m256i r = _mm256_blendv_epi8(_mm256_or_si256(colour, r0), q, _mm256_cmpeq_epi32(r0, alphaMask));
      r = _mm256_blendv_epi8(r, w, _mm256_cmpeq_epi32(r0, zero));
      for (int v = 0; v < 4; ++v) {
        if ((need & (1 << v)) == 0) continue;
        const __m256i b = Widen(blend[v] + g);
        r = BlendSplit(_mm256_or_si256(colour, _mm256_slli_epi32(b, 24)), r,
                       _mm256_or_si256(b, _mm256_slli_epi32(b, 16)));
      }
      const __m256i f = _mm256_slli_epi32(Widen(last + g), 24);
      const __m256i q2 = _mm256_blendv_epi8(_mm256_or_si256(colour, f), q,
                                            _mm256_or_si256(hidden, _mm256_cmpeq_epi32(f, zero)));
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(w8), _mm256_blendv_epi8(r, w, hidden));
      // Dest's lines stay clean where no alpha changes.
      if (_mm256_movemask_epi8(_mm256_cmpeq_epi32(q2, q)) != -1)
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(q8), q2);
      done = k + g + 8;
    }
  }
  return done;
}

}  // namespace nyx

namespace nyx {

NYX_AVX2 int32_t FxScanSlideRecordsAvx2(const TNyxFxSlideCell* In, int32_t Count, int32_t Col0, int32_t Row,
                                        bool AnyShift, uint8_t* Out) noexcept {
  // Sixteen 6-byte records are 48 16-bit lanes, three registers: lane 3 k is record k's alpha,
  // 3 k + 1 its column, 3 k + 2 its row.
  alignas(32) int16_t expected[48], step[48], counts[48];
  for (int l = 0; l < 48; ++l) {
    const int kind = l % 3;
    expected[l] = static_cast<int16_t>(kind == 1 ? Col0 + l / 3 : kind == 2 ? Row : 0);
    step[l] = static_cast<int16_t>(kind == 1 ? 16 : 0);
    counts[l] = static_cast<int16_t>(kind == 0 ? 0 : -1);
  }
  __m256i e0 = _mm256_load_si256(reinterpret_cast<const __m256i*>(expected));
  __m256i e1 = _mm256_load_si256(reinterpret_cast<const __m256i*>(expected + 16));
  __m256i e2 = _mm256_load_si256(reinterpret_cast<const __m256i*>(expected + 32));
  const __m256i d0 = _mm256_load_si256(reinterpret_cast<const __m256i*>(step));
  const __m256i d1 = _mm256_load_si256(reinterpret_cast<const __m256i*>(step + 16));
  const __m256i d2 = _mm256_load_si256(reinterpret_cast<const __m256i*>(step + 32));
  const __m256i m0 = _mm256_load_si256(reinterpret_cast<const __m256i*>(counts));
  const __m256i m1 = _mm256_load_si256(reinterpret_cast<const __m256i*>(counts + 16));
  const __m256i m2 = _mm256_load_si256(reinterpret_cast<const __m256i*>(counts + 32));
  // The alphas' low bytes to bytes 0 .. 15, half of them in each 128-bit half: the three
  // registers' 16-byte halves start at record offsets 0, 2 (plus 4 bytes) and 5 (plus 2 bytes).
  const __m256i s0 = _mm256_setr_epi8(0, 6, 12, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,  //
                                      -1, -1, -1, 2, 8, 14, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1);
  const __m256i s1 = _mm256_setr_epi8(-1, -1, -1, -1, -1, -1, 4, 10, -1, -1, -1, -1, -1, -1, -1, -1,  //
                                      -1, -1, -1, -1, -1, -1, -1, -1, 0, 6, 12, -1, -1, -1, -1, -1);
  const __m256i s2 = _mm256_setr_epi8(-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 2, 8, 14, -1, -1,  //
                                      -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 4, 10);
  int32_t k = 0;
  for (; k + 16 <= Count; k += 16) {
    const auto* p = reinterpret_cast<const __m256i*>(In + k);
    Ahead(p, 4096);
    Ahead(p, 4096 + 64);
    const __m256i r0 = _mm256_loadu_si256(p), r1 = _mm256_loadu_si256(p + 1), r2 = _mm256_loadu_si256(p + 2);
    if (!AnyShift) {
      const __m256i diff = _mm256_or_si256(_mm256_and_si256(_mm256_xor_si256(r0, e0), m0),
                                           _mm256_or_si256(_mm256_and_si256(_mm256_xor_si256(r1, e1), m1),
                                                           _mm256_and_si256(_mm256_xor_si256(r2, e2), m2)));
      if (!_mm256_testz_si256(diff, diff)) break;
      e0 = _mm256_add_epi16(e0, d0);
      e1 = _mm256_add_epi16(e1, d1);
      e2 = _mm256_add_epi16(e2, d2);
    }
    const __m256i a =
        _mm256_or_si256(_mm256_or_si256(_mm256_shuffle_epi8(r0, s0), _mm256_shuffle_epi8(r1, s1)),
                        _mm256_shuffle_epi8(r2, s2));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(Out + k),
                     _mm_or_si128(_mm256_castsi256_si128(a), _mm256_extracti128_si256(a, 1)));
  }
  return k;
}

}  // namespace nyx
