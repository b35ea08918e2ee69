// The base library's component classes and small services shared by the effects pack: update
// counting with a change event, the package identifiers, the text form of rectangles, the
// length-prefixed string of image streams, mask pictures turned into regions, checker brushes.
#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <string>

#include "platform/gdi/Gdi.h"
#include "platform/ui/Classes.h"
#include "platform/ui/Graphics.h"
#include "platform/ui/Lists.h"
#include "platform/ui/Streams.h"
#include "platform/ui/SysUtils.h"
#include "platform/wnd/Wnd.h"

namespace nyx {

// One member per package of the library family. Only the ordinals matter to the program:
// 26 answers for the generic base component, 8 for the effects pack.
enum class TNyxPackageID : uint8_t {
  npCore,
  npClasses,
  npControls,
  npDialogs,
  npEdits,
  npGrids,
  npLists,
  npMenus,
  npFxEffects,  // 8
  npButtons,
  npCharts,
  npDataAware,
  npDocking,
  npEditors,
  npFiles,
  npGauges,
  npGraphics,
  npHints,
  npImages,
  npLabels,
  npNetwork,
  npPanels,
  npPrinting,
  npReports,
  npSkins,
  npSystem,
  npCustom,  // 26
  npTools,
  npWizards,
};
inline constexpr int kNyxPackageCount = 29;
static_assert(static_cast<int>(TNyxPackageID::npWizards) + 1 == kNyxPackageCount);

using TNyxAboutVar = std::string;

// A component with nested BeginUpdate/EndUpdate and an OnChange event that fires when the
// outermost update ends (or at once, when nothing is updating).
class TNyxCustomComponent : public TComponent {
  NYX_CLASS(TNyxCustomComponent, TComponent)
 public:
  explicit TNyxCustomComponent(TComponent* AOwner);

  virtual TNyxPackageID getNyxPackage() const { return TNyxPackageID::npCustom; }

  void BeginUpdate() { ++FUpdateCount; }
  // Lowers the depth (never below 0); at depth 0 with aValue set, notifies the change.
  void EndUpdate(bool aValue);
  bool IsUpdating() const { return FUpdateCount != 0; }

  // Late-bound in the original design; plain virtuals here. The pack overrides neither.
  virtual void NotifyChange();
  virtual void ForwardChange(TObject* Sender);

  const TNotifyEvent& OnChange() const { return FOnChange; }
  void SetOnChange(TNotifyEvent value) { FOnChange = std::move(value); }

 protected:
  TNyxAboutVar FAbout;
  TNotifyEvent FOnChange;
  uint16_t FUpdateCount = 0;
};

// The base of the effects pack's components; publishes About, which is never stored.
class TNyxFxComponent : public TNyxCustomComponent {
  NYX_CLASS(TNyxFxComponent, TNyxCustomComponent)
 public:
  explicit TNyxFxComponent(TComponent* AOwner) : TNyxCustomComponent(AOwner) {}
  TNyxPackageID getNyxPackage() const override { return TNyxPackageID::npFxEffects; }
  const TNyxAboutVar& About() const { return FAbout; }
  void SetAbout(const TNyxAboutVar& value) { FAbout = value; }
};

// Takes the next token off the front of Text: characters up to the first delimiter (blank,
// "(", ")", ",", ":", ";" or "="), which is dropped; Token and the rest are then trimmed.
void NextToken(std::string& Text, std::string& Token);
// Four integers Left, Top, Right, Bottom; any malformed text gives (0, 0, 0, 0), never an error.
RECT StrToRect(const std::string& Text);

// The string format of image streams: a 32-bit character count N, then the first N bytes of
// the UTF-16LE text (N bytes, not 2N: stored files depend on it).
void WriteStreamString(TStream& Stream, const std::string& S);
// Reads what WriteStreamString wrote: S gets N characters whose first N bytes come from the
// stream (the rest are 0). A negative N, or one beyond what the stream still holds, raises
// EReadError and leaves S and the position as they were.
void ReadStreamString(TStream& Stream, std::string& S);

// A region with one rectangle per horizontal run of pixels that differ from Color (Include
// false: the key colour becomes holes) or equal it (Include true). 0 for an empty picture or
// when no pixel qualifies; the caller owns the region.
HRGN RegionFromPicture(TPicture* Picture, int32_t Width, int32_t Height, TColor Color, bool Include);

// A pattern brush of button-face and Color cells alternating like a checkerboard.
HBRUSH CreateCheckerBrush(TColor Color);

// ---- Timer pool ---------------------------------------------------------------------------

// Where failures inside message handlers of the base library go (a pool's tick). The
// application object installs its own; until then the message goes to standard error.
using TNyxExceptionHandler = std::function<void(const std::exception& E)>;
void SetNyxExceptionHandler(TNyxExceptionHandler handler);
void NyxHandleException(const std::exception& E);

using TNyxTimerPoolEvent = std::function<void(TObject* Sender, uint16_t Ident, int32_t Counter)>;
using TNyxTimerInterval = uint16_t;  // 1..65535 milliseconds

class TNyxTimerPool;

// One timer of a pool: fires every Interval milliseconds (a multiple of the pool's
// MinInterval), CallCount times (-1: without limit).
class TNyxTimerItem : public TObject {
  NYX_CLASS(TNyxTimerItem, TObject)
 public:
  // Raises EInvalidOperation "<class name>: Invalid Owner or List" without both.
  TNyxTimerItem(TNyxTimerPool* aOwner, TList* aList, uint16_t aIndex);
  // Disables the item and takes it out of its list.
  ~TNyxTimerItem() override;

