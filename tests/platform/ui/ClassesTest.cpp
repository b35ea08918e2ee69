// The object model: class information, property tables and defaults, assignment errors,
// component ownership, names and notifications, and the class registry.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/ui/Classes.h"

namespace nyx {
namespace {

// Records what it is told, so the tests can check who heard of whom.
class TProbe : public TComponent {
  NYX_CLASS(TProbe, TComponent)
 public:
  explicit TProbe(TComponent* AOwner) : TComponent(AOwner) {}
  ~TProbe() override {
    if (Log) Log->push_back("free " + Name());
  }
  void Notification(TComponent* AComponent, TOperation Operation) override {
    TComponent::Notification(AComponent, Operation);
    if (Log && AComponent != this)
      Log->push_back(Name() + (Operation == opInsert ? " +" : " -") + AComponent->Name());
    if (Operation == opRemove && AComponent == Peer) Peer = nullptr;
  }
  TComponent* Peer = nullptr;
  std::vector<std::string>* Log = nullptr;
};

const TClassInfo& TProbe::StaticClass() {
  static const TClassInfo info = DefineClass<TProbe, TComponent>("TProbe");
  return info;
}

class TShapeSettings : public TPersistent {
  NYX_CLASS(TShapeSettings, TPersistent)
 public:
  int32_t Width() const { return FWidth; }
  void SetWidth(int32_t v) { FWidth = v < 1 ? 1 : v; }
  void Assign(const TPersistent* Source) override {
    if (auto* s = dynamic_cast<const TShapeSettings*>(Source)) {
      FWidth = s->FWidth;
      return;
    }
    TPersistent::Assign(Source);
  }

