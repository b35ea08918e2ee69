// Properties every round, rotating and noise effect must hold on any grid: the last frame is
// fully new, p = 0 leaves nothing unless the effect runs its steps there, no write ever lands
// outside the map, and the same arguments always give the same map.
#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "tests/effects/RoundEffects.h"

namespace nyx {
namespace {

using roundtest::RoundEffects;
using roundtest::RunEffect;

const std::vector<std::pair<int32_t, int32_t>> kGrids = {
    {1, 1},  {2, 2},  {3, 7},   {38, 26},  {13, 40}, {101, 3}, {5, 100}, {2, 1},
    {1, 2},  {8, 1},  {9, 2},   {318, 1},  {400, 2}, {1, 318}, {640, 3}, {40, 40},
    {17, 9}, {1, 64}, {64, 64}, {1000, 1}, {12, 48}, {17, 96}, {28, 112}};

TEST(RoundEffects, LastFrameShowsTheNewImageEverywhere) {
  for (const auto& effect : RoundEffects()) {
    for (auto [w, h] : kGrids) {
      const auto map = RunEffect(effect.Proc, w, h, 100);
      const auto short255 = std::count_if(map.begin(), map.end(), [](uint8_t c) { return c != 255; });
      EXPECT_EQ(short255, 0) << effect.Name << " on " << w << "x" << h;
    }
  }
}

// Every map effect of the table, the straight ones too: the row says whether p = 0 runs.
TEST(RoundEffects, ZeroPercentLeavesTheMapEmpty) {
  int checked = 0;
  for (const TNyxFxEffectEntry& effect : FxEffectTable()) {
    if (effect.Kind() != pkFade || effect.RunsAtZero) continue;
    ++checked;
    for (auto [w, h] : kGrids) {
      const auto map = RunEffect(effect.FadeProc(), w, h, 0);
      EXPECT_TRUE(std::all_of(map.begin(), map.end(), [](uint8_t c) { return c == 0; }))
          << effect.Name << " on " << w << "x" << h;
    }
  }
  EXPECT_EQ(checked, 31 + 15);
}

// Every grid from 1x1 to 40x40 between guard zones: lines and circles whose ends lie far outside
// the grid, and the noise effects' temporary buffers, must never touch the guards.
TEST(RoundEffects, NeverWritesOutsideTheGrid) {
  constexpr size_t kGuard = 64;
  constexpr uint8_t kSentinel = 0xA5;
  const uint8_t percents[] = {0, 1, 13, 50, 77, 99, 100};
  for (const auto& effect : RoundEffects()) {
    for (int32_t w = 1; w <= 40; ++w) {
      for (int32_t h = 1; h <= 40; ++h) {
        const size_t cells = static_cast<size_t>(w) * h;
        for (uint8_t p : percents) {
          std::vector<uint8_t> buffer(cells + 2 * kGuard, kSentinel);
          std::fill(buffer.begin() + kGuard, buffer.begin() + kGuard + cells, 0);
          effect.Proc(buffer.data() + kGuard, w, h, p);
          const bool before =
              std::all_of(buffer.begin(), buffer.begin() + kGuard, [](uint8_t c) { return c == kSentinel; });
          const bool after =
              std::all_of(buffer.end() - kGuard, buffer.end(), [](uint8_t c) { return c == kSentinel; });
          ASSERT_TRUE(before && after) << effect.Name << " on " << w << "x" << h << " at " << int(p);
        }
      }
    }
  }
}

// No effect keeps state: a frame computed again after other frames and other grids (which
// move the generator and the remembered reveal orders) is the same map.
TEST(RoundEffects, SameArgumentsGiveTheSameMap) {
  for (const auto& effect : RoundEffects()) {
    const auto first = RunEffect(effect.Proc, 37, 23, 60);
    RunEffect(effect.Proc, 37, 23, 95);
    RunEffect(effect.Proc, 23, 37, 30);
    RunEffect(effect.Proc, 11, 5, 100);
    EXPECT_EQ(RunEffect(effect.Proc, 37, 23, 60), first) << effect.Name;
  }
}

// Percents above 100 do not occur, but the procedures read them as 100 rather than overrun.
TEST(RoundEffects, PercentAbove100ReadsAs100) {
  for (const auto& effect : RoundEffects()) {
    EXPECT_EQ(RunEffect(effect.Proc, 19, 7, 250), RunEffect(effect.Proc, 19, 7, 100)) << effect.Name;
  }
}

}  // namespace
}  // namespace nyx
