// Per-frame cost of the span routines over a 1920 x 1080 frame, one call per 1920-pixel row,
// beside a memcpy of the same bytes and pixman's OVER measured in the same run. Each figure
// also carries its ratio to that memcpy (x_memcpy), to a memcpy whose buffers are not cached
// (x_cold, the floor of a frame tick) and the cost of one row (us_per_span).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "engine/NyxFxBitmap.h"
#include "engine/NyxFxBitmapBlend.h"

#ifdef NYX_HAVE_PIXMAN
#include <pixman.h>
#endif

namespace nyx {

// The frames shared with the drawing benchmarks (FxBitmapDrawBench.cpp).
constexpr int32_t kBenchWidth = 1920;
constexpr int32_t kBenchHeight = 1080;

// Alpha random over 0..255 with a third of the pixels at 0 and a third at 255, colours random.
const std::vector<TNyxFxColor>& BenchSourceFrame() {
  static const std::vector<TNyxFxColor> frame = [] {
    std::vector<TNyxFxColor> v(static_cast<size_t>(kBenchWidth) * kBenchHeight);
    std::mt19937 rng(1920);
    for (TNyxFxColor& p : v) {
      const uint32_t kind = rng() % 3;
      const uint32_t alpha = kind == 0 ? 0 : kind == 1 ? 255 : rng() & 0xFF;
      p = (alpha << 24) | (rng() & 0xFFFFFF);
    }
    return v;
  }();
  return frame;
}

const std::vector<TNyxFxColor>& BenchTargetFrame() {
  static const std::vector<TNyxFxColor> frame = [] {
    std::vector<TNyxFxColor> v(static_cast<size_t>(kBenchWidth) * kBenchHeight);
    std::mt19937 rng(1080);
    for (TNyxFxColor& p : v) p = 0xFF000000u | (rng() & 0xFFFFFF);
    return v;
  }();
  return frame;
}

// Milliseconds of one memcpy of the source frame: the median of a run of copies after a
// warm-up, measured once per process so every figure of the run is read against the same one.
double BenchMemcpyMs() {
  static const double ms = [] {
    const std::vector<TNyxFxColor>& src = BenchSourceFrame();
    std::vector<TNyxFxColor> dst(src.size());
    constexpr int kWarmUp = 8, kRuns = 61;
    std::vector<double> runs;
    for (int run = 0; run < kWarmUp + kRuns; ++run) {
      const auto t0 = std::chrono::steady_clock::now();
      std::memcpy(dst.data(), src.data(), src.size() * sizeof(TNyxFxColor));
      benchmark::DoNotOptimize(dst.data());
      benchmark::ClobberMemory();
      if (run >= kWarmUp)
        runs.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    }
    std::nth_element(runs.begin(), runs.begin() + kRuns / 2, runs.end());
    return runs[kRuns / 2];
  }();
  return ms;
}

// A pool of frame buffers larger than the last-level cache (which holds a few frames at most).
// Each copy reads one frame and writes the one half the pool away: both were last touched five
// copies (80 MB) earlier, so neither the source nor the target is still cached, as in a frame
// tick, which streams more frames than the cache keeps. (Copying a frame into the next one would
// read the frame the copy before had just written, mostly from the cache.)
class TColdFramePool {
 public:
  static constexpr size_t kFrames = 12;  // 12 x 8 MB: well beyond a 32 MB cache

  TColdFramePool() : FFrames(kFrames, BenchSourceFrame()) {}

  // Copies the next frame of the pool into the one half the pool after it.
  void CopyNext() noexcept {
    const std::vector<TNyxFxColor>& src = FFrames[FNext];
    std::vector<TNyxFxColor>& dst = FFrames[(FNext + kFrames / 2) % kFrames];
    FNext = (FNext + 1) % kFrames;
    std::memcpy(dst.data(), src.data(), src.size() * sizeof(TNyxFxColor));
    benchmark::DoNotOptimize(dst.data());
    benchmark::ClobberMemory();
  }

 private:
  std::vector<std::vector<TNyxFxColor>> FFrames;
  size_t FNext = 0;
};

// Milliseconds of one frame copy through the cold pool now: the median of a short run, for a
// benchmark that reads its own figure against the floor of the same moment on a noisy host.
double BenchColdMemcpyNowMs() {
  static TColdFramePool pool;
  constexpr int kRuns = 25;
  std::vector<double> runs;
  for (int run = 0; run < kRuns; ++run) {
    const auto t0 = std::chrono::steady_clock::now();
    pool.CopyNext();
    runs.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
  }
  std::nth_element(runs.begin(), runs.begin() + kRuns / 2, runs.end());
  return runs[kRuns / 2];
}

// Adds the ratio to the memcpy baseline and the cost of one 1920-pixel row to a frame benchmark.
void ReportFrameCost(benchmark::State& state, std::chrono::steady_clock::time_point started) {
  const double elapsed =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
  const double perFrame = state.iterations() > 0 ? elapsed / static_cast<double>(state.iterations()) : 0.0;
  state.counters["x_memcpy"] = perFrame / BenchMemcpyMs();
  // The floor right after the benchmark's own loop: this host's memory speed drifts within a run.
  state.counters["x_cold"] = perFrame / BenchColdMemcpyNowMs();
  state.counters["us_per_span"] = perFrame * 1000.0 / kBenchHeight;
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(kBenchWidth) * kBenchHeight * 4);
}

