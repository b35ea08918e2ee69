// The circle routine's rings drawn cell by cell, and the circles, diamonds and rotating hand on
// the cases where their extents and values are known by hand: p = 0, zero extents, the pairing
// of Slide and Fade members, and the In effects derived from their Out twins.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "effects/NyxFxEffectKit.h"
#include "tests/effects/RoundEffects.h"

namespace nyx {
namespace {

using roundtest::MapPicture;
using roundtest::RunEffect;
using Picture = std::vector<std::string>;

struct TRingCase {
  int32_t Radius;
  int32_t Size;  // square grid with the centre at Size div 2
  Picture Expected;
};

TEST(DrawMapCircle, RingsAreTwoCellsThickHorizontally) {
  const TRingCase cases[] = {
      {0, 5, {".....", ".....", ".###.", ".....", "....."}},
      {1, 7, {".......", ".......", "..###..", ".##.##.", "..###..", ".......", "......."}},
      {2,
       9,
       {".........", ".........", "..#####..", ".##...##.", ".##...##.", ".##...##.", "..#####..",
        ".........", "........."}},
      // Radius 3 ends its walk with x = y and plots that pair once more.
      {3,
       11,
       {"...........", "...........", "...#####...", "..##...##..", ".##.....##.", ".##.....##.",
        ".##.....##.", "..##...##..", "...#####...", "...........", "..........."}},
  };
  for (const auto& c : cases) {
    std::vector<uint8_t> map(static_cast<size_t>(c.Size) * c.Size, 0);
    DrawMapCircle(map.data(), c.Size, c.Size, c.Size / 2, c.Size / 2, c.Radius, 7);
    EXPECT_EQ(MapPicture(map, c.Size, c.Size), c.Expected) << "radius " << c.Radius;
  }
}

TEST(DrawMapCircle, ClipsToTheGridAndWritesTheValue) {
  std::vector<uint8_t> map(4 * 3, 0);
  DrawMapCircle(map.data(), 4, 3, 0, 2, 1, 9);  // centred on the bottom-left cell
  EXPECT_EQ(MapPicture(map, 4, 3), (Picture{"....", "##..", ".##."}));
  for (uint8_t c : map) EXPECT_TRUE(c == 0 || c == 9);
  std::fill(map.begin(), map.end(), 0);
  DrawMapCircle(map.data(), 4, 3, 100, -50, 3, 9);  // wholly outside
  EXPECT_EQ(MapPicture(map, 4, 3), (Picture{"....", "....", "...."}));
}

// The one-pass ring routine against the rings drawn one after another: random grids, centres
// anywhere, radius ranges starting inside, crossing and beyond the grid, and a
// different value per radius so that the order of the rings shows.
TEST(DrawMapRings, MatchesSuccessiveCircles) {
  uint32_t seed = 2024;
  auto next = [&seed](uint32_t n) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 8) % n;
  };
  for (int trial = 0; trial < 3000; ++trial) {
    const int32_t w = 1 + static_cast<int32_t>(next(trial < 2900 ? 40 : 400));
    const int32_t h = 1 + static_cast<int32_t>(next(trial < 2900 ? 40 : 300));
    // Every tenth centre may lie outside the grid, where the rings are walked one by one.
    const bool outside = trial % 10 == 9;
    const int32_t cx = outside ? static_cast<int32_t>(next(3 * w)) - w : static_cast<int32_t>(next(w));
    const int32_t cy = outside ? static_cast<int32_t>(next(3 * h)) - h : static_cast<int32_t>(next(h));
    const int32_t reach = 2 * (w + h) + 4;
    const int32_t first = static_cast<int32_t>(next(reach)) - 3;
    const int32_t last = first + static_cast<int32_t>(next(reach));
    std::vector<uint8_t> values(static_cast<size_t>(last - first + 1));
    for (size_t k = 0; k < values.size(); ++k) values[k] = static_cast<uint8_t>(1 + (k * 37) % 255);
    std::vector<uint8_t> expected(static_cast<size_t>(w) * h, 0);
    for (int32_t r = first; r <= last; ++r)
      DrawMapCircle(expected.data(), w, h, cx, cy, r, values[r - first]);
    std::vector<uint8_t> actual(expected.size(), 0);
    DrawMapRings(actual.data(), w, h, cx, cy, first, last, values.data());
    ASSERT_EQ(actual, expected) << w << "x" << h << " centre (" << cx << "," << cy << ") radii " << first
                                << ".." << last;
  }
}

