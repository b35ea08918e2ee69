// The slot engine's per-frame pixel work. Pixel runs go through the blend table; the loops here
// only decide which pixel meets which map value, with explicit range tests up front so the inner
// loops address memory directly.
#include "engine/NyxFxEffectCompose.h"

#include <emmintrin.h>
#include <tmmintrin.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <type_traits>
#include <vector>

#include "base/NyxArith.h"
#include "engine/NyxFxBitmap.h"
#include "engine/NyxFxBitmapBlend.h"
#include "engine/NyxFxBlendKernels.h"

namespace nyx {

namespace {

inline TNyxFxColor* Row(TNyxFxBitmap& Image, int32_t y) noexcept {
  return Image.Bits() + static_cast<int64_t>(y) * Image.Width();
}
inline const TNyxFxColor* Row(const TNyxFxBitmap& Image, int32_t y) noexcept {
  return Image.Bits() + static_cast<int64_t>(y) * Image.Width();
}

inline void SetAlphaByte(TNyxFxColor& Pixel, uint8_t Alpha) noexcept {
  Pixel = (Pixel & 0x00FFFFFFu) | (static_cast<TNyxFxColor>(Alpha) << 24);
}

// MulDiv for a first factor that may not fit 32 bits (very wide rectangles); the same rounding
// (halves away from zero, all operands here are non-negative).
inline int64_t StartFraction(int64_t Offset, int32_t Cells, int32_t Extent) noexcept {
  const int64_t a = Offset * Cells;
  if (a <= std::numeric_limits<int32_t>::max()) return MulDiv(static_cast<int32_t>(a), 65535, Extent);
  const int64_t p = a * 65535;
  return (2 * p + Extent) / (2 * static_cast<int64_t>(Extent));
}

// One pixel per cell (Resolution 1): a straight loop the compiler vectorises (the map and the
// pixels never overlap).
void AlphaRowOnePixelPerCell(TNyxFxColor* __restrict Out, const uint8_t* __restrict Cells,
                             int32_t Count) noexcept {
  for (int32_t i = 0; i < Count; ++i) {
    const TNyxFxColor c = Out[i] & 0x00FFFFFFu;
    const TNyxFxColor keep = 0u - static_cast<TNyxFxColor>(c != kFxKeyColor);  // all ones unless a key pixel
    Out[i] = c | ((static_cast<TNyxFxColor>(Cells[i]) << 24) & keep);
  }
}

// Alpha bytes from consecutive cells, colour bytes kept; vectorised like the loop above.
void AlphaRowFromCells(TNyxFxColor* __restrict Out, const uint8_t* __restrict Cells, int32_t Count) noexcept {
  for (int32_t i = 0; i < Count; ++i)
    Out[i] = (Out[i] & 0x00FFFFFFu) | (static_cast<TNyxFxColor>(Cells[i]) << 24);
}

// The map row that pixel row y reads, -1 below the last tile row. Row y lies in tile row
// y div (S R); inside a tile the 16.16 steps start at 0, so the map row is (offset * dy) shr 16,
// which is what stepping fy by dy from the tile's top gives.
int32_t MapRowOf(int32_t y, int32_t R, int32_t S, int32_t T) noexcept {
  const int32_t tileH = S * R;
  const int32_t ty = y / tileH;
  if (ty >= T) return -1;
  const int64_t dy = (static_cast<int64_t>(R) << 16) / tileH;
  return static_cast<int32_t>((static_cast<int64_t>(y - ty * tileH) * dy) >> 16);
}

// One pixel row of the tiled map into the alpha bytes of DestRow (Width pixels), with the alpha of
// key-coloured pixels cleared in the same pass (the result of the key routine run afterwards).
// MapRow is the row's map row (null below the tiles).
void TiledAlphaRow(TNyxFxColor* DestRow, int32_t Width, const uint8_t* mapRow, int32_t C, int32_t S,
                   int32_t T) noexcept {
  if (mapRow == nullptr) return;
  const int32_t tileW = S * C;
  const int64_t dx = (static_cast<int64_t>(C) << 16) / tileW;
  for (int32_t tx = 0; tx < T; ++tx) {
    const int64_t left = static_cast<int64_t>(tx) * tileW;
    if (left >= Width) break;
    const int32_t count = static_cast<int32_t>(std::min<int64_t>(left + tileW, Width) - left);
    TNyxFxColor* out = DestRow + left;
    if (dx == 65536) {
      AlphaRowOnePixelPerCell(out, mapRow, count);
    } else {
      int64_t fx = 0;
      for (int32_t i = 0; i < count; ++i) {
        const TNyxFxColor c = out[i] & 0x00FFFFFFu;
        out[i] = c | (c == kFxKeyColor ? 0u : static_cast<TNyxFxColor>(mapRow[fx >> 16]) << 24);
        fx += dx;
      }
    }
  }
}

// How many pixels of row y, from the left, the tiles cover (they start at 0 and abut).
int32_t CoveredWidth(int32_t Width, int32_t y, int32_t C, int32_t R, int32_t S, int32_t T) noexcept {
  if (y / (S * R) >= T) return 0;
  return static_cast<int32_t>(std::min<int64_t>(static_cast<int64_t>(S) * C * T, Width));
}

}  // namespace

void WriteMapToAlpha(TNyxFxBitmap& Image, int32_t Left, int32_t Top, int32_t Width, int32_t Height,
                     const uint8_t* Map, int32_t C, int32_t R) noexcept {
  if (C <= 0 || R <= 0 || Width <= 0 || Height <= 0 || Map == nullptr) return;
  if (Image.Empty() || Image.Width() <= 0 || Image.Height() <= 0) return;
  // 64-bit edges: a rectangle near the integer limits must clip, not wrap.
  const int64_t clipLeft = std::max<int64_t>(Left, 0);
  const int64_t clipTop = std::max<int64_t>(Top, 0);
  const int64_t clipRight = std::min<int64_t>(static_cast<int64_t>(Left) + Width, Image.Width());
  const int64_t clipBottom = std::min<int64_t>(static_cast<int64_t>(Top) + Height, Image.Height());
  if (clipLeft >= clipRight || clipTop >= clipBottom) return;
  // The steps are 64-bit: C * 65536 leaves 32 bits once a grid is wider than 32767 cells.
  const int64_t fx0 = StartFraction(clipLeft - Left, C, Width);
  int64_t fy = StartFraction(clipTop - Top, R, Height);
  const int64_t dx = (static_cast<int64_t>(C) << 16) / Width;
  const int64_t dy = (static_cast<int64_t>(R) << 16) / Height;
  for (int64_t py = clipTop; py < clipBottom; ++py) {
    const int64_t mapRow = fy >> 16;
    TNyxFxColor* row = Row(Image, static_cast<int32_t>(py));
    int64_t fx = fx0;
    if (mapRow < R && dx == 65536 && (fx0 & 0xFFFF) == 0) {
      // One pixel per cell: the cells of the row in order, as far as the map reaches.
      const int64_t first = fx0 >> 16;
      const int64_t count = std::min(clipRight - clipLeft, static_cast<int64_t>(C) - first);
      if (count > 0) AlphaRowFromCells(row + clipLeft, Map + mapRow * C + first, static_cast<int32_t>(count));
    } else if (mapRow < R) {
      const uint8_t* cells = Map + mapRow * C;
      for (int64_t px = clipLeft; px < clipRight; ++px) {
        const int64_t cell = fx >> 16;
        if (cell >= C) break;  // only a rounded start could reach past the map; never read beyond it
        SetAlphaByte(row[px], cells[cell]);
        fx += dx;
      }
    }
    fy += dy;
  }
}

namespace {

// The value a map cell gets from its source byte: the byte itself (fade maps), or the threshold
// shifted by the percent and clamped (the bitmap pseudo-effect), which is a saturating add or
// subtract, sixteen bytes at a time.
struct TShift {
  int32_t Shift = 0;  // -255 .. 255
  uint8_t operator()(uint8_t t) const noexcept { return static_cast<uint8_t>(std::clamp(t + Shift, 0, 255)); }
  __m128i operator()(__m128i v) const noexcept {
    return Shift >= 0 ? _mm_adds_epu8(v, _mm_set1_epi8(static_cast<char>(Shift)))
                      : _mm_subs_epu8(v, _mm_set1_epi8(static_cast<char>(-Shift)));
  }
};

// The byte itself (fade maps).
struct TSame {
  uint8_t operator()(uint8_t v) const noexcept { return v; }
  __m128i operator()(__m128i v) const noexcept { return v; }
};

inline int32_t ShiftOf(const TShift& Value) noexcept {
  return Value.Shift;
}
inline int32_t ShiftOf(const TSame&) noexcept {
  return 0;
}

// Rows r[0..15] of a 16 x 16 byte block into its columns: r[j] becomes the bytes r0[j] .. r15[j].
inline void Transpose16(__m128i r[16]) noexcept {
  __m128i a[16], b[16], c[16];
  for (int i = 0; i < 8; ++i) {
    a[2 * i] = _mm_unpacklo_epi8(r[2 * i], r[2 * i + 1]);
    a[2 * i + 1] = _mm_unpackhi_epi8(r[2 * i], r[2 * i + 1]);
  }
  for (int g = 0; g < 4; ++g) {
    b[4 * g + 0] = _mm_unpacklo_epi16(a[4 * g + 0], a[4 * g + 2]);
    b[4 * g + 1] = _mm_unpackhi_epi16(a[4 * g + 0], a[4 * g + 2]);
    b[4 * g + 2] = _mm_unpacklo_epi16(a[4 * g + 1], a[4 * g + 3]);
    b[4 * g + 3] = _mm_unpackhi_epi16(a[4 * g + 1], a[4 * g + 3]);
  }
  for (int h = 0; h < 2; ++h)
    for (int q = 0; q < 4; ++q) {
      c[8 * h + 2 * q] = _mm_unpacklo_epi32(b[8 * h + q], b[8 * h + 4 + q]);
      c[8 * h + 2 * q + 1] = _mm_unpackhi_epi32(b[8 * h + q], b[8 * h + 4 + q]);
    }
  for (int m = 0; m < 8; ++m) {
    r[2 * m] = _mm_unpacklo_epi64(c[m], c[8 + m]);
    r[2 * m + 1] = _mm_unpackhi_epi64(c[m], c[8 + m]);
  }
}

// The sixteen bytes in reverse order.
inline __m128i Reverse16(__m128i v) noexcept {
  v = _mm_shuffle_epi32(v, 0x1B);
  v = _mm_shufflehi_epi16(_mm_shufflelo_epi16(v, 0xB1), 0xB1);
  return _mm_or_si128(_mm_slli_epi16(v, 8), _mm_srli_epi16(v, 8));
}

// Map[y C + x] = Value(Aux[sx R + sy]) for the quarter turns, where sx is x or C - 1 - x and sy is y
// or R - 1 - y: Map is Aux transposed (Aux has C rows of R bytes), turned by 16 x 16 blocks in
// registers; the edge strips that do not fill a block go cell by cell. Only the map rows Y0 to
// Y1 - 1 are made, row y at Out + (y - Y0) C. Four blocks one above the other are turned from
// the same 16 source rows in a row, so each source line is read from memory once, and the
// source rows are visited in ascending order (what the processor fetches ahead best).
template <bool FlipX, bool FlipY, class TValue>
void TurnQuarter(const uint8_t* Aux, uint8_t* Out, int32_t C, int32_t R, int32_t Y0, int32_t Y1,
                 TValue Value) noexcept {
  const auto cell = [&](int32_t x, int32_t y) {
    Out[static_cast<int64_t>(y - Y0) * C + x] =
        Value(Aux[static_cast<int64_t>(FlipX ? C - 1 - x : x) * R + (FlipY ? R - 1 - y : y)]);
  };
  const int32_t fullX = C / 16 * 16;
  int32_t y0 = Y0;
  if (FxBlendTable.BlendSpan == FxBlendSpanAvx2 && fullX > 0) {
    // Pairs of block rows with AVX2, in the same order; their edge strip cell by cell.
    y0 = FxTurnQuarterBlocksAvx2(Aux, Out, C, R, Y0, Y1, FlipX, FlipY, ShiftOf(Value));
    for (int32_t y = Y0; y < y0; ++y)
      for (int32_t x = fullX; x < C; ++x) cell(x, y);
  }
  while (y0 + 16 <= Y1) {
    const int32_t blocks = std::min<int32_t>(4, (Y1 - y0) / 16);
    const int32_t y1 = y0 + 16 * blocks;
    // Flipped, the strip beyond the last whole block comes first and the blocks from the right.
    if constexpr (FlipX)
      for (int32_t y = y0; y < y1; ++y)
        for (int32_t x = C - 1; x >= fullX; --x) cell(x, y);
    for (int32_t b = 0; b < fullX; b += 16) {
      const int32_t x0 = FlipX ? fullX - 16 - b : b;
      for (int32_t q = 0; q < blocks; ++q) {
        const int32_t yb = y0 + 16 * q;
        // Aux columns c0 .. c0 + 15 hold map rows yb .. yb + 15 (in reverse order when flipped).
        const int32_t c0 = FlipY ? R - 16 - yb : yb;
        __m128i r[16];
        for (int k = 0; k < 16; ++k) {
          const int64_t sx = FlipX ? C - 1 - (x0 + k) : x0 + k;
          r[k] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(Aux + sx * R + c0));
        }
        Transpose16(r);
        for (int j = 0; j < 16; ++j) {
          const int64_t y = FlipY ? yb + 15 - j : yb + j;
          _mm_storeu_si128(reinterpret_cast<__m128i*>(Out + (y - Y0) * C + x0), Value(r[j]));
        }
      }
    }
    if constexpr (!FlipX)
      for (int32_t y = y0; y < y1; ++y)
        for (int32_t x = fullX; x < C; ++x) cell(x, y);
    y0 = y1;
  }
  for (int32_t y = y0; y < Y1; ++y)
    for (int32_t x = 0; x < C; ++x) cell(FlipX ? C - 1 - x : x, y);
}

// Map[y C + x] = Value(Aux[(R - 1 - y) C + (C - 1 - x)]): rows and bytes reversed; rows Y0 to
// Y1 - 1 as above.
template <class TValue>
void TurnHalf(const uint8_t* Aux, uint8_t* Out, int32_t C, int32_t R, int32_t Y0, int32_t Y1,
              TValue Value) noexcept {
  const bool avx2 = FxBlendTable.BlendSpan == FxBlendSpanAvx2;
  for (int32_t y = Y0; y < Y1; ++y) {
    uint8_t* out = Out + static_cast<int64_t>(y - Y0) * C;
    const uint8_t* in = Aux + static_cast<int64_t>(R - 1 - y) * C;
    int32_t x = avx2 ? FxReverseBytesAvx2(in + C, out, C, ShiftOf(Value)) : 0;
    for (; x + 16 <= C; x += 16) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + C - 16 - x));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), Value(Reverse16(v)));
    }
    for (; x < C; ++x) out[x] = Value(in[C - 1 - x]);
  }
}

// Rows Y0 to Y1 - 1 of the unturned map through Value.
template <class TValue>
void TurnNone(const uint8_t* Aux, uint8_t* Out, int32_t C, int32_t Y0, int32_t Y1, TValue Value) noexcept {
  const uint8_t* in = Aux + static_cast<int64_t>(Y0) * C;
  const int64_t n = static_cast<int64_t>(Y1 - Y0) * C;
  int64_t k = 0;
  for (; k + 16 <= n; k += 16)
    _mm_storeu_si128(reinterpret_cast<__m128i*>(Out + k),
                     Value(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in + k))));
  for (; k < n; ++k) Out[k] = Value(in[k]);
}

}  // namespace

void FxTurnFadeMap(const uint8_t* Aux, uint8_t* Map, int32_t C, int32_t R, TNyxFxRotation Rotation) noexcept {
  switch (Rotation) {
    case krNone:
      std::copy(Aux, Aux + static_cast<int64_t>(C) * R, Map);
      return;
    case krRotate90:
      return TurnQuarter<false, true>(Aux, Map, C, R, 0, R, TSame{});
    case krRotate180:
      return TurnHalf(Aux, Map, C, R, 0, R, TSame{});
    case krRotate270:
      return TurnQuarter<true, false>(Aux, Map, C, R, 0, R, TSame{});
  }
}

void FxThresholdToMap(const uint8_t* Thresholds, uint8_t* Map, int32_t C, int32_t R, TNyxFxRotation Rotation,
                      uint8_t Percent) noexcept {
  // Every threshold takes the same shift, clamped to 0 .. 255.
  const TShift shifted{MulDiv(510, Percent, 100) - 255};
  switch (Rotation) {
    case krNone:
      return TurnNone(Thresholds, Map, C, 0, R, shifted);
    case krRotate90:
      return TurnQuarter<false, false>(Thresholds, Map, C, R, 0, R, shifted);
    case krRotate180:
      return TurnHalf(Thresholds, Map, C, R, 0, R, shifted);
    case krRotate270:
      return TurnQuarter<false, true>(Thresholds, Map, C, R, 0, R, shifted);
  }
}

void FxTurnThresholds(const uint8_t* Thresholds, uint8_t* Out, int32_t C, int32_t R,
                      TNyxFxRotation Rotation) noexcept {
  switch (Rotation) {
    case krNone:
      return TurnNone(Thresholds, Out, C, 0, R, TSame{});
    case krRotate90:
      return TurnQuarter<false, false>(Thresholds, Out, C, R, 0, R, TSame{});
    case krRotate180:
      return TurnHalf(Thresholds, Out, C, R, 0, R, TSame{});
    case krRotate270:
      return TurnQuarter<false, true>(Thresholds, Out, C, R, 0, R, TSame{});
  }
}

namespace {

// Map rows Y0 to Y1 - 1 of the map M stands for into Out, row y at Out + (y - Y0) C.
void TurnMapRows(const TNyxFxTurnedMap& M, uint8_t* Out, int32_t C, int32_t R, int32_t Y0,
                 int32_t Y1) noexcept {
  if (M.Threshold) {
    const TShift shifted{MulDiv(510, M.Percent, 100) - 255};
    switch (M.Rotation) {
      case krNone:
        return TurnNone(M.Cells, Out, C, Y0, Y1, shifted);
      case krRotate90:
        return TurnQuarter<false, false>(M.Cells, Out, C, R, Y0, Y1, shifted);
      case krRotate180:
        return TurnHalf(M.Cells, Out, C, R, Y0, Y1, shifted);
      case krRotate270:
        return TurnQuarter<false, true>(M.Cells, Out, C, R, Y0, Y1, shifted);
    }
    return;
  }
  switch (M.Rotation) {
    case krNone:
      return TurnNone(M.Cells, Out, C, Y0, Y1, TSame{});
    case krRotate90:
      return TurnQuarter<false, true>(M.Cells, Out, C, R, Y0, Y1, TSame{});
    case krRotate180:
      return TurnHalf(M.Cells, Out, C, R, Y0, Y1, TSame{});
    case krRotate270:
      return TurnQuarter<true, false>(M.Cells, Out, C, R, Y0, Y1, TSame{});
  }
}

// Whether the Count bytes from P on all hold P[0].
bool OneValue(const uint8_t* P, int32_t Count) noexcept {
  const __m128i v = _mm_set1_epi8(static_cast<char>(P[0]));
  const auto same = [&](int32_t i) {
    return _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(P + i)), v);
  };
  int32_t i = 0;
  for (; i + 64 <= Count; i += 64)
    if (_mm_movemask_epi8(_mm_and_si128(_mm_and_si128(same(i), same(i + 16)),
                                        _mm_and_si128(same(i + 32), same(i + 48)))) != 0xFFFF)
      return false;
  for (; i + 16 <= Count; i += 16)
    if (_mm_movemask_epi8(same(i)) != 0xFFFF) return false;
  for (; i < Count; ++i)
    if (P[i] != P[0]) return false;
  return true;
}

