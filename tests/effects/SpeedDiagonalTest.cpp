// SlideDiagonalOut and FadeDiagonalOut filled row by row against the two families of lines
// drawn one by one, as designed, on every grid up to 40 x 40 and on random larger ones, tall
// and wide, at every percent.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "base/NyxArith.h"
#include "effects/NyxFxEffectKit.h"
#include "effects/NyxFxEffectMask.h"
#include "tests/effects/SpeedGrids.h"

namespace nyx {
namespace {

// Reference map: two fans of lines start at the main diagonal and move apart, one toward the
// bottom-left corner and one toward the top-right.
std::vector<uint8_t> DiagonalOutByLines(int32_t w, int32_t h, uint8_t p, uint8_t v) {
  std::vector<uint8_t> map(static_cast<size_t>(w) * static_cast<size_t>(h), 0);
  // Needed because a = b = 0 would still run each loop once and draw the diagonal.
  if (p == 0) return map;
  auto percentOf = [p](int32_t n) {
    // Halves go to the even neighbour: at 50 percent, n = 5 gives 2 and n = 7 gives 4.
    return static_cast<int32_t>(RoundHalfEven(static_cast<Extended>(p) / 100 * static_cast<Extended>(n)));
  };
  const int32_t a = percentOf(w - 1), b = percentOf(h - 1);
  uint8_t* m = map.data();
  if (a > b) {
    // The longer way sets the line count while k stops at b: 11x5 at 50 percent has a = 5, b = 2,
    // so k runs 0, 1, 2, 2, 2, 2.
    for (int32_t j = 0, k = 0; j <= a; ++j, k += k < b) DrawMapLine(m, w, h, 0, k, w - 1 - j, h - 1, v);
    for (int32_t j = 0, k = 0; j <= a; ++j, k += k < b) DrawMapLine(m, w, h, j, 0, w, h - k, v);
  } else {
    for (int32_t k = 0, j = 0; k <= b; ++k, j += j < a) DrawMapLine(m, w, h, j, 0, w - 1, h - 1 - k, v);
    for (int32_t k = 0, j = 0; k <= b; ++k, j += j < a) DrawMapLine(m, w, h, 0, k, w - 1 - j, h - 1, v);
  }
  return map;
}

// The ASSERTs leave only this function; the sweep then sees the fatal failure and stops.
void ExpectSameAsLines(int32_t w, int32_t h) {
  for (int p = 0; p <= 100; ++p) {
    const auto percent = static_cast<uint8_t>(p);
    std::vector<uint8_t> slide(static_cast<size_t>(w) * static_cast<size_t>(h), 0), fade(slide);
    FxSlideDiagonalOut(slide.data(), w, h, percent);
    FxFadeDiagonalOut(fade.data(), w, h, percent);
    ASSERT_EQ(slide, DiagonalOutByLines(w, h, percent, 255))
        << "SlideDiagonalOut " << w << "x" << h << " at " << p;
    ASSERT_EQ(fade, DiagonalOutByLines(w, h, percent, FxFlatValue(fpFade, percent)))
        << "FadeDiagonalOut " << w << "x" << h << " at " << p;
  }
}

TEST(SpeedDiagonal, EverySmallGridMatchesTheLines) {
  SweepSmallGrids(40, ExpectSameAsLines);
}

TEST(SpeedDiagonal, RandomLargerGridsMatchTheLines) {
  // The fixed seed 13 repeats the same 30 grids on each run, before the four listed ones.
  SweepRandomGrids(13, 30, {{1, 400}, {400, 1}, {641, 361}, {361, 641}}, ExpectSameAsLines);
}

}  // namespace
}  // namespace nyx
