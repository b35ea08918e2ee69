// What the engine does when it cannot play: it never raises and never leaves a control half
// drawn. An unknown effect name means a random effect; a transition that cannot start (no
// free slot, missing or empty pictures) shows the new look at once, and the animation still
// fires OnStart and OnFinish in order. Exceptions come only from the program's own handlers.
#include <stdexcept>
#include <string>
#include <vector>

#include "ExampleCheck.h"
#include "animation/NyxFxAnimation.h"
#include "engine/NyxFxBitmap.h"
#include "engine/NyxFxEffect.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/Forms.h"
#include "startup/NyxStartup.h"

using namespace nyx;
using example::Check;
using example::ClientAt;

int main() {
  TNyxStartup startup;
  auto* form = new TForm(Application);
  form->SetClientWidth(200);
  form->SetClientHeight(120);
  auto* panel = new TPanel(form);
  panel->SetParent(form);
  panel->SetBounds(10, 10, 160, 90);
  panel->SetBevelOuter(bvNone);
  panel->SetColor(clRed);
  form->Show();
  Application->ProcessMessages();
  auto* animation = new TNyxFxAnimation(form);
  animation->SetTime(200);

  // 1. Names. Only the display names of 'nyxfx effects' (FxEffectNames) are taken; anything
  // else — a short name, a misspelling — silently becomes "[ RANDOM ] - Random selection".
  animation->SetEffect("Fade");
  Check(animation->Effect() == kFxRandomEffect, "'Fade' is not a display name: the setting became random");
  Check(FxEffectNames->IndexOf("[ FADE ] - Fade") >= 0 && FxEffectNames->IndexOf("Fade") < 0,
        "ask FxEffectNames first to tell a known name");
  // FxProcList finds effects by either name, for a program that wants to map short names.
  const TNyxFxProcItem* item = FxProcList->GetProcs("fade");
  animation->SetEffect(item != nullptr ? item->Name() : std::string());
  Check(animation->Effect() == "[ FADE ] - Fade", "the short name mapped through FxProcList");

  // 2. No free slot: 201 transitions at once are the most the engine plays. The 202nd plays
  // nothing; the animation draws the new look at once, between its two events.
  TNyxFxBitmap a, b;
  a.SetSize(2, 2);
  b.SetSize(2, 2);
  TNyxFxAnimationRec busy(nullptr);
  busy.SetEffect("[ FADE ] - Fade");
  busy.SetTime(9000);
  std::vector<int32_t> slots;
  for (int32_t s; (s = StartSlot(nullptr, 0, 0, &a, &b, &busy)) >= 0;) slots.push_back(s);
  Check(static_cast<int32_t>(slots.size()) == kFxSlotCount, "every slot is taken");

  std::vector<std::string> events;
  animation->SetOnStart([&](TObject*) { events.push_back("start"); });
  animation->SetOnFinish([&](TObject*) { events.push_back("finish"); });
  animation->FreezeControlClient(panel, panel->ClientRect());
  panel->SetColor(clBlue);
  animation->Execute();  // returns at once
  Check(events == std::vector<std::string>{"start", "finish"}, "both events fired, in order");
  Check(animation->LastStats().Frames == 0, "no frame was played");
  Check(ClientAt(panel, 80, 45) == ColorToRGB(clBlue), "the new look is on the screen at once");
  animation->Restore();
  for (int32_t s : slots) StopSlot(s);

  // 3. Missing pictures: ExecuteImage without a new picture returns before OnStart.
  events.clear();
  TNyxFxBitmap target, empty;
  target.SetSize(4, 4);
  TCanvas canvas;
  canvas.SetHandle(target.DC());
  animation->SetSourceImage(&a);
  animation->SetDestImage(&empty);
  animation->ExecuteImage(&canvas, 0, 0);
  canvas.SetHandle(HDC());
  animation->SetSourceImage(nullptr);
  animation->SetDestImage(nullptr);
  Check(events.empty(), "an empty picture starts nothing");

  // 4. The program's own handlers may raise: the exception leaves Execute, the freeze stays,
  // and Restore still ends it.
  animation->SetOnStart([](TObject*) { throw std::runtime_error("not now"); });
  animation->FreezeControlClient(panel, panel->ClientRect());
  panel->SetColor(clLime);
  bool raised = false;
  try {
    animation->Execute();
  } catch (const std::runtime_error&) {
    raised = true;
  }
  Check(raised && animation->IsControlFrozen(),
        "OnStart's exception came through; the panel is still frozen");
  animation->Restore();
  Application->ProcessMessages();
  Check(!animation->IsControlFrozen() && ClientAt(panel, 80, 45) == ColorToRGB(clLime),
        "Restore ended the freeze and the panel shows itself");
  return example::Result();
}
