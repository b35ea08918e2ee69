// Text drawn into DCs: DT_CALCRECT extents, alignment, prefixes and underlines, clipping by
// the rectangle and the DC, origins, the OPAQUE background box, metrics and the caption fonts.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/gdi/GdiInternal.h"
#include "platform/gdi/GdiText.h"
#include "tests/platform/gdi/GdiTestUtil.h"

namespace nyx {
namespace {

// Compared with pixels as 32-bit words whose fourth byte has been masked off, so that byte never
// decides whether a pixel counts as ink.
constexpr uint32_t kWhite = 0x00FFFFFF;

struct Ink {
  RECT Box{};  // bounding box of every pixel that is not white; empty when none
  int64_t Count = 0;
};

// Scans the part of the area that lies on the canvas; the default area is larger than any canvas
// here, so it means the whole picture. The box is in canvas coordinates even for a partial area,
// with right and bottom exclusive: a single dark pixel at (3, 4) gives {3, 4, 4, 5}. The canvas
// must be 32-bit, because Px reads four bytes.
Ink FindInk(const test::Canvas& c, const RECT& area = {0, 0, 1 << 20, 1 << 20}) {
  Ink ink;
  // Inverted extremes let the first ink pixel set all four edges through min and max.
  ink.Box = {INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
  for (int32_t y = std::max(0, area.Top); y < std::min(c.Height, area.Bottom); ++y) {
    for (int32_t x = std::max(0, area.Left); x < std::min(c.Width, area.Right); ++x) {
      if ((c.Px(x, y) & 0xFFFFFF) == kWhite) continue;
      ++ink.Count;
      ink.Box = {std::min(ink.Box.Left, x), std::min(ink.Box.Top, y), std::max(ink.Box.Right, x + 1),
                 std::max(ink.Box.Bottom, y + 1)};
    }
  }
  // Without this, a blank picture would report the inverted start values as its box.
  if (ink.Count == 0) ink.Box = {};
  return ink;
}

// Gives each test a white, top-down canvas with an 11-pixel Tahoma selected and black text on a
// transparent background. Tests change the DC freely, since the fixture is built anew for each
// one.
class TextDrawTest : public ::testing::Test {
 protected:
  TextDrawTest() : Canvas(200, -60, 32) {}
  void SetUp() override {
    Canvas.Fill(kWhite);
    // A negative height asks for the size of the letters without internal leading. The line is
    // then 11 + 2 = 13 pixels high, the number that recurs in the tests below.
    const LOGFONTW log = MakeLogFont("Tahoma", -11);
    Font = CreateFontIndirectW(&log);
    ASSERT_TRUE(Font);
    SelectObject(Canvas.Dc, Font);
    SetTextColor(Canvas.Dc, RGB(0, 0, 0));
    SetBkMode(Canvas.Dc, TRANSPARENT);
  }
  void TearDown() override {
    // The font must leave the DC before it is deleted. TearDown runs before the members are
    // destroyed, so the canvas's DC still exists here.
    SelectObject(Canvas.Dc, GdiCast<HFONT>(GetStockObject(SYSTEM_FONT)));
    DeleteObject(Font);
  }
  // Measures with whatever font the DC holds at the moment. Expected positions are built from this
  // instead of fixed widths, so they follow the font that is really in use.
  int32_t Extent(std::u16string_view text) {
    SIZE size;
    EXPECT_TRUE(GetTextExtentPoint32W(Canvas.Dc, text, &size));
    return size.cx;
  }
  test::Canvas Canvas;
  HFONT Font;
};

TEST_F(TextDrawTest, CalcRectMeasuresWithoutDrawing) {
  // Expected results for one call. The width passed in matters only to the word-breaking cases;
  // the others pass 5, too narrow for their text, to show that the answer is widened to fit.
  struct Case {
    std::u16string text;
    uint32_t format;
    int32_t width;  // of the rectangle passed in (word wrapping)
    int32_t expectWidth;
    int32_t expectLines;
  };
  // A prefix '&' adds no width unless DT_NOPREFIX is set, and "\r\n" counts as one line break.
  // With word breaking, a width that equals "two three" exactly still holds both words, so only
  // "four" wraps. With a width of 1 each word gets its own line and the rectangle grows to the
  // widest one, "three", giving 3 lines or 39 pixels.
  const Case cases[] = {
      {u"Hello", DT_SINGLELINE, 5, Extent(u"Hello"), 1},
      {u"&Save", DT_SINGLELINE, 5, Extent(u"Save"), 1},
      {u"&Save", DT_SINGLELINE | DT_NOPREFIX, 5, Extent(u"&Save"), 1},
      {u"one\r\ntwo three", 0, 5, Extent(u"two three"), 2},
      {u"two three four", DT_WORDBREAK, Extent(u"two three"), Extent(u"two three"), 2},
      {u"two three four", DT_WORDBREAK | DT_CENTER, 1, Extent(u"three"), 3},
  };
  for (const Case& c : cases) {
    // Bottom starts equal to Top, so the height found afterwards comes from the call alone.
    RECT r{10, 20, 10 + c.width, 20};
    const int height = DrawTextW(Canvas.Dc, c.text, &r, c.format | DT_CALCRECT);
    EXPECT_EQ(height, 13 * c.expectLines) << std::string(c.text.begin(), c.text.end());
    // The corner at the top left stays put, even for centred text; only right and bottom are
    // adjusted.
    EXPECT_EQ(r.Left, 10);
    EXPECT_EQ(r.Top, 20);
    EXPECT_EQ(r.Right - r.Left, c.expectWidth);
    EXPECT_EQ(r.Bottom - r.Top, 13 * c.expectLines);
  }
  EXPECT_EQ(FindInk(Canvas).Count, 0);
}

TEST_F(TextDrawTest, HorizontalAndVerticalAlignment) {
  const std::u16string text = u"Wide text";
  const int32_t w = Extent(text);
  // Where the text cell should start for a format. The rectangle is 160 wide and 40 high, so a
  // vertically centred line starts at 10 + (40 - 13) / 2 = 23 and a bottom-aligned one at 50 - 13
  // = 37.
  struct Case {
    uint32_t format;
    int32_t cellLeft;
    int32_t cellTop;
  };
  const Case cases[] = {
      {DT_SINGLELINE | DT_LEFT, 20, 10},
      {DT_SINGLELINE | DT_CENTER, 20 + (160 - w) / 2, 10},
      {DT_SINGLELINE | DT_RIGHT, 180 - w, 10},
      {DT_SINGLELINE | DT_VCENTER, 20, 10 + (40 - 13) / 2},
      {DT_SINGLELINE | DT_BOTTOM | DT_RIGHT, 180 - w, 50 - 13},
      {DT_SINGLELINE | DT_RIGHT | DT_RTLREADING, 180 - w, 10},
  };
  for (const Case& c : cases) {
    Canvas.Fill(kWhite);
    RECT r{20, 10, 180, 50};
    const int answer = DrawTextW(Canvas.Dc, text, &r, c.format);
    const bool offset = c.format & (DT_VCENTER | DT_BOTTOM);
    // The answer runs from the rectangle's top to the bottom of the text, not just the text
    // height: 23 - 10 + 13 = 26 when centred, 37 - 10 + 13 = 40 at the bottom, and plain 13 at the
    // top.
    EXPECT_EQ(answer, offset ? c.cellTop - 10 + 13 : 13) << c.format;
    const Ink ink = FindInk(Canvas);
    // An empty picture has a zero box, which would make the bounds below meaningless.
    ASSERT_GT(ink.Count, 0);
    // The ink lies inside the text cell, touching its left and right ends within a pixel or two
    // of side bearing.
    EXPECT_GE(ink.Box.Left, c.cellLeft) << c.format;
    EXPECT_LE(ink.Box.Left, c.cellLeft + 2) << c.format;
    EXPECT_LE(ink.Box.Right, c.cellLeft + w + 1) << c.format;
    EXPECT_GE(ink.Box.Right, c.cellLeft + w - 3) << c.format;
    EXPECT_GE(ink.Box.Top, c.cellTop) << c.format;
    EXPECT_LE(ink.Box.Bottom, c.cellTop + 13) << c.format;
  }
}

TEST_F(TextDrawTest, PrefixUnderlinesOneCharacterAndDoubleAmpersandShowsOne) {
  RECT r{0, 0, 200, 30};
  DrawTextW(Canvas.Dc, u"Hi", &r, DT_SINGLELINE);
  const Ink plain = FindInk(Canvas);
  Canvas.Fill(kWhite);
  DrawTextW(Canvas.Dc, u"&Hi", &r, DT_SINGLELINE);
  const Ink prefixed = FindInk(Canvas);
  // Same letters at the same place, plus an underline under the H only: below the baseline.
  EXPECT_EQ(prefixed.Box.Left, plain.Box.Left);
  EXPECT_GT(prefixed.Box.Bottom, plain.Box.Bottom);
  // Looks only at rows below the plain letters, where nothing but the underline can leave ink.
  const Ink underline = FindInk(Canvas, {0, plain.Box.Bottom, 200, 30});
  EXPECT_GT(underline.Count, 0);
  // The underline must end with the H; a pixel of slack is allowed at its right end.
  EXPECT_LE(underline.Box.Right, Extent(u"H") + 1);

  Canvas.Fill(kWhite);
  DrawTextW(Canvas.Dc, u"&Hi", &r, DT_SINGLELINE | DT_NOPREFIX);
  EXPECT_GT(FindInk(Canvas).Box.Right, plain.Box.Right + 3);  // the '&' is shown
  Canvas.Fill(kWhite);
  // With prefixes on, "&&" must give the same ink box as a single '&' drawn with prefixes off.
  DrawTextW(Canvas.Dc, u"&&", &r, DT_SINGLELINE);
  const Ink one = FindInk(Canvas);
  Canvas.Fill(kWhite);
  DrawTextW(Canvas.Dc, u"&", &r, DT_SINGLELINE | DT_NOPREFIX);
  EXPECT_EQ(FindInk(Canvas).Box, one.Box);
}

TEST_F(TextDrawTest, ClippedToTheRectangleUnlessNoClipAndToTheDcClip) {
  // Only 20 pixels wide, far less than the text needs, so the clipping at x = 30 really cuts
  // something.
  RECT r{10, 10, 30, 40};
  DrawTextW(Canvas.Dc, u"a long line of text", &r, DT_SINGLELINE);
  Ink ink = FindInk(Canvas);
  EXPECT_GT(ink.Count, 0);
  EXPECT_GE(ink.Box.Left, 10);
  EXPECT_LE(ink.Box.Right, 30);
  Canvas.Fill(kWhite);
  DrawTextW(Canvas.Dc, u"a long line of text", &r, DT_SINGLELINE | DT_NOCLIP);
  // Ink beyond 60 is more than 30 pixels outside the rectangle. It also shows that the text is
  // over 50 pixels wide, so the DC clip tested next has something to cut.
  EXPECT_GT(FindInk(Canvas).Box.Right, 60);

  Canvas.Fill(kWhite);
  // TextOutW takes no rectangle, so only the DC's clip region can stop the text at x = 50.
  IntersectClipRect(Canvas.Dc, 0, 0, 50, 60);
  TextOutW(Canvas.Dc, 5, 5, u"a long line of text");
  ink = FindInk(Canvas);
  EXPECT_GT(ink.Count, 0);
  EXPECT_LE(ink.Box.Right, 50);
  // A null region removes the clip from the DC.
  SelectClipRgn(Canvas.Dc, HRGN());
}

TEST_F(TextDrawTest, WindowOriginMovesText) {
  TextOutW(Canvas.Dc, 40, 20, u"X");
  const Ink at40 = FindInk(Canvas);
  Canvas.Fill(kWhite);
  // The origin is subtracted from logical coordinates: (40, 20) now lands on the canvas at (40 -
  // 30, 20 - 10) = (10, 10).
  SetWindowOrgEx(Canvas.Dc, 30, 10, nullptr);
  TextOutW(Canvas.Dc, 40, 20, u"X");
  const Ink moved = FindInk(Canvas);
  SetWindowOrgEx(Canvas.Dc, 0, 0, nullptr);
  EXPECT_EQ(moved.Box.Left, at40.Box.Left - 30);
  EXPECT_EQ(moved.Box.Top, at40.Box.Top - 10);
  // An equal pixel count shows that the glyph was moved whole, neither cut off nor rendered
  // differently.
  EXPECT_EQ(moved.Count, at40.Count);
}

TEST_F(TextDrawTest, OpaqueBackgroundFillsTheCellAndTextColourIsUsed) {
  SetBkMode(Canvas.Dc, OPAQUE);
  SetBkColor(Canvas.Dc, RGB(255, 0, 0));
  SetTextColor(Canvas.Dc, RGB(0, 0, 255));
  TextOutW(Canvas.Dc, 10, 5, u"Ab");
  const int32_t w = Extent(u"Ab");
  const Ink ink = FindInk(Canvas);
  // The red background counts as ink too, so the box covers the full cell: the text's extent wide
  // and 13 high, not just the letters.
  EXPECT_EQ(ink.Box, (RECT{10, 5, 10 + w, 5 + 13}));
  // Pixel words hold red in bits 16 to 23, whereas RGB() puts it in the lowest byte; hence
  // 0xFF0000 for RGB(255, 0, 0).
  EXPECT_EQ(Canvas.Px(10, 5) & 0xFFFFFF, 0xFF0000u);  // red background corner
  // Edge pixels are blends of red and blue, so the search is for at least one pixel of pure text
  // colour.
  bool sawBlue = false;
  for (int32_t y = 5; y < 18; ++y)
    for (int32_t x = 10; x < 10 + w; ++x) sawBlue |= (Canvas.Px(x, y) & 0xFFFFFF) == 0x0000FFu;
  EXPECT_TRUE(sawBlue) << "fully covered glyph pixels take the text colour";
}

TEST_F(TextDrawTest, ExtTextOutOpaqueClippedAndAdvances) {
  SetBkColor(Canvas.Dc, RGB(0, 255, 0));
  const RECT box{20, 10, 40, 30};
  // ETO_OPAQUE fills the box with the background colour although the fixture set the mode to
  // TRANSPARENT. The count of -1 stands for a zero-terminated string.
  ASSERT_TRUE(ExtTextOutW(Canvas.Dc, 22, 12, ETO_OPAQUE | ETO_CLIPPED, &box, u"clipped text", -1, nullptr));
  // The box is green (except for ink), nothing outside it changed.
  EXPECT_EQ(Canvas.Px(20, 10) & 0xFFFFFF, 0x00FF00u);
  // (39, 29) is the last pixel inside, as right and bottom are exclusive.
  EXPECT_EQ(Canvas.Px(39, 29) & 0xFFFFFF, 0x00FF00u);
  // Green and text both count as ink, so an exact match shows that the fill reaches every edge and
  // that no letter runs past the box.
  EXPECT_EQ(FindInk(Canvas).Box, box);

  // Fixed advances place every character 20 pixels apart.
  Canvas.Fill(kWhite);
  // One advance per character, replacing the font's own widths: the letters start at x = 10, 30
  // and 50.
  const int32_t dx[] = {20, 20, 20};
  ASSERT_TRUE(ExtTextOutW(Canvas.Dc, 10, 10, 0, nullptr, u"lll", 3, dx));
  // The two areas leave out the middle letter. Since all three letters are the same, their side
  // bearings cancel out and the distance is exactly 50 - 10 = 40.
  const Ink first = FindInk(Canvas, {0, 0, 25, 60});
  const Ink third = FindInk(Canvas, {45, 0, 200, 60});
  EXPECT_EQ(third.Box.Left - first.Box.Left, 40);
  // Clipping needs a rectangle, so the flag without one is refused.
  EXPECT_FALSE(ExtTextOutW(Canvas.Dc, 0, 0, ETO_CLIPPED, nullptr, u"x", 1, nullptr));
}

TEST_F(TextDrawTest, SymbolBulletRenders) {
  const LOGFONTW log = MakeLogFont("Symbol", -11, FW_BOLD);
  // Only the face name was given; MakeLogFont chose the symbol character set from it.
  EXPECT_EQ(log.lfCharSet, SYMBOL_CHARSET);
  const HFONT symbol = CreateFontIndirectW(&log);
  ASSERT_TRUE(symbol);
  SelectObject(Canvas.Dc, symbol);
  const std::u16string bullets = u"\u00B7";
  RECT r{0, 0, 100, 30};
  DrawTextW(Canvas.Dc, bullets, &r, DT_SINGLELINE);
  const Ink ink = FindInk(Canvas);
  EXPECT_GT(ink.Count, 3);
  // A bullet is a small round mark in the middle of the line, not a box.
  EXPECT_LE(ink.Box.Right - ink.Box.Left, 6);
  EXPECT_GE(ink.Box.Top, 2);
  // The fixture's font goes back in first, so that the symbol font is no longer selected when it
  // is deleted.
  SelectObject(Canvas.Dc, Font);
  DeleteObject(symbol);
}

TEST_F(TextDrawTest, MetricsAndDefaultFont) {
  TEXTMETRICW tm;
  ASSERT_TRUE(GetTextMetricsW(Canvas.Dc, &tm));
  EXPECT_EQ(tm.tmHeight, 13);
  EXPECT_EQ(tm.tmAscent + tm.tmDescent, 13);
  // The leading is the cell height minus the requested letter height: 13 - 11 = 2.
  EXPECT_EQ(tm.tmInternalLeading, 2);
  EXPECT_GT(tm.tmAveCharWidth, 3);
  // A fresh DC draws with the stock system font; the GUI font is the 8-point dialog font.
  test::Canvas plain(50, -20, 32);
  TEXTMETRICW defaults, system, gui;
  ASSERT_TRUE(GetTextMetricsW(plain.Dc, &defaults));
  SelectObject(plain.Dc, GdiCast<HFONT>(GetStockObject(SYSTEM_FONT)));
  ASSERT_TRUE(GetTextMetricsW(plain.Dc, &system));
  EXPECT_EQ(defaults.tmHeight, system.tmHeight);
  EXPECT_EQ(system.tmWeight, FW_BOLD);
  const HFONT guiFont = GdiCast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
  SelectObject(plain.Dc, guiFont);
  ASSERT_TRUE(GetTextMetricsW(plain.Dc, &gui));
  EXPECT_EQ(gui.tmHeight, 13);
  // Stock fonts survive DeleteObject.
  EXPECT_TRUE(DeleteObject(guiFont));
  // DeleteObject reports success for a stock font, yet the same handle is still handed out and
  // usable.
  EXPECT_EQ(GetStockObject(DEFAULT_GUI_FONT), HGDIOBJ(guiFont));
  EXPECT_EQ(GetFontFamily(guiFont), "Liberation Sans");
  LOGFONTW log{};
  EXPECT_EQ(GetObject(Font, sizeof log, &log), static_cast<int>(sizeof log));
  // The record keeps the face name that was asked for, even where another family does the drawing.
  EXPECT_EQ(LogFontFaceName(log), "Tahoma");
  EXPECT_EQ(log.lfHeight, -11);
}

TEST_F(TextDrawTest, BadArgumentsAreRefused) {
  RECT r{0, 0, 50, 20};
  EXPECT_EQ(DrawTextW(Canvas.Dc, u"x", -1, nullptr, 0), 0);
  EXPECT_EQ(DrawTextW(Canvas.Dc, nullptr, 3, &r, 0), 0);
  // -1 is the one negative count with a meaning, so -2 is refused.
  EXPECT_EQ(DrawTextW(Canvas.Dc, u"x", -2, &r, 0), 0);
  // A value that is not null but names no live DC must fail just like a null one.
  EXPECT_EQ(DrawTextW(HDC(0x10000001), u"x", -1, &r, 0), 0);
  EXPECT_FALSE(TextOutW(HDC(), 0, 0, u"x", -1));
  SIZE size{};
  EXPECT_FALSE(GetTextExtentPoint32W(HDC(), u"x", 1, &size));
  // None of the refused calls may have left a mark on the canvas.
  EXPECT_EQ(FindInk(Canvas).Count, 0);
  // UTF-8 and counted UTF-16 give the same text.
  EXPECT_TRUE(GetTextExtentPoint32(Canvas.Dc, "caf\xC3\xA9", &size));
  // The bytes C3 A9 are the UTF-8 form of the single character U+00E9, so both calls measure four
  // characters.
  EXPECT_EQ(size.cx, Extent(u"caf\u00E9"));
  SIZE counted{};
  // The count stops the measuring after "cafe"; the rest of the string must not add width.
  EXPECT_TRUE(GetTextExtentPoint32W(Canvas.Dc, u"cafe and more", 4, &counted));
  EXPECT_EQ(counted.cx, Extent(u"cafe"));
}

TEST_F(TextDrawTest, ExtremeRectanglesStayInRange) {
  // Rectangles spanning the whole coordinate range: sizes are computed in 64 bits, the text is
  // placed as asked and whatever can be seen is drawn.
  RECT all{INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX};
  EXPECT_EQ(DrawTextW(Canvas.Dc, u"centre", &all, DT_SINGLELINE | DT_CENTER | DT_VCENTER),
            INT32_MAX);  // the offset answer, clamped
  RECT corner{0, 0, INT32_MAX, INT32_MAX};
  EXPECT_EQ(DrawTextW(Canvas.Dc, u"corner", &corner, DT_SINGLELINE), 13);
  EXPECT_GT(FindInk(Canvas).Count, 0);
  // Only 5 pixels remain before the limit, while the text is 13 high and wider than 5, so right
  // and bottom stop at INT32_MAX instead of wrapping to negative values.
  RECT calc{INT32_MAX - 5, INT32_MAX - 5, INT32_MAX, INT32_MAX};
  EXPECT_EQ(DrawTextW(Canvas.Dc, u"wide text", &calc, DT_CALCRECT), 13);
  EXPECT_EQ(calc.Right, INT32_MAX);
  EXPECT_EQ(calc.Bottom, INT32_MAX);
  // Text that lies wholly off the canvas is not an error.
  EXPECT_TRUE(TextOutW(Canvas.Dc, INT32_MAX - 2, INT32_MIN, u"far away"));
}

// Draws the same word into 1, 8, 24 and 32-bit canvases, each in both row orders, and reads it
// back through GetPixel, which hides the format and the order of rows.
TEST(TextTargets, EveryPixelFormatAndRowOrder) {
  std::vector<RGBQUAD> grey(256);
  for (int i = 0; i < 256; ++i) grey[i] = {uint8_t(i), uint8_t(i), uint8_t(i), 0};
  const std::vector<RGBQUAD> mono{{0, 0, 0, 0}, {255, 255, 255, 0}};
  const LOGFONTW log = MakeLogFont("Arial", -16, FW_BOLD);
  const HFONT font = CreateFontIndirectW(&log);
  for (int bpp : {1, 8, 24, 32}) {
    for (int height : {-24, 24}) {
      test::Canvas canvas(60, height, bpp, bpp == 1 ? mono : bpp == 8 ? grey : std::vector<RGBQUAD>{});
      ASSERT_TRUE(PatBlt(canvas.Dc, 0, 0, 60, 24, WHITENESS));
      SelectObject(canvas.Dc, font);
      SetTextColor(canvas.Dc, RGB(0, 0, 0));
      SetBkMode(canvas.Dc, TRANSPARENT);
      RECT r{0, 0, 60, 24};
      // The line of this font is 19 high, so centring in 24 rows puts it at (24 - 19) / 2 = 2 and
      // the answer is 2 + 19 = 21, the same as 12 + 9.
      ASSERT_EQ(DrawTextW(canvas.Dc, u"Hi", &r, DT_SINGLELINE | DT_CENTER | DT_VCENTER), 24 / 2 + 19 / 2);
      int dark = 0, top = 24, bottom = 0;
      for (int32_t y = 0; y < 24; ++y) {
        for (int32_t x = 0; x < 60; ++x) {
          // Only fully black pixels count. Antialiased edges, where the format can show them, are
          // left out, so one set of limits serves all depths.
          if (GetPixel(canvas.Dc, x, y) == RGB(0, 0, 0)) {
            ++dark;
            top = std::min(top, y);
            bottom = std::max(bottom, y + 1);
          }
        }
      }
      EXPECT_GT(dark, 20) << bpp << " bpp, height " << height;
      // Upright in both row orders: the ink sits in the middle rows.
      EXPECT_GE(top, 3) << bpp << " bpp, height " << height;
      EXPECT_LE(bottom, 21) << bpp << " bpp, height " << height;
      // The font is shared by all eight canvases, so each one lets go of it before its DC is
      // deleted; the font itself is deleted after the loops.
      SelectObject(canvas.Dc, GdiCast<HFONT>(GetStockObject(SYSTEM_FONT)));
    }
  }
  DeleteObject(font);
}

// Stands in for a window's pixels: 64 x 32 at 4 bytes each, white at the start, with every
// rectangle reported as changed kept for the test to inspect.
class FakeSurface : public IGdiSurface {
 public:
  FakeSurface() : Pixels(64 * 32 * 4, 0xFF) {}
  uint8_t* SurfacePixels() override { return Pixels.data(); }
  int32_t SurfaceWidth() const override { return 64; }
  int32_t SurfaceHeight() const override { return 32; }
  int32_t SurfaceStride() const override { return 64 * 4; }
  void Invalidated(const RECT& r) override { Rects.push_back(r); }
  std::vector<uint8_t> Pixels;
  std::vector<RECT> Rects;
};

TEST(TextTargets, SurfaceDcIsToldWhatChanged) {
  // Declared before the DC and still alive when DeleteDC runs, because the DC draws straight into
  // this object's memory.
  FakeSurface surface;
  const HDC dc = CreateSurfaceDC(&surface);
  ASSERT_TRUE(dc);
  SetTextColor(dc, RGB(0, 0, 0));
  SetBkMode(dc, TRANSPARENT);
  ASSERT_TRUE(TextOutW(dc, 5, 5, u"Ink"));
  ASSERT_FALSE(surface.Rects.empty());
  for (int32_t y = 0; y < 32; ++y) {
    for (int32_t x = 0; x < 64; ++x) {
      // One colour byte is enough: black on white changes blue, green and red alike. The check
      // goes one way only, so a reported rectangle may be larger than the ink, but no changed
      // pixel may lie outside all of them.
      if (surface.Pixels[(y * 64 + x) * 4] == 0xFF) continue;
      bool covered = false;
      for (const RECT& r : surface.Rects) covered |= x >= r.Left && x < r.Right && y >= r.Top && y < r.Bottom;
      EXPECT_TRUE(covered) << x << "," << y;
    }
  }
  DeleteDC(dc);
}

TEST(NonClientMetrics, CaptionFontsAndRecordSizes) {
  NONCLIENTMETRICSW m;
  ASSERT_TRUE(SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof m, &m, 0));
  EXPECT_EQ(LogFontFaceName(m.lfCaptionFont), "Tahoma");
  EXPECT_EQ(m.lfCaptionFont.lfWeight, FW_BOLD);
  EXPECT_EQ(m.lfCaptionFont.lfHeight, -11);
  EXPECT_EQ(LogFontFaceName(m.lfSmCaptionFont), "Tahoma");
  // The record and GetSystemMetrics must agree, as callers may lay out a caption from either one.
  EXPECT_EQ(m.iCaptionHeight, GetSystemMetrics(SM_CYSIZE));
  EXPECT_EQ(m.iSmCaptionWidth, GetSystemMetrics(SM_CXSMSIZE));
  const HFONT caption = CreateFontIndirectW(&m.lfCaptionFont);
  // The record asks for Tahoma, and the font made from it draws with Liberation Sans.
  EXPECT_EQ(GetFontFamily(caption), "Liberation Sans");
  DeleteObject(caption);

  // A wrong record size is refused and the record left as it was.
  NONCLIENTMETRICSW wrong;
  wrong.cbSize = 440;
  // An arbitrary marker; if the refused call wrote to the record, this value would be lost.
  wrong.iBorderWidth = 77;
  EXPECT_FALSE(SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, 440, &wrong, 0));
  EXPECT_EQ(wrong.iBorderWidth, 77);
  EXPECT_FALSE(SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof m, nullptr, 0));
  // An unknown action is refused even with a good size and record.
  EXPECT_FALSE(SystemParametersInfoW(0x7777, sizeof m, &m, 0));
}

}  // namespace
}  // namespace nyx
