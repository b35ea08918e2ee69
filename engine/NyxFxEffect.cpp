// The effect registry, the animation settings component and the stopwatch; the slot engine is in
// NyxFxEffectSlot.cpp and the module's start-up and shut-down in NyxFxEffectStartup.cpp.
#include "engine/NyxFxEffect.h"

#include "platform/ui/Graphics.h"
#include "platform/wnd/Wnd.h"

namespace nyx {

// Both globals start out null. RegisterFxProc creates the registry on first use, and SetEffect
// checks the name list for null before searching it.
TNyxFxProcList* FxProcList = nullptr;
TStringList* FxEffectNames = nullptr;

namespace {

// FxKindPrefix indexes this table with the numeric value of the kind, so the entries must stay in
// the order of that enumeration.
constexpr const char* kPrefixes[] = {"[ FADE ] - ", "[ SLIDE ] - ", "[ MANUAL ] - "};

// The registered name behind a display name: the kind prefix (any of the three, letters in any
// case) removed.
std::string_view BareName(std::string_view DisplayName) noexcept {
  for (const char* prefix : kPrefixes) {
    // At most one prefix is removed: "[ fade ] - Wipe" gives "Wipe". The result is a view into the
    // argument's characters, so it must not outlive them.
    const std::string_view p(prefix);
    if (DisplayName.size() >= p.size() && SameText(DisplayName.substr(0, p.size()), p))
      return DisplayName.substr(p.size());
  }
  return DisplayName;
}

}  // namespace

const char* FxKindPrefix(TNyxFxProcKind Kind) noexcept {
  const auto k = static_cast<size_t>(Kind);
  // A kind beyond the table gets an empty prefix, which makes the display name equal to the
  // registered one.
  return k < std::size(kPrefixes) ? kPrefixes[k] : "";
}

const TClassInfo& TNyxFxProcItem::StaticClass() {
  static const TClassInfo info = DefineClass<TNyxFxProcItem, TObject>("TNyxFxProcItem");
  return info;
}

const TClassInfo& TNyxFxProcList::StaticClass() {
  static const TClassInfo info = DefineClass<TNyxFxProcList, TList>("TNyxFxProcList");
  return info;
}

TNyxFxProcList::~TNyxFxProcList() {
  TNyxFxProcList::Clear();
}

void TNyxFxProcList::Clear() {
  // The items go first, because TList::Clear drops the only pointers through which the list owns
  // them.
  for (int32_t i = 0; i < Count(); ++i) delete Items(i);
  TList::Clear();
}

TNyxFxProcItem* TNyxFxProcList::GetProcs(std::string_view Index) const {
  // Two full passes, so an exact display name anywhere in the list beats an earlier item that
  // matches only by bare name. When two kinds share a bare name, the one registered first is
  // found.
  for (int32_t i = 0; i < Count(); ++i)
    if (SameText(Items(i)->Name(), Index)) return Items(i);
  for (int32_t i = 0; i < Count(); ++i)
    if (SameText(BareName(Items(i)->Name()), Index)) return Items(i);
  return nullptr;
}

void RegisterFxProc(const std::string& Name, TNyxFxProc Proc) {
  if (FxProcList == nullptr) FxProcList = new TNyxFxProcList();
  // Duplicates are judged by procedure, not by name: one name may be registered with two different
  // procedures.
  for (int32_t i = 0; i < FxProcList->Count(); ++i)
    if (FxProcList->Items(i)->Proc() == Proc)
      throw ENyxProcItemError(Format(SFxProcAlreadyRegistered, Name.c_str()));
  // The unique_ptr frees the item if Add throws. Only after Add has returned does release leave
  // ownership to the list, whose Clear deletes it.
  auto item = std::make_unique<TNyxFxProcItem>(Proc, std::string(FxKindPrefix(FxProcKindOf(Proc))) + Name);
  FxProcList->Add(item.get());
  item.release();
}

// ---- TNyxFxAnimationRec -----------------------------------------------------------------------

const TEnumInfo& FxRotationEnumInfo() {
  static const TEnumInfo info{"TNyxFxRotation", {"krNone", "krRotate90", "krRotate180", "krRotate270"}};
  return info;
}

const TClassInfo& TNyxFxAnimationRec::StaticClass() {
  using T = TNyxFxAnimationRec;
  static const TClassInfo info = DefineClass<T, TComponent>("TNyxFxAnimationRec", [](TClassBuilder<T>& b) {
    b.Object<TBitmap>("Bitmap", [](const T& o) { return o.Bitmap(); });
    // Written whenever it is not empty: no default to compare against.
    b.String("Effect", &T::Effect, &T::SetEffect).StoredIf([](const T& o) { return !o.Effect().empty(); });
    // The defaults given in this table repeat what the constructor sets (false, 1, krNone, 1,
    // 400), so change both places together.
    b.Boolean("Enabled", &T::Enabled, &T::SetEnabled, false);
    b.Integer("Resolution", &T::Resolution, &T::SetResolution, 1);
    b.Enum("Rotation", FxRotationEnumInfo(), &T::Rotation, &T::SetRotation, krNone);
    b.Integer("TileCount", &T::TileCount, &T::SetTileCount, 1);
    b.Integer("Time", &T::Time, &T::SetTime, 400);
    // Written only when not linear, so files without curves read and write as they always did.
    b.String(
         "Easing", [](const T& o) { return FxEasingToText(o.Easing()); },
         [](T& o, const std::string& v) { o.SetEasing(FxEasingFromText(v)); })
        .StoredIf([](const T& o) { return !o.Easing().IsLinear(); });
  });
  return info;
}

TNyxFxAnimationRec::TNyxFxAnimationRec(TComponent* AOwner)
    : TComponent(AOwner), FBitmap(std::make_unique<TBitmap>()) {
  FEnabled = false;
  // The numeric fields start at 0, outside every allowed range, so the equality test in these
  // setters cannot skip the first assignment.
  SetTime(400);
  SetResolution(1);
  SetTileCount(1);
  // Both branches of SetEffect end in this value, so the constructor works before the name list
  // exists.
  SetEffect(kFxRandomEffect);
  FRotation = krNone;
}

TNyxFxAnimationRec::~TNyxFxAnimationRec() = default;

void TNyxFxAnimationRec::Assign(const TPersistent* Source) {
  if (Source != nullptr && Source->Is<TNyxFxAnimationRec>()) {
    const auto& src = static_cast<const TNyxFxAnimationRec&>(*Source);
    // The picture is copied into this object's own bitmap. The other fields are taken directly,
    // without the setters, since the source already holds clamped values and an accepted effect
    // name.
    FBitmap->Assign(src.FBitmap.get());
    FEnabled = src.FEnabled;
    FTime = src.FTime;
    FResolution = src.FResolution;
    FTileCount = src.FTileCount;
    FEffect = src.FEffect;
    FRotation = src.FRotation;
    FEasing = src.FEasing;
    return;
  }
  TComponent::Assign(Source);
}

void TNyxFxAnimationRec::SetBitmap(const TBitmap* Value) {
  FBitmap->Assign(Value);
}

void TNyxFxAnimationRec::SetEffect(const TNyxFxEffectKind& Value) {
  // Before the name list exists only the default pseudo-effect can be taken.
  if (FxEffectNames != nullptr && FxEffectNames->IndexOf(Value) >= 0) {
    FEffect = Value;
  } else {
    // An unknown name raises no error; it silently becomes the random effect.
    FEffect = kFxRandomEffect;
  }
}

void TNyxFxAnimationRec::SetResolution(int32_t Value) noexcept {
  if (Value == FResolution) return;
  // Out-of-range values are clamped, not refused: 0 becomes 1 and 25 becomes 10.
  FResolution = std::clamp(Value, 1, 10);
}

void TNyxFxAnimationRec::SetTileCount(int32_t Value) noexcept {
  if (Value == FTileCount) return;
  FTileCount = std::clamp(Value, 1, 20);
}

void TNyxFxAnimationRec::SetTime(int32_t Value) noexcept {
  if (Value == FTime) return;
  // Milliseconds: 20 becomes 50, and 10000 becomes 9000.
  FTime = std::clamp(Value, 50, 9000);
}

// ---- TNyxFxTimer ------------------------------------------------------------------------------

const TClassInfo& TNyxFxTimer::StaticClass() {
  static const TClassInfo info = DefineClass<TNyxFxTimer, TObject>("TNyxFxTimer");
  return info;
}

TNyxFxTimer::TNyxFxTimer() {
  // Calibrate: the cost of one counter read, taken off every measurement.
  QueryPerformanceCounter(&StartValue);
  QueryPerformanceCounter(&StopValue);
  // Kept in raw counter ticks, the unit in which Elapsed subtracts it.
  FCalibrate = StopValue - StartValue;
  GetFrequency();
}

int64_t TNyxFxTimer::GetFrequency() noexcept {
  QueryPerformanceFrequency(&FFrequency);
  return FFrequency;
}

void TNyxFxTimer::Start() noexcept {
  QueryPerformanceCounter(&StartValue);
}
void TNyxFxTimer::Stop() noexcept {
  QueryPerformanceCounter(&StopValue);
}

Extended TNyxFxTimer::Elapsed() const noexcept {
  // Avoids dividing by zero when no frequency has been obtained.
  if (FFrequency == 0) return 0;
  // With start 1000, stop 21003, calibration 3 and a frequency of 1000000, this leaves 20000
  // ticks, or 0.02 seconds.
  const int64_t ticks = StopValue - StartValue - FCalibrate;
  return static_cast<Extended>(ticks) / static_cast<Extended>(FFrequency);
}

void FxStartStopwatch(std::unique_ptr<TNyxFxTimer>& Timer) {
  // An existing stopwatch is reused, so calibration runs only once for each one.
  if (!Timer) Timer = std::make_unique<TNyxFxTimer>();
  Timer->Start();
}

float FxStopStopwatch(std::unique_ptr<TNyxFxTimer>& Timer) noexcept {
  if (!Timer) return 0.0f;
  Timer->Stop();
  // The stopwatch stays allocated for the next start. The result is in seconds, narrowed to single
  // precision.
  return static_cast<float>(Timer->Elapsed());
}

}  // namespace nyx
