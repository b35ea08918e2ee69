// Text drawing shared by the standard controls' files (StdCtrls*.cpp); not for other modules.
#pragma once

#include <cstdint>
#include <string>

#include "platform/gdi/Gdi.h"
#include "platform/ui/Graphics.h"

namespace nyx {

// Text through the control's font, in its colour (grey and embossed when disabled).
void DrawLabelText(HDC dc, TFont* font, const std::string& text, RECT r, uint32_t flags, bool enabled);
// The extent DrawText gives the text in the font; an empty text is one space high and 0 wide.
SIZE MeasureText(TFont* font, const std::string& text, uint32_t flags, int32_t width);

}  // namespace nyx
