// The engine under load on the headless screen with the virtual clock: every slot taken by
// transitions that handlers start while others play, transitions started from OnStart and
// OnFinish, and a failure in every kind of handler, after which the slots are free again and
// the next transition plays to its end.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/NyxClass.h"
#include "engine/NyxFxBitmap.h"
#include "engine/NyxFxEffect.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/Forms.h"
#include "platform/wnd/Wnd.h"
#include "tests/animation/AnimationTestSupport.h"

namespace nyx::test {
namespace {

constexpr UINT kStartNext = WM_APP + 31;

// Transitions that start one another from a window's handler while the earlier ones play.
struct Chain {
  TNyxFxBitmap Source, Dest;
  TNyxFxAnimationRec Settings{nullptr};
  int Started = 0;     // handlers run
  int MostActive = 0;  // slots playing at once, at the most
  bool RefusedAtOnce = false;
  int Finished = 0;
  HWND Window;
};
Chain* gChain = nullptr;
int gFrames = 0;

int ActiveSlots() {
  int n = 0;
  for (const TNyxFxSlot& s : FxSlots()) n += s.Active ? 1 : 0;
  return n;
}

class AnimationStress : public AnimationTest {
 protected:
  void TearDown() override {
    FxSetFrameHook(nullptr, nullptr);
    Application->OnException = nullptr;
    AnimationTest::TearDown();
  }
  // A full transition of the panel: freeze, recolour, play, restore. Answers the frames shown.
  int PlayPanel(TColor Colour) {
    FreezePanel(Anim);
    Recolour(Colour);
    Anim->Execute();
    const int frames = Anim->LastStats().Frames;
    Anim->Restore();
    Pump();
    return frames;
  }
};

TEST_F(AnimationStress, EverySlotTakenFromHandlersThenThe202ndIsRefusedAtOnce) {
  Chain chain;
  chain.Source.SetSize(8, 8);
  chain.Source.Clear(0xFF000000u);
  chain.Dest.SetSize(8, 8);
  chain.Dest.Clear(0xFFFFFFFFu);
  chain.Settings.SetEffect("[ FADE ] - Fade");
  chain.Settings.SetTime(1000);
  gChain = &chain;
  chain.Window = CreateWindowEx(0, "", "chain", 0, 0, 0, 1, 1, nullptr);
  ASSERT_TRUE(chain.Window);
  SetWindowProc(chain.Window, [](HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) -> LRESULT {
    if (msg != kStartNext) return DefWindowProc(hwnd, msg, wParam, lParam);
    Chain& c = *gChain;
    ++c.Started;
    if (c.Started <= kFxSlotCount) {
      // The next one starts from inside this one's wait.
      PostMessage(c.Window, kStartNext);
      PlayTransition(nullptr, 0, 0, &c.Source, &c.Dest, &c.Settings);
      ++c.Finished;
    } else {
      // Every slot plays: this one gets none and returns before another frame is drawn.
      c.MostActive = ActiveSlots();
      const int frames = gFrames;
      PlayTransition(nullptr, 0, 0, &c.Source, &c.Dest, &c.Settings);
      c.RefusedAtOnce = FindFreeSlot() == -1 && gFrames == frames;
    }
    return 0;
  });
  gFrames = 0;
  FxSetFrameHook([](int32_t, uint8_t, void*) { ++gFrames; }, nullptr);
  PostMessage(chain.Window, kStartNext);
  Pump();
  FxSetFrameHook(nullptr, nullptr);
  EXPECT_EQ(chain.Started, kFxSlotCount + 1);
  EXPECT_EQ(chain.MostActive, kFxSlotCount);
  EXPECT_TRUE(chain.RefusedAtOnce);
  EXPECT_EQ(chain.Finished, kFxSlotCount);
  // 50 frames of a second's play each.
  EXPECT_EQ(gFrames, kFxSlotCount * 50);
  EXPECT_FALSE(AnySlotActive());
  EXPECT_FALSE(FxEngineTimerEnabled());
  DestroyWindow(chain.Window);
  gChain = nullptr;
}

TEST_F(AnimationStress, TransitionsStartedFromOnStartAndOnFinishPlayToTheirEnd) {
  TNyxFxBitmap source, dest;
  source.SetSize(6, 6);
  source.Clear(0xFF000000u);
  dest.SetSize(6, 6);
  dest.Clear(0xFFFFFFFFu);
  TNyxFxAnimationRec other(nullptr);
  other.SetEffect("[ SLIDE ] - Interlace");
  other.SetTime(100);
  std::vector<std::string> log;
  auto playOther = [&](const char* when) {
    TNyxFxTransitionStats stats;
    PlayTransition(nullptr, 0, 0, &source, &dest, &other, &stats);
    log.push_back(std::string(when) + " " + std::to_string(stats.Frames));
  };
  Anim->SetOnStart([&](TObject*) { playOther("start"); });
  Anim->SetOnFinish([&](TObject*) {
    log.push_back("finish " + std::to_string(Anim->LastStats().Frames));
    playOther("after");
  });
  FreezePanel(Anim);
  Recolour(static_cast<TColor>(kNewColor));
  Anim->Execute();
  EXPECT_EQ(log, (std::vector<std::string>{"start 5", "finish 10", "after 5"}));
  EXPECT_EQ(ClientPixel(Panel, 20, 20), kNewColor);
  Anim->Restore();
  EXPECT_FALSE(AnySlotActive());
  EXPECT_FALSE(FxEngineTimerEnabled());
}

// An effect of the tests' own that fails halfway.
void FailingFade(uint8_t* map, int32_t w, int32_t h, uint8_t percent) {
  if (percent >= 50) throw EInvalidOperation("effect failed");
  for (int32_t i = 0; i < w * h; ++i) map[i] = percent;
}

TEST_F(AnimationStress, AFailureInAnyHandlerFreesTheSlotsAndTheNextTransitionPlays) {
  RegisterFxProc("Failing fade", TNyxFxFadeProc(&FailingFade));
  // Settings take only the names of the list made at start-up.
  const std::string failing = FxProcList->GetProcs("Failing fade")->Name();
  FxEffectNames->Add(failing);
  std::vector<std::string> handled;
  Application->OnException = [&](TObject*, const Exception& e) { handled.push_back(e.Message()); };
  SetNyxExceptionHandler([&](const std::exception& e) { handled.push_back(e.what()); });
  TTimer* timer = nullptr;
  std::unique_ptr<TNyxTimerPool> pool;

  struct Case {
    const char* what;
    std::function<void()> arm;     // makes one kind of handler fail in the next transition
    std::function<void()> disarm;  // and makes it harmless again
  };
  const std::string effect = Anim->Effect();
  const Case cases[] = {
      {"OnStart", [&] { Anim->SetOnStart([](TObject*) { throw EInvalidOperation("OnStart failed"); }); },
       [&] { Anim->SetOnStart(nullptr); }},
      {"OnFinish", [&] { Anim->SetOnFinish([](TObject*) { throw EInvalidOperation("OnFinish failed"); }); },
       [&] { Anim->SetOnFinish(nullptr); }},
      {"effect procedure", [&] { Anim->SetEffect(failing); }, [&] { Anim->SetEffect(effect); }},
      {"frame hook",
       [&] {
         FxSetFrameHook(
             [](int32_t, uint8_t percent, void*) {
               if (percent >= 50) throw EInvalidOperation("frame hook failed");
             },
             nullptr);
       },
       [&] { FxSetFrameHook(nullptr, nullptr); }},
      {
          "timer handler in the wait",
          [&] {
            timer = new TTimer(Form);
            timer->SetInterval(60);
            timer->SetOnTimer([](TObject*) { throw EInvalidOperation("timer failed"); });
            timer->SetEnabled(true);
          },
          [&] {
            delete timer;
            timer = nullptr;
          },
      },
      {"timer pool item in the wait",
       [&] {
         pool.reset(TNyxTimerPool::CreateRunTime(nullptr, 20));
         pool->AddTimer(1, 40, [](TObject*) { throw EInvalidOperation("pool item failed"); });
       },
       [&] { pool.reset(); }},
  };
  const COLORREF colours[2] = {kNewColor, kOldColor};
  int turn = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    handled.clear();
    c.arm();
    FreezePanel(Anim);
    Recolour(static_cast<TColor>(colours[turn % 2]));
    // As a button's click would run it: the application handles what leaves the handler.
    try {
      Anim->Execute();
    } catch (const Exception&) {
      Application->HandleException(Form);
    }
    c.disarm();
    if (Anim->IsControlFrozen()) Anim->Restore();
    Pump();
    EXPECT_FALSE(handled.empty());
    EXPECT_EQ(Anim->State(), asNormal);
    EXPECT_FALSE(AnySlotActive());
    EXPECT_FALSE(FxEngineTimerEnabled());
    // The next transition plays all its frames and shows the new look.
    ++turn;
    EXPECT_EQ(PlayPanel(static_cast<TColor>(colours[turn % 2])), 10);
    EXPECT_EQ(ClientPixel(Panel, 20, 20), colours[turn % 2]);
    ++turn;
  }
  SetNyxExceptionHandler(nullptr);
  FxEffectNames->Delete(FxEffectNames->IndexOf(failing));
}

}  // namespace
}  // namespace nyx::test
