// What the demo walk and the end-to-end tests know of the demonstration's windows: their
// titles and where the buttons sit in their client areas.
#pragma once

#include <cstdint>

#include "tools/demo-walk/ScreenDriver.h"

namespace nyx::demo {

inline constexpr const char* kSplashTitle = "Nyx Lumeo";
inline constexpr const char* kMainTitle = "Nyx Lumeo 1.0 Demo";
inline constexpr const char* kAboutTitleBar = "About Nyx Lumeo";
inline constexpr const char* kPriceTitle = "Pricing";
inline constexpr const char* kDesignerTitle = "Edit...";

inline constexpr int32_t kMainClientWidth = 458, kMainClientHeight = 248;

struct TClientPoint {
  int32_t X, Y;
};
// Button centres in client coordinates.
inline constexpr TClientPoint kEditorButton{4 + 41, 217 + 12};
inline constexpr TClientPoint kExecuteButton{95 + 41, 217 + 12};
inline constexpr TClientPoint kPricingButton{184 + 41, 217 + 12};
inline constexpr TClientPoint kAboutButton{276 + 41, 217 + 12};
inline constexpr TClientPoint kOrderButton{368 + 41, 217 + 12};
inline constexpr TClientPoint kAboutOk{123 + 37, 142 + 12};
inline constexpr TClientPoint kPriceClose{176 + 37, 229 + 12};
inline constexpr TClientPoint kPriceOrderLink{258 + 24 + 20, 34 + 7 + 6};
inline constexpr TClientPoint kDesignerOk{159 + 37, 288 + 12};

// Where a form's client area starts inside its outer rectangle. Fixed and dialog frames are
// measured on the main form (outer size against its known client size); a sizeable frame is
// one pixel wider on each side.
struct TFrameOffsets {
  int32_t Border = 3, Top = 22;
  static TFrameOffsets Measure(const TWinRect& main) {
    TFrameOffsets f;
    f.Border = (main.Width - kMainClientWidth) / 2;
    f.Top = main.Height - kMainClientHeight - f.Border;
    return f;
  }
  TFrameOffsets Sizeable() const { return TFrameOffsets{Border + 1, Top + 1}; }
};

inline bool ClickClient(const TWinRect& window, const TFrameOffsets& frame, TClientPoint p) {
  return TScreenDriver::Click(window.X + frame.Border + p.X, window.Y + frame.Top + p.Y);
}

}  // namespace nyx::demo
