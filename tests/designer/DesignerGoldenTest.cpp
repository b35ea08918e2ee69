// The dialog as the screen shows it, against its golden picture.
#include <gtest/gtest.h>

#include "capture/NyxFxGrab.h"
#include "tests/designer/DesignerTestSupport.h"

namespace nyx::test {

::testing::AssertionResult MatchesDesignerGolden(const uint32_t* bgra, int32_t width, int32_t height,
                                                 const std::string& goldenPath);

namespace {

// Compares the whole open dialog, grabbed from the screen, with a stored picture. The animation
// gets settings that differ from one another, so that each list has something distinct to show,
// and the one script step grabs the window while the modal loop runs and then closes it with OK.
// The final check on Next shows that the step really ran.
TEST_F(DesignerTest, MatchesTheGoldenPicture) {
  TNyxFxAnimation animation(nullptr);
  animation.SetEffect("[ FADE ] - Plasma");
  animation.SetTime(1500);
  animation.SetRotation(krRotate90);
  animation.SetResolution(3);
  animation.SetTileCount(2);
  TBitmap threshold;
  threshold.SetSize(32, 16);
  // The threshold picture is a grey ramp of 32 one-pixel columns, from 0 up to 31 * 8 = 248.
  for (int32_t x = 0; x < 32; ++x) {
    threshold.Canvas()->Brush()->SetColor(static_cast<TColor>(RGB(x * 8, x * 8, x * 8)));
    threshold.Canvas()->FillRect(RECT{x, 0, x + 1, 16});
  }
  animation.SetBitmap(&threshold);
  Script({[&](TNyxFxAnimationDesignerForm& d) {
    RECT r;
    GetWindowRect(d.Handle(), &r);
    const auto shot = GrabScreenImage(TRect{r.Left, r.Top, r.Right, r.Bottom});
    ASSERT_FALSE(shot->Empty());
    EXPECT_TRUE(MatchesDesignerGolden(reinterpret_cast<const uint32_t*>(shot->Bits()), shot->Width(),
                                      shot->Height(), "tests/golden/designer/dialog.png"));
    d.OkButton()->Click();
  }});
  EXPECT_EQ(animation.ShowDesigner("Designer", true, nullptr), mrOk);
  EXPECT_EQ(Next, 1u);
}

}  // namespace
}  // namespace nyx::test