// Whether every one of the Rows rows of Width bytes from Cells on holds one value (its own).
bool RowsOfOneValue(const uint8_t* Cells, int32_t Width, int32_t Rows) noexcept {
  for (int32_t r = 0; r < Rows; ++r)
    if (!OneValue(Cells + static_cast<int64_t>(r) * Width, Width)) return false;
  return true;
}

}  // namespace

bool FxTurnedMapShortcut(const TNyxFxTurnedMap& M, uint8_t* Map, int32_t C, int32_t R,
                         TNyxFxMapRows& Rows) noexcept {
  // A straight wipe across the turned grid fills whole cell rows, and Fade fills everything with
  // one value: their turned maps need not be turned cell by cell.
  const bool quarter = M.Rotation == krRotate90 || M.Rotation == krRotate270;
  if (quarter && RowsOfOneValue(M.Cells, R, C)) {
    // Map column x is one cell row (the last one first for fade maps turned by 270), one value
    // all down: every map row is the same.
    const TShift value{M.Threshold ? MulDiv(510, M.Percent, 100) - 255 : 0};
    const bool fromRight = !M.Threshold && M.Rotation == krRotate270;
    for (int32_t x = 0; x < C; ++x)
      Map[x] = value(M.Cells[static_cast<int64_t>(fromRight ? C - 1 - x : x) * R]);
    Rows = {Map, 0};
    return true;
  }
  // Reversing a row of one value leaves it as it is.
  if (M.Rotation == krRotate180 && !M.Threshold && RowsOfOneValue(M.Cells, C, R)) {
    Rows = {M.Cells + static_cast<int64_t>(R - 1) * C, -static_cast<int64_t>(C)};
    return true;
  }
  return false;
}

TNyxFxMapRows FxMakeTurnedMap(const TNyxFxTurnedMap& M, uint8_t* Map, int32_t C, int32_t R) noexcept {
  TNyxFxMapRows rows;
  if (FxTurnedMapShortcut(M, Map, C, R, rows)) return rows;
  TurnMapRows(M, Map, C, R, 0, R);
  return {Map, C};
}

bool TNyxFxSharedTurn::TurnOne() noexcept {
  const int32_t k = Next.fetch_add(1, std::memory_order_relaxed);
  if (k >= Blocks()) return false;
  const int32_t y0 = k * kFxTurnRows, y1 = std::min(y0 + kFxTurnRows, R);
  TurnMapRows(*Turned, Map + static_cast<int64_t>(y0) * C, C, R, y0, y1);
  Done[k].store(1, std::memory_order_release);
  return true;
}

// Whether clearing the key alpha would change a pixel of the row: a key-coloured pixel whose
// alpha is not 0 yet. From the second tick on a row usually has none, and one left unwritten
// stays clean in the cache instead of going back to memory every tick.
bool FxRowHasKeyAlpha(const TNyxFxColor* Row, int32_t Count) noexcept {
  // The AVX2 span is installed only after the processor reported AVX2.
  if (FxBlendTable.BlendSpan == FxBlendSpanAvx2) return FxRowHasKeyAlphaAvx2(Row, Count, kFxKeyColor);
  constexpr TNyxFxColor kColorMask = 0x00FFFFFFu;
  const __m128i mask = _mm_set1_epi32(static_cast<int>(kColorMask));
  const __m128i key = _mm_set1_epi32(static_cast<int>(kFxKeyColor & kColorMask));
  int32_t i = 0;
  __m128i hit = _mm_setzero_si128();
  for (; i + 4 <= Count; i += 4) {
    const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(Row + i));
    // Key-coloured and not exactly the key with alpha 0.
    hit = _mm_or_si128(
        hit, _mm_andnot_si128(_mm_cmpeq_epi32(d, key), _mm_cmpeq_epi32(_mm_and_si128(d, mask), key)));
  }
  if (_mm_movemask_epi8(hit) != 0) return true;
  for (; i < Count; ++i)
    if ((Row[i] & kColorMask) == (kFxKeyColor & kColorMask) && Row[i] != (kFxKeyColor & kColorMask))
      return true;
  return false;
}

void FxClearKeyAlphaImage(TNyxFxBitmap& Image) noexcept {
  if (Image.Empty()) return;
  // Row by row keeps every count within the routine's 32-bit range whatever the image size; a
  // row whose clearing would change nothing is not written.
  for (int32_t y = 0; y < Image.Height(); ++y)
    if (FxRowHasKeyAlpha(Row(Image, y), Image.Width()))
      FxBlendTable.ClearKeyAlpha(Row(Image, y), Image.Width(), kFxKeyColor);
}

namespace {

// The blend table's span follows the lane formula (the SSE2 and AVX2 levels and their portable
// form): the fused row routine then gives its integers exactly.
bool LaneSpanInstalled() noexcept {
  const TFxSpanProc span = FxBlendTable.BlendSpan;
  return span == FxBlendSpanSse2 || span == FxBlendSpanAvx2 || span == FxBlendSpanLanes;
}

// Work columns [First, End) of row y that Target receives, with the address of column First's
// pixel there; an empty range when the row misses Target.
struct TTargetRow {
  TNyxFxColor* Bits = nullptr;
  int32_t First = 0, End = 0;
};

TTargetRow TargetRowOf(const TNyxFxFrameTarget* Target, int32_t y, int32_t Width) noexcept {
  TTargetRow t;
  if (Target == nullptr || Target->Bits == nullptr) return t;
  const int64_t ty = int64_t{y} + Target->Y;
  if (ty < 0 || ty >= Target->Height) return t;
  const int64_t first = std::max<int64_t>(0, -int64_t{Target->X});
  const int64_t end = std::min<int64_t>(Width, int64_t{Target->Width} - Target->X);
  if (first >= end) return t;
  t.Bits = Target->Bits + ty * Target->Width + (first + Target->X);
  t.First = static_cast<int32_t>(first);
  t.End = static_cast<int32_t>(end);
  return t;
}

// Row y of Work (Width pixels at WorkRow) into the target where it lands there.
void ShowTargetRow(const TNyxFxFrameTarget* Target, const TNyxFxColor* WorkRow, int32_t y,
                   int32_t Width) noexcept {
  const TTargetRow t = TargetRowOf(Target, y, Width);
  if (t.Bits != nullptr) FxBlendTable.CopySpan(WorkRow + t.First, t.Bits, t.End - t.First);
}

// Columns [a, b) of one row through the lane routine, Alpha[0] belonging to column a (or null),
// the part inside the target's range written there too.
using TMapRowProc = void (*)(const TNyxFxColor* Old, TNyxFxColor* Dest, const uint8_t* Alpha,
                             TNyxFxColor* Work, TNyxFxColor* Target, int32_t Count) noexcept;

void EmitLanes(TMapRowProc rowProc, const TNyxFxColor* Old, TNyxFxColor* Dest, TNyxFxColor* Work,
               const TTargetRow& t, int32_t a, int32_t b, const uint8_t* Alpha) noexcept {
  auto run = [&](int32_t from, int32_t to, bool toTarget) {
    if (from >= to) return;
    rowProc(Old + from, Dest + from, Alpha != nullptr ? Alpha + (from - a) : nullptr, Work + from,
            toTarget ? t.Bits + (from - t.First) : nullptr, to - from);
  };
  if (t.Bits == nullptr) return run(a, b, false);
  run(a, std::min(b, t.First), false);
  run(std::max(a, t.First), std::min(b, t.End), true);
  run(std::max(a, t.End), b, false);
}

// One row of the fused pass at the lane level (images of one size, distinct memory): the tiled
// map row (null below the tiles), stepped in 16.16 from each tile's left edge as in the alpha row
// above, feeds the row routine directly when a pixel is a cell, else through a small buffer of
// scaled values.
void LaneMapRow(TMapRowProc rowProc, const TNyxFxColor* Old, TNyxFxColor* Dest, TNyxFxColor* Work,
                const TTargetRow& t, int32_t Width, const uint8_t* mapRow, int32_t C, int32_t S,
                int32_t T) noexcept {
  const int32_t tileW = S * C;
  int32_t covered = 0;
  if (mapRow != nullptr) {
    const int64_t dx = (static_cast<int64_t>(C) << 16) / tileW;
    for (int32_t tx = 0; tx < T; ++tx) {
      const int64_t left = static_cast<int64_t>(tx) * tileW;
      if (left >= Width) break;
      const int32_t l = static_cast<int32_t>(left);
      const int32_t count = static_cast<int32_t>(std::min<int64_t>(left + tileW, Width) - left);
      if (dx == 65536) {
        EmitLanes(rowProc, Old, Dest, Work, t, l, l + count, mapRow);
      } else {
        constexpr int32_t kChunk = 1024;
        uint8_t values[kChunk];
        for (int32_t k0 = 0; k0 < count; k0 += kChunk) {
          const int32_t n = std::min(kChunk, count - k0);
          for (int32_t k = 0; k < n; ++k) values[k] = mapRow[(static_cast<int64_t>(k0 + k) * dx) >> 16];
          EmitLanes(rowProc, Old, Dest, Work, t, l + k0, l + k0 + n, values);
        }
      }
      covered = l + count;
    }
  }
  // Pixels no tile reaches keep their alpha, key pixels aside.
  if (covered < Width) EmitLanes(rowProc, Old, Dest, Work, t, covered, Width, nullptr);
}

// The rows of the map a frame is composed with: the map itself, or the rows of a turned map
// made a block at a time into a small buffer right before the pixel rows that read them (the
// whole turned map is never written).
class TMapRows {
 public:
  TMapRows(TNyxFxMapRows Map, int32_t C) noexcept : FMap(Map.Row0), FStride(Map.Stride), FC(C) {}
  TMapRows(const TNyxFxTurnedMap& Turned, uint8_t* Scratch, int32_t C, int32_t R) noexcept
      : FTurned(&Turned), FScratch(Scratch), FC(C), FR(R) {}

  // Map row m (0 <= m < R), or null for -1.
  const uint8_t* Row(int32_t m) noexcept {
    if (m < 0) return nullptr;
    if (FTurned == nullptr) return FMap + m * FStride;
    if (m < FFirst || m >= FEnd) {
      FFirst = m / kFxTurnRows * kFxTurnRows;
      FEnd = std::min(FFirst + kFxTurnRows, FR);
      TurnMapRows(*FTurned, FScratch, FC, FR, FFirst, FEnd);
    }
    return FScratch + static_cast<int64_t>(m - FFirst) * FC;
  }

  // Map row m when it is there without being made, else null.
  const uint8_t* Ready(int32_t m) const noexcept {
    if (m < 0) return nullptr;
    if (FTurned == nullptr) return FMap + m * FStride;
    return m >= FFirst && m < FEnd ? FScratch + static_cast<int64_t>(m - FFirst) * FC : nullptr;
  }

 private:
  const uint8_t* FMap = nullptr;
  int64_t FStride = 0;
  const TNyxFxTurnedMap* FTurned = nullptr;
  uint8_t* FScratch = nullptr;
  int32_t FC = 0, FR = 0;
  int32_t FFirst = 0, FEnd = 0;  // the map rows in the buffer
};

// Whether the first sixteen cells of a map row (all of them when fewer) are 255.
bool StartsOpaque(const uint8_t* MapRow, int32_t C) noexcept {
  if (C < 16) return std::all_of(MapRow, MapRow + C, [](uint8_t v) { return v == 255; });
  const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(MapRow));
  return _mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8(-1))) == 0xFFFF;
}

template <class TRows>
void ComposeMapRows(const TNyxFxBitmap& Source, TNyxFxBitmap& Work, TNyxFxBitmap& Dest, TRows& Map, int32_t C,
                    int32_t R, int32_t S, int32_t T, int32_t FirstRow, int32_t EndRow,
                    const TNyxFxFrameTarget* Target) noexcept {
  const TNyxFxBlendTable& table = FxBlendTable;
  // Source onto Work at (0, 0) by Source's own mode, as its image draw would do it.
  auto oldRow = table.CopySpan;
  if (Source.AlphaBlend()) {
    oldRow = table.BlendSpan;
  } else if (Source.Transparent()) {
    oldRow = table.KeySpan;
  }
  const bool sameSize = !Source.Empty() && !Work.Empty() && !Dest.Empty() && Source.Width() == Work.Width() &&
                        Dest.Width() == Work.Width() && Source.Height() == Work.Height() &&
                        Dest.Height() == Work.Height();
  if (sameSize && Dest.Bits() != Work.Bits() && Dest.Bits() != Source.Bits() && LaneSpanInstalled()) {
    // The AVX2 span is installed only after the processor reported AVX2.
    const TMapRowProc rowProc = table.BlendSpan == FxBlendSpanAvx2 ? FxMapRowLanesAvx2 : FxMapRowLanes;
    const int32_t w = Work.Width();
    const int32_t rows = std::min(Work.Height(), EndRow);
    for (int32_t y = std::max(FirstRow, 0); y < rows; ++y) {
      TNyxFxColor* work = Row(Work, y);
      const TNyxFxColor* old = Row(Source, y);
      if (oldRow != table.CopySpan) {
        oldRow(old, work, w);
        old = work;
      }
      LaneMapRow(rowProc, old, Row(Dest, y), work, TargetRowOf(Target, y, w), w,
                 Map.Row(MapRowOf(y, R, S, T)), C, S, T);
      // Where the next row starts with pixels that are not opaque, its first old lines are asked
      // for now: a row whose old pixels are read only up to a wipe's edge ends the processor's
      // own fetching ahead there.
      if (y + 1 < rows && oldRow == table.CopySpan) {
        const uint8_t* next = Map.Ready(MapRowOf(y + 1, R, S, T));
        if (next == nullptr || !StartsOpaque(next, C))
          for (int32_t k = 0; k < 64 && k < w; k += 16)
            _mm_prefetch(reinterpret_cast<const char*>(Row(Source, y + 1) + k), _MM_HINT_T0);
      }
    }
    if (Target != nullptr) _mm_sfence();  // the target rows streamed, before whatever reads them
    LeaveMMX();
    if (!Dest.AlphaBlend()) Dest.SetAlphaBlend(true);  // bands on other threads only read it
    return;
  }
  const int32_t copyW = Source.Empty() ? 0 : std::min(Source.Width(), Work.Width());
  const int32_t copyH = Source.Empty() ? 0 : std::min(Source.Height(), Work.Height());
  const int32_t blendW = Dest.Empty() ? 0 : std::min(Dest.Width(), Work.Width());
  const int32_t destH = Dest.Empty() ? 0 : Dest.Height();
  const int32_t shownH = Target != nullptr && !Work.Empty() ? Work.Height() : 0;
  const int32_t rows = std::min(std::max({copyH, destH, shownH}), EndRow);
  for (int32_t y = std::max(FirstRow, 0); y < rows; ++y) {
    if (y < copyH) oldRow(Row(Source, y), Row(Work, y), copyW);
    if (y < destH) {
      TNyxFxColor* d = Row(Dest, y);
      TiledAlphaRow(d, Dest.Width(), Map.Row(MapRowOf(y, R, S, T)), C, S, T);
      // Pixels no tile reaches (a Dest larger than the grid) still lose a key alpha.
      const int32_t covered = CoveredWidth(Dest.Width(), y, C, R, S, T);
      if (covered < Dest.Width()) table.ClearKeyAlpha(d + covered, Dest.Width() - covered, kFxKeyColor);
      if (y < Work.Height()) table.BlendSpan(d, Row(Work, y), blendW);
    }
    if (!Work.Empty() && y < Work.Height()) ShowTargetRow(Target, Row(Work, y), y, Work.Width());
  }
  LeaveMMX();
  if (!Dest.AlphaBlend()) Dest.SetAlphaBlend(true);
}

}  // namespace

void FxComposeMapRows(const TNyxFxBitmap& Source, TNyxFxBitmap& Work, TNyxFxBitmap& Dest, const uint8_t* Map,
                      int32_t C, int32_t R, int32_t S, int32_t T, int32_t FirstRow, int32_t EndRow,
                      const TNyxFxFrameTarget* Target) noexcept {
  FxComposeMapRows(Source, Work, Dest, TNyxFxMapRows{Map, C}, C, R, S, T, FirstRow, EndRow, Target);
}

void FxComposeMapRows(const TNyxFxBitmap& Source, TNyxFxBitmap& Work, TNyxFxBitmap& Dest, TNyxFxMapRows Map,
                      int32_t C, int32_t R, int32_t S, int32_t T, int32_t FirstRow, int32_t EndRow,
                      const TNyxFxFrameTarget* Target) noexcept {
  TMapRows rows(Map, C);
  ComposeMapRows(Source, Work, Dest, rows, C, R, S, T, FirstRow, EndRow, Target);
}

void FxComposeTurnedMapRows(const TNyxFxBitmap& Source, TNyxFxBitmap& Work, TNyxFxBitmap& Dest,
                            const TNyxFxTurnedMap& Map, uint8_t* Scratch, int32_t C, int32_t R, int32_t S,
                            int32_t T, int32_t FirstRow, int32_t EndRow,
                            const TNyxFxFrameTarget* Target) noexcept {
  TMapRows rows(Map, Scratch, C, R);
  ComposeMapRows(Source, Work, Dest, rows, C, R, S, T, FirstRow, EndRow, Target);
}

bool FxFadeRunsHold(const TNyxFxFadeRun* Runs, const int32_t* Starts, int32_t Rows, int32_t Width) noexcept {
  for (int32_t k = 0; k < Rows; ++k) {
    const int32_t first = Starts[k], end = Starts[k + 1];
    if (end <= first) return false;
    int32_t at = 0;
    for (int32_t j = first; j < end; ++j) {
      if (Runs[j].End <= at) return false;
      at = Runs[j].End;
    }
    if (at != Width) return false;
  }
  return true;
}

