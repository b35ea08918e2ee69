// The one interface between the window system and a display: top-level surfaces that show a
// window's back buffer, their place, stacking and shape, screen reads, input events and waiting.
// Header-only so that the backends can implement it without linking the window system.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace nyx {

// Screen rectangles of the backend, right and bottom exclusive.
struct BackendRect {
  int32_t Left = 0;
  int32_t Top = 0;
  int32_t Right = 0;
  int32_t Bottom = 0;
  int32_t Width() const { return Right - Left; }
  int32_t Height() const { return Bottom - Top; }
  bool IsEmpty() const { return Right <= Left || Bottom <= Top; }
  friend bool operator==(const BackendRect&, const BackendRect&) = default;
};

using SurfaceId = uint32_t;

enum class SurfaceKind : uint8_t {
  Managed,  // a form: placed by the window manager when there is one, no decorations
  Popup,    // drop-downs, tool popups, lock windows: placed exactly, never managed
};

enum class BackendEventKind : uint8_t {
  MouseMove,
  ButtonDown,
  ButtonUp,
  Wheel,
  KeyDown,
  KeyUp,
  Close,   // the user asked to close the surface (window manager close)
  Expose,  // part of the surface must be presented again
  FocusIn,
  FocusOut,
  Moved,     // the window manager moved the surface; Rect holds the new screen bounds
  Restored,  // the window manager showed a minimised surface again
};

// Mouse buttons as the X protocol numbers them (1 left, 2 middle, 3 right).
inline constexpr int32_t kButtonLeft = 1;
inline constexpr int32_t kButtonMiddle = 2;
inline constexpr int32_t kButtonRight = 3;

// Modifier bits of an event.
inline constexpr uint32_t kModShift = 0x1;
inline constexpr uint32_t kModControl = 0x4;
inline constexpr uint32_t kModAlt = 0x8;

struct BackendEvent {
  BackendEventKind Kind = BackendEventKind::MouseMove;
  SurfaceId Surface = 0;  // 0: not tied to a surface (pointer events go by screen position)
  int32_t X = 0;          // pointer position in screen coordinates
  int32_t Y = 0;
  int32_t Button = 0;   // ButtonDown/Up: 1..3; Wheel: the delta in multiples of 120
  uint32_t KeySym = 0;  // key events: the X key symbol value
  uint32_t Modifiers = 0;
  std::string Text;  // KeyDown: the UTF-8 text the key produced, may be empty
  BackendRect Rect;  // Expose / Moved
};

class IWndBackend {
 public:
  virtual ~IWndBackend() = default;

  virtual const char* Name() const = 0;
  virtual int32_t ScreenWidth() const = 0;
  virtual int32_t ScreenHeight() const = 0;

  // Surfaces start hidden. Bounds are in screen coordinates.
  virtual SurfaceId CreateSurface(SurfaceKind kind, const BackendRect& bounds) = 0;
  virtual void DestroySurface(SurfaceId id) = 0;
  virtual void SetSurfaceBounds(SurfaceId id, const BackendRect& bounds) = 0;
  virtual void SetSurfaceVisible(SurfaceId id, bool visible) = 0;
  // Takes a shown surface off the screen as minimised. Where a window manager keeps minimised
  // windows (and can give them back, reported as Restored) it is handed to it; elsewhere the
  // surface is hidden.
  virtual void MinimizeSurface(SurfaceId id) { SetSurfaceVisible(id, false); }
  // The full stacking of the visible and hidden surfaces, topmost first.
  virtual void StackSurfaces(const std::vector<SurfaceId>& topFirst) = 0;
  // The surface's shape as y-x banded rectangles relative to its top-left corner; nullptr
  // removes the shape (the surface is its whole rectangle again).
  virtual void SetSurfaceShape(SurfaceId id, const std::vector<BackendRect>* rects) = 0;
  virtual void SetSurfaceTitle(SurfaceId id, const std::string& utf8) = 0;
  virtual void FocusSurface(SurfaceId id) = 0;

  // Shows the part `area` (surface coordinates) of a top-down 32-bit BGRA buffer.
  virtual void Present(SurfaceId id, const uint32_t* pixels, int32_t width, int32_t height,
                       int32_t strideBytes, const BackendRect& area) = 0;
  // Reads screen pixels of `area` into dst (BGRA, alpha 255). Parts outside the screen are
  // black. False when the screen cannot be read.
  virtual bool ReadScreen(const BackendRect& area, uint32_t* dst, int32_t dstStrideBytes) = 0;

  // Appends waiting events; waits at most timeoutMs (negative: until something arrives or
  // Wake) when none are waiting. Returns true when events were appended.
  virtual bool WaitEvents(int32_t timeoutMs, std::vector<BackendEvent>& out) = 0;
  virtual void Wake() = 0;
  // Monotonic nanoseconds: the clock that timers and the performance counter run on.
  virtual int64_t NowNanoseconds() = 0;
  // A virtual clock jumps to `nanoseconds` (never backwards) and answers true; a real clock
  // answers false and the caller waits instead.
  virtual bool JumpClockTo(int64_t nanoseconds) {
    (void)nanoseconds;
    return false;
  }
  // An integer the desktop publishes for its programs under Name (on X, its settings daemon's
  // "Gtk/EnableAnimations" and the like); nullopt when there is no such setting or no desktop.
  virtual std::optional<int32_t> DesktopIntSetting(std::string_view name) {
    (void)name;
    return std::nullopt;
  }
};

}  // namespace nyx
