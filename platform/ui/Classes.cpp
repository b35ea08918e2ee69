// TObject's class information, TPersistent's assignment protocol, TComponent's ownership,
// naming and notification rules, and the class registry.

#include "platform/ui/Classes.h"

#include <algorithm>
#include <map>

namespace nyx {

// Implements run-time class records, component ownership with its notifications, and the registry
// that finds a class by name. Class records are chained through Parent and compared by address;
// property and method lookups climb that chain. A TComponent enters its owner while still being
// constructed, and the owner keeps FComponents, the name index and the listener lists in step from
// then on. Arrivals and departures pass through Notification, which first sorts waiting components
// into FListeners and then calls those, while free-notification links also reach components of
// other owners.
int TEnumInfo::IndexOf(std::string_view name) const {
  for (size_t i = 0; i < Names.size(); ++i)
    if (SameText(Names[i], name)) return static_cast<int>(i);
  return -1;
}

// Decides in order: a property that is not stored is never written, one without a default is
// written whatever its value, and the scalar kinds are compared with their default. Tag, declared
// with default 0, is thus written only when nonzero.
bool TPropInfo::DiffersFromDefault(const TObject& o) const {
  if (!IsStored(o)) return false;
  if (!HasDefault) return true;
  switch (Kind) {
    case tkFloat:
      return GetFloat(o) != DefaultFloat;
    case tkString:
      return GetStr(o) != DefaultStr;
    case tkInteger:
    case tkInt64:
    case tkBoolean:
    case tkEnumeration:
    case tkSet:
      return GetOrd(o) != DefaultOrd;
    default:
      return true;
  }
}

// A class counts as its own ancestor. The comparison is by address, so each class must have
// exactly one TClassInfo, the static inside its StaticClass().
bool TClassInfo::InheritsFrom(const TClassInfo& ancestor) const noexcept {
  for (const TClassInfo* c = this; c; c = c->Parent)
    if (c == &ancestor) return true;
  return false;
}

// Starts at the class itself, so a redeclared property is found in its latest form before the
// ancestor's.
const TPropInfo* TClassInfo::FindProperty(std::string_view name) const {
  for (const TClassInfo* c = this; c; c = c->Parent)
    for (const TPropInfo& p : c->Properties)
      if (SameText(p.Name, name)) return &p;
  return nullptr;
}

const TMethodInfo* TClassInfo::FindMethod(std::string_view name) const {
  for (const TClassInfo* c = this; c; c = c->Parent)
    for (const TMethodInfo& m : c->Methods)
      if (SameText(m.Name, name)) return &m;
  return nullptr;
}

std::vector<const TPropInfo*> TClassInfo::AllProperties() const {
  // Collected from the class up to the root, then walked in reverse so that ancestors come first.
  std::vector<const TClassInfo*> chain;
  for (const TClassInfo* c = this; c; c = c->Parent) chain.push_back(c);
  std::vector<const TPropInfo*> result;
  for (auto it = chain.rbegin(); it != chain.rend(); ++it)
    for (const TPropInfo& p : (*it)->Properties) {
      // A descendant may redeclare a property (a new default); the latest declaration wins in place.
      auto same = std::find_if(result.begin(), result.end(),
                               [&](const TPropInfo* q) { return SameText(q->Name, p.Name); });
      if (same != result.end())
        *same = &p;
      else
        result.push_back(&p);
    }
  return result;
}

const TClassInfo& TObject::StaticClass() {
  // A static inside the function is built on first call, so a descendant's DefineClass can ask for
  // its parent's record whatever the order of static initialisation.
  static const TClassInfo info = [] {
    TClassInfo i;
    i.Name = "TObject";
    return i;
  }();
  return info;
}

const TClassInfo& TPersistent::StaticClass() {
  static const TClassInfo info = DefineClass<TPersistent, TObject>("TPersistent");
  return info;
}

// Two-step dispatch: a class can support a copy by overriding Assign on the destination or
// AssignTo on the source. When neither does, the base versions end in AssignError, which always
// throws.
void TPersistent::Assign(const TPersistent* Source) {
  if (Source) {
    Source->AssignTo(this);
    return;
  }
  AssignError(nullptr);
}

void TPersistent::AssignTo(TPersistent* Dest) const {
  // Dest asked us, so the error names us as the source.
  if (Dest) Dest->AssignError(this);
  AssignError(nullptr);
}

// Called on the destination; a null Source is reported as "nil".
void TPersistent::AssignError(const TPersistent* Source) const {
  const std::string sourceName = Source ? Source->ClassName() : std::string("nil");
  throw EConvertError(Format(SAssignError, sourceName.c_str(), ClassName().c_str()));
}

const TClassInfo& TComponent::StaticClass() {
  static const TClassInfo info = DefineClass<TComponent, TPersistent>(
      "TComponent",
      [](TClassBuilder<TComponent>& c) { c.Int64("Tag", &TComponent::Tag, &TComponent::SetTag, 0); });
  return info;
}

TComponent::TComponent(TComponent* AOwner) {
  // The object is only a TComponent at this point, so ClassType() cannot yet name the final class.
  // InsertComponent therefore leaves it in FUnsorted.
  if (AOwner) AOwner->InsertComponent(this);
}

TComponent::~TComponent() {
  Destroying();
  // Those that asked are told while this component's list still names them.
  while (!FFreeNotifies.empty()) {
    // The back is read afresh on each round because the notified component may change this list.
    // Both sides of the link are dropped before the call, so the other no longer points here.
    TComponent* other = FFreeNotifies.back();
    FFreeNotifies.pop_back();
    auto& theirs = other->FFreeNotifies;
    theirs.erase(std::remove(theirs.begin(), theirs.end(), this), theirs.end());
    other->Notification(this, opRemove);
  }
  DestroyComponents();
  // FOwner is already null when the owner's DestroyComponents is deleting this component, so this
  // runs only for one freed on its own.
  if (FOwner) FOwner->RemoveComponent(this);
}

TComponent* TComponent::Components(int32_t index) const {
  if (index < 0 || index >= ComponentCount()) throw EListError(Format(SListIndexError, index));
  return FComponents[static_cast<size_t>(index)];
}

int32_t TComponent::ComponentIndex() const {
  if (!FOwner) return -1;
  auto& list = FOwner->FComponents;
  auto it = std::find(list.begin(), list.end(), this);
  return it == list.end() ? -1 : static_cast<int32_t>(it - list.begin());
}

TComponent* TComponent::FindComponent(std::string_view name) const {
  if (name.empty()) return nullptr;
  const auto it = FNameIndex.find(UpperCase(name));
  return it == FNameIndex.end() ? nullptr : it->second;
}

namespace {

// Owned lists are mostly changed at their end: search from there.
bool EraseFromBack(std::vector<TComponent*>& list, TComponent* item, int32_t* index = nullptr) {
  // Tests i before decrementing it, so the unsigned index ends at 0 without wrapping.
  for (size_t i = list.size(); i-- > 0;) {
    if (list[i] != item) continue;
    list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
    if (index) *index = static_cast<int32_t>(i);
    return true;
  }
  return false;
}

}  // namespace

void TComponent::IndexName(TComponent* AComponent) {
  if (AComponent->FName.empty()) return;
  // emplace keeps an existing entry, so the first component indexed under a name goes on answering
  // FindComponent.
  if (!FNameIndex.emplace(UpperCase(AComponent->FName), AComponent).second) FSharedNames = true;
}

void TComponent::UnindexName(TComponent* AComponent) {
  if (AComponent->FName.empty()) return;
  // The key comes from the current FName, so this must run before the name changes.
  const std::string key = UpperCase(AComponent->FName);
  const auto it = FNameIndex.find(key);
  // Another component of the same name may hold the entry; it must stay.
  if (it == FNameIndex.end() || it->second != AComponent) return;
  FNameIndex.erase(it);
  // Without shared names there is no successor to look for, which spares a scan of all owned
  // components on each removal.
  if (!FSharedNames) return;
  // The first other owned component of that name takes its place.
  for (TComponent* c : FComponents)
    if (c != AComponent && SameText(c->FName, key)) {
      FNameIndex.emplace(key, c);
      break;
    }
}

// Takes AComponent out of the name index and the listener lists (not out of FComponents).
void TComponent::ForgetOwned(TComponent* AComponent) {
  UnindexName(AComponent);
  // A component stands in at most one of the two lists; a deaf one is in neither.
  if (EraseFromBack(FUnsorted, AComponent)) return;
  int32_t index = -1;
  if (!EraseFromBack(FListeners, AComponent, &index)) return;
  // Every broadcast in progress, nested ones included, is adjusted. With Index 2 and End 5,
  // removing entry 1 or 2 gives Index 1 and End 4, and the loop's increment then lands on 2, the
  // former entry 3. Removing entry 4 only lowers End.
  for (TNotifyCursor* c = FCursor; c != nullptr; c = c->Outer) {
    if (index < c->End) --c->End;
    if (index <= c->Index) --c->Index;
  }
}

void TComponent::SortListeners(const TComponent* Except) {
  if (FUnsorted.empty()) return;
  // Compacts FUnsorted in place; only Except can stay behind for a later broadcast.
  size_t kept = 0;
  for (TComponent* c : FUnsorted) {
    if (c == Except) {
      FUnsorted[kept++] = c;  // still in its constructor
    } else if (c->ClassType().HearsNotifications || !c->FComponents.empty()) {
      // An owner passes what it hears on to its own components.
      c->FHearing = THearing::hgListener;
      FListeners.push_back(c);
    } else {
      c->FHearing = THearing::hgDeaf;
    }
  }
  FUnsorted.resize(kept);
}

// A component that was sorted deaf starts owning others: it must hear, and so its owner.
void TComponent::MakeHeard() {
  // Stops at a component that already listens, or at one still unsorted, which SortListeners will
  // place by its owned components.
  for (TComponent* c = this; c->FOwner != nullptr && c->FHearing == THearing::hgDeaf; c = c->FOwner) {
    c->FHearing = THearing::hgListener;
    c->FOwner->FListeners.push_back(c);
  }
}

void TComponent::ValidateRename(TComponent* AComponent, const std::string& /*CurName*/,
                                const std::string& NewName) {
  if (NewName.empty()) return;
  TComponent* existing = FindComponent(NewName);
  // A component may clash with itself, so changing only the case of its name passes.
  if (existing && existing != AComponent)
    throw EComponentError(Format("A component named %s already exists", NewName.c_str()));
}

void TComponent::SetName(const std::string& NewName) {
  if (FName == NewName) return;
  if (!NewName.empty() && !IsValidIdent(NewName))
    throw EComponentError(Format("'%s' is not a valid component name", NewName.c_str()));
  // Without an owner, the name is checked against the components this one owns.
  if (FOwner)
    FOwner->ValidateRename(this, FName, NewName);
  else
    ValidateRename(nullptr, FName, NewName);
  // The index is keyed by name, so the entry is taken out under the old name and put back under
  // the new one.
  if (FOwner) FOwner->UnindexName(this);
  FName = NewName;
  if (FOwner) FOwner->IndexName(this);
}

void TComponent::SetDesigning(bool value) {
  SetStateFlag(csDesigning, value);
  for (TComponent* c : FComponents) c->SetDesigning(value);
}

void TComponent::SetStateFlag(TComponentStateFlag flag, bool on) {
  if (on)
    FComponentState.Include(flag);
  else
    FComponentState.Exclude(flag);
}

void TComponent::InsertComponent(TComponent* AComponent) {
  if (!AComponent || AComponent->FOwner == this) return;
  // Checked before it leaves its old owner, so a clash leaves it where it was.
  ValidateRename(AComponent, std::string(), AComponent->FName);
  if (AComponent->FOwner) AComponent->FOwner->RemoveComponent(AComponent);
  FComponents.push_back(AComponent);
  FUnsorted.push_back(AComponent);
  // Resets the standing left from a former owner, as the component is in this owner's FUnsorted
  // now.
  AComponent->FHearing = THearing::hgUnsorted;
  IndexName(AComponent);
  AComponent->FOwner = this;
  // Only the first owned component can turn a deaf owner into one that must listen.
  if (FComponents.size() == 1) MakeHeard();
  if (FComponentState.Contains(csDesigning)) AComponent->SetDesigning(true);
  // Comes last, so listeners find the newcomer already owned, indexed and in its designing state.
  Notification(AComponent, opInsert);
}

void TComponent::RemoveComponent(TComponent* AComponent) {
  if (!AComponent || AComponent->FOwner != this) return;
  // Sent while the component is still owned and listed. Removal does not free it; the caller has
  // it afterwards.
  Notification(AComponent, opRemove);
  if (AComponent->FOwner != this) return;  // a notified component moved it already
  ForgetOwned(AComponent);
  EraseFromBack(FComponents, AComponent);
  AComponent->FOwner = nullptr;
}

void TComponent::DestroyComponents() {
  // Last first, so a component never outlives one created after it by the same owner.
  while (!FComponents.empty()) {
    TComponent* last = FComponents.back();
    ForgetOwned(last);
    FComponents.pop_back();
    // Detached before deletion, so its destructor does not call back into RemoveComponent and
    // siblings get no broadcast; those linked by FreeNotification are still told.
    last->FOwner = nullptr;
    delete last;
  }
}

void TComponent::Destroying() {
  // Also ends the recursion for a component that was marked earlier.
  if (FComponentState.Contains(csDestroying)) return;
  FComponentState.Include(csDestroying);
  for (TComponent* c : FComponents) c->Destroying();
}

// The link works both ways: after a.FreeNotification(b), b hears when a goes and a hears when b
// goes. Asking twice adds nothing.
void TComponent::FreeNotification(TComponent* AComponent) {
  if (!AComponent || AComponent == this) return;
  // Both sides keep the other, so whichever goes first cleans the other's list.
  if (std::find(FFreeNotifies.begin(), FFreeNotifies.end(), AComponent) == FFreeNotifies.end())
    FFreeNotifies.push_back(AComponent);
  auto& theirs = AComponent->FFreeNotifies;
  if (std::find(theirs.begin(), theirs.end(), this) == theirs.end()) theirs.push_back(this);
}

void TComponent::RemoveFreeNotification(TComponent* AComponent) {
  if (!AComponent) return;
  RemoveNotification(AComponent);
  AComponent->RemoveNotification(this);
}

void TComponent::RemoveNotification(TComponent* AComponent) {
  FFreeNotifies.erase(std::remove(FFreeNotifies.begin(), FFreeNotifies.end(), AComponent),
                      FFreeNotifies.end());
}

void TComponent::GetChildren(const TGetChildProc& Proc, TComponent* Root) {
  // Only the root lists its owned components here; for another Root the base gives none.
  if (Root != this) return;
  // Copied: a callback may create or free components.
  const std::vector<TComponent*> owned = FComponents;
  for (TComponent* c : owned)
    if (!c->HasParent()) Proc(c);
}

void TComponent::Loaded() {
  FComponentState.Exclude(csLoading);
}

void TComponent::Notification(TComponent* AComponent, TOperation Operation) {
  // Links go first, even while this component is being destroyed, so no pointer to the departing
  // component stays in FFreeNotifies.
  if (Operation == opRemove && AComponent) RemoveFreeNotification(AComponent);
  if (FComponentState.Contains(csDestroying)) return;
  // Only the owned components that listen are told: a form of many components reads in linear
  // time. A component inserted now is sorted at the next broadcast, once constructed. A notified
  // component may free or insert others: removals move the cursor, arrivals wait for the next one.
  SortListeners(Operation == opInsert ? AComponent : nullptr);
  // End is fixed at the start, so listeners appended during the calls are not reached. Outer
  // chains nested broadcasts, letting ForgetOwned correct them all.
  TNotifyCursor cursor{0, static_cast<int32_t>(FListeners.size()), FCursor};
  FCursor = &cursor;
  // Restores FCursor even when a handler throws; otherwise it would point at a cursor whose stack
  // frame is gone.
  struct Pop {
    TNotifyCursor*& Top;
    TNotifyCursor* Outer;
    ~Pop() { Top = Outer; }
  } pop{FCursor, cursor.Outer};
  for (; cursor.Index < cursor.End; ++cursor.Index)
    FListeners[cursor.Index]->Notification(AComponent, Operation);
}

std::string TComponent::EventHandlerName(std::string_view property) const {
  for (const auto& [prop, handler] : FEventHandlers)
    if (SameText(prop, property)) return handler;
  return std::string();
}

void TComponent::SetEventHandlerName(std::string_view property, const std::string& handler) {
  for (auto it = FEventHandlers.begin(); it != FEventHandlers.end(); ++it)
    if (SameText(it->first, property)) {
      // An empty handler name deletes the entry, so empty names are not stored. The return that
      // follows matters, as erase invalidates the iterator.
      if (handler.empty())
        FEventHandlers.erase(it);
      else
        it->second = handler;
      return;
    }
  if (!handler.empty()) FEventHandlers.emplace_back(std::string(property), handler);
}

namespace {
std::map<std::string, const TClassInfo*>& Registry() {
  // Built on first use, so classes can be registered during static initialisation.
  static std::map<std::string, const TClassInfo*> registry;
  return registry;
}
}  // namespace

void RegisterClass(const TClassInfo& info) {
  // Keeps the address, not a copy, so info must outlive its registration. A later class of the
  // same name, ignoring case, replaces the earlier one.
  Registry()[UpperCase(info.Name)] = &info;
}

void RegisterClasses(std::initializer_list<const TClassInfo*> infos) {
  for (const TClassInfo* i : infos) RegisterClass(*i);
}

void UnRegisterClass(const TClassInfo& info) {
  auto it = Registry().find(UpperCase(info.Name));
  // Erases only its own entry; a class that has since taken the name stays registered.
  if (it != Registry().end() && it->second == &info) Registry().erase(it);
}

const TClassInfo* GetClass(std::string_view name) {
  auto it = Registry().find(UpperCase(name));
  return it == Registry().end() ? nullptr : it->second;
}

const TClassInfo& FindClass(std::string_view name) {
  const TClassInfo* info = GetClass(name);
  if (!info) throw EClassNotFound(Format(SClassNotFound, std::string(name).c_str()));
  return *info;
}

}  // namespace nyx
