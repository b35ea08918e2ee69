// The animation fixture: every module started on a 640 x 480 screen, a shown form with a
// coloured panel, and one animation owned by the form.
#pragma once

#include <gtest/gtest.h>

#include "animation/NyxFxAnimation.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/Forms.h"
#include "tests/support/HeadlessTest.h"

namespace nyx::test {

inline constexpr COLORREF kOldColor = RGB(200, 40, 40);
inline constexpr COLORREF kNewColor = RGB(30, 60, 220);

class AnimationTest : public HeadlessTest {
 protected:
  AnimationTest() : HeadlessTest({640, 480}, ssAll) {}
  void SetUp() override {
    HeadlessTest::SetUp();
    Form = new TForm(Application);
    Form->SetBounds(40, 30, 300, 220);
    Panel = new TPanel(Form);
    Panel->SetParent(Form);
    Panel->SetBevelOuter(bvNone);
    Panel->SetCaption("");
    Panel->SetBounds(10, 12, 120, 80);
    Panel->SetColor(static_cast<TColor>(kOldColor));
    Form->Show();
    Pump();
    Anim = new TNyxFxAnimation(Form);
    Anim->SetEffect("[ FADE ] - Fade");
    Anim->SetTime(200);
  }

  // The screen pixel at (X, Y) of a control's client area.
  static COLORREF ClientPixel(TControl* Control, int32_t X, int32_t Y) {
    const POINT p = Control->ClientToScreen({X, Y});
    return ScreenPixel(p.X, p.Y);
  }
  // Freezes the panel's client area, as the demonstration does.
  void FreezePanel(TNyxFxAnimation* Animation) {
    Animation->FreezeControlClient(Panel, Panel->ClientRect(), nullptr);
  }
  void Recolour(TColor Color) {
    Panel->SetColor(Color);
    Pump();
  }

  TForm* Form = nullptr;
  TPanel* Panel = nullptr;
  TNyxFxAnimation* Anim = nullptr;
};

}  // namespace nyx::test
