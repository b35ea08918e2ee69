// Stream against a step-by-step run of its falling columns, and Plasma against a direct
// evaluation of its tables and palette, on narrow, wide and tall grids, and both on random ones
// at every percent.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <random>
#include <utility>
#include <vector>

#include "base/NyxArith.h"
#include "base/NyxRandom.h"
#include "effects/NyxFxEffectKit.h"
#include "tests/effects/RoundEffects.h"

namespace nyx {
namespace {

using roundtest::RunEffect;

// The smoothed start positions (the passes divide truncating toward zero, as C++ does); leaves
// the generator after the W draws.
std::vector<int> StreamStarts(int w, int h) {
  FxRandSeed(static_cast<uint32_t>(w * h));
  std::vector<int> q(w);
  for (int x = 0; x < w; ++x) q[x] = -static_cast<int>(FxRandNext(80));
  for (int k = 1; k <= 8; ++k)
    for (int x = k; x <= w - 1 - k; ++x) q[x] = (q[x - 1] + 2 * q[x] + q[x + 1]) / 4;
  return q;
}

// s steps of the columns: each position starts at q[x], writes nothing while negative, fills
// the row it is on and moves one row down per step.
std::vector<uint8_t> SteppedStream(int w, int h, int p) {
  std::vector<int> position = StreamStarts(w, h);
  std::vector<uint8_t> map(w * h, 0);
  const int steps = MulDiv(h + 79, p, 100) + 1;
  for (int step = 0; step < steps; ++step) {
    for (int x = 0; x < w; ++x) {
      if (position[x] >= 0 && position[x] < h) map[position[x] * w + x] = 255;
      ++position[x];
    }
  }
  return map;
}

TEST(RoundNoise, StreamMatchesItsFallingColumns) {
  // Widths around the sixteen columns the eight passes need, and below: one and two columns get
  // no smoothing at all, up to sixteen only some passes have inner columns.
  const int widths[] = {1, 2, 3, 8, 9, 16, 17, 18, 61};
  const int heights[] = {1, 4, 30, 120};
  const int percents[] = {0, 1, 10, 33, 50, 64, 90, 99, 100};
  for (int w : widths) {
    for (int h : heights) {
      for (int p : percents) {
        const auto expected = SteppedStream(w, h, p);
        const uint32_t expectedState = FxRandState();
        FxRandSeed(777);
        ASSERT_EQ(RunEffect(FxStream, w, h, static_cast<uint8_t>(p)), expected)
            << w << "x" << h << " p " << p;
        ASSERT_EQ(FxRandState(), expectedState);
      }
    }
  }
}

// The rows are filled in blocks of columns, whole where a block's columns all reach them: random
// grids, narrow and wider than a block, at every percent, against the columns stepped one by one.
TEST(RoundNoise, StreamMatchesItsFallingColumnsOnRandomGridsAtEveryPercent) {
  std::mt19937 rng(7);
  std::vector<std::pair<int, int>> grids = {{1, 1}, {63, 5}, {64, 9}, {65, 3}, {129, 40}, {300, 1}};
  for (int trial = 0; trial < 10; ++trial)
    grids.emplace_back(static_cast<int>(1 + rng() % 400), static_cast<int>(1 + rng() % 120));
  for (auto [w, h] : grids) {
    for (int p = 0; p <= 100; ++p) {
      const auto expected = SteppedStream(w, h, p);
      const uint32_t expectedState = FxRandState();
      ASSERT_EQ(RunEffect(FxStream, w, h, static_cast<uint8_t>(p)), expected) << w << "x" << h << " p " << p;
      ASSERT_EQ(FxRandState(), expectedState);
    }
  }
}

TEST(RoundNoise, StreamAtZeroFillsRowZeroOfUndelayedColumns) {
  const int w = 40, h = 6;
  const std::vector<int> q = StreamStarts(w, h);
  const auto map = RunEffect(FxStream, w, h, 0);
  int undelayed = 0;
  for (int x = 0; x < w; ++x) {
    EXPECT_EQ(map[x], q[x] == 0 ? 255 : 0) << x;
    undelayed += q[x] == 0;
    for (int y = 1; y < h; ++y) EXPECT_EQ(map[y * w + x], 0);
  }
  EXPECT_GT(undelayed, 0);  // the grid is chosen so that the case occurs
}

struct TPlasmaReference {
  std::array<int, 512> SinT, CosT, Pal;
  TPlasmaReference() {
    for (int t = 0; t < 512; ++t) {
      const Extended angle = 2 * 3.14159265358979323846264338327950288L * t / 512;
      SinT[t] = static_cast<int>((Trunc(std::sin(angle) * 256) + 256) & 511);
      CosT[t] = static_cast<int>((Trunc(std::cos(angle) * 256) + 256) & 511);
    }
    const int c[13] = {255, 255, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255};
    const int step = (12 << 16) / 511;
    int acc = 0;
    for (int t = 0; t < 511; ++t, acc += step) {
      const int k = acc >> 16, lo = c[k], hi = c[k + 1];
      const int f2 = acc & 0xFFFF, f1 = 65536 - f2;
      Pal[t] = step - f1 > f1 ? hi : step - f2 > f2 ? lo : (lo * f1 + hi * f2) >> 16;
    }
    Pal[511] = 255;
  }
  std::vector<uint8_t> Map(int w, int h, int p) const {
    std::vector<uint8_t> map(w * h);
    const int base = MulDiv(2 * p, 255, 100);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const int a = SinT[y & 511], b = CosT[y & 511];
        map[y * w + x] =
            static_cast<uint8_t>(std::clamp(base - Pal[(SinT[(x + a) & 511] + b) & 511], 0, 255));
      }
    return map;
  }
};

TEST(RoundNoise, PlasmaMatchesItsPattern) {
  const TPlasmaReference ref;
  // Wider and taller than the 512-entry period, so the wrap of x + a and of y is exercised.
  const std::pair<int, int> grids[] = {{1, 1}, {20, 10}, {600, 3}, {3, 700}, {97, 41}};
  for (auto [w, h] : grids) {
    for (int p : {0, 1, 25, 49, 50, 51, 75, 99, 100}) {
      ASSERT_EQ(RunEffect(FxPlasma, w, h, static_cast<uint8_t>(p)), ref.Map(w, h, p))
          << w << "x" << h << " " << p;
    }
  }
  // At p = 50 the pattern's zeros are fully new and its 255s still old.
  const auto half = RunEffect(FxPlasma, 97, 41, 50);
  EXPECT_NE(std::count(half.begin(), half.end(), 255), 0);
  EXPECT_NE(std::count(half.begin(), half.end(), 0), 0);
}

// The frame is read from per-period rows with 16-cell steps: random grids, tiny, odd and wider
// than the period, at every percent and beyond 100, against the plain reading cell by cell.
TEST(RoundNoise, PlasmaMatchesItsPatternOnRandomGridsAtEveryPercent) {
  const TPlasmaReference ref;
  std::mt19937 rng(22);
  std::vector<std::pair<int, int>> grids = {{1, 1},  {1, 513}, {15, 2},  {16, 1},
                                            {17, 3}, {511, 2}, {513, 5}, {1025, 2}};
  for (int trial = 0; trial < 24; ++trial)
    grids.emplace_back(static_cast<int>(1 + rng() % (trial < 12 ? 40 : 1200)),
                       static_cast<int>(1 + rng() % 40));
  for (auto [w, h] : grids) {
    for (int p = 0; p <= 100; ++p) {
      ASSERT_EQ(RunEffect(FxPlasma, w, h, static_cast<uint8_t>(p)), ref.Map(w, h, p))
          << w << "x" << h << " " << p;
    }
    ASSERT_EQ(RunEffect(FxPlasma, w, h, 200), ref.Map(w, h, 100)) << w << "x" << h;
  }
}

}  // namespace
}  // namespace nyx
