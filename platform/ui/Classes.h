// The object model of the component library: TObject with its class information, small set
// types, per-class property tables (what form files read and write), TPersistent, TComponent
// with owners, names, state and notifications, and the registry of classes form files may name.
#pragma once

#include <any>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "platform/ui/SysUtils.h"

namespace nyx {

class TObject;
class TPersistent;
class TComponent;
class TStream;
struct TClassInfo;

// A set of an enumeration with at most 64 members, stored as one bit per ordinal.
template <typename E>
class TSet {
 public:
  constexpr TSet() = default;
  constexpr TSet(std::initializer_list<E> items) {
    for (E e : items) FBits |= Bit(e);
  }
  static constexpr TSet FromBits(uint64_t bits) {
    TSet s;
    s.FBits = bits;
    return s;
  }
  constexpr uint64_t Bits() const { return FBits; }
  constexpr bool Contains(E e) const { return (FBits & Bit(e)) != 0; }
  constexpr bool Empty() const { return FBits == 0; }
  constexpr TSet& Include(E e) {
    FBits |= Bit(e);
    return *this;
  }
  constexpr TSet& Exclude(E e) {
    FBits &= ~Bit(e);
    return *this;
  }
  constexpr TSet operator+(TSet o) const { return FromBits(FBits | o.FBits); }
  constexpr TSet operator-(TSet o) const { return FromBits(FBits & ~o.FBits); }
  constexpr TSet operator*(TSet o) const { return FromBits(FBits & o.FBits); }
  constexpr bool operator==(const TSet&) const = default;

 private:
  static constexpr uint64_t Bit(E e) { return uint64_t{1} << static_cast<unsigned>(e); }
  uint64_t FBits = 0;
};

// The names of an enumeration's values in ordinal order, for form files and property tables.
struct TEnumInfo {
  std::string Name;
  std::vector<std::string> Names;
  // The ordinal of a name compared ignoring case, or -1.
  int IndexOf(std::string_view name) const;
};

// Names some integer values go by in form files (colours: clBtnFace = -16777201).
struct TIdentMapEntry {
  int32_t Value;
  const char* Name;
};
using TIdentMap = std::vector<TIdentMapEntry>;

using TNotifyEvent = std::function<void(TObject* Sender)>;

// What a form file can say about a property.
enum class TTypeKind : uint8_t {
  tkInteger,  // 32-bit signed
  tkInt64,
  tkFloat,
  tkBoolean,
  tkString,       // UTF-8
  tkEnumeration,  // identifier from an TEnumInfo
  tkSet,          // [a, b] of an TEnumInfo
  tkClass,        // an owned sub-object whose own properties are written with a dotted path
  tkComponent,    // a reference to another component, resolved after loading
  tkMethod,       // an event, stored as the name of a method the form class registered
  tkBinary,       // bytes in hex, written and read by the object's own routines
  tkStrings       // a list of strings in parentheses
};
using enum TTypeKind;

// One published property: its accessors erased to work on any TObject of the class, its
// default and whether it is stored at all.
struct TPropInfo {
  std::string Name;
  TTypeKind Kind = tkInteger;
  const TEnumInfo* Enum = nullptr;    // tkEnumeration, tkSet
  const TIdentMap* Idents = nullptr;  // tkInteger: values written by name
  // tkClass, tkComponent: looked up on use, since a class may refer to itself.
  const TClassInfo& (*ObjectClassFn)() = nullptr;
  const TClassInfo* ObjectClass() const { return ObjectClassFn ? &ObjectClassFn() : nullptr; }

