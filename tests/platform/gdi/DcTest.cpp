// Device contexts: window origin against a clip region kept in device coordinates, the saved
// state stack, and DCs that draw into a window surface through its offset and visible region.
#include <gtest/gtest.h>

#include "platform/gdi/Gdi.h"
#include "platform/gdi/GdiInternal.h"
#include "tests/platform/gdi/GdiTestUtil.h"

namespace nyx {
namespace {

using test::Canvas;

// Which pixels of a 32-bit canvas are not v.
std::vector<RECT> Changed(const Canvas& c, uint32_t v) {
  // Adds one 1 x 1 rectangle per differing pixel and leaves it to the region code to join them.
  std::vector<RECT> rects;
  for (int y = 0; y < c.Height; ++y)
    for (int x = 0; x < c.Width; ++x)
      if (c.Px(x, y) != v) rects.push_back({x, y, x + 1, y + 1});
  return rects;
}

// The caller owns the returned region and must delete it.
HRGN Rgn(const std::vector<RECT>& rects) {
  return CreateRegionFromRects(rects.data(), rects.size());
}

bool SamePixels(const Canvas& c, uint32_t v, const std::vector<RECT>& expected) {
  // Comparing as regions makes the way an area is cut up irrelevant: four single pixels in a row
  // equal {2, 2, 6, 3}.
  const HRGN a = Rgn(Changed(c, v)), b = Rgn(expected);
  const bool same = EqualRgn(a, b);
  DeleteObject(a);
  DeleteObject(b);
  return same;
}

TEST(Dc, FreshMemoryDcState) {
  const HDC dc = CreateCompatibleDC(HDC());
  ASSERT_TRUE(dc);
  EXPECT_EQ(GetObjectType(dc), OBJ_MEMDC);
  EXPECT_EQ(GetTextColor(dc), RGB(0, 0, 0));
  EXPECT_EQ(GetBkColor(dc), RGB(255, 255, 255));
  EXPECT_EQ(GetBkMode(dc), OPAQUE);
  EXPECT_EQ(GetStretchBltMode(dc), BLACKONWHITE);
  EXPECT_EQ(GetCurrentObject(dc, OBJ_BRUSH), GetStockObject(WHITE_BRUSH));
  EXPECT_EQ(GetCurrentObject(dc, OBJ_PEN), GetStockObject(BLACK_PEN));
  BITMAP bm{};
  ASSERT_EQ(GetObject(GetCurrentObject(dc, OBJ_BITMAP), sizeof bm, &bm), static_cast<int>(sizeof bm));
  // A new memory DC starts with a 1 x 1 monochrome bitmap, so a real one must be selected before
  // useful drawing.
  EXPECT_EQ(bm.bmWidth, 1);
  EXPECT_EQ(bm.bmBitsPixel, 1);
  EXPECT_EQ(SetBkMode(dc, 7), 0);  // not a mode
  // A setter returns the previous mode when it succeeds; the invalid mode above returned 0.
  EXPECT_EQ(SetStretchBltMode(dc, COLORONCOLOR), BLACKONWHITE);
  // The generic selection dispatches on the handle's kind.
  const HRGN rgn = CreateRectRgn(0, 0, 1, 1);
  // Selecting a region gives back that same region, whereas a pen, as on the next line, gives back
  // the one it replaces.
  EXPECT_EQ(SelectObject(dc, HGDIOBJ(rgn)), HGDIOBJ(rgn));
  EXPECT_EQ(SelectObject(dc, GetStockObject(NULL_PEN)), GetStockObject(BLACK_PEN));
  EXPECT_EQ(SelectObject(dc, HGDIOBJ()), HGDIOBJ());
  DeleteObject(rgn);
  EXPECT_TRUE(DeleteDC(dc));
}

TEST(Dc, OriginMovesDrawingButNotTheDeviceClip) {
  Canvas c(10, 10, 32);
  const HBRUSH black = GdiCast<HBRUSH>(GetStockObject(BLACK_BRUSH));
  c.Fill(0x00FFFFFF);
  const HRGN clip = CreateRectRgn(2, 2, 6, 6);
  // The clip is set while the origin is still (0, 0), so it stays at device (2, 2) - (6, 6) when
  // the origin moves.
  ASSERT_EQ(SelectClipRgn(c.Dc, clip), SIMPLEREGION);
  SetWindowOrgEx(c.Dc, 3, 3, nullptr);  // logical (3, 3) is device (0, 0)
  RECT r{3, 3, 13, 6};                  // device (0, 0) - (10, 3)
  ASSERT_TRUE(FillRect(c.Dc, &r, black));
  // The fill covers device rows 0 to 2 and the clip begins at row 2, so one row of four pixels is
  // left.
  EXPECT_TRUE(SamePixels(c, 0x00FFFFFF, {{2, 2, 6, 3}}));
  RECT box;
  EXPECT_EQ(GetClipBox(c.Dc, &box), SIMPLEREGION);
  // Logical is device plus origin: 2 + 3 = 5 and 6 + 3 = 9.
  EXPECT_EQ(box, (RECT{5, 5, 9, 9}));  // the device clip seen in logical coordinates
  // IntersectClipRect takes logical coordinates.
  EXPECT_EQ(IntersectClipRect(c.Dc, 7, 7, 20, 20), SIMPLEREGION);
  EXPECT_EQ(GetClipBox(c.Dc, &box), SIMPLEREGION);
  EXPECT_EQ(box, (RECT{7, 7, 9, 9}));
  DeleteObject(clip);
}

TEST(Dc, SaveAndRestoreBringBackOriginClipColoursAndObjects) {
  Canvas c(8, 8, 32);
  const HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
  const HPEN pen = CreatePen(PS_SOLID, 1, RGB(0, 0, 255));
  const HGDIOBJ firstBrush = GetCurrentObject(c.Dc, OBJ_BRUSH);
  SetTextColor(c.Dc, RGB(1, 1, 1));
  // SaveDC returns the new depth, counted from 1, and that number is what an absolute RestoreDC
  // takes.
  ASSERT_EQ(SaveDC(c.Dc), 1);
  SetWindowOrgEx(c.Dc, -2, -2, nullptr);
  IntersectClipRect(c.Dc, 0, 0, 2, 2);  // device (2, 2) - (4, 4)
  SelectObject(c.Dc, red);
  SetTextColor(c.Dc, RGB(2, 2, 2));
  ASSERT_EQ(SaveDC(c.Dc), 2);
  SetWindowOrgEx(c.Dc, 5, 5, nullptr);
  SelectObject(c.Dc, pen);
  SetBkMode(c.Dc, TRANSPARENT);
  ASSERT_EQ(SaveDC(c.Dc), 3);

  // Relative restore to the middle state.
  ASSERT_TRUE(RestoreDC(c.Dc, -2));
  POINT org;
  GetWindowOrgEx(c.Dc, &org);
  EXPECT_EQ(org, (POINT{-2, -2}));
  EXPECT_EQ(GetTextColor(c.Dc), RGB(2, 2, 2));
  EXPECT_EQ(GetBkMode(c.Dc), OPAQUE);
  EXPECT_EQ(GdiCast<HBRUSH>(GetCurrentObject(c.Dc, OBJ_BRUSH)), red);
  RECT box;
  GetClipBox(c.Dc, &box);
  EXPECT_EQ(box, (RECT{0, 0, 2, 2}));
  c.Fill(0);
  RECT all{-10, -10, 20, 20};
  FillRect(c.Dc, &all, red);
  // Logical (0, 0) - (2, 2) with origin (-2, -2) is device (2, 2) - (4, 4), so the restored clip
  // and origin both take effect in drawing.
  EXPECT_TRUE(SamePixels(c, 0, {{2, 2, 4, 4}}));

  // Depth 1 is now the top: restoring an absolute level that no longer exists fails.
  EXPECT_FALSE(RestoreDC(c.Dc, 2));
  EXPECT_FALSE(RestoreDC(c.Dc, 0));
  ASSERT_TRUE(RestoreDC(c.Dc, 1));
  GetWindowOrgEx(c.Dc, &org);
  EXPECT_EQ(org, (POINT{0, 0}));
  EXPECT_EQ(GetTextColor(c.Dc), RGB(1, 1, 1));
  EXPECT_EQ(GetCurrentObject(c.Dc, OBJ_BRUSH), firstBrush);
  EXPECT_EQ(GetClipBox(c.Dc, &box), SIMPLEREGION);
  // No clip was set at the first save, so the box is the whole bitmap again.
  EXPECT_EQ(box, (RECT{0, 0, 8, 8}));
  // The stack is now empty, so even a relative restore has nothing to return to.
  EXPECT_FALSE(RestoreDC(c.Dc, -1));
  // Both objects can be deleted here because the restores took them out of the DC.
  DeleteObject(red);
  DeleteObject(pen);
}

TEST(Dc, ClipModesCombineInDeviceSpace) {
  Canvas c(10, 10, 32);
  const HRGN a = CreateRectRgn(0, 0, 6, 6), b = CreateRectRgn(4, 4, 10, 10);
  struct Case {
    int Mode;
    std::vector<RECT> Expected;
  };
  // The regions overlap in (4, 4) - (6, 6). XOR drops that square, which leaves three bands of
  // rows: 0-4, 4-6 with a gap in the middle, and 6-10.
  const Case cases[] = {
      {RGN_AND, {{4, 4, 6, 6}}},
      {RGN_OR, {{0, 0, 6, 6}, {4, 4, 10, 10}}},
      {RGN_XOR, {{0, 0, 6, 4}, {0, 4, 4, 6}, {6, 4, 10, 6}, {4, 6, 10, 10}}},
      {RGN_DIFF, {{0, 0, 6, 4}, {0, 4, 4, 6}}},
      {RGN_COPY, {{4, 4, 10, 10}}},
  };
  const HBRUSH black = GdiCast<HBRUSH>(GetStockObject(BLACK_BRUSH));
  for (const Case& k : cases) {
    c.Fill(0x00FFFFFF);
    // Each combination changes the current clip, so it is set back to region a before the next
    // mode is tried.
    SelectClipRgn(c.Dc, a);
    ExtSelectClipRgn(c.Dc, b, k.Mode);
    RECT all{0, 0, 10, 10};
    FillRect(c.Dc, &all, black);
    EXPECT_TRUE(SamePixels(c, 0x00FFFFFF, k.Expected)) << "mode " << k.Mode;
    const HRGN got = CreateRectRgn(0, 0, 0, 0);
    // Returns 1 when a clip is set and 0 when there is none. The region passed in must already
    // exist and receives the result.
    EXPECT_EQ(GetClipRgn(c.Dc, got), 1);
    const HRGN want = Rgn(k.Expected);
    EXPECT_TRUE(EqualRgn(got, want));
    DeleteObject(got);
    DeleteObject(want);
  }
  EXPECT_EQ(SelectClipRgn(c.Dc, HRGN()), SIMPLEREGION);  // removes the clip
  EXPECT_EQ(GetClipRgn(c.Dc, a), 0);
  // A null region can remove the clip, as above, but there is nothing to combine it with under
  // RGN_AND.
  EXPECT_EQ(ExtSelectClipRgn(c.Dc, HRGN(), RGN_AND), ERROR);
  // Excluding the whole canvas leaves an empty clip, which is not the same as no clip: drawing and
  // reading pixels now both fail.
  EXPECT_EQ(ExcludeClipRect(c.Dc, 0, 0, 10, 10), NULLREGION);
  RECT box;
  EXPECT_EQ(GetClipBox(c.Dc, &box), NULLREGION);
  EXPECT_EQ(GetPixel(c.Dc, 1, 1), CLR_INVALID);  // outside the clip
  EXPECT_EQ(SetPixel(c.Dc, 1, 1, 0), CLR_INVALID);
  DeleteObject(a);
  DeleteObject(b);
}

// A window back buffer as the window system provides it.
class FakeSurface : public IGdiSurface {
 public:
  // The width is widened before multiplying so the product is formed in size_t. Pixels start at 0,
  // so any other value was drawn.
  FakeSurface(int32_t w, int32_t h) : W(w), H(h), Pixels(static_cast<size_t>(w) * h, 0) {}
  uint8_t* SurfacePixels() override { return reinterpret_cast<uint8_t*>(Pixels.data()); }
  int32_t SurfaceWidth() const override { return W; }
  int32_t SurfaceHeight() const override { return H; }
  // The stride is in bytes: four per 32-bit pixel, with no padding between rows.
  int32_t SurfaceStride() const override { return W * 4; }
  // Keeps each reported rectangle in order so the test can look at the latest one.
  void Invalidated(const RECT& r) override { Dirty.push_back(r); }
  int32_t W, H;
  std::vector<uint32_t> Pixels;
  std::vector<RECT> Dirty;
};

TEST(Dc, SurfaceDcDrawsThroughOffsetAndVisibleRegion) {
  FakeSurface s(12, 8);
  const HDC dc = CreateSurfaceDC(&s);
  ASSERT_TRUE(dc);
  EXPECT_EQ(GetDCSurface(dc), &s);
  EXPECT_EQ(GetObjectType(dc), OBJ_DC);
  EXPECT_EQ(GetCurrentObject(dc, OBJ_BITMAP), HGDIOBJ());
  // A child at (4, 2) of its top-level, of which only the part left of x = 3 is visible.
  const Region visible(RECT{0, 0, 3, 100});
  // The visible region is relative to the child, so x from 0 to 3 becomes surface x from 4 to 7.
  ASSERT_TRUE(SetSurfaceDCGeometry(dc, 4, 2, &visible));
  // Only logical row 0 of this rectangle lies inside the child, and it lands on surface row 2.
  RECT r{-5, -5, 50, 1};
  ASSERT_TRUE(FillRect(dc, &r, GdiCast<HBRUSH>(GetStockObject(WHITE_BRUSH))));
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 12; ++x)
      EXPECT_EQ(s.Pixels[static_cast<size_t>(y) * 12 + x], (y == 2 && x >= 4 && x < 7) ? 0x00FFFFFFu : 0u)
          << x << "," << y;
  // Stops here if nothing was reported, since back() on an empty vector is undefined.
  ASSERT_FALSE(s.Dirty.empty());
  EXPECT_EQ(s.Dirty.back(), (RECT{4, 2, 7, 3}));
  RECT box;
  GetClipBox(dc, &box);
  // The region's bottom of 100 is cut to the rows left below the child's top: 8 - 2 = 6.
  EXPECT_EQ(box, (RECT{0, 0, 3, 6}));  // the visible part, within the buffer
  // Reading the surface back through a blit.
  Canvas c(3, 1, 32);
  ASSERT_TRUE(BitBlt(c.Dc, 0, 0, 3, 1, dc, 0, 0, SRCCOPY));
  EXPECT_EQ(c.Px(2, 0), 0x00FFFFFFu);
  EXPECT_EQ(SelectObject(dc, c.Bitmap), HBITMAP());  // a window DC holds no bitmap
  EXPECT_TRUE(DeleteDC(dc));
}

// Coordinates at the ends of the integer range draw what lies on the target and nothing else,
// without overflowing (the sanitizer build checks the arithmetic).
TEST(Dc, ExtremeCoordinatesAreSafe) {
  Canvas c(8, 8, 32), src(4, 4, 32);
  c.Fill(0);
  src.Fill(0x00ABCDEF);
  const HBRUSH white = GdiCast<HBRUSH>(GetStockObject(WHITE_BRUSH));
  const int32_t big = INT32_MAX, small = INT32_MIN;
  // The width is INT32_MAX - INT32_MIN, which does not fit in 32 bits.
  RECT huge{small, small, big, big};
  EXPECT_TRUE(FillRect(c.Dc, &huge, white));
  EXPECT_EQ(c.Px(7, 7), 0x00FFFFFFu);
  c.Fill(0);
  // Blits that miss the target still return TRUE; they just draw nothing.
  EXPECT_TRUE(BitBlt(c.Dc, big, big, big, big, src.Dc, 0, 0, SRCCOPY));
  EXPECT_TRUE(BitBlt(c.Dc, small, small, big, big, src.Dc, small, small, SRCCOPY));
  EXPECT_TRUE(StretchBlt(c.Dc, small, 0, big, big, src.Dc, 0, 0, big, small, SRCCOPY));
  // Four source pixels are spread over INT32_MAX, so the whole canvas shows a single source pixel.
  // The source has one colour and it is not the transparent one, so it is copied.
  EXPECT_TRUE(TransparentBlt(c.Dc, 0, 0, big, big, src.Dc, 0, 0, 4, 4, 0));
  EXPECT_EQ(c.Px(7, 7), 0x00ABCDEFu);
  // Setting the origin to INT32_MIN and then moving it by INT32_MIN again goes past the range. The
  // shapes below only have to succeed from there.
  EXPECT_TRUE(SetWindowOrgEx(c.Dc, small, small, nullptr));
  EXPECT_TRUE(OffsetWindowOrgEx(c.Dc, small, small, nullptr));
  EXPECT_TRUE(Rectangle(c.Dc, big, big, small, small));
  EXPECT_TRUE(Ellipse(c.Dc, big, 0, small, 1));
  EXPECT_TRUE(MoveToEx(c.Dc, big, big, nullptr));
  EXPECT_TRUE(LineTo(c.Dc, small, small));
  EXPECT_EQ(IntersectClipRect(c.Dc, small, small, big, big), SIMPLEREGION);
  RECT box;
  EXPECT_EQ(GetClipBox(c.Dc, &box), SIMPLEREGION);
  // Back to a plain origin, so the last line and GetPixel use device positions.
  SetWindowOrgEx(c.Dc, 0, 0, nullptr);
  const HPEN wide = CreatePen(PS_SOLID, big, RGB(1, 2, 3));
  SelectObject(c.Dc, wide);
  EXPECT_TRUE(MoveToEx(c.Dc, 3, 3, nullptr));
  EXPECT_TRUE(LineTo(c.Dc, 4, 3));
  // The line is one pixel long, but the pen is so wide that it covers the entire canvas.
  EXPECT_EQ(GetPixel(c.Dc, 0, 0), RGB(1, 2, 3));
  // Takes the wide pen out of the DC before it is deleted.
  SelectObject(c.Dc, GdiCast<HPEN>(GetStockObject(BLACK_PEN)));
  DeleteObject(wide);
  const HRGN r = CreateRectRgn(big - 5, 0, big, 5);
  EXPECT_EQ(OffsetRgn(r, 10, 0), NULLREGION);  // pushed past the range entirely
  const HRGN q = CreateRectRgn(big - 5, 0, big, 5);
  EXPECT_EQ(OffsetRgn(q, 2, 0), SIMPLEREGION);  // partly: the part still in range stays
  // Moved by 2, the left side is at INT32_MAX - 3 and the right side is cut at INT32_MAX, so
  // INT32_MAX - 1 is still inside.
  EXPECT_TRUE(PtInRegion(q, big - 1, 0));
  DeleteObject(r);
  DeleteObject(q);
}

TEST(Dc, ViewForOtherDrawingCode) {
  Canvas c(6, 4, 32);
  SetWindowOrgEx(c.Dc, 1, 1, nullptr);
  IntersectClipRect(c.Dc, 1, 1, 3, 3);
  SetTextColor(c.Dc, RGB(9, 9, 9));
  GdiDcView v;
  ASSERT_TRUE(GetDcView(c.Dc, &v));
  EXPECT_EQ(v.Target.BitsPerPixel, 32);
  EXPECT_EQ(v.Target.Bits, c.Bits);
  // The canvas was made with a positive height, which means a bottom-up bitmap.
  EXPECT_FALSE(v.Target.TopDown);
  EXPECT_EQ(v.ToDevice(1, 1), (POINT{0, 0}));
  // The view holds the clip in device coordinates: logical (1, 1) - (3, 3) less the origin (1, 1).
  EXPECT_EQ(v.Clip->Rects(), (std::vector<RECT>{{0, 0, 2, 2}}));
  EXPECT_EQ(v.TextColor, RGB(9, 9, 9));
  const uint8_t coverage[4] = {0, 255, 128, 255};
  c.Fill(0x80000000);
  // The span starts at x = -1, so coverage[0] falls off the left, 255 lands on x = 0, 128 on x =
  // 1, and the last 255 on x = 2, outside the clip.
  GdiDrawSpan(v, -1, 1, 4, RGB(255, 255, 255), coverage, GdiSpanOp::Blend);
  EXPECT_EQ(c.Px(0, 1), 0x80FFFFFFu);  // full cover; alpha kept
  EXPECT_EQ(c.Px(1, 1), 0x80808080u);  // half cover
  EXPECT_EQ(c.Px(2, 1), 0x80000000u);  // clipped away
  GdiFillDeviceRect(v, {0, 0, 5, 5}, RGB(0, 0, 255), GdiSpanOp::Copy);
  // Copy replaces the whole word, so the alpha byte drops from 0x80 to 0, where Blend kept it.
  EXPECT_EQ(c.Px(1, 0), 0x000000FFu);
  EXPECT_EQ(c.Px(2, 0), 0x80000000u);
  GdiDcView none;
  EXPECT_FALSE(GetDcView(HDC(), &none));
}

}  // namespace
}  // namespace nyx
