// Panels, bevels, shapes, images, paint boxes and timers.
#include "platform/ui/ExtCtrls.h"

#include <algorithm>

#include "platform/gdi/GdiClassic.h"
#include "platform/gdi/GdiText.h"

namespace nyx {

// Draws the simple visual controls from their fields and runs a timer that has no visible part.
// Setters store a value and ask for a repaint, and Paint later works everything out from the
// current fields; the panel also realigns its children when its border changes. TShape and TImage
// own pen, brush or picture objects whose OnChange leads back to the control, so edits made
// directly to those objects show too. TTimer sends each change through UpdateTimer, which stops
// the running timer and starts it again only if all conditions hold.
const TEnumInfo kPanelBevelInfo{"TPanelBevel", {"bvNone", "bvLowered", "bvRaised", "bvSpace"}};
const TEnumInfo kBevelShapeInfo{
    "TBevelShape",
    {"bsBox", "bsFrame", "bsTopLine", "bsBottomLine", "bsLeftLine", "bsRightLine", "bsSpacer"}};
const TEnumInfo kBevelStyleInfo{"TBevelStyle", {"bsLowered", "bsRaised"}};
const TEnumInfo kShapeTypeInfo{
    "TShapeType", {"stRectangle", "stSquare", "stRoundRect", "stRoundSquare", "stEllipse", "stCircle"}};

// ---- TCustomPanel ---------------------------------------------------------------------------

const TClassInfo& TCustomPanel::StaticClass() {
  // Properties are bound to the setters rather than the fields, so values set through the class
  // description are limited and repainted like those set in code.
  static const TClassInfo info =
      DefineClass<TCustomPanel, TCustomControl>("TCustomPanel", [](TClassBuilder<TCustomPanel>& b) {
        b.Enum("BevelOuter", kPanelBevelInfo, &TCustomPanel::BevelOuter, &TCustomPanel::SetBevelOuter,
               bvRaised)
            .Enum("BevelInner", kPanelBevelInfo, &TCustomPanel::BevelInner, &TCustomPanel::SetBevelInner,
                  bvNone)
            .Integer("BevelWidth", &TCustomPanel::BevelWidth, &TCustomPanel::SetBevelWidth, 1)
            .Integer("BorderWidth", &TCustomPanel::BorderWidth, &TCustomPanel::SetBorderWidth, 0)
            .Enum("Alignment", kAlignmentInfo, &TCustomPanel::Alignment, &TCustomPanel::SetAlignment,
                  taCenter);
      });
  return info;
}

// The size goes straight into the fields, so no bounds handling runs on a half-built object.
TCustomPanel::TCustomPanel(TComponent* AOwner) : TCustomControl(AOwner) {
  FWidth = 185;
  FHeight = 41;
}

void TCustomPanel::CreateParams(TCreateParams& p) {
  TCustomControl::CreateParams(p);
  // Keeps the panel's own painting, which fills its whole client area, from drawing over its child
  // windows. The inherited call has to fill in the style first.
  p.Style |= WS_CLIPCHILDREN;
}

// Bevels and border change the room left by AdjustClientRect, so children are placed again before
// the repaint. Text alignment does not, which is why SetAlignment only invalidates.
void TCustomPanel::Changed() {
  Realign();
  Invalidate();
}
void TCustomPanel::SetBevelOuter(TPanelBevel v) {
  FBevelOuter = v;
  Changed();
}
void TCustomPanel::SetBevelInner(TPanelBevel v) {
  FBevelInner = v;
  Changed();
}
void TCustomPanel::SetBevelWidth(int32_t v) {
  // A bevel is turned off with bvNone, not with a width of 0.
  FBevelWidth = std::max(v, 1);
  Changed();
}
void TCustomPanel::SetBorderWidth(int32_t v) {
  FBorderWidth = std::max(v, 0);
  Changed();
}
void TCustomPanel::SetAlignment(TAlignment v) {
  FAlignment = v;
  Invalidate();
}

// The inset must match what Paint uses up, or aligned children would cover the bevels. With border
// 4, bevel width 2 and both bevels on it is 8 a side, so 185 by 41 leaves 169 by 25. bvSpace
// counts as well, though it draws nothing.
void TCustomPanel::AdjustClientRect(RECT& r) const {
  int32_t inset = FBorderWidth;
  if (FBevelOuter != bvNone) inset += FBevelWidth;
  if (FBevelInner != bvNone) inset += FBevelWidth;
  InflateRect(&r, -inset, -inset);
}

namespace {
// One bevel ring of the given width, shrinking r.
void PaintBevel(HDC dc, RECT& r, TPanelBevel bevel, int32_t width) {
  if (bevel == bvNone) return;
  // Each pass draws a ring one pixel wide and moves r inside it, so the caller goes on with the
  // space that is left.
  for (int32_t i = 0; i < width; ++i) {
    if (bevel == bvSpace) {
      InflateRect(&r, -1, -1);
      continue;
    }
    // Light on the top and left makes the ring look raised; swapping the two colours makes it look
    // sunken.
    const COLORREF tl = GetSysColor(bevel == bvRaised ? COLOR_BTNHIGHLIGHT : COLOR_BTNSHADOW);
    const COLORREF br = GetSysColor(bevel == bvRaised ? COLOR_BTNSHADOW : COLOR_BTNHIGHLIGHT);
    // The top and left strips stop one pixel short, so the top right and bottom left corners
    // belong to the other colour.
    RECT t{r.Left, r.Top, r.Right - 1, r.Top + 1}, l{r.Left, r.Top, r.Left + 1, r.Bottom - 1};
    RECT b{r.Left, r.Bottom - 1, r.Right, r.Bottom}, rt{r.Right - 1, r.Top, r.Right, r.Bottom};
    HBRUSH light = CreateSolidBrush(tl), dark = CreateSolidBrush(br);
    FillRect(dc, &t, light);
    FillRect(dc, &l, light);
    FillRect(dc, &b, dark);
    FillRect(dc, &rt, dark);
    // These brushes are made anew for every ring and must be freed here, unlike the cached one
    // from ColorBrush.
    DeleteObject(light);
    DeleteObject(dark);
    InflateRect(&r, -1, -1);
  }
}
}  // namespace

// Works from the outside in: background, outer bevel, border, inner bevel, then text. r shrinks at
// each step, so the text is placed within what the bevels leave.
void TCustomPanel::Paint() {
  HDC dc = FCanvas->Handle();
  RECT r = ClientRect();
  FillRect(dc, &r, ColorBrush(FColor));
  PaintBevel(dc, r, FBevelOuter, FBevelWidth);
  InflateRect(&r, -FBorderWidth, -FBorderWidth);
  PaintBevel(dc, r, FBevelInner, FBevelWidth);
  if (FText.empty()) return;
  const uint32_t align = FAlignment == taCenter         ? DT_CENTER
                         : FAlignment == taRightJustify ? DT_RIGHT
                                                        : DT_LEFT;
  const HFONT old = SelectObject(dc, FFont->Handle());
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, ColorToRGB(Enabled() ? FFont->Color() : clGrayText));
  DrawText(dc, FText, &r, align | DT_VCENTER | DT_SINGLELINE);
  // Puts the earlier font back, so the panel's font does not stay selected in a DC that others may
  // go on using.
  SelectObject(dc, old);
}

