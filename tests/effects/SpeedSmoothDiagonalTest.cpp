// SmoothDiagonal, SmoothDiagonalIn and SmoothDiagonalOut filled row by row against their lines
// drawn one by one, as designed, on every grid up to 40 x 40 and on random larger ones, tall,
// wide and frame-like, at every percent; and the property of neighbouring corner lines the row
// fill rests on.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "base/NyxArith.h"
#include "effects/NyxFxEffectKit.h"
#include "effects/NyxFxEffectMask.h"
#include "tests/effects/SpeedGrids.h"

namespace nyx {
namespace {

using Map = std::vector<uint8_t>;

Map SmoothDiagonalByLines(int32_t w, int32_t h, uint8_t p) {
  Map map(static_cast<size_t>(w) * static_cast<size_t>(h), 0);
  if (p == 0) return map;
  const TNyxFxQuantities q = FxQuantities(w, h, p);
  const int32_t n = MulDiv(p, RoundExt(2.5L * q.R), 100);
  const TNyxFxSmoothRamp ramp(n, p);
  for (int32_t k = 0; k <= n; ++k) {
    const int32_t x = RoundExt(static_cast<Extended>(k) * static_cast<Extended>(q.ax));
    const int32_t y = RoundExt(static_cast<Extended>(k) * static_cast<Extended>(q.ay));
    DrawMapLine(map.data(), w, h, 0, y, x, 0, ramp.Element(k));
  }
  return map;
}

Map SmoothDiagonalInOutByLines(int32_t w, int32_t h, uint8_t p, bool in) {
  Map map(static_cast<size_t>(w) * static_cast<size_t>(h), 0);
  if (p == 0) return map;
  const TNyxFxQuantities qs = FxQuantities(w, h, p);
  const int32_t q = MulDiv(qs.D, p, 100);
  const int32_t n = 2 * q;
  const double s = q > 0 ? static_cast<double>(static_cast<Extended>(2 * p) / q) : 2.0 * p;
  double gx = 0, gy = 0;
  for (int32_t i = 0; i <= n; ++i) {
    const Extended x = static_cast<Extended>(2 * p) - static_cast<Extended>(i) * static_cast<Extended>(s) / 2;
    const uint8_t v = FxRampValue(RoundHalfEven(x), p);
    if (i < std::max(w, h)) {
      const int32_t X = RoundExt(gx), Y = RoundExt(gy);
      uint8_t* m = map.data();
      if (in) {
        DrawMapLine(m, w, h, 0, h - 1 - Y, X, h - 1, v);
        DrawMapLine(m, w, h, w - X, 0, w - 1, Y, v);
      } else {
        DrawMapLine(m, w, h, 0, h - 1 - Y, w - X, 0, v);
        DrawMapLine(m, w, h, X, h - 1, w - 1, Y, v);
      }
    }
    gx = static_cast<double>(static_cast<Extended>(gx) + static_cast<Extended>(qs.ax));
    gy = static_cast<double>(static_cast<Extended>(gy) + static_cast<Extended>(qs.ay));
  }
  return map;
}

void ExpectSameAtPercent(int32_t w, int32_t h, int p) {
  const auto percent = static_cast<uint8_t>(p);
  const size_t size = static_cast<size_t>(w) * static_cast<size_t>(h);
  Map plain(size, 0), in(size, 0), out(size, 0);
  FxSmoothDiagonal(plain.data(), w, h, percent);
  FxSmoothDiagonalIn(in.data(), w, h, percent);
  FxSmoothDiagonalOut(out.data(), w, h, percent);
  ASSERT_EQ(plain, SmoothDiagonalByLines(w, h, percent)) << "SmoothDiagonal " << w << "x" << h << " at " << p;
  ASSERT_EQ(in, SmoothDiagonalInOutByLines(w, h, percent, true))
      << "SmoothDiagonalIn " << w << "x" << h << " at " << p;
  ASSERT_EQ(out, SmoothDiagonalInOutByLines(w, h, percent, false))
      << "SmoothDiagonalOut " << w << "x" << h << " at " << p;
}

void ExpectSameAsLines(int32_t w, int32_t h) {
  for (int p = 0; p <= 100; ++p) {
    ExpectSameAtPercent(w, h, p);
    if (::testing::Test::HasFatalFailure()) return;
  }
}

// Lines from (0, y) to (x, 0), walked from either end, and their outward neighbours with x, y or
// both one larger: in each row both reach, the outer line starts and ends no further left and
// starts at most one cell right of the inner one's end; a line's last row starts at column 0.
TEST(SpeedSmoothDiagonal, NeighbouringCornerLinesOverlapRowByRow) {
  constexpr int32_t kMax = 160;
  for (const bool fromLeft : {true, false}) {
    auto span = [fromLeft](int32_t x, int32_t y, int32_t row, int64_t& lo, int64_t& hi) {
      return fromLeft ? MapLineRowSpan(0, y, x, 0, row, lo, hi) : MapLineRowSpan(x, 0, 0, y, row, lo, hi);
    };
    for (int32_t x = 0; x <= kMax; ++x) {
      for (int32_t y = 0; y <= kMax; ++y) {
        for (const auto& [dx, dy] : {std::pair{1, 0}, std::pair{0, 1}, std::pair{1, 1}}) {
          for (int32_t row = 0; row <= y; ++row) {
            int64_t lo = 0, hi = 0, outerLo = 0, outerHi = 0;
            ASSERT_TRUE(span(x, y, row, lo, hi));
            ASSERT_TRUE(span(x + dx, y + dy, row, outerLo, outerHi));
            ASSERT_TRUE(lo <= outerLo && hi <= outerHi && outerLo <= hi + 1)
                << (fromLeft ? "from the left " : "from the top ") << x << "," << y << " +" << dx << "," << dy
                << " row " << row;
          }
          int64_t lo = 0, hi = 0;
          ASSERT_TRUE(span(x, y, y, lo, hi));
          ASSERT_EQ(lo, 0);
        }
      }
    }
  }
}

TEST(SpeedSmoothDiagonal, EverySmallGridMatchesTheLines) {
  SweepSmallGrids(40, ExpectSameAsLines);
}

TEST(SpeedSmoothDiagonal, RandomLargerGridsMatchTheLines) {
  SweepRandomGrids(29, 20, {{1, 400}, {400, 1}, {2, 300}, {300, 2}, {641, 361}, {361, 641}, {500, 500}},
                   ExpectSameAsLines);
}

// The frame grid the effects run on most, and its transpose, at a few percents.
TEST(SpeedSmoothDiagonal, FrameGridsMatchTheLines) {
  for (const auto& [w, h] : {std::pair{1921, 1081}, std::pair{1081, 1921}}) {
    for (int p : {1, 25, 50, 63, 75, 99, 100}) {
      ExpectSameAtPercent(w, h, p);
      if (::testing::Test::HasFatalFailure()) return;
    }
  }
}

}  // namespace
}  // namespace nyx
