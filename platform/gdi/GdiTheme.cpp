// The themed "WINDOW" parts in our flat look: captions and frames as solid slate areas with a
// dark outline on the window's outer edge, caption buttons as thin white symbols (the close
// button on a red plate), the service switches and the "IsThemeActive" optional entry.
#include "platform/gdi/GdiTheme.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <mutex>
#include <string>

#include "platform/gdi/GdiClassicPaint.h"
#include "platform/gdi/GdiText.h"
#include "platform/text/TextCodec.h"

namespace nyx {

namespace {

// Answers whether the themed look is in use and paints the parts of the one known class, "WINDOW".
// OpenThemeData puts an object in a handle table, the draw calls check the handle, then the part
// and state, and pick a colour from the constants below; CloseThemeData takes the object out
// again. Backgrounds go through a ClassicPainter, either as a frame piece or as a button plate
// with its symbol on top. Two process-wide switches, service available and look active, are shared
// by the queries, while drawing with a handle already open does not consult them.
constexpr COLORREF kCaptionActive = RGB(0x2B, 0x3A, 0x4A);
constexpr COLORREF kCaptionInactive = RGB(0x9A, 0xA5, 0xB1);
constexpr COLORREF kOutline = RGB(0x16, 0x1F, 0x29);
constexpr COLORREF kGlyph = RGB(0xFF, 0xFF, 0xFF);
constexpr COLORREF kGlyphDisabled = RGB(0x6E, 0x7D, 0x8C);
constexpr COLORREF kButtonHot = RGB(0x41, 0x55, 0x6A);
constexpr COLORREF kButtonPushed = RGB(0x1C, 0x27, 0x33);
constexpr COLORREF kClose = RGB(0xC4, 0x35, 0x2B);
constexpr COLORREF kCloseHot = RGB(0xE0, 0x4B, 0x40);
constexpr COLORREF kClosePushed = RGB(0x96, 0x24, 0x1C);
constexpr COLORREF kTextActive = RGB(0xFF, 0xFF, 0xFF);
constexpr COLORREF kTextInactive = RGB(0xF2, 0xF4, 0xF6);
constexpr COLORREF kTextGrayed = RGB(0x8C, 0x99, 0xA6);

struct ThemeObject {
  std::u16string ClassName;
};

// The table is built on first use, so opening a theme does not depend on the order in which
// globals are initialised.
GdiHandleTable<ThemeObject, GdiKind::Theme>& Themes() {
  static GdiHandleTable<ThemeObject, GdiKind::Theme> table;
  return table;
}

// The environment is read once, when Settings() is first called. Only the exact value "0" turns
// the service off; "false" or an empty value leaves it on, and SetThemeServicesAvailable can
// override the result later.
struct ThemeSettings {
  bool Available = true;
  bool Active = true;
  ThemeSettings() {
    const char* value = std::getenv("NYX_THEMES");
    if (value && std::string(value) == "0") Available = false;
  }
};

ThemeSettings& Settings() {
  static ThemeSettings settings;
  return settings;
}

// The function whose address goes into the optional-entry table. ThemesInUse casts that address
// back to a function without parameters returning bool, so a change of signature here must be made
// there too.
bool IsThemeActiveEntry() {
  return IsThemeActive();
}

bool IsCaptionPart(int part) {
  return part == WP_CAPTION || part == WP_SMALLCAPTION;
}
// Relies on the six frame parts being numbered without gaps, 7 to 12.
bool IsFramePart(int part) {
  return part >= WP_FRAMELEFT && part <= WP_SMALLFRAMEBOTTOM;
}
bool IsButtonPart(int part) {
  switch (part) {
    case WP_MINBUTTON:
    case WP_MAXBUTTON:
    case WP_CLOSEBUTTON:
    case WP_SMALLCLOSEBUTTON:
    case WP_RESTOREBUTTON:
    case WP_HELPBUTTON:
      return true;
    default:
      return false;
  }
}

// Checks the part as well as the state, since a part outside the three families fails whatever its
// state. State 3 is therefore valid for a caption or a button but not for a frame.
bool ValidState(int part, int state) {
  if (IsCaptionPart(part)) return state >= CS_ACTIVE && state <= CS_DISABLED;
  if (IsFramePart(part)) return state == FS_ACTIVE || state == FS_INACTIVE;
  if (IsButtonPart(part)) return state >= CBS_NORMAL && state <= CBS_DISABLED;
  return false;
}

char16_t Upper(char16_t c) {
  return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - u'a' + u'A') : c;
}

// True when one of the ";"-separated names is "WINDOW" (spaces around names ignored).
bool ListHasWindowClass(std::u16string_view list) {
  size_t start = 0;
  // The bound is <= so that start may equal the size: an empty last name is looked at and
  // rejected, and end + 1 then ends the loop. For "button; window" the first pass ends at 6, the
  // second starts at 7, trims the space and matches.
  while (start <= list.size()) {
    size_t end = list.find(u';', start);
    if (end == std::u16string_view::npos) end = list.size();
    std::u16string_view name = list.substr(start, end - start);
    while (!name.empty() && name.front() == u' ') name.remove_prefix(1);
    while (!name.empty() && name.back() == u' ') name.remove_suffix(1);
    std::u16string upper;
    for (char16_t c : name) upper.push_back(Upper(c));
    if (upper == u"WINDOW") return true;
    start = end + 1;
  }
  return false;
}

// Extents in 64 bits, clamped: a rectangle may span the whole coordinate range.
int32_t Width(const RECT& r) {
  return static_cast<int32_t>(std::min<int64_t>(int64_t{r.Right} - r.Left, INT32_MAX));
}
int32_t Height(const RECT& r) {
  return static_cast<int32_t>(std::min<int64_t>(int64_t{r.Bottom} - r.Top, INT32_MAX));
}

// A disabled caption takes the inactive colour, since only state 1 counts as active. The fill
// comes first because the outline is drawn over its edge pixels.
void DrawFrameBackground(ClassicPainter& p, const RECT& r, int part, int state) {
  const bool active = IsCaptionPart(part) ? state == CS_ACTIVE : state == FS_ACTIVE;
  p.Fill(r, active ? kCaptionActive : kCaptionInactive);
  // The outline runs along the window's outer edge only, so the four pieces join into one
  // frame with one dark line around it.
  const bool outerLeft = part == WP_CAPTION || part == WP_SMALLCAPTION || part == WP_FRAMELEFT ||
                         part == WP_SMALLFRAMELEFT || part == WP_FRAMEBOTTOM || part == WP_SMALLFRAMEBOTTOM;
  const bool outerRight = part == WP_CAPTION || part == WP_SMALLCAPTION || part == WP_FRAMERIGHT ||
                          part == WP_SMALLFRAMERIGHT || part == WP_FRAMEBOTTOM || part == WP_SMALLFRAMEBOTTOM;
  // A caption gets no line at its bottom, and a side frame none on its inner side, because those
  // edges meet other parts of the window.
  if (IsCaptionPart(part)) p.HLine(r.Left, r.Right, r.Top, kOutline);
  if (part == WP_FRAMEBOTTOM || part == WP_SMALLFRAMEBOTTOM) p.HLine(r.Left, r.Right, r.Bottom - 1, kOutline);
  if (outerLeft) p.VLine(r.Left, r.Top, r.Bottom, kOutline);
  if (outerRight) p.VLine(r.Right - 1, r.Top, r.Bottom, kOutline);
}

// An outlined square of side n at (x, y), `t` pixels thick.
void Square(ClassicPainter& p, int32_t x, int32_t y, int32_t n, int32_t t, COLORREF c) {
  p.Fill({x, y, x + n, y + t}, c);
  p.Fill({x, y + n - t, x + n, y + n}, c);
  p.Fill({x, y, x + t, y + n}, c);
  p.Fill({x + n - t, y, x + n, y + n}, c);
}

// With a 21 by 21 button, n is 10, made odd as 11, and the symbol starts 5 pixels in from the left
// and top. Strokes become 2 pixels thick once n reaches 13, which takes a shorter side of at least
// 24.
void DrawButtonGlyph(ClassicPainter& p, const RECT& r, int part, COLORREF c) {
  // Thin symbols about half the button's size, centred; odd sizes keep the cross symmetric.
  int32_t n = std::max(5, std::min(Width(r), Height(r)) / 2);
  if (n % 2 == 0) ++n;
  const int32_t t = n >= 13 ? 2 : 1;
  const int32_t x = r.Left + (Width(r) - n) / 2;
  const int32_t y = r.Top + (Height(r) - n) / 2;
  switch (part) {
    case WP_CLOSEBUTTON:
    case WP_SMALLCLOSEBUTTON:
      // Each row draws one piece of both diagonals, the second mirrored from the right. With n =
      // 11 and t = 1 they meet in row 5 at x + 5, which needs an odd n.
      for (int32_t i = 0; i < n; ++i) {
        p.Fill({x + i, y + i, x + i + t, y + i + 1}, c);
        p.Fill({x + n - t - i, y + i, x + n - i, y + i + 1}, c);
      }
      break;
    case WP_MINBUTTON:
      p.Fill({x, y + n / 2, x + n, y + n / 2 + t}, c);
      break;
    case WP_MAXBUTTON:
      Square(p, x, y, n, t, c);
      break;
    case WP_RESTOREBUTTON: {
      // Both windows are n - 2 wide and lie 2 pixels apart. With n = 11 the front one covers x to
      // x + 9 from y + 2 down, and the one behind covers x + 2 to x + 11 from y down.
      const int32_t inner = n - 2;
      Square(p, x, y + 2, inner, t, c);
      // The window behind shows only above and right of the front one.
      p.Fill({x + 2, y, x + n, y + t}, c);
      p.Fill({x + n - t, y, x + n, y + inner}, c);
      // Two short stubs join the visible top and right edges of the rear window to the front one,
      // at its upper left and lower right.
      p.Fill({x + 2, y, x + 2 + t, y + 2}, c);
      p.Fill({x + inner, y + inner - t, x + n, y + inner}, c);
      break;
    }
    case WP_HELPBUTTON: {
      constexpr std::array<std::string_view, 7> kQuestion{".###.", "#...#", "....#", "...#.",
                                                          "..#..", ".....", "..#.."};
      // The pattern grows in whole steps only, so n = 11 draws it 5 by 7 pixels and n = 15 draws
      // it 10 by 14. It is centred by its own size, as it is not square.
      const int32_t scale = std::max(1, n / 7);
      const int32_t gx = r.Left + (Width(r) - 5 * scale) / 2;
      const int32_t gy = r.Top + (Height(r) - 7 * scale) / 2;
      for (int32_t row = 0; row < 7; ++row)
        for (int32_t col = 0; col < 5; ++col)
          if (kQuestion[row][col] == '#')
            p.Fill({gx + col * scale, gy + row * scale, gx + (col + 1) * scale, gy + (row + 1) * scale}, c);
      break;
    }
    default:
      break;
  }
}

void DrawButton(ClassicPainter& p, const RECT& r, int part, int state) {
  const bool close = part == WP_CLOSEBUTTON || part == WP_SMALLCLOSEBUTTON;
  // CLR_INVALID stands for no plate, which leaves the caption visible behind the symbol. That is
  // the case for a disabled close button and for the other buttons when normal or disabled.
  COLORREF plate = CLR_INVALID;
  if (close)
    plate = state == CBS_HOT      ? kCloseHot
            : state == CBS_PUSHED ? kClosePushed
            : state == CBS_NORMAL ? kClose
                                  : CLR_INVALID;
  else if (state == CBS_HOT)
    plate = kButtonHot;
  else if (state == CBS_PUSHED)
    plate = kButtonPushed;
  if (plate != CLR_INVALID && Width(r) > 0 && Height(r) > 0) {
    // A plate with its corner pixels left out, for a slightly rounded look.
    p.Fill({r.Left + 1, r.Top, r.Right - 1, r.Bottom}, plate);
    p.Fill({r.Left, r.Top + 1, r.Left + 1, r.Bottom - 1}, plate);
    p.Fill({r.Right - 1, r.Top + 1, r.Right, r.Bottom - 1}, plate);
  }
  DrawButtonGlyph(p, r, part, state == CBS_DISABLED ? kGlyphDisabled : kGlyph);
}

}  // namespace

