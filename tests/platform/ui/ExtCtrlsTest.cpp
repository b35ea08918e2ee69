// Panels, shapes, paint boxes, timers, bit buttons and check list boxes on the headless screen.
#include <gtest/gtest.h>

#include "platform/backend/headless/HeadlessBackend.h"
#include "platform/gdi/GdiClassic.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/CheckLst.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/Forms.h"
#include "platform/ui/formfile/FormFile.h"
#include "platform/wnd/Wnd.h"
#include "tests/support/HeadlessTest.h"

namespace nyx {
namespace {

// Shows controls on a 300 by 200 form and checks them mostly by their effects: pixels on the
// headless screen, messages that arrive and events that fire. Tests that look at pixels must first
// call Show and then Pump, so that painting has happened. The last test builds the controls from
// form text instead and needs no screen output.
class ExtCtrlsTest : public test::HeadlessTest {
 protected:
  ExtCtrlsTest() : HeadlessTest({800, 600}, ssForms) {}
  void SetUp() override {
    HeadlessTest::SetUp();
    // Application owns the form, so the fixture does not delete it.
    Form = new TForm(Application);
    Form->SetClientWidth(300);
    Form->SetClientHeight(200);
  }
  void TearDown() override { HeadlessTest::TearDown(); }
  // Takes client coordinates but reads the screen, so it sees the final picture after parents and
  // children have painted over each other.
  COLORREF FormPixel(int32_t x, int32_t y) {
    const POINT p = Form->ClientToScreen({x, y});
    HDC dc = GetDC(nullptr);
    const COLORREF c = GetPixel(dc, p.X, p.Y);
    ReleaseDC(nullptr, dc);
    return c;
  }
  TForm* Form = nullptr;
};

TEST_F(ExtCtrlsTest, PanelBevelsShrinkTheClientAndPaintOnScreen) {
  auto* panel = new TPanel(Form);
  panel->SetParent(Form);
  panel->SetBounds(10, 10, 100, 60);
  panel->SetColor(clYellow);
  panel->SetBevelInner(bvLowered);
  panel->SetBorderWidth(2);
  auto* inner = new TPanel(Form);
  inner->SetParent(panel);
  inner->SetAlign(alClient);
  inner->SetBevelOuter(bvNone);
  inner->SetColor(clNavy);
  Form->Show();
  Pump();
  // Four pixels go on each side of the 100 by 60 panel, so the right edge is 100 - 4 = 96 and the
  // bottom 60 - 4 = 56.
  EXPECT_EQ(inner->BoundsRect(), (RECT{4, 4, 96, 56}));           // 1 outer + 2 border + 1 inner
  EXPECT_EQ(FormPixel(10, 10), GetSysColor(COLOR_BTNHIGHLIGHT));  // raised outer edge
  // The right and bottom bounds are exclusive: the last pixel of the panel is 10 + 100 - 1 = 109
  // across and 10 + 60 - 1 = 69 down.
  EXPECT_EQ(FormPixel(109, 69), GetSysColor(COLOR_BTNSHADOW));
  // Offset 2 in the panel: the outer bevel takes offset 0, the border 1 and 2, the inner bevel 3.
  EXPECT_EQ(FormPixel(12, 12), ColorToRGB(clYellow));  // the border
  EXPECT_EQ(FormPixel(60, 40), ColorToRGB(clNavy));
}

TEST_F(ExtCtrlsTest, ShapesAndPaintBoxesDrawThroughTheirParent) {
  auto* shape = new TShape(Form);
  shape->SetParent(Form);
  shape->SetBounds(0, 0, 40, 40);
  shape->Brush()->SetColor(clRed);
  shape->SetShape(stEllipse);
  auto* box = new TPaintBox(Form);
  box->SetParent(Form);
  box->SetBounds(50, 0, 30, 30);
  int paints = 0;
  // The box draws in its own coordinates, starting at 0, 0, although it sits at x = 50 on the
  // form. Form pixel 65, 15 below is therefore 15, 15 in the box.
  box->OnPaint = [&](TObject*) {
    ++paints;
    box->Canvas()->Brush()->SetColor(clLime);
    box->Canvas()->FillRect({0, 0, 30, 30});
  };
  Form->Show();
  Pump();
  // The number of paints depends on how the messages fall, so only a minimum is checked.
  EXPECT_GE(paints, 1);
  EXPECT_EQ(FormPixel(20, 20), ColorToRGB(clRed));
  EXPECT_EQ(FormPixel(1, 1), GetSysColor(COLOR_BTNFACE));  // outside the ellipse
  EXPECT_EQ(FormPixel(65, 15), ColorToRGB(clLime));
}

TEST_F(ExtCtrlsTest, TimerTicksWhileEnabled) {
  auto* timer = new TTimer(Form);
  timer->SetInterval(50);
  int ticks = 0;
  // The handler turns its own timer off at the third tick. The loop below has room for up to 20
  // messages, so a count of exactly 3 shows that no tick arrives after that.
  timer->SetOnTimer([&](TObject*) {
    if (++ticks == 3) timer->SetEnabled(false);
  });
  ASSERT_TRUE(timer->Handle());
  MSG msg;
  // A fixed number of rounds, so a timer that does not fire fails the test instead of hanging it.
  for (int i = 0; i < 20; ++i)
    if (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&msg);
  EXPECT_EQ(ticks, 3);
}

TEST_F(ExtCtrlsTest, BitBtnKindsAndOwnerDraw) {
  auto* button = new TBitBtn(Form);
  button->SetParent(Form);
  // The kind alone sets the caption, the modal result and the Cancel flag.
  button->SetKind(bkCancel);
  EXPECT_EQ(button->Caption(), "Cancel");
  EXPECT_EQ(button->ModalResult(), mrCancel);
  EXPECT_TRUE(button->Cancel());
  int drawn = 0;
  // Kept so that the hook can pass each message on; without that call the button would stop
  // working.
  const TWndMethod previous = button->WindowProc;
  button->WindowProc = [&](TMessage& m) {
    if (m.Msg == CN_DRAWITEM) {
      const auto* dis = reinterpret_cast<const DRAWITEMSTRUCT*>(m.LParam);
      EXPECT_EQ(dis->CtlType, ODT_BUTTON);
      EXPECT_EQ(dis->rcItem, button->ClientRect());
      ++drawn;
    }
    previous(m);
  };
  Form->Show();
  Pump();
  EXPECT_GE(drawn, 1);
  // The low four bits of a button's style hold its type, so the mask drops the other style flags.
  EXPECT_EQ(GetWindowLong(button->Handle(), GWL_STYLE) & 0xF, 0xB);  // owner-drawn
  EXPECT_TRUE(button->InheritsFrom(TButton::StaticClass()));
  // The hook goes before the direct call below, whose record has no CtlType or rcItem set by the
  // test and would fail the hook's checks. It also captures locals by reference, and the button
  // outlives this function.
  button->WindowProc = previous;
  EXPECT_EQ(CN_DRAWITEM, 0xBC2Bu);
  // A record holding only a DC draws the whole button over its client rectangle.
  HDC dc = CreateCompatibleDC(HDC());
  HBITMAP bmp = CreateCompatibleBitmap(GetDC(nullptr), button->Width(), button->Height());
  SelectObject(dc, bmp);
  RECT all{0, 0, button->Width(), button->Height()};
  // The button does not use this colour, so any pixel that still has it was left unpainted.
  FillRect(dc, &all, ColorBrush(clFuchsia));
  DRAWITEMSTRUCT dis;
  dis.hDC = dc;
  EXPECT_EQ(button->Perform(CN_DRAWITEM, 0, reinterpret_cast<LPARAM>(&dis)), 1);
  EXPECT_EQ(GetPixel(dc, button->Width() / 2, 3), GetSysColor(COLOR_BTNFACE));
  // The bottom right corner shows that drawing reached the full width and height.
  EXPECT_NE(GetPixel(dc, button->Width() - 1, button->Height() - 1), ColorToRGB(clFuchsia));
  DeleteDC(dc);
  DeleteObject(bmp);
}

TEST_F(ExtCtrlsTest, CheckListBoxTogglesWithSpaceAndClicks) {
  auto* list = new TCheckListBox(Form);
  list->SetParent(Form);
  list->Items()->SetStrings({"a", "b", "c"});
  int checks = 0;
  list->OnClickCheck = [&](TObject*) { ++checks; };
  Form->Show();
  Pump();
  // Space toggles the selected item, so the selection has to be set first.
  list->SetItemIndex(1);
  Display->TypeKey(' ');
  Pump();
  EXPECT_TRUE(list->Checked(1));
  // Two item heights plus 4 lands in the third row, and 5 from the left is on its check box. The
  // click both checks the item and selects it.
  const POINT p = list->ClientToScreen({5, list->ItemHeight() * 2 + 4});
  Display->Click(p.X, p.Y);
  Pump();
  EXPECT_TRUE(list->Checked(2));
  EXPECT_EQ(list->ItemIndex(), 2);
  // One event for the key and one for the click; setting ItemIndex raises none.
  EXPECT_EQ(checks, 2);
  EXPECT_THROW(list->Checked(3), EListError);
}

TEST_F(ExtCtrlsTest, FormFileCreatesEveryExtraControl) {
  // The reader finds child classes by name, so they must be registered before the text is read.
  // TForm is not in the list because the root object is passed in ready-made.
  RegisterClasses({&TPanel::StaticClass(), &TShape::StaticClass(), &TBevel::StaticClass(),
                   &TImage::StaticClass(), &TPaintBox::StaticClass(), &TTimer::StaticClass(),
                   &TBitBtn::StaticClass(), &TCheckListBox::StaticClass()});
  TForm form(nullptr);
  ReadComponentText(R"(object F: TForm
  object pnl: TPanel
    BevelOuter = bvLowered
    object shp: TShape
      Shape = stCircle
      Brush.Color = clRed
    end
    object bvl: TBevel
      Shape = bsTopLine
    end
  end
  object img: TImage
    Stretch = True
  end
  object pbx: TPaintBox
  end
  object btn: TBitBtn
    Kind = bkOK
  end
  object clb: TCheckListBox
    Items = (
      'x')
  end
  object tmr: TTimer
    Interval = 250
    Enabled = False
  end
end
)",
                    &form);
  auto* panel = dynamic_cast<TPanel*>(form.FindComponent("pnl"));
  ASSERT_NE(panel, nullptr);
  EXPECT_EQ(panel->BevelOuter(), bvLowered);
  // The two are shp and bvl: nesting in the text decides the parent, while FindComponent on the
  // form still finds components by name.
  ASSERT_EQ(panel->ControlCount(), 2);
  EXPECT_EQ(dynamic_cast<TShape*>(panel->Controls(0))->Brush()->Color(), clRed);
  EXPECT_TRUE(dynamic_cast<TImage*>(form.FindComponent("img"))->Stretch());
  // The text gives no Caption; it follows from Kind = bkOK.
  EXPECT_EQ(dynamic_cast<TBitBtn*>(form.FindComponent("btn"))->Caption(), "OK");
  auto* timer = dynamic_cast<TTimer*>(form.FindComponent("tmr"));
  ASSERT_NE(timer, nullptr);
  EXPECT_EQ(timer->Interval(), 250u);
  EXPECT_FALSE(timer->Enabled());
  const std::string text = WriteComponentText(&form);
  EXPECT_NE(text.find("object tmr: TTimer"), std::string::npos) << text;
  EXPECT_NE(text.find("Shape = stCircle"), std::string::npos) << text;
}

}  // namespace
}  // namespace nyx
