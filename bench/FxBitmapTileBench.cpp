// Cost of tiling a 64 x 64 source over a 1920 x 1080 frame, onto an image and onto a bottom-up
// 32-bit device surface (one surface query per call), with the ratio to a memcpy of the frame.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/NyxFxBitmap.h"

namespace nyx {

// From FxBlendBench.cpp: the shared frames and the memcpy baseline.
const std::vector<TNyxFxColor>& BenchSourceFrame();
void ReportFrameCost(benchmark::State& state, std::chrono::steady_clock::time_point started);

namespace {

void RunTile(benchmark::State& state, bool alpha, bool device) {
  InitializeNyxUtils();
  InitializeNyxFxBitmap();
  TNyxFxBitmap src, dst;
  src.SetSize(64, 64);
  for (int32_t y = 0; y < 64; ++y)
    std::memcpy(src.GetScanLine(y), BenchSourceFrame().data() + static_cast<size_t>(y) * 1920, 64 * 4);
  src.SetAlphaBlend(alpha);
  dst.SetSize(1920, 1080);
  BITMAPINFO info{};
  info.bmiHeader.biWidth = 1920;
  info.bmiHeader.biHeight = 1080;
  info.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  const HBITMAP surface = CreateDIBSection(HDC(), &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  const HDC dc = CreateCompatibleDC(HDC());
  SelectObject(dc, surface);
  const TRect dstRect{0, 0, 1920, 1080}, srcRect{0, 0, 64, 64};
  const auto started = std::chrono::steady_clock::now();
  for (auto _ : state) {
    if (device)
      src.Tile(dc, dstRect, srcRect);
    else
      src.Tile(dst, dstRect, srcRect);
    benchmark::DoNotOptimize(bits);
    benchmark::DoNotOptimize(dst.Bits());
    benchmark::ClobberMemory();
  }
  ReportFrameCost(state, started);
  DeleteDC(dc);
  DeleteObject(surface);
}

const int kRegistered = [] {
  benchmark::RegisterBenchmark("Tile/image/copy", [](benchmark::State& s) {
    RunTile(s, false, false);
  })->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("Tile/image/alpha", [](benchmark::State& s) {
    RunTile(s, true, false);
  })->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("Tile/device/copy", [](benchmark::State& s) {
    RunTile(s, false, true);
  })->Unit(benchmark::kMillisecond);
  return 0;
}();

}  // namespace
}  // namespace nyx
