// Block transfers of the drawing layer at frame size (1920 x 1080), read beside
// BM_BaselineMemcpy of the same run: the 32-bit copy should stay close to it; format
// conversions, raster operations and stretching show their cost over it.
#include <benchmark/benchmark.h>

#include "platform/gdi/Gdi.h"

namespace {

using namespace nyx;

// Each benchmark builds its surfaces, a DIB section selected into a memory DC, before its timed
// loop, so allocation stays out of the figure and only the transfer is measured.
struct Surface {
  HDC Dc;
  HBITMAP Bitmap;
  HBITMAP Old;
  Surface(int32_t w, int32_t h, uint16_t bpp) {
    BITMAPINFO256 info{};
    info.bmiHeader.biWidth = w;
    // A negative height makes the rows run top-down; a positive one would mean bottom-up.
    info.bmiHeader.biHeight = -h;
    info.bmiHeader.biBitCount = bpp;
    void* bits = nullptr;
    Bitmap = CreateDIBSection(HDC(), info.Info(), DIB_RGB_COLORS, &bits, nullptr, 0);
    Dc = CreateCompatibleDC(HDC());
    Old = SelectObject(Dc, Bitmap);
  }
  ~Surface() {
    // The first bitmap goes back in before the deletions, because a bitmap still selected into a
    // DC cannot be deleted.
    SelectObject(Dc, Old);
    DeleteDC(Dc);
    DeleteObject(Bitmap);
  }
};

constexpr int32_t kW = 1920, kH = 1080;

void Report(benchmark::State& state) {
  // Counts destination pixels at 4 bytes whatever the source format or size: 1920 * 1080 * 4 =
  // 8294400 bytes per iteration, so the rates compare directly.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kW * kH * 4);
}

void BM_GdiBitBltCopy32(benchmark::State& state) {
  Surface src(kW, kH, 32), dst(kW, kH, 32);
  for (auto _ : state) benchmark::DoNotOptimize(BitBlt(dst.Dc, 0, 0, kW, kH, src.Dc, 0, 0, SRCCOPY));
  Report(state);
}
BENCHMARK(BM_GdiBitBltCopy32);

void BM_GdiBitBltCopy24To32(benchmark::State& state) {
  Surface src(kW, kH, 24), dst(kW, kH, 32);
  for (auto _ : state) benchmark::DoNotOptimize(BitBlt(dst.Dc, 0, 0, kW, kH, src.Dc, 0, 0, SRCCOPY));
  Report(state);
}
BENCHMARK(BM_GdiBitBltCopy24To32);

// SRCINVERT XORs the source into the destination, so each pixel is also read back from the target.
void BM_GdiBitBltSrcInvert32(benchmark::State& state) {
  Surface src(kW, kH, 32), dst(kW, kH, 32);
  for (auto _ : state) benchmark::DoNotOptimize(BitBlt(dst.Dc, 0, 0, kW, kH, src.Dc, 0, 0, SRCINVERT));
  Report(state);
}
BENCHMARK(BM_GdiBitBltSrcInvert32);

// The 960 x 540 source doubles in both directions, one source pixel covering 2 x 2 target pixels.
void BM_GdiStretchBltHalfToFull32(benchmark::State& state) {
  Surface src(kW / 2, kH / 2, 32), dst(kW, kH, 32);
  for (auto _ : state)
    benchmark::DoNotOptimize(StretchBlt(dst.Dc, 0, 0, kW, kH, src.Dc, 0, 0, kW / 2, kH / 2, SRCCOPY));
  Report(state);
}
BENCHMARK(BM_GdiStretchBltHalfToFull32);

// Equal sizes rule out scaling, leaving the colour-key test as the cost over a plain copy.
void BM_GdiTransparentBlt32(benchmark::State& state) {
  Surface src(kW, kH, 32), dst(kW, kH, 32);
  for (auto _ : state)
    benchmark::DoNotOptimize(TransparentBlt(dst.Dc, 0, 0, kW, kH, src.Dc, 0, 0, kW, kH, RGB(127, 0, 127)));
  Report(state);
}
BENCHMARK(BM_GdiTransparentBlt32);

}  // namespace
