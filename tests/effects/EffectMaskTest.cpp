// The straight-edged mask effects and Fade: the values their rules give on small grids, the
// rules every effect keeps (p = 100 fills, p = 0 leaves zeros, nothing outside the grid), and
// the derived In effects.
#include "effects/NyxFxEffectMask.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "effects/NyxFxEffectKit.h"

namespace nyx {
namespace {

using Proc = void (*)(uint8_t*, int32_t, int32_t, uint8_t) noexcept;

struct Named {
  const char* name;
  Proc proc;
};

// Effects 1-31 in catalogue order.
const Named kEffects[] = {
    {"SmoothDiagonal", FxSmoothDiagonal},
    {"SmoothDiagonalIn", FxSmoothDiagonalIn},
    {"SmoothDiagonalOut", FxSmoothDiagonalOut},
    {"SmoothDown", FxSmoothDown},
    {"SmoothIn", FxSmoothIn},
    {"SmoothOut", FxSmoothOut},
    {"SmoothCrossOut", FxSmoothCrossOut},
    {"SmoothCrossIn", FxSmoothCrossIn},
    {"SmoothRectIn", FxSmoothRectIn},
    {"SmoothRectOut", FxSmoothRectOut},
    {"SlideDiagonal", FxSlideDiagonal},
    {"SlideDiagonalIn", FxSlideDiagonalIn},
    {"SlideDiagonalOut", FxSlideDiagonalOut},
    {"SlideDown", FxSlideDown},
    {"SlideIn", FxSlideIn},
    {"SlideOut", FxSlideOut},
    {"SlideCrossOut", FxSlideCrossOut},
    {"SlideCrossIn", FxSlideCrossIn},
    {"SlideRectOut", FxSlideRectOut},
    {"SlideRectIn", FxSlideRectIn},
    {"Fade", FxFade},
    {"FadeDiagonal", FxFadeDiagonal},
    {"FadeDiagonalIn", FxFadeDiagonalIn},
    {"FadeDiagonalOut", FxFadeDiagonalOut},
    {"FadeDown", FxFadeDown},
    {"FadeIn", FxFadeIn},
    {"FadeOut", FxFadeOut},
    {"FadeCrossOut", FxFadeCrossOut},
    {"FadeCrossIn", FxFadeCrossIn},
    {"FadeRectOut", FxFadeRectOut},
    {"FadeRectIn", FxFadeRectIn},
};

// A map with a guard zone on both sides, so writes outside the grid show up.
class GuardedMap {
 public:
  static constexpr int kGuard = 64;
  GuardedMap(int w, int h) : w_(w), h_(h), bytes_(static_cast<size_t>(w * h + 2 * kGuard), 0) {}
  uint8_t* data() { return bytes_.data() + kGuard; }
  uint8_t at(int x, int y) const { return bytes_[kGuard + y * w_ + x]; }
  bool GuardIntact() const {
    for (int k = 0; k < kGuard; ++k) {
      if (bytes_[k] != 0 || bytes_[kGuard + w_ * h_ + k] != 0) return false;
    }
    return true;
  }
  std::vector<uint8_t> cells() const {
    return std::vector<uint8_t>(bytes_.begin() + kGuard, bytes_.begin() + kGuard + w_ * h_);
  }
  int w_, h_;

