// Per-frame cost of the straight-edged mask effects on the 1921 x 1081 grid of a full-HD image
// at Resolution 1, each call on a freshly cleared map as the engine makes it. Read against
// BM_BaselineMemcpy(1920, 1080) of the same run.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "effects/NyxFxEffectMask.h"

namespace nyx {
namespace {

using Proc = void (*)(uint8_t*, int32_t, int32_t, uint8_t) noexcept;

// One more column and row than the 1920 x 1080 pixels, so a map holds 1921 * 1081 = 2076601 bytes,
// one per cell.
constexpr int32_t kCols = 1921, kRows = 1081;

// Times one effect at the percent given by the benchmark's argument; the map is allocated once,
// outside the timed loop, and reused.
void RunEffect(benchmark::State& state, Proc proc) {
  std::vector<uint8_t> map(static_cast<size_t>(kCols) * kRows);
  // The registered arguments, 25 to 99, fit a byte; one above 255 would wrap here.
  const auto percent = static_cast<uint8_t>(state.range(0));
  for (auto _ : state) {
    // Clearing lies inside the timed loop, so each figure includes a memset of the whole map;
    // without it an iteration would start from the cells the one before left.
    std::memset(map.data(), 0, map.size());
    proc(map.data(), kCols, kRows, percent);
    // Keeps the compiler from dropping writes to a map that nothing reads afterwards.
    benchmark::DoNotOptimize(map.data());
    benchmark::ClobberMemory();
  }
}

const struct {
  const char* name;
  // The noexcept is part of the pointer type, so a procedure lacking it will not convert and the
  // table fails to compile.
  Proc proc;
} kEffects[] = {
    {"Effect/SmoothDiagonal", FxSmoothDiagonal},
    {"Effect/SmoothDiagonalIn", FxSmoothDiagonalIn},
    {"Effect/SmoothDiagonalOut", FxSmoothDiagonalOut},
    {"Effect/SmoothDown", FxSmoothDown},
    {"Effect/SmoothIn", FxSmoothIn},
    {"Effect/SmoothOut", FxSmoothOut},
    {"Effect/SmoothCrossOut", FxSmoothCrossOut},
    {"Effect/SmoothCrossIn", FxSmoothCrossIn},
    {"Effect/SmoothRectIn", FxSmoothRectIn},
    {"Effect/SmoothRectOut", FxSmoothRectOut},
    {"Effect/SlideDiagonal", FxSlideDiagonal},
    {"Effect/SlideDiagonalIn", FxSlideDiagonalIn},
    {"Effect/SlideDiagonalOut", FxSlideDiagonalOut},
    {"Effect/SlideDown", FxSlideDown},
    {"Effect/SlideIn", FxSlideIn},
    {"Effect/SlideOut", FxSlideOut},
    {"Effect/SlideCrossOut", FxSlideCrossOut},
    {"Effect/SlideCrossIn", FxSlideCrossIn},
    {"Effect/SlideRectOut", FxSlideRectOut},
    {"Effect/SlideRectIn", FxSlideRectIn},
    {"Effect/Fade", FxFade},
    {"Effect/FadeDiagonal", FxFadeDiagonal},
    {"Effect/FadeDiagonalIn", FxFadeDiagonalIn},
    {"Effect/FadeDiagonalOut", FxFadeDiagonalOut},
    {"Effect/FadeDown", FxFadeDown},
    {"Effect/FadeIn", FxFadeIn},
    {"Effect/FadeOut", FxFadeOut},
    {"Effect/FadeCrossOut", FxFadeCrossOut},
    {"Effect/FadeCrossIn", FxFadeCrossIn},
    {"Effect/FadeRectOut", FxFadeRectOut},
    {"Effect/FadeRectIn", FxFadeRectIn},
};

// Registration happens as a side effect of initialising this constant, before main runs the
// benchmarks.
[[maybe_unused]] const bool kRegistered = [] {
  for (const auto& e : kEffects) {
    // Each entry yields four runs with the percent appended, such as Effect/Fade/25.
    benchmark::RegisterBenchmark(e.name, RunEffect, e.proc)
        ->Arg(25)
        ->Arg(50)
        ->Arg(75)
        ->Arg(99)
        ->Unit(benchmark::kMillisecond);
  }
  return true;
}();

}  // namespace
}  // namespace nyx
