// The rotating hand filled row by row against the hand drawn line by line, as designed: on
// every grid up to 24 x 24 and on random larger ones, tall and wide, at every percent.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "base/NyxArith.h"
#include "effects/NyxFxEffectKit.h"
#include "effects/NyxFxEffectRound.h"
#include "tests/effects/SpeedGrids.h"

namespace nyx {
namespace {

// Lines i = 0..c from the bottom-left cell: to (W - 1, H - i) while i < H, then to
// (W - c + i, 0), each with the one value of the profile.
std::vector<uint8_t> RotateByLines(int32_t w, int32_t h, uint8_t p, uint8_t v) {
  std::vector<uint8_t> map(static_cast<size_t>(w) * static_cast<size_t>(h), 0);
  if (p == 0) return map;
  const int32_t c = MulDiv(w + h, p, 100);
  for (int32_t i = 0; i <= c; ++i) {
    if (i < h)
      DrawMapLine(map.data(), w, h, 0, h - 1, w - 1, h - i, v);
    else
      DrawMapLine(map.data(), w, h, 0, h - 1, w - c + i, 0, v);
  }
  return map;
}

void ExpectSameAsLines(int32_t w, int32_t h) {
  for (int p = 0; p <= 100; ++p) {
    const auto percent = static_cast<uint8_t>(p);
    std::vector<uint8_t> slide(static_cast<size_t>(w) * static_cast<size_t>(h), 0), fade(slide);
    FxRotateSlide(slide.data(), w, h, percent);
    FxRotateFade(fade.data(), w, h, percent);
    ASSERT_EQ(slide, RotateByLines(w, h, percent, 255)) << "RotateSlide " << w << "x" << h << " at " << p;
    ASSERT_EQ(fade, RotateByLines(w, h, percent, FxFlatValue(fpFade, percent)))
        << "RotateFade " << w << "x" << h << " at " << p;
  }
}

TEST(SpeedRotate, EverySmallGridMatchesTheLines) {
  SweepSmallGrids(24, ExpectSameAsLines);
}

TEST(SpeedRotate, RandomLargerGridsMatchTheLines) {
  SweepRandomGrids(3, 40, {{1, 500}, {500, 1}, {641, 361}}, ExpectSameAsLines);
}

}  // namespace
}  // namespace nyx
