// The grabber registry and the rule that picks a grabber: from the last entry down, by class
// type first and then by the class name as a substring of the entry's name list.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "capture/NyxFxGrab.h"
#include "capture/NyxFxGrabClass.h"
#include "platform/ui/Controls.h"

namespace nyx::test {
namespace {

// Checks which grabber class the registry picks for a control class, using small control and
// grabber classes made by two macros. Each macro defines a class together with its StaticClass,
// whose function-local static holds the class information that lookups compare. The tests register
// grabber classes, ask FindGrabberClass for a control class and compare the class reference or its
// name. The registry is shared by the whole program, so the fixture empties it before and after
// each test, and the order of registration decides the outcome.
#define NYX_TEST_CONTROL(Name, Base)                               \
  class Name : public Base {                                       \
    NYX_CLASS(Name, Base)                                          \
   public:                                                         \
    explicit Name(TComponent* AOwner) : Base(AOwner) {}            \
  };                                                               \
  const TClassInfo& Name::StaticClass() {                          \
    static const TClassInfo info = DefineClass<Name, Base>(#Name); \
    return info;                                                   \
  }

// Stand-ins with the class tree of the standard controls the start-up grabbers serve.
NYX_TEST_CONTROL(TButton, TWinControl)
NYX_TEST_CONTROL(TBitBtn, TButton)
NYX_TEST_CONTROL(TCustomCheckBox, TWinControl)
NYX_TEST_CONTROL(TCheckBox, TCustomCheckBox)
NYX_TEST_CONTROL(TScrollBox, TWinControl)
NYX_TEST_CONTROL(TCustomEdit, TWinControl)
NYX_TEST_CONTROL(TEdit, TCustomEdit)
NYX_TEST_CONTROL(TCustomMemo, TCustomEdit)
NYX_TEST_CONTROL(TMemo, TCustomMemo)
NYX_TEST_CONTROL(TCustomListBox, TWinControl)
NYX_TEST_CONTROL(TListBox, TCustomListBox)
NYX_TEST_CONTROL(TCheckListBox, TListBox)
NYX_TEST_CONTROL(TPanel, TCustomControl)
NYX_TEST_CONTROL(TFormLike, TWinControl)
NYX_TEST_CONTROL(TList, TWinControl)
NYX_TEST_CONTROL(TCHECKBOX, TWinControl)

#define NYX_TEST_GRABBER(Name, Control, Names)                                      \
  class Name : public TNyxFxWControlGrabber {                                       \
    NYX_CLASS(Name, TNyxFxWControlGrabber)                                          \
   public:                                                                          \
    static TNyxFxGrabberControlClass GetGrabberClassType() {                        \
      return TNyxFxGrabberControlClass::Of<Control>();                              \
    }                                                                               \
    static std::string GetGrabberClassName() { return Names; }                      \
  };                                                                                \
  const TClassInfo& Name::StaticClass() {                                           \
    static const TClassInfo info = DefineClass<Name, TNyxFxWControlGrabber>(#Name); \
    return info;                                                                    \
  }

NYX_TEST_GRABBER(TFormGrabber, TFormLike, "TForm;TCustomForm")
NYX_TEST_GRABBER(TButtonGrabber, TButton, "TButton")
NYX_TEST_GRABBER(TBitBtnGrabber, TBitBtn, "TBitBtn")
NYX_TEST_GRABBER(TCheckBoxGrabber, TCustomCheckBox, "TCheckBox;TCustomCheckBox;")
NYX_TEST_GRABBER(TScrollBoxGrabber, TScrollBox, "TScrollBox")
NYX_TEST_GRABBER(TMemoGrabber, TCustomMemo, "TCustomMemo;TMemo;TEdit")
NYX_TEST_GRABBER(TListBoxGrabber, TCustomListBox, "TCustomListBox;TListBox;TCheckListBox")
NYX_TEST_GRABBER(TLateButtonGrabber, TButton, "")

// Serves by name only: its class type is nil.
class TNamesOnlyGrabber : public TNyxFxGrabber {
  NYX_CLASS(TNamesOnlyGrabber, TNyxFxGrabber)
 public:
  // TFormLike appears in this list and TButton does not, which lets one test show both a hit and a
  // miss by name.
  static std::string GetGrabberClassName() { return "TPanelLike;TFormLike"; }
};
const TClassInfo& TNamesOnlyGrabber::StaticClass() {
  static const TClassInfo info = DefineClass<TNamesOnlyGrabber, TNyxFxGrabber>("TNamesOnlyGrabber");
  return info;
}

// Redeclares nothing: its class operations are its base's.
class TInheritingGrabber : public TButtonGrabber {
  // With no class operations of its own, this class shows that a class reference falls back on
  // those of TButtonGrabber.
  NYX_CLASS(TInheritingGrabber, TButtonGrabber)
};
const TClassInfo& TInheritingGrabber::StaticClass() {
  static const TClassInfo info = DefineClass<TInheritingGrabber, TButtonGrabber>("TInheritingGrabber");
  return info;
}

class GrabberChoiceTest : public ::testing::Test {
 protected:
  // The registry may still hold entries from an earlier test in the same process, so it is emptied
  // before the test as well as after it.
  void SetUp() override { FinalizeNyxFxGrabClass(); }
  void TearDown() override { FinalizeNyxFxGrabClass(); }
  // The rows of the start-up table, in its order.
  static void RegisterStandardRows() {
    // The order matters: TBitBtn is also a TButton, so its row has to come after the TButton row
    // to be found first when searching from the end.
    for (TNyxFxGrabberClass g :
         {GrabberClassOf<TFormGrabber>(), GrabberClassOf<TButtonGrabber>(), GrabberClassOf<TBitBtnGrabber>(),
          GrabberClassOf<TCheckBoxGrabber>(), GrabberClassOf<TScrollBoxGrabber>(),
          GrabberClassOf<TMemoGrabber>(), GrabberClassOf<TListBoxGrabber>()})
      RegisterGrabber(g);
  }
};

struct ChoiceCase {
  // A pointer to the StaticClass function, so the class information is fetched when the case runs
  // and the table needs no copy of it.
  const TClassInfo& (*Control)();
  std::string Grabber;
};

TEST_F(GrabberChoiceTest, StandardRowsServeByTypeThenByName) {
  RegisterStandardRows();
  // TEdit shows the second rule: it descends from TCustomEdit but not from TCustomMemo, so the
  // type test fails, and its name is then found in "TCustomMemo;TMemo;TEdit". TFormLike is the
  // reverse: its name is in none of the lists, and only its type leads to TFormGrabber. The last
  // three classes match no row by type or by name and get the general window grabber.
  const ChoiceCase cases[] = {
      {&TBitBtn::StaticClass, "TBitBtnGrabber"},  // also a TButton: the later row wins
      {&TButton::StaticClass, "TButtonGrabber"},
      {&TCheckListBox::StaticClass, "TListBoxGrabber"},  // by type
      {&TEdit::StaticClass, "TMemoGrabber"},             // by name: not a TCustomMemo
      {&TMemo::StaticClass, "TMemoGrabber"},
      {&TCheckBox::StaticClass, "TCheckBoxGrabber"},
      {&TCHECKBOX::StaticClass, "TCheckBoxGrabber"},  // names compare ignoring case
      {&TScrollBox::StaticClass, "TScrollBoxGrabber"},
      {&TFormLike::StaticClass, "TFormGrabber"},
      {&TList::StaticClass, "TListBoxGrabber"},  // a substring of "TListBox"
      {&TPanel::StaticClass, "TNyxFxWControlGrabber"},
      {&TCustomEdit::StaticClass, "TNyxFxWControlGrabber"},
      {&TWinControl::StaticClass, "TNyxFxWControlGrabber"},
  };
  // A failed case does not stop the loop, and the control's class name is printed with it.
  for (const ChoiceCase& c : cases)
    EXPECT_EQ(FindGrabberClass(c.Control())->ClassName(), c.Grabber) << c.Control().Name;
}

TEST_F(GrabberChoiceTest, GrabberRegisteredLaterForButtonTakesOverButtonsAndBitmapButtons) {
  RegisterStandardRows();
  // As the last entry it is looked at first. TBitBtn goes to it too, although TBitBtnGrabber names
  // that class exactly: position in the list outweighs closeness in the class tree.
  RegisterGrabber(GrabberClassOf<TLateButtonGrabber>());
  EXPECT_EQ(FindGrabberClass(TButton::StaticClass()), GrabberClassOf<TLateButtonGrabber>());
  EXPECT_EQ(FindGrabberClass(TBitBtn::StaticClass()), GrabberClassOf<TLateButtonGrabber>());
  // TMemo is no TButton, so the search passes the new entry and goes on to the older rows.
  EXPECT_EQ(FindGrabberClass(TMemo::StaticClass()), GrabberClassOf<TMemoGrabber>());
}

TEST_F(GrabberChoiceTest, EmptyRegistryAndNilClassType) {
  // Before the first registration there is no list at all, rather than an empty one, and the
  // lookup on the next line must still give the general window grabber.
  EXPECT_EQ(FxGrabberList(), nullptr);
  EXPECT_EQ(FindGrabberClass(TButton::StaticClass()), GrabberClassOf<TNyxFxWControlGrabber>());
  // A nil class type serves no control, however the tree goes; the names still count.
  RegisterGrabber(GrabberClassOf<TNamesOnlyGrabber>());
  EXPECT_FALSE(GrabberClassOf<TNamesOnlyGrabber>()->GetGrabberClassType());
  EXPECT_EQ(FindGrabberClass(TButton::StaticClass()), GrabberClassOf<TNyxFxWControlGrabber>());
  // The same entry that was passed over for TButton is chosen here, because the name TFormLike is
  // in its list.
  EXPECT_EQ(FindGrabberClass(TFormLike::StaticClass()), GrabberClassOf<TNamesOnlyGrabber>());
}

TEST_F(GrabberChoiceTest, ListKeepsEveryRegistrationUntilFinalized) {
  RegisterGrabber(GrabberClassOf<TButtonGrabber>());
  RegisterGrabber(GrabberClassOf<TMemoGrabber>());
  // The second registration of TButtonGrabber is kept as a separate entry at the end; the list
  // neither drops duplicates nor moves the earlier one.
  RegisterGrabber(GrabberClassOf<TButtonGrabber>());
  // The pointer is dereferenced below, so a null list has to end the test here.
  ASSERT_NE(FxGrabberList(), nullptr);
  const std::vector<TNyxFxGrabberClass> expected{
      GrabberClassOf<TButtonGrabber>(), GrabberClassOf<TMemoGrabber>(), GrabberClassOf<TButtonGrabber>()};
  EXPECT_EQ(*FxGrabberList(), expected);
  FinalizeNyxFxGrab();
  EXPECT_EQ(FxGrabberList(), nullptr);
}

TEST_F(GrabberChoiceTest, ClassReferenceReachesTheMostDerivedClassOperations) {
  // The class operations are static functions, so they are not virtual; these checks show that a
  // reference to a class still reaches the version declared nearest to that class.
  const TNyxFxGrabberClass fallback = GrabberClassOf<TNyxFxWControlGrabber>();
  EXPECT_EQ(fallback->GetGrabberClassType(), TNyxFxGrabberControlClass::Of<TWinControl>());
  EXPECT_EQ(fallback->GetGrabberClassName(), "TWinControl;TCustomControl");
  const TNyxFxGrabberClass base = GrabberClassOf<TNyxFxGrabber>();
  EXPECT_FALSE(base->GetGrabberClassType());
  EXPECT_EQ(base->GetGrabberClassName(), "");
  const TNyxFxGrabberClass inheriting = GrabberClassOf<TInheritingGrabber>();
  // Both answers come from TButtonGrabber, since TInheritingGrabber declares neither operation.
  EXPECT_EQ(inheriting->GetGrabberClassType(), TNyxFxGrabberControlClass::Of<TButton>());
  EXPECT_EQ(inheriting->GetGrabberClassName(), "TButton");
  // The constructor makes an instance of that very class.
  EXPECT_EQ(inheriting->Create()->ClassName(), "TInheritingGrabber");
  // The instance also counts as its base class, so the link between the two class records is in
  // place.
  EXPECT_TRUE(inheriting->Create()->Is<TButtonGrabber>());
}

TEST_F(GrabberChoiceTest, StartUpRegistersItsRowsOnce) {
  InitializeNyxFxGrabClass();
  InitializeNyxFxGrabClass();
  RegisterGrabber(GrabberClassOf<TMemoGrabber>());
  // Two start-up calls must leave one set of rows. Had the second call added them again, the list
  // would hold the table twice before the extra TMemoGrabber entry and differ from this vector.
  std::vector<TNyxFxGrabberClass> expected(FxStartupGrabbers().begin(), FxStartupGrabbers().end());
  expected.push_back(GrabberClassOf<TMemoGrabber>());
  ASSERT_NE(FxGrabberList(), nullptr);
  EXPECT_EQ(*FxGrabberList(), expected);
  FinalizeNyxFxGrabClass();
  EXPECT_EQ(FxGrabberList(), nullptr);
  InitializeNyxFxGrabClass();  // a program may start the module again after shutting it down
  // A missing list counts as size 0, so a restart that registers nothing shows up as a failed
  // comparison and not as a null dereference.
  EXPECT_EQ(FxGrabberList() ? FxGrabberList()->size() : 0u, FxStartupGrabbers().size());
}

}  // namespace
}  // namespace nyx::test
