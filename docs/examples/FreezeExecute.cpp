// Freeze, change, Execute, Restore: the basic use of the animation component. A panel turns
// from red to blue through a 300 ms Fade; the screen is read back at each step.
#include "ExampleCheck.h"
#include "animation/NyxFxAnimation.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/Forms.h"
#include "startup/NyxStartup.h"

using namespace nyx;
using example::Check;
using example::ClientAt;

int main() {
  // Starts every module in order (window system, forms, engine, effects, grabbers, animation,
  // form animation, designer) and stops them at the end of main. The backend comes from the
  // environment: X11 with DISPLAY set, or NYX_BACKEND=headless.
  TNyxStartup startup;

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

  // An animation belongs to a form (its owner frees it). Effects are chosen by display name.
  auto* animation = new TNyxFxAnimation(form);
  animation->SetEffect("[ FADE ] - Fade");
  animation->SetTime(300);
  int starts = 0, finishes = 0;
  animation->SetOnStart([&](TObject*) { ++starts; });
  animation->SetOnFinish([&](TObject*) { ++finishes; });

  // 1. Freeze: the panel's look is captured and a lock window showing it covers the panel.
  animation->FreezeControlClient(panel, panel->ClientRect());
  Check(animation->IsControlFrozen(), "the panel is frozen");

  // 2. Change the control as much as you like: nothing shows through the lock window.
  panel->SetColor(clBlue);
  Application->ProcessMessages();
  Check(ClientAt(panel, 100, 60) == ColorToRGB(clRed), "while frozen the old look stays on the screen");

  // 3. Execute: captures the new look and plays the transition on the lock window. It returns
  // once the last frame is drawn; the message loop runs meanwhile.
  int mixed = 0;
  struct Probe {
    TPanel* Panel;
    int* Mixed;
  } probe{panel, &mixed};
  FxSetFrameHook(
      [](int32_t, uint8_t, void* data) {
        auto& p = *static_cast<Probe*>(data);
        const COLORREF c = ClientAt(p.Panel, 100, 60);
        if (c != ColorToRGB(clRed) && c != ColorToRGB(clBlue)) ++*p.Mixed;
      },
      &probe);
  animation->Execute();
  FxSetFrameHook(nullptr, nullptr);
  Check(starts == 1 && finishes == 1, "OnStart and OnFinish fired once each");
  Check(mixed >= 5, "frames between red and blue were on the screen");
  Check(ClientAt(panel, 100, 60) == ColorToRGB(clBlue), "the last frame is the new look");

  // 4. Restore: the lock window goes and the panel itself shows again.
  animation->Restore();
  Application->ProcessMessages();
  Check(!animation->IsControlFrozen(), "restored");
  Check(ClientAt(panel, 100, 60) == ColorToRGB(clBlue), "the panel shows blue");
  return example::Result();
}
