// One row of the fade-kind frame in a single SSE2 pass: the map value (or the pixel's own alpha)
// and the key test go into Dest's alpha, and Dest is laid over the old row with the 16-bit-lane
// blend, the result going into Work and, when asked, into a second target. Used only while the
// blend table holds a lane-formula span, so the integers are those of the table's routines.
#include <emmintrin.h>

#include <cstring>

#include <algorithm>

#include "engine/NyxFxBitmap.h"
#include "engine/NyxFxBitmapBlend.h"
#include "engine/NyxFxBlendKernels.h"
#include "engine/NyxFxEffectCompose.h"

namespace nyx {

namespace {

template <bool WithMap, bool WithTarget>
void MapPixels(const TNyxFxColor* Old, TNyxFxColor* Dest, const uint8_t* Alpha, TNyxFxColor* Work,
               TNyxFxColor* Target, int32_t From, int32_t To) noexcept {
  for (int32_t i = From; i < To; ++i) {
    const TNyxFxColor c = Dest[i] & 0x00FFFFFFu;
    const TNyxFxColor a = c == kFxKeyColor ? 0u : WithMap ? TNyxFxColor{Alpha[i]} : Dest[i] >> 24;
    const TNyxFxColor top = c | (a << 24);
    Dest[i] = top;
    const TNyxFxColor r = a == 255 ? top : a == 0 ? Old[i] : FxBlendPixelLanes(top, Old[i]);
    Work[i] = r;
    if constexpr (WithTarget) Target[i] = r;
  }
}

// Four pixels: Dest's colour with alpha a (key pixels 0), and that laid over the old pixels.
template <bool WithTarget>
inline void MapFour(const TNyxFxColor* Old, TNyxFxColor* Dest, __m128i a, TNyxFxColor* Work,
                    TNyxFxColor* Target) noexcept {
  const __m128i colour = _mm_set1_epi32(0x00FFFFFF);
  const __m128i key = _mm_set1_epi32(static_cast<int>(kFxKeyColor));
  const __m128i alphaMask = _mm_set1_epi32(static_cast<int>(0xFF000000u));
  const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(Dest));
  const __m128i c = _mm_and_si128(d, colour);
  const __m128i top = _mm_or_si128(c, _mm_andnot_si128(_mm_cmpeq_epi32(c, key), a));
  // Stored only when it changes: a line that keeps its bytes is never written back.
  if (_mm_movemask_epi8(_mm_cmpeq_epi32(d, top)) != 0xFFFF)
    _mm_storeu_si128(reinterpret_cast<__m128i*>(Dest), top);
  // Four opaque pixels are the new ones as they stand: the old row is not read there.
  __m128i r = top;
  if (_mm_movemask_epi8(_mm_cmpeq_epi32(_mm_and_si128(top, alphaMask), alphaMask)) != 0xFFFF)
    r = FxBlendSplitSse2(top, _mm_loadu_si128(reinterpret_cast<const __m128i*>(Old)));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(Work), r);
  if constexpr (WithTarget) _mm_storeu_si128(reinterpret_cast<__m128i*>(Target), r);
}

template <bool WithMap, bool WithTarget>
void MapRow(const TNyxFxColor* Old, TNyxFxColor* Dest, const uint8_t* Alpha, TNyxFxColor* Work,
            TNyxFxColor* Target, int32_t Count) noexcept {
  const __m128i zero = _mm_setzero_si128();
  const __m128i alphaMask = _mm_set1_epi32(static_cast<int>(0xFF000000u));
  int32_t i = 0;
  for (; i + 8 <= Count; i += 8) {
    __m128i a0, a1;
    if constexpr (WithMap) {
      // Eight map bytes, each to the top byte of its pixel's 32-bit lane.
      const __m128i m = _mm_unpacklo_epi8(zero, _mm_loadl_epi64(reinterpret_cast<const __m128i*>(Alpha + i)));
      a0 = _mm_unpacklo_epi16(zero, m);
      a1 = _mm_unpackhi_epi16(zero, m);
    } else {
      a0 = _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(Dest + i)), alphaMask);
      a1 = _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(Dest + i + 4)), alphaMask);
    }
    MapFour<WithTarget>(Old + i, Dest + i, a0, Work + i, WithTarget ? Target + i : nullptr);
    MapFour<WithTarget>(Old + i + 4, Dest + i + 4, a1, Work + i + 4, WithTarget ? Target + i + 4 : nullptr);
  }
  MapPixels<WithMap, WithTarget>(Old, Dest, Alpha, Work, Target, i, Count);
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

