// The headless display on its own: composition through shapes and stacking, reads that reach
// past the screen, presents that reach past the buffer, and clamped screen sizes.
#include <gtest/gtest.h>

#include <vector>

#include "platform/backend/headless/HeadlessBackend.h"

namespace nyx::test {
namespace {

constexpr uint32_t kBlack = 0xFF000000u;

std::vector<uint32_t> Read(HeadlessBackend& b, BackendRect r) {
  std::vector<uint32_t> out(size_t(r.Width()) * r.Height(), 0);
  EXPECT_TRUE(b.ReadScreen(r, out.data(), r.Width() * 4));
  return out;
}

TEST(HeadlessBackend, ComposesSurfacesInStackingOrderThroughTheirShapes) {
  HeadlessBackend b(64, 48);
  const SurfaceId low = b.CreateSurface(SurfaceKind::Managed, {0, 0, 20, 20});
  const SurfaceId high = b.CreateSurface(SurfaceKind::Popup, {10, 0, 30, 20});
  std::vector<uint32_t> red(400, 0x00FF0000u), blue(400, 0x000000FFu);
  b.Present(low, red.data(), 20, 20, 80, {0, 0, 20, 20});
  b.Present(high, blue.data(), 20, 20, 80, {0, 0, 20, 20});
  b.SetSurfaceVisible(low, true);
  b.SetSurfaceVisible(high, true);
  const std::vector<BackendRect> shape{{0, 0, 5, 20}};  // only the left 5 columns remain
  b.SetSurfaceShape(high, &shape);
  auto row = Read(b, {0, 5, 40, 6});
  EXPECT_EQ(row[5], 0xFFFF0000u);                            // low only
  EXPECT_EQ(row[12], 0xFF0000FFu);                           // high's shape over low
  EXPECT_EQ(row[17], 0xFFFF0000u);                           // cut away: low shows
  EXPECT_EQ(row[25], HeadlessBackend::DesktopPixel(25, 5));  // high cut away over the desktop
  b.StackSurfaces({low, high});
  row = Read(b, {0, 5, 40, 6});
  EXPECT_EQ(row[12], 0xFFFF0000u);  // low now on top
  EXPECT_EQ(b.Stacking(), (std::vector<SurfaceId>{low, high}));
  b.StackSurfaces({999, high});  // unknown ids are ignored, the rest keep their order below
  EXPECT_EQ(b.Stacking(), (std::vector<SurfaceId>{high, low}));
}

TEST(HeadlessBackend, ReadsPastTheScreenAreBlackAndPresentsPastTheBufferAreCut) {
  HeadlessBackend b(16, 16);
  const SurfaceId s = b.CreateSurface(SurfaceKind::Managed, {12, 12, 20, 20});
  std::vector<uint32_t> green(64, 0x0000FF00u);
  b.Present(s, green.data(), 8, 8, 32, {-5, -5, 100, 100});  // clipped to the buffer
  b.SetSurfaceVisible(s, true);
  const auto px = Read(b, {-2, -2, 18, 18});
  auto at = [&](int32_t x, int32_t y) { return px[size_t(y + 2) * 20 + (x + 2)]; };
  EXPECT_EQ(at(-1, -1), kBlack);
  EXPECT_EQ(at(16, 3), kBlack);
  EXPECT_EQ(at(0, 0), HeadlessBackend::DesktopPixel(0, 0));
  EXPECT_EQ(at(13, 13), 0xFF00FF00u);
  EXPECT_EQ(at(15, 15), 0xFF00FF00u);
  EXPECT_FALSE(b.ReadScreen({5, 5, 5, 9}, green.data(), 4));  // empty area
  EXPECT_FALSE(b.ReadScreen({0, 0, 1, 1}, nullptr, 4));
}

TEST(HeadlessBackend, ScreenSizesAreClampedAndHugeSurfacesHoldNoPixels) {
  HeadlessBackend b(0, 1 << 30);
  EXPECT_EQ(b.ScreenWidth(), 1);
  EXPECT_EQ(b.ScreenHeight(), HeadlessBackend::kMaxScreenSide);
  b.SetScreenSize(-5, 300);
  EXPECT_EQ(b.ScreenWidth(), 1);
  EXPECT_EQ(b.ScreenHeight(), 300);
  const SurfaceId huge = b.CreateSurface(SurfaceKind::Managed, {0, 0, 1 << 20, 1 << 20});
  b.SetSurfaceVisible(huge, true);
  std::vector<uint32_t> one(1, 0x00123456u);
  b.Present(huge, one.data(), 1, 1, 4, {0, 0, 1, 1});  // nothing to present into: no effect
  EXPECT_EQ(b.PresentCount(), 0u);
  EXPECT_EQ(Read(b, {0, 0, 1, 1})[0], HeadlessBackend::DesktopPixel(0, 0));
}

TEST(HeadlessBackend, VirtualClockJumpsInsteadOfSleeping) {
  HeadlessBackend b;
  b.SetVirtualClock(true);
  EXPECT_EQ(b.NowNanoseconds(), 0);
  std::vector<BackendEvent> events;
  EXPECT_FALSE(b.WaitEvents(250, events));
  EXPECT_EQ(b.NowNanoseconds(), 250'000'000);
  EXPECT_TRUE(b.JumpClockTo(100));  // never backwards
  EXPECT_EQ(b.NowNanoseconds(), 250'000'000);
  b.Click(3, 4);
  EXPECT_TRUE(b.WaitEvents(1000, events));
  ASSERT_EQ(events.size(), 3u);  // move, press, release; the clock did not move
  EXPECT_EQ(events[1].Kind, BackendEventKind::ButtonDown);
  EXPECT_EQ(b.NowNanoseconds(), 250'000'000);
  b.SetVirtualClock(false);
  EXPECT_FALSE(b.JumpClockTo(0));
}

}  // namespace
}  // namespace nyx::test
