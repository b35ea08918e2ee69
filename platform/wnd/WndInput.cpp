// Input and the default window procedure: display events turned into queued mouse and key
// messages, hit testing, focus, activation, capture, disabled windows and modal loops, caption
// dragging and the caption buttons.
#include <algorithm>

#include "platform/text/TextCodec.h"
#include "platform/wnd/WndInternal.h"

namespace nyx {

namespace {

// Turns display events into window messages and gives those messages their default handling. Mouse
// and key events update the shared state in Wnd() and are queued for the message loop, while
// activation and focus changes are sent to the windows at once. Capture, hit testing, InputBlocked
// and a running drag decide which window, if any, a mouse event reaches. DefWindowProc feeds back
// into this: a press on a caption or border arms the drag that later mouse events carry out, and
// its WM_ACTIVATE sets the focus that aims the keys. SendMessage runs window code that may destroy
// windows or move the focus, so state is checked again after such calls.
constexpr int64_t kDoubleClickNs = 500'000'000;
constexpr int32_t kDoubleClickSlop = 4;

// Appends without PostMessage's live check and backend wake-up, since PeekOnce scans the queue
// right after translating an event. The message is stamped with s.Cursor, so MouseEvent must store
// the new position before it queues anything.
void Queue(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  WndState& s = Wnd();
  MSG m;
  m.hwnd = hwnd;
  m.message = msg;
  m.wParam = wParam;
  m.lParam = lParam;
  m.time = static_cast<uint32_t>(WndNowNs() / 1000000);
  m.pt = s.Cursor;
  s.Queue.push_back(m);
}

Window* TopBySurface(SurfaceId id) {
  // Id 0 means no surface; MouseEvent reads the null result as "do not restrict the hit to one
  // top-level".
  if (!id) return nullptr;
  for (HWND h : Wnd().TopLevels)
    if (Window* w = FindWindowLive(h); w && w->Surface && w->Surface->Id == id) return w;
  return nullptr;
}

WPARAM KeyStateBits() {
  const WndState& s = Wnd();
  WPARAM bits = s.ButtonState;
  if (s.Modifiers & kModShift) bits |= MK_SHIFT;
  if (s.Modifiers & kModControl) bits |= MK_CONTROL;
  return bits;
}

uint32_t ButtonBit(int32_t button) {
  switch (button) {
    case kButtonLeft:
      return MK_LBUTTON;
    case kButtonMiddle:
      return MK_MBUTTON;
    case kButtonRight:
      return MK_RBUTTON;
    default:
      // An unknown button gives no bit, so both setting and clearing it leave ButtonState as it
      // was.
      return 0;
  }
}

// WM_xBUTTONDOWN; UP is +1 and DBLCLK +2.
UINT ButtonDownMessage(int32_t button) {
  switch (button) {
    case kButtonLeft:
      return WM_LBUTTONDOWN;
    case kButtonMiddle:
      return WM_MBUTTONDOWN;
    case kButtonRight:
      return WM_RBUTTONDOWN;
    default:
      // 0 makes MouseEvent queue no client message for the button.
      return 0;
  }
}

// Letters fold to upper case, so 'a' and 'A' give the same key, and runs of codes map by offset:
// 0xffc1 is 3 past 0xffbe and becomes VK_F1 + 3, the key DefWindowProc tests for Alt+F4.
uint32_t VirtualKeyFromKeySym(uint32_t sym) {
  if (sym >= 'a' && sym <= 'z') return sym - 'a' + 'A';
  if ((sym >= 'A' && sym <= 'Z') || (sym >= '0' && sym <= '9')) return sym;
  if (sym >= 0xffbe && sym <= 0xffc9) return VK_F1 + (sym - 0xffbe);
  if (sym >= 0xffb0 && sym <= 0xffb9) return 0x60 + (sym - 0xffb0);
  switch (sym) {
    case ' ':
      return VK_SPACE;
    case 0xff08:
      return VK_BACK;
    case 0xff09:
    case 0xfe20:
      return VK_TAB;
    case 0xff0d:
    case 0xff8d:
      return VK_RETURN;
    case 0xff1b:
      return VK_ESCAPE;
    case 0xffff:
      return VK_DELETE;
    case 0xff50:
      return VK_HOME;
    case 0xff51:
      return VK_LEFT;
    case 0xff52:
      return VK_UP;
    case 0xff53:
      return VK_RIGHT;
    case 0xff54:
      return VK_DOWN;
    case 0xff55:
      return VK_PRIOR;
    case 0xff56:
      return VK_NEXT;
    case 0xff57:
      return VK_END;
    case 0xff63:
      return VK_INSERT;
    case 0xffe1:
    case 0xffe2:
      return VK_SHIFT;
    case 0xffe3:
    case 0xffe4:
      return VK_CONTROL;
    case 0xffe9:
    case 0xffea:
    case 0xffe7:
    case 0xffe8:
      return VK_MENU;
    case ',':
      return 0xBC;
    case '-':
      return 0xBD;
    case '.':
      return 0xBE;
    case '/':
      return 0xBF;
    case ';':
      return 0xBA;
    case '=':
      return 0xBB;
    case '[':
      return 0xDB;
    case '\\':
      return 0xDC;
    case ']':
      return 0xDD;
    case '\'':
      return 0xDE;
    case '`':
      return 0xC0;
    default:
      // Other codes below 0x100 pass through unchanged. The rest give 0: KeyEvent then queues no
      // key message, but still queues any text the event carries.
      return sym < 0x100 ? sym : 0;
  }
}

// Stands in for the typed text when a key event carries none, so that Enter, for example, still
// yields a WM_CHAR.
uint32_t ControlChar(uint32_t vk) {
  switch (vk) {
    case VK_RETURN:
      return '\r';
    case VK_TAB:
      return '\t';
    case VK_BACK:
      return '\b';
    case VK_ESCAPE:
      return 0x1B;
    default:
      return 0;
  }
}

// The stages run in a fixed order, and each may swallow the event: a window drag, a scroll-bar
// drag, choice of target, the blocked test, the wheel, activation on a press, and last the queued
// client or non-client message.
void MouseEvent(const BackendEvent& e) {
  WndState& s = Wnd();
  s.Cursor = {e.X, e.Y};
  s.Modifiers = e.Modifiers;
  const POINT pt{e.X, e.Y};
  const bool down = e.Kind == BackendEventKind::ButtonDown;
  const bool up = e.Kind == BackendEventKind::ButtonUp;
  // Button state is updated ahead of every early return, so a release swallowed by a drag or a
  // blocked window does not leave the button recorded as held.
  if (down) s.ButtonState |= ButtonBit(e.Button);
  if (up) s.ButtonState &= ~ButtonBit(e.Button);

  // A caption drag follows the pointer wherever it goes until the button comes up.
  if (s.DragWindow) {
    // If the dragged window is gone nothing moves, but the left release below still ends the drag.
    if (Window* d = FindWindowLive(s.DragWindow)) {
      if (e.Kind == BackendEventKind::MouseMove || up) {
        // The offset is taken from the start of the drag, not from the last event, so clamping
        // never builds up an error. A drag from (100,100) to (130,90) applies dx 30 and dy -10 to
        // the starting bounds.
        const int32_t dx = pt.X - s.DragStart.X, dy = pt.Y - s.DragStart.Y;
        RECT r = s.DragStartBounds;
        if (s.DragHit == HTCAPTION) {
          OffsetRect(&r, dx, dy);
        } else {
          // Each dragged edge follows the pointer; the window keeps the smallest tracking size.
          const int32_t minW = GetSystemMetrics(SM_CXMINTRACK), minH = GetSystemMetrics(SM_CYMINTRACK);
          const LRESULT h = s.DragHit;
          // The opposite edge stays put and limits the dragged one. With Left 100, Right 300, minW
          // 120 and dx 150, Left becomes min(250, 180) = 180. A corner code matches one horizontal
          // and one vertical test, so both its edges move.
          if (h == HTLEFT || h == HTTOPLEFT || h == HTBOTTOMLEFT)
            r.Left = std::min(r.Left + dx, r.Right - minW);
          if (h == HTRIGHT || h == HTTOPRIGHT || h == HTBOTTOMRIGHT)
            r.Right = std::max(r.Right + dx, r.Left + minW);
          if (h == HTTOP || h == HTTOPLEFT || h == HTTOPRIGHT) r.Top = std::min(r.Top + dy, r.Bottom - minH);
          if (h == HTBOTTOM || h == HTBOTTOMLEFT || h == HTBOTTOMRIGHT)
            r.Bottom = std::max(r.Bottom + dy, r.Top + minH);
        }
        if (r != d->Bounds)
          SetWindowPos(s.DragWindow, nullptr, r.Left, r.Top, r.Right - r.Left, r.Bottom - r.Top,
                       SWP_NOZORDER | SWP_NOACTIVATE);
      }
    }
    if (up && e.Button == kButtonLeft) s.DragWindow = nullptr;
    return;
  }
  // While a scroll bar is being dragged it gets every mouse event, wherever the pointer is; all
  // but a release are passed on as moves.
  if (s.ScrollWindow) {
    ScrollBarMouse(s.ScrollWindow, up ? WM_LBUTTONUP : WM_MOUSEMOVE, pt);
    return;
  }

  HWND target;
  LRESULT hit = HTCLIENT;
  // Capture skips hit testing and leaves hit at HTCLIENT, so the window gets client coordinates
  // even for points outside it; these may be negative.
  if (s.Capture) {
    target = s.Capture;
  } else {
    Window* restrictTo = TopBySurface(e.Surface);
    target = WindowFromPoint(pt);
    // The event is dropped when the window under the point belongs to another top-level than the
    // surface that reported it.
    if (restrictTo && target && TopLevelOf(FindWindow(target)) != restrictTo) target = nullptr;
    if (!target) return;
    hit = SendMessage(target, WM_NCHITTEST, 0, MakeLParam(pt.X, pt.Y));
    // The WM_NCHITTEST handler may have destroyed the target.
    if (!FindWindowLive(target)) return;
  }
  if (InputBlocked(target)) return;

  if (e.Kind == BackendEventKind::Wheel) {
    // The wheel follows the focus, not the pointer; the window under the pointer gets it only when
    // nothing has the focus. That window must still have passed the blocked test above.
    const HWND to = s.Focus ? s.Focus : target;
    Queue(to, WM_MOUSEWHEEL,
          MakeWParam(static_cast<uint32_t>(KeyStateBits()), static_cast<uint32_t>(e.Button * WHEEL_DELTA)),
          MakeLParam(pt.X, pt.Y));
    return;
  }
  if (down) {
    Window* top = TopLevelOf(FindWindow(target));
    // Activation comes before the click is queued, so the window is already active and raised when
    // it handles the press.
    if (top && s.Active != top->Handle && !(top->ExStyle & WS_EX_NOACTIVATE)) {
      const LRESULT how = SendMessage(
          target, WM_MOUSEACTIVATE, static_cast<WPARAM>(top->Handle.Value),
          MakeLParam(static_cast<int32_t>(hit), static_cast<int32_t>(ButtonDownMessage(e.Button))));
      if (how != MA_NOACTIVATE && FindWindowLive(top->Handle)) {
        // Raises only; SWP_NOACTIVATE leaves the activation to the next call, which reports it as
        // WA_CLICKACTIVE.
        SetWindowPos(top->Handle, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        ActivateTopLevel(top->Handle, WA_CLICKACTIVE);
      }
    }
    // The activation messages may have destroyed the target, and the code below uses its record
    // without a null test.
    if (!FindWindowLive(target)) return;
  }

  if (hit == HTCLIENT || s.Capture) {
    Window* w = FindWindow(target);
    const POINT c = ClientOriginOnScreen(*w);
    const LPARAM at = MakeLParam(pt.X - c.X, pt.Y - c.Y);
    if (e.Kind == BackendEventKind::MouseMove) {
      Queue(target, WM_MOUSEMOVE, KeyStateBits(), at);
    } else if (const UINT base = ButtonDownMessage(e.Button); base) {
      // The message numbers run down, up, double click, so base + 1 is the release.
      UINT msg = up ? base + 1 : base;
      if (down) {
        const int64_t now = WndNowNs();
        // The second press must match in button and window, within 500 ms and 4 pixels on each
        // axis, limits included. A press 400 ms later and 3 pixels away counts; one 5 pixels away
        // becomes a new first click.
        const bool dbl = (w->ClassStyle & CS_DBLCLKS) && s.LastClickMessage == base &&
                         s.LastClickWindow == target && now - s.LastClickNs <= kDoubleClickNs &&
                         std::abs(pt.X - s.LastClickPoint.X) <= kDoubleClickSlop &&
                         std::abs(pt.Y - s.LastClickPoint.Y) <= kDoubleClickSlop;
        if (dbl) {
          msg = base + 2;
          // Forgetting the press keeps a third one from pairing with the second: three quick
          // presses give down, double click, down.
          s.LastClickMessage = 0;
        } else {
          s.LastClickMessage = base;
          s.LastClickWindow = target;
          s.LastClickNs = now;
          s.LastClickPoint = pt;
        }
      }
      Queue(target, msg, KeyStateBits(), at);
    }
    return;
  }
  // Non-client messages keep screen coordinates and carry the hit code in wParam. Presses and
  // releases of buttons other than the left one are dropped here.
  const LPARAM at = MakeLParam(pt.X, pt.Y);
  if (e.Kind == BackendEventKind::MouseMove)
    Queue(target, WM_NCMOUSEMOVE, static_cast<WPARAM>(hit), at);
  else if (e.Button == kButtonLeft)
    Queue(target, down ? WM_NCLBUTTONDOWN : WM_NCLBUTTONUP, static_cast<WPARAM>(hit), at);
}

void KeyEvent(const BackendEvent& e) {
  WndState& s = Wnd();
  s.Modifiers = e.Modifiers;
  const uint32_t vk = VirtualKeyFromKeySym(e.KeySym);
  const bool down = e.Kind == BackendEventKind::KeyDown;
  // Recorded before a target is sought, so GetKeyState stays right when no window can take the
  // key.
  if (vk && vk < 256) s.KeyDown[vk] = down ? 1 : 0;
  HWND target = s.Focus ? s.Focus : s.Active;
  if (!target || InputBlocked(target)) return;
  // The Alt key's own press is not an Alt combination and goes out as a plain WM_KEYDOWN.
  const bool alt = (e.Modifiers & kModAlt) != 0 && vk != VK_MENU;
  // The low word is a repeat count of 1; a release also sets bits 30 and 31, the previous-state
  // and transition flags.
  const LPARAM flags = down ? 1 : static_cast<LPARAM>(0xC0000001u);
  if (vk)
    Queue(target, down ? (alt ? WM_SYSKEYDOWN : WM_KEYDOWN) : (alt ? WM_SYSKEYUP : WM_KEYUP), vk, flags);
  // Characters come only from presses without Alt, so Alt+F queues WM_SYSKEYDOWN and no WM_CHAR.
  if (!down || alt) return;
  // A bad sequence in the typed text arrives as one U+FFFD, like everywhere else.
  std::u32string chars = DecodeUtf8(e.Text);
  if (chars.empty())
    if (const uint32_t c = ControlChar(vk)) chars.push_back(c);
  // One message per code point, not per UTF-16 unit, queued behind the key press that typed it.
  for (char32_t c : chars) Queue(target, WM_CHAR, c, 1);
}

// Walks up the owner chain and also accepts top itself. The 64-step limit ends the walk should the
// chain form a loop.
bool OwnedBy(const Window* top, HWND owner) {
  for (int guard = 0; top && guard < 64; ++guard) {
    if (top->Handle == owner) return true;
    top = top->Owner ? FindWindow(top->Owner) : nullptr;
  }
  return false;
}

}  // namespace

// PeekOnce calls this for one event at a time, once the queue is empty. Windows may run code in
// here and even shut the window system down, so the caller tests WndStarted() afterwards.
void TranslateBackendEvent(const BackendEvent& e) {
  {
    switch (e.Kind) {
      case BackendEventKind::MouseMove:
      case BackendEventKind::ButtonDown:
      case BackendEventKind::ButtonUp:
      case BackendEventKind::Wheel:
        MouseEvent(e);
        break;
      case BackendEventKind::KeyDown:
      case BackendEventKind::KeyUp:
        KeyEvent(e);
        break;
      case BackendEventKind::Close:
        // Only a request is queued; the window's own WM_CLOSE handling decides whether it closes.
        if (Window* w = TopBySurface(e.Surface); w && !InputBlocked(w->Handle))
          Queue(w->Handle, WM_CLOSE, 0, 0);
        break;
      case BackendEventKind::Expose:
        if (Window* w = TopBySurface(e.Surface))
          w->Surface->Invalidated(RECT{e.Rect.Left, e.Rect.Top, e.Rect.Right, e.Rect.Bottom});
        break;
      case BackendEventKind::FocusIn:
        // ActivateTopLevel asks the backend to focus the surface; the test on Active makes a
        // FocusIn answering that request do nothing.
        if (Window* w = TopBySurface(e.Surface); w && Wnd().Active != w->Handle && !InputBlocked(w->Handle))
          ActivateTopLevel(w->Handle, WA_ACTIVE);
        break;
      // Active and Focus keep their values, so the same window resumes where it was.
      case BackendEventKind::FocusOut:
        break;
      case BackendEventKind::Restored:
        if (Window* w = TopBySurface(e.Surface); w && w->Minimized) ShowWindow(w->Handle, SW_RESTORE);
        break;
      case BackendEventKind::Moved:
        if (Window* w = TopBySurface(e.Surface)) {
          // A report of the position already recorded sends nothing, so an echo of the program's
          // own move is not announced twice.
          if (w->Bounds.Left != e.Rect.Left || w->Bounds.Top != e.Rect.Top) {
            // The window manager placed it: record the place, tell the window, move nothing.
            const int32_t dx = e.Rect.Left - w->Bounds.Left, dy = e.Rect.Top - w->Bounds.Top;
            // All edges shift by the same amount, so the size stays whatever e.Rect's size is:
            // bounds (10,10,110,60) reported at (30,5) become (30,5,130,55).
            w->Bounds = {w->Bounds.Left + dx, w->Bounds.Top + dy, w->Bounds.Right + dx,
                         w->Bounds.Bottom + dy};
            WINDOWPOS pos{w->Handle,
                          nullptr,
                          w->Bounds.Left,
                          w->Bounds.Top,
                          w->Width(),
                          w->Height(),
                          SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE};
            SendPosChanged(*w, pos);
          }
        }
        break;
    }
  }
}

// A window that is gone counts as blocked, so callers need no live test of their own. A disabled
// ancestor blocks its whole subtree.
bool InputBlocked(HWND hwnd) {
  Window* w = FindWindowLive(hwnd);
  if (!w) return true;
  for (Window* cur = w; cur; cur = cur->Parent ? FindWindow(cur->Parent) : nullptr)
    if (cur->Style & WS_DISABLED) return true;
  const WndState& s = Wnd();
  if (s.ModalStack.empty()) return false;
  // Only the innermost modal window counts. It and the windows it owns, directly or through other
  // owners, take input; its own owner does not.
  return !OwnedBy(TopLevelOf(w), s.ModalStack.back());
}

// A null hwnd deactivates the current window and drops the focus. A disabled or dying window is
// refused without any message.
void ActivateTopLevel(HWND hwnd, WPARAM how) {
  WndState& s = Wnd();
  Window* w = hwnd ? FindWindowLive(hwnd) : nullptr;
  if (hwnd && (!w || (w->Style & WS_DISABLED))) return;
  const HWND old = s.Active;
  if (old == hwnd) return;
  // Set before any message goes out: DefWindowProc answers WM_ACTIVATE with SetFocus, which would
  // activate this window again if Active still held the old one.
  s.Active = hwnd;
  if (Window* o = FindWindowLive(old)) {
    (void)o;
    SendMessage(old, WM_NCACTIVATE, 0, 0);
    SendMessage(old, WM_ACTIVATE, WA_INACTIVE, static_cast<LPARAM>(hwnd.Value));
  }
  if (!hwnd) {
    if (s.Focus) SetFocus(nullptr);
    return;
  }
  // The old window's handlers may have destroyed hwnd or activated another window; that nested
  // call has sent its own messages, so this one stops.
  if (!FindWindowLive(hwnd) || s.Active != hwnd) return;
  SendMessage(hwnd, WM_NCACTIVATE, 1, 0);
  SendMessage(hwnd, WM_ACTIVATE, how, static_cast<LPARAM>(old.Value));
  if (Window* a = FindWindowLive(hwnd); a && a->Surface && Backend()) Backend()->FocusSurface(a->Surface->Id);
}

// Returns the window that had the focus on entry. Null means either that there was none or that
// hwnd was refused.
HWND SetFocus(HWND hwnd) {
  WndState& s = Wnd();
  const HWND old = s.Focus;
  if (!hwnd) {
    s.Focus = nullptr;
    if (old && FindWindowLive(old)) SendMessage(old, WM_KILLFOCUS, 0, 0);
    return old;
  }
  Window* w = FindWindowLive(hwnd);
  if (!w) return nullptr;
  for (Window* cur = w; cur; cur = cur->Parent ? FindWindow(cur->Parent) : nullptr)
    if (cur->Style & WS_DISABLED) return nullptr;
  Window* top = TopLevelOf(w);
  // The top-level is activated first, and its default WM_ACTIVATE handling may take the focus for
  // itself.
  if (top && s.Active != top->Handle) {
    ActivateTopLevel(top->Handle, WA_ACTIVE);
    if (!FindWindowLive(hwnd)) return nullptr;
  }
  if (s.Focus == hwnd) return old;
  // Read again because activation may have moved the focus. When hwnd is a child in an inactive
  // form, previous may now be that form, which then gets WM_KILLFOCUS, while the caller still gets
  // old.
  const HWND previous = s.Focus;
  s.Focus = hwnd;
  if (previous && FindWindowLive(previous))
    SendMessage(previous, WM_KILLFOCUS, static_cast<WPARAM>(hwnd.Value), 0);
  // The WM_KILLFOCUS handler may have moved the focus on; then hwnd must not be told it has it.
  if (s.Focus == hwnd && FindWindowLive(hwnd))
    SendMessage(hwnd, WM_SETFOCUS, static_cast<WPARAM>(previous.Value), 0);
  return old;
}

HWND GetFocus() {
  return Wnd().Focus;
}

HWND SetActiveWindow(HWND hwnd) {
  const HWND old = Wnd().Active;
  Window* w = FindWindowLive(hwnd);
  if (!w) return nullptr;
  // A child handle activates its top-level. The previous active window is returned even if
  // activation is refused.
  ActivateTopLevel(TopLevelOf(w)->Handle, WA_ACTIVE);
  return old;
}

HWND GetActiveWindow() {
  return Wnd().Active;
}

bool SetForegroundWindow(HWND hwnd) {
  Window* w = FindWindowLive(hwnd);
  if (!w) return false;
  BringWindowToTop(TopLevelOf(w)->Handle);
  ActivateTopLevel(TopLevelOf(w)->Handle, WA_ACTIVE);
  return true;
}

HWND SetCapture(HWND hwnd) {
  WndState& s = Wnd();
  const HWND old = s.Capture;
  // A dead handle leaves the present capture in place.
  if (!FindWindowLive(hwnd)) return old;
  s.Capture = hwnd;
  if (old && old != hwnd && FindWindowLive(old))
    SendMessage(old, WM_CAPTURECHANGED, 0, static_cast<LPARAM>(hwnd.Value));
  return old;
}

bool ReleaseCapture() {
  WndState& s = Wnd();
  const HWND old = s.Capture;
  // Cleared before the message, so a handler that calls GetCapture sees none.
  s.Capture = nullptr;
  if (old && FindWindowLive(old)) SendMessage(old, WM_CAPTURECHANGED, 0, 0);
  return true;
}

HWND GetCapture() {
  return Wnd().Capture;
}

// The result is the former disabled state, not success: true means the window was disabled before
// the call.
bool EnableWindow(HWND hwnd, bool enable) {
  Window* w = FindWindowLive(hwnd);
  if (!w) return false;
  const bool wasDisabled = (w->Style & WS_DISABLED) != 0;
  if (wasDisabled == !enable) return wasDisabled;
  WndState& s = Wnd();
  if (enable) {
    w->Style &= ~WS_DISABLED;
  } else {
    w->Style |= WS_DISABLED;
    // Neither the window nor its descendants may keep the focus once it is disabled.
    if (s.Focus && (s.Focus == hwnd || IsChild(hwnd, s.Focus))) SetFocus(nullptr);
    // A captured window that is disabled would still be chosen as target, and InputBlocked would
    // then discard every mouse event.
    if (s.Capture && (s.Capture == hwnd || IsChild(hwnd, s.Capture))) ReleaseCapture();
  }
  SendMessage(hwnd, WM_ENABLE, enable ? 1 : 0, 0);
  if (Window* again = FindWindowLive(hwnd)) InvalidateWindowTree(*again, nullptr, true, true);
  return wasDisabled;
}

bool IsWindowEnabled(HWND hwnd) {
  Window* w = FindWindowLive(hwnd);
  // Looks at the window's own bit only; a disabled parent does not show here, though InputBlocked
  // honours it.
  return w && !(w->Style & WS_DISABLED);
}

bool GetCursorPos(POINT* point) {
  if (!point) return false;
  *point = Wnd().Cursor;
  return true;
}

int16_t GetKeyState(int32_t virtualKey) {
  if (virtualKey < 0 || virtualKey >= 256) return 0;
  const WndState& s = Wnd();
  bool down = s.KeyDown[virtualKey] != 0;
  // The modifiers of the last event count too, so Shift reads as down even if its own press was
  // never recorded.
  if (virtualKey == VK_SHIFT) down = down || (s.Modifiers & kModShift);
  if (virtualKey == VK_CONTROL) down = down || (s.Modifiers & kModControl);
  if (virtualKey == VK_MENU) down = down || (s.Modifiers & kModAlt);
  // Mouse buttons come from ButtonState, since button events do not touch KeyDown.
  if (virtualKey == 0x01) down = s.ButtonState & MK_LBUTTON;
  if (virtualKey == 0x02) down = s.ButtonState & MK_RBUTTON;
  // Only the high "down" bit is reported; there is no toggle bit.
  return down ? static_cast<int16_t>(0x8000) : 0;
}

void RunModalLoop(HWND hwnd) {
  Window* w = FindWindowLive(hwnd);
  // A window runs one modal loop at a time; a nested call for the same window returns at once.
  if (!w || w->ModalDepth > 0) return;
  w->ModalDepth = 1;
  BeginModalState(hwnd);
  MSG msg;
  for (;;) {
    Window* m = FindWindowLive(hwnd);
    // Tested before each wait: the loop ends when the window is destroyed or EndModal has zeroed
    // ModalDepth.
    if (!m || m->ModalDepth == 0) break;
    if (!GetMessage(&msg)) {
      PostQuitMessage(static_cast<int32_t>(msg.wParam));  // the outer loop must see it too
      break;
    }
    TranslateMessage(&msg);
    DispatchMessage(&msg);
  }
  // A handler may have shut the window system down, and then its state must not be touched.
  if (WndStarted()) {
    EndModalState(hwnd);
    if (Window* m = FindWindow(hwnd)) m->ModalDepth = 0;
  }
}

// Only ends a loop started by RunModalLoop, which removes the modal entry itself. A window that is
// modal through BeginModalState alone has ModalDepth 0 and is left as it is.
void EndModal(HWND hwnd) {
  if (Window* w = FindWindow(hwnd); w && w->ModalDepth > 0) {
    w->ModalDepth = 0;
    if (IWndBackend* b = Backend()) b->Wake();
    // The loop checks after its next message; make sure one comes.
    PostMessage(hwnd, WM_NULL, 0, 0);
  }
}

void BeginModalState(HWND hwnd) {
  if (FindWindowLive(hwnd)) Wnd().ModalStack.push_back(hwnd);
}

void EndModalState(HWND hwnd) {
  if (!WndStarted()) return;
  auto& stack = Wnd().ModalStack;
  // The innermost entry of hwnd goes; an outer modal state of the same window stays.
  for (auto it = stack.rbegin(); it != stack.rend(); ++it) {
    if (*it == hwnd) {
      // A reverse iterator's base() lies one past its element, hence the std::next. For the stack
      // {A, B, A}, ending A erases index 2 and leaves {A, B}.
      stack.erase(std::next(it).base());
      return;
    }
  }
}

HWND GetModalWindow() {
  const WndState& s = Wnd();
  return s.ModalStack.empty() ? HWND() : s.ModalStack.back();
}

LRESULT DefWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  // FindWindow, not FindWindowLive, so messages sent during destruction still get their default
  // handling.
  Window* w = FindWindow(hwnd);
  if (!w) return 0;
  WndState& s = Wnd();
  switch (msg) {
    case WM_NCCREATE:
      return 1;
    case WM_NCCALCSIZE: {
      auto* params = reinterpret_cast<NCCALCSIZE_PARAMS*>(lParam);
      // The rectangle comes in as the window's and goes back as the client area's.
      if (params) params->rgrc[0] = DefaultClientRect(*w, params->rgrc[0]);
      return 0;
    }
    case WM_NCHITTEST:
      return DefHitTest(*w, POINT{GetXLParam(lParam), GetYLParam(lParam)});
    case WM_NCPAINT: {
      HDC dc = GetWindowDC(hwnd);
      if (dc) {
        PaintFrame(hwnd, dc);
        ReleaseDC(hwnd, dc);
      }
      return 0;
    }
    case WM_NCACTIVATE:
      // When the client area fills the whole window there is no frame to repaint.
      if (w->Client != RECT{0, 0, w->Width(), w->Height()}) {
        w->FrameNeeded = true;
      }
      return 1;
    case WM_ERASEBKGND: {
      if (!w->Background || !wParam) return 0;
      RECT r;
      GetClientRect(hwnd, &r);
      FillRect(HDC(static_cast<uint32_t>(wParam)), &r, w->Background);
      return 1;
    }
    case WM_PAINT:
      // An empty paint cycle clears the update region; without it WM_PAINT would be offered again
      // and again.
      if (!wParam) {
        PAINTSTRUCT ps;
        if (BeginPaint(hwnd, &ps))
          EndPaint(hwnd, &ps);
        else
          ValidateRect(hwnd, nullptr);
      }
      return 0;
    case WM_SETTEXT: {
      const char* text = reinterpret_cast<const char*>(lParam);
      w->Text = text ? text : "";
      if (w->Surface && Backend()) Backend()->SetSurfaceTitle(w->Surface->Id, w->Text);
      // WS_CAPTION is made of two bits, so the whole mask is compared; a window with only a border
      // must not match.
      if ((w->Style & WS_CAPTION) == WS_CAPTION) {
        w->FrameNeeded = true;
      }
      return 1;
    }
    case WM_SETICON: {
      HICON& slot = wParam == ICON_BIG ? w->BigIcon : w->SmallIcon;
      const HICON old = slot;
      slot = HICON(static_cast<uint32_t>(lParam));
      if ((w->Style & WS_CAPTION) == WS_CAPTION) w->FrameNeeded = true;
      return static_cast<LRESULT>(old.Value);
    }
    case WM_GETICON:
      return static_cast<LRESULT>((wParam == ICON_BIG ? w->BigIcon : w->SmallIcon).Value);
    case WM_GETTEXTLENGTH:
      return static_cast<LRESULT>(w->Text.size());
    case WM_GETTEXT: {
      char* buffer = reinterpret_cast<char*>(lParam);
      if (!buffer || wParam == 0) return 0;
      // wParam counts the terminator: for "Hello" and wParam 4, "Hel" and a NUL are written and 3
      // is returned.
      const size_t n = std::min<size_t>(w->Text.size(), wParam - 1);
      w->Text.copy(buffer, n);
      buffer[n] = '\0';
      return static_cast<LRESULT>(n);
    }
    case WM_CLOSE:
      DestroyWindow(hwnd);
      return 0;
    case WM_SYSCOMMAND:
      // The low four bits are not part of the command and are masked off before comparing.
      switch (wParam & 0xFFF0) {
        case SC_CLOSE:
          SendMessage(hwnd, WM_CLOSE, 0, 0);
          break;
        case SC_MINIMIZE:
          ShowWindow(hwnd, SW_MINIMIZE);
          break;
        case SC_MAXIMIZE:
          ShowWindow(hwnd, SW_SHOWMAXIMIZED);
          break;
        case SC_RESTORE:
          ShowWindow(hwnd, SW_RESTORE);
          break;
        default:
          break;
      }
      return 0;
    case WM_WINDOWPOSCHANGED: {
      const auto* pos = reinterpret_cast<const WINDOWPOS*>(lParam);
      if (!pos) return 0;
      // WM_SIZE and WM_MOVE are derived here, so a window that handles WM_WINDOWPOSCHANGED without
      // passing it on gets neither from this code.
      if (!(pos->flags & SWP_NOSIZE))
        SendMessage(hwnd, WM_SIZE,
                    w->Minimized               ? SIZE_MINIMIZED
                    : (w->Style & WS_MAXIMIZE) ? SIZE_MAXIMIZED
                                               : SIZE_RESTORED,
                    MakeLParam(w->Client.Right - w->Client.Left, w->Client.Bottom - w->Client.Top));
      if (!(pos->flags & SWP_NOMOVE)) {
        // The WM_SIZE handler may have moved or destroyed the window, so its record is looked up
        // afresh.
        if (Window* again = FindWindowLive(hwnd))
          SendMessage(
              hwnd, WM_MOVE, 0,
              MakeLParam(again->Bounds.Left + again->Client.Left, again->Bounds.Top + again->Client.Top));
      }
      return 0;
    }
    case WM_ACTIVATE:
      // Focus already inside the window stays there, so activating a form does not take it away
      // from its child.
      if (LoWord(wParam) != WA_INACTIVE && !(s.Focus && (s.Focus == hwnd || IsChild(hwnd, s.Focus))) &&
          !(w->Style & WS_DISABLED))
        SetFocus(hwnd);
      return 0;
    case WM_SYSKEYDOWN:
      // Alt+F4 closes the form that holds the focus, as on any desktop.
      if (wParam == VK_F1 + 3) {
        Window* top = TopLevelOf(w);
        if (top) SendMessage(top->Handle, WM_SYSCOMMAND, SC_CLOSE, 0);
      }
      return 0;
    case WM_MOUSEACTIVATE:
      return MA_ACTIVATE;
    case WM_MOUSEWHEEL:
      // Climbs one parent at a time until some window handles the wheel or the top-level is
      // reached.
      if (w->Parent) return SendMessage(w->Parent, msg, wParam, lParam);
      return 0;
    case WM_NCLBUTTONDOWN:
      switch (static_cast<LRESULT>(wParam)) {
        case HTCAPTION:
        case HTLEFT:
        case HTRIGHT:
        case HTTOP:
        case HTTOPLEFT:
        case HTTOPRIGHT:
        case HTBOTTOM:
        case HTBOTTOMLEFT:
        case HTBOTTOMRIGHT:
          // Only arms the drag; MouseEvent moves or sizes the window as further events come. Child
          // windows are not dragged.
          if (w->IsTopLevel()) {
            s.DragWindow = hwnd;
            s.DragHit = static_cast<LRESULT>(wParam);
            s.DragStart = {GetXLParam(lParam), GetYLParam(lParam)};
            s.DragStartBounds = w->Bounds;
          }
          return 0;
        case HTHSCROLL:
        case HTVSCROLL:
          ScrollBarMouse(hwnd, WM_LBUTTONDOWN, POINT{GetXLParam(lParam), GetYLParam(lParam)});
          return 0;
        default:
          return 0;
      }
    case WM_NCLBUTTONUP:
      // Caption buttons act on release, as a user expects.
      if (static_cast<LRESULT>(wParam) == HTCLOSE)
        SendMessage(hwnd, WM_SYSCOMMAND, SC_CLOSE, lParam);
      else if (static_cast<LRESULT>(wParam) == HTMINBUTTON)
        SendMessage(hwnd, WM_SYSCOMMAND, SC_MINIMIZE, lParam);
      else if (static_cast<LRESULT>(wParam) == HTMAXBUTTON && (w->Style & WS_MAXIMIZEBOX))
        SendMessage(hwnd, WM_SYSCOMMAND, (w->Style & WS_MAXIMIZE) ? SC_RESTORE : SC_MAXIMIZE, lParam);
      return 0;
    default:
      return 0;
  }
}

}  // namespace nyx