void FxCopyShownPair(const TNyxFxColor* Top, const TNyxFxColor* Under, TNyxFxColor* Dst,
                     int32_t Count) noexcept {
  const __m128i alphaMask = _mm_set1_epi32(static_cast<int>(0xFF000000u));
  const __m128i zero = _mm_setzero_si128();
  int32_t i = 0;
  for (; i + 4 <= Count; i += 4) {
    const __m128i t = _mm_loadu_si128(reinterpret_cast<const __m128i*>(Top + i));
    const __m128i tHidden = _mm_cmpeq_epi32(_mm_and_si128(t, alphaMask), zero);
    if (_mm_movemask_epi8(tHidden) == 0) {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(Dst + i), t);
      continue;
    }
    // Where Top is hidden: Under where it is shown, else what Dst holds.
    const __m128i u = _mm_loadu_si128(reinterpret_cast<const __m128i*>(Under + i));
    const __m128i uHidden = _mm_cmpeq_epi32(_mm_and_si128(u, alphaMask), zero);
    const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(Dst + i));
    const __m128i under = _mm_or_si128(_mm_andnot_si128(uHidden, u), _mm_and_si128(uHidden, d));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(Dst + i),
                     _mm_or_si128(_mm_andnot_si128(tHidden, t), _mm_and_si128(tHidden, under)));
  }
  for (; i < Count; ++i) {
    if ((Top[i] >> 24) != 0) {
      Dst[i] = Top[i];
    } else if ((Under[i] >> 24) != 0) {
      Dst[i] = Under[i];
    }
  }
}

namespace {

// The four mask bytes at Mask as 32-bit lanes: all ones where the byte is 0 (not yet written).
inline __m128i Unwritten4(const uint8_t* Mask) noexcept {
  int32_t m;
  std::memcpy(&m, Mask, 4);
  const __m128i bytes = _mm_cvtsi32_si128(m), zero = _mm_setzero_si128();
  return _mm_cmpeq_epi32(_mm_unpacklo_epi16(_mm_unpacklo_epi8(bytes, zero), zero), zero);
}

inline void MarkWritten4(uint8_t* Mask) noexcept {
  std::memset(Mask, 0xFF, 4);
}

}  // namespace

void FxCopyShownSpanOver(const TNyxFxColor* Src, const TNyxFxColor* Old, TNyxFxColor* Dst, uint8_t* Mask,
                         int32_t Count) noexcept {
  const __m128i alphaMask = _mm_set1_epi32(static_cast<int>(0xFF000000u));
  const __m128i zero = _mm_setzero_si128();
  int32_t i = 0;
  // The AVX2 span is installed only after the processor reported AVX2.
  if (FxBlendTable.BlendSpan == FxBlendSpanAvx2) i = FxCopyShownSpanOverAvx2(Src, Old, Dst, Mask, Count);
  for (; i + 4 <= Count; i += 4) {
    const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(Src + i));
    const __m128i hidden = _mm_cmpeq_epi32(_mm_and_si128(s, alphaMask), zero);
    if (_mm_movemask_epi8(hidden) == 0) {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(Dst + i), s);
    } else {
      // Hidden pixels: the old one where nothing was written yet, else what is there.
      const __m128i fresh = Unwritten4(Mask + i);
      const __m128i o = _mm_loadu_si128(reinterpret_cast<const __m128i*>(Old + i));
      const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(Dst + i));
      const __m128i under = _mm_or_si128(_mm_and_si128(fresh, o), _mm_andnot_si128(fresh, d));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(Dst + i),
                       _mm_or_si128(_mm_andnot_si128(hidden, s), _mm_and_si128(hidden, under)));
    }
    MarkWritten4(Mask + i);
  }
  for (; i < Count; ++i) {
    if ((Src[i] >> 24) != 0) {
      Dst[i] = Src[i];
    } else if (Mask[i] == 0) {
      Dst[i] = Old[i];
    }
    Mask[i] = 0xFF;
  }
}

