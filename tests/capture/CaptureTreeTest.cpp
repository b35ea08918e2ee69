// The recursive capture on headless windows: which part of every control of the tree reaches
// which grabber call, and the pixels the fallback grabber leaves in the bitmap.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "base/NyxClassGeometry.h"
#include "platform/gdi/GdiClassic.h"
#include "tests/capture/CaptureTestSupport.h"

namespace nyx::test {
namespace {

struct GrabCall {
  TControl* Control;
  int32_t X, Y;
  TRect Rect;
  bool Clipped;  // a clip region was selected when the grabber ran
  friend bool operator==(const GrabCall&, const GrabCall&) = default;
};
std::vector<GrabCall> gCalls;
int gLiveGrabbers = 0;
bool gFailNext = false;

// Serves the test boxes: records the call, then paints like the fallback.
class TRecordingGrabber : public TNyxFxWControlGrabber {
  NYX_CLASS(TRecordingGrabber, TNyxFxWControlGrabber)
 public:
  TRecordingGrabber() { ++gLiveGrabbers; }
  ~TRecordingGrabber() override { --gLiveGrabbers; }
  void GrabToBitmap(TBitmap* ABitmap, int32_t X, int32_t Y, TControl* AControl, const TRect& ARect) override {
    HRGN probe = CreateRectRgn(0, 0, 0, 0);
    const bool clipped = GetClipRgn(ABitmap->Canvas()->Handle(), probe) == 1;
    DeleteObject(probe);
    gCalls.push_back({AControl, X, Y, ARect, clipped});
    if (gFailNext) {
      gFailNext = false;
      throw std::runtime_error("grabber failed");
    }
    PaintWindowedControl(ABitmap, X, Y, ARect, AControl);
  }
  static TNyxFxGrabberControlClass GetGrabberClassType() { return TNyxFxGrabberControlClass::Of<TTestBox>(); }
};
const TClassInfo& TRecordingGrabber::StaticClass() {
  static const TClassInfo info = DefineClass<TRecordingGrabber, TNyxFxWControlGrabber>("TRecordingGrabber");
  return info;
}

class CaptureTreeTest : public CaptureTest {
 protected:
  void SetUp() override {
    CaptureTest::SetUp();
    gCalls.clear();
    gLiveGrabbers = 0;
    gFailNext = false;
  }
  void Record() { RegisterGrabber(GrabberClassOf<TRecordingGrabber>()); }
  std::unique_ptr<TBitmap> Canvas(int32_t w, int32_t h) {
    auto bitmap = std::make_unique<TBitmap>();
    bitmap->SetPixelFormat(pfDevice);
    bitmap->SetSize(w, h);
    return bitmap;
  }
};

TEST_F(CaptureTreeTest, HiddenChildIsMissingWhileChildrenOfHiddenParentArePresent) {
  TTestBox* root = Box(nullptr, 50, 40, 120, 80, clRed);
  TTestBox* shown = Box(root, 10, 10, 30, 20, clLime);
  TTestBox* hidden = Box(root, 60, 10, 30, 20, clBlue);
  TTestBox* inner = Box(shown, 5, 5, 10, 10, clYellow);
  hidden->SetVisible(false);
  root->SetVisible(false);  // the root itself hidden: its visible children still count

  auto image = GrabControlImage(root, TRect{0, 0, 120, 80});
  ASSERT_EQ(image->Width(), 120);
  ASSERT_EQ(image->Height(), 80);
  EXPECT_EQ(PixelOf(*image, 0, 0), RGB(255, 0, 0));
  EXPECT_EQ(PixelOf(*image, 12, 12), RGB(0, 255, 0));
  EXPECT_EQ(PixelOf(*image, 15, 15), RGB(255, 255, 0));
  EXPECT_EQ(PixelOf(*image, 70, 20), RGB(255, 0, 0));  // where the hidden child stands
  (void)inner;
}

TEST_F(CaptureTreeTest, ChildCutAtParentClientEdgeAndChildScrolledPartlyOut) {
  Record();
  TTestBox* root = Box(nullptr, 0, 0, 100, 60, clRed);
  root->ExtraExStyle = WS_EX_CLIENTEDGE;  // client (2, 2)-(98, 58) in window coordinates
  TTestBox* over = Box(root, 70, 40, 50, 50, clLime);
  TTestBox* scrolled = Box(root, -10, -5, 30, 20, clBlue);
  root->HandleNeeded();
  ASSERT_EQ(ClientOriginOffset(root), (POINT{2, 2}));

  auto bitmap = Canvas(100, 60);
  GrabControlToBitmap(bitmap.get(), 0, 0, TRect{0, 0, 100, 60}, root);
  const std::vector<GrabCall> expected{
      {root, 0, 0, TRect{0, 0, 100, 60}, true},
      // Children go windowed in insertion order; each gets its part inside the parent's client
      // area, in its own window coordinates, with its corner where the client places it.
      {over, 72, 42, TRect{0, 0, 26, 16}, true},
      {scrolled, -8, -3, TRect{10, 5, 30, 20}, true},
  };
  EXPECT_EQ(gCalls, expected);

  EXPECT_EQ(PixelOf(*bitmap, 97, 57), RGB(0, 255, 0));  // the child's last pixel inside the client
  EXPECT_NE(PixelOf(*bitmap, 98, 58), RGB(0, 255, 0));  // the parent's edge is not covered
  EXPECT_NE(PixelOf(*bitmap, 98, 45), RGB(0, 255, 0));
  EXPECT_EQ(PixelOf(*bitmap, 2, 2), RGB(0, 0, 255));    // the scrolled child's point (10, 5)
  EXPECT_EQ(PixelOf(*bitmap, 21, 16), RGB(0, 0, 255));  // ... and its last point (29, 19)
  EXPECT_EQ(PixelOf(*bitmap, 22, 17), RGB(255, 0, 0));
  EXPECT_NE(PixelOf(*bitmap, 1, 1), RGB(0, 0, 255));  // nothing of it over the edge
  EXPECT_EQ(gLiveGrabbers, 0);
}

TEST_F(CaptureTreeTest, PartOfTheTreeReachesOnlyTheChildrenItCovers) {
  Record();
  TTestBox* root = Box(nullptr, 0, 0, 200, 100, clRed);
  TTestBox* left = Box(root, 0, 0, 50, 50, clLime);
  TTestBox* right = Box(root, 150, 0, 50, 50, clBlue);
  TTestBox* deep = Box(right, 10, 10, 20, 20, clYellow);
  auto bitmap = Canvas(60, 40);
  // The rectangle (140, 5)-(200, 45) of the root, drawn with the root's corner at (-140, -5).
  GrabControlToBitmap(bitmap.get(), -140, -5, TRect{140, 5, 200, 45}, root);
  const std::vector<GrabCall> expected{
      {root, -140, -5, TRect{140, 5, 200, 45}, true},
      {right, 10, -5, TRect{0, 5, 50, 45}, true},
      {deep, 20, 5, TRect{0, 0, 20, 20}, true},
  };
  EXPECT_EQ(gCalls, expected);
  EXPECT_EQ(PixelOf(*bitmap, 9, 0), RGB(255, 0, 0));
  EXPECT_EQ(PixelOf(*bitmap, 10, 0), RGB(0, 0, 255));
  EXPECT_EQ(PixelOf(*bitmap, 20, 5), RGB(255, 255, 0));
  (void)left;
}

TEST_F(CaptureTreeTest, EmptyOrOutsideRectanglesDrawNothing) {
  Record();
  TTestBox* root = Box(nullptr, 0, 0, 40, 30, clRed);
  auto bitmap = Canvas(10, 10);
  for (const TRect& r :
       {TRect{0, 0, 0, 30}, TRect{10, 10, 5, 20}, TRect{40, 0, 60, 30}, TRect{-20, -20, 0, 0}})
    GrabControlToBitmap(bitmap.get(), 0, 0, r, root);
  EXPECT_TRUE(gCalls.empty());

  auto empty = GrabControlBitmap(root, TRect{5, 5, 5, 25});
  EXPECT_TRUE(empty->Empty());
  EXPECT_EQ(empty->Width(), 0);
  EXPECT_TRUE(GrabControlImage(root, TRect{5, 5, 5, 25})->Empty());
  EXPECT_TRUE(gCalls.empty());
}

TEST_F(CaptureTreeTest, GrabControlBitmapPutsTheRectanglesCornerAtTheOrigin) {
  TTestBox* root = Box(nullptr, 30, 20, 200, 100, clRed);
  root->Pattern = [](int32_t x, int32_t y) {
    return RGB(static_cast<uint8_t>(x), static_cast<uint8_t>(y), 0x80);
  };
  auto bitmap = GrabControlBitmap(root, TRect{10, 10, 110, 60});
  ASSERT_EQ(bitmap->Width(), 100);
  ASSERT_EQ(bitmap->Height(), 50);
  EXPECT_EQ(PixelOf(*bitmap, 0, 0), RGB(10, 10, 0x80));
  EXPECT_EQ(PixelOf(*bitmap, 99, 49), RGB(109, 59, 0x80));

  auto image = GrabControlImage(root, TRect{10, 10, 110, 60});
  ASSERT_EQ(image->Width(), 100);
  ASSERT_EQ(image->Height(), 50);
  EXPECT_EQ(PixelOf(*image, 0, 0), RGB(10, 10, 0x80));
  EXPECT_EQ(PixelOf(*image, 57, 31), RGB(67, 41, 0x80));
}

TEST_F(CaptureTreeTest, GraphicChildrenComeWithTheirParentsPaint) {
  Record();
  TTestBox* root = Box(nullptr, 0, 0, 60, 40, clRed);
  auto* spot = new TTestSpot(Owner.get());
  spot->SetBounds(20, 10, 10, 10);
  spot->SetColor(clYellow);
  spot->SetParent(root);
  auto image = GrabControlImage(root, TRect{0, 0, 60, 40});
  EXPECT_EQ(PixelOf(*image, 25, 15), RGB(255, 255, 0));
  EXPECT_EQ(PixelOf(*image, 19, 15), RGB(255, 0, 0));
  ASSERT_EQ(gCalls.size(), 1u);  // the graphic child gets no grabber of its own
}

// The border the fallback draws from the window's styles, against DrawEdge on a reference.
TEST_F(CaptureTreeTest, BorderComesFromTheStyles) {
  struct Case {
    uint32_t Style, ExStyle, Edge, Flags;
    int32_t Inset;
  };
  const Case cases[] = {
      {0, WS_EX_CLIENTEDGE, EDGE_SUNKEN, BF_RECT | BF_ADJUST, 2},
      {WS_BORDER, 0, BDR_RAISEDOUTER | BDR_SUNKENOUTER, BF_RECT | BF_ADJUST | BF_MONO, 1},
      {WS_BORDER, WS_EX_CLIENTEDGE, EDGE_SUNKEN, BF_RECT | BF_ADJUST, 2},
      {0, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    TTestBox* box = Box(nullptr, 0, 0, 24, 16, clLime);
    box->ExtraStyle = c.Style;
    box->ExtraExStyle = c.ExStyle;
    auto image = GrabControlImage(box, TRect{0, 0, 24, 16});

    auto reference = Canvas(24, 16);
    const HDC dc = reference->Canvas()->Handle();
    RECT inner{0, 0, 24, 16};
    if (c.Edge) DrawEdge(dc, &inner, c.Edge, c.Flags);
    ASSERT_EQ(inner, (RECT{c.Inset, c.Inset, 24 - c.Inset, 16 - c.Inset}));
    // The control erases its own client area, which its window may make smaller still.
    RECT client{c.Inset, c.Inset, c.Inset + box->ClientWidth(), c.Inset + box->ClientHeight()};
    FillRect(dc, &client, ColorBrush(clLime));
    for (int32_t y = 0; y < 16; ++y)
      for (int32_t x = 0; x < 24; ++x)
        ASSERT_EQ(PixelOf(*image, x, y), PixelOf(*reference, x, y))
            << "style " << c.Style << " ex " << c.ExStyle << " at " << x << "," << y;
    delete box;
  }
}

TEST_F(CaptureTreeTest, FailingGrabberIsFreedAndTheClipRemoved) {
  Record();
  TTestBox* root = Box(nullptr, 0, 0, 40, 30, clRed);
  Box(root, 5, 5, 10, 10, clLime);
  auto bitmap = Canvas(40, 30);
  gFailNext = true;
  EXPECT_THROW(GrabControlToBitmap(bitmap.get(), 0, 0, TRect{0, 0, 40, 30}, root), std::runtime_error);
  EXPECT_EQ(gCalls.size(), 1u);  // the children were not visited
  EXPECT_EQ(gLiveGrabbers, 0);
  HRGN probe = CreateRectRgn(0, 0, 0, 0);
  EXPECT_EQ(GetClipRgn(bitmap->Canvas()->Handle(), probe), 0);
  DeleteObject(probe);

  gFailNext = true;
  EXPECT_THROW(GrabControlImage(root, TRect{0, 0, 40, 30}), std::runtime_error);
  EXPECT_EQ(gLiveGrabbers, 0);
}

TEST_F(CaptureTreeTest, EveryCallEndsWithoutAClipRegion) {
  TTestBox* root = Box(nullptr, 0, 0, 40, 30, clRed);
  Box(root, 5, 5, 10, 10, clLime);
  auto bitmap = Canvas(40, 30);
  GrabControlToBitmap(bitmap.get(), 0, 0, TRect{0, 0, 40, 30}, root);
  HRGN probe = CreateRectRgn(0, 0, 0, 0);
  EXPECT_EQ(GetClipRgn(bitmap->Canvas()->Handle(), probe), 0);
  DeleteObject(probe);
  POINT origin{-1, -1};
  GetWindowOrgEx(bitmap->Canvas()->Handle(), &origin);
  EXPECT_EQ(origin, (POINT{0, 0}));
}

TEST_F(CaptureTreeTest, FormClientAreaInsideItsFramePlacesTheChildren) {
  Record();
  TTestBox* form = Box(nullptr, 100, 50, 200, 150, clRed);
  form->Frame = RECT{8, 31, 8, 8};
  TTestBox* child = Box(form, 0, 0, 40, 20, clLime);
  form->HandleNeeded();
  ASSERT_EQ(ClientOriginOffset(form), (POINT{8, 31}));

  auto image = GrabControlImage(form, TRect{0, 0, 200, 150});
  ASSERT_EQ(gCalls.size(), 2u);
  EXPECT_EQ(gCalls[1], (GrabCall{child, 8, 31, TRect{0, 0, 40, 20}, true}));
  EXPECT_EQ(PixelOf(*image, 8, 31), RGB(0, 255, 0));
  EXPECT_EQ(PixelOf(*image, 47, 50), RGB(0, 255, 0));
  EXPECT_NE(PixelOf(*image, 7, 31), RGB(0, 255, 0));
  EXPECT_NE(PixelOf(*image, 8, 30), RGB(0, 255, 0));
  EXPECT_NE(PixelOf(*image, 48, 51), RGB(0, 255, 0));
}

// A captioned form's style carries WS_BORDER, yet the fallback draws no line for a form: its
// frame is the form grabber's business, and the client paint starts at the corner given.
TEST_F(CaptureTreeTest, FormGetsNoOnePixelLineFromItsBorderStyle) {
  FormsSession forms;
  auto form = std::make_unique<TForm>(nullptr);
  form->SetBorderStyle(bsSingle);
  form->SetBounds(10, 10, 120, 90);
  form->SetColor(clAqua);
  ASSERT_TRUE(GetWindowLong(form->Handle(), GWL_STYLE) & WS_BORDER);
  auto bitmap = Canvas(120, 90);
  TNyxFxWControlGrabber grabber;
  grabber.PaintWindowedControl(bitmap.get(), 0, 0, TRect{0, 0, 120, 90}, form.get());
  EXPECT_EQ(PixelOf(*bitmap, 0, 0), RGB(0, 255, 255));
  EXPECT_EQ(PixelOf(*bitmap, form->ClientWidth() - 1, form->ClientHeight() - 1), RGB(0, 255, 255));
  POINT origin{-1, -1};
  GetWindowOrgEx(bitmap->Canvas()->Handle(), &origin);
  EXPECT_EQ(origin, (POINT{0, 0}));  // the DC's state is back as it was
}

}  // namespace
}  // namespace nyx::test