namespace {

// Where a run of a cell row ends: map row column Lane holds Before up to that cell and After from
// it on.
struct TRunEnd {
  int32_t Lane;
  uint8_t Before, After;
};

constexpr int64_t Align64(int64_t n) noexcept {
  return (n + 63) / 64 * 64;
}

// The scratch of a quarter-turned frame from runs: this head, the map row (C bytes and room for
// the row routines' reads), the run ends' bucket bounds by procedure column (R + 2) and the run
// ends, bucket e holding the ends at column e.
struct TRunScratch {
  int32_t C = 0, R = 0;
  int32_t At = 0;  // the procedure column the map row holds
  bool FlipY = false;
  uint8_t* Row() noexcept { return reinterpret_cast<uint8_t*>(this) + 64; }
  int32_t* Bounds() noexcept { return reinterpret_cast<int32_t*>(Row() + Align64(int64_t{C} + 64)); }
  TRunEnd* Ends() noexcept {
    return reinterpret_cast<TRunEnd*>(reinterpret_cast<uint8_t*>(Bounds()) + Align64((int64_t{R} + 2) * 4));
  }
};
static_assert(sizeof(TRunScratch) <= 64);

// The map rows of a quarter-turned frame from its runs: map row m is procedure column R - 1 - m
// (a quarter turn to the right) or m, whose cells the row holds one per cell row; moving one
// column on changes only the cells whose run ends between the two.
class TRunMapRows {
 public:
  explicit TRunMapRows(TRunScratch& Scratch) noexcept
      : FS(Scratch), FRow(Scratch.Row()), FBounds(Scratch.Bounds()), FEnds(Scratch.Ends()) {}

  const uint8_t* Row(int32_t m) noexcept {
    if (m < 0) return nullptr;
    const int32_t to = FS.FlipY ? FS.R - 1 - m : m;
    int32_t at = FS.At;
    while (at < to) {
      ++at;
      for (int32_t k = FBounds[at], e = FBounds[at + 1]; k < e; ++k) FRow[FEnds[k].Lane] = FEnds[k].After;
    }
    while (at > to) {
      for (int32_t k = FBounds[at], e = FBounds[at + 1]; k < e; ++k) FRow[FEnds[k].Lane] = FEnds[k].Before;
      --at;
    }
    FS.At = at;
    return FRow;
  }

  const uint8_t* Ready(int32_t m) const noexcept {
    if (m < 0) return nullptr;
    return (FS.FlipY ? FS.R - 1 - m : m) == FS.At ? FRow : nullptr;
  }

 private:
  TRunScratch& FS;
  uint8_t* FRow;
  const int32_t* FBounds;
  const TRunEnd* FEnds;
};

}  // namespace

int64_t FxTurnedRunsScratch(int32_t C, int32_t R, int64_t Count) noexcept {
  return 64 + Align64(int64_t{C} + 64) + Align64((int64_t{R} + 2) * 4) +
         std::max<int64_t>(Count, 0) * int64_t{sizeof(TRunEnd)};
}

void FxPrepareTurnedRuns(const TNyxFxTurnedRuns& Map, void* Scratch, int32_t C, int32_t R) noexcept {
  auto& s = *::new (Scratch) TRunScratch;
  s.C = C;
  s.R = R;
  // A quarter turn to the right takes map column x from cell row x and map row y from procedure
  // column R - 1 - y; to the left from cell row C - 1 - x and column y.
  const bool flipX = Map.Rotation == krRotate270;
  s.FlipY = !flipX;
  s.At = s.FlipY ? R - 1 : 0;
  uint8_t* row = s.Row();
  int32_t* bounds = s.Bounds();
  TRunEnd* ends = s.Ends();
  std::fill(bounds, bounds + R + 2, 0);
  // Counted one place on: after the sums bounds[e] is where bucket e starts.
  for (int32_t k = 0; k < C; ++k)
    for (int32_t j = Map.Starts[k], e = Map.Starts[k + 1] - 1; j < e; ++j) ++bounds[Map.Runs[j].End + 1];
  for (int32_t e = 1; e <= R; ++e) bounds[e] += bounds[e - 1];
  for (int32_t k = 0; k < C; ++k) {
    const int32_t lane = flipX ? C - 1 - k : k;
    const int32_t first = Map.Starts[k], last = Map.Starts[k + 1] - 1;
    row[lane] = Map.Runs[s.FlipY ? last : first].Value;
    for (int32_t j = first; j < last; ++j)
      ends[bounds[Map.Runs[j].End]++] = {lane, Map.Runs[j].Value, Map.Runs[j + 1].Value};
  }
  // Now bounds[e] is where bucket e ends, which is where e + 1 starts: one place down.
  std::memmove(bounds + 1, bounds, static_cast<size_t>(R + 1) * sizeof(int32_t));
  bounds[0] = 0;
  std::memset(row + C, 0, 64);
}

void FxComposeTurnedRunRows(const TNyxFxBitmap& Source, TNyxFxBitmap& Work, TNyxFxBitmap& Dest, void* Scratch,
                            int32_t C, int32_t R, int32_t S, int32_t T, int32_t FirstRow, int32_t EndRow,
                            const TNyxFxFrameTarget* Target) noexcept {
  TRunMapRows rows(*static_cast<TRunScratch*>(Scratch));
  ComposeMapRows(Source, Work, Dest, rows, C, R, S, T, FirstRow, EndRow, Target);
}

namespace {

// The rows of a map being turned block by block by the threads of a TNyxFxSharedTurn.
class TSharedTurnRows {
 public:
  explicit TSharedTurnRows(TNyxFxSharedTurn& Shared) noexcept : FS(Shared) {}

  const uint8_t* Row(int32_t m) noexcept {
    if (m < 0) return nullptr;
    const int32_t k = m / kFxTurnRows;
    std::atomic<uint8_t>& done = FS.Done[k];
    if (done.load(std::memory_order_acquire) == 0) {
      if (k == FOwnBlock) return Own(m);
      // Blocks nobody has claimed are turned here meanwhile; once all are, the one a helper is
      // still turning is waited for, a while.
      for (int32_t spins = 0; done.load(std::memory_order_acquire) == 0;) {
        if (FS.TurnOne()) continue;
        if (FS.Own != nullptr && ++spins > kPatience) {
          const int32_t y0 = k * kFxTurnRows;
          TurnMapRows(*FS.Turned, FS.Own, FS.C, FS.R, y0, std::min(y0 + kFxTurnRows, FS.R));
          FOwnBlock = k;
          return Own(m);
        }
        _mm_pause();
      }
    }
    return FS.Map + static_cast<int64_t>(m) * FS.C;
  }

  const uint8_t* Ready(int32_t m) const noexcept {
    if (m < 0) return nullptr;
    const int32_t k = m / kFxTurnRows;
    if (FS.Done[k].load(std::memory_order_acquire) != 0) return FS.Map + static_cast<int64_t>(m) * FS.C;
    return k == FOwnBlock ? Own(m) : nullptr;
  }

 private:
  // About 20 to 80 microseconds of pauses: far above a block's turn unless its thread has lost
  // the processor.
  static constexpr int32_t kPatience = 4096;
  const uint8_t* Own(int32_t m) const noexcept {
    return FS.Own + static_cast<int64_t>(m - FOwnBlock * kFxTurnRows) * FS.C;
  }
  TNyxFxSharedTurn& FS;
  int32_t FOwnBlock = -1;  // the block in FS.Own
};

}  // namespace

void FxComposeSharedTurnRows(const TNyxFxBitmap& Source, TNyxFxBitmap& Work, TNyxFxBitmap& Dest,
                             TNyxFxSharedTurn& Shared, int32_t S, int32_t T, int32_t FirstRow, int32_t EndRow,
                             const TNyxFxFrameTarget* Target) noexcept {
  TSharedTurnRows rows(Shared);
  ComposeMapRows(Source, Work, Dest, rows, Shared.C, Shared.R, S, T, FirstRow, EndRow, Target);
}

void FxComposeMapFrame(const TNyxFxBitmap& Source, TNyxFxBitmap& Work, TNyxFxBitmap& Dest, const uint8_t* Map,
                       int32_t C, int32_t R, int32_t S, int32_t T) noexcept {
  FxComposeMapRows(Source, Work, Dest, Map, C, R, S, T, 0, std::numeric_limits<int32_t>::max());
}

namespace {

// The old image's rows going into Work as its draw at (0, 0) would put them there.
struct TOldRows {
  TFxSpanProc Span = nullptr;
  const TNyxFxColor* Bits = nullptr;
  int64_t Stride = 0;
  int32_t Rows = 0, Width = 0;

  TOldRows(const TNyxFxBitmap& Old, const TNyxFxBitmap& Work) noexcept {
    if (Old.Empty()) return;
    Span = Old.AlphaBlend()    ? FxBlendTable.BlendSpan
           : Old.Transparent() ? FxBlendTable.KeySpan
                               : FxBlendTable.CopySpan;
    Bits = Old.Bits();
    Stride = Old.Width();
    Rows = std::min(Old.Height(), Work.Height());
    Width = std::min(Old.Width(), Work.Width());
  }
  void Row(int64_t y, TNyxFxColor* WorkRow) const noexcept {
    if (y < Rows) Span(Bits + y * Stride, WorkRow, Width);
  }
};

// A record with its source cell already turned by the rotation: the cell of Dest it shows.
struct TTurnedCell {
  int32_t Col, Row;
  uint8_t Alpha;
};

// One cell of the slide composition: what its record says, turned, as a pixel shift.
struct TSlideVisit {
  uint8_t Alpha;
  int64_t ShiftX, ShiftY;
};

// What the records of a frame with blending records allow. A visit of a Work pixel reads one Dest
// pixel q; a blending visit sets q's alpha and blends q's colour (never changed) over the Work
// pixel, an opaque one copies q as it is now. Whether a visit acts never depends on the order (an
// alpha once non-zero stays so), so only visits of different Work pixels meeting at one q can
// depend on each other: when every q is read from one Work pixel only (all records one shift), or
// when there is no opaque record and all blending ones share one alpha, rows may be composed top
// to bottom as long as each Work pixel's own visits keep their order.
struct TBlendScan {
  bool RowOrder = false;
  bool OneShift = false;
  int64_t Sample = -1;  // the index of a non-empty record, when there is one
};

// The four visits of BlendShiftedTileRow on four pixels at once. Q, W: the Dest and Work pixels,
// A0 .. A3: the visits' alphas in the top byte of each lane, in the order they apply. Only the
// visits no later opaque visit undoes are blended; the lane formula is FxBlendSplitSse2's, which
// for alphas 1 to 254 is the table's pixel blend exactly.
inline void FourVisitsSse2(__m128i& Q, __m128i& W, __m128i A0, __m128i A1, __m128i A2, __m128i A3) noexcept {
  const __m128i alphaMask = _mm_set1_epi32(static_cast<int>(0xFF000000u)), zero = _mm_setzero_si128();
  const auto select = [](__m128i m, __m128i a, __m128i b) {
    return _mm_or_si128(_mm_and_si128(m, a), _mm_andnot_si128(m, b));
  };
  const __m128i colour = _mm_andnot_si128(alphaMask, Q);
  __m128i qa = _mm_and_si128(Q, alphaMask);
  const __m128i hidden = _mm_cmpeq_epi32(qa, zero);
  const __m128i a[4] = {A0, A1, A2, A3};
  __m128i opaque[4], blends[4];
  for (int k = 0; k < 4; ++k) {
    opaque[k] = _mm_cmpeq_epi32(a[k], alphaMask);
    blends[k] = _mm_andnot_si128(_mm_or_si128(opaque[k], _mm_cmpeq_epi32(a[k], zero)), _mm_set1_epi32(-1));
  }
  __m128i later[4];  // an opaque visit follows
  later[3] = zero;
  for (int k = 2; k >= 0; --k) later[k] = _mm_or_si128(later[k + 1], opaque[k + 1]);
  __m128i r = W;
  for (int k = 0; k < 4; ++k) {
    r = select(opaque[k], _mm_or_si128(colour, qa), r);
    const __m128i needed = _mm_andnot_si128(_mm_or_si128(later[k], hidden), blends[k]);
    if (_mm_movemask_epi8(needed) != 0)
      r = select(needed, FxBlendSplitSse2(_mm_or_si128(colour, a[k]), r), r);
    qa = select(blends[k], a[k], qa);
  }
  W = select(hidden, W, r);
  Q = select(hidden, Q, _mm_or_si128(colour, qa));
}

// Four alpha bytes to the top bytes of four lanes.
inline __m128i SpreadAlphas(uint32_t Bytes) noexcept {
  const __m128i zero = _mm_setzero_si128();
  const __m128i b = _mm_unpacklo_epi8(zero, _mm_cvtsi32_si128(static_cast<int>(Bytes)));
  return _mm_unpacklo_epi16(zero, b);
}

inline uint32_t FourBytes(const uint8_t* p) noexcept {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

// The visits of sixteen pixels worked out on their alpha bytes: Reset 0 where no visit is opaque,
// else the alpha Dest's pixel has at the last opaque visit (255: its own), which that visit copies
// into Work; Blends[k] the alpha of visit k where it blends after the last opaque visit (only
// those change Work), else 0; Final Dest's alpha after all four (0: its own).
struct TVisitPlan {
  __m128i Reset, Final, Blends[4];
};

inline TVisitPlan PlanFourVisits(const __m128i (&A)[4]) noexcept {
  const __m128i zero = _mm_setzero_si128(), full = _mm_set1_epi8(-1);
  const auto select = [](__m128i m, __m128i a, __m128i b) {
    return _mm_or_si128(_mm_and_si128(m, a), _mm_andnot_si128(m, b));
  };
  __m128i opaque[4];
  __m128i current = zero, reset = zero;  // current: the alpha the blends so far gave Dest (0: none)
  for (int k = 0; k < 4; ++k) {
    opaque[k] = _mm_cmpeq_epi8(A[k], full);
    const __m128i blends = _mm_andnot_si128(_mm_or_si128(opaque[k], _mm_cmpeq_epi8(A[k], zero)), full);
    reset = select(opaque[k], _mm_or_si128(current, _mm_cmpeq_epi8(current, zero)), reset);
    current = select(blends, A[k], current);
  }
  TVisitPlan plan;
  plan.Reset = reset;
  plan.Final = current;
  __m128i later = zero;  // an opaque visit follows
  for (int k = 3; k >= 0; --k) {
    plan.Blends[k] = _mm_andnot_si128(_mm_or_si128(later, opaque[k]), A[k]);
    later = _mm_or_si128(later, opaque[k]);
  }
  return plan;
}

// Byte lanes 4 g .. 4 g + 3 of V into the top bytes of four 32-bit lanes.
inline __m128i QuarterOf(__m128i V, int g) noexcept {
  const __m128i zero = _mm_setzero_si128();
  const __m128i half = g < 2 ? _mm_unpacklo_epi8(zero, V) : _mm_unpackhi_epi8(zero, V);
  return g % 2 == 0 ? _mm_unpacklo_epi16(zero, half) : _mm_unpackhi_epi16(zero, half);
}

// Four pixels by the plan's lanes 4 g .. 4 g + 3; Need: which blends any of the sixteen has.
inline void ApplyVisitPlan(TNyxFxColor* W, const TNyxFxColor* In, TNyxFxColor* Q, const TVisitPlan& Plan,
                           int g, int Need) noexcept {
  const __m128i alphaMask = _mm_set1_epi32(static_cast<int>(0xFF000000u)), zero = _mm_setzero_si128();
  const auto select = [](__m128i m, __m128i a, __m128i b) {
    return _mm_or_si128(_mm_and_si128(m, a), _mm_andnot_si128(m, b));
  };
  const __m128i q = _mm_loadu_si128(reinterpret_cast<const __m128i*>(Q));
  const __m128i w = _mm_loadu_si128(reinterpret_cast<const __m128i*>(In));
  const __m128i colour = _mm_andnot_si128(alphaMask, q);
  const __m128i hidden = _mm_cmpeq_epi32(_mm_and_si128(q, alphaMask), zero);
  const __m128i reset = QuarterOf(Plan.Reset, g);
  __m128i r = select(_mm_cmpeq_epi32(reset, alphaMask), q, _mm_or_si128(colour, reset));
  r = select(_mm_cmpeq_epi32(reset, zero), w, r);
  // A lane without this blend has alpha 0 on top, which the formula turns into Work exactly.
  for (int k = 0; k < 4; ++k)
    if (Need & (1 << k)) r = FxBlendSplitSse2(_mm_or_si128(colour, QuarterOf(Plan.Blends[k], g)), r);
  const __m128i final = QuarterOf(Plan.Final, g);
  const __m128i q2 =
      select(_mm_or_si128(hidden, _mm_cmpeq_epi32(final, zero)), q, _mm_or_si128(colour, final));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(W), select(hidden, w, r));
  // Dest's lines stay clean where no alpha changes.
  if (_mm_movemask_epi8(_mm_cmpeq_epi32(q2, q)) != 0xFFFF)
    _mm_storeu_si128(reinterpret_cast<__m128i*>(Q), q2);
}

// Count pixels W[k], Q[k] with the visits Lo[k], Hi[k], Lo[k + 1], Hi[k + 1] (see
// BlendShiftedTileRow), W[k] starting as In[k] (In may be W). The pixels of one call are
// distinct: no visit reads another's result.
void FxBlendFourVisits(TNyxFxColor* W, const TNyxFxColor* In, TNyxFxColor* Q, const uint8_t* Lo,
                       const uint8_t* Hi, int64_t Count) noexcept {
  int64_t k = 0;
  for (; k + 16 <= Count; k += 16) {
    // A line 4 KiB ahead: the rows' streams cross a page every 4 KiB, where the processor's own
    // prefetch starts again. Only an address, never read.
    _mm_prefetch(reinterpret_cast<const char*>(reinterpret_cast<uintptr_t>(In + k) + 4096), _MM_HINT_T0);
    _mm_prefetch(reinterpret_cast<const char*>(reinterpret_cast<uintptr_t>(Q + k) + 4096), _MM_HINT_T0);
    const __m128i a[4] = {_mm_loadu_si128(reinterpret_cast<const __m128i*>(Lo + k)),
                          _mm_loadu_si128(reinterpret_cast<const __m128i*>(Hi + k)),
                          _mm_loadu_si128(reinterpret_cast<const __m128i*>(Lo + k + 1)),
                          _mm_loadu_si128(reinterpret_cast<const __m128i*>(Hi + k + 1))};
    const TVisitPlan plan = PlanFourVisits(a);
    int need = 0;
    for (int b = 0; b < 4; ++b)
      need |= (_mm_movemask_epi8(_mm_cmpeq_epi8(plan.Blends[b], _mm_setzero_si128())) != 0xFFFF) << b;
    ApplyVisitPlan(W + k, In + k, Q + k, plan, 0, need);
    ApplyVisitPlan(W + k + 4, In + k + 4, Q + k + 4, plan, 1, need);
    ApplyVisitPlan(W + k + 8, In + k + 8, Q + k + 8, plan, 2, need);
    ApplyVisitPlan(W + k + 12, In + k + 12, Q + k + 12, plan, 3, need);
  }
  for (; k + 4 <= Count; k += 4) {
    __m128i q = _mm_loadu_si128(reinterpret_cast<const __m128i*>(Q + k));
    __m128i w = _mm_loadu_si128(reinterpret_cast<const __m128i*>(In + k));
    FourVisitsSse2(q, w, SpreadAlphas(FourBytes(Lo + k)), SpreadAlphas(FourBytes(Hi + k)),
                   SpreadAlphas(FourBytes(Lo + k + 1)), SpreadAlphas(FourBytes(Hi + k + 1)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(Q + k), q);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(W + k), w);
  }
  for (; k < Count; ++k) {
    // One pixel in the lowest lane; the others are hidden and left alone.
    __m128i q = _mm_cvtsi32_si128(static_cast<int>(Q[k]));
    __m128i w = _mm_cvtsi32_si128(static_cast<int>(In[k]));
    FourVisitsSse2(q, w, SpreadAlphas(Lo[k]), SpreadAlphas(Hi[k]), SpreadAlphas(Lo[k + 1]),
                   SpreadAlphas(Hi[k + 1]));
    Q[k] = static_cast<TNyxFxColor>(_mm_cvtsi128_si32(q));
    W[k] = static_cast<TNyxFxColor>(_mm_cvtsi128_si32(w));
  }
}

// The scan's shift test: whether every non-empty record so far shows its cell moved by one shift
// (in the records' own grid), the first of them giving it.
struct TShiftTest {
  bool OneShift = true;
  int32_t Dx = 0, Dy = 0;
  int64_t Sample = -1;

