// Non-client frames: the client area computed from the styles with the classic metrics, hit
// testing of borders, caption and caption buttons, and frame painting through the same classic
// drawing calls the form grabber uses, so a captured frame matches the screen.
#include <algorithm>

#include "platform/gdi/GdiClassic.h"
#include "platform/gdi/GdiText.h"
#include "platform/gdi/GdiTheme.h"
#include "platform/text/TextCodec.h"
#include "platform/wnd/WndInternal.h"

namespace nyx {

namespace {

// Works out where a window's border, caption and client area lie, answers hit tests from that
// geometry and paints the frame. LayoutOf turns the style bits into a FrameLayout of pixel sizes,
// and the client calculation, hit testing and painting all start from it. CaptionButtonRect serves
// both hit testing and classic painting, while the themed frame places its buttons itself. Frame
// parts are measured from the window's outer top left corner. Nothing is kept between calls, so a
// style change shows in the next calculation.
struct FrameLayout {
  int32_t Border = 0;   // each side
  int32_t Caption = 0;  // height of the caption row, line below included
  bool SmallCaption = false;
  bool ClientEdge = false;
  bool Raised = false;  // a form frame (two raised edges) rather than a flat line
};

// The widest frame wins: a sizing border comes before a dialog frame, and that before a plain
// line. A captioned window without WS_THICKFRAME takes the dialog branch, because WS_CAPTION
// includes the WS_DLGFRAME bit.
FrameLayout LayoutOf(const Window& w) {
  FrameLayout f;
  if (w.Style & WS_THICKFRAME) {
    f.Border = GetSystemMetrics(SM_CXFRAME);
    f.Raised = true;
  } else if ((w.Style & WS_DLGFRAME) || (w.ExStyle & WS_EX_DLGMODALFRAME)) {
    f.Border = GetSystemMetrics(SM_CXDLGFRAME);
    f.Raised = true;
  } else if (w.Style & WS_BORDER) {
    f.Border = GetSystemMetrics(SM_CXBORDER);
  }
  // WS_CAPTION is two bits, WS_BORDER and WS_DLGFRAME, so both must be set; a plain nonzero test
  // would give a caption to windows that only have a border.
  if ((w.Style & WS_CAPTION) == WS_CAPTION) {
    f.SmallCaption = (w.ExStyle & WS_EX_TOOLWINDOW) != 0;
    f.Caption = GetSystemMetrics(f.SmallCaption ? SM_CYSMCAPTION : SM_CYCAPTION);
  }
  f.ClientEdge = (w.ExStyle & WS_EX_CLIENTEDGE) != 0;
  return f;
}

// Leaves out the line below the caption: border 4, caption 19 and width 200 give {4, 4, 196, 22},
// while the client area starts at row 23.
RECT CaptionRect(const Window& w, const FrameLayout& f) {
  return {f.Border, f.Border, w.Width() - f.Border, f.Border + f.Caption - 1};
}

enum class CaptionButton { Close, Max, Min };

// The caption buttons in window coordinates, laid out as the classic frame places them.
bool CaptionButtonRect(const Window& w, const FrameLayout& f, CaptionButton which, RECT* out) {
  if (!f.Caption || !(w.Style & WS_SYSMENU)) return false;
  const RECT c = CaptionRect(w, f);
  const int32_t bw = GetSystemMetrics(f.SmallCaption ? SM_CXSMSIZE : SM_CXSIZE);
  // With a button width of 18 and the caption ending at 196, Close spans 178 to 194, Max 160 to
  // 176 and Min 144 to 160. Close thus stands 2 pixels apart, while Min and Max touch.
  RECT k{c.Right - bw, c.Top + 2, c.Right - 2, c.Bottom - 2};
  // Either style bit brings both buttons, and painting shows the missing one as inactive. Small
  // captions have only Close.
  const bool hasMinMax = !f.SmallCaption && (w.Style & (WS_MINIMIZEBOX | WS_MAXIMIZEBOX));
  switch (which) {
    case CaptionButton::Close:
      break;
    case CaptionButton::Max:
      if (!hasMinMax) return false;
      OffsetRect(&k, -bw, 0);
      break;
    case CaptionButton::Min:
      if (!hasMinMax) return false;
      OffsetRect(&k, -(2 * bw - 2), 0);
      break;
  }
  *out = k;
  return true;
}

// The themed frame, laid out as the form grabber's themed capture lays it out (outer rectangle
// F, side border b, client top c), so that a capture and the screen agree.
void PaintThemedFrame(const Window& w, const FrameLayout& f, HDC dc, bool active) {
  const RECT F{0, 0, w.Width(), w.Height()};
  // The plain fill comes first, so a frame without a caption, or without theme data, still has its
  // border covered when the function returns early.
  FillRect(dc, &F, GetSysColorBrush(COLOR_BTNFACE));
  if (!f.Caption) return;
  HTHEME theme = OpenThemeData(GdiWindow(w.Handle.Value), "WINDOW");
  if (!theme) return;
  const int32_t b = f.Border, c = f.Border + f.Caption;
  // The caption piece takes the full width down to the client top, the bottom piece the full width
  // below, and the sides fill the gap between. A 200 by 100 window with border 4 and caption 19
  // has inner {4, 23, 196, 96}.
  const RECT inner{F.Left + b, F.Top + c, F.Right - b, F.Bottom - b};
  const int frameState = active ? FS_ACTIVE : FS_INACTIVE;
  const bool small = f.SmallCaption;
  const RECT caption{F.Left, F.Top, F.Right, inner.Top};
  const RECT left{F.Left, inner.Top, inner.Left, inner.Bottom};
  const RECT right{inner.Right, inner.Top, F.Right, inner.Bottom};
  const RECT bottom{F.Left, inner.Bottom, F.Right, F.Bottom};
  DrawThemeBackground(theme, dc, small ? WP_SMALLCAPTION : WP_CAPTION, active ? CS_ACTIVE : CS_INACTIVE,
                      &caption, nullptr);
  DrawThemeBackground(theme, dc, small ? WP_SMALLFRAMELEFT : WP_FRAMELEFT, frameState, &left, nullptr);
  DrawThemeBackground(theme, dc, small ? WP_SMALLFRAMERIGHT : WP_FRAMERIGHT, frameState, &right, nullptr);
  DrawThemeBackground(theme, dc, small ? WP_SMALLFRAMEBOTTOM : WP_FRAMEBOTTOM, frameState, &bottom, nullptr);
  const int32_t bw = GetSystemMetrics(small ? SM_CXSMSIZE : SM_CXSIZE);
  // With inner.Right at 196, a button width of 18 and a border of 4, the box runs from 178 to 196
  // and shrinks to 180 to 194. Steps of 16 then put the next buttons at 164 to 178 and 148 to 162,
  // 2 pixels apart.
  RECT k{inner.Right - bw, F.Top + b, inner.Right, inner.Top - 1};
  InflateRect(&k, -2, -2);
  const int32_t step = bw - 2;
  const bool sysMenu = (w.Style & WS_SYSMENU) != 0;
  const bool dialog = (w.ExStyle & WS_EX_DLGMODALFRAME) != 0;
  NONCLIENTMETRICSW metrics;
  HFONT font;
  if (SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0))
    font = CreateFontIndirectW(small ? &metrics.lfSmCaptionFont : &metrics.lfCaptionFont);
  const int saved = SaveDC(dc);
  if (font) SelectObject(dc, font);
  SetTextColor(dc, GetSysColor(COLOR_CAPTIONTEXT));
  SetBkMode(dc, TRANSPARENT);
  const std::u16string text = Utf8ToUtf16(w.Text);
  if (!small) {
    bool icon = false;
    if (sysMenu) {
      if (!dialog) {
        RECT box{inner.Left + 1, F.Top + b + 4, inner.Left + 17, F.Top + b + 20};
        DrawCaption(GdiWindow(w.Handle.Value), dc, &box, DC_ACTIVE | DC_ICON);
        icon = true;
      }
      DrawThemeBackground(theme, dc, WP_CLOSEBUTTON, CBS_NORMAL, &k, nullptr);
    }
    RECT t{inner.Left, F.Top + b + 4, sysMenu ? k.Right : F.Right, inner.Top};
    // The icon box ends 17 pixels in from the border, so 22 leaves 5 pixels before the text;
    // without an icon the text starts 4 pixels in.
    OffsetRect(&t, icon && sysMenu ? 22 : 4, 0);
    DrawThemeText(theme, dc, WP_CAPTION, CS_ACTIVE, text.c_str(), static_cast<int>(text.size()),
                  DT_SINGLELINE, 1, &t);
    DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &t, DT_SINGLELINE);
    if (sysMenu && (w.Style & (WS_MINIMIZEBOX | WS_MAXIMIZEBOX))) {
      RECT m = k;
      OffsetRect(&m, -step, 0);
      DrawThemeBackground(theme, dc, (w.Style & WS_MAXIMIZE) ? WP_RESTOREBUTTON : WP_MAXBUTTON,
                          (w.Style & WS_MAXIMIZEBOX) ? CBS_NORMAL : CBS_DISABLED, &m, nullptr);
      OffsetRect(&m, -step, 0);
      DrawThemeBackground(theme, dc, (w.Style & WS_MAXIMIZE) ? WP_RESTOREBUTTON : WP_MINBUTTON,
                          (w.Style & WS_MINIMIZEBOX) ? CBS_NORMAL : CBS_DISABLED, &m, nullptr);
    }
  } else {
    // A small caption has no icon and no Min or Max button, so only the title and Close are drawn.
    RECT t{inner.Left, F.Top + b + 2, F.Right, inner.Top};
    DrawThemeText(theme, dc, WP_SMALLCAPTION, CS_ACTIVE, text.c_str(), static_cast<int>(text.size()),
                  DT_SINGLELINE, 1, &t);
    DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &t, DT_SINGLELINE);
    if (sysMenu) DrawThemeBackground(theme, dc, WP_SMALLCLOSEBUTTON, CBS_NORMAL, &k, nullptr);
  }
  // Restoring also puts back the earlier font, so the caption font is no longer selected when it
  // is deleted.
  RestoreDC(dc, saved);
  if (font) DeleteObject(font);
  CloseThemeData(theme);
}

}  // namespace

