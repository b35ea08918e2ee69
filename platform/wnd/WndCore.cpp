// Window records: start-up and shut-down, classes, creation and destruction, window procedures
// and subclassing, window longs and text, and the tree queries.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <stdexcept>

#include "platform/wnd/WndInternal.h"

namespace nyx {

namespace {

// Keeps the table of window records behind the handles and runs each window's life from creation
// to destruction. The shared state exists only between InitializeWnd and FinalizeWnd. FindWindow
// finds any record, including one being destroyed, while FindWindowLive leaves those out. Messages
// go through CallProc straight into the window's procedure, which may change or destroy windows,
// so record pointers are looked up again after calls that can send messages. Sibling and top-level
// lists run from topmost to bottommost.
WndState* gState = nullptr;

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// Uses FindWindow rather than FindWindowLive, because WM_DESTROY and WM_NCDESTROY must still reach
// windows already marked as Destroying. A window without a procedure falls back to DefWindowProc.
LRESULT CallProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  Window* w = FindWindow(hwnd);
  if (!w) return 0;
  // Hold the procedure: it may replace itself (or destroy the window) while it runs.
  std::shared_ptr<const WndProc> proc = w->Proc;
  if (!proc || !*proc) return DefWindowProc(hwnd, msg, wParam, lParam);
  return (*proc)(hwnd, msg, wParam, lParam);
}

// Lists a tree with each window after its descendants: if A holds B and C, and B holds D, the
// result is D, B, C, A. DestroyWindow relies on this order to tell children before parents.
void CollectPostOrder(HWND hwnd, std::vector<HWND>& out) {
  Window* w = FindWindow(hwnd);
  if (!w) return;
  for (HWND child : w->Children) CollectPostOrder(child, out);
  out.push_back(hwnd);
}

}  // namespace

// Throws before start-up, unlike FindWindow, which answers null; functions that begin with a
// handle lookup therefore stay usable when no system is running.
WndState& Wnd() {
  if (!gState) throw std::logic_error("The window system is not initialised");
  return *gState;
}

bool WndStarted() {
  return gState != nullptr;
}

IWndBackend* Backend() {
  return gState ? gState->Backend.get() : nullptr;
}
IWndBackend* WndBackend() {
  return Backend();
}

int64_t WndNowNs() {
  return gState && gState->Backend ? gState->Backend->NowNanoseconds() : 0;
}

Window* FindWindow(HWND hwnd) {
  if (!gState || !hwnd) return nullptr;
  auto it = gState->Windows.find(hwnd.Value);
  return it == gState->Windows.end() ? nullptr : it->second.get();
}

Window* FindWindowLive(HWND hwnd) {
  Window* w = FindWindow(hwnd);
  return w && !w->Destroying ? w : nullptr;
}

void InitializeWnd(std::unique_ptr<IWndBackend> backend) {
  // Starting again first ends the running system, destroying its windows through their procedures,
  // so two states never overlap.
  if (gState) FinalizeWnd();
  if (!backend) throw std::invalid_argument("InitializeWnd needs a backend");
  gState = new WndState();
  gState->Backend = std::move(backend);
  SetGdiScreenSize(gState->Backend->ScreenWidth(), gState->Backend->ScreenHeight());
  RegisterWndEntries();
}

void FinalizeWnd() {
  if (!gState) return;
  // Destroy the top-level windows as a program's end would, so procedures see WM_DESTROY.
  while (!gState->TopLevels.empty()) {
    const HWND top = gState->TopLevels.front();
    // DestroyWindow returns false for a window that is already being destroyed or has no record.
    // Dropping the handle here by hand keeps the loop from meeting the same front entry forever.
    if (!DestroyWindow(top)) std::erase(gState->TopLevels, top);
  }
  for (auto& [value, hwnd] : gState->WindowDcs) DeleteDC(HDC(value));
  delete gState;
  gState = nullptr;
}

// Class names are matched without regard to ASCII case, since the key is lower-cased here and
// again at lookup. Registering a name twice replaces the earlier entry; existing windows keep what
// they copied from it at creation.
bool RegisterClass(const WNDCLASS& wndClass) {
  if (wndClass.lpszClassName.empty()) return false;
  Wnd().Classes[Lower(wndClass.lpszClassName)] = wndClass;
  return true;
}

