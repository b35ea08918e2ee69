// Text of the drawing layer: logical fonts (HFONT) resolved through fontconfig and rendered
// antialiased by FreeType, TextOut / DrawText / text extents and metrics, and the non-client
// metrics with the caption fonts.
//
// Strings: the W calls take UTF-16 (char16_t), the platform's wide character, so text from the
// stream string format passes unchanged; a count of -1 means "up to the terminating zero".
// Overloads without the W take UTF-8 (std::string_view), the project's own string form.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/gdi/Gdi.h"
#include "platform/gdi/GdiTextLayout.h"

namespace nyx {

// Font weights.
inline constexpr int32_t FW_DONTCARE = 0;
inline constexpr int32_t FW_THIN = 100;
inline constexpr int32_t FW_LIGHT = 300;
inline constexpr int32_t FW_NORMAL = 400;
inline constexpr int32_t FW_MEDIUM = 500;
inline constexpr int32_t FW_SEMIBOLD = 600;
inline constexpr int32_t FW_BOLD = 700;
inline constexpr int32_t FW_HEAVY = 900;

inline constexpr uint8_t DEFAULT_CHARSET = 1;
inline constexpr uint8_t SYMBOL_CHARSET = 2;
inline constexpr int LF_FACESIZE = 32;

// The logical-font record, laid out as the platform's (92 bytes).
struct LOGFONTW {
  int32_t lfHeight = 0;  // < 0: character height in pixels; > 0: cell height; 0: default
  int32_t lfWidth = 0;   // average width; 0 (the only value honoured): the font's own
  int32_t lfEscapement = 0;
  int32_t lfOrientation = 0;
  int32_t lfWeight = FW_NORMAL;
  uint8_t lfItalic = 0;
  uint8_t lfUnderline = 0;
  uint8_t lfStrikeOut = 0;
  uint8_t lfCharSet = DEFAULT_CHARSET;
  uint8_t lfOutPrecision = 0;
  uint8_t lfClipPrecision = 0;
  uint8_t lfQuality = 0;
  uint8_t lfPitchAndFamily = 0;
  char16_t lfFaceName[LF_FACESIZE] = {};
};
static_assert(sizeof(LOGFONTW) == 92);

// A record with the face name (UTF-8, cut to 31 characters) and the usual fields filled.
LOGFONTW MakeLogFont(std::string_view faceName, int32_t height, int32_t weight = FW_NORMAL,
                     bool italic = false, bool underline = false);
std::string LogFontFaceName(const LOGFONTW& font);  // the face name as UTF-8

// Null for a null record, a height beyond +-2048 pixels, or when no font file can be found.
// DeleteObject frees the handle; GetObject fills a LOGFONTW.
HFONT CreateFontIndirectW(const LOGFONTW* font);

// The family of the installed font a handle resolved to ("Liberation Sans"), empty for a bad
// handle. Fonts are matched by our alias table first, then by fontconfig.
std::string GetFontFamily(HFONT font);

struct TEXTMETRICW {
  int32_t tmHeight = 0;
  int32_t tmAscent = 0;
  int32_t tmDescent = 0;
  int32_t tmInternalLeading = 0;
  int32_t tmExternalLeading = 0;
  int32_t tmAveCharWidth = 0;
  int32_t tmMaxCharWidth = 0;
  int32_t tmWeight = 0;
  int32_t tmOverhang = 0;
  int32_t tmDigitizedAspectX = 96;
  int32_t tmDigitizedAspectY = 96;
  char16_t tmFirstChar = 0x20;
  char16_t tmLastChar = 0xFFFC;
  char16_t tmDefaultChar = 0x1F;
  char16_t tmBreakChar = 0x20;
  uint8_t tmItalic = 0;
  uint8_t tmUnderlined = 0;
  uint8_t tmStruckOut = 0;
  uint8_t tmPitchAndFamily = 0;
  uint8_t tmCharSet = DEFAULT_CHARSET;
};

// Metrics of the DC's selected font (the default GUI font when none is selected).
bool GetTextMetricsW(HDC dc, TEXTMETRICW* metrics);

// Width and height of a single line, no prefix or line-break processing.
bool GetTextExtentPoint32W(HDC dc, const char16_t* text, int count, SIZE* size);
bool GetTextExtentPoint32W(HDC dc, std::u16string_view text, SIZE* size);
bool GetTextExtentPoint32(HDC dc, std::string_view utf8, SIZE* size);

// Draws one line with its cell's top-left corner at the logical point (x, y), in the DC's text
// colour, over a background box in the background colour when the mode is OPAQUE.
bool TextOutW(HDC dc, int32_t x, int32_t y, const char16_t* text, int count);
bool TextOutW(HDC dc, int32_t x, int32_t y, std::u16string_view text);
bool TextOut(HDC dc, int32_t x, int32_t y, std::string_view utf8);

// TextOut with a rectangle: ETO_OPAQUE fills it with the background colour first (whatever the
// mode), ETO_CLIPPED keeps the text inside it. dx, when given, holds the advance after each
// UTF-16 unit (a surrogate pair advances by the sum of its two).
inline constexpr uint32_t ETO_OPAQUE = 0x0002;
inline constexpr uint32_t ETO_CLIPPED = 0x0004;
bool ExtTextOutW(HDC dc, int32_t x, int32_t y, uint32_t options, const RECT* rect, const char16_t* text,
                 int count, const int32_t* dx);

// Formatted text in a rectangle with the DT_ flags (GdiTextLayout.h). Answers the height of the
// text (with DT_VCENTER or DT_BOTTOM: from the rectangle's top to the text's bottom), 0 on
// failure. DT_CALCRECT draws nothing and sets rect's right and bottom to the text's extent.
// Clipped to the rectangle unless DT_NOCLIP.
int DrawTextW(HDC dc, const char16_t* text, int count, RECT* rect, uint32_t format);
int DrawTextW(HDC dc, std::u16string_view text, RECT* rect, uint32_t format);
int DrawText(HDC dc, std::string_view utf8, RECT* rect, uint32_t format);

// ---------------------------------------------------------------------------------------------
// Non-client metrics: the classic values at 96 dpi (borders, caption and scroll sizes as
// GetSystemMetrics answers them; Tahoma 8 pt fonts, the caption's bold).

inline constexpr uint32_t SPI_GETNONCLIENTMETRICS = 0x0029;
inline constexpr uint32_t SPI_GETICONTITLELOGFONT = 0x001F;

struct NONCLIENTMETRICSW {
  uint32_t cbSize = sizeof(NONCLIENTMETRICSW);
  int32_t iBorderWidth = 0;
  int32_t iScrollWidth = 0;
  int32_t iScrollHeight = 0;
  int32_t iCaptionWidth = 0;
  int32_t iCaptionHeight = 0;
  LOGFONTW lfCaptionFont;
  int32_t iSmCaptionWidth = 0;
  int32_t iSmCaptionHeight = 0;
  LOGFONTW lfSmCaptionFont;
  int32_t iMenuWidth = 0;
  int32_t iMenuHeight = 0;
  LOGFONTW lfMenuFont;
  LOGFONTW lfStatusFont;
  LOGFONTW lfMessageFont;
  int32_t iPaddedBorderWidth = 0;
};
static_assert(sizeof(NONCLIENTMETRICSW) == 504);

// SPI_GETNONCLIENTMETRICS needs cbSize 504 (or the older 500 without the padded border) in the
// record and in uiParam; SPI_GETICONTITLELOGFONT fills a LOGFONTW (uiParam = its size).
// Anything else answers false and leaves the record alone.
bool SystemParametersInfoW(uint32_t action, uint32_t uiParam, void* pvParam, uint32_t winIni);

}  // namespace nyx