// May be called any number of times and from several threads; call_once lets one registration
// through. It only stores the address and does not call the entry.
void RegisterThemeEntries() {
  static std::once_flag once;
  std::call_once(once, [] {
    RegisterOptionalEntry("uxtheme.dll", "IsThemeActive",
                          reinterpret_cast<GdiEntryProc>(&IsThemeActiveEntry));
  });
}

bool ThemeServicesAvailable() {
  RegisterThemeEntries();
  return Settings().Available;
}

void SetThemeServicesAvailable(bool available) {
  RegisterThemeEntries();
  Settings().Available = available;
}

// Both switches must be on. The user's choice is kept while the service is off, so it counts again
// as soon as the service returns.
bool IsThemeActive() {
  return Settings().Available && Settings().Active;
}

void SetThemeActive(bool active) {
  RegisterThemeEntries();
  Settings().Active = active;
}

bool ThemesInUse() {
  if (!ThemeServicesAvailable()) return false;
  RegisterThemeEntries();
  // Asks through the table instead of calling IsThemeActive directly, so that an entry that has
  // been removed reads as themes not in use.
  const auto active = reinterpret_cast<bool (*)()>(FindOptionalEntry("uxtheme.dll", "IsThemeActive"));
  return active != nullptr && active();
}

// Each successful call adds a new object that the table owns, so each handle needs its own
// CloseThemeData.
HTHEME OpenThemeData(GdiWindow /*window*/, const char16_t* classList) {
  if (!classList || !ThemeServicesAvailable()) return HTHEME();
  const std::u16string_view list(classList);
  if (!ListHasWindowClass(list)) return HTHEME();
  auto object = std::make_unique<ThemeObject>();
  object->ClassName = u"WINDOW";
  return HTHEME(Themes().Add(std::move(object)));
}

