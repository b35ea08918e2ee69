// The visual-style service: whether themes are available and active, and the "WINDOW" class
// of themed parts (captions, frames, caption buttons) drawn in a flat look of our own — a solid
// slate frame and caption, thin-line button symbols, a red close button — clearly apart from
// the classic 3-D look.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/gdi/Gdi.h"
#include "platform/gdi/GdiClassic.h"

namespace nyx {

using HTHEME = GdiHandle<GdiKind::Theme>;
using HRESULT = int32_t;
inline constexpr HRESULT S_OK = 0;
inline constexpr HRESULT E_HANDLE = static_cast<HRESULT>(0x80070006u);
inline constexpr HRESULT E_INVALIDARG = static_cast<HRESULT>(0x80070057u);

// Parts of the "WINDOW" class.
inline constexpr int WP_CAPTION = 1;
inline constexpr int WP_SMALLCAPTION = 2;
inline constexpr int WP_FRAMELEFT = 7;
inline constexpr int WP_FRAMERIGHT = 8;
inline constexpr int WP_FRAMEBOTTOM = 9;
inline constexpr int WP_SMALLFRAMELEFT = 10;
inline constexpr int WP_SMALLFRAMERIGHT = 11;
inline constexpr int WP_SMALLFRAMEBOTTOM = 12;
inline constexpr int WP_MINBUTTON = 15;
inline constexpr int WP_MAXBUTTON = 17;
inline constexpr int WP_CLOSEBUTTON = 18;
inline constexpr int WP_SMALLCLOSEBUTTON = 19;
inline constexpr int WP_RESTOREBUTTON = 21;
inline constexpr int WP_HELPBUTTON = 23;

// States: captions and frames 1 active, 2 inactive (captions also 3 disabled); buttons 1
// normal, 2 hot, 3 pushed, 4 disabled.
inline constexpr int CS_ACTIVE = 1;
inline constexpr int CS_INACTIVE = 2;
inline constexpr int CS_DISABLED = 3;
inline constexpr int FS_ACTIVE = 1;
inline constexpr int FS_INACTIVE = 2;
inline constexpr int CBS_NORMAL = 1;
inline constexpr int CBS_HOT = 2;
inline constexpr int CBS_PUSHED = 3;
inline constexpr int CBS_DISABLED = 4;

// DrawThemeText's second flag word: the part's disabled text colour.
inline constexpr uint32_t DTT_GRAYED = 0x0001;

// The service's own report: themes can be drawn. Off when NYX_THEMES=0 is in the environment
// or a test switched it off.
bool ThemeServicesAvailable();
void SetThemeServicesAvailable(bool available);

// The theme library's "IsThemeActive" (the user's choice of the themed look, on by default).
// Found through the optional-entry table as "uxtheme.dll":"IsThemeActive", so a test or
// NYX_DISABLE_ENTRIES=uxtheme.dll:IsThemeActive can remove it.
bool IsThemeActive();
void SetThemeActive(bool active);
// The themed look is in use: the service can draw and the optional "IsThemeActive" entry exists
// and answers true. The one test behind the window frames on the screen, the form grabber and the
// application object, so captures and the screen always agree.
bool ThemesInUse();
// Puts the theme library's entries in the optional-entry table. Idempotent; also done on the
// first use of any call of this header.
void RegisterThemeEntries();

// Opens a class from a ";"-separated list (case-insensitive); only "WINDOW" is known. Null when
// no class matches or the service is unavailable. The window is not consulted.
HTHEME OpenThemeData(GdiWindow window, const char16_t* classList);
HTHEME OpenThemeData(GdiWindow window, std::string_view classList);
HRESULT CloseThemeData(HTHEME theme);

// Draws a part in rect, limited to clip when given. E_HANDLE for a bad theme, E_INVALIDARG for
// an unknown part or state, a bad DC or a missing rectangle.
HRESULT DrawThemeBackground(HTHEME theme, HDC dc, int part, int state, const RECT* rect, const RECT* clip);
// Draws text in the DC's font with the part's text colour (DTT_GRAYED: its disabled colour),
// transparently, with the DT_ flags of DrawText; the DC's colours and mode are left as found.
HRESULT DrawThemeText(HTHEME theme, HDC dc, int part, int state, const char16_t* text, int count,
                      uint32_t textFlags, uint32_t textFlags2, const RECT* rect);

}  // namespace nyx
