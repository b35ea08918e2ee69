// The window system's own state, shared by its source files: the window records, the top-level
// back buffers that DCs draw into, the queue, timers and the input state.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/gdi/GdiInternal.h"
#include "platform/gdi/GdiRegion.h"
#include "platform/wnd/Wnd.h"
#include "platform/backend/WndBackend.h"

namespace nyx {

// A top-level window's back buffer: what its window and all its children draw into, shown on
// the display by presenting the rectangles that changed.
class TopSurface final : public IGdiSurface {
 public:
  // Back buffers larger than this are not allocated (the window shows nothing).
  static constexpr int64_t kMaxBytes = int64_t{1} << 30;

  void Resize(int32_t width, int32_t height);
  uint8_t* SurfacePixels() override {
    return Pixels.empty() ? nullptr : reinterpret_cast<uint8_t*>(Pixels.data());
  }
  int32_t SurfaceWidth() const override { return Width; }
  int32_t SurfaceHeight() const override { return Height; }
  int32_t SurfaceStride() const override { return Width * 4; }
  void Invalidated(const RECT& r) override;

  std::vector<uint32_t> Pixels;
  int32_t Width = 0;
  int32_t Height = 0;
  RECT Dirty{};  // union of what changed since the last present
  SurfaceId Id = 0;
};

struct ScrollBarState {
  int32_t Min = 0;
  int32_t Max = 100;
  uint32_t Page = 0;
  int32_t Pos = 0;
  int32_t TrackPos = 0;
  bool Shown = true;  // ShowScrollBar; the bar exists only while the style bit is set too
  UINT Disabled = ESB_ENABLE_BOTH;
  bool Tracking = false;
};

struct Window {
  HWND Handle;
  std::string ClassName;
  UINT ClassStyle = 0;
  HBRUSH Background;
  HICON SmallIcon;
  HICON BigIcon;
  uint32_t Style = 0;
  uint32_t ExStyle = 0;
  uintptr_t Id = 0;
  intptr_t UserData = 0;
  std::string Text;
  std::shared_ptr<const WndProc> Proc;
  HWND Parent;                  // null for top-level windows
  HWND Owner;                   // top-level windows created with a parent are owned by it
  std::vector<HWND> Children;   // z-order, topmost first
  RECT Bounds{};                // parent client coordinates (screen for top-level windows)
  RECT Client{};                // client area in window coordinates
  RECT RestoreBounds{};         // the bounds before maximising
  std::optional<Region> Shape;  // SetWindowRgn, window coordinates
  HRGN ShapeHandle;             // the region handed over, owned by the window
  Region Update;                // client coordinates
  bool EraseNeeded = false;
  bool FrameNeeded = false;  // WM_NCPAINT pending
  bool InternalPaint = false;
  bool Destroying = false;
  bool Minimized = false;
  ScrollBarState HBar;
  ScrollBarState VBar;
  std::unique_ptr<TopSurface> Surface;  // top-level windows only
  int32_t ModalDepth = 0;