  void Check(const TNyxFxSlideCell& Rec, int32_t x, int32_t y, int64_t Width) noexcept {
    if ((Rec.Alpha & 0xFF) == 0) return;
    const int32_t dx = Rec.Col - x, dy = Rec.Row - y;
    if (Sample < 0) {
      Sample = static_cast<int64_t>(y) * Width + x;
      Dx = dx, Dy = dy;
    }
    OneShift &= dx == Dx && dy == Dy;
  }
};

// Records x = 0 .. of record row y into Out (their alphas) and through the shift test, eight at
// a time as FxSlideRunLength reads them; blocks where a record does not plainly have the shift go
// through the plain test. Only after the test has its shift and while the columns compared stay
// within 16 bits. How many records it took.
__attribute__((target("ssse3"))) int32_t ScanRecordRowSsse3(const TNyxFxSlideCell* In, int32_t Width,
                                                            int32_t y, uint8_t* Out,
                                                            TShiftTest& Test) noexcept {
  if (Test.Sample < 0 || int64_t{Width} + 8 + Test.Dx > 32767 || Test.Dx < -32768 ||
      int64_t{y} + Test.Dy > 32767 || int64_t{y} + Test.Dy < -32768)
    return 0;
  const short F = -1, c = static_cast<short>(Test.Dx), r = static_cast<short>(y + Test.Dy);
  // The alpha lanes set on both sides of the comparison: only columns and rows count.
  const __m128i m0 = _mm_setr_epi16(F, 0, 0, F, 0, 0, F, 0), m1 = _mm_setr_epi16(0, F, 0, 0, F, 0, 0, F),
                m2 = _mm_setr_epi16(0, 0, F, 0, 0, F, 0, 0);
  __m128i e0 = _mm_setr_epi16(F, c, r, F, static_cast<short>(c + 1), r, F, static_cast<short>(c + 2));
  __m128i e1 = _mm_setr_epi16(r, F, static_cast<short>(c + 3), r, F, static_cast<short>(c + 4), r, F);
  __m128i e2 = _mm_setr_epi16(static_cast<short>(c + 5), r, F, static_cast<short>(c + 6), r, F,
                              static_cast<short>(c + 7), r);
  const __m128i d0 = _mm_setr_epi16(0, 8, 0, 0, 8, 0, 0, 8), d1 = _mm_setr_epi16(0, 0, 8, 0, 0, 8, 0, 0),
                d2 = _mm_setr_epi16(8, 0, 0, 8, 0, 0, 8, 0);
  // The low bytes of the eight alphas, in order.
  const __m128i s0 = _mm_setr_epi8(0, 6, 12, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1);
  const __m128i s1 = _mm_setr_epi8(-1, -1, -1, 2, 8, 14, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1);
  const __m128i s2 = _mm_setr_epi8(-1, -1, -1, -1, -1, -1, 4, 10, -1, -1, -1, -1, -1, -1, -1, -1);
  int32_t x = 0;
  for (; x + 8 <= Width; x += 8) {
    const auto* p = reinterpret_cast<const __m128i*>(In + x);
    const __m128i r0 = _mm_loadu_si128(p), r1 = _mm_loadu_si128(p + 1), r2 = _mm_loadu_si128(p + 2);
    const __m128i a = _mm_or_si128(_mm_or_si128(_mm_shuffle_epi8(r0, s0), _mm_shuffle_epi8(r1, s1)),
                                   _mm_shuffle_epi8(r2, s2));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(Out + x), a);
    if (Test.OneShift) {
      const __m128i same = _mm_and_si128(
          _mm_and_si128(_mm_cmpeq_epi16(_mm_or_si128(r0, m0), e0), _mm_cmpeq_epi16(_mm_or_si128(r1, m1), e1)),
          _mm_cmpeq_epi16(_mm_or_si128(r2, m2), e2));
      if (_mm_movemask_epi8(same) != 0xFFFF)
        for (int32_t k = x; k < x + 8; ++k) Test.Check(In[k], k, y, Width);
      e0 = _mm_add_epi16(e0, d0);
      e1 = _mm_add_epi16(e1, d1);
      e2 = _mm_add_epi16(e2, d2);
    }
  }
  return x;
}

// The scan also writes the records' alphas turned, cell row j at Alphas + j P + 1 onwards, with a
// zero byte before each row and P - C - 1 after it, and a zero row R below the last; Row: room for
// the alphas of one record row of a quarter turn (R bytes).
template <TNyxFxRotation Rot>
TBlendScan ScanBlendRecords(const TNyxFxSlideCell* Cells, int32_t C, int32_t R, uint8_t* Alphas, int64_t P,
                            uint8_t* Row) noexcept {
  constexpr bool kQuarter = Rot == krRotate90 || Rot == krRotate270;
  const int32_t w = kQuarter ? R : C, h = kQuarter ? C : R;
  for (int32_t j = 0; j <= R; ++j) {
    uint8_t* row = Alphas + j * P;
    row[0] = 0;
    std::fill(row + 1 + (j < R ? C : 0), row + P, uint8_t{0});
  }
  static const bool ssse3 = __builtin_cpu_supports("ssse3");
  // The AVX2 span is installed only after the processor reported AVX2.
  const bool avx2 = FxBlendTable.BlendSpan == FxBlendSpanAvx2;
  TShiftTest test;
  for (int32_t y = 0; y < h; ++y) {
    const TNyxFxSlideCell* in = Cells + static_cast<int64_t>(y) * w;
    // The record row's alphas in its own order: in place unturned or turned by a half (reversed
    // afterwards), else gathered into the plane's columns afterwards.
    uint8_t* out = Rot == krNone        ? Alphas + y * P + 1
                   : Rot == krRotate180 ? Alphas + (R - 1 - y) * P + 1
                                        : Row;
    int32_t x = 0;
    if (avx2) {
      // Sixteen records at a time while they plainly keep the shift (or once it is lost, only
      // their alphas), the block that stops it through the plain test.
      while (x < w) {
        const bool fits = int64_t{w} + 16 + test.Dx <= 32767 && test.Dx >= -32768 &&
                          int64_t{y} + test.Dy <= 32767 && int64_t{y} + test.Dy >= -32768;
        if (test.Sample >= 0 && (fits || !test.OneShift))
          x += FxScanSlideRecordsAvx2(in + x, w - x, x + test.Dx, y + test.Dy, !test.OneShift, out + x);
        for (const int32_t end = std::min(w, x + 16); x < end; ++x) {
          out[x] = static_cast<uint8_t>(in[x].Alpha & 0xFF);
          test.Check(in[x], x, y, w);
        }
      }
    } else if (ssse3) {
      x = ScanRecordRowSsse3(in, w, y, out, test);
    }
    for (; x < w; ++x) {
      out[x] = static_cast<uint8_t>(in[x].Alpha & 0xFF);
      test.Check(in[x], x, y, w);
    }
    if constexpr (Rot == krRotate180) {
      std::reverse(out, out + w);
    } else if constexpr (Rot == krRotate90) {
      for (int32_t k = 0; k < w; ++k) Alphas[k * P + C - y] = out[k];  // cell (C - 1 - y, k)
    } else if constexpr (Rot == krRotate270) {
      for (int32_t k = 0; k < w; ++k) Alphas[(R - 1 - k) * P + 1 + y] = out[k];  // cell (y, R - 1 - k)
    }
  }
  TBlendScan scan;
  scan.Sample = test.Sample;
  scan.OneShift = scan.RowOrder = test.OneShift;
  if (test.OneShift) return scan;
  // Which alphas there are, from the turned alphas (the padding is 0 and counts for nothing).
  const __m128i zero = _mm_setzero_si128(), full = _mm_set1_epi8(-1);
  __m128i opaque = zero, low = full, high = zero;
  const int64_t total = P * (int64_t{R} + 1);
  int64_t k = 0;
  for (; k + 16 <= total; k += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(Alphas + k));
    const __m128i isOpaque = _mm_cmpeq_epi8(v, full);
    const __m128i other = _mm_or_si128(isOpaque, _mm_cmpeq_epi8(v, zero));  // not a blend
    opaque = _mm_or_si128(opaque, isOpaque);
    low = _mm_min_epu8(low, _mm_or_si128(v, other));
    high = _mm_max_epu8(high, _mm_andnot_si128(other, v));
  }
  uint8_t lows[16], highs[16];
  _mm_storeu_si128(reinterpret_cast<__m128i*>(lows), low);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(highs), high);
  bool anyOpaque = _mm_movemask_epi8(opaque) != 0;
  uint32_t lowest = 255, highest = 0;
  for (int n = 0; n < 16; ++n)
    lowest = std::min<uint32_t>(lowest, lows[n]), highest = std::max<uint32_t>(highest, highs[n]);
  for (; k < total; ++k) {
    const uint32_t a = Alphas[k];
    anyOpaque |= a == 255;
    if (a != 0 && a != 255) lowest = std::min(lowest, a), highest = std::max(highest, a);
  }
  scan.RowOrder = !anyOpaque && lowest >= highest;
  return scan;
}

class TSlideComposer {
 public:
  TSlideComposer(TNyxFxBitmap& Work, TNyxFxBitmap& Dest, const TNyxFxSlideCell* Cells, int32_t C, int32_t R,
                 int32_t S, int32_t T, TNyxFxRotation Rotation) noexcept
      : FCells(Cells),
        FC(C),
        FR(R),
        FS(S),
        FRotation(Rotation),
        FTileW(Work.Width() / T + 1),
        FTileH(Work.Height() / T + 1),
        FWorkW(Work.Width()),
        FDestW(Dest.Width()),
        FDestH(Dest.Height()),
        FMaxW(std::min(Work.Width(), Dest.Width())),
        FMaxH(std::min(Work.Height(), Dest.Height())),
        FWork(Work.Bits()),
        FDest(Dest.Bits()),
        FBlendPixel(FxBlendTable.BlendPixel) {}

  // Frames whose records are all opaque or empty: Dest is only read and every visit replaces
  // the Work pixel, so only the order of the visits of one pixel matters, and all of them lie in
  // its row. Row by row, tiles and cell columns in the definition's order, each cell's (S + 1)-
  // pixel run of its upper and lower cell rows (a border row lies in two) is painted over the
  // earlier ones. Neighbouring cells with the same records for both cell rows read contiguous
  // sources, and their shared pixel gets the same value from either: they are painted as one run.
  // False, with the frame unfinished, as soon as a row read a blending record: the frame then
  // takes the definition's column order.
  template <TNyxFxRotation Rot>
  bool ComposeOpaqueRows(int32_t T, const TOldRows* Old, const TNyxFxFrameTarget* Target) noexcept {
    const int64_t spanH = int64_t{FS} * FR;
    TNyxFxColor* shownRow = nullptr;  // the row before, copied to the target once this one starts
    int64_t shownY = 0;
    for (int64_t py = 0; py < FMaxH; ++py) {
      if (FBlends) {
        _mm_sfence();  // the target rows streamed so far, before whatever writes them next
        return false;
      }
      TNyxFxColor* workRow = FWork + py * FWorkW;
      if (shownRow != nullptr) ShowRow(Target, shownRow, shownY);
      shownRow = Target != nullptr ? workRow : nullptr;
      shownY = py;
      if (Old != nullptr) {
        // A plain copy of the old row waits until the row's visits are painted: only the pixels
        // they leave are then read from it.
        if (FMask != nullptr && Old->Span == FxBlendTable.CopySpan && py < Old->Rows && Old->Width >= FMaxW) {
          FOldRow = Old->Bits + py * Old->Stride;
          FOldWidth = Old->Width;
          std::memset(FMask, 0, static_cast<size_t>(FOldWidth));
        } else {
          Old->Row(py, workRow);
        }
      }
      for (int32_t tx = 0; tx < T; ++tx) {
        const int64_t ox = int64_t{tx} * FTileW;
        if (ox >= FMaxW) break;
        for (int32_t ty = 0; ty < T; ++ty) {
          const int64_t oy = int64_t{ty} * FTileH;
          const int64_t yr = py - oy;
          if (yr < 0 || yr > spanH) continue;
          const int32_t jHi = static_cast<int32_t>(std::min<int64_t>(yr / FS, FR - 1));
          const int32_t jLo = yr >= 1 ? static_cast<int32_t>((yr - 1) / FS) : 0;
          FBandTy = ty;
          if constexpr (Rot == krRotate90 || Rot == krRotate270) {
            if (FColumns != nullptr) {
              PaintRowFromColumns(workRow, py, jLo, jHi);
              continue;
            }
          }
          if (Rot != krNone && FTurned != nullptr) {
            // Turned rows read like unturned ones: the column walk of the records happens once
            // per block of cell rows instead of once per pixel row.
            const TTurnedRow rowLo = TurnedRowOf<Rot>(jLo);
            const TTurnedRow rowHi = jLo == jHi ? rowLo : TurnedRowOf<Rot>(jHi);
            const TRunList* lo = RunsOf(jLo, rowLo);
            const TRunList* hi = jLo == jHi ? lo : RunsOf(jHi, rowHi);
            if (lo != nullptr && hi != nullptr) {
              PaintTileRowRuns(workRow, py, ox, oy, *lo, *hi);
            } else if (FS == 1) {
              FinishOldRow(workRow);  // read pixel by pixel as the fall-back
              GatherTileRow(workRow, py, ox, oy, jLo, jHi, rowLo, rowHi, TwoRows(rowLo, rowHi));
            } else {
              PaintTileRow(workRow, py, ox, oy, TurnedRowOf<Rot>(jLo), TurnedRowOf<Rot>(jHi), jLo == jHi);
            }
            continue;
          }
          if constexpr (Rot == krNone || Rot == krRotate180) {
            if (FRunForm != nullptr) {
              const TRunList* lo = FormRunsOf<Rot>(jLo);
              const TRunList* hi = jLo == jHi ? lo : FormRunsOf<Rot>(jHi);
              if (lo != nullptr && hi != nullptr) {
                PaintTileRowRuns(workRow, py, ox, oy, *lo, *hi);
                continue;
              }
            }
          }
          const TRecordRow<Rot> rowLo = RowOf<Rot>(jLo);
          const TRecordRow<Rot> rowHi = jLo == jHi ? rowLo : RowOf<Rot>(jHi);
          const TRunList* lo = RunsOf(jLo, rowLo);
          const TRunList* hi = jLo == jHi ? lo : RunsOf(jHi, rowHi);
          if (lo != nullptr && hi != nullptr) {
            PaintTileRowRuns(workRow, py, ox, oy, *lo, *hi);
          } else {
            PaintTileRow(workRow, py, ox, oy, rowLo, rowHi, jLo == jHi);
          }
        }
      }
      FinishOldRow(workRow);
    }
    if (shownRow != nullptr && !FBlends) ShowRow(Target, shownRow, shownY);
    _mm_sfence();
    return !FBlends;
  }

  bool ComposeOpaqueRows(int32_t T, const TOldRows* Old, const TNyxFxFrameTarget* Target) noexcept {
    switch (FRotation) {
      case krNone:
        return ComposeOpaqueRows<krNone>(T, Old, Target);
      case krRotate90:
        return ComposeOpaqueRows<krRotate90>(T, Old, Target);
      case krRotate180:
        return ComposeOpaqueRows<krRotate180>(T, Old, Target);
      case krRotate270:
        return ComposeOpaqueRows<krRotate270>(T, Old, Target);
    }
    return false;
  }