void FxCopyShownPairOver(const TNyxFxColor* Top, const TNyxFxColor* Under, const TNyxFxColor* Old,
                         TNyxFxColor* Dst, uint8_t* Mask, int32_t Count) noexcept {
  const __m128i alphaMask = _mm_set1_epi32(static_cast<int>(0xFF000000u));
  const __m128i zero = _mm_setzero_si128();
  int32_t i = 0;
  // The AVX2 span is installed only after the processor reported AVX2.
  if (FxBlendTable.BlendSpan == FxBlendSpanAvx2)
    i = FxCopyShownPairOverAvx2(Top, Under, Old, Dst, Mask, Count);
  for (; i + 4 <= Count; i += 4) {
    const __m128i t = _mm_loadu_si128(reinterpret_cast<const __m128i*>(Top + i));
    const __m128i tHidden = _mm_cmpeq_epi32(_mm_and_si128(t, alphaMask), zero);
    if (_mm_movemask_epi8(tHidden) == 0) {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(Dst + i), t);
    } else {
      const __m128i u = _mm_loadu_si128(reinterpret_cast<const __m128i*>(Under + i));
      const __m128i uHidden = _mm_cmpeq_epi32(_mm_and_si128(u, alphaMask), zero);
      const __m128i fresh = Unwritten4(Mask + i);
      const __m128i o = _mm_loadu_si128(reinterpret_cast<const __m128i*>(Old + i));
      const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(Dst + i));
      const __m128i base = _mm_or_si128(_mm_and_si128(fresh, o), _mm_andnot_si128(fresh, d));
      const __m128i under = _mm_or_si128(_mm_andnot_si128(uHidden, u), _mm_and_si128(uHidden, base));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(Dst + i),
                       _mm_or_si128(_mm_andnot_si128(tHidden, t), _mm_and_si128(tHidden, under)));
    }
    MarkWritten4(Mask + i);
  }
  for (; i < Count; ++i) {
    if ((Top[i] >> 24) != 0) {
      Dst[i] = Top[i];
    } else if ((Under[i] >> 24) != 0) {
      Dst[i] = Under[i];
    } else if (Mask[i] == 0) {
      Dst[i] = Old[i];
    }
    Mask[i] = 0xFF;
  }
}

void FxBlendSpanOverOld(const TNyxFxColor* Top, const TNyxFxColor* Old, TNyxFxColor* Out,
                        int32_t Count) noexcept {
  const __m128i alphaMask = _mm_set1_epi32(static_cast<int>(0xFF000000u));
  // Out[from, i) waits for its old pixels and the blend: one copy and one span per stretch.
  int32_t from = 0, i = 0;
  const auto finish = [&](int32_t end) {
    if (end <= from) return;
    FxBlendTable.CopySpan(Old + from, Out + from, end - from);
    FxBlendTable.BlendSpan(Top + from, Out + from, end - from);
  };
  for (; i + 8 <= Count; i += 8) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(Top + i));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(Top + i + 4));
    const __m128i opaque = _mm_and_si128(_mm_cmpeq_epi32(_mm_and_si128(a, alphaMask), alphaMask),
                                         _mm_cmpeq_epi32(_mm_and_si128(b, alphaMask), alphaMask));
    if (_mm_movemask_epi8(opaque) != 0xFFFF) continue;
    finish(i);
    // Every span stores an opaque pixel as it is.
    _mm_storeu_si128(reinterpret_cast<__m128i*>(Out + i), a);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(Out + i + 4), b);
    from = i + 8;
  }
  finish(Count);
}

void FxCopyShownOrBase(const TNyxFxColor* Src, const TNyxFxColor* Base, TNyxFxColor* Dst,
                       int32_t Count) noexcept {
  const __m128i alphaMask = _mm_set1_epi32(static_cast<int>(0xFF000000u));
  const __m128i zero = _mm_setzero_si128();
  int32_t i = 0;
  for (; i + 4 <= Count; i += 4) {
    const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(Src + i));
    const __m128i hidden = _mm_cmpeq_epi32(_mm_and_si128(s, alphaMask), zero);
    // Base is read only where a pixel needs it: a row shown whole never fetches its old row.
    if (_mm_movemask_epi8(hidden) == 0) {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(Dst + i), s);
      continue;
    }
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(Base + i));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(Dst + i),
                     _mm_or_si128(_mm_andnot_si128(hidden, s), _mm_and_si128(hidden, b)));
  }
  for (; i < Count; ++i) Dst[i] = (Src[i] >> 24) != 0 ? Src[i] : Base[i];
}

