// TBitBtn: kinds with their captions and glyphs, glyph layout, and painting through
// CN_DRAWITEM.
#include "platform/ui/Buttons.h"

#include <algorithm>

#include "platform/gdi/GdiClassic.h"
#include "platform/gdi/GdiText.h"

namespace nyx {

// Implements a push button that paints its own face, glyph and caption. SetKind takes caption,
// modal result and default or cancel role from a table, and the same table gives the colour of a
// line-drawn glyph used when no bitmap is set. PaintButton describes the button in a
// DRAWITEMSTRUCT and sends it to the control itself as CN_DRAWITEM; WndProc passes it on to
// DrawItem, which does the drawing. Changes to glyph, kind, layout, spacing or margin invalidate
// the button, so that painting reads the new values.
const TEnumInfo kBitBtnKindInfo{"TBitBtnKind",
                                {"bkCustom", "bkOK", "bkCancel", "bkHelp", "bkYes", "bkNo", "bkClose",
                                 "bkAbort", "bkRetry", "bkIgnore", "bkAll"}};
const TEnumInfo kButtonLayoutInfo{"TButtonLayout",
                                  {"blGlyphLeft", "blGlyphRight", "blGlyphTop", "blGlyphBottom"}};

namespace {
// The rows follow the order of the names in kBitBtnKindInfo, so a new kind has to go into both at
// the same place.
struct KindInfo {
  const char* Caption;
  TModalResult Result;
  COLORREF Color;
};
// Indexed by TBitBtnKind.
constexpr KindInfo kKinds[] = {{"", mrNone, 0},
                               {"OK", mrOk, RGB(0, 128, 0)},
                               {"Cancel", mrCancel, RGB(192, 0, 0)},
                               {"&Help", mrNone, RGB(0, 0, 160)},
                               {"&Yes", mrYes, RGB(0, 128, 0)},
                               {"&No", mrNo, RGB(192, 0, 0)},
                               {"&Close", mrNone, RGB(128, 128, 0)},
                               {"Abort", mrAbort, RGB(192, 0, 0)},
                               {"&Retry", mrRetry, RGB(0, 0, 160)},
                               {"&Ignore", mrIgnore, RGB(0, 128, 128)},
                               {"&All", mrAll, RGB(0, 128, 0)}};
constexpr int32_t kGlyphSize = 16;
}  // namespace

const TClassInfo& TBitBtn::StaticClass() {
  static const TClassInfo info = DefineClass<TBitBtn, TButton>("TBitBtn", [](TClassBuilder<TBitBtn>& b) {
    b.Object<TBitmap>("Glyph", [](const TBitBtn& x) { return x.Glyph(); })
        .Enum("Kind", kBitBtnKindInfo, &TBitBtn::Kind, &TBitBtn::SetKind, bkCustom)
        .Enum("Layout", kButtonLayoutInfo, &TBitBtn::Layout, &TBitBtn::SetLayout, blGlyphLeft)
        .Integer("Spacing", &TBitBtn::Spacing, &TBitBtn::SetSpacing, 4)
        .Integer("Margin", &TBitBtn::Margin, &TBitBtn::SetMargin, -1);
  });
  return info;
}

TBitBtn::TBitBtn(TComponent* AOwner) : TButton(AOwner), FGlyph(std::make_unique<TBitmap>()) {
  // A change made directly to the bitmap also repaints the button. The handler captures this, so
  // it must not outlive the button.
  FGlyph->OnChange = [this](TObject*) { Invalidate(); };
}

TBitBtn::~TBitBtn() {
  // FGlyph is destroyed only after this body, so the handler is removed first; otherwise a change
  // notice during that teardown would reach a button already partly destroyed.
  FGlyph->OnChange = nullptr;
}

void TBitBtn::CreateParams(TCreateParams& p) {
  TButton::CreateParams(p);
  // The low four bits hold the button type, which is one value and not a set of flags. They are
  // cleared before BS_OWNERDRAW goes in, and the other style bits from TButton stay.
  p.Style = (p.Style & ~0xFu) | BS_OWNERDRAW;
}

void TBitBtn::SetGlyph(const TBitmap* v) {
  FGlyph->Assign(v);
  Invalidate();
}

// bkCustom changes nothing but the kind, so caption, modal result and roles set earlier remain.
void TBitBtn::SetKind(TBitBtnKind v) {
  FKind = v;
  const KindInfo& k = kKinds[static_cast<size_t>(v)];
  if (v != bkCustom) {
    // While a form is loading, a caption already read is kept and the standard one only fills an
    // empty caption. Outside loading, the kind's caption replaces whatever is there.
    if (!ComponentState().Contains(csLoading) || FText.empty()) SetCaption(k.Caption);
    SetModalResult(k.Result);
    // The roles are only switched on here; choosing another kind later does not clear them.
    if (v == bkOK || v == bkYes) SetDefault(true);
    if (v == bkCancel || v == bkNo) SetCancel(true);
  }
  Invalidate();
}

void TBitBtn::SetLayout(TButtonLayout v) {
  FLayout = v;
  Invalidate();
}
void TBitBtn::SetSpacing(int32_t v) {
  FSpacing = v;
  Invalidate();
}
void TBitBtn::SetMargin(int32_t v) {
  FMargin = v;
  Invalidate();
}

void TBitBtn::WndProc(TMessage& m) {
  if (m.Msg == CN_DRAWITEM) {
    // A null LParam draws nothing, yet the message still counts as handled.
    if (const auto* dis = reinterpret_cast<const DRAWITEMSTRUCT*>(m.LParam)) DrawItem(*dis);
    m.Result = 1;
    return;
  }
  // Return clicks the focused button directly, and the key does not go on to TButton.
  if (m.Msg == WM_KEYDOWN && m.WParam == VK_RETURN) {
    Click();
    m.Result = 0;
    return;
  }
  TButton::WndProc(m);
}

void TBitBtn::PaintButton(HDC dc) {
  // An owner-drawn button hands its paint to its owner's draw-item handling, reflected here.
  DRAWITEMSTRUCT dis;
  dis.CtlType = ODT_BUTTON;
  dis.itemAction = ODA_DRAWENTIRE;
  if (FPressed) dis.itemState |= ODS_SELECTED;
  if (!Enabled()) dis.itemState |= ODS_DISABLED;
  if (Focused()) dis.itemState |= ODS_FOCUS;
  // Focus takes precedence, so the default state is reported only for a button without it.
  if (ShowsDefaultFrame() && !Focused()) dis.itemState |= ODS_DEFAULT;
  dis.hwndItem = FHandle;
  dis.hDC = dc;
  dis.rcItem = ClientRect();
  // The structure lives on this stack frame, so a handler may use the pointer only during the
  // call.
  Perform(CN_DRAWITEM, 0, reinterpret_cast<LPARAM>(&dis));
}

// Only the top left corner of r is used; the strokes have fixed offsets within a 16 by 16 cell.
void TBitBtn::DrawKindGlyph(HDC dc, const RECT& r) const {
  const KindInfo& k = kKinds[static_cast<size_t>(FKind)];
  HPEN pen = CreatePen(0, 2, Enabled() ? k.Color : GetSysColor(COLOR_GRAYTEXT));
  const HPEN old = SelectObject(dc, pen);
  const int32_t x = r.Left, y = r.Top;
  switch (FKind) {
    case bkOK:
    case bkYes:
    case bkAll:
      MoveToEx(dc, x + 3, y + 8, nullptr);
      LineTo(dc, x + 6, y + 12);
      LineTo(dc, x + 13, y + 3);
      break;
    case bkCancel:
    case bkNo:
    case bkAbort:
      MoveToEx(dc, x + 3, y + 3, nullptr);
      LineTo(dc, x + 13, y + 13);
      MoveToEx(dc, x + 13, y + 3, nullptr);
      LineTo(dc, x + 3, y + 13);
      break;
    // Help, Close, Retry and Ignore share a plain outlined box and differ only by colour.
    default: {
      RECT box{x + 3, y + 2, x + 13, y + 14};
      HBRUSH brush = CreateSolidBrush(Enabled() ? k.Color : GetSysColor(COLOR_GRAYTEXT));
      FrameRect(dc, &box, brush);
      DeleteObject(brush);
      break;
    }
  }
  // The pen must leave the DC before it is deleted, as GDI does not delete a selected pen
  // properly.
  SelectObject(dc, old);
  DeleteObject(pen);
}

// Only the DC is taken from d. Pressed, focused and enabled are read from the control itself, so
// the item state bits do not affect this drawing.
void TBitBtn::DrawItem(const DRAWITEMSTRUCT& d) {
  HDC dc = d.hDC;
  if (!dc) return;
  const RECT client = ClientRect();
  RECT r = client;
  const bool pressed = FPressed;
  const bool focused = Focused();
  const bool disabled = !Enabled();
  if (ShowsDefaultFrame()) {
    // The default frame takes the outermost pixel, so the face is drawn one pixel smaller. System
    // colour brushes belong to the system and are not deleted here.
    FrameRect(dc, &r, GetSysColorBrush(COLOR_WINDOWFRAME));
    InflateRect(&r, -1, -1);
  }
  if (pressed) {
    FrameRect(dc, &r, GetSysColorBrush(COLOR_BTNSHADOW));
    RECT in = r;
    InflateRect(&in, -1, -1);
    FillRect(dc, &in, GetSysColorBrush(COLOR_BTNFACE));
  } else {
    RECT face = r;
    DrawFrameControl(dc, &face, DFC_BUTTON,
                     DFCS_BUTTONPUSH | DFCS_ADJUSTRECT | (disabled ? DFCS_INACTIVE : 0));
  }
  // Glyph and caption laid out together, centred unless a margin is given.
  const bool hasBitmap = !FGlyph->Empty();
  const bool hasGlyph = hasBitmap || FKind != bkCustom;
  const SIZE g = hasBitmap  ? SIZE{FGlyph->Width(), FGlyph->Height()}
                 : hasGlyph ? SIZE{kGlyphSize, kGlyphSize}
                            : SIZE{0, 0};
  const HFONT oldFont = SelectObject(dc, FFont->Handle());
  RECT tr{0, 0, 0, 0};
  // DT_CALCRECT writes the text size into tr without drawing. An empty caption leaves it at zero,
  // which also removes the gap below.
  if (!FText.empty()) DrawText(dc, FText, &tr, DT_CALCRECT | DT_SINGLELINE);
  const SIZE t{tr.Right, tr.Bottom};
  const bool horizontal = FLayout == blGlyphLeft || FLayout == blGlyphRight;
  const int32_t gap = hasGlyph && t.cx ? FSpacing : 0;
  const int32_t total = horizontal ? g.cx + gap + t.cx : g.cy + gap + t.cy;
  const RECT c = client;
  const int32_t cw = c.Right - c.Left, ch = c.Bottom - c.Top;
  // With a width of 75, a 16 pixel glyph, spacing 4 and text 30 wide, total is 50 and start is 12.
  // Glyph left puts the glyph at 12 and the text at 32; glyph right puts the text at 12 and the
  // glyph at 46.
  int32_t start = FMargin >= 0 ? FMargin : ((horizontal ? cw : ch) - total) / 2;
  // For right and bottom layouts the margin counts from the far edge, where the glyph sits. With
  // the same sizes and a margin of 4, start is 21 and the glyph runs from 55 to 71.
  if (FLayout == blGlyphRight || FLayout == blGlyphBottom)
    start = FMargin >= 0 ? (horizontal ? cw : ch) - FMargin - total : start;
  POINT gp, tp;
  if (horizontal) {
    const bool glyphFirst = FLayout == blGlyphLeft;
    gp = {glyphFirst ? start : start + t.cx + gap, (ch - g.cy) / 2};
    tp = {glyphFirst ? start + g.cx + gap : start, (ch - t.cy) / 2};
  } else {
    const bool glyphFirst = FLayout == blGlyphTop;
    gp = {(cw - g.cx) / 2, glyphFirst ? start : start + t.cy + gap};
    tp = {(cw - t.cx) / 2, glyphFirst ? start + g.cy + gap : start};
  }
  const int32_t shift = pressed ? 1 : 0;
  if (hasBitmap) {
    TCanvas canvas;
    canvas.SetHandle(dc);
    canvas.Draw(c.Left + gp.X + shift, c.Top + gp.Y + shift, FGlyph.get());
    // The canvas only borrows the DC, so it is detached before the canvas is destroyed at the end
    // of the block.
    canvas.SetHandle(HDC());
  } else if (hasGlyph) {
    DrawKindGlyph(dc, {c.Left + gp.X + shift, c.Top + gp.Y + shift, c.Left + gp.X + shift + kGlyphSize,
                       c.Top + gp.Y + shift + kGlyphSize});
  }
  if (!FText.empty()) {
    RECT text{c.Left + tp.X + shift, c.Top + tp.Y + shift, c.Left + tp.X + shift + t.cx,
              c.Top + tp.Y + shift + t.cy};
    // Transparent mode lets the painted face show between the letters.
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(disabled ? COLOR_GRAYTEXT : COLOR_BTNTEXT));
    DrawText(dc, FText, &text, DT_SINGLELINE);
  }
  SelectObject(dc, oldFont);
  if (focused) {
    RECT f = client;
    // Measured from the client rectangle, so the focus mark stays in place when the button is
    // pressed or gains the default frame.
    InflateRect(&f, -4, -4);
    SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
    SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
    DrawFocusRect(dc, &f);
  }
}

}  // namespace nyx
