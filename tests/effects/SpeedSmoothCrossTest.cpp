// SmoothCrossOut filled row by row against its plus-sign outlines drawn one by one, twelve lines
// each, as designed, on every grid up to 40 x 40 and on random larger ones, tall, wide and
// frame-like, at every percent; SmoothCrossIn follows through its derivation. SlideCrossOut and
// FadeCrossOut, filled by rows, against their upright and side arms drawn line by line.
#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "base/NyxArith.h"
#include "effects/NyxFxEffectKit.h"
#include "effects/NyxFxEffectMask.h"
#include "tests/effects/SpeedGrids.h"

namespace nyx {
namespace {

// Outlines k = 0..n with ramp element k, each the closed plus sign of arms X div 2 and Y div 2
// wide reaching X and Y from the centre.
TMap CrossOutlinesByLines(int32_t w, int32_t h, uint8_t p, TMap map) {
  if (p == 0) return map;
  const TNyxFxQuantities q = FxQuantities(w, h, p);
  const int32_t n = MulDiv(p, RoundExt(2.5L * q.M), 100) / 2;
  const TNyxFxSmoothRamp ramp(n, p);
  for (int32_t k = 0; k <= n; ++k) {
    const uint8_t v = ramp.Element(k);
    const int32_t X = Scaled(k, q.ax), Y = Scaled(k, q.ay);
    const int32_t x1 = q.cx - X / 2, x2 = q.cx + X / 2;
    const int32_t y1 = q.cy - Y / 2, y2 = q.cy + Y / 2;
    const int32_t pts[13][2] = {{x1, q.cy + Y}, {x1, y2},       {q.cx - X, y2}, {q.cx - X, y1},
                                {x1, y1},       {x1, q.cy - Y}, {x2, q.cy - Y}, {x2, y1},
                                {q.cx + X, y1}, {q.cx + X, y2}, {x2, y2},       {x2, q.cy + Y},
                                {x1, q.cy + Y}};
    for (int s = 0; s < 12; ++s)
      DrawMapLine(map.data(), w, h, pts[s][0], pts[s][1], pts[s + 1][0], pts[s + 1][1], v);
  }
  return map;
}

TMap CrossOutlinesByLines(int32_t w, int32_t h, uint8_t p) {
  return CrossOutlinesByLines(w, h, p, TMap(static_cast<size_t>(w) * static_cast<size_t>(h), 0));
}

// Upright lines across the upright arm, then level lines across the side arms, all of one value.
TMap CrossArmsByLines(int32_t w, int32_t h, uint8_t p, uint8_t v, TMap map) {
  if (p == 0) return map;
  const int32_t cx = w / 2, cy = h / 2;
  const int32_t c = MulDiv(p, 2 * w, 100);
  const int32_t d = MulDiv(p, 2 * h, 100);
  for (int32_t e = (-c) / 4; e <= c / 4; ++e)
    DrawMapLine(map.data(), w, h, cx + e, cy - d, cx + e, cy + d, v);
  for (int32_t e = (-d) / 4; e <= d / 4; ++e)
    DrawMapLine(map.data(), w, h, cx - c, cy + e, cx + c, cy + e, v);
  return map;
}

void ExpectSameAtPercent(int32_t w, int32_t h, int p) {
  const auto percent = static_cast<uint8_t>(p);
  ASSERT_EQ(MapOf(FxSmoothCrossOut, w, h, percent), CrossOutlinesByLines(w, h, percent))
      << "SmoothCrossOut " << w << "x" << h << " at " << p;
}

void ExpectSameAsOutlines(int32_t w, int32_t h) {
  for (int p = 0; p <= 100; ++p) {
    ExpectSameAtPercent(w, h, p);
    if (::testing::Test::HasFatalFailure()) return;
  }
}

TEST(SpeedSmoothCross, EverySmallGridMatchesTheOutlines) {
  SweepSmallGrids(40, ExpectSameAsOutlines);
}

TEST(SpeedSmoothCross, RandomLargerGridsMatchTheOutlines) {
  SweepRandomGrids(31, 24, {{1, 400}, {400, 1}, {2, 300}, {300, 2}, {641, 361}, {361, 641}, {500, 500}},
                   ExpectSameAsOutlines);
}

// The frame grid the effects run on most, and its transpose, at a few percents.
TEST(SpeedSmoothCross, FrameGridsMatchTheOutlines) {
  for (const auto& [w, h] : {std::pair{1921, 1081}, std::pair{1081, 1921}}) {
    for (int p : {1, 25, 50, 63, 75, 99, 100}) {
      ExpectSameAtPercent(w, h, p);
      if (HasFatalFailure()) return;
    }
  }
}

// Cells no outline reaches keep what the map held.
TEST(SpeedSmoothCross, UnreachedCellsAreLeftAlone) {
  for (const auto& [w, h] : {std::pair{37, 23}, std::pair{24, 40}, std::pair{2, 31}, std::pair{160, 90}}) {
    TMap start(static_cast<size_t>(w) * static_cast<size_t>(h));
    for (size_t i = 0; i < start.size(); ++i) start[i] = static_cast<uint8_t>(i * 7 + 3);
    for (int p = 0; p <= 100; ++p) {
      const auto percent = static_cast<uint8_t>(p);
      ASSERT_EQ(MapOf(FxSmoothCrossOut, w, h, percent, start), CrossOutlinesByLines(w, h, percent, start))
          << w << "x" << h << " at " << p;
    }
  }
}

// SmoothCrossIn runs the Out effect at 100 - p and mirrors every value.
TEST(SpeedSmoothCross, InMirrorsTheOutlines) {
  for (const auto& [w, h] : {std::pair{37, 23}, std::pair{24, 40}, std::pair{1, 9}, std::pair{160, 90}}) {
    for (int p = 0; p <= 100; ++p) {
      const auto percent = static_cast<uint8_t>(p), rest = static_cast<uint8_t>(100 - p);
      const TMap expected = p == 0 ? TMap(static_cast<size_t>(w) * static_cast<size_t>(h), 0)
                                   : Mirrored(CrossOutlinesByLines(w, h, rest));
      ASSERT_EQ(MapOf(FxSmoothCrossIn, w, h, percent), expected)
          << "SmoothCrossIn " << w << "x" << h << " at " << p;
    }
  }
}

void ExpectFlatCrossesAsArms(int32_t w, int32_t h) {
  const TMap zero(static_cast<size_t>(w) * static_cast<size_t>(h), 0);
  TMap start(zero.size());
  for (size_t i = 0; i < start.size(); ++i) start[i] = static_cast<uint8_t>(i * 5 + 1);
  for (int p = 0; p <= 100; ++p) {
    const auto percent = static_cast<uint8_t>(p);
    for (const TMap& from : {zero, start}) {
      ASSERT_EQ(MapOf(FxSlideCrossOut, w, h, percent, from),
                CrossArmsByLines(w, h, percent, FxFlatValue(fpSlide, percent), from))
          << "SlideCrossOut " << w << "x" << h << " at " << p;
      ASSERT_EQ(MapOf(FxFadeCrossOut, w, h, percent, from),
                CrossArmsByLines(w, h, percent, FxFlatValue(fpFade, percent), from))
          << "FadeCrossOut " << w << "x" << h << " at " << p;
    }
  }
}

TEST(SpeedFlatCross, EverySmallGridMatchesTheArms) {
  SweepSmallGrids(24, ExpectFlatCrossesAsArms);
}

TEST(SpeedFlatCross, RandomLargerGridsMatchTheArms) {
  SweepRandomGrids(37, 8, {{1, 400}, {400, 1}, {2, 300}, {300, 2}, {641, 361}, {361, 641}},
                   ExpectFlatCrossesAsArms);
}

}  // namespace
}  // namespace nyx
