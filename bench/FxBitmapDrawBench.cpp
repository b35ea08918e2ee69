// Per-frame cost of the Fx bitmap's drawing core on 1920 x 1080 images: the unscaled copy and
// alpha draws (one span call per row, nothing allocated) and the scaled alpha draw onto
// 1280 x 720, each with its ratio to a memcpy of the frame measured in the same run.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/NyxFxBitmap.h"

namespace nyx {

// From FxBlendBench.cpp: the shared frames and the memcpy baseline.
const std::vector<TNyxFxColor>& BenchSourceFrame();
const std::vector<TNyxFxColor>& BenchTargetFrame();
void ReportFrameCost(benchmark::State& state, std::chrono::steady_clock::time_point started);

namespace {

void Load(TNyxFxBitmap& b, const std::vector<TNyxFxColor>& frame, int32_t w, int32_t h) {
  b.SetSize(w, h);
  for (int32_t y = 0; y < h; ++y)
    std::memcpy(b.GetScanLine(y), frame.data() + static_cast<size_t>(y) * 1920, static_cast<size_t>(w) * 4);
}

void RunDraw(benchmark::State& state, bool alpha, int32_t dstWidth, int32_t dstHeight) {
  InitializeNyxUtils();
  InitializeNyxFxBitmap();
  TNyxFxBitmap src, dst;
  Load(src, BenchSourceFrame(), 1920, 1080);
  Load(dst, BenchTargetFrame(), dstWidth, dstHeight);
  src.SetAlphaBlend(alpha);
  const TRect dstRect{0, 0, dstWidth, dstHeight};
  const TRect srcRect{0, 0, 1920, 1080};
  const auto started = std::chrono::steady_clock::now();
  for (auto _ : state) {
    src.Draw(dst, dstRect, srcRect);
    benchmark::DoNotOptimize(dst.Bits());
    benchmark::ClobberMemory();
  }
  ReportFrameCost(state, started);
}

const int kRegistered = [] {
  benchmark::RegisterBenchmark("Draw/unscaled/copy", [](benchmark::State& s) {
    RunDraw(s, false, 1920, 1080);
  })->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("Draw/unscaled/alpha", [](benchmark::State& s) {
    RunDraw(s, true, 1920, 1080);
  })->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("Draw/scaled/alpha", [](benchmark::State& s) {
    RunDraw(s, true, 1280, 720);
  })->Unit(benchmark::kMillisecond);
  return 0;
}();

}  // namespace
}  // namespace nyx