const TClassInfo& TPanel::StaticClass() {
  static const TClassInfo info = DefineClass<TPanel, TCustomPanel>("TPanel");
  return info;
}

// ---- TBevel ---------------------------------------------------------------------------------

const TClassInfo& TBevel::StaticClass() {
  static const TClassInfo info = DefineClass<TBevel, TGraphicControl>("TBevel", [](TClassBuilder<TBevel>& b) {
    b.Enum("Shape", kBevelShapeInfo, &TBevel::Shape, &TBevel::SetShape, bsBox)
        .Enum("Style", kBevelStyleInfo, &TBevel::Style, &TBevel::SetStyle, bsLowered);
  });
  return info;
}

TBevel::TBevel(TComponent* AOwner) : TGraphicControl(AOwner) {
  FWidth = 50;
  FHeight = 50;
}

void TBevel::SetShape(TBevelShape v) {
  FShape = v;
  Invalidate();
}
void TBevel::SetStyle(TBevelStyle v) {
  FStyle = v;
  Invalidate();
}

void TBevel::Paint() {
  HDC dc = FCanvas->Handle();
  // System brushes are shared and must not be deleted.
  HBRUSH shadow = GetSysColorBrush(COLOR_BTNSHADOW), light = GetSysColorBrush(COLOR_BTNHIGHLIGHT);
  // first draws the upper left line of each pair and second the lower right one, so swapping them
  // turns lowered into raised.
  HBRUSH first = FStyle == bsLowered ? shadow : light, second = FStyle == bsLowered ? light : shadow;
  const int32_t w = FWidth, h = FHeight;
  // Right and bottom are exclusive: fill(0, 0, w, 1, ...) covers exactly the top row.
  auto fill = [&](int32_t l, int32_t t, int32_t r, int32_t b, HBRUSH br) {
    RECT x{l, t, r, b};
    FillRect(dc, &x, br);
  };
  switch (FShape) {
    case bsBox:
      fill(0, 0, w - 1, 1, first);
      fill(0, 0, 1, h - 1, first);
      fill(0, h - 1, w, h, second);
      fill(w - 1, 0, w, h, second);
      break;
    // The second rectangle is the first moved by one pixel right and down. At 50 by 50 the first
    // has its lines at 0 and 48, the second at 1 and 49.
    case bsFrame:
      // An etched frame: two rectangles, one pixel apart.
      fill(0, 0, w - 1, 1, first);
      fill(0, 0, 1, h - 1, first);
      fill(0, h - 2, w - 1, h - 1, first);
      fill(w - 2, 0, w - 1, h - 1, first);
      fill(1, 1, w - 2, 2, second);
      fill(1, 1, 2, h - 2, second);
      fill(0, h - 1, w, h, second);
      fill(w - 1, 0, w, h, second);
      break;
    // The line shapes draw a groove two pixels wide along one edge and leave the rest of the
    // bounds untouched.
    case bsTopLine:
      fill(0, 0, w, 1, first);
      fill(0, 1, w, 2, second);
      break;
    case bsBottomLine:
      fill(0, h - 2, w, h - 1, first);
      fill(0, h - 1, w, h, second);
      break;
    case bsLeftLine:
      fill(0, 0, 1, h, first);
      fill(1, 0, 2, h, second);
      break;
    case bsRightLine:
      fill(w - 2, 0, w - 1, h, first);
      fill(w - 1, 0, w, h, second);
      break;
    // Takes up room in a layout without drawing.
    case bsSpacer:
      break;
  }
}

