// Interlace and Corner: slide maps telling every cell which cell of the new image it shows.
#include "effects/NyxFxEffectSlide.h"

#include <limits>

#include "base/NyxArith.h"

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

}  // namespace

void FxInterlace(TNyxFxSlideCell* Cells, int32_t W, int32_t H, uint8_t Percent) noexcept {
  if (!Usable(Cells, W, H) || Percent == 0) return;
  const int32_t shift = MulDiv(100 - ClampPercent(Percent), W, 100);
  for (int32_t y = 0; y < H; ++y) {
    TNyxFxSlideCell* row = Cells + static_cast<size_t>(y) * static_cast<size_t>(W);
    const int64_t offset = (y % 2 == 0) ? shift : -static_cast<int64_t>(shift);
    if (offset >= std::numeric_limits<int16_t>::min() &&
        W - 1 + offset <= std::numeric_limits<int16_t>::max() && y <= std::numeric_limits<int16_t>::max()) {
      // Every index of the row fits the record: a plain loop the compiler writes in wide stores.
      const int16_t first = static_cast<int16_t>(offset), r = static_cast<int16_t>(y);
      for (int32_t x = 0; x < W; ++x) row[x] = {255, static_cast<int16_t>(first + x), r};
      continue;
    }
    for (int32_t x = 0; x < W; ++x) {
      row[x].Alpha = 255;
      row[x].Col = CellIndex(x + offset);
      row[x].Row = CellIndex(y);
    }
  }
}

void FxCorner(TNyxFxSlideCell* Cells, int32_t W, int32_t H, uint8_t Percent) noexcept {
  if (!Usable(Cells, W, H) || Percent == 0) return;
  const int32_t c = MulDiv(W - 1, Percent, 100);
  const int32_t d = MulDiv(H - 1, Percent, 100);
  for (int32_t y = 0; y <= d; ++y) {
    const int32_t sr = H - 1 - d + y;
    if (y >= H || sr < 0 || sr >= H) continue;
    if (c >= 0 && c < W && W - 1 <= std::numeric_limits<int16_t>::max() &&
        sr <= std::numeric_limits<int16_t>::max()) {
      // Every cell of the row lies in the grid and its source indices fit the record.
      TNyxFxSlideCell* row = Cells + static_cast<size_t>(y) * static_cast<size_t>(W);
      const int16_t first = static_cast<int16_t>(W - 1 - c), r = static_cast<int16_t>(sr);
      for (int32_t x = 0; x <= c; ++x) row[x] = {255, static_cast<int16_t>(first + x), r};
      continue;
    }
    for (int32_t x = 0; x <= c; ++x) {
      const int32_t sc = W - 1 - c + x;
      if (x >= W || sc < 0 || sc >= W) continue;
      TNyxFxSlideCell& rec = Cells[static_cast<size_t>(y) * static_cast<size_t>(W) + static_cast<size_t>(x)];
      rec.Alpha = 255;
      rec.Col = CellIndex(sc);
      rec.Row = CellIndex(sr);
    }
  }
}

}  // namespace nyx
