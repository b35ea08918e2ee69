// The animation component on a real X server: a panel frozen, recoloured, played through a
// 650 ms Fade and restored, read back from root-window screenshots as another program sees it.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "animation/NyxFxAnimation.h"
#include "engine/NyxFxEffect.h"
#include "platform/backend/x11/X11Backend.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/Forms.h"
#include "platform/wnd/Wnd.h"
#include "startup/NyxStartup.h"
#include "tests/e2e/E2ESupport.h"

namespace nyx::test {
namespace {

constexpr uint32_t kOld = 0xC82828;  // 0xRRGGBB
constexpr uint32_t kNew = 0x1E3CDC;

// The root window over the control's client area, as 0x00RRGGBB pixels.
std::vector<uint32_t> ScreenshotOf(const TControl& c) {
  return RootPixels(c.ClientToScreen(POINT{0, 0}), c.ClientWidth(), c.ClientHeight());
}

// Every channel strictly between the old and the new colour's.
bool Intermediate(uint32_t c) {
  for (int shift : {0, 8, 16}) {
    // Worked on red, 0xC8 to 0x1E gives the open range 30 to 200, so 200 and 30 themselves fail
    // and 115 passes. A channel equal in both colours would be skipped, since nothing lies
    // strictly between.
    const int v = (c >> shift) & 0xFF, a = (kOld >> shift) & 0xFF, b = (kNew >> shift) & 0xFF;
    if (a != b && (v <= std::min(a, b) || v >= std::max(a, b))) return false;
  }
  return true;
}

bool All(const std::vector<uint32_t>& shot, uint32_t color) {
  // Without this an empty screenshot would pass as a match for any colour, because the loop would
  // find nothing to reject.
  if (shot.empty()) return false;
  for (uint32_t p : shot)
    if (p != color) return false;
  return true;
}

// TColor keeps red in the low byte, so red and blue trade places: 0xC82828 becomes 0x2828C8.
constexpr TColor AsColor(uint32_t rgb) {
  return static_cast<TColor>((rgb >> 16 & 0xFF) | (rgb & 0xFF00) | (rgb & 0xFF) << 16);
}

// Reaches the frame hook through its void pointer, as the hook's lambda captures nothing. During
// and Percents grow together, so one index serves both.
struct TShots {
  TPanel* Panel = nullptr;
  std::vector<std::vector<uint32_t>> During;
  std::vector<uint8_t> Percents;
};

TEST(AnimationE2E, AFrozenPanelFadesToItsNewColour) {
  const char* display = std::getenv("DISPLAY");
  if (!display || !*display) GTEST_SKIP() << "needs an X display (the suite runs under xvfb-run)";
  TNyxStartup startup(CreateX11Backend());
  auto* form = new TForm(Application);
  form->SetBounds(60, 60, 260, 200);
  form->SetCaption("Animation e2e");
  auto* panel = new TPanel(form);
  panel->SetParent(form);
  // No bevel and no caption leave one flat colour, which All needs to match every pixel.
  panel->SetBevelOuter(bvNone);
  panel->SetCaption("");
  panel->SetBounds(20, 20, 160, 100);
  panel->SetColor(AsColor(kOld));
  form->Show();
  // Let the server map and expose the form.
  ASSERT_TRUE(PumpUntil([&] { return All(ScreenshotOf(*panel), kOld); }, 5000)) << "the panel never showed";

  TNyxFxAnimation animation(form);
  animation.SetEffect("[ FADE ] - Fade");
  animation.SetTime(650);
  // Freezing comes before the recolouring, so the old look is what stays on screen.
  animation.FreezeControlClient(panel, panel->ClientRect(), nullptr);
  ASSERT_TRUE(animation.IsControlFrozen());
  panel->SetColor(AsColor(kNew));
  Application->ProcessMessages();
  EXPECT_TRUE(All(ScreenshotOf(*panel), kOld)) << "the lock window hides the change";

  TShots shots;
  shots.Panel = panel;
  FxSetFrameHook(
      [](int32_t, uint8_t percent, void* data) {
        auto& s = *static_cast<TShots*>(data);
        // Keeps one shot per band of 20 percent: 23 is kept, 31 skipped, 45 kept. Frames below 20
        // are dropped because an empty list counts as band 0.
        if (percent >= 100 || (percent / 20) == (s.Percents.empty() ? 0 : s.Percents.back() / 20)) return;
        s.Percents.push_back(percent);
        s.During.push_back(ScreenshotOf(*s.Panel));
      },
      &shots);
  animation.Execute();
  // The hook holds a pointer to the local shots, so it is cleared once the run ends.
  FxSetFrameHook(nullptr, nullptr);
  // Taken before Restore, so it shows the animation's last frame and not the panel.
  const std::vector<uint32_t> end = ScreenshotOf(*panel);
  animation.Restore();
  // The condition is never met, so this simply pumps messages for the whole 200 ms.
  PumpUntil([] { return false; }, 200);
  const std::vector<uint32_t> restored = ScreenshotOf(*panel);

  ASSERT_GE(shots.During.size(), 3u) << "screenshots during the transition";
  for (size_t i = 0; i < shots.During.size(); ++i) {
    ASSERT_FALSE(shots.During[i].empty()) << "ImageMagick's import is needed for the e2e tests";
    // Half the pixels reach the start of the middle row, half a width its centre: at 160 by 100,
    // 8000 + 80.
    const uint32_t centre = shots.During[i][shots.During[i].size() / 2 + panel->ClientWidth() / 2];
    EXPECT_TRUE(Intermediate(centre)) << "at " << int{shots.Percents[i]} << " %: " << std::hex << centre;
  }
  EXPECT_TRUE(All(end, kNew)) << "the last frame is the new look";
  EXPECT_TRUE(All(restored, kNew)) << "and so is the panel itself after Restore";
}

}  // namespace
}  // namespace nyx::test