// ---- TShape ---------------------------------------------------------------------------------

const TClassInfo& TShape::StaticClass() {
  static const TClassInfo info = DefineClass<TShape, TGraphicControl>("TShape", [](TClassBuilder<TShape>& b) {
    b.Enum("Shape", kShapeTypeInfo, &TShape::Shape, &TShape::SetShape, stRectangle)
        .Object<TBrush>("Brush", [](const TShape& s) { return s.Brush(); })
        .Object<TPen>("Pen", [](const TShape& s) { return s.Pen(); });
  });
  return info;
}

TShape::TShape(TComponent* AOwner)
    : TGraphicControl(AOwner), FBrush(std::make_unique<TBrush>()), FPen(std::make_unique<TPen>()) {
  FWidth = 65;
  FHeight = 65;
  // Anyone holding the brush or pen can change it without going through the shape; this is what
  // makes such a change visible.
  FBrush->OnChange = [this](TObject*) { Invalidate(); };
  FPen->OnChange = [this](TObject*) { Invalidate(); };
}

// The handlers capture this, so they are removed before the control goes away.
TShape::~TShape() {
  FBrush->OnChange = nullptr;
  FPen->OnChange = nullptr;
}

void TShape::SetShape(TShapeType v) {
  FShape = v;
  Invalidate();
}

void TShape::Paint() {
  TCanvas* c = FCanvas.get();
  // The canvas works with copies, so drawing does not alter the shape's own pen and brush.
  c->Pen()->Assign(FPen.get());
  c->Brush()->Assign(FBrush.get());
  // The pen stays inside the control.
  const int32_t pw = FPen->Width();
  // A pen is centred on the outline, so the figure moves in by half its width. At 65 wide a pen of
  // 3 gives x = 1 and w = 63: the right line is centred on 63 and covers 62 to 64, the last
  // column.
  int32_t x = pw / 2, y = pw / 2;
  int32_t w = FWidth - pw + 1, h = FHeight - pw + 1;
  // A pen of width 0 still draws one pixel, so it gets the same rectangle as width 1.
  if (pw == 0) {
    --w;
    --h;
  }
  if (FShape == stSquare || FShape == stRoundSquare || FShape == stCircle) {
    // The square forms use the shorter side and are centred along the longer one: 100 by 60 with a
    // pen of 1 gives a side of 60 at x = 20.
    const int32_t s = std::min(w, h);
    x += (w - s) / 2;
    y += (h - s) / 2;
    w = h = s;
  }
  if (FShape == stEllipse || FShape == stCircle)
    c->Ellipse(x, y, x + w, y + h);
  else
    c->Rectangle(x, y, x + w, y + h);
}