void FxCopyShownAlternate(const TNyxFxColor* Even, const TNyxFxColor* Odd, const TNyxFxColor* Base,
                          TNyxFxColor* Dst, int32_t Count) noexcept {
  const __m128i alphaMask = _mm_set1_epi32(static_cast<int>(0xFF000000u));
  const __m128i zero = _mm_setzero_si128(), even = _mm_setr_epi32(-1, 0, -1, 0);
  int32_t i = 0;
  for (; i + 4 <= Count; i += 4) {
    // Lanes 0 and 2 are even pixels: Even on top there, Odd in lanes 1 and 3.
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(Even + i));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(Odd + i));
    const __m128i t = _mm_or_si128(_mm_and_si128(even, a), _mm_andnot_si128(even, b));
    const __m128i u = _mm_or_si128(_mm_and_si128(even, b), _mm_andnot_si128(even, a));
    const __m128i tHidden = _mm_cmpeq_epi32(_mm_and_si128(t, alphaMask), zero);
    const __m128i uHidden = _mm_cmpeq_epi32(_mm_and_si128(u, alphaMask), zero);
    // Base is read only where both visits are hidden: a row shown whole never fetches its old row.
    const __m128i under =
        _mm_movemask_epi8(_mm_and_si128(tHidden, uHidden)) == 0
            ? u
            : _mm_or_si128(
                  _mm_andnot_si128(uHidden, u),
                  _mm_and_si128(uHidden, _mm_loadu_si128(reinterpret_cast<const __m128i*>(Base + i))));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(Dst + i),
                     _mm_or_si128(_mm_andnot_si128(tHidden, t), _mm_and_si128(tHidden, under)));
  }
  for (; i < Count; ++i) {
    const TNyxFxColor top = (i & 1) == 0 ? Even[i] : Odd[i], under = (i & 1) == 0 ? Odd[i] : Even[i];
    Dst[i] = (top >> 24) != 0 ? top : (under >> 24) != 0 ? under : Base[i];
  }
}

void FxCopyUnwritten(const TNyxFxColor* Old, TNyxFxColor* Dst, const uint8_t* Mask, int32_t Count) noexcept {
  int32_t i = 0;
  // The AVX2 span is installed only after the processor reported AVX2.
  if (FxBlendTable.BlendSpan == FxBlendSpanAvx2) i = FxCopyUnwrittenAvx2(Old, Dst, Mask, Count);
  for (; i + 16 <= Count; i += 16) {
    const __m128i m = _mm_loadu_si128(reinterpret_cast<const __m128i*>(Mask + i));
    const int written = _mm_movemask_epi8(m);
    if (written == 0xFFFF) continue;  // the old pixels are not even read
    if (written == 0) {
      for (int k = 0; k < 16; k += 4)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(Dst + i + k),
                         _mm_loadu_si128(reinterpret_cast<const __m128i*>(Old + i + k)));
      continue;
    }
    for (int k = 0; k < 16; k += 4) {
      const __m128i fresh = Unwritten4(Mask + i + k);
      const __m128i o = _mm_loadu_si128(reinterpret_cast<const __m128i*>(Old + i + k));
      const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(Dst + i + k));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(Dst + i + k),
                       _mm_or_si128(_mm_and_si128(fresh, o), _mm_andnot_si128(fresh, d)));
    }
  }
  for (; i < Count; ++i)
    if (Mask[i] == 0) Dst[i] = Old[i];
}

}  // namespace nyx

