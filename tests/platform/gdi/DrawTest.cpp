// Drawing primitives, pixel-exact: fills and frames, outlined rectangles with and without a pen,
// ellipses, lines (end point excluded, styled and wide pens), pixels on indexed targets, and the
// optional-entry table.
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/gdi/Gdi.h"
#include "tests/platform/gdi/GdiTestUtil.h"

namespace nyx {
namespace {

using test::Canvas;

// The picture as text: '#' where the pixel is not white.
std::string Picture(const Canvas& c) {
  std::string s;
  for (int y = 0; y < c.Height; ++y) {
    for (int x = 0; x < c.Width; ++x) s += (c.Px(x, y) & 0xFFFFFF) == 0xFFFFFF ? '.' : '#';
    s += '\n';
  }
  return s;
}

struct Scene {
  Canvas C{7, 5, 32};
  Scene() { C.Fill(0x00FFFFFF); }
};

TEST(Draw, FillFrameAndInvert) {
  Scene s;
  RECT r{1, 1, 6, 4};
  const HBRUSH black = GdiCast<HBRUSH>(GetStockObject(BLACK_BRUSH));
  ASSERT_TRUE(FrameRect(s.C.Dc, &r, black));
  EXPECT_EQ(Picture(s.C),
            ".......\n"
            ".#####.\n"
            ".#...#.\n"
            ".#####.\n"
            ".......\n");
  RECT inner{2, 2, 5, 3};
  ASSERT_TRUE(InvertRect(s.C.Dc, &inner));
  EXPECT_EQ(s.C.Px(3, 2), 0u);  // white inverted, alpha kept at 0
  ASSERT_TRUE(FillRect(s.C.Dc, &r, GdiCast<HBRUSH>(GetStockObject(WHITE_BRUSH))));
  EXPECT_EQ(Picture(s.C),
            ".......\n"
            ".......\n"
            ".......\n"
            ".......\n"
            ".......\n");
  EXPECT_FALSE(FillRect(s.C.Dc, nullptr, black));
}

TEST(Draw, RectangleOutlineAndFill) {
  Scene s;
  const HBRUSH grey = CreateSolidBrush(RGB(100, 100, 100));
  SelectObject(s.C.Dc, grey);
  ASSERT_TRUE(Rectangle(s.C.Dc, 1, 1, 6, 5));
  EXPECT_EQ(Picture(s.C),
            ".......\n"
            ".#####.\n"
            ".#####.\n"
            ".#####.\n"
            ".#####.\n");
  EXPECT_EQ(GetPixel(s.C.Dc, 1, 1), RGB(0, 0, 0));        // the pen
  EXPECT_EQ(GetPixel(s.C.Dc, 2, 2), RGB(100, 100, 100));  // the brush
  // With the null pen the fill stops one pixel short; an outline falling outside is clipped.
  s.C.Fill(0x00FFFFFF);
  SelectObject(s.C.Dc, GdiCast<HPEN>(GetStockObject(NULL_PEN)));
  ASSERT_TRUE(Rectangle(s.C.Dc, -1, -1, 3, 3));
  EXPECT_EQ(Picture(s.C),
            "##.....\n"
            "##.....\n"
            ".......\n"
            ".......\n"
            ".......\n");
  SelectObject(s.C.Dc, GdiCast<HPEN>(GetStockObject(BLACK_PEN)));
  s.C.Fill(0x00FFFFFF);
  ASSERT_TRUE(Rectangle(s.C.Dc, -1, -1, 8, 6));  // the whole canvas brush-filled, outline outside
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 7; ++x) ASSERT_EQ(GetPixel(s.C.Dc, x, y), RGB(100, 100, 100));
  SelectObject(s.C.Dc, GdiCast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  DeleteObject(grey);
}

TEST(Draw, LinesExcludeTheirEndPoint) {
  Scene s;
  ASSERT_TRUE(MoveToEx(s.C.Dc, 0, 0, nullptr));
  ASSERT_TRUE(LineTo(s.C.Dc, 4, 0));
  ASSERT_TRUE(LineTo(s.C.Dc, 4, 3));
  ASSERT_TRUE(LineTo(s.C.Dc, 1, 0));
  EXPECT_EQ(Picture(s.C),
            "#####..\n"
            "..#.#..\n"
            "...##..\n"
            "....#..\n"  // the second line's end is the third line's start
            ".......\n");
  POINT p;
  GetCurrentPositionEx(s.C.Dc, &p);
  EXPECT_EQ(p, (POINT{1, 0}));
}

// A very long line is drawn only where it crosses the target, with the pixels it would have had.
TEST(Draw, LongLinesAreCutToTheTarget) {
  Canvas c(8, 8, 32), ref(8, 8, 32);
  c.Fill(0x00FFFFFF);
  ref.Fill(0x00FFFFFF);
  MoveToEx(c.Dc, -200000000, -100000000, nullptr);
  ASSERT_TRUE(LineTo(c.Dc, 200000000, 100000002));
  // It passes (0, 1) with a slope of one half plus a hair, so halves round up: y = (x + 1) / 2 + 1.
  for (int x = 0; x < 8; ++x) SetPixel(ref.Dc, x, (x + 1) / 2 + 1, RGB(0, 0, 0));
  EXPECT_EQ(Picture(c), Picture(ref));
}

TEST(Draw, StyledAndWidePens) {
  Canvas c(12, 3, 32);
  c.Fill(0x00FFFFFF);
  const HPEN dot = CreatePen(PS_DOT, 1, RGB(0, 0, 0));
  const HPEN old = SelectObject(c.Dc, dot);
  SetBkMode(c.Dc, TRANSPARENT);
  MoveToEx(c.Dc, 0, 0, nullptr);
  LineTo(c.Dc, 12, 0);
  SetBkMode(c.Dc, OPAQUE);
  SetBkColor(c.Dc, RGB(255, 0, 0));
  MoveToEx(c.Dc, 0, 1, nullptr);
  LineTo(c.Dc, 12, 1);
  const HPEN wide = CreatePen(PS_SOLID, 3, RGB(0, 0, 0));
  SelectObject(c.Dc, wide);
  MoveToEx(c.Dc, 10, 1, nullptr);
  LineTo(c.Dc, 11, 1);
  std::string row0, row1;
  for (int x = 0; x < 12; ++x) {
    row0 += GetPixel(c.Dc, x, 0) == RGB(0, 0, 0) ? '#' : '.';
    row1 += GetPixel(c.Dc, x, 1) == RGB(0, 0, 0) ? '#' : GetPixel(c.Dc, x, 1) == RGB(255, 0, 0) ? 'r' : '.';
  }
  EXPECT_EQ(row0, "###...######");  // dots 3 on, 3 off; the wide pen's square covers x 9..11
  EXPECT_EQ(row1, "###rrr######");
  SelectObject(c.Dc, old);
  DeleteObject(dot);
  DeleteObject(wide);
}

TEST(Draw, EllipseIsSymmetricAndInscribed) {
  Canvas c(9, 7, 32);
  c.Fill(0x00FFFFFF);
  SelectObject(c.Dc, GdiCast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  ASSERT_TRUE(Ellipse(c.Dc, 0, 0, 9, 7));
  const std::string pic = Picture(c);
  EXPECT_EQ(pic,
            "..#####..\n"
            ".#######.\n"
            "#########\n"
            "#########\n"
            "#########\n"
            ".#######.\n"
            "..#####..\n");
  SelectObject(c.Dc, GdiCast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
}

TEST(Draw, PixelsOnIndexedAndMonochromeTargets) {
  Canvas c8(2, 1, 8, {{0, 0, 0, 0}, {0, 0, 200, 0}, {200, 200, 200, 0}});
  EXPECT_EQ(SetPixel(c8.Dc, 0, 0, RGB(190, 10, 0)), RGB(200, 0, 0));  // the colour actually set
  EXPECT_EQ(c8.Row(0)[0], 1);
  EXPECT_EQ(GetPixel(c8.Dc, 0, 0), RGB(200, 0, 0));
  EXPECT_EQ(GetPixel(c8.Dc, 2, 0), CLR_INVALID);
  EXPECT_EQ(GetPixel(c8.Dc, 0, -1), CLR_INVALID);
  Canvas mono(9, 1, 1, {{0, 0, 0, 0}, {255, 255, 255, 0}});
  SetPixel(mono.Dc, 8, 0, RGB(250, 250, 250));
  EXPECT_EQ(mono.Bit(8, 0), 1);
  EXPECT_EQ(mono.Bit(7, 0), 0);
  EXPECT_EQ(GetPixel(mono.Dc, 8, 0), RGB(255, 255, 255));
  // A fresh memory DC draws into its 1 x 1 monochrome bitmap.
  const HDC dc = CreateCompatibleDC(HDC());
  EXPECT_EQ(GetPixel(dc, 0, 0), RGB(0, 0, 0));
  EXPECT_EQ(GetPixel(dc, 1, 0), CLR_INVALID);
  DeleteDC(dc);
}

TEST(Draw, FillRegionInLogicalCoordinates) {
  Scene s;
  const RECT parts[] = {{0, 0, 2, 1}, {3, 3, 4, 4}};
  const HRGN rgn = CreateRegionFromRects(parts, 2);
  SetWindowOrgEx(s.C.Dc, 1, 0, nullptr);
  ASSERT_TRUE(FillRgn(s.C.Dc, rgn, GdiCast<HBRUSH>(GetStockObject(BLACK_BRUSH))));
  EXPECT_EQ(Picture(s.C),
            "#......\n"
            ".......\n"
            ".......\n"
            "..#....\n"
            ".......\n");
  DeleteObject(rgn);
}

TEST(Entries, LookupSwitchesAndEnvironment) {
  const GdiEntryProc entry = FindOptionalEntry("MSIMG32.DLL", "TransparentBlt");
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(reinterpret_cast<TransparentBltProc>(entry), &TransparentBlt);
  EXPECT_EQ(FindOptionalEntry("msimg32", "transparentblt"), nullptr);  // entry names keep their case
  EXPECT_EQ(FindOptionalEntry("nosuch.dll", "TransparentBlt"), nullptr);

  SetOptionalEntryEnabled("msimg32.dll", "TransparentBlt", false);
  EXPECT_EQ(FindOptionalEntry("msimg32.dll", "TransparentBlt"), nullptr);
  SetOptionalEntryEnabled("msimg32.dll", "TransparentBlt", true);
  EXPECT_NE(FindOptionalEntry("msimg32.dll", "TransparentBlt"), nullptr);

  ASSERT_EQ(setenv("NYX_DISABLE_ENTRIES", "uxtheme.dll:IsThemeActive,msimg32.dll:TransparentBlt", 1), 0);
  EXPECT_EQ(FindOptionalEntry("msimg32.dll", "TransparentBlt"), nullptr);
  ASSERT_EQ(setenv("NYX_DISABLE_ENTRIES", "msimg32.dll:Other", 1), 0);
  EXPECT_NE(FindOptionalEntry("msimg32.dll", "TransparentBlt"), nullptr);
  unsetenv("NYX_DISABLE_ENTRIES");

  static bool called = false;
  RegisterOptionalEntry("user32", "GetScrollBarInfo", [] { called = true; });
  const HMODULE user = LoadLibraryA("user32.dll");
  ASSERT_TRUE(user);
  const GdiEntryProc info = GetProcAddress(user, "GetScrollBarInfo");
  ASSERT_NE(info, nullptr);
  info();
  EXPECT_TRUE(called);
  EXPECT_EQ(GetProcAddress(user, "Missing"), nullptr);
  EXPECT_TRUE(FreeLibrary(user));
  EXPECT_EQ(GetProcAddress(user, "GetScrollBarInfo"), nullptr);
  EXPECT_FALSE(LoadLibraryA("nosuch.dll"));
  RegisterOptionalEntry("user32", "GetScrollBarInfo", nullptr);
  EXPECT_EQ(FindOptionalEntry("user32", "GetScrollBarInfo"), nullptr);
}

}  // namespace
}  // namespace nyx