  // Work row y into the target where it lands there, in streaming stores: the target is not read
  // again by the frame, and its rows need not be fetched before they are overwritten.
  void ShowRow(const TNyxFxFrameTarget* Target, const TNyxFxColor* WorkRow, int64_t y) const noexcept {
    const TTargetRow t = TargetRowOf(Target, static_cast<int32_t>(y), static_cast<int32_t>(FWorkW));
    if (t.Bits == nullptr) return;
    const TNyxFxColor* in = WorkRow + t.First;
    TNyxFxColor* out = t.Bits;
    int32_t n = t.End - t.First, k = 0;
    while (k < n && (reinterpret_cast<uintptr_t>(out + k) & 15) != 0) out[k] = in[k], ++k;
    if (FxBlendTable.BlendSpan == FxBlendSpanAvx2) k += FxStreamPixelsAvx2(in + k, out + k, n - k);
    for (; k + 4 <= n; k += 4)
      _mm_stream_si128(reinterpret_cast<__m128i*>(out + k),
                       _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + k)));
    for (; k < n; ++k) out[k] = in[k];
  }

  // The definition's order, cell columns outermost: needed as soon as a record blends, because
  // a blend writes its alpha into Dest, where any later cell showing that pixel reads it. The
  // rotation is fixed per instance and the pixel loops are written out (the same visits in the
  // same order as one Apply per pixel). Lanes: the table's pixel blend is the lane formula, done
  // here in place.
  template <TNyxFxRotation Rot, bool Lanes>
  void ComposeTileInColumnsFast(int32_t tx, int32_t ty) noexcept {
    FOx = static_cast<int64_t>(tx) * FTileW;
    FOy = static_cast<int64_t>(ty) * FTileH;
    for (int32_t i = 0; i < FC; ++i)
      for (int32_t j = 0; j < FR; ++j) {
        const TSlideVisit v = VisitOf<Rot>(i, j);
        if (v.Alpha == 0) continue;
        const int64_t left = FOx + int64_t{FS} * i, top = FOy + int64_t{FS} * j;
        const int64_t x0 = X0(v, left), x1 = X1(v, left + FS);
        const int64_t y0 = Y0(v, top), y1 = Y1(v, top + FS);
        if (x0 > x1 || y0 > y1) continue;
        const TNyxFxColor alpha = TNyxFxColor{v.Alpha} << 24;
        for (int64_t px = x0; px <= x1; ++px) {
          TNyxFxColor* d = FDest + (y0 + v.ShiftY) * FDestW + px + v.ShiftX;
          TNyxFxColor* w = FWork + y0 * FWorkW + px;
          for (int64_t py = y0; py <= y1; ++py, d += FDestW, w += FWorkW) {
            const TNyxFxColor top = *d;
            if ((top >> 24) == 0) continue;
            if (v.Alpha == 255) {
              *w = top;
              continue;
            }
            const TNyxFxColor shown = (top & 0x00FFFFFFu) | alpha;
            *d = shown;  // before Work is read: the two may be one image
            *w = Lanes ? BlendLanes(shown, *w, v.Alpha) : FBlendPixel(shown, *w);
          }
        }
      }
  }

  void ComposeTileInColumnsFast(int32_t tx, int32_t ty) noexcept {
    const bool lanes = FBlendPixel == FxBlendPixelSse2 || FBlendPixel == FxBlendPixelLanes;
    switch (FRotation) {
      case krNone:
        return lanes ? ComposeTileInColumnsFast<krNone, true>(tx, ty)
                     : ComposeTileInColumnsFast<krNone, false>(tx, ty);
      case krRotate90:
        return lanes ? ComposeTileInColumnsFast<krRotate90, true>(tx, ty)
                     : ComposeTileInColumnsFast<krRotate90, false>(tx, ty);
      case krRotate180:
        return lanes ? ComposeTileInColumnsFast<krRotate180, true>(tx, ty)
                     : ComposeTileInColumnsFast<krRotate180, false>(tx, ty);
      case krRotate270:
        return lanes ? ComposeTileInColumnsFast<krRotate270, true>(tx, ty)
                     : ComposeTileInColumnsFast<krRotate270, false>(tx, ty);
    }
  }

  // The lane formula, (b (256 - a) + t a) >> 8 in every channel, two channels per multiply: no
  // sum reaches 2^16, so the channels of a pair never meet.
  static TNyxFxColor BlendLanes(TNyxFxColor Top, TNyxFxColor Bottom, uint32_t a) noexcept {
    const uint32_t na = 256 - a;
    const uint32_t rb = (((Bottom & 0x00FF00FFu) * na + (Top & 0x00FF00FFu) * a) >> 8) & 0x00FF00FFu;
    const uint32_t ga = (((Bottom >> 8) & 0x00FF00FFu) * na + ((Top >> 8) & 0x00FF00FFu) * a) & 0xFF00FF00u;
    return rb | ga;
  }

  // Room for two blocks of kTurnBlock turned cell rows (2 kTurnBlock C records), or null to read
  // the records through the rotation cell by cell.
  static constexpr int32_t kTurnBlock = 16;
  void SetTurnedScratch(TTurnedCell* Scratch) noexcept { FTurned = Scratch; }
  // Room for one byte per Work column, or null to copy every old row in before painting it.
  void SetOldMask(uint8_t* Mask) noexcept { FMask = Mask; }
  bool Blends() const noexcept { return FBlends; }

  // Band mode: the records come from the procedure's rectangle form as the rows need them, into
  // Band (BandRecords() records) with BandBlocks() block numbers, instead of from a whole map.
  static constexpr int32_t kRowBlock = 8;
  static int64_t BandRecords(int32_t C, int32_t T, TNyxFxRotation Rotation) noexcept {
    const bool quarter = Rotation == krRotate90 || Rotation == krRotate270;
    return quarter ? int64_t{C} * kTurnBlock : int64_t{2} * T * kRowBlock * C;
  }
  static int32_t BandBlocks(int32_t T) noexcept { return 2 * T; }
  // Band mode with the procedure's run form: unturned and half-turned rows take their runs from
  // it (null: found in the records).
  void SetRunForm(TNyxFxSlideRunsProc Runs) noexcept { FRunForm = Runs; }
  void SetBands(TNyxFxSlideRectProc Rect, uint8_t Percent, TNyxFxSlideCell* Band, int32_t* Blocks) noexcept {
    FRect = Rect;
    FPercent = Percent;
    FBand = Band;
    FBandBlock = Blocks;
  }

  // Frames with blending records whose scan allows the row order (see TBlendScan): row by row,
  // tiles in the definition's order, in each the cells' visits in column order (upper cell row
  // before the lower), which is each Work pixel's own order of visits. Alphas: the scan's turned
  // alphas, read when OneShift holds at one pixel per cell with the lane formula; other frames
  // read the records cell by cell.
  template <TNyxFxRotation Rot, bool Lanes>
  void ComposeBlendRows(int32_t T, const TOldRows* Old, const TNyxFxFrameTarget* Target,
                        const uint8_t* Alphas, int64_t P, const TSlideVisit* OneShift) noexcept {
    const int64_t spanH = int64_t{FS} * FR;
    const bool shifted = Lanes && OneShift != nullptr && FS == 1;
    for (int64_t py = 0; py < FMaxH; ++py) {
      TNyxFxColor* workRow = FWork + py * FWorkW;
      // A plain copy of the old image comes in the pass of the only tile.
      const TNyxFxColor* oldRow = nullptr;
      if (shifted && T == 1 && Old != nullptr && Old->Span == FxBlendTable.CopySpan && Old->Width == FWorkW &&
          py < Old->Rows) {
        oldRow = Old->Bits + py * Old->Stride;
      } else if (Old != nullptr) {
        Old->Row(py, workRow);
      }
      for (int32_t tx = 0; tx < T; ++tx) {
        FOx = int64_t{tx} * FTileW;
        if (FOx >= FMaxW) break;
        for (int32_t ty = 0; ty < T; ++ty) {
          FOy = int64_t{ty} * FTileH;
          const int64_t yr = py - FOy;
          if (yr < 0 || yr > spanH) continue;
          const int32_t jHi = static_cast<int32_t>(std::min<int64_t>(yr / FS, FR - 1));
          const int32_t jLo = yr >= 1 ? static_cast<int32_t>((yr - 1) / FS) : 0;
          if (shifted) {
            BlendShiftedTileRow(workRow, oldRow, py, Alphas + jLo * P, Alphas + (jLo == jHi ? FR : jHi) * P,
                                *OneShift);
          } else {
            BlendTileRowByCells<Rot, Lanes>(workRow, py, jLo, jHi);
          }
        }
      }
      ShowRow(Target, workRow, py);
    }
    _mm_sfence();  // the target rows streamed, before whatever reads or writes them next
  }

  void ComposeBlendRows(int32_t T, const TOldRows* Old, const TNyxFxFrameTarget* Target,
                        const uint8_t* Alphas, int64_t P, const TSlideVisit* OneShift) noexcept {
    const bool lanes = FBlendPixel == FxBlendPixelSse2 || FBlendPixel == FxBlendPixelLanes;
    switch (FRotation) {
      case krNone:
        return lanes ? ComposeBlendRows<krNone, true>(T, Old, Target, Alphas, P, OneShift)
                     : ComposeBlendRows<krNone, false>(T, Old, Target, Alphas, P, OneShift);
      case krRotate90:
        return lanes ? ComposeBlendRows<krRotate90, true>(T, Old, Target, Alphas, P, OneShift)
                     : ComposeBlendRows<krRotate90, false>(T, Old, Target, Alphas, P, OneShift);
      case krRotate180:
        return lanes ? ComposeBlendRows<krRotate180, true>(T, Old, Target, Alphas, P, OneShift)
                     : ComposeBlendRows<krRotate180, false>(T, Old, Target, Alphas, P, OneShift);
      case krRotate270:
        return lanes ? ComposeBlendRows<krRotate270, true>(T, Old, Target, Alphas, P, OneShift)
                     : ComposeBlendRows<krRotate270, false>(T, Old, Target, Alphas, P, OneShift);
    }
  }

  // The turned shift (in pixels) of the record at Index, in Cells' own order.
  TSlideVisit VisitOfRecord(int64_t Index) const noexcept {
    const bool quarter = FRotation == krRotate90 || FRotation == krRotate270;
    const int64_t w = quarter ? FR : FC, x = Index % w, y = Index / w;
    switch (FRotation) {
      case krNone:
        return VisitOf<krNone>(static_cast<int32_t>(x), static_cast<int32_t>(y));
      case krRotate90:
        return VisitOf<krRotate90>(static_cast<int32_t>(FC - 1 - y), static_cast<int32_t>(x));
      case krRotate180:
        return VisitOf<krRotate180>(static_cast<int32_t>(FC - 1 - x), static_cast<int32_t>(FR - 1 - y));
      case krRotate270:
        return VisitOf<krRotate270>(static_cast<int32_t>(y), static_cast<int32_t>(FR - 1 - x));
    }
    return {0, 0, 0};
  }

 private:
  // Pixel row py of the tile at (FOx, FOy), cell rows jLo and jHi, visit by visit in column order.
  template <TNyxFxRotation Rot, bool Lanes>
  void BlendTileRowByCells(TNyxFxColor* workRow, int64_t py, int32_t jLo, int32_t jHi) noexcept {
    for (int32_t i = 0; i < FC; ++i)
      for (int32_t j = jLo;; j = jHi) {
        const TSlideVisit v = VisitOf<Rot>(i, j);
        const int64_t sy = py + v.ShiftY;
        if (v.Alpha != 0 && sy >= 0 && sy < FDestH && sy >= FOy && sy <= FOy + FTileH) {
          const int64_t left = FOx + int64_t{FS} * i;
          const int64_t x0 = X0(v, left), x1 = X1(v, left + FS);
          TNyxFxColor* d = FDest + sy * FDestW + v.ShiftX;
          const TNyxFxColor alpha = TNyxFxColor{v.Alpha} << 24;
          for (int64_t px = x0; px <= x1; ++px) {
            const TNyxFxColor top = d[px];
            if ((top >> 24) == 0) continue;
            if (v.Alpha == 255) {
              workRow[px] = top;
              continue;
            }
            const TNyxFxColor shown = (top & 0x00FFFFFFu) | alpha;
            d[px] = shown;
            workRow[px] = Lanes ? BlendLanes(shown, workRow[px], v.Alpha) : FBlendPixel(shown, workRow[px]);
          }
        }
        if (j == jHi) break;
      }
  }

  // Pixel row py of the tile at (FOx, FOy) when every record has the shift V and a cell is one
  // pixel: tile column x is visited by cells x - 1 and x, each from the upper cell row Lo, then
  // the lower one Hi (alphas of cell i at [i + 1]), and all four visits read one Dest pixel.
  // OldRow: the whole Work row's old image, copied in the same pass (one tile only), or null.
  void BlendShiftedTileRow(TNyxFxColor* workRow, const TNyxFxColor* OldRow, int64_t py, const uint8_t* Lo,
                           const uint8_t* Hi, const TSlideVisit& V) noexcept {
    const int64_t sy = py + V.ShiftY;
    int64_t x0 = X0(V, FOx), x1 = X1(V, FOx + FC);
    if (sy < 0 || sy >= FDestH || sy < FOy || sy > FOy + FTileH || x0 > x1) x0 = FWorkW, x1 = FWorkW - 1;
    if (OldRow != nullptr) {
      FxBlendTable.CopySpan(OldRow, workRow, static_cast<int32_t>(x0));
      FxBlendTable.CopySpan(OldRow + x1 + 1, workRow + x1 + 1, static_cast<int32_t>(FWorkW - 1 - x1));
    }
    if (x0 > x1) return;
    const int64_t k0 = x0 - FOx, n = x1 - x0 + 1;
    TNyxFxColor* w = workRow + x0;
    const TNyxFxColor* in = OldRow != nullptr ? OldRow + x0 : w;
    TNyxFxColor* q = FDest + sy * FDestW + x0 + V.ShiftX;
    // The AVX2 span is installed only after the processor reported AVX2.
    const int64_t done =
        FxBlendTable.BlendSpan == FxBlendSpanAvx2 ? FxBlendFourVisitsAvx2(w, in, q, Lo + k0, Hi + k0, n) : 0;
    FxBlendFourVisits(w + done, in + done, q + done, Lo + k0 + done, Hi + k0 + done, n - done);
  }

 public:
 private:
  template <TNyxFxRotation Rot>
  __attribute__((always_inline)) TSlideVisit VisitOf(int32_t i, int32_t j) const noexcept {
    const TNyxFxSlideCell* rec;
    if constexpr (Rot == krNone) {
      rec = FCells + static_cast<int64_t>(j) * FC + i;
    } else if constexpr (Rot == krRotate90) {
      rec = FCells + static_cast<int64_t>(FC - 1 - i) * FR + j;
    } else if constexpr (Rot == krRotate180) {
      rec = FCells + static_cast<int64_t>(FR - 1 - j) * FC + (FC - 1 - i);
    } else {
      rec = FCells + static_cast<int64_t>(i) * FR + (FR - 1 - j);
    }
    return RecordVisit<Rot>(*rec, i, j);
  }

  // Cell (i, j)'s visit from its record.
  template <TNyxFxRotation Rot>
  __attribute__((always_inline)) TSlideVisit RecordVisit(const TNyxFxSlideCell& rec, int32_t i,
                                                         int32_t j) const noexcept {
    int64_t sc, sr;
    if constexpr (Rot == krNone) {
      sc = rec.Col, sr = rec.Row;
    } else if constexpr (Rot == krRotate90) {
      sc = FC - 1 - rec.Row, sr = rec.Col;
    } else if constexpr (Rot == krRotate180) {
      sc = FC - 1 - rec.Col, sr = FR - 1 - rec.Row;
    } else {
      sc = rec.Row, sr = FR - 1 - rec.Col;
    }
    const uint8_t alpha = static_cast<uint8_t>(rec.Alpha & 0xFF);
    // An empty record never applies: one value stands for all of them, so such cells group.
    if (alpha == 0) return {0, 0, 0};
    return {alpha, (sc - i) * FS, (sr - j) * FS};
  }

  void NoteAlpha(uint8_t Alpha) noexcept { FBlends |= static_cast<uint8_t>(Alpha - 1) < 254; }

  static bool SameVisit(const TSlideVisit& a, const TSlideVisit& b) noexcept {
    return a.Alpha == b.Alpha && a.ShiftX == b.ShiftX && a.ShiftY == b.ShiftY;
  }

  // The runs of one cell row: maximal ranges of cell columns with the same visit, found once per
  // cell row and kept for the next pixel rows (a border row reads two cell rows, the lower one
  // again as the upper one of the next).
  struct TRun {
    int32_t End;  // one past the run's last cell column
    TSlideVisit Visit;
  };
  static constexpr int32_t kMaxRuns = 96;
  struct TRunList {
    int32_t Row = -1;
    int32_t Count = 0;  // -1: more runs than kept, painted cell by cell
    TRun Runs[kMaxRuns];
  };

  // Record row r of the procedure's grid (only for krNone and krRotate180, whose cell rows are
  // record rows): in the whole map, or in the band of kRowBlock rows the rectangle form wrote for
  // it (two bands per tile row, so a pixel row's two cell rows are always at hand).
  const TNyxFxSlideCell* RecordRow(int32_t r) noexcept {
    if (FRect == nullptr) return FCells + static_cast<int64_t>(r) * FC;
    const int32_t block = r / kRowBlock;
    const int32_t slot = 2 * FBandTy + (block & 1);
    TNyxFxSlideCell* rows = FBand + static_cast<int64_t>(slot) * kRowBlock * FC;
    if (FBandBlock[slot] != block) {
      FBandBlock[slot] = block;
      const int32_t r0 = block * kRowBlock;
      FRect(rows, FC, FC, FR, 0, FC, r0, std::min(FR, r0 + kRowBlock), FPercent);
    }
    return rows + static_cast<int64_t>(r - block * kRowBlock) * FC;
  }

  // Along a cell row, the records follow each other in memory with a fixed stride; one field
  // (the column for krNone and krRotate180, else the row) moves with the cell column and the
  // other stays. Two cells have the same visit when their alphas are both 0, or when their alphas
  // match, the staying field matches and the moving field has moved with the cell column.
  template <TNyxFxRotation Rot>
  struct TRecordRow {
    static constexpr bool kColMoves = Rot == krNone || Rot == krRotate180;
    static constexpr int32_t kSign = Rot == krNone || Rot == krRotate270 ? -1 : 1;
    const TSlideComposer& Owner;
    const TNyxFxSlideCell* Base;  // cell column 0
    int64_t Stride;
    int32_t J;
    const TNyxFxSlideCell& At(int32_t i) const noexcept { return Base[i * Stride]; }
    uint8_t Alpha(int32_t i) const noexcept { return static_cast<uint8_t>(At(i).Alpha & 0xFF); }
    int32_t Moving(int32_t i) const noexcept { return kColMoves ? At(i).Col : At(i).Row; }
    int32_t Staying(int32_t i) const noexcept { return kColMoves ? At(i).Row : At(i).Col; }
    TSlideVisit Visit(int32_t i) const noexcept { return Owner.RecordVisit<Rot>(At(i), i, J); }
    // Consecutive records in memory: eight at a time while they plainly continue the run.
    int32_t Continued(int32_t i, int32_t Count) const noexcept {
      if constexpr (Rot != krNone) return 0;
      return FxSlideRunLength(&At(i), Count - i, Alpha(i - 1), At(i - 1).Col + 1, At(i - 1).Row);
    }
  };
  template <TNyxFxRotation Rot>
  TRecordRow<Rot> RowOf(int32_t j) noexcept {
    if constexpr (Rot == krNone) {
      return {*this, RecordRow(j), 1, j};
    } else if constexpr (Rot == krRotate90) {
      return {*this, FCells + static_cast<int64_t>(FC - 1) * FR + j, -int64_t{FR}, j};
    } else if constexpr (Rot == krRotate180) {
      return {*this, RecordRow(FR - 1 - j) + (FC - 1), -1, j};
    } else {
      return {*this, FCells + (FR - 1 - j), FR, j};
    }
  }

  // A turned cell row read the same way: the column moves, the row stays.
  struct TTurnedRow {
    static constexpr int32_t kSign = -1;
    const TTurnedCell* Cells;
    int32_t J, S;
    uint8_t Alpha(int32_t i) const noexcept { return Cells[i].Alpha; }
    int32_t Moving(int32_t i) const noexcept { return Cells[i].Col; }
    int32_t Staying(int32_t i) const noexcept { return Cells[i].Row; }
    TSlideVisit Visit(int32_t i) const noexcept { return TurnedVisit(Cells[i], i, J, S); }
    int32_t Continued(int32_t, int32_t) const noexcept { return 0; }
    int32_t Col(int32_t i) const noexcept { return Cells[i].Col; }
    int32_t Row(int32_t i) const noexcept { return Cells[i].Row; }
  };
  // Whether some cell has another visit in row Lo than in row Hi.
  bool TwoRows(const TTurnedRow& Lo, const TTurnedRow& Hi) const noexcept {
    if (Lo.J == Hi.J) return false;
    for (int32_t i = 0; i < FC; ++i) {
      const TTurnedCell &l = Lo.Cells[i], &h = Hi.Cells[i];
      if (l.Alpha != h.Alpha ||
          (l.Alpha != 0 && (l.Col != h.Col || int64_t{l.Row} - Lo.J != int64_t{h.Row} - Hi.J)))
        return true;
    }
    return false;
  }
  template <TNyxFxRotation Rot>
  TTurnedRow TurnedRowOf(int32_t j) noexcept {
    return {TurnedRow<Rot>(j), j, FS};
  }

  template <class TRow>
  const TRunList* RunsOf(int32_t j, const TRow& row) noexcept {
    TRunList& list = FRunLists[j & 1];
    if (list.Row == j) return list.Count < 0 ? nullptr : &list;
    list.Row = j;
    return FindRuns(list, row);
  }
  template <class TRow>
  const TRunList* FindRuns(TRunList& list, const TRow& row) noexcept {
    if constexpr (std::is_same_v<TRow, TRecordRow<krRotate180>>) return FindRunsHalfTurned(list, row);
    list.Count = 0;
    for (int32_t i0 = 0; i0 < FC;) {
      const uint8_t alpha = row.Alpha(i0);
      int32_t i = i0 + 1;
      if (i < FC) i += row.Continued(i, FC);
      if (alpha == 0) {
        while (i < FC && row.Alpha(i) == 0) ++i;
      } else {
        const int64_t m = int64_t{row.Moving(i0)} + TRow::kSign * i0;
        const int32_t f = row.Staying(i0);
        while (i < FC && row.Alpha(i) == alpha && row.Staying(i) == f && row.Moving(i) + TRow::kSign * i == m)
          ++i;
      }
      if (list.Count == kMaxRuns) {
        list.Count = -1;
        return nullptr;
      }
      NoteAlpha(alpha);
      list.Runs[list.Count++] = {i, row.Visit(i0)};
      i0 = i;
    }
    return &list;
  }

  // One past the last record of the run of one visit that starts at X0 of the Count records at
  // Rec: the same alpha, consecutive columns of one row (or, for alpha 0, alpha 0 whatever else).
  static int32_t RecordRunEnd(const TNyxFxSlideCell* Rec, int32_t X0, int32_t Count) noexcept {
    const TNyxFxSlideCell& f = Rec[X0];
    const uint8_t alpha = static_cast<uint8_t>(f.Alpha & 0xFF);
    int32_t x = X0 + 1;
    if (x < Count) x += FxSlideRunLength(Rec + x, Count - x, alpha, f.Col + 1, f.Row);
    if (alpha == 0) {
      while (x < Count && (Rec[x].Alpha & 0xFF) == 0) ++x;
    } else {
      while (x < Count && (Rec[x].Alpha & 0xFF) == alpha && Rec[x].Row == f.Row &&
             int32_t{Rec[x].Col} - x == int32_t{f.Col} - X0)
        ++x;
    }
    return x;
  }

  // A half-turned cell row is a record row read backwards: its runs are found forwards, eight
  // records at a time as for an unturned row, and turned round (maximal runs are the same either
  // way).
  const TRunList* FindRunsHalfTurned(TRunList& list, const TRecordRow<krRotate180>& row) noexcept {
    const TNyxFxSlideCell* rec = row.Base - (FC - 1);
    int32_t starts[kMaxRuns];
    int32_t n = 0;
    for (int32_t x0 = 0; x0 < FC;) {
      const uint8_t alpha = static_cast<uint8_t>(rec[x0].Alpha & 0xFF);
      const int32_t x = RecordRunEnd(rec, x0, FC);
      if (n == kMaxRuns) {
        list.Count = -1;
        return nullptr;
      }
      NoteAlpha(alpha);
      starts[n++] = x0;
      x0 = x;
    }
    // Record columns x0 .. x - 1 are cell columns FC - x .. FC - 1 - x0.
    list.Count = n;
    for (int32_t k = 0; k < n; ++k) {
      const int32_t x0 = starts[n - 1 - k];
      list.Runs[k] = {FC - x0, RecordVisit<krRotate180>(rec[x0], FC - 1 - x0, row.J)};
    }
    return &list;
  }

  // Record row Y of the procedure's Width x Height grid as runs from the run form, at most Max
  // of them into FFormRuns: how many, or -1 when the form does not give that row, or gives
  // something that is not a row of runs.
  int32_t FormRuns(int32_t Max, int32_t Width, int32_t Height, int32_t Y) noexcept {
    const int32_t n = FRunForm(FFormRuns, std::min(Max, kMaxRuns), Width, Height, Y, FPercent);
    if (n <= 0 || n > std::min(Max, kMaxRuns) || FFormRuns[n - 1].End != Width) return -1;
    for (int32_t k = 0, start = 0; k < n; start = FFormRuns[k++].End)
      if (FFormRuns[k].End <= start) return -1;
    return n;
  }

  // The runs of cell row j from the run form (band mode, unturned or half-turned), kept like
  // those found in the records; null when the form does not give that row, or gives something
  // that is not a row of runs.
  template <TNyxFxRotation Rot>
  const TRunList* FormRunsOf(int32_t j) noexcept {
    TRunList& list = FRunLists[j & 1];
    if (list.Row == j) return list.Count < 0 ? nullptr : &list;
    const int32_t n = FormRuns(kMaxRuns, FC, FR, Rot == krNone ? j : FR - 1 - j);
    if (n <= 0) return nullptr;
    list.Row = j;
    list.Count = n;
    for (int32_t k = 0, start = 0; k < n; start = FFormRuns[k++].End) {
      const TNyxFxSlideRun& run = FFormRuns[k];
      NoteAlpha(static_cast<uint8_t>(run.First.Alpha & 0xFF));
      if constexpr (Rot == krNone) {
        list.Runs[k] = {run.End, RecordVisit<krNone>(run.First, start, j)};
      } else {
        // Record columns start .. End - 1 are cell columns FC - End .. FC - 1 - start.
        list.Runs[n - 1 - k] = {FC - start, RecordVisit<krRotate180>(run.First, FC - 1 - start, j)};
      }
    }
    return &list;
  }

 public:
  // Quarter turns of one tile in band mode: each cell column is a record row, whose records
  // mostly form a few runs of one visit each (a whole column for Interlace and Corner). Those
  // runs are found once per frame, record row by record row; the frame's rows then follow them:
  // two tables hold every column's visit in the lower and the upper cell row, and change only
  // where a column's run ends. A row whose columns all keep their visits reuses the row before's
  // runs.
  struct TColumnRun {
    int32_t End;         // one past its last cell row
    int32_t DCol, DRow;  // the visit's shift in cells
    uint8_t Alpha;
  };
  struct TColumnScratch {
    TNyxFxSlideCell* Records;  // one record row (R records)
    TColumnRun* Runs;          // MaxRuns
    int64_t MaxRuns;
    int32_t* ColStart;    // C + 1: the runs of column i from ColStart[i]
    int32_t* EventStart;  // R + 1: the columns whose visit changes at row r, in EventCol
    int32_t* EventCol;    // MaxRuns
    int32_t* Fill;        // R + 1
    uint8_t* Alpha[2];    // the two tables, C entries each
    int32_t *DCol[2], *DRow[2], *Cursor[2];
    int32_t* Offset[2];  // DRow Dest width + DCol: the source's distance in Dest's pixels
  };
  static int64_t ColumnRunsKept(int32_t C, int32_t R) noexcept { return int64_t{8} * C + R; }

  // False when the records have more runs than kept: the frame then turns blocks of rows.
  template <TNyxFxRotation Rot>
  bool UseColumns(const TColumnScratch& Scratch) noexcept {
    static_assert(Rot == krRotate90 || Rot == krRotate270);
    const TColumnScratch& t = Scratch;
    int64_t n = 0;
    for (int32_t i = 0; i < FC; ++i) {
      const int32_t y = Rot == krRotate90 ? FC - 1 - i : i;
      const TNyxFxSlideCell* rec = FCells + static_cast<int64_t>(y) * FR;
      t.ColStart[i] = static_cast<int32_t>(n);
      // The run of records x0 .. x - 1 that continue f; false when there is no room for it.
      const auto add = [&](int32_t x0, int32_t x, const TNyxFxSlideCell& f) {
        const uint8_t alpha = static_cast<uint8_t>(f.Alpha & 0xFF);
        if (n == t.MaxRuns) return false;
        NoteAlpha(alpha);
        // Records x0 .. x - 1 are cell rows x0 .. x - 1 (krRotate90) or R - x .. R - 1 - x0.
        TColumnRun& r = t.Runs[n++];
        r.Alpha = alpha;
        r.DCol = r.DRow = 0;
        if constexpr (Rot == krRotate90) {
          r.End = x;
          if (alpha != 0) r.DCol = FC - 1 - f.Row - i, r.DRow = f.Col - x0;
        } else {
          r.End = FR - x0;
          if (alpha != 0) r.DCol = f.Row - i, r.DRow = x0 - f.Col;
        }
        return true;
      };
      // The record row's runs from the run form, when it gives them, else found in its records.
      const int32_t formed =
          FRunForm == nullptr
              ? -1
              : FormRuns(static_cast<int32_t>(std::min<int64_t>(kMaxRuns, t.MaxRuns - n)), FR, FC, y);
      if (formed > 0) {
        for (int32_t k = 0, x0 = 0; k < formed; x0 = FFormRuns[k++].End)
          if (!add(x0, FFormRuns[k].End, FFormRuns[k].First)) return false;
      } else {
        if (FRect != nullptr) {
          FRect(t.Records, FR, FR, FC, 0, FR, y, y + 1, FPercent);
          rec = t.Records;
        }
        for (int32_t x0 = 0; x0 < FR;) {
          const int32_t x = RecordRunEnd(rec, x0, FR);
          if (!add(x0, x, rec[x0])) return false;
          x0 = x;
        }
      }
      // Found from the last cell row up: turned round into the rows' order.
      if constexpr (Rot == krRotate270) std::reverse(t.Runs + t.ColStart[i], t.Runs + n);
    }
    t.ColStart[FC] = static_cast<int32_t>(n);
    // Column i changes at the start of each of its runs but the first.
    std::fill(t.EventStart, t.EventStart + FR + 1, 0);
    for (int32_t i = 0; i < FC; ++i)
      for (int32_t k = t.ColStart[i]; k + 1 < t.ColStart[i + 1]; ++k) ++t.EventStart[t.Runs[k].End];
    for (int32_t r = 0, sum = 0; r <= FR; ++r) {
      const int32_t c = t.EventStart[r];
      t.EventStart[r] = sum;
      sum += c;
    }
    // EventStart[r] is now where row r's columns begin; filled by advancing a copy of it.
    std::copy(t.EventStart, t.EventStart + FR + 1, t.Fill);
    for (int32_t i = 0; i < FC; ++i)
      for (int32_t k = t.ColStart[i]; k + 1 < t.ColStart[i + 1]; ++k) t.EventCol[t.Fill[t.Runs[k].End]++] = i;
    for (int side = 0; side < 2; ++side) {
      for (int32_t i = 0; i < FC; ++i) {
        t.Cursor[side][i] = t.ColStart[i];
        SetColumn(t, side, i);
      }
      FTableRow[side] = 0;
      FTableRunsValid[side] = false;
      FAltRunsValid = false;
    }
    FColumns = &Scratch;
    return true;
  }

 private:
  void SetColumn(const TColumnScratch& t, int side, int32_t i) noexcept {
    const TColumnRun& r = t.Runs[t.Cursor[side][i]];
    t.Alpha[side][i] = r.Alpha;
    t.DCol[side][i] = r.DCol;
    t.DRow[side][i] = r.DRow;
    const int64_t offset = int64_t{r.DRow} * FDestW + r.DCol;
    FOffsetsFit &= offset >= -kOffsetLimit && offset <= kOffsetLimit;
    t.Offset[side][i] = static_cast<int32_t>(std::clamp(offset, -kOffsetLimit, kOffsetLimit));
  }
  static constexpr int64_t kOffsetLimit = int64_t{1} << 30;

  // Table side moved on to cell row To (never back).
  void AdvanceTable(int side, int32_t To) noexcept {
    const TColumnScratch& t = *FColumns;
    for (int32_t r = FTableRow[side] + 1; r <= To; ++r) {
      const int32_t k0 = t.EventStart[r], k1 = t.EventStart[r + 1];
      for (int32_t k = k0; k < k1; ++k) {
        const int32_t i = t.EventCol[k];
        ++t.Cursor[side][i];
        SetColumn(t, side, i);
      }
      if (k1 > k0) FTableRunsValid[side] = false;
      if (k1 > k0 && side == 1) FAltRunsValid = false;
    }
    FTableRow[side] = std::max(FTableRow[side], To);
  }

  // A table read like a cell row.
  struct TColumnRow {
    static constexpr int32_t kSign = -1;
    const uint8_t* A;
    const int32_t *DC, *DR;
    int32_t J, S;
    uint8_t Alpha(int32_t i) const noexcept { return A[i]; }
    int32_t Moving(int32_t i) const noexcept { return i + DC[i]; }
    int32_t Staying(int32_t i) const noexcept { return DR[i]; }
    TSlideVisit Visit(int32_t i) const noexcept {
      if (A[i] == 0) return {0, 0, 0};
      return {A[i], int64_t{DC[i]} * S, int64_t{DR[i]} * S};
    }
    int32_t Continued(int32_t, int32_t) const noexcept { return 0; }
    int32_t Col(int32_t i) const noexcept { return i + DC[i]; }
    int32_t Row(int32_t i) const noexcept { return J + DR[i]; }
  };
  TColumnRow TableRow(int side) const noexcept {
    const TColumnScratch& t = *FColumns;
    return {t.Alpha[side], t.DCol[side], t.DRow[side], FTableRow[side], FS};
  }
  const TRunList* TableRuns(int side, const TColumnRow& row) noexcept {
    TRunList& list = FTableRuns[side];
    if (!FTableRunsValid[side]) {
      FTableRunsValid[side] = true;
      FindRuns(list, row);
    }
    return list.Count < 0 ? nullptr : &list;
  }

  // Pixel row py of the one tile from the column tables (jLo, jHi its cell rows).
  void PaintRowFromColumns(TNyxFxColor* workRow, int64_t py, int32_t jLo, int32_t jHi) noexcept {
    AdvanceTable(0, jLo);
    AdvanceTable(1, jHi);
    const TColumnRow lo = TableRow(0), hi = TableRow(1);
    const TRunList* l = TableRuns(0, lo);
    const TRunList* h = TableRuns(1, hi);
    if (l != nullptr && h != nullptr) {
      PaintTileRowRuns(workRow, py, 0, 0, *l, *h);
      return;
    }
    // Some column changes its visit between the two rows only where a run ends in between.
    const TColumnScratch& t = *FColumns;
    const bool twoRows = t.EventStart[jHi + 1] > t.EventStart[jLo + 1];
    if (FS == 1) {
      if (!twoRows) {
        const TAltList* alt = AlternatingRuns(hi);
        if (alt != nullptr) return PaintRowAlternating(workRow, py, *alt);
      }
      FinishOldRow(workRow);
      if (!twoRows && FOffsetsFit && FC >= 6) {
        GatherColumnsRow(workRow, py);
      } else {
        GatherTileRow(workRow, py, 0, 0, jLo, jHi, lo, hi, twoRows);
      }
    } else {
      PaintTileRow(workRow, py, 0, 0, lo, hi, !twoRows);
    }
  }

  // Runs of cell columns whose cells take turns between two visits, Visit[c & 1] for cell c (a
  // run of one visit has both the same): Interlace turned shifts every other column the other
  // way, a run per column for the plain runs but a few for these. Found once per change of the
  // upper table, or null when there are more than kept.
  struct TAltRun {
    int32_t End;  // one past the run's last cell column
    TSlideVisit Visit[2];
  };
  struct TAltList {
    int32_t Count = 0;
    TAltRun Runs[kMaxRuns];
  };
  const TAltList* AlternatingRuns(const TColumnRow& row) noexcept {
    if (FAltRunsValid) return FAltRuns.Count < 0 ? nullptr : &FAltRuns;
    FAltRunsValid = true;
    FAltRuns.Count = 0;
    for (int32_t i0 = 0; i0 < FC;) {
      TSlideVisit v[2];
      v[i0 & 1] = row.Visit(i0);
      v[(i0 + 1) & 1] = i0 + 1 < FC ? row.Visit(i0 + 1) : v[i0 & 1];
      int32_t i = std::min(FC, i0 + 2);
      while (i < FC && SameVisit(row.Visit(i), v[i & 1])) ++i;
      if (FAltRuns.Count == kMaxRuns) {
        FAltRuns.Count = -1;
        return nullptr;
      }
      FAltRuns.Runs[FAltRuns.Count++] = {i, {v[0], v[1]}};
      i0 = i;
    }
    return &FAltRuns;
  }

  // Tile column px of pixel row py at one pixel per cell, from the upper table: painted by cell
  // px - 1 and then by cell px, each where its source lies inside Dest and shows a pixel; Under
  // where neither does.
  TNyxFxColor ColumnVisit(int64_t px, int64_t py, TNyxFxColor Under, int64_t SxHi,
                          int64_t SyHi) const noexcept {
    const TColumnScratch& t = *FColumns;
    for (int64_t c = px - 1; c <= px; ++c) {  // the left neighbour first
      if (c < 0 || c >= FC || t.Alpha[1][c] == 0) continue;
      const int64_t sx = px + t.DCol[1][c], sy = py + t.DRow[1][c];
      if (sx < 0 || sx > SxHi || sy < 0 || sy > SyHi) continue;
      const TNyxFxColor v = FDest[sy * FDestW + sx];
      if ((v >> 24) != 0) Under = v;
    }
    return Under;
  }

  // Pixel row py of the one tile at one pixel per cell from the alternating runs of the upper
  // table (both rows have the same visits): tile column px is painted by cell px - 1 and then by
  // cell px, so inside a run its two visits' sources are two rows of Dest read straight along,
  // taking turns at being on top. The columns where a run meets the next go pixel by pixel. Every
  // column is written once, from its visits or else from the waiting old row, which the row then
  // no longer waits for.
  void PaintRowAlternating(TNyxFxColor* workRow, int64_t py, const TAltList& list) noexcept {
    const int64_t sxHi = std::min<int64_t>(FDestW - 1, FTileW), syHi = std::min<int64_t>(FDestH - 1, FTileH);
    if (sxHi < 0 || syHi < 0) return;
    const int64_t last = std::min<int64_t>(FC, FMaxW - 1);
    const TNyxFxColor* base = FOldRow != nullptr ? FOldRow : workRow;
    const bool avx2 = FxBlendTable.BlendSpan == FxBlendSpanAvx2;
    const auto pixel = [&](int64_t px) { workRow[px] = ColumnVisit(px, py, base[px], sxHi, syHi); };
    const auto keep = [&](int64_t x0, int64_t x1) {
      if (x0 <= x1 && base != workRow)
        std::memcpy(workRow + x0, base + x0, static_cast<size_t>(x1 - x0 + 1) * sizeof(TNyxFxColor));
    };
    const auto one = [&](const TNyxFxColor* src, int64_t x0, int64_t x1) {
      if (x0 > x1) return;
      const int32_t n = static_cast<int32_t>(x1 - x0 + 1);
      const int32_t done = avx2 ? FxCopyShownOrBaseAvx2(src + x0, base + x0, workRow + x0, n) : 0;
      FxCopyShownOrBase(src + x0 + done, base + x0 + done, workRow + x0 + done, n - done);
    };
    // The columns x0 .. x1 where visit v's range tests pass (empty: x0 > x1), and its source for
    // column 0.
    const auto clip = [&](const TSlideVisit& v, int64_t x0, int64_t x1, const TNyxFxColor*& src) {
      const int64_t sy = py + v.ShiftY;
      if (v.Alpha == 0 || sy < 0 || sy > syHi) return std::pair<int64_t, int64_t>{x0, x0 - 1};
      src = FDest + sy * FDestW + v.ShiftX;
      return std::pair<int64_t, int64_t>{std::max(x0, -v.ShiftX), std::min(x1, sxHi - v.ShiftX)};
    };
    int32_t a = 0;  // the run's first cell
    for (int32_t k = 0; k < list.Count && a <= last; ++k) {
      const TAltRun& run = list.Runs[k];
      pixel(a);  // cells a - 1 and a may lie in two runs
      // Columns a + 1 .. End - 1: cells px - 1 and px both in the run.
      const int64_t p0 = int64_t{a} + 1, p1 = std::min<int64_t>(run.End - 1, last);
      a = run.End;
      if (p0 > p1) continue;
      const TNyxFxColor *s0 = nullptr, *s1 = nullptr;
      const auto [e0, e1] = clip(run.Visit[0], p0, p1, s0);  // the even cells' visit
      const auto [o0, o1] = SameVisit(run.Visit[0], run.Visit[1]) ? std::pair<int64_t, int64_t>{e0, e1}
                                                                  : clip(run.Visit[1], p0, p1, s1);
      if (s1 == nullptr) s1 = s0;
      // Pieces in which each of the two passes everywhere or nowhere.
      int64_t cuts[6] = {p0, e0, e1 + 1, o0, o1 + 1, p1 + 1};
      std::sort(cuts, cuts + 6);
      for (int q = 0; q + 1 < 6; ++q) {
        const int64_t x0 = std::max(cuts[q], p0), x1 = std::min(cuts[q + 1], p1 + 1) - 1;
        if (x0 > x1) continue;
        const bool even = x0 >= e0 && x0 <= e1, odd = x0 >= o0 && x0 <= o1;
        if (even && odd && s0 != s1) {
          // Column x0's own cell is x0: its source on top at the first column.
          const TNyxFxColor* own = ((x0 & 1) == 0 ? s0 : s1) + x0;
          const TNyxFxColor* left = ((x0 & 1) == 0 ? s1 : s0) + x0;
          const int32_t n = static_cast<int32_t>(x1 - x0 + 1);
          const int32_t done = avx2 ? FxCopyShownAlternateAvx2(own, left, base + x0, workRow + x0, n) : 0;
          FxCopyShownAlternate(own + done, left + done, base + x0 + done, workRow + x0 + done, n - done);
        } else if (even || odd) {
          // One source (or both the same): both of the column's visits read it or nothing.
          one(even ? s0 : s1, x0, x1);
        } else {
          keep(x0, x1);
        }
      }
    }
    if (a <= last) pixel(a);  // the last column, painted by the last cell alone
    if (FOldRow != nullptr) {
      keep(last + 1, FOldWidth - 1);
      FOldRow = nullptr;  // the row is whole
    }
  }

  // GatherTileRow over the upper table alone (both rows have the same visits) on the one tile,
  // four pixels at a time: every column between the first and the last has its own cell and its
  // left neighbour's, the edges go pixel by pixel. Source offsets are 32-bit here (checked).
  void GatherColumnsRow(TNyxFxColor* workRow, int64_t py) const noexcept {
    const TColumnScratch& t = *FColumns;
    const int64_t sxHi = std::min<int64_t>(FDestW - 1, FTileW), syHi = std::min<int64_t>(FDestH - 1, FTileH);
    if (sxHi < 0 || syHi < 0) return;
    const int64_t last = std::min<int64_t>(FC, FMaxW - 1);
    const auto scalar = [&](int64_t px0, int64_t px1) {
      for (int64_t px = px0; px <= px1; ++px) workRow[px] = ColumnVisit(px, py, workRow[px], sxHi, syHi);
    };
    // Whole fours of columns 1 .. min(FC - 1, last) whose offsets fit 32 bits with the row's.
    const int64_t rowBase = py * FDestW;
    const int64_t inner1 = std::min<int64_t>(FC - 1, last);
    if (int64_t{FDestW} * FDestH > kOffsetLimit || inner1 < 1) return scalar(0, last);
    scalar(0, 0);
    const __m128i lane = _mm_setr_epi32(0, 1, 2, 3), zero = _mm_setzero_si128(), ones = _mm_set1_epi32(-1);
    const __m128i alphaMask = _mm_set1_epi32(static_cast<int>(0xFF000000u));
    const __m128i spanX = _mm_set1_epi32(static_cast<int32_t>(sxHi)),
                  spanY = _mm_set1_epi32(static_cast<int32_t>(syHi));
    const __m128i pyV = _mm_set1_epi32(static_cast<int32_t>(py));
    // Cell c's visit for the four columns px .. px + 3, where c is px (own) or px - 1 (left).
    const auto apply = [&](int64_t px, int32_t c, __m128i & r) __attribute__((always_inline)) {
      const __m128i dc = _mm_loadu_si128(reinterpret_cast<const __m128i*>(t.DCol[1] + c));
      const __m128i dr = _mm_loadu_si128(reinterpret_cast<const __m128i*>(t.DRow[1] + c));
      const __m128i off = _mm_loadu_si128(reinterpret_cast<const __m128i*>(t.Offset[1] + c));
      int32_t a4;
      std::memcpy(&a4, t.Alpha[1] + c, 4);
      const __m128i a = _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(a4), zero), zero);
      const __m128i pxV = _mm_add_epi32(_mm_set1_epi32(static_cast<int32_t>(px)), lane);
      const __m128i sx = _mm_add_epi32(pxV, dc), sy = _mm_add_epi32(pyV, dr);
      const __m128i outside =
          _mm_or_si128(_mm_or_si128(_mm_cmplt_epi32(sx, zero), _mm_cmpgt_epi32(sx, spanX)),
                       _mm_or_si128(_mm_cmplt_epi32(sy, zero), _mm_cmpgt_epi32(sy, spanY)));
      const __m128i passes = _mm_andnot_si128(_mm_or_si128(outside, _mm_cmpeq_epi32(a, zero)), ones);
      const __m128i at = _mm_and_si128(
          _mm_add_epi32(_mm_set1_epi32(static_cast<int32_t>(rowBase)), _mm_add_epi32(pxV, off)), passes);
      alignas(16) int32_t k[4];
      _mm_store_si128(reinterpret_cast<__m128i*>(k), at);
      const __m128i v = _mm_setr_epi32(static_cast<int32_t>(FDest[k[0]]), static_cast<int32_t>(FDest[k[1]]),
                                       static_cast<int32_t>(FDest[k[2]]), static_cast<int32_t>(FDest[k[3]]));
      const __m128i use = _mm_andnot_si128(_mm_cmpeq_epi32(_mm_and_si128(v, alphaMask), zero), passes);
      r = _mm_or_si128(_mm_and_si128(use, v), _mm_andnot_si128(use, r));
    };
    int64_t px = 1;
    if (FxBlendTable.BlendSpan == FxBlendSpanAvx2)
      px = FxGatherColumnsAvx2(workRow, FDest, px, inner1, static_cast<int32_t>(py),
                               static_cast<int32_t>(sxHi), static_cast<int32_t>(syHi),
                               static_cast<int32_t>(rowBase), t.Alpha[1], t.DCol[1], t.DRow[1], t.Offset[1]);
    for (; px + 3 <= inner1; px += 4) {
      __m128i r = _mm_loadu_si128(reinterpret_cast<const __m128i*>(workRow + px));
      apply(px, static_cast<int32_t>(px) - 1, r);  // the left neighbours first: their visits come earlier
      apply(px, static_cast<int32_t>(px), r);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(workRow + px), r);
    }
    scalar(px, last);
  }

 private:
  // Cell row j with every record's source cell turned, from a block of kTurnBlock rows turned
  // together: the records of one cell column of a block lie next to each other in Cells (or in
  // the block of records the rectangle form wrote for it: every record row, kTurnBlock records).
  template <TNyxFxRotation Rot>
  const TTurnedCell* TurnedRow(int32_t j) noexcept {
    const int32_t block = j / kTurnBlock;
    TTurnedCell* rows = FTurned + static_cast<int64_t>(block & 1) * kTurnBlock * FC;
    if (FTurnedBlock[block & 1] != block) {
      FTurnedBlock[block & 1] = block;
      const int32_t j0 = block * kTurnBlock, j1 = std::min(FR, j0 + kTurnBlock);
      const auto put = [&](int32_t i, int32_t jj, const TNyxFxSlideCell& rec, int32_t sc, int32_t sr) {
        const uint8_t alpha = static_cast<uint8_t>(rec.Alpha & 0xFF);
        NoteAlpha(alpha);
        rows[static_cast<int64_t>(jj - j0) * FC + i] = {sc, sr, alpha};
      };
      if constexpr (Rot == krRotate180) {
        for (int32_t jj = j0; jj < j1; ++jj) {
          const TNyxFxSlideCell* in = RecordRow(FR - 1 - jj) + (FC - 1);
          for (int32_t i = 0; i < FC; ++i) put(i, jj, in[-i], FC - 1 - in[-i].Col, FR - 1 - in[-i].Row);
        }
      } else {
        // Record (x, y) of the procedure's R x C grid, x counted from x0 in the block's records.
        const TNyxFxSlideCell* recs = FCells;
        int64_t stride = FR, x0 = 0;
        if (FRect != nullptr) {
          x0 = Rot == krRotate90 ? j0 : FR - j1;
          stride = kTurnBlock;
          FRect(FBand, stride, FR, FC, static_cast<int32_t>(x0), static_cast<int32_t>(x0 + (j1 - j0)), 0, FC,
                FPercent);
          recs = FBand;
        }
        for (int32_t i = 0; i < FC; ++i) {
          for (int32_t jj = j0; jj < j1; ++jj) {
            if constexpr (Rot == krRotate90) {
              const TNyxFxSlideCell& rec = recs[static_cast<int64_t>(FC - 1 - i) * stride + (jj - x0)];
              put(i, jj, rec, FC - 1 - rec.Row, rec.Col);
            } else {
              const TNyxFxSlideCell& rec = recs[static_cast<int64_t>(i) * stride + (FR - 1 - jj - x0)];
              put(i, jj, rec, rec.Row, FR - 1 - rec.Col);
            }
          }
        }
      }
    }
    return rows + static_cast<int64_t>(j - block * kTurnBlock) * FC;
  }

  static TSlideVisit TurnedVisit(const TTurnedCell& c, int32_t i, int32_t j, int32_t S) noexcept {
    if (c.Alpha == 0) return {0, 0, 0};
    return {c.Alpha, (int64_t{c.Col} - i) * S, (int64_t{c.Row} - j) * S};
  }

  // PaintTileRow for one pixel per cell over turned rows, pixel by pixel: column px of the tile
  // is painted by cell px - 1 (lower cell row, then upper) and then by cell px (the same), each
  // where its range tests pass and its source is shown, so it ends with the last of those that
  // applies. Without branches on the pixels (neighbouring cells here take turns at passing).
  template <class TRow>
  void GatherTileRow(TNyxFxColor* workRow, int64_t py, int64_t ox, int64_t oy, int32_t jLo, int32_t jHi,
                     const TRow& rowLo, const TRow& rowHi, bool twoRows) const noexcept {
    // A visit of cell i reads source column ox + Col (cell i - 1: one further) and row
    // py - j + Row; its range tests are bounds on these: within Dest and the tile's span.
    const int64_t sxLo = std::max<int64_t>(ox, 0), sxHi = std::min<int64_t>(FDestW - 1, ox + FTileW);
    const int64_t syLo = std::max<int64_t>(oy, 0), syHi = std::min<int64_t>(FDestH - 1, oy + FTileH);
    if (sxLo > sxHi || syLo > syHi) return;  // no visit passes
    const uint64_t sxSpan = static_cast<uint64_t>(sxHi - sxLo), sySpan = static_cast<uint64_t>(syHi - syLo);
    // twoRows false: every cell has the same visit in both cell rows, so the lower row's
    // visits repeat the upper row's and decide nothing.
    // The visit of cell i of row, its source column at sx0 + Col and row at sy0 + Row (both from
    // the span's start), replaces r where it passes and its source is shown.
    const uint64_t destW = static_cast<uint64_t>(FDestW);
    const auto apply = [&](const TRow& row, int32_t i, int64_t sx0, int64_t sy0, TNyxFxColor& r)
        __attribute__((always_inline)) {
      const uint64_t sx = static_cast<uint64_t>(sx0 + row.Col(i)),
                     sy = static_cast<uint64_t>(sy0 + row.Row(i));
      const uint64_t passes = (row.Alpha(i) != 0) & (sx <= sxSpan) & (sy <= sySpan);
      // Pixel 0 stands in for a visit that does not pass: read, never used.
      const uint64_t at = ((sy + syLo) * destW + sx + sxLo) & (0 - passes);
      // The neighbours' sources lie in a few rows that change from cell to cell: fetched ahead,
      // as the processor's own prefetch does not follow them.
      __builtin_prefetch(FDest + at + 64);
      const TNyxFxColor v = FDest[at];
      const TNyxFxColor use = 0u - static_cast<TNyxFxColor>(passes & ((v >> 24) != 0));
      r = (v & use) | (r & ~use);
    };
    const int64_t sx0 = ox - sxLo, syHi0 = py - jHi - syLo, syLo0 = py - jLo - syLo;
    const auto pixel = [&](int64_t px, bool own, bool left) __attribute__((always_inline)) {
      const int32_t i = static_cast<int32_t>(px - ox);
      TNyxFxColor r = workRow[px];
      if (left) {
        if (twoRows) apply(rowLo, i - 1, sx0 + 1, syLo0, r);
        apply(rowHi, i - 1, sx0 + 1, syHi0, r);
      }
      if (own) {
        if (twoRows) apply(rowLo, i, sx0, syLo0, r);
        apply(rowHi, i, sx0, syHi0, r);
      }
      workRow[px] = r;
    };
    const int64_t first = std::max<int64_t>(ox, 0), last = std::min<int64_t>(ox + FC, FMaxW - 1);
    // Columns ox + 1 .. ox + FC - 1 have both cells; the tile's first and last column one each.
    const int64_t inner0 = std::max(first, ox + 1), inner1 = std::min(last, ox + FC - 1);
    for (int64_t px = first; px <= last && px < inner0; ++px) pixel(px, px - ox < FC, px - ox >= 1);
    for (int64_t px = inner0; px <= inner1; ++px) pixel(px, true, true);
    for (int64_t px = std::max(first, inner1 + 1); px <= last; ++px) pixel(px, px - ox < FC, px - ox >= 1);
  }

  // The groups of PaintTileRow taken from the two cell rows' runs: their boundaries merged.
  void PaintTileRowRuns(TNyxFxColor* workRow, int64_t py, int64_t ox, int64_t oy, const TRunList& lo,
                        const TRunList& hi) const noexcept {
    int32_t a = 0, b = 0, first = 0;
    while (first < FC) {
      const TRun& l = lo.Runs[a];
      const TRun& h = hi.Runs[b];
      const int32_t end = std::min(l.End, h.End);
      const int64_t left = ox + int64_t{FS} * first, right = ox + int64_t{FS} * end;
      if (SameVisit(l.Visit, h.Visit)) {
        PaintRun(workRow, py, ox, oy, left, right, h.Visit);
      } else {
        PaintRunPair(workRow, py, ox, oy, left, right, l.Visit, h.Visit);
      }
      first = end;
      if (l.End == end) ++a;
      if (h.End == end) ++b;
    }
  }

  // Pixel row py of the tile at (ox, oy), which lies in cell rows jLo and jHi of the tile (rows
  // lo and hi of them), cell by cell: neighbours with the same visits in both rows in one run.
  template <class TRow>
  void PaintTileRow(TNyxFxColor* workRow, int64_t py, int64_t ox, int64_t oy, const TRow& lo, const TRow& hi,
                    bool sameRow) noexcept {
    const auto visit = [&](const TRow& row, int32_t i) {
      NoteAlpha(row.Alpha(i));
      return row.Visit(i);
    };
    int32_t i0 = 0;
    TSlideVisit vLo = visit(lo, 0), vHi = sameRow ? vLo : visit(hi, 0);
    for (int32_t i = 1; i <= FC; ++i) {
      TSlideVisit nextLo{}, nextHi{};
      if (i < FC) {
        nextLo = visit(lo, i);
        nextHi = sameRow ? nextLo : visit(hi, i);
        if (SameVisit(nextLo, vLo) && SameVisit(nextHi, vHi)) continue;
      }
      // Cells i0 .. i - 1: pixel columns S i0 .. S i of the tile.
      const int64_t left = ox + int64_t{FS} * i0, right = ox + int64_t{FS} * i;
      if (SameVisit(vLo, vHi)) {
        PaintRun(workRow, py, ox, oy, left, right, vHi);
      } else {
        PaintRunPair(workRow, py, ox, oy, left, right, vLo, vHi);
      }
      if (i < FC) {
        i0 = i;
        vLo = nextLo;
        vHi = nextHi;
      }
    }
  }

  // The target columns X0 .. X1 of row py that one visit paints (where its range tests pass), and
  // its source for target column 0; empty (X0 > X1) where it paints nothing.
  struct TClipped {
    int64_t X0 = 0, X1 = -1;
    const TNyxFxColor* Source = nullptr;
  };
  TClipped Clip(int64_t py, int64_t ox, int64_t oy, int64_t left, int64_t right,
                const TSlideVisit& v) const noexcept {
    if (v.Alpha == 0) return {};
    const int64_t sy = py + v.ShiftY;
    if (sy < 0 || sy >= FDestH || sy < oy || sy > oy + FTileH) return {};
    const int64_t x0 = std::max({left, int64_t{0}, -v.ShiftX, ox - v.ShiftX});
    const int64_t x1 = std::min({right, FMaxW - 1, FDestW - 1 - v.ShiftX, ox + FTileW - v.ShiftX});
    return {x0, x1, FDest + sy * FDestW + v.ShiftX};
  }
  void CopyClipped(const TClipped& c, int64_t x0, int64_t x1, TNyxFxColor* workRow) const noexcept {
    if (x0 > x1) return;
    const int32_t n = static_cast<int32_t>(x1 - x0 + 1);
    if (FOldRow != nullptr) {
      FxCopyShownSpanOver(c.Source + x0, FOldRow + x0, workRow + x0, FMask + x0, n);
    } else {
      FxCopyShownSpan(c.Source + x0, workRow + x0, n);
    }
  }

  // The old pixels the row's visits left, while the old row waits (see ComposeOpaqueRows).
  void FinishOldRow(TNyxFxColor* workRow) noexcept {
    if (FOldRow == nullptr) return;
    FxCopyUnwritten(FOldRow, workRow, FMask, static_cast<int32_t>(FOldWidth));
    FOldRow = nullptr;
  }

  // Target columns left .. right of row py from one visit's shift, where its range tests pass.
  void PaintRun(TNyxFxColor* workRow, int64_t py, int64_t ox, int64_t oy, int64_t left, int64_t right,
                const TSlideVisit& v) const noexcept {
    const TClipped c = Clip(py, ox, oy, left, right, v);
    CopyClipped(c, c.X0, c.X1, workRow);
  }

  // PaintRun of Lo and then of Hi, in one pass where both paint.
  void PaintRunPair(TNyxFxColor* workRow, int64_t py, int64_t ox, int64_t oy, int64_t left, int64_t right,
                    const TSlideVisit& Lo, const TSlideVisit& Hi) const noexcept {
    const TClipped a = Clip(py, ox, oy, left, right, Lo), b = Clip(py, ox, oy, left, right, Hi);
    const int64_t o0 = std::max(a.X0, b.X0), o1 = std::min(a.X1, b.X1);
    if (a.X0 > a.X1 || b.X0 > b.X1 || o0 > o1) {
      CopyClipped(a, a.X0, a.X1, workRow);
      CopyClipped(b, b.X0, b.X1, workRow);
      return;
    }
    // Each side's columns outside the other's, then the shared ones.
    CopyClipped(a, a.X0, o0 - 1, workRow);
    CopyClipped(a, o1 + 1, a.X1, workRow);
    CopyClipped(b, b.X0, o0 - 1, workRow);
    CopyClipped(b, o1 + 1, b.X1, workRow);
    const int32_t n = static_cast<int32_t>(o1 - o0 + 1);
    if (FOldRow != nullptr) {
      FxCopyShownPairOver(b.Source + o0, a.Source + o0, FOldRow + o0, workRow + o0, FMask + o0, n);
    } else {
      FxCopyShownPair(b.Source + o0, a.Source + o0, workRow + o0, n);
    }
  }

  // The range tests are bounds on target columns and rows, taken once per cell: inside Work and
  // Dest, the source inside Dest and within the tile's span (both bounds included).
  int64_t X0(const TSlideVisit& v, int64_t x) const noexcept {
    return std::max({x, int64_t{0}, -v.ShiftX, FOx - v.ShiftX});
  }
  int64_t X1(const TSlideVisit& v, int64_t x) const noexcept {
    return std::min({x, FMaxW - 1, FDestW - 1 - v.ShiftX, FOx + FTileW - v.ShiftX});
  }
  int64_t Y0(const TSlideVisit& v, int64_t y) const noexcept {
    return std::max({y, int64_t{0}, -v.ShiftY, FOy - v.ShiftY});
  }
  int64_t Y1(const TSlideVisit& v, int64_t y) const noexcept {
    return std::min({y, FMaxH - 1, FDestH - 1 - v.ShiftY, FOy + FTileH - v.ShiftY});
  }

  const TNyxFxSlideCell* FCells;
  int32_t FC, FR, FS;
  TNyxFxRotation FRotation;
  int64_t FTileW, FTileH, FWorkW, FDestW, FDestH, FMaxW, FMaxH;
  TNyxFxColor* FWork;
  TNyxFxColor* FDest;
  TFxBlendPixelProc FBlendPixel;
  int64_t FOx = 0, FOy = 0;  // the tile being composed in column order
  TRunList FRunLists[2];
  TTurnedCell* FTurned = nullptr;
  bool FBlends = false;  // a record read by the opaque rows blends
  int32_t FTurnedBlock[2] = {-1, -1};
  TNyxFxSlideRectProc FRect = nullptr;     // band mode, see SetBands
  TNyxFxSlideRunsProc FRunForm = nullptr;  // see SetRunForm
  TNyxFxSlideRun FFormRuns[kMaxRuns];
  uint8_t FPercent = 0;
  TNyxFxSlideCell* FBand = nullptr;
  int32_t* FBandBlock = nullptr;             // the record row block each band holds, -1: none
  int32_t FBandTy = 0;                       // the tile row being painted: it has bands of its own
  const TColumnScratch* FColumns = nullptr;  // quarter turns from column runs, see UseColumns
  int32_t FTableRow[2] = {0, 0};             // the cell rows of the lower and upper tables
  bool FTableRunsValid[2] = {false, false};
  TRunList FTableRuns[2];
  bool FAltRunsValid = false;
  TAltList FAltRuns;
  bool FOffsetsFit = true;   // every table offset fits 32 bits
  uint8_t* FMask = nullptr;  // per Work column of the row: 0 while it still stands for the old pixel
  const TNyxFxColor* FOldRow = nullptr;  // the old row not yet copied in, or null
  int64_t FOldWidth = 0;
};

}  // namespace

