// The toolkit checked against literal readings of its rules: the line routine against the
// error-sum walk step by step, the generator against its known sequence, the quantities and
// the Smooth ramp on the values where extended and double precision part ways.
#include "effects/NyxFxEffectKit.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace nyx {
namespace {

// The error-sum walk exactly as designed, one step at a time, with its own bounds test.
void LiteralLine(std::vector<uint8_t>& map, int w, int h, int x1, int y1, int x2, int y2, uint8_t v) {
  auto plot = [&](int x, int y) {
    if (x >= 0 && x < w && y >= 0 && y < h) map[y * w + x] = v;
  };
  const int dx = x2 - x1, dy = y2 - y1;
  const int m = std::max(std::abs(dx), std::abs(dy));
  int x = x1, y = y1, ex = 0, ey = 0;
  plot(x, y);
  for (int i = 0; i <= m; ++i) {
    bool moved = false;
    ex += std::abs(dx);
    if (ex > m) {
      ex -= m;
      x += dx > 0 ? 1 : -1;
      moved = true;
    }
    ey += std::abs(dy);
    if (ey > m) {
      ey -= m;
      y += dy > 0 ? 1 : -1;
      moved = true;
    }
    if (moved) plot(x, y);
  }
}

TEST(EffectKit, DrawMapLineMatchesTheErrorSumWalk) {
  std::srand(7);
  for (int trial = 0; trial < 20000; ++trial) {
    const int w = 1 + std::rand() % 24, h = 1 + std::rand() % 24;
    auto coord = [](int extent) { return std::rand() % (3 * extent + 8) - extent - 4; };
    const int x1 = coord(w), y1 = coord(h), x2 = coord(w), y2 = coord(h);
    // Guard zone on both sides of the map catches any write outside it.
    std::vector<uint8_t> expected(w * h, 0), actual(w * h + 64, 0);
    LiteralLine(expected, w, h, x1, y1, x2, y2, 200);
    DrawMapLine(actual.data() + 32, w, h, x1, y1, x2, y2, 200);
    for (int k = 0; k < 32; ++k) {
      ASSERT_EQ(actual[k], 0) << "write before the map";
      ASSERT_EQ(actual[32 + w * h + k], 0) << "write after the map";
    }
    ASSERT_EQ(std::vector<uint8_t>(actual.begin() + 32, actual.begin() + 32 + w * h), expected)
        << w << "x" << h << " (" << x1 << "," << y1 << ")-(" << x2 << "," << y2 << ")";
  }
}

TEST(EffectKit, DrawMapLineWithEndsFarOutside) {
  const int lines[][4] = {{-1000000, 3, 1000000, 5},
                          {4, -900000, 6, 800000},
                          {-700000, -699990, 700000, 700010},
                          {999999, -3, -999999, 9},
                          {-5, 1000000, 7, -1000000}};
  for (const auto& l : lines) {
    std::vector<uint8_t> expected(17 * 13, 0), actual(17 * 13 + 64, 0);
    LiteralLine(expected, 17, 13, l[0], l[1], l[2], l[3], 5);
    DrawMapLine(actual.data() + 32, 17, 13, l[0], l[1], l[2], l[3], 5);
    EXPECT_EQ(std::vector<uint8_t>(actual.begin() + 32, actual.begin() + 32 + 17 * 13), expected) << l[0];
    for (int k = 0; k < 32; ++k) EXPECT_EQ(actual[k] | actual[32 + 17 * 13 + k], 0);
  }
  // Ends at the limits of the coordinate type: nothing overflows, nothing lands outside.
  std::vector<uint8_t> map(9 * 9 + 64, 0);
  DrawMapLine(map.data() + 32, 9, 9, INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX, 1);
  DrawMapLine(map.data() + 32, 9, 9, INT32_MAX, 4, INT32_MIN, 4, 2);
  for (int k = 0; k < 32; ++k) EXPECT_EQ(map[k] | map[32 + 81 + k], 0);
  for (int x = 0; x < 9; ++x) EXPECT_EQ(map[32 + 4 * 9 + x], 2);
}

TEST(EffectKit, DrawMapLineSingleCellAndEnds) {
  std::vector<uint8_t> map(5 * 4, 0);
  DrawMapLine(map.data(), 5, 4, 2, 1, 2, 1, 9);
  EXPECT_EQ(map[1 * 5 + 2], 9);
  int written = 0;
  for (uint8_t c : map) written += c != 0;
  EXPECT_EQ(written, 1);
  std::fill(map.begin(), map.end(), 0);
  DrawMapLine(map.data(), 5, 4, 0, 0, 4, 3, 1);
  EXPECT_EQ(map[0], 1);
  EXPECT_EQ(map[3 * 5 + 4], 1);  // the line ends exactly on its second point
}

TEST(EffectKit, QuantitiesKeepTheGridProportions) {
  const TNyxFxQuantities wide = FxQuantities(20, 2, 48);
  EXPECT_EQ(wide.cx, 10);
  EXPECT_EQ(wide.cy, 1);
  EXPECT_EQ(wide.M, 20);
  EXPECT_EQ(wide.ax, 1.0);
  EXPECT_EQ(wide.ay, 0.1);  // H / W rounded to double: a hair above 0.1
  EXPECT_EQ(wide.D, 20);    // sqrt(404) = 20.0998
  EXPECT_EQ(wide.V, 122);   // 122.4
  // The step stored as a double, multiplied by 5 in extended precision, rounds up.
  EXPECT_EQ(RoundHalfEven(5.0L * static_cast<Extended>(wide.ay)), 1);

  const TNyxFxQuantities tall = FxQuantities(3, 7, 50);
  EXPECT_EQ(tall.M, 7);
  EXPECT_EQ(tall.ay, 1.0);
  EXPECT_EQ(tall.ax, static_cast<double>(3.0L / 7.0L));
  EXPECT_EQ(tall.V, 128);  // 127.5 rounded away from zero
  EXPECT_EQ(FxQuantities(5, 5, 0).M, 5);
  EXPECT_EQ(FxQuantities(3, 4, 0).D, 5);
}

TEST(EffectKit, SmoothRampElements) {
  // p = 1, n = 12, i = 9: 2 - 9 * (2/12 as a double) is a hair above 0.5 in extended.
  EXPECT_EQ(TNyxFxSmoothRamp(12, 1).Element(9), MulDiv(1, 255, 100));
  struct Case {
    int32_t n;
    uint8_t p;
    int32_t i;
    uint8_t expected;
  } cases[] = {
      {10, 50, 0, 255},  // 2p = 100 percent
      {10, 1, 0, 5},     // 2 percent of 255
      {10, 30, 5, 77},   // Round(60 - 30) = 30 -> 76.5 -> 77
      {10, 40, 10, 0},   // the front
      {0, 20, 0, 102},   // zero extent: s = 2p, element 0 carries 2p
      {0, 60, 0, 255},   // capped
      {7, 100, 7, 255},  // p = 100 writes 255 everywhere
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TNyxFxSmoothRamp(c.n, c.p).Element(c.i), c.expected) << c.n << " " << int(c.p) << " " << c.i;
  }
}

