// The animation designer on a real X server, used the way a person uses it: xdotool drops the
// effect list down and picks an effect with the arrow keys and Enter, then clicks Execute;
// ImageMagick screenshots of the root window show the preview half way and at its end.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "animation/NyxFxAnimation.h"
#include "designer/NyxFxAniDesignerForm.h"
#include "engine/NyxFxBitmap.h"
#include "engine/NyxFxEffect.h"
#include "platform/backend/x11/X11Backend.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/Forms.h"
#include "platform/ui/StdCtrls.h"
#include "platform/wnd/Wnd.h"
#include "startup/NyxStartup.h"
#include "tests/e2e/E2ESupport.h"

namespace nyx::test {
namespace {

bool RunCommand(const std::string& command) {
  return std::system(command.c_str()) == 0;
}

// The root window over the paint box as another program sees it, as 0x00RRGGBB pixels.
std::vector<uint32_t> ScreenshotOf(const TControl& box) {
  return RootPixels(box.ClientToScreen(POINT{0, 0}), box.Width(), box.Height());
}

// Pixels of a screenshot that differ from an image of the same size (-1: sizes differ).
int32_t Differences(const std::vector<uint32_t>& shot, const TNyxFxBitmap& image) {
  if (shot.size() != static_cast<size_t>(image.Width()) * image.Height()) return -1;
  int32_t differing = 0;
  for (int32_t y = 0; y < image.Height(); ++y)
    for (int32_t x = 0; x < image.Width(); ++x)
      if (((shot[static_cast<size_t>(y) * image.Width() + x] ^ image.GetPixel(x, y)) & 0xFFFFFFu) != 0)
        ++differing;
  return differing;
}

struct TPreviewRun {
  TNyxFxAnimationDesignerForm* Dialog = nullptr;
  std::vector<uint32_t> Before, Half, After;
  int32_t Picked = -1;
  bool HalfWayButtonEnabled = true;
};

TEST(DesignerE2E, PickAnEffectWithTheKeyboardAndExecuteThePreview) {
  const char* display = std::getenv("DISPLAY");
  if (!display || !*display) GTEST_SKIP() << "needs an X display (the suite runs under xvfb-run)";
  TNyxStartup startup(CreateX11Backend());
  TNyxFxAnimation animation(nullptr);
  animation.SetEffect(kFxRandomEffect);
  animation.SetTime(2000);

  TPreviewRun run;
  // A frame half way through: the screenshot is taken while the transition waits for it.
  FxSetFrameHook(
      [](int32_t, uint8_t percent, void* data) {
        auto& r = *static_cast<TPreviewRun*>(data);
        if (percent < 50 || !r.Half.empty() || r.Dialog == nullptr) return;
        r.HalfWayButtonEnabled = r.Dialog->PreviewButton()->Enabled();
        r.Half = ScreenshotOf(*r.Dialog->PreviewPaint());
      },
      &run);

  // The script, one step per tick of a timer in the dialog's modal loop; a step that answers
  // false is tried again on the next tick.
  int32_t step = 0;
  int32_t ticks = 0;
  TTimer script(nullptr);
  script.SetInterval(50);
  script.SetOnTimer([&](TObject*) {
    TNyxFxAnimationDesignerForm* d = nullptr;
    for (int32_t i = 0; i < Screen->FormCount(); ++i)
      if (auto* f = dynamic_cast<TNyxFxAnimationDesignerForm*>(Screen->Forms(i)); f && f->Visible()) d = f;
    if (d == nullptr || d->AnimationItem()->State() == asExecuting) return;
    run.Dialog = d;
    ++ticks;
    if (ticks > 400) {  // 20 s: give up and close
      d->SetModalResult(mrCancel);
      return;
    }
    switch (step) {
      case 0:  // let the server map and expose the dialog
        if (ticks < 6) return;
        run.Before = ScreenshotOf(*d->PreviewPaint());
        ClickOn(*d->AniCombo());  // drops the list down
        EXPECT_TRUE(RunCommand("xdotool key --delay 30 Down Down Return"));
        break;
      case 1:
        if (d->AniCombo()->DroppedDown() || d->AniCombo()->ItemIndex() != 2) return;
        run.Picked = d->AniCombo()->ItemIndex();
        ClickOn(*d->PreviewButton());
        break;
      case 2:  // the preview has played (steps wait while it does)
        if (run.Half.empty() || !d->PreviewButton()->Enabled()) return;
        run.After = ScreenshotOf(*d->PreviewPaint());
        ClickOn(*d->OkButton());
        break;
      default:
        return;
    }
    ++step;
  });
  const TModalResult result = animation.ShowDesigner();
  FxSetFrameHook(nullptr, nullptr);

  EXPECT_EQ(result, mrOk);
  EXPECT_EQ(step, 3) << "the script stopped at this step";
  ASSERT_EQ(run.Picked, 2);
  EXPECT_EQ(animation.Effect(), FxEffectNames->Get(2)) << "the keyboard's pick went back with OK";

  // The sample images as the dialog drew them, from a second dialog of the same build.
  std::unique_ptr<TNyxFxAnimationDesignerForm> samples(TNyxFxAnimationDesignerForm::CreateDesigner(false));
  const TNyxFxBitmap& back = *samples->SourceImage();
  const TNyxFxBitmap& fore = *samples->DestImage();
  const int32_t area = back.Width() * back.Height();
  EXPECT_EQ(Differences(run.Before, back), 0) << "before: BACK";
  EXPECT_FALSE(run.HalfWayButtonEnabled) << "Execute is disabled while the preview plays";
  const int32_t halfBack = Differences(run.Half, back);
  const int32_t halfFore = Differences(run.Half, fore);
  EXPECT_GT(halfBack, area / 10) << "half way it is no longer BACK";
  EXPECT_GT(halfFore, area / 10) << "and not yet FORE";
  EXPECT_EQ(Differences(run.After, fore), 0) << "after: FORE";
}

}  // namespace
}  // namespace nyx::test
