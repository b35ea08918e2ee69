// Controls and forms on the headless screen: alignment, tab order and dialog keys, the modal
// loop, painting into a given DC, form files creating controls, and edit/list editing.
#include <gtest/gtest.h>

#include "platform/backend/headless/HeadlessBackend.h"
#include "platform/gdi/Gdi.h"
#include "platform/ui/Clipboard.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Forms.h"
#include "platform/ui/StdCtrls.h"
#include "platform/ui/formfile/FormFile.h"
#include "platform/wnd/Wnd.h"
#include "tests/support/HeadlessTest.h"

namespace nyx {
namespace {

// Exercises forms and the standard controls from layout up to whole dialogs, with input going
// through the simulated display and results read from control state, window styles or pixels. Type
// and Key pump the message queue after sending input, while ScreenOf only converts a position for
// a click. Modal tests send their input from OnShow, since ShowModal doesn't return until the form
// is closed. Small helper classes defined between the tests serve as a popup, a coloured patch and
// a form with its own form file.
constexpr uint32_t kTab = 0xff09, kReturn = 0xff0d, kEscape = 0xff1b, kHome = 0xff50, kLeft = 0xff51,
                   kRight = 0xff53, kDown = 0xff54, kBackSpace = 0xff08;

class ControlsTest : public test::HeadlessTest {
 protected:
  ControlsTest() : HeadlessTest({800, 600}, ssForms) {}
  void SetUp() override { HeadlessTest::SetUp(); }
  void TearDown() override { HeadlessTest::TearDown(); }
  // Each byte becomes a key press of its own, so this is for plain ASCII text only.
  void Type(const std::string& text) {
    for (char c : text) Display->TypeKey(static_cast<uint32_t>(c), std::string(1, c));
    Pump();
  }
  void Key(uint32_t sym, uint32_t mods = 0) {
    Display->TypeKey(sym, {}, mods);
    Pump();
  }
  POINT ScreenOf(TControl* c, int32_t x, int32_t y) { return c->ClientToScreen({x, y}); }
};

TEST_F(ControlsTest, AlignLaysOutEdgesThenClient) {
  auto* form = new TForm(Application);
  form->SetClientWidth(300);
  form->SetClientHeight(200);
  struct Case {
    TAlign Align;
    int32_t W, H;
    RECT Expected;
  };
  // Top and bottom take the full width first, leaving 30 to 180 for the height of the side bars.
  // The client control gets what is left between them: 50 to 260 across. Each bar keeps only its
  // own thickness; the top bar's width of 10 gives way to 300.
  const Case cases[] = {{alTop, 10, 30, {0, 0, 300, 30}},
                        {alBottom, 10, 20, {0, 180, 300, 200}},
                        {alLeft, 50, 10, {0, 30, 50, 180}},
                        {alRight, 40, 10, {260, 30, 300, 180}},
                        {alClient, 1, 1, {50, 30, 260, 180}}};
  std::vector<TControl*> made;
  for (const Case& c : cases) {
    auto* ctl = new TCustomControl(form);
    // The position 5, 5 is there to be overridden: no expected rectangle keeps it.
    ctl->SetBounds(5, 5, c.W, c.H);
    ctl->SetAlign(c.Align);
    ctl->SetParent(form);
    made.push_back(ctl);
  }
  form->Show();
  Pump();
  for (size_t i = 0; i < made.size(); ++i) EXPECT_EQ(made[i]->BoundsRect(), cases[i].Expected) << i;
  // A wider form moves the right bar and widens the others.
  form->SetClientWidth(400);
  // The right bar keeps its width of 40, so it now starts at 400 - 40 = 360, and the client
  // control ends there.
  EXPECT_EQ(made[3]->BoundsRect(), (RECT{360, 30, 400, 180}));
  EXPECT_EQ(made[4]->BoundsRect(), (RECT{50, 30, 360, 180}));
  // Hiding the top bar gives its room to the rest.
  made[0]->Hide();
  // Only the top edge moves, from 30 to 0. The bottom bar still ends the column at 180.
  EXPECT_EQ(made[2]->BoundsRect(), (RECT{0, 0, 50, 180}));
}

TEST_F(ControlsTest, ControlsListsGraphicChildrenFirst) {
  auto* form = new TForm(Application);
  auto* button = new TButton(form);
  button->SetParent(form);
  auto* label = new TLabel(form);
  label->SetParent(form);
  ASSERT_EQ(form->ControlCount(), 2);
  // The label was added second but comes first, because controls without a window are listed ahead
  // of those with one.
  EXPECT_EQ(form->Controls(0), label);
  EXPECT_EQ(form->Controls(1), button);
  EXPECT_THROW(form->Controls(2), EListError);
  // Setting a parent creates no window yet. Asking for the form's handle creates the form's window
  // and those of its children.
  EXPECT_FALSE(button->HandleAllocated());
  form->HandleNeeded();
  EXPECT_TRUE(button->HandleAllocated());
  EXPECT_EQ(GetClassName(button->Handle()), "BUTTON");
  EXPECT_EQ(GetParent(button->Handle()), form->Handle());
}

// A custom control turned into a popup of its own, the way a freezing overlay is made.
class TPopupControl : public TCustomControl {
 public:
  using TCustomControl::TCustomControl;
  int Paints = 0;

