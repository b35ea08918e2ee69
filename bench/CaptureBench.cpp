// The capture of a panel like the demonstration's: 458x209 holding a framed page area with an
// edit, a memo and labels, painted into a new Fx image on every iteration (headless display).
// Read beside BM_BaselineMemcpy 458x209 of the same run.
#include <benchmark/benchmark.h>

#include <memory>

#include "capture/NyxFxGrab.h"
#include "capture/NyxFxGrabClass.h"
#include "platform/backend/headless/HeadlessBackend.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Forms.h"
#include "platform/ui/StdCtrls.h"
#include "platform/wnd/Wnd.h"
#include "startup/NyxStartup.h"

namespace {

void BM_CaptureGrabControlImagePanel(benchmark::State& state) {
  using namespace nyx;
  {
    TNyxStartup startup(TNyxHeadlessScreen{1024, 768}, ssCapture);
    auto form = std::make_unique<TForm>(nullptr);
    form->SetBorderStyle(bsNone);
    form->SetBounds(0, 0, 500, 260);
    auto* panel = new TGroupBox(form.get());
    panel->SetBounds(8, 8, 458, 209);
    panel->SetParent(form.get());
    auto* page = new TGroupBox(form.get());
    page->SetBounds(8, 16, 442, 185);
    page->SetCaption("Page");
    page->SetParent(panel);
    auto* edit = new TEdit(form.get());
    edit->SetBounds(90, 20, 200, 21);
    edit->SetText("Some text in an edit");
    edit->SetParent(page);
    auto* memo = new TMemo(form.get());
    memo->SetBounds(90, 50, 330, 120);
    memo->SetText("First line\nSecond line\nThird line");
    memo->SetParent(page);
    for (int i = 0; i < 3; ++i) {
      auto* label = new TLabel(form.get());
      label->SetBounds(10, 24 + i * 30, 70, 13);
      label->SetCaption("Label");
      label->SetParent(page);
    }
    form->Show();
    for (auto _ : state) {
      auto image = GrabControlImage(panel, TRect{0, 0, 458, 209});
      benchmark::DoNotOptimize(image->Bits());
    }
    state.SetItemsProcessed(state.iterations());  // captures
    state.SetBytesProcessed(state.iterations() * int64_t(458) * 209 * 4);
    form.reset();
  }
}
BENCHMARK(BM_CaptureGrabControlImagePanel)
    ->Name("Capture/GrabControlImage/panel")
    ->Unit(benchmark::kMillisecond);

}  // namespace
