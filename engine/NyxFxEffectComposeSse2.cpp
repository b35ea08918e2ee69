// One row of the fade-kind frame in a single SSE2 pass: the map value (or the pixel's own alpha)
// and the key test go into Dest's alpha, and Dest is laid over the old row with the 16-bit-lane
// blend, the result going into Work and, when asked, into a second target. Used only while the
// blend table holds a lane-formula span, so the integers are those of the table's routines.
#include <emmintrin.h>

#include "engine/NyxFxBitmap.h"
#include "engine/NyxFxEffectCompose.h"

namespace nyx {

namespace {

// The lane formula of one pixel (all four channels weighted by alpha and 256 - alpha).
inline TNyxFxColor LanesPixel(TNyxFxColor Top, TNyxFxColor Bottom) noexcept {
  const uint32_t a = Top >> 24;
  TNyxFxColor r = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    const uint32_t t = (Top >> shift) & 0xFF, b = (Bottom >> shift) & 0xFF;
    r |= ((b * (256 - a) + t * a) >> 8) << shift;
  }
  return r;
}

inline __m128i BlendLanes(__m128i s, __m128i d) noexcept {
  const __m128i zero = _mm_setzero_si128();
  const __m128i sLo = _mm_unpacklo_epi8(s, zero), sHi = _mm_unpackhi_epi8(s, zero);
  const __m128i dLo = _mm_unpacklo_epi8(d, zero), dHi = _mm_unpackhi_epi8(d, zero);
  const __m128i aLo = _mm_shufflehi_epi16(_mm_shufflelo_epi16(sLo, 0xFF), 0xFF);
  const __m128i aHi = _mm_shufflehi_epi16(_mm_shufflelo_epi16(sHi, 0xFF), 0xFF);
  const __m128i rLo =
      _mm_srli_epi16(_mm_add_epi16(_mm_slli_epi16(dLo, 8), _mm_mullo_epi16(_mm_sub_epi16(sLo, dLo), aLo)), 8);
  const __m128i rHi =
      _mm_srli_epi16(_mm_add_epi16(_mm_slli_epi16(dHi, 8), _mm_mullo_epi16(_mm_sub_epi16(sHi, dHi), aHi)), 8);
  return _mm_packus_epi16(rLo, rHi);
}

template <bool WithMap, bool WithTarget>
void MapRow(const TNyxFxColor* Old, TNyxFxColor* Dest, const uint8_t* Alpha, TNyxFxColor* Work,
            TNyxFxColor* Target, int32_t Count) noexcept {
  const __m128i colour = _mm_set1_epi32(0x00FFFFFF);
  const __m128i alphaMask = _mm_set1_epi32(static_cast<int>(0xFF000000u));
  const __m128i key = _mm_set1_epi32(static_cast<int>(kFxKeyColor));
  const __m128i zero = _mm_setzero_si128();
  int32_t i = 0;
  for (; i + 4 <= Count; i += 4) {
    const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(Dest + i));
    const __m128i o = _mm_loadu_si128(reinterpret_cast<const __m128i*>(Old + i));
    const __m128i c = _mm_and_si128(d, colour);
    __m128i a;
    if constexpr (WithMap) {
      int32_t bytes;
      __builtin_memcpy(&bytes, Alpha + i, 4);
      // Each map byte to the top byte of its 32-bit lane.
      const __m128i m = _mm_unpacklo_epi8(zero, _mm_cvtsi32_si128(bytes));
      a = _mm_unpacklo_epi16(zero, m);
    } else {
      a = _mm_and_si128(d, alphaMask);
    }
    a = _mm_andnot_si128(_mm_cmpeq_epi32(c, key), a);
    const __m128i top = _mm_or_si128(c, a);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(Dest + i), top);
    const __m128i opaque = _mm_cmpeq_epi32(a, alphaMask);
    // Branch-free: maps mix 0, 255 and other values unpredictably. The lane formula gives the old
    // pixel exactly at alpha 0; alpha 255 takes the new pixel as it is.
    const __m128i r = _mm_or_si128(_mm_and_si128(opaque, top), _mm_andnot_si128(opaque, BlendLanes(top, o)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(Work + i), r);
    if constexpr (WithTarget) _mm_storeu_si128(reinterpret_cast<__m128i*>(Target + i), r);
  }
  for (; i < Count; ++i) {
    const TNyxFxColor c = Dest[i] & 0x00FFFFFFu;
    const TNyxFxColor a = c == kFxKeyColor ? 0u : WithMap ? TNyxFxColor{Alpha[i]} : Dest[i] >> 24;
    const TNyxFxColor top = c | (a << 24);
    Dest[i] = top;
    const TNyxFxColor r = a == 255 ? top : a == 0 ? Old[i] : LanesPixel(top, Old[i]);
    Work[i] = r;
    if constexpr (WithTarget) Target[i] = r;
  }
}

}  // namespace

void FxMapRowLanes(const TNyxFxColor* Old, TNyxFxColor* Dest, const uint8_t* Alpha, TNyxFxColor* Work,
                   TNyxFxColor* Target, int32_t Count) noexcept {
  if (Count <= 0) return;
  if (Alpha != nullptr) {
    if (Target != nullptr) return MapRow<true, true>(Old, Dest, Alpha, Work, Target, Count);
    return MapRow<true, false>(Old, Dest, Alpha, Work, Target, Count);
  }
  if (Target != nullptr) return MapRow<false, true>(Old, Dest, Alpha, Work, Target, Count);
  MapRow<false, false>(Old, Dest, Alpha, Work, Target, Count);
}

}  // namespace nyx

namespace nyx {

void FxCopyShownSpan(const TNyxFxColor* Src, TNyxFxColor* Dst, int32_t Count) noexcept {
  const __m128i alphaMask = _mm_set1_epi32(static_cast<int>(0xFF000000u));
  const __m128i zero = _mm_setzero_si128();
  int32_t i = 0;
  for (; i + 4 <= Count; i += 4) {
    const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(Src + i));
    const int hidden = _mm_movemask_epi8(_mm_cmpeq_epi32(_mm_and_si128(s, alphaMask), zero));
    if (hidden == 0) {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(Dst + i), s);
    } else if (hidden != 0xFFFF) {
      for (int32_t k = i; k < i + 4; ++k)
        if ((Src[k] >> 24) != 0) Dst[k] = Src[k];
    }
  }
  for (; i < Count; ++i)
    if ((Src[i] >> 24) != 0) Dst[i] = Src[i];
}

}  // namespace nyx
