// Labels, group boxes, push buttons and check boxes: their property tables, input handling and
// classic painting. Edits and memos are in StdCtrlsEdit.cpp, list boxes in StdCtrlsListBox.cpp,
// combo boxes in StdCtrlsCombo.cpp.
#include "platform/ui/StdCtrls.h"

#include <algorithm>

#include "platform/gdi/GdiClassic.h"
#include "platform/gdi/GdiText.h"
#include "platform/ui/StdCtrlsInternal.h"

namespace nyx {

// Turns window messages into clicks and state changes for the simple controls, and draws them with
// classic GDI calls. TButtonControl::WndProc holds a mouse press in FTracking and the pressed look
// in FPressed, and ends mouse, space bar and hot key input in the virtual Click, to which TButton
// adds the form's modal result and TCustomCheckBox a change of state. Its PaintHandler hands
// on-screen painting to the descendant's PaintButton. Captions go through DrawLabelText, and
// layout through MeasureText. For the dialog messages handled here, a Result of 1 means the
// control took the key.
const TEnumInfo kAlignmentInfo{"TAlignment", {"taLeftJustify", "taRightJustify", "taCenter"}};
const TEnumInfo kCheckBoxStateInfo{"TCheckBoxState", {"cbUnchecked", "cbChecked", "cbGrayed"}};

// Only the font is put back at the end: the transparent background mode and the last text colour
// stay set in the dc, so callers that depend on colours afterwards set them again.
void DrawLabelText(HDC dc, TFont* font, const std::string& text, RECT r, uint32_t flags, bool enabled) {
  const HFONT old = SelectObject(dc, font->Handle());
  SetBkMode(dc, TRANSPARENT);
  if (enabled) {
    SetTextColor(dc, ColorToRGB(font->Color()));
    DrawText(dc, text, &r, flags);
  } else {
    // Disabled text looks engraved: a highlight copy one pixel right and down, then the grey text
    // over it. The order matters, since the grey must lie on top.
    RECT o = r;
    OffsetRect(&o, 1, 1);
    SetTextColor(dc, GetSysColor(COLOR_BTNHIGHLIGHT));
    DrawText(dc, text, &o, flags);
    SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
    DrawText(dc, text, &r, flags);
  }
  SelectObject(dc, old);
}

// Measures in a temporary memory dc, so it works before the control has a window. A width of 0
// suits text that does not wrap; wrapped text needs the real width.
SIZE MeasureText(TFont* font, const std::string& text, uint32_t flags, int32_t width) {
  HDC dc = CreateCompatibleDC(HDC());
  const HFONT old = SelectObject(dc, font->Handle());
  RECT r{0, 0, width, 0};
  // Empty text is measured as one blank, so the height is still that of a line while the returned
  // width is 0. An empty auto-sized label thus keeps its height.
  DrawText(dc, text.empty() ? std::string(" ") : text, &r, flags | DT_CALCRECT);
  SelectObject(dc, old);
  DeleteDC(dc);
  return {text.empty() ? 0 : r.Right, r.Bottom};
}

// With 20 lines and a page of 5 the range is 0 to 19, so the thumb stops at 15 with the last line
// at the bottom. When all lines fit, range and page are both zero, which leaves nothing to scroll.
void SetRowScrollBar(HWND wnd, int32_t Lines, int32_t Page, int32_t Top) {
  SCROLLINFO si{};
  si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
  si.nMax = Lines > Page ? Lines - 1 : 0;
  si.nPage = Lines > Page ? static_cast<UINT>(Page) : 0;
  si.nPos = Top;
  SetScrollInfo(wnd, SB_VERT, &si, true);
}

// ---- TCustomLabel ---------------------------------------------------------------------------

const TClassInfo& TCustomLabel::StaticClass() {
  static const TClassInfo info =
      DefineClass<TCustomLabel, TGraphicControl>("TCustomLabel", [](TClassBuilder<TCustomLabel>& b) {
        b.Enum("Alignment", kAlignmentInfo, &TCustomLabel::Alignment, &TCustomLabel::SetAlignment,
               taLeftJustify)
            .Boolean("AutoSize", &TCustomLabel::AutoSize, &TCustomLabel::SetAutoSize, true)
            .Boolean("Transparent", &TCustomLabel::Transparent, &TCustomLabel::SetTransparent, false)
            .Boolean("WordWrap", &TCustomLabel::WordWrap, &TCustomLabel::SetWordWrap, false)
            .Boolean("ShowAccelChar", &TCustomLabel::ShowAccelChar, &TCustomLabel::SetShowAccelChar, true)
            .Component<TWinControl>("FocusControl", &TCustomLabel::FocusControl,
                                    &TCustomLabel::SetFocusControl);
      });
  return info;
}

TCustomLabel::TCustomLabel(TComponent* AOwner) : TGraphicControl(AOwner) {
  FWidth = 65;
  FHeight = 17;
  FParentColor = true;
}

// Alignment moves the text inside the bounds but does not change its extent, so a repaint is
// enough.
void TCustomLabel::SetAlignment(TAlignment v) {
  FAlignment = v;
  Invalidate();
}
void TCustomLabel::SetAutoSize(bool v) {
  FAutoSize = v;
  AdjustBounds();
}
void TCustomLabel::SetTransparent(bool v) {
  FTransparent = v;
  Invalidate();
}
void TCustomLabel::SetWordWrap(bool v) {
  FWordWrap = v;
  AdjustBounds();
  Invalidate();
}
void TCustomLabel::SetShowAccelChar(bool v) {
  FShowAccelChar = v;
  AdjustBounds();
  Invalidate();
}

// Used for both painting and measuring, so a label is sized with the same wrapping and prefix
// rules it is drawn with.
uint32_t TCustomLabel::TextFlags() const {
  uint32_t f = FWordWrap ? DT_WORDBREAK : 0;
  if (!FShowAccelChar) f |= DT_NOPREFIX;
  if (FAlignment == taCenter) f |= DT_CENTER;
  if (FAlignment == taRightJustify) f |= DT_RIGHT;
  return f;
}

// Fits the bounds to the text. With word wrap the width is kept and only the height follows the
// text; without it both follow. While loading it does nothing, because text, font and flags are
// still arriving; Loaded does it once at the end.
void TCustomLabel::AdjustBounds() {
  if (!FAutoSize || ComponentState().Contains(csLoading)) return;
  // MeasureText takes the width from the right edge of a rectangle that starts at 0, so the centre
  // and right flags are left out.
  const SIZE s =
      MeasureText(FFont.get(), FText, TextFlags() & ~(DT_CENTER | DT_RIGHT), FWordWrap ? FWidth : 0);
  int32_t left = FLeft;
  const int32_t w = FWordWrap ? FWidth : s.cx;
  // Keeps the right edge in place: at left 100 and width 65, text 40 wide moves the left to 125,
  // and the edge stays at 165.
  if (FAlignment == taRightJustify) left = FLeft + FWidth - w;
  SetBounds(left, FTop, w, s.cy);
}

void TCustomLabel::Loaded() {
  TGraphicControl::Loaded();
  AdjustBounds();
}

void TCustomLabel::TextChanged() {
  // Marks the area while the bounds are still the old ones, as the label may shrink in the next
  // step.
  Invalidate();
  AdjustBounds();
}

void TCustomLabel::FontChanged() {
  Invalidate();
  AdjustBounds();
}

void TCustomLabel::Paint() {
  HDC dc = FCanvas->Handle();
  RECT r = ClientRect();
  if (!FTransparent) FillRect(dc, &r, ColorBrush(FColor));
  DrawLabelText(dc, FFont.get(), FText, r, TextFlags(), Enabled());
}

void TCustomLabel::WndProc(TMessage& m) {
  if (m.Msg == CM_DIALOGCHAR) {
    m.Result = 0;
    // Without ShowAccelChar an ampersand is plain text, so the label has no hot key. A label
    // cannot take the focus itself and passes it to FFocusControl.
    if (FShowAccelChar && FFocusControl && GetHotkey(FText) == static_cast<char32_t>(m.WParam) &&
        FFocusControl->CanFocus()) {
      FFocusControl->SetFocus();
      m.Result = 1;
    }
    return;
  }
  TGraphicControl::WndProc(m);
}

const TClassInfo& TLabel::StaticClass() {
  static const TClassInfo info = DefineClass<TLabel, TCustomLabel>("TLabel");
  return info;
}

// ---- TCustomGroupBox ------------------------------------------------------------------------

const TClassInfo& TCustomGroupBox::StaticClass() {
  static const TClassInfo info = DefineClass<TCustomGroupBox, TCustomControl>("TCustomGroupBox");
  return info;
}

TCustomGroupBox::TCustomGroupBox(TComponent* AOwner) : TCustomControl(AOwner) {
  FWidth = 185;
  FHeight = 105;
}

void TCustomGroupBox::CreateParams(TCreateParams& p) {
  TCustomControl::CreateParams(p);
  // Keeps the background fill in Paint from drawing over the windowed controls inside the box.
  p.Style |= WS_CLIPCHILDREN;
}

// Reserves one line of the font for the caption, even when there is none, and a pixel on each side
// for the frame. With a line height of 13, a rectangle of 0, 0, 185, 105 becomes 1, 14, 184, 104.
void TCustomGroupBox::AdjustClientRect(RECT& r) const {
  const SIZE s = MeasureText(FFont.get(), "0", DT_SINGLELINE, 0);
  r.Top += s.cy;
  InflateRect(&r, -1, -1);
}

void TCustomGroupBox::Paint() {
  HDC dc = FCanvas->Handle();
  RECT r = ClientRect();
  FillRect(dc, &r, ColorBrush(FColor));
  const SIZE s = MeasureText(FFont.get(), FText, DT_SINGLELINE, 0);
  // The frame's top line runs through the middle of the caption's height: at 13 pixels it starts
  // at y = 6.
  RECT frame{0, s.cy / 2, r.Right, r.Bottom};
  DrawEdge(dc, &frame, EDGE_ETCHED, BF_RECT);
  if (!FText.empty()) {
    // Clears a gap in the frame's top line before the text goes in, with one pixel to spare on
    // either side. A caption 40 wide clears x from 8 to 50 and starts at 9.
    RECT t{8, 0, 8 + s.cx + 2, s.cy};
    FillRect(dc, &t, ColorBrush(FColor));
    t.Left += 1;
    DrawLabelText(dc, FFont.get(), FText, t, DT_SINGLELINE, Enabled());
  }
}

const TClassInfo& TGroupBox::StaticClass() {
  static const TClassInfo info = DefineClass<TGroupBox, TCustomGroupBox>("TGroupBox");
  return info;
}

// ---- TButtonControl -------------------------------------------------------------------------

const TClassInfo& TButtonControl::StaticClass() {
  static const TClassInfo info = DefineClass<TButtonControl, TWinControl>("TButtonControl");
  return info;
}

TButtonControl::TButtonControl(TComponent* AOwner) : TWinControl(AOwner) {
  FTabStop = true;
  FClickOnMouseUp = false;
}

void TButtonControl::CreateParams(TCreateParams& p) {
  TWinControl::CreateParams(p);
  p.WinClassName = "BUTTON";
}

void TButtonControl::SetPressed(bool v) {
  // Mouse moves call this again and again during a press, so an unchanged state must not cause a
  // repaint.
  if (v == FPressed) return;
  FPressed = v;
  Invalidate();
}

void TButtonControl::PaintHandler(HDC dc, bool intoGivenDC) {
  if (intoGivenDC) {
    EraseBackground(dc);  // the face, mark and text appear only in the on-screen paint
    return;
  }
  PaintButton(dc);
}

void TButtonControl::WndProc(TMessage& m) {
  switch (m.Msg) {
    case WM_ERASEBKGND:
      m.Result = 1;  // the paint covers everything
      return;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      if (CanFocus() && !Focused()) ::nyx::SetFocus(FHandle);
      // With the capture, moves and the release arrive even when the pointer is outside the
      // button, so a press always gets its end.
      SetCapture(FHandle);
      FTracking = true;
      SetPressed(true);
      m.Result = 0;
      return;
    case WM_MOUSEMOVE:
      if (FTracking) {
        const int32_t x = GetXLParam(m.LParam), y = GetYLParam(m.LParam);
        // Dragging off the button releases the look and dragging back presses it again, while
        // FTracking stays set. At 75 by 25 pixels, x = 74 is inside and x = 75 outside.
        SetPressed(x >= 0 && y >= 0 && x < FWidth && y < FHeight);
      }
      TWinControl::WndProc(m);
      return;
    case WM_LBUTTONUP:
      if (FTracking) {
        FTracking = false;
        const bool click = FPressed;  // before releasing: the capture change clears the press
        if (GetCapture() == FHandle) ReleaseCapture();
        SetPressed(false);
        // Click comes last, when tracking, capture and pressed look are all cleared, so a handler
        // that opens a dialog leaves no button held down. A release outside finds FPressed false
        // and does not click.
        if (click) Click();
      }
      m.Result = 0;
      return;
    case WM_KEYDOWN:
      // Space only presses; the click waits for the key to come up. Repeated key-down messages
      // change nothing, as SetPressed ignores an unchanged state.
      if (m.WParam == VK_SPACE) {
        SetPressed(true);
        m.Result = 0;
        return;
      }
      break;
    case WM_KEYUP:
      if (m.WParam == VK_SPACE && FPressed) {
        SetPressed(false);
        Click();
        m.Result = 0;
        return;
      }
      break;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      // Focus moves the default frame between buttons: repaint the siblings too.
      if (FParent) FParent->Invalidate();
      Invalidate();
      // Losing the focus drops a press begun with the space bar, so the later key-up finds
      // FPressed false and does not click.
      if (m.Msg == WM_KILLFOCUS) SetPressed(false);
      break;
    case WM_CANCELMODE:
    case WM_CAPTURECHANGED:
      // The capture was lost or cancelled, so the press ends without a click.
      FTracking = false;
      SetPressed(false);
      break;
    case CM_DIALOGCHAR:
      // A check box on its letter takes the focus and toggles.
      m.Result = 0;
      if (GetHotkey(FText) == static_cast<char32_t>(m.WParam) && CanFocus()) {
        if (!Focused()) ::nyx::SetFocus(Handle());
        Click();
        m.Result = 1;
      }
      return;
    default:
      break;
  }
  TWinControl::WndProc(m);
}

// ---- TButton --------------------------------------------------------------------------------

const TClassInfo& TButton::StaticClass() {
  static const TClassInfo info =
      DefineClass<TButton, TButtonControl>("TButton", [](TClassBuilder<TButton>& b) {
        b.Boolean("Default", &TButton::Default, &TButton::SetDefault, false)
            .Boolean("Cancel", &TButton::Cancel, &TButton::SetCancel, false)
            .IntegerIdent("ModalResult", ModalResultIdents(), &TButton::ModalResult, &TButton::SetModalResult,
                          0);
      });
  return info;
}

TButton::TButton(TComponent* AOwner) : TButtonControl(AOwner) {
  FWidth = 75;
  FHeight = 25;
}

void TButton::CreateParams(TCreateParams& p) {
  TButtonControl::CreateParams(p);
  p.Style |= FDefault ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON;
}

void TButton::SetDefault(bool v) {
  FDefault = v;
  Invalidate();
}

void TButton::Click() {
  // Set before the inherited Click, so code run from there can still change the form's modal
  // result.
  if (FModalResult != mrNone)
    if (TCustomForm* form = GetParentForm()) form->SetModalResult(FModalResult);
  TButtonControl::Click();
}

bool TButton::WantsKey(uint16_t key, TShiftState) const {
  return key == VK_RETURN;  // a focused button presses itself on Enter
}

void TButton::WndProc(TMessage& m) {
  if (m.Msg == CM_DIALOGKEY) {
    // Enter counts only for the default button and Escape only for the cancel button; any other
    // dialog key is left with Result 0.
    const bool enter = m.WParam == VK_RETURN && FDefault;
    const bool esc = m.WParam == VK_ESCAPE && FCancel;
    m.Result = 0;
    if ((enter || esc) && CanFocus()) {
      Click();
      m.Result = 1;
    }
    return;
  }
  // Unlike the space bar, Enter clicks at once on key-down and shows no pressed look.
  if (m.Msg == WM_KEYDOWN && m.WParam == VK_RETURN) {
    Click();
    m.Result = 0;
    return;
  }
  // Handled here instead of in TButtonControl because a push button clicks on its letter without
  // taking the focus.
  if (m.Msg == CM_DIALOGCHAR) {
    m.Result = 0;
    if (GetHotkey(FText) == static_cast<char32_t>(m.WParam) && CanFocus()) {
      Click();
      m.Result = 1;
    }
    return;
  }
  TButtonControl::WndProc(m);
}

// The frame marks the button that Enter would press. With a default OK button, focus on Cancel
// moves the frame to Cancel, while focus on an edit or a check box leaves it on OK, since neither
// is a TButton. A focused button on another form does not count.
bool TButton::ShowsDefaultFrame() const {
  if (Focused()) return true;
  if (!FDefault) return false;
  TWinControl* focused = FindControl(GetFocus());
  return !(focused && dynamic_cast<TButton*>(focused) && focused->GetParentForm() == GetParentForm());
}

void TButton::PaintButton(HDC dc) {
  RECT r = ClientRect();
  const bool focused = Focused();
  if (ShowsDefaultFrame()) {
    FrameRect(dc, &r, GetSysColorBrush(COLOR_WINDOWFRAME));
    InflateRect(&r, -1, -1);
  }
  RECT face = r;
  uint32_t state = DFCS_BUTTONPUSH | DFCS_ADJUSTRECT;
  if (FPressed) state |= DFCS_PUSHED;
  if (!Enabled()) state |= DFCS_INACTIVE;
  if (FPressed) {
    // Pressed: a flat shadow frame instead of the raised edges.
    FrameRect(dc, &face, GetSysColorBrush(COLOR_BTNSHADOW));
    RECT in = face;
    InflateRect(&in, -1, -1);
    FillRect(dc, &in, GetSysColorBrush(COLOR_BTNFACE));
  } else {
    DrawFrameControl(dc, &face, DFC_BUTTON, state);
  }
  // The caption sits one pixel above centre, and a press shifts it one pixel right and down.
  RECT text = ClientRect();
  if (FPressed) OffsetRect(&text, 1, 1);
  OffsetRect(&text, 0, -1);
  DrawLabelText(dc, FFont.get(), FText, text, DT_CENTER | DT_VCENTER | DT_SINGLELINE, Enabled());
  if (focused) {
    RECT f = ClientRect();
    InflateRect(&f, -4, -4);
    // The dotted focus rectangle takes its colours from the dc, where DrawLabelText has left its
    // own text colour.
    SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
    SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
    DrawFocusRect(dc, &f);
  }
}

// ---- TCustomCheckBox ------------------------------------------------------------------------

const TClassInfo& TCustomCheckBox::StaticClass() {
  static const TClassInfo info =
      DefineClass<TCustomCheckBox, TButtonControl>("TCustomCheckBox", [](TClassBuilder<TCustomCheckBox>& b) {
        // State is the property that gets stored, as it can also hold cbGrayed; Checked is kept
        // out of the stored form so that the same value is not written twice.
        b.Enum("State", kCheckBoxStateInfo, &TCustomCheckBox::State, &TCustomCheckBox::SetState, cbUnchecked)
            .Boolean("Checked", &TCustomCheckBox::Checked, &TCustomCheckBox::SetChecked)
            .StoredIf([](const TCustomCheckBox&) { return false; })
            .Boolean("AllowGrayed", &TCustomCheckBox::AllowGrayed, &TCustomCheckBox::SetAllowGrayed, false)
            .Enum("Alignment", kAlignmentInfo, &TCustomCheckBox::Alignment, &TCustomCheckBox::SetAlignment,
                  taRightJustify);
      });
  return info;
}

TCustomCheckBox::TCustomCheckBox(TComponent* AOwner) : TButtonControl(AOwner) {
  FWidth = 97;
  FHeight = 17;
}

void TCustomCheckBox::CreateParams(TCreateParams& p) {
  TButtonControl::CreateParams(p);
  p.Style |= FAllowGrayed ? BS_AUTO3STATE : BS_AUTOCHECKBOX;
}

// Announces through TButtonControl::Click and not the virtual Click, which would toggle the state
// just set. Setting the present value again, or loading a form, announces nothing.
void TCustomCheckBox::SetState(TCheckBoxState v) {
  if (v == FState) return;
  FState = v;
  Invalidate();
  // A state set by code is announced like a click, as form code expects.
  if (!FToggling && !ComponentState().Contains(csLoading)) TButtonControl::Click();
}

void TCustomCheckBox::SetAlignment(TAlignment v) {
  FAlignment = v;
  Invalidate();
}

// Writes FState directly instead of going through SetState, so Click announces the change once.
// With AllowGrayed the order is unchecked, checked, grayed, unchecked; without it a box set to
// grayed by code still goes to unchecked.
void TCustomCheckBox::Toggle() {
  switch (FState) {
    case cbUnchecked:
      FState = cbChecked;
      break;
    case cbChecked:
      FState = FAllowGrayed ? cbGrayed : cbUnchecked;
      break;
    case cbGrayed:
      FState = cbUnchecked;
      break;
  }
  Invalidate();
}

void TCustomCheckBox::Click() {
  // Toggles first, so handlers run by the inherited Click see the new state.
  Toggle();
  TButtonControl::Click();
}

void TCustomCheckBox::PaintButton(HDC dc) {
  RECT r = ClientRect();
  FillRect(dc, &r, ColorBrush(FColor));
  constexpr int32_t kBox = 13;
  const int32_t top = (r.Bottom - kBox) / 2;
  // The alignment names the side of the text: taRightJustify puts the box at the left edge and the
  // text after it.
  const bool left = FAlignment == taRightJustify;
  RECT box = left ? RECT{0, top, kBox, top + kBox} : RECT{r.Right - kBox, top, r.Right, top + kBox};
  uint32_t state = FState == cbGrayed ? (DFCS_BUTTON3STATE | DFCS_CHECKED)
                                      : (DFCS_BUTTONCHECK | (FState == cbChecked ? DFCS_CHECKED : 0));
  if (FPressed) state |= DFCS_PUSHED;
  if (!Enabled()) state |= DFCS_INACTIVE;
  DrawFrameControl(dc, &box, DFC_BUTTON, state);
  // The text's extent centred vertically, 5 pixels right of the box and one pixel up.
  const SIZE s = MeasureText(FFont.get(), FText, DT_SINGLELINE, 0);
  // In a box 17 high with text 13 high, the mark starts at y = 2 and the text at y = 1.
  const int32_t ty = (r.Bottom - s.cy) / 2 - 1;
  RECT text = left ? RECT{kBox + 5, ty, r.Right, ty + s.cy} : RECT{0, ty, r.Right - kBox - 5, ty + s.cy};
  DrawLabelText(dc, FFont.get(), FText, text, DT_SINGLELINE, Enabled());
  if (Focused() && !FText.empty()) {
    // Hugs the text and not the whole control, and is cut off at the right edge. Text 40 wide
    // starting at x = 18 gives a rectangle from 17 to 59.
    RECT f{text.Left - 1, ty - 1, std::min(text.Left + s.cx + 1, r.Right), ty + s.cy + 2};
    SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
    SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
    DrawFocusRect(dc, &f);
  }
}

const TClassInfo& TCheckBox::StaticClass() {
  static const TClassInfo info = DefineClass<TCheckBox, TCustomCheckBox>("TCheckBox");
  return info;
}

}  // namespace nyx
