// The form grabber on the headless backend: frames of every border style in the classic and the
// themed look checked against the screen and against the drawing calls of their rectangles, the
// client at the client origin, and forms that paint their own frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

#include "base/NyxClassGeometry.h"
#include "capture/NyxFxGrabClass.h"
#include "platform/gdi/GdiClassic.h"
#include "platform/gdi/GdiTheme.h"
#include "tests/capture/CaptureTestSupport.h"

namespace nyx::test {
namespace {

// A form whose frame request answer and erase count the test sets and reads.
class TOwnFrameForm : public TForm {
  NYX_CLASS(TOwnFrameForm, TForm)
 public:
  explicit TOwnFrameForm(TComponent* AOwner) : TForm(AOwner) {}
  // With 0 the form declines the frame request and the grabber draws the frame; with another value
  // the form paints its own frame and says so in the result.
  LRESULT Answer = 0;
  // Starts at a point that differs in both coordinates from the (-2, -3) expected in the test, so
  // a request that was not sent shows up as a failure.
  POINT AskedAt{-1, -1};
  int32_t Erases = 0;
  void WndProc(TMessage& m) override {
    // The request is answered here and does not reach TForm. Its first parameter packs the place
    // of the form's corner in the target picture, its second carries the device context to paint
    // on.
    if (m.Msg == CM_FXGRABFRAME) {
      AskedAt = UnpackGrabPoint(m.WParam);
      if (Answer != 0) {
        const HDC dc(static_cast<uint32_t>(m.LParam));
        // The rectangle has the size of the whole form and may begin at negative coordinates when
        // just a part is captured; what falls outside the picture is cut off.
        const RECT r{AskedAt.X, AskedAt.Y, AskedAt.X + Width(), AskedAt.Y + Height()};
        FillRect(dc, &r, ColorBrush(clLime));
      }
      m.Result = Answer;
      return;
    }
    // The erase is counted and then passed on, so the background is still painted as usual.
    if (m.Msg == WM_ERASEBKGND) ++Erases;
    TForm::WndProc(m);
  }
};

// Naming TForm as the parent lets a grabber search that starts at this class go on to the form's
// own entry.
const TClassInfo& TOwnFrameForm::StaticClass() {
  static const TClassInfo info = DefineClass<TOwnFrameForm, TForm>("TOwnFrameForm");
  return info;
}

// A sizeable form with a wide frame of its own: the client starts at (8, 31).
class TWideFrameForm : public TForm {
  NYX_CLASS(TWideFrameForm, TForm)
 public:
  explicit TWideFrameForm(TComponent* AOwner) : TForm(AOwner) {}
  void WndProc(TMessage& m) override {
    // On entry the rectangle is the window's, on return it is the client's. For a window from (30,
    // 40) to (250, 160) it becomes (38, 71) to (242, 152), so the client starts at (8, 31). TForm
    // is not called, since it would take its own frame off as well.
    if (m.Msg == WM_NCCALCSIZE) {
      // The rectangle is the first member of the structure, so the same access also works when the
      // message carries a plain RECT.
      RECT& r = reinterpret_cast<NCCALCSIZE_PARAMS*>(m.LParam)->rgrc[0];
      r = RECT{r.Left + 8, r.Top + 31, r.Right - 8, r.Bottom - 8};
      m.Result = 0;
      return;
    }
    TForm::WndProc(m);
  }
};

const TClassInfo& TWideFrameForm::StaticClass() {
  static const TClassInfo info = DefineClass<TWideFrameForm, TForm>("TWideFrameForm");
  return info;
}

// Compares captures of forms with the screen and with references drawn by single calls. The
// expected places of the caption buttons are worked out from the client offset and the system
// metrics, not read from the grabber.
class GrabClassFormTest : public CaptureTest {
 protected:
  GrabClassFormTest() : CaptureTest(ssForms) {}
  void SetUp() override {
    CaptureTest::SetUp();
    InitializeNyxFxGrabClass();
    // The tests start in the classic look; those that want the themed one switch it on themselves.
    SetThemeServicesAvailable(false);
  }
  void TearDown() override {
    // Both switches outlast the form and the test, so they are set back here, which also happens
    // when a test stops at a failed assertion.
    SetThemeServicesAvailable(true);
    SetOptionalEntryEnabled("uxtheme.dll", "IsThemeActive", true);
    CaptureTest::TearDown();
  }

