// The visual-style service: opening the "WINDOW" class, the listed parts and states drawn in
// the flat look (and refused outside the list), clipping, themed text, and the switches:
// service availability and the optional "IsThemeActive" entry.
#include <gtest/gtest.h>

#include "platform/gdi/GdiText.h"
#include "platform/gdi/GdiTheme.h"
#include "tests/platform/gdi/GdiTestUtil.h"

namespace nyx {
namespace {

// The fill that marks a pixel as untouched. A pixel drawn in exactly this colour would be counted
// as unchanged.
constexpr uint32_t kBlank = 0x00123456;

// Counts the pixels in the area that no longer hold the fill, so the canvas must be filled with
// kBlank first. Right and Bottom are exclusive: {0, 0, 20, 20} covers 400 pixels. The top byte of
// a pixel is masked off and plays no part.
int64_t Changed(const test::Canvas& c, const RECT& area) {
  int64_t n = 0;
  for (int32_t y = area.Top; y < area.Bottom; ++y)
    for (int32_t x = area.Left; x < area.Right; ++x) n += (c.Px(x, y) & 0xFFFFFF) != kBlank;
  return n;
}

// A COLORREF keeps red in its lowest byte while the canvas pixels keep blue there, so the channels
// are swapped before comparing. RGB(1, 2, 3) is 0x030201 as a COLORREF and 0x010203 as a pixel.
uint32_t Word(COLORREF c) {
  return (uint32_t{GetRValue(c)} << 16) | (uint32_t{GetGValue(c)} << 8) | GetBValue(c);
}

TEST(Theme, OpensOnlyTheWindowClass) {
  const HTHEME window = OpenThemeData(GdiWindow(), u"WINDOW");
  EXPECT_TRUE(window);
  // A class list is split at semicolons and one supported name is enough. The space before the
  // name and its case do not matter.
  const HTHEME listed = OpenThemeData(GdiWindow(), u"Button; window");
  EXPECT_TRUE(listed);
  EXPECT_FALSE(OpenThemeData(GdiWindow(), u"BUTTON"));
  EXPECT_FALSE(OpenThemeData(GdiWindow(), static_cast<const char16_t*>(nullptr)));
  EXPECT_TRUE(OpenThemeData(GdiWindow(), std::string_view("Window")));
  EXPECT_EQ(CloseThemeData(window), S_OK);
  // Closing ends the handle, so a second close is refused. The other handle for the same class
  // still closes normally afterwards, which shows that each has its own lifetime.
  EXPECT_EQ(CloseThemeData(window), E_HANDLE);
  EXPECT_EQ(CloseThemeData(listed), S_OK);
}

TEST(Theme, EveryListedPartAndStateDraws) {
  const HTHEME theme = OpenThemeData(GdiWindow(), u"WINDOW");
  ASSERT_TRUE(theme);
  struct Case {
    int part;
    std::vector<int> states;
  };
  const Case cases[] = {
      {WP_CAPTION, {1}},          {WP_SMALLCAPTION, {1}},     {WP_FRAMELEFT, {1}},
      {WP_FRAMERIGHT, {1}},       {WP_FRAMEBOTTOM, {1}},      {WP_SMALLFRAMELEFT, {1}},
      {WP_SMALLFRAMERIGHT, {1}},  {WP_SMALLFRAMEBOTTOM, {1}}, {WP_MINBUTTON, {1, 4}},
      {WP_MAXBUTTON, {1, 4}},     {WP_CLOSEBUTTON, {1, 4}},   {WP_SMALLCLOSEBUTTON, {1}},
      {WP_RESTOREBUTTON, {1, 4}}, {WP_HELPBUTTON, {1}},
  };
  for (const Case& c : cases) {
    for (int state : c.states) {
      // A fresh canvas for each state, so pixels left by one state cannot pass for the drawing of
      // the next.
      test::Canvas canvas(30, -20, 32);
      canvas.Fill(kBlank);
      const RECT r{5, 3, 25, 17};
      EXPECT_EQ(DrawThemeBackground(theme, canvas.Dc, c.part, state, &r, nullptr), S_OK) << c.part;
      EXPECT_GT(Changed(canvas, r), 0) << "part " << c.part << " state " << state;
      // Rows 0 to 2 and 17 to 19, above and below the target rectangle, must still hold the fill.
      EXPECT_EQ(Changed(canvas, {0, 0, 30, 3}) + Changed(canvas, {0, 17, 30, 20}), 0) << "stays inside";
    }
  }
  test::Canvas canvas(30, -20, 32);
  const RECT r{0, 0, 30, 20};
  // An unlisted part, an unlisted state, a missing rectangle and a null DC are each refused with
  // E_INVALIDARG while the theme is open.
  EXPECT_EQ(DrawThemeBackground(theme, canvas.Dc, 3, 1, &r, nullptr), E_INVALIDARG);
  EXPECT_EQ(DrawThemeBackground(theme, canvas.Dc, WP_CLOSEBUTTON, 9, &r, nullptr), E_INVALIDARG);
  EXPECT_EQ(DrawThemeBackground(theme, canvas.Dc, WP_CAPTION, 1, nullptr, nullptr), E_INVALIDARG);
  EXPECT_EQ(DrawThemeBackground(theme, HDC(), WP_CAPTION, 1, &r, nullptr), E_INVALIDARG);
  CloseThemeData(theme);
  // These arguments are valid apart from the closed theme, so the error must come from the handle
  // check.
  EXPECT_EQ(DrawThemeBackground(theme, canvas.Dc, WP_CAPTION, 1, &r, nullptr), E_HANDLE);
}

TEST(Theme, FlatLookDiffersFromClassicAndDisabledButtonsDim) {
  const HTHEME theme = OpenThemeData(GdiWindow(), u"WINDOW");
  test::Canvas canvas(40, -20, 32);
  const RECT caption{0, 0, 40, 20};
  ASSERT_EQ(DrawThemeBackground(theme, canvas.Dc, WP_CAPTION, 1, &caption, nullptr), S_OK);
  // The middle of the caption, well away from any edge line.
  const uint32_t inside = canvas.Px(20, 10);
  EXPECT_NE(inside, Word(GetSysColor(COLOR_ACTIVECAPTION)));
  EXPECT_NE(inside, Word(GetSysColor(COLOR_GRADIENTACTIVECAPTION)));
  EXPECT_NE(inside, Word(GetSysColor(COLOR_BTNFACE)));

  // The close button sits on a red plate; a disabled maximise button has a dimmer symbol.
  const RECT button{10, 3, 30, 17};
  ASSERT_EQ(DrawThemeBackground(theme, canvas.Dc, WP_CLOSEBUTTON, 1, &button, nullptr), S_OK);
  // One pixel in from the button's top left corner at (10, 3), so the sample hits the plate and
  // not the symbol. Red is read from bits 16 to 23 and blue from the low byte.
  const uint32_t plate = canvas.Px(11, 4);
  EXPECT_GT((plate >> 16) & 0xFF, 0xA0u);
  EXPECT_LT(plate & 0xFF, 0x60u);
  // Compares only the blue byte of each pixel, which is enough to rank the symbol against the
  // caption behind it.
  auto brightest = [&](const RECT& r) {
    uint32_t best = 0;
    for (int32_t y = r.Top; y < r.Bottom; ++y)
      for (int32_t x = r.Left; x < r.Right; ++x) best = std::max(best, canvas.Px(x, y) & 0xFF);
    return best;
  };
  // Repainting the caption removes the red plate and its symbol, so the first measurement sees
  // only the maximise button.
  ASSERT_EQ(DrawThemeBackground(theme, canvas.Dc, WP_CAPTION, 1, &caption, nullptr), S_OK);
  ASSERT_EQ(DrawThemeBackground(theme, canvas.Dc, WP_MAXBUTTON, 1, &button, nullptr), S_OK);
  const uint32_t enabled = brightest(button);
  // Without this repaint, bright pixels of the enabled symbol could remain and hide the dimming.
  ASSERT_EQ(DrawThemeBackground(theme, canvas.Dc, WP_CAPTION, 1, &caption, nullptr), S_OK);
  ASSERT_EQ(DrawThemeBackground(theme, canvas.Dc, WP_MAXBUTTON, 4, &button, nullptr), S_OK);
  EXPECT_LT(brightest(button), enabled);
  CloseThemeData(theme);
}

TEST(Theme, ClipRectangleLimitsDrawing) {
  const HTHEME theme = OpenThemeData(GdiWindow(), u"WINDOW");
  test::Canvas canvas(40, -20, 32);
  canvas.Fill(kBlank);
  const RECT r{0, 0, 40, 20};
  const RECT clip{0, 0, 20, 20};
  ASSERT_EQ(DrawThemeBackground(theme, canvas.Dc, WP_FRAMEBOTTOM, 1, &r, &clip), S_OK);
  // This part fills its whole rectangle, so the count is exact: all 400 pixels inside the clip,
  // and none to the right of it.
  EXPECT_EQ(Changed(canvas, clip), 20 * 20);
  EXPECT_EQ(Changed(canvas, {20, 0, 40, 20}), 0);
  // The DC's own clipping is back afterwards.
  ASSERT_EQ(DrawThemeBackground(theme, canvas.Dc, WP_FRAMEBOTTOM, 1, &r, nullptr), S_OK);
  // The right half was blank until now. Had the earlier clip stayed on the DC, this count would be
  // 0 and not 400.
  EXPECT_EQ(Changed(canvas, {20, 0, 40, 20}), 20 * 20);
  CloseThemeData(theme);
}

TEST(Theme, ThemedTextUsesThePartColourAndLeavesTheDcAlone) {
  const HTHEME theme = OpenThemeData(GdiWindow(), u"WINDOW");
  test::Canvas canvas(80, -20, 32);
  // On black, the brightest pixel can only come from the text.
  canvas.Fill(0);
  const LOGFONTW log = MakeLogFont("Tahoma", -11, FW_BOLD);
  const HFONT font = CreateFontIndirectW(&log);
  SelectObject(canvas.Dc, font);
  // A colour and a background mode that the themed caption does not use, so the checks after the
  // call can tell whether the DC's own settings were kept.
  SetTextColor(canvas.Dc, RGB(1, 2, 3));
  SetBkMode(canvas.Dc, OPAQUE);
  const RECT r{0, 0, 80, 20};
  ASSERT_EQ(DrawThemeText(theme, canvas.Dc, WP_CAPTION, 1, u"Title", -1, DT_SINGLELINE, 0, &r), S_OK);
  uint32_t brightest = 0;
  for (int32_t x = 0; x < 80; ++x)
    for (int32_t y = 0; y < 20; ++y) brightest = std::max(brightest, canvas.Px(x, y) & 0xFFFFFF);
  // The whole 24-bit value is compared, so at least one pixel must be fully covered by white text.
  // Antialiased edges alone would not reach it.
  EXPECT_EQ(brightest, 0xFFFFFFu) << "active caption text is white";
  EXPECT_EQ(canvas.Px(79, 19) & 0xFFFFFF, 0u) << "transparent: no background box";
  EXPECT_EQ(GetTextColor(canvas.Dc), RGB(1, 2, 3));
  EXPECT_EQ(GetBkMode(canvas.Dc), OPAQUE);
  EXPECT_EQ(DrawThemeText(theme, canvas.Dc, 99, 1, u"x", -1, 0, 0, &r), E_INVALIDARG);
  // GDI's rule is that a font is selected out of a DC before it is deleted, so the stock font
  // takes its place first.
  SelectObject(canvas.Dc, GdiCast<HFONT>(GetStockObject(SYSTEM_FONT)));
  DeleteObject(font);
  CloseThemeData(theme);
}

TEST(Theme, AvailabilityAndTheOptionalIsThemeActiveEntry) {
  ASSERT_TRUE(ThemeServicesAvailable());
  using IsThemeActiveProc = bool (*)();
  // The lookup result has to be cast to the entry's real signature before the call. The pointer is
  // fetched once and called after each switch, so the entry must read the current state every
  // time.
  auto entry = reinterpret_cast<IsThemeActiveProc>(FindOptionalEntry("uxtheme.dll", "IsThemeActive"));
  ASSERT_NE(entry, nullptr);
  EXPECT_TRUE(entry());
  SetThemeActive(false);
  EXPECT_FALSE(entry());
  SetThemeActive(true);
  EXPECT_TRUE(entry());

  SetOptionalEntryEnabled("uxtheme.dll", "IsThemeActive", false);
  // The entry was disabled under "uxtheme.dll" and is looked up as "uxtheme": both spellings must
  // lead to the same switch.
  EXPECT_EQ(FindOptionalEntry("uxtheme", "IsThemeActive"), nullptr);
  SetOptionalEntryEnabled("uxtheme.dll", "IsThemeActive", true);
  EXPECT_NE(FindOptionalEntry("uxtheme", "IsThemeActive"), nullptr);

  SetThemeServicesAvailable(false);
  EXPECT_FALSE(OpenThemeData(GdiWindow(), u"WINDOW"));
  // The theme was last set active, yet unavailable services override that and the answer is false.
  EXPECT_FALSE(IsThemeActive());
  // The switches take no handle, so their state is shared with other tests in the process. They
  // must be back on before this test ends, or later tests could not open a theme.
  SetThemeServicesAvailable(true);
  const HTHEME theme = OpenThemeData(GdiWindow(), u"WINDOW");
  EXPECT_TRUE(theme);
  CloseThemeData(theme);
}

}  // namespace
}  // namespace nyx
