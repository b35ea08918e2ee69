// Colours, the drawing objects (font, pen, brush) and TCanvas.

#include <algorithm>

#include "base/NyxArith.h"
#include "platform/ui/Graphics.h"

namespace nyx {

// Resolves symbolic colours to RGB and wraps GDI drawing in a canvas with its own pen, brush and
// font. Those three build their GDI handles on first use and pass each property change on through
// OnChange, where the canvas selects them into its DC again. Drawing calls first make sure there
// is a DC, asking the virtual CreateHandle for one if needed, and those that paint directly are
// bracketed by Changing and Changed. The canvas remembers what the DC held before and puts it back
// when it lets go.
COLORREF ColorToRGB(TColor color) {
  // Neither value names a real colour, so both come out as black.
  if (color == clNone || color == clDefault) return 0;
  // The top byte marks a system colour and the low byte is its index, looked up at the time of the
  // call.
  if ((static_cast<uint32_t>(color) & 0xFF000000u) == static_cast<uint32_t>(clSystemColor))
    return GetSysColor(static_cast<int>(color & 0xFF));
  // Drops the top byte: 0x020000FF becomes 0x000000FF, plain red.
  return static_cast<COLORREF>(color) & 0x00FFFFFFu;
}

// One table serves both lookup directions and the Color properties of font, pen and brush. It is
// built on the first call and shared afterwards.
const TIdentMap& ColorIdents() {
  static const TIdentMap map = {
      {clBlack, "clBlack"},
      {clMaroon, "clMaroon"},
      {clGreen, "clGreen"},
      {clOlive, "clOlive"},
      {clNavy, "clNavy"},
      {clPurple, "clPurple"},
      {clTeal, "clTeal"},
      {clGray, "clGray"},
      {clSilver, "clSilver"},
      {clRed, "clRed"},
      {clLime, "clLime"},
      {clYellow, "clYellow"},
      {clBlue, "clBlue"},
      {clFuchsia, "clFuchsia"},
      {clAqua, "clAqua"},
      {clWhite, "clWhite"},
      {clNone, "clNone"},
      {clDefault, "clDefault"},
      {clScrollBar, "clScrollBar"},
      {clBackground, "clBackground"},
      {clActiveCaption, "clActiveCaption"},
      {clInactiveCaption, "clInactiveCaption"},
      {clMenu, "clMenu"},
      {clWindow, "clWindow"},
      {clWindowFrame, "clWindowFrame"},
      {clMenuText, "clMenuText"},
      {clWindowText, "clWindowText"},
      {clCaptionText, "clCaptionText"},
      {clActiveBorder, "clActiveBorder"},
      {clInactiveBorder, "clInactiveBorder"},
      {clAppWorkSpace, "clAppWorkSpace"},
      {clHighlight, "clHighlight"},
      {clHighlightText, "clHighlightText"},
      {clBtnFace, "clBtnFace"},
      {clBtnShadow, "clBtnShadow"},
      {clGrayText, "clGrayText"},
      {clBtnText, "clBtnText"},
      {clInactiveCaptionText, "clInactiveCaptionText"},
      {clBtnHighlight, "clBtnHighlight"},
      {cl3DDkShadow, "cl3DDkShadow"},
      {cl3DLight, "cl3DLight"},
      {clInfoText, "clInfoText"},
      {clInfoBk, "clInfoBk"},
      {clGradientActiveCaption, "clGradientActiveCaption"},
      {clGradientInactiveCaption, "clGradientInactiveCaption"},
  };
  return map;
}

// Searches in table order; without a match it returns false and leaves ident untouched, so the
// caller must check the result.
bool ColorToIdent(TColor color, std::string& ident) {
  for (const TIdentMapEntry& e : ColorIdents())
    if (e.Value == color) {
      ident = e.Name;
      return true;
    }
  return false;
}

// The reverse lookup by name; color keeps its old value when the result is false.
bool IdentToColor(std::string_view ident, TColor& color) {
  for (const TIdentMapEntry& e : ColorIdents())
    if (SameText(e.Name, ident)) {
      color = e.Value;
      return true;
    }
  return false;
}

// RGBQUAD starts with blue, so entry 1, {0x00, 0x00, 0x80}, is dark red and entry 4 is dark blue.
// Stored indices refer to these positions, so the order must not change.
const std::vector<RGBQUAD>& SystemPalette16() {
  // The classic display's colours: the eight dark ones with light grey, then dark grey and
  // the eight bright ones.
  static const std::vector<RGBQUAD> palette = {
      {0x00, 0x00, 0x00, 0}, {0x00, 0x00, 0x80, 0}, {0x00, 0x80, 0x00, 0}, {0x00, 0x80, 0x80, 0},
      {0x80, 0x00, 0x00, 0}, {0x80, 0x00, 0x80, 0}, {0x80, 0x80, 0x00, 0}, {0xC0, 0xC0, 0xC0, 0},
      {0x80, 0x80, 0x80, 0}, {0x00, 0x00, 0xFF, 0}, {0x00, 0xFF, 0x00, 0}, {0x00, 0xFF, 0xFF, 0},
      {0xFF, 0x00, 0x00, 0}, {0xFF, 0x00, 0xFF, 0}, {0xFF, 0xFF, 0x00, 0}, {0xFF, 0xFF, 0xFF, 0},
  };
  return palette;
}

const TEnumInfo kFontStyleInfo{"TFontStyle", {"fsBold", "fsItalic", "fsUnderline", "fsStrikeOut"}};
const TEnumInfo kPenStyleInfo{
    "TPenStyle", {"psSolid", "psDash", "psDot", "psDashDot", "psDashDotDot", "psClear", "psInsideFrame"}};
const TEnumInfo kBrushStyleInfo{"TBrushStyle", {"bsSolid", "bsClear"}};

// ---- drawing objects

const TClassInfo& TGraphicsObject::StaticClass() {
  static const TClassInfo info = DefineClass<TGraphicsObject, TPersistent>("TGraphicsObject");
  return info;
}

// There is a single OnChange slot; the canvas fills it for the pen, brush and font it owns.
void TGraphicsObject::Changed() {
  if (OnChange) OnChange(this);
}

const TClassInfo& TFont::StaticClass() {
  // Size is listed here and Height is not, because Height is computed from Size.
  static const TClassInfo info = DefineClass<TFont, TGraphicsObject>("TFont", [](TClassBuilder<TFont>& c) {
    c.IntegerIdent("Color", ColorIdents(), &TFont::Color, &TFont::SetColor, clWindowText);
    c.String("Name", &TFont::Name, &TFont::SetName, std::string("Tahoma"));
    c.Integer("Size", &TFont::Size, &TFont::SetSize, 8);
    c.Set("Style", kFontStyleInfo, &TFont::Style, &TFont::SetStyle, TFontStyles{});
  });
  return info;
}

TFont::TFont() = default;
TFont::~TFont() {
  FreeHandle();
}

// Clearing the field as well as deleting is what makes the next Handle() build a new font.
void TFont::FreeHandle() {
  if (FHandle) DeleteObject(FHandle);
  FHandle = HFONT();
}

// The fields are copied directly and the handle renewed once at the end, rather than going through
// four setters. Sources of another class are left to TPersistent.
void TFont::Assign(const TPersistent* Source) {
  if (const auto* f = dynamic_cast<const TFont*>(Source)) {
    FName = f->FName;
    FSize = f->FSize;
    FStyle = f->FStyle;
    FColor = f->FColor;
    Renew(FHandle);
    return;
  }
  TPersistent::Assign(Source);
}

// Name, size and style are part of the HFONT, so these setters hand the handle to ChangeField
// together with the value.
void TFont::SetName(const std::string& v) {
  ChangeField(FName, v, FHandle);
}
void TFont::SetSize(int32_t v) {
  ChangeField(FSize, v, FHandle);
}
void TFont::SetStyle(TFontStyles v) {
  ChangeField(FStyle, v, FHandle);
}
void TFont::SetColor(TColor v) {
  if (FColor == v) return;
  FColor = v;
  Changed();  // the colour is the DC's text colour, not part of the handle
}

// Converts points to pixels at a fixed 96 per inch: 8 points give 8 * 96 / 72 = 10.67, rounded to
// -11. In a LOGFONT a negative height means character height without internal leading.
int32_t TFont::Height() const {
  return -MulDiv(FSize, 96, 72);
}
// The height is stored as whole points: -11 becomes 8.25 and so size 8, which reads back as -11.
void TFont::SetHeight(int32_t v) {
  SetSize(-MulDiv(v, 72, 96));
}

// Builds the font on first use and keeps it. If creation fails the field stays null and the next
// call tries again.
HFONT TFont::Handle() {
  if (!FHandle) {
    LOGFONTW lf = MakeLogFont(FName, Height(), FStyle.Contains(fsBold) ? FW_BOLD : FW_NORMAL,
                              FStyle.Contains(fsItalic), FStyle.Contains(fsUnderline));
    lf.lfStrikeOut = FStyle.Contains(fsStrikeOut) ? 1 : 0;
    FHandle = CreateFontIndirectW(&lf);
  }
  return FHandle;
}

const TClassInfo& TPen::StaticClass() {
  static const TClassInfo info = DefineClass<TPen, TGraphicsObject>("TPen", [](TClassBuilder<TPen>& c) {
    c.IntegerIdent("Color", ColorIdents(), &TPen::Color, &TPen::SetColor, clBlack);
    c.Enum("Style", kPenStyleInfo, &TPen::Style, &TPen::SetStyle, psSolid);
    c.Integer("Width", &TPen::Width, &TPen::SetWidth, 1);
  });
  return info;
}

TPen::~TPen() {
  FreeHandle();
}
// As with the font, a null field is the signal for Handle() to create the pen again.
void TPen::FreeHandle() {
  if (FHandle) DeleteObject(FHandle);
  FHandle = HPEN();
}
// One renewal covers the three copied fields.
void TPen::Assign(const TPersistent* Source) {
  if (const auto* p = dynamic_cast<const TPen*>(Source)) {
    FColor = p->FColor;
    FWidth = p->FWidth;
    FStyle = p->FStyle;
    Renew(FHandle);
    return;
  }
  TPersistent::Assign(Source);
}
// Unlike a font's colour, a pen's colour is part of its GDI handle, so it goes through
// ChangeField.
void TPen::SetColor(TColor v) {
  ChangeField(FColor, v, FHandle);
}
void TPen::SetWidth(int32_t v) {
  // Negative widths become 0, which GDI draws as a line one pixel wide.
  ChangeField(FWidth, v < 0 ? 0 : v, FHandle);
}
void TPen::SetStyle(TPenStyle v) {
  ChangeField(FStyle, v, FHandle);
}
HPEN TPen::Handle() {
  // The style value goes to GDI as it is, so TPenStyle must keep the numbering of the PS_
  // constants. A system colour is resolved here and stays fixed until the pen is rebuilt.
  if (!FHandle) FHandle = CreatePen(static_cast<int>(FStyle), FWidth, ColorToRGB(FColor));
  return FHandle;
}

const TClassInfo& TBrush::StaticClass() {
  static const TClassInfo info = DefineClass<TBrush, TGraphicsObject>("TBrush", [](TClassBuilder<TBrush>& c) {
    c.IntegerIdent("Color", ColorIdents(), &TBrush::Color, &TBrush::SetColor, clWhite);
    c.Enum("Style", kBrushStyleInfo, &TBrush::Style, &TBrush::SetStyle, bsSolid);
  });
  return info;
}

TBrush::~TBrush() {
  FreeHandle();
}
void TBrush::FreeHandle() {
  if (FHandle) DeleteObject(FHandle);
  FHandle = HBRUSH();
}
// Style and colour both shape the handle, so it is renewed after they are copied.
void TBrush::Assign(const TPersistent* Source) {
  if (const auto* b = dynamic_cast<const TBrush*>(Source)) {
    FStyle = b->FStyle;
    FColor = b->FColor;
    Renew(FHandle);
    return;
  }
  TPersistent::Assign(Source);
}
void TBrush::SetColor(TColor v) {
  ChangeField(FColor, v, FHandle);
}
void TBrush::SetStyle(TBrushStyle v) {
  ChangeField(FStyle, v, FHandle);
}
// A clear brush is the stock null brush, with which shapes such as Rectangle and Ellipse leave
// their inside unpainted.
HBRUSH TBrush::Handle() {
  if (!FHandle)
    FHandle = FStyle == bsClear ? GdiCast<HBRUSH>(GetStockObject(NULL_BRUSH))
                                : CreateSolidBrush(ColorToRGB(FColor));
  return FHandle;
}

// ---- canvas

const TClassInfo& TCanvas::StaticClass() {
  static const TClassInfo info = DefineClass<TCanvas, TPersistent>("TCanvas");
  return info;
}

TCanvas::TCanvas()
    : FPen(std::make_unique<TPen>()), FBrush(std::make_unique<TBrush>()), FFont(std::make_unique<TFont>()) {
  // Shared by pen, brush and font. Without a DC there is nothing to do, since SetHandle selects
  // the three when one arrives.
  auto reselect = [this](TObject*) {
    if (FHandle) SelectObjects();
  };
  FPen->OnChange = reselect;
  FBrush->OnChange = reselect;
  FFont->OnChange = reselect;
}

// Restores the DC's former objects while the canvas's own pen, brush and font still exist; members
// are destroyed after this body.
TCanvas::~TCanvas() {
  DeselectHandles();
}

// Moves the canvas to another DC, restoring the old one first; null merely detaches. Passing the
// current handle does nothing, so a caller wanting the objects selected again must detach first,
// as TBitmap::Rebuild does. The DC itself is not deleted here.
void TCanvas::SetHandle(HDC dc) {
  if (FHandle == dc) return;
  DeselectHandles();
  FHandle = dc;
  if (FHandle) SelectObjects();
}

// The saved objects are cleared along with the handle, so that the next DC's originals can be
// recorded in their place.
void TCanvas::DeselectHandles() {
  if (!FHandle) return;
  if (FOldPen) SelectObject(FHandle, FOldPen);
  if (FOldBrush) SelectObject(FHandle, FOldBrush);
  if (FOldFont) SelectObject(FHandle, FOldFont);
  FOldPen = HPEN();
  FOldBrush = HBRUSH();
  FOldFont = HFONT();
  FHandle = HDC();
}

// Runs on attaching a DC and again after each change of pen, brush or font. On the later runs
// SelectObject returns the canvas's own earlier objects, which must not replace the saved ones.
void TCanvas::SelectObjects() {
  const HPEN pen = SelectObject(FHandle, FPen->Handle());
  const HBRUSH brush = SelectObject(FHandle, FBrush->Handle());
  // A font that could not be created is skipped, leaving the DC's current font in use.
  const HFONT font = FFont->Handle() ? SelectObject(FHandle, FFont->Handle()) : HFONT();
  // The first selection keeps what the DC held before, to put it back when the canvas lets go.
  if (!FOldPen) FOldPen = pen;
  if (!FOldBrush) FOldBrush = brush;
  if (!FOldFont) FOldFont = font;
}

// CreateHandle is the hook for derived canvases: the bitmap canvas attaches its memory DC there.
// If the hook leaves no handle, drawing is refused with an exception.
void TCanvas::RequireHandle() {
  if (!FHandle) CreateHandle();
  if (!FHandle) throw EInvalidGraphicOperation("Canvas does not allow drawing");
}

// Asking for the handle can create it, so this may allocate a DC or throw.
HDC TCanvas::Handle() {
  RequireHandle();
  return FHandle;
}

void TCanvas::Changing() {
  if (OnChanging) OnChanging(this);
}

void TCanvas::Changed() {
  if (OnChange) OnChange(this);
}

void TCanvas::FillRect(const RECT& r) {
  RequireHandle();
  Changing();
  // With a clear brush no pixels are written, though both notifications still go out. The
  // qualified name is needed because the member hides the GDI function.
  if (FBrush->Style() != bsClear) ::nyx::FillRect(FHandle, &r, FBrush->Handle());
  Changed();
}

// The border is drawn with the brush; the pen plays no part.
void TCanvas::FrameRect(const RECT& r) {
  RequireHandle();
  Changing();
  ::nyx::FrameRect(FHandle, &r, FBrush->Handle());
  Changed();
}

// The outline comes from the pen and the inside from the brush, both already selected by
// SelectObjects.
void TCanvas::Rectangle(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  RequireHandle();
  Changing();
  ::nyx::Rectangle(FHandle, x1, y1, x2, y2);
  Changed();
}

void TCanvas::Ellipse(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  RequireHandle();
  Changing();
  ::nyx::Ellipse(FHandle, x1, y1, x2, y2);
  Changed();
}

// Moves the DC's current position, from which LineTo starts. No pixels change, so there is no
// notification.
void TCanvas::MoveTo(int32_t x, int32_t y) {
  RequireHandle();
  MoveToEx(FHandle, x, y, nullptr);
}

// GDI leaves out the end point and makes it the new current position, so successive calls join up.
void TCanvas::LineTo(int32_t x, int32_t y) {
  RequireHandle();
  Changing();
  ::nyx::LineTo(FHandle, x, y);
  Changed();
}

void TCanvas::TextOut(int32_t x, int32_t y, const std::string& text) {
  RequireHandle();
  Changing();
  // The font handle carries no colour, so it is set on the DC for each text call.
  SetTextColor(FHandle, ColorToRGB(FFont->Color()));
  // A clear brush lets the picture show between the letters; otherwise the text cells are filled
  // with the brush colour.
  if (FBrush->Style() == bsClear) {
    SetBkMode(FHandle, TRANSPARENT);
  } else {
    SetBkMode(FHandle, OPAQUE);
    SetBkColor(FHandle, ColorToRGB(FBrush->Color()));
  }
  ::nyx::TextOut(FHandle, x, y, text);
  Changed();
}

void TCanvas::TextRect(const RECT& r, int32_t x, int32_t y, const std::string& text) {
  RequireHandle();
  Changing();
  // The whole rectangle is filled here, so the text that follows is drawn with a transparent
  // background.
  if (FBrush->Style() != bsClear) ::nyx::FillRect(FHandle, &r, FBrush->Handle());
  SetTextColor(FHandle, ColorToRGB(FFont->Color()));
  SetBkMode(FHandle, TRANSPARENT);
  // Saved just before clipping, so RestoreDC removes the clip while the text colour and background
  // mode set above remain.
  const int saved = SaveDC(FHandle);
  IntersectClipRect(FHandle, r.Left, r.Top, r.Right, r.Bottom);
  ::nyx::TextOut(FHandle, x, y, text);
  RestoreDC(FHandle, saved);
  Changed();
}

// Measures with the font selected in the DC, which is why a handle is needed although nothing is
// drawn.
SIZE TCanvas::TextExtent(const std::string& text) {
  RequireHandle();
  SIZE size;
  GetTextExtentPoint32(FHandle, text, &size);
  return size;
}

// A null or empty graphic is skipped before a DC is requested. The right and bottom edges are
// exclusive: a graphic 16 wide at x = 10 covers 10 to 26.
void TCanvas::Draw(int32_t x, int32_t y, TGraphic* graphic) {
  if (!graphic || graphic->Empty()) return;
  RequireHandle();
  const RECT r{x, y, x + graphic->Width(), y + graphic->Height()};
  graphic->Draw(*this, r);
}

// The graphic does its own scaling to the rectangle; TBitmap, for one, stretches its pixels.
void TCanvas::StretchDraw(const RECT& r, TGraphic* graphic) {
  if (!graphic || graphic->Empty()) return;
  RequireHandle();
  graphic->Draw(*this, r);
}

// Stretches when the two rectangles differ in size, combining pixels by FCopyMode. Asking for the
// source's handle may create its DC.
void TCanvas::CopyRect(const RECT& dest, TCanvas& source, const RECT& sourceRect) {
  RequireHandle();
  HDC src = source.Handle();
  Changing();
  StretchBlt(FHandle, dest.Left, dest.Top, dest.Right - dest.Left, dest.Bottom - dest.Top, src,
             sourceRect.Left, sourceRect.Top, sourceRect.Right - sourceRect.Left,
             sourceRect.Bottom - sourceRect.Top, FCopyMode);
  Changed();
}

// GDI reports a point it cannot read, such as one outside the clipping region, as CLR_INVALID;
// callers get clNone instead.
TColor TCanvas::Pixel(int32_t x, int32_t y) {
  RequireHandle();
  const COLORREF c = GetPixel(FHandle, x, y);
  return c == CLR_INVALID ? clNone : static_cast<TColor>(c);
}

// Symbolic colours are resolved first, so clNone writes black.
void TCanvas::SetPixel(int32_t x, int32_t y, TColor color) {
  RequireHandle();
  Changing();
  ::nyx::SetPixel(FHandle, x, y, ColorToRGB(color));
  Changed();
}

// The smallest rectangle around the DC's visible clipping area, in logical coordinates.
RECT TCanvas::ClipRect() {
  RequireHandle();
  RECT r;
  GetClipBox(FHandle, &r);
  return r;
}

}  // namespace nyx