namespace {

// Work rows [y0, y1) into the target, as an unscaled copy-mode draw of Work there puts them.
void ShowWorkRows(const TNyxFxBitmap& Work, const TNyxFxFrameTarget* Target, int32_t y0,
                  int32_t y1) noexcept {
  if (Target == nullptr || Work.Empty()) return;
  for (int32_t y = std::max(y0, 0); y < std::min(y1, Work.Height()); ++y)
    ShowTargetRow(Target, Row(Work, y), y, Work.Width());
}

}  // namespace

namespace {

// The definition's order, cell columns outermost: the reference for every other order.
void ComposeSlideInColumns(TSlideComposer& Composer, int32_t T) noexcept {
  for (int32_t tx = 0; tx < T; ++tx)
    for (int32_t ty = 0; ty < T; ++ty) Composer.ComposeTileInColumnsFast(tx, ty);
}

// A frame with blending records over distinct Work and Dest, row by row when its records allow
// that order (see TBlendScan), the old image coming in the same pass. False, with Work and Dest
// untouched, when the frame must take the column order.
bool ComposeBlendsInRows(TSlideComposer& Composer, TNyxFxBitmap& Work, TNyxFxBitmap& Dest,
                         const TNyxFxSlideCell* Cells, int32_t C, int32_t R, int32_t T,
                         TNyxFxRotation Rotation, const TNyxFxBitmap* Old,
                         const TNyxFxFrameTarget* Target) noexcept {
  // The column order draws the old image first and shows the frame last: an old image or target
  // that is one of the images composed would see rows at other stages.
  const TNyxFxColor* shown = Target != nullptr ? Target->Bits : nullptr;
  if ((Old != nullptr && (Old->Bits() == Dest.Bits() || (shown != nullptr && Old->Bits() == shown))) ||
      (shown != nullptr && (shown == Dest.Bits() || shown == Work.Bits())))
    return false;
  // Kept from frame to frame: it grows once per grid size and is then reused.
  static thread_local std::vector<uint8_t> alphas;
  const int64_t P = int64_t{C} + 32;
  const size_t plane = static_cast<size_t>(P) * (static_cast<size_t>(R) + 1);
  try {
    alphas.resize(plane + static_cast<size_t>(R));
  } catch (const std::bad_alloc&) {
    return false;
  }
  TBlendScan scan;
  switch (Rotation) {
    case krNone:
      scan = ScanBlendRecords<krNone>(Cells, C, R, alphas.data(), P, alphas.data() + plane);
      break;
    case krRotate90:
      scan = ScanBlendRecords<krRotate90>(Cells, C, R, alphas.data(), P, alphas.data() + plane);
      break;
    case krRotate180:
      scan = ScanBlendRecords<krRotate180>(Cells, C, R, alphas.data(), P, alphas.data() + plane);
      break;
    case krRotate270:
      scan = ScanBlendRecords<krRotate270>(Cells, C, R, alphas.data(), P, alphas.data() + plane);
      break;
  }
  if (!scan.RowOrder) return false;
  const TSlideVisit shift = scan.Sample >= 0 ? Composer.VisitOfRecord(scan.Sample) : TSlideVisit{0, 0, 0};
  const TOldRows old = Old != nullptr ? TOldRows(*Old, Work) : TOldRows(Work, Work);
  Composer.ComposeBlendRows(T, Old != nullptr ? &old : nullptr, Target, alphas.data(), P,
                            scan.OneShift && scan.Sample >= 0 ? &shift : nullptr);
  // Rows below Dest are not composed but still show the old image.
  const int32_t below = std::min(Work.Height(), Dest.Height());
  if (Old != nullptr)
    for (int64_t y = below; y < Work.Height(); ++y) old.Row(y, Work.Bits() + y * Work.Width());
  ShowWorkRows(Work, Target, below, Work.Height());
  return true;
}

}  // namespace

