// Text drawing shared by the standard controls' files (StdCtrls*.cpp); not for other modules.
#pragma once

#include <cstdint>
#include <string>

#include "platform/gdi/Gdi.h"
#include "platform/ui/Graphics.h"
#include "platform/wnd/Wnd.h"

namespace nyx {

// Text through the control's font, in its colour (grey and embossed when disabled).
void DrawLabelText(HDC dc, TFont* font, const std::string& text, RECT r, uint32_t flags, bool enabled);
// The extent DrawText gives the text in the font; an empty text is one space high and 0 wide.
SIZE MeasureText(TFont* font, const std::string& text, uint32_t flags, int32_t width);
// The vertical scroll bar of a list of Lines rows with Page of them in view and Top the first:
// shown only while the rows do not fit.
void SetRowScrollBar(HWND wnd, int32_t Lines, int32_t Page, int32_t Top);

}  // namespace nyx