 private:
  int32_t FWidth = 1;
};

const TClassInfo& TShapeSettings::StaticClass() {
  static const TClassInfo info = DefineClass<TShapeSettings, TPersistent>("TShapeSettings", [](auto& c) {
    c.Integer("Width", &TShapeSettings::Width, &TShapeSettings::SetWidth, 1);
  });
  return info;
}

TEST(ClassInfo, NamesAndAncestry) {
  TProbe probe(nullptr);
  EXPECT_EQ(probe.ClassName(), "TProbe");
  EXPECT_TRUE(probe.InheritsFrom(TComponent::StaticClass()));
  EXPECT_TRUE(probe.Is<TPersistent>());
  EXPECT_FALSE(probe.Is<TShapeSettings>());
  EXPECT_EQ(TProbe::StaticClass().Parent, &TComponent::StaticClass());
  EXPECT_TRUE(TProbe::StaticClass().CreateComponent);
  EXPECT_FALSE(TShapeSettings::StaticClass().CreateComponent);
  EXPECT_TRUE(TShapeSettings::StaticClass().CreatePersistent);
}

TEST(ClassInfo, PropertyTableWalksAncestorsFirst) {
  const auto props = TShapeSettings::StaticClass().AllProperties();
  ASSERT_EQ(props.size(), 1u);
  EXPECT_EQ(props[0]->Name, "Width");
  TShapeSettings s;
  const TPropInfo* width = TShapeSettings::StaticClass().FindProperty("WIDTH");
  ASSERT_NE(width, nullptr);
  EXPECT_FALSE(width->DiffersFromDefault(s));
  width->SetOrd(s, -5);  // through the setter, so its clamp applies
  EXPECT_EQ(s.Width(), 1);
  width->SetOrd(s, 7);
  EXPECT_EQ(width->GetOrd(s), 7);
  EXPECT_TRUE(width->DiffersFromDefault(s));
  EXPECT_EQ(TProbe::StaticClass().AllProperties().front()->Name, "Tag");
}

TEST(Persistent, AssignErrorNamesBothClasses) {
  TShapeSettings s;
  TProbe probe(nullptr);
  try {
    s.Assign(&probe);
    FAIL();
  } catch (const EConvertError& e) {
    EXPECT_EQ(e.Message(), "Cannot assign a TProbe to a TShapeSettings.");
  }
  try {
    s.Assign(nullptr);
    FAIL();
  } catch (const EConvertError& e) {
    EXPECT_EQ(e.Message(), "Cannot assign a nil to a TShapeSettings.");
  }
  TShapeSettings t;
  t.SetWidth(9);
  s.Assign(&t);
  EXPECT_EQ(s.Width(), 9);
}

TEST(Component, OwnerFreesOwnedInReverseOrder) {
  std::vector<std::string> log;
  auto* owner = new TProbe(nullptr);
  owner->SetName("Owner");
  for (const char* name : {"A", "B", "C"}) {
    auto* p = new TProbe(owner);
    p->SetName(name);
    p->Log = &log;
  }
  ASSERT_EQ(owner->ComponentCount(), 3);
  EXPECT_EQ(owner->FindComponent("b")->Name(), "B");
  EXPECT_EQ(owner->Components(2)->ComponentIndex(), 2);
  // Each hears of the later ones as they arrive, before they are named.
  EXPECT_EQ(log, (std::vector<std::string>{"A +", "A +", "B +"}));
  log.clear();
  delete owner;
  EXPECT_EQ(log, (std::vector<std::string>{"free C", "free B", "free A"}));
}

TEST(Component, SiblingsHearOfInsertAndRemove) {
  std::vector<std::string> log;
  TProbe owner(nullptr);
  auto* a = new TProbe(&owner);
  a->SetName("A");
  a->Log = &log;
  auto* b = new TProbe(&owner);
  b->SetName("B");
  a->Peer = b;
  log.clear();
  delete b;
  EXPECT_EQ(a->Peer, nullptr);
  EXPECT_EQ(log, (std::vector<std::string>{"A -B"}));
  EXPECT_EQ(owner.ComponentCount(), 1);
}

TEST(Component, OnlyListenersAndTheirOwnersHearAndNoneIsSkipped) {
  std::vector<std::string> log;
  TProbe form(nullptr);
  // A plain component that later owns a listener passes what it hears on.
  auto* holder = new TComponent(&form);
  holder->SetName("Holder");
  new TComponent(&form);  // sorts Holder among the deaf ones
  auto* inner = new TProbe(holder);
  inner->SetName("Inner");
  inner->Log = &log;
  auto* a = new TProbe(&form);
  a->SetName("A");
  a->Log = &log;
  auto* b = new TProbe(&form);
  b->SetName("B");
  b->Log = &log;
  auto* c = new TProbe(&form);
  c->SetName("C");
  c->Log = &log;
  log.clear();
  auto* d = new TComponent(&form);
  d->SetName("D");
  // Heard of on arrival (still without a name) by the listeners and the holder's listener.
  EXPECT_EQ(log, (std::vector<std::string>{"Inner +", "A +", "B +", "C +"}));
  log.clear();
  delete d;
  EXPECT_EQ(log, (std::vector<std::string>{"Inner -D", "A -D", "B -D", "C -D"}));
  EXPECT_EQ(form.FindComponent("d"), nullptr);
  EXPECT_EQ(form.FindComponent("holder"), holder);
  // A listener that frees the one before it in the middle of a broadcast: the next still hears.
  log.clear();
  b->Peer = nullptr;
  auto* e = new TComponent(&form);
  e->SetName("E");
  static TProbe* sVictim = nullptr;
  sVictim = a;
  class TFreeing : public TProbe {
   public:
    using TProbe::TProbe;
    void Notification(TComponent* AComponent, TOperation Operation) override {
      TProbe::Notification(AComponent, Operation);
      if (sVictim != nullptr && Operation == opRemove) {
        TProbe* victim = sVictim;
        sVictim = nullptr;
        delete victim;
      }
    }
  };
  delete b;
  auto* f = new TFreeing(&form);
  f->SetName("F");
  f->Log = &log;
  log.clear();
  delete e;  // Inner, A, C, F hear; F frees A, which no longer hears anything
  EXPECT_EQ(log, (std::vector<std::string>{"Inner -E", "A -E", "C -E", "F -E", "free A", "Inner -A", "C -A",
                                           "F -A"}));
  EXPECT_EQ(form.FindComponent("A"), nullptr);
  // Renaming keeps the name index right.
  c->SetName("Renamed");
  EXPECT_EQ(form.FindComponent("C"), nullptr);
  EXPECT_EQ(form.FindComponent("RENAMED"), c);
}

TEST(Component, FreeNotificationAcrossOwners) {
  auto formA = std::make_unique<TProbe>(nullptr);
  auto formB = std::make_unique<TProbe>(nullptr);
  auto* user = new TProbe(formA.get());
  auto* used = new TProbe(formB.get());
  user->Peer = used;
  used->FreeNotification(user);
  formB.reset();  // frees `used`; `user` must hear of it although another form owns it
  EXPECT_EQ(user->Peer, nullptr);
  // And the other way round: the survivor's list no longer names the freed one.
  auto* used2 = new TProbe(nullptr);
  used2->FreeNotification(user);
  formA.reset();
  delete used2;  // would touch freed memory if `user` were still listed
}

TEST(Component, NameChecks) {
  TProbe owner(nullptr);
  auto* a = new TProbe(&owner);
  a->SetName("Button1");
  auto* b = new TProbe(&owner);
  struct Case {
    const char* name;
    const char* message;
  };
  const Case cases[] = {
      {"1Button", "'1Button' is not a valid component name"},
      {"Bad Name", "'Bad Name' is not a valid component name"},
      {"button1", "A component named button1 already exists"},
  };
  for (const Case& c : cases) {
    try {
      b->SetName(c.name);
      ADD_FAILURE() << c.name;
    } catch (const EComponentError& e) {
      EXPECT_EQ(e.Message(), c.message);
    }
    EXPECT_EQ(b->Name(), "");
  }
  b->SetName("_Button2");
  EXPECT_EQ(b->Name(), "_Button2");
  a->SetName("BUTTON1");  // renaming itself in another case is no clash
  EXPECT_EQ(a->Name(), "BUTTON1");
  b->SetName("");
  EXPECT_EQ(b->Name(), "");
}

TEST(Component, InsertingIntoNewOwnerLeavesTheOld) {
  TProbe first(nullptr);
  TProbe second(nullptr);
  auto* c = new TProbe(&first);
  second.InsertComponent(c);
  EXPECT_EQ(first.ComponentCount(), 0);
  EXPECT_EQ(c->Owner(), &second);
  // A name clash in the new owner leaves the component with the old one.
  auto* named = new TProbe(&first);
  named->SetName("Twin");
  auto* twin = new TProbe(&second);
  twin->SetName("Twin");
  EXPECT_THROW(second.InsertComponent(named), EComponentError);
  EXPECT_EQ(named->Owner(), &first);
  EXPECT_EQ(first.ComponentCount(), 1);
}

TEST(Component, DesigningPropagatesToOwned) {
  TProbe owner(nullptr);
  owner.SetDesigning(true);
  auto* c = new TProbe(&owner);
  EXPECT_TRUE(c->ComponentState().Contains(csDesigning));
  owner.SetDesigning(false);
  EXPECT_FALSE(c->ComponentState().Contains(csDesigning));
}

TEST(Component, DefaultChildrenOfARootAreItsParentlessComponents) {
  TProbe root(nullptr);
  auto* a = new TProbe(&root);
  new TProbe(a);  // owned by a, not by the root
  std::vector<TComponent*> children;
  root.GetChildren([&](TComponent* c) { children.push_back(c); }, &root);
  EXPECT_EQ(children, std::vector<TComponent*>{a});
  children.clear();
  a->GetChildren([&](TComponent* c) { children.push_back(c); }, &root);
  EXPECT_TRUE(children.empty());
}

TEST(ClassRegistry, FindByNameIgnoringCase) {
  RegisterClass(TProbe::StaticClass());
  EXPECT_EQ(&FindClass("tprobe"), &TProbe::StaticClass());
  EXPECT_EQ(GetClass("TNoSuchThing"), nullptr);
  try {
    FindClass("TNoSuchThing");
    FAIL();
  } catch (const EClassNotFound& e) {
    EXPECT_EQ(e.Message(), "Class TNoSuchThing not found");
  }
  UnRegisterClass(TProbe::StaticClass());
  EXPECT_EQ(GetClass("TProbe"), nullptr);
}

TEST(Sets, IncludeExcludeAndBits) {
  TComponentState s{csLoading, csDesigning};
  EXPECT_TRUE(s.Contains(csDesigning));
  s.Exclude(csLoading);
  EXPECT_EQ(s, TComponentState{csDesigning});
  EXPECT_EQ(TComponentState::FromBits(s.Bits()), s);
  EXPECT_EQ((TComponentState{csReading} + s).Bits(), (1u << 1) | (1u << 4));
}

}  // namespace
}  // namespace nyx
