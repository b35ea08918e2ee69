// The effect registry, the animation settings and the transition slot engine: effects are
// registered under a name and a kind, looked up by display or bare name, and played frame by
// frame in one of 201 slots driven by one shared 20 ms timer.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/NyxArith.h"
#include "engine/NyxFxEasing.h"
#include "engine/NyxFxEffectProc.h"
#include "platform/ui/Classes.h"
#include "platform/ui/Lists.h"
#include "platform/ui/SysUtils.h"

namespace nyx {

class TBitmap;
class TCanvas;
class TNyxFxBitmap;

// ---- Registry ---------------------------------------------------------------------------------

NYX_DECLARE_EXCEPTION(ENyxProcItemError, Exception);

inline constexpr const char* SFxProcAlreadyRegistered = "Effect procedure %s was already registered.";

// The two Effect values the engine handles itself.
inline constexpr const char* kFxRandomEffect = "[ RANDOM ] - Random selection";
inline constexpr const char* kFxBitmapEffect = "[ BITMAP ] - Bitmap Animation";

// "[ FADE ] - ", "[ SLIDE ] - " or "[ MANUAL ] - ".
const char* FxKindPrefix(TNyxFxProcKind Kind) noexcept;

using TNyxFxEffectKind = std::string;

// One registered effect.
class TNyxFxProcItem : public TObject {
  NYX_CLASS(TNyxFxProcItem, TObject)
 public:
  TNyxFxProcItem(TNyxFxProc Proc, std::string Name) : FProc(Proc), FName(std::move(Name)) {}
  TNyxFxProcKind Kind() const noexcept { return FxProcKindOf(FProc); }
  const TNyxFxProc& Proc() const noexcept { return FProc; }
  // The display name: kind prefix followed by the registered name.
  const std::string& Name() const noexcept { return FName; }

 private:
  TNyxFxProc FProc;
  std::string FName;
};

// The registry: items in registration order, owned.
class TNyxFxProcList : public TList {
  NYX_CLASS(TNyxFxProcList, TList)
 public:
  TNyxFxProcList() = default;
  ~TNyxFxProcList() override;
  // Frees every item, then empties the list.
  void Clear() override;
  TNyxFxProcItem* Items(int32_t Index) const { return static_cast<TNyxFxProcItem*>(Get(Index)); }
  // The first item whose display name, or else whose name without its kind prefix, equals
  // Index ignoring case; nil when none does.
  TNyxFxProcItem* GetProcs(std::string_view Index) const;
  TNyxFxProcItem* operator[](std::string_view Index) const { return GetProcs(Index); }
  using TList::operator[];
};

// Valid from start-up to shut-down.
extern TNyxFxProcList* FxProcList;
extern TStringList* FxEffectNames;

// Adds an effect of the kind its procedure's type names; raises ENyxProcItemError when Proc is
// already registered (nothing is added).
void RegisterFxProc(const std::string& Name, TNyxFxProc Proc);

// ---- Animation settings -----------------------------------------------------------------------

// The settings of one animation, stored with the owning form.
class TNyxFxAnimationRec : public TComponent {
  NYX_CLASS(TNyxFxAnimationRec, TComponent)
 public:
  explicit TNyxFxAnimationRec(TComponent* AOwner);
  ~TNyxFxAnimationRec() override;

  void Assign(const TPersistent* Source) override;

  TBitmap* Bitmap() const noexcept { return FBitmap.get(); }
  void SetBitmap(const TBitmap* Value);  // copies the picture
  const TNyxFxEffectKind& Effect() const noexcept { return FEffect; }
  void SetEffect(const TNyxFxEffectKind& Value);
  bool Enabled() const noexcept { return FEnabled; }
  void SetEnabled(bool Value) noexcept { FEnabled = Value; }
  int32_t Resolution() const noexcept { return FResolution; }
  void SetResolution(int32_t Value) noexcept;
  TNyxFxRotation Rotation() const noexcept { return FRotation; }
  void SetRotation(TNyxFxRotation Value) noexcept { FRotation = Value; }
  int32_t TileCount() const noexcept { return FTileCount; }
  void SetTileCount(int32_t Value) noexcept;
  int32_t Time() const noexcept { return FTime; }
  void SetTime(int32_t Value) noexcept;
  // The curve through which each frame's time fraction becomes its percent; linear by default.
  const TNyxFxEasing& Easing() const noexcept { return FEasing; }
  void SetEasing(const TNyxFxEasing& Value) noexcept { FEasing = Value; }

