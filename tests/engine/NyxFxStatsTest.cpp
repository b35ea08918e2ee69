// Frame statistics of a transition on the headless display with its virtual clock: the frames
// counted, the frames whose work outlasts the tick (an effect that moves the figures' clock on
// chosen frames), the worst frame and the whole play, and nothing measured unless asked for.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <vector>

#include "engine/NyxFxBitmap.h"
#include "engine/NyxFxEffect.h"
#include "platform/backend/headless/HeadlessBackend.h"
#include "platform/ui/Graphics.h"
#include "platform/wnd/Wnd.h"

namespace nyx {
namespace {

constexpr double kSlowMs = 45;  // well past the 20 ms tick
constexpr double kFrameMs = 1;  // what every frame's work takes on the test's clock
std::set<int> gSlowPercents;
int gFrames = 0;
double gNowMs = 0;  // the figures' clock: only the effect moves it

double TestClock() noexcept {
  return gNowMs;
}

void SleepyFade(uint8_t* map, int32_t w, int32_t h, uint8_t percent) {
  ++gFrames;
  gNowMs += gSlowPercents.count(percent) != 0 ? kSlowMs : kFrameMs;
  std::fill(map, map + static_cast<size_t>(w) * h, percent == 100 ? 255 : 0);
}

const std::vector<TNyxFxRegistration>& StatsTable() {
  static const std::vector<TNyxFxRegistration> table = {{"Sleepy", &SleepyFade}};
  return table;
}

class FrameStatsTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { InitializeNyxFxBitmap(); }
  void SetUp() override {
    auto backend = std::make_unique<HeadlessBackend>();
    backend->SetVirtualClock(true);
    FWnd = std::make_unique<WndSession>(std::move(backend));
    InitializeNyxFxEffect(StatsTable());
    FxSetStatsClock(&TestClock);
    gSlowPercents.clear();
    gFrames = 0;
    gNowMs = 1000;
    source.SetSize(8, 4);
    dest.SetSize(8, 4);
    dest.Clear(0xFFFFFFFFu);
    screen.SetSize(8, 4);
    canvas.SetHandle(screen.DC());
    rec.SetEffect("[ FADE ] - Sleepy");
  }
  void TearDown() override {
    canvas.SetHandle(HDC());
    FxSetStatsClock(nullptr);
    FinalizeNyxFxEffect();
    FWnd.reset();
  }
  std::unique_ptr<WndSession> FWnd;
  TNyxFxBitmap source, dest, screen;
  TCanvas canvas;
  TNyxFxAnimationRec rec{nullptr};
};

TEST_F(FrameStatsTest, LateFramesAreThoseWhoseWorkOutlastsTheTick) {
  // A 400 ms transition has 20 frames; the 3rd and 7th are slow.
  gSlowPercents = {15, 35};
  TNyxFxTransitionStats stats;
  stats.Frames = 99;  // whatever was there before is replaced
  PlayTransition(&canvas, 0, 0, &source, &dest, &rec, &stats);
  EXPECT_EQ(gFrames, 20);
  EXPECT_EQ(stats.Frames, 20);
  EXPECT_EQ(stats.LateFrames, 2);
  EXPECT_EQ(stats.WorstFrameMs, kSlowMs);
  EXPECT_EQ(stats.TotalMs, 2 * kSlowMs + 18 * kFrameMs);
  EXPECT_EQ(screen.GetPixel(3, 2), 0xFFFFFFFFu);

  // The same play without slow frames: none late, and the figures are this play's alone.
  gSlowPercents.clear();
  rec.SetTime(100);
  PlayTransition(&canvas, 0, 0, &source, &dest, &rec, &stats);
  EXPECT_EQ(stats.Frames, 5);
  EXPECT_EQ(stats.LateFrames, 0);
  EXPECT_EQ(stats.WorstFrameMs, kFrameMs);
  EXPECT_EQ(stats.TotalMs, 5 * kFrameMs);
}

TEST_F(FrameStatsTest, NothingPlayedGivesZerosAndNoStatsAreKeptWithoutAsking) {
  TNyxFxBitmap empty;
  TNyxFxTransitionStats stats;
  stats.Frames = 7;
  PlayTransition(&canvas, 0, 0, &empty, &dest, &rec, &stats);
  EXPECT_EQ(stats, TNyxFxTransitionStats());
  EXPECT_EQ(gFrames, 0);

  // Without a place for the figures the slot holds none while it plays.
  bool seen = false;
  FxSetFrameHook(
      [](int32_t slot, uint8_t, void* data) {
        *static_cast<bool*>(data) = true;
        EXPECT_EQ(FxSlots()[slot].Stats, nullptr);
      },
      &seen);
  PlayTransition(&canvas, 0, 0, &source, &dest, &rec);
  FxSetFrameHook(nullptr, nullptr);
  EXPECT_TRUE(seen);
  EXPECT_EQ(gFrames, 20);
}

}  // namespace
}  // namespace nyx
