// The combo box drop-down and page controls on the headless screen.
#include <gtest/gtest.h>

#include "platform/backend/headless/HeadlessBackend.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/Forms.h"
#include "platform/ui/StdCtrls.h"
#include "platform/ui/formfile/FormFile.h"
#include "platform/wnd/Wnd.h"
#include "tests/support/HeadlessTest.h"

namespace nyx {
namespace {

// Builds combo boxes and a page control on a form, feeds them simulated clicks and key presses,
// and checks the selection, the popup window and the page order that result. Click and Key pump
// the message queue before they return, so the handlers have run by the time an expectation looks
// at the state; a bare TypeKey needs a Pump of its own. Counters hooked to OnChange tell changes
// made by the user from those made by code. The form file test leaves the fixture's form alone: it
// reads a form of its own from text and writes it back.
constexpr uint32_t kTab = 0xff09, kReturn = 0xff0d, kEscape = 0xff1b, kDown = 0xff54;

class ComCtrlsTest : public test::HeadlessTest {
 protected:
  ComCtrlsTest() : HeadlessTest({800, 600}, ssForms) {}
  void SetUp() override {
    HeadlessTest::SetUp();
    // The Application owns the form and the form owns the controls made with it, so the tests
    // delete nothing themselves.
    Form = new TForm(Application);
    Form->SetClientWidth(300);
    Form->SetClientHeight(250);
  }
  void TearDown() override { HeadlessTest::TearDown(); }
  // x and y count from the control's own client corner. The display takes screen positions, hence
  // the conversion, which needs the control to be where it will be clicked.
  void Click(TControl* c, int32_t x, int32_t y) {
    const POINT p = c->ClientToScreen({x, y});
    Display->Click(p.X, p.Y);
    Pump();
  }
  // Sends a key symbol without any text, which suits keys such as Tab or Enter. Typed letters go
  // through TypeKey with their text instead.
  void Key(uint32_t sym, uint32_t mods = 0) {
    Display->TypeKey(sym, {}, mods);
    Pump();
  }
  TForm* Form = nullptr;
};

TEST_F(ComCtrlsTest, ComboDropsDownAPopupAndReportsOnlyUserChanges) {
  auto* combo = new TComboBox(Form);
  combo->SetParent(Form);
  combo->SetStyle(csDropDownList);
  combo->Items()->SetStrings({"red", "green", "blue", "cyan"});
  int changes = 0;
  combo->OnChange = [&](TObject*) { ++changes; };
  // OnChange is already hooked here, so if a change by code fired it, the count after the first
  // pick below would be 2 and not 1.
  combo->SetItemIndex(0);  // by code
  EXPECT_EQ(combo->Text(), "red");
  Form->Show();
  Pump();
  EXPECT_EQ(GetClassName(combo->Handle()), "COMBOBOX");

  Click(combo, 10, 10);
  ASSERT_TRUE(combo->DroppedDown());
  TCustomListBox* list = combo->DropDownList();
  ASSERT_NE(list, nullptr);
  EXPECT_TRUE(IsWindowVisible(list->Handle()));
  EXPECT_TRUE(GetWindowLong(list->Handle(), GWL_EXSTYLE) & WS_EX_TOPMOST);
  EXPECT_FALSE(GetWindowLong(list->Handle(), GWL_STYLE) & WS_CHILD);  // a popup of its own
  EXPECT_EQ(GetAncestorTop(list->Handle()), list->Handle());
  RECT cr, lr;
  GetWindowRect(combo->Handle(), &cr);
  GetWindowRect(list->Handle(), &lr);
  EXPECT_EQ(lr.Top, cr.Bottom);
  EXPECT_EQ(lr.Left, cr.Left);
  EXPECT_EQ(GetFocus(), combo->Handle());  // the popup does not take the focus

  // Two whole rows plus 3 pixels lands inside the third row, index 2, which is "blue".
  Click(list, 5, combo->ItemHeight() * 2 + 3);
  EXPECT_FALSE(combo->DroppedDown());
  EXPECT_FALSE(IsWindowVisible(list->Handle()));
  EXPECT_EQ(combo->ItemIndex(), 2);
  EXPECT_EQ(combo->Text(), "blue");
  EXPECT_EQ(changes, 1);

  // With the list closed, Down moves the selection at once and reports it: index 2 becomes 3.
  Key(kDown);
  EXPECT_EQ(combo->ItemIndex(), 3);
  EXPECT_EQ(changes, 2);
  // Opened by keys, moved, then cancelled: nothing changes.
  Key(kDown, kModAlt);
  ASSERT_TRUE(combo->DroppedDown());
  Display->TypeKey(0xff52);  // Up
  Pump();
  // Up had moved the highlight in the list from 3 to 2. Escape drops that move, so the index stays
  // at 3.
  Key(kEscape);
  EXPECT_FALSE(combo->DroppedDown());
  EXPECT_EQ(combo->ItemIndex(), 3);
  // Opened, moved, accepted with Enter.
  Key(kDown, kModAlt);
  Display->TypeKey(0xff52);
  Pump();
  Key(kReturn);
  EXPECT_EQ(combo->ItemIndex(), 2);
  // One for the click, one for Down and one for Enter. The cancelled round in between would show
  // up here as a fourth.
  EXPECT_EQ(changes, 3);
  // A click outside the popup closes it.
  Click(combo, 10, 10);
  ASSERT_TRUE(combo->DroppedDown());
  // The point lies near the bottom right corner of the 300 by 250 client, away from the combo and
  // its list.
  Click(Form, 280, 240);
  EXPECT_FALSE(combo->DroppedDown());
  EXPECT_EQ(changes, 3);
  // A letter picks the next item starting with it.
  Display->TypeKey('c', "c");
  Pump();
  EXPECT_EQ(combo->Text(), "cyan");
}

TEST_F(ComCtrlsTest, ClicksOnThePopupsScrollBarScrollWithoutClosingIt) {
  auto* combo = new TComboBox(Form);
  combo->SetParent(Form);
  combo->SetStyle(csDropDownList);
  // Twenty items are more than the list shows at once, so the popup needs its vertical scroll bar.
  for (int i = 0; i < 20; ++i) combo->Items()->Add("item " + std::to_string(i));
  Form->Show();
  Pump();
  combo->SetDroppedDown(true);
  TCustomListBox* list = combo->DropDownList();
  SCROLLBARINFO info;
  ASSERT_TRUE(GetScrollBarInfo(list->Handle(), OBJID_VSCROLL, &info));
  ASSERT_FALSE(info.rgstate[0] & STATE_SYSTEM_INVISIBLE);
  const int32_t x = (info.rcScrollBar.Left + info.rcScrollBar.Right) / 2;
  // Three pixels above the bottom of the bar is inside the arrow button. One click scrolls by one
  // line, so the top index goes from 0 to 1.
  Display->Click(x, info.rcScrollBar.Bottom - 3);  // the down arrow
  Pump();
  EXPECT_TRUE(combo->DroppedDown());
  EXPECT_EQ(list->TopIndex(), 1);
  // Going up by the height of the arrow button and 2 pixels more reaches the track. A click there
  // scrolls a full page, which is added to the line already scrolled.
  Display->Click(x, info.rcScrollBar.Bottom - info.dxyLineButton - 2);  // the page below the thumb
  Pump();
  EXPECT_EQ(list->TopIndex(), 1 + combo->DropDownCount());
  EXPECT_TRUE(combo->DroppedDown());
  // Nothing was selected before, and clicks on the bar must not count as picking an item.
  EXPECT_EQ(combo->ItemIndex(), -1);
}

TEST_F(ComCtrlsTest, EditableComboTakesTyping) {
  auto* combo = new TComboBox(Form);
  combo->SetParent(Form);
  combo->Items()->SetStrings({"alpha", "beta"});
  int changes = 0;
  combo->OnChange = [&](TObject*) { ++changes; };
  Form->Show();
  Pump();
  // Each letter is a key press of its own, so OnChange fires four times. Once the text equals an
  // item, the index follows it: "beta" is item 1.
  for (char c : std::string("beta")) Display->TypeKey(static_cast<uint32_t>(c), std::string(1, c));
  Pump();
  EXPECT_EQ(combo->Text(), "beta");
  EXPECT_EQ(combo->ItemIndex(), 1);
  EXPECT_EQ(changes, 4);
  combo->SetText("free");
  EXPECT_EQ(combo->ItemIndex(), 1);  // text alone keeps the selection of an editable combo
  EXPECT_EQ(changes, 4);
}

// Characters beyond the basic plane are stored as their four UTF-8 bytes, like any other.
TEST_F(ComCtrlsTest, EditableComboStoresTypedCharactersOfEveryLength) {
  auto* combo = new TComboBox(Form);
  combo->SetParent(Form);
  Form->Show();
  Pump();
  // One character each of one, two, three and four bytes, so the text grows to 1, 3, 6 and 10
  // bytes.
  const std::string typed[] = {"a", "\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x98\x80"};
  std::string expected;
  for (const std::string& t : typed) {
    Display->TypeKey(0, t);
    Pump();
    expected += t;
    EXPECT_EQ(combo->Text(), expected);
  }
  // Backspace takes one whole character, whatever its length.
  for (size_t k = std::size(typed); k-- > 0;) {
    // Cuts the last character's bytes off the expected text, from 10 bytes to 6, 3, 1 and 0. A
    // backspace that removed single bytes would fail at the first step.
    expected.resize(expected.size() - typed[k].size());
    Key(0xff08);
    EXPECT_EQ(combo->Text(), expected);
  }
}

TEST_F(ComCtrlsTest, PageControlSwitchesByClickAndCtrlTab) {
  auto* pages = new TPageControl(Form);
  pages->SetParent(Form);
  pages->SetAlign(alClient);
  std::vector<TTabSheet*> sheets;
  for (const char* caption : {"&First", "Fish && Chips", "Third"}) {
    auto* sheet = new TTabSheet(Form);
    sheet->SetPageControl(pages);
    sheet->SetCaption(caption);
    sheets.push_back(sheet);
  }
  // The form owns the edit, but its parent is the first sheet, so it can be focused only while
  // that page is showing.
  auto* edit = new TEdit(Form);
  edit->SetParent(sheets[0]);
  int changes = 0;
  pages->OnChange = [&](TObject*) { ++changes; };
  Form->Show();
  Pump();
  ASSERT_EQ(pages->PageCount(), 3);
  EXPECT_EQ(pages->ActivePage(), sheets[0]);
  EXPECT_TRUE(sheets[0]->Visible());
  EXPECT_FALSE(sheets[1]->Visible());
  EXPECT_TRUE(pages->Focused());  // first in tab order
  // Sheets fill the body below the tabs, inside its edge.
  EXPECT_EQ(sheets[0]->BoundsRect(),
            (RECT{4, pages->TabHeight() + 4, pages->Width() - 4, pages->Height() - 4}));
  // "&&" is one '&': the second tab is as wide as "Fish & Chips" plus its padding.
  const RECT second = pages->TabRect(1);
  // In whole pixels this means the second tab starts at or after the first one's right edge, so
  // the two don't overlap.
  EXPECT_GT(second.Left, pages->TabRect(0).Right - 1);
  Click(pages, (second.Left + second.Right) / 2, 10);
  EXPECT_EQ(pages->ActivePage(), sheets[1]);
  EXPECT_EQ(changes, 1);
  EXPECT_THROW(edit->SetFocus(), EInvalidOperation);  // on a hidden page
  pages->SetActivePage(sheets[0]);                    // by code: no OnChange
  EXPECT_EQ(changes, 1);
  // Puts the focus inside a page, so that Ctrl+Tab has to work from a child control and not only
  // from the tabs.
  edit->SetFocus();
  Key(kTab, kModControl);
  EXPECT_EQ(pages->ActivePage(), sheets[1]);
  Key(kTab, kModControl | kModShift);
  Key(kTab, kModControl | kModShift);
  // From the second page, two steps back go to the first and then wrap round to the third. Three
  // key switches on top of the one click give the 4 changes.
  EXPECT_EQ(pages->ActivePage(), sheets[2]);
  EXPECT_EQ(changes, 4);
  bool allow = false;
  // Setting the flag to false in OnChanging refuses the switch, so the call below leaves the third
  // page active.
  pages->OnChanging = [&](TObject*, bool& a) { a = allow; };
  pages->SelectNextPage(true);
  EXPECT_EQ(pages->ActivePage(), sheets[2]);
}

TEST_F(ComCtrlsTest, FormFileNestsSheetsAndRestoresTheActivePage) {
  // The reader creates the nested objects from the class names in the text, so these classes are
  // registered before it runs.
  RegisterClasses({&TPageControl::StaticClass(), &TTabSheet::StaticClass(), &TComboBox::StaticClass(),
                   &TLabel::StaticClass()});
  TForm form(nullptr);
  // ActivePage names tsTwo before that sheet has been read, so the reference can only be settled
  // once the sheets exist. ItemIndex likewise needs the Items above it.
  ReadComponentText(R"(object F: TForm
  object pgc: TPageControl
    ActivePage = tsTwo
    object tsOne: TTabSheet
      Caption = 'One'
    end
    object tsTwo: TTabSheet
      Caption = 'Two'
      object cbo: TComboBox
        Style = csDropDownList
        Items = (
          'a'
          'b')
        ItemIndex = 1
      end
    end
  end
end
)",
                    &form);
  auto* pages = dynamic_cast<TPageControl*>(form.FindComponent("pgc"));
  ASSERT_NE(pages, nullptr);
  ASSERT_EQ(pages->PageCount(), 2);
  EXPECT_EQ(pages->ActivePage()->Name(), "tsTwo");
  auto* combo = dynamic_cast<TComboBox*>(form.FindComponent("cbo"));
  ASSERT_NE(combo, nullptr);
  // The form finds the combo by name as its owner, while the nesting in the text makes the second
  // sheet its parent.
  EXPECT_EQ(combo->Parent(), pages->Pages(1));
  EXPECT_EQ(combo->ItemIndex(), 1);
  const std::string text = WriteComponentText(&form);
  EXPECT_NE(text.find("ActivePage = tsTwo"), std::string::npos) << text;
  EXPECT_LT(text.find("object tsOne"), text.find("object tsTwo"));
}

}  // namespace
}  // namespace nyx
