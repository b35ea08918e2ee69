// Driving the demonstration on an X server the way a person does: windows found by their
// titles, the screen read back from the root window, the pointer and keyboard moved by
// xdotool. Used by the demo walk and by the end-to-end tests.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "tools/demo-walk/Apng.h"

namespace nyx::demo {

struct TWinRect {
  unsigned long Id = 0;
  int32_t X = 0, Y = 0, Width = 0, Height = 0;
};

class TScreenDriver {
 public:
  // Opens the display of DISPLAY; raises std::runtime_error when there is none.
  TScreenDriver();
  ~TScreenDriver();
  TScreenDriver(const TScreenDriver&) = delete;
  TScreenDriver& operator=(const TScreenDriver&) = delete;

  int32_t ScreenWidth() const;
  int32_t ScreenHeight() const;
  // The root window as the screen shows it; a rectangle of it (outside the screen black).
  TShot Grab() const;
  TShot Grab(int32_t x, int32_t y, int32_t w, int32_t h) const;
  // A viewable window whose title is `title`, with its outer rectangle on the screen. Found
  // among the root's children and their children, so a window manager's frames do not hide it.
  std::optional<TWinRect> FindWindow(const std::string& title) const;
  // Polls until the window is there (or gone); answers whether that happened in time.
  std::optional<TWinRect> WaitWindow(const std::string& title, int ms) const;
  bool WaitGone(const std::string& title, int ms) const;
  // A gradient desktop on the root window, so shaped windows show what lies behind them.
  void PaintDesktop() const;
  // The root window's own black background again, for whoever uses the display next.
  void ClearDesktop() const;
  // The desktop's colour at a point (0xRRGGBB), as PaintDesktop draws it.
  uint32_t DesktopPixel(int32_t x, int32_t y) const;
  // Viewable override-redirect windows (popups, lock windows) with their rectangles.
  std::vector<TWinRect> PopupWindows() const;
  // Sends WM_DELETE_WINDOW to the window with that title, as a window manager's close does.
  bool SendDelete(const std::string& title) const;
  // Whether a window manager has announced itself on the root window.
  bool WindowManagerRunning() const;

  // xdotool: clicks at a screen point, presses a key ("space", "alt+F4").
  static bool Click(int32_t x, int32_t y);
  static bool Key(const std::string& keys);
  static bool Xdotool(const std::string& arguments);

 private:
  void* FDisplay = nullptr;  // Display*
};

// Runs `step` until it answers true or `ms` pass, sleeping `pollMs` in between.
bool PollFor(const std::function<bool()>& step, int ms, int pollMs = 50);
void SleepMs(int ms);

}  // namespace nyx::demo
