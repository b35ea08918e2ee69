// DiamondSlideOut and DiamondFadeOut filled row by row against the nested outlines drawn one by
// one, as designed, on every grid up to 40 x 40 and on random larger ones at every percent; the
// In twins follow through their derivation.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "base/NyxArith.h"
#include "effects/NyxFxEffectKit.h"
#include "effects/NyxFxEffectRound.h"
#include "tests/effects/SpeedGrids.h"

namespace nyx {
namespace {

// Outlines d = 0..MulDiv(p, M, 100), each four lines through the points left, top, right and
// bottom of the centre at (Round(d*ax), Round(d*ay)).
std::vector<uint8_t> DiamondsByLines(int32_t w, int32_t h, uint8_t p, uint8_t v) {
  std::vector<uint8_t> map(static_cast<size_t>(w) * static_cast<size_t>(h), 0);
  if (p == 0) return map;
  const TNyxFxQuantities q = FxQuantities(w, h, p);
  const int32_t n = MulDiv(p, q.M, 100);
  for (int32_t d = 0; d <= n; ++d) {
    const int32_t e = Scaled(d, q.ax), f = Scaled(d, q.ay);
    DrawMapLine(map.data(), w, h, q.cx, q.cy + f, q.cx - e, q.cy, v);
    DrawMapLine(map.data(), w, h, q.cx - e, q.cy, q.cx, q.cy - f, v);
    DrawMapLine(map.data(), w, h, q.cx, q.cy - f, q.cx + e, q.cy, v);
    DrawMapLine(map.data(), w, h, q.cx + e, q.cy, q.cx, q.cy + f, v);
  }
  return map;
}

void ExpectSameAsLines(int32_t w, int32_t h) {
  for (int p = 0; p <= 100; ++p) {
    const auto percent = static_cast<uint8_t>(p);
    std::vector<uint8_t> slide(static_cast<size_t>(w) * static_cast<size_t>(h), 0), fade(slide);
    FxDiamondSlideOut(slide.data(), w, h, percent);
    FxDiamondFadeOut(fade.data(), w, h, percent);
    ASSERT_EQ(slide, DiamondsByLines(w, h, percent, 255))
        << "DiamondSlideOut " << w << "x" << h << " at " << p;
    ASSERT_EQ(fade, DiamondsByLines(w, h, percent, FxFlatValue(fpFade, percent)))
        << "DiamondFadeOut " << w << "x" << h << " at " << p;
  }
}

TEST(SpeedDiamond, EverySmallGridMatchesTheOutlines) {
  SweepSmallGrids(40, ExpectSameAsLines);
}

TEST(SpeedDiamond, RandomLargerGridsMatchTheOutlines) {
  SweepRandomGrids(9, 30, {{1, 400}, {400, 1}, {641, 361}}, ExpectSameAsLines);
}

}  // namespace
}  // namespace nyx
