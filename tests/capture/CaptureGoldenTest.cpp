// Golden pictures of captured panels holding graphic and windowed children, framed and not,
// one child hidden and one reaching past the panel's client edge. No text: compared exactly.
#include <gtest/gtest.h>

#include "tests/capture/CaptureGolden.h"
#include "tests/capture/CaptureTestSupport.h"

namespace nyx::test {
namespace {

using CaptureGoldenTest = CaptureTest;

::testing::AssertionResult Matches(const TNyxFxBitmap& image, const std::string& goldenPath) {
  return MatchesCaptureGolden(image.Bits(), image.Width(), image.Height(), goldenPath);
}

TEST_F(CaptureGoldenTest, PanelWithGraphicAndWindowedChildren) {
  TTestBox* panel = Box(nullptr, 0, 0, 120, 80, clBtnFace);
  panel->ExtraExStyle = WS_EX_CLIENTEDGE;
  auto* spot = new TTestSpot(Owner.get());
  spot->SetBounds(6, 6, 20, 12);
  spot->SetColor(clYellow);
  spot->SetParent(panel);
  TTestBox* framed = Box(panel, 30, 6, 50, 40, clWhite);
  framed->ExtraStyle = WS_BORDER;
  auto* inner = new TTestSpot(Owner.get());
  inner->SetBounds(4, 4, 10, 10);
  inner->SetColor(clNavy);
  inner->SetParent(framed);
  TTestBox* sunken = Box(framed, 20, 20, 40, 30, clAqua);  // cut at the framed box's client edge
  sunken->ExtraExStyle = WS_EX_CLIENTEDGE;
  Box(panel, 6, 30, 20, 20, clRed)->SetVisible(false);
  Box(panel, 90, 50, 40, 40, clGreen);  // cut at the panel's client edge

  auto image = GrabControlImage(panel, TRect{0, 0, 120, 80});
  EXPECT_TRUE(Matches(*image, "tests/capture/golden/panel.png"));
  auto part = GrabControlImage(panel, TRect{20, 10, 100, 60});
  EXPECT_TRUE(Matches(*part, "tests/capture/golden/panel-part.png"));
}

}  // namespace
}  // namespace nyx::test