// At p = 0 the circle effects that run their steps draw their first ring only.
TEST(RoundShapes, ZeroPercentCircles) {
  struct TCase {
    TNyxFxFadeProc Proc;
    int32_t W, H;
    Picture Expected;
  };
  const TCase cases[] = {
      {FxCircleSlideOut, 5, 3, {".....", ".###.", "....."}},
      {FxCircleSlideOut, 1, 1, {"#"}},
      {FxCircleSlideOut, 2, 2, {"..", "##"}},
      {FxCircleSlide, 4, 3, {"....", "....", "##.."}},
      {FxCircleSlide, 1, 1, {"#"}},
      {FxCircleSlideIn,
       20,
       10,
       {"#...................", "#...................", "....................", "....................",
        "....................", "....................", "....................", "....................",
        "....................", "#..................."}},
  };
  for (const auto& c : cases) {
    const auto map = RunEffect(c.Proc, c.W, c.H, 0);
    EXPECT_EQ(MapPicture(map, c.W, c.H), c.Expected) << c.W << "x" << c.H;
    for (uint8_t v : map) EXPECT_TRUE(v == 0 || v == 255);
  }
  // The Fade members run the same steps with V = 0.
  for (TNyxFxFadeProc proc : {FxCircleFadeOut, FxCircleFadeIn, FxCircleFade}) {
    const auto map = RunEffect(proc, 20, 10, 0);
    EXPECT_EQ(MapPicture(map, 20, 10), MapPicture(std::vector<uint8_t>(200, 0), 20, 10));
  }
}

// On tall narrow grids the centred circles' last ring, radius D div 2, misses the top corners;
// the last frame is whole regardless, the frames before it are the rings as drawn.
TEST(RoundShapes, CentredCirclesLastFrameIsWholeOnTallGrids) {
  const int32_t w = 12, h = 48;  // D = 49, last ring 24; (0, 0) is 24.7 cells from (6, 24)
  std::vector<uint8_t> rings(w * h, 0);
  for (int32_t r = 0; r <= 24; ++r) DrawMapCircle(rings.data(), w, h, w / 2, h / 2, r, 255);
  EXPECT_EQ(rings[0], 0);
  EXPECT_EQ(RunEffect(FxCircleSlideOut, w, h, 99), rings);  // 99 % already reaches radius 24
  for (TNyxFxFadeProc proc : {FxCircleSlideOut, FxCircleFadeOut, FxCircleSlideIn, FxCircleFadeIn}) {
    EXPECT_EQ(RunEffect(proc, w, h, 100), std::vector<uint8_t>(w * h, 255));
  }
}

// A Smooth loop with a zero extent writes its single element with MulDiv(2, 255, 100) = 5.
TEST(RoundShapes, ZeroExtentWritesTheSingleElement) {
  struct TCase {
    TNyxFxFadeProc Proc;
    int32_t W, H;
    std::vector<int32_t> Cells;  // byte positions holding 5, all others 0
  };
  const TCase cases[] = {
      {FxCircleSmooth, 10, 10, {90, 91}},                              // ring 0 at (0, 9)
      {FxRotateSmooth, 10, 10, {90, 91, 92, 93, 94, 95, 96, 97, 98}},  // line to (9, 10)
      {FxCircleSmoothOut, 2, 1, {0, 1}},
      {FxDiamondSmoothOut, 3, 3, {4}},
  };
  for (const auto& c : cases) {
    const auto map = RunEffect(c.Proc, c.W, c.H, 1);
    std::vector<uint8_t> expected(map.size(), 0);
    for (int32_t cell : c.Cells) expected[cell] = 5;
    EXPECT_EQ(map, expected) << c.W << "x" << c.H;
  }
}

