// A program built outside the source tree against the installed library: it freezes a panel,
// recolours it, plays a Fade over it and restores it, checking the screen at each step.
// Exit status 0 when every check holds.
#include <cstdio>

#include "animation/NyxFxAnimation.h"
#include "engine/NyxFxEffect.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/Forms.h"
#include "platform/wnd/Wnd.h"
#include "startup/NyxStartup.h"

using namespace nyx;

namespace {

COLORREF ScreenPixel(const TControl* control, int32_t x, int32_t y) {
  const POINT p = control->ClientToScreen({x, y});
  HDC dc = GetDC(nullptr);
  const COLORREF c = GetPixel(dc, p.X, p.Y);
  ReleaseDC(nullptr, dc);
  return c;
}

int failures = 0;

void Expect(bool ok, const char* what) {
  std::printf("%s: %s\n", ok ? "ok" : "FAILED", what);
  if (!ok) ++failures;
}

}  // namespace

int main() {
  TNyxStartup startup(TNyxHeadlessScreen{640, 480});
  auto* form = new TForm(Application);
  form->SetClientWidth(300);
  form->SetClientHeight(200);
  auto* panel = new TPanel(form);
  panel->SetParent(form);
  panel->SetBounds(20, 20, 200, 120);
  panel->SetBevelOuter(bvNone);
  panel->SetColor(clRed);
  form->Show();
  Application->ProcessMessages();
  Expect(ScreenPixel(panel, 100, 60) == ColorToRGB(clRed), "the panel shows red");

  auto* animation = new TNyxFxAnimation(form);
  animation->SetEffect("[ FADE ] - Fade");  // the display name, as the effect list gives it
  animation->SetTime(200);
  animation->FreezeControlClient(panel, panel->ClientRect());
  Expect(animation->IsControlFrozen(), "the panel is frozen");
  panel->SetColor(clBlue);
  Application->ProcessMessages();
  Expect(ScreenPixel(panel, 100, 60) == ColorToRGB(clRed), "the lock window keeps the old look");

  // While the transition plays, the screen shows frames between the two colours.
  struct Probe {
    TPanel* Panel;
    int Mixed = 0;
  } probe{panel};
  FxSetFrameHook(
      [](int32_t, uint8_t, void* data) noexcept {
        auto& p = *static_cast<Probe*>(data);
        const COLORREF c = ScreenPixel(p.Panel, 100, 60);
        if (c != ColorToRGB(clRed) && c != ColorToRGB(clBlue)) ++p.Mixed;
      },
      &probe);
  animation->Execute();
  FxSetFrameHook(nullptr, nullptr);
  Expect(probe.Mixed >= 5, "frames between the two colours were shown");
  Expect(ScreenPixel(panel, 100, 60) == ColorToRGB(clBlue), "the last frame is the new look");
  animation->Restore();
  Application->ProcessMessages();
  Expect(!animation->IsControlFrozen() && animation->SourceImage() == nullptr, "restored");
  Expect(ScreenPixel(panel, 100, 60) == ColorToRGB(clBlue), "the panel shows blue");
  return failures == 0 ? 0 : 1;
}