  std::function<int64_t(const TObject&)> GetOrd;  // integers, booleans, enumerations, set bits
  std::function<void(TObject&, int64_t)> SetOrd;
  std::function<double(const TObject&)> GetFloat;
  std::function<void(TObject&, double)> SetFloat;
  std::function<std::string(const TObject&)> GetStr;
  std::function<void(TObject&, const std::string&)> SetStr;
  std::function<TObject*(const TObject&)> GetObject;  // tkClass sub-object, tkComponent reference
  std::function<void(TObject&, TObject*)> SetObject;  // tkComponent
  std::type_index EventType = typeid(void);           // tkMethod: the std::function type
  std::function<bool(const TObject&)> EventAssigned;
  std::function<void(TObject&, const std::any&)> SetEvent;  // an empty any clears the event
  std::function<bool(const TObject&)> HasData;              // tkBinary
  std::function<void(const TObject&, TStream&)> WriteData;
  std::function<void(TObject&, TStream&)> ReadData;
  std::function<std::vector<std::string>(const TObject&)> GetList;  // tkStrings
  std::function<void(TObject&, const std::vector<std::string>&)> SetList;

  bool HasDefault = false;  // without a default, a stored value is always written
  int64_t DefaultOrd = 0;
  double DefaultFloat = 0;
  std::string DefaultStr;
  std::function<bool(const TObject&)> Stored;  // empty: always stored

  bool IsStored(const TObject& o) const { return !Stored || Stored(o); }
  // Whether the writer writes this scalar property: stored, and different from its default.
  bool DiffersFromDefault(const TObject& o) const;
};

// A method a form class offers to its form files, bound to an instance on demand.
struct TMethodInfo {
  std::string Name;
  std::type_index Type = typeid(void);
  std::function<std::any(TObject&)> Bind;
};

// The class information behind ClassName, InheritsFrom, the class registry and form files.
struct TClassInfo {
  std::string Name;
  const TClassInfo* Parent = nullptr;
  // The virtual constructor: set for concrete components (created by form files by name).
  std::function<TComponent*(TComponent* owner)> CreateComponent;
  // Set for concrete persistents with a default constructor (used to check picture data).
  std::function<TPersistent*()> CreatePersistent;
  std::vector<TPropInfo> Properties;  // this class's own, in declaration order
  std::vector<TMethodInfo> Methods;
  // The class or an ancestor overrides TComponent::Notification: only such components need to
  // hear of their siblings' arrival and departure.
  bool HearsNotifications = false;

  bool InheritsFrom(const TClassInfo& ancestor) const noexcept;
  // Looks through the ancestors too; names compare ignoring case.
  const TPropInfo* FindProperty(std::string_view name) const;
  const TMethodInfo* FindMethod(std::string_view name) const;
  // Ancestors' properties first, then each class's own in declaration order.
  std::vector<const TPropInfo*> AllProperties() const;
};

// Every class of the library opens its body with NYX_CLASS(Self, Base) and defines
// Self::StaticClass() with DefineClass<Self, Base>(...) in its .cpp.
#define NYX_CLASS(Self, Base)                           \
 public:                                                \
  using inherited = Base;                               \
  static const ::nyx::TClassInfo& StaticClass();        \
  const ::nyx::TClassInfo& ClassType() const override { \
    return Self::StaticClass();                         \
  }

class TObject {
 public:
  TObject() = default;
  TObject(const TObject&) = delete;
  TObject& operator=(const TObject&) = delete;
  virtual ~TObject() = default;
  static const TClassInfo& StaticClass();
  virtual const TClassInfo& ClassType() const { return StaticClass(); }
  const std::string& ClassName() const { return ClassType().Name; }
  bool InheritsFrom(const TClassInfo& ancestor) const noexcept { return ClassType().InheritsFrom(ancestor); }
  template <typename T>
  bool Is() const noexcept {
    return InheritsFrom(T::StaticClass());
  }
};

// Fills a class's property and method table; each call appends in declaration order. Getters
// and setters are member function pointers or callables taking the object.
template <typename T>
class TClassBuilder {
  template <typename G>
  using ResultOf = std::decay_t<std::invoke_result_t<G, const T&>>;

 public:
  explicit TClassBuilder(TClassInfo& info) : FInfo(info) {}

