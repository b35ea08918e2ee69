// Per-frame cost of every map effect of the table (straight, round, rotating and noise) on the
// 1921 x 1081 grid of a full-HD image at Resolution 1, each call on a freshly cleared map as the
// engine makes it. Read against BM_BaselineMemcpy(1920, 1080) of the same run.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "effects/NyxFxEffectTable.h"

namespace nyx {
namespace {

constexpr int32_t kCols = 1921, kRows = 1081;

void RunEffect(benchmark::State& state, TNyxFxFadeProc proc) {
  std::vector<uint8_t> map(static_cast<size_t>(kCols) * kRows);
  const auto percent = static_cast<uint8_t>(state.range(0));
  for (auto _ : state) {
    std::memset(map.data(), 0, map.size());
    proc(map.data(), kCols, kRows, percent);
    benchmark::DoNotOptimize(map.data());
    benchmark::ClobberMemory();
  }
}

// "Effect/<name>" at 25, 50, 75 and 99 %; the random dissolves also at 100, their dearest frame.
[[maybe_unused]] const bool kRegistered = [] {
  for (const TNyxFxEffectEntry& e : FxEffectTable()) {
    if (e.Kind() != pkFade) continue;
    auto* bench =
        benchmark::RegisterBenchmark((std::string("Effect/") + e.Name).c_str(), RunEffect, e.FadeProc())
            ->Arg(25)
            ->Arg(50)
            ->Arg(75)
            ->Arg(99)
            ->Unit(benchmark::kMillisecond);
    if (e.RandomCells) bench->Arg(100);
  }
  return true;
}();

}  // namespace
}  // namespace nyx
