// What every example shares: one line per claim it checks ("ok: ..." or "FAILED: ..."), the exit
// status of the whole, and reading the screen back.
#pragma once

#include <cstdio>

#include "platform/ui/Controls.h"
#include "platform/ui/Graphics.h"
#include "platform/wnd/Wnd.h"

namespace example {

inline int failures = 0;

inline void Check(bool ok, const char* what) {
  std::printf("%s: %s\n", ok ? "ok" : "FAILED", what);
  if (!ok) ++failures;
}

inline int Result() {
  return failures == 0 ? 0 : 1;
}

// The colour on the screen at a point (screen coordinates).
inline nyx::COLORREF ScreenAt(int32_t x, int32_t y) {
  nyx::HDC dc = nyx::GetDC(nullptr);
  const nyx::COLORREF c = nyx::GetPixel(dc, x, y);
  nyx::ReleaseDC(nullptr, dc);
  return c;
}

// The colour on the screen at a point of a control's client area.
inline nyx::COLORREF ClientAt(const nyx::TControl* control, int32_t x, int32_t y) {
  const nyx::POINT p = control->ClientToScreen({x, y});
  return ScreenAt(p.X, p.Y);
}

}  // namespace example
