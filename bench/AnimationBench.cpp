// One whole use of the animation component on the controls gallery's tabbed panel: freeze its
// client area (capture and lock window), recolour its page, Execute a 400 ms Fade on the
// virtual clock (20 frames onto the lock window) and Restore. Read beside Baseline/memcpy of
// the same run (204x160 is the panel's size).
#include <benchmark/benchmark.h>

#include "animation/NyxFxAnimation.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/Forms.h"
#include "startup/NyxStartup.h"
#include "tools/controls-gallery/Gallery.h"

namespace {

void BM_AnimationFreezeExecuteRestorePanel(benchmark::State& state) {
  using namespace nyx;
  TNyxStartup startup(TNyxHeadlessScreen{1024, 768});
  RegisterGallery();
  TfrmGallery* gallery = nullptr;
  Application->CreateForm(gallery);
  gallery->Show();
  Application->ProcessMessages();
  auto* pages = static_cast<TPageControl*>(gallery->FindComponent("pgcPages"));
  auto* page = static_cast<TControl*>(gallery->FindComponent("tsFirst"));
  TNyxFxAnimation animation(gallery);
  animation.SetEffect("[ FADE ] - Fade");
  animation.SetTime(400);
  const TColor colors[2] = {clBtnFace, static_cast<TColor>(0x3C78DC)};
  int64_t cycle = 0;
  for (auto _ : state) {
    animation.FreezeControlClient(pages, pages->ClientRect(), nullptr);
    page->SetColor(colors[++cycle & 1]);
    animation.Execute();
    animation.Restore();
  }
  state.SetItemsProcessed(state.iterations());  // cycles
  state.SetBytesProcessed(state.iterations() * int64_t(204) * 160 * 4);
}
BENCHMARK(BM_AnimationFreezeExecuteRestorePanel)
    ->Name("Animation/FreezeExecuteRestore/panel")
    ->Unit(benchmark::kMillisecond);

}  // namespace
