// Control geometry read through the window system, so borders, captions and scroll bars of any
// style count exactly as the window system lays them out.
#include "base/NyxClassGeometry.h"

#include "platform/ui/Controls.h"
#include "platform/wnd/Wnd.h"

namespace nyx {

POINT ClientOriginOffset(TControl* Control) {
  if (Control == nullptr || !Control->Is<TWinControl>()) return {0, 0};
  auto* control = static_cast<TWinControl*>(Control);
  POINT client{0, 0};
  ClientToScreen(control->Handle(), &client);
  // The outer corner: the parent's client point (Left, Top) on the screen, or (Left, Top)
  // itself for a window at the top level.
  POINT outer{Control->Left(), Control->Top()};
  if (TWinControl* parent = Control->Parent()) ClientToScreen(parent->Handle(), &outer);
  return {client.X - outer.X, client.Y - outer.Y};
}

TRect ClientRectInWindow(TControl* Control) {
  const POINT offset = ClientOriginOffset(Control);
  TRect r = Control->ClientRect();
  OffsetRect(&r, offset.X, offset.Y);
  return r;
}

TRect ControlBoundsRect(const TControl* Control) {
  return Control->BoundsRect();
}

}  // namespace nyx