// The converted list lives until the inner call returns. It is passed as a zero-terminated string,
// so a NUL inside classList ends the list there.
HTHEME OpenThemeData(GdiWindow window, std::string_view classList) {
  const std::u16string list = Utf8ToUtf16(classList);
  return OpenThemeData(window, list.c_str());
}

HRESULT CloseThemeData(HTHEME theme) {
  return Themes().Remove(theme.Value) ? S_OK : E_HANDLE;
}

HRESULT DrawThemeBackground(HTHEME theme, HDC dc, int part, int state, const RECT* rect, const RECT* clip) {
  if (!Themes().Find(theme.Value)) return E_HANDLE;
  if (!rect || !ValidState(part, state)) return E_INVALIDARG;
  // The DC is saved only when a clip is given, because the narrowed clip region is the only state
  // that this function itself has to undo.
  const int saved = clip ? SaveDC(dc) : 0;
  if (clip) {
    if (saved <= 0) return E_INVALIDARG;
    // Intersecting keeps the caller's own clip region in force; the part can only be limited
    // further.
    IntersectClipRect(dc, clip->Left, clip->Top, clip->Right, clip->Bottom);
  }
  HRESULT result = S_OK;
  {
    // The inner block ends the painter's life before RestoreDC runs. A DC the painter rejects
    // still passes through the restore below.
    ClassicPainter p(dc);
    if (!p.Valid()) {
      result = E_INVALIDARG;
    } else if (IsButtonPart(part)) {
      DrawButton(p, *rect, part, state);
    } else {
      DrawFrameBackground(p, *rect, part, state);
    }
  }
  if (saved > 0) RestoreDC(dc, saved);
  return result;
}

