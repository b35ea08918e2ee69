// The hand rotating about the bottom-left cell: lines from the pivot whose other end walks up
// the right edge and then along the top edge toward the pivot's column.
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "effects/NyxFxEffectKit.h"
#include "effects/NyxFxEffectRound.h"

namespace nyx {

namespace {

// Columns of the line from the pivot (0, H - 1) to (A, H - 1 - B), A, B >= 0, in the row w above
// the pivot (0 <= w <= B): with m the larger extent and a the smaller, the cell j along the major
// axis has minor offset floor(((j + 1) * a - 1) / m), so an x-major line holds in row w the run
// from ceil((w*m + 1) / a) - 1 up to the start of the next row's run (its end in the last row),
// and a y-major one the single cell floor(((w + 1) * a - 1) / m).
struct TColumnRange {
  int64_t lo, hi;
};
TColumnRange PivotLineRow(int64_t A, int64_t B, int64_t w) noexcept {
  if (B == 0) return {0, A};
  if (A == 0) return {0, 0};
  if (A >= B) return {(w * A + B) / B - 1, w == B ? A : ((w + 1) * A + B) / B - 2};
  const int64_t u = ((w + 1) * A - 1) / B;
  return {u, u};
}

// First up the right edge (ends (W - 1, H - i)), then along the top edge toward the pivot's
// column; the lines that reach past the top-left corner only touch the left column.
//
// With one value for every line the map is the union of the lines, filled row by row. Each of
// the two fans shares the pivot and moves its other end one cell per line along one edge; at
// every column (every row, for y-major lines) neighbouring lines are at most one cell apart, so
// each row of a fan is one unbroken range whose ends lie on its outermost lines. Up the right
// edge every line of a row ends its run there at the edge itself (the line that ends in the row
// does), so the range runs from the steepest line to the last column; along the top edge it runs
// from the steepest line to the shallowest one, which ends one column past the grid.
template <TNyxFxProfile Profile>
void RotateBody(uint8_t* Map, int32_t W, int32_t H, uint8_t p) noexcept {
  const int32_t c = MulDiv(W + H, p, 100);
  const uint8_t v = FxFlatValue(Profile, p);
  auto fill = [&](int64_t w, int64_t lo, int64_t hi) {
    hi = std::min<int64_t>(hi, W - 1);
    if (lo <= hi)
      std::memset(Map + (H - 1 - w) * static_cast<int64_t>(W) + lo, v, static_cast<size_t>(hi - lo + 1));
  };
  DrawMapLine(Map, W, H, 0, H - 1, W - 1, H, v);  // i = 0 ends just below the last row
  const int32_t lastRight = std::min(c, H - 1);   // lines i = 1..lastRight: B = i - 1
  if (lastRight >= 1) {
    const int64_t steepest = lastRight - 1;
    for (int64_t w = 0; w <= steepest; ++w) fill(w, PivotLineRow(W - 1, steepest, w).lo, W - 1);
  }
  if (c >= H) {  // lines i = H..c end at (A, 0), A = W - c + i
    const int64_t steepest = int64_t{W} - c + H, shallowest = W;
    for (int64_t w = 0; w < H; ++w)
      fill(w, PivotLineRow(steepest, H - 1, w).lo, PivotLineRow(shallowest, H - 1, w).hi);
  }
}

void RotateSmoothBody(uint8_t* Map, int32_t W, int32_t H, uint8_t p) noexcept {
  const int32_t b = MulDiv(2 * (W + H), p, 100);
  const TNyxFxSmoothRamp ramp(b, p);
  for (int32_t i = 0; i <= b; ++i) {
    const uint8_t v = ramp.Element(i);
    if (i < H)
      DrawMapLine(Map, W, H, 0, H - 1, W - 1, H - i, v);
    else
      DrawMapLine(Map, W, H, 0, H - 1, W + H - i, 0, v);
  }
}

}  // namespace

void FxRotateSlide(uint8_t* Map, int32_t W, int32_t H, uint8_t Percent) noexcept {
  FxFadeEffect<RotateBody<fpSlide>>(Map, W, H, Percent);
}
void FxRotateFade(uint8_t* Map, int32_t W, int32_t H, uint8_t Percent) noexcept {
  FxFadeEffect<RotateBody<fpFade>>(Map, W, H, Percent);
}
void FxRotateSmooth(uint8_t* Map, int32_t W, int32_t H, uint8_t Percent) noexcept {
  FxFadeEffect<RotateSmoothBody>(Map, W, H, Percent);
}

}  // namespace nyx
