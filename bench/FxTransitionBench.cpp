// Whole transitions as a user sees them: every registered effect and the bitmap pseudo-effect on
// 1920 x 1080 images at Resolution 1 and TileCount 1, 1000 ms played through PlayTransition on the
// headless display's virtual clock onto an image canvas, tick after tick with no idle time between
// them. Each run starts cold for its grid (the random dissolves forget their reveal orders). The
// set-up (StartSlot: the frame image and the maps allocated) is counted apart from the frames,
// each of which runs from the end of the one before. Counters: the set-up, the worst, the first
// and the mean frame, in milliseconds and as ratios to the frame copy of Baseline/memcpy/cold
// measured right after each transition (cold_ms). With NYX_BENCH_FRAMES set, every frame time is printed on
// standard error; NYX_BENCH_THREADS=N plays on N frame threads (1: every frame on the caller's
// thread alone, as bench/peers.sh measures; by default a turned frame's map is turned by a helper
// while the caller composes).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/NyxUtils.h"
#include "effects/NyxFxEffectKit.h"
#include "effects/NyxFxEffectRound.h"
#include "effects/NyxFxEffectTable.h"
#include "engine/NyxFxBitmap.h"
#include "engine/NyxFxEffect.h"
#include "platform/backend/headless/HeadlessBackend.h"
#include "platform/ui/Graphics.h"
#include "platform/wnd/Wnd.h"
#include "startup/NyxStartup.h"

