// The message queue: posted messages, WM_PAINT when nothing else waits, WM_TIMER from the
// timers, GetMessage/PeekMessage/DispatchMessage, and the performance counter. The loop waits
// on the backend with the time to the next due timer as its timeout.
#include <algorithm>
#include <chrono>
#include <limits>
#include <stdexcept>

#include "platform/wnd/WndInternal.h"

namespace nyx {

namespace {

// PeekMessage answers "nothing" once before a virtual clock may jump to the next timer, so a
// loop that drains the queue ends, while a loop that polls until a timer has fired still
// makes progress without sleeping.
int32_t gIdlePeeks = 0;

bool InRange(UINT msg, UINT first, UINT last) {
  return (first == 0 && last == 0) || (msg >= first && msg <= last);
}

bool Matches(HWND filter, HWND hwnd) {
  return !filter || filter == hwnd || IsChild(filter, hwnd);
}

void PumpBackend(int32_t timeoutMs) {
  IWndBackend* b = Backend();
  if (!b) return;
  std::vector<BackendEvent> events;
  if (b->WaitEvents(timeoutMs, events))
    for (BackendEvent& e : events) Wnd().Pending.push_back(std::move(e));
}

TimerEntry* EarliestTimer(HWND filter) {
  TimerEntry* best = nullptr;
  for (TimerEntry& t : Wnd().Timers) {
    if (!Matches(filter, t.Window)) continue;
    if (!best || t.DueNs < best->DueNs) best = &t;
  }
  return best;
}

// The earlier of a timer's due time (0: none) and a held scroll button's next repeat.
int64_t NextDue(int64_t timerDue) {
  const int64_t repeat = Wnd().ScrollRepeatDueNs;
  if (!repeat) return timerDue;
  return timerDue ? std::min(timerDue, repeat) : repeat;
}

uint32_t MessageTime() {
  return static_cast<uint32_t>(WndNowNs() / 1000000);
}

bool TakeTimer(HWND filter, bool remove, MSG* msg) {
  const int64_t now = WndNowNs();
  TimerEntry* t = EarliestTimer(filter);
  if (!t || t->DueNs > now) return false;
  *msg = MSG{};
  msg->hwnd = t->Window;
  msg->message = WM_TIMER;
  msg->wParam = t->Id;
  msg->time = MessageTime();
  msg->pt = Wnd().Cursor;
  // Missed periods are not made up: the next tick is one interval from now.
  if (remove) t->DueNs = now + t->IntervalNs;
  return true;
}

bool PeekOnce(MSG* msg, HWND filter, UINT first, UINT last, UINT removeFlags) {
  WndState& s = Wnd();
  const bool remove = (removeFlags & PM_REMOVE) != 0;
  while (s.Queue.empty() && !s.Pending.empty()) {
    const BackendEvent e = std::move(s.Pending.front());
    s.Pending.pop_front();
    TranslateBackendEvent(e);
    if (!WndStarted()) return false;
  }
  for (auto it = s.Queue.begin(); it != s.Queue.end(); ++it) {
    if (!Matches(filter, it->hwnd) || !InRange(it->message, first, last)) continue;
    if (filter && !it->hwnd) continue;
    *msg = *it;
    if (remove) s.Queue.erase(it);
    return true;
  }
  if (s.QuitPosted && !filter) {
    *msg = MSG{};
    msg->message = WM_QUIT;
    msg->wParam = static_cast<WPARAM>(s.QuitCode);
    if (remove) s.QuitPosted = false;
    return true;
  }
  if (InRange(WM_PAINT, first, last) && FindPaintMessage(filter, msg)) {
    msg->time = MessageTime();
    msg->pt = s.Cursor;
    return true;
  }
  if (InRange(WM_TIMER, first, last) && TakeTimer(filter, remove, msg)) return true;
  RunScrollRepeat();
  if (!WndStarted()) return false;
  return false;
}

}  // namespace

bool PostMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (!WndStarted()) return false;
  if (hwnd && !FindWindowLive(hwnd)) return false;
  MSG m;
  m.hwnd = hwnd;
  m.message = msg;
  m.wParam = wParam;
  m.lParam = lParam;
  m.time = MessageTime();
  m.pt = Wnd().Cursor;
  Wnd().Queue.push_back(m);
  if (IWndBackend* b = Backend()) b->Wake();
  return true;
}

void PostQuitMessage(int32_t exitCode) {
  WndState& s = Wnd();
  s.QuitPosted = true;
  s.QuitCode = exitCode;
}

bool PeekMessage(MSG* msg, HWND filter, UINT first, UINT last, UINT removeFlags) {
  if (!msg) return false;
  PumpBackend(0);
  if (PeekOnce(msg, filter, first, last, removeFlags)) {
    gIdlePeeks = 0;
    return true;
  }
  PresentAll();
  if (gIdlePeeks > 0 && InRange(WM_TIMER, first, last)) {
    if (TimerEntry* t = EarliestTimer(filter); t && Backend() && Backend()->JumpClockTo(NextDue(t->DueNs))) {
      if (TakeTimer(filter, (removeFlags & PM_REMOVE) != 0, msg)) {
        gIdlePeeks = 0;
        return true;
      }
    }
  }
  ++gIdlePeeks;
  return false;
}