HWND CreateWindowEx(uint32_t exStyle, const std::string& className, const std::string& windowName,
                    uint32_t style, int32_t x, int32_t y, int32_t width, int32_t height, HWND parent,
                    uintptr_t idOrMenu, void* param) {
  WndState& s = Wnd();
  Window* parentWindow = parent ? FindWindowLive(parent) : nullptr;
  // A child needs a live parent, and a parent handle that is given must be live even for a
  // top-level window. Both checks come before anything is recorded, so a refusal leaves nothing to
  // undo.
  if (parent && !parentWindow) return nullptr;
  if ((style & WS_CHILD) && !parentWindow) return nullptr;

  auto record = std::make_unique<Window>();
  Window& w = *record;
  w.Handle = HWND(s.NextHandle++);
  w.ClassName = className;
  // An unknown class is not an error: the window is still created, with no procedure of its own,
  // and is served by DefWindowProc.
  if (auto it = s.Classes.find(Lower(className)); it != s.Classes.end()) {
    w.ClassStyle = it->second.style;
    w.Background = it->second.hbrBackground;
    if (it->second.lpfnWndProc) w.Proc = std::make_shared<const WndProc>(it->second.lpfnWndProc);
  }
  // Visibility is held back until the end, where ShowWindow turns it on, so the window is not
  // marked as shown while its creation messages run.
  w.Style = style & ~WS_VISIBLE;
  w.ExStyle = exStyle;
  w.Text = windowName;
  w.Id = idOrMenu;
  // Negative sizes become zero, so Bounds is never inverted here: x = 10 with width = -5 gives
  // Left = Right = 10.
  width = std::max(width, 0);
  height = std::max(height, 0);
  w.Bounds = {x, y, x + width, y + height};
  const HWND hwnd = w.Handle;
  if (style & WS_CHILD) {
    w.Parent = parent;
    parentWindow->Children.insert(parentWindow->Children.begin(), hwnd);
  } else {
    // A parent given without WS_CHILD becomes an owner, and ownership is recorded against the
    // top-level window above it, even when the caller named a nested child.
    if (parentWindow) w.Owner = TopLevelOf(parentWindow)->Handle;
    // New windows open on top of their group: topmost ones above everything else.
    auto pos = s.TopLevels.begin();
    // With topmost T1 and T2 above A, a new ordinary window B gives T1, T2, B, A, while a new
    // topmost window goes in front of T1.
    if (!(exStyle & WS_EX_TOPMOST))
      while (pos != s.TopLevels.end() && (FindWindow(*pos)->ExStyle & WS_EX_TOPMOST)) ++pos;
    s.TopLevels.insert(pos, hwnd);
  }
  // The record must be in the table before any message is sent, because CallProc finds the
  // procedure through the handle.
  s.Windows.emplace(hwnd.Value, std::move(record));
  Window* created = FindWindow(hwnd);
  RecalcClient(*created);
  created = FindWindowLive(hwnd);  // the procedure may have ended it already
  if (!created) return nullptr;
  if (created->IsTopLevel()) CreateSurfaceFor(*created);

  // This structure lives on the stack and is passed by address, so a procedure may read it only
  // while handling WM_NCCREATE or WM_CREATE.
  CREATESTRUCT cs;
  cs.lpCreateParams = param;
  cs.hwndParent = parent;
  cs.x = x;
  cs.y = y;
  cs.cx = width;
  cs.cy = height;
  cs.style = style;
  cs.lpszName = windowName;
  cs.lpszClass = className;
  cs.dwExStyle = exStyle;
  const LPARAM csParam = reinterpret_cast<LPARAM>(&cs);
  // A zero answer to WM_NCCREATE refuses the window. The procedure may also have destroyed it
  // itself, in which case DestroyWindow finds no live record and does nothing.
  if (!SendMessage(hwnd, WM_NCCREATE, 0, csParam) || !FindWindowLive(hwnd)) {
    DestroyWindow(hwnd);
    return nullptr;
  }
  // The client area is worked out again because the procedure may have changed the window's styles
  // during WM_NCCREATE.
  if (Window* again = FindWindowLive(hwnd)) RecalcClient(*again);
  if (SendMessage(hwnd, WM_CREATE, 0, csParam) == -1 || !FindWindowLive(hwnd)) {
    DestroyWindow(hwnd);
    return nullptr;
  }
  Window* done = FindWindowLive(hwnd);
  if (!done) return nullptr;
  // Height goes in the high word and width in the low one: a client area of 300 by 200 is sent as
  // (200 << 16) | 300 = 13107500.
  SendMessage(hwnd, WM_SIZE, SIZE_RESTORED,
              static_cast<LPARAM>(((done->Client.Bottom - done->Client.Top) << 16) |
                                  ((done->Client.Right - done->Client.Left) & 0xFFFF)));
  if ((done = FindWindowLive(hwnd)) != nullptr) {
    const int32_t cx = done->Bounds.Left + done->Client.Left;
    const int32_t cy = done->Bounds.Top + done->Client.Top;
    // The mask keeps a negative x from spreading its sign bits over y: -5 is sent as 0xFFFB in the
    // low word.
    SendMessage(hwnd, WM_MOVE, 0, static_cast<LPARAM>((cy << 16) | (cx & 0xFFFF)));
  }
  if ((style & WS_VISIBLE) && FindWindowLive(hwnd)) ShowWindow(hwnd, SW_SHOW);
  return FindWindowLive(hwnd) ? hwnd : nullptr;
}

