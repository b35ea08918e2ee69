// The timer pool: items with their own intervals and call counts, multiplexed onto one
// platform timer of a hidden window.
#include <algorithm>
#include <cstdio>
#include <exception>
#include <limits>
#include <stdexcept>

#include "base/NyxClass.h"
#include "platform/ui/Forms.h"

namespace nyx {

namespace {

constexpr uintptr_t kPoolTimerId = 1;

TNyxExceptionHandler& ExceptionHandler() {
  static TNyxExceptionHandler handler;
  return handler;
}

// Counters start again at 0 instead of overflowing.
int32_t NextCount(int32_t value) {
  return value == std::numeric_limits<int32_t>::max() ? 0 : value + 1;
}

}  // namespace

void SetNyxExceptionHandler(TNyxExceptionHandler handler) {
  ExceptionHandler() = std::move(handler);
}

void NyxHandleException(const std::exception& E) {
  if (ExceptionHandler()) {
    ExceptionHandler()(E);
  } else {
    std::fprintf(stderr, "%s\n", E.what());
  }
}

// ---- Items --------------------------------------------------------------------------------

const TClassInfo& TNyxTimerItem::StaticClass() {
  static const TClassInfo info = DefineClass<TNyxTimerItem, TObject>("TNyxTimerItem");
  return info;
}

TNyxTimerItem::TNyxTimerItem(TNyxTimerPool* aOwner, TList* aList, uint16_t aIndex) {
  if (aOwner == nullptr || aList == nullptr) throw EInvalidOperation(ClassName() + ": Invalid Owner or List");
  FOwner = aOwner;
  FList = aList;
  FIdent = aIndex;
  // A pool ticking slower than once a second would otherwise give 0 here, and ticks divide
  // by it: one tick per firing is the nearest sound value.
  FInternal = std::max<int32_t>(1, FInterval / FOwner->MinInterval());
}

TNyxTimerItem::~TNyxTimerItem() {
  FEnabled = false;
  OnTimer = nullptr;
  if (!FList) return;
  const int32_t index = FList->Remove(this);
  if (index >= 0 && FList == &FOwner->FList) FOwner->ItemRemovedAt(index);
}

void TNyxTimerItem::SetCallCount(int32_t value) {
  if (value == FCallCount) return;
  FCallCount = value < -1 ? -1 : value;
  if (FCallCount == 0) FEnabled = false;
}

void TNyxTimerItem::SetEnabled(bool value) {
  if (value == FEnabled) return;
  if (value && FCallCount == 0) return;
  FEnabled = value;
  FCounter = 0;
}

void TNyxTimerItem::SetInterval(uint16_t value) {
  if (value == FInterval) return;
  const uint16_t minInterval = FOwner->MinInterval();
  if (value == 0) value = minInterval;
  if (value % minInterval != 0) return;
  FInterval = value;
  FInternal = std::max<int32_t>(1, value / minInterval);
  FCounter = 0;
}

void TNyxTimerItem::Timer() {
  if (!FEnabled) return;
  FCounter = NextCount(FCounter);
  if (FCounter == FCallCount) FEnabled = false;
  // The handler may remove this item or free the pool, and with them the function it runs:
  // it runs from a copy, and nothing of this item is touched after it.
  if (OnTimer) {
    const TNotifyEvent handler = OnTimer;
    handler(FOwner);
  } else if (FOwner->FOnTimerEvent) {
    const TNyxTimerPoolEvent handler = FOwner->FOnTimerEvent;
    handler(FOwner, FIdent, FCounter);
  }
}

// ---- The pool -----------------------------------------------------------------------------

const TClassInfo& TNyxTimerPool::StaticClass() {
  static const TClassInfo info =
      DefineClass<TNyxTimerPool, TNyxCustomComponent>("TNyxTimerPool", [](TClassBuilder<TNyxTimerPool>& c) {
        c.String("About", &TNyxTimerPool::About, &TNyxTimerPool::SetAbout).StoredIf([](const TNyxTimerPool&) {
          return false;
        });
        c.Integer(
            "MinInterval", [](const TNyxTimerPool& p) { return static_cast<int32_t>(p.MinInterval()); },
            [](TNyxTimerPool& p, int32_t v) {
              if (v >= 1 && v <= 65535) p.SetMinInterval(static_cast<TNyxTimerInterval>(v));
            },
            1000);
        c.Event("OnTimer", &TNyxTimerPool::OnTimer, &TNyxTimerPool::SetOnTimer);
      });
  return info;
}

TNyxTimerPool::TNyxTimerPool(TComponent* AOwner) : TNyxCustomComponent(AOwner) {}

TNyxTimerPool* TNyxTimerPool::CreateRunTime(TComponent* aOwner, TNyxTimerInterval MinInterval) {
  auto* pool = new TNyxTimerPool(aOwner);
  pool->FInterval = MinInterval == 0 ? 1 : MinInterval;
  return pool;
}

TNyxTimerPool::~TNyxTimerPool() {
  // A handler freeing its pool: the tick stops touching it.
  if (FTickAlive != nullptr) *FTickAlive = false;
  ClearTimers();
  if (FHWND) DestroyWindow(FHWND);
}

void TNyxTimerPool::SetMinInterval(TNyxTimerInterval value) {
  const TComponentState state = ComponentState();
  if (!state.Contains(csLoading) && !state.Contains(csDesigning)) return;
  if (value == 0) return;
  FInterval = value;
}

int32_t TNyxTimerPool::ActiveTimers() const {
  int32_t n = 0;
  for (int32_t i = 0; i < FList.Count(); ++i) {
    if (static_cast<const TNyxTimerItem*>(FList[i])->Enabled()) ++n;
  }
  return n;
}

int32_t TNyxTimerPool::IndexOf(uint16_t Ident) const {
  for (int32_t i = 0; i < FList.Count(); ++i) {
    if (static_cast<const TNyxTimerItem*>(FList[i])->Ident() == Ident) return i;
  }
  return -1;
}

TNyxTimerItem* TNyxTimerPool::GetTimer(uint16_t Ident) const {
  const int32_t i = IndexOf(Ident);
  return i < 0 ? nullptr : static_cast<TNyxTimerItem*>(FList[i]);
}

int32_t TNyxTimerPool::AddTimer(uint16_t Ident, uint16_t wInterval, TNotifyEvent CallProc) {
  if (IndexOf(Ident) >= 0) throw EListError(Format("A timer with ident %u is already in the pool", Ident));
  if (wInterval < FInterval || wInterval % FInterval != 0)
    throw Exception("Interval not compatible with MinInterval property!");
  auto* item = new TNyxTimerItem(this, &FList, Ident);
  const int32_t index = FList.Add(item);
  item->SetInterval(wInterval);
  item->OnTimer = std::move(CallProc);
  UpdateTimer(true);
  return index;
}

int32_t TNyxTimerPool::AddTimerExt(uint16_t Ident, uint16_t wInterval, int32_t iCallCount, bool bEnabled,
                                   TNotifyEvent CallProc) {
  const int32_t index = AddTimer(Ident, wInterval, std::move(CallProc));
  auto* item = static_cast<TNyxTimerItem*>(FList[index]);
  item->SetCallCount(iCallCount);
  item->SetEnabled(bEnabled);
  return index;
}

void TNyxTimerPool::RemoveTimer(uint16_t Ident) {
  // Ticks keep off the list while it changes.
  FUpdate = 1;
  struct Reset {
    uint8_t& flag;
    ~Reset() { flag = 0; }
  } reset{FUpdate};
  TNyxTimerItem* item = GetTimer(Ident);
  if (item == nullptr) return;
  item->SetEnabled(false);
  item->OnTimer = nullptr;
  delete item;  // takes itself out of the list
  if (FList.Count() == 0) UpdateTimer(false);
}

void TNyxTimerPool::ClearTimers() {
  UpdateTimer(false);
  for (int32_t i = FList.Count() - 1; i >= 0; --i) delete static_cast<TNyxTimerItem*>(FList[i]);
}

void TNyxTimerPool::UpdateTimer(bool Active) {
  if (ComponentState().Contains(csDesigning)) return;
  if (Active && !FHWND) {
    FHWND = CreateWindowEx(0, "TNyxTimerPoolWindow", "", 0, 0, 0, 0, 0, nullptr);
    if (!FHWND) throw EOutOfResources("Not enough timers available");
    SetWindowProc(FHWND, [this](HWND h, UINT m, WPARAM w, LPARAM l) { return PoolWndProc(h, m, w, l); });
  }
  FActive = false;
  if (FHWND) KillTimer(FHWND, kPoolTimerId);
  if (Active && ActiveTimers() > 0) {
    if (SetTimer(FHWND, kPoolTimerId, FInterval) == 0) throw EOutOfResources("Not enough timers available");
    FPCounter = 1;
    FActive = true;
  }
}

void TNyxTimerPool::ItemRemovedAt(int32_t Index) {
  if (FTickIndex >= 0 && Index <= FTickIndex) --FTickIndex;
}

namespace {

// The platform application's exception handling, so the program's OnException sees the
// failure with its sender; without a platform application the base library's own hook.
void ReportTickFailure(const std::exception_ptr& failure, TObject* sender) {
  try {
    std::rethrow_exception(failure);
  } catch (...) {
    if (Application) {
      Application->HandleException(sender);
      return;
    }
  }
  try {
    std::rethrow_exception(failure);
  } catch (const std::exception& e) {
    NyxHandleException(e);
  } catch (...) {
    NyxHandleException(std::runtime_error("A timer handler failed with an unknown exception"));
  }
}

}  // namespace

LRESULT TNyxTimerPool::PoolWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg != WM_TIMER) return DefWindowProc(hwnd, msg, wParam, lParam);
  if (FFLag) return 0;
  FFLag = true;
  bool alive = true;
  bool* const outer = FTickAlive;
  FTickAlive = &alive;
  std::exception_ptr failure;
  try {
    DoTick();
  } catch (...) {
    // The pool goes on ticking after a failing handler.
    failure = std::current_exception();
  }
  if (alive) {
    FTickAlive = outer;
    FFLag = false;
  } else if (outer != nullptr) {
    *outer = false;
  }
  // A pool freed by its handler is no sender any more.
  if (failure) ReportTickFailure(failure, alive ? this : nullptr);
  return 0;
}

void TNyxTimerPool::DoTick() {
  if (FUpdate != 0) return;
  bool alive = true;
  bool* const outerAlive = FTickAlive;
  const int32_t outerIndex = FTickIndex;
  FTickAlive = &alive;
  std::exception_ptr failure;
  // A handler may add or remove items: the count is read again at every step, and a removal
  // before the current place moves the place back with it.
  for (FTickIndex = 0; FTickIndex < FList.Count(); ++FTickIndex) {
    auto* item = static_cast<TNyxTimerItem*>(FList[FTickIndex]);
    if (!item->Enabled() || FPCounter % item->HitValue() != 0) continue;
    try {
      item->Timer();
    } catch (...) {
      if (!failure) failure = std::current_exception();
    }
    if (!alive) {
      // The pool is gone; so is everything the rest of this pass would visit.
      if (outerAlive != nullptr) *outerAlive = false;
      if (failure) std::rethrow_exception(failure);
      return;
    }
  }
  FTickIndex = outerIndex;
  FTickAlive = outerAlive;
  FPCounter = NextCount(FPCounter);
  if (failure) std::rethrow_exception(failure);
}

}  // namespace nyx
