// The standard control grabbers on the headless backend: button faces and focus marks, check
// marks with their text, scroll bars from the scroll-bar information, memo and edit text, list
// boxes and bitmap buttons, each compared with the drawing calls of its rectangles or with the
// control's own look on the screen.
#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <memory>

#include "base/NyxClassGeometry.h"
#include "capture/NyxFxGrabClass.h"
#include "platform/gdi/GdiClassic.h"
#include "platform/gdi/GdiText.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/CheckLst.h"
#include "platform/ui/StdCtrls.h"
#include "tests/capture/CaptureTestSupport.h"

namespace nyx::test {
namespace {

// A bitmap button that keeps the draw-item record its drawing was given.
class TRecordingBitBtn : public TBitBtn {
  // The class information that this macro declares is defined below the class. Its parent there is
  // TBitBtn, so a grabber search that starts at this class can go on to TBitBtn and find the
  // bitmap button's grabber, as the last check of its test expects.
  NYX_CLASS(TRecordingBitBtn, TBitBtn)
 public:
  explicit TRecordingBitBtn(TComponent* AOwner) : TBitBtn(AOwner) {}
  // Holds the record of the latest drawing. It is read after Draws has been checked to be 1, so it
  // is then the record that the capture passed in.
  DRAWITEMSTRUCT Seen;
  // Counts screen painting as well as captures, so a test has to set it back to 0 before the
  // capture it wants to count.
  int32_t Draws = 0;

 protected:
  // Copies the record first and then lets TBitBtn draw with it, so the button still looks as it
  // would without the recording.
  void DrawItem(const DRAWITEMSTRUCT& d) override {
    ++Draws;
    Seen = d;
    TBitBtn::DrawItem(d);
  }
};

const TClassInfo& TRecordingBitBtn::StaticClass() {
  static const TClassInfo info = DefineClass<TRecordingBitBtn, TBitBtn>("TRecordingBitBtn");
  return info;
}

// Puts controls on a small form and compares three kinds of picture of the same size: the capture,
// the screen, and a reference made with plain drawing calls. Since the sizes agree, one rectangle
// in control coordinates names the same pixels in each of them.
class GrabClassControlsTest : public CaptureTest {
 protected:
  GrabClassControlsTest() : CaptureTest(ssForms) {}
  void SetUp() override {
    CaptureTest::SetUp();
    InitializeNyxFxGrabClass();
    Form = new TForm(Application);
    // Without a frame the client starts at the form's own corner, so a control at (20, 20) in the
    // form lies at (30, 30) on the screen.
    Form->SetBorderStyle(bsNone);
    Form->SetBounds(10, 10, 300, 200);
    Form->SetColor(clBtnFace);
    // It lies in the lower right corner, clear of the places where the tests put their controls,
    // so its look does not enter a comparison of one control.
    Sink = Make<TButton>(250, 170, 40, 20, "Sink");
  }
  void TearDown() override {
    // One test switches this entry off. Switching it on again here, and not at the end of that
    // test, also covers a test that stops early at a failed assertion.
    SetOptionalEntryEnabled("user32", "GetScrollBarInfo", true);
    CaptureTest::TearDown();
  }

  // The form becomes both owner and parent, so the tests delete no control themselves. An empty
  // caption is not set at all, which leaves the control with the text it has after construction.
  template <typename C>
  C* Make(int32_t x, int32_t y, int32_t w, int32_t h, const std::string& caption = {}) {
    auto* c = new C(Form);
    c->SetBounds(x, y, w, h);
    if (!caption.empty()) c->SetCaption(caption);
    c->SetParent(Form);
    return c;
  }

