// Interlace and Corner: slide maps telling every cell which cell of the new image it shows.
#include "effects/NyxFxEffectSlide.h"

#include <emmintrin.h>
#include <immintrin.h>

#include <algorithm>
#include <cstring>
#include <limits>

#include "base/NyxArith.h"
#include "engine/NyxFxBitmap.h"
#include "engine/NyxFxBitmapBlend.h"

namespace nyx {
namespace {

// Columns and rows are 16-bit in the record. An index the record cannot hold becomes -32768,
// which lies outside every grid, so that cell keeps the old image instead of wrapping round
// onto an unrelated cell of the new one.
inline int16_t CellIndex(int64_t v) noexcept {
  if (v > std::numeric_limits<int16_t>::max() || v < std::numeric_limits<int16_t>::min()) {
    return std::numeric_limits<int16_t>::min();
  }
  return static_cast<int16_t>(v);
}

inline bool Usable(const TNyxFxSlideCell* cells, int32_t w, int32_t h) noexcept {
  return cells != nullptr && w >= 1 && h >= 1;
}

inline uint8_t ClampPercent(uint8_t p) noexcept {
  return p > 100 ? uint8_t{100} : p;
}

// Records from Out on, sixteen at a time with AVX2 while sixteen remain, from the first eight's
// three registers E0 .. E2 and their step D0 .. D2: how many it wrote (a multiple of 16).
__attribute__((target("avx2"))) int32_t ShiftedRecordsAvx2(TNyxFxSlideCell* Out, int32_t Count, __m128i E0,
                                                           __m128i E1, __m128i E2, __m128i D0, __m128i D1,
                                                           __m128i D2) noexcept {
  // Sixteen records are the six registers of eight and the next eight, two to a 32-byte store.
  const __m128i f0 = _mm_add_epi16(E0, D0), f1 = _mm_add_epi16(E1, D1), f2 = _mm_add_epi16(E2, D2);
  __m256i y0 = _mm256_set_m128i(E1, E0), y1 = _mm256_set_m128i(f0, E2), y2 = _mm256_set_m128i(f2, f1);
  const __m256i s0 = _mm256_slli_epi16(_mm256_set_m128i(D1, D0), 1);
  const __m256i s1 = _mm256_slli_epi16(_mm256_set_m128i(D0, D2), 1);
  const __m256i s2 = _mm256_slli_epi16(_mm256_set_m128i(D2, D1), 1);
  int32_t k = 0;
  for (; k + 16 <= Count; k += 16) {
    auto* p = reinterpret_cast<__m256i*>(Out + k);
    _mm256_storeu_si256(p, y0);
    _mm256_storeu_si256(p + 1, y1);
    _mm256_storeu_si256(p + 2, y2);
    y0 = _mm256_add_epi16(y0, s0);
    y1 = _mm256_add_epi16(y1, s1);
    y2 = _mm256_add_epi16(y2, s2);
  }
  return k;
}

// Count records {255, Col0 + k, Row} from Out on, whose columns all fit 16 bits: eight records
// are three 16-byte stores, the columns stepped by eight in their lanes.
void ShiftedRecords(TNyxFxSlideCell* Out, int32_t Count, int16_t Col0, int16_t Row) noexcept {
  int32_t k = 0;
  if (Count >= 8) {
    const short a = 255, r = Row;
    const auto c = [&](int n) { return static_cast<short>(Col0 + n); };
    __m128i e0 = _mm_setr_epi16(a, c(0), r, a, c(1), r, a, c(2));
    __m128i e1 = _mm_setr_epi16(r, a, c(3), r, a, c(4), r, a);
    __m128i e2 = _mm_setr_epi16(c(5), r, a, c(6), r, a, c(7), r);
    const __m128i d0 = _mm_setr_epi16(0, 8, 0, 0, 8, 0, 0, 8), d1 = _mm_setr_epi16(0, 0, 8, 0, 0, 8, 0, 0);
    const __m128i d2 = _mm_setr_epi16(8, 0, 0, 8, 0, 0, 8, 0);
    // The AVX2 span is installed only after the processor reported AVX2.
    if (FxBlendTable.BlendSpan == FxBlendSpanAvx2 && Count >= 16) {
      k = ShiftedRecordsAvx2(Out, Count, e0, e1, e2, d0, d1, d2);
      const __m128i blocks = _mm_set1_epi16(static_cast<short>(k / 8));
      e0 = _mm_add_epi16(e0, _mm_mullo_epi16(d0, blocks));
      e1 = _mm_add_epi16(e1, _mm_mullo_epi16(d1, blocks));
      e2 = _mm_add_epi16(e2, _mm_mullo_epi16(d2, blocks));
    }
    for (; k + 8 <= Count; k += 8) {
      auto* p = reinterpret_cast<__m128i*>(Out + k);
      _mm_storeu_si128(p, e0);
      _mm_storeu_si128(p + 1, e1);
      _mm_storeu_si128(p + 2, e2);
      e0 = _mm_add_epi16(e0, d0);
      e1 = _mm_add_epi16(e1, d1);
      e2 = _mm_add_epi16(e2, d2);
    }
  }
  for (; k < Count; ++k) Out[k] = {255, static_cast<int16_t>(Col0 + k), Row};
}

// Records X0 .. X1 - 1 of Interlace's row y into Out (Out[0] is record X0).
void InterlaceRow(TNyxFxSlideCell* Out, int32_t W, int32_t y, int32_t X0, int32_t X1,
                  int32_t shift) noexcept {
  const int64_t offset = (y % 2 == 0) ? shift : -static_cast<int64_t>(shift);
  if (offset >= std::numeric_limits<int16_t>::min() &&
      W - 1 + offset <= std::numeric_limits<int16_t>::max() && y <= std::numeric_limits<int16_t>::max()) {
    // Every index of the row fits the record.
    ShiftedRecords(Out, X1 - X0, static_cast<int16_t>(offset + X0), static_cast<int16_t>(y));
    return;
  }
  for (int32_t x = X0; x < X1; ++x) Out[x - X0] = {255, CellIndex(x + offset), CellIndex(y)};
}

// Records X0 .. X1 - 1 of Corner's row y (y <= d) into Out; those it does not reach stay.
void CornerRow(TNyxFxSlideCell* Out, int32_t W, int32_t H, int32_t y, int32_t X0, int32_t X1, int32_t c,
               int32_t d) noexcept {
  const int32_t sr = H - 1 - d + y;
  if (y >= H || sr < 0 || sr >= H) return;
  const int32_t x1 = std::min(X1 - 1, c);
  if (c >= 0 && c < W && W - 1 <= std::numeric_limits<int16_t>::max() &&
      sr <= std::numeric_limits<int16_t>::max()) {
    // Every cell of the row lies in the grid and its source indices fit the record.
    if (x1 >= X0)
      ShiftedRecords(Out, x1 - X0 + 1, static_cast<int16_t>(W - 1 - c + X0), static_cast<int16_t>(sr));
    return;
  }
  for (int32_t x = X0; x <= x1; ++x) {
    const int32_t sc = W - 1 - c + x;
    if (x >= W || sc < 0 || sc >= W) continue;
    Out[x - X0] = {255, CellIndex(sc), CellIndex(sr)};
  }
}

// Zero records are zero bytes: a byte fill, which the library does in wide stores.
void ZeroRect(TNyxFxSlideCell* Out, int64_t Stride, int32_t X0, int32_t X1, int32_t Y0, int32_t Y1) noexcept {
  for (int32_t y = Y0; y < Y1; ++y)
    std::memset(static_cast<void*>(Out + (y - Y0) * Stride), 0,
                static_cast<size_t>(X1 - X0) * sizeof(TNyxFxSlideCell));
}

}  // namespace

void FxInterlace(TNyxFxSlideCell* Cells, int32_t W, int32_t H, uint8_t Percent) noexcept {
  if (!Usable(Cells, W, H) || Percent == 0) return;
  const int32_t shift = MulDiv(100 - ClampPercent(Percent), W, 100);
  for (int32_t y = 0; y < H; ++y)
    InterlaceRow(Cells + static_cast<size_t>(y) * static_cast<size_t>(W), W, y, 0, W, shift);
}

void FxInterlaceRect(TNyxFxSlideCell* Out, int64_t Stride, int32_t W, int32_t H, int32_t X0, int32_t X1,
                     int32_t Y0, int32_t Y1, uint8_t Percent) noexcept {
  if (Out == nullptr || X0 >= X1 || Y0 >= Y1) return;
  if (!Usable(Out, W, H) || Percent == 0) return ZeroRect(Out, Stride, X0, X1, Y0, Y1);
  const int32_t shift = MulDiv(100 - ClampPercent(Percent), W, 100);
  for (int32_t y = Y0; y < Y1; ++y) InterlaceRow(Out + (y - Y0) * Stride, W, y, X0, X1, shift);
}

void FxCorner(TNyxFxSlideCell* Cells, int32_t W, int32_t H, uint8_t Percent) noexcept {
  if (!Usable(Cells, W, H) || Percent == 0) return;
  const int32_t c = MulDiv(W - 1, Percent, 100);
  const int32_t d = MulDiv(H - 1, Percent, 100);
  for (int32_t y = 0; y <= d; ++y)
    CornerRow(Cells + static_cast<size_t>(y) * static_cast<size_t>(W), W, H, y, 0, W, c, d);
}

void FxCornerRect(TNyxFxSlideCell* Out, int64_t Stride, int32_t W, int32_t H, int32_t X0, int32_t X1,
                  int32_t Y0, int32_t Y1, uint8_t Percent) noexcept {
  if (Out == nullptr || X0 >= X1 || Y0 >= Y1) return;
  ZeroRect(Out, Stride, X0, X1, Y0, Y1);
  if (!Usable(Out, W, H) || Percent == 0) return;
  const int32_t c = MulDiv(W - 1, Percent, 100);
  const int32_t d = MulDiv(H - 1, Percent, 100);
  for (int32_t y = Y0; y < std::min(Y1, d + 1); ++y)
    CornerRow(Out + (y - Y0) * Stride, W, H, y, X0, X1, c, d);
}

// The rows InterlaceRow writes whole through ShiftedRecords: one run.
int32_t FxInterlaceRuns(TNyxFxSlideRun* Runs, int32_t Max, int32_t W, int32_t H, int32_t Y,
                        uint8_t Percent) noexcept {
  if (Runs == nullptr || Max < 1 || W < 1 || H < 1 || Y < 0 || Y >= H) return -1;
  if (Percent == 0) {
    Runs[0] = {W, {0, 0, 0}};
    return 1;
  }
  const int32_t shift = MulDiv(100 - ClampPercent(Percent), W, 100);
  const int64_t offset = (Y % 2 == 0) ? shift : -static_cast<int64_t>(shift);
  if (offset < std::numeric_limits<int16_t>::min() || W - 1 + offset > std::numeric_limits<int16_t>::max() ||
      Y > std::numeric_limits<int16_t>::max())
    return -1;
  Runs[0] = {W, {255, static_cast<int16_t>(offset), static_cast<int16_t>(Y)}};
  return 1;
}

// The rows CornerRow writes through ShiftedRecords, or leaves zero: the shown part, then the rest.
int32_t FxCornerRuns(TNyxFxSlideRun* Runs, int32_t Max, int32_t W, int32_t H, int32_t Y,
                     uint8_t Percent) noexcept {
  if (Runs == nullptr || Max < 2 || W < 1 || H < 1 || Y < 0 || Y >= H) return -1;
  constexpr TNyxFxSlideCell kZero{0, 0, 0};
  if (Percent == 0) {
    Runs[0] = {W, kZero};
    return 1;
  }
  const int32_t c = MulDiv(W - 1, Percent, 100);
  const int32_t d = MulDiv(H - 1, Percent, 100);
  const int32_t sr = H - 1 - d + Y;
  if (Y > d || sr < 0 || sr >= H) {
    Runs[0] = {W, kZero};
    return 1;
  }
  if (c < 0 || c >= W || W - 1 > std::numeric_limits<int16_t>::max() ||
      sr > std::numeric_limits<int16_t>::max())
    return -1;
  Runs[0] = {c + 1, {255, static_cast<int16_t>(W - 1 - c), static_cast<int16_t>(sr)}};
  if (c + 1 == W) return 1;
  Runs[1] = {W, kZero};
  return 2;
}

namespace {
// The engine composes these two band by band from the rectangle forms, with the rows' runs from
// the run forms.
const bool kRectsRegistered =
    FxRegisterSlideRect(FxInterlace, FxInterlaceRect) && FxRegisterSlideRect(FxCorner, FxCornerRect) &&
    FxRegisterSlideRuns(FxInterlace, FxInterlaceRuns) && FxRegisterSlideRuns(FxCorner, FxCornerRuns);
}  // namespace

}  // namespace nyx
