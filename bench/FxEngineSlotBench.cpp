// Whole ticks of the slot engine: one Fade frame at 1920 x 1080 from the play time to the frame on
// a canvas, and a real-time 650 ms transition whose CPU time must stay a small part of its wall
// time (the wait sleeps in the message loop instead of spinning).
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <memory>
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

void BM_StepSlotFade(benchmark::State& state) {
  EngineSession session(false);
  TNyxFxBitmap source, dest, screen;
  Load(source, BenchSourceFrame(), 1920, 1080);
  Load(dest, BenchTargetFrame(), 1920, 1080);
  screen.SetSize(1920, 1080);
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
  benchmark::RegisterBenchmark("Engine/StepSlot/Fade", BM_StepSlotFade)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("Engine/PlayTransition/650ms", BM_PlayTransitionWait)
      ->Unit(benchmark::kMillisecond)
      ->Iterations(3)
      ->UseRealTime();
  return 0;
}();

}  // namespace
}  // namespace nyx