// The result is in the same coordinates as windowRect. Border and caption come off first, then the
// sunken edge, then the scroll bars, which therefore lie inside that edge.
RECT DefaultClientRect(const Window& w, const RECT& windowRect) {
  const FrameLayout f = LayoutOf(w);
  RECT r = windowRect;
  r.Left += f.Border;
  r.Right -= f.Border;
  r.Top += f.Border + f.Caption;
  r.Bottom -= f.Border;
  if (f.ClientEdge) InflateRect(&r, -GetSystemMetrics(SM_CXEDGE), -GetSystemMetrics(SM_CYEDGE));
  if (ScrollBarExists(w, SB_VERT)) r.Right -= GetSystemMetrics(SM_CXVSCROLL);
  if (ScrollBarExists(w, SB_HORZ)) r.Bottom -= GetSystemMetrics(SM_CYHSCROLL);
  // A window smaller than its frame gets an empty client area, not an inverted one: width 6 with
  // border 4 gives Left 4 and Right 2, and Right is raised to 4.
  r.Right = std::max(r.Right, r.Left);
  r.Bottom = std::max(r.Bottom, r.Top);
  return r;
}

LRESULT DefHitTest(const Window& w, POINT screen) {
  const POINT o = WindowOriginOnScreen(w);
  // Client and the frame rectangles are relative to the window, so the screen point is converted
  // once, before any test.
  const POINT p{screen.X - o.X, screen.Y - o.Y};
  const RECT whole{0, 0, w.Width(), w.Height()};
  if (!PtInRect(&whole, p)) return HTNOWHERE;
  if (PtInRect(&w.Client, p)) return HTCLIENT;
  // Scroll bars lie outside Client but are not part of the border, so they are tested before the
  // frame.
  for (int32_t bar : {SB_VERT, SB_HORZ}) {
    if (!ScrollBarExists(w, bar)) continue;
    const RECT r = ScrollBarRect(w, bar);
    if (PtInRect(&r, p)) return bar == SB_VERT ? HTVSCROLL : HTHSCROLL;
  }
  const FrameLayout f = LayoutOf(w);
  // A maximized window offers no sizing codes; its border falls through to the tests below.
  if ((w.Style & WS_THICKFRAME) && !(w.Style & WS_MAXIMIZE)) {
    // The sizing border; corners reach a caption button's width along each edge.
    const int32_t corner = GetSystemMetrics(SM_CXSIZE);
    const bool left = p.X < f.Border, right = p.X >= w.Width() - f.Border;
    const bool top = p.Y < f.Border, bottom = p.Y >= w.Height() - f.Border;
    // With border 4 and corner 18, the point (10, 1) is HTTOPLEFT, while (18, 1) on a wide window
    // is HTTOP. Corners must be tested before the edges, which would otherwise claim the same
    // points.
    const bool nearLeft = p.X < corner, nearRight = p.X >= w.Width() - corner;
    const bool nearTop = p.Y < corner, nearBottom = p.Y >= w.Height() - corner;
    if ((top && nearLeft) || (left && nearTop)) return HTTOPLEFT;
    if ((top && nearRight) || (right && nearTop)) return HTTOPRIGHT;
    if ((bottom && nearLeft) || (left && nearBottom)) return HTBOTTOMLEFT;
    if ((bottom && nearRight) || (right && nearBottom)) return HTBOTTOMRIGHT;
    if (left) return HTLEFT;
    if (right) return HTRIGHT;
    if (top) return HTTOP;
    if (bottom) return HTBOTTOM;
  }
  if (f.Caption) {
    RECT k;
    // The buttons lie inside the caption row, so they have to be tested before HTCAPTION.
    if (CaptionButtonRect(w, f, CaptionButton::Close, &k) && PtInRect(&k, p)) return HTCLOSE;
    if (CaptionButtonRect(w, f, CaptionButton::Max, &k) && PtInRect(&k, p)) return HTMAXBUTTON;
    if (CaptionButtonRect(w, f, CaptionButton::Min, &k) && PtInRect(&k, p)) return HTMINBUTTON;
    const RECT c = CaptionRect(w, f);
    // The extra row takes in the line below the caption, which CaptionRect leaves out.
    if (p.Y >= c.Top && p.Y < c.Bottom + 1 && p.X >= c.Left && p.X < c.Right) return HTCAPTION;
  }
  // What remains is frame without an action of its own, such as a fixed border or the sunken
  // client edge.
  return HTBORDER;
}

