// The standard scroll bars of WS_HSCROLL/WS_VSCROLL windows: their values, geometry, drawing in
// the non-client area, clicks and thumb drags producing WM_HSCROLL/WM_VSCROLL, and the
// scroll-bar information record offered through the drawing layer's optional-entry table.
#include <algorithm>

#include "platform/gdi/GdiClassic.h"
#include "platform/wnd/WndInternal.h"

namespace nyx {

namespace {

// Keeps each bar's range, page and position and turns them into pixels and messages. SetScrollInfo
// clamps the values and shows or hides the bar; Geometry maps them to arrows and thumb for
// painting, for hit testing and for the information record. ScrollBarMouse starts a held-arrow
// repeat or a thumb drag and keeps it in the shared WndState, and RunScrollRepeat sends the
// repeats once they fall due. Mouse input changes only TrackPos, never Pos: the window's own
// handler has to store the new position, or the thumb returns to Pos on release.
constexpr int32_t kMinThumb = 8;
// A held arrow waits this long before repeating, then repeats at the second rate.
constexpr int64_t kRepeatDelayNs = 400'000'000;
// The rate also bounds bursts: the next due time counts from the moment of sending, so a late call
// sends one message and does not catch up.
constexpr int64_t kRepeatRateNs = 50'000'000;

// Null for anything but the two standard bars, SB_BOTH included. The pointer refers into the
// Window, so it must not be used after a call that may destroy that window.
ScrollBarState* BarOf(Window& w, int32_t bar) {
  if (bar == SB_HORZ) return &w.HBar;
  if (bar == SB_VERT) return &w.VBar;
  return nullptr;
}

uint32_t StyleBit(int32_t bar) {
  return bar == SB_HORZ ? WS_HSCROLL : WS_VSCROLL;
}

int32_t ArrowSize(int32_t bar) {
  return GetSystemMetrics(bar == SB_HORZ ? SM_CXHSCROLL : SM_CYVSCROLL);
}

// The last position the thumb can reach: a page short of the end.
int32_t MaxPos(const ScrollBarState& b) {
  // With 0..100 and a page of 10 the last position is 91, where the page covers 91 to 100. A page
  // of 0 takes nothing off. The 64-bit sum keeps a large page from overflowing.
  const int64_t span = int64_t(b.Max) - (b.Page ? int64_t(b.Page) - 1 : 0);
  return static_cast<int32_t>(std::max<int64_t>(b.Min, std::min<int64_t>(span, b.Max)));
}

// False once the page covers the whole range: 0..100 holds 101 positions, so a page of 100 still
// leaves one step and a page of 101 leaves none.
bool Scrollable(const ScrollBarState& b) {
  if (b.Max <= b.Min) return false;
  return b.Page == 0 || int64_t(b.Page) <= int64_t(b.Max) - b.Min;
}

// Offsets run along the bar's axis, so the same numbers serve both directions. Without a thumb,
// Start and End both equal Arrow.
struct ThumbGeometry {
  int32_t Length = 0;  // bar length along its axis
  int32_t Arrow = 0;
  int32_t Start = 0;  // from the bar's edge
  int32_t End = 0;
  bool HasThumb = false;
};

// Takes the position as a parameter so that callers choose between the stored and the dragged one.
// Example: length 200, arrows 16, range 0..99, page 25, position 25. The track is 168, the thumb
// 168 * 25 / 100 = 42, the last position 75, the offset 126 * 25 / 75 = 42, so the thumb runs from
// 58 to 100.
ThumbGeometry Geometry(const Window& w, int32_t bar, const ScrollBarState& b, int32_t pos) {
  ThumbGeometry g;
  const RECT r = ScrollBarRect(w, bar);
  g.Length = bar == SB_HORZ ? r.Right - r.Left : r.Bottom - r.Top;
  // On a short bar the arrows share the length: 20 pixels with arrows of 16 give two of 10 and no
  // track.
  g.Arrow = std::min(ArrowSize(bar), g.Length / 2);
  const int32_t track = g.Length - 2 * g.Arrow;
  const bool enabled = b.Disabled != ESB_DISABLE_BOTH && Scrollable(b);
  // This exit also guarantees kMinThumb <= track, which the clamp of the thumb length below
  // requires.
  if (!enabled || track < kMinThumb) {
    g.Start = g.End = g.Arrow;
    return g;
  }
  const int64_t range = int64_t(b.Max) - b.Min + 1;
  int32_t thumb = b.Page ? static_cast<int32_t>(int64_t(track) * b.Page / range)
                         : GetSystemMetrics(bar == SB_HORZ ? SM_CXHTHUMB : SM_CYVTHUMB);
  thumb = std::clamp(thumb, kMinThumb, track);
  const int64_t travel = int64_t(MaxPos(b)) - b.Min;
  const int32_t offset =
      travel > 0 ? static_cast<int32_t>(
                       (int64_t(track - thumb) * (std::clamp(pos, b.Min, MaxPos(b)) - b.Min)) / travel)
                 : 0;
  g.Start = g.Arrow + offset;
  g.End = g.Start + thumb;
  g.HasThumb = true;
  return g;
}

// Has the frame worked out again without moving, resizing or activating the window, since a bar
// that appears or goes changes the room left for the client area.
void FrameChanged(HWND hwnd) {
  SetWindowPos(hwnd, nullptr, 0, 0, 0, 0,
               SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
}

// The last argument is 0, which marks the message as coming from a standard bar and not from a
// scroll bar control.
void SendScroll(HWND hwnd, int32_t bar, WPARAM code, int32_t pos) {
  SendMessage(hwnd, bar == SB_HORZ ? WM_HSCROLL : WM_VSCROLL,
              MakeWParam(static_cast<uint32_t>(code), static_cast<uint32_t>(pos)), 0);
}

HBRUSH TrackBrush() {
  // The classic track: a checker of highlight and face colours.
  static HBRUSH brush;
  // The brush is shared by all windows and built on first use, and again if the handle no longer
  // names a brush.
  if (!brush || GetObjectType(brush) != OBJ_BRUSH) {
    uint32_t bits[8 * 8];
    const COLORREF a = GetSysColor(COLOR_BTNHIGHLIGHT), b = GetSysColor(COLOR_BTNFACE);
    // A COLORREF has red in its low byte while the bitmap wants blue there, so the two ends are
    // swapped.
    auto bgra = [](COLORREF c) {
      return uint32_t(GetBValue(c)) | uint32_t(GetGValue(c)) << 8 | uint32_t(GetRValue(c)) << 16;
    };
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 8; ++x) bits[y * 8 + x] = ((x + y) & 1) ? bgra(b) : bgra(a);
    HBITMAP pattern = CreateBitmap(8, 8, 1, 32, bits);
    brush = CreatePatternBrush(pattern);
    DeleteObject(pattern);
  }
  return brush;
}

}  // namespace

// Both the style bit and Shown must be set; painting, hit testing and the information record all
// go by this.
bool ScrollBarExists(const Window& w, int32_t bar) {
  const ScrollBarState& b = bar == SB_HORZ ? w.HBar : w.VBar;
  return (w.Style & StyleBit(bar)) && b.Shown;
}

// The bar lies just outside the client area, to its right or below it, in the same window-relative
// coordinates as Client. It is computed even for a bar that does not exist.
RECT ScrollBarRect(const Window& w, int32_t bar) {
  const RECT& c = w.Client;
  if (bar == SB_VERT) return {c.Right, c.Top, c.Right + GetSystemMetrics(SM_CXVSCROLL), c.Bottom};
  return {c.Left, c.Bottom, c.Right, c.Bottom + GetSystemMetrics(SM_CYHSCROLL)};
}

void PaintScrollBarsNC(const Window& w, HDC dc) {
  for (int32_t bar : {SB_HORZ, SB_VERT}) {
    if (!ScrollBarExists(w, bar)) continue;
    const ScrollBarState& b = bar == SB_HORZ ? w.HBar : w.VBar;
    const RECT r = ScrollBarRect(w, bar);
    // During a drag the thumb follows the mouse through TrackPos, whatever the window has stored
    // in Pos by then.
    const ThumbGeometry g = Geometry(w, bar, b, b.Tracking ? b.TrackPos : b.Pos);
    // The track fills the whole bar first; arrows and thumb are drawn over it.
    FillRect(dc, &r, TrackBrush());
    const bool off = !Scrollable(b);
    const uint32_t firstOff = (off || (b.Disabled & ESB_DISABLE_LTUP)) ? DFCS_INACTIVE : 0u;
    const uint32_t secondOff = (off || (b.Disabled & ESB_DISABLE_RTDN)) ? DFCS_INACTIVE : 0u;
    RECT first, second, thumb;
    if (bar == SB_HORZ) {
      first = {r.Left, r.Top, r.Left + g.Arrow, r.Bottom};
      second = {r.Right - g.Arrow, r.Top, r.Right, r.Bottom};
      thumb = {r.Left + g.Start, r.Top, r.Left + g.End, r.Bottom};
      DrawFrameControl(dc, &first, DFC_SCROLL, DFCS_SCROLLLEFT | firstOff);
      DrawFrameControl(dc, &second, DFC_SCROLL, DFCS_SCROLLRIGHT | secondOff);
    } else {
      first = {r.Left, r.Top, r.Right, r.Top + g.Arrow};
      second = {r.Left, r.Bottom - g.Arrow, r.Right, r.Bottom};
      thumb = {r.Left, r.Top + g.Start, r.Right, r.Top + g.End};
      DrawFrameControl(dc, &first, DFC_SCROLL, DFCS_SCROLLUP | firstOff);
      DrawFrameControl(dc, &second, DFC_SCROLL, DFCS_SCROLLDOWN | secondOff);
    }
    if (g.HasThumb) DrawFrameControl(dc, &thumb, DFC_BUTTON, DFCS_BUTTONPUSH);
  }
  // Neither bar covers the square where they meet, so it is filled separately.
  if (ScrollBarExists(w, SB_HORZ) && ScrollBarExists(w, SB_VERT)) {
    const RECT corner{w.Client.Right, w.Client.Bottom, w.Client.Right + GetSystemMetrics(SM_CXVSCROLL),
                      w.Client.Bottom + GetSystemMetrics(SM_CYHSCROLL)};
    FillRect(dc, &corner, GetSysColorBrush(COLOR_BTNFACE));
  }
}

// Fields are applied in a fixed order, range, page, then position, because each one is limited by
// those before it. Returns the position in effect after clamping, or 0 for an unknown window, bar
// or null info.
int32_t SetScrollInfo(HWND hwnd, int32_t bar, const SCROLLINFO* info, bool redraw) {
  Window* w = FindWindowLive(hwnd);
  ScrollBarState* b = w ? BarOf(*w, bar) : nullptr;
  if (!b || !info) return 0;
  if (info->fMask & SIF_RANGE) {
    // An inverted range collapses to the single position nMin, so the clamps below always have
    // ordered bounds.
    b->Min = info->nMin;
    b->Max = std::max(info->nMax, info->nMin);
  }
  if (info->fMask & SIF_PAGE) b->Page = info->nPage;
  // A page never exceeds the range it pages through.
  const int64_t range = int64_t(b->Max) - b->Min + 1;
  // For 0..9 a page of 50 becomes 10. The cast cannot lose bits, as it is reached only when the
  // range is smaller than a 32-bit page.
  if (int64_t(b->Page) > range) b->Page = static_cast<uint32_t>(range);
  if (info->fMask & SIF_POS) b->Pos = info->nPos;
  // Done even when no position was given, because a new range or page may have left the old one
  // out of reach.
  b->Pos = std::clamp(b->Pos, b->Min, MaxPos(*b));
  if (info->fMask & SIF_TRACKPOS) b->TrackPos = std::clamp(info->nTrackPos, b->Min, MaxPos(*b));
  // A bar comes and goes with its need, unless the caller keeps it shown disabled.
  const bool need = Scrollable(*b);
  const bool has = (w->Style & StyleBit(bar)) != 0;
  // With SIF_DISABLENOSCROLL a bar that is no longer needed keeps its style bit and is drawn
  // inactive. It does not stop a needed bar from appearing.
  if (need != has && !(!need && (info->fMask & SIF_DISABLENOSCROLL))) {
    if (need)
      w->Style |= StyleBit(bar);
    else
      w->Style &= ~StyleBit(bar);
    FrameChanged(hwnd);
  } else if (redraw && has) {
    RedrawWindow(hwnd, nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE | RDW_NOCHILDREN);
  }
  // The frame change or redraw can run the window's own handlers, which may destroy it, so w and b
  // are not trusted past this point.
  w = FindWindowLive(hwnd);
  return w ? BarOf(*w, bar)->Pos : 0;
}

// Writes only the fields named in fMask and leaves the others as the caller had them. Outside a
// drag the track position is simply Pos.
bool GetScrollInfo(HWND hwnd, int32_t bar, SCROLLINFO* info) {
  Window* w = FindWindowLive(hwnd);
  ScrollBarState* b = w ? BarOf(*w, bar) : nullptr;
  if (!b || !info) return false;
  if (info->fMask & SIF_RANGE) {
    info->nMin = b->Min;
    info->nMax = b->Max;
  }
  if (info->fMask & SIF_PAGE) info->nPage = b->Page;
  if (info->fMask & SIF_POS) info->nPos = b->Pos;
  if (info->fMask & SIF_TRACKPOS) info->nTrackPos = b->Tracking ? b->TrackPos : b->Pos;
  return true;
}

int32_t SetScrollPos(HWND hwnd, int32_t bar, int32_t pos, bool redraw) {
  Window* w = FindWindowLive(hwnd);
  ScrollBarState* b = w ? BarOf(*w, bar) : nullptr;
  if (!b) return 0;
  // Read before the update, since SetScrollInfo returns the new position and this call reports the
  // previous one.
  const int32_t old = b->Pos;
  SCROLLINFO si;
  si.fMask = SIF_POS;
  si.nPos = pos;
  SetScrollInfo(hwnd, bar, &si, redraw);
  return old;
}

int32_t GetScrollPos(HWND hwnd, int32_t bar) {
  Window* w = FindWindowLive(hwnd);
  ScrollBarState* b = w ? BarOf(*w, bar) : nullptr;
  return b ? b->Pos : 0;
}

// Page and position are kept but cut to fit the new range, which may also show or hide the bar.
bool SetScrollRange(HWND hwnd, int32_t bar, int32_t minPos, int32_t maxPos, bool redraw) {
  SCROLLINFO si;
  si.fMask = SIF_RANGE;
  si.nMin = minPos;
  si.nMax = maxPos;
  if (!FindWindowLive(hwnd) || (bar != SB_HORZ && bar != SB_VERT)) return false;
  SetScrollInfo(hwnd, bar, &si, redraw);
  return true;
}

// Works through the style bits alone, leaving range, page and position untouched. The frame is
// recalculated only if a bit really changed.
bool ShowScrollBar(HWND hwnd, int32_t bar, bool show) {
  Window* w = FindWindowLive(hwnd);
  if (!w || bar < SB_HORZ || bar > SB_BOTH || bar == SB_CTL) return false;
  const uint32_t before = w->Style;
  for (int32_t which : {SB_HORZ, SB_VERT}) {
    if (bar != SB_BOTH && bar != which) continue;
    BarOf(*w, which)->Shown = true;
    if (show)
      w->Style |= StyleBit(which);
    else
      w->Style &= ~StyleBit(which);
  }
  if (w->Style != before) FrameChanged(hwnd);
  return true;
}

// The arrows value replaces the earlier one, so 0 enables both ends again. Disabling both also
// removes the thumb, while disabling one leaves it draggable.
bool EnableScrollBar(HWND hwnd, UINT bar, UINT arrows) {
  Window* w = FindWindowLive(hwnd);
  if (!w || bar > SB_BOTH || bar == SB_CTL) return false;
  for (int32_t which : {SB_HORZ, SB_VERT}) {
    if (bar != SB_BOTH && static_cast<int32_t>(bar) != which) continue;
    BarOf(*w, which)->Disabled = arrows & ESB_DISABLE_BOTH;
  }
  RedrawWindow(hwnd, nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE | RDW_NOCHILDREN);
  return true;
}

bool GetScrollBarInfo(HWND hwnd, int32_t objectId, SCROLLBARINFO* info) {
  Window* w = FindWindowLive(hwnd);
  if (!w || !info || (objectId != OBJID_HSCROLL && objectId != OBJID_VSCROLL)) return false;
  const int32_t bar = objectId == OBJID_HSCROLL ? SB_HORZ : SB_VERT;
  const ScrollBarState& b = *BarOf(*w, bar);
  // The caller's size field is saved because the reset of the record would wipe it.
  const uint32_t size = info->cbSize;
  *info = SCROLLBARINFO{};
  info->cbSize = size;
  RECT r = ScrollBarRect(*w, bar);
  const POINT o = WindowOriginOnScreen(*w);
  // The rectangle is reported in screen coordinates, whereas the thumb and arrow values below stay
  // relative to the bar's edge.
  OffsetRect(&r, o.X, o.Y);
  info->rcScrollBar = r;
  if (!ScrollBarExists(*w, bar)) {
    for (uint32_t& s : info->rgstate) s = STATE_SYSTEM_INVISIBLE;
    return true;
  }
  const ThumbGeometry g = Geometry(*w, bar, b, b.Tracking ? b.TrackPos : b.Pos);
  info->dxyLineButton = g.Arrow;
  info->xyThumbTop = g.Start;
  info->xyThumbBottom = g.End;
  const bool off = !Scrollable(b) || b.Disabled == ESB_DISABLE_BOTH;
  // The states are indexed as 0 the bar, 1 the first arrow, 2 the area before the thumb, 3 the
  // thumb, 4 the area after it and 5 the second arrow.
  if (off) info->rgstate[0] = STATE_SYSTEM_UNAVAILABLE;
  info->rgstate[1] = (off || (b.Disabled & ESB_DISABLE_LTUP)) ? STATE_SYSTEM_UNAVAILABLE : 0;
  info->rgstate[5] = (off || (b.Disabled & ESB_DISABLE_RTDN)) ? STATE_SYSTEM_UNAVAILABLE : 0;
  if (!g.HasThumb) {
    info->rgstate[2] = info->rgstate[3] = info->rgstate[4] = STATE_SYSTEM_INVISIBLE;
  } else {
    // A thumb resting against an arrow leaves no paging area on that side.
    if (g.Start == g.Arrow) info->rgstate[2] = STATE_SYSTEM_INVISIBLE;
    if (g.End == g.Length - g.Arrow) info->rgstate[4] = STATE_SYSTEM_INVISIBLE;
  }
  return true;
}

// Returns the time the next repeat is due, or 0 when no arrow or track area is held. A window that
// died while held ends the repeat here.
int64_t RunScrollRepeat() {
  WndState& s = Wnd();
  if (!s.ScrollRepeatDueNs) return 0;
  if (!FindWindowLive(s.ScrollWindow)) {
    s.ScrollWindow = nullptr;
    s.ScrollRepeatDueNs = 0;
    return 0;
  }
  const int64_t now = WndNowNs();
  if (now >= s.ScrollRepeatDueNs) {
    // Set before sending: a handler that lets the release be processed clears the due time, and
    // writing it afterwards would bring the repeat back.
    s.ScrollRepeatDueNs = now + kRepeatRateNs;
    SendScroll(s.ScrollWindow, s.ScrollBar, s.ScrollRepeatCode, 0);
  }
  return s.ScrollRepeatDueNs;
}

// Reports 0 for every property; the result only tells whether the window exists.
bool FlatSB_GetScrollProp(HWND hwnd, int32_t property, int32_t* value) {
  (void)property;
  if (!value) return false;
  *value = 0;
  return FindWindowLive(hwnd) != nullptr;
}

// Returns true when the event belongs to a scroll bar and needs no further handling. A press picks
// a bar part and starts a repeat or a drag; later events count only for the window recorded in
// ScrollWindow.
bool ScrollBarMouse(HWND hwnd, UINT msg, POINT screen) {
  WndState& s = Wnd();
  Window* w = FindWindowLive(hwnd);
  if (!w) {
    s.ScrollWindow = nullptr;
    return false;
  }
  const POINT o = WindowOriginOnScreen(*w);
  const POINT p{screen.X - o.X, screen.Y - o.Y};
  if (msg == WM_LBUTTONDOWN) {
    for (int32_t bar : {SB_VERT, SB_HORZ}) {
      if (!ScrollBarExists(*w, bar)) continue;
      const RECT r = ScrollBarRect(*w, bar);
      if (!PtInRect(&r, p)) continue;
      ScrollBarState& b = *BarOf(*w, bar);
      // A press on a dead bar is still consumed, but sends nothing.
      if (!Scrollable(b) || b.Disabled == ESB_DISABLE_BOTH) return true;
      const ThumbGeometry g = Geometry(*w, bar, b, b.Pos);
      const int32_t along = bar == SB_HORZ ? p.X - r.Left : p.Y - r.Top;
      WPARAM code;
      if (along < g.Arrow)
        code = SB_LINEUP;
      else if (along >= g.Length - g.Arrow)
        code = SB_LINEDOWN;
      else if (!g.HasThumb)
        return true;
      else if (along < g.Start)
        code = SB_PAGEUP;
      else if (along >= g.End)
        code = SB_PAGEDOWN;
      else {
        b.Tracking = true;
        b.TrackPos = b.Pos;
        s.ScrollWindow = hwnd;
        s.ScrollBar = bar;
        // Remembers where inside the thumb it was gripped, so it does not jump to the pointer on
        // the first move.
        s.ScrollGrabOffset = along - g.Start;
        SendScroll(hwnd, bar, SB_THUMBTRACK, b.Pos);
        return true;
      }
      if ((code == SB_LINEUP && (b.Disabled & ESB_DISABLE_LTUP)) ||
          (code == SB_LINEDOWN && (b.Disabled & ESB_DISABLE_RTDN)))
        return true;
      // Held down, the button repeats until it is released (SB_ENDSCROLL then).
      s.ScrollWindow = hwnd;
      s.ScrollBar = bar;
      s.ScrollRepeatCode = code;
      s.ScrollRepeatDueNs = WndNowNs() + kRepeatDelayNs;
      SendScroll(hwnd, bar, code, 0);
      return true;
    }
    return false;
  }
  if (s.ScrollWindow != hwnd) return false;
  // A due time is set only for a held arrow or paging area, so it tells that state from a thumb
  // drag.
  if (s.ScrollRepeatDueNs) {
    if (msg == WM_LBUTTONUP) {
      const int32_t bar = s.ScrollBar;
      s.ScrollWindow = nullptr;
      s.ScrollRepeatDueNs = 0;
      SendScroll(hwnd, bar, SB_ENDSCROLL, 0);
    }
    return true;
  }
  const int32_t bar = s.ScrollBar;
  ScrollBarState& b = *BarOf(*w, bar);
  const RECT r = ScrollBarRect(*w, bar);
  const ThumbGeometry g = Geometry(*w, bar, b, b.TrackPos);
  const int32_t along = bar == SB_HORZ ? p.X - r.Left : p.Y - r.Top;
  const int32_t thumb = g.End - g.Start;
  const int32_t travel = g.Length - 2 * g.Arrow - thumb;
  // Limits the thumb to the track, so dragging past either end stays at the first or last
  // position.
  const int32_t start = std::clamp(along - s.ScrollGrabOffset - g.Arrow, 0, std::max(travel, 0));
  // The inverse of Geometry, rounded to nearest. With 126 pixels of travel for 75 positions,
  // position 1 is drawn at offset 1, and (75 + 63) / 126 gives 1 again where plain division would
  // give 0.
  const int32_t pos = travel > 0
                          ? b.Min + static_cast<int32_t>(
                                        (int64_t(start) * (int64_t(MaxPos(b)) - b.Min) + travel / 2) / travel)
                          : b.Min;
  if (msg == WM_MOUSEMOVE) {
    // Several pixels can map to one position, so the window hears only of real changes.
    if (pos != b.TrackPos) {
      b.TrackPos = pos;
      RedrawWindow(hwnd, nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE | RDW_NOCHILDREN);
      SendScroll(hwnd, bar, SB_THUMBTRACK, pos);
    }
    return true;
  }
  // Any message other than a move ends the drag. The bar is written before the first send, because
  // a handler may destroy the window and b with it.
  b.Tracking = false;
  b.TrackPos = pos;
  s.ScrollWindow = nullptr;
  SendScroll(hwnd, bar, SB_THUMBPOSITION, pos);
  SendScroll(hwnd, bar, SB_ENDSCROLL, 0);
  RedrawWindow(hwnd, nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE | RDW_NOCHILDREN);
  return true;
}

}  // namespace nyx
