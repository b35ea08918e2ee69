// System colours of the classic scheme and system metrics at 96 dpi, the values a classic
// desktop reports; screen-dependent metrics follow the size the window system announces.
#include <array>

#include "platform/gdi/GdiCore.h"

namespace nyx {

namespace {

// Answers colour and metric queries from fixed values plus one piece of shared state, the screen
// size. SetGdiScreenSize writes that size, and GetSystemMetrics reads it on each call, so
// screen-dependent answers change as soon as a new size is set. GetSysColor indexes this table
// directly, so an entry's position is its colour index: inserting or removing a line shifts the
// entries after it, and the unnamed entry at 25 has to stay as a placeholder.
constexpr std::array<COLORREF, 31> kClassicColors = {
    RGB(212, 208, 200),  // COLOR_SCROLLBAR
    RGB(58, 110, 165),   // COLOR_BACKGROUND
    RGB(10, 36, 106),    // COLOR_ACTIVECAPTION
    RGB(128, 128, 128),  // COLOR_INACTIVECAPTION
    RGB(212, 208, 200),  // COLOR_MENU
    RGB(255, 255, 255),  // COLOR_WINDOW
    RGB(0, 0, 0),        // COLOR_WINDOWFRAME
    RGB(0, 0, 0),        // COLOR_MENUTEXT
    RGB(0, 0, 0),        // COLOR_WINDOWTEXT
    RGB(255, 255, 255),  // COLOR_CAPTIONTEXT
    RGB(212, 208, 200),  // COLOR_ACTIVEBORDER
    RGB(212, 208, 200),  // COLOR_INACTIVEBORDER
    RGB(128, 128, 128),  // COLOR_APPWORKSPACE
    RGB(10, 36, 106),    // COLOR_HIGHLIGHT
    RGB(255, 255, 255),  // COLOR_HIGHLIGHTTEXT
    RGB(212, 208, 200),  // COLOR_BTNFACE
    RGB(128, 128, 128),  // COLOR_BTNSHADOW
    RGB(128, 128, 128),  // COLOR_GRAYTEXT
    RGB(0, 0, 0),        // COLOR_BTNTEXT
    RGB(212, 208, 200),  // COLOR_INACTIVECAPTIONTEXT
    RGB(255, 255, 255),  // COLOR_BTNHIGHLIGHT
    RGB(64, 64, 64),     // COLOR_3DDKSHADOW
    RGB(212, 208, 200),  // COLOR_3DLIGHT
    RGB(0, 0, 0),        // COLOR_INFOTEXT
    RGB(255, 255, 225),  // COLOR_INFOBK
    RGB(181, 181, 181),  // 25: unnamed, the alternate button face
    RGB(0, 0, 128),      // COLOR_HOTLIGHT
    RGB(166, 202, 240),  // COLOR_GRADIENTACTIVECAPTION
    RGB(192, 192, 192),  // COLOR_GRADIENTINACTIVECAPTION
    RGB(10, 36, 106),    // COLOR_MENUHILIGHT
    RGB(212, 208, 200),  // COLOR_MENUBAR
};

// These defaults answer until the first accepted SetGdiScreenSize call.
struct ScreenSize {
  int32_t Width = 1280;
  int32_t Height = 1024;
};

// A function-local static is built on first use, so code that runs during program start can
// already ask for metrics.
ScreenSize& Screen() {
  static ScreenSize s;
  return s;
}

}  // namespace

void SetGdiScreenSize(int32_t width, int32_t height) {
  // Both sides must be positive or the whole call is ignored: (800, 0) keeps the old width as well
  // as the old height.
  if (width > 0 && height > 0) Screen() = {width, height};
}

COLORREF GetSysColor(int index) {
  // An index outside 0 to 30 answers 0, which is also the value of black, so a caller can't tell
  // the two apart.
  if (index < 0 || index >= static_cast<int>(kClassicColors.size())) return 0;
  return kClassicColors[static_cast<size_t>(index)];
}

int32_t GetSystemMetrics(int index) {
  const ScreenSize& s = Screen();
  switch (index) {
    case SM_CXSCREEN:
    // The virtual screen equals the screen because SM_CMONITORS reports a single monitor.
    case SM_CXVIRTUALSCREEN:
      return s.Width;
    case SM_CYSCREEN:
    case SM_CYVIRTUALSCREEN:
      return s.Height;
    case SM_CXFULLSCREEN:
      return s.Width;
    case SM_CYFULLSCREEN:
      // With the default height this gives 1024 - 19 = 1005; the 19 must stay equal to the
      // SM_CYCAPTION answer.
      return s.Height - 19;  // less the caption
    case SM_CXMAXIMIZED:
      // The extra 8 is twice the 4 answered for SM_CXFRAME, so 1280 becomes 1288.
      return s.Width + 8;
    case SM_CYMAXIMIZED:
      return s.Height + 8;
    case SM_CXMAXTRACK:
      return s.Width + 12;
    case SM_CYMAXTRACK:
      return s.Height + 12;
    case SM_CXVSCROLL:
    case SM_CYHSCROLL:
    case SM_CYVSCROLL:
    case SM_CXHSCROLL:
    case SM_CYVTHUMB:
    case SM_CXHTHUMB:
      return 16;
    case SM_CYCAPTION:
      return 19;
    case SM_CXBORDER:
    case SM_CYBORDER:
      return 1;
    case SM_CXDLGFRAME:
    case SM_CYDLGFRAME:
      return 3;
    case SM_CXFRAME:
    case SM_CYFRAME:
      return 4;
    case SM_CXICON:
    case SM_CYICON:
    case SM_CXCURSOR:
    case SM_CYCURSOR:
      return 32;
    case SM_CYMENU:
      return 19;
    case SM_MOUSEPRESENT:
      return 1;
    case SM_SWAPBUTTON:
      return 0;
    case SM_CXMIN:
    case SM_CXMINTRACK:
      return 112;
    case SM_CYMIN:
    case SM_CYMINTRACK:
      return 27;
    case SM_CXSIZE:
    case SM_CYSIZE:
      return 18;
    case SM_CXDOUBLECLK:
    case SM_CYDOUBLECLK:
      return 4;
    case SM_CXEDGE:
    case SM_CYEDGE:
      return 2;
    case SM_CXSMICON:
    case SM_CYSMICON:
      return 16;
    case SM_CYSMCAPTION:
      return 16;
    case SM_CXSMSIZE:
      return 12;
    case SM_CYSMSIZE:
      return 15;
    case SM_CXMENUSIZE:
    case SM_CYMENUSIZE:
      return 18;
    case SM_CXMENUCHECK:
    case SM_CYMENUCHECK:
      return 13;
    case SM_CMONITORS:
      return 1;
    case SM_CXFOCUSBORDER:
    case SM_CYFOCUSBORDER:
      return 1;
    default:
      // An index without a case answers 0, the same as a real zero such as SM_SWAPBUTTON.
      return 0;
  }
}

}  // namespace nyx