namespace {

// Room kept from frame to frame, grown without being written: only the pages a frame writes are
// ever faulted in (most of the room for column runs and turned rows stays unused by most frames,
// and faulting it all in would cost the first frame of a transition a millisecond). Throws
// std::bad_alloc like a vector.
template <class T>
struct TScratch {
  std::unique_ptr<T[]> Bits;
  size_t Size = 0;
  T* Get(size_t n) {
    if (n > Size) {
      Bits.reset();
      Size = 0;
      Bits = std::make_unique_for_overwrite<T[]>(n);
      Size = n;
    }
    return Bits.get();
  }
};

// A quarter-turned frame of one tile from its column runs (see TSlideComposer::UseColumns), with
// their room kept from frame to frame; false when it takes the blocks of turned rows instead.
bool UseColumns(TSlideComposer& composer, int32_t C, int32_t R, TNyxFxRotation Rotation) noexcept {
  static thread_local TSlideComposer::TColumnScratch t{};
  static thread_local TScratch<TNyxFxSlideCell> records;
  static thread_local TScratch<TSlideComposer::TColumnRun> runs;
  static thread_local TScratch<int32_t> ints;
  static thread_local TScratch<uint8_t> alphas;
  const int64_t kept = TSlideComposer::ColumnRunsKept(C, R);
  int32_t* p = nullptr;
  try {
    t.Records = records.Get(static_cast<size_t>(R));
    t.Runs = runs.Get(static_cast<size_t>(kept));
    p = ints.Get(static_cast<size_t>(C + 1 + 2 * (R + 1) + kept + 8 * int64_t{C}));
    t.Alpha[0] = alphas.Get(static_cast<size_t>(2 * C));
  } catch (const std::bad_alloc&) {
    return false;
  }
  const auto take = [&](int64_t n) {
    int32_t* q = p;
    p += n;
    return q;
  };
  t.MaxRuns = kept;
  t.ColStart = take(C + 1);
  t.EventStart = take(R + 1);
  t.Fill = take(R + 1);
  t.EventCol = take(kept);
  for (int side = 0; side < 2; ++side) {
    t.Alpha[side] = t.Alpha[0] + side * C;
    t.DCol[side] = take(C);
    t.DRow[side] = take(C);
    t.Cursor[side] = take(C);
    t.Offset[side] = take(C);
  }
  return Rotation == krRotate90 ? composer.UseColumns<krRotate90>(t) : composer.UseColumns<krRotate270>(t);
}

}  // namespace

