// The run-by-run line walk against the error-sum walk taken one step at a time, on lines long
// enough to hold runs of every length class (1, 2-3, 4-7, 8-15, 16-31, 32 and more), in all
// eight directions, clipped by every edge, on grids up to a few hundred cells.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <vector>

#include "effects/NyxFxEffectKit.h"

namespace nyx {
namespace {

// One step of the designed walk at a time, each cell tested against the grid.
void StepByStepLine(std::vector<uint8_t>& map, int64_t w, int64_t h, int64_t x1, int64_t y1, int64_t x2,
                    int64_t y2, uint8_t v) {
  auto plot = [&](int64_t x, int64_t y) {
    if (x >= 0 && x < w && y >= 0 && y < h) map[static_cast<size_t>(y * w + x)] = v;
  };
  const int64_t dx = x2 - x1, dy = y2 - y1;
  const int64_t adx = dx < 0 ? -dx : dx, ady = dy < 0 ? -dy : dy;
  const int64_t m = std::max(adx, ady);
  int64_t x = x1, y = y1, ex = 0, ey = 0;
  plot(x, y);
  for (int64_t i = 0; i <= m; ++i) {
    bool moved = false;
    ex += adx;
    if (ex > m) {
      ex -= m;
      x += dx > 0 ? 1 : -1;
      moved = true;
    }
    ey += ady;
    if (ey > m) {
      ey -= m;
      y += dy > 0 ? 1 : -1;
      moved = true;
    }
    if (moved) plot(x, y);
  }
}

constexpr size_t kGuard = 64;

// Draws with both walks over a map holding earlier values (so a missed or extra cell shows)
// and compares, guard zones included.
void ExpectSameLine(std::mt19937& rng, int32_t w, int32_t h, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  const size_t n = static_cast<size_t>(w) * static_cast<size_t>(h);
  std::vector<uint8_t> expected(n), actual(n + 2 * kGuard, 0);
  const uint32_t salt = rng();
  for (size_t k = 0; k < n; ++k) expected[k] = actual[kGuard + k] = static_cast<uint8_t>((k * 7 + salt) % 3);
  const auto v = static_cast<uint8_t>(3 + rng() % 250);
  StepByStepLine(expected, w, h, x1, y1, x2, y2, v);
  DrawMapLine(actual.data() + kGuard, w, h, x1, y1, x2, y2, v);
  for (size_t k = 0; k < kGuard; ++k) {
    ASSERT_EQ(actual[k], 0) << "write before the map";
    ASSERT_EQ(actual[kGuard + n + k], 0) << "write after the map";
  }
  ASSERT_TRUE(std::equal(expected.begin(), expected.end(), actual.begin() + kGuard))
      << w << "x" << h << " (" << x1 << "," << y1 << ")-(" << x2 << "," << y2 << ")";
}

TEST(SpeedLine, LongLinesOfEverySlopeMatchTheStepByStepWalk) {
  std::mt19937 rng(20261220);
  for (int trial = 0; trial < 6000; ++trial) {
    const auto w = static_cast<int32_t>(1 + rng() % 300), h = static_cast<int32_t>(1 + rng() % 300);
    auto coord = [&](int32_t extent) { return static_cast<int32_t>(rng() % (3 * extent + 8)) - extent - 4; };
    const int32_t x1 = coord(w), y1 = coord(h);
    int32_t x2, y2;
    if (trial % 2 == 0) {
      x2 = coord(w);
      y2 = coord(h);
    } else {
      // A chosen ratio of the extents, so that runs of one length class dominate.
      const int32_t major = static_cast<int32_t>(rng() % (2 * std::max(w, h) + 2));
      const int32_t ratio = 1 + static_cast<int32_t>(rng() % 40);
      const int32_t minor = major / ratio + static_cast<int32_t>(rng() % 2);
      const bool majorX = rng() % 2 == 0;
      const int32_t sx = rng() % 2 == 0 ? 1 : -1, sy = rng() % 2 == 0 ? 1 : -1;
      x2 = x1 + sx * (majorX ? major : minor);
      y2 = y1 + sy * (majorX ? minor : major);
    }
    ExpectSameLine(rng, w, h, x1, y1, x2, y2);
    if (HasFatalFailure()) return;
  }
}

TEST(SpeedLine, FullSizeGridLinesAcrossTheWholeMap) {
  std::mt19937 rng(7);
  constexpr int32_t w = 1921, h = 1081;
  for (int trial = 0; trial < 60; ++trial) {
    auto coord = [&](int32_t extent) { return static_cast<int32_t>(rng() % (extent + 40)) - 20; };
    ExpectSameLine(rng, w, h, coord(w), coord(h), coord(w), coord(h));
    if (HasFatalFailure()) return;
  }
}

TEST(SpeedLine, EndsFarOutsideStillClipExactly) {
  std::mt19937 rng(11);
  for (int trial = 0; trial < 600; ++trial) {
    const auto w = static_cast<int32_t>(1 + rng() % 64), h = static_cast<int32_t>(1 + rng() % 64);
    // One end inside or near the grid, the other up to 2^16 away, so that most of the walk
    // is clipped and the first drawn cell sits deep inside a run.
    const int32_t x1 = static_cast<int32_t>(rng() % (w + 4)) - 2,
                  y1 = static_cast<int32_t>(rng() % (h + 4)) - 2;
    const auto far = [&] { return static_cast<int32_t>(rng() % (1u << 17)) - (1 << 16); };
    ExpectSameLine(rng, w, h, x1, y1, far(), far());
    if (HasFatalFailure()) return;
  }
}

// The row ranges against the cells the walk writes on a grid large enough to hold the line.
TEST(SpeedLine, RowSpansAreTheRowsOfTheWalk) {
  std::mt19937 rng(5);
  for (int trial = 0; trial < 3000; ++trial) {
    const auto coord = [&] { return static_cast<int32_t>(rng() % 120); };
    const int32_t x1 = coord(), y1 = coord(), x2 = coord(), y2 = coord();
    std::vector<uint8_t> map(120 * 120, 0);
    StepByStepLine(map, 120, 120, x1, y1, x2, y2, 1);
    for (int32_t y = -1; y <= 120; ++y) {
      int64_t lo = -1, hi = -1;
      for (int32_t x = 0; x < 120; ++x) {
        if (y < 0 || y >= 120 || map[static_cast<size_t>(y * 120 + x)] == 0) continue;
        if (lo < 0) lo = x;
        hi = x;
      }
      int64_t spanLo = -1, spanHi = -1;
      const bool any = MapLineRowSpan(x1, y1, x2, y2, y, spanLo, spanHi);
      ASSERT_EQ(any, lo >= 0) << "(" << x1 << "," << y1 << ")-(" << x2 << "," << y2 << ") row " << y;
      if (!any) continue;
      ASSERT_EQ(spanLo, lo) << "(" << x1 << "," << y1 << ")-(" << x2 << "," << y2 << ") row " << y;
      ASSERT_EQ(spanHi, hi) << "(" << x1 << "," << y1 << ")-(" << x2 << "," << y2 << ") row " << y;
      // A row of the walk holds no gap: every cell between the ends is the line's.
      for (int64_t x = lo; x <= hi; ++x) ASSERT_NE(map[static_cast<size_t>(y * 120 + x)], 0);
    }
  }
}

}  // namespace
}  // namespace nyx