void PaintFrame(HWND hwnd, HDC dc) {
  Window* w = FindWindowLive(hwnd);
  // A client area that fills the whole window leaves no frame to paint.
  if (!w || w->Client == RECT{0, 0, w->Width(), w->Height()}) return;
  const FrameLayout f = LayoutOf(*w);
  // Saved so that the clip exclusion set next ends with this call and does not affect later
  // drawing on the same DC.
  const int saved = SaveDC(dc);
  // The client area belongs to WM_PAINT; the frame never covers it.
  ExcludeClipRect(dc, w->Client.Left, w->Client.Top, w->Client.Right, w->Client.Bottom);
  RECT r{0, 0, w->Width(), w->Height()};
  const bool active = Wnd().Active == hwnd;
  if (f.Raised && ThemesInUse()) {
    PaintThemedFrame(*w, f, dc, active);
    // This already starts below the caption, where the sunken edge belongs. The classic path gets
    // there in two steps, adding the caption height after drawing the caption.
    r = RECT{f.Border, f.Border + f.Caption, w->Width() - f.Border, w->Height() - f.Border};
  } else if (f.Raised) {
    FillRect(dc, &r, GetSysColorBrush(COLOR_BTNFACE));
    DrawEdge(dc, &r, BDR_RAISEDOUTER, BF_RECT);
    InflateRect(&r, -1, -1);
    DrawEdge(dc, &r, BDR_RAISEDINNER, BF_RECT);
    // The two raised edges cover only the outer 2 pixels, so the rectangle is set from the full
    // border width instead of shrinking it further.
    r = RECT{f.Border, f.Border, w->Width() - f.Border, w->Height() - f.Border};
  } else if (f.Border) {
    // BF_ADJUST moves the rectangle inside the line just drawn, ready for the caption offset and
    // the client edge.
    DrawEdge(dc, &r, BDR_RAISEDOUTER | BDR_SUNKENOUTER, BF_RECT | BF_ADJUST | BF_MONO);
  }
  if (f.Caption && !(f.Raised && ThemesInUse())) {
    const RECT c = CaptionRect(*w, f);
    DrawCaption(
        GdiWindow(hwnd.Value), dc, &c,
        (active ? DC_ACTIVE : 0u) | DC_ICON | DC_TEXT | DC_GRADIENT | (f.SmallCaption ? DC_SMALLCAP : 0u));
    RECT k;
    if (CaptionButtonRect(*w, f, CaptionButton::Close, &k))
      DrawFrameControl(dc, &k, DFC_CAPTION, DFCS_CAPTIONCLOSE);
    if (CaptionButtonRect(*w, f, CaptionButton::Max, &k))
      DrawFrameControl(dc, &k, DFC_CAPTION,
                       ((w->Style & WS_MAXIMIZE) ? DFCS_CAPTIONRESTORE : DFCS_CAPTIONMAX) |
                           ((w->Style & WS_MAXIMIZEBOX) ? 0u : DFCS_INACTIVE));
    if (CaptionButtonRect(*w, f, CaptionButton::Min, &k))
      DrawFrameControl(dc, &k, DFC_CAPTION,
                       ((w->Style & WS_MAXIMIZE) ? DFCS_CAPTIONRESTORE : DFCS_CAPTIONMIN) |
                           ((w->Style & WS_MINIMIZEBOX) ? 0u : DFCS_INACTIVE));
    r.Top += f.Caption;
  }
  // Drawn after the caption so that it surrounds only the client area and its scroll bars,
  // matching the order in which DefaultClientRect takes them off.
  if (f.ClientEdge) DrawEdge(dc, &r, EDGE_SUNKEN, BF_RECT | BF_ADJUST);
  PaintScrollBarsNC(*w, dc);
  RestoreDC(dc, saved);
}

}  // namespace nyx
