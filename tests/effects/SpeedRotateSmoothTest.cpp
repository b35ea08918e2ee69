// The smooth rotating hand filled run by run against the hand drawn line by line, as designed:
// on every grid up to 40 x 40 and on random larger ones, tall and wide, at every percent; the
// benchmark's grid at a few percents.
#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "base/NyxArith.h"
#include "effects/NyxFxEffectKit.h"
#include "effects/NyxFxEffectRound.h"
#include "tests/effects/SpeedGrids.h"

namespace nyx {
namespace {

// Lines i = 0..b from the bottom-left cell, each with ramp element i: to (W - 1, H - i) while
// i < H, then to (W + H - i, 0), past the top-left corner once i > W + H.
std::vector<uint8_t> RotateSmoothByLines(int32_t w, int32_t h, uint8_t p) {
  std::vector<uint8_t> map(static_cast<size_t>(w) * static_cast<size_t>(h), 0);
  if (p == 0) return map;
  if (p > 100) p = 100;
  const int32_t b = MulDiv(2 * (w + h), p, 100);
  const TNyxFxSmoothRamp ramp(b, p);
  for (int32_t i = 0; i <= b; ++i) {
    if (i < h)
      DrawMapLine(map.data(), w, h, 0, h - 1, w - 1, h - i, ramp.Element(i));
    else
      DrawMapLine(map.data(), w, h, 0, h - 1, w + h - i, 0, ramp.Element(i));
  }
  return map;
}

void ExpectSameAtPercent(int32_t w, int32_t h, int p) {
  const auto percent = static_cast<uint8_t>(p);
  std::vector<uint8_t> map(static_cast<size_t>(w) * static_cast<size_t>(h), 0);
  FxRotateSmooth(map.data(), w, h, percent);
  ASSERT_EQ(map, RotateSmoothByLines(w, h, percent)) << "RotateSmooth " << w << "x" << h << " at " << p;
}

void ExpectSameAsLines(int32_t w, int32_t h) {
  for (int p = 0; p <= 100; ++p) {
    ExpectSameAtPercent(w, h, p);
    if (::testing::Test::HasFatalFailure()) return;
  }
}

TEST(SpeedRotateSmooth, EverySmallGridMatchesTheLines) {
  SweepSmallGrids(40, ExpectSameAsLines);
}

TEST(SpeedRotateSmooth, RandomLargerGridsMatchTheLines) {
  SweepRandomGrids(7, 40, {{1, 400}, {400, 1}, {641, 361}, {2, 300}, {300, 2}, {361, 641}},
                   ExpectSameAsLines);
}

// The benchmarks' grid and its transpose, which a turned transition fills.
TEST(SpeedRotateSmooth, BenchmarkGridMatchesTheLines) {
  for (const auto& [w, h] : {std::pair{1921, 1081}, std::pair{1081, 1921}}) {
    for (int p : {1, 25, 50, 51, 75, 99, 100}) {
      ExpectSameAtPercent(w, h, p);
      if (HasFatalFailure()) return;
    }
  }
}

TEST(SpeedRotateSmooth, PercentAboveHundredIsTheLastFrame) {
  std::vector<uint8_t> over(static_cast<size_t>(37) * 23, 0), last(over);
  FxRotateSmooth(over.data(), 37, 23, 130);
  FxRotateSmooth(last.data(), 37, 23, 100);
  EXPECT_EQ(over, last);
}

}  // namespace
}  // namespace nyx
