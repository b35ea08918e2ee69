// The form animation's own work for a 440 x 200 form with a rounded-panel mask on the headless
// display: what runs before a showing (the mask's region with its copy, and the desktop
// photograph) and a whole showing through Pixel at 400 ms on the virtual clock (freeze, 21 frames
// on the lock window, restore, and the hide that follows). Read beside BM_BaselineMemcpy 440x200
// of the same run.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <memory>

#include "animation/NyxFxAnimation.h"
#include "base/NyxClass.h"
#include "capture/NyxFxGrab.h"
#include "formfx/NyxFxForm.h"
#include "platform/ui/Forms.h"
#include "platform/ui/formfile/FormFile.h"
#include "startup/NyxStartup.h"

namespace {

using namespace nyx;

constexpr int32_t kW = 440, kH = 200;

bool InPanel(int32_t x, int32_t y) {
  constexpr int32_t margin = 10, radius = 40;
  if (x < margin || y < margin || x >= kW - margin || y >= kH - margin) return false;
  const int32_t cx = std::clamp(x, margin + radius, kW - 1 - margin - radius);
  const int32_t cy = std::clamp(y, margin + radius, kH - 1 - margin - radius);
  return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= radius * radius;
}

std::unique_ptr<TPicture> PanelMask() {
  TBitmap bitmap;
  bitmap.SetPixelFormat(pf24bit);
  bitmap.SetSize(kW, kH);
  for (int32_t y = 0; y < kH; ++y) {
    auto* row = static_cast<uint8_t*>(bitmap.ScanLine(y));
    for (int32_t x = 0; x < kW; ++x) row[x * 3] = row[x * 3 + 1] = row[x * 3 + 2] = InPanel(x, y) ? 0 : 255;
  }
  auto picture = std::make_unique<TPicture>();
  picture->SetGraphic(&bitmap);
  return picture;
}

// The window region of the mask and the component's copy of it.
void BM_FormFxMaskRegion(benchmark::State& state) {
  TNyxStartup startup(TNyxHeadlessScreen{1024, 768});
  const auto mask = PanelMask();
  for (auto _ : state) {
    const HRGN region = RegionFromPicture(mask.get(), kW, kH, clBlack, true);
    const HRGN copy = CreateRectRgn(0, 0, kW, kH);
    CombineRgn(copy, copy, region, RGN_AND);
    benchmark::DoNotOptimize(copy);
    DeleteObject(copy);
    DeleteObject(region);
  }
}
BENCHMARK(BM_FormFxMaskRegion)->Unit(benchmark::kMicrosecond);

// The photograph of the screen area the form is going to cover.
void BM_FormFxDesktopPhoto(benchmark::State& state) {
  TNyxStartup startup(TNyxHeadlessScreen{1024, 768});
  const TRect area{100, 100, 100 + kW, 100 + kH};
  for (auto _ : state) {
    auto photo = GrabScreenImage(area);
    benchmark::DoNotOptimize(photo.get());
  }
}
BENCHMARK(BM_FormFxDesktopPhoto)->Unit(benchmark::kMicrosecond);

void BM_FormFxWholeShow(benchmark::State& state) {
  TNyxStartup startup(TNyxHeadlessScreen{1024, 768});
  const auto mask = PanelMask();
  auto* form = new TForm(Application);
  form->SetName("BenchForm");
  form->SetBorderStyle(bsNone);
  form->SetBounds(100, 100, kW, kH);
  auto* list = new TNyxFxAnimationList(form);
  list->SetName("List");
  auto* animation = new TNyxFxAnimation(form);
  animation->SetName("Show");
  animation->SetParentComponent(list);
  animation->SetEffect("[ FADE ] - Pixel");
  auto* fx = new TNyxFxAnimationForm(form);
  fx->SetName("FormFx");
  fx->SetMask(mask.get());
  fx->SetMaskMode(mmInclude);
  fx->SetShowAnimation(animation);
  const std::string text = WriteComponentText(form);
  delete form;
  // Read back, so the component is loaded and hooks the form as in a program.
  form = new TForm(Application);
  ReadComponentText(text, form);
  int64_t frames = 0;
  FxSetFrameHook([](int32_t, uint8_t, void* data) { ++*static_cast<int64_t*>(data); }, &frames);
  for (auto _ : state) {
    form->Show();
    Application->ProcessMessages();
    form->Hide();
    Application->ProcessMessages();
  }
  FxSetFrameHook(nullptr, nullptr);
  state.counters["frames_per_show"] = benchmark::Counter(
      static_cast<double>(frames) / static_cast<double>(std::max<int64_t>(state.iterations(), 1)));
  delete form;
}
BENCHMARK(BM_FormFxWholeShow)->Unit(benchmark::kMillisecond);

}  // namespace