namespace nyx {

const std::vector<TNyxFxColor>& BenchSourceFrame();
const std::vector<TNyxFxColor>& BenchTargetFrame();
double BenchColdMemcpyNowMs();

namespace {

constexpr int32_t kW = 1920, kH = 1080;
constexpr int32_t kTimeMs = 1000;

void Load(TNyxFxBitmap& b, const std::vector<TNyxFxColor>& frame) {
  b.SetSize(kW, kH);
  for (int32_t y = 0; y < kH; ++y)
    std::memcpy(b.GetScanLine(y), frame.data() + static_cast<size_t>(y) * kW, static_cast<size_t>(kW) * 4);
  b.SetAlpha(255);
}

// The threshold picture of the bitmap pseudo-effect: a diagonal ramp with a ripple.
void FillThresholdPicture(TBitmap& picture) {
  constexpr int32_t w = 160, h = 90;
  picture.SetPixelFormat(pf32bit);
  picture.SetSize(w, h);
  for (int32_t y = 0; y < h; ++y) {
    auto* row = static_cast<uint32_t*>(picture.ScanLine(y));
    for (int32_t x = 0; x < w; ++x) {
      const uint32_t v = static_cast<uint32_t>((x + y) * 255 / (w + h - 2) ^ ((x * 7 + y * 3) & 15)) & 0xFF;
      row[x] = 0xFF000000u | v * 0x010101u;
    }
  }
}

// Frame times from the engine's frame hook: each frame counts from the end of the one before.
struct TFrameClock {
  std::chrono::steady_clock::time_point Last;
  std::vector<double> Ms;
  static void Hook(int32_t /*Slot*/, uint8_t /*Percent*/, void* Data) noexcept {
    auto& clock = *static_cast<TFrameClock*>(Data);
    const auto now = std::chrono::steady_clock::now();
    clock.Ms.push_back(std::chrono::duration<double, std::milli>(now - clock.Last).count());
    clock.Last = now;
  }
};

void BM_Transition(benchmark::State& state, const std::string& effect, TNyxFxRotation rotation) {
  TNyxStartup startup(TNyxHeadlessScreen{1280, 1024}, ssEngine);
  if (const char* threads = std::getenv("NYX_BENCH_THREADS")) FxSetFrameThreads(std::atoi(threads));
  TNyxFxBitmap source, dest, screen;
  Load(source, BenchSourceFrame());
  screen.SetSize(kW, kH);
  TCanvas canvas;
  canvas.SetHandle(screen.DC());
  TNyxFxAnimationRec settings(nullptr);
  settings.SetEffect(effect);
  if (settings.Effect() != effect) {
    state.SkipWithError("the effect is not registered");
    return;
  }
  settings.SetTime(kTimeMs);
  settings.SetRotation(rotation);
  if (effect == kFxBitmapEffect) {
    TBitmap picture;
    FillThresholdPicture(picture);
    settings.SetBitmap(&picture);
  }
  TFrameClock clock;
  double cold = 0;
  double worst = 0, sum = 0, first = 0, setup = 0;
  size_t frames = 0;
  for (auto _ : state) {
    state.PauseTiming();
    Load(dest, BenchTargetFrame());  // the alphas of the last run are gone
    FxForgetPixelOrders();
    clock.Ms.clear();
    FxSetFrameHook(&TFrameClock::Hook, &clock);
    state.ResumeTiming();
    const auto t0 = std::chrono::steady_clock::now();
    const int32_t slot = StartSlot(&canvas, 0, 0, &source, &dest, &settings);
    clock.Last = std::chrono::steady_clock::now();
    setup += std::chrono::duration<double, std::milli>(clock.Last - t0).count();
    // PlayTransition's wait: the timer's messages, the virtual clock jumping to each tick.
    while (SlotBusy(slot)) {
      MSG msg;
      if (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
        DispatchMessage(&msg);
      } else {
        WaitMessage(-1);
      }
    }
    FxSetFrameHook(nullptr, nullptr);
    for (double ms : clock.Ms) worst = std::max(worst, ms), sum += ms;
    if (!clock.Ms.empty()) first += clock.Ms.front();
    frames += clock.Ms.size();
    state.PauseTiming();
    cold += BenchColdMemcpyNowMs();  // the floor right after the transition, on this noisy host
    state.ResumeTiming();
    if (std::getenv("NYX_BENCH_FRAMES") != nullptr)
      for (double ms : clock.Ms) std::fprintf(stderr, "%.2f ", ms);
  }
  canvas.SetHandle(HDC());
  if (frames == 0) {
    state.SkipWithError("the transition played no frame");
    return;
  }
  cold /= static_cast<double>(state.iterations());
  const double mean = sum / static_cast<double>(frames);
  state.counters["worst_ms"] = worst;
  state.counters["first_ms"] = first / static_cast<double>(state.iterations());
  state.counters["setup_ms"] = setup / static_cast<double>(state.iterations());
  state.counters["mean_ms"] = mean;
  state.counters["cold_ms"] = cold;
  state.counters["worst_x_cold"] = worst / cold;
  state.counters["mean_x_cold"] = mean / cold;
  state.counters["frames"] = static_cast<double>(frames) / static_cast<double>(state.iterations());
}

const char* RotationName(TNyxFxRotation r) {
  switch (r) {
    case krNone:
      return "none";
    case krRotate90:
      return "90";
    case krRotate180:
      return "180";
    case krRotate270:
      return "270";
  }
  return "?";
}

// Every effect turned by a quarter; these also by the half and three quarters (straight,
// random, slide and bitmap kinds).
bool AllFourTurns(const std::string& name) {
  for (const char* n : {"Fade", "SlideDown", "Pixel", "Interlace", "Slide", "Bitmap"})
    if (name == n) return true;
  return false;
}

const int kRegistered = [] {
  // Bare names for the labels, display names for the settings (which accept only those).
  std::vector<std::pair<std::string, std::string>> names;
  for (const TNyxFxEffectEntry& e : FxEffectTable())
    names.emplace_back(e.Name, std::string(FxKindPrefix(e.Kind())) + e.Name);
  names.emplace_back("Bitmap", kFxBitmapEffect);
  for (const auto& [label, name] : names) {
    const bool four = AllFourTurns(label);
    for (TNyxFxRotation r : {krNone, krRotate90, krRotate180, krRotate270}) {
      if (!four && (r == krRotate180 || r == krRotate270)) continue;
      benchmark::RegisterBenchmark(("Transition/" + label + "/" + RotationName(r)).c_str(),
                                   [name, r](benchmark::State& s) { BM_Transition(s, name, r); })
          ->Unit(benchmark::kMillisecond)
          ->Iterations(1)
          ->UseRealTime();
    }
  }
  return 0;
}();

}  // namespace
}  // namespace nyx
