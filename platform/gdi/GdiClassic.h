// The classic look: 3-D edges, frame controls (buttons, check boxes, caption buttons, scroll
// arrows), focus rectangles, window captions with their gradient, icon and text, and icons
// (HICON) with a default application icon drawn by code. Colours come from GetSysColor.
#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/gdi/Gdi.h"

namespace nyx {

// A window as the drawing layer sees it: the window system's handle value. The window system's
// HWND converts to it implicitly, so calls read as on the platform.
struct GdiWindow {
  uint32_t Value = 0;
  constexpr GdiWindow() = default;
  constexpr GdiWindow(std::nullptr_t) {}
  constexpr explicit GdiWindow(uint32_t value) : Value(value) {}
  template <class H>
  requires requires(H h) {
    { h.Value } -> std::convertible_to<uint32_t>;
  }
  constexpr GdiWindow(H h) : Value(h.Value) {}
  constexpr explicit operator bool() const { return Value != 0; }
};

// What DrawCaption needs to know of a window. The window system installs these at start-up;
// without them a window has no text and the default application icon.
struct GdiWindowInfoHooks {
  std::u16string (*Text)(uint32_t window) = nullptr;
  HICON (*SmallIcon)(uint32_t window) = nullptr;  // null: the default application icon
};
void SetGdiWindowInfoHooks(const GdiWindowInfoHooks& hooks);

// ---------------------------------------------------------------------------------------------
// Edges.

inline constexpr uint32_t BDR_RAISEDOUTER = 0x0001;
inline constexpr uint32_t BDR_SUNKENOUTER = 0x0002;
inline constexpr uint32_t BDR_RAISEDINNER = 0x0004;
inline constexpr uint32_t BDR_SUNKENINNER = 0x0008;
inline constexpr uint32_t BDR_OUTER = 0x0003;
inline constexpr uint32_t BDR_INNER = 0x000C;
inline constexpr uint32_t BDR_RAISED = 0x0005;
inline constexpr uint32_t BDR_SUNKEN = 0x000A;
inline constexpr uint32_t EDGE_RAISED = BDR_RAISEDOUTER | BDR_RAISEDINNER;
inline constexpr uint32_t EDGE_SUNKEN = BDR_SUNKENOUTER | BDR_SUNKENINNER;
inline constexpr uint32_t EDGE_ETCHED = BDR_SUNKENOUTER | BDR_RAISEDINNER;
inline constexpr uint32_t EDGE_BUMP = BDR_RAISEDOUTER | BDR_SUNKENINNER;

inline constexpr uint32_t BF_LEFT = 0x0001;
inline constexpr uint32_t BF_TOP = 0x0002;
inline constexpr uint32_t BF_RIGHT = 0x0004;
inline constexpr uint32_t BF_BOTTOM = 0x0008;
inline constexpr uint32_t BF_TOPLEFT = BF_TOP | BF_LEFT;
inline constexpr uint32_t BF_TOPRIGHT = BF_TOP | BF_RIGHT;
inline constexpr uint32_t BF_BOTTOMLEFT = BF_BOTTOM | BF_LEFT;
inline constexpr uint32_t BF_BOTTOMRIGHT = BF_BOTTOM | BF_RIGHT;
inline constexpr uint32_t BF_RECT = BF_LEFT | BF_TOP | BF_RIGHT | BF_BOTTOM;
inline constexpr uint32_t BF_MIDDLE = 0x0800;  // fill the inside with the face colour
inline constexpr uint32_t BF_SOFT = 0x1000;    // the lighter colours outside (push buttons)
inline constexpr uint32_t BF_ADJUST = 0x2000;  // shrink the rectangle by the drawn edges
inline constexpr uint32_t BF_FLAT = 0x4000;    // one shadow line and a face-coloured one
inline constexpr uint32_t BF_MONO = 0x8000;    // window-frame colour outside, window colour inside

// Draws the outer and/or inner one-pixel border of `edge` on the sides of `flags`. The top and
// left lines stop one pixel short, so the bottom and right ones own the far corners. With
// BF_ADJUST, rect shrinks by the edge's width on the drawn sides.
bool DrawEdge(HDC dc, RECT* rect, uint32_t edge, uint32_t flags);

// ---------------------------------------------------------------------------------------------
// Frame controls.

inline constexpr uint32_t DFC_CAPTION = 1;
inline constexpr uint32_t DFC_MENU = 2;
inline constexpr uint32_t DFC_SCROLL = 3;
inline constexpr uint32_t DFC_BUTTON = 4;

inline constexpr uint32_t DFCS_BUTTONCHECK = 0x0000;
inline constexpr uint32_t DFCS_BUTTONRADIO = 0x0004;
inline constexpr uint32_t DFCS_BUTTON3STATE = 0x0008;
inline constexpr uint32_t DFCS_BUTTONPUSH = 0x0010;

inline constexpr uint32_t DFCS_CAPTIONCLOSE = 0x0000;
inline constexpr uint32_t DFCS_CAPTIONMIN = 0x0001;
inline constexpr uint32_t DFCS_CAPTIONMAX = 0x0002;
inline constexpr uint32_t DFCS_CAPTIONRESTORE = 0x0003;
inline constexpr uint32_t DFCS_CAPTIONHELP = 0x0004;

inline constexpr uint32_t DFCS_SCROLLUP = 0x0000;
inline constexpr uint32_t DFCS_SCROLLDOWN = 0x0001;
inline constexpr uint32_t DFCS_SCROLLLEFT = 0x0002;
inline constexpr uint32_t DFCS_SCROLLRIGHT = 0x0003;

inline constexpr uint32_t DFCS_INACTIVE = 0x0100;
inline constexpr uint32_t DFCS_PUSHED = 0x0200;
inline constexpr uint32_t DFCS_CHECKED = 0x0400;
inline constexpr uint32_t DFCS_TRANSPARENT = 0x0800;
inline constexpr uint32_t DFCS_HOT = 0x1000;
inline constexpr uint32_t DFCS_ADJUSTRECT = 0x2000;
inline constexpr uint32_t DFCS_FLAT = 0x4000;
inline constexpr uint32_t DFCS_MONO = 0x8000;

// DFC_BUTTON: push (DFCS_BUTTONPUSH), check box (DFCS_BUTTONCHECK), 3-state (DFCS_BUTTON3STATE,
// checked = the grey mark), radio; DFC_CAPTION: close, min, max, restore, help; DFC_SCROLL: the
// four arrows. With DFCS_ADJUSTRECT a push button's rect shrinks to the inside of its face.
// False for an unknown type or state, or a bad DC.
bool DrawFrameControl(HDC dc, RECT* rect, uint32_t type, uint32_t state);

// The dotted focus frame: every other pixel of the rectangle's border inverted, so drawing it
// twice restores the picture.
bool DrawFocusRect(HDC dc, const RECT* rect);

// ---------------------------------------------------------------------------------------------
// Captions.

inline constexpr uint32_t DC_ACTIVE = 0x0001;
inline constexpr uint32_t DC_SMALLCAP = 0x0002;
inline constexpr uint32_t DC_ICON = 0x0004;
inline constexpr uint32_t DC_TEXT = 0x0008;
inline constexpr uint32_t DC_INBUTTON = 0x0010;
inline constexpr uint32_t DC_GRADIENT = 0x0020;

// The caption bar of a window in rect: active or inactive caption colours (a left-to-right
// gradient with DC_GRADIENT), the window's small icon (DC_ICON) and its text in the caption
// font (DC_TEXT; the small-caption font with DC_SMALLCAP; cut with "..." when too long),
// clipped to rect. Tool-window captions (DC_SMALLCAP) show no icon.
bool DrawCaption(GdiWindow window, HDC dc, const RECT* rect, uint32_t flags);
// The same with the text and icon given (a null icon: the default application icon).
bool DrawCaptionTempW(GdiWindow window, HDC dc, const RECT* rect, HFONT font, HICON icon,
                      const char16_t* text, uint32_t flags);

// ---------------------------------------------------------------------------------------------
// Icons: 32-bit pictures with alpha, drawn blended.

inline constexpr uint32_t DI_MASK = 0x0001;
inline constexpr uint32_t DI_IMAGE = 0x0002;
inline constexpr uint32_t DI_NORMAL = 0x0003;
inline constexpr int IDI_APPLICATION = 32512;

// An icon from width x height BGRA pixels (rows top-down, straight alpha). Sizes 1..256.
HICON CreateIconFromBgra(int32_t width, int32_t height, const uint8_t* bgra);
// The default application icon (IDI_APPLICATION); a shared icon that DestroyIcon keeps.
HICON LoadIconW(std::nullptr_t, int id);
bool DestroyIcon(HICON icon);
bool GetIconSize(HICON icon, SIZE* size);
// Draws the icon scaled (nearest) to cx x cy at (x, y); 0 sizes mean the icon's own size.
bool DrawIconEx(HDC dc, int32_t x, int32_t y, HICON icon, int32_t cx, int32_t cy, uint32_t step,
                HBRUSH flicker, uint32_t flags);
bool DrawIcon(HDC dc, int32_t x, int32_t y, HICON icon);

}  // namespace nyx