void FxComposeSlideFrame(TNyxFxBitmap& Work, TNyxFxBitmap& Dest, const TNyxFxSlideCell* Cells, int32_t C,
                         int32_t R, int32_t S, int32_t T, TNyxFxRotation Rotation, const TNyxFxBitmap* Old,
                         const TNyxFxFrameTarget* Target) noexcept {
  if (Old != nullptr && (Work.Empty() || Dest.Empty() || Cells == nullptr || C <= 0 || R <= 0 || S <= 0 ||
                         T <= 0 || Old->Bits() == Work.Bits())) {
    // Nothing to compose, or the old image is the frame itself: its draw on its own.
    Old->Draw(Work, 0, 0);
    Old = nullptr;
  }
  if (Work.Empty() || Dest.Empty() || Cells == nullptr || C <= 0 || R <= 0 || S <= 0 || T <= 0) {
    ShowWorkRows(Work, Target, 0, Work.Height());
    return;
  }
  // When the old image is copied over the whole of Work, an opaque pass that meets a blending
  // record can start again in the column order from scratch (Dest is only read by it): the
  // records need no pass of their own to find out which order the frame takes. Turned frames
  // keep the pass: they read the records backwards or a record row apart, measured faster once
  // this sequential read has brought them into the cache.
  const bool restartable = Old != nullptr && !Old->AlphaBlend() && !Old->Transparent() &&
                           Old->Width() >= Work.Width() && Old->Height() >= Work.Height() &&
                           Rotation == krNone;
  TSlideComposer composer(Work, Dest, Cells, C, R, S, T, Rotation);
  // A quarter turn of one tile reads every record once to find its column runs, noting their
  // alphas: that read is the scan.
  const bool columns = (Rotation == krRotate90 || Rotation == krRotate270) && T == 1 &&
                       Work.Bits() != Dest.Bits() && UseColumns(composer, C, R, Rotation);
  bool blends = columns && composer.Blends();
  if (!restartable && !columns) {
    const int64_t count = static_cast<int64_t>(C) * R;
    // In blocks without an early exit, so the test of each record is a straight loop.
    for (int64_t k0 = 0; k0 < count && !blends; k0 += 1024) {
      const int64_t k1 = std::min(count, k0 + 1024);
      uint32_t found = 0;
      for (int64_t k = k0; k < k1; ++k) found |= static_cast<uint8_t>((Cells[k].Alpha & 0xFF) - 1) < 254;
      blends = found != 0;
    }
  }
  // One image as both: every visit may change what later ones read, in the definition's order.
  bool done = false;
  if (!blends && Work.Bits() != Dest.Bits()) {
    const TOldRows old = Old != nullptr ? TOldRows(*Old, Work) : TOldRows(Work, Work);
    if (Rotation != krNone) {
      // Kept from frame to frame: it grows once per grid width and is then reused.
      static thread_local TScratch<TTurnedCell> turned;
      try {
        composer.SetTurnedScratch(
            turned.Get(static_cast<size_t>(2 * TSlideComposer::kTurnBlock) * static_cast<size_t>(C)));
      } catch (const std::bad_alloc&) {
        composer.SetTurnedScratch(nullptr);  // the records are read through the rotation instead
      }
    }
    static thread_local std::vector<uint8_t> mask;
    try {
      mask.resize(static_cast<size_t>(Work.Width()));
      composer.SetOldMask(mask.data());
    } catch (const std::bad_alloc&) {
      composer.SetOldMask(nullptr);  // every old row copied in first
    }
    done = composer.ComposeOpaqueRows(T, Old != nullptr ? &old : nullptr, Target);
    if (done) {
      // Rows below Dest are not composed but still show the old image.
      const int32_t below = std::min(Work.Height(), Dest.Height());
      if (Old != nullptr)
        for (int64_t y = below; y < Work.Height(); ++y) old.Row(y, Work.Bits() + y * Work.Width());
      ShowWorkRows(Work, Target, below, Work.Height());
    }
  }
  if (!done && Work.Bits() != Dest.Bits())
    done = ComposeBlendsInRows(composer, Work, Dest, Cells, C, R, T, Rotation, Old, Target);
  if (!done) {
    if (Old != nullptr) Old->Draw(Work, 0, 0);
    ComposeSlideInColumns(composer, T);
    ShowWorkRows(Work, Target, 0, Work.Height());
  }
  LeaveMMX();
}

void FxComposeSlideFrameInColumns(TNyxFxBitmap& Work, TNyxFxBitmap& Dest, const TNyxFxSlideCell* Cells,
                                  int32_t C, int32_t R, int32_t S, int32_t T,
                                  TNyxFxRotation Rotation) noexcept {
  if (Work.Empty() || Dest.Empty() || Cells == nullptr || C <= 0 || R <= 0 || S <= 0 || T <= 0) return;
  TSlideComposer composer(Work, Dest, Cells, C, R, S, T, Rotation);
  ComposeSlideInColumns(composer, T);
  LeaveMMX();
}

bool FxComposeSlideBands(TNyxFxBitmap& Work, TNyxFxBitmap& Dest, TNyxFxSlideRectProc Rect, uint8_t Percent,
                         int32_t C, int32_t R, int32_t S, int32_t T, TNyxFxRotation Rotation,
                         const TNyxFxBitmap& Old, const TNyxFxFrameTarget* Target,
                         TNyxFxSlideRunsProc Runs) noexcept {
  if (Rect == nullptr || Work.Empty() || Dest.Empty() || C <= 0 || R <= 0 || S <= 0 || T <= 0) return false;
  // A blending record sends the frame back to the caller, which starts it again from the whole
  // map: the old image must then still be what overwrites every Work pixel.
  if (Old.Empty() || Old.AlphaBlend() || Old.Transparent() || Old.Width() < Work.Width() ||
      Old.Height() < Work.Height() || Old.Bits() == Work.Bits() || Dest.Bits() == Work.Bits())
    return false;
  // Kept from frame to frame like the turned rows: they grow once per grid and are then reused.
  static thread_local TScratch<TNyxFxSlideCell> band;
  static thread_local std::vector<int32_t> blocks;
  static thread_local TScratch<TTurnedCell> turned;
  static thread_local std::vector<uint8_t> mask;
  TSlideComposer composer(Work, Dest, nullptr, C, R, S, T, Rotation);
  TNyxFxSlideCell* bandRecords = nullptr;
  try {
    mask.resize(static_cast<size_t>(Work.Width()));
    composer.SetOldMask(mask.data());
    // Neither is written by a quarter turn that follows its column runs.
    bandRecords = band.Get(static_cast<size_t>(TSlideComposer::BandRecords(C, T, Rotation)));
    blocks.assign(static_cast<size_t>(TSlideComposer::BandBlocks(T)), -1);
    // The half turn reads its records' rows backwards in place.
    if (Rotation == krRotate90 || Rotation == krRotate270)
      composer.SetTurnedScratch(
          turned.Get(static_cast<size_t>(2 * TSlideComposer::kTurnBlock) * static_cast<size_t>(C)));
  } catch (const std::bad_alloc&) {
    return false;
  }
  composer.SetBands(Rect, Percent, bandRecords, blocks.data());
  composer.SetRunForm(Runs);
  if ((Rotation == krRotate90 || Rotation == krRotate270) && T == 1 && UseColumns(composer, C, R, Rotation) &&
      composer.Blends()) {
    LeaveMMX();
    return false;  // a record blends: nothing composed yet
  }
  const TOldRows old(Old, Work);
  const bool done = composer.ComposeOpaqueRows(T, &old, Target);
  if (done) {
    // Rows below Dest are not composed but still show the old image.
    const int32_t below = std::min(Work.Height(), Dest.Height());
    for (int64_t y = below; y < Work.Height(); ++y) old.Row(y, Work.Bits() + y * Work.Width());
    ShowWorkRows(Work, Target, below, Work.Height());
  }
  LeaveMMX();
  return done;
}

namespace {

constinit TNyxFxFormTable<TNyxFxSlideProc, TNyxFxSlideRectProc, 8> gSlideRects;
constinit TNyxFxFormTable<TNyxFxSlideProc, TNyxFxSlideRunsProc, 8> gSlideRuns;

}  // namespace

bool FxRegisterSlideRuns(TNyxFxSlideProc Proc, TNyxFxSlideRunsProc Runs) noexcept {
  return gSlideRuns.Register(Proc, Runs);
}

TNyxFxSlideRunsProc FxSlideRunsOf(TNyxFxSlideProc Proc) noexcept {
  return gSlideRuns.Of(Proc);
}

namespace {
constinit TNyxFxFormTable<TNyxFxFadeProc, TNyxFxFadeRunsProc, 32> gFadeRuns;
}  // namespace

bool FxRegisterFadeRuns(TNyxFxFadeProc Proc, TNyxFxFadeRunsProc Runs) noexcept {
  return gFadeRuns.Register(Proc, Runs);
}

TNyxFxFadeRunsProc FxFadeRunsOf(TNyxFxFadeProc Proc) noexcept {
  return gFadeRuns.Of(Proc);
}

bool FxRegisterSlideRect(TNyxFxSlideProc Proc, TNyxFxSlideRectProc Rect) noexcept {
  return gSlideRects.Register(Proc, Rect);
}

TNyxFxSlideRectProc FxSlideRectOf(TNyxFxSlideProc Proc) noexcept {
  return gSlideRects.Of(Proc);
}

}  // namespace nyx
