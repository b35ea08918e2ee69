// DiamondSmoothOut, CircleSmooth and CircleSmoothOut filled row by row against their outlines
// drawn one by one with the Smooth ramp, as designed, on every grid up to 40 x 40 and on random
// larger ones at every percent; the In twins follow through their derivation.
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

// Outlines d = 0..n with ramp element d, each four lines through the points below, left of,
// above and right of the centre at (Round(d*ax), Round(d*ay)).
TMap DiamondsByLines(int32_t w, int32_t h, uint8_t p) {
  TMap map(static_cast<size_t>(w) * static_cast<size_t>(h), 0);
  if (p == 0) return map;
  const TNyxFxQuantities q = FxQuantities(w, h, p);
  const int32_t n = MulDiv(p, RoundExt(2.5L * q.M), 100) / 2;
  const TNyxFxSmoothRamp ramp(n, p);
  for (int32_t d = 0; d <= n; ++d) {
    const int32_t e = Scaled(d, q.ax), f = Scaled(d, q.ay);
    const uint8_t v = ramp.Element(d);
    DrawMapLine(map.data(), w, h, q.cx, q.cy + f, q.cx - e, q.cy, v);
    DrawMapLine(map.data(), w, h, q.cx - e, q.cy, q.cx, q.cy - f, v);
    DrawMapLine(map.data(), w, h, q.cx, q.cy - f, q.cx + e, q.cy, v);
    DrawMapLine(map.data(), w, h, q.cx + e, q.cy, q.cx, q.cy + f, v);
  }
  return map;
}

// Rings 0..n around (cx, cy) with ramp element r.
TMap RingsOneByOne(int32_t w, int32_t h, uint8_t p, int32_t cx, int32_t cy, int32_t n) {
  TMap map(static_cast<size_t>(w) * static_cast<size_t>(h), 0);
  if (p == 0) return map;
  const TNyxFxSmoothRamp ramp(n, p);
  for (int32_t r = 0; r <= n; ++r) DrawMapCircle(map.data(), w, h, cx, cy, r, ramp.Element(r));
  return map;
}

TMap CornerRings(int32_t w, int32_t h, uint8_t p) {
  const TNyxFxQuantities q = FxQuantities(w, h, p);
  return RingsOneByOne(w, h, p, 0, h - 1, MulDiv(RoundExt(1.5L * q.R), p, 100));
}

TMap CentreRings(int32_t w, int32_t h, uint8_t p) {
  const TNyxFxQuantities q = FxQuantities(w, h, p);
  return RingsOneByOne(w, h, p, q.cx, q.cy, MulDiv(RoundExt(0.9L * q.R), p, 100));
}

struct TCase {
  const char* name;
  TNyxFxFadeProc proc;
  TMap (*reference)(int32_t, int32_t, uint8_t);
  int randomGrids;  // the diamonds' references are cheap enough for more
};

const TCase kCases[] = {
    {"DiamondSmoothOut", FxDiamondSmoothOut, DiamondsByLines, 30},
    {"CircleSmooth", FxCircleSmooth, CornerRings, 12},
    {"CircleSmoothOut", FxCircleSmoothOut, CentreRings, 12},
};

void ExpectSameAsOutlines(const TCase& c, int32_t w, int32_t h) {
  for (int p = 0; p <= 100; ++p) {
    const auto percent = static_cast<uint8_t>(p);
    ASSERT_EQ(MapOf(c.proc, w, h, percent), c.reference(w, h, percent))
        << c.name << " " << w << "x" << h << " at " << p;
  }
}

TEST(SpeedSmoothShape, EverySmallGridMatchesTheOutlines) {
  for (const TCase& c : kCases) {
    SweepSmallGrids(40, [&c](int32_t w, int32_t h) { ExpectSameAsOutlines(c, w, h); });
    if (HasFatalFailure()) return;
  }
}

TEST(SpeedSmoothShape, RandomLargerGridsMatchTheOutlines) {
  for (const TCase& c : kCases) {
    SweepRandomGrids(23, c.randomGrids, {{1, 400}, {400, 1}, {641, 361}, {361, 641}, {2, 333}, {333, 2}},
                     [&c](int32_t w, int32_t h) { ExpectSameAsOutlines(c, w, h); });
    if (HasFatalFailure()) return;
  }
}

// The full-HD grid and its transpose, which a turned transition fills.
TEST(SpeedSmoothShape, FullHdGridMatchesTheOutlines) {
  for (const TCase& c : kCases) {
    for (const auto& [w, h] : {std::pair{1921, 1081}, std::pair{1081, 1921}}) {
      for (const int p : {1, 13, 37, 50, 63, 88, 99, 100}) {
        const auto percent = static_cast<uint8_t>(p);
        ASSERT_EQ(MapOf(c.proc, w, h, percent), c.reference(w, h, percent))
            << c.name << " " << w << "x" << h << " at " << p;
      }
    }
  }
}

// Corner rings of radii up to 4075 (p = 96) and 4117 (p = 97) on a 2400 x 1500 grid: the row
// pass's run ends either side of where single precision stops being exact.
TEST(SpeedSmoothShape, LargeCornerRingsMatchTheRings) {
  for (const int p : {96, 97}) {
    const auto percent = static_cast<uint8_t>(p);
    ASSERT_EQ(MapOf(FxCircleSmooth, 2400, 1500, percent), CornerRings(2400, 1500, percent)) << "at " << p;
  }
}

// The In twins run the Out effect at 100 - p and mirror every value.
TEST(SpeedSmoothShape, InTwinsMirrorTheOutlines) {
  for (const auto& [w, h] : {std::pair{37, 23}, std::pair{24, 40}, std::pair{160, 90}}) {
    for (int p = 1; p <= 100; ++p) {
      const auto percent = static_cast<uint8_t>(p), rest = static_cast<uint8_t>(100 - p);
      ASSERT_EQ(MapOf(FxDiamondSmoothIn, w, h, percent), Mirrored(DiamondsByLines(w, h, rest)))
          << "DiamondSmoothIn " << w << "x" << h << " at " << p;
      ASSERT_EQ(MapOf(FxCircleSmoothIn, w, h, percent), Mirrored(CentreRings(w, h, rest)))
          << "CircleSmoothIn " << w << "x" << h << " at " << p;
    }
  }
}

}  // namespace
}  // namespace nyx
