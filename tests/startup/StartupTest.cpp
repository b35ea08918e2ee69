// The start-up sequence: which modules each floor starts, that it stops them all again, and
// that a second one at once or one without a backend is refused without starting anything.
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

#include "animation/NyxFxAnimation.h"
#include "base/NyxClassApplication.h"
#include "capture/NyxFxGrab.h"
#include "engine/NyxFxEffect.h"
#include "platform/backend/headless/HeadlessBackend.h"
#include "platform/ui/Forms.h"
#include "platform/wnd/Wnd.h"
#include "startup/NyxStartup.h"

namespace nyx {
namespace {

// What is running, floor by floor.
struct Running {
  bool Windows, Forms, Base, Engine, Capture, Animation, Above;
  // Comparing all the flags at once means a module that runs too early fails a check just like one
  // that is missing.
  bool operator==(const Running&) const = default;
};

// Each flag is read from a global that is set while its module runs. The values are positional, so
// their order must match the fields of Running.
Running Now() {
  return {WndBackend() != nullptr,    Application != nullptr, NyxAppObject != nullptr, FxProcList != nullptr,
          FxGrabberList() != nullptr, FreezeList != nullptr,  NyxFxDesignerInstalled()};
}

TEST(Startup, EachFloorStartsWhatStandsUpToItAndStopsItAgain) {
  const Running none{false, false, false, false, false, false, false};
  // Anything left running beforehand would make the comparisons below meaningless, so the test
  // stops here.
  ASSERT_EQ(Now(), none);
  struct Case {
    TNyxStartupStage Last;
    Running Expected;
  };
  // Each row keeps the modules of the row before and adds one, so ssBase means windows, forms and
  // base.
  const Case cases[] = {
      {ssWindows, {true, false, false, false, false, false, false}},
      {ssForms, {true, true, false, false, false, false, false}},
      {ssBase, {true, true, true, false, false, false, false}},
      {ssEngine, {true, true, true, true, false, false, false}},
      {ssCapture, {true, true, true, true, true, false, false}},
      {ssAnimation, {true, true, true, true, true, true, false}},
      {ssAll, {true, true, true, true, true, true, true}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.Last));
    {
      // The inner block ends the sequence's life before the checks that everything has stopped.
      TNyxStartup startup(TNyxHeadlessScreen{320, 200}, c.Last);
      EXPECT_TRUE(TNyxStartup::Running());
      EXPECT_EQ(startup.Last(), c.Last);
      EXPECT_EQ(Now(), c.Expected);
      ASSERT_NE(startup.Headless(), nullptr);
      EXPECT_EQ(startup.Headless(), WndBackend());
      EXPECT_EQ(startup.Headless()->ScreenWidth(), 320);
      EXPECT_EQ(startup.Headless()->ScreenHeight(), 200);
      EXPECT_TRUE(startup.Headless()->VirtualClock());
    }
    EXPECT_FALSE(TNyxStartup::Running());
    EXPECT_EQ(Now(), none);
  }
}

TEST(Startup, ASecondSequenceOrOneWithoutABackendIsRefused) {
  {
    TNyxStartup first(TNyxHeadlessScreen{}, ssEngine);
    // Taken while the first sequence runs, so the refused one can be shown to have neither started
    // nor stopped a module.
    const Running before = Now();
    EXPECT_THROW(TNyxStartup second(TNyxHeadlessScreen{}), std::logic_error);
    // The first one's modules still run.
    EXPECT_EQ(Now(), before);
    EXPECT_TRUE(TNyxStartup::Running());
  }
  // The first sequence is gone by now, so the null backend is the only ground for refusal.
  EXPECT_THROW(TNyxStartup(std::unique_ptr<IWndBackend>()), std::invalid_argument);
  EXPECT_FALSE(TNyxStartup::Running());
  EXPECT_EQ(WndBackend(), nullptr);
}

TEST(Startup, AGivenBackendIsTheOneTheWindowSystemUses) {
  auto backend = CreateHeadlessBackend(100, 80);
  // The raw pointer is kept for comparison only; the move below hands ownership to the sequence
  // and leaves backend empty.
  IWndBackend* given = backend.get();
  TNyxStartup startup(std::move(backend), ssForms);
  EXPECT_EQ(WndBackend(), given);
  EXPECT_EQ(startup.Headless(), nullptr);  // not one it made
  EXPECT_NE(Application, nullptr);
}

}  // namespace
}  // namespace nyx