  template <typename G, typename S>
  TClassBuilder& Integer(std::string name, G get, S set, std::optional<int32_t> def = std::nullopt) {
    TPropInfo& p = Add(std::move(name), tkInteger);
    p.GetOrd = [get](const TObject& o) { return static_cast<int64_t>(std::invoke(get, Self(o))); };
    p.SetOrd = [set](TObject& o, int64_t v) { std::invoke(set, Self(o), static_cast<int32_t>(v)); };
    SetDefault(p, def);
    return *this;
  }
  // An integer whose well-known values are written by name (a colour).
  template <typename G, typename S>
  TClassBuilder& IntegerIdent(std::string name, const TIdentMap& idents, G get, S set,
                              std::optional<int32_t> def = std::nullopt) {
    Integer(std::move(name), get, set, def);
    FInfo.Properties.back().Idents = &idents;
    return *this;
  }
  template <typename G, typename S>
  TClassBuilder& Int64(std::string name, G get, S set, std::optional<int64_t> def = std::nullopt) {
    TPropInfo& p = Add(std::move(name), tkInt64);
    p.GetOrd = [get](const TObject& o) { return static_cast<int64_t>(std::invoke(get, Self(o))); };
    p.SetOrd = [set](TObject& o, int64_t v) { std::invoke(set, Self(o), v); };
    SetDefault(p, def);
    return *this;
  }
  template <typename G, typename S>
  TClassBuilder& Float(std::string name, G get, S set, std::optional<double> def = std::nullopt) {
    TPropInfo& p = Add(std::move(name), tkFloat);
    p.GetFloat = [get](const TObject& o) { return static_cast<double>(std::invoke(get, Self(o))); };
    p.SetFloat = [set](TObject& o, double v) { std::invoke(set, Self(o), v); };
    if (def) {
      p.HasDefault = true;
      p.DefaultFloat = *def;
    }
    return *this;
  }
  template <typename G, typename S>
  TClassBuilder& Boolean(std::string name, G get, S set, std::optional<bool> def = std::nullopt) {
    TPropInfo& p = Add(std::move(name), tkBoolean);
    p.GetOrd = [get](const TObject& o) { return static_cast<int64_t>(std::invoke(get, Self(o)) ? 1 : 0); };
    p.SetOrd = [set](TObject& o, int64_t v) { std::invoke(set, Self(o), v != 0); };
    if (def) SetDefault(p, std::optional<int64_t>(*def ? 1 : 0));
    return *this;
  }
  template <typename G, typename S>
  TClassBuilder& String(std::string name, G get, S set, std::optional<std::string> def = std::nullopt) {
    TPropInfo& p = Add(std::move(name), tkString);
    p.GetStr = [get](const TObject& o) { return std::string(std::invoke(get, Self(o))); };
    p.SetStr = [set](TObject& o, const std::string& v) { std::invoke(set, Self(o), v); };
    if (def) {
      p.HasDefault = true;
      p.DefaultStr = *def;
    }
    return *this;
  }
  template <typename G, typename S>
  TClassBuilder& Enum(std::string name, const TEnumInfo& info, G get, S set,
                      std::optional<ResultOf<G>> def = std::nullopt) {
    using E = ResultOf<G>;
    TPropInfo& p = Add(std::move(name), tkEnumeration);
    p.Enum = &info;
    p.GetOrd = [get](const TObject& o) { return static_cast<int64_t>(std::invoke(get, Self(o))); };
    p.SetOrd = [set](TObject& o, int64_t v) { std::invoke(set, Self(o), static_cast<E>(v)); };
    if (def) SetDefault(p, std::optional<int64_t>(static_cast<int64_t>(*def)));
    return *this;
  }
  template <typename G, typename S>
  TClassBuilder& Set(std::string name, const TEnumInfo& info, G get, S set,
                     std::optional<ResultOf<G>> def = std::nullopt) {
    using SetT = ResultOf<G>;
    TPropInfo& p = Add(std::move(name), tkSet);
    p.Enum = &info;
    p.GetOrd = [get](const TObject& o) { return static_cast<int64_t>(std::invoke(get, Self(o)).Bits()); };
    p.SetOrd = [set](TObject& o, int64_t v) {
      std::invoke(set, Self(o), SetT::FromBits(static_cast<uint64_t>(v)));
    };
    if (def) SetDefault(p, std::optional<int64_t>(static_cast<int64_t>(def->Bits())));
    return *this;
  }
  // An owned sub-object (a font, a picture): its properties are stored as "Name.Property".
  template <typename C, typename G>
  TClassBuilder& Object(std::string name, G get) {
    TPropInfo& p = Add(std::move(name), tkClass);
    p.ObjectClassFn = &C::StaticClass;
    p.GetObject = [get](const TObject& o) -> TObject* { return std::invoke(get, Self(o)); };
    return *this;
  }
  // A reference to a component of class C (or a descendant); nil is the default.
  template <typename C, typename G, typename S>
  TClassBuilder& Component(std::string name, G get, S set) {
    TPropInfo& p = Add(std::move(name), tkComponent);
    p.ObjectClassFn = &C::StaticClass;
    p.GetObject = [get](const TObject& o) -> TObject* { return std::invoke(get, Self(o)); };
    p.SetObject = [set](TObject& o, TObject* v) { std::invoke(set, Self(o), dynamic_cast<C*>(v)); };
    return *this;
  }
  // An event of any std::function type; form files bind it to a method of the same type.
  template <typename G, typename S, typename F = std::decay_t<std::invoke_result_t<G, const T&>>>
  TClassBuilder& Event(std::string name, G get, S set) {
    TPropInfo& p = Add(std::move(name), tkMethod);
    p.EventType = typeid(F);
    p.EventAssigned = [get](const TObject& o) { return static_cast<bool>(std::invoke(get, Self(o))); };
    p.SetEvent = [set](TObject& o, const std::any& v) {
      std::invoke(set, Self(o), v.has_value() ? std::any_cast<F>(v) : F());
    };
    return *this;
  }
  // Bytes the object writes and reads itself (picture data); written only when hasData says so.
  template <typename H, typename W, typename R>
  TClassBuilder& Binary(std::string name, H hasData, W write, R read) {
    TPropInfo& p = Add(std::move(name), tkBinary);
    p.HasData = [hasData](const TObject& o) { return static_cast<bool>(std::invoke(hasData, Self(o))); };
    p.WriteData = [write](const TObject& o, TStream& s) { std::invoke(write, Self(o), s); };
    p.ReadData = [read](TObject& o, TStream& s) { std::invoke(read, Self(o), s); };
    return *this;
  }
  template <typename G, typename S>
  TClassBuilder& Strings(std::string name, G get, S set) {
    TPropInfo& p = Add(std::move(name), tkStrings);
    p.GetList = [get](const TObject& o) { return std::vector<std::string>(std::invoke(get, Self(o))); };
    p.SetList = [set](TObject& o, const std::vector<std::string>& v) { std::invoke(set, Self(o), v); };
    return *this;
  }
  // Limits storing of the property declared last.
  template <typename P>
  TClassBuilder& StoredIf(P predicate) {
    FInfo.Properties.back().Stored = [predicate](const TObject& o) {
      return static_cast<bool>(std::invoke(predicate, Self(o)));
    };
    return *this;
  }
  // A method the form files of this class may name as an event handler.
  template <typename R, typename... A>
  TClassBuilder& Method(std::string name, R (T::*method)(A...)) {
    using F = std::function<R(A...)>;
    TMethodInfo m;
    m.Name = std::move(name);
    m.Type = typeid(F);
    m.Bind = [method](TObject& o) -> std::any {
      T* self = &static_cast<T&>(o);
      return F([self, method](A... args) -> R { return (self->*method)(std::forward<A>(args)...); });
    };
    FInfo.Methods.push_back(std::move(m));
    return *this;
  }