 private:
  bool FEnabled = false;
  int32_t FTime = 0;
  int32_t FResolution = 0;
  TNyxFxEffectKind FEffect;
  int32_t FTileCount = 0;
  TNyxFxRotation FRotation = krNone;
  std::unique_ptr<TBitmap> FBitmap;
  TNyxFxEasing FEasing;
};

// The names of TNyxFxRotation for property tables and form files.
const TEnumInfo& FxRotationEnumInfo();

// ---- Stopwatch --------------------------------------------------------------------------------

// A stopwatch on the high-resolution performance counter.
class TNyxFxTimer : public TObject {
  NYX_CLASS(TNyxFxTimer, TObject)
 public:
  TNyxFxTimer();
  int64_t GetFrequency() noexcept;
  void Start() noexcept;
  void Stop() noexcept;
  // Seconds between Start and Stop, less the cost of reading the counter.
  Extended Elapsed() const noexcept;

  int64_t StartValue = 0;
  int64_t StopValue = 0;

 private:
  int64_t FFrequency = 0;
  int64_t FCalibrate = 0;
};

// Creates the stopwatch when Timer is empty, then starts it.
void FxStartStopwatch(std::unique_ptr<TNyxFxTimer>& Timer);
// Stops it and answers the seconds elapsed; 0 for an empty Timer.
float FxStopStopwatch(std::unique_ptr<TNyxFxTimer>& Timer) noexcept;

// ---- Slot engine ------------------------------------------------------------------------------

inline constexpr int32_t kFxSlotCount = 201;
inline constexpr uint32_t kFxEngineInterval = 20;  // ms per tick; each tick counts as this much
inline constexpr float kFxTickMs = 20.0f;

// The composition a slot fixed at its start.
enum class TNyxFxSlotKind : uint8_t { skFade, skSlide, skManual, skBitmap };
using enum TNyxFxSlotKind;

struct TNyxFxSlot;
// One frame of a slot at Percent: chosen once when the slot starts, by its kind.
using TNyxFxSlotStep = void (*)(TNyxFxSlot& Slot, uint8_t Percent);

// One transition.
// The figures of one transition, in milliseconds of real time: the frames drawn, those whose
// work (composition and drawing) took longer than the 20 ms tick, the longest frame's work, and
// the whole play from its start to its last frame.
struct TNyxFxTransitionStats {
  int32_t Frames = 0;
  int32_t LateFrames = 0;
  double WorstFrameMs = 0;
  double TotalMs = 0;
  bool operator==(const TNyxFxTransitionStats&) const = default;
};

struct TNyxFxSlot {
  int32_t Cols = 0;
  int32_t Rows = 0;
  int32_t MapSize = 0;
  std::unique_ptr<uint8_t[]> Map;
  std::unique_ptr<uint8_t[]> AuxMap;
  // The bitmap pseudo-effect turned by a rotation: its thresholds turned once at start, as the
  // frames read them (AuxMap keeps them as the picture gave them).
  std::unique_ptr<uint8_t[]> TurnedThresholds;
  std::unique_ptr<TNyxFxSlideCell[]> Cells;
  // A quarter-turned fade slot whose procedure has a run form: the frame's runs and the map row
  // that steps along them (RunMapSize bytes).
  std::unique_ptr<uint8_t[]> RunMap;
  int64_t RunMapSize = 0;
  // A turned fade slot on several threads: a block of map rows the caller makes for itself
  // when the helper turning it is late (kFxTurnRows x Cols bytes).
  std::unique_ptr<uint8_t[]> TurnBlock;
  bool Active = false;
  bool Stepping = false;
  float ElapsedMs = 0.0f;  // single precision on purpose: it decides some percents
  TNyxFxAnimationRec* Animation = nullptr;
  TNyxFxBitmap* Dest = nullptr;
  TNyxFxBitmap* Source = nullptr;
  std::unique_ptr<TNyxFxBitmap> Work;
  TNyxFxProcItem* ProcItem = nullptr;
  TCanvas* Canvas = nullptr;
  int32_t X = 0;
  int32_t Y = 0;
  TNyxFxSlotKind Kind = skFade;
  TNyxFxSlotStep Step = nullptr;
  TNyxFxRotation Rotation = krNone;
  // Grows with every start: a waiter or a step in progress tells its own transition from a
  // later one that took the same slot.
  uint32_t Generation = 0;
  // The waiter's figures while it asked for them; nothing is measured otherwise.
  TNyxFxTransitionStats* Stats = nullptr;

