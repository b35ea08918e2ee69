// Window geometry: coordinates, client areas, visible regions, SetWindowPos with its
// WM_WINDOWPOSCHANGING/CHANGED pair, ShowWindow, z-order with topmost windows, window regions.
#include <algorithm>

#include "platform/wnd/WndInternal.h"

namespace nyx {

namespace {

RECT Moved(RECT r, int32_t dx, int32_t dy) {
  return {r.Left + dx, r.Top + dy, r.Right + dx, r.Bottom + dy};
}

// The result is in outer-window coordinates. A shape larger than the window is cut to the window's
// rectangle, so it never covers more than the bounds.
Region ShapeOrRect(const Window& w) {
  Region r(RECT{0, 0, w.Width(), w.Height()});
  if (w.Shape) r = Region::Combine(r, *w.Shape, RGN_AND);
  return r;
}

bool IsTopmost(HWND h) {
  Window* w = FindWindow(h);
  return w && (w->ExStyle & WS_EX_TOPMOST);
}

// Places hwnd in its sibling list as insertAfter asks. Answers whether the order changed.
bool Reorder(Window& w, HWND insertAfter) {
  WndState& s = Wnd();
  // Children are ordered within their parent and top-level windows in the global list. A window
  // with a parent needs that parent to be still registered here.
  std::vector<HWND>& list = w.Parent ? FindWindow(w.Parent)->Children : s.TopLevels;
  const std::vector<HWND> before = list;
  std::erase(list, w.Handle);
  const bool topLevel = w.IsTopLevel();
  // The style must change before groupStart and the partition below run, since both read it to
  // tell the two groups apart.
  if (topLevel && insertAfter == HWND_TOPMOST) w.ExStyle |= WS_EX_TOPMOST;
  if (topLevel && insertAfter == HWND_NOTOPMOST) w.ExStyle &= ~WS_EX_TOPMOST;
  // Finds the frontmost place the window may take: the start of the list for a child or topmost
  // window, otherwise just behind the leading topmost ones.
  auto groupStart = [&]() {
    auto it = list.begin();
    if (topLevel && !(w.ExStyle & WS_EX_TOPMOST))
      while (it != list.end() && IsTopmost(*it)) ++it;
    return it;
  };
  if (insertAfter == HWND_BOTTOM) {
    list.push_back(w.Handle);
  } else if (insertAfter == HWND_TOP || insertAfter == HWND_TOPMOST || insertAfter == HWND_NOTOPMOST) {
    list.insert(groupStart(), w.Handle);
  } else {
    // The window goes directly behind the named sibling: with A, B, C in the list, placing C after
    // A gives A, C, B. A handle that is not in the list puts the window at the front of its group.
    auto it = std::find(list.begin(), list.end(), insertAfter);
    if (it == list.end())
      list.insert(groupStart(), w.Handle);
    else
      list.insert(it + 1, w.Handle);
  }
  // Topmost top-level windows always stay above the others, and owned windows (dialogs,
  // drop-downs) above their owner within their group.
  if (topLevel) {
    // Corrects an insertion behind a window of the other group. Being stable, it keeps the order
    // inside each group: a, T, b, U with T and U topmost becomes T, U, a, b.
    std::stable_partition(list.begin(), list.end(), IsTopmost);
    // Each pass lifts at most one owned window to just in front of its owner, then starts over
    // because the indexes have shifted. O, X, D with D owned by O becomes D, O, X. The pass limit
    // ends the loop even if the ownership links form a ring.
    for (size_t pass = 0; pass < list.size(); ++pass) {
      bool moved = false;
      for (size_t i = 0; i < list.size() && !moved; ++i) {
        Window* owned = FindWindow(list[i]);
        if (!owned || !owned->Owner) continue;
        auto owner = std::find(list.begin(), list.end(), owned->Owner);
        // An owner further back in the list means the owned window is already above it.
        if (owner == list.end() || size_t(owner - list.begin()) > i) continue;
        // Lifting a window across the groups would undo the partition.
        if (IsTopmost(list[i]) != IsTopmost(*owner)) continue;
        const HWND h = list[i];
        list.erase(list.begin() + i);
        // The owner is searched for again because the erase invalidated the earlier iterator.
        list.insert(std::find(list.begin(), list.end(), FindWindow(h)->Owner), h);
        moved = true;
      }
      if (!moved) break;
    }
  }
  return list != before;
}

// parentRect is in the parent's client coordinates, as child bounds are, and is shifted to the
// outer coordinates that InvalidateWindowTree expects. For a top-level window there is no parent
// and nothing happens.
void InvalidateParentArea(Window& w, const RECT& parentRect) {
  Window* p = FindWindow(w.Parent);
  if (!p) return;
  const Region area(Moved(parentRect, p->Client.Left, p->Client.Top));
  InvalidateWindowTree(*p, &area, true, false);
}

}  // namespace

// Answers null when a parent on the way up cannot be found, so callers have to check.
Window* TopLevelOf(Window* w) {
  while (w && w->Parent) w = FindWindow(w->Parent);
  return w;
}

// Climbs the parents by turns with ClientOriginOnScreen. A top-level window at (100, 100) with its
// client area at (4, 24) puts a child with bounds at (10, 10) at (114, 134).
POINT WindowOriginOnScreen(const Window& w) {
  if (!w.Parent) return {w.Bounds.Left, w.Bounds.Top};
  const Window* p = FindWindow(w.Parent);
  const POINT c = p ? ClientOriginOnScreen(*p) : POINT{};
  return {c.X + w.Bounds.Left, c.Y + w.Bounds.Top};
}

POINT ClientOriginOnScreen(const Window& w) {
  const POINT o = WindowOriginOnScreen(w);
  return {o.X + w.Client.Left, o.Y + w.Client.Top};
}

// The same climb as WindowOriginOnScreen, but measured from the corner of the top-level window,
// which is the corner of the back buffer. Moving the top-level window therefore does not change
// the result.
POINT OffsetInTopLevel(const Window& w) {
  if (!w.Parent) return {0, 0};
  const Window* p = FindWindow(w.Parent);
  if (!p) return {0, 0};
  const POINT po = OffsetInTopLevel(*p);
  return {po.X + p->Client.Left + w.Bounds.Left, po.Y + p->Client.Top + w.Bounds.Top};
}

// Every window up to the top must be flagged visible and not be under destruction. Minimized
// counts only at the top, and a broken parent chain means not shown.
bool IsShownOnScreen(const Window& w) {
  const Window* cur = &w;
  while (cur) {
    if (!cur->IsVisibleFlag() || cur->Destroying) return false;
    if (!cur->Parent) return !cur->Minimized;
    cur = FindWindow(cur->Parent);
  }
  return false;
}

// Works in top-level coordinates, so that regions from different levels can be combined, and
// answers in w's own outer coordinates. Other top-level windows are not subtracted, since each has
// its own buffer.
Region VisibleRegion(const Window& w, bool clipChildren) {
  const POINT o = OffsetInTopLevel(w);
  Region r = ShapeOrRect(w);
  r.Offset(o.X, o.Y);
  const Window* cur = &w;
  // Each step up cuts the region to the parent's client area and shape, then removes the siblings
  // in front of the current branch. Stopping at an empty region saves the rest of the climb.
  while (cur->Parent && !r.IsEmpty()) {
    const Window* p = FindWindow(cur->Parent);
    if (!p) break;
    const POINT po = OffsetInTopLevel(*p);
    r = r.Intersected(Moved(p->Client, po.X, po.Y));
    if (p->Shape) {
      Region shape = *p->Shape;
      shape.Offset(po.X, po.Y);
      r = Region::Combine(r, shape, RGN_AND);
    }
    // Siblings above cover this branch.
    for (HWND sib : p->Children) {
      // Children are listed front to back, so those from here on lie behind and cover nothing.
      if (sib == cur->Handle) break;
      const Window* s = FindWindow(sib);
      if (!s || !s->IsVisibleFlag()) continue;
      Region cover = ShapeOrRect(*s);
      cover.Offset(po.X + p->Client.Left + s->Bounds.Left, po.Y + p->Client.Top + s->Bounds.Top);
      r = Region::Combine(r, cover, RGN_DIFF);
    }
    cur = p;
  }
  if (clipChildren) {
    // Children show only inside the client area, so they never take the frame or the scroll
    // bars away from this window, however far they reach.
    const RECT client = Moved(w.Client, o.X, o.Y);
    for (HWND child : w.Children) {
      const Window* c = FindWindow(child);
      if (!c || !c->IsVisibleFlag()) continue;
      Region cover = ShapeOrRect(*c);
      cover.Offset(o.X + w.Client.Left + c->Bounds.Left, o.Y + w.Client.Top + c->Bounds.Top);
      r = Region::Combine(r, cover.Intersected(client), RGN_DIFF);
    }
  }
  r.Offset(-o.X, -o.Y);
  return r;
}

// Asks the window procedure for the client area and stores it relative to the window's outer
// corner. The handler may destroy the window, so callers must look it up again afterwards.
void RecalcClient(Window& w) {
  NCCALCSIZE_PARAMS params;
  params.rgrc[0] = w.Bounds;
  params.rgrc[1] = w.Bounds;
  // The third rectangle is the earlier client area, given like the others in the coordinates of
  // Bounds.
  params.rgrc[2] = Moved(w.Client, w.Bounds.Left, w.Bounds.Top);
  const HWND hwnd = w.Handle;
  SendMessage(hwnd, WM_NCCALCSIZE, 1, reinterpret_cast<LPARAM>(&params));
  Window* again = FindWindow(hwnd);
  if (!again) return;
  // With bounds {100, 100, 300, 200}, a handler's answer of {104, 124, 296, 196} becomes {4, 24,
  // 196, 96}.
  RECT c = Moved(params.rgrc[0], -again->Bounds.Left, -again->Bounds.Top);
  // A client area never reaches outside its window nor turns inside out.
  c.Left = std::clamp(c.Left, 0, again->Width());
  c.Top = std::clamp(c.Top, 0, again->Height());
  // Right is held against the Left clamped above, so the order matters: with Left settled first,
  // the lower limit cannot exceed the upper one.
  c.Right = std::clamp(c.Right, c.Left, again->Width());
  c.Bottom = std::clamp(c.Bottom, c.Top, again->Height());
  again->Client = c;
}

void SendPosChanged(Window& w, const WINDOWPOS& pos) {
  // Handlers get a copy, so what they write does not reach the caller's record.
  WINDOWPOS copy = pos;
  SendMessage(w.Handle, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&copy));
}