 private:
  static const T& Self(const TObject& o) { return static_cast<const T&>(o); }
  static T& Self(TObject& o) { return static_cast<T&>(o); }
  TPropInfo& Add(std::string name, TTypeKind kind) {
    TPropInfo& p = FInfo.Properties.emplace_back();
    p.Name = std::move(name);
    p.Kind = kind;
    return p;
  }
  template <typename V>
  static void SetDefault(TPropInfo& p, const std::optional<V>& def) {
    if (def) {
      p.HasDefault = true;
      p.DefaultOrd = static_cast<int64_t>(*def);
    }
  }
  TClassInfo& FInfo;
};

template <typename T>
constexpr bool OverridesNotification();

// Builds the class information of T (derived from Base) once; fill() declares its properties.
template <typename T, typename Base, typename Fill>
TClassInfo DefineClass(std::string name, Fill fill) {
  TClassInfo info;
  info.Name = std::move(name);
  info.Parent = &Base::StaticClass();
  if constexpr (!std::is_abstract_v<T> && std::is_base_of_v<TComponent, T> &&
                std::is_constructible_v<T, TComponent*>) {
    info.CreateComponent = [](TComponent* owner) -> TComponent* { return new T(owner); };
  }
  if constexpr (!std::is_abstract_v<T> && std::is_base_of_v<TPersistent, T> &&
                std::is_default_constructible_v<T>) {
    info.CreatePersistent = []() -> TPersistent* { return new T(); };
  }
  if constexpr (std::is_base_of_v<TComponent, T>) {
    info.HearsNotifications = OverridesNotification<T>();
  }
  TClassBuilder<T> builder(info);
  fill(builder);
  return info;
}
template <typename T, typename Base>
TClassInfo DefineClass(std::string name) {
  return DefineClass<T, Base>(std::move(name), [](TClassBuilder<T>&) {});
}

// Objects that can copy themselves from one another.
class TPersistent : public TObject {
  NYX_CLASS(TPersistent, TObject)
 public:
  // Copies Source into this object; the base asks Source to do it (AssignTo) and reports
  // "Cannot assign a %s to a %s." when neither side knows how. Source may be nil.
  virtual void Assign(const TPersistent* Source);
  // Copies this object into Dest; the base reports the conversion error.
  virtual void AssignTo(TPersistent* Dest) const;

