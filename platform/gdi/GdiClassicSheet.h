// A specimen sheet of the drawing layer's looks: every edge, frame control and state, classic
// and themed window frames with captions, focus rectangles and sample text in the families the
// forms use. Drawn by the gdi-sheet tool for looking at, and kept as a golden picture.
#pragma once

#include <cstdint>

#include "platform/gdi/Gdi.h"

namespace nyx {

inline constexpr int32_t kGdiSheetWidth = 640;
inline constexpr int32_t kGdiSheetHeight = 584;

// Draws the sheet with its top-left corner at the DC's logical (0, 0). False for a bad DC.
bool DrawGdiSheet(HDC dc);

}  // namespace nyx
