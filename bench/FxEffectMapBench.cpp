// Per-frame cost of every map effect of the table (straight, round, rotating and noise) on the
// 1921 x 1081 grid of a full-HD image at Resolution 1, each call on a freshly cleared map as the
// engine makes it. Read against BM_BaselineMemcpy(1920, 1080) of the same run.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "effects/NyxFxEffectRound.h"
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

// The random dissolves as a transition meets them: the 50 percents of a 1000 ms play (2, 4, ...,
// 100) on a grid whose reveal order was forgotten, each call timed on its own; counters the worst
// and the mean call in milliseconds.
void RunDissolve(benchmark::State& state, TNyxFxFadeProc proc) {
  std::vector<uint8_t> map(static_cast<size_t>(kCols) * kRows);
  double worst = 0, sum = 0;
  int64_t calls = 0;
  for (auto _ : state) {
    FxForgetPixelOrders();
    for (int p = 2; p <= 100; p += 2) {
      std::memset(map.data(), 0, map.size());
      const auto t0 = std::chrono::steady_clock::now();
      proc(map.data(), kCols, kRows, static_cast<uint8_t>(p));
      const double ms =
          std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
      worst = std::max(worst, ms);
      sum += ms;
      if (std::getenv("NYX_BENCH_FRAMES") != nullptr) std::fprintf(stderr, "%.2f ", ms);
      ++calls;
      benchmark::DoNotOptimize(map.data());
      benchmark::ClobberMemory();
    }
  }
  state.counters["worst_ms"] = worst;
  state.counters["mean_ms"] = calls > 0 ? sum / static_cast<double>(calls) : 0;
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
    if (e.RandomCells) {
      bench->Arg(100);
      benchmark::RegisterBenchmark((std::string("Dissolve/") + e.Name).c_str(), RunDissolve, e.FadeProc())
          ->Unit(benchmark::kMillisecond)
          ->Iterations(3);
    }
  }
  return true;
}();

}  // namespace
}  // namespace nyx
