// Control geometry shared by the capture and the form animation: where a control's client area
// lies inside its outer rectangle, and a control's bounds in its parent's client coordinates.
#pragma once

#include "base/NyxUtils.h"
#include "platform/gdi/Gdi.h"

namespace nyx {

class TControl;

// The offset of the client area's top-left corner from the outer top-left corner: the left
// border's width and the top border's plus caption's height. (0, 0) for a control without a
// window of its own; a windowed control gets its window here if it has none yet.
POINT ClientOriginOffset(TControl* Control);
// The client rectangle in coordinates whose origin is the control's outer top-left corner.
TRect ClientRectInWindow(TControl* Control);
// (Left, Top, Left + Width, Top + Height) in the parent's client coordinates (for a top-level
// form: the screen).
TRect ControlBoundsRect(const TControl* Control);

}  // namespace nyx
