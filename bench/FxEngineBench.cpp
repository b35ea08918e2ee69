// Per-frame cost of the slot engine's compositions on 1920 x 1080 images at Resolution 1 and
// TileCount 1 (effect cost excluded: constant maps and cells), each with its ratio to a memcpy
// of the frame measured in the same run.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/NyxUtils.h"
#include "effects/NyxFxEffectSlide.h"
#include "effects/NyxFxEffectTable.h"
#include "engine/NyxFxBitmap.h"
#include "engine/NyxFxEffect.h"
#include "engine/NyxFxEffectCompose.h"

namespace nyx {

// From FxBlendBench.cpp: the shared frames and the memcpy baseline.
const std::vector<TNyxFxColor>& BenchSourceFrame();
const std::vector<TNyxFxColor>& BenchTargetFrame();
void ReportFrameCost(benchmark::State& state, std::chrono::steady_clock::time_point started);

namespace {

constexpr int32_t kW = 1920, kH = 1080;
constexpr int32_t kCols = kW + 1, kRows = kH + 1;  // the grid of Resolution 1, TileCount 1

void Load(TNyxFxBitmap& b, const std::vector<TNyxFxColor>& frame) {
  b.SetSize(kW, kH);
  for (int32_t y = 0; y < kH; ++y)
    std::memcpy(b.GetScanLine(y), frame.data() + static_cast<size_t>(y) * kW, static_cast<size_t>(kW) * 4);
}

struct Images {
  TNyxFxBitmap Source, Dest, Work;
  Images() {
    InitializeNyxUtils();
    InitializeNyxFxBitmap();
    Load(Source, BenchSourceFrame());
    Source.SetAlpha(255);
    Load(Dest, BenchTargetFrame());
    Dest.SetAlpha(255);
    Work.SetSize(kW, kH);
  }
};

// A map with a third of the cells 0, a third 255 and the rest in between.
std::vector<uint8_t> MixedMap() {
  std::vector<uint8_t> map(static_cast<size_t>(kCols) * kRows);
  uint32_t state = 1;
  for (auto& v : map) {
    state = state * 134775813u + 1;
    const uint32_t r = state >> 24;
    v = r < 85 ? 0 : r < 170 ? 255 : static_cast<uint8_t>(r);
  }
  return map;
}

void BM_ComposeFade(benchmark::State& state) {
  Images im;
  const std::vector<uint8_t> map = MixedMap();
  const auto started = std::chrono::steady_clock::now();
  for (auto _ : state) {
    FxComposeMapFrame(im.Source, im.Work, im.Dest, map.data(), kCols, kRows, 1, 1);
    benchmark::DoNotOptimize(im.Work.Bits());
    benchmark::ClobberMemory();
  }
  ReportFrameCost(state, started);
}

// Frames of two maps taking turns, composed onto an image canvas aligned as an image's rows are
// (so that the rows stream as they do onto a canvas).
void ComposeMapsInTurn(benchmark::State& state, Images& im, const std::vector<uint8_t> (&maps)[2]) {
  const std::unique_ptr<TNyxFxColor, void (*)(void*)> canvas(
      static_cast<TNyxFxColor*>(std::aligned_alloc(64, static_cast<size_t>(kW) * kH * 4)), std::free);
  const TNyxFxFrameTarget target{canvas.get(), kW, kH, 0, 0};
  const auto started = std::chrono::steady_clock::now();
  int turn = 0;
  for (auto _ : state) {
    FxComposeMapRows(im.Source, im.Work, im.Dest, maps[turn].data(), kCols, kRows, 1, 1, 0, kH, &target);
    turn ^= 1;
    benchmark::DoNotOptimize(canvas.get());
    benchmark::ClobberMemory();
  }
  ReportFrameCost(state, started);
}

// A random dissolve's frame onto an image canvas: each cell 255 with the chance Percent, else 0,
// and each frame about one cell in fifty turned from 0 to 255 against the frame before (two maps
// taking turns), as Pixel's maps change between ticks.
void BM_ComposeDissolve(benchmark::State& state, uint32_t Percent) {
  Images im;
  std::vector<uint8_t> maps[2];
  maps[0].resize(static_cast<size_t>(kCols) * kRows);
  uint32_t seed = 7;
  const auto next = [&seed] { return (seed = seed * 1664525u + 1013904223u) >> 8; };
  for (auto& v : maps[0]) v = next() % 1000 < Percent * 10 ? 255 : 0;
  maps[1] = maps[0];
  for (auto& v : maps[1])
    if (v == 0 && next() % 1000 < 20) v = 255;
  ComposeMapsInTurn(state, im, maps);
}

// A shape effect's frames onto an image canvas: the effect's maps at 50 and 51 % taking turns,
// so that Dest's soft cells change from frame to frame as in a transition (the procedure's own
// cost is left out: Effect/<name> has it).
void BM_ComposeShape(benchmark::State& state, TNyxFxFadeProc proc) {
  Images im;
  std::vector<uint8_t> maps[2];
  for (int k = 0; k < 2; ++k) {
    maps[k].assign(static_cast<size_t>(kCols) * kRows, 0);
    proc(maps[k].data(), kCols, kRows, static_cast<uint8_t>(50 + k));
  }
  ComposeMapsInTurn(state, im, maps);
}

void BM_ComposeBitmap(benchmark::State& state) {
  Images im;
  const std::vector<uint8_t> thresholds = MixedMap();
  std::vector<uint8_t> map(thresholds.size());
  const auto started = std::chrono::steady_clock::now();
  uint8_t percent = 0;
  for (auto _ : state) {
    FxThresholdToMap(thresholds.data(), map.data(), kCols, kRows, krNone, percent);
    FxComposeMapFrame(im.Source, im.Work, im.Dest, map.data(), kCols, kRows, 1, 1);
    percent = static_cast<uint8_t>((percent + 7) % 101);
    benchmark::DoNotOptimize(im.Work.Bits());
    benchmark::ClobberMemory();
  }
  ReportFrameCost(state, started);
}

void BM_WriteMapToAlpha(benchmark::State& state) {
  Images im;
  const std::vector<uint8_t> map = MixedMap();
  const auto started = std::chrono::steady_clock::now();
  for (auto _ : state) {
    WriteMapToAlpha(im.Dest, 0, 0, kCols, kRows, map.data(), kCols, kRows);
    benchmark::DoNotOptimize(im.Dest.Bits());
    benchmark::ClobberMemory();
  }
  ReportFrameCost(state, started);
}

// Every cell shows its neighbour to the right: all opaque (as the slide effects write them), or
// half of them blended (one shift: the blending rows), also turned by a half.
void RunComposeSlide(benchmark::State& state, bool blended, TNyxFxRotation rotation = krNone) {
  Images im;
  std::vector<TNyxFxSlideCell> cells(static_cast<size_t>(kCols) * kRows);
  if (rotation == krRotate90) {
    // What Interlace writes turned by a quarter (records of R x C): every record row its own
    // shift, so each cell of a frame row reads another Dest row than its neighbour.
    for (int32_t y = 0; y < kCols; ++y)
      for (int32_t x = 0; x < kRows; ++x)
        cells[static_cast<size_t>(y) * kRows + x] = {255, static_cast<int16_t>(x + (y % 2 ? 40 : -40)),
                                                     static_cast<int16_t>(y)};
  } else {
    for (int32_t j = 0; j < kRows; ++j)
      for (int32_t i = 0; i < kCols; ++i)
        cells[static_cast<size_t>(j) * kCols + i] = {
            static_cast<uint16_t>(blended && (i + j) % 2 ? 128 : 255), static_cast<int16_t>(i + 1),
            static_cast<int16_t>(j)};
  }
  const auto started = std::chrono::steady_clock::now();
  for (auto _ : state) {
    // The old image into Work and the slide over it, as a tick does it.
    FxComposeSlideFrame(im.Work, im.Dest, cells.data(), kCols, kRows, 1, 1, rotation, &im.Source);
    benchmark::DoNotOptimize(im.Work.Bits());
    benchmark::ClobberMemory();
  }
  ReportFrameCost(state, started);
}

// One manual frame as the engine's tick makes it for a procedure with a band form: bands of 16
// rows straight from the old image, Dest's key alpha checked just before a band reads it (the
// canvas draw is left out, as in the other compositions here).
void ManualFrame(Images& im, TNyxFxManualRowsProc rows, TNyxFxRotation rotation, uint8_t percent) {
  TNyxFxManualBand band{&im.Source, &im.Work, &im.Dest, rotation, percent};
  for (int32_t y0 = 0; y0 < kH; y0 += 16) rows(band, y0, std::min(y0 + 16, kH));
  band.ClearDestTo(kH);
}

// The manual composition with the Slide effect at 50 %: the new image laid over half the frame.
void BM_ComposeManual(benchmark::State& state) {
  Images im;
  TNyxFxManualProc slide = nullptr;
  for (const TNyxFxEffectEntry& e : FxEffectTable())
    if (std::strcmp(e.Name, "Slide") == 0) slide = e.ManualProc();
  const TNyxFxManualRowsProc rows = slide != nullptr ? FxManualRowsOf(slide) : nullptr;
  if (rows == nullptr) {
    state.SkipWithError("no Slide effect with a band form in the table");
    return;
  }
  const auto started = std::chrono::steady_clock::now();
  for (auto _ : state) {
    ManualFrame(im, rows, krNone, 50);
    benchmark::DoNotOptimize(im.Work.Bits());
    benchmark::ClobberMemory();
  }
  ReportFrameCost(state, started);
}

// The manual step with Push instead of Slide at 50 %, sideways and upward: the old picture comes
// half a frame moved from the old image, the new one over the other half.
void BM_ComposeManualPush(benchmark::State& state, TNyxFxRotation rotation) {
  Images im;
  const TNyxFxManualRowsProc rows = FxManualRowsOf(FxPush);
  if (rows == nullptr) {
    state.SkipWithError("no band form for Push");
    return;
  }
  const auto started = std::chrono::steady_clock::now();
  for (auto _ : state) {
    ManualFrame(im, rows, rotation, 50);
    benchmark::DoNotOptimize(im.Work.Bits());
    benchmark::ClobberMemory();
  }
  ReportFrameCost(state, started);
}

const int kRegistered = [] {
  benchmark::RegisterBenchmark("Engine/ComposeFade", BM_ComposeFade)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("Engine/ComposeSlide", [](benchmark::State& s) {
    RunComposeSlide(s, false);
  })->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("Engine/ComposeSlide/blended", [](benchmark::State& s) {
    RunComposeSlide(s, true);
  })->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("Engine/ComposeSlide/blended/180", [](benchmark::State& s) {
    RunComposeSlide(s, true, krRotate180);
  })->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("Engine/ComposeSlide/interlaced/90", [](benchmark::State& s) {
    RunComposeSlide(s, false, krRotate90);
  })->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("Engine/ComposeManual", BM_ComposeManual)->Unit(benchmark::kMillisecond);
  for (const auto& [name, rotation] :
       {std::pair{"none", krNone}, std::pair{"180", krRotate180}, std::pair{"90", krRotate90}})
    benchmark::RegisterBenchmark((std::string("Engine/ComposeManual/Push/") + name).c_str(),
                                 [rotation](benchmark::State& s) { BM_ComposeManualPush(s, rotation); })
        ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("Engine/ComposeBitmap", BM_ComposeBitmap)->Unit(benchmark::kMillisecond);
  for (uint32_t percent : {50u, 90u, 98u})
    benchmark::RegisterBenchmark(("Engine/ComposeFade/dissolve/" + std::to_string(percent)).c_str(),
                                 [percent](benchmark::State& s) { BM_ComposeDissolve(s, percent); })
        ->Unit(benchmark::kMillisecond);
  for (const char* name : {"SlideDown", "CircleSlideOut", "CircleFadeIn", "SmoothDiagonalOut", "Plasma"})
    for (const TNyxFxEffectEntry& e : FxEffectTable())
      if (std::strcmp(e.Name, name) == 0 && e.FadeProc() != nullptr)
        benchmark::RegisterBenchmark((std::string("Engine/ComposeFade/shape/") + name).c_str(),
                                     [proc = e.FadeProc()](benchmark::State& s) { BM_ComposeShape(s, proc); })
            ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("Engine/WriteMapToAlpha", BM_WriteMapToAlpha)->Unit(benchmark::kMillisecond);
  return 0;
}();

}  // namespace
}  // namespace nyx
