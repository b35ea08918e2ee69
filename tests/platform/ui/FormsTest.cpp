// Forms: border settings as window styles, centring, stay-on-top, key preview, the screen's
// list of forms and the application's run loop.
#include <gtest/gtest.h>

#include "platform/backend/headless/HeadlessBackend.h"
#include "platform/ui/Forms.h"
#include "platform/ui/StdCtrls.h"
#include "platform/wnd/Wnd.h"
#include "tests/support/HeadlessTest.h"

namespace nyx {
namespace {

// The 800 by 600 screen set up here is what the centring and maximizing figures in the tests rest
// on.
class FormsTest : public test::HeadlessTest {
 protected:
  FormsTest() : HeadlessTest({800, 600}, ssForms) {}
  void SetUp() override { HeadlessTest::SetUp(); }
  void TearDown() override { HeadlessTest::TearDown(); }
};

TEST_F(FormsTest, BorderSettingsBecomeWindowStyles) {
  struct Case {
    TFormBorderStyle Border;
    TBorderIcons Icons;
    // Style and ExStyle bits must all be set, NotStyle bits must all be clear. A bit in neither
    // goes unchecked, as WS_SYSMENU does for bsToolWindow.
    uint32_t Style, NotStyle, ExStyle;
  };
  const TBorderIcons all{biSystemMenu, biMinimize, biMaximize};
  // The border style limits what the icons can bring: bsNone asks for all three and still gets no
  // system menu, and bsDialog gets no minimize box. bsSizeable with the system menu alone must
  // lose both boxes.
  const Case cases[] = {
      {bsNone, all, WS_POPUP, WS_CAPTION | WS_SYSMENU, 0},
      {bsSingle, all, WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX, WS_THICKFRAME, 0},
      {bsSizeable,
       {biSystemMenu},
       WS_CAPTION | WS_THICKFRAME | WS_SYSMENU,
       WS_MINIMIZEBOX | WS_MAXIMIZEBOX,
       0},
      {bsDialog, all, WS_POPUP | WS_CAPTION | WS_SYSMENU, WS_MINIMIZEBOX | WS_THICKFRAME,
       WS_EX_DLGMODALFRAME},
      {bsToolWindow, all, WS_CAPTION, WS_THICKFRAME | WS_MAXIMIZEBOX, WS_EX_TOOLWINDOW},
      {bsSizeToolWin, {}, WS_CAPTION | WS_THICKFRAME, WS_SYSMENU, WS_EX_TOOLWINDOW},
  };
  for (const Case& c : cases) {
    TForm form(nullptr);
    form.SetBorderStyle(c.Border);
    form.SetBorderIcons(c.Icons);
    // Read back from the window and not from the form's properties, so the mapping itself is
    // tested. Unsigned, because WS_POPUP is the top bit.
    const auto style = static_cast<uint32_t>(GetWindowLong(form.Handle(), GWL_STYLE));
    const auto ex = static_cast<uint32_t>(GetWindowLong(form.Handle(), GWL_EXSTYLE));
    // Comparing with the mask itself demands every bit. WS_CAPTION alone is two bits, so a plain
    // non-zero check could pass on half of it.
    EXPECT_EQ(style & c.Style, c.Style) << static_cast<int>(c.Border);
    EXPECT_EQ(style & c.NotStyle, 0u) << static_cast<int>(c.Border);
    EXPECT_EQ(ex & c.ExStyle, c.ExStyle) << static_cast<int>(c.Border);
    // Changing the style of an existing window keeps its client size rule working.
    form.SetClientWidth(200);
    EXPECT_EQ(form.ClientWidth(), 200);
  }
}

// A client size stored before the window exists, with children that would not fit the first
// window size and so bring scroll bars for a moment, is the client size the form gets.
TEST_F(FormsTest, StoredClientSizeHoldsWhenChildrenReachPastTheFirstWindowSize) {
  for (const SIZE client : {SIZE{458, 248}, SIZE{322, 179}, SIZE{200, 100}}) {
    TForm form(nullptr);
    form.SetBorderStyle(bsSingle);
    form.SetClientWidth(client.cx);
    form.SetClientHeight(client.cy);
    auto* button = new TButton(&form);
    button->SetParent(&form);
    // The button ends 5 pixels short of the wanted client edges: for 458 by 248 it spans 378 to
    // 453 across and 218 to 243 down. It fits at the final size, so no scroll bar may remain.
    button->SetBounds(client.cx - 80, client.cy - 30, 75, 25);
    form.Show();
    RECT r;
    // The client rectangle leaves out scroll bars, so a bar that stayed would make Right or Bottom
    // too small.
    GetClientRect(form.Handle(), &r);
    EXPECT_EQ(r.Right, client.cx);
    EXPECT_EQ(r.Bottom, client.cy);
  }
}

TEST_F(FormsTest, CentredStayOnTopAndWindowState) {
  TForm form(nullptr);
  form.SetBounds(0, 0, 200, 100);
  form.SetPosition(poScreenCenter);
  form.SetFormStyle(fsStayOnTop);
  form.Show();
  // (800 - 200) / 2 = 300 and (600 - 100) / 2 = 250; the position given to SetBounds no longer
  // counts.
  EXPECT_EQ(form.Left(), 300);
  EXPECT_EQ(form.Top(), 250);
  EXPECT_TRUE(GetWindowLong(form.Handle(), GWL_EXSTYLE) & WS_EX_TOPMOST);
  form.SetWindowState(wsMaximized);
  EXPECT_EQ(form.WindowState(), wsMaximized);
  EXPECT_EQ(form.Width(), 800);
  form.SetWindowState(wsNormal);
  EXPECT_EQ(form.Width(), 200);
  EXPECT_EQ(Screen->Width(), 800);
  EXPECT_EQ(Screen->FormCount(), 1);
  EXPECT_EQ(Screen->Forms(0), &form);
  EXPECT_EQ(Screen->ActiveForm(), &form);
}

TEST_F(FormsTest, KeyPreviewSeesKeysBeforeTheFocusedControl) {
  TForm form(nullptr);
  auto* edit = new TEdit(&form);
  edit->SetParent(&form);
  std::vector<uint16_t> seen;
  // The key is a virtual key code, so a typed 'q' arrives as 'Q'. It is passed by reference, which
  // is how a zero gets back to the caller.
  form.OnKeyDown = [&](TObject*, uint16_t& key, TShiftState) {
    seen.push_back(key);
    if (key == 'Q') key = 0;  // swallowed: the edit never gets it
  };
  form.Show();
  Display->TypeKey('q', "q");
  Display->TypeKey('w', "w");
  // Must run before the preview is switched on; otherwise the first two keys could still be
  // waiting and end up in seen.
  Application->ProcessMessages();
  EXPECT_TRUE(seen.empty());  // without KeyPreview the form is not asked
  form.SetKeyPreview(true);
  Display->TypeKey('q', "q");
  Display->TypeKey('e', "e");
  Application->ProcessMessages();
  EXPECT_EQ(seen, (std::vector<uint16_t>{'Q', 'E'}));
  EXPECT_EQ(edit->Text(), "qwqe");  // a swallowed key press still brings its character
}

TEST_F(FormsTest, RunEndsWhenTheMainFormCloses) {
  TForm* main = nullptr;
  // CreateForm stores the new form in the variable it is given. The first form made becomes the
  // main form, and the second does not replace it.
  Application->CreateForm(main);
  TForm* other = nullptr;
  Application->CreateForm(other);
  EXPECT_EQ(Application->MainForm(), main);
  Application->SetTitle("Program");
  EXPECT_EQ(GetWindowText(Application->Handle()), "Program");
  int closes = 0;
  main->OnClose = [&](TObject*, TCloseAction& action) {
    ++closes;
    if (closes == 1) action = caNone;  // the first request is refused
  };
  // Posted and not sent, so both requests wait for the loop inside Run. Two are needed: the first
  // is refused, and with that one alone Run would not return.
  main->OnShow = [&](TObject*) {
    PostMessage(main->Handle(), WM_CLOSE);
    PostMessage(main->Handle(), WM_CLOSE);
  };
  Application->Run();
  EXPECT_EQ(closes, 2);
  EXPECT_TRUE(Application->Terminated());
  // The form is still used after Run, so closing it has to hide it and not free it.
  EXPECT_FALSE(main->Visible());
}

TEST_F(FormsTest, OnPaintDrawsOnTheFormCanvasOnScreenAndIntoADC) {
  TForm form(nullptr);
  form.SetClientWidth(100);
  form.SetClientHeight(50);
  form.SetColor(clBlue);
  form.OnPaint = [&](TObject*) {
    form.Canvas()->Brush()->SetColor(clRed);
    form.Canvas()->FillRect({10, 10, 20, 20});
  };
  form.Show();
  Application->ProcessMessages();
  HDC dc = CreateCompatibleDC(HDC());
  HBITMAP bmp = CreateCompatibleBitmap(GetDC(nullptr), 100, 50);
  SelectObject(dc, bmp);
  // A DC passed in wParam makes the form paint into that DC, background and OnPaint alike: (15,
  // 15) lies in the red square, (50, 30) only in the blue form colour.
  SendMessage(form.Handle(), WM_PAINT, static_cast<WPARAM>(dc.Value), 0);
  EXPECT_EQ(GetPixel(dc, 15, 15), ColorToRGB(clRed));
  EXPECT_EQ(GetPixel(dc, 50, 30), ColorToRGB(clBlue));
  // The DC goes first, because a bitmap cannot be deleted while it is selected into a DC.
  DeleteDC(dc);
  DeleteObject(bmp);
  // The DC of the whole screen counts from the screen's corner, so the client point has to be
  // converted.
  POINT p = form.ClientToScreen({15, 15});
  HDC screen = GetDC(nullptr);
  EXPECT_EQ(GetPixel(screen, p.X, p.Y), ColorToRGB(clRed));
  ReleaseDC(nullptr, screen);
}

TEST_F(FormsTest, ScrollBoxShowsBarsForContentBeyondItAndScrollsIt) {
  TForm form(nullptr);
  auto* box = new TScrollBox(&form);
  box->SetParent(&form);
  box->SetBounds(0, 0, 120, 80);
  auto* child = new TEdit(&form);
  child->SetParent(box);
  // Ends at 60 by 31, well inside the 120 by 80 box, so neither bar is needed yet.
  child->SetBounds(10, 10, 50, 21);
  form.Show();
  Application->ProcessMessages();
  SCROLLBARINFO info;
  ASSERT_TRUE(GetScrollBarInfo(box->Handle(), OBJID_VSCROLL, &info));
  EXPECT_TRUE(info.rgstate[0] & STATE_SYSTEM_INVISIBLE);  // everything fits
  child->SetBounds(10, 200, 300, 21);                     // the bars follow the child by themselves
  for (int32_t id : {OBJID_VSCROLL, OBJID_HSCROLL}) {
    ASSERT_TRUE(GetScrollBarInfo(box->Handle(), id, &info));
    EXPECT_FALSE(info.rgstate[0] & STATE_SYSTEM_INVISIBLE) << id;
  }
  // Top is the scrolled position, not the stored one. The content ends at 200 + 21 = 221, so with
  // client height h the box scrolls by 221 - h, and the child's lower edge lands exactly on h.
  SendMessage(box->Handle(), WM_VSCROLL, SB_BOTTOM, 0);
  const int32_t bottom = box->ScrollPos().Y;
  EXPECT_EQ(child->Top(), 200 - bottom);
  EXPECT_EQ(child->Top() + child->Height(), box->ClientHeight());  // the last row just shows
  SendMessage(box->Handle(), WM_VSCROLL, SB_TOP, 0);
  EXPECT_EQ(child->Top(), 200);
  // One line is 8 pixels here: the child goes from 10 to 2.
  SendMessage(box->Handle(), WM_HSCROLL, SB_LINEDOWN, 0);
  EXPECT_EQ(child->Left(), 2);
}

TEST_F(FormsTest, HintsShowAfterAPauseAndHideAgain) {
  TForm form(nullptr);
  auto* button = new TButton(&form);
  button->SetParent(&form);
  button->SetBounds(10, 10, 80, 25);
  button->SetHint("Presses the button");
  button->SetShowHint(true);
  auto* plain = new TButton(&form);
  plain->SetParent(&form);
  plain->SetBounds(10, 50, 80, 25);
  form.Show();
  Application->ProcessMessages();
  const POINT p = button->ClientToScreen({20, 10});
  Display->MouseMove(p.X, p.Y);
  // The first drain ends when only the timer is left; the next one lets the clock reach it.
  for (int i = 0; i < 3 && !(Application->HintWindow() && Application->HintWindow()->Visible()); ++i)
    Application->ProcessMessages();
  // The hint window may be null until a hint has been shown, so it is fetched after the wait and
  // checked before use.
  THintWindow* hint = Application->HintWindow();
  ASSERT_NE(hint, nullptr);
  ASSERT_TRUE(hint->Visible());
  EXPECT_EQ(hint->Caption(), "Presses the button");
  EXPECT_TRUE(GetWindowLong(hint->Handle(), GWL_EXSTYLE) & WS_EX_TOPMOST);
  // Showing a hint must not take activation away from the form.
  EXPECT_EQ(GetActiveWindow(), form.Handle());
  EXPECT_GT(hint->Top(), p.Y);
  // Moving onto a control without a hint takes it away.
  const POINT q = plain->ClientToScreen({20, 10});
  Display->MouseMove(q.X, q.Y);
  Application->ProcessMessages();
  EXPECT_FALSE(hint->Visible());
  // Back over the button, then the button goes away before the pause ends: nothing shows.
  Display->MouseMove(p.X, p.Y);
  Application->ProcessMessages();
  // The pending hint must not outlive its control. The loop below runs as many drains as the wait
  // above allowed for a hint to appear.
  delete button;
  for (int i = 0; i < 3; ++i) Application->ProcessMessages();
  EXPECT_FALSE(hint->Visible());
}

TEST_F(FormsTest, ReleasedFormsAreFreedByTheLoop) {
  auto* form = new TForm(Application);
  form->SetName("frmGone");
  form->OnClose = [](TObject*, TCloseAction& action) { action = caFree; };
  form->Show();
  form->Close();
  // caFree does not destroy the form inside Close: it can still be found by name here, and only
  // the message loop frees it. After ProcessMessages the pointer must not be used.
  EXPECT_NE(Application->FindComponent("frmGone"), nullptr);
  Application->ProcessMessages();
  EXPECT_EQ(Application->FindComponent("frmGone"), nullptr);
  EXPECT_EQ(Screen->FormCount(), 0);
}

}  // namespace
}  // namespace nyx
