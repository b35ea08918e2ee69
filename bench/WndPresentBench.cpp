// Presentation on a real X server: a back buffer of 458x209 and of 1920x1080 shown through
// MIT-SHM and through plain XPutImage, and a 440x200 root read, to be read beside
// BM_BaselineMemcpy of the same sizes. Each frame ends with a round trip, so the figure is
// what the server has really taken, not what was queued. Needs DISPLAY (./run bench uses Xvfb).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <vector>

#include "platform/backend/x11/X11Backend.h"

namespace {

// One connection per mode for the whole run: the benchmark function is entered many times.
nyx::IWndBackend* OpenDisplay(benchmark::State& state, bool shm) {
  static std::unique_ptr<nyx::IWndBackend> connections[2];
  const char* display = std::getenv("DISPLAY");
  if (!display || !*display) {
    state.SkipWithError("needs an X display");
    return nullptr;
  }
  std::unique_ptr<nyx::IWndBackend>& c = connections[shm ? 1 : 0];
  if (!c) {
    nyx::X11BackendOptions options;
    options.AllowShm = shm;
    try {
      c = nyx::CreateX11Backend(options);
    } catch (const std::exception& e) {
      state.SkipWithError(e.what());
      return nullptr;
    }
  }
  return c.get();
}

void BM_WndPresent(benchmark::State& state) {
  const int32_t w = static_cast<int32_t>(state.range(0)), h = static_cast<int32_t>(state.range(1));
  const bool shm = state.range(2) != 0;
  nyx::IWndBackend* backend = OpenDisplay(state, shm);
  if (!backend) return;
  if (shm && !nyx::X11BackendUsesShm(backend)) {
    state.SkipWithError("MIT-SHM is not available on this display");
    return;
  }
  const nyx::SurfaceId id = backend->CreateSurface(nyx::SurfaceKind::Popup, {0, 0, w, h});
  backend->SetSurfaceVisible(id, true);
  std::vector<uint32_t> pixels(static_cast<size_t>(w) * h);
  for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint32_t>(i * 2654435761u);
  uint32_t probe = 0;
  for (auto _ : state) {
    backend->Present(id, pixels.data(), w, h, w * 4, {0, 0, w, h});
    backend->ReadScreen({0, 0, 1, 1}, &probe, 4);  // the round trip that ends the frame
    pixels[0] ^= 1;
  }
  state.SetItemsProcessed(state.iterations());  // frames
  state.SetBytesProcessed(state.iterations() * int64_t(w) * h * 4);
  state.SetLabel(shm ? "shm" : "plain");
  backend->DestroySurface(id);
}
BENCHMARK(BM_WndPresent)
    ->Args({458, 209, 1})
    ->Args({458, 209, 0})
    ->Args({1920, 1080, 1})
    ->Args({1920, 1080, 0})
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();

void BM_WndScreenRead(benchmark::State& state) {
  const int32_t w = static_cast<int32_t>(state.range(0)), h = static_cast<int32_t>(state.range(1));
  const bool shm = state.range(2) != 0;
  nyx::IWndBackend* backend = OpenDisplay(state, shm);
  if (!backend) return;
  std::vector<uint32_t> pixels(static_cast<size_t>(w) * h);
  for (auto _ : state) {
    backend->ReadScreen({20, 20, 20 + w, 20 + h}, pixels.data(), w * 4);
    benchmark::DoNotOptimize(pixels.data());
  }
  state.SetBytesProcessed(state.iterations() * int64_t(w) * h * 4);
  state.SetLabel(shm && nyx::X11BackendUsesShm(backend) ? "shm" : "plain");
}
BENCHMARK(BM_WndScreenRead)
    ->Args({440, 200, 1})
    ->Args({440, 200, 0})
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();

}  // namespace