// Settles the request with the WM_WINDOWPOSCHANGING handler, applies geometry, z-order and
// visibility, then repaints, and moves activation and focus last. Messages sent on the way may
// destroy the window, so w is looked up again before it is used after them.
bool SetWindowPos(HWND hwnd, HWND insertAfter, int32_t x, int32_t y, int32_t cx, int32_t cy, UINT flags) {
  Window* w = FindWindowLive(hwnd);
  if (!w) return false;
  WINDOWPOS pos{hwnd, insertAfter, x, y, std::max(cx, 0), std::max(cy, 0), flags};
  // Flags that change nothing are dropped before anyone sees them, so a handler watching for
  // SWP_SHOWWINDOW learns of real showings only.
  if (w->IsVisibleFlag())
    pos.flags &= ~SWP_SHOWWINDOW;
  else
    pos.flags &= ~SWP_HIDEWINDOW;
  // Ignored coordinates are replaced by the current ones, so the handler sees real values and the
  // comparisons below hold.
  if (pos.flags & SWP_NOMOVE) {
    pos.x = w->Bounds.Left;
    pos.y = w->Bounds.Top;
  }
  if (pos.flags & SWP_NOSIZE) {
    pos.cx = w->Width();
    pos.cy = w->Height();
  }
  // A request for the present position or size counts as no change, which spares the client
  // recalculation and the repaint.
  if (pos.x == w->Bounds.Left && pos.y == w->Bounds.Top) pos.flags |= SWP_NOMOVE;
  if (pos.cx == w->Width() && pos.cy == w->Height()) pos.flags |= SWP_NOSIZE;
  if (!(pos.flags & SWP_NOSENDCHANGING)) {
    SendMessage(hwnd, WM_WINDOWPOSCHANGING, 0, reinterpret_cast<LPARAM>(&pos));
    w = FindWindowLive(hwnd);
    if (!w) return false;
    // The handler may edit the record but cannot redirect it to another window.
    pos.hwnd = hwnd;
    pos.cx = std::max(pos.cx, 0);
    pos.cy = std::max(pos.cy, 0);
    if (!(pos.flags & SWP_NOMOVE) && pos.x == w->Bounds.Left && pos.y == w->Bounds.Top)
      pos.flags |= SWP_NOMOVE;
    if (!(pos.flags & SWP_NOSIZE) && pos.cx == w->Width() && pos.cy == w->Height()) pos.flags |= SWP_NOSIZE;
  }

  // Taken after the handler ran and before anything changes here, so it can be compared with
  // nowShown below.
  const bool wasShown = IsShownOnScreen(*w);
  const RECT oldBounds = w->Bounds;
  const bool moved = !(pos.flags & SWP_NOMOVE);
  const bool sized = !(pos.flags & SWP_NOSIZE);
  if (moved) {
    // The far edges move first because they need the old Left and Top. From Left 10 and Right 110
    // to x = 30, Right becomes 130 and then Left 30.
    w->Bounds.Right += pos.x - w->Bounds.Left;
    w->Bounds.Bottom += pos.y - w->Bounds.Top;
    w->Bounds.Left = pos.x;
    w->Bounds.Top = pos.y;
  }
  if (sized) {
    w->Bounds.Right = w->Bounds.Left + pos.cx;
    w->Bounds.Bottom = w->Bounds.Top + pos.cy;
  }
  if (sized || (pos.flags & SWP_FRAMECHANGED)) {
    RecalcClient(*w);
    w = FindWindowLive(hwnd);
    if (!w) return false;
  }
  bool restacked = false;
  if (!(pos.flags & SWP_NOZORDER)) restacked = Reorder(*w, pos.hwndInsertAfter);
  if (pos.flags & SWP_SHOWWINDOW) w->Style |= WS_VISIBLE;
  if (pos.flags & SWP_HIDEWINDOW) w->Style &= ~WS_VISIBLE;
  const bool nowShown = IsShownOnScreen(*w);

  if (w->IsTopLevel()) {
    // The buffer must have its new size before SyncBackend presents it.
    if (sized && w->Surface) w->Surface->Resize(w->Width(), w->Height());
    SyncBackend(*w);
    if (restacked) RestackBackend();
    // A plain move needs no repaint, since the buffer moves along with its picture.
    if (nowShown && (!wasShown || sized || (pos.flags & SWP_FRAMECHANGED)) && !(pos.flags & SWP_NOREDRAW))
      InvalidateWindowTree(*w, nullptr, true, true);
  } else if (!(pos.flags & SWP_NOREDRAW)) {
    // A child shares the buffer of its top-level window, so even a plain move leaves old pixels
    // behind that must be painted over.
    const bool geometry = moved || sized || restacked || (pos.flags & SWP_FRAMECHANGED);
    if ((wasShown || nowShown) && (geometry || wasShown != nowShown)) {
      // What the window left or newly covers is repainted by whoever lies there now.
      if (wasShown) InvalidateParentArea(*w, oldBounds);
      if (nowShown) {
        InvalidateParentArea(*w, w->Bounds);
        InvalidateWindowTree(*w, nullptr, true, true);
      }
    }
  }

  if (w->IsTopLevel()) {
    WndState& s = Wnd();
    // Activation follows only a real showing, because SWP_SHOWWINDOW was dropped above for a
    // window that was already visible.
    if ((pos.flags & SWP_SHOWWINDOW) && !(pos.flags & SWP_NOACTIVATE) && !(w->ExStyle & WS_EX_NOACTIVATE))
      ActivateTopLevel(hwnd, WA_ACTIVE);
    else if ((pos.flags & SWP_HIDEWINDOW) && s.Active == hwnd) {
      // Takes the frontmost other window that is visible, enabled and willing to be activated. If
      // there is none, the handle stays null and no window is made active.
      HWND next;
      for (HWND top : s.TopLevels) {
        Window* t = FindWindowLive(top);
        if (top != hwnd && t && t->IsVisibleFlag() && !(t->ExStyle & WS_EX_NOACTIVATE) &&
            !(t->Style & WS_DISABLED)) {
          next = top;
          break;
        }
      }
      ActivateTopLevel(next, WA_ACTIVE);
    }
  }
  if ((pos.flags & SWP_HIDEWINDOW)) {
    WndState& s = Wnd();
    if (s.Focus && (s.Focus == hwnd || IsChild(hwnd, s.Focus))) {
      // Focus cannot stay in a hidden window; it falls back to the top-level window.
      Window* top = TopLevelOf(FindWindow(hwnd));
      // When the hidden window is itself the top-level one, there is nothing to fall back to and
      // the focus is cleared.
      SetFocus(top && top->Handle != hwnd ? top->Handle : HWND());
    }
    if (s.Capture && (s.Capture == hwnd || IsChild(hwnd, s.Capture))) ReleaseCapture();
  }
  // Activation and focus changes may have destroyed the window, in which case the message is left
  // out and the call still answers true.
  if ((w = FindWindowLive(hwnd)) != nullptr) SendPosChanged(*w, pos);
  return true;
}

