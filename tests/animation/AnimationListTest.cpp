// The animation list, the settings copy, renaming, the designer hook and the form files that
// store animations inside their list.
#include <string>
#include <vector>

#include "platform/ui/formfile/FormFile.h"
#include "tests/animation/AnimationTestSupport.h"

namespace nyx::test {
namespace {

// Records its destruction, to see the order in which a list frees its animations.
class TRecordedAnimation : public TNyxFxAnimation {
 public:
  // The log is held by reference, so it must outlive every animation made here. The test therefore
  // deletes its list, and with it the animations, before its vector goes out of scope.
  TRecordedAnimation(TComponent* AOwner, std::vector<std::string>& Log)
      : TNyxFxAnimation(AOwner), FLog(Log) {}
  // The base class parts are still alive while this body runs, so the name can still be read.
  ~TRecordedAnimation() override { FLog.push_back(Name()); }

 private:
  std::vector<std::string>& FLog;
};

TEST_F(AnimationTest, AListHoldsItsAnimationsAndFreesThemLastFirst) {
  std::vector<std::string> freed;
  auto* list = new TNyxFxAnimationList(Form);
  std::vector<TNyxFxAnimation*> items;
  for (const char* name : {"A1", "A2", "A3"}) {
    // Form is the owner, while Add below makes the list the parent. The two links are separate,
    // and the test moves only the second.
    auto* a = new TRecordedAnimation(Form, freed);
    a->SetName(name);
    list->Add(a);
    items.push_back(a);
  }
  ASSERT_EQ(list->Count(), 3);
  for (int32_t i = 0; i < 3; ++i) {
    EXPECT_EQ(list->Items(i), items[i]);
    EXPECT_EQ((*list)[i]->Parent(), list);
    EXPECT_EQ(items[i]->GetParentComponent(), list);
  }
  // Valid indexes run from 0 to Count() - 1, so with three items both 3 and -1 must throw.
  EXPECT_THROW(list->Items(3), EListError);
  EXPECT_THROW(list->Items(-1), EListError);
  std::vector<TComponent*> children;
  list->GetChildren([&](TComponent* c) { children.push_back(c); }, Form);
  EXPECT_EQ(children, (std::vector<TComponent*>(items.begin(), items.end())));

  // Remove only detaches. The animation lives on without a parent, and the list is now A1, A3.
  list->Remove(items[1]);
  EXPECT_EQ(list->Count(), 2);
  EXPECT_EQ(items[1]->Parent(), nullptr);
  items[1]->SetParentComponent(list);  // joins at the end
  // The order is now A1, A3, A2, not the order in which the animations were made.
  EXPECT_EQ(list->Items(2), items[1]);
  // An animation destroyed on its own leaves its list.
  delete items[0];
  EXPECT_EQ(list->Count(), 2);
  EXPECT_EQ(list->Items(0), items[2]);
  // Joining another list leaves the first.
  auto* other = new TNyxFxAnimationList(Form);
  // Add is called without a Remove first, so it must take A3 out of the old list itself, leaving
  // A2 there alone.
  other->Add(items[2]);
  EXPECT_EQ(list->Count(), 1);
  EXPECT_EQ(items[2]->Parent(), other);
  // A3 goes back behind A2, which empties the other list. Deleting that list then frees none of
  // the recorded animations.
  items[2]->SetParentComponent(list);
  EXPECT_EQ(other->Count(), 0);
  delete other;

  // Drops the entry A1 made when it was deleted on its own, so that the log holds only what the
  // list frees.
  freed.clear();
  delete list;  // holds A2 then A3... in the order A3, A2
  EXPECT_EQ(freed, (std::vector<std::string>{"A3", "A2"}));
  // Freeing through the list must also take the animation out of its owner, or Form would keep a
  // dangling pointer.
  EXPECT_EQ(Form->FindComponent("A2"), nullptr);
}

TEST_F(AnimationTest, AssignCopiesTheSettingsOnly) {
  Anim->SetTime(777);
  Anim->SetResolution(4);
  Anim->SetTileCount(3);
  Anim->SetRotation(krRotate90);
  Anim->SetEnabled(true);
  bool started = false;
  Anim->SetOnStart([&](TObject*) { started = true; });
  // Freezing the source gives it a lock window and a source image, so the checks below can tell
  // that neither reaches the copy.
  FreezePanel(Anim);
  TNyxFxAnimation copy(Form);
  copy.Assign(Anim);
  EXPECT_EQ(copy.Effect(), Anim->Effect());
  EXPECT_EQ(copy.Time(), 777);
  EXPECT_EQ(copy.Resolution(), 4);
  EXPECT_EQ(copy.TileCount(), 3);
  EXPECT_EQ(copy.Rotation(), krRotate90);
  EXPECT_TRUE(copy.Enabled());
  EXPECT_FALSE(copy.OnStart());
  EXPECT_FALSE(copy.IsControlFrozen());
  EXPECT_EQ(copy.SourceImage(), nullptr);
  Anim->Restore();
}

TEST_F(AnimationTest, RenamingFiresOnInternalChangeAfterTheNewName) {
  std::vector<std::string> seen;
  // The handler reads the name from the sender, so an event fired before the change would log the
  // old name.
  Anim->SetOnInternalChange([&](TObject* s) { seen.push_back(static_cast<TComponent*>(s)->Name()); });
  Anim->SetName("First");
  Anim->SetName("Second");
  EXPECT_EQ(seen, (std::vector<std::string>{"First", "Second"}));
  // A refused name fires nothing.
  EXPECT_THROW(Anim->SetName("not valid"), Exception);
  EXPECT_EQ(seen.size(), 2u);
}

TEST_F(AnimationTest, ShowDesignerGoesThroughTheDesignersHook) {
  SetNyxFxShowDesignerHook(nullptr);
  EXPECT_FALSE(NyxFxDesignerInstalled());
  // Caught by hand instead of with EXPECT_THROW, because the message text is checked as well as
  // the type.
  try {
    Anim->ShowDesigner();
    FAIL() << "no designer is installed";
  } catch (const ENyxFxAnimationError& e) {
    EXPECT_STREQ(e.what(), "The animation designer is not available.");
  }
  struct Call {
    TNyxFxAnimation* Animation;
    std::string Caption;
    bool OkCancel;
    bool Notify;
  };
  std::vector<Call> calls;
  SetNyxFxShowDesignerHook(
      [&](TNyxFxAnimation* a, const std::string& caption, bool okCancel, const TNotifyEvent& notify) {
        calls.push_back({a, caption, okCancel, static_cast<bool>(notify)});
        // The answer depends on okCancel, so the two results below show that ShowDesigner hands
        // back what the hook returned.
        return okCancel ? mrCancel : mrOk;
      });
  EXPECT_TRUE(NyxFxDesignerInstalled());
  // Without arguments the hook gets an empty caption, okCancel false and an empty notify handler,
  // as calls[0] shows.
  EXPECT_EQ(Anim->ShowDesigner(), mrOk);
  EXPECT_EQ(Anim->ShowDesigner("Pick one", true, [](TObject*) {}), mrCancel);
  // The hook is global and its lambda refers to the local calls vector, so it must be gone before
  // the test returns.
  SetNyxFxShowDesignerHook(nullptr);
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].Animation, Anim);
  EXPECT_EQ(calls[0].Caption, "");
  EXPECT_FALSE(calls[0].OkCancel);
  EXPECT_FALSE(calls[0].Notify);
  EXPECT_EQ(calls[1].Caption, "Pick one");
  EXPECT_TRUE(calls[1].OkCancel);
  EXPECT_TRUE(calls[1].Notify);
}