namespace {

using SpanProc = void (*)(const TNyxFxColor*, TNyxFxColor*, int32_t) noexcept;

void RunSpanFrame(benchmark::State& state, SpanProc span) {
  const std::vector<TNyxFxColor>& src = BenchSourceFrame();
  std::vector<TNyxFxColor> dst = BenchTargetFrame();
  const auto started = std::chrono::steady_clock::now();
  for (auto _ : state) {
    for (int32_t y = 0; y < kBenchHeight; ++y)
      span(src.data() + static_cast<size_t>(y) * kBenchWidth,
           dst.data() + static_cast<size_t>(y) * kBenchWidth, kBenchWidth);
    benchmark::DoNotOptimize(dst.data());
    benchmark::ClobberMemory();
  }
  ReportFrameCost(state, started);
}

void BM_BlendSpanSimd(benchmark::State& state) {
  RunSpanFrame(state, FxCpuHasAvx2() ? FxBlendSpanAvx2 : FxBlendSpanSse2);
  state.SetLabel(FxCpuHasAvx2() ? "avx2" : "sse2");
}
void BM_BlendSpanSse2(benchmark::State& state) {
  RunSpanFrame(state, FxBlendSpanSse2);
}
void BM_BlendSpanScalar(benchmark::State& state) {
  RunSpanFrame(state, FxBlendSpanScalar);
}
void BM_KeySpan(benchmark::State& state) {
  RunSpanFrame(state, FxBlendTable.KeySpan);
}
void BM_CopySpan(benchmark::State& state) {
  RunSpanFrame(state, FxBlendTable.CopySpan);
}

void BM_Memcpy(benchmark::State& state) {
  const std::vector<TNyxFxColor>& src = BenchSourceFrame();
  std::vector<TNyxFxColor> dst(src.size());
  const auto started = std::chrono::steady_clock::now();
  for (auto _ : state) {
    std::memcpy(dst.data(), src.data(), src.size() * sizeof(TNyxFxColor));
    benchmark::DoNotOptimize(dst.data());
    benchmark::ClobberMemory();
  }
  ReportFrameCost(state, started);
}

void BM_MemcpyCold(benchmark::State& state) {
  TColdFramePool pool;
  for (size_t i = 0; i < 2 * TColdFramePool::kFrames; ++i) pool.CopyNext();  // every page touched
  const auto started = std::chrono::steady_clock::now();
  for (auto _ : state) pool.CopyNext();
  ReportFrameCost(state, started);
}

#ifdef NYX_HAVE_PIXMAN
void BM_PixmanOver(benchmark::State& state) {
  // pixman works on premultiplied colour; the cost, not the picture, is what is compared.
  std::vector<uint32_t> src = BenchSourceFrame();
  std::vector<uint32_t> dst = BenchTargetFrame();
  pixman_image_t* s =
      pixman_image_create_bits(PIXMAN_a8r8g8b8, kBenchWidth, kBenchHeight, src.data(), kBenchWidth * 4);
  pixman_image_t* d =
      pixman_image_create_bits(PIXMAN_x8r8g8b8, kBenchWidth, kBenchHeight, dst.data(), kBenchWidth * 4);
  const auto started = std::chrono::steady_clock::now();
  for (auto _ : state) {
    pixman_image_composite32(PIXMAN_OP_OVER, s, nullptr, d, 0, 0, 0, 0, 0, 0, kBenchWidth, kBenchHeight);
    benchmark::DoNotOptimize(dst.data());
    benchmark::ClobberMemory();
  }
  ReportFrameCost(state, started);
  pixman_image_unref(s);
  pixman_image_unref(d);
}
#endif

const int kRegistered = [] {
  benchmark::RegisterBenchmark("Baseline/memcpy", BM_Memcpy)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("Baseline/memcpy/cold", BM_MemcpyCold)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("Blend/FxBlendSpan/simd", BM_BlendSpanSimd)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("Blend/FxBlendSpan/sse2", BM_BlendSpanSse2)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("Blend/FxBlendSpan/scalar", BM_BlendSpanScalar)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("Blend/FxKeySpan", BM_KeySpan)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("Copy/FxCopySpan", BM_CopySpan)->Unit(benchmark::kMillisecond);
#ifdef NYX_HAVE_PIXMAN
  benchmark::RegisterBenchmark("Peer/pixman_over", BM_PixmanOver)->Unit(benchmark::kMillisecond);
#endif
  return 0;
}();

}  // namespace
}  // namespace nyx