bool MoveWindow(HWND hwnd, int32_t x, int32_t y, int32_t width, int32_t height, bool repaint) {
  return SetWindowPos(hwnd, nullptr, x, y, width, height,
                      SWP_NOZORDER | SWP_NOACTIVATE | (repaint ? 0u : SWP_NOREDRAW));
}

// A visible window is only restacked, not activated, since SetWindowPos activates only on showing.
// A window that is not topmost still ends up behind the topmost ones.
bool BringWindowToTop(HWND hwnd) {
  return SetWindowPos(hwnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
}

// Answers whether the window was visible before the call, not whether the command succeeded.
bool ShowWindow(HWND hwnd, int32_t command) {
  Window* w = FindWindowLive(hwnd);
  if (!w) return false;
  const bool wasVisible = w->IsVisibleFlag();
  const bool child = !w->IsTopLevel();
  switch (command) {
    case SW_HIDE:
      if (!wasVisible) return false;
      // Sent while the window is still visible; SetWindowPos takes the style away afterwards.
      SendMessage(hwnd, WM_SHOWWINDOW, 0, 0);
      SetWindowPos(hwnd, nullptr, 0, 0, 0, 0,
                   SWP_HIDEWINDOW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
      return true;
    case SW_MINIMIZE:
    case SW_SHOWMINIMIZED:
    case SW_SHOWMINNOACTIVE: {
      if (child || w->Minimized) return wasVisible;
      // Minimising takes the surface off the screen; the window stays visible in our records.
      if (!wasVisible) SendMessage(hwnd, WM_SHOWWINDOW, 1, 0);
      w = FindWindowLive(hwnd);
      if (!w) return wasVisible;
      // Set before SetWindowPos, so that IsShownOnScreen is already false there and the backend is
      // told to minimise instead of to show.
      w->Minimized = true;
      w->Style |= WS_MINIMIZE;
      SetWindowPos(hwnd, nullptr, 0, 0, 0, 0,
                   SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED |
                       (wasVisible ? 0u : SWP_SHOWWINDOW));
      if (Window* m = FindWindowLive(hwnd)) {
        SyncBackend(*m);
        // A minimised window must not stay active, and no other window is chosen in its place.
        if (Wnd().Active == hwnd) ActivateTopLevel(nullptr, WA_ACTIVE);
        SendMessage(hwnd, WM_SIZE, SIZE_MINIMIZED, 0);
      }
      return wasVisible;
    }
    case SW_SHOWMAXIMIZED: {
      if (child) return ShowWindow(hwnd, SW_SHOW);
      // Maximised: the whole screen, the earlier bounds kept for restoring.
      if (!(w->Style & WS_MAXIMIZE)) {
        w->RestoreBounds = w->Bounds;
        w->Style |= WS_MAXIMIZE;
      }
      w->Minimized = false;
      w->Style &= ~WS_MINIMIZE;
      if (!wasVisible) SendMessage(hwnd, WM_SHOWWINDOW, 1, 0);
      if (!FindWindowLive(hwnd)) return wasVisible;
      IWndBackend* b = Backend();
      // Without a backend the screen size is unknown, so the window keeps its own size and only
      // moves to the corner.
      SetWindowPos(hwnd, HWND_TOP, 0, 0, b ? b->ScreenWidth() : w->Width(),
                   b ? b->ScreenHeight() : w->Height(),
                   SWP_FRAMECHANGED | (wasVisible ? 0u : SWP_SHOWWINDOW));
      if (Window* m = FindWindowLive(hwnd)) SyncBackend(*m);
      return wasVisible;
    }
    default: {
      // Leaves the maximised state only when the window is not minimised too. Restoring a window
      // that is both just ends the minimising and keeps WS_MAXIMIZE, so it comes back maximised.
      if ((command == SW_RESTORE || command == SW_SHOWNORMAL) && !w->Minimized && (w->Style & WS_MAXIMIZE) &&
          !child) {
        w->Style &= ~WS_MAXIMIZE;
        const RECT r = w->RestoreBounds;
        SetWindowPos(hwnd, HWND_TOP, r.Left, r.Top, r.Right - r.Left, r.Bottom - r.Top,
                     SWP_FRAMECHANGED | (wasVisible ? 0u : SWP_SHOWWINDOW));
        return wasVisible;
      }
      const bool noActivate = child || command == SW_SHOWNA || command == SW_SHOWNOACTIVATE;
      const bool restoring = w->Minimized;
      // An already visible window is at most brought to the front, with no WM_SHOWWINDOW or
      // WM_SIZE.
      if (wasVisible && !restoring) {
        if (!noActivate) SetWindowPos(hwnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
        return true;
      }
      if (!wasVisible) SendMessage(hwnd, WM_SHOWWINDOW, 1, 0);
      w = FindWindowLive(hwnd);
      if (!w) return wasVisible;
      if (restoring) {
        w->Minimized = false;
        w->Style &= ~WS_MINIMIZE;
      }
      UINT flags = SWP_NOMOVE | SWP_NOSIZE | (wasVisible ? 0u : SWP_SHOWWINDOW);
      // Showing a child keeps its place among its siblings, so HWND_TOP below has no effect for
      // it.
      if (child) flags |= SWP_NOZORDER;
      if (noActivate) flags |= SWP_NOACTIVATE;
      if (restoring) flags |= SWP_FRAMECHANGED;
      SetWindowPos(hwnd, HWND_TOP, 0, 0, 0, 0, flags);
      if (restoring) {
        if (Window* r = FindWindowLive(hwnd)) {
          SyncBackend(*r);
          // A minimised window kept its visible flag, so SetWindowPos may have seen no showing and
          // activated nothing; that is done here.
          if (!noActivate) ActivateTopLevel(hwnd, WA_ACTIVE);
          // The height goes in the high word and the width in the low one: a 192 x 72 client area
          // gives 72 * 65536 + 192 = 4718784.
          SendMessage(hwnd, WM_SIZE, SIZE_RESTORED,
                      static_cast<LPARAM>(((r->Client.Bottom - r->Client.Top) << 16) |
                                          ((r->Client.Right - r->Client.Left) & 0xFFFF)));
        }
      }
      return wasVisible;
    }
  }
}

// Unlike IsShownOnScreen, this counts a minimised window and its children as visible, since only
// the visible flags along the parent chain matter.
bool IsWindowVisible(HWND hwnd) {
  Window* w = FindWindowLive(hwnd);
  while (w) {
    if (!w->IsVisibleFlag()) return false;
    if (!w->Parent) return true;
    w = FindWindow(w->Parent);
  }
  return false;
}

bool IsIconic(HWND hwnd) {
  Window* w = FindWindowLive(hwnd);
  return w && w->Minimized;
}

bool GetWindowRect(HWND hwnd, RECT* rect) {
  Window* w = FindWindow(hwnd);
  if (!w || !rect) return false;
  const POINT o = WindowOriginOnScreen(*w);
  *rect = {o.X, o.Y, o.X + w->Width(), o.Y + w->Height()};
  return true;
}

bool GetClientRect(HWND hwnd, RECT* rect) {
  Window* w = FindWindow(hwnd);
  if (!w || !rect) return false;
  *rect = {0, 0, w->Client.Right - w->Client.Left, w->Client.Bottom - w->Client.Top};
  return true;
}

// Gives the bounds as stored: screen coordinates for a top-level window, the parent's client
// coordinates for a child. GetWindowRect converts both to the screen.
bool GetWindowBounds(HWND hwnd, RECT* rect) {
  Window* w = FindWindow(hwnd);
  if (!w || !rect) return false;
  *rect = w->Bounds;
  return true;
}

POINT GetClientOffset(HWND hwnd) {
  Window* w = FindWindow(hwnd);
  return w ? POINT{w->Client.Left, w->Client.Top} : POINT{};
}

bool ClientToScreen(HWND hwnd, POINT* point) {
  Window* w = FindWindow(hwnd);
  if (!w || !point) return false;
  const POINT c = ClientOriginOnScreen(*w);
  point->X += c.X;
  point->Y += c.Y;
  return true;
}

bool ScreenToClient(HWND hwnd, POINT* point) {
  Window* w = FindWindow(hwnd);
  if (!w || !point) return false;
  const POINT c = ClientOriginOnScreen(*w);
  point->X -= c.X;
  point->Y -= c.Y;
  return true;
}

// A null window stands for the screen, whose origin is (0, 0). An unknown one answers 0 with the
// points untouched, but 0 also comes back when both origins agree.
int32_t MapWindowPoints(HWND from, HWND to, POINT* points, uint32_t count) {
  POINT a{}, b{};
  if (from) {
    Window* w = FindWindow(from);
    if (!w) return 0;
    a = ClientOriginOnScreen(*w);
  }
  if (to) {
    Window* w = FindWindow(to);
    if (!w) return 0;
    b = ClientOriginOnScreen(*w);
  }
  // With client origins at (100, 50) and (30, 70) the shift is (70, -20), so the point (5, 30)
  // becomes (75, 10).
  const int32_t dx = a.X - b.X, dy = a.Y - b.Y;
  for (uint32_t i = 0; i < count; ++i) {
    points[i].X += dx;
    points[i].Y += dy;
  }
  // Each shift is cut to 16 bits, so -20 is stored as 65516 and the caller has to read the halves
  // as signed.
  return static_cast<int32_t>((static_cast<uint32_t>(dy & 0xFFFF) << 16) |
                              static_cast<uint32_t>(dx & 0xFFFF));
}

namespace {

// The deepest shown window under a screen point, within w (whose outer corner is at origin).
HWND DeepestAt(const Window& w, POINT screen) {
  const POINT c = ClientOriginOnScreen(w);
  const POINT local{screen.X - c.X, screen.Y - c.Y};
  const RECT client{0, 0, w.Client.Right - w.Client.Left, w.Client.Bottom - w.Client.Top};
  // A point on the frame belongs to the window itself, and children are not asked because they
  // show only inside the client area.
  if (!PtInRect(&client, local)) return w.Handle;
  for (HWND child : w.Children) {
    const Window* k = FindWindowLive(child);
    if (!k || !k->IsVisibleFlag()) continue;
    if (!PtInRect(&k->Bounds, local)) continue;
    // A point outside the child's shape falls through to the siblings behind it.
    if (k->Shape && !k->Shape->Contains(local.X - k->Bounds.Left, local.Y - k->Bounds.Top)) continue;
    // Children are tried front to back and the first hit decides; siblings behind it are not
    // considered even if nothing deeper is found.
    return DeepestAt(*k, screen);
  }
  return w.Handle;
}

}  // namespace

HWND WindowFromPoint(POINT screenPoint) {
  for (HWND top : Wnd().TopLevels) {
    const Window* w = FindWindowLive(top);
    // Passes over minimised windows too, though they keep their visible flag and their bounds.
    if (!w || !IsShownOnScreen(*w)) continue;
    if (!PtInRect(&w->Bounds, screenPoint)) continue;
    if (w->Shape && !w->Shape->Contains(screenPoint.X - w->Bounds.Left, screenPoint.Y - w->Bounds.Top))
      continue;
    return DeepestAt(*w, screenPoint);
  }
  return nullptr;
}

// Looks at direct children only and by their bounds alone, so hidden children and parts outside a
// shape count as hits too. A point outside the client area gives null, one between the children
// the parent.
HWND ChildWindowFromPoint(HWND parent, POINT clientPoint) {
  Window* p = FindWindowLive(parent);
  if (!p) return nullptr;
  const RECT client{0, 0, p->Client.Right - p->Client.Left, p->Client.Bottom - p->Client.Top};
  if (!PtInRect(&client, clientPoint)) return nullptr;
  for (HWND child : p->Children) {
    const Window* k = FindWindowLive(child);
    if (k && PtInRect(&k->Bounds, clientPoint)) return child;
  }
  return parent;
}

// The window takes over the region handle and deletes it when another replaces it, so a caller
// must not delete it after a successful call.
int32_t SetWindowRgn(HWND hwnd, HRGN region, bool redraw) {
  Window* w = FindWindowLive(hwnd);
  if (!w) return 0;
  // Checked before the old shape is touched, so a wrong handle leaves the window as it was.
  if (region && GetObjectType(region) != OBJ_REGION) return 0;
  const bool shown = IsShownOnScreen(*w);
  if (region == w->ShapeHandle && region) {
    // The same handle again: take its current contents.
  } else if (w->ShapeHandle) {
    DeleteObject(w->ShapeHandle);
    w->ShapeHandle = nullptr;
  }
  if (region) {
    const std::vector<RECT> rects = GetRegionRects(region);
    // Clipping works on this copy of the rectangles. Later changes to the region behind the handle
    // take effect only when it is set again.
    w->Shape = Region::FromRects(rects.data(), rects.size());
    w->ShapeHandle = region;
  } else {
    w->Shape.reset();
  }
  if (w->IsTopLevel()) {
    SyncBackend(*w);
  } else if (shown && redraw) {
    // A shrinking shape uncovers parts of the parent, which must be repainted. For a top-level
    // window the backend applies the shape instead.
    InvalidateParentArea(*w, w->Bounds);
  }
  if (shown && redraw) InvalidateWindowTree(*w, nullptr, true, true);
  return 1;
}

int32_t GetWindowRgn(HWND hwnd, HRGN region) {
  Window* w = FindWindow(hwnd);
  if (!w || !region || !w->Shape) return ERROR;
  // The caller's region receives a copy of the contents, and the handle the window holds is not
  // given out. Without a shape the answer is ERROR.
  HRGN copy = CreateRegionFromRects(w->Shape->Rects().data(), w->Shape->Rects().size());
  const int result = CombineRgn(region, copy, nullptr, RGN_COPY);
  DeleteObject(copy);
  return result;
}

}  // namespace nyx
