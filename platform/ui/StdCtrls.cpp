// Labels, group boxes, push buttons, check boxes, edits, memos and list boxes: their property
// tables, input handling and classic painting.
#include "platform/ui/StdCtrls.h"

#include <algorithm>

#include "platform/gdi/GdiClassic.h"
#include "platform/gdi/GdiText.h"

namespace nyx {

const TEnumInfo kAlignmentInfo{"TAlignment", {"taLeftJustify", "taRightJustify", "taCenter"}};
const TEnumInfo kCheckBoxStateInfo{"TCheckBoxState", {"cbUnchecked", "cbChecked", "cbGrayed"}};
const TEnumInfo kListBoxStyleInfo{"TListBoxStyle", {"lbStandard", "lbOwnerDrawFixed", "lbOwnerDrawVariable"}};

std::string& ClipboardText() {
  static std::string text;
  return text;
}

namespace {

std::u32string ToChars(std::string_view s) {
  std::u32string out;
  for (size_t i = 0; i < s.size();) {
    const auto c = static_cast<unsigned char>(s[i]);
    uint32_t cp = c;
    size_t n = 1;
    if (c >= 0xF0 && i + 3 < s.size() + 0) {
      cp = c & 0x07;
      n = 4;
    } else if (c >= 0xE0) {
      cp = c & 0x0F;
      n = 3;
    } else if (c >= 0xC0) {
      cp = c & 0x1F;
      n = 2;
    }
    if (i + n > s.size()) n = 1, cp = 0xFFFD;
    for (size_t k = 1; k < n; ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    out += static_cast<char32_t>(cp);
    i += n;
  }
  return out;
}

std::string ToUtf8(std::u32string_view s) {
  std::string out;
  for (char32_t c : s) {
    const auto cp = static_cast<uint32_t>(c);
    if (cp < 0x80) {
      out += static_cast<char>(cp);
    } else if (cp < 0x800) {
      out += static_cast<char>(0xC0 | (cp >> 6));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
      out += static_cast<char>(0xE0 | (cp >> 12));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (cp >> 18));
      out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    }
  }
  return out;
}

// Text through the control's font, in its colour (grey and embossed when disabled).
void DrawLabelText(HDC dc, TFont* font, const std::string& text, RECT r, uint32_t flags, bool enabled) {
  const HFONT old = SelectObject(dc, font->Handle());
  SetBkMode(dc, TRANSPARENT);
  if (enabled) {
    SetTextColor(dc, ColorToRGB(font->Color()));
    DrawText(dc, text, &r, flags);
  } else {
    RECT o = r;
    OffsetRect(&o, 1, 1);
    SetTextColor(dc, GetSysColor(COLOR_BTNHIGHLIGHT));
    DrawText(dc, text, &o, flags);
    SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
    DrawText(dc, text, &r, flags);
  }
  SelectObject(dc, old);
}

SIZE MeasureText(TFont* font, const std::string& text, uint32_t flags, int32_t width) {
  HDC dc = CreateCompatibleDC(HDC());
  const HFONT old = SelectObject(dc, font->Handle());
  RECT r{0, 0, width, 0};
  DrawText(dc, text.empty() ? std::string(" ") : text, &r, flags | DT_CALCRECT);
  SelectObject(dc, old);
  DeleteDC(dc);
  return {text.empty() ? 0 : r.Right, r.Bottom};
}

}  // namespace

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

uint32_t TCustomLabel::TextFlags() const {
  uint32_t f = FWordWrap ? DT_WORDBREAK : 0;
  if (!FShowAccelChar) f |= DT_NOPREFIX;
  if (FAlignment == taCenter) f |= DT_CENTER;
  if (FAlignment == taRightJustify) f |= DT_RIGHT;
  return f;
}

void TCustomLabel::AdjustBounds() {
  if (!FAutoSize || ComponentState().Contains(csLoading)) return;
  const SIZE s =
      MeasureText(FFont.get(), FText, TextFlags() & ~(DT_CENTER | DT_RIGHT), FWordWrap ? FWidth : 0);
  int32_t left = FLeft;
  const int32_t w = FWordWrap ? FWidth : s.cx;
  if (FAlignment == taRightJustify) left = FLeft + FWidth - w;
  SetBounds(left, FTop, w, s.cy);
}

void TCustomLabel::Loaded() {
  TGraphicControl::Loaded();
  AdjustBounds();
}

void TCustomLabel::TextChanged() {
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
  p.Style |= WS_CLIPCHILDREN;
}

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
  RECT frame{0, s.cy / 2, r.Right, r.Bottom};
  DrawEdge(dc, &frame, EDGE_ETCHED, BF_RECT);
  if (!FText.empty()) {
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
      SetCapture(FHandle);
      FTracking = true;
      SetPressed(true);
      m.Result = 0;
      return;
    case WM_MOUSEMOVE:
      if (FTracking) {
        const int32_t x = GetXLParam(m.LParam), y = GetYLParam(m.LParam);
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
        if (click) Click();
      }
      m.Result = 0;
      return;
    case WM_KEYDOWN:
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
      if (m.Msg == WM_KILLFOCUS) SetPressed(false);
      break;
    case WM_CANCELMODE:
    case WM_CAPTURECHANGED:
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
  if (FModalResult != mrNone)
    if (TCustomForm* form = GetParentForm()) form->SetModalResult(FModalResult);
  TButtonControl::Click();
}

bool TButton::WantsKey(uint16_t key, TShiftState) const {
  return key == VK_RETURN;  // a focused button presses itself on Enter
}

void TButton::WndProc(TMessage& m) {
  if (m.Msg == CM_DIALOGKEY) {
    const bool enter = m.WParam == VK_RETURN && FDefault;
    const bool esc = m.WParam == VK_ESCAPE && FCancel;
    m.Result = 0;
    if ((enter || esc) && CanFocus()) {
      Click();
      m.Result = 1;
    }
    return;
  }
  if (m.Msg == WM_KEYDOWN && m.WParam == VK_RETURN) {
    Click();
    m.Result = 0;
    return;
  }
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
  RECT text = ClientRect();
  if (FPressed) OffsetRect(&text, 1, 1);
  OffsetRect(&text, 0, -1);
  DrawLabelText(dc, FFont.get(), FText, text, DT_CENTER | DT_VCENTER | DT_SINGLELINE, Enabled());
  if (focused) {
    RECT f = ClientRect();
    InflateRect(&f, -4, -4);
    SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
    SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
    DrawFocusRect(dc, &f);
  }
}

// ---- TCustomCheckBox ------------------------------------------------------------------------

const TClassInfo& TCustomCheckBox::StaticClass() {
  static const TClassInfo info =
      DefineClass<TCustomCheckBox, TButtonControl>("TCustomCheckBox", [](TClassBuilder<TCustomCheckBox>& b) {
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
  Toggle();
  TButtonControl::Click();
}

void TCustomCheckBox::PaintButton(HDC dc) {
  RECT r = ClientRect();
  FillRect(dc, &r, ColorBrush(FColor));
  constexpr int32_t kBox = 13;
  const int32_t top = (r.Bottom - kBox) / 2;
  const bool left = FAlignment == taRightJustify;
  RECT box = left ? RECT{0, top, kBox, top + kBox} : RECT{r.Right - kBox, top, r.Right, top + kBox};
  uint32_t state = FState == cbGrayed ? (DFCS_BUTTON3STATE | DFCS_CHECKED)
                                      : (DFCS_BUTTONCHECK | (FState == cbChecked ? DFCS_CHECKED : 0));
  if (FPressed) state |= DFCS_PUSHED;
  if (!Enabled()) state |= DFCS_INACTIVE;
  DrawFrameControl(dc, &box, DFC_BUTTON, state);
  // The text's extent centred vertically, 5 pixels right of the box and one pixel up.
  const SIZE s = MeasureText(FFont.get(), FText, DT_SINGLELINE, 0);
  const int32_t ty = (r.Bottom - s.cy) / 2 - 1;
  RECT text = left ? RECT{kBox + 5, ty, r.Right, ty + s.cy} : RECT{0, ty, r.Right - kBox - 5, ty + s.cy};
  DrawLabelText(dc, FFont.get(), FText, text, DT_SINGLELINE, Enabled());
  if (Focused() && !FText.empty()) {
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

// ---- TCustomEdit ----------------------------------------------------------------------------

const TClassInfo& TCustomEdit::StaticClass() {
  static const TClassInfo info =
      DefineClass<TCustomEdit, TWinControl>("TCustomEdit", [](TClassBuilder<TCustomEdit>& b) {
        b.String(
             "Text", [](const TCustomEdit& e) { return e.Text(); }, &TCustomEdit::SetText, std::string())
            .StoredIf([](const TCustomEdit& e) { return !e.Is<TCustomMemo>(); })
            .Integer("MaxLength", &TCustomEdit::MaxLength, &TCustomEdit::SetMaxLength, 0)
            .Boolean("ReadOnly", &TCustomEdit::ReadOnly, &TCustomEdit::SetReadOnly, false)
            .Event(
                "OnChange", [](const TCustomEdit& e) { return e.OnChange; },
                [](TCustomEdit& e, TNotifyEvent v) { e.OnChange = std::move(v); });
      });
  return info;
}

TCustomEdit::TCustomEdit(TComponent* AOwner) : TWinControl(AOwner) {
  FWidth = 121;
  FHeight = 21;
  FTabStop = true;
  FColor = clWindow;
  FCursor = crIBeam;
}

void TCustomEdit::CreateParams(TCreateParams& p) {
  TWinControl::CreateParams(p);
  p.WinClassName = "EDIT";
  p.Style |= ES_AUTOHSCROLL;
  p.ExStyle |= WS_EX_CLIENTEDGE;
}

void TCustomEdit::SetText(const std::string& v) {
  if (v == FText) return;
  FChars = ToChars(v);
  FText = ToUtf8(FChars);
  FCaret = FAnchor = std::min(FCaret, FChars.size());
  if (FHandle) SetWindowText(FHandle, FText);
  Invalidate();
  Change();
}

int32_t TCustomEdit::SelStart() const {
  return static_cast<int32_t>(std::min(FCaret, FAnchor));
}
int32_t TCustomEdit::SelLength() const {
  return static_cast<int32_t>(std::max(FCaret, FAnchor) - std::min(FCaret, FAnchor));
}
void TCustomEdit::SetSelStart(int32_t v) {
  FCaret = FAnchor = std::min(static_cast<size_t>(std::max(v, 0)), FChars.size());
  Invalidate();
}
void TCustomEdit::SetSelLength(int32_t v) {
  FAnchor = std::min(FCaret, FAnchor);
  FCaret = std::min(FAnchor + static_cast<size_t>(std::max(v, 0)), FChars.size());
  Invalidate();
}
std::string TCustomEdit::SelText() const {
  return ToUtf8(
      std::u32string_view(FChars).substr(static_cast<size_t>(SelStart()), static_cast<size_t>(SelLength())));
}
void TCustomEdit::SetSelText(const std::string& v) {
  Replace(static_cast<size_t>(SelStart()), static_cast<size_t>(SelStart() + SelLength()), ToChars(v));
}
void TCustomEdit::SelectAll() {
  FAnchor = 0;
  FCaret = FChars.size();
  Invalidate();
}
void TCustomEdit::CopyToClipboard() const {
  if (SelLength() > 0) ClipboardText() = SelText();
}
void TCustomEdit::CutToClipboard() {
  if (FReadOnly) return;
  CopyToClipboard();
  ClearSelection();
}
void TCustomEdit::PasteFromClipboard() {
  if (!FReadOnly) SetSelText(ClipboardText());
}

void TCustomEdit::Replace(size_t from, size_t to, const std::u32string& with) {
  std::u32string insert = with;
  if (!Is<TCustomMemo>()) std::erase_if(insert, [](char32_t c) { return c == U'\r' || c == U'\n'; });
  if (FMaxLength > 0) {
    const size_t room = static_cast<size_t>(FMaxLength) -
                        std::min(static_cast<size_t>(FMaxLength), FChars.size() - (to - from));
    if (insert.size() > room) insert.resize(room);
  }
  if (from == to && insert.empty()) return;
  FChars.replace(from, to - from, insert);
  FCaret = FAnchor = from + insert.size();
  FCaretMoved = true;
  FText = ToUtf8(FChars);
  if (FHandle) SetWindowText(FHandle, FText);
  Invalidate();
  Change();
}

void TCustomEdit::Change() {
  if (OnChange && !ComponentState().Contains(csLoading)) OnChange(this);
}

void TCustomEdit::MoveCaret(size_t to, bool extend) {
  FCaret = std::min(to, FChars.size());
  if (!extend) FAnchor = FCaret;
  FCaretMoved = true;
  Invalidate();
}

bool TCustomEdit::WantsKey(uint16_t key, TShiftState) const {
  return key == VK_LEFT || key == VK_RIGHT || key == VK_HOME || key == VK_END;
}

void TCustomEdit::KeyDown(uint16_t& Key, TShiftState Shift) {
  TWinControl::KeyDown(Key, Shift);
  const bool extend = Shift.Contains(ssShift);
  const bool ctrl = Shift.Contains(ssCtrl);
  auto wordLeft = [&](size_t p) {
    while (p > 0 && FChars[p - 1] == U' ') --p;
    while (p > 0 && FChars[p - 1] != U' ') --p;
    return p;
  };
  auto wordRight = [&](size_t p) {
    while (p < FChars.size() && FChars[p] != U' ') ++p;
    while (p < FChars.size() && FChars[p] == U' ') ++p;
    return p;
  };
  switch (Key) {
    case VK_LEFT:
      if (!extend && FCaret != FAnchor)
        MoveCaret(std::min(FCaret, FAnchor), false);
      else
        MoveCaret(ctrl ? wordLeft(FCaret) : (FCaret ? FCaret - 1 : 0), extend);
      break;
    case VK_RIGHT:
      if (!extend && FCaret != FAnchor)
        MoveCaret(std::max(FCaret, FAnchor), false);
      else
        MoveCaret(ctrl ? wordRight(FCaret) : FCaret + 1, extend);
      break;
    case VK_HOME:
      MoveCaret(0, extend);
      break;
    case VK_END:
      MoveCaret(FChars.size(), extend);
      break;
    case VK_BACK:
      if (FReadOnly) break;
      if (FCaret != FAnchor)
        ClearSelection();
      else if (FCaret > 0)
        Replace(FCaret - 1, FCaret, U"");
      break;
    case VK_DELETE:
      if (FReadOnly) break;
      if (ctrl || FCaret != FAnchor) {
        if (Shift.Contains(ssShift))
          CutToClipboard();
        else
          ClearSelection();
      } else if (FCaret < FChars.size()) {
        Replace(FCaret, FCaret + 1, U"");
      }
      break;
    case VK_INSERT:
      if (ctrl) CopyToClipboard();
      if (extend) PasteFromClipboard();
      break;
    default:
      if (ctrl) {
        if (Key == 'A') SelectAll();
        if (Key == 'C') CopyToClipboard();
        if (Key == 'X') CutToClipboard();
        if (Key == 'V') PasteFromClipboard();
      }
      return;
  }
  Key = 0;
}

void TCustomEdit::KeyPress(char32_t& Key) {
  TWinControl::KeyPress(Key);
  if (Key < 0x20 || Key == 0x7F || FReadOnly) {
    if (Key != U'\r' && Key != U'\t') Key = 0;
    if (FReadOnly) Key = 0;
    if (!Key) return;
  }
  if (GetKeyState(VK_CONTROL) < 0 && GetKeyState(VK_MENU) >= 0 && Key < 0x80) {
    Key = 0;  // Ctrl+letter is a command, handled on the key press itself
    return;
  }
  const std::u32string one(1, Key == U'\r' ? U'\n' : Key);
  Replace(static_cast<size_t>(SelStart()), static_cast<size_t>(SelStart() + SelLength()), one);
  Key = 0;
}

int32_t TCustomEdit::TextWidthOf(HDC dc, const std::u32string& s) const {
  if (s.empty()) return 0;
  SIZE sz;
  GetTextExtentPoint32(dc, ToUtf8(s), &sz);
  return sz.cx;
}

int32_t TCustomEdit::LineHeight() const {
  return MeasureText(FFont.get(), "Wg", DT_SINGLELINE, 0).cy;
}

size_t TCustomEdit::PosFromPoint(POINT p) {
  HDC dc = CreateCompatibleDC(HDC());
  const HFONT old = SelectObject(dc, FFont->Handle());
  const int32_t x = p.X - FLeftMargin + FScrollX;
  size_t best = 0;
  int32_t bestDist = INT32_MAX;
  for (size_t i = 0; i <= FChars.size(); ++i) {
    const int32_t w = TextWidthOf(dc, FChars.substr(0, i));
    const int32_t d = std::abs(w - x);
    if (d < bestDist) {
      bestDist = d;
      best = i;
    }
    if (w > x) break;
  }
  SelectObject(dc, old);
  DeleteDC(dc);
  return best;
}

void TCustomEdit::WndProc(TMessage& m) {
  switch (m.Msg) {
    case EM_GETMARGINS:
      m.Result = static_cast<LRESULT>(
          MakeWParam(static_cast<uint32_t>(FLeftMargin), static_cast<uint32_t>(FRightMargin)));
      return;
    case EM_SETMARGINS:
      if (m.WParam & EC_LEFTMARGIN) FLeftMargin = LoWord(static_cast<uintptr_t>(m.LParam));
      if (m.WParam & EC_RIGHTMARGIN) FRightMargin = HiWord(static_cast<uintptr_t>(m.LParam));
      Invalidate();
      m.Result = 0;
      return;
    case EM_GETSEL:
      m.Result = static_cast<LRESULT>(
          MakeWParam(static_cast<uint32_t>(SelStart()), static_cast<uint32_t>(SelStart() + SelLength())));
      return;
    case EM_SETSEL: {
      const auto from = static_cast<intptr_t>(m.WParam), to = static_cast<intptr_t>(m.LParam);
      FAnchor = from < 0 ? FCaret : std::min(static_cast<size_t>(from), FChars.size());
      FCaret = to < 0 ? FChars.size() : std::min(static_cast<size_t>(to), FChars.size());
      Invalidate();
      m.Result = 0;
      return;
    }
    case WM_SETFOCUS:
      // Arriving by keyboard or code, a single-line edit selects its text, as in a dialog.
      if (!FMouseSelecting && !Is<TCustomMemo>()) SelectAll();
      Invalidate();
      break;
    case WM_KILLFOCUS:
      Invalidate();
      break;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      FMouseSelecting = true;
      if (CanFocus() && !Focused()) ::nyx::SetFocus(FHandle);
      FMouseSelecting = false;
      if (m.Msg == WM_LBUTTONDBLCLK) {
        SelectAll();
      } else {
        MoveCaret(PosFromPoint({GetXLParam(m.LParam), GetYLParam(m.LParam)}), GetKeyState(VK_SHIFT) < 0);
        FMouseSelecting = true;
        SetCapture(FHandle);
      }
      m.Result = 0;
      return;
    case WM_MOUSEMOVE:
      if (FMouseSelecting) MoveCaret(PosFromPoint({GetXLParam(m.LParam), GetYLParam(m.LParam)}), true);
      break;
    case WM_LBUTTONUP:
      if (FMouseSelecting) {
        FMouseSelecting = false;
        if (GetCapture() == FHandle) ReleaseCapture();
      }
      break;
    default:
      break;
  }
  TWinControl::WndProc(m);
}

void TCustomEdit::PaintHandler(HDC dc, bool intoGivenDC) {
  EraseBackground(dc);
  if (intoGivenDC) return;  // the text and caret appear only in the on-screen paint
  PaintText(dc);
}

void TCustomEdit::PaintText(HDC dc) {
  const RECT r = ClientRect();
  const HFONT old = SelectObject(dc, FFont->Handle());
  const int32_t lh = LineHeight();
  const int32_t y = std::max(0, (r.Bottom - lh) / 2 - 0);
  // Keep the caret inside the visible width.
  const int32_t caretX = TextWidthOf(dc, FChars.substr(0, FCaret));
  const int32_t visible = std::max(1, r.Right - FLeftMargin - FRightMargin);
  if (caretX - FScrollX > visible) FScrollX = caretX - visible;
  if (caretX < FScrollX) FScrollX = caretX;
  const int32_t x0 = FLeftMargin - FScrollX;
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, ColorToRGB(Enabled() ? FFont->Color() : clGrayText));
  TextOut(dc, x0, y, FText);
  const size_t s0 = static_cast<size_t>(SelStart()), s1 = s0 + static_cast<size_t>(SelLength());
  if (s1 > s0 && Focused()) {
    const int32_t a = x0 + TextWidthOf(dc, FChars.substr(0, s0));
    const int32_t b = x0 + TextWidthOf(dc, FChars.substr(0, s1));
    RECT sel{a, y, b, y + lh};
    FillRect(dc, &sel, GetSysColorBrush(COLOR_HIGHLIGHT));
    SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
    TextOut(dc, a, y, ToUtf8(FChars.substr(s0, s1 - s0)));
  }
  if (Focused()) {
    RECT caret{x0 + caretX, y, x0 + caretX + 1, y + lh};
    FillRect(dc, &caret, GetSysColorBrush(COLOR_WINDOWTEXT));
  }
  SelectObject(dc, old);
}

const TClassInfo& TEdit::StaticClass() {
  static const TClassInfo info = DefineClass<TEdit, TCustomEdit>("TEdit");
  return info;
}

// ---- TCustomMemo ----------------------------------------------------------------------------

const TClassInfo& TCustomMemo::StaticClass() {
  static const TClassInfo info =
      DefineClass<TCustomMemo, TCustomEdit>("TCustomMemo", [](TClassBuilder<TCustomMemo>& b) {
        b.Strings(
             "Lines", [](const TCustomMemo& m) { return m.Lines()->ToVector(); },
             [](TCustomMemo& m, const std::vector<std::string>& v) { m.Lines()->SetStrings(v); })
            .Boolean("WantReturns", &TCustomMemo::WantReturns, &TCustomMemo::SetWantReturns, true)
            .Boolean("WantTabs", &TCustomMemo::WantTabs, &TCustomMemo::SetWantTabs, false);
      });
  return info;
}

TCustomMemo::TCustomMemo(TComponent* AOwner) : TCustomEdit(AOwner), FLines(std::make_unique<TStringList>()) {
  FWidth = 185;
  FHeight = 89;
  FLines->OnChange = [this](TObject*) {
    if (FSyncing) return;
    std::string text;
    for (int32_t i = 0; i < FLines->Count(); ++i) {
      if (i) text += '\n';
      text += FLines->Get(i);
    }
    FSyncing = true;
    TCustomEdit::SetText(text);
    FSyncing = false;
    UpdateScrollBar();
  };
}

TCustomMemo::~TCustomMemo() {
  FLines->OnChange = nullptr;
}

void TCustomMemo::CreateParams(TCreateParams& p) {
  TCustomEdit::CreateParams(p);
  p.Style = (p.Style & ~ES_AUTOHSCROLL) | ES_MULTILINE;
}

void TCustomMemo::WndProc(TMessage& m) {
  if (m.Msg == WM_VSCROLL || m.Msg == WM_MOUSEWHEEL) {
    const int32_t lines = static_cast<int32_t>(LineSpans().size());
    const int32_t page = std::max(1, ClientHeight() / std::max(1, LineHeight()));
    int32_t top = FTopLine;
    if (m.Msg == WM_MOUSEWHEEL) {
      top -= GetWheelDelta(m.WParam) / WHEEL_DELTA * 3;
    } else {
      switch (LoWord(m.WParam)) {
        case SB_LINEUP:
          --top;
          break;
        case SB_LINEDOWN:
          ++top;
          break;
        case SB_PAGEUP:
          top -= page;
          break;
        case SB_PAGEDOWN:
          top += page;
          break;
        case SB_THUMBTRACK:
        case SB_THUMBPOSITION: {
          SCROLLINFO si{};
          si.fMask = SIF_TRACKPOS;
          GetScrollInfo(FHandle, SB_VERT, &si);
          top = si.nTrackPos;
          break;
        }
        case SB_TOP:
          top = 0;
          break;
        case SB_BOTTOM:
          top = lines;
          break;
        default:
          break;
      }
    }
    FTopLine = std::clamp(top, 0, std::max(0, lines - page));
    if (FHandle) SetScrollPos(FHandle, SB_VERT, FTopLine, true);
    Invalidate();
    m.Result = 0;
    return;
  }
  TCustomEdit::WndProc(m);
}

void TCustomMemo::CreateWnd() {
  TCustomEdit::CreateWnd();
  UpdateScrollBar();
}

void TCustomMemo::Change() {
  if (!FSyncing) {
    FSyncing = true;
    std::vector<std::string> lines;
    for (auto [a, b] : LineSpans()) lines.push_back(ToUtf8(std::u32string_view(FChars).substr(a, b - a)));
    if (FChars.empty()) lines.clear();
    FLines->SetStrings(lines);
    FSyncing = false;
  }
  UpdateScrollBar();
  TCustomEdit::Change();
}

std::vector<std::pair<size_t, size_t>> TCustomMemo::LineSpans() const {
  std::vector<std::pair<size_t, size_t>> spans;
  size_t start = 0;
  for (size_t i = 0; i <= FChars.size(); ++i)
    if (i == FChars.size() || FChars[i] == U'\n') {
      spans.emplace_back(start, i);
      start = i + 1;
    }
  return spans;
}

POINT TCustomMemo::CaretPos() const {
  const auto spans = LineSpans();
  for (size_t i = 0; i < spans.size(); ++i)
    if (FCaret <= spans[i].second)
      return {static_cast<int32_t>(FCaret - spans[i].first), static_cast<int32_t>(i)};
  return {0, 0};
}

void TCustomMemo::UpdateScrollBar() {
  if (!FHandle) return;
  const int32_t lines = static_cast<int32_t>(LineSpans().size());
  const int32_t page = std::max(1, ClientHeight() / std::max(1, LineHeight()));
  SCROLLINFO si{};
  si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
  si.nMax = lines > page ? lines - 1 : 0;
  si.nPage = lines > page ? static_cast<UINT>(page) : 0;
  si.nPos = FTopLine;
  SetScrollInfo(FHandle, SB_VERT, &si, true);
}

bool TCustomMemo::WantsKey(uint16_t key, TShiftState shift) const {
  if (key == VK_RETURN) return FWantReturns;
  if (key == VK_TAB) return FWantTabs;
  return key == VK_UP || key == VK_DOWN || TCustomEdit::WantsKey(key, shift);
}

void TCustomMemo::KeyDown(uint16_t& Key, TShiftState Shift) {
  if (Key == VK_UP || Key == VK_DOWN || ((Key == VK_HOME || Key == VK_END) && !Shift.Contains(ssCtrl))) {
    const auto spans = LineSpans();
    POINT c = CaretPos();
    if (Key == VK_HOME) {
      MoveCaret(spans[static_cast<size_t>(c.Y)].first, Shift.Contains(ssShift));
    } else if (Key == VK_END) {
      MoveCaret(spans[static_cast<size_t>(c.Y)].second, Shift.Contains(ssShift));
    } else {
      const int32_t line = c.Y + (Key == VK_UP ? -1 : 1);
      if (line >= 0 && line < static_cast<int32_t>(spans.size())) {
        const auto [a, b] = spans[static_cast<size_t>(line)];
        MoveCaret(a + std::min(static_cast<size_t>(c.X), b - a), Shift.Contains(ssShift));
      }
    }
    Key = 0;
    return;
  }
  TCustomEdit::KeyDown(Key, Shift);
}

size_t TCustomMemo::PosFromPoint(POINT p) {
  const auto spans = LineSpans();
  const int32_t lh = std::max(1, LineHeight());
  const size_t line =
      static_cast<size_t>(std::clamp(p.Y / lh + FTopLine, 0, static_cast<int32_t>(spans.size()) - 1));
  HDC dc = CreateCompatibleDC(HDC());
  const HFONT old = SelectObject(dc, FFont->Handle());
  const auto [a, b] = spans[line];
  size_t best = a;
  int32_t bestDist = INT32_MAX;
  for (size_t i = a; i <= b; ++i) {
    const int32_t d = std::abs(TextWidthOf(dc, FChars.substr(a, i - a)) - (p.X - FLeftMargin));
    if (d < bestDist) bestDist = d, best = i;
  }
  SelectObject(dc, old);
  DeleteDC(dc);
  return best;
}

void TCustomMemo::PaintText(HDC dc) {
  const auto spans = LineSpans();
  const HFONT old = SelectObject(dc, FFont->Handle());
  const int32_t lh = std::max(1, LineHeight());
  const POINT c = CaretPos();
  const int32_t page = std::max(1, ClientHeight() / lh);
  if (FCaretMoved) {
    if (c.Y < FTopLine) FTopLine = c.Y;
    if (c.Y >= FTopLine + page) FTopLine = c.Y - page + 1;
    FCaretMoved = false;
  }
  SetBkMode(dc, TRANSPARENT);
  const size_t s0 = static_cast<size_t>(SelStart()), s1 = s0 + static_cast<size_t>(SelLength());
  for (size_t i = static_cast<size_t>(FTopLine); i < spans.size(); ++i) {
    const int32_t y = (static_cast<int32_t>(i) - FTopLine) * lh;
    if (y > ClientHeight()) break;
    const auto [a, b] = spans[i];
    SetTextColor(dc, ColorToRGB(Enabled() ? FFont->Color() : clGrayText));
    TextOut(dc, FLeftMargin, y, ToUtf8(std::u32string_view(FChars).substr(a, b - a)));
    const size_t from = std::max(a, s0), to = std::min(b, s1);
    if (Focused() && from < to) {
      const int32_t x1 = FLeftMargin + TextWidthOf(dc, FChars.substr(a, from - a));
      const int32_t x2 = FLeftMargin + TextWidthOf(dc, FChars.substr(a, to - a));
      RECT sel{x1, y, x2, y + lh};
      FillRect(dc, &sel, GetSysColorBrush(COLOR_HIGHLIGHT));
      SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
      TextOut(dc, x1, y, ToUtf8(std::u32string_view(FChars).substr(from, to - from)));
    }
    if (Focused() && static_cast<int32_t>(i) == c.Y) {
      const int32_t x = FLeftMargin + TextWidthOf(dc, FChars.substr(a, static_cast<size_t>(c.X)));
      RECT caret{x, y, x + 1, y + lh};
      FillRect(dc, &caret, GetSysColorBrush(COLOR_WINDOWTEXT));
    }
  }
  SelectObject(dc, old);
  // Only a change of the first line moves the bar: setting it repaints the frame.
  if (GetScrollPos(FHandle, SB_VERT) != FTopLine) SetScrollPos(FHandle, SB_VERT, FTopLine, true);
}

const TClassInfo& TMemo::StaticClass() {
  static const TClassInfo info = DefineClass<TMemo, TCustomMemo>("TMemo");
  return info;
}

// ---- TCustomListBox -------------------------------------------------------------------------

const TClassInfo& TCustomListBox::StaticClass() {
  static const TClassInfo info =
      DefineClass<TCustomListBox, TWinControl>("TCustomListBox", [](TClassBuilder<TCustomListBox>& b) {
        b.Strings(
             "Items", [](const TCustomListBox& l) { return l.Items()->ToVector(); },
             [](TCustomListBox& l, const std::vector<std::string>& v) { l.Items()->SetStrings(v); })
            .Integer("ItemIndex", &TCustomListBox::ItemIndex, &TCustomListBox::SetItemIndex, -1)
            .Integer("ItemHeight", &TCustomListBox::ItemHeight, &TCustomListBox::SetItemHeight, 13)
            .Enum("Style", kListBoxStyleInfo, &TCustomListBox::Style, &TCustomListBox::SetStyle, lbStandard)
            .Event(
                "OnDrawItem", [](const TCustomListBox& l) { return l.OnDrawItem; },
                [](TCustomListBox& l, TDrawItemEvent e) { l.OnDrawItem = std::move(e); });
      });
  return info;
}

TCustomListBox::TCustomListBox(TComponent* AOwner)
    : TWinControl(AOwner), FItems(std::make_unique<TStringList>()), FCanvas(std::make_unique<TCanvas>()) {
  FWidth = 121;
  FHeight = 97;
  FTabStop = true;
  FColor = clWindow;
  FItems->OnChange = [this](TObject*) { ItemsChanged(); };
}

TCustomListBox::~TCustomListBox() {
  FItems->OnChange = nullptr;
}

void TCustomListBox::CreateParams(TCreateParams& p) {
  TWinControl::CreateParams(p);
  p.WinClassName = "LISTBOX";
  p.Style |= WS_VSCROLL | LBS_NOTIFY | (FStyle != lbStandard ? LBS_OWNERDRAWFIXED : 0);
  p.ExStyle |= WS_EX_CLIENTEDGE;
}

void TCustomListBox::CreateWnd() {
  TWinControl::CreateWnd();
  UpdateScrollBar();
}

void TCustomListBox::ItemsChanged() {
  if (FItemIndex >= FItems->Count()) FItemIndex = FItems->Count() - 1;
  FTopIndex = std::clamp(FTopIndex, 0, std::max(0, FItems->Count() - VisibleItems()));
  UpdateScrollBar();
  Invalidate();
}

void TCustomListBox::SetItemIndex(int32_t v) {
  if (ComponentState().Contains(csLoading)) {
    FItemIndex = v;
    return;
  }
  v = std::clamp(v, -1, FItems->Count() - 1);
  if (v == FItemIndex) return;
  FItemIndex = v;
  MakeVisible(v);
  Invalidate();
}

void TCustomListBox::SetItemHeight(int32_t v) {
  if (v <= 0) return;
  FItemHeight = v;
  UpdateScrollBar();
  Invalidate();
}

void TCustomListBox::SetStyle(TListBoxStyle v) {
  FStyle = v;
  Invalidate();
}

int32_t TCustomListBox::VisibleItems() const {
  return std::max(1, ClientHeight() / std::max(1, FItemHeight));
}

void TCustomListBox::SetTopIndex(int32_t v) {
  v = std::clamp(v, 0, std::max(0, FItems->Count() - VisibleItems()));
  if (v == FTopIndex) return;
  FTopIndex = v;
  if (FHandle) SetScrollPos(FHandle, SB_VERT, v, true);
  Invalidate();
}

void TCustomListBox::MakeVisible(int32_t index) {
  if (index < 0) return;
  if (index < FTopIndex)
    SetTopIndex(index);
  else if (index >= FTopIndex + VisibleItems())
    SetTopIndex(index - VisibleItems() + 1);
}

void TCustomListBox::UpdateScrollBar() {
  if (!FHandle) return;
  const int32_t n = FItems->Count(), page = VisibleItems();
  SCROLLINFO si{};
  si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
  si.nMax = n > page ? n - 1 : 0;
  si.nPage = n > page ? static_cast<UINT>(page) : 0;
  si.nPos = FTopIndex;
  SetScrollInfo(FHandle, SB_VERT, &si, true);
}

int32_t TCustomListBox::ItemAtPos(POINT p, bool existing) const {
  const RECT r = ClientRect();
  if (p.X < 0 || p.X >= r.Right || p.Y < 0) return -1;
  const int32_t i = FTopIndex + p.Y / std::max(1, FItemHeight);
  if (i >= FItems->Count()) return existing ? -1 : FItems->Count();
  return i;
}

RECT TCustomListBox::ItemRect(int32_t index) const {
  const int32_t y = (index - FTopIndex) * FItemHeight;
  return {0, y, ClientWidth(), y + FItemHeight};
}

void TCustomListBox::SelectByUser(int32_t index) {
  index = std::clamp(index, FItems->Count() ? 0 : -1, FItems->Count() - 1);
  if (index == FItemIndex) return;
  SetItemIndex(index);
  Click();
}

bool TCustomListBox::WantsKey(uint16_t key, TShiftState) const {
  return key == VK_UP || key == VK_DOWN;
}

void TCustomListBox::KeyDown(uint16_t& Key, TShiftState Shift) {
  TWinControl::KeyDown(Key, Shift);
  const int32_t page = VisibleItems();
  switch (Key) {
    case VK_UP:
      SelectByUser(FItemIndex - 1);
      break;
    case VK_DOWN:
      SelectByUser(FItemIndex + 1);
      break;
    case VK_HOME:
      SelectByUser(0);
      break;
    case VK_END:
      SelectByUser(FItems->Count() - 1);
      break;
    case VK_PRIOR:
      SelectByUser(FItemIndex - page + 1);
      break;
    case VK_NEXT:
      SelectByUser(FItemIndex + page - 1);
      break;
    default:
      return;
  }
  Key = 0;
}

void TCustomListBox::DrawItem(int32_t Index, const RECT& Rect, TOwnerDrawState State) {
  if (FStyle != lbStandard && OnDrawItem) {
    OnDrawItem(this, Index, Rect, State);
    return;
  }
  HDC dc = FCanvas->Handle();
  const bool selected = State.Contains(odSelected);
  FillRect(dc, &Rect, selected ? GetSysColorBrush(COLOR_HIGHLIGHT) : ColorBrush(FColor));
  const HFONT old = SelectObject(dc, FFont->Handle());
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(
      dc, selected ? GetSysColor(COLOR_HIGHLIGHTTEXT) : ColorToRGB(Enabled() ? FFont->Color() : clGrayText));
  RECT t = Rect;
  t.Left += 2;
  DrawText(dc, FItems->Get(Index), &t, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
  SelectObject(dc, old);
  if (State.Contains(odFocused)) {
    SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
    SetBkColor(dc, GetSysColor(COLOR_WINDOW));
    DrawFocusRect(dc, &Rect);
  }
}

void TCustomListBox::PaintHandler(HDC dc, bool) {
  // Items are painted both on screen and into a given DC, as the list's native model does.
  EraseBackground(dc);
  FCanvas->Font()->Assign(FFont.get());
  FCanvas->Brush()->SetColor(FColor);
  FCanvas->SetHandle(dc);
  const int32_t bottom = ClientHeight();
  for (int32_t i = FTopIndex; i < FItems->Count() && ItemRect(i).Top < bottom; ++i) {
    TOwnerDrawState state;
    if (i == FItemIndex) state.Include(odSelected);
    if (i == FItemIndex && Focused()) state.Include(odFocused);
    if (!Enabled()) state.Include(odDisabled);
    DrawItem(i, ItemRect(i), state);
  }
  if (FItemIndex < 0 && Focused()) {
    // Nothing selected: the focus rectangle stands on the first row shown.
    RECT r = ItemRect(FTopIndex);
    SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
    SetBkColor(dc, GetSysColor(COLOR_WINDOW));
    DrawFocusRect(dc, &r);
  }
  FCanvas->SetHandle(HDC());
}

void TCustomListBox::WndProc(TMessage& m) {
  switch (m.Msg) {
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      Invalidate();
      break;
    case WM_SIZE:
      UpdateScrollBar();
      break;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
      if (CanFocus() && !Focused()) ::nyx::SetFocus(FHandle);
      const int32_t i = ItemAtPos({GetXLParam(m.LParam), GetYLParam(m.LParam)});
      if (i >= 0) SelectByUser(i);
      FMouseSelecting = true;
      SetCapture(FHandle);
      if (m.Msg == WM_LBUTTONDBLCLK && OnDblClick) OnDblClick(this);
      m.Result = 0;
      return;
    }
    case WM_MOUSEMOVE:
      if (FMouseSelecting) {
        const int32_t y = GetYLParam(m.LParam);
        const int32_t i = FTopIndex + (y < 0 ? -1 : y / std::max(1, FItemHeight));
        if (FItems->Count()) SelectByUser(std::clamp(i, 0, FItems->Count() - 1));
      }
      break;
    case WM_LBUTTONUP:
      if (FMouseSelecting) {
        FMouseSelecting = false;
        if (GetCapture() == FHandle) ReleaseCapture();
      }
      m.Result = 0;
      return;
    case WM_VSCROLL: {
      const int32_t page = VisibleItems();
      switch (LoWord(m.WParam)) {
        case SB_LINEUP:
          SetTopIndex(FTopIndex - 1);
          break;
        case SB_LINEDOWN:
          SetTopIndex(FTopIndex + 1);
          break;
        case SB_PAGEUP:
          SetTopIndex(FTopIndex - page);
          break;
        case SB_PAGEDOWN:
          SetTopIndex(FTopIndex + page);
          break;
        case SB_THUMBTRACK:
        case SB_THUMBPOSITION: {
          SCROLLINFO si{};
          si.fMask = SIF_TRACKPOS;
          GetScrollInfo(FHandle, SB_VERT, &si);
          SetTopIndex(si.nTrackPos);
          break;
        }
        default:
          break;
      }
      m.Result = 0;
      return;
    }
    case WM_MOUSEWHEEL:
      SetTopIndex(FTopIndex - GetWheelDelta(m.WParam) / WHEEL_DELTA * 3);
      m.Result = 0;
      return;
    default:
      break;
  }
  TWinControl::WndProc(m);
}

const TClassInfo& TListBox::StaticClass() {
  static const TClassInfo info = DefineClass<TListBox, TCustomListBox>("TListBox");
  return info;
}

}  // namespace nyx
