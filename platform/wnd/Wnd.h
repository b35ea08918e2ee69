// The window system: windows in a parent/child tree with styles and non-client frames, messages
// and the queue, timers, painting with invalid regions, focus, capture and input, scroll bars,
// window regions, z-order and the screen DC. Coordinates follow the desktop conventions the
// rest of the library was written against.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/backend/WndBackend.h"
#include "platform/gdi/Gdi.h"

namespace nyx {

// A window handle: a 32-bit value from the window table, 0 for none.
struct HWND {
  uint32_t Value = 0;
  constexpr HWND() = default;
  constexpr HWND(std::nullptr_t) {}
  constexpr explicit HWND(uint32_t value) : Value(value) {}
  constexpr explicit operator bool() const { return Value != 0; }
  friend constexpr bool operator==(HWND, HWND) = default;
};

using UINT = uint32_t;
using WPARAM = uintptr_t;
using LPARAM = intptr_t;
using LRESULT = intptr_t;

// A window procedure. Replacing it (SetWindowProc) is how a window is subclassed: the new
// procedure keeps the previous one and passes on what it does not handle.
using WndProc = std::function<LRESULT(HWND, UINT, WPARAM, LPARAM)>;

struct MSG {
  HWND hwnd;
  UINT message = 0;
  WPARAM wParam = 0;
  LPARAM lParam = 0;
  uint32_t time = 0;
  POINT pt{};
};

struct WINDOWPOS {
  HWND hwnd;
  HWND hwndInsertAfter;
  int32_t x = 0;
  int32_t y = 0;
  int32_t cx = 0;
  int32_t cy = 0;
  UINT flags = 0;
};

struct NCCALCSIZE_PARAMS {
  RECT rgrc[3]{};
  WINDOWPOS* lppos = nullptr;
};

struct CREATESTRUCT {
  void* lpCreateParams = nullptr;
  HWND hwndParent;
  int32_t cy = 0;
  int32_t cx = 0;
  int32_t y = 0;
  int32_t x = 0;
  uint32_t style = 0;
  std::string lpszName;
  std::string lpszClass;
  uint32_t dwExStyle = 0;
};

struct PAINTSTRUCT {
  HDC hdc{};
  bool fErase = false;
  RECT rcPaint{};
};

struct SCROLLINFO {
  UINT cbSize = sizeof(SCROLLINFO);
  UINT fMask = 0;
  int32_t nMin = 0;
  int32_t nMax = 0;
  UINT nPage = 0;
  int32_t nPos = 0;
  int32_t nTrackPos = 0;
};

// 60 bytes, the size callers put into cbSize.
struct SCROLLBARINFO {
  uint32_t cbSize = sizeof(SCROLLBARINFO);
  RECT rcScrollBar{};
  int32_t dxyLineButton = 0;
  int32_t xyThumbTop = 0;
  int32_t xyThumbBottom = 0;
  int32_t reserved = 0;
  uint32_t rgstate[6]{};
};

struct WNDCLASS {
  UINT style = 0;
  WndProc lpfnWndProc;
  HBRUSH hbrBackground{};  // background for WM_ERASEBKGND; none leaves the background alone
  std::string lpszClassName;
};

// Messages.
inline constexpr UINT WM_NULL = 0x0000;
inline constexpr UINT WM_CREATE = 0x0001;
inline constexpr UINT WM_DESTROY = 0x0002;
inline constexpr UINT WM_MOVE = 0x0003;
inline constexpr UINT WM_SIZE = 0x0005;
inline constexpr UINT WM_ACTIVATE = 0x0006;
inline constexpr UINT WM_SETFOCUS = 0x0007;
inline constexpr UINT WM_KILLFOCUS = 0x0008;
inline constexpr UINT WM_ENABLE = 0x000A;
inline constexpr UINT WM_SETREDRAW = 0x000B;
inline constexpr UINT WM_SETTEXT = 0x000C;
inline constexpr UINT WM_GETTEXT = 0x000D;
inline constexpr UINT WM_GETTEXTLENGTH = 0x000E;
inline constexpr UINT WM_PAINT = 0x000F;
inline constexpr UINT WM_CLOSE = 0x0010;
inline constexpr UINT WM_QUIT = 0x0012;
inline constexpr UINT WM_ERASEBKGND = 0x0014;
inline constexpr UINT WM_SHOWWINDOW = 0x0018;
inline constexpr UINT WM_ACTIVATEAPP = 0x001C;
inline constexpr UINT WM_CANCELMODE = 0x001F;
inline constexpr UINT WM_SETCURSOR = 0x0020;
inline constexpr UINT WM_MOUSEACTIVATE = 0x0021;
inline constexpr UINT WM_WINDOWPOSCHANGING = 0x0046;
inline constexpr UINT WM_WINDOWPOSCHANGED = 0x0047;
inline constexpr UINT WM_STYLECHANGED = 0x007D;
inline constexpr UINT WM_GETICON = 0x007F;
inline constexpr UINT WM_SETICON = 0x0080;
inline constexpr UINT WM_NCCREATE = 0x0081;
inline constexpr UINT WM_NCDESTROY = 0x0082;
inline constexpr UINT WM_NCCALCSIZE = 0x0083;
inline constexpr UINT WM_NCHITTEST = 0x0084;
inline constexpr UINT WM_NCPAINT = 0x0085;
inline constexpr UINT WM_NCACTIVATE = 0x0086;
inline constexpr UINT WM_NCMOUSEMOVE = 0x00A0;
inline constexpr UINT WM_NCLBUTTONDOWN = 0x00A1;
inline constexpr UINT WM_NCLBUTTONUP = 0x00A2;
inline constexpr UINT WM_NCLBUTTONDBLCLK = 0x00A3;
inline constexpr UINT WM_KEYDOWN = 0x0100;
inline constexpr UINT WM_KEYUP = 0x0101;
inline constexpr UINT WM_CHAR = 0x0102;  // wParam: one Unicode code point
inline constexpr UINT WM_SYSKEYDOWN = 0x0104;
inline constexpr UINT WM_SYSKEYUP = 0x0105;
inline constexpr UINT WM_COMMAND = 0x0111;
inline constexpr UINT WM_SYSCOMMAND = 0x0112;
inline constexpr UINT WM_TIMER = 0x0113;
inline constexpr UINT WM_HSCROLL = 0x0114;
inline constexpr UINT WM_VSCROLL = 0x0115;
inline constexpr UINT WM_MOUSEMOVE = 0x0200;
inline constexpr UINT WM_LBUTTONDOWN = 0x0201;
inline constexpr UINT WM_LBUTTONUP = 0x0202;
inline constexpr UINT WM_LBUTTONDBLCLK = 0x0203;
inline constexpr UINT WM_RBUTTONDOWN = 0x0204;
inline constexpr UINT WM_RBUTTONUP = 0x0205;
inline constexpr UINT WM_RBUTTONDBLCLK = 0x0206;
inline constexpr UINT WM_MBUTTONDOWN = 0x0207;
inline constexpr UINT WM_MBUTTONUP = 0x0208;
inline constexpr UINT WM_MBUTTONDBLCLK = 0x0209;
inline constexpr UINT WM_MOUSEWHEEL = 0x020A;
inline constexpr UINT WM_CAPTURECHANGED = 0x0215;
inline constexpr UINT WM_PRINTCLIENT = 0x0318;
inline constexpr UINT WM_THEMECHANGED = 0x031A;
inline constexpr UINT WM_USER = 0x0400;
inline constexpr UINT WM_APP = 0x8000;
// Message numbers from here up are free for the library's own messages.
inline constexpr UINT WM_LIBRARY_FIRST = 0xB000;

// WM_SETICON/WM_GETICON: wParam ICON_SMALL or ICON_BIG, lParam the HICON value. The window
// does not own its icons; the small one (else the big one) is drawn in its caption.
inline constexpr WPARAM ICON_SMALL = 0;
inline constexpr WPARAM ICON_BIG = 1;

// Window styles.
inline constexpr uint32_t WS_OVERLAPPED = 0x00000000;
inline constexpr uint32_t WS_POPUP = 0x80000000;
inline constexpr uint32_t WS_CHILD = 0x40000000;
inline constexpr uint32_t WS_MINIMIZE = 0x20000000;
inline constexpr uint32_t WS_VISIBLE = 0x10000000;
inline constexpr uint32_t WS_DISABLED = 0x08000000;
inline constexpr uint32_t WS_CLIPSIBLINGS = 0x04000000;
inline constexpr uint32_t WS_CLIPCHILDREN = 0x02000000;
inline constexpr uint32_t WS_MAXIMIZE = 0x01000000;
inline constexpr uint32_t WS_CAPTION = 0x00C00000;
inline constexpr uint32_t WS_BORDER = 0x00800000;
inline constexpr uint32_t WS_DLGFRAME = 0x00400000;
inline constexpr uint32_t WS_VSCROLL = 0x00200000;
inline constexpr uint32_t WS_HSCROLL = 0x00100000;
inline constexpr uint32_t WS_SYSMENU = 0x00080000;
inline constexpr uint32_t WS_THICKFRAME = 0x00040000;
inline constexpr uint32_t WS_GROUP = 0x00020000;
inline constexpr uint32_t WS_TABSTOP = 0x00010000;
inline constexpr uint32_t WS_MINIMIZEBOX = 0x00020000;
inline constexpr uint32_t WS_MAXIMIZEBOX = 0x00010000;
inline constexpr uint32_t WS_OVERLAPPEDWINDOW = 0x00CF0000;

inline constexpr uint32_t WS_EX_DLGMODALFRAME = 0x00000001;
inline constexpr uint32_t WS_EX_TOPMOST = 0x00000008;
inline constexpr uint32_t WS_EX_TRANSPARENT = 0x00000020;
inline constexpr uint32_t WS_EX_TOOLWINDOW = 0x00000080;
inline constexpr uint32_t WS_EX_WINDOWEDGE = 0x00000100;
inline constexpr uint32_t WS_EX_CLIENTEDGE = 0x00000200;
inline constexpr uint32_t WS_EX_CONTROLPARENT = 0x00010000;
inline constexpr uint32_t WS_EX_STATICEDGE = 0x00020000;
inline constexpr uint32_t WS_EX_APPWINDOW = 0x00040000;
inline constexpr uint32_t WS_EX_NOACTIVATE = 0x08000000;

inline constexpr UINT CS_DBLCLKS = 0x0008;

inline constexpr UINT GW_HWNDFIRST = 0;
inline constexpr UINT GW_HWNDLAST = 1;
inline constexpr UINT GW_HWNDNEXT = 2;
inline constexpr UINT GW_HWNDPREV = 3;
inline constexpr UINT GW_OWNER = 4;
inline constexpr UINT GW_CHILD = 5;

// SetWindowPos.
inline constexpr HWND HWND_TOP{0u};
inline constexpr HWND HWND_BOTTOM{1u};
inline constexpr HWND HWND_TOPMOST{0xFFFFFFFFu};
inline constexpr HWND HWND_NOTOPMOST{0xFFFFFFFEu};
inline constexpr UINT SWP_NOSIZE = 0x0001;
inline constexpr UINT SWP_NOMOVE = 0x0002;
inline constexpr UINT SWP_NOZORDER = 0x0004;
inline constexpr UINT SWP_NOREDRAW = 0x0008;
inline constexpr UINT SWP_NOACTIVATE = 0x0010;
inline constexpr UINT SWP_FRAMECHANGED = 0x0020;
inline constexpr UINT SWP_SHOWWINDOW = 0x0040;
inline constexpr UINT SWP_HIDEWINDOW = 0x0080;
inline constexpr UINT SWP_NOCOPYBITS = 0x0100;
inline constexpr UINT SWP_NOOWNERZORDER = 0x0200;
inline constexpr UINT SWP_NOSENDCHANGING = 0x0400;

// ShowWindow.
inline constexpr int32_t SW_HIDE = 0;
inline constexpr int32_t SW_SHOWNORMAL = 1;
inline constexpr int32_t SW_SHOWMINIMIZED = 2;
inline constexpr int32_t SW_SHOWMAXIMIZED = 3;
inline constexpr int32_t SW_SHOWNOACTIVATE = 4;
inline constexpr int32_t SW_SHOW = 5;
inline constexpr int32_t SW_MINIMIZE = 6;
inline constexpr int32_t SW_SHOWMINNOACTIVE = 7;
inline constexpr int32_t SW_SHOWNA = 8;
inline constexpr int32_t SW_RESTORE = 9;

// WM_SIZE kinds.
inline constexpr WPARAM SIZE_RESTORED = 0;
inline constexpr WPARAM SIZE_MINIMIZED = 1;
inline constexpr WPARAM SIZE_MAXIMIZED = 2;

// WM_NCHITTEST answers.
inline constexpr LRESULT HTERROR = -2;
inline constexpr LRESULT HTTRANSPARENT = -1;
inline constexpr LRESULT HTNOWHERE = 0;
inline constexpr LRESULT HTCLIENT = 1;
inline constexpr LRESULT HTCAPTION = 2;
inline constexpr LRESULT HTSYSMENU = 3;
inline constexpr LRESULT HTHSCROLL = 6;
inline constexpr LRESULT HTVSCROLL = 7;
inline constexpr LRESULT HTMINBUTTON = 8;
inline constexpr LRESULT HTMAXBUTTON = 9;
inline constexpr LRESULT HTLEFT = 10;
inline constexpr LRESULT HTRIGHT = 11;
inline constexpr LRESULT HTTOP = 12;
inline constexpr LRESULT HTTOPLEFT = 13;
inline constexpr LRESULT HTTOPRIGHT = 14;
inline constexpr LRESULT HTBOTTOM = 15;
inline constexpr LRESULT HTBOTTOMLEFT = 16;
inline constexpr LRESULT HTBOTTOMRIGHT = 17;
inline constexpr LRESULT HTBORDER = 18;
inline constexpr LRESULT HTCLOSE = 20;

// WM_ACTIVATE.
inline constexpr WPARAM WA_INACTIVE = 0;
inline constexpr WPARAM WA_ACTIVE = 1;
inline constexpr WPARAM WA_CLICKACTIVE = 2;

// WM_SYSCOMMAND.
inline constexpr WPARAM SC_MINIMIZE = 0xF020;
inline constexpr WPARAM SC_MAXIMIZE = 0xF030;
inline constexpr WPARAM SC_CLOSE = 0xF060;
inline constexpr WPARAM SC_RESTORE = 0xF120;

// Mouse key state in wParam of mouse messages.
inline constexpr WPARAM MK_LBUTTON = 0x0001;
inline constexpr WPARAM MK_RBUTTON = 0x0002;
inline constexpr WPARAM MK_SHIFT = 0x0004;
inline constexpr WPARAM MK_CONTROL = 0x0008;
inline constexpr WPARAM MK_MBUTTON = 0x0010;
inline constexpr int32_t WHEEL_DELTA = 120;

// Virtual keys.
inline constexpr uint32_t VK_BACK = 0x08;
inline constexpr uint32_t VK_TAB = 0x09;
inline constexpr uint32_t VK_RETURN = 0x0D;
inline constexpr uint32_t VK_SHIFT = 0x10;
inline constexpr uint32_t VK_CONTROL = 0x11;
inline constexpr uint32_t VK_MENU = 0x12;
inline constexpr uint32_t VK_ESCAPE = 0x1B;
inline constexpr uint32_t VK_SPACE = 0x20;
inline constexpr uint32_t VK_PRIOR = 0x21;
inline constexpr uint32_t VK_NEXT = 0x22;
inline constexpr uint32_t VK_END = 0x23;
inline constexpr uint32_t VK_HOME = 0x24;
inline constexpr uint32_t VK_LEFT = 0x25;
inline constexpr uint32_t VK_UP = 0x26;
inline constexpr uint32_t VK_RIGHT = 0x27;
inline constexpr uint32_t VK_DOWN = 0x28;
inline constexpr uint32_t VK_INSERT = 0x2D;
inline constexpr uint32_t VK_DELETE = 0x2E;
inline constexpr uint32_t VK_F1 = 0x70;
inline constexpr uint32_t VK_F12 = 0x7B;

// PeekMessage.
inline constexpr UINT PM_NOREMOVE = 0x0000;
inline constexpr UINT PM_REMOVE = 0x0001;

// GetWindowLong indices.
inline constexpr int32_t GWL_STYLE = -16;
inline constexpr int32_t GWL_EXSTYLE = -20;
inline constexpr int32_t GWL_ID = -12;
inline constexpr int32_t GWLP_USERDATA = -21;

// RedrawWindow.
inline constexpr UINT RDW_INVALIDATE = 0x0001;
inline constexpr UINT RDW_INTERNALPAINT = 0x0002;
inline constexpr UINT RDW_ERASE = 0x0004;
inline constexpr UINT RDW_VALIDATE = 0x0008;
inline constexpr UINT RDW_NOINTERNALPAINT = 0x0010;
inline constexpr UINT RDW_NOERASE = 0x0020;
inline constexpr UINT RDW_NOCHILDREN = 0x0040;
inline constexpr UINT RDW_ALLCHILDREN = 0x0080;
inline constexpr UINT RDW_UPDATENOW = 0x0100;
inline constexpr UINT RDW_ERASENOW = 0x0200;
inline constexpr UINT RDW_FRAME = 0x0400;
inline constexpr UINT RDW_NOFRAME = 0x0800;

// GetDCEx.
inline constexpr uint32_t DCX_WINDOW = 0x00000001;
inline constexpr uint32_t DCX_CACHE = 0x00000002;
inline constexpr uint32_t DCX_CLIPCHILDREN = 0x00000008;
inline constexpr uint32_t DCX_CLIPSIBLINGS = 0x00000010;

// Scroll bars.
inline constexpr int32_t SB_HORZ = 0;
inline constexpr int32_t SB_VERT = 1;
inline constexpr int32_t SB_CTL = 2;
inline constexpr int32_t SB_BOTH = 3;
inline constexpr WPARAM SB_LINEUP = 0;
inline constexpr WPARAM SB_LINEDOWN = 1;
inline constexpr WPARAM SB_PAGEUP = 2;
inline constexpr WPARAM SB_PAGEDOWN = 3;
inline constexpr WPARAM SB_THUMBPOSITION = 4;
inline constexpr WPARAM SB_THUMBTRACK = 5;
inline constexpr WPARAM SB_TOP = 6;
inline constexpr WPARAM SB_BOTTOM = 7;
inline constexpr WPARAM SB_ENDSCROLL = 8;
inline constexpr UINT SIF_RANGE = 0x0001;
inline constexpr UINT SIF_PAGE = 0x0002;
inline constexpr UINT SIF_POS = 0x0004;
inline constexpr UINT SIF_DISABLENOSCROLL = 0x0008;
inline constexpr UINT SIF_TRACKPOS = 0x0010;
inline constexpr UINT SIF_ALL = 0x0017;
inline constexpr UINT ESB_ENABLE_BOTH = 0x0000;
inline constexpr UINT ESB_DISABLE_LTUP = 0x0001;
inline constexpr UINT ESB_DISABLE_RTDN = 0x0002;
inline constexpr UINT ESB_DISABLE_BOTH = 0x0003;
inline constexpr int32_t OBJID_VSCROLL = -5;
inline constexpr int32_t OBJID_HSCROLL = -6;
inline constexpr uint32_t STATE_SYSTEM_UNAVAILABLE = 0x0001;
inline constexpr uint32_t STATE_SYSTEM_PRESSED = 0x0008;
inline constexpr uint32_t STATE_SYSTEM_INVISIBLE = 0x8000;
inline constexpr uint32_t STATE_SYSTEM_OFFSCREEN = 0x10000;
inline constexpr int32_t WSB_PROP_VSTYLE = 0x0100;
inline constexpr int32_t WSB_PROP_HSTYLE = 0x0200;
inline constexpr int32_t WSB_PROP_VBKGCOLOR = 0x0040;
inline constexpr int32_t WSB_PROP_HBKGCOLOR = 0x0080;

// Packing of coordinates and words into message parameters; coordinates are signed 16-bit.
constexpr LPARAM MakeLParam(int32_t low, int32_t high) {
  return static_cast<LPARAM>(static_cast<int32_t>((static_cast<uint32_t>(high & 0xFFFF) << 16) |
                                                  static_cast<uint32_t>(low & 0xFFFF)));
}
constexpr WPARAM MakeWParam(uint32_t low, uint32_t high) {
  return ((high & 0xFFFFu) << 16) | (low & 0xFFFFu);
}
constexpr uint16_t LoWord(uintptr_t v) {
  return static_cast<uint16_t>(v & 0xFFFF);
}
constexpr uint16_t HiWord(uintptr_t v) {
  return static_cast<uint16_t>((v >> 16) & 0xFFFF);
}
constexpr int32_t GetXLParam(LPARAM v) {
  return static_cast<int16_t>(v & 0xFFFF);
}
constexpr int32_t GetYLParam(LPARAM v) {
  return static_cast<int16_t>((v >> 16) & 0xFFFF);
}
// The wheel delta of WM_MOUSEWHEEL (multiples of WHEEL_DELTA, positive away from the user).
constexpr int32_t GetWheelDelta(WPARAM v) {
  return static_cast<int16_t>((v >> 16) & 0xFFFF);
}

inline constexpr LRESULT MA_ACTIVATE = 1;
inline constexpr LRESULT MA_NOACTIVATE = 3;

// --- Classes and windows -------------------------------------------------------------------
bool RegisterClass(const WNDCLASS& wndClass);
// An unregistered class name gives a window with the default procedure. Bounds are in the
// parent's client coordinates (screen coordinates for top-level windows).
HWND CreateWindowEx(uint32_t exStyle, const std::string& className, const std::string& windowName,
                    uint32_t style, int32_t x, int32_t y, int32_t width, int32_t height, HWND parent,
                    uintptr_t idOrMenu = 0, void* param = nullptr);
bool DestroyWindow(HWND hwnd);
bool IsWindow(HWND hwnd);
std::string GetClassName(HWND hwnd);
HWND GetParent(HWND hwnd);
HWND GetAncestorTop(HWND hwnd);  // the top-level window that holds hwnd
bool IsChild(HWND parent, HWND hwnd);
HWND GetWindowChild(HWND hwnd, size_t topFirstIndex);  // children in z-order, topmost first
size_t GetChildCount(HWND hwnd);
HWND GetTopWindowAt(size_t topFirstIndex);  // top-level windows, topmost first
size_t GetTopWindowCount();
HWND SetParent(HWND hwnd, HWND newParent);
// GW_HWNDFIRST/LAST/NEXT/PREV walk the siblings in z-order (top first), GW_OWNER and GW_CHILD
// (the topmost child).
HWND GetWindow(HWND hwnd, UINT relation);

LRESULT DefWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
WndProc GetWindowProc(HWND hwnd);
// Installs a new procedure and answers the one it replaced.
WndProc SetWindowProc(HWND hwnd, WndProc proc);
LRESULT CallWindowProc(const WndProc& proc, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

intptr_t GetWindowLong(HWND hwnd, int32_t index);
intptr_t SetWindowLong(HWND hwnd, int32_t index, intptr_t value);

bool SetWindowText(HWND hwnd, const std::string& utf8);
std::string GetWindowText(HWND hwnd);

// --- Position, size, visibility, z-order ---------------------------------------------------
bool SetWindowPos(HWND hwnd, HWND insertAfter, int32_t x, int32_t y, int32_t cx, int32_t cy, UINT flags);
bool MoveWindow(HWND hwnd, int32_t x, int32_t y, int32_t width, int32_t height, bool repaint);
bool ShowWindow(HWND hwnd, int32_t command);
bool BringWindowToTop(HWND hwnd);
bool IsWindowVisible(HWND hwnd);  // the window and all its ancestors are shown
bool IsIconic(HWND hwnd);
bool GetWindowRect(HWND hwnd, RECT* rect);  // screen coordinates
bool GetClientRect(HWND hwnd, RECT* rect);  // (0, 0, client width, client height)
// The window's bounds in its parent's client coordinates.
bool GetWindowBounds(HWND hwnd, RECT* rect);
// The client area's offset from the window's outer top-left corner.
POINT GetClientOffset(HWND hwnd);
bool ClientToScreen(HWND hwnd, POINT* point);
bool ScreenToClient(HWND hwnd, POINT* point);
int32_t MapWindowPoints(HWND from, HWND to, POINT* points, uint32_t count);
HWND WindowFromPoint(POINT screenPoint);
HWND ChildWindowFromPoint(HWND parent, POINT clientPoint);

// The window takes ownership of region (a region in window coordinates); 0 removes the region.
int32_t SetWindowRgn(HWND hwnd, HRGN region, bool redraw);
// Copies the window region into region; answers the region kind, ERROR when there is none.
int32_t GetWindowRgn(HWND hwnd, HRGN region);

// --- Messages -------------------------------------------------------------------------------
LRESULT SendMessage(HWND hwnd, UINT msg, WPARAM wParam = 0, LPARAM lParam = 0);
bool PostMessage(HWND hwnd, UINT msg, WPARAM wParam = 0, LPARAM lParam = 0);
void PostQuitMessage(int32_t exitCode);
// Waits for the next message; false on WM_QUIT. Throws std::logic_error when nothing can ever
// arrive (a virtual clock with no timer and no input waiting).
bool GetMessage(MSG* msg, HWND filter = nullptr, UINT first = 0, UINT last = 0);
// On a virtual clock, a PeekMessage right after one that found nothing moves the clock to the
// next timer instead of answering "nothing" again.
bool PeekMessage(MSG* msg, HWND filter, UINT first, UINT last, UINT removeFlags);
bool WaitMessage(int32_t timeoutMs = -1);
bool TranslateMessage(const MSG* msg);
LRESULT DispatchMessage(const MSG* msg);
uint32_t GetMessageTime();
POINT GetMessagePos();

// --- Timers and the performance counter -----------------------------------------------------
// Answers the timer id (non-zero) or 0 when the window does not exist. A timer of the same
// window and id replaces the earlier one. Intervals below 1 ms become 1 ms.
uintptr_t SetTimer(HWND hwnd, uintptr_t id, UINT elapseMs);
bool KillTimer(HWND hwnd, uintptr_t id);
bool QueryPerformanceCounter(int64_t* counter);
bool QueryPerformanceFrequency(int64_t* frequency);
uint32_t GetTickCount();

// --- Painting -------------------------------------------------------------------------------
bool InvalidateRect(HWND hwnd, const RECT* rect, bool erase);
bool InvalidateRgn(HWND hwnd, HRGN region, bool erase);
bool ValidateRect(HWND hwnd, const RECT* rect);
bool UpdateWindow(HWND hwnd);
bool RedrawWindow(HWND hwnd, const RECT* rect, HRGN region, UINT flags);
bool GetUpdateRect(HWND hwnd, RECT* rect, bool erase);
int32_t GetUpdateRgn(HWND hwnd, HRGN region, bool erase);
HDC BeginPaint(HWND hwnd, PAINTSTRUCT* paint);
bool EndPaint(HWND hwnd, const PAINTSTRUCT* paint);
// GetDC(0) is the screen: reads give the composed screen, drawing goes nowhere.
HDC GetDC(HWND hwnd);
HDC GetWindowDC(HWND hwnd);
HDC GetDCEx(HWND hwnd, HRGN clip, uint32_t flags);
int32_t ReleaseDC(HWND hwnd, HDC dc);
// Shows what was drawn into the back buffers (the loop does this before it waits).
void FlushWindows();

// --- Focus, activation, capture, input -----------------------------------------------------
HWND SetFocus(HWND hwnd);
HWND GetFocus();
HWND SetActiveWindow(HWND hwnd);
HWND GetActiveWindow();
bool SetForegroundWindow(HWND hwnd);
HWND SetCapture(HWND hwnd);
bool ReleaseCapture();
HWND GetCapture();
bool EnableWindow(HWND hwnd, bool enable);
bool IsWindowEnabled(HWND hwnd);
bool GetCursorPos(POINT* point);
int16_t GetKeyState(int32_t virtualKey);
// A modal loop for hwnd: while it runs, input to every other top-level window is dropped.
// Returns when EndModal(hwnd) is called or the window is destroyed.
void RunModalLoop(HWND hwnd);
void EndModal(HWND hwnd);
HWND GetModalWindow();
// The blocking alone, for a caller that runs its own modal loop: between the two calls input
// goes only to hwnd and the windows it owns. Pairs nest; a destroyed window leaves by itself.
void BeginModalState(HWND hwnd);
void EndModalState(HWND hwnd);

// --- Scroll bars ---------------------------------------------------------------------------
int32_t SetScrollInfo(HWND hwnd, int32_t bar, const SCROLLINFO* info, bool redraw);
bool GetScrollInfo(HWND hwnd, int32_t bar, SCROLLINFO* info);
int32_t SetScrollPos(HWND hwnd, int32_t bar, int32_t pos, bool redraw);
int32_t GetScrollPos(HWND hwnd, int32_t bar);
bool SetScrollRange(HWND hwnd, int32_t bar, int32_t minPos, int32_t maxPos, bool redraw);
bool ShowScrollBar(HWND hwnd, int32_t bar, bool show);
bool EnableScrollBar(HWND hwnd, UINT bar, UINT arrows);
bool GetScrollBarInfo(HWND hwnd, int32_t objectId, SCROLLBARINFO* info);
// No flat scroll bars exist here: every property is 0.
bool FlatSB_GetScrollProp(HWND hwnd, int32_t property, int32_t* value);

// --- Shell ---------------------------------------------------------------------------------
struct ShellResult {
  bool Ok = false;
  std::string Error;  // empty when Ok
};
// "open" starts the desktop's opener for target (an address or a file) detached from us, the
// target passed as one argument. Other verbs fail.
ShellResult ShellExecute(HWND hwnd, const std::string& verb, const std::string& target);

// --- Start-up ------------------------------------------------------------------------------
// Installs the backend and starts the window system; destroys every window of a previous one.
void InitializeWnd(std::unique_ptr<IWndBackend> backend);
void FinalizeWnd();
IWndBackend* WndBackend();
// A setting the desktop publishes for its programs (IWndBackend::DesktopIntSetting); nullopt
// without a window system or without such a setting.
std::optional<int32_t> GetDesktopIntSetting(std::string_view name);

// The RAII form of the above, for main() and test fixtures.
class WndSession {
 public:
  explicit WndSession(std::unique_ptr<IWndBackend> backend) { InitializeWnd(std::move(backend)); }
  ~WndSession() { FinalizeWnd(); }
  WndSession(const WndSession&) = delete;
  WndSession& operator=(const WndSession&) = delete;
};

}  // namespace nyx

template <>
struct std::hash<nyx::HWND> {
  size_t operator()(nyx::HWND h) const noexcept { return std::hash<uint32_t>()(h.Value); }
};
