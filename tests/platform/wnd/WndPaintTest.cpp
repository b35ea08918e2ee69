// Painting: clipping to the visible part, WM_PAINT into a given DC at its origin, erase and
// frame messages, window regions in screen reads, and the screen DC.
#include "platform/gdi/GdiClassic.h"
#include "platform/gdi/GdiTheme.h"
#include "tests/platform/wnd/WndTestSupport.h"

namespace nyx::test {
namespace {

constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);
constexpr COLORREF kGreen = RGB(0, 255, 0);

// Fills a rectangle given in the DC's logical coordinates, so the DC's origin and clipping decide
// which pixels change. The right and bottom edges are not painted.
void Fill(HDC dc, const RECT& r, COLORREF c) {
  HBRUSH b = CreateSolidBrush(c);
  FillRect(dc, &r, b);
  DeleteObject(b);
}

// On the screen low covers 10 to 110, high 60 to 160 and inner 15 to 35. Each window is filled
// over its full client area in an order that would overwrite its neighbours if the DC were not
// clipped.
TEST_F(WndTest, WindowDcIsClippedBySiblingsAboveAndByChildren) {
  HWND top = Make(WS_POPUP | WS_VISIBLE, 0, 0, 200, 200);
  HWND low = Make(WS_CHILD | WS_VISIBLE, 10, 10, 100, 100, top);
  HWND high = Make(WS_CHILD | WS_VISIBLE, 60, 60, 100, 100, top);  // created later: above `low`
  HWND inner = Make(WS_CHILD | WS_VISIBLE, 5, 5, 20, 20, low);
  Pump();
  HDC dc = GetDC(high);
  // The upper sibling is painted first on purpose, so the later fill of low would cover the
  // overlap if siblings above were not cut out of its DC.
  Fill(dc, RECT{0, 0, 100, 100}, kBlue);
  ReleaseDC(high, dc);
  dc = GetDC(low);
  Fill(dc, RECT{0, 0, 100, 100}, kRed);
  ReleaseDC(low, dc);
  dc = GetDC(inner);
  Fill(dc, RECT{0, 0, 20, 20}, kGreen);
  ReleaseDC(inner, dc);
  // The last row reads its expected colour from the screen while the table is built, before low is
  // filled again below. It then shows that the second fill did not spill past low's exclusive
  // right edge at 110.
  struct Probe {
    int32_t X, Y;
    COLORREF Expected;
  } probes[] = {
      {12, 12, kRed},     // low only
      {70, 70, kBlue},    // overlap: the sibling above wins
      {150, 150, kBlue},  // high only
      {20, 20, kGreen},   // inner child of low, painted after its parent yet not overwritten
      {109, 50, kRed},    // low's right edge, outside high
      {110, 50, ScreenPixel(110, 50)},
  };
  // Painting low again must not cover its child either.
  dc = GetDC(low);
  Fill(dc, RECT{0, 0, 100, 100}, kRed);
  ReleaseDC(low, dc);
  for (const Probe& p : probes) EXPECT_EQ(ScreenPixel(p.X, p.Y), p.Expected) << p.X << "," << p.Y;
}

TEST_F(WndTest, BeginPaintIsLimitedToTheUpdateRegionAndErasesFirst) {
  HWND w = Make(WS_POPUP | WS_VISIBLE, 0, 0, 100, 100);
  // WParam carries the DC for WM_ERASEBKGND. For WM_PAINT a zero means the window should fetch its
  // own DC through BeginPaint.
  Handler = [](HWND h, UINT m, WPARAM wp, LPARAM, LRESULT* result) {
    if (m == WM_ERASEBKGND) {
      Fill(HDC(static_cast<uint32_t>(wp)), RECT{0, 0, 100, 100}, kBlue);
      *result = 1;
      return true;
    }
    if (m == WM_PAINT && wp == 0) {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(h, &ps);
      EXPECT_FALSE(ps.fErase);  // erased by the handler above
      Fill(dc, RECT{0, 0, 100, 100}, kRed);
      EndPaint(h, &ps);
      return true;
    }
    return false;
  };
  Pump();
  EXPECT_EQ(ScreenPixel(50, 50), kRed);
  // Green drawn straight through GetDC marks the whole window, so pixels that the next paint
  // leaves alone can be told from those it redraws.
  HDC dc = GetDC(w);
  Fill(dc, RECT{0, 0, 100, 100}, kGreen);
  ReleaseDC(w, dc);
  // The handler fills all 100 by 100 pixels red again, but just the 10 to 20 square may change.
  // (15, 15) turns red and (25, 25) stays green.
  const RECT part{10, 10, 20, 20};
  InvalidateRect(w, &part, true);
  Log.clear();
  Pump();
  // WM_PAINT comes first because the erase message is sent from inside BeginPaint, while WM_PAINT
  // is already being handled.
  EXPECT_EQ(Messages(w, {WM_PAINT, WM_ERASEBKGND}), (std::vector<UINT>{WM_PAINT, WM_ERASEBKGND}));
  EXPECT_EQ(ScreenPixel(15, 15), kRed);
  EXPECT_EQ(ScreenPixel(25, 25), kGreen);
  RECT update;
  // The paint has used up the update region, so nothing is left to report.
  EXPECT_FALSE(GetUpdateRect(w, &update, false));
}

TEST_F(WndTest, PaintWithADcDrawsAtItsOriginAndKeepsTheUpdateRegion) {
  HWND w = Make(WS_POPUP | WS_VISIBLE, 0, 0, 40, 30);
  Handler = [](HWND h, UINT m, WPARAM wp, LPARAM, LRESULT*) {
    if (m == WM_PAINT && wp != 0) {
      RECT r;
      GetClientRect(h, &r);
      Fill(HDC(static_cast<uint32_t>(wp)), r, kRed);
      return true;
    }
    return false;
  };
  BITMAPINFO info{};
  info.bmiHeader.biWidth = 100;
  // A negative height makes a top-down bitmap, with row 0 at the top.
  info.bmiHeader.biHeight = -100;
  info.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  HDC mem = CreateCompatibleDC(nullptr);
  HBITMAP bmp = CreateDIBSection(mem, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  ASSERT_TRUE(bmp);
  SelectObject(mem, bmp);
  // A window origin of (-20, -30) maps logical (0, 0) to pixel (20, 30). The 40 by 30 client area
  // therefore covers columns 20 to 59 and rows 30 to 59.
  SetWindowOrgEx(mem, -20, -30, nullptr);
  InvalidateRect(w, nullptr, false);
  SendMessage(w, WM_PAINT, static_cast<WPARAM>(mem.Value), 0);
  // GetPixel takes logical coordinates as well, so the origin is reset to make the probes below
  // plain bitmap pixels.
  SetWindowOrgEx(mem, 0, 0, nullptr);
  EXPECT_EQ(GetPixel(mem, 20, 30), kRed);
  EXPECT_EQ(GetPixel(mem, 59, 59), kRed);
  EXPECT_NE(GetPixel(mem, 19, 30), kRed);
  EXPECT_NE(GetPixel(mem, 60, 60), kRed);
  RECT update;
  EXPECT_TRUE(GetUpdateRect(w, &update, false));  // the on-screen paint is still due
  // The DC goes first because the bitmap is still selected into it.
  DeleteDC(mem);
  DeleteObject(bmp);
}

TEST_F(WndTest, ShapedWindowShowsTheDesktopThroughItsHoles) {
  // Created hidden so that the region is in place before the window first appears.
  HWND w = Make(WS_POPUP, 100, 100, 80, 60);
  HWND below = Make(WS_POPUP | WS_VISIBLE, 100, 100, 80, 60);
  Handler = [&](HWND h, UINT m, WPARAM wp, LPARAM, LRESULT* result) {
    if (m == WM_ERASEBKGND) {
      Fill(HDC(static_cast<uint32_t>(wp)), RECT{0, 0, 80, 60}, h == w ? kRed : kBlue);
      *result = 1;
      return true;
    }
    return false;
  };
  // Regions are relative to the window's corner at (100, 100). What remains is the right half less
  // a 10 by 10 hole, so screen point (145, 110) is (45, 10) and inside, (120, 110) is (20, 10) and
  // cut away, and (155, 125) is (55, 25) and in the hole.
  HRGN shape = CreateRectRgn(40, 0, 80, 60);
  HRGN hole = CreateRectRgn(50, 20, 60, 30);
  CombineRgn(shape, shape, hole, RGN_DIFF);
  DeleteObject(hole);
  // The window takes over the region on success, so the test deletes hole and later copy, but not
  // shape.
  EXPECT_EQ(SetWindowRgn(w, shape, true), 1);
  ShowWindow(w, SW_SHOW);
  Pump();
  EXPECT_TRUE(Screen->HasShape(Screen->Stacking().front()));
  EXPECT_EQ(ScreenPixel(145, 110), kRed);   // inside the shape
  EXPECT_EQ(ScreenPixel(120, 110), kBlue);  // cut away: the window below shows
  EXPECT_EQ(ScreenPixel(155, 125), kBlue);  // the hole
  // Hit testing follows the shape just as drawing does, so a point in the cut-away half belongs to
  // the window below.
  EXPECT_EQ(WindowFromPoint(POINT{120, 110}), below);
  EXPECT_EQ(WindowFromPoint(POINT{145, 110}), w);
  // GetWindowRgn fills a region that already exists, so an empty one is made to receive the copy.
  HRGN copy = CreateRectRgn(0, 0, 0, 0);
  EXPECT_EQ(GetWindowRgn(w, copy), COMPLEXREGION);
  EXPECT_TRUE(PtInRegion(copy, 45, 5));
  EXPECT_FALSE(PtInRegion(copy, 55, 25));
  DeleteObject(copy);
  ShowWindow(below, SW_HIDE);
  EXPECT_EQ(ScreenPixel(120, 110), Desktop(120, 110));
  EXPECT_EQ(ScreenPixel(155, 125), Desktop(155, 125));
  // A null region removes the shape. The left half has not been painted on the screen before, so
  // the pump is needed to fill it.
  EXPECT_EQ(SetWindowRgn(w, nullptr, true), 1);
  Pump();
  EXPECT_EQ(ScreenPixel(120, 110), kRed);
}

// The window covers 5 to 15, so in the copied bitmap (5, 5) and (14, 14) are its outermost pixels
// and (15, 15) already shows the desktop.
TEST_F(WndTest, ScreenDcReadsTheComposedScreenIntoABitmap) {
  HWND w = Make(WS_POPUP | WS_VISIBLE, 5, 5, 10, 10);
  HDC dc = GetDC(w);
  Fill(dc, RECT{0, 0, 10, 10}, kGreen);
  ReleaseDC(w, dc);
  HDC screen = GetDC(nullptr);
  HDC mem = CreateCompatibleDC(screen);
  HBITMAP bmp = CreateCompatibleBitmap(screen, 20, 20);
  SelectObject(mem, bmp);
  ASSERT_TRUE(BitBlt(mem, 0, 0, 20, 20, screen, 0, 0, SRCCOPY));
  ReleaseDC(nullptr, screen);
  EXPECT_EQ(GetPixel(mem, 0, 0), Desktop(0, 0));
  EXPECT_EQ(GetPixel(mem, 5, 5), kGreen);
  EXPECT_EQ(GetPixel(mem, 14, 14), kGreen);
  EXPECT_EQ(GetPixel(mem, 15, 15), Desktop(15, 15));
  DeleteDC(mem);
  DeleteObject(bmp);
}

TEST_F(WndTest, FramedWindowGetsNonClientPaintAndKeepsItOutOfTheClient) {
  HWND w = Make(WS_CAPTION | WS_SYSMENU | WS_VISIBLE, 0, 0, 120, 80, nullptr, WS_EX_CLIENTEDGE);
  Handler = [](HWND h, UINT m, WPARAM wp, LPARAM, LRESULT* result) {
    if (m == WM_ERASEBKGND) {
      RECT r;
      GetClientRect(h, &r);
      Fill(HDC(static_cast<uint32_t>(wp)), r, kRed);
      *result = 1;
      return true;
    }
    return false;
  };
  Pump();
  EXPECT_EQ(Messages(w, {WM_NCPAINT}).size(), 1u);
  // The window sits at the screen's origin, so its client offset can be used directly as a screen
  // position.
  const POINT o = GetClientOffset(w);
  EXPECT_EQ(ScreenPixel(o.X, o.Y), kRed);
  EXPECT_NE(ScreenPixel(o.X - 1, o.Y), kRed);
  // Column 0 at half height is on the left border. It must be painted, so not desktop, and must
  // not carry the client's red.
  EXPECT_NE(ScreenPixel(0, 40), Desktop(0, 40));
  EXPECT_NE(ScreenPixel(0, 40), kRed);
  // The caption bar carries the caption colours, not the frame's face colour.
  const int32_t captionY = GetSystemMetrics(SM_CXDLGFRAME) + GetSystemMetrics(SM_CYCAPTION) / 2;
  EXPECT_NE(ScreenPixel(60, captionY), GetSysColor(COLOR_BTNFACE));
  EXPECT_NE(ScreenPixel(60, captionY), Desktop(60, captionY));
}

TEST_F(WndTest, FrameLookFollowsTheThemeService) {
  // Both looks draw the same frame geometry; which one is drawn follows the theme switch, as
  // the form grabber decides, so a capture and the screen agree.
  HWND w = Make(WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_VISIBLE, 0, 0, 200, 80);
  const int32_t y = GetSystemMetrics(SM_CXDLGFRAME) + GetSystemMetrics(SM_CYCAPTION) / 2;
  // Theme settings are shared beyond this window, so the earlier value is kept and put back at the
  // end.
  const bool available = ThemeServicesAvailable();
  SetThemeServicesAvailable(true);
  std::vector<COLORREF> looks;
  for (bool themed : {false, true}) {
    SetThemeActive(themed);
    // RDW_UPDATENOW paints before the call returns, so the pixel can be read without a pump.
    RedrawWindow(w, nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE | RDW_UPDATENOW);
    looks.push_back(ScreenPixel(100, y));
    EXPECT_NE(ScreenPixel(0, 40), Desktop(0, 40));
  }
  // Without the theme library's IsThemeActive entry the frame is the classic one, as the form
  // grabber's capture is.
  SetOptionalEntryEnabled("uxtheme.dll", "IsThemeActive", false);
  // The theme is still switched on from the loop's last round, so only the disabled entry can
  // bring back the classic look. looks[2] is therefore compared with looks[0].
  RedrawWindow(w, nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE | RDW_UPDATENOW);
  looks.push_back(ScreenPixel(100, y));
  SetOptionalEntryEnabled("uxtheme.dll", "IsThemeActive", true);
  SetThemeActive(true);
  SetThemeServicesAvailable(available);
  EXPECT_NE(looks[0], looks[1]);
  EXPECT_EQ(looks[2], looks[0]);
}

TEST_F(WndTest, InvalidationReachesChildrenUnlessTheParentClipsThem) {
  // With plain InvalidateRect the parent's WS_CLIPCHILDREN decides whether the child is painted.
  // The explicit RedrawWindow flags override that in either direction.
  struct Case {
    const char* Name;
    uint32_t ParentStyle;
    UINT RedrawFlags;  // 0: InvalidateRect
    bool ChildPainted;
  } cases[] = {
      {"plain parent", 0, 0, true},
      {"clipping parent", WS_CLIPCHILDREN, 0, false},
      {"clipping parent, all children", WS_CLIPCHILDREN, RDW_INVALIDATE | RDW_ALLCHILDREN, true},
      {"plain parent, no children", 0, RDW_INVALIDATE | RDW_NOCHILDREN, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    HWND top = Make(WS_POPUP | WS_VISIBLE | c.ParentStyle, 0, 0, 100, 100);
    HWND child = Make(WS_CHILD | WS_VISIBLE, 10, 10, 30, 30, top);
    // Uses up the first paint of both windows, so the counts below come from the invalidation
    // alone.
    Pump();
    Log.clear();
    if (c.RedrawFlags)
      RedrawWindow(top, nullptr, nullptr, c.RedrawFlags);
    else
      InvalidateRect(top, nullptr, true);
    Pump();
    EXPECT_EQ(Messages(top, {WM_PAINT}).size(), 1u);
    EXPECT_EQ(Messages(child, {WM_PAINT}).size(), c.ChildPainted ? 1u : 0u);
    DestroyWindow(top);
  }
}

TEST_F(WndTest, UpdateRegionGrowsWithInvalidationAndShrinksWithValidation) {
  HWND w = Make(WS_POPUP | WS_VISIBLE, 0, 0, 100, 100);
  Pump();
  const RECT a{10, 10, 20, 20}, b{50, 50, 70, 60};
  InvalidateRect(w, &a, false);
  InvalidateRect(w, &b, false);
  RECT box;
  ASSERT_TRUE(GetUpdateRect(w, &box, false));
  // The box encloses both rectangles, while the region keeps them apart. (30, 30) is inside the
  // box but in neither rectangle, so it is not due for painting.
  EXPECT_EQ(box, (RECT{10, 10, 70, 60}));
  HRGN update = CreateRectRgn(0, 0, 0, 0);
  EXPECT_EQ(GetUpdateRgn(w, update, false), COMPLEXREGION);
  EXPECT_FALSE(PtInRegion(update, 30, 30));
  ValidateRect(w, &a);
  // With a validated, b alone remains, and a single rectangle makes a simple region.
  EXPECT_EQ(GetUpdateRgn(w, update, false), SIMPLEREGION);
  DeleteObject(update);
  // Hidden windows collect nothing.
  ShowWindow(w, SW_HIDE);
  // Clears what was still pending from b, so that anything found afterwards could only come from
  // the next invalidation.
  ValidateRect(w, nullptr);
  InvalidateRect(w, nullptr, true);
  EXPECT_FALSE(GetUpdateRect(w, &box, false));
}

TEST_F(WndTest, CaptionShowsTheWindowsIcon) {
  // The theme is switched off for a fixed classic caption and switched on again at the end for the
  // tests that follow.
  SetThemeActive(false);
  HWND w = Make(WS_CAPTION | WS_SYSMENU | WS_VISIBLE, 0, 0, 200, 80);
  std::vector<uint8_t> green(16 * 16 * 4);
  for (size_t i = 0; i < green.size(); i += 4) {
    green[i + 1] = 255;  // BGRA: opaque pure green
    green[i + 3] = 255;
  }
  HICON icon = CreateIconFromBgra(16, 16, green.data());
  ASSERT_TRUE(icon);
  const int32_t b = GetSystemMetrics(SM_CXDLGFRAME);
  const int32_t centre = b + (GetSystemMetrics(SM_CYCAPTION) - 1) / 2;
  Pump();
  EXPECT_NE(ScreenPixel(b + 8, centre), RGB(0, 255, 0));  // the default icon
  // WM_SETICON returns the icon it replaces, and 0 shows that none had been set, although the
  // caption was already drawing a default one.
  EXPECT_EQ(SendMessage(w, WM_SETICON, ICON_SMALL, static_cast<LPARAM>(icon.Value)), 0);
  EXPECT_EQ(SendMessage(w, WM_GETICON, ICON_SMALL, 0), static_cast<LRESULT>(icon.Value));
  Pump();
  EXPECT_EQ(ScreenPixel(b + 8, centre), RGB(0, 255, 0));
  SetThemeActive(true);
  // The window goes before the icon because it still refers to it until then.
  DestroyWindow(w);
  DestroyIcon(icon);
}

TEST_F(WndTest, OversizedWindowsGetNoBackBufferAndDrawNothing) {
  // 100000 x 100000 x 4 bytes is far past the cap: nothing is allocated, nothing breaks.
  HWND huge = Make(WS_POPUP | WS_VISIBLE, 0, 0, 100000, 100000);
  ASSERT_TRUE(huge);
  HDC dc = GetDC(huge);
  // The call may return no DC at all or one that draws nowhere. The test accepts both, as long as
  // no red reaches the screen.
  if (dc) {
    Fill(dc, RECT{0, 0, 50, 50}, kRed);
    ReleaseDC(huge, dc);
  }
  Pump();
  EXPECT_NE(ScreenPixel(10, 10), kRed);
  EXPECT_TRUE(MoveWindow(huge, 0, 0, 30, 30, true));
  Pump();
  dc = GetDC(huge);
  Fill(dc, RECT{0, 0, 30, 30}, kRed);
  ReleaseDC(huge, dc);
  EXPECT_EQ(ScreenPixel(10, 10), kRed);  // once sized sanely it has a buffer again
}

// With an empty queue, no timer and a virtual clock, no event could ever end the wait. GetMessage
// throws std::logic_error, so a mistake in a test shows up as a failure.
TEST_F(WndTest, WaitingWithNothingThatCanComeIsAnErrorNotAHang) {
  Make(WS_POPUP | WS_VISIBLE, 0, 0, 10, 10);
  Pump();
  MSG msg;
  EXPECT_THROW(GetMessage(&msg), std::logic_error);
}

}  // namespace
}  // namespace nyx::test