HRESULT DrawThemeText(HTHEME theme, HDC dc, int part, int state, const char16_t* text, int count,
                      uint32_t textFlags, uint32_t textFlags2, const RECT* rect) {
  if (!Themes().Find(theme.Value)) return E_HANDLE;
  if (!rect || !ValidState(part, state)) return E_INVALIDARG;
  // Frame and button parts use the system's button text colour, captions their own pair, and
  // DTT_GRAYED overrides either.
  COLORREF color = GetSysColor(COLOR_BTNTEXT);
  if (IsCaptionPart(part)) color = state == CS_ACTIVE ? kTextActive : kTextInactive;
  if (textFlags2 & DTT_GRAYED) color = kTextGrayed;
  const COLORREF oldColor = SetTextColor(dc, color);
  // The first change to the DC doubles as the test for a bad one, so nothing has to be put back on
  // this return.
  if (oldColor == CLR_INVALID) return E_INVALIDARG;
  const int oldMode = SetBkMode(dc, TRANSPARENT);
  RECT r = *rect;
  // DT_CALCRECT is masked out because it would measure the text without drawing it. The copy in r
  // keeps the caller's rectangle unchanged.
  DrawTextW(dc, text, count, &r, textFlags & ~DT_CALCRECT);
  SetTextColor(dc, oldColor);
  SetBkMode(dc, oldMode);
  return S_OK;
}

}  // namespace nyx
