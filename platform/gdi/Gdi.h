// The drawing layer's public interface: typed handles, geometry and bitmap records, device
// contexts, regions, block transfers, brushes and pens, system colours and metrics, and the
// optional-entry table through which "when present" library functions are found at run time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

namespace nyx {

// ---------------------------------------------------------------------------------------------
// Handles. Every handle is a 32-bit value (kind, generation, slot); each kind has its own C++
// type so a region cannot be passed where a brush is expected. Value 0 is the null handle.

enum class GdiKind : uint8_t {
  Invalid = 0,  // not "None": X11 headers define that as a macro
  Dc = 1,
  Bitmap = 2,
  Region = 3,
  Brush = 4,
  Pen = 5,
  Font = 6,
  Icon = 7,
  Module = 8,
  Theme = 9,
};

// The kind a handle value carries in its top four bits.
constexpr GdiKind GdiKindOfValue(uint32_t value) noexcept {
  return static_cast<GdiKind>(value >> 28);
}

struct HGDIOBJ {
  uint32_t Value = 0;
  constexpr HGDIOBJ() = default;
  constexpr HGDIOBJ(std::nullptr_t) {}
  constexpr explicit HGDIOBJ(uint32_t value) : Value(value) {}
  constexpr explicit operator bool() const { return Value != 0; }
  friend constexpr bool operator==(HGDIOBJ, HGDIOBJ) = default;
};

template <GdiKind K>
struct GdiHandle {
  static constexpr GdiKind Kind = K;
  uint32_t Value = 0;
  constexpr GdiHandle() = default;
  constexpr GdiHandle(std::nullptr_t) {}
  constexpr explicit GdiHandle(uint32_t value) : Value(value) {}
  constexpr explicit operator bool() const { return Value != 0; }
  constexpr operator HGDIOBJ() const { return HGDIOBJ(Value); }
  friend constexpr bool operator==(GdiHandle, GdiHandle) = default;
};

using HDC = GdiHandle<GdiKind::Dc>;
using HBITMAP = GdiHandle<GdiKind::Bitmap>;
using HRGN = GdiHandle<GdiKind::Region>;
using HBRUSH = GdiHandle<GdiKind::Brush>;
using HPEN = GdiHandle<GdiKind::Pen>;
using HFONT = GdiHandle<GdiKind::Font>;
using HICON = GdiHandle<GdiKind::Icon>;
using HMODULE = GdiHandle<GdiKind::Module>;

// Narrows a generic handle to a typed one; null when the value is of another kind.
template <class H>
constexpr H GdiCast(HGDIOBJ h) noexcept {
  return GdiKindOfValue(h.Value) == H::Kind ? H(h.Value) : H();
}

// ---------------------------------------------------------------------------------------------
// Geometry and colour.

struct RECT {
  int32_t Left = 0;
  int32_t Top = 0;
  int32_t Right = 0;
  int32_t Bottom = 0;
  friend constexpr bool operator==(const RECT&, const RECT&) = default;
};

struct POINT {
  int32_t X = 0;
  int32_t Y = 0;
  friend constexpr bool operator==(const POINT&, const POINT&) = default;
};

struct SIZE {
  int32_t cx = 0;
  int32_t cy = 0;
  friend constexpr bool operator==(const SIZE&, const SIZE&) = default;
};

// 0x00BBGGRR.
using COLORREF = uint32_t;
inline constexpr COLORREF CLR_INVALID = 0xFFFFFFFFu;

constexpr COLORREF RGB(uint8_t r, uint8_t g, uint8_t b) noexcept {
  return static_cast<COLORREF>(r) | (static_cast<COLORREF>(g) << 8) | (static_cast<COLORREF>(b) << 16);
}
constexpr uint8_t GetRValue(COLORREF c) noexcept {
  return static_cast<uint8_t>(c);
}
constexpr uint8_t GetGValue(COLORREF c) noexcept {
  return static_cast<uint8_t>(c >> 8);
}
constexpr uint8_t GetBValue(COLORREF c) noexcept {
  return static_cast<uint8_t>(c >> 16);
}

bool SetRect(RECT* r, int32_t left, int32_t top, int32_t right, int32_t bottom);
bool IsRectEmpty(const RECT* r);
bool PtInRect(const RECT* r, POINT p);
bool IntersectRect(RECT* dst, const RECT* a, const RECT* b);
bool UnionRect(RECT* dst, const RECT* a, const RECT* b);
bool OffsetRect(RECT* r, int32_t dx, int32_t dy);
bool InflateRect(RECT* r, int32_t dx, int32_t dy);

// ---------------------------------------------------------------------------------------------
// Bitmap records, laid out as the platform's.

#pragma pack(push, 2)
struct BITMAPINFOHEADER {
  uint32_t biSize = sizeof(BITMAPINFOHEADER);
  int32_t biWidth = 0;
  int32_t biHeight = 0;  // negative: rows stored top-down
  uint16_t biPlanes = 1;
  uint16_t biBitCount = 0;
  uint32_t biCompression = 0;
  uint32_t biSizeImage = 0;
  int32_t biXPelsPerMeter = 0;
  int32_t biYPelsPerMeter = 0;
  uint32_t biClrUsed = 0;  // 0: the full table of 2^biBitCount entries for 1 and 8 bits
  uint32_t biClrImportant = 0;
};
#pragma pack(pop)
static_assert(sizeof(BITMAPINFOHEADER) == 40);

struct RGBQUAD {
  uint8_t rgbBlue = 0;
  uint8_t rgbGreen = 0;
  uint8_t rgbRed = 0;
  uint8_t rgbReserved = 0;
  friend constexpr bool operator==(const RGBQUAD&, const RGBQUAD&) = default;
};

// A header followed by the colour table. Callers with 1- or 8-bit formats allocate room for
// the whole table after the header (the table is read from biSize bytes past the start).
struct BITMAPINFO {
  BITMAPINFOHEADER bmiHeader;
  RGBQUAD bmiColors[1];
};

// BITMAPINFO with room for a full 8-bit colour table.
struct BITMAPINFO256 {
  BITMAPINFOHEADER bmiHeader;
  RGBQUAD bmiColors[256];
  const BITMAPINFO* Info() const { return reinterpret_cast<const BITMAPINFO*>(this); }
};

struct BITMAP {
  int32_t bmType = 0;
  int32_t bmWidth = 0;
  int32_t bmHeight = 0;      // always positive
  int32_t bmWidthBytes = 0;  // row stride in bytes
  uint16_t bmPlanes = 1;
  uint16_t bmBitsPixel = 0;
  void* bmBits = nullptr;  // pixel memory of a DIB section; null for device-dependent bitmaps
};

struct DIBSECTION {
  BITMAP dsBm;
  BITMAPINFOHEADER dsBmih;  // biHeight keeps its sign
  uint32_t dsBitfields[3] = {0, 0, 0};
  void* dshSection = nullptr;
  uint32_t dsOffset = 0;
};

struct LOGBRUSH {
  uint32_t lbStyle = 0;
  COLORREF lbColor = 0;
  uintptr_t lbHatch = 0;
};

struct LOGPEN {
  uint32_t lopnStyle = 0;
  POINT lopnWidth;
  COLORREF lopnColor = 0;
};

// A region's rectangles as the platform hands them out: a header, then nCount RECTs.
struct RGNDATAHEADER {
  uint32_t dwSize = sizeof(RGNDATAHEADER);
  uint32_t iType = 1;  // RDH_RECTANGLES
  uint32_t nCount = 0;
  uint32_t nRgnSize = 0;
  RECT rcBound;
};
struct RGNDATA {
  RGNDATAHEADER rdh;
  RECT Buffer[1];
};

// ---------------------------------------------------------------------------------------------
// Constants.

// Raster operations (ternary codes: the high byte of the low word's upper half selects the
// result for each pattern/source/destination bit combination).
inline constexpr uint32_t SRCCOPY = 0x00CC0020;
inline constexpr uint32_t SRCPAINT = 0x00EE0086;
inline constexpr uint32_t SRCAND = 0x008800C6;
inline constexpr uint32_t SRCINVERT = 0x00660046;
inline constexpr uint32_t SRCERASE = 0x00440328;
inline constexpr uint32_t NOTSRCCOPY = 0x00330008;
inline constexpr uint32_t NOTSRCERASE = 0x001100A6;
inline constexpr uint32_t MERGECOPY = 0x00C000CA;
inline constexpr uint32_t MERGEPAINT = 0x00BB0226;
inline constexpr uint32_t PATCOPY = 0x00F00021;
inline constexpr uint32_t PATPAINT = 0x00FB0A09;
inline constexpr uint32_t PATINVERT = 0x005A0049;
inline constexpr uint32_t DSTINVERT = 0x00550009;
inline constexpr uint32_t BLACKNESS = 0x00000042;
inline constexpr uint32_t WHITENESS = 0x00FF0062;

// Region combination and complexity.
inline constexpr int RGN_AND = 1;
inline constexpr int RGN_OR = 2;
inline constexpr int RGN_XOR = 3;
inline constexpr int RGN_DIFF = 4;
inline constexpr int RGN_COPY = 5;
inline constexpr int ERROR = 0;
inline constexpr int NULLREGION = 1;
inline constexpr int SIMPLEREGION = 2;
inline constexpr int COMPLEXREGION = 3;

// Background modes and stretch modes.
inline constexpr int TRANSPARENT = 1;
inline constexpr int OPAQUE = 2;
inline constexpr int BLACKONWHITE = 1;
inline constexpr int WHITEONBLACK = 2;
inline constexpr int COLORONCOLOR = 3;
inline constexpr int HALFTONE = 4;

// Object types for GetCurrentObject / GetObjectType.
inline constexpr uint32_t OBJ_PEN = 1;
inline constexpr uint32_t OBJ_BRUSH = 2;
inline constexpr uint32_t OBJ_DC = 3;
inline constexpr uint32_t OBJ_FONT = 6;
inline constexpr uint32_t OBJ_BITMAP = 7;
inline constexpr uint32_t OBJ_REGION = 8;
inline constexpr uint32_t OBJ_MEMDC = 10;

// Bitmap creation.
inline constexpr uint32_t DIB_RGB_COLORS = 0;
inline constexpr uint32_t DIB_PAL_COLORS = 1;
inline constexpr uint32_t BI_RGB = 0;

// Stock objects.
inline constexpr int WHITE_BRUSH = 0;
inline constexpr int LTGRAY_BRUSH = 1;
inline constexpr int GRAY_BRUSH = 2;
inline constexpr int DKGRAY_BRUSH = 3;
inline constexpr int BLACK_BRUSH = 4;
inline constexpr int NULL_BRUSH = 5;
inline constexpr int HOLLOW_BRUSH = NULL_BRUSH;
inline constexpr int WHITE_PEN = 6;
inline constexpr int BLACK_PEN = 7;
inline constexpr int NULL_PEN = 8;
inline constexpr int OEM_FIXED_FONT = 10;
inline constexpr int ANSI_FIXED_FONT = 11;
inline constexpr int ANSI_VAR_FONT = 12;
inline constexpr int SYSTEM_FONT = 13;
inline constexpr int DEVICE_DEFAULT_FONT = 14;
inline constexpr int SYSTEM_FIXED_FONT = 16;
inline constexpr int DEFAULT_GUI_FONT = 17;

// Brush styles.
inline constexpr uint32_t BS_SOLID = 0;
inline constexpr uint32_t BS_NULL = 1;
inline constexpr uint32_t BS_HOLLOW = BS_NULL;
inline constexpr uint32_t BS_PATTERN = 3;

// Pen styles.
inline constexpr int PS_SOLID = 0;
inline constexpr int PS_DASH = 1;
inline constexpr int PS_DOT = 2;
inline constexpr int PS_DASHDOT = 3;
inline constexpr int PS_DASHDOTDOT = 4;
inline constexpr int PS_NULL = 5;
inline constexpr int PS_INSIDEFRAME = 6;

// System colours (indices into the classic scheme).
inline constexpr int COLOR_SCROLLBAR = 0;
inline constexpr int COLOR_BACKGROUND = 1;
inline constexpr int COLOR_DESKTOP = COLOR_BACKGROUND;
inline constexpr int COLOR_ACTIVECAPTION = 2;
inline constexpr int COLOR_INACTIVECAPTION = 3;
inline constexpr int COLOR_MENU = 4;
inline constexpr int COLOR_WINDOW = 5;
inline constexpr int COLOR_WINDOWFRAME = 6;
inline constexpr int COLOR_MENUTEXT = 7;
inline constexpr int COLOR_WINDOWTEXT = 8;
inline constexpr int COLOR_CAPTIONTEXT = 9;
inline constexpr int COLOR_ACTIVEBORDER = 10;
inline constexpr int COLOR_INACTIVEBORDER = 11;
inline constexpr int COLOR_APPWORKSPACE = 12;
inline constexpr int COLOR_HIGHLIGHT = 13;
inline constexpr int COLOR_HIGHLIGHTTEXT = 14;
inline constexpr int COLOR_BTNFACE = 15;
inline constexpr int COLOR_3DFACE = COLOR_BTNFACE;
inline constexpr int COLOR_BTNSHADOW = 16;
inline constexpr int COLOR_3DSHADOW = COLOR_BTNSHADOW;
inline constexpr int COLOR_GRAYTEXT = 17;
inline constexpr int COLOR_BTNTEXT = 18;
inline constexpr int COLOR_INACTIVECAPTIONTEXT = 19;
inline constexpr int COLOR_BTNHIGHLIGHT = 20;
inline constexpr int COLOR_BTNHILIGHT = COLOR_BTNHIGHLIGHT;
inline constexpr int COLOR_3DHIGHLIGHT = COLOR_BTNHIGHLIGHT;
inline constexpr int COLOR_3DHILIGHT = COLOR_BTNHIGHLIGHT;
inline constexpr int COLOR_3DDKSHADOW = 21;
inline constexpr int COLOR_3DLIGHT = 22;
inline constexpr int COLOR_INFOTEXT = 23;
inline constexpr int COLOR_INFOBK = 24;
inline constexpr int COLOR_HOTLIGHT = 26;
inline constexpr int COLOR_GRADIENTACTIVECAPTION = 27;
inline constexpr int COLOR_GRADIENTINACTIVECAPTION = 28;
inline constexpr int COLOR_MENUHILIGHT = 29;
inline constexpr int COLOR_MENUBAR = 30;

// System metrics.
inline constexpr int SM_CXSCREEN = 0;
inline constexpr int SM_CYSCREEN = 1;
inline constexpr int SM_CXVSCROLL = 2;
inline constexpr int SM_CYHSCROLL = 3;
inline constexpr int SM_CYCAPTION = 4;
inline constexpr int SM_CXBORDER = 5;
inline constexpr int SM_CYBORDER = 6;
inline constexpr int SM_CXDLGFRAME = 7;
inline constexpr int SM_CYDLGFRAME = 8;
inline constexpr int SM_CXFIXEDFRAME = SM_CXDLGFRAME;
inline constexpr int SM_CYFIXEDFRAME = SM_CYDLGFRAME;
inline constexpr int SM_CYVTHUMB = 9;
inline constexpr int SM_CXHTHUMB = 10;
inline constexpr int SM_CXICON = 11;
inline constexpr int SM_CYICON = 12;
inline constexpr int SM_CXCURSOR = 13;
inline constexpr int SM_CYCURSOR = 14;
inline constexpr int SM_CYMENU = 15;
inline constexpr int SM_CXFULLSCREEN = 16;
inline constexpr int SM_CYFULLSCREEN = 17;
inline constexpr int SM_MOUSEPRESENT = 19;
inline constexpr int SM_CYVSCROLL = 20;
inline constexpr int SM_CXHSCROLL = 21;
inline constexpr int SM_SWAPBUTTON = 23;
inline constexpr int SM_CXMIN = 28;
inline constexpr int SM_CYMIN = 29;
inline constexpr int SM_CXSIZE = 30;
inline constexpr int SM_CYSIZE = 31;
inline constexpr int SM_CXFRAME = 32;
inline constexpr int SM_CYFRAME = 33;
inline constexpr int SM_CXSIZEFRAME = SM_CXFRAME;
inline constexpr int SM_CYSIZEFRAME = SM_CYFRAME;
inline constexpr int SM_CXMINTRACK = 34;
inline constexpr int SM_CYMINTRACK = 35;
inline constexpr int SM_CXDOUBLECLK = 36;
inline constexpr int SM_CYDOUBLECLK = 37;
inline constexpr int SM_CXEDGE = 45;
inline constexpr int SM_CYEDGE = 46;
inline constexpr int SM_CXSMICON = 49;
inline constexpr int SM_CYSMICON = 50;
inline constexpr int SM_CYSMCAPTION = 51;
inline constexpr int SM_CXSMSIZE = 52;
inline constexpr int SM_CYSMSIZE = 53;
inline constexpr int SM_CXMENUSIZE = 54;
inline constexpr int SM_CYMENUSIZE = 55;
inline constexpr int SM_CXMAXTRACK = 59;
inline constexpr int SM_CYMAXTRACK = 60;
inline constexpr int SM_CXMAXIMIZED = 61;
inline constexpr int SM_CYMAXIMIZED = 62;
inline constexpr int SM_CXMENUCHECK = 71;
inline constexpr int SM_CYMENUCHECK = 72;
inline constexpr int SM_CXVIRTUALSCREEN = 78;
inline constexpr int SM_CYVIRTUALSCREEN = 79;
inline constexpr int SM_CMONITORS = 80;
inline constexpr int SM_CXFOCUSBORDER = 83;
inline constexpr int SM_CYFOCUSBORDER = 84;

// ---------------------------------------------------------------------------------------------
// Objects in general.

bool DeleteObject(HGDIOBJ obj);
HGDIOBJ GetStockObject(int index);
uint32_t GetObjectType(HGDIOBJ obj);  // OBJ_* or 0 for a null, stale or foreign handle
// Fills a BITMAP (bitmaps; a whole DIBSECTION when size allows and the bitmap is a DIB section),
// LOGBRUSH or LOGPEN; fonts through the text service. Returns the bytes written (or needed when
// out is null), 0 on failure.
int GetObject(HGDIOBJ obj, int size, void* out);

// ---------------------------------------------------------------------------------------------
// Bitmaps. Sizes are checked in 64 bits; more than 1 GiB of pixel memory, zero or negative
// widths give a null handle.

inline constexpr int64_t kGdiMaxBitmapBytes = int64_t{1} << 30;

// 1, 8, 24 or 32 bits per pixel, BI_RGB, DIB_RGB_COLORS, no file section (section must be
// null). The pixels are zero-filled.
HBITMAP CreateDIBSection(HDC dc, const BITMAPINFO* info, uint32_t usage, void** bits, void* section,
                         uint32_t offset);
// Device-dependent: 1 bit (monochrome, rows padded to 2 bytes) or 32 bits. bits may be null.
HBITMAP CreateBitmap(int32_t width, int32_t height, uint32_t planes, uint32_t bitsPerPixel, const void* bits);
// Monochrome when the DC's selected bitmap is monochrome (a fresh memory DC), else 32 bits.
HBITMAP CreateCompatibleBitmap(HDC dc, int32_t width, int32_t height);

// ---------------------------------------------------------------------------------------------
// Device contexts.

HDC CreateCompatibleDC(HDC dc);  // a memory DC holding a 1x1 monochrome bitmap
bool DeleteDC(HDC dc);
HBITMAP SelectObject(HDC dc, HBITMAP bitmap);
HBRUSH SelectObject(HDC dc, HBRUSH brush);
HPEN SelectObject(HDC dc, HPEN pen);
HFONT SelectObject(HDC dc, HFONT font);
int SelectObject(HDC dc, HRGN region);  // as SelectClipRgn: the complexity, or ERROR
// Dispatches on the handle's kind; a region answers itself on success.
HGDIOBJ SelectObject(HDC dc, HGDIOBJ obj);
HGDIOBJ GetCurrentObject(HDC dc, uint32_t type);

int SaveDC(HDC dc);                   // the new depth (1 for the first save), 0 on failure
bool RestoreDC(HDC dc, int savedDC);  // an absolute depth, or negative: relative to the top

// logical = device - viewport origin + window origin.
bool GetWindowOrgEx(HDC dc, POINT* origin);
bool SetWindowOrgEx(HDC dc, int32_t x, int32_t y, POINT* old);
bool OffsetWindowOrgEx(HDC dc, int32_t dx, int32_t dy, POINT* old);
bool GetViewportOrgEx(HDC dc, POINT* origin);
bool SetViewportOrgEx(HDC dc, int32_t x, int32_t y, POINT* old);
bool OffsetViewportOrgEx(HDC dc, int32_t dx, int32_t dy, POINT* old);
bool LPtoDP(HDC dc, POINT* points, int count);
bool DPtoLP(HDC dc, POINT* points, int count);

// Clipping. The clip region is kept in device coordinates; rectangles are logical.
int SelectClipRgn(HDC dc, HRGN region);  // null region: no clipping
int ExtSelectClipRgn(HDC dc, HRGN region, int mode);
int IntersectClipRect(HDC dc, int32_t left, int32_t top, int32_t right, int32_t bottom);
int ExcludeClipRect(HDC dc, int32_t left, int32_t top, int32_t right, int32_t bottom);
int OffsetClipRgn(HDC dc, int32_t dx, int32_t dy);
int GetClipBox(HDC dc, RECT* box);    // logical; the target's bounds when there is no clip region
int GetClipRgn(HDC dc, HRGN region);  // 1 and a copy (device coordinates), 0 without one, -1 error
bool PtVisible(HDC dc, int32_t x, int32_t y);

COLORREF SetTextColor(HDC dc, COLORREF color);
COLORREF GetTextColor(HDC dc);
COLORREF SetBkColor(HDC dc, COLORREF color);
COLORREF GetBkColor(HDC dc);
int SetBkMode(HDC dc, int mode);
int GetBkMode(HDC dc);
int SetStretchBltMode(HDC dc, int mode);
int GetStretchBltMode(HDC dc);
bool SetBrushOrgEx(HDC dc, int32_t x, int32_t y, POINT* old);

// ---------------------------------------------------------------------------------------------
// Regions: exact sets of integer points kept as y-x banded rectangles.

HRGN CreateRectRgn(int32_t left, int32_t top, int32_t right, int32_t bottom);
HRGN CreateRectRgnIndirect(const RECT* r);
HRGN CreateRegionFromRects(const RECT* rects, size_t count);  // the union of the rectangles
bool SetRectRgn(HRGN region, int32_t left, int32_t top, int32_t right, int32_t bottom);
int CombineRgn(HRGN dest, HRGN src1, HRGN src2, int mode);
bool PtInRegion(HRGN region, int32_t x, int32_t y);
bool RectInRegion(HRGN region, const RECT* r);
int OffsetRgn(HRGN region, int32_t dx, int32_t dy);
int GetRgnBox(HRGN region, RECT* box);
bool EqualRgn(HRGN a, HRGN b);
// The platform's form: bytes needed when data is null or size is too small, else bytes written.
uint32_t GetRegionData(HRGN region, uint32_t size, RGNDATA* data);
std::vector<RECT> GetRegionRects(HRGN region);  // empty for a null or stale handle
bool FillRgn(HDC dc, HRGN region, HBRUSH brush);
bool PaintRgn(HDC dc, HRGN region);

// ---------------------------------------------------------------------------------------------
// Block transfers.
//
// Colour to monochrome: source pixels equal to the source DC's background colour become 1,
// all others 0. Monochrome to colour: 0 takes the destination DC's text colour, 1 its
// background colour ("monochrome": a 1-bit bitmap whose colours are black and white, as every
// device-dependent one is; other 1-bit DIB sections convert through their table like 8-bit ones). Alpha in
// 32-bit targets: SRCCOPY copies it from 32-bit sources and writes 0 from all others; operations that do not
// read the destination (PATCOPY, NOTSRCCOPY, BLACKNESS, WHITENESS, the drawing primitives) write 0; the
// operations that read it (SRCAND, SRCINVERT, SRCPAINT, PATINVERT, TransparentBlt ...) combine
// the colour bytes only and keep the destination's alpha.

bool BitBlt(HDC dest, int32_t x, int32_t y, int32_t width, int32_t height, HDC src, int32_t srcX,
            int32_t srcY, uint32_t rop);
// Nearest-pixel stretching (every stretch mode); negative sizes mirror.
bool StretchBlt(HDC dest, int32_t x, int32_t y, int32_t width, int32_t height, HDC src, int32_t srcX,
                int32_t srcY, int32_t srcWidth, int32_t srcHeight, uint32_t rop);
bool PatBlt(HDC dc, int32_t x, int32_t y, int32_t width, int32_t height, uint32_t rop);
// Colour-keyed copy, stretching when the sizes differ: source pixels whose own colour (before
// any monochrome conversion) is key leave the destination unchanged, the others arrive as
// SRCCOPY would bring them. Negative sizes are refused. Registered as
// "msimg32.dll":"TransparentBlt".
bool TransparentBlt(HDC dest, int32_t x, int32_t y, int32_t width, int32_t height, HDC src, int32_t srcX,
                    int32_t srcY, int32_t srcWidth, int32_t srcHeight, uint32_t key);

// ---------------------------------------------------------------------------------------------
// Brushes, pens and drawing. Coordinates are logical; right and bottom edges are exclusive.

HBRUSH CreateSolidBrush(COLORREF color);
HBRUSH CreatePatternBrush(HBITMAP bitmap);  // copies the bitmap (up to 256 x 256 pixels)
HBRUSH CreateBrushIndirect(const LOGBRUSH* brush);
HBRUSH GetSysColorBrush(int index);  // a shared brush; deleting it does nothing
HPEN CreatePen(int style, int32_t width, COLORREF color);

bool FillRect(HDC dc, const RECT* r, HBRUSH brush);
bool FrameRect(HDC dc, const RECT* r, HBRUSH brush);
bool InvertRect(HDC dc, const RECT* r);
bool Rectangle(HDC dc, int32_t left, int32_t top, int32_t right, int32_t bottom);
bool Ellipse(HDC dc, int32_t left, int32_t top, int32_t right, int32_t bottom);
bool MoveToEx(HDC dc, int32_t x, int32_t y, POINT* old);
bool GetCurrentPositionEx(HDC dc, POINT* pos);
bool LineTo(HDC dc, int32_t x, int32_t y);  // the end point itself is not drawn
bool Polyline(HDC dc, const POINT* points, int count);
COLORREF SetPixel(HDC dc, int32_t x, int32_t y, COLORREF color);  // CLR_INVALID when clipped away
COLORREF GetPixel(HDC dc, int32_t x, int32_t y);                  // CLR_INVALID outside the target

// ---------------------------------------------------------------------------------------------
// System colours and metrics: the classic scheme at 96 dpi.

COLORREF GetSysColor(int index);      // 0 for an unknown index
int32_t GetSystemMetrics(int index);  // 0 for an unknown index

// ---------------------------------------------------------------------------------------------
// Optional entries: functions found by library and entry name at run time. Library names
// match without case and with or without ".dll". An entry switched off (by a test, or by
// NYX_DISABLE_ENTRIES=lib:entry,lib:entry in the environment) is absent.

using GdiEntryProc = void (*)();
using TransparentBltProc = bool (*)(HDC, int32_t, int32_t, int32_t, int32_t, HDC, int32_t, int32_t, int32_t,
                                    int32_t, uint32_t);

void RegisterOptionalEntry(std::string_view library, std::string_view entry, GdiEntryProc proc);
GdiEntryProc FindOptionalEntry(std::string_view library, std::string_view entry);
void SetOptionalEntryEnabled(std::string_view library, std::string_view entry, bool enabled);

// The platform's loading calls over the same table: a library "loads" when it has at least
// one registered entry.
HMODULE LoadLibraryA(const char* name);
GdiEntryProc GetProcAddress(HMODULE module, const char* entry);
bool FreeLibrary(HMODULE module);

}  // namespace nyx