// The Slide and the Fade member of a group reach the same cells; Fade writes V there.
TEST(RoundShapes, FadeMembersReachTheSlideCells) {
  const std::pair<TNyxFxFadeProc, TNyxFxFadeProc> pairs[] = {
      {FxCircleSlideOut, FxCircleFadeOut}, {FxCircleSlideIn, FxCircleFadeIn},
      {FxCircleSlide, FxCircleFade},       {FxDiamondSlideOut, FxDiamondFadeOut},
      {FxDiamondSlideIn, FxDiamondFadeIn}, {FxRotateSlide, FxRotateFade},
  };
  const std::pair<int32_t, int32_t> grids[] = {{20, 10}, {9, 31}, {1, 7}};
  for (const auto& [slide, fade] : pairs) {
    for (auto [w, h] : grids) {
      for (int p = 1; p < 100; p += 7) {
        const auto s = RunEffect(slide, w, h, static_cast<uint8_t>(p));
        const auto f = RunEffect(fade, w, h, static_cast<uint8_t>(p));
        const uint8_t v = static_cast<uint8_t>(MulDiv(p, 255, 100));
        for (size_t k = 0; k < s.size(); ++k) {
          ASSERT_TRUE(s[k] == 0 || s[k] == 255);
          ASSERT_EQ(f[k], s[k] != 0 ? v : 0) << w << "x" << h << " p " << p << " cell " << k;
        }
      }
    }
  }
}

TEST(RoundShapes, InEffectsAreTheirOutTwinsTurnedInsideOut) {
  struct TCase {
    TNyxFxFadeProc In, Out;
    TNyxFxProfile Profile;
  };
  const TCase cases[] = {
      {FxCircleSmoothIn, FxCircleSmoothOut, fpSmooth},
      {FxDiamondSlideIn, FxDiamondSlideOut, fpSlide},
      {FxDiamondFadeIn, FxDiamondFadeOut, fpFade},
      {FxDiamondSmoothIn, FxDiamondSmoothOut, fpSmooth},
  };
  for (const auto& c : cases) {
    for (int p = 1; p < 100; p += 6) {
      const auto in = RunEffect(c.In, 23, 14, static_cast<uint8_t>(p));
      const auto out = RunEffect(c.Out, 23, 14, static_cast<uint8_t>(100 - p));
      const uint8_t reached = FxFlatValue(c.Profile, static_cast<uint8_t>(p));
      for (size_t k = 0; k < in.size(); ++k) {
        const uint8_t expected =
            c.Profile == fpSmooth ? static_cast<uint8_t>(255 - out[k]) : (out[k] != 0 ? uint8_t{0} : reached);
        ASSERT_EQ(in[k], expected) << "p " << p << " cell " << k;
      }
    }
  }
}

// A growing shape reveals more with every frame: the set of non-zero cells only grows.
TEST(RoundShapes, SlideRevealsGrowWithThePercent) {
  for (TNyxFxFadeProc proc : {FxCircleSlideOut, FxCircleSlide, FxDiamondSlideOut, FxRotateSlide,
                              FxDiamondSlideIn, FxCircleSlideIn}) {
    auto previous = RunEffect(proc, 26, 17, 1);
    for (int p = 2; p <= 100; ++p) {
      const auto next = RunEffect(proc, 26, 17, static_cast<uint8_t>(p));
      size_t lost = 0;
      for (size_t k = 0; k < next.size(); ++k) lost += previous[k] != 0 && next[k] == 0;
      ASSERT_EQ(lost, 0u) << "p " << p;
      previous = next;
    }
  }
}

// Past W + H the hand's lines end left of the grid and rewrite only the left column near the
// pivot with the ramp's lowest values; the pivot itself carries the ramp's last element, 0.
TEST(RoundShapes, RotateSmoothKeepsTheLeftColumnBehindUntilTheLastFrame) {
  const int32_t w = 20, h = 10;
  for (int p = 51; p < 100; p += 4) {
    const auto map = RunEffect(FxRotateSmooth, w, h, static_cast<uint8_t>(p));
    EXPECT_EQ(map[(h - 1) * w], 0) << "pivot at p " << p;
    EXPECT_LT(map[(h - 2) * w], map[(h - 2) * w + 1]) << "p " << p;
  }
}

}  // namespace
}  // namespace nyx