 protected:
  [[noreturn]] void AssignError(const TPersistent* Source) const;
};

enum class TComponentStateFlag : uint8_t {
  csLoading,
  csReading,
  csWriting,
  csDestroying,
  csDesigning,
  csUpdating
};
using enum TComponentStateFlag;
using TComponentState = TSet<TComponentStateFlag>;

enum class TOperation : uint8_t { opInsert, opRemove };
using enum TOperation;

using TGetChildProc = std::function<void(TComponent* Child)>;

// A named object owned by another component, which frees it. The components of one owner are
// told of each other's arrival and departure; others ask for it with FreeNotification.
class TComponent : public TPersistent {
  NYX_CLASS(TComponent, TPersistent)
 public:
  explicit TComponent(TComponent* AOwner);
  // Tells those that asked, frees the owned components (last first) and leaves the owner.
  // A class whose owned components reach back into it calls DestroyComponents() first in its
  // own destructor, while its members still exist.
  ~TComponent() override;

  TComponent* Owner() const { return FOwner; }
  int32_t ComponentCount() const { return static_cast<int32_t>(FComponents.size()); }
  TComponent* Components(int32_t index) const;
  int32_t ComponentIndex() const;
  TComponent* FindComponent(std::string_view name) const;  // ignores case; nil when none

  const std::string& Name() const { return FName; }
  // Checks the name ("'%s' is not a valid component name", "A component named %s already
  // exists") and renames.
  virtual void SetName(const std::string& NewName);
  int64_t Tag() const { return FTag; }
  void SetTag(int64_t value) { FTag = value; }