  bool IsTopLevel() const { return !Parent; }
  bool IsVisibleFlag() const { return (Style & WS_VISIBLE) != 0; }
  int32_t Width() const { return Bounds.Right - Bounds.Left; }
  int32_t Height() const { return Bounds.Bottom - Bounds.Top; }
};

struct TimerEntry {
  HWND Window;
  uintptr_t Id = 0;
  int64_t IntervalNs = 0;
  int64_t DueNs = 0;
};

struct WndState {
  std::unique_ptr<IWndBackend> Backend;
  std::unordered_map<uint32_t, std::unique_ptr<Window>> Windows;
  uint32_t NextHandle = 0x10;
  std::map<std::string, WNDCLASS> Classes;  // keys lower-case
  std::vector<HWND> TopLevels;              // z-order, topmost first
  std::deque<MSG> Queue;
  // Display events not yet turned into messages: each is translated only when everything
  // queued before it was taken, so a handler's reaction (capture, a drag, a scroll-bar
  // track) applies to the events that follow it.
  std::deque<BackendEvent> Pending;
  std::vector<TimerEntry> Timers;
  bool QuitPosted = false;
  int32_t QuitCode = 0;
  HWND Focus;
  HWND Active;
  HWND Capture;
  std::vector<HWND> ModalStack;
  POINT Cursor{};
  uint32_t ButtonState = 0;  // MK_ bits
  uint32_t Modifiers = 0;    // backend modifier bits
  uint8_t KeyDown[256]{};
  MSG Current{};  // the message being processed, for GetMessageTime/GetMessagePos
  // Double clicks: the last button press.
  UINT LastClickMessage = 0;
  HWND LastClickWindow;
  int64_t LastClickNs = 0;
  POINT LastClickPoint{};
  // Caption dragging (DragHit HTCAPTION) or border sizing (HTLEFT..HTBOTTOMRIGHT) in progress.
  HWND DragWindow;
  LRESULT DragHit = 0;
  POINT DragStart{};
  RECT DragStartBounds{};
  // Scroll-bar thumb dragging.
  HWND ScrollWindow;
  int32_t ScrollBar = -1;
  int32_t ScrollGrabOffset = 0;
  // A held arrow or page area repeats its scroll: the code, and when it next fires (0: none).
  WPARAM ScrollRepeatCode = 0;
  int64_t ScrollRepeatDueNs = 0;
  // DCs handed out by GetDC/BeginPaint that must be deleted on release.
  std::unordered_map<uint32_t, HWND> WindowDcs;
  std::unique_ptr<TopSurface> Screen;  // the screen DC's copy of the composed screen
};

WndState& Wnd();
void RegisterWndEntries();
bool WndStarted();
Window* FindWindow(HWND hwnd);
Window* FindWindowLive(HWND hwnd);  // also null while the window is being destroyed
IWndBackend* Backend();
int64_t WndNowNs();

// Geometry helpers.
POINT WindowOriginOnScreen(const Window& w);  // outer top-left corner
POINT ClientOriginOnScreen(const Window& w);
Window* TopLevelOf(Window* w);
POINT OffsetInTopLevel(const Window& w);  // outer top-left corner inside its top-level
bool IsShownOnScreen(const Window& w);    // shown, and all ancestors shown, not minimised
// The part of w (window coordinates) that is on screen within its top-level: clipped by the
// ancestors' client areas, by siblings above and their ancestors' siblings above, by its own
// region and, when clipChildren, by its visible children.
Region VisibleRegion(const Window& w, bool clipChildren);

// Non-client layout.
RECT DefaultClientRect(const Window& w, const RECT& windowRect);
void RecalcClient(Window& w);
void PaintFrame(HWND hwnd, HDC dc);
LRESULT DefHitTest(const Window& w, POINT screen);
bool ScrollBarExists(const Window& w, int32_t bar);
RECT ScrollBarRect(const Window& w, int32_t bar);  // window coordinates
void PaintScrollBarsNC(const Window& w, HDC dc);
bool ScrollBarMouse(HWND hwnd, UINT msg, POINT screen);
// Fires a due scroll repeat; answers when the next one is due (0: none held).
int64_t RunScrollRepeat();

// Painting.
void CreateSurfaceFor(Window& w);
void DestroySurfaceFor(Window& w);
void InvalidateWindowTree(Window& w, const Region* windowArea, bool erase, bool frame);
void SyncBackend(Window& top);
void RestackBackend();
bool FindPaintMessage(HWND filter, MSG* msg);
void PresentAll();
void ReleaseWindowDcs(HWND hwnd);

// Messages and input.
void TranslateBackendEvent(const BackendEvent& e);
void RemoveWindowTimersAndMessages(HWND hwnd);
void ActivateTopLevel(HWND hwnd, WPARAM how);
bool InputBlocked(HWND hwnd);
void SendPosChanged(Window& w, const WINDOWPOS& pos);

}  // namespace nyx