 private:
  std::vector<uint8_t> bytes_;
};

std::vector<uint8_t> MapOf(Proc proc, int w, int h, int p) {
  GuardedMap map(w, h);
  proc(map.data(), w, h, static_cast<uint8_t>(p));
  EXPECT_TRUE(map.GuardIntact());
  return map.cells();
}

// Row strings make the small fixtures readable: one digit-free character per cell class.
std::vector<uint8_t> Rows(std::initializer_list<std::vector<uint8_t>> rows) {
  std::vector<uint8_t> out;
  for (const auto& r : rows) out.insert(out.end(), r.begin(), r.end());
  return out;
}

TEST(EffectMask, EveryEffectFillsTheGridAtHundredAndLeavesZerosAtZero) {
  const int grids[][2] = {{1, 1}, {2, 2}, {3, 7}, {38, 26}, {13, 40}, {101, 3}, {5, 100}, {20, 2}, {2, 20}};
  for (const Named& e : kEffects) {
    for (const auto& g : grids) {
      const std::vector<uint8_t> full = MapOf(e.proc, g[0], g[1], 100);
      for (size_t k = 0; k < full.size(); ++k) {
        ASSERT_EQ(full[k], 255) << e.name << " " << g[0] << "x" << g[1] << " cell " << k;
      }
      for (uint8_t c : MapOf(e.proc, g[0], g[1], 0)) ASSERT_EQ(c, 0) << e.name << " " << g[0] << "x" << g[1];
    }
  }
}

TEST(EffectMask, NoEffectWritesOutsideTheGrid) {
  const int percents[] = {0, 1, 2, 13, 33, 48, 50, 51, 67, 77, 99, 100};
  for (const Named& e : kEffects) {
    for (int w = 1; w <= 40; w += (w < 8 ? 1 : 3)) {
      for (int h = 1; h <= 40; h += (h < 8 ? 1 : 5)) {
        for (int p : percents) {
          GuardedMap map(w, h);
          e.proc(map.data(), w, h, static_cast<uint8_t>(p));
          ASSERT_TRUE(map.GuardIntact()) << e.name << " " << w << "x" << h << " p=" << p;
          if (p == 100) {
            for (uint8_t c : map.cells()) ASSERT_EQ(c, 255) << e.name << " " << w << "x" << h;
          }
        }
      }
    }
  }
}

TEST(EffectMask, EffectsArePureFunctionsOfGridAndPercent) {
  for (const Named& e : kEffects) {
    EXPECT_EQ(MapOf(e.proc, 17, 9, 41), MapOf(e.proc, 17, 9, 41)) << e.name;
  }
}

TEST(EffectMask, FadeUsesRoundHalfEvenOfTheFraction) {
  const struct {
    int p;
    uint8_t v;
  } cases[] = {{30, 76}, {70, 178}, {50, 128}, {1, 3}, {99, 252}};
  for (const auto& c : cases) {
    for (uint8_t cell : MapOf(FxFade, 6, 4, c.p)) ASSERT_EQ(cell, c.v) << "p=" << c.p;
  }
}

TEST(EffectMask, FadeDownOnTenByTenAtFifty) {
  const std::vector<uint8_t> map = MapOf(FxFadeDown, 10, 10, 50);
  for (int y = 0; y < 10; ++y) {
    for (int x = 0; x < 10; ++x) EXPECT_EQ(map[y * 10 + x], y <= 5 ? 128 : 0) << x << "," << y;
  }
  // At 30 the Fade profile's MulDiv gives 77 where Fade itself gives 76.
  EXPECT_EQ(MapOf(FxFadeDown, 10, 10, 30)[0], 77);
}

TEST(EffectMask, SmoothFirstElementAtFiftyAndOne) {
  // The cell element 0 writes on a 10 x 10 grid, and what it holds at p = 50 and p = 1. Two
  // cells are rewritten by element 1 at 50 (at 1 the extent is 0 and element 0 stays alone).
  const struct {
    Proc proc;
    const char* name;
    int x, y;
    uint8_t at50;
  } cases[] = {
      {FxSmoothDiagonal, "SmoothDiagonal", 0, 0, 255},
      {FxSmoothDiagonalIn, "SmoothDiagonalIn", 0, 9, 255},
      {FxSmoothDiagonalIn, "SmoothDiagonalIn", 9, 0, 237},  // Round(100 - (100/7)/2) = 93
      {FxSmoothDiagonalOut, "SmoothDiagonalOut", 0, 9, 255},
      {FxSmoothDown, "SmoothDown", 4, 0, 255},
      {FxSmoothIn, "SmoothIn", 3, 0, 255},
      {FxSmoothIn, "SmoothIn", 3, 9, 255},
      {FxSmoothOut, "SmoothOut", 7, 5, 255},
      {FxSmoothCrossOut, "SmoothCrossOut", 5, 5, 212},  // Round(100 - 100/6) = 83
      {FxSmoothRectOut, "SmoothRectOut", 5, 5, 255},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(MapOf(c.proc, 10, 10, 50)[c.y * 10 + c.x], c.at50) << c.name;
    EXPECT_EQ(MapOf(c.proc, 10, 10, 1)[c.y * 10 + c.x], 5) << c.name;
  }
}

TEST(EffectMask, SmoothDownRampFallsToTheFront) {
  // n = MulDiv(Round(1.5 * 10), 40, 100) = 6, s = 80 / 6: rows carry Round(80 - i * s) percent.
  const std::vector<uint8_t> map = MapOf(FxSmoothDown, 3, 10, 40);
  const uint8_t expected[10] = {204, 171, 135, 102, 69, 33, 0, 0, 0, 0};
  for (int y = 0; y < 10; ++y) EXPECT_EQ(map[y * 3], expected[y]) << "row " << y;
}

TEST(EffectMask, AspectStepFormedInExtendedPrecision) {
  // n = 5, b = Round(5 * 0.1000000000000000055) = 1, so the outline reaches row 0 too.
  const std::vector<uint8_t> map = MapOf(FxSlideRectOut, 20, 2, 48);
  for (int x = 5; x <= 15; ++x) {
    EXPECT_EQ(map[x], 255) << x;
    EXPECT_EQ(map[20 + x], 255) << x;
  }
  EXPECT_EQ(map[4], 0);
  EXPECT_EQ(map[16], 0);
}

TEST(EffectMask, PercentFractionFormedBeforeTheProduct) {
  // W = 151: a = Round(0.07 * 150) = 10 (10.5 by doubles, which round to 11). H = 2: b = 0.
  const std::vector<uint8_t> map = MapOf(FxSlideDiagonalIn, 151, 2, 7);
  for (int x = 0; x < 151; ++x) {
    EXPECT_EQ(map[151 + x], x <= 10 ? 255 : 0) << "bottom row " << x;
    EXPECT_EQ(map[x], x >= 140 ? 255 : 0) << "top row " << x;
  }
}

TEST(EffectMask, SlideDiagonalOutTakesBothBranches) {
  constexpr uint8_t F = 255, o = 0;
  // Wider than tall: a = Round(0.4 * 5) = 2 > b = Round(0.4 * 2) = 1. The second family runs
  // from (j, 0) to (W, H - k), one column right of the grid.
  EXPECT_EQ(MapOf(FxSlideDiagonalOut, 6, 3, 40),
            Rows({{F, F, F, F, o, o}, {F, F, F, F, F, F}, {o, o, o, F, F, F}}));
  // Taller than wide: a = Round(0.6 * 2) = 1 <= b = Round(0.6 * 5) = 3.
  EXPECT_EQ(MapOf(FxSlideDiagonalOut, 3, 6, 60),
            Rows({{F, F, o}, {F, F, o}, {F, F, F}, {F, F, F}, {F, F, F}, {o, F, F}}));
}

// The diagonal families exactly as their rules read, one line after the other; the effects
// fill the corner triangles and fans in runs instead and must give the same cells.
void DiagonalByLines(uint8_t* map, int w, int h, int p, uint8_t v) {
  const int a = 2 * MulDiv(w - 1, p, 100), b = 2 * MulDiv(h - 1, p, 100);
  if (a > b) {
    for (int j = 0, k = 0; j <= a; ++j, k += k < b) DrawMapLine(map, w, h, 0, k, j, 0, v);
  } else {
    for (int k = 0, j = 0; k <= b; ++k, j += j < a) DrawMapLine(map, w, h, 0, k, j, 0, v);
  }
}

void DiagonalInByLines(uint8_t* map, int w, int h, int p, uint8_t v) {
  const int a = static_cast<int>(RoundHalfEven(static_cast<Extended>(p) / 100 * (w - 1)));
  const int b = static_cast<int>(RoundHalfEven(static_cast<Extended>(p) / 100 * (h - 1)));
  if (a > b) {
    for (int j = 0, k = 0; j <= a; ++j, k += k < b) DrawMapLine(map, w, h, 0, h - 1 - k, j, h - 1, v);
    for (int j = w - 1, k = 0; j >= w - 1 - a; --j, k += k < b) DrawMapLine(map, w, h, j, 0, w - 1, k, v);
  } else {
    for (int k = 0, j = 0; k <= b; ++k, j += j < a) DrawMapLine(map, w, h, 0, h - 1 - k, j, h - 1, v);
    for (int k = 0, j = w - 1; k <= b; ++k, j -= j > w - 1 - a) DrawMapLine(map, w, h, j, 0, w - 1, k, v);
  }
}

TEST(EffectMask, DiagonalFamiliesMatchTheirLineByLineDefinition) {
  const struct {
    Proc proc;
    void (*reference)(uint8_t*, int, int, int, uint8_t);
    bool fade;
    const char* name;
  } cases[] = {
      {FxSlideDiagonal, DiagonalByLines, false, "SlideDiagonal"},
      {FxFadeDiagonal, DiagonalByLines, true, "FadeDiagonal"},
      {FxSlideDiagonalIn, DiagonalInByLines, false, "SlideDiagonalIn"},
      {FxFadeDiagonalIn, DiagonalInByLines, true, "FadeDiagonalIn"},
  };
  const int sizes[] = {1, 2, 3, 5, 8, 13, 21, 34, 55, 89, 144};
  for (const auto& c : cases) {
    for (int w : sizes) {
      for (int h : sizes) {
        for (int p = 1; p <= 100; p += (p < 10 ? 1 : 7)) {
          std::vector<uint8_t> expected(static_cast<size_t>(w * h), 0);
          c.reference(expected.data(), w, h, p, c.fade ? static_cast<uint8_t>(MulDiv(p, 255, 100)) : 255);
          ASSERT_EQ(MapOf(c.proc, w, h, p), expected) << c.name << " " << w << "x" << h << " p=" << p;
        }
      }
    }
  }
}

TEST(EffectMask, RowEffectsOnSmallGrids) {
  constexpr uint8_t F = 255, o = 0;
  struct Case {
    Proc proc;
    const char* name;
    int p;
    std::vector<uint8_t> rows;  // one value per row of a 2 x 7 grid
  } cases[] = {
      {FxSlideDown, "SlideDown", 50, {F, F, F, F, o, o, o}},  // n = MulDiv(50, 6, 100) = 3
      {FxSlideIn, "SlideIn", 40, {F, F, o, o, o, F, F}},      // m = MulDiv(40, 3, 100) = 1
      {FxSlideOut, "SlideOut", 40, {o, o, F, F, F, o, o}},    // n = 1 around cy = 3
      {FxFadeIn, "FadeIn", 10, {26, o, o, o, o, o, 26}},      // m = 0
  };
  for (const Case& c : cases) {
    const std::vector<uint8_t> map = MapOf(c.proc, 2, 7, c.p);
    for (int y = 0; y < 7; ++y) {
      EXPECT_EQ(map[y * 2], c.rows[y]) << c.name << " row " << y;
      EXPECT_EQ(map[y * 2 + 1], c.rows[y]) << c.name << " row " << y;
    }
  }
}

TEST(EffectMask, CrossAndRectOnSquareGrid) {
  constexpr uint8_t F = 255, o = 0;
  // 5 x 5 at p = 20: c = d = MulDiv(20, 10, 100) = 2, bars c div 4 = 0 cells to each side.
  EXPECT_EQ(MapOf(FxSlideCrossOut, 5, 5, 20),
            Rows({{o, o, F, o, o}, {o, o, F, o, o}, {F, F, F, F, F}, {o, o, F, o, o}, {o, o, F, o, o}}));
  // 5 x 5 at p = 40: n = MulDiv(40, 5, 100) div 2 = 1: the centre and the ring around it.
  EXPECT_EQ(MapOf(FxSlideRectOut, 5, 5, 40),
            Rows({{o, o, o, o, o}, {o, F, F, F, o}, {o, F, F, F, o}, {o, F, F, F, o}, {o, o, o, o, o}}));
}

TEST(EffectMask, DerivedInEffectsMirrorTheirOutTwins) {
  const struct {
    Proc in, out;
    TNyxFxProfile profile;
    const char* name;
  } pairs[] = {
      {FxSlideCrossIn, FxSlideCrossOut, fpSlide, "SlideCrossIn"},
      {FxSlideRectIn, FxSlideRectOut, fpSlide, "SlideRectIn"},
      {FxFadeCrossIn, FxFadeCrossOut, fpFade, "FadeCrossIn"},
      {FxFadeRectIn, FxFadeRectOut, fpFade, "FadeRectIn"},
      {FxSmoothCrossIn, FxSmoothCrossOut, fpSmooth, "SmoothCrossIn"},
      {FxSmoothRectIn, FxSmoothRectOut, fpSmooth, "SmoothRectIn"},
  };
  for (const auto& pr : pairs) {
    for (int p : {1, 30, 64, 99}) {
      const std::vector<uint8_t> in = MapOf(pr.in, 23, 11, p);
      const std::vector<uint8_t> out = MapOf(pr.out, 23, 11, 100 - p);
      const uint8_t v = static_cast<uint8_t>(MulDiv(p, 255, 100));
      for (size_t k = 0; k < in.size(); ++k) {
        const uint8_t expected = pr.profile == fpSmooth  ? static_cast<uint8_t>(255 - out[k])
                                 : out[k] != 0           ? 0
                                 : pr.profile == fpSlide ? 255
                                                         : v;
        ASSERT_EQ(in[k], expected) << pr.name << " p=" << p << " cell " << k;
      }
    }
  }
}

}  // namespace
}  // namespace nyx
