// Per-frame cost of the round, rotating and noise mask effects on the 1921 x 1081 grid of a
// full-HD image at Resolution 1, each call on a freshly cleared map as the engine makes it.
// Read against BM_BaselineMemcpy(1920, 1080) of the same run.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "effects/NyxFxEffectRound.h"
#include "engine/NyxFxEffectProc.h"

namespace nyx {
namespace {

constexpr int32_t kCols = 1921, kRows = 1081;

void RunRoundEffect(benchmark::State& state, TNyxFxFadeProc proc) {
  std::vector<uint8_t> map(static_cast<size_t>(kCols) * kRows);
  const auto percent = static_cast<uint8_t>(state.range(0));
  for (auto _ : state) {
    std::memset(map.data(), 0, map.size());
    proc(map.data(), kCols, kRows, percent);
    benchmark::DoNotOptimize(map.data());
    benchmark::ClobberMemory();
  }
}

const struct {
  const char* name;
  TNyxFxFadeProc proc;
  bool lastFrameToo;  // the random dissolves are dearest at 100
} kEffects[] = {
    {"Effect/Pixel", FxPixel, true},
    {"Effect/Pixel fade", FxPixelFade, true},
    {"Effect/Pixel line", FxPixelLine, true},
    {"Effect/CircleSlideOut", FxCircleSlideOut, false},
    {"Effect/CircleFadeOut", FxCircleFadeOut, false},
    {"Effect/CircleSmoothOut", FxCircleSmoothOut, false},
    {"Effect/CircleSlideIn", FxCircleSlideIn, false},
    {"Effect/CircleFadeIn", FxCircleFadeIn, false},
    {"Effect/CircleSmoothIn", FxCircleSmoothIn, false},
    {"Effect/CircleSlide", FxCircleSlide, false},
    {"Effect/CircleFade", FxCircleFade, false},
    {"Effect/CircleSmooth", FxCircleSmooth, false},
    {"Effect/DiamondSlideIn", FxDiamondSlideIn, false},
    {"Effect/DiamondFadeIn", FxDiamondFadeIn, false},
    {"Effect/DiamondSmoothIn", FxDiamondSmoothIn, false},
    {"Effect/DiamondSlideOut", FxDiamondSlideOut, false},
    {"Effect/DiamondFadeOut", FxDiamondFadeOut, false},
    {"Effect/DiamondSmoothOut", FxDiamondSmoothOut, false},
    {"Effect/RotateSlide", FxRotateSlide, false},
    {"Effect/RotateFade", FxRotateFade, false},
    {"Effect/RotateSmooth", FxRotateSmooth, false},
    {"Effect/Stream", FxStream, false},
    {"Effect/Plasma", FxPlasma, false},
};

[[maybe_unused]] const bool kRegistered = [] {
  for (const auto& e : kEffects) {
    auto* bench = benchmark::RegisterBenchmark(e.name, RunRoundEffect, e.proc)
                      ->Arg(25)
                      ->Arg(50)
                      ->Arg(75)
                      ->Arg(99)
                      ->Unit(benchmark::kMillisecond);
    if (e.lastFrameToo) bench->Arg(100);
  }
  return true;
}();

}  // namespace
}  // namespace nyx