// ---- TImage ---------------------------------------------------------------------------------

const TClassInfo& TImage::StaticClass() {
  static const TClassInfo info = DefineClass<TImage, TGraphicControl>("TImage", [](TClassBuilder<TImage>& b) {
    b.Object<TPicture>("Picture", [](const TImage& i) { return i.Picture(); })
        .Boolean("Stretch", &TImage::Stretch, &TImage::SetStretch, false)
        .Boolean("Center", &TImage::Center, &TImage::SetCenter, false)
        .Boolean("Proportional", &TImage::Proportional, &TImage::SetProportional, false)
        .Boolean("AutoSize", &TImage::AutoSize, &TImage::SetAutoSize, false);
  });
  return info;
}

TImage::TImage(TComponent* AOwner) : TGraphicControl(AOwner), FPicture(std::make_unique<TPicture>()) {
  FWidth = 105;
  FHeight = 105;
  FPicture->OnChange = [this](TObject*) { PictureChanged(); };
}

TImage::~TImage() {
  FPicture->OnChange = nullptr;
}

void TImage::PictureChanged() {
  // An empty picture leaves the bounds alone, so the control does not shrink to nothing.
  if (FAutoSize && FPicture->Width() > 0) SetBounds(FLeft, FTop, FPicture->Width(), FPicture->Height());
  Invalidate();
}

void TImage::SetStretch(bool v) {
  FStretch = v;
  Invalidate();
}
void TImage::SetCenter(bool v) {
  FCenter = v;
  Invalidate();
}
void TImage::SetProportional(bool v) {
  FProportional = v;
  Invalidate();
}
void TImage::SetAutoSize(bool v) {
  FAutoSize = v;
  // Turning AutoSize on fits the control to its picture at once; turning it off keeps the present
  // size.
  PictureChanged();
}

// Gives the picture's place in control coordinates. Stretch alone fills the control, Proportional
// alone only shrinks a picture that is too big, and both together also enlarge. A 200 by 100
// picture shrunk into 105 by 105 becomes 105 by 52, and Center moves it down by 26.
RECT TImage::DestRect() const {
  int32_t w = FPicture->Width(), h = FPicture->Height();
  const int32_t cw = FWidth, ch = FHeight;
  if (FStretch || (FProportional && (w > cw || h > ch))) {
    if (FProportional && w > 0 && h > 0) {
      // Scale to fit, keeping the aspect ratio.
      if (static_cast<int64_t>(cw) * h > static_cast<int64_t>(ch) * w) {
        // The product is taken in 64 bits before dividing, so large pictures do not overflow.
        w = static_cast<int32_t>(static_cast<int64_t>(w) * ch / h);
        h = ch;
      } else {
        h = static_cast<int32_t>(static_cast<int64_t>(h) * cw / w);
        w = cw;
      }
    } else {
      w = cw;
      h = ch;
    }
  }
  RECT r{0, 0, w, h};
  // A picture larger than the control gets a negative offset, which shows its middle.
  if (FCenter) OffsetRect(&r, (cw - w) / 2, (ch - h) / 2);
  return r;
}

void TImage::Paint() {
  TGraphic* g = FPicture->Graphic();
  if (!g || g->Empty()) {
    // While designing, a dashed outline keeps an empty image findable.
    if (ComponentState().Contains(csDesigning)) {
      FCanvas->Pen()->SetStyle(psDash);
      FCanvas->Brush()->SetStyle(bsClear);
      FCanvas->Rectangle(0, 0, FWidth, FHeight);
    }
    return;
  }
  const RECT r = DestRect();
  if (r.Right - r.Left == g->Width() && r.Bottom - r.Top == g->Height())
    FCanvas->Draw(r.Left, r.Top, g);
  else
    FCanvas->StretchDraw(r, g);
}

