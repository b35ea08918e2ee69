// Children are clipped to their parent's client area both ways: a child that reaches beyond
// the client never paints over, nor takes away, the parent's frame and scroll bars.
#include "tests/platform/wnd/WndTestSupport.h"

namespace nyx::test {
namespace {

TEST_F(WndTest, OversizedChildLeavesTheParentsScrollBarsPainted) {
  constexpr COLORREF kRed = RGB(220, 20, 20);
  // Two equal windows with a vertical bar; only the first holds a child larger than itself.
  HWND withChild = Make(WS_POPUP | WS_VISIBLE | WS_VSCROLL, 20, 20, 120, 160);
  HWND plain = Make(WS_POPUP | WS_VISIBLE | WS_VSCROLL, 300, 20, 120, 160);
  SCROLLINFO si;
  si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
  si.nMin = 0;
  si.nMax = 99;
  si.nPage = 25;
  si.nPos = 10;
  SetScrollInfo(withChild, SB_VERT, &si, true);
  SetScrollInfo(plain, SB_VERT, &si, true);
  HWND child = Make(WS_CHILD | WS_VISIBLE, 0, 0, 400, 400, withChild);
  Handler = [&](HWND h, UINT m, WPARAM wp, LPARAM, LRESULT* result) {
    if (h != child || m != WM_ERASEBKGND) return false;
    RECT r;
    GetClientRect(h, &r);
    HBRUSH b = CreateSolidBrush(kRed);
    FillRect(HDC(static_cast<uint32_t>(wp)), &r, b);
    DeleteObject(b);
    *result = 1;
    return true;
  };
  InvalidateRect(withChild, nullptr, true);
  RedrawWindow(withChild, nullptr, HRGN(), RDW_FRAME | RDW_INVALIDATE | RDW_ALLCHILDREN);
  Pump();

  const int32_t bar = GetSystemMetrics(SM_CXVSCROLL);
  int32_t differing = 0;
  HDC screen = GetDC(nullptr);  // one read of the composed screen for all the pixels
  for (int32_t y = 0; y < 160; ++y) {
    for (int32_t x = 120 - bar; x < 120; ++x) {
      const COLORREF a = GetPixel(screen, 20 + x, 20 + y), b = GetPixel(screen, 300 + x, 20 + y);
      EXPECT_NE(a, kRed) << x << "," << y;
      if (a != b) ++differing;
    }
  }
  ReleaseDC(nullptr, screen);
  EXPECT_EQ(differing, 0);
  // The child itself still fills the whole client area.
  EXPECT_EQ(ScreenPixel(20 + 120 - bar - 1, 20 + 159), kRed);
}

}  // namespace
}  // namespace nyx::test