bool DestroyWindow(HWND hwnd) {
  Window* w = FindWindowLive(hwnd);
  if (!w) return false;
  WndState& s = Wnd();
  if (w->IsVisibleFlag())
    SetWindowPos(hwnd, nullptr, 0, 0, 0, 0,
                 SWP_HIDEWINDOW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  // Hiding sends messages, so the procedure may have finished the destruction meanwhile; that
  // counts as success.
  w = FindWindowLive(hwnd);
  if (!w) return true;

  // Owned top-level windows go first, as their owner's end takes them along.
  if (w->IsTopLevel()) {
    // The owned windows are gathered first, because each nested DestroyWindow changes TopLevels
    // and would upset a loop running over it.
    std::vector<HWND> owned;
    for (HWND top : s.TopLevels)
      if (Window* o = FindWindow(top); o && o->Owner == hwnd) owned.push_back(top);
    for (HWND o : owned) DestroyWindow(o);
    w = FindWindowLive(hwnd);
    if (!w) return true;
  }

  std::vector<HWND> order;
  CollectPostOrder(hwnd, order);
  // The whole tree is marked before any procedure hears of it. From here a nested DestroyWindow on
  // these windows returns false, and CreateWindowEx and SetParent refuse them as parents, so the
  // collected order stays complete while the messages run.
  for (HWND h : order) FindWindow(h)->Destroying = true;
  auto inTree = [&](HWND h) { return h && std::find(order.begin(), order.end(), h) != order.end(); };
  if (inTree(s.Capture)) s.Capture = nullptr;
  if (inTree(s.Focus)) s.Focus = nullptr;
  if (inTree(s.DragWindow)) s.DragWindow = nullptr;
  if (inTree(s.ScrollWindow)) s.ScrollWindow = nullptr;
  std::erase_if(s.ModalStack, inTree);
  // Remembered now but acted on at the end, when the dying windows have left TopLevels and cannot
  // be chosen as the next active one.
  const bool wasActive = inTree(s.Active);
  if (wasActive) s.Active = nullptr;

  // Children hear of their end before their parent, so a parent can still be asked about
  // its state while its children tidy up.
  for (HWND h : order) CallProc(h, WM_DESTROY, 0, 0);
  for (HWND h : order) CallProc(h, WM_NCDESTROY, 0, 0);

  // Resources are released only after the last message, so procedures can still use their DCs and
  // surface in WM_NCDESTROY.
  for (HWND h : order) {
    Window* d = FindWindow(h);
    if (!d) continue;
    ReleaseWindowDcs(h);
    RemoveWindowTimersAndMessages(h);
    if (d->ShapeHandle) DeleteObject(d->ShapeHandle);
    if (d->Surface) DestroySurfaceFor(*d);
  }
  // Only the root has to be unlinked from a list that survives; the lists holding its descendants
  // disappear with their records.
  Window* root = FindWindow(hwnd);
  if (root->Parent) {
    if (Window* p = FindWindow(root->Parent)) std::erase(p->Children, hwnd);
  } else {
    std::erase(s.TopLevels, hwnd);
  }
  for (HWND h : order) s.Windows.erase(h.Value);

  if (wasActive) {
    // The next visible top-level window takes over, as when a form closes.
    for (HWND top : s.TopLevels) {
      Window* t = FindWindowLive(top);
      if (t && t->IsVisibleFlag() && !(t->Style & WS_DISABLED) && !(t->ExStyle & WS_EX_NOACTIVATE)) {
        ActivateTopLevel(top, WA_ACTIVE);
        break;
      }
    }
  }
  RestackBackend();
  return true;
}

// Already false while a window handles WM_DESTROY, although messages and most queries still reach
// it.
bool IsWindow(HWND hwnd) {
  return FindWindowLive(hwnd) != nullptr;
}

std::string GetClassName(HWND hwnd) {
  Window* w = FindWindow(hwnd);
  return w ? w->ClassName : std::string();
}

HWND GetParent(HWND hwnd) {
  Window* w = FindWindow(hwnd);
  if (!w) return nullptr;
  return w->Parent ? w->Parent : w->Owner;
}

HWND GetAncestorTop(HWND hwnd) {
  Window* w = FindWindow(hwnd);
  return w ? TopLevelOf(w)->Handle : HWND();
}

// Climbs parent links at any depth. A window is not its own child, and owner links are not
// followed.
bool IsChild(HWND parent, HWND hwnd) {
  Window* w = FindWindow(hwnd);
  while (w && w->Parent) {
    if (w->Parent == parent) return true;
    w = FindWindow(w->Parent);
  }
  return false;
}

HWND GetWindowChild(HWND hwnd, size_t topFirstIndex) {
  Window* w = FindWindow(hwnd);
  if (!w || topFirstIndex >= w->Children.size()) return nullptr;
  return w->Children[topFirstIndex];
}

size_t GetChildCount(HWND hwnd) {
  Window* w = FindWindow(hwnd);
  return w ? w->Children.size() : 0;
}

HWND GetTopWindowAt(size_t topFirstIndex) {
  WndState& s = Wnd();
  return topFirstIndex < s.TopLevels.size() ? s.TopLevels[topFirstIndex] : HWND();
}

size_t GetTopWindowCount() {
  return Wnd().TopLevels.size();
}

HWND GetWindow(HWND hwnd, UINT relation) {
  Window* w = FindWindow(hwnd);
  if (!w) return nullptr;
  if (relation == GW_OWNER) return w->Owner;
  if (relation == GW_CHILD) return w->Children.empty() ? HWND() : w->Children.front();
  // Siblings are the parent's children, or all top-level windows when there is no parent. As lists
  // start at the top, GW_HWNDNEXT moves down and GW_HWNDPREV moves up.
  const std::vector<HWND>* list = &Wnd().TopLevels;
  if (w->Parent) {
    Window* p = FindWindow(w->Parent);
    if (!p) return nullptr;
    list = &p->Children;
  }
  if (list->empty()) return nullptr;
  auto it = std::find(list->begin(), list->end(), hwnd);
  switch (relation) {
    case GW_HWNDFIRST:
      return list->front();
    case GW_HWNDLAST:
      return list->back();
    case GW_HWNDNEXT:
      return it == list->end() || it + 1 == list->end() ? HWND() : *(it + 1);
    case GW_HWNDPREV:
      return it == list->begin() || it == list->end() ? HWND() : *(it - 1);
    default:
      return nullptr;
  }
}

HWND SetParent(HWND hwnd, HWND newParent) {
  Window* w = FindWindowLive(hwnd);
  Window* p = newParent ? FindWindowLive(newParent) : nullptr;
  if (!w || (newParent && !p) || !w->Parent || !p) return nullptr;  // only children move between parents
  // Moving a window under itself or one of its descendants would make a loop, and walks such as
  // IsChild would never end.
  if (newParent == hwnd || IsChild(hwnd, newParent)) return nullptr;
  const HWND old = w->Parent;
  const bool shown = w->IsVisibleFlag();
  // The window is hidden while it changes lists and shown again without activation. Hiding can run
  // procedures, so both records are looked up afresh before they are linked.
  if (shown) ShowWindow(hwnd, SW_HIDE);
  if (Window* o = FindWindow(old)) std::erase(o->Children, hwnd);
  w = FindWindow(hwnd);
  p = FindWindow(newParent);
  if (!w || !p) return nullptr;
  w->Parent = newParent;
  p->Children.insert(p->Children.begin(), hwnd);
  if (shown) ShowWindow(hwnd, SW_SHOWNA);
  return old;
}

WndProc GetWindowProc(HWND hwnd) {
  Window* w = FindWindow(hwnd);
  if (!w || !w->Proc) return WndProc(DefWindowProc);
  return *w->Proc;
}

// Returns the former procedure so that a subclass can pass messages on through CallWindowProc; an
// empty one restores the default. A new shared object is installed instead of altering the old, so
// a call in progress keeps running the procedure it holds.
WndProc SetWindowProc(HWND hwnd, WndProc proc) {
  Window* w = FindWindowLive(hwnd);
  if (!w) return {};
  WndProc previous = w->Proc ? *w->Proc : WndProc(DefWindowProc);
  w->Proc = proc ? std::make_shared<const WndProc>(std::move(proc)) : nullptr;
  return previous;
}

LRESULT CallWindowProc(const WndProc& proc, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (!proc) return DefWindowProc(hwnd, msg, wParam, lParam);
  return proc(hwnd, msg, wParam, lParam);
}

// Runs the procedure at once and returns its result. An unknown handle gives 0, the same as a
// procedure that answers 0.
LRESULT SendMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (!FindWindow(hwnd)) return 0;
  return CallProc(hwnd, msg, wParam, lParam);
}

