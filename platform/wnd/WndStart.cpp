// Start-up of the window system: the backend chosen from the environment, and the hooks the
// drawing layer asks for window texts and the optional GetScrollBarInfo entry.
#include <cstdlib>
#include <stdexcept>
#include <string>

#include "platform/backend/headless/HeadlessBackend.h"
#include "platform/backend/x11/X11Backend.h"
#include "platform/gdi/GdiClassic.h"
#include "platform/wnd/WndInternal.h"

namespace nyx {

std::u16string WndUtf8ToUtf16(const std::string& s) {
  std::u16string out;
  for (size_t i = 0; i < s.size();) {
    const uint8_t c = static_cast<uint8_t>(s[i]);
    uint32_t cp = 0xFFFD;
    size_t n = 1;
    if (c < 0x80) {
      cp = c;
    } else if ((c >> 5) == 6 && i + 1 < s.size()) {
      cp = ((c & 0x1F) << 6) | (s[i + 1] & 0x3F);
      n = 2;
    } else if ((c >> 4) == 14 && i + 2 < s.size()) {
      cp = ((c & 0x0F) << 12) | ((s[i + 1] & 0x3F) << 6) | (s[i + 2] & 0x3F);
      n = 3;
    } else if ((c >> 3) == 30 && i + 3 < s.size()) {
      cp = ((c & 0x07) << 18) | ((s[i + 1] & 0x3F) << 12) | ((s[i + 2] & 0x3F) << 6) | (s[i + 3] & 0x3F);
      n = 4;
    }
    i += n;
    if (cp >= 0x10000) {
      cp -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(cp));
    }
  }
  return out;
}

namespace {

std::u16string WindowTextHook(uint32_t window) {
  Window* w = FindWindow(HWND(window));
  return w ? WndUtf8ToUtf16(w->Text) : std::u16string();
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
