// Start-up of the window system: the backend chosen from the environment, and the hooks the
// drawing layer asks for window texts and the optional GetScrollBarInfo entry.
#include <cstdlib>
#include <stdexcept>
#include <string>

#include "platform/backend/headless/HeadlessBackend.h"
#include "platform/backend/x11/X11Backend.h"
#include "platform/gdi/GdiClassic.h"
#include "platform/gdi/GdiFont.h"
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

std::unique_ptr<IWndBackend> CreateBackendFromEnvironment() {
  const char* chosen = std::getenv("NYX_BACKEND");
  std::string name = chosen ? chosen : "";
  if (name.empty()) {
    const char* display = std::getenv("DISPLAY");
    name = display && *display ? "x11" : "headless";
  }
  if (name == "headless") return CreateHeadlessBackend();
  if (name == "x11") return CreateX11Backend();
  throw std::runtime_error("NYX_BACKEND must be x11 or headless, not \"" + name + "\"");
}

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
