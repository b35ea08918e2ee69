// Control geometry on headless windows: the client origin inside the outer rectangle for each
// kind of frame, the client rectangle in window coordinates, and the bounds in the parent.
#include <gtest/gtest.h>

#include <memory>

#include "base/NyxClassGeometry.h"
#include "platform/backend/headless/HeadlessBackend.h"
#include "platform/ui/Controls.h"
#include "platform/wnd/Wnd.h"
#include "tests/support/HeadlessTest.h"

namespace nyx::test {
namespace {

// Windowed control whose frame a test picks by adding style bits. CreateParams reads both fields,
// so they have to be set before the window handle is created; changing them later would not by
// itself reach an existing window.
class TGeometryBox : public TWinControl {
  NYX_CLASS(TGeometryBox, TWinControl)
 public:
  explicit TGeometryBox(TComponent* AOwner) : TWinControl(AOwner) {}
  uint32_t ExtraStyle = 0;
  uint32_t ExtraExStyle = 0;

 protected:
  void CreateParams(TCreateParams& Params) override {
    // The inherited call fills Params first. The extra bits are then OR-ed in, so they can add a
    // frame but cannot remove a style the base chose.
    TWinControl::CreateParams(Params);
    if (!Parent()) Params.Style |= WS_POPUP;
    Params.Style |= ExtraStyle;
    Params.ExStyle |= ExtraExStyle;
  }
};
const TClassInfo& TGeometryBox::StaticClass() {
  static const TClassInfo info = DefineClass<TGeometryBox, TWinControl>("TGeometryBox");
  return info;
}

class TGeometrySpot : public TGraphicControl {
  NYX_CLASS(TGeometrySpot, TGraphicControl)
 public:
  explicit TGeometrySpot(TComponent* AOwner) : TGraphicControl(AOwner) {}
};
const TClassInfo& TGeometrySpot::StaticClass() {
  static const TClassInfo info = DefineClass<TGeometrySpot, TGraphicControl>("TGeometrySpot");
  return info;
}

class NyxClassGeometryTest : public test::HeadlessTest {
 protected:
  NyxClassGeometryTest() : HeadlessTest({640, 480}, ssWindows) {}
  void TearDown() override {
    // Owner goes before the base teardown, because controls made with it may still hold windows of
    // the headless backend.
    Owner.reset();
    HeadlessTest::TearDown();
  }
  TGeometryBox* Box(TWinControl* parent, int32_t x, int32_t y, int32_t w, int32_t h, uint32_t style,
                    uint32_t exStyle) {
    auto* box = new TGeometryBox(Owner.get());
    // Both styles go in before bounds and parent, ahead of anything that could create the handle.
    // With a null parent the box stays top level and CreateParams gives it WS_POPUP.
    box->ExtraStyle = style;
    box->ExtraExStyle = exStyle;
    box->SetBounds(x, y, w, h);
    if (parent) box->SetParent(parent);
    return box;
  }
  std::unique_ptr<TComponent> Owner = std::make_unique<TComponent>(nullptr);
};

TEST_F(NyxClassGeometryTest, ClientOriginFollowsTheFrameOfEachStyle) {
  struct Case {
    uint32_t Style, ExStyle;
    POINT Offset;
  };
  const Case cases[] = {
      {0, 0, {0, 0}},
      {WS_BORDER, 0, {1, 1}},
      {0, WS_EX_CLIENTEDGE, {2, 2}},
      {WS_BORDER, WS_EX_CLIENTEDGE, {3, 3}},
  };
  for (const Case& c : cases) {
    // The parent has a frame of its own, which must not count for the child.
    TGeometryBox* top = Box(nullptr, 40, 30, 300, 200, WS_BORDER, WS_EX_CLIENTEDGE);
    TGeometryBox* child = Box(top, 15, 12, 100, 60, c.Style, c.ExStyle);
    EXPECT_EQ(ClientOriginOffset(child), c.Offset) << c.Style << " " << c.ExStyle;
    // Frame widths add up: WS_BORDER takes 1, WS_EX_CLIENTEDGE 2, both together 3. In the last
    // case the 100 by 60 child thus has the client rectangle {3, 3, 97, 57}, while its bounds stay
    // {15, 12, 115, 72} whatever its frame.
    EXPECT_EQ(ClientRectInWindow(child), (TRect{c.Offset.X, c.Offset.Y, 100 - c.Offset.X, 60 - c.Offset.Y}));
    EXPECT_EQ(ControlBoundsRect(child), (TRect{15, 12, 115, 72}));
    EXPECT_EQ(ClientOriginOffset(top), (POINT{3, 3}));
    delete top;
  }
}

TEST_F(NyxClassGeometryTest, TopLevelWindowWithCaptionCountsBorderAndCaption) {
  TGeometryBox* top = Box(nullptr, 50, 60, 200, 120, WS_CAPTION | WS_THICKFRAME, 0);
  // GetWindowRect and ClientToScreen need a real handle, so the window is created here.
  top->HandleNeeded();
  RECT window;
  GetWindowRect(top->Handle(), &window);
  ASSERT_EQ(window, (RECT{50, 60, 250, 180}));
  // The expected offset is measured, not written as fixed numbers: the screen position of client
  // point (0, 0) minus the window corner at (50, 60).
  POINT client{0, 0};
  ClientToScreen(top->Handle(), &client);
  const POINT offset = ClientOriginOffset(top);
  EXPECT_EQ(offset, (POINT{client.X - 50, client.Y - 60}));
  EXPECT_GT(offset.Y, offset.X);  // the caption lies above the client area
  EXPECT_GT(offset.X, 0);
  EXPECT_EQ(ControlBoundsRect(top), (TRect{50, 60, 250, 180}));
}

TEST_F(NyxClassGeometryTest, ControlsWithoutWindowsHaveNoFrame) {
  TGeometryBox* top = Box(nullptr, 0, 0, 100, 100, 0, WS_EX_CLIENTEDGE);
  auto* spot = new TGeometrySpot(Owner.get());
  spot->SetBounds(-5, 7, 30, 20);
  spot->SetParent(top);
  EXPECT_EQ(ClientOriginOffset(spot), (POINT{0, 0}));
  EXPECT_EQ(ClientRectInWindow(spot), (TRect{0, 0, 30, 20}));
  // The negative left edge is kept unclamped: right is -5 + 30 = 25 and bottom is 7 + 20 = 27.
  EXPECT_EQ(ControlBoundsRect(spot), (TRect{-5, 7, 25, 27}));
  EXPECT_FALSE(top->HandleAllocated());  // nothing here needed a window
  EXPECT_EQ(ClientOriginOffset(nullptr), (POINT{0, 0}));
}

}  // namespace
}  // namespace nyx::test
