// The program-wide motion policy on the headless display with its virtual clock: full plays as
// set, reduced as a plain Fade of at most 150 ms, none shows the new look at once; the
// environment forces reduced, and following the desktop reads its published setting.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/NyxClassApplication.h"
#include "engine/NyxFxBitmap.h"
#include "engine/NyxFxEffect.h"
#include "platform/backend/headless/HeadlessBackend.h"
#include "platform/ui/Graphics.h"
#include "platform/wnd/Wnd.h"

namespace nyx {
namespace {

// Which procedure drew each frame ('f' the plain fade, 'w' the wipe) and at what percent.
std::string gDrawn;
std::vector<int> gPercents;

template <char Tag>
void Recording(uint8_t* map, int32_t w, int32_t h, uint8_t percent) {
  gDrawn += Tag;
  gPercents.push_back(percent);
  std::fill(map, map + static_cast<size_t>(w) * h, percent == 100 ? 255 : 0);
}

const std::vector<TNyxFxRegistration>& MotionTable() {
  static const std::vector<TNyxFxRegistration> table = {{"Fade", TNyxFxFadeProc(&Recording<'f'>)},
                                                        {"Wipe", TNyxFxFadeProc(&Recording<'w'>)}};
  return table;
}

class MotionPolicyTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { InitializeNyxFxBitmap(); }
  void SetUp() override {
    unsetenv("NYX_REDUCED_MOTION");
    auto backend = std::make_unique<HeadlessBackend>();
    backend->SetVirtualClock(true);
    Backend = backend.get();
    FWnd = std::make_unique<WndSession>(std::move(backend));
    InitializeNyxFxEffect(MotionTable());
    InitializeNyxApplication();
    source.SetSize(8, 4);
    source.Clear(0xFF000000u);
    dest.SetSize(8, 4);
    dest.Clear(0xFFFFFFFFu);
    screen.SetSize(8, 4);
    canvas.SetHandle(screen.DC());
    rec.SetEffect("[ FADE ] - Wipe");
    rec.SetTime(400);
    rec.SetRotation(krRotate90);
    rec.SetEasing(TNyxFxEasing{ekEaseIn});
  }
  void TearDown() override {
    unsetenv("NYX_REDUCED_MOTION");
    canvas.SetHandle(HDC());
    FinalizeNyxApplication();
    FinalizeNyxFxEffect();
    FWnd.reset();
  }
  // Plays from a black screen; answers the frames' percents.
  std::vector<int> Play() {
    gDrawn.clear();
    gPercents.clear();
    screen.Clear(0xFF000000u);
    PlayTransition(&canvas, 0, 0, &source, &dest, &rec, &stats);
    return gPercents;
  }
  HeadlessBackend* Backend = nullptr;
  std::unique_ptr<WndSession> FWnd;
  TNyxFxBitmap source, dest, screen;
  TCanvas canvas;
  TNyxFxAnimationRec rec{nullptr};
  TNyxFxTransitionStats stats;
};

const std::vector<int> kReducedPercents{13, 27, 40, 53, 67, 80, 93, 100};  // 150 ms, linear

TEST_F(MotionPolicyTest, FullReducedAndNone) {
  ASSERT_EQ(NyxAppObject->MotionPolicy(), mpFull);
  EXPECT_EQ(Play().size(), 20u);
  EXPECT_EQ(gDrawn, std::string(20, 'w'));

  NyxAppObject->SetMotionPolicy(mpReduced);
  EXPECT_EQ(NyxMotionPolicyInForce(), mpReduced);
  EXPECT_EQ(Play(), kReducedPercents);
  EXPECT_EQ(gDrawn, std::string(8, 'f'));
  EXPECT_EQ(stats.Frames, 8);
  EXPECT_EQ(screen.GetPixel(7, 3), 0xFFFFFFFFu);
  // The program's settings are its own: nothing of them changed.
  EXPECT_EQ(rec.Effect(), "[ FADE ] - Wipe");
  EXPECT_EQ(rec.Time(), 400);
  EXPECT_EQ(rec.Rotation(), krRotate90);
  EXPECT_EQ(rec.Easing(), TNyxFxEasing{ekEaseIn});
  // A transition shorter than 150 ms keeps its time.
  rec.SetTime(100);
  EXPECT_EQ(Play(), (std::vector<int>{20, 40, 60, 80, 100}));

  NyxAppObject->SetMotionPolicy(mpNone);
  EXPECT_TRUE(Play().empty());
  EXPECT_EQ(screen.GetPixel(0, 0), 0xFFFFFFFFu);
  EXPECT_EQ(screen.GetPixel(7, 3), 0xFFFFFFFFu);
  EXPECT_EQ(stats, TNyxFxTransitionStats());
  EXPECT_FALSE(AnySlotActive());
}

TEST_F(MotionPolicyTest, TheEnvironmentForcesReducedButNotMoreThanNone) {
  setenv("NYX_REDUCED_MOTION", "1", 1);
  struct Case {
    TNyxMotionPolicy policy, inForce;
  } cases[] = {{mpFull, mpReduced}, {mpFollowDesktop, mpReduced}, {mpReduced, mpReduced}, {mpNone, mpNone}};
  for (const Case& c : cases) {
    NyxAppObject->SetMotionPolicy(c.policy);
    EXPECT_EQ(NyxMotionPolicyInForce(), c.inForce) << static_cast<int>(c.policy);
  }
  NyxAppObject->SetMotionPolicy(mpFull);
  EXPECT_EQ(Play(), kReducedPercents);
  // Any other value is not the switch.
  setenv("NYX_REDUCED_MOTION", "0", 1);
  EXPECT_EQ(NyxMotionPolicyInForce(), mpFull);
  setenv("NYX_REDUCED_MOTION", "yes", 1);
  EXPECT_EQ(NyxMotionPolicyInForce(), mpFull);
}

TEST_F(MotionPolicyTest, FollowingTheDesktopReadsItsAnimationSetting) {
  NyxAppObject->SetMotionPolicy(mpFollowDesktop);
  struct Case {
    std::optional<int32_t> setting;
    TNyxMotionPolicy inForce;
  } cases[] = {{std::nullopt, mpFull}, {1, mpFull}, {0, mpReduced}, {2, mpFull}};
  for (const Case& c : cases) {
    Backend->SetDesktopIntSetting("Gtk/EnableAnimations", c.setting);
    EXPECT_EQ(GetDesktopIntSetting("Gtk/EnableAnimations"), c.setting);
    EXPECT_EQ(NyxMotionPolicyInForce(), c.inForce) << (c.setting ? *c.setting : -1);
  }
  Backend->SetDesktopIntSetting("Gtk/EnableAnimations", 0);
  EXPECT_EQ(Play(), kReducedPercents);
  // Without the application object motion is full.
  FinalizeNyxApplication();
  EXPECT_EQ(NyxMotionPolicyInForce(), mpFull);
  InitializeNyxApplication();
}

}  // namespace
}  // namespace nyx