bool WaitMessage(int32_t timeoutMs) {
  WndState& s = Wnd();
  MSG probe;
  if (PeekOnce(&probe, nullptr, 0, 0, PM_NOREMOVE)) return true;
  PresentAll();
  int32_t wait = timeoutMs;
  const TimerEntry* earliest = EarliestTimer(nullptr);
  if (earliest || s.ScrollRepeatDueNs) {
    const int64_t ns = std::max<int64_t>(NextDue(earliest ? earliest->DueNs : 0) - WndNowNs(), 0);
    const int64_t ms = (ns + 999999) / 1000000;
    const int32_t timerWait =
        static_cast<int32_t>(std::min<int64_t>(ms, std::numeric_limits<int32_t>::max()));
    wait = wait < 0 ? timerWait : std::min(wait, timerWait);
  }
  // On a virtual clock with no timer and nothing injected, nothing can ever arrive: say so
  // instead of spinning for ever.
  if (wait < 0 && s.Pending.empty() && Backend() && Backend()->JumpClockTo(WndNowNs())) {
    std::vector<BackendEvent> events;
    Backend()->WaitEvents(0, events);
    if (events.empty())
      throw std::logic_error("The message loop would wait for ever: no message, timer or input can come");
    for (BackendEvent& e : events) s.Pending.push_back(std::move(e));
    return true;
  }
  PumpBackend(wait);
  return PeekOnce(&probe, nullptr, 0, 0, PM_NOREMOVE);
}

bool GetMessage(MSG* msg, HWND filter, UINT first, UINT last) {
  if (!msg) return false;
  for (;;) {
    PumpBackend(0);
    if (PeekOnce(msg, filter, first, last, PM_REMOVE)) {
      gIdlePeeks = 0;
      return msg->message != WM_QUIT;
    }
    WaitMessage(-1);
  }
}

bool TranslateMessage(const MSG* msg) {
  // Characters are queued with their key press (the display delivers text with the key), so
  // translation has nothing left to do but tell the caller whether the message was a key.
  return msg && (msg->message == WM_KEYDOWN || msg->message == WM_SYSKEYDOWN);
}

LRESULT DispatchMessage(const MSG* msg) {
  if (!msg || !msg->hwnd) return 0;
  WndState& s = Wnd();
  const MSG saved = s.Current;
  s.Current = *msg;
  const LRESULT result = SendMessage(msg->hwnd, msg->message, msg->wParam, msg->lParam);
  if (WndStarted()) Wnd().Current = saved;
  return result;
}

uint32_t GetMessageTime() {
  return Wnd().Current.time;
}
POINT GetMessagePos() {
  return Wnd().Current.pt;
}

uintptr_t SetTimer(HWND hwnd, uintptr_t id, UINT elapseMs) {
  if (!FindWindowLive(hwnd)) return 0;
  WndState& s = Wnd();
  const int64_t interval = int64_t(std::max<UINT>(elapseMs, 1)) * 1000000;
  for (TimerEntry& t : s.Timers) {
    if (t.Window == hwnd && t.Id == id) {
      t.IntervalNs = interval;
      t.DueNs = WndNowNs() + interval;
      return id ? id : 1;
    }
  }
  s.Timers.push_back(TimerEntry{hwnd, id, interval, WndNowNs() + interval});
  if (IWndBackend* b = Backend()) b->Wake();
  return id ? id : 1;
}

bool KillTimer(HWND hwnd, uintptr_t id) {
  if (!WndStarted()) return false;
  auto& timers = Wnd().Timers;
  const size_t before = timers.size();
  std::erase_if(timers, [&](const TimerEntry& t) { return t.Window == hwnd && t.Id == id; });
  return timers.size() != before;
}

void RemoveWindowTimersAndMessages(HWND hwnd) {
  WndState& s = Wnd();
  std::erase_if(s.Timers, [&](const TimerEntry& t) { return t.Window == hwnd; });
  std::erase_if(s.Queue, [&](const MSG& m) { return m.hwnd == hwnd; });
}

bool QueryPerformanceCounter(int64_t* counter) {
  if (!counter) return false;
  if (Backend()) {
    *counter = Backend()->NowNanoseconds();
  } else {
    *counter = std::chrono::duration_cast<std::chrono::nanoseconds>(
                   std::chrono::steady_clock::now().time_since_epoch())
                   .count();
  }
  return true;
}

std::optional<int32_t> GetDesktopIntSetting(std::string_view name) {
  return Backend() ? Backend()->DesktopIntSetting(name) : std::nullopt;
}

bool QueryPerformanceFrequency(int64_t* frequency) {
  if (!frequency) return false;
  *frequency = 1000000000;
  return true;
}

uint32_t GetTickCount() {
  int64_t now = 0;
  QueryPerformanceCounter(&now);
  return static_cast<uint32_t>(now / 1000000);
}

}  // namespace nyx