  TComponentState ComponentState() const { return FComponentState; }
  // Marks this component and everything it owns as being edited in a designer.
  void SetDesigning(bool value);

  void InsertComponent(TComponent* AComponent);
  void RemoveComponent(TComponent* AComponent);
  void DestroyComponents();
  void Destroying();  // enters csDestroying, for this component and the ones it owns

  // AComponent gets Notification(this, opRemove) when this component goes, whoever owns it.
  void FreeNotification(TComponent* AComponent);
  void RemoveFreeNotification(TComponent* AComponent);

  // The component-parent hooks the form writer and reader use: a component with a parent is
  // written inside it, not at its form's top level.
  virtual TComponent* GetParentComponent() const { return nullptr; }
  virtual bool HasParent() const { return false; }
  virtual void SetParentComponent(TComponent* /*Value*/) {}
  // The components written inside this one. The root of a form gives its owned components
  // that have no parent; controls and lists add theirs.
  virtual void GetChildren(const TGetChildProc& Proc, TComponent* Root);

  // Called once after a form file was read, references resolved, csLoading still set.
  virtual void Loaded();
  virtual void Notification(TComponent* AComponent, TOperation Operation);

  // The handler name an event property was bound to by a form file or a designer; the writer
  // writes it while the event is assigned.
  std::string EventHandlerName(std::string_view property) const;
  void SetEventHandlerName(std::string_view property, const std::string& handler);

  // Used by the form reader and writer.
  void SetStateFlag(TComponentStateFlag flag, bool on);

 protected:
  virtual void ValidateRename(TComponent* AComponent, const std::string& CurName, const std::string& NewName);

 private:
  void RemoveNotification(TComponent* AComponent);
  void IndexName(TComponent* AComponent);
  void UnindexName(TComponent* AComponent);
  void ForgetOwned(TComponent* AComponent);
  void SortListeners(const TComponent* Except);
  void MakeHeard();
  // A broadcast of Notification in progress over FListeners; removals keep its place.
  struct TNotifyCursor {
    int32_t Index;
    int32_t End;
    TNotifyCursor* Outer;
  };
  TComponent* FOwner = nullptr;
  std::string FName;
  int64_t FTag = 0;
  TComponentState FComponentState;
  std::vector<TComponent*> FComponents;
  // The owned components by upper-case name, and those that hear of their siblings (in the
  // order they were inserted). Owned components are sorted into FListeners lazily, once fully
  // constructed, from FUnsorted: a constructor cannot tell what it is building.
  std::unordered_map<std::string, TComponent*> FNameIndex;
  bool FSharedNames = false;  // a descendant's ValidateRename let two owned components share a name
  std::vector<TComponent*> FListeners;
  std::vector<TComponent*> FUnsorted;
  TNotifyCursor* FCursor = nullptr;
  enum class THearing : uint8_t { hgUnsorted, hgListener, hgDeaf };
  THearing FHearing = THearing::hgUnsorted;  // where this component stands in its owner's lists
  std::vector<TComponent*> FFreeNotifies;
  std::vector<std::pair<std::string, std::string>> FEventHandlers;
};

// &T::Notification has the type of the class that declares the one T inherits.
template <typename T>
constexpr bool OverridesNotification() {
  return !std::is_same_v<decltype(&T::Notification), void (TComponent::*)(TComponent*, TOperation)>;
}

// The classes form files may name. Registering a class twice is harmless.
void RegisterClass(const TClassInfo& info);
void RegisterClasses(std::initializer_list<const TClassInfo*> infos);
void UnRegisterClass(const TClassInfo& info);
const TClassInfo* GetClass(std::string_view name);   // nil when not registered
const TClassInfo& FindClass(std::string_view name);  // raises EClassNotFound "Class %s not found"

}  // namespace nyx