// A form class whose form files bind the animations' events to its methods.
class TAnimatedForm : public TForm {
  NYX_CLASS(TAnimatedForm, TForm)
 public:
  explicit TAnimatedForm(TComponent* AOwner) : TForm(AOwner) {}
  void TestAnimationStart(TObject* Sender) { Started.push_back(static_cast<TComponent*>(Sender)->Name()); }
  void TestAnimationFinish(TObject* Sender) { Finished.push_back(static_cast<TComponent*>(Sender)->Name()); }
  std::vector<std::string> Started, Finished;
};

const TClassInfo& TAnimatedForm::StaticClass() {
  // Built once, on the first call. The method names given here are the texts by which a form file
  // refers to the handlers.
  static const TClassInfo info = DefineClass<TAnimatedForm, TForm>("TAnimatedForm", [](auto& c) {
    c.Method("TestAnimationStart", &TAnimatedForm::TestAnimationStart);
    c.Method("TestAnimationFinish", &TAnimatedForm::TestAnimationFinish);
  });
  return info;
}

TEST_F(AnimationTest, FormFilesStoreAnimationsInsideTheirList) {
  RegisterClass(TAnimatedForm::StaticClass());
  auto* form = new TAnimatedForm(Application);
  form->SetName("AnimatedForm");
  auto* list = new TNyxFxAnimationList(form);
  list->SetName("AnimationList1");
  auto* anim = new TNyxFxAnimation(form);
  anim->SetName("TestAnimation");
  anim->SetEffect("[ FADE ] - Fade");
  anim->SetTime(650);
  list->Add(anim);
  anim->SetOnStart([form](TObject* s) { form->TestAnimationStart(s); });
  // A lambda carries no name that could be written out, so the handler's name is set separately
  // for the OnStart line in the text.
  anim->SetEventHandlerName("OnStart", "TestAnimationStart");
  const std::string text = WriteComponentText(form);
  // Each nesting level indents by two spaces, so the four before TestAnimation put it inside the
  // list and not beside it.
  const size_t listAt = text.find("  object AnimationList1: TNyxFxAnimationList\n");
  const size_t animAt = text.find("    object TestAnimation: TNyxFxAnimation\n");
  ASSERT_NE(listAt, std::string::npos) << text;
  ASSERT_NE(animAt, std::string::npos) << text;
  EXPECT_LT(listAt, animAt);
  EXPECT_NE(text.find("      Effect = '[ FADE ] - Fade'\n", animAt), std::string::npos) << text;
  EXPECT_NE(text.find("      Time = 650\n", animAt), std::string::npos) << text;
  EXPECT_NE(text.find("      OnStart = TestAnimationStart\n", animAt), std::string::npos) << text;
  // animAt points at the four leading spaces, so the first match starts at animAt + 4. Searching
  // from animAt + 10 skips it and would find only a second copy.
  EXPECT_EQ(text.find("object TestAnimation", animAt + 10), std::string::npos);  // once, in the list
  EXPECT_EQ(text.find("object TestAnimation"), animAt + 4);

  // Read back, with an event bound by name that the writer did not write.
  std::string edited = text;
  // The new line goes in just ahead of OnStart. The last check compares whole texts, so this must
  // also be the place where the writer puts OnFinish.
  edited.insert(text.find("      OnStart = ", animAt), "      OnFinish = TestAnimationFinish\n");
  delete form;
  auto* copy = new TAnimatedForm(Application);
  ReadComponentText(edited, copy);
  auto* readList = dynamic_cast<TNyxFxAnimationList*>(copy->FindComponent("AnimationList1"));
  ASSERT_NE(readList, nullptr);
  ASSERT_EQ(readList->Count(), 1);
  TNyxFxAnimation* read = readList->Items(0);
  EXPECT_EQ(read->Name(), "TestAnimation");
  // Although the text nests the animation in the list, its owner is the form being read and only
  // its parent is the list.
  EXPECT_EQ(read->Owner(), copy);
  EXPECT_EQ(read->Parent(), readList);
  EXPECT_EQ(read->Effect(), "[ FADE ] - Fade");
  EXPECT_EQ(read->Time(), 650);
  ASSERT_TRUE(read->OnStart());
  ASSERT_TRUE(read->OnFinish());
  // Calling the handlers shows that the names were bound to the methods of this form instance,
  // since its own vectors receive the entries.
  read->OnStart()(read);
  read->OnFinish()(read);
  EXPECT_EQ(copy->Started, (std::vector<std::string>{"TestAnimation"}));
  EXPECT_EQ(copy->Finished, (std::vector<std::string>{"TestAnimation"}));
  // Writing the copy gives the edited text again.
  EXPECT_EQ(WriteComponentText(copy), edited);
}

}  // namespace
}  // namespace nyx::test
