// The specimen sheet as a golden picture: every classic and themed piece drawn in one go and
// compared with tests/golden/gdi/sheet.png. Text is antialiased by FreeType, whose versions
// differ in the last bits of edge pixels, hence a small tolerance (a few hundred edge pixels,
// far less than any changed control).
#include <gtest/gtest.h>

#include "platform/gdi/GdiClassicSheet.h"
#include "tests/platform/gdi/GdiTestUtil.h"
#include "tests/support/GoldenImage.h"

namespace nyx {
namespace {

TEST(GdiSheet, MatchesGoldenPicture) {
  test::Canvas canvas(kGdiSheetWidth, -kGdiSheetHeight, 32);
  ASSERT_NE(canvas.Bits, nullptr);
  ASSERT_TRUE(DrawGdiSheet(canvas.Dc));
  const BgraImage image = BgraImage::FromBuffer(canvas.Bits, canvas.Width, canvas.Height, canvas.Stride);
  EXPECT_TRUE(MatchesGolden(image, "tests/golden/gdi/sheet.png", {40, 200, true}));
}

TEST(GdiSheet, RefusesABadDc) {
  EXPECT_FALSE(DrawGdiSheet(HDC()));
}

}  // namespace
}  // namespace nyx