intptr_t GetWindowLong(HWND hwnd, int32_t index) {
  Window* w = FindWindow(hwnd);
  if (!w) return 0;
  switch (index) {
    case GWL_STYLE:
      return static_cast<intptr_t>(w->Style);
    case GWL_EXSTYLE:
      return static_cast<intptr_t>(w->ExStyle);
    case GWL_ID:
      return static_cast<intptr_t>(w->Id);
    case GWLP_USERDATA:
      return w->UserData;
    default:
      return 0;
  }
}

// Returns the previous value, so 0 can mean a former zero as well as a dead window or an
// unsupported index.
intptr_t SetWindowLong(HWND hwnd, int32_t index, intptr_t value) {
  Window* w = FindWindowLive(hwnd);
  if (!w) return 0;
  intptr_t old = 0;
  switch (index) {
    case GWL_STYLE:
      old = static_cast<intptr_t>(w->Style);
      // Visibility changes only through ShowWindow/SetWindowPos, which send the messages.
      w->Style = (static_cast<uint32_t>(value) & ~WS_VISIBLE) | (w->Style & WS_VISIBLE);
      break;
    case GWL_EXSTYLE: {
      old = static_cast<intptr_t>(w->ExStyle);
      w->ExStyle = static_cast<uint32_t>(value);
      break;
    }
    case GWL_ID:
      old = static_cast<intptr_t>(w->Id);
      w->Id = static_cast<uintptr_t>(value);
      return old;
    case GWLP_USERDATA:
      old = w->UserData;
      w->UserData = value;
      return old;
    default:
      return 0;
  }
  // Frames follow the styles at the next SWP_FRAMECHANGED, as on the desktop.
  return old;
}

// The text goes through WM_SETTEXT so that the procedure can react or refuse. The pointer is good
// only during the call, so a handler must copy the string.
bool SetWindowText(HWND hwnd, const std::string& utf8) {
  if (!FindWindowLive(hwnd)) return false;
  return SendMessage(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(utf8.c_str())) != 0;
}

std::string GetWindowText(HWND hwnd) {
  Window* w = FindWindow(hwnd);
  if (!w) return {};
  const LRESULT length = SendMessage(hwnd, WM_GETTEXTLENGTH, 0, 0);
  if (length <= 0) return {};
  // One extra byte leaves room for the terminator: length 5 gives a buffer of 6. The reported
  // count is then clamped to 0..5, so a wrong answer from a procedure cannot stretch the result.
  std::string text(static_cast<size_t>(length) + 1, '\0');
  const LRESULT copied = SendMessage(hwnd, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()));
  text.resize(static_cast<size_t>(std::clamp<LRESULT>(copied, 0, length)));
  return text;
}

}  // namespace nyx