// ---- TPaintBox ------------------------------------------------------------------------------

const TClassInfo& TPaintBox::StaticClass() {
  static const TClassInfo info =
      DefineClass<TPaintBox, TGraphicControl>("TPaintBox", [](TClassBuilder<TPaintBox>& b) {
        b.Event(
            "OnPaint", [](const TPaintBox& p) { return p.OnPaint; },
            [](TPaintBox& p, TNotifyEvent e) { p.OnPaint = std::move(e); });
      });
  return info;
}

TPaintBox::TPaintBox(TComponent* AOwner) : TGraphicControl(AOwner) {
  FWidth = 105;
  FHeight = 105;
  // The box takes part in its parent's colour from the start.
  FParentColor = true;
}

void TPaintBox::Paint() {
  if (OnPaint) OnPaint(this);
}

// ---- TTimer ---------------------------------------------------------------------------------

namespace {
// SetTimer, KillTimer and the WM_TIMER test must all use this id. Each timer has its own window,
// so one value serves them all.
constexpr uintptr_t kTimerId = 1;
}

const TClassInfo& TTimer::StaticClass() {
  static const TClassInfo info = DefineClass<TTimer, TComponent>("TTimer", [](TClassBuilder<TTimer>& b) {
    // A negative Interval becomes 0 before the cast, as -1 would otherwise turn into 4294967295; 0
    // keeps the timer stopped.
    b.Boolean("Enabled", &TTimer::Enabled, &TTimer::SetEnabled, true)
        .Integer(
            "Interval", [](const TTimer& t) { return static_cast<int32_t>(t.Interval()); },
            [](TTimer& t, int32_t v) { t.SetInterval(static_cast<uint32_t>(std::max(v, 0))); }, 1000)
        .Event(
            "OnTimer", [](const TTimer& t) { return t.OnTimer(); },
            [](TTimer& t, TNotifyEvent e) { t.SetOnTimer(std::move(e)); });
  });
  return info;
}

TTimer::TTimer(TComponent* AOwner) : TComponent(AOwner) {}

TTimer::~TTimer() {
  // The window's procedure holds this, so the window must not outlive the timer.
  if (FWindow && IsWindow(FWindow)) DestroyWindow(FWindow);
}

void TTimer::SetEnabled(bool v) {
  if (v == FEnabled) return;
  FEnabled = v;
  UpdateTimer();
}

void TTimer::SetInterval(uint32_t v) {
  // Setting the same value again does not restart the period that is running.
  if (v == FInterval) return;
  FInterval = v;
  UpdateTimer();
}

void TTimer::SetOnTimer(TNotifyEvent v) {
  FOnTimer = std::move(v);
  // Handlers cannot be compared, so setting one always starts the period afresh.
  UpdateTimer();
}

void TTimer::Loaded() {
  TComponent::Loaded();
  // UpdateTimer starts nothing while csLoading is set, so a timer read from a form file is started
  // here, after the inherited Loaded.
  UpdateTimer();
}

void TTimer::Timer() {
  if (FOnTimer) FOnTimer(this);
}

// Stops first and then checks each reason to stay stopped, so it can be called after any change.
// The window is made on first need and kept while the timer is off.
void TTimer::UpdateTimer() {
  if (FWindow && IsWindow(FWindow)) KillTimer(FWindow, kTimerId);
  if (ComponentState().Contains(csLoading) || ComponentState().Contains(csDesigning)) return;
  if (!FEnabled || FInterval == 0 || !FOnTimer) return;
  if (!FWindow || !IsWindow(FWindow)) {
    WNDCLASS wc;
    wc.lpszClassName = "TTimerWindow";
    wc.lpfnWndProc = DefWindowProc;
    RegisterClass(wc);
    FWindow = CreateWindowEx(0, "TTimerWindow", "", WS_POPUP, 0, 0, 0, 0, HWND());
    // The shared window class only has the default procedure; this handler ties the one window to
    // its timer object.
    SetWindowProc(FWindow, [this](HWND h, UINT msg, WPARAM wp, LPARAM lp) -> LRESULT {
      if (msg == WM_TIMER && wp == kTimerId) {
        Timer();
        return 0;
      }
      return DefWindowProc(h, msg, wp, lp);
    });
  }
  SetTimer(FWindow, kTimerId, FInterval);
}

}  // namespace nyx
