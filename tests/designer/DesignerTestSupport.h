// Designer test fixture: the whole start-up sequence on a headless screen with the virtual
// clock, and a script of steps that run inside the dialog's modal loop, one per timer tick, so
// the input a step queues has been handled when the next step looks.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "animation/NyxFxAnimation.h"
#include "designer/NyxFxAniDesignerForm.h"
#include "engine/NyxFxBitmap.h"
#include "platform/backend/headless/HeadlessBackend.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/Forms.h"
#include "platform/ui/StdCtrls.h"
#include "startup/NyxStartup.h"

namespace nyx::test {

inline constexpr uint32_t kKeyDown = 0xff54;
inline constexpr uint32_t kKeyUp = 0xff52;
inline constexpr uint32_t kKeyEscape = 0xff1b;
inline constexpr uint32_t kKeyTab = 0xff09;
inline constexpr uint32_t kKeyReturn = 0xff0d;

using TDesignerStep = std::function<void(TNyxFxAnimationDesignerForm& Dialog)>;

class DesignerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Startup = std::make_unique<TNyxStartup>(TNyxHeadlessScreen{1024, 768});
    Display = Startup->Headless();
  }
  void TearDown() override {
    StepTimer.reset();
    Startup.reset();
  }

  // Runs the steps inside the modal loop of whatever designer is open, one per tick.
  void Script(std::vector<TDesignerStep> steps) {
    Steps = std::move(steps);
    Next = 0;
    StepTimer = std::make_unique<TTimer>(nullptr);
    StepTimer->SetInterval(10);
    StepTimer->SetOnTimer([this](TObject*) {
      TNyxFxAnimationDesignerForm* dialog = OpenDesigner();
      // A step waits for a preview that plays (its ticks run this timer too).
      if (dialog == nullptr || dialog->AnimationItem()->State() == asExecuting) return;
      if (Next >= Steps.size()) {
        StepTimer->SetEnabled(false);
        return;
      }
      Steps[Next++](*dialog);
    });
    StepTimer->SetEnabled(true);
  }

  static TNyxFxAnimationDesignerForm* OpenDesigner() {
    for (int32_t i = 0; i < Screen->FormCount(); ++i)
      if (auto* d = dynamic_cast<TNyxFxAnimationDesignerForm*>(Screen->Forms(i)); d && d->Visible()) return d;
    return nullptr;
  }

  // The middle of a control on the screen.
  static POINT Centre(const TControl& control) {
    return control.ClientToScreen(POINT{control.Width() / 2, control.Height() / 2});
  }
  void ClickOn(const TControl& control) {
    const POINT p = Centre(control);
    Display->Click(p.X, p.Y);
  }
  void Press(uint32_t key, int32_t times = 1) {
    for (int32_t i = 0; i < times; ++i) Display->TypeKey(key);
  }
  // The display surface of a top-level window: the visible one with the window's bounds.
  SurfaceId SurfaceOf(HWND window) const {
    RECT r;
    GetWindowRect(window, &r);
    for (SurfaceId id : Display->Stacking()) {
      const auto b = Display->SurfaceBounds(id);
      if (b && Display->IsSurfaceVisible(id) && b->Left == r.Left && b->Top == r.Top && b->Right == r.Right &&
          b->Bottom == r.Bottom)
        return id;
    }
    return SurfaceId{};
  }

  // Pixels of the screen over the preview paint box that differ from `image` (colour only).
  static int32_t PreviewDifferences(TNyxFxAnimationDesignerForm& dialog, const TNyxFxBitmap& image);

  std::unique_ptr<TNyxStartup> Startup;
  HeadlessBackend* Display = nullptr;
  std::vector<TDesignerStep> Steps;
  size_t Next = 0;
  std::unique_ptr<TTimer> StepTimer;
};

}  // namespace nyx::test
