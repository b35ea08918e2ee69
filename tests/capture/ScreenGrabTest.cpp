// Copies of a rectangle of the screen: the composed headless screen, windows and desktop alike.
#include <gtest/gtest.h>

#include "tests/capture/CaptureTestSupport.h"

namespace nyx::test {
namespace {

using ScreenGrabTest = CaptureTest;

// Copies rectangles of the headless screen and checks them pixel by pixel against the desktop
// pattern and a yellow window shown over it. The window has to be shown and painted before the
// copy, because the picture is taken from what is on the screen.
TEST_F(ScreenGrabTest, ImageShowsTheDesktopAndTheWindowsOverIt) {
  TTestBox* window = Box(nullptr, 20, 10, 30, 20, clYellow);
  window->HandleNeeded();
  ShowWindow(window->Handle(), SW_SHOWNOACTIVATE);
  UpdateWindow(window->Handle());

  // The area starts 7 pixels left of the window and 4 above it, so in the 48 by 32 image the
  // window fills columns 7 to 36 and rows 4 to 23, with desktop on all four sides.
  const TRect area{13, 6, 61, 38};
  auto image = GrabScreenImage(area);
  ASSERT_EQ(image->Width(), 48);
  ASSERT_EQ(image->Height(), 32);
  for (int32_t y = 0; y < 32; ++y)
    for (int32_t x = 0; x < 48; ++x) {
      const int32_t sx = area.Left + x, sy = area.Top + y;
      const bool onWindow = sx >= 20 && sx < 50 && sy >= 10 && sy < 30;
      const uint32_t desktop = HeadlessBackend::DesktopPixel(sx, sy);
      // The desktop value keeps red in bits 16 to 23 and blue in the lowest byte, so its parts are
      // taken out and put together again as a COLORREF.
      const COLORREF want = onWindow ? RGB(255, 255, 0)
                                     : RGB(static_cast<uint8_t>(desktop >> 16),
                                           static_cast<uint8_t>(desktop >> 8), static_cast<uint8_t>(desktop));
      ASSERT_EQ(PixelOf(*image, x, y), want) << x << "," << y;
    }
  // The image is opaque, ready for a transition.
  EXPECT_EQ(image->GetPixel(0, 0) >> 24, 0xFFu);
}

TEST_F(ScreenGrabTest, BitmapHasTheRectanglesSizeAndEmptyRectanglesGiveEmptyPictures) {
  auto bitmap = GrabScreenBitmap(TRect{100, 200, 164, 216});
  EXPECT_EQ(bitmap->Width(), 64);
  EXPECT_EQ(bitmap->Height(), 16);
  // The last pixel of the copy, (63, 15), is screen pixel (100 + 63, 200 + 15); the right and
  // bottom edges are exclusive.
  const uint32_t desktop = HeadlessBackend::DesktopPixel(163, 215);
  EXPECT_EQ(PixelOf(*bitmap, 63, 15), RGB(static_cast<uint8_t>(desktop >> 16),
                                          static_cast<uint8_t>(desktop >> 8), static_cast<uint8_t>(desktop)));
  EXPECT_TRUE(GrabScreenBitmap(TRect{10, 10, 10, 50})->Empty());
  // Here the bottom lies above the top, and the negative height counts as empty too.
  EXPECT_TRUE(GrabScreenImage(TRect{10, 10, 50, 5})->Empty());
}

}  // namespace
}  // namespace nyx::test