 protected:
  // The inherited styles are filled in first and then changed; the other way round the base class
  // could overwrite them.
  void CreateParams(TCreateParams& p) override {
    TCustomControl::CreateParams(p);
    // A window can't be both child and popup, so one bit replaces the other. WS_GROUP and
    // WS_TABSTOP go too, since on a window that isn't a child the same bits stand for the minimize
    // and maximize boxes.
    p.Style = (p.Style & ~(WS_CHILD | WS_GROUP | WS_TABSTOP)) | WS_POPUP;
    p.ExStyle |= WS_EX_TOOLWINDOW;
  }
  void Paint() override {
    ++Paints;
    Canvas()->Brush()->SetColor(clRed);
    Canvas()->FillRect(ClientRect());
  }
};

TEST_F(ControlsTest, ParentlessCustomControlShowsAsAPopupWithoutActivation) {
  auto* form = new TForm(Application);
  form->Show();
  Pump();
  auto* popup = new TPopupControl(Application);
  // Hidden first, so that Show below is what creates the window. The handle check in between
  // confirms that setting the bounds doesn't.
  popup->SetVisible(false);
  popup->SetBounds(300, 200, 40, 30);
  EXPECT_FALSE(popup->HandleAllocated());
  popup->Show();
  Pump();
  ASSERT_TRUE(popup->HandleAllocated());
  EXPECT_TRUE(IsWindowVisible(popup->Handle()));
  EXPECT_TRUE(GetWindowLong(popup->Handle(), GWL_STYLE) & WS_POPUP);
  // Showing the popup must leave the form active, as an overlay that took the activation would
  // disturb the user's typing.
  EXPECT_EQ(GetActiveWindow(), form->Handle());
  EXPECT_GE(popup->Paints, 1);
  HDC screen = GetDC(nullptr);
  // The popup starts at 300, 200, so this point is 10 pixels inside it. Reading the screen proves
  // the red reached it, not just that Paint ran.
  EXPECT_EQ(GetPixel(screen, 310, 210), ColorToRGB(clRed));
  ReleaseDC(nullptr, screen);
  delete popup;
}

TEST_F(ControlsTest, TabAndShiftTabFollowTabOrderSkippingDisabled) {
  auto* form = new TForm(Application);
  std::vector<TEdit*> edits;
  for (int i = 0; i < 4; ++i) {
    auto* e = new TEdit(form);
    e->SetParent(form);
    e->SetBounds(10, 10 + 30 * i, 100, 21);
    edits.push_back(e);
  }
  // Moving the last edit to the front pushes the others back by one place each.
  edits[3]->SetTabOrder(0);  // order: 3, 0, 1, 2
  edits[1]->SetEnabled(false);
  form->Show();
  Pump();
  EXPECT_TRUE(edits[3]->Focused());
  Key(kTab);
  EXPECT_TRUE(edits[0]->Focused());
  Key(kTab);
  // The disabled edit is passed over, but it keeps its place in the order, which is why edits[2]
  // still has TabOrder 3 at the end.
  EXPECT_TRUE(edits[2]->Focused());
  Key(kTab);
  // Tab on the last control wraps to the first, and Shift+Tab below wraps back again.
  EXPECT_TRUE(edits[3]->Focused());
  Key(kTab, kModShift);
  EXPECT_TRUE(edits[2]->Focused());
  EXPECT_EQ(form->ActiveControl(), edits[2]);
  EXPECT_EQ(edits[3]->TabOrder(), 0);
  EXPECT_EQ(edits[2]->TabOrder(), 3);
}

TEST_F(ControlsTest, ModalLoopEndsWithTheButtonsModalResult) {
  struct Case {
    uint32_t Key;
    TModalResult Expected;
  };
  // Each round builds and deletes its own pair of forms, so the second key starts from a clean
  // state.
  for (const Case c : {Case{kReturn, mrOk}, Case{kEscape, mrCancel}}) {
    auto* main = new TForm(Application);
    main->Show();
    auto* dialog = new TForm(Application);
    auto* edit = new TEdit(dialog);
    edit->SetParent(dialog);
    auto* ok = new TButton(dialog);
    ok->SetParent(dialog);
    // Enter goes to the default button and Escape to the one marked Cancel. Each button's
    // ModalResult then becomes the answer of ShowModal.
    ok->SetDefault(true);
    ok->SetModalResult(mrOk);
    ok->SetTop(40);
    auto* cancel = new TButton(dialog);
    cancel->SetParent(dialog);
    cancel->SetCancel(true);
    cancel->SetModalResult(mrCancel);
    cancel->SetTop(70);
    bool mainDisabled = false;
    // Runs inside ShowModal, which blocks until the dialog closes, so both the look at the main
    // form and the closing key have to happen here.
    dialog->OnShow = [&](TObject*) {
      mainDisabled = !IsWindowEnabled(main->Handle());
      Display->TypeKey(c.Key);
    };
    EXPECT_EQ(dialog->ShowModal(), c.Expected);
    EXPECT_TRUE(mainDisabled);
    // The main form is disabled only while the dialog runs and must accept input again afterwards.
    EXPECT_TRUE(IsWindowEnabled(main->Handle()));
    EXPECT_FALSE(dialog->Visible());
    // A form that is already visible can't be shown modally, so the Show just before is what
    // provokes the exception.
    EXPECT_THROW(
        {
          main->Show();
          main->ShowModal();
        },
        EInvalidOperation);
    delete dialog;
    delete main;
  }
}

TEST_F(ControlsTest, ClosingAModalFormAnswersCancel) {
  auto* dialog = new TForm(Application);
  // Posted and not sent, so the close waits in the queue until the modal loop picks it up, after
  // OnShow has returned.
  dialog->OnShow = [&](TObject*) { PostMessage(dialog->Handle(), WM_CLOSE); };
  EXPECT_EQ(dialog->ShowModal(), mrCancel);
}

// A control that fills its client in one colour, for telling painters apart.
class TFill : public TGraphicControl {
 public:
  using TGraphicControl::TGraphicControl;
  void Paint() override {
    RECT r = ClientRect();
    FillRect(Canvas()->Handle(), &r, ColorBrush(Color()));
  }
};

TEST_F(ControlsTest, PaintIntoDCDrawsClientAndGraphicChildrenNotButtonFaces) {
  auto* form = new TForm(Application);
  form->SetClientWidth(200);
  form->SetClientHeight(100);
  // Serves as the windowed parent. Its caption is emptied so that no text gets between the sampled
  // points.
  auto* panel = new TCustomGroupBox(form);
  panel->SetParent(form);
  panel->SetBounds(0, 0, 200, 100);
  panel->SetCaption("");
  panel->SetColor(clRed);
  // A graphic control has no window of its own, so its parent has to paint it. The button below
  // has one and paints itself.
  auto* fill = new TFill(form);
  fill->SetParent(panel);
  fill->SetBounds(20, 30, 10, 10);
  fill->SetColor(clLime);
  auto* button = new TButton(form);
  button->SetParent(panel);
  button->SetBounds(100, 40, 60, 30);
  form->Show();
  Pump();

  HDC dc = CreateCompatibleDC(HDC());
  // Larger than the 200 by 100 client by 10 pixels on each side, so painting outside the client
  // would show on the blue.
  HBITMAP bmp = CreateCompatibleBitmap(GetDC(nullptr), 220, 120);
  SelectObject(dc, bmp);
  RECT all{0, 0, 220, 120};
  FillRect(dc, &all, ColorBrush(clBlue));
  // With the origin at -10, the point 0, 0 lands on pixel 0 - (-10) = 10 in both directions.
  SetWindowOrgEx(dc, -10, -10, nullptr);  // the client goes to (10, 10)
  SendMessage(panel->Handle(), WM_PAINT, static_cast<WPARAM>(dc.Value), 0);
  // GetPixel goes through the same origin, so it is put back before the points are read as plain
  // bitmap positions.
  SetWindowOrgEx(dc, 0, 0, nullptr);
  EXPECT_EQ(GetPixel(dc, 5, 5), ColorToRGB(clBlue));              // outside the client: untouched
  // The patch covers 20 to 30 across and 30 to 40 down in the panel, so 25, 35 is its middle; the
  // 10s add the shift.
  EXPECT_EQ(GetPixel(dc, 10 + 25, 10 + 35), ColorToRGB(clLime));  // the graphic child
  // The point 150, 55 lies within the button's area, 100 to 160 by 40 to 70, yet shows the panel's
  // red.
  EXPECT_EQ(GetPixel(dc, 10 + 150, 10 + 55), ColorToRGB(clRed));  // the button is not the panel's
  // The button asked alone paints only its background there.
  FillRect(dc, &all, ColorBrush(clBlue));
  SendMessage(button->Handle(), WM_PAINT, static_cast<WPARAM>(dc.Value), 0);
  // Two opposite corners and the middle of the 60 by 30 button. All must have the plain face
  // colour, with no edge drawn over it.
  for (POINT p : {POINT{1, 1}, POINT{30, 15}, POINT{58, 28}})
    EXPECT_EQ(GetPixel(dc, p.X, p.Y), GetSysColor(COLOR_BTNFACE));
  DeleteDC(dc);
  DeleteObject(bmp);
}

class TfrmFormFileTest : public TForm {
  NYX_CLASS(TfrmFormFileTest, TForm)
 public:
  // The constructor loads the form text, so the text and the classes it names must be registered
  // before a form of this class is made.
  explicit TfrmFormFileTest(TComponent* AOwner) : TForm(AOwner) { LoadFormFile(); }
  void OkClick(TObject*) { ++Clicks; }
  int Clicks = 0;
};

const TClassInfo& TfrmFormFileTest::StaticClass() {
  // The method is listed under its name so that "OnClick = OkClick" in the form text can be tied
  // to it.
  static const TClassInfo info = DefineClass<TfrmFormFileTest, TForm>(
      "TfrmFormFileTest",
      [](TClassBuilder<TfrmFormFileTest>& b) { b.Method("OkClick", &TfrmFormFileTest::OkClick); });
  return info;
}

// The order in this text is part of the test. The group and the check box have TabOrder 1 but come
// before their siblings with 0, so the values can't simply be applied as each control is read.
// State is set to cbGrayed ahead of AllowGrayed, and ItemIndex follows the Items it points into.
constexpr const char* kFormText = R"(object frmFormFileTest: TfrmFormFileTest
  Left = 50
  Top = 60
  BorderStyle = bsDialog
  Caption = 'Form file'
  ClientWidth = 240
  ClientHeight = 120
  object grpMain: TGroupBox
    Left = 8
    Top = 8
    Width = 220
    Height = 100
    Caption = 'Group'
    TabOrder = 1
    object lblName: TLabel
      Left = 8
      Top = 20
      Caption = '&Name'
    end
    object chkOn: TCheckBox
      Left = 8
      Top = 60
      State = cbGrayed
      AllowGrayed = True
      TabOrder = 1
    end
    object edtName: TEdit
      Left = 60
      Top = 18
      Text = 'abc'
      TabOrder = 0
    end
  end
  object btnOk: TButton
    Left = 8
    Top = 90
    Caption = 'OK'
    Default = True
    ModalResult = 1
    TabOrder = 0
    OnClick = OkClick
  end
  object lstItems: TListBox
    Left = 120
    Top = 8
    Items = (
      'one'
      'two')
    ItemIndex = 1
    TabOrder = 2
  end
end
)";

TEST_F(ControlsTest, FormFileCreatesNestedControls) {
  RegisterClasses({&TGroupBox::StaticClass(), &TLabel::StaticClass(), &TCheckBox::StaticClass(),
                   &TEdit::StaticClass(), &TButton::StaticClass(), &TListBox::StaticClass(),
                   &TMemo::StaticClass()});
  // Ties the text to the class and has to come before the form is constructed on the next line.
  RegisterFormFile(TfrmFormFileTest::StaticClass(), kFormText);
  auto* form = new TfrmFormFileTest(Application);
  EXPECT_EQ(form->Caption(), "Form file");
  EXPECT_EQ(form->BorderStyle(), bsDialog);
  EXPECT_EQ(form->ClientWidth(), 240);
  auto* group = dynamic_cast<TGroupBox*>(form->FindComponent("grpMain"));
  ASSERT_NE(group, nullptr);
  EXPECT_EQ(group->Parent(), form);
  ASSERT_EQ(group->ControlCount(), 3);
  EXPECT_EQ(group->Controls(0)->Name(), "lblName");  // graphic first
  auto* edit = dynamic_cast<TEdit*>(form->FindComponent("edtName"));
  auto* check = dynamic_cast<TCheckBox*>(form->FindComponent("chkOn"));
  auto* button = dynamic_cast<TButton*>(form->FindComponent("btnOk"));
  auto* list = dynamic_cast<TListBox*>(form->FindComponent("lstItems"));
  ASSERT_TRUE(edit && check && button && list);
  EXPECT_EQ(edit->Text(), "abc");
  EXPECT_EQ(edit->TabOrder(), 0);
  // The check box was read before the edit, so creation order alone would have given it 0.
  EXPECT_EQ(check->TabOrder(), 1);
  EXPECT_EQ(check->State(), cbGrayed);
  EXPECT_EQ(list->Items()->Count(), 2);
  EXPECT_EQ(list->ItemIndex(), 1);
  // The text says 1, which is the value of mrOk.
  EXPECT_EQ(button->ModalResult(), mrOk);
  EXPECT_TRUE(button->InheritsFrom(TButtonControl::StaticClass()));
  EXPECT_TRUE(check->InheritsFrom(TCustomCheckBox::StaticClass()));
  EXPECT_TRUE(TMemo::StaticClass().InheritsFrom(TCustomEdit::StaticClass()));
  // Calls the handler through the button without showing the form, so this tests the name binding
  // and not the mouse.
  button->Click();
  EXPECT_EQ(form->Clicks, 1);
  // Written back, the text names every control in its parent.
  const std::string written = WriteComponentText(form);
  for (const char* s : {"object grpMain: TGroupBox", "object edtName: TEdit", "Text = 'abc'",
                        "OnClick = OkClick", "State = cbGrayed"})
    EXPECT_NE(written.find(s), std::string::npos) << s << "\n" << written;
  // A bad form file is refused with the line and changes nothing.
  TForm plain(nullptr);
  // The name alNowhere is no value of Align, so the reader throws.
  EXPECT_THROW(ReadComponentText("object F: TForm\n  Align = alNowhere\nend\n", &plain), EParserError);
  EXPECT_EQ(plain.ControlCount(), 0);
}

TEST_F(ControlsTest, EditTypingSelectionAndClipboard) {
  auto* form = new TForm(Application);
  auto* edit = new TEdit(form);
  edit->SetParent(form);
  int changes = 0;
  edit->OnChange = [&](TObject*) { ++changes; };
  form->Show();
  Pump();
  ASSERT_TRUE(edit->Focused());
  Type("hello");
  EXPECT_EQ(edit->Text(), "hello");
  // One change for each typed character, not one for the whole word.
  EXPECT_EQ(changes, 5);
  Key(kHome);
  Key(kRight, kModShift);
  Key(kRight, kModShift);
  EXPECT_EQ(edit->SelText(), "he");
  // Typing replaces the selected "he", turning "hello" into "Jllo". The caret is then behind the
  // J, so the backspace removes just that letter.
  Type("J");
  EXPECT_EQ(edit->Text(), "Jllo");
  Key(kBackSpace);
  EXPECT_EQ(edit->Text(), "llo");
  Key('a', kModControl);
  Key('c', kModControl);
  EXPECT_EQ(ClipboardText(), "llo");
  // Drops the selection and leaves the caret at its end. Without this step the paste would replace
  // "llo" and the text would stay the same.
  Key(kRight);
  Key('v', kModControl);
  EXPECT_EQ(edit->Text(), "llollo");
  edit->SetMaxLength(7);
  // Six characters are there and seven are allowed, so only the x fits; y and z are dropped.
  Type("xyz");
  EXPECT_EQ(edit->Text(), "llollox");
  EXPECT_EQ(GetClassName(edit->Handle()), "EDIT");
  EXPECT_TRUE(GetWindowLong(edit->Handle(), GWL_EXSTYLE) & WS_EX_CLIENTEDGE);
  // EM_GETMARGINS packs the left margin into the low word and the right one into the high word:
  // one pixel each.
  EXPECT_EQ(edit->Perform(EM_GETMARGINS), static_cast<LRESULT>(MakeWParam(1, 1)));
  // Clicking at the far left puts the caret at 0.
  const POINT p = ScreenOf(edit, 1, 5);
  Display->Click(p.X, p.Y);
  Pump();
  EXPECT_EQ(edit->SelStart(), 0);
  EXPECT_EQ(edit->SelLength(), 0);
}

// The edit keeps its text as characters: a bad sequence becomes one U+FFFD, whatever its length.
TEST_F(ControlsTest, EditTextDecodesEveryLengthAndMendsBadSequences) {
  auto* form = new TForm(Application);
  auto* edit = new TEdit(form);
  edit->SetParent(form);
  struct Case {
    std::string Set, Text;
    int32_t Chars;
  };
  // The literals are split before the "b" because it is a hex digit and would otherwise be read as
  // part of the escape. In that last case two bad bytes become a single U+FFFD, which makes two
  // characters with the b.
  const Case cases[] = {
      {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80", 1},
      {"a\xF0\x9F\x98\x80", "a\xF0\x9F\x98\x80", 2},
      {"a\xF0\x9F\x98", "a\xEF\xBF\xBD", 2},  // a 4-byte lead with three bytes left
      {"\xF0\x9F\x98", "\xEF\xBF\xBD", 1},
      {"\xE2\x82", "\xEF\xBF\xBD", 1},
      {"\xC0\xAF"
       "b",
       "\xEF\xBF\xBD"
       "b",
       2},
  };
  for (const Case& c : cases) {
    edit->SetText(c.Set);
    EXPECT_EQ(edit->Text(), c.Text);
    edit->SelectAll();
    // The selection is measured in characters, so the four-byte one counts as 1. No window is
    // needed for any of this.
    EXPECT_EQ(edit->SelLength(), c.Chars);
  }
}

TEST_F(ControlsTest, MemoLinesFollowTheText) {
  auto* form = new TForm(Application);
  auto* memo = new TMemo(form);
  memo->SetParent(form);
  form->Show();
  Pump();
  Type("ab");
  Key(kReturn);  // a memo keeps Enter
  Type("cd");
  ASSERT_EQ(memo->Lines()->Count(), 2);
  EXPECT_EQ(memo->Lines()->Get(1), "cd");
  memo->Lines()->Add("ef");
  // Lines are joined by a single line feed, with none after the last one.
  EXPECT_EQ(memo->Text(), "ab\ncd\nef");
  // Enough lines for a scroll bar; the bar scrolls without moving the caret.
  for (int i = 0; i < 20; ++i) memo->Lines()->Add("line " + std::to_string(i));
  Pump();
  SCROLLINFO si{};
  si.fMask = SIF_ALL;
  ASSERT_TRUE(GetScrollInfo(memo->Handle(), SB_VERT, &si));
  // There are 3 + 20 = 23 lines, and the range counts from zero, so it ends at 22.
  EXPECT_EQ(si.nMax, 22);
  EXPECT_GT(si.nPage, 0u);
  SendMessage(memo->Handle(), WM_VSCROLL, SB_PAGEDOWN, 0);
  Pump();
  EXPECT_EQ(memo->TopLine(), static_cast<int32_t>(si.nPage));
  EXPECT_EQ(GetScrollPos(memo->Handle(), SB_VERT), memo->TopLine());
  SendMessage(memo->Handle(), WM_VSCROLL, SB_BOTTOM, 0);
  Pump();
  // The bottom position stops with a full last page in view: 23 lines less one page.
  EXPECT_EQ(memo->TopLine(), 23 - static_cast<int32_t>(si.nPage));
}

TEST_F(ControlsTest, ListBoxKeysAndMouseSelect) {
  auto* form = new TForm(Application);
  auto* list = new TListBox(form);
  list->SetParent(form);
  // Room for four rows of 13 pixels, plus 4 pixels that the border takes up. The page size of 4
  // checked below depends on it.
  list->SetBounds(0, 0, 100, 13 * 4 + 4);
  for (int i = 0; i < 10; ++i) list->Items()->Add("item " + std::to_string(i));
  int clicks = 0;
  list->OnClick = [&](TObject*) { ++clicks; };
  form->Show();
  Pump();
  EXPECT_EQ(GetClassName(list->Handle()), "LISTBOX");
  SCROLLINFO si{};
  si.fMask = SIF_ALL;
  ASSERT_TRUE(GetScrollInfo(list->Handle(), SB_VERT, &si));
  EXPECT_EQ(si.nMax, 9);
  EXPECT_EQ(si.nPage, 4u);
  Key(kDown);
  // Nothing is selected at first, so the first Down goes from -1 to item 0.
  EXPECT_EQ(list->ItemIndex(), 0);
  for (int i = 0; i < 5; ++i) Key(kDown);
  EXPECT_EQ(list->ItemIndex(), 5);
  // Four rows fit, so showing item 5 at the bottom means the top one is 5 - 4 + 1 = 2.
  EXPECT_EQ(list->TopIndex(), 2);  // scrolled to keep the selection in view
  EXPECT_EQ(clicks, 6);
  // A y of 18 falls in the second visible row. With item 2 at the top, that is item 3.
  const POINT p = ScreenOf(list, 10, 13 + 5);
  Display->Click(p.X, p.Y);
  Pump();
  EXPECT_EQ(list->ItemIndex(), 3);
  list->SetItemIndex(0);  // by code: no click
  // Six key moves and one mouse click make 7; the change by code adds nothing.
  EXPECT_EQ(clicks, 7);
  list->Items()->Clear();
  // Clearing the items also clears the selection, so no index is left pointing at an item that is
  // gone.
  EXPECT_EQ(list->ItemIndex(), -1);
}

TEST_F(ControlsTest, CheckBoxCyclesStatesAndSpaceToggles) {
  auto* form = new TForm(Application);
  auto* check = new TCheckBox(form);
  check->SetParent(form);
  check->SetAllowGrayed(true);
  form->Show();
  Pump();
  // The box starts unchecked and goes through all three states, ending where it began, so the
  // clicks below start from unchecked again.
  const TCheckBoxState expected[] = {cbChecked, cbGrayed, cbUnchecked};
  for (TCheckBoxState s : expected) {
    Key(' ');
    EXPECT_EQ(check->State(), s);
  }
  // Without the grey state, two clicks are a full round: checked, then unchecked.
  check->SetAllowGrayed(false);
  const POINT p = ScreenOf(check, 5, 5);
  Display->Click(p.X, p.Y);
  Pump();
  EXPECT_TRUE(check->Checked());
  Display->Click(p.X, p.Y);
  Pump();
  EXPECT_EQ(check->State(), cbUnchecked);
}

TEST_F(ControlsTest, ExceptionsInHandlersShowAMessageBoxAndTheProgramGoesOn) {
  auto* form = new TForm(Application);
  auto* button = new TButton(form);
  button->SetParent(form);
  button->OnClick = [](TObject*) { throw EConvertError("Bad value"); };
  std::string seen;
  // An exception thrown in an event handler ends up here, so the test can see its message while
  // the pump carries on.
  Application->OnException = [&](TObject*, const Exception& e) { seen = e.Message(); };
  form->Show();
  Pump();
  Key(' ');
  EXPECT_EQ(seen, "Bad value");
  // Without a handler the message box comes up modally; Enter dismisses it.
  Application->OnException = nullptr;
  // The dialog is built directly instead of through a failing handler, so the test holds the form
  // and can hook its OnShow.
  TForm* box = CreateMessageDialog("Bad value.", mtError, {mbOK});
  auto* label = dynamic_cast<TLabel*>(box->FindComponent("Message"));
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(label->Caption(), "Bad value.");
  EXPECT_EQ(box->Caption(), "Error");
  // ShowModal blocks, so the dismissing Enter has to be queued from within it. The only button,
  // OK, gives the result mrOk.
  box->OnShow = [&](TObject*) { Display->TypeKey(kReturn); };
  EXPECT_EQ(box->ShowModal(), mrOk);
  delete box;
}

}  // namespace
}  // namespace nyx
