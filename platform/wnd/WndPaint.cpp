// Painting: top-level back buffers and their presentation, invalid regions, WM_PAINT and
// WM_NCPAINT generation, BeginPaint/EndPaint, window DCs clipped to the visible part, and the
// screen DC whose reads give the composed screen.
#include <algorithm>
#include <cstring>

#include "platform/wnd/WndInternal.h"

namespace nyx {

namespace {

// Edges are half-open, so a zero-width or inverted rectangle counts as empty: {5, 5, 5, 9} covers
// no pixel.
bool Empty(const RECT& r) {
  return r.Right <= r.Left || r.Bottom <= r.Top;
}

BackendRect ToBackend(const RECT& r) {
  return {r.Left, r.Top, r.Right, r.Bottom};
}

SurfaceKind KindFor(const Window& w) {
  return (w.Style & WS_POPUP) && (w.ExStyle & WS_EX_TOOLWINDOW) ? SurfaceKind::Popup : SurfaceKind::Managed;
}

// A DC over the window's top-level back buffer with its device origin at the client (or
// outer) corner of the window and drawing limited to `visible` (DC device coordinates).
HDC MakeWindowDc(Window& w, bool wholeWindow, const Region* extraClip) {
  Window* top = TopLevelOf(&w);
  // The buffer belongs to the top-level window, so without one there is nothing to draw on and
  // callers pass the null DC on.
  if (!top || !top->Surface) return nullptr;
  HDC dc = CreateSurfaceDC(top->Surface.get());
  if (!dc) return nullptr;
  const POINT o = OffsetInTopLevel(w);
  // A window at (10, 20) in its top-level whose client area starts at (3, 25) gets its client
  // origin at (13, 45) in the buffer.
  const POINT origin = wholeWindow ? o : POINT{o.X + w.Client.Left, o.Y + w.Client.Top};
  // A window that is not shown keeps this region empty, so it still gets a DC, but one that draws
  // nothing.
  Region visible;
  if (IsShownOnScreen(w)) {
    visible = VisibleRegion(w, true);
    if (!wholeWindow) {
      // VisibleRegion answers in outer-window coordinates. The cut to the client area must come
      // before the shift to client coordinates, and extraClip is applied after it because it is
      // already in the DC's own coordinates.
      visible = visible.Intersected(w.Client);
      visible.Offset(-w.Client.Left, -w.Client.Top);
    }
    if (extraClip) visible = Region::Combine(visible, *extraClip, RGN_AND);
  }
  SetSurfaceDCGeometry(dc, origin.X, origin.Y, &visible);
  // ReleaseDC accepts only DCs found in this table, and ReleaseWindowDcs uses it to find those of
  // one window.
  Wnd().WindowDcs[dc.Value] = w.Handle;
  return dc;
}

// Any one of the three is enough. InternalPaint asks for a WM_PAINT even when no pixel is invalid.
bool NeedsPaint(const Window& w) {
  return !w.Update.IsEmpty() || w.FrameNeeded || w.InternalPaint;
}

// Searches parents before their children. A hidden window ends the search of its whole branch,
// while one that merely fails the filter is still descended into, since the filter may name a
// window deeper down.
HWND FindPaintIn(HWND hwnd, HWND filter) {
  Window* w = FindWindowLive(hwnd);
  if (!w || !w->IsVisibleFlag()) return nullptr;
  const bool matches = !filter || filter == hwnd || IsChild(filter, hwnd);
  if (matches && NeedsPaint(*w)) return hwnd;
  // Children below in z-order first does not matter: each paints only its own visible part.
  for (HWND child : w->Children)
    if (HWND found = FindPaintIn(child, filter)) return found;
  return nullptr;
}

// Update is kept in client coordinates and may date from before the window shrank. With the client
// now 100 wide, a region reaching to 200 is cut back to 100.
void ClipToWindow(Window& w) {
  const RECT client{0, 0, w.Client.Right - w.Client.Left, w.Client.Bottom - w.Client.Top};
  w.Update = w.Update.Intersected(client);
}

}  // namespace

void TopSurface::Resize(int32_t width, int32_t height) {
  width = std::max(width, 0);
  height = std::max(height, 0);
  // Counted in 64 bits because 40000 x 30000 pixels need 4.8 billion bytes, more than 32 bits
  // hold.
  const int64_t bytes = int64_t(width) * height * 4;
  // A buffer over the limit becomes 0 x 0. PresentAll skips such empty surfaces.
  if (bytes > kMaxBytes) width = height = 0;
  // An unchanged size leaves both the pixels and the pending Dirty rectangle alone.
  if (width == Width && height == Height) return;
  std::vector<uint32_t> pixels(size_t(width) * size_t(height), 0);
  // The old picture stays where it was until the window repaints.
  const int32_t w = std::min(width, Width), h = std::min(height, Height);
  // Rows are copied one by one because the stride changes with the width: growing from 100 to 120,
  // row 2 moves from index 200 to index 240.
  for (int32_t y = 0; y < h; ++y)
    std::memcpy(&pixels[size_t(y) * width], &Pixels[size_t(y) * Width], size_t(w) * 4);
  Pixels = std::move(pixels);
  Width = width;
  Height = height;
  Dirty = {0, 0, width, height};
}

// Keeps one bounding box rather than a region: {0, 0, 10, 10} and {90, 90, 100, 100} together give
// {0, 0, 100, 100}. More may be presented than was drawn, but never less.
void TopSurface::Invalidated(const RECT& r) {
  if (Empty(r)) return;
  if (Empty(Dirty))
    Dirty = r;
  else
    UnionRect(&Dirty, &Dirty, &r);
}

// Without a backend the window still gets its pixel buffer, so DCs for it work and only the
// presentation is missing.
void CreateSurfaceFor(Window& w) {
  w.Surface = std::make_unique<TopSurface>();
  w.Surface->Resize(w.Width(), w.Height());
  if (IWndBackend* b = Backend()) {
    w.Surface->Id = b->CreateSurface(KindFor(w), ToBackend(w.Bounds));
    b->SetSurfaceTitle(w.Surface->Id, w.Text);
  }
  RestackBackend();
}

void DestroySurfaceFor(Window& w) {
  if (!w.Surface) return;
  // The backend goes first, because the Id it needs is lost once the surface object is reset.
  if (IWndBackend* b = Backend(); b && w.Surface->Id) b->DestroySurface(w.Surface->Id);
  w.Surface.reset();
}

// Brings the backend in line with the window's bounds, shape and visibility. Callers change the
// window's own fields first, since everything sent here is read from them.
void SyncBackend(Window& top) {
  IWndBackend* b = Backend();
  if (!b || !top.Surface || !top.Surface->Id) return;
  const SurfaceId id = top.Surface->Id;
  b->SetSurfaceBounds(id, ToBackend(top.Bounds));
  if (top.Shape) {
    std::vector<BackendRect> rects;
    rects.reserve(top.Shape->Rects().size());
    for (const RECT& r : top.Shape->Rects()) rects.push_back(ToBackend(r));
    b->SetSurfaceShape(id, &rects);
  } else {
    // A null shape tells the backend to drop an earlier one, so it is sent even when the window
    // has none.
    b->SetSurfaceShape(id, nullptr);
  }
  const bool shown = IsShownOnScreen(top);
  if (shown) {
    // Show what the buffer holds now, then map: the display never shows a stale picture.
    top.Surface->Dirty = {0, 0, top.Surface->Width, top.Surface->Height};
    PresentAll();
  }
  // Only a window that still carries the visible flag is minimised; one that is hidden as well is
  // just taken off the screen.
  if (!shown && top.Minimized && top.IsVisibleFlag())
    b->MinimizeSurface(id);
  else
    b->SetSurfaceVisible(id, shown);
  if (shown) RestackBackend();
}

// Sends the complete order of TopLevels, front window first, leaving out windows that have no
// backend surface.
void RestackBackend() {
  IWndBackend* b = Backend();
  if (!b) return;
  std::vector<SurfaceId> order;
  for (HWND h : Wnd().TopLevels)
    if (Window* w = FindWindow(h); w && w->Surface && w->Surface->Id) order.push_back(w->Surface->Id);
  b->StackSurfaces(order);
}

// Dirty is cleared even for a window that is not shown and so not presented. Nothing is lost,
// because SyncBackend marks the whole buffer dirty when the window appears again.
void PresentAll() {
  if (!WndStarted()) return;
  IWndBackend* b = Backend();
  for (HWND h : Wnd().TopLevels) {
    Window* w = FindWindow(h);
    if (!w || !w->Surface || Empty(w->Surface->Dirty)) continue;
    TopSurface& s = *w->Surface;
    if (b && s.Id && IsShownOnScreen(*w) && !s.Pixels.empty())
      b->Present(s.Id, s.Pixels.data(), s.Width, s.Height, s.SurfaceStride(), ToBackend(s.Dirty));
    s.Dirty = {};
  }
}

void FlushWindows() {
  PresentAll();
}

// windowArea is in outer-window coordinates, with null meaning all of the window. The area is
// split into a client part for Update and a frame flag, then passed down to the visible children.
void InvalidateWindowTree(Window& w, const Region* windowArea, bool erase, bool frame) {
  if (!w.IsVisibleFlag() || w.Destroying) return;
  const Region whole(RECT{0, 0, w.Width(), w.Height()});
  const Region area = windowArea ? Region::Combine(*windowArea, whole, RGN_AND) : whole;
  if (area.IsEmpty()) return;
  Region client = area.Intersected(w.Client);
  client.Offset(-w.Client.Left, -w.Client.Top);
  if (!client.IsEmpty()) {
    w.Update = Region::Combine(w.Update, client, RGN_OR);
    // The flag only accumulates: a later call without erase does not cancel an erase already
    // pending.
    w.EraseNeeded = w.EraseNeeded || erase;
  }
  // A client area that fills the window leaves no frame to paint, so FrameNeeded is not raised
  // even when frame is asked for.
  const bool hasFrame = w.Client != RECT{0, 0, w.Width(), w.Height()};
  if (hasFrame && (frame || !Region::Combine(area, Region(w.Client), RGN_DIFF).IsEmpty()))
    w.FrameNeeded = true;
  for (HWND child : w.Children) {
    Window* c = FindWindow(child);
    if (!c || !c->IsVisibleFlag()) continue;
    Region part = area;
    // Turns the area into the child's outer coordinates. With the client area at (4, 24) and the
    // child at (10, 10), the parent's point (14, 34) becomes (0, 0).
    part.Offset(-(w.Client.Left + c->Bounds.Left), -(w.Client.Top + c->Bounds.Top));
    InvalidateWindowTree(*c, &part, erase, frame);
  }
}

namespace {

// Invalidates the client-coordinate region `clientArea` (null: all) of w; children follow
// unless the parent clips them away.
void InvalidateClient(Window& w, const Region* clientArea, bool erase, bool withChildren) {
  if (!w.IsVisibleFlag()) return;
  const RECT clientRect{0, 0, w.Client.Right - w.Client.Left, w.Client.Bottom - w.Client.Top};
  Region part = clientArea ? clientArea->Intersected(clientRect) : Region(clientRect);
  if (part.IsEmpty()) return;
  w.Update = Region::Combine(w.Update, part, RGN_OR);
  w.EraseNeeded = w.EraseNeeded || erase;
  if (!withChildren) return;
  for (HWND child : w.Children) {
    Window* c = FindWindow(child);
    if (!c || !c->IsVisibleFlag()) continue;
    Region inChild = part;
    // Child bounds are relative to this client area, so no client offset is taken off here, unlike
    // in InvalidateWindowTree, which starts from outer coordinates.
    inChild.Offset(-c->Bounds.Left, -c->Bounds.Top);
    InvalidateWindowTree(*c, &inChild, erase, false);
  }
}

bool ClipsChildren(const Window& w) {
  return (w.Style & WS_CLIPCHILDREN) != 0;
}

}  // namespace

bool InvalidateRect(HWND hwnd, const RECT* rect, bool erase) {
  if (!hwnd) {
    // The whole screen: every shown top-level window.
    for (HWND top : Wnd().TopLevels)
      if (Window* t = FindWindowLive(top)) InvalidateWindowTree(*t, nullptr, erase, true);
    return true;
  }
  Window* w = FindWindowLive(hwnd);
  if (!w) return false;
  if (rect) {
    const Region area(*rect);
    InvalidateClient(*w, &area, erase, !ClipsChildren(*w));
  } else {
    InvalidateClient(*w, nullptr, erase, !ClipsChildren(*w));
  }
  return true;
}

bool InvalidateRgn(HWND hwnd, HRGN region, bool erase) {
  Window* w = FindWindowLive(hwnd);
  if (!w) return false;
  if (!region) return InvalidateRect(hwnd, nullptr, erase);
  // The rectangles are copied out, so the region handle stays with the caller.
  const std::vector<RECT> rects = GetRegionRects(region);
  const Region area = Region::FromRects(rects.data(), rects.size());
  InvalidateClient(*w, &area, erase, !ClipsChildren(*w));
  return true;
}

// Without a rectangle the whole update region and InternalPaint are dropped. FrameNeeded stays, so
// a pending frame can still bring a WM_PAINT.
bool ValidateRect(HWND hwnd, const RECT* rect) {
  Window* w = FindWindowLive(hwnd);
  if (!w) return false;
  if (rect) {
    w->Update = Region::Combine(w->Update, Region(*rect), RGN_DIFF);
  } else {
    w->Update = Region();
    w->InternalPaint = false;
  }
  if (w->Update.IsEmpty()) w->EraseNeeded = false;
  return true;
}

bool GetUpdateRect(HWND hwnd, RECT* rect, bool erase) {
  Window* w = FindWindowLive(hwnd);
  if (!w) return false;
  // The clipped region is stored back in the window, so the answer agrees with what BeginPaint
  // will use.
  ClipToWindow(*w);
  if (rect) *rect = w->Update.IsEmpty() ? RECT{} : w->Update.Bounds();
  (void)erase;
  return !w->Update.IsEmpty();
}

int32_t GetUpdateRgn(HWND hwnd, HRGN region, bool erase) {
  Window* w = FindWindowLive(hwnd);
  if (!w || !region) return ERROR;
  (void)erase;
  ClipToWindow(*w);
  // The window's region is a plain value, so it goes through a temporary handle that CombineRgn
  // can copy into the caller's region.
  HRGN copy = CreateRegionFromRects(w->Update.Rects().data(), w->Update.Rects().size());
  const int result = CombineRgn(region, copy, nullptr, RGN_COPY);
  DeleteObject(copy);
  return result;
}

// Makes the message from window state and clears nothing, so the same window is found again until
// BeginPaint or a validation removes the reason.
bool FindPaintMessage(HWND filter, MSG* msg) {
  for (HWND top : Wnd().TopLevels) {
    Window* t = FindWindowLive(top);
    if (!t || !IsShownOnScreen(*t)) continue;
    if (HWND found = FindPaintIn(top, filter)) {
      *msg = MSG{};
      msg->hwnd = found;
      msg->message = WM_PAINT;
      return true;
    }
  }
  return false;
}

namespace {

void PaintNow(HWND hwnd, bool withChildren) {
  Window* w = FindWindowLive(hwnd);
  if (!w || !IsShownOnScreen(*w)) return;
  if (NeedsPaint(*w)) {
    // Guard against a procedure that never validates: one WM_PAINT per call.
    SendMessage(hwnd, WM_PAINT, 0, 0);
    // The handler may have destroyed the window, so the pointer is looked up again after the send.
    if ((w = FindWindowLive(hwnd)) != nullptr) {
      // BeginPaint already paints a pending frame. This serves procedures that handled WM_PAINT
      // without calling it.
      if (w->FrameNeeded) {
        w->FrameNeeded = false;
        SendMessage(hwnd, WM_NCPAINT, 1, 0);
      }
    }
  }
  if (!withChildren) return;
  w = FindWindowLive(hwnd);
  if (!w) return;
  // A copy, because handlers may create, destroy or reorder children during the loop.
  const std::vector<HWND> children = w->Children;
  for (HWND child : children) PaintNow(child, true);
}

}  // namespace

bool UpdateWindow(HWND hwnd) {
  if (!FindWindowLive(hwnd)) return false;
  PaintNow(hwnd, true);
  PresentAll();
  return true;
}

bool RedrawWindow(HWND hwnd, const RECT* rect, HRGN region, UINT flags) {
  Window* w = FindWindowLive(hwnd);
  if (!w) return false;
  Region area;
  // A region wins over a rectangle, and with neither the whole client area is meant.
  if (region) {
    const std::vector<RECT> rects = GetRegionRects(region);
    area = Region::FromRects(rects.data(), rects.size());
  } else if (rect) {
    area = Region(*rect);
  } else {
    area = Region(RECT{0, 0, w->Client.Right - w->Client.Left, w->Client.Bottom - w->Client.Top});
  }
  // RDW_ALLCHILDREN wins over RDW_NOCHILDREN. With neither flag, the window's WS_CLIPCHILDREN
  // style decides.
  const bool children = (flags & RDW_ALLCHILDREN) || (!(flags & RDW_NOCHILDREN) && !ClipsChildren(*w));
  if (flags & RDW_INVALIDATE) {
    InvalidateClient(*w, &area, (flags & RDW_ERASE) != 0, children);
    if (flags & RDW_FRAME) w->FrameNeeded = w->Client != RECT{0, 0, w->Width(), w->Height()};
  }
  if (flags & RDW_INTERNALPAINT) w->InternalPaint = true;
  if (flags & RDW_VALIDATE) {
    w->Update = Region::Combine(w->Update, area, RGN_DIFF);
    if (flags & RDW_NOFRAME) w->FrameNeeded = false;
    if (flags & RDW_NOINTERNALPAINT) w->InternalPaint = false;
    if (flags & RDW_NOERASE) w->EraseNeeded = false;
  }
  if (flags & RDW_UPDATENOW) {
    // Paints synchronously and then presents, so the result does not wait for the message loop.
    PaintNow(hwnd, children);
    PresentAll();
  } else if (flags & RDW_ERASENOW) {
    if ((w = FindWindowLive(hwnd)) != nullptr && w->FrameNeeded) {
      w->FrameNeeded = false;
      SendMessage(hwnd, WM_NCPAINT, 1, 0);
    }
  }
  return true;
}

HDC BeginPaint(HWND hwnd, PAINTSTRUCT* paint) {
  Window* w = FindWindowLive(hwnd);
  if (!w || !paint) return nullptr;
  if (w->FrameNeeded) {
    // Cleared before sending, so a nested BeginPaint in the handler does not send WM_NCPAINT
    // again.
    w->FrameNeeded = false;
    SendMessage(hwnd, WM_NCPAINT, 1, 0);
    if ((w = FindWindowLive(hwnd)) == nullptr) return nullptr;
  }
  ClipToWindow(*w);
  // The paint state is taken and cleared before WM_ERASEBKGND goes out. Whatever the handler
  // invalidates is then kept for the next WM_PAINT instead of being wiped here.
  const Region update = w->Update;
  const bool erase = w->EraseNeeded;
  w->Update = Region();
  w->EraseNeeded = false;
  w->InternalPaint = false;
  HDC dc = MakeWindowDc(*w, false, &update);
  *paint = PAINTSTRUCT{};
  paint->hdc = dc;
  paint->rcPaint = update.IsEmpty() ? RECT{} : update.Bounds();
  paint->fErase = false;
  // A handler that answers 0 has not erased, so fErase becomes true and leaves the background to
  // the painting code.
  if (dc && erase) paint->fErase = SendMessage(hwnd, WM_ERASEBKGND, static_cast<WPARAM>(dc.Value), 0) == 0;
  return dc;
}

// Only gives the DC back. The pixels reach the display with the next PresentAll.
bool EndPaint(HWND hwnd, const PAINTSTRUCT* paint) {
  if (!paint || !paint->hdc) return false;
  ReleaseDC(hwnd, paint->hdc);
  return true;
}

HDC GetDC(HWND hwnd) {
  if (!hwnd) {
    WndState& s = Wnd();
    IWndBackend* b = Backend();
    if (!b) return nullptr;
    // Pending drawing must reach the display first, or the screen read below would miss it.
    PresentAll();
    // One buffer serves the screen DCs and is read anew on each call.
    if (!s.Screen) s.Screen = std::make_unique<TopSurface>();
    s.Screen->Resize(b->ScreenWidth(), b->ScreenHeight());
    if (!s.Screen->Pixels.empty())
      b->ReadScreen(BackendRect{0, 0, s.Screen->Width, s.Screen->Height}, s.Screen->Pixels.data(),
                    s.Screen->SurfaceStride());
    HDC dc = CreateSurfaceDC(s.Screen.get());
    // The null owner keeps ReleaseWindowDcs from taking this DC for a window's own.
    if (dc) s.WindowDcs[dc.Value] = HWND();
    return dc;
  }
  Window* w = FindWindowLive(hwnd);
  return w ? MakeWindowDc(*w, false, nullptr) : HDC();
}

HDC GetWindowDC(HWND hwnd) {
  if (!hwnd) return GetDC(hwnd);
  Window* w = FindWindowLive(hwnd);
  return w ? MakeWindowDc(*w, true, nullptr) : HDC();
}

HDC GetDCEx(HWND hwnd, HRGN clip, uint32_t flags) {
  Window* w = hwnd ? FindWindowLive(hwnd) : nullptr;
  // GetDC settles both cases: a null hwnd gives the screen DC and an unknown one gives null.
  if (!w) return GetDC(hwnd);
  if (!clip) return MakeWindowDc(*w, (flags & DCX_WINDOW) != 0, nullptr);
  const std::vector<RECT> rects = GetRegionRects(clip);
  const Region extra = Region::FromRects(rects.data(), rects.size());
  return MakeWindowDc(*w, (flags & DCX_WINDOW) != 0, &extra);
}

int32_t ReleaseDC(HWND hwnd, HDC dc) {
  (void)hwnd;
  WndState& s = Wnd();
  auto it = s.WindowDcs.find(dc.Value);
  // A DC that was already released is no longer in the table, so a second release answers 0
  // instead of deleting it twice.
  if (it == s.WindowDcs.end()) return 0;
  s.WindowDcs.erase(it);
  DeleteDC(dc);
  return 1;
}

void ReleaseWindowDcs(HWND hwnd) {
  WndState& s = Wnd();
  for (auto it = s.WindowDcs.begin(); it != s.WindowDcs.end();) {
    if (it->second == hwnd && hwnd) {
      DeleteDC(HDC(it->first));
      // Erasing invalidates the iterator, so the loop goes on from the one that erase returns.
      it = s.WindowDcs.erase(it);
    } else {
      ++it;
    }
  }
}

}  // namespace nyx
