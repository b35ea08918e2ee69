// Alt+letter accelerators, owner-drawn list items and label sizing.
#include <gtest/gtest.h>

#include "platform/backend/headless/HeadlessBackend.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/Forms.h"
#include "platform/ui/StdCtrls.h"
#include "platform/wnd/Wnd.h"
#include "tests/support/HeadlessTest.h"

namespace nyx {
namespace {

// Checks how captions and list items turn into behaviour and pixels: which control an Alt+letter
// reaches, which rows a list draws, and how a label sizes itself. The accelerator test works
// through the keyboard and the message queue. The two list tests instead send WM_PAINT with a
// memory DC, so drawing happens within the call and can be counted or read back pixel by pixel.
// The label test needs no shown form, since a label's size follows its caption at once.
class ControlsAccelTest : public test::HeadlessTest {
 protected:
  ControlsAccelTest() : HeadlessTest({800, 600}, ssForms) {}
  void SetUp() override {
    HeadlessTest::SetUp();
    Form = new TForm(Application);
  }
  void TearDown() override { HeadlessTest::TearDown(); }
  // The letter is sent without text, as a key with Alt held, and the messages are processed before
  // the caller checks the outcome.
  void Alt(char letter) {
    Display->TypeKey(static_cast<uint32_t>(letter), {}, kModAlt);
    Application->ProcessMessages();
  }
  TForm* Form = nullptr;
};

TEST_F(ControlsAccelTest, AltLetterReachesTheControlItUnderlines) {
  auto* edit = new TEdit(Form);
  edit->SetParent(Form);
  auto* other = new TEdit(Form);
  other->SetParent(Form);
  other->SetTop(30);
  auto* label = new TLabel(Form);
  label->SetParent(Form);
  label->SetCaption("&Name");
  // A label can't take the focus itself, so its accelerator hands the focus to this control.
  label->SetFocusControl(other);
  auto* button = new TButton(Form);
  button->SetParent(Form);
  button->SetCaption("&Go");
  button->SetTop(60);
  int clicks = 0;
  button->OnClick = [&](TObject*) { ++clicks; };
  auto* check = new TCheckBox(Form);
  check->SetParent(Form);
  check->SetCaption("Fish && &Chips");
  check->SetTop(90);
  auto* disabled = new TButton(Form);
  disabled->SetParent(Form);
  disabled->SetCaption("&Off");
  disabled->SetEnabled(false);
  int disabledClicks = 0;
  disabled->OnClick = [&](TObject*) { ++disabledClicks; };
  Form->Show();
  Application->ProcessMessages();
  // The focus starts on the first edit, so finding it on the other one after Alt+N proves that the
  // label moved it.
  ASSERT_TRUE(edit->Focused());
  Alt('n');
  EXPECT_TRUE(other->Focused());
  Alt('g');
  EXPECT_EQ(clicks, 1);
  Alt('c');
  EXPECT_TRUE(check->Checked());
  EXPECT_TRUE(check->Focused());
  Alt('o');
  EXPECT_EQ(disabledClicks, 0);
  // "&&" is a literal '&', not an accelerator.
  EXPECT_EQ(GetHotkey("Fish && &Chips"), U'C');
  // Zero stands for a caption without an accelerator; the doubled '&' here must not yield the
  // blank after it.
  EXPECT_EQ(GetHotkey("A && B"), 0u);
  EXPECT_EQ(StripHotkey("Fish && &Chips"), "Fish & Chips");
}

TEST_F(ControlsAccelTest, OwnerDrawListCallsTheHandlerPerVisibleItem) {
  auto* list = new TListBox(Form);
  list->SetParent(Form);
  list->SetStyle(lbOwnerDrawFixed);
  list->SetItemHeight(20);
  list->SetBounds(0, 0, 100, 44);  // two rows and a part
  list->Items()->SetStrings({"a", "b", "c", "d"});
  list->SetItemIndex(1);
  std::vector<std::pair<int32_t, bool>> drawn;
  // Notes each row drawn and whether it was marked as selected. The rectangle keeps the full 20
  // pixels, even for a last row that is only partly visible.
  list->OnDrawItem = [&](TWinControl*, int32_t index, const RECT& r, TOwnerDrawState state) {
    drawn.emplace_back(index, state.Contains(odSelected));
    EXPECT_EQ(r.Bottom - r.Top, 20);
  };
  Form->Show();
  Application->ProcessMessages();
  // Showing the form may already have drawn the rows, so the record is emptied to count just the
  // paint requested below.
  drawn.clear();
  HDC dc = CreateCompatibleDC(HDC());
  SendMessage(list->Handle(), WM_PAINT, static_cast<WPARAM>(dc.Value), 0);  // items into a DC too
  DeleteDC(dc);
  // Rounds up so that a partly visible row counts: a client height of 40 gives 59 / 20 = 2, while
  // 41 gives 60 / 20 = 3.
  const int32_t rows = (list->ClientHeight() + 19) / 20;
  ASSERT_EQ(static_cast<int32_t>(drawn.size()), rows);
  EXPECT_EQ(drawn[0], std::make_pair(0, false));
  EXPECT_EQ(drawn[1], std::make_pair(1, true));
}

TEST_F(ControlsAccelTest, FocusedListWithoutSelectionShowsTheFocusOnItsFirstRow) {
  auto* list = new TListBox(Form);
  list->SetParent(Form);
  list->Items()->SetStrings({"a", "b"});
  Form->Show();
  Application->ProcessMessages();
  ASSERT_TRUE(list->Focused());
  ASSERT_EQ(list->ItemIndex(), -1);
  HDC dc = CreateCompatibleDC(HDC());
  // The pixels are read back from this bitmap, so it has the size of the list's client area.
  HBITMAP bmp = CreateCompatibleBitmap(GetDC(nullptr), list->ClientWidth(), list->ClientHeight());
  SelectObject(dc, bmp);
  SendMessage(list->Handle(), WM_PAINT, static_cast<WPARAM>(dc.Value), 0);
  const COLORREF window = GetSysColor(COLOR_WINDOW);
  int marked = 0;
  // The frame is dotted, so one pixel could fall in a gap. Eight along the top edge are tested and
  // one that differs is enough.
  for (int32_t x = 0; x < 8; ++x) marked += GetPixel(dc, x, 0) != window;
  EXPECT_GT(marked, 0);  // the dotted frame
  int below = 0;
  for (int32_t x = 0; x < 8; ++x)
    below += GetPixel(dc, x, list->ItemHeight() * 2 + 3) != window;  // past the items
  EXPECT_EQ(below, 0);
  DeleteDC(dc);
  DeleteObject(bmp);
}

TEST_F(ControlsAccelTest, AutoSizedLabelsFollowTheirText) {
  auto* label = new TLabel(Form);
  label->SetParent(Form);
  label->SetCaption("Short");
  const int32_t shortWidth = label->Width();
  label->SetCaption("A much longer caption");
  EXPECT_GT(label->Width(), shortWidth);
  EXPECT_GT(label->Height(), 8);
  label->SetCaption("&&");  // one '&' is drawn
  // Keeps the width of one drawn '&' to compare with. With accelerators off, "&" must be just as
  // wide, and "&&" wider because both characters are drawn.
  const int32_t amp = label->Width();
  label->SetShowAccelChar(false);
  label->SetCaption("&");
  EXPECT_EQ(label->Width(), amp);
  label->SetCaption("&&");
  EXPECT_GT(label->Width(), amp);
  label->SetShowAccelChar(true);
  label->SetAutoSize(false);
  label->SetWidth(300);
  label->SetCaption("x");
  EXPECT_EQ(label->Width(), 300);
  auto* right = new TLabel(Form);
  right->SetParent(Form);
  right->SetAlignment(taRightJustify);
  right->SetBounds(100, 0, 50, 13);
  right->SetCaption("Wider than fifty pixels surely");
  // The label starts at 100 and is 50 wide, so its right edge is at 150. Growing must move Left
  // and keep that edge.
  EXPECT_EQ(right->Left() + right->Width(), 150);  // grows to the left
}

}  // namespace
}  // namespace nyx