  int32_t CallCount() const { return FCallCount; }
  void SetCallCount(int32_t value);
  int32_t Counter() const { return FCounter; }
  bool Enabled() const { return FEnabled; }
  // An item whose CallCount is 0 cannot be enabled.
  void SetEnabled(bool value);
  uint16_t Ident() const { return FIdent; }
  uint16_t Interval() const { return FInterval; }
  // Ignored unless a multiple of the pool's MinInterval; 0 means MinInterval.
  void SetInterval(uint16_t value);
  // How many pool ticks make one interval; never 0.
  int32_t HitValue() const { return FInternal; }

  TNotifyEvent OnTimer;

  // One firing: counts, disables itself at CallCount, then calls OnTimer or the pool's OnTimer.
  void Timer();

 private:
  int32_t FCallCount = -1;
  int32_t FCounter = 0;
  bool FEnabled = true;
  uint16_t FIdent = 0;
  uint16_t FInterval = 1000;
  int32_t FInternal = 1;
  TList* FList = nullptr;
  TNyxTimerPool* FOwner = nullptr;
};

// Any number of timer items on one platform timer ticking every MinInterval milliseconds,
// received by a hidden window of the pool.
class TNyxTimerPool : public TNyxCustomComponent {
  NYX_CLASS(TNyxTimerPool, TNyxCustomComponent)
 public:
  explicit TNyxTimerPool(TComponent* AOwner);
  static TNyxTimerPool* CreateRunTime(TComponent* aOwner, TNyxTimerInterval MinInterval);
  ~TNyxTimerPool() override;

  // Raise for an ident already in the pool and for an interval that is not a positive multiple
  // of MinInterval ("Interval not compatible with MinInterval property!"). Answer the index.
  int32_t AddTimer(uint16_t Ident, uint16_t wInterval, TNotifyEvent CallProc);
  int32_t AddTimerExt(uint16_t Ident, uint16_t wInterval, int32_t iCallCount, bool bEnabled,
                      TNotifyEvent CallProc);
  void RemoveTimer(uint16_t Ident);
  void ClearTimers();
  int32_t IndexOf(uint16_t Ident) const;
  TNyxTimerItem* GetTimer(uint16_t Ident) const;
  bool HasTimerProc() const { return static_cast<bool>(FOnTimerEvent); }

  TNyxTimerInterval MinInterval() const { return FInterval; }
  // Written only while the pool is read from a form or edited in a designer.
  void SetMinInterval(TNyxTimerInterval value);
  int32_t ActiveTimers() const;
  int32_t Count() const { return FList.Count(); }
  const TNyxAboutVar& About() const { return FAbout; }
  void SetAbout(const TNyxAboutVar& value) { FAbout = value; }
  const TNyxTimerPoolEvent& OnTimer() const { return FOnTimerEvent; }
  void SetOnTimer(TNyxTimerPoolEvent value) { FOnTimerEvent = std::move(value); }

  // Whether the platform timer runs, and the hidden window that receives it (for tests).
  bool Active() const { return FActive; }
  HWND TimerWindow() const { return FHWND; }

 protected:
  // Restarts the platform timer when Active and any item is enabled; raises EOutOfResources
  // "Not enough timers available" when the platform refuses one.
  void UpdateTimer(bool Active);
  LRESULT PoolWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
  // Visits the items in list order. A handler may add or remove items (its own too), free the
  // pool or raise: the items after it still get the tick, and the first failure is passed on
  // once the pass is over (never when the pool went with it).
  void DoTick();

 private:
  friend class TNyxTimerItem;
  // The item at Index has left the list: a tick in progress keeps its place.
  void ItemRemovedAt(int32_t Index);
  int32_t FTickIndex = -1;     // the item the tick visits now, -1 outside a tick
  bool* FTickAlive = nullptr;  // cleared by the destructor while a tick runs
  bool FActive = false;
  bool FFLag = false;
  HWND FHWND;
  int32_t FPCounter = 0;
  TNyxTimerInterval FInterval = 1000;
  TList FList;
  uint8_t FUpdate = 0;
  TNyxTimerPoolEvent FOnTimerEvent;
};

}  // namespace nyx
