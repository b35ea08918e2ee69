// The opt-in extras. With their defaults every frame is as it always was: linear progress, full
// motion, no measuring beyond LastStats.
//  - Easing: the progress curve of a transition (ease-in, ease-out, ease-in-out, a cubic Bézier).
//  - MotionPolicy: the application's answer to "reduce motion": full, reduced (a short plain
//    fade instead), none (the new look at once), or follow the desktop's setting.
//  - Frame statistics: frames, late frames, the worst frame and the total time of the last play.
#include <string>
#include <vector>

#include "ExampleCheck.h"
#include "animation/NyxFxAnimation.h"
#include "base/NyxClassApplication.h"
#include "engine/NyxFxBitmap.h"
#include "engine/NyxFxEasing.h"
#include "engine/NyxFxEffect.h"
#include "startup/NyxStartup.h"

using namespace nyx;
using example::Check;

namespace {

struct Run {
  std::vector<int> Percents;
  std::vector<std::string> Effects;
  TNyxFxTransitionStats Stats;
};

// Plays the animation between a black and a white picture and notes every frame's percent and
// the effect the engine really played.
Run Play(TNyxFxAnimation& animation) {
  TNyxFxBitmap before, after, target;
  before.SetSize(64, 32);
  before.FillRect(TRect{0, 0, 64, 32}, 0xFF000000u);
  after.SetSize(64, 32);
  after.FillRect(TRect{0, 0, 64, 32}, 0xFFFFFFFFu);
  target.SetSize(64, 32);
  TCanvas canvas;
  canvas.SetHandle(target.DC());
  Run run;
  FxSetFrameHook(
      [](int32_t slot, uint8_t percent, void* data) {
        auto& r = *static_cast<Run*>(data);
        r.Percents.push_back(percent);
        const TNyxFxProcItem* item = FxSlots()[static_cast<size_t>(slot)].ProcItem;
        if (r.Effects.empty() || r.Effects.back() != (item ? item->Name() : ""))
          r.Effects.push_back(item ? item->Name() : "");
      },
      &run);
  animation.SetSourceImage(&before);
  animation.SetDestImage(&after);
  animation.ExecuteImage(&canvas, 0, 0);
  FxSetFrameHook(nullptr, nullptr);
  canvas.SetHandle(HDC());
  animation.SetSourceImage(nullptr);
  animation.SetDestImage(nullptr);
  run.Stats = animation.LastStats();
  return run;
}

}  // namespace

int main() {
  TNyxStartup startup;
  TNyxFxAnimation animation(nullptr);
  animation.SetEffect("[ FADE ] - CircleSmoothOut");
  animation.SetTime(400);

  // Easing. Linear (the default): 20 frames, 5 % apart.
  const Run linear = Play(animation);
  Check(linear.Percents.size() == 20 && linear.Percents[9] == 50, "linear: 20 frames, half-way at the 10th");
  // Ease-in starts slowly: the same frames, a smaller percent half-way; the last one is 100.
  animation.SetEasing(FxEasingFromText("ease-in"));  // or "x1,y1,x2,y2", as in form files
  const Run easeIn = Play(animation);
  Check(easeIn.Percents.size() == 20 && easeIn.Percents[9] < 20 && easeIn.Percents.back() == 100,
        "ease-in: slow at first, the last frame still complete");
  animation.SetEasing(TNyxFxEasing{});  // back to linear

  // Motion policy, on the application object.
  NyxAppObject->SetMotionPolicy(mpReduced);
  const Run reduced = Play(animation);
  Check(reduced.Effects == std::vector<std::string>{"[ FADE ] - Fade"} && reduced.Percents.size() <= 8,
        "reduced: a plain Fade of at most 150 ms instead of the circle");
  Check(animation.Effect() == "[ FADE ] - CircleSmoothOut", "the program's settings stay as they were");
  NyxAppObject->SetMotionPolicy(mpNone);
  const Run none = Play(animation);
  Check(none.Percents.empty() && none.Stats.Frames == 0, "none: no frame, the new picture at once");
  NyxAppObject->SetMotionPolicy(mpFull);  // mpFollowDesktop asks the desktop's setting each time

  // Frame statistics of the last transition, measured in real time.
  const Run measured = Play(animation);
  Check(measured.Stats.Frames == 20 && measured.Stats.LateFrames <= measured.Stats.Frames &&
            measured.Stats.WorstFrameMs >= 0 && measured.Stats.TotalMs >= measured.Stats.WorstFrameMs,
        "LastStats: 20 frames, their late ones, the worst and the total time");
  return example::Result();
}
