// The standard control grabbers: push and bitmap buttons, check boxes, scroll boxes with their
// scroll bars, memos and edits, list boxes. They draw in the classic look whatever the theme.
#include <algorithm>
#include <memory>

#include "base/NyxClass.h"
#include "base/NyxClassGeometry.h"
#include "capture/NyxFxGrabClass.h"
#include "platform/gdi/GdiClassic.h"
#include "platform/gdi/GdiText.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/StdCtrls.h"

namespace nyx {

namespace {

WPARAM DcParam(HDC dc) {
  return static_cast<WPARAM>(dc.Value);
}

TRect OuterRect(int32_t X, int32_t Y, const TControl* c) {
  return TRect{X, Y, X + c->Width(), Y + c->Height()};
}

uint32_t StyleOf(HWND w) {
  return static_cast<uint32_t>(GetWindowLong(w, GWL_STYLE));
}

uint32_t ExStyleOf(HWND w) {
  return static_cast<uint32_t>(GetWindowLong(w, GWL_EXSTYLE));
}

bool HasFrame(HWND w) {
  return (StyleOf(w) & WS_BORDER) != 0 || (ExStyleOf(w) & WS_EX_CLIENTEDGE) != 0;
}

// The canvas takes the control's font and draws text without a background; the DC gets the
// font's colour and the transparent mode for the DrawText calls that follow.
HDC PrepareText(TCanvas* canvas, const TControl* control) {
  canvas->Font()->Assign(control->Font());
  canvas->Brush()->SetStyle(bsClear);
  const HDC dc = canvas->Handle();
  SetTextColor(dc, ColorToRGB(control->Font()->Color()));
  SetBkMode(dc, TRANSPARENT);
  return dc;
}

// A disabled control's caption is embossed as the control itself shows it: a highlight copy one
// pixel down and right, the grey text over it. The rectangle is the text's measured extent, so
// the text is not cut to it: overhanging glyph edges stay, the capture's clip region limits.
void DrawCaptionText(HDC dc, const TControl* control, const std::string& text, RECT r, uint32_t flags) {
  flags |= DT_NOCLIP;
  if (control->Enabled()) {
    DrawText(dc, text, &r, flags);
    return;
  }
  RECT shadow = r;
  OffsetRect(&shadow, 1, 1);
  SetTextColor(dc, GetSysColor(COLOR_BTNHIGHLIGHT));
  DrawText(dc, text, &shadow, flags);
  SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
  DrawText(dc, text, &r, flags);
}

void FocusRectangle(TCanvas* canvas, const RECT& r) {
  canvas->Pen()->SetColor(clWindowFrame);
  canvas->Brush()->SetColor(clBtnFace);
  const HDC dc = canvas->Handle();
  SetTextColor(dc, ColorToRGB(clWindowFrame));
  SetBkColor(dc, ColorToRGB(clBtnFace));
  DrawFocusRect(dc, &r);
}

}  // namespace

// ---- Push buttons ---------------------------------------------------------------------------

const TClassInfo& TNyxFxButtonGrabber::StaticClass() {
  static const TClassInfo info =
      DefineClass<TNyxFxButtonGrabber, TNyxFxWControlGrabber>("TNyxFxButtonGrabber");
  return info;
}

TNyxFxGrabberControlClass TNyxFxButtonGrabber::GetGrabberClassType() {
  return TNyxFxGrabberControlClass::Of<TButton>();
}

void TNyxFxButtonGrabber::GrabToBitmap(TBitmap* ABitmap, int32_t X, int32_t Y, TControl* AControl,
                                       const TRect& ARect) {
  PaintWindowedControl(ABitmap, X, Y, ARect, AControl);
  auto* button = AControl->Is<TButton>() ? static_cast<TButton*>(AControl) : nullptr;
  auto* windowed = AControl->Is<TWinControl>() ? static_cast<TWinControl*>(AControl) : nullptr;
  const bool focused = windowed && windowed->Focused();
  const bool isDefault = button && button->Default() && !focused;
  TCanvas* canvas = ABitmap->Canvas();
  const TRect r0 = OuterRect(X, Y, AControl);

  uint32_t face = DFCS_BUTTONPUSH | DFCS_ADJUSTRECT;
  if (!AControl->Enabled()) face |= DFCS_INACTIVE;
  TRect r = r0;
  if (focused || isDefault) {
    canvas->Pen()->SetColor(clWindowFrame);
    canvas->Pen()->SetWidth(1);
    canvas->Brush()->SetStyle(bsClear);
    canvas->Rectangle(r);
    InflateRect(&r, -1, -1);
  }
  DrawFrameControl(canvas->Handle(), &r, DFC_BUTTON, face);
  if (focused) {
    r = r0;
    InflateRect(&r, -1, -1);
  }
  const HDC dc = PrepareText(canvas, AControl);
  const std::string text = AControl->Caption();
  DrawText(dc, text, &r, DT_CENTER | DT_CALCRECT);
  CenterRect(r, r0);
  OffsetRect(&r, 0, -1);
  DrawCaptionText(dc, AControl, text, r, DT_CENTER);
  if (focused) {
    r = r0;
    InflateRect(&r, -4, -4);
    FocusRectangle(canvas, r);
  }
}

// ---- Bitmap buttons -------------------------------------------------------------------------

const TClassInfo& TNyxFxBitBtnGrabber::StaticClass() {
  static const TClassInfo info =
      DefineClass<TNyxFxBitBtnGrabber, TNyxFxWControlGrabber>("TNyxFxBitBtnGrabber");
  return info;
}

TNyxFxGrabberControlClass TNyxFxBitBtnGrabber::GetGrabberClassType() {
  return TNyxFxGrabberControlClass::Of<TBitBtn>();
}

void TNyxFxBitBtnGrabber::GrabToBitmap(TBitmap* ABitmap, int32_t X, int32_t Y, TControl* AControl,
                                       const TRect&) {
  auto picture = std::make_unique<TBitmap>();
  picture->SetPixelFormat(pfDevice);
  picture->SetSize(AControl->Width(), AControl->Height());
  // No pressed, focus or default state is passed: the button draws its plain look. Besides the
  // DC only the item rectangle is set, to the whole button, because our bitmap button lays its
  // face out in that rectangle (a zero one would leave the picture blank).
  DRAWITEMSTRUCT record;
  record.hDC = picture->Canvas()->Handle();
  record.rcItem = RECT{0, 0, AControl->Width(), AControl->Height()};
  AControl->Perform(CN_DRAWITEM, 0, reinterpret_cast<LPARAM>(&record));
  ABitmap->Canvas()->Draw(X, Y, picture.get());
}

// ---- Check boxes ----------------------------------------------------------------------------

const TClassInfo& TNyxFxCheckBoxGrabber::StaticClass() {
  static const TClassInfo info =
      DefineClass<TNyxFxCheckBoxGrabber, TNyxFxWControlGrabber>("TNyxFxCheckBoxGrabber");
  return info;
}

TNyxFxGrabberControlClass TNyxFxCheckBoxGrabber::GetGrabberClassType() {
  return TNyxFxGrabberControlClass::Of<TCustomCheckBox>();
}

void TNyxFxCheckBoxGrabber::GrabToBitmap(TBitmap* ABitmap, int32_t X, int32_t Y, TControl* AControl,
                                         const TRect& ARect) {
  PaintWindowedControl(ABitmap, X, Y, ARect, AControl);
  const TRect r0 = OuterRect(X, Y, AControl);
  TCanvas* canvas = ABitmap->Canvas();

  TRect box{0, 0, 13, 13};
  CenterRectVert(box, r0);
  const TCheckBoxState state =
      AControl->Is<TCustomCheckBox>() ? static_cast<TCustomCheckBox*>(AControl)->State() : cbUnchecked;
  uint32_t mark = DFCS_BUTTONCHECK;
  if (state == cbChecked) mark = DFCS_BUTTONCHECK | DFCS_CHECKED;
  if (state == cbGrayed) mark = DFCS_BUTTON3STATE | DFCS_CHECKED;
  if (!AControl->Enabled()) mark |= DFCS_INACTIVE;
  DrawFrameControl(canvas->Handle(), &box, DFC_BUTTON, mark);

  const HDC dc = PrepareText(canvas, AControl);
  const std::string text = AControl->Caption();
  TRect t{0, 0, AControl->Width(), AControl->Height()};
  DrawText(dc, text, &t, DT_SINGLELINE | DT_CALCRECT);
  CenterRectVert(t, r0);
  OffsetRect(&t, 13 + 5, -1);
  DrawCaptionText(dc, AControl, text, t, DT_SINGLELINE);
  if (AControl->Is<TWinControl>() && static_cast<TWinControl*>(AControl)->Focused()) {
    InflateRect(&t, 1, 1);
    t.Bottom += 1;
    FocusRectangle(canvas, t);
  }
}

// ---- Scroll boxes and their bars ------------------------------------------------------------

namespace {

struct TBarKind {
  int32_t SizeMetric;
  int32_t ObjectId;
  int32_t StyleProp;
  int32_t ColorProp;
  bool Horizontal;
};

// One bar: the checker track, both arrows, the thumb unless the bar is disabled, and the
// button-face corner beyond the bar's end.
void PaintBar(HDC dc, HWND window, const TRect& r, const TBarKind& kind, bool& flat) {
  const int32_t s = GetSystemMetrics(kind.SizeMetric);
  SCROLLBARINFO info;
  const bool known = GetScrollBarInfoSafe(window, kind.ObjectId, info);
  int32_t styleValue = 0;
  int32_t background = 0;
  if (!FlatSB_GetScrollProp(window, kind.StyleProp, &styleValue)) styleValue = 0;
  if (!FlatSB_GetScrollProp(window, kind.ColorProp, &background)) background = 0;
  if (background == 0) background = static_cast<int32_t>(RGB(255, 255, 255));
  if (styleValue & 2) flat = true;  // FSB_FLAT_MODE
  const uint32_t flatFlag = flat ? DFCS_FLAT : 0u;

  // Without the scroll-bar entry the bar has no known place: an empty rectangle at the client
  // origin.
  TRect b{};
  if (known) {
    b = info.rcScrollBar;
    POINT a{b.Left, b.Top}, z{b.Right, b.Bottom};
    ScreenToClient(window, &a);
    ScreenToClient(window, &z);
    b = TRect{a.X, a.Y, z.X, z.Y};
  }
  OffsetRect(&b, r.Left, r.Top);

  const HBRUSH checker = CreateCheckerBrush(static_cast<TColor>(background));
  FillRect(dc, &b, checker);
  DeleteObject(checker);
  const auto inactive = [&](int i) {
    return (info.rgstate[i] & STATE_SYSTEM_UNAVAILABLE) ? DFCS_INACTIVE : 0u;
  };
  RECT first =
      kind.Horizontal ? RECT{b.Left, b.Top, b.Left + s, b.Bottom} : RECT{b.Left, b.Top, b.Right, b.Top + s};
  RECT last = kind.Horizontal ? RECT{b.Right - s, b.Top, b.Right, b.Bottom}
                              : RECT{b.Left, b.Bottom - s, b.Right, b.Bottom};
  // Empty rectangles (a bar of no known place) draw nothing.
  if (!IsRectEmpty(&first))
    DrawFrameControl(dc, &first, DFC_SCROLL,
                     (kind.Horizontal ? DFCS_SCROLLLEFT : DFCS_SCROLLUP) | inactive(1) | flatFlag);
  if (!IsRectEmpty(&last))
    DrawFrameControl(dc, &last, DFC_SCROLL,
                     (kind.Horizontal ? DFCS_SCROLLRIGHT : DFCS_SCROLLDOWN) | inactive(5) | flatFlag);
  if (!(info.rgstate[0] & STATE_SYSTEM_UNAVAILABLE) && !IsRectEmpty(&b)) {
    RECT thumb = kind.Horizontal
                     ? RECT{b.Left + info.xyThumbTop, b.Top, b.Left + info.xyThumbBottom, b.Bottom}
                     : RECT{b.Left, b.Top + info.xyThumbTop, b.Right, b.Top + info.xyThumbBottom};
    DrawFrameControl(dc, &thumb, DFC_BUTTON, DFCS_BUTTONPUSH | flatFlag);
  }
  if (kind.Horizontal && b.Right != r.Right) {
    const RECT corner{b.Right, b.Top, r.Right, b.Bottom};
    FillRect(dc, &corner, GetSysColorBrush(COLOR_BTNFACE));
  }
  if (!kind.Horizontal && b.Bottom != r.Bottom) {
    const RECT corner{b.Left, b.Bottom, b.Right, r.Bottom};
    FillRect(dc, &corner, GetSysColorBrush(COLOR_BTNFACE));
  }
}

// Moves the DC's origin to the inside of a windowed control's border, as the fallback grabber
// does for its own paint, and clips there.
void MoveToClient(HDC dc, int32_t X, int32_t Y, TWinControl* control) {
  POINT origin;
  GetWindowOrgEx(dc, &origin);
  SetWindowOrgEx(dc, origin.X - X, origin.Y - Y, nullptr);
  const HWND window = control->Handle();
  int32_t inset = 0;
  if (ExStyleOf(window) & WS_EX_CLIENTEDGE)
    inset = 2;
  else if (!control->Is<TCustomForm>() && (StyleOf(window) & WS_BORDER))
    inset = 1;
  if (inset == 0) return;
  GetWindowOrgEx(dc, &origin);
  SetWindowOrgEx(dc, origin.X - inset, origin.Y - inset, nullptr);
  IntersectClipRect(dc, 0, 0, control->Width() - 2 * inset, control->Height() - 2 * inset);
}

}  // namespace

const TClassInfo& TNyxFxScrollBoxGrabber::StaticClass() {
  static const TClassInfo info =
      DefineClass<TNyxFxScrollBoxGrabber, TNyxFxWControlGrabber>("TNyxFxScrollBoxGrabber");
  return info;
}

TNyxFxGrabberControlClass TNyxFxScrollBoxGrabber::GetGrabberClassType() {
  return TNyxFxGrabberControlClass::Of<TScrollBox>();
}

void TNyxFxScrollBoxGrabber::GrabToBitmap(TBitmap* ABitmap, int32_t X, int32_t Y, TControl* AControl,
                                          const TRect& ARect) {
  PaintWindowedControl(ABitmap, X, Y, ARect, AControl);
  PaintScrollBars(ABitmap, X, Y, ARect, AControl);
}

void TNyxFxScrollBoxGrabber::PaintScrollBars(TBitmap* ABitmap, int32_t X, int32_t Y, const TRect&,
                                             TControl* AControl) {
  if (!AControl->Is<TWinControl>()) return;
  const HWND window = static_cast<TWinControl*>(AControl)->Handle();
  const uint32_t style = StyleOf(window);
  TRect r = OuterRect(X, Y, AControl);
  if (HasFrame(window)) InflateRect(&r, -2, -2);
  const HDC dc = ABitmap->Canvas()->Handle();
  bool flat = false;
  if (style & WS_HSCROLL)
    PaintBar(dc, window, r, TBarKind{SM_CXHSCROLL, OBJID_HSCROLL, WSB_PROP_HSTYLE, WSB_PROP_HBKGCOLOR, true},
             flat);
  if (style & WS_VSCROLL)
    PaintBar(dc, window, r, TBarKind{SM_CYVSCROLL, OBJID_VSCROLL, WSB_PROP_VSTYLE, WSB_PROP_VBKGCOLOR, false},
             flat);
}

// ---- Memos and edits ------------------------------------------------------------------------

const TClassInfo& TNyxFxMemoGrabber::StaticClass() {
  static const TClassInfo info = DefineClass<TNyxFxMemoGrabber, TNyxFxScrollBoxGrabber>("TNyxFxMemoGrabber");
  return info;
}

TNyxFxGrabberControlClass TNyxFxMemoGrabber::GetGrabberClassType() {
  return TNyxFxGrabberControlClass::Of<TCustomMemo>();
}

void TNyxFxMemoGrabber::GrabToBitmap(TBitmap* ABitmap, int32_t X, int32_t Y, TControl* AControl,
                                     const TRect& ARect) {
  TNyxFxScrollBoxGrabber::GrabToBitmap(ABitmap, X, Y, AControl, ARect);
  if (!AControl->Is<TWinControl>()) return;
  auto* control = static_cast<TWinControl*>(AControl);
  if (auto* edit = dynamic_cast<TCustomEdit*>(control)) {
    // Our edits and memos draw their text, selection and caret themselves when asked; the
    // capture then shows exactly what the screen shows once the control has painted.
    TCanvas* canvas = ABitmap->Canvas();
    const HDC dc = canvas->Handle();
    const int saved = SaveDC(dc);
    try {
      MoveToClient(dc, X, Y, control);
      IntersectClipRect(dc, 0, 0, control->ClientWidth(), control->ClientHeight());
      edit->PaintTextInto(dc);
    } catch (...) {
      RestoreDC(dc, saved);
      throw;
    }
    RestoreDC(dc, saved);
    return;
  }
  const HWND window = control->Handle();
  // The client rectangle in window coordinates: inside a frame the whole rectangle moves, so
  // that the text is cut at the client's right and bottom edges, not two pixels before them.
  TRect t{0, 0, control->ClientWidth(), control->ClientHeight()};
  if (HasFrame(window)) OffsetRect(&t, 2, 2);
  const auto margins = static_cast<uintptr_t>(control->Perform(EM_GETMARGINS, 0, 0));
  TCanvas* canvas = ABitmap->Canvas();
  const HDC dc = PrepareText(canvas, AControl);

  // The vertical inset lines the text up with the first line the control shows. A memo shows
  // its first line at the top of its client area, so the inset takes back the one pixel added
  // below (-1). A single-line edit centres its line in the client height; the inset is that
  // centring offset less the same pixel. Line heights are measured in the control's font.
  int32_t inset = -1;
  if (!(StyleOf(window) & ES_MULTILINE)) {
    TRect line{0, 0, 0, 0};
    DrawText(dc, "Wg", &line, DT_SINGLELINE | DT_CALCRECT);
    inset = std::max(0, (control->ClientHeight() - RectHeight(line)) / 2) - 1;
  }
  // The text starts at the left margin, where the control itself draws it.
  t.Left += static_cast<int16_t>(LoWord(margins));
  t.Top += 1 + inset;
  OffsetRect(&t, X, Y);
  if (!control->Enabled()) SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
  DrawText(dc, control->Text(), &t, 0);
}

// ---- List boxes -----------------------------------------------------------------------------

const TClassInfo& TNyxFxListBoxGrabber::StaticClass() {
  static const TClassInfo info =
      DefineClass<TNyxFxListBoxGrabber, TNyxFxScrollBoxGrabber>("TNyxFxListBoxGrabber");
  return info;
}

TNyxFxGrabberControlClass TNyxFxListBoxGrabber::GetGrabberClassType() {
  return TNyxFxGrabberControlClass::Of<TCustomListBox>();
}

void TNyxFxListBoxGrabber::GrabToBitmap(TBitmap* ABitmap, int32_t X, int32_t Y, TControl* AControl,
                                        const TRect& ARect) {
  TNyxFxScrollBoxGrabber::GrabToBitmap(ABitmap, X, Y, AControl, ARect);
  if (!AControl->Is<TWinControl>()) return;
  const HDC dc = ABitmap->Canvas()->Handle();
  const int saved = SaveDC(dc);
  try {
    // The items land where the first paint put the client, inside the border.
    MoveToClient(dc, X, Y, static_cast<TWinControl*>(AControl));
    AControl->Perform(WM_PAINT, DcParam(dc), 0);
  } catch (...) {
    RestoreDC(dc, saved);
    throw;
  }
  RestoreDC(dc, saved);
}

}  // namespace nyx