  TNyxFxSlot();
  ~TNyxFxSlot();
};

// The slot table; all slots inactive between start-up and the first transition.
std::array<TNyxFxSlot, kFxSlotCount>& FxSlots() noexcept;

// Starts a transition in a free slot and returns once its last frame is drawn, or at once when
// it could not start. Waits in the platform's message loop, so handlers keep running meanwhile.
// A failure that unwinds the wait (a frame or a handler raising) ends the slot first, so no
// tick draws with the caller's images after it has left.
// Stats, when given, receives this transition's figures (all 0 when nothing played).
void PlayTransition(TCanvas* Canvas, int32_t X, int32_t Y, TNyxFxBitmap* Source, TNyxFxBitmap* Dest,
                    TNyxFxAnimationRec* Animation, TNyxFxTransitionStats* Stats = nullptr);
// The slot claimed, or -1 when all are busy; the slot may be left inactive (nothing to play).
int32_t StartSlot(TCanvas* Canvas, int32_t X, int32_t Y, TNyxFxBitmap* Source, TNyxFxBitmap* Dest,
                  TNyxFxAnimationRec* Animation) noexcept;
// One frame; a frame that raises ends its slot before the exception leaves.
void StepSlot(int32_t Slot);
void StopSlot(int32_t Slot) noexcept;
bool SlotBusy(int32_t Slot) noexcept;
// Whether the transition that had Generation in Slot still plays.
bool SlotBusy(int32_t Slot, uint32_t Generation) noexcept;
uint32_t SlotGeneration(int32_t Slot) noexcept;
bool AnySlotActive() noexcept;
int32_t FindFreeSlot() noexcept;

// Carries the shared timer's tick handler.
class TNyxFxMultiObject : public TObject {
  NYX_CLASS(TNyxFxMultiObject, TObject)
 public:
  // Steps every slot once, then adds the pass's duration to every slot's play time.
  void DoMultiTimer(TObject* Sender);

 private:
  std::unique_ptr<TNyxFxTimer> FStopwatch;  // reused tick after tick: a tick allocates nothing
  int32_t FDepth = 0;                       // ticks nested through a step's message loop
};

// The shared engine timer: enabled exactly while a slot is active. Running tells whether the
// window system really delivers its ticks (without one, PlayTransition plays the ticks itself).
bool FxEngineTimerEnabled() noexcept;
bool FxEngineTimerRunning() noexcept;
// The one instance carrying DoMultiTimer; nil outside start-up and shut-down.
TNyxFxMultiObject* FxMultiObject() noexcept;

// Called after each frame has been drawn on its canvas (before a last frame stops the slot);
// for tools and tests that look at every frame. Nil by default.
using TNyxFxFrameHook = void (*)(int32_t Slot, uint8_t Percent, void* Data);
void FxSetFrameHook(TNyxFxFrameHook Hook, void* Data) noexcept;

// The clock the transition figures read, in milliseconds: the steady clock unless a test sets
// one of its own (nil restores it), so that late frames can be shown without sleeping.
using TNyxFxStatsClock = double (*)() noexcept;
void FxSetStatsClock(TNyxFxStatsClock Clock) noexcept;

// How many threads compose a large frame (above full HD) in row bands: 1 turns the split off, 0 or
// less restores the default (the processor's threads, at most 4). Same pixels either way.
void FxSetFrameThreads(int32_t Count) noexcept;
int32_t FxFrameThreads() noexcept;

// The percent of a frame: ElapsedMs / Time * 100 (widened to extended) rounded half to even,
// at most 100.
uint8_t FxSlotPercent(float ElapsedMs, int32_t Time) noexcept;

// ---- Start-up ---------------------------------------------------------------------------------

struct TNyxFxRegistration {
  std::string Name;
  TNyxFxProc Proc;
};

// Module start-up in its order: class registration, seeding the process-wide generator
// (base/NyxRandom.h) from the clock, slots and timer, the effects of the table in its order, then
// FxEffectNames. Shut-down frees timer, names and registry.
void InitializeNyxFxEffect(std::span<const TNyxFxRegistration> Effects);
void FinalizeNyxFxEffect() noexcept;

// Any table of rows with Name and Proc (the effects pack's table).
template <typename Entry>
void InitializeNyxFxEffectFrom(std::span<const Entry> Table) {
  std::vector<TNyxFxRegistration> rows;
  rows.reserve(Table.size());
  for (const Entry& e : Table) rows.push_back({std::string(e.Name), e.Proc});
  InitializeNyxFxEffect(rows);
}

}  // namespace nyx