  // Shown with the focus on the form itself, so that no caret or focus mark shows.
  void ShowOnScreen() {
    Form->Show();
    // Moving the focus before the redraw makes the controls under test paint themselves unfocused.
    // A test that wants a focused control has to set the focus after this method.
    Sink->SetFocus();
    // An empty rectangle and region mean the whole window. RDW_UPDATENOW paints before the call
    // returns, so a screen picture taken right after it is complete without running the message
    // loop.
    RedrawWindow(Form->Handle(), nullptr, HRGN(),
                 RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
  }

  static std::unique_ptr<TNyxFxBitmap> Capture(TControl* c) {
    // The part is given in the control's own coordinates and spans its full size, so pixel (0, 0)
    // of the image is the outer corner of the control, border included.
    return GrabControlImage(c, TRect{0, 0, c->Width(), c->Height()});
  }
  static std::unique_ptr<TNyxFxBitmap> ScreenOf(TWinControl* c) {
    RECT r;
    // The window rectangle includes the border, which makes this picture line up with that of
    // Capture. Something lying over the control on the screen would be in it too.
    GetWindowRect(c->Handle(), &r);
    return GrabScreenImage(r);
  }
  // Counts pixels with a different colour; the mask drops the top byte of each value. Right and
  // bottom are exclusive, so {0, 0, 90, 6} covers rows 0 to 5. The rectangle has to lie inside
  // both images, and an empty one gives 0.
  static int64_t Differing(const TNyxFxBitmap& a, const TNyxFxBitmap& b, const RECT& r) {
    int64_t n = 0;
    for (int32_t y = r.Top; y < r.Bottom; ++y)
      for (int32_t x = r.Left; x < r.Right; ++x)
        if ((a.GetPixel(x, y) & 0xFFFFFF) != (b.GetPixel(x, y) & 0xFFFFFF)) ++n;
    return n;
  }
  static RECT Whole(const TNyxFxBitmap& a) { return RECT{0, 0, a.Width(), a.Height()}; }

  // The picture a drawing call leaves on a background of the given colour.
  template <typename Draw>
  static std::unique_ptr<TNyxFxBitmap> Reference(const TNyxFxBitmap& like, TColor background, Draw draw) {
    auto image = std::make_unique<TNyxFxBitmap>();
    image->SetSize(like.Width(), like.Height());
    const RECT all = Whole(like);
    // The background is filled first because many drawing calls leave pixels untouched, such as
    // those between the strokes of transparent text.
    FillRect(image->DC(), &all, ColorBrush(background));
    draw(image->DC());
    return image;
  }

  // The extent of pixels darker than the face colour inside r: where text ink lies.
  static RECT InkBox(const TNyxFxBitmap& a, const RECT& r, COLORREF background) {
    // The box starts inside out, so the first pixel that is not exactly the background sets its
    // four sides. For r {3, 3, 87, 22} it starts as {87, 22, 3, 3}, and one such pixel at (40, 10)
    // turns it into {40, 10, 41, 11}. With no such pixel it stays inverted, Left greater than
    // Right, which callers can test for.
    RECT box{r.Right, r.Bottom, r.Left, r.Top};
    for (int32_t y = r.Top; y < r.Bottom; ++y)
      for (int32_t x = r.Left; x < r.Right; ++x)
        if (PixelOf(a, x, y) != background) {
          box.Left = std::min(box.Left, x);
          box.Top = std::min(box.Top, y);
          box.Right = std::max(box.Right, x + 1);
          box.Bottom = std::max(box.Bottom, y + 1);
        }
    return box;
  }

  // Text drawn with a control's font at (x, y) on a background, as a reference picture.
  static std::unique_ptr<TNyxFxBitmap> TextAt(const TNyxFxBitmap& like, TColor background, TControl* c,
                                              const std::string& text, RECT r, uint32_t flags) {
    return Reference(like, background, [&](HDC dc) {
      // The font is selected for this drawing and the former one put back afterwards, so the
      // image's device context does not keep a font that belongs to the control.
      const HFONT old = SelectObject(dc, c->Font()->Handle());
      SetTextColor(dc, ColorToRGB(c->Font()->Color()));
      // In transparent mode the text leaves the filled background as it is between the strokes,
      // instead of painting a box in the text background colour.
      SetBkMode(dc, TRANSPARENT);
      DrawText(dc, text, &r, flags);
      SelectObject(dc, old);
    });
  }

  TForm* Form = nullptr;
  TButton* Sink = nullptr;  // takes the focus, away from the control under test
};

TEST_F(GrabClassControlsTest, StartUpRegistersTheSevenGrabbersInTableOrder) {
  const auto* list = FxGrabberList();
  ASSERT_NE(list, nullptr);
  // A wrong count ends the test here, before the loop below indexes seven entries.
  ASSERT_EQ(list->size(), 7u);
  const char* names[] = {"TNyxFxFormGrabber",     "TNyxFxButtonGrabber",    "TNyxFxBitBtnGrabber",
                         "TNyxFxCheckBoxGrabber", "TNyxFxScrollBoxGrabber", "TNyxFxMemoGrabber",
                         "TNyxFxListBoxGrabber"};
  for (size_t i = 0; i < 7; ++i) EXPECT_EQ((*list)[i]->ClassName(), names[i]) << i;
  // These lookups go by control class. An edit shares the grabber of the memo and a check list box
  // that of the list box, while a bitmap button has to find its own grabber and not that of the
  // push button.
  EXPECT_EQ(FindGrabberClass(TEdit::StaticClass())->ClassName(), "TNyxFxMemoGrabber");
  EXPECT_EQ(FindGrabberClass(TBitBtn::StaticClass())->ClassName(), "TNyxFxBitBtnGrabber");
  EXPECT_EQ(FindGrabberClass(TForm::StaticClass())->ClassName(), "TNyxFxFormGrabber");
  EXPECT_EQ(FindGrabberClass(TCheckBox::StaticClass())->ClassName(), "TNyxFxCheckBoxGrabber");
  EXPECT_EQ(FindGrabberClass(TListBox::StaticClass())->ClassName(), "TNyxFxListBoxGrabber");
  EXPECT_EQ(FindGrabberClass(TCheckListBox::StaticClass())->ClassName(), "TNyxFxListBoxGrabber");
  EXPECT_EQ(FindGrabberClass(TMemo::StaticClass())->ClassName(), "TNyxFxMemoGrabber");
  EXPECT_EQ(FindGrabberClass(TButton::StaticClass())->ClassName(), "TNyxFxButtonGrabber");
  EXPECT_EQ(FindGrabberClass(TScrollBox::StaticClass())->ClassName(), "TNyxFxScrollBoxGrabber");
}

TEST_F(GrabClassControlsTest, PushButtonShowsFaceAndTextOnceAsOnScreen) {
  auto* button = Make<TButton>(20, 20, 90, 25, "Apply");
  Make<TButton>(20, 60, 90, 25, "Other");
  ShowOnScreen();
  auto capture = Capture(button);
  auto screen = ScreenOf(button);
  EXPECT_EQ(Differing(*capture, *screen, Whole(*capture)), 0);
  // The face alone (no text) differs from the capture only where the caption's ink lies.
  auto face = Reference(*capture, clBtnFace, [&](HDC dc) {
    RECT r = Whole(*capture);
    // DFCS_ADJUSTRECT makes the call shrink the rectangle it is given to the inner area of the
    // button, which is why it gets a local copy.
    DrawFrameControl(dc, &r, DFC_BUTTON, DFCS_BUTTONPUSH | DFCS_ADJUSTRECT);
  });
  // A capture that showed the bare face would match this reference, so a minimum number of
  // differing pixels proves that the caption was drawn.
  EXPECT_GT(Differing(*capture, *face, Whole(*capture)), 20);
  // The search stays three pixels inside the button so that its edges do not count as ink. The
  // button is 90 wide, so a centred caption has its middle near 45; two pixels are allowed for
  // rounding and for the shape of the letters.
  const RECT ink = InkBox(*capture, RECT{3, 3, 87, 22}, GetSysColor(COLOR_BTNFACE));
  EXPECT_NEAR((ink.Left + ink.Right) / 2, 45, 2);
}

TEST_F(GrabClassControlsTest, DisabledButtonHasTheInactiveFaceAndNoOutline) {
  auto* button = Make<TButton>(20, 20, 90, 25, "Off");
  button->SetEnabled(false);
  // The form has not been shown yet, so this capture cannot depend on what is on the screen.
  auto capture = Capture(button);
  auto face = Reference(*capture, clBtnFace, [&](HDC dc) {
    RECT r = Whole(*capture);
    DrawFrameControl(dc, &r, DFC_BUTTON, DFCS_BUTTONPUSH | DFCS_ADJUSTRECT | DFCS_INACTIVE);
  });
  // Outside the caption the capture is the inactive face, edge pixels included.
  EXPECT_EQ(Differing(*capture, *face, RECT{0, 0, 90, 6}), 0);
  // Rows 0 to 5 and 19 to 24 are compared; the rows between them may hold the caption, which the
  // reference does not have.
  EXPECT_EQ(Differing(*capture, *face, RECT{0, 19, 90, 25}), 0);
  // The outline of a default or focused button would put the window frame colour in this corner.
  EXPECT_NE(PixelOf(*capture, 0, 0), GetSysColor(COLOR_WINDOWFRAME));
  // The embossed grey caption too is what the button shows on screen.
  ShowOnScreen();
  auto again = Capture(button);
  EXPECT_EQ(Differing(*again, *ScreenOf(button), Whole(*again)), 0);
}

TEST_F(GrabClassControlsTest, DefaultButtonHasTheOutlineButNoFocusRectangle) {
  auto* button = Make<TButton>(20, 20, 90, 25, "OK");
  button->SetDefault(true);
  auto capture = Capture(button);
  // The outline takes the outermost pixel line, rows 0 and 24 of a button 25 high. The assertions
  // stop at the first wrong column and print it.
  for (int32_t x = 0; x < 90; ++x) {
    ASSERT_EQ(PixelOf(*capture, x, 0), GetSysColor(COLOR_WINDOWFRAME)) << x;
    ASSERT_EQ(PixelOf(*capture, x, 24), GetSysColor(COLOR_WINDOWFRAME)) << x;
  }
  auto face = Reference(*capture, clBtnFace, [&](HDC dc) {
    // The outline takes one pixel on each side, so the face is drawn one pixel smaller all round:
    // {0, 0, 90, 25} becomes {1, 1, 89, 24}.
    RECT r{1, 1, 89, 24};
    DrawFrameControl(dc, &r, DFC_BUTTON, DFCS_BUTTONPUSH | DFCS_ADJUSTRECT);
  });
  // Along the focus rectangle's place (inset 4) the face shows unchanged.
  EXPECT_EQ(Differing(*capture, *face, RECT{4, 4, 86, 5}), 0);
  EXPECT_EQ(Differing(*capture, *face, RECT{4, 4, 5, 21}), 0);
}

TEST_F(GrabClassControlsTest, FocusedButtonHasTheOutlineAndTheFocusRectangleInsetByFour) {
  auto* button = Make<TButton>(20, 20, 90, 25, "Go");
  ShowOnScreen();
  button->SetFocus();
  ASSERT_TRUE(button->Focused());
  // The focus has just moved from Sink to the button, so the form is painted again before its
  // screen picture is compared with the capture.
  RedrawWindow(Form->Handle(), nullptr, HRGN(), RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
  auto capture = Capture(button);
  EXPECT_EQ(Differing(*capture, *ScreenOf(button), Whole(*capture)), 0);
  EXPECT_EQ(PixelOf(*capture, 0, 0), GetSysColor(COLOR_WINDOWFRAME));
  EXPECT_EQ(PixelOf(*capture, 89, 24), GetSysColor(COLOR_WINDOWFRAME));
  auto expected = Reference(*capture, clBtnFace, [&](HDC dc) {
    RECT r{1, 1, 89, 24};
    DrawFrameControl(dc, &r, DFC_BUTTON, DFCS_BUTTONPUSH | DFCS_ADJUSTRECT);
    // The colours are set before the focus rectangle is drawn so that its dots come out as they do
    // in the capture.
    SetTextColor(dc, GetSysColor(COLOR_WINDOWFRAME));
    SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
    const RECT f{4, 4, 86, 21};
    DrawFocusRect(dc, &f);
  });
  // Rows 1 to 6 and columns 1 to 7 hold the face's edge and the top and left focus lines at inset
  // 4, but stay clear of the caption, which the reference lacks.
  EXPECT_EQ(Differing(*capture, *expected, RECT{1, 1, 89, 7}), 0);
  EXPECT_EQ(Differing(*capture, *expected, RECT{1, 1, 8, 24}), 0);
  EXPECT_NE(PixelOf(*capture, 4, 4), PixelOf(*capture, 5, 4));  // the dotted frame
}

TEST_F(GrabClassControlsTest, CheckBoxMarksFollowTheState) {
  // Each case pairs a state with the flags that DrawFrameControl needs for the same mark. The
  // grayed state is drawn as a checked three-state button, and a disabled box adds the inactive
  // flag.
  struct Case {
    TCheckBoxState State;
    bool Enabled;
    uint32_t Mark;
  } cases[] = {{cbUnchecked, true, DFCS_BUTTONCHECK},
               {cbChecked, true, DFCS_BUTTONCHECK | DFCS_CHECKED},
               {cbGrayed, true, DFCS_BUTTON3STATE | DFCS_CHECKED},
               {cbChecked, false, DFCS_BUTTONCHECK | DFCS_CHECKED | DFCS_INACTIVE}};
  auto* box = Make<TCheckBox>(20, 20, 120, 21, "Check");
  box->SetAllowGrayed(true);
  for (const Case& c : cases) {
    box->SetState(c.State);
    box->SetEnabled(c.Enabled);
    auto capture = Capture(box);
    auto mark = Reference(*capture, clBtnFace, [&](HDC dc) {
      RECT r{0, 4, 13, 17};  // centred vertically: (21 - 13) / 2
      DrawFrameControl(dc, &r, DFC_BUTTON, c.Mark);
    });
    // Columns 0 to 15 hold the 13 pixel mark and some background. The text starts at column 18 and
    // so stays out of the comparison.
    EXPECT_EQ(Differing(*capture, *mark, RECT{0, 0, 16, 21}), 0) << static_cast<int>(c.State) << c.Enabled;
  }
}

TEST_F(GrabClassControlsTest, CheckBoxTextStartsEighteenPixelsRightOfTheBox) {
  auto* box = Make<TCheckBox>(20, 20, 120, 21, "Hello");
  auto capture = Capture(box);
  TRect t{0, 0, 120, 21};
  // The capture's own device context is borrowed for measuring. DT_CALCRECT computes the size
  // without drawing, so the picture compared below stays as captured. The control's font has to be
  // selected first, or the size would be that of another font.
  HDC probe = capture->DC();
  const HFONT old = SelectObject(probe, box->Font()->Handle());
  DrawText(probe, "Hello", &t, DT_SINGLELINE | DT_CALCRECT);
  SelectObject(probe, old);
  // The text is centred in the height of 21 and then moved up by one pixel. A text 13 high gives
  // (21 - 13) / 2 - 1 = 3, so it takes rows 3 to 15.
  const int32_t top = (21 - RectHeight(t)) / 2 - 1;
  auto text = TextAt(*capture, clBtnFace, box, "Hello", RECT{18, top, 18 + RectWidth(t), top + RectHeight(t)},
                     DT_SINGLELINE);
  EXPECT_EQ(Differing(*capture, *text, RECT{16, 0, 120, 21}), 0);
  const RECT ink = InkBox(*capture, RECT{16, 0, 120, 21}, GetSysColor(COLOR_BTNFACE));
  // The text is placed at 18, but its first letter may leave a blank column on its left, so the
  // ink may begin at 18 or 19.
  EXPECT_GE(ink.Left, 18);
  EXPECT_LE(ink.Left, 19);
}

TEST_F(GrabClassControlsTest, FocusedCheckBoxFramesItsText) {
  auto* box = Make<TCheckBox>(20, 20, 120, 21, "Hello");
  ShowOnScreen();
  ASSERT_FALSE(box->Focused());
  auto before = Capture(box);
  box->SetFocus();
  ASSERT_TRUE(box->Focused());
  auto focused = Capture(box);
  // The ink is measured on the unfocused picture, where the dotted frame cannot be taken for part
  // of the text.
  const RECT ink = InkBox(*before, RECT{16, 0, 120, 21}, GetSysColor(COLOR_BTNFACE));
  // The dotted frame lies around the text, one pixel out and open to nothing inside the box.
  EXPECT_EQ(Differing(*before, *focused, RECT{0, 0, 16, 21}), 0);
  // This strip and the next lie just outside the ink, above and below it. They are plain
  // background before the focus comes, so a change there is the frame.
  EXPECT_GT(Differing(*before, *focused, RECT{16, 0, 120, ink.Top}), 0);
  EXPECT_GT(Differing(*before, *focused, RECT{16, ink.Bottom, 120, 21}), 0);
}

TEST_F(GrabClassControlsTest, ScrollBoxWithoutBarsIsCapturedLikeAnyWindowedControl) {
  auto* box = Make<TScrollBox>(10, 10, 120, 80);
  box->SetColor(clYellow);
  auto* inner = new TTestBox(Form);
  // The child ends at (25, 25), well within the 120 by 80 box, so there is nothing to scroll and
  // no bar appears.
  inner->SetBounds(5, 5, 20, 20);
  inner->SetColor(clRed);
  inner->SetParent(box);
  auto capture = Capture(box);

  TBitmap plain;
  plain.SetPixelFormat(pfDevice);
  plain.SetSize(120, 80);
  // The expected picture is built by hand: the general grabber paints the box itself, and then the
  // child is drawn over it.
  TNyxFxWControlGrabber fallback;
  fallback.PaintWindowedControl(&plain, 0, 0, TRect{0, 0, 120, 80}, box);
  // A child's position counts from the client area while the capture starts at the box's outer
  // corner, so the offset between the two is added.
  const POINT o = ClientOriginOffset(box);
  GrabControlToBitmap(&plain, o.X + 5, o.Y + 5, TRect{0, 0, 20, 20}, inner);
  TNyxFxBitmap expected;
  expected.Assign(&plain);
  EXPECT_EQ(Differing(*capture, expected, Whole(*capture)), 0);
  EXPECT_EQ(PixelOf(*capture, o.X + 5, o.Y + 5), RGB(255, 0, 0));
  EXPECT_EQ(PixelOf(*capture, 60, 40), RGB(255, 255, 0));
}

TEST_F(GrabClassControlsTest, ScrollBoxWithBothBarsDrawsArrowsThumbsAndTheCorner) {
  auto* box = Make<TScrollBox>(10, 10, 120, 80);
  box->SetColor(clYellow);
  auto* inner = new TTestBox(Form);
  // At 300 by 300 the child is larger than the box in both directions, which calls for both bars.
  // The assertions on the window style below make sure of that before their parts are looked for.
  inner->SetBounds(5, 5, 300, 300);
  inner->SetColor(clRed);
  inner->SetParent(box);
  ShowOnScreen();
  box->UpdateScrollBars();
  const auto style = static_cast<uint32_t>(GetWindowLong(box->Handle(), GWL_STYLE));
  ASSERT_TRUE(style & WS_HSCROLL);
  ASSERT_TRUE(style & WS_VSCROLL);
  RedrawWindow(Form->Handle(), nullptr, HRGN(),
               RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
  auto capture = Capture(box);
  const int32_t s = GetSystemMetrics(SM_CXVSCROLL);
  const int32_t h = GetSystemMetrics(SM_CYHSCROLL);
  // Tests the middle of the square where the bars meet, with 2 for the border. If both bars were
  // 16 thick the pixel would be (110, 70), in a corner that spans columns 102 to 117 and rows 62
  // to 77.
  EXPECT_EQ(PixelOf(*capture, 120 - 2 - s / 2, 80 - 2 - h / 2), GetSysColor(COLOR_BTNFACE));
  // The arrows are the scroll frame controls at the bar's ends.
  SCROLLBARINFO v;
  ASSERT_TRUE(GetScrollBarInfoSafe(box->Handle(), OBJID_VSCROLL, v));
  // The bar's rectangle is in screen coordinates. ScreenToClient turns its corner into client
  // coordinates of the box, and adding the border of 2 gives coordinates in the capture.
  POINT a{v.rcScrollBar.Left, v.rcScrollBar.Top};
  ScreenToClient(box->Handle(), &a);
  const RECT up{a.X + 2, a.Y + 2, a.X + 2 + s, a.Y + 2 + s};
  auto arrow = Reference(*capture, clWhite, [&](HDC dc) {
    RECT r = up;
    DrawFrameControl(dc, &r, DFC_SCROLL, DFCS_SCROLLUP);
  });
  EXPECT_EQ(Differing(*capture, *arrow, up), 0);
  // An empty thumb rectangle would compare no pixels and let the check below pass without a thumb.
  ASSERT_LT(v.xyThumbTop, v.xyThumbBottom);
  // The thumb's top and bottom are measured from the start of the bar, not from the screen or the
  // client.
  const RECT thumb{a.X + 2, a.Y + 2 + v.xyThumbTop, a.X + 2 + s, a.Y + 2 + v.xyThumbBottom};
  auto face = Reference(*capture, clWhite, [&](HDC dc) {
    RECT r = thumb;
    DrawFrameControl(dc, &r, DFC_BUTTON, DFCS_BUTTONPUSH);
  });
  EXPECT_EQ(Differing(*capture, *face, thumb), 0);
  // Between the thumb and the down arrow lies the checker track of white and button face.
  const int32_t trackY = (thumb.Bottom + (a.Y + 2 + (v.rcScrollBar.Bottom - v.rcScrollBar.Top) - s)) / 2;
  const COLORREF t0 = PixelOf(*capture, thumb.Left + 5, trackY);
  const COLORREF t1 = PixelOf(*capture, thumb.Left + 6, trackY);
  // Two neighbours in a checker have different colours. Which of them is white depends on where
  // the pattern starts, so either one may be.
  EXPECT_NE(t0, t1);
  EXPECT_TRUE(t0 == RGB(255, 255, 255) || t1 == RGB(255, 255, 255));
}

TEST_F(GrabClassControlsTest, WithoutTheScrollBarEntryTheBarsHaveNoPlace) {
  auto* memo = Make<TMemo>(10, 10, 120, 60);
  std::string text;
  // Twenty lines do not fit in a memo 60 high, so it needs a vertical bar.
  for (int i = 0; i < 20; ++i) text += "line\r\n";
  memo->SetText(text);
  // The window is created without being shown, since the style is read from its handle.
  memo->HandleNeeded();
  ASSERT_TRUE(static_cast<uint32_t>(GetWindowLong(memo->Handle(), GWL_STYLE)) & WS_VSCROLL);
  const int32_t s = GetSystemMetrics(SM_CXVSCROLL);
  // The place of the vertical bar inside the two pixel border: its last s columns, and rows 2 to
  // 57.
  const RECT bar{120 - 2 - s, 2, 118, 58};
  const auto faceIn = [&](const TNyxFxBitmap& image) {
    int64_t n = 0;
    for (int32_t y = bar.Top; y < bar.Bottom; ++y)
      for (int32_t x = bar.Left; x < bar.Right; ++x) n += PixelOf(image, x, y) == GetSysColor(COLOR_BTNFACE);
    return n;
  };
  auto withBars = Capture(memo);
  EXPECT_GT(faceIn(*withBars), 100);

  SetOptionalEntryEnabled("user32", "GetScrollBarInfo", false);
  // The grabbers are shut down and started again after the entry has been switched off, so that
  // their start-up runs without it.
  FinalizeNyxFxGrabClass();
  InitializeNyxFxGrabClass();
  SCROLLBARINFO info;
  EXPECT_FALSE(GetScrollBarInfoSafe(memo->Handle(), OBJID_VSCROLL, info));
  // The failed call still fills in the record and marks the bar as invisible, so code that looks
  // only at the state draws no bar.
  EXPECT_EQ(info.rgstate[0], STATE_SYSTEM_INVISIBLE);
  auto without = Capture(memo);
  // The bar's arrows and thumb were the source of the button face colour here, so a count of 0
  // means that no part of the bar was drawn.
  EXPECT_EQ(faceIn(*without), 0);
  // The client and its text are captured as before.
  EXPECT_EQ(Differing(*withBars, *without, RECT{0, 0, bar.Left, 60}), 0);
}

TEST_F(GrabClassControlsTest, MemoTextStartsTopLeftUnwrappedAndLinesUpWithTheScreenRows) {
  auto* memo = Make<TMemo>(10, 10, 100, 60);
  memo->SetText("First line that is far too long for the memo\r\nSecond");
  ShowOnScreen();
  auto capture = Capture(memo);
  auto screen = ScreenOf(memo);
  const COLORREF window = GetSysColor(COLOR_WINDOW);
  const RECT client{2, 2, 98, 58};
  const RECT got = InkBox(*capture, client, window);
  const RECT shown = InkBox(*screen, client, window);
  // Equal top and bottom over two lines mean that the first row and the line spacing agree with
  // what the memo shows.
  EXPECT_EQ(got.Top, shown.Top);
  EXPECT_EQ(got.Bottom, shown.Bottom);
  EXPECT_EQ(got.Right, shown.Right);  // the long line runs on to the client's edge
  const auto margins = static_cast<uintptr_t>(memo->Perform(EM_GETMARGINS));
  // The low word of EM_GETMARGINS is the left margin, counted from the client's edge. A margin of
  // 1 gives 2 + 1 = 3 in capture coordinates.
  const int32_t left = 2 + static_cast<int16_t>(LoWord(margins));
  // Flags of 0 make DrawText break at the line ends of the text but not between words, and cut the
  // long line off at the right side of the rectangle.
  auto expected = TextAt(*capture, clWindow, memo, memo->Text(), RECT{left, 2, 98, 58}, 0);
  EXPECT_EQ(Differing(*capture, *expected, client), 0);
}

TEST_F(GrabClassControlsTest, EditTextLinesUpWithTheCentredLineTheEditShows) {
  auto* edit = Make<TEdit>(10, 10, 100, 24);
  edit->SetText("Edit me");
  ShowOnScreen();
  auto capture = Capture(edit);
  auto screen = ScreenOf(edit);
  const COLORREF window = GetSysColor(COLOR_WINDOW);
  const RECT client{2, 2, 98, 22};
  const RECT got = InkBox(*capture, client, window);
  const RECT shown = InkBox(*screen, client, window);
  // Without ink the box stays inverted and this fails, so an empty capture cannot pass the
  // comparisons that follow.
  ASSERT_LT(got.Left, got.Right);
  EXPECT_EQ(got.Top, shown.Top);
  EXPECT_EQ(got.Bottom, shown.Bottom);
  EXPECT_EQ(RectWidth(got), RectWidth(shown));  // drawn once, the same text
}

// Check boxes, edits and memos are captured exactly as the screen shows them, text included,
// unfocused and focused (the selection and the caret of an edit, the focus frame of a box), at
// even and odd places in the form.
TEST_F(GrabClassControlsTest, CheckBoxEditAndMemoMatchTheScreenPixelForPixel) {
  // The dotted and checkered patterns repeat every two pixels, so one that starts at the wrong
  // place can match at an even position and fail at an odd one.
  auto* check = Make<TCheckBox>(11, 9, 100, 17, "Check");
  check->SetState(cbChecked);
  auto* grayed = Make<TCheckBox>(10, 28, 100, 17, "Grayed");
  grayed->SetState(cbGrayed);
  auto* edit = Make<TEdit>(11, 47, 100, 21, "Edit");
  auto* memo = Make<TMemo>(10, 73, 100, 50, "Memo\r\ntext");
  auto* disabled = Make<TEdit>(120, 10, 100, 21, "Disabled");
  disabled->SetEnabled(false);
  ShowOnScreen();
  const std::initializer_list<TWinControl*> all{check, grayed, edit, memo, disabled};
  for (TWinControl* c : all) {
    auto capture = Capture(c);
    EXPECT_EQ(Differing(*capture, *ScreenOf(c), Whole(*capture)), 0) << c->ClassName() << " " << c->Text();
  }
  for (TWinControl* c :
       {static_cast<TWinControl*>(check), static_cast<TWinControl*>(edit), static_cast<TWinControl*>(memo)}) {
    c->SetFocus();
    // Lets the painting caused by the change of focus reach the screen before it is compared.
    Application->ProcessMessages();
    ASSERT_TRUE(c->Focused());
    auto capture = Capture(c);
    EXPECT_EQ(Differing(*capture, *ScreenOf(c), Whole(*capture)), 0) << "focused " << c->ClassName();
  }
  // And within the capture of the form around them.
  auto form = Capture(Form);
  RECT r;
  GetWindowRect(Form->Handle(), &r);
  // The memo still has the focus from the last round, so its focused look is part of both pictures
  // of the form.
  EXPECT_EQ(Differing(*form, *GrabScreenImage(r), Whole(*form)), 0);
}

TEST_F(GrabClassControlsTest, ListBoxCaptureMatchesTheScreen) {
  auto* list = Make<TListBox>(10, 10, 100, 60);
  // The items are added before the form is shown, so the screen picture and the capture both start
  // from the full list.
  for (const char* s : {"Alpha", "Beta", "Gamma", "Delta", "Epsilon", "Zeta"}) list->Items()->Add(s);
  ShowOnScreen();
  auto capture = Capture(list);
  auto screen = ScreenOf(list);
  EXPECT_EQ(Differing(*capture, *screen, Whole(*capture)), 0);
}

TEST_F(GrabClassControlsTest, BitmapButtonIsCapturedAsItsOwnDrawingShowsIt) {
  auto* button = Make<TRecordingBitBtn>(20, 20, 80, 26);
  button->SetKind(bkOK);
  ShowOnScreen();
  ASSERT_FALSE(button->Focused());
  // Showing the button may already have drawn it, so the count starts again just before the
  // capture.
  button->Draws = 0;
  auto capture = Capture(button);
  EXPECT_EQ(button->Draws, 1);
  // The fields checked here are zero apart from the device context, so the button's drawing gets
  // no window and no state from the record during a capture.
  EXPECT_EQ(button->Seen.CtlType, 0u);
  EXPECT_EQ(button->Seen.itemAction, 0u);
  EXPECT_EQ(button->Seen.itemState, 0u);  // neither pressed nor focused nor default
  EXPECT_FALSE(button->Seen.hwndItem);
  EXPECT_TRUE(button->Seen.hDC);
  // Unfocused and not the default button, it shows on screen what its drawing drew here.
  EXPECT_EQ(Differing(*capture, *ScreenOf(button), Whole(*capture)), 0);
  EXPECT_EQ(FindGrabberClass(TRecordingBitBtn::StaticClass())->ClassName(), "TNyxFxBitBtnGrabber");
}

}  // namespace
}  // namespace nyx::test