  // The form is owned by Application and is not shown. Tests that compare with the screen call
  // ShowOnScreen, while the others capture it as it is.
  template <typename F = TForm>
  F* MakeForm(TFormBorderStyle style, TBorderIcons icons, int32_t w = 220, int32_t h = 120) {
    auto* form = new F(Application);
    form->SetBorderStyle(style);
    form->SetBorderIcons(icons);
    form->SetBounds(30, 40, w, h);
    form->SetCaption("Frame");
    // A client colour of its own lets single pixels tell the client from the frame.
    form->SetColor(clTeal);
    return form;
  }

  static void ShowOnScreen(TCustomForm* form) {
    form->Show();
    // RDW_FRAME is needed here because the border and the caption belong to the picture, and a
    // plain invalidation would repaint the client alone.
    RedrawWindow(form->Handle(), nullptr, HRGN(),
                 RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
  }

  static std::unique_ptr<TNyxFxBitmap> Capture(TControl* c) {
    return GrabControlImage(c, TRect{0, 0, c->Width(), c->Height()});
  }

  static std::unique_ptr<TNyxFxBitmap> ScreenOf(TWinControl* c) {
    RECT r;
    GetWindowRect(c->Handle(), &r);
    return GrabScreenImage(r);
  }

  // Pixels whose colour differs inside r (image coordinates) of two equally sized images.
  static int64_t Differing(const TNyxFxBitmap& a, const TNyxFxBitmap& b, const RECT& r) {
    int64_t n = 0;
    for (int32_t y = r.Top; y < r.Bottom; ++y)
      for (int32_t x = r.Left; x < r.Right; ++x)
        if ((a.GetPixel(x, y) & 0xFFFFFF) != (b.GetPixel(x, y) & 0xFFFFFF)) ++n;
    return n;
  }

  // The picture that one drawing call leaves in a rectangle of a button-face background.
  template <typename Draw>
  static std::unique_ptr<TNyxFxBitmap> Reference(int32_t w, int32_t h, Draw draw) {
    auto image = std::make_unique<TNyxFxBitmap>();
    image->SetSize(w, h);
    const RECT all{0, 0, w, h};
    // The background shows through wherever the drawing call leaves pixels untouched, so a check
    // passes there just when the capture has the button face as well.
    FillRect(image->DC(), &all, GetSysColorBrush(COLOR_BTNFACE));
    draw(image->DC());
    return image;
  }

  // True when the part r of the capture shows exactly what the drawing call draws there.
  template <typename Draw>
  static bool ShowsExactly(const TNyxFxBitmap& capture, const RECT& r, Draw draw) {
    // The reference has the full size of the capture, so the drawing call uses the same
    // coordinates. What it draws outside r is ignored.
    auto ref = Reference(capture.Width(), capture.Height(), draw);
    return Differing(capture, *ref, r) == 0;
  }

  // Works out the classic close button. The client's X offset serves as the border width at the
  // left, top and right, and the caption ends one pixel above the client. With an offset of (4,
  // 23), a width of 220 and a button size of 18 the caption is {4, 4, 216, 22} and the button
  // {198, 6, 214, 20}.
  static RECT CloseRect(TCustomForm* form) {
    const POINT o = ClientOriginOffset(form);
    const int32_t w = GetSystemMetrics(SM_CXSIZE);
    const RECT c{o.X, o.X, form->Width() - o.X, o.Y - 1};
    return RECT{c.Right - w, c.Top + 2, c.Right - 2, c.Bottom - 2};
  }

  // The themed button is inset by two pixels on all four sides. With the same numbers as above
  // {198, 4, 216, 22} becomes {200, 6, 214, 20}, two pixels narrower than the classic one.
  static RECT ThemedClose(TCustomForm* form) {
    const POINT o = ClientOriginOffset(form);
    const int32_t w = GetSystemMetrics(SM_CXSIZE);
    RECT k{form->Width() - o.X - w, o.X, form->Width() - o.X, o.Y - 1};
    InflateRect(&k, -2, -2);
    return k;
  }

  // Takes the rectangle by value, so the caller's stays in place. A negative dx moves it left,
  // towards the next caption button.
  static RECT Shifted(RECT r, int32_t dx) {
    OffsetRect(&r, dx, 0);
    return r;
  }

  static void UseThemes(bool on) { SetThemeServicesAvailable(on); }
};

TEST_F(GrabClassFormTest, SizeableFormClientStartsAt8x31AndHoldsItsChildThere) {
  auto* form = MakeForm<TWideFrameForm>(bsSizeable, {biSystemMenu, biMinimize, biMaximize});
  Box(form, 0, 0, 10, 10, clRed);
  const POINT o = ClientOriginOffset(form);
  ASSERT_EQ(o.X, 8);
  ASSERT_EQ(o.Y, 31);
  auto image = Capture(form);
  // The child covers columns 8 to 17 and rows 31 to 40. Its first and last pixel are checked, then
  // the neighbours to the left and above, and then the client just past its corner.
  EXPECT_EQ(PixelOf(*image, 8, 31), RGB(255, 0, 0));
  EXPECT_EQ(PixelOf(*image, 17, 40), RGB(255, 0, 0));
  EXPECT_NE(PixelOf(*image, 7, 31), RGB(255, 0, 0));
  EXPECT_NE(PixelOf(*image, 8, 30), RGB(255, 0, 0));
  EXPECT_EQ(PixelOf(*image, 18, 41), ColorToRGB(clTeal));
}

TEST_F(GrabClassFormTest, BorderlessFormIsAllClient) {
  TForm* form = MakeForm(bsNone, {biSystemMenu});
  EXPECT_EQ(ClientOriginOffset(form).X, 0);
  EXPECT_EQ(ClientOriginOffset(form).Y, 0);
  for (bool themed : {false, true}) {
    UseThemes(themed);
    auto image = Capture(form);
    // Counts pixels that are not the form's colour over the whole picture, so a single frame pixel
    // in either look makes the test fail.
    int64_t other = 0;
    for (int32_t y = 0; y < image->Height(); ++y)
      for (int32_t x = 0; x < image->Width(); ++x) other += PixelOf(*image, x, y) != ColorToRGB(clTeal);
    EXPECT_EQ(other, 0) << themed;
  }
}

TEST_F(GrabClassFormTest, CaptureOfEveryBorderStyleMatchesTheScreenInBothLooks) {
  for (bool themed : {false, true}) {
    UseThemes(themed);
    for (TFormBorderStyle style : {bsNone, bsSingle, bsSizeable, bsDialog, bsToolWindow, bsSizeToolWin}) {
      TForm* form = MakeForm(style, {biSystemMenu, biMinimize, biMaximize});
      ShowOnScreen(form);
      auto capture = Capture(form);
      auto screen = ScreenOf(form);
      ASSERT_EQ(capture->Width(), screen->Width());
      // The caption text is antialiased: a few of its pixels may differ, nothing else.
      const POINT o = ClientOriginOffset(form);
      // From the client's first row down the picture must agree exactly. Besides the client this
      // takes in the side and bottom borders.
      const RECT frameOutsideCaption{0, o.Y, form->Width(), form->Height()};
      EXPECT_EQ(Differing(*capture, *screen, frameOutsideCaption), 0)
          << "themed " << themed << " style " << static_cast<int>(style);
      // The rows above the client, which hold the caption. A borderless form has an offset of 0,
      // so the rectangle is empty and the count is 0.
      const RECT caption{0, 0, form->Width(), o.Y};
      EXPECT_LE(Differing(*capture, *screen, caption), 40)
          << "themed " << themed << " style " << static_cast<int>(style);
      // The forms are made at the same place, so the old one is removed before the next is shown
      // and its screen picture taken.
      delete form;
    }
  }
}

TEST_F(GrabClassFormTest, ClassicAndThemedFramesDifferButNotTheirClients) {
  TForm* form = MakeForm(bsSizeable, {biSystemMenu, biMinimize, biMaximize});
  auto classic = Capture(form);
  UseThemes(true);
  // Without this check a themed look that failed to switch on would be noticed only as two similar
  // pictures.
  ASSERT_TRUE(FxThemesInUse());
  auto themed = Capture(form);
  const POINT o = ClientOriginOffset(form);
  EXPECT_GT(Differing(*classic, *themed, RECT{0, 0, form->Width(), o.Y}), 500);
  // The X offset stands for the width of the right and the bottom border too, which leaves the
  // client area alone in the rectangle.
  EXPECT_EQ(Differing(*classic, *themed, RECT{o.X, o.Y, form->Width() - o.X, form->Height() - o.X}), 0);
}

TEST_F(GrabClassFormTest, WithoutTheActiveEntryThemesAreNotInUse) {
  UseThemes(true);
  EXPECT_TRUE(FxThemesInUse());
  // The themes stay switched on and just the function that reports them is withdrawn. The frame
  // then has to fall back to the classic drawing, which the close button shows.
  SetOptionalEntryEnabled("uxtheme.dll", "IsThemeActive", false);
  EXPECT_FALSE(FxThemesInUse());
  TForm* form = MakeForm(bsSingle, {biSystemMenu});
  auto capture = Capture(form);
  const RECT k = CloseRect(form);
  EXPECT_TRUE(ShowsExactly(*capture, k, [&](HDC dc) {
    RECT r = k;
    DrawFrameControl(dc, &r, DFC_CAPTION, DFCS_CAPTIONCLOSE);
  }));
}

TEST_F(GrabClassFormTest, SingleBorderWithMinimizeShowsCloseDisabledMaximizeAndMinimize) {
  TForm* form = MakeForm(bsSingle, {biSystemMenu, biMinimize});
  const int32_t w = GetSystemMetrics(SM_CXSIZE);
  auto classic = Capture(form);
  const RECT k = CloseRect(form);
  // With a button size of 18 the shifts are 18 and 34. From a close button at columns 198 to 213
  // the maximize button is at 180 to 195 and the minimize button at 164 to 179: these two touch,
  // while a gap of two pixels separates them from the close button.
  const RECT max = Shifted(k, -w), min = Shifted(k, -(2 * w - 2));
  EXPECT_TRUE(ShowsExactly(*classic, k, [&](HDC dc) {
    RECT r = k;
    DrawFrameControl(dc, &r, DFC_CAPTION, DFCS_CAPTIONCLOSE);
  }));
  EXPECT_TRUE(ShowsExactly(*classic, max, [&](HDC dc) {
    RECT r = max;
    DrawFrameControl(dc, &r, DFC_CAPTION, DFCS_CAPTIONMAX | DFCS_INACTIVE);
  }));
  EXPECT_TRUE(ShowsExactly(*classic, min, [&](HDC dc) {
    RECT r = min;
    DrawFrameControl(dc, &r, DFC_CAPTION, DFCS_CAPTIONMIN);
  }));

  UseThemes(true);
  auto themed = Capture(form);
  const RECT tk = ThemedClose(form);
  // The themed buttons are evenly spaced, one size less two pixels apart. With a size of 18 the
  // step is 16, so a close button starting at 200 has its neighbours starting at 184 and 168.
  const RECT tmax = Shifted(tk, -(w - 2)), tmin = Shifted(tk, -2 * (w - 2));
  HTHEME theme = OpenThemeData(GdiWindow(), "WINDOW");
  ASSERT_TRUE(theme);
  // Draws the caption's background over its full width before the button, in case the button's
  // image leaves parts of its rectangle open. Drawing the bar at another width could shift or
  // stretch its pattern.
  const auto part = [&](const RECT& r, int p, int s) {
    return ShowsExactly(*themed, r, [&](HDC dc) {
      const RECT bar{0, 0, form->Width(), ClientOriginOffset(form).Y};
      DrawThemeBackground(theme, dc, WP_CAPTION, CS_ACTIVE, &bar, nullptr);
      DrawThemeBackground(theme, dc, p, s, &r, nullptr);
    });
  };
  EXPECT_TRUE(part(tk, WP_CLOSEBUTTON, CBS_NORMAL));
  EXPECT_TRUE(part(tmax, WP_MAXBUTTON, CBS_DISABLED));
  EXPECT_TRUE(part(tmin, WP_MINBUTTON, CBS_NORMAL));
  CloseThemeData(theme);
}

TEST_F(GrabClassFormTest, MaximizedFormShowsTheRestoreGlyphInBothPositions) {
  TForm* form = MakeForm(bsSizeable, {biSystemMenu, biMinimize, biMaximize});
  form->Show();
  form->SetWindowState(wsMaximized);
  ASSERT_EQ(form->WindowState(), wsMaximized);
  const int32_t w = GetSystemMetrics(SM_CXSIZE);
  auto classic = Capture(form);
  // The rectangle depends on the form's width, so it is worked out after the form has been
  // maximized.
  const RECT k = CloseRect(form);
  for (const RECT& r : {Shifted(k, -w), Shifted(k, -(2 * w - 2))})
    EXPECT_TRUE(ShowsExactly(*classic, r, [&](HDC dc) {
      RECT b = r;
      DrawFrameControl(dc, &b, DFC_CAPTION, DFCS_CAPTIONRESTORE);
    }));

  UseThemes(true);
  auto themed = Capture(form);
  HTHEME theme = OpenThemeData(GdiWindow(), "WINDOW");
  const RECT tk = ThemedClose(form);
  for (const RECT& r : {Shifted(tk, -(w - 2)), Shifted(tk, -2 * (w - 2))})
    EXPECT_TRUE(ShowsExactly(*themed, r, [&](HDC dc) {
      const RECT bar{0, 0, form->Width(), ClientOriginOffset(form).Y};
      DrawThemeBackground(theme, dc, WP_CAPTION, CS_ACTIVE, &bar, nullptr);
      DrawThemeBackground(theme, dc, WP_RESTOREBUTTON, CBS_NORMAL, &r, nullptr);
    }));
  CloseThemeData(theme);
}

TEST_F(GrabClassFormTest, DialogFrameHasNoMinMaxAndNoThemedIcon) {
  TForm* dialog = MakeForm(bsDialog, {biSystemMenu, biMinimize, biMaximize});
  TForm* single = MakeForm(bsSingle, {biSystemMenu});
  const int32_t w = GetSystemMetrics(SM_CXSIZE);
  // Left of the close button the dialog's caption is the bar itself: the caption drawn with
  // an empty text shows the same there.
  auto classic = Capture(dialog);
  const RECT k = CloseRect(dialog);
  // Covers the two button places to the left of the close button, at the same height.
  const RECT minMax{k.Left - 2 * w, k.Top, k.Left, k.Bottom};
  const POINT o = ClientOriginOffset(dialog);
  // The caption is emptied after the capture has been taken, because DrawCaption reads the text
  // from the window. The text Frame ends further left, so both pictures show the bare bar in this
  // part.
  dialog->SetCaption("");
  EXPECT_TRUE(ShowsExactly(*classic, minMax, [&](HDC dc) {
    const RECT c{o.X, o.X, dialog->Width() - o.X, o.Y - 1};
    DrawCaption(dialog->Handle(), dc, &c, DC_ACTIVE | DC_ICON | DC_TEXT | DC_GRADIENT);
  }));
  dialog->SetCaption("Frame");

  UseThemes(true);
  dialog->SetCaption("");
  single->SetCaption("");
  // With equal bounds and empty captions the two forms should differ at the icon's place because
  // of the icon itself. The assertion below makes sure that their clients start at the same
  // column.
  single->SetBounds(dialog->Left(), dialog->Top(), dialog->Width(), dialog->Height());
  ASSERT_EQ(ClientOriginOffset(single).X, o.X);
  auto themedDialog = Capture(dialog);
  auto themedSingle = Capture(single);
  // The single-border form draws the icon box; the dialog leaves it as caption background.
  // The icon's box, as far as it lies in the caption bar.
  RECT icon{o.X + 1, o.X + 4, o.X + 17, std::min(o.X + 20, o.Y)};
  EXPECT_GT(Differing(*themedDialog, *themedSingle, icon), 20);
  HTHEME theme = OpenThemeData(GdiWindow(), "WINDOW");
  EXPECT_TRUE(ShowsExactly(*themedDialog, icon, [&](HDC dc) {
    const RECT bar{0, 0, dialog->Width(), o.Y};
    DrawThemeBackground(theme, dc, WP_CAPTION, CS_ACTIVE, &bar, nullptr);
  }));
  CloseThemeData(theme);
}

TEST_F(GrabClassFormTest, HelpSitsLeftOfMinimizeInTheClassicLookOnly) {
  TForm* form = MakeForm(bsSizeable, {biSystemMenu, biMinimize, biMaximize, biHelp});
  const int32_t w = GetSystemMetrics(SM_CXSIZE);
  auto classic = Capture(form);
  // Help is three full button sizes left of close. With a size of 18 and a close button starting
  // at 198 it starts at 144, left of the minimize button at 164.
  const RECT help = Shifted(CloseRect(form), -3 * w);
  EXPECT_TRUE(ShowsExactly(*classic, help, [&](HDC dc) {
    RECT r = help;
    DrawFrameControl(dc, &r, DFC_CAPTION, DFCS_CAPTIONHELP);
  }));

  UseThemes(true);
  auto withHelp = Capture(form);
  // The same form is captured again without the help icon. Equal pictures mean that the themed
  // frame draws no help button beside minimize and maximize.
  form->SetBorderIcons({biSystemMenu, biMinimize, biMaximize});
  auto without = Capture(form);
  EXPECT_EQ(Differing(*withHelp, *without, RECT{0, 0, form->Width(), form->Height()}), 0);
}

TEST_F(GrabClassFormTest, HelpWithoutMinMaxTakesTheNextPosition) {
  TForm* form = MakeForm(bsDialog, {biSystemMenu, biHelp});
  const int32_t w = GetSystemMetrics(SM_CXSIZE);
  auto classic = Capture(form);
  // With no minimize or maximize button, help moves up to the first place beside close, one button
  // size to the left. The themed look does the same with its smaller step.
  const RECT help = Shifted(CloseRect(form), -w);
  EXPECT_TRUE(ShowsExactly(*classic, help, [&](HDC dc) {
    RECT r = help;
    DrawFrameControl(dc, &r, DFC_CAPTION, DFCS_CAPTIONHELP);
  }));
  UseThemes(true);
  auto themed = Capture(form);
  const RECT th = Shifted(ThemedClose(form), -(w - 2));
  HTHEME theme = OpenThemeData(GdiWindow(), "WINDOW");
  EXPECT_TRUE(ShowsExactly(*themed, th, [&](HDC dc) {
    const RECT bar{0, 0, form->Width(), ClientOriginOffset(form).Y};
    DrawThemeBackground(theme, dc, WP_CAPTION, CS_ACTIVE, &bar, nullptr);
    DrawThemeBackground(theme, dc, WP_HELPBUTTON, CBS_NORMAL, &th, nullptr);
  }));
  CloseThemeData(theme);
}

TEST_F(GrabClassFormTest, FormAnsweringTheFrameRequestPaintsItsOwnFrameAndNoErase) {
  auto* form = MakeForm<TOwnFrameForm>(bsSizeable, {biSystemMenu});
  form->Answer = 1;
  // The window is created before the counter is set to 0, so an erase during its creation is not
  // counted.
  form->HandleNeeded();
  // The capture begins at (2, 3) inside the form, so the form's corner lies at (-2, -3) in the
  // picture. That is the point the request has to carry.
  const TRect part{2, 3, form->Width(), form->Height()};
  form->Erases = 0;
  auto image = GrabControlImage(form, part);
  EXPECT_EQ(form->AskedAt.X, -2);
  EXPECT_EQ(form->AskedAt.Y, -3);
  // The form has claimed its frame, so the grabber must not have the background erased as well.
  EXPECT_EQ(form->Erases, 0);
  EXPECT_EQ(PixelOf(*image, 0, 0), RGB(0, 255, 0));  // the form's own frame
  const POINT o = ClientOriginOffset(form);
  // The client painted over it at the client origin.
  EXPECT_EQ(PixelOf(*image, o.X - 2, o.Y - 3), ColorToRGB(clTeal));
  // One pixel left of the client the form's own lime frame is still there, so the client was
  // painted at its place and not over the whole form.
  EXPECT_EQ(PixelOf(*image, o.X - 3, o.Y - 3), RGB(0, 255, 0));

  form->Answer = 0;
  auto framed = GrabControlImage(form, part);
  EXPECT_GT(form->Erases, 0);
  // A pixel three columns and three rows inside the client; the 2 and 3 taken off turn form
  // coordinates into picture coordinates.
  EXPECT_EQ(PixelOf(*framed, o.X - 2 + 3, o.Y - 3 + 3), ColorToRGB(clTeal));
  EXPECT_NE(PixelOf(*framed, 0, 0), RGB(0, 255, 0));
}

TEST_F(GrabClassFormTest, ToolWindowFrameDrawsWithoutAFormAtItsOffset) {
  // The frame painter works from this plain record, so it can be tested without a form and at a
  // chosen offset in a larger picture.
  TNyxFxFrameInfo frame;
  frame.Width = 120;
  frame.Height = 60;
  frame.ClientOffset = POINT{4, 20};
  frame.BorderStyle = bsToolWindow;
  frame.SystemMenu = true;
  frame.Minimize = frame.Maximize = true;  // tool windows show no such buttons
  TNyxFxBitmap image;
  image.SetSize(140, 80);
  PaintClassicFrame(image.DC(), 10, 5, frame);
  const int32_t w = GetSystemMetrics(SM_CXSMSIZE);
  // The frame is {10, 5, 130, 65}. The border of 4 moves the caption to 14 and 9 and its right
  // side to 126, and the client offset of 20 puts its bottom at 5 + 20 - 1 = 24.
  const RECT caption{14, 9, 126, 24};
  const RECT close{caption.Right - w, caption.Top + 2, caption.Right - 2, caption.Bottom - 2};
  auto expected = Reference(140, 80, [&](HDC dc) {
    // The border consists of two raised edges, the outer one on the frame's rim and the inner one
    // a pixel further in.
    RECT f{10, 5, 130, 65};
    DrawEdge(dc, &f, BDR_RAISEDOUTER, BF_RECT);
    InflateRect(&f, -1, -1);
    DrawEdge(dc, &f, BDR_RAISEDINNER, BF_RECT);
    DrawCaption(GdiWindow(), dc, &caption, DC_ACTIVE | DC_SMALLCAP | DC_ICON | DC_TEXT | DC_GRADIENT);
    RECT k = close;
    DrawFrameControl(dc, &k, DFC_CAPTION, DFCS_CAPTIONCLOSE);
  });
  EXPECT_EQ(Differing(image, *expected, RECT{10, 5, 130, 65}), 0);
  // Nothing is drawn outside the frame rectangle.
  EXPECT_EQ(image.GetPixel(9, 4) & 0xFFFFFF, 0u);
  EXPECT_EQ(image.GetPixel(130, 65) & 0xFFFFFF, 0u);
}

TEST_F(GrabClassFormTest, PackedPointKeepsNegativeCoordinates) {
  // X goes into the low word and Y into the high word, each as a 16 bit value. -1 becomes 0xFFFF
  // and -2 becomes 0xFFFE, which gives 0xFFFEFFFF.
  EXPECT_EQ(PackGrabPoint(3, 4), WPARAM{0x00040003});
  EXPECT_EQ(PackGrabPoint(-1, -2), WPARAM{0xFFFEFFFF});
  // Unpacking has to extend the sign: -300 is stored as 0xFED4, which would read as 65236 without
  // it. Negative values do occur, when a capture starts inside a form.
  EXPECT_EQ(UnpackGrabPoint(PackGrabPoint(-300, 1200)).X, -300);
  EXPECT_EQ(UnpackGrabPoint(PackGrabPoint(-300, 1200)).Y, 1200);
}

}  // namespace
}  // namespace nyx::test