// The runs of equal values the smooth effects draw at once: each ends where a plain walk along
// the ramp sees the value change, also when the last element asked for cuts a run short.
TEST(EffectKit, SmoothRampRunsOfEqualValues) {
  for (const int32_t n : {0, 1, 2, 7, 12, 99, 1000, 5455}) {
    for (int p = 1; p <= 100; ++p) {
      const TNyxFxSmoothRamp ramp(n, static_cast<uint8_t>(p));
      for (int32_t i = 0; i <= n; i = ramp.LastOfValue(i, n) + 1) {
        int32_t walked = i;
        while (walked < n && ramp.Element(walked + 1) == ramp.Element(i)) ++walked;
        ASSERT_EQ(ramp.LastOfValue(i, n), walked) << n << " " << p << " " << i;
        const int32_t cut = (i + walked) / 2;
        ASSERT_EQ(ramp.LastOfValue(i, cut), cut) << n << " " << p << " " << i;
      }
    }
  }
}

// A small Out effect that reaches exactly the first p cells of row 0 with 255, and 60 elsewhere
// when asked for the Smooth profile; enough to see each rewriting rule.
void TestOut(uint8_t* map, int32_t w, int32_t h, uint8_t p) {
  if (p == 0) return;
  for (int32_t k = 0; k < w * h; ++k) map[k] = k < p ? 255 : 60;
}

TEST(EffectKit, DerivedInRewritesTheOutMap) {
  std::vector<uint8_t> map(4 * 4, 0);
  FxDerivedInEffect<TestOut, fpSlide>(map.data(), 4, 4, 90);  // Out runs with 10
  for (int k = 0; k < 16; ++k) EXPECT_EQ(map[k], 0) << k;     // every cell reached by the Out
  std::fill(map.begin(), map.end(), 0);
  FxDerivedInEffect<TestOut, fpFade>(map.data(), 4, 4, 100);  // Out writes nothing at 0
  for (uint8_t c : map) EXPECT_EQ(c, 255);
  std::fill(map.begin(), map.end(), 0);
  FxDerivedInEffect<TestOut, fpFade>(map.data(), 4, 4, 30);
  for (uint8_t c : map) EXPECT_EQ(c, 0);
  std::fill(map.begin(), map.end(), 0);
  FxDerivedInEffect<TestOut, fpSmooth>(map.data(), 4, 4, 95);  // Out with 5
  for (int k = 0; k < 16; ++k) EXPECT_EQ(map[k], k < 5 ? 0 : 195) << k;
  std::fill(map.begin(), map.end(), 0);
  FxDerivedInEffect<TestOut, fpSmooth>(map.data(), 4, 4, 0);
  for (uint8_t c : map) EXPECT_EQ(c, 0);
}

TEST(EffectKit, FadeEffectEntryHonoursZeroPercent) {
  std::vector<uint8_t> map(3 * 3, 0);
  FxFadeEffect<TestOut>(map.data(), 3, 3, 0);
  for (uint8_t c : map) EXPECT_EQ(c, 0);
  FxFadeEffect<TestOut>(map.data(), 3, 3, 200);  // read as 100
  for (uint8_t c : map) EXPECT_EQ(c, 255);
}

}  // namespace
}  // namespace nyx
