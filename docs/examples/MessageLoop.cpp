// The message loop and re-entrancy. Execute waits for its last frame inside the message loop,
// so timers, input and paint messages keep being handled while a transition plays — and a
// handler may start another transition then. Each transition plays in a slot of its own; the
// inner one finishes first, the outer one goes on. A handler that must not run twice on the same
// control asks the animation's State.
#include <string>
#include <vector>

#include "ExampleCheck.h"
#include "animation/NyxFxAnimation.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/Forms.h"
#include "platform/ui/StdCtrls.h"
#include "startup/NyxStartup.h"

using namespace nyx;
using example::Check;
using example::ClientAt;

namespace {

TPanel* MakePanel(TForm* form, int32_t left, TColor colour) {
  auto* panel = new TPanel(form);
  panel->SetParent(form);
  panel->SetBounds(left, 20, 120, 100);
  panel->SetBevelOuter(bvNone);
  panel->SetColor(colour);
  return panel;
}

// Freeze, change, play, restore: what a button's handler does.
void Play(TNyxFxAnimation* animation, TPanel* panel, TColor to) {
  animation->FreezeControlClient(panel, panel->ClientRect());
  panel->SetColor(to);
  animation->Execute();
  animation->Restore();
}

}  // namespace

int main() {
  TNyxStartup startup;
  TForm* form = nullptr;
  Application->CreateForm(form);  // the first form is the main form: Run shows it
  form->SetClientWidth(300);
  form->SetClientHeight(160);
  TPanel* left = MakePanel(form, 20, clRed);
  TPanel* right = MakePanel(form, 160, clRed);
  auto* button = new TButton(form);
  button->SetParent(form);
  button->SetBounds(20, 130, 80, 24);

  std::vector<std::string> events;
  auto* slow = new TNyxFxAnimation(form);
  slow->SetEffect("[ FADE ] - Fade");
  slow->SetTime(600);
  slow->SetOnStart([&](TObject*) { events.push_back("slow start"); });
  slow->SetOnFinish([&](TObject*) { events.push_back("slow finish"); });
  auto* quick = new TNyxFxAnimation(form);
  quick->SetEffect("[ FADE ] - SmoothDown");
  quick->SetTime(200);
  quick->SetOnStart([&](TObject*) { events.push_back("quick start"); });
  quick->SetOnFinish([&](TObject*) { events.push_back("quick finish"); });

  int refused = 0;
  button->OnClick = [&](TObject*) {
    // Clicked again while its transition plays: the handler is entered a second time.
    if (slow->State() == asExecuting) {
      ++refused;
      return;
    }
    Play(slow, left, clBlue);
  };

  // The user, as timer ticks: click; click again while the first plays; start a quick
  // transition on the other panel from the same loop; ask to quit while both still play.
  int tick = 0;
  bool quitWhilePlaying = false;
  TTimer user(nullptr);
  user.SetInterval(100);
  user.SetOnTimer([&](TObject*) {
    switch (++tick) {
      case 1:
        button->Click();  // plays 600 ms: the next ticks arrive while it does
        break;
      case 2:
        button->Click();
        break;
      case 3:
        Play(quick, right, clLime);  // 200 ms: tick 4 arrives while it plays
        break;
      case 4:
        quitWhilePlaying = slow->State() == asExecuting && quick->State() == asExecuting;
        user.SetEnabled(false);
        Application->Terminate();  // both transitions still play to their end
        break;
    }
  });
  user.SetEnabled(true);
  Application->Run();  // the program's message loop, until Terminate

  Check(quitWhilePlaying, "the quit request came while both transitions played");
  Check(refused == 1, "the second click found its transition playing and left it alone");
  Check(events == std::vector<std::string>{"slow start", "quick start", "quick finish", "slow finish"},
        "the quick transition started and finished while the slow one played");
  Check(ClientAt(left, 60, 50) == ColorToRGB(clBlue) && ClientAt(right, 60, 50) == ColorToRGB(clLime),
        "both panels show their new look: the transitions ended before Run returned");
  return example::Result();
}