namespace nyx {

int32_t FxSlideRunLength(const TNyxFxSlideCell* Cells, int32_t Count, uint8_t Alpha, int32_t Col0,
                         int32_t Row0) noexcept {
  // Sixteen at a time first where the processor has AVX2 (the table holds its span only then);
  // the eight-record blocks below take over where a block of sixteen stopped.
  if (FxBlendTable.BlendSpan == FxBlendSpanAvx2 && Count >= 16) {
    const int32_t done = FxSlideRunLengthAvx2(Cells, Count, Alpha, Col0, Row0);
    if (done > 0) return done + FxSlideRunLength(Cells + done, Count - done, Alpha, Col0 + done, Row0);
  }
  return FxSlideRunLengthSse2(Cells, Count, Alpha, Col0, Row0);
}

int32_t FxSlideRunLengthSse2(const TNyxFxSlideCell* Cells, int32_t Count, uint8_t Alpha, int32_t Col0,
                             int32_t Row0) noexcept {
  // Eight 6-byte records are 24 16-bit lanes, three registers: alpha, column and row lanes at
  // fixed places. Only the low byte of an alpha lane counts.
  const short a = Alpha, r = static_cast<short>(Row0), f = static_cast<short>(0xFFFF);
  int32_t k = 0;
  if (Alpha == 0) {
    const __m128i m0 = _mm_setr_epi16(0xFF, 0, 0, 0xFF, 0, 0, 0xFF, 0);
    const __m128i m1 = _mm_setr_epi16(0, 0xFF, 0, 0, 0xFF, 0, 0, 0xFF);
    const __m128i m2 = _mm_setr_epi16(0, 0, 0xFF, 0, 0, 0xFF, 0, 0);
    for (; k + 8 <= Count; k += 8) {
      const auto* p = reinterpret_cast<const __m128i*>(Cells + k);
      const __m128i any = _mm_or_si128(
          _mm_or_si128(_mm_and_si128(_mm_loadu_si128(p), m0), _mm_and_si128(_mm_loadu_si128(p + 1), m1)),
          _mm_and_si128(_mm_loadu_si128(p + 2), m2));
      if (_mm_movemask_epi8(_mm_cmpeq_epi16(any, _mm_setzero_si128())) != 0xFFFF) break;
    }
    return k;
  }
  // The columns compared stay within 16 bits, so a wrapped lane never matches a record.
  if (Col0 < -32768 || Col0 > 32767 || Row0 < -32768 || Row0 > 32767) return 0;
  const int32_t limit = static_cast<int32_t>(std::min<int64_t>(Count, 32768 - int64_t{Col0}));
  const __m128i m0 = _mm_setr_epi16(0xFF, f, f, 0xFF, f, f, 0xFF, f);
  const __m128i m1 = _mm_setr_epi16(f, 0xFF, f, f, 0xFF, f, f, 0xFF);
  const __m128i m2 = _mm_setr_epi16(f, f, 0xFF, f, f, 0xFF, f, f);
  const short c = static_cast<short>(Col0);
  __m128i e0 = _mm_setr_epi16(a, c, r, a, static_cast<short>(c + 1), r, a, static_cast<short>(c + 2));
  __m128i e1 = _mm_setr_epi16(r, a, static_cast<short>(c + 3), r, a, static_cast<short>(c + 4), r, a);
  __m128i e2 = _mm_setr_epi16(static_cast<short>(c + 5), r, a, static_cast<short>(c + 6), r, a,
                              static_cast<short>(c + 7), r);
  const __m128i d0 = _mm_setr_epi16(0, 8, 0, 0, 8, 0, 0, 8), d1 = _mm_setr_epi16(0, 0, 8, 0, 0, 8, 0, 0);
  const __m128i d2 = _mm_setr_epi16(8, 0, 0, 8, 0, 0, 8, 0);
  for (; k + 8 <= limit; k += 8) {
    const auto* p = reinterpret_cast<const __m128i*>(Cells + k);
    const __m128i eq =
        _mm_and_si128(_mm_and_si128(_mm_cmpeq_epi16(_mm_and_si128(_mm_loadu_si128(p), m0), e0),
                                    _mm_cmpeq_epi16(_mm_and_si128(_mm_loadu_si128(p + 1), m1), e1)),
                      _mm_cmpeq_epi16(_mm_and_si128(_mm_loadu_si128(p + 2), m2), e2));
    if (_mm_movemask_epi8(eq) != 0xFFFF) break;
    e0 = _mm_add_epi16(e0, d0);
    e1 = _mm_add_epi16(e1, d1);
    e2 = _mm_add_epi16(e2, d2);
  }
  return k;
}

}  // namespace nyx
