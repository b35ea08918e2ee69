// Start-up of the window system: the hooks the drawing layer asks for window texts and the
// optional GetScrollBarInfo entry. The backend is chosen by the program (BackendChooser.h).
#include <string>

#include "platform/gdi/GdiClassic.h"
#include "platform/text/TextCodec.h"
#include "platform/wnd/WndInternal.h"

namespace nyx {

namespace {

std::u16string WindowTextHook(uint32_t window) {
  Window* w = FindWindow(HWND(window));
  return w ? Utf8ToUtf16(w->Text) : std::u16string();
}

HICON WindowIconHook(uint32_t window) {
  Window* w = FindWindow(HWND(window));
  if (!w) return nullptr;
  const HICON icon = HICON(static_cast<uint32_t>(SendMessage(w->Handle, WM_GETICON, ICON_SMALL, 0)));
  return icon ? icon : HICON(static_cast<uint32_t>(SendMessage(w->Handle, WM_GETICON, ICON_BIG, 0)));
}

}  // namespace

void RegisterWndEntries() {
  GdiWindowInfoHooks hooks;
  hooks.Text = WindowTextHook;
  hooks.SmallIcon = WindowIconHook;
  SetGdiWindowInfoHooks(hooks);
  RegisterOptionalEntry("user32", "GetScrollBarInfo", reinterpret_cast<GdiEntryProc>(&GetScrollBarInfo));
  RegisterOptionalEntry("comctl32", "FlatSB_GetScrollProp",
                        reinterpret_cast<GdiEntryProc>(&FlatSB_GetScrollProp));
}

}  // namespace nyx
