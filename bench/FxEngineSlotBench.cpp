// Whole ticks of the slot engine: one Fade frame at 1920 x 1080 (and at 3840 x 2160 on 1, 2 and 4
// threads; the x_ ratios there are to a full-HD copy) from the play time to the frame on
// a canvas, and a real-time 650 ms transition whose CPU time must stay a small part of its wall
// time (the wait sleeps in the message loop instead of spinning).
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "base/NyxUtils.h"
#include "effects/NyxFxEffectKit.h"
#include "effects/NyxFxEffectTable.h"
#include "engine/NyxFxBitmap.h"
#include "engine/NyxFxEffect.h"
#include "platform/backend/headless/HeadlessBackend.h"
#include "platform/ui/Graphics.h"
#include "platform/wnd/Wnd.h"

namespace nyx {

const std::vector<TNyxFxColor>& BenchSourceFrame();
const std::vector<TNyxFxColor>& BenchTargetFrame();
void ReportFrameCost(benchmark::State& state, std::chrono::steady_clock::time_point started);
double BenchColdMemcpyNowMs();

namespace {

void Load(TNyxFxBitmap& b, const std::vector<TNyxFxColor>& frame, int32_t w, int32_t h) {
  b.SetSize(w, h);
  for (int32_t y = 0; y < h; ++y)
    std::memcpy(b.GetScanLine(y), frame.data() + static_cast<size_t>(y) * 1920, static_cast<size_t>(w) * 4);
  b.SetAlpha(255);
}

// The module start-up of a program, without a display unless asked.
struct EngineSession {
  explicit EngineSession(bool display) {
    if (display) Wnd = std::make_unique<WndSession>(std::make_unique<HeadlessBackend>());
    InitializeNyxUtils();
    InitializeNyxFxBitmap();
    InitializeNyxFxEffectFrom(FxEffectTable());
  }
  ~EngineSession() {
    FinalizeNyxFxEffect();
    Wnd.reset();
  }
  std::unique_ptr<WndSession> Wnd;
};

// The 1920 x 1080 frame repeated over a larger image.
void LoadTiled(TNyxFxBitmap& b, const std::vector<TNyxFxColor>& frame, int32_t w, int32_t h) {
  b.SetSize(w, h);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; x += 1920)
      std::memcpy(b.GetScanLine(y) + x, frame.data() + static_cast<size_t>(y % 1080) * 1920,
                  static_cast<size_t>(std::min(1920, w - x)) * 4);
  b.SetAlpha(255);
}

// One Fade tick of a W x H frame onto an image canvas; Threads 0 leaves the engine's default
// for large frames, otherwise that many threads compose it.
void RunStepSlotFade(benchmark::State& state, int32_t w, int32_t h, int32_t threads) {
  EngineSession session(false);
  TNyxFxBitmap source, dest, screen;
  LoadTiled(source, BenchSourceFrame(), w, h);
  LoadTiled(dest, BenchTargetFrame(), w, h);
  screen.SetSize(w, h);
  FxSetFrameThreads(threads);
  state.counters["threads"] = FxFrameThreads();
  TCanvas canvas;
  canvas.SetHandle(screen.DC());
  TNyxFxAnimationRec settings(nullptr);
  settings.SetEffect("[ FADE ] - Fade");
  settings.SetTime(9000);
  const int32_t slot = StartSlot(&canvas, 0, 0, &source, &dest, &settings);
  if (!SlotBusy(slot)) {
    state.SkipWithError("the Fade effect did not start");
    return;
  }
  TNyxFxSlot& s = FxSlots()[slot];
  // The first tick on its own: the frame's images come into the cache, and a large frame starts
  // the helper threads. Against a cold full-HD copy measured right after it.
  const auto first = std::chrono::steady_clock::now();
  s.ElapsedMs = 4500.0f;
  StepSlot(slot);
  const double firstMs =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - first).count();
  state.counters["first_ms"] = firstMs;
  state.counters["x_first_cold"] = firstMs / BenchColdMemcpyNowMs();
  const auto started = std::chrono::steady_clock::now();
  for (auto _ : state) {
    s.ElapsedMs = 4500.0f;  // every tick at 50 %: every pixel blended, the slot never ends
    StepSlot(slot);
    benchmark::DoNotOptimize(screen.Bits());
    benchmark::ClobberMemory();
  }
  ReportFrameCost(state, started);
  StopSlot(slot);
  canvas.SetHandle(HDC());
  FxSetFrameThreads(0);
}

double CpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

void BM_PlayTransitionWait(benchmark::State& state) {
  EngineSession session(true);  // real clock: the ticks come every 20 ms
  TNyxFxBitmap source, dest, screen;
  Load(source, BenchSourceFrame(), 458, 209);
  Load(dest, BenchTargetFrame(), 458, 209);
  screen.SetSize(458, 209);
  TCanvas canvas;
  canvas.SetHandle(screen.DC());
  TNyxFxAnimationRec settings(nullptr);
  settings.SetEffect("[ FADE ] - Fade");
  settings.SetTime(650);
  double wall = 0, cpu = 0;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    const double c0 = CpuSeconds();
    PlayTransition(&canvas, 0, 0, &source, &dest, &settings);
    cpu += CpuSeconds() - c0;
    wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["wall_ms"] = wall * 1000 / n;
  state.counters["cpu_ms"] = cpu * 1000 / n;
  state.counters["cpu_share"] = wall > 0 ? cpu / wall : 0;
  canvas.SetHandle(HDC());
}

const int kRegistered = [] {
  benchmark::RegisterBenchmark("Engine/StepSlot/Fade", [](benchmark::State& s) {
    RunStepSlotFade(s, 1920, 1080, 0);
  })->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("Engine/StepSlot/Fade/4k",
                               [](benchmark::State& s) { RunStepSlotFade(s, 3840, 2160, 0); })
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime();
  for (int32_t threads : {1, 2, 4})
    benchmark::RegisterBenchmark(("Engine/StepSlot/Fade/4k/threads:" + std::to_string(threads)).c_str(),
                                 [threads](benchmark::State& s) { RunStepSlotFade(s, 3840, 2160, threads); })
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
  benchmark::RegisterBenchmark("Engine/PlayTransition/650ms", BM_PlayTransitionWait)
      ->Unit(benchmark::kMillisecond)
      ->Iterations(3)
      ->UseRealTime();
  return 0;
}();

}  // namespace
}  // namespace nyx
