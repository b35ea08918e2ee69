// Forms, scroll boxes, the screen and the application: styles from border settings, showing and
// closing, the modal loop, Tab/Enter/Esc handling, the form-file registry and the run loop.
#include "platform/ui/Forms.h"

#include <algorithm>
#include <map>

#include "platform/gdi/GdiText.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/formfile/FormFile.h"

namespace nyx {

TApplication* Application = nullptr;
TScreen* Screen = nullptr;

// The name tables carry no numbers, so a name is tied to its value by position alone. The order
// must follow the enum's declaration, and a new member has to be added at the same place in both.
const TEnumInfo kFormBorderStyleInfo{
    "TFormBorderStyle", {"bsNone", "bsSingle", "bsSizeable", "bsDialog", "bsToolWindow", "bsSizeToolWin"}};
const TEnumInfo kBorderIconInfo{"TBorderIcon", {"biSystemMenu", "biMinimize", "biMaximize", "biHelp"}};
const TEnumInfo kWindowStateInfo{"TWindowState", {"wsNormal", "wsMinimized", "wsMaximized"}};
const TEnumInfo kFormStyleInfo{"TFormStyle", {"fsNormal", "fsMDIChild", "fsMDIForm", "fsStayOnTop"}};
const TEnumInfo kPositionInfo{"TPosition",
                              {"poDesigned", "poDefault", "poDefaultPosOnly", "poDefaultSizeOnly",
                               "poScreenCenter", "poDesktopCenter", "poMainFormCenter", "poOwnerFormCenter"}};

const TIdentMap& ModalResultIdents() {
  // Built on the first call and shared by reference afterwards. Unlike the enum tables, each entry
  // carries its own value, so the order of the entries does not tie names to values.
  static const TIdentMap map{
      {mrNone, "mrNone"},   {mrOk, "mrOk"},           {mrCancel, "mrCancel"},    {mrAbort, "mrAbort"},
      {mrRetry, "mrRetry"}, {mrIgnore, "mrIgnore"},   {mrYes, "mrYes"},          {mrNo, "mrNo"},
      {mrAll, "mrAll"},     {mrNoToAll, "mrNoToAll"}, {mrYesToAll, "mrYesToAll"}};
  return map;
}

namespace {
// A function-local static is built on first use, so a class can register its text even while other
// global objects are still being constructed. The key is the address of the class info, which
// works because each StaticClass returns one static object.
std::map<const TClassInfo*, std::string>& FormFiles() {
  static std::map<const TClassInfo*, std::string> files;
  return files;
}
inline constexpr UINT CM_RELEASE = CM_BASE + 0x20;
}  // namespace

// Registering the same class again replaces its earlier text.
void RegisterFormFile(const TClassInfo& formClass, std::string text) {
  FormFiles()[&formClass] = std::move(text);
}

// Looks for exactly this class and does not try its ancestors; null means nothing was registered.
// The pointer stays good while other classes are added, because a std::map does not move its
// entries.
const std::string* FindFormFile(const TClassInfo& formClass) {
  auto it = FormFiles().find(&formClass);
  return it == FormFiles().end() ? nullptr : &it->second;
}

// Climbs to the topmost parent and only then asks whether it is a form. A form placed inside
// another therefore yields the outer one, a form without a parent yields itself, and a control
// whose top parent is no form yields null.
TCustomForm* TControl::GetParentForm() const {
  const TControl* c = this;
  while (c->Parent()) c = c->Parent();
  return const_cast<TCustomForm*>(dynamic_cast<const TCustomForm*>(c));
}

// ---- TScrollingWinControl -------------------------------------------------------------------

const TClassInfo& TScrollingWinControl::StaticClass() {
  static const TClassInfo info = DefineClass<TScrollingWinControl, TWinControl>(
      "TScrollingWinControl", [](TClassBuilder<TScrollingWinControl>& b) {
        b.Boolean("AutoScroll", &TScrollingWinControl::AutoScroll, &TScrollingWinControl::SetAutoScroll,
                  true);
      });
  return info;
}

TScrollingWinControl::TScrollingWinControl(TComponent* AOwner) : TWinControl(AOwner) {}

void TScrollingWinControl::SetAutoScroll(bool v) {
  FAutoScroll = v;
  UpdateScrollBars();
}

void TScrollingWinControl::AlignControls(TControl* AControl, RECT& Rect) {
  TWinControl::AlignControls(AControl, Rect);
  UpdateScrollBars();
}

void TScrollingWinControl::ControlBoundsChanged(TControl* AControl) {
  TWinControl::ControlBoundsChanged(AControl);
  // ScrollTo moves the children one at a time, and each move arrives here. Measuring halfway would
  // mix children already moved with ones still at their old place, so the bars wait until the
  // scroll is over.
  if (!FScrolling) UpdateScrollBars();
}

void TScrollingWinControl::UpdateScrollBars() {
  // SetScrollInfo can show or hide a bar, which changes the client area and can lead back here
  // through realigning. The flag stops that recursion; without a window there are no bars to set.
  if (!FHandle || FUpdatingBars) return;
  FUpdatingBars = true;
  // The extent is measured in unscrolled coordinates.
  int32_t right = 0, bottom = 0;
  for (int32_t i = 0; i < ControlCount(); ++i) {
    TControl* c = Controls(i);
    // Hidden controls do not count, nor do aligned ones: they follow the client area, so they must
    // not define the range.
    if (!c->Visible() || c->Align() != alNone) continue;
    // Children are stored at their scrolled position, so the offset is added back. A control at
    // Left 10 with width 80, seen while scrolled by 50, ends at 10 + 80 + 50 = 140.
    right = std::max(right, c->Left() + c->Width() + FScroll.X);
    bottom = std::max(bottom, c->Top() + c->Height() + FScroll.Y);
  }
  // With AutoScroll off the range is zero, which removes both bars below and makes ScrollTo clamp
  // every target to 0.
  FRange = {FAutoScroll ? right : 0, FAutoScroll ? bottom : 0};
  // Two passes: one bar appearing can make the other necessary.
  for (int pass = 0; pass < 2; ++pass) {
    RECT cr;
    // Read again on each pass, since a bar set in the first one may have taken space. Content 190
    // wide and 150 high in a 200 by 100 client needs just the vertical bar; if that bar takes 17
    // pixels, 183 are left, and the second pass adds the horizontal one.
    GetClientRect(FHandle, &cr);
    SCROLLINFO h{};
    h.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    // The range is inclusive and the page is the visible part, so the thumb stops at nMax - nPage
    // + 1. Content of 300 in a client of 200 gives nMax 299 and page 200, hence a last position of
    // 100. A maximum of 0 hides the bar.
    h.nMax = FRange.cx > cr.Right ? FRange.cx - 1 : 0;
    h.nPage = FRange.cx > cr.Right ? static_cast<UINT>(cr.Right) : 0;
    h.nPos = std::min(FScroll.X, std::max(0, FRange.cx - cr.Right));
    SetScrollInfo(FHandle, SB_HORZ, &h, true);
    SCROLLINFO v{};
    v.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    v.nMax = FRange.cy > cr.Bottom ? FRange.cy - 1 : 0;
    v.nPage = FRange.cy > cr.Bottom ? static_cast<UINT>(cr.Bottom) : 0;
    v.nPos = std::min(FScroll.Y, std::max(0, FRange.cy - cr.Bottom));
    SetScrollInfo(FHandle, SB_VERT, &v, true);
  }
  FUpdatingBars = false;
}

void TScrollingWinControl::ScrollTo(int32_t x, int32_t y) {
  RECT cr = ClientRect();
  // The inner max keeps the upper bound from going below 0 when the content is smaller than the
  // client area; std::clamp requires ordered bounds. Callers can therefore pass any position,
  // including negative ones.
  x = std::clamp(x, 0, std::max(0, FRange.cx - cr.Right));
  y = std::clamp(y, 0, std::max(0, FRange.cy - cr.Bottom));
  // Old minus new, because the content moves against the scroll direction: going from 0 to 50
  // gives -50 and shifts the children left or up.
  const int32_t dx = FScroll.X - x, dy = FScroll.Y - y;
  if (!dx && !dy) return;
  FScroll = {x, y};
  FScrolling = true;
  for (int32_t i = 0; i < ControlCount(); ++i) {
    TControl* c = Controls(i);
    // Aligned children keep their place, which matches the extent in UpdateScrollBars, where they
    // are not counted.
    if (c->Align() == alNone) c->SetBounds(c->Left() + dx, c->Top() + dy, c->Width(), c->Height());
  }
  FScrolling = false;
  if (FHandle) {
    SetScrollPos(FHandle, SB_HORZ, x, true);
    SetScrollPos(FHandle, SB_VERT, y, true);
  }
  Invalidate();
}

void TScrollingWinControl::WndProc(TMessage& m) {
  if (m.Msg == WM_HSCROLL || m.Msg == WM_VSCROLL) {
    const int32_t bar = m.Msg == WM_HSCROLL ? SB_HORZ : SB_VERT;
    SCROLLINFO si{};
    si.fMask = SIF_ALL;
    // Asks the bar for its page size and its live thumb position. The message itself carries just
    // 16 bits of position, too few for long content.
    GetScrollInfo(FHandle, bar, &si);
    int32_t pos = bar == SB_HORZ ? FScroll.X : FScroll.Y;
    const int32_t page = static_cast<int32_t>(si.nPage);
    switch (LoWord(m.WParam)) {
      case SB_LINEUP:
        pos -= 8;
        break;
      case SB_LINEDOWN:
        pos += 8;
        break;
      case SB_PAGEUP:
        pos -= page;
        break;
      case SB_PAGEDOWN:
        pos += page;
        break;
      case SB_THUMBTRACK:
      case SB_THUMBPOSITION:
        pos = si.nTrackPos;
        break;
      case SB_TOP:
        pos = 0;
        break;
      case SB_BOTTOM:
        // Beyond the last reachable position on purpose of the range: nMax is the last content
        // pixel, and ScrollTo clamps it back to range minus client size.
        pos = si.nMax;
        break;
      default:
        break;
    }
    if (bar == SB_HORZ)
      ScrollTo(pos, FScroll.Y);
    else
      ScrollTo(FScroll.X, pos);
    m.Result = 0;
    return;
  }
  if (m.Msg == WM_MOUSEWHEEL) {
    // One full wheel step moves the content by 24 pixels. Turning the wheel away from the user
    // gives a positive delta, which lowers the offset and so scrolls up.
    ScrollTo(FScroll.X, FScroll.Y - GetWheelDelta(m.WParam) / WHEEL_DELTA * 24);
    m.Result = 0;
    return;
  }
  TWinControl::WndProc(m);
}

// ---- TScrollBox -----------------------------------------------------------------------------

const TClassInfo& TScrollBox::StaticClass() {
  static const TClassInfo info =
      DefineClass<TScrollBox, TScrollingWinControl>("TScrollBox", [](TClassBuilder<TScrollBox>& b) {
        b.Enum("BorderStyle", kFormBorderStyleInfo, &TScrollBox::BorderStyle, &TScrollBox::SetBorderStyle,
               bsSingle);
      });
  return info;
}

TScrollBox::TScrollBox(TComponent* AOwner) : TScrollingWinControl(AOwner) {
  FWidth = 185;
  FHeight = 41;
}

void TScrollBox::SetBorderStyle(TFormBorderStyle v) {
  // A scroll box knows just two looks, so any style other than bsNone is folded into bsSingle
  // before the comparison. Setting bsDialog on a box that is already bsSingle changes nothing.
  if (v != bsNone) v = bsSingle;
  if (v == FBorderStyle) return;
  FBorderStyle = v;
  if (FHandle) {
    SetWindowLong(FHandle, GWL_EXSTYLE, v == bsSingle ? WS_EX_CLIENTEDGE : 0);
    // Changing the style bits does not redraw the edge of an existing window; SWP_FRAMECHANGED
    // makes the system work out the frame again, while the other flags leave size, place and order
    // alone.
    SetWindowPos(FHandle, HWND(), 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_FRAMECHANGED);
  }
}

void TScrollBox::CreateParams(TCreateParams& p) {
  TScrollingWinControl::CreateParams(p);
  p.Style |= WS_CLIPCHILDREN;
  if (FBorderStyle == bsSingle) p.ExStyle |= WS_EX_CLIENTEDGE;
}

// ---- TCustomForm ----------------------------------------------------------------------------

const TClassInfo& TCustomForm::StaticClass() {
  static const TClassInfo info =
      DefineClass<TCustomForm, TScrollingWinControl>("TCustomForm", [](TClassBuilder<TCustomForm>& b) {
        b.Enum("BorderStyle", kFormBorderStyleInfo, &TCustomForm::BorderStyle, &TCustomForm::SetBorderStyle,
               bsSizeable)
            .Set("BorderIcons", kBorderIconInfo, &TCustomForm::BorderIcons, &TCustomForm::SetBorderIcons,
                 TBorderIcons{biSystemMenu, biMinimize, biMaximize})
            .Enum("WindowState", kWindowStateInfo, &TCustomForm::WindowState, &TCustomForm::SetWindowState,
                  wsNormal)
            .Enum("FormStyle", kFormStyleInfo, &TCustomForm::FormStyle, &TCustomForm::SetFormStyle, fsNormal)
            .Enum("Position", kPositionInfo, &TCustomForm::Position, &TCustomForm::SetPosition, poDesigned)
            .Integer("ClientWidth", &TCustomForm::ClientWidth, &TCustomForm::SetClientWidth)
            .Integer("ClientHeight", &TCustomForm::ClientHeight, &TCustomForm::SetClientHeight)
            .Boolean("KeyPreview", &TCustomForm::KeyPreview, &TCustomForm::SetKeyPreview, false)
            .Boolean("Scaled", &TCustomForm::Scaled, &TCustomForm::SetScaled, true)
            .Component<TWinControl>("ActiveControl", &TCustomForm::ActiveControl,
                                    &TCustomForm::SetActiveControl)
            .Event(
                "OnCreate", [](const TCustomForm& f) { return f.OnCreate; },
                [](TCustomForm& f, TNotifyEvent e) { f.OnCreate = std::move(e); })
            .Event(
                "OnShow", [](const TCustomForm& f) { return f.OnShow; },
                [](TCustomForm& f, TNotifyEvent e) { f.OnShow = std::move(e); })
            .Event(
                "OnHide", [](const TCustomForm& f) { return f.OnHide; },
                [](TCustomForm& f, TNotifyEvent e) { f.OnHide = std::move(e); })
            .Event(
                "OnDestroy", [](const TCustomForm& f) { return f.OnDestroy; },
                [](TCustomForm& f, TNotifyEvent e) { f.OnDestroy = std::move(e); })
            .Event(
                "OnActivate", [](const TCustomForm& f) { return f.OnActivate; },
                [](TCustomForm& f, TNotifyEvent e) { f.OnActivate = std::move(e); })
            .Event(
                "OnPaint", [](const TCustomForm& f) { return f.OnPaint; },
                [](TCustomForm& f, TNotifyEvent e) { f.OnPaint = std::move(e); })
            .Event(
                "OnClose", [](const TCustomForm& f) { return f.OnClose; },
                [](TCustomForm& f, TCloseEvent e) { f.OnClose = std::move(e); })
            .Event(
                "OnCloseQuery", [](const TCustomForm& f) { return f.OnCloseQuery; },
                [](TCustomForm& f, TCloseQueryEvent e) { f.OnCloseQuery = std::move(e); });
      });
  return info;
}

TCustomForm::TCustomForm(TComponent* AOwner)
    : TScrollingWinControl(AOwner), FCanvas(std::make_unique<TCanvas>()) {
  FVisible = false;
  FParentFont = false;
  FWidth = 320;
  FHeight = 240;
  FLeft = 100;
  FTop = 100;
  // From here on the form appears in the screen's list, which ShowModal walks to disable other
  // forms. The destructor takes it out again.
  if (Screen) Screen->FForms.push_back(this);
}

TCustomForm::~TCustomForm() {
  // OnDestroy runs first, while the children still exist and the handler can read them. Whatever
  // it throws is dropped, because an exception leaving a destructor would end the program.
  if (OnDestroy) {
    try {
      OnDestroy(this);
    } catch (...) {
    }
  }
  if (Screen) std::erase(Screen->FForms, this);
  // Clearing the main form also ends the loop in TApplication::Run, which goes on only while there
  // is one.
  if (Application && Application->FMainForm == this) Application->FMainForm = nullptr;
  // The children reach back into the form (active control, parent): free them first.
  FActiveControl = nullptr;
  DestroyComponents();
}

void TCustomForm::LoadFormFile() {
  // The lookup uses the class of this object, and a class without registered text is simply left
  // as constructed. OnCreate comes after reading, so it can be a handler named in the text and
  // finds the loaded children in place.
  if (const std::string* text = FindFormFile(ClassType())) ReadComponentText(*text, this);
  if (OnCreate) OnCreate(this);
}

void TCustomForm::CreateParams(TCreateParams& p) {
  TScrollingWinControl::CreateParams(p);
  // Assigns instead of adding, so the styles the base class chose for a child control are dropped
  // and the form starts from its own set.
  p.Style = WS_CLIPCHILDREN | (FEnabled ? 0 : WS_DISABLED);
  p.ExStyle = 0;
  switch (FBorderStyle) {
    case bsNone:
      p.Style |= WS_POPUP;
      break;
    case bsSingle:
    case bsToolWindow:
      p.Style |= WS_CAPTION;
      break;
    case bsSizeable:
    case bsSizeToolWin:
      p.Style |= WS_CAPTION | WS_THICKFRAME;
      break;
    case bsDialog:
      p.Style |= WS_POPUP | WS_CAPTION;
      p.ExStyle |= WS_EX_DLGMODALFRAME | WS_EX_WINDOWEDGE;
      break;
  }
  if (FBorderStyle == bsToolWindow || FBorderStyle == bsSizeToolWin) p.ExStyle |= WS_EX_TOOLWINDOW;
  if (FBorderStyle != bsNone) {
    if (FBorderIcons.Contains(biSystemMenu)) p.Style |= WS_SYSMENU;
    // Minimize and maximize boxes are given just to these two styles. A bsDialog form with the
    // default icons gets the system menu and caption but neither box, even though biMinimize and
    // biMaximize are in the set.
    if (FBorderStyle == bsSingle || FBorderStyle == bsSizeable) {
      if (FBorderIcons.Contains(biMinimize)) p.Style |= WS_MINIMIZEBOX;
      if (FBorderIcons.Contains(biMaximize)) p.Style |= WS_MAXIMIZEBOX;
    }
  }
  if (FFormStyle == fsStayOnTop) p.ExStyle |= WS_EX_TOPMOST;
  // For a top-level window this is the owner rather than a container: the form stays above the
  // application's hidden window and goes away with it.
  p.WndParent = FParentWindow ? FParentWindow : (Application ? Application->Handle() : HWND());
}

void TCustomForm::CreateWnd() {
  // A client size set before there was a window could only be stored, since the frame's thickness
  // was unknown. Now it can be measured; -1 in either field means that direction was not set.
  if (FPendingClientWidth >= 0 || FPendingClientHeight >= 0) {
    // Measured twice: at the first window size the children may not fit and bring scroll bars,
    // which take client area that the stored size does not count.
    for (int pass = 0; pass < 2; ++pass) {
      RECT cr;
      GetClientRect(FHandle, &cr);
      // Outer width minus client width is what the frame takes. With width 320, client 304 and a
      // wanted 400 the form becomes 416 wide; if a bar of 17 then appears, the client is 383 and
      // the second pass gives 416 - 383 + 400 = 433.
      const int32_t w = FPendingClientWidth >= 0 ? FWidth - cr.Right + FPendingClientWidth : FWidth;
      const int32_t h = FPendingClientHeight >= 0 ? FHeight - cr.Bottom + FPendingClientHeight : FHeight;
      SetBounds(FLeft, FTop, w, h);
      UpdateScrollBars();
    }
    FPendingClientWidth = FPendingClientHeight = -1;
  }
  TScrollingWinControl::CreateWnd();
}

RECT TCustomForm::ClientRect() const {
  // While a client size is waiting, it is answered directly, so children can be laid out before
  // the window exists. With nothing waiting, the window is created even though the method is
  // const, because the true size depends on the frame.
  if (!FHandle && (FPendingClientWidth >= 0 || FPendingClientHeight >= 0))
    return {0, 0, FPendingClientWidth >= 0 ? FPendingClientWidth : FWidth,
            FPendingClientHeight >= 0 ? FPendingClientHeight : FHeight};
  if (!FHandle) const_cast<TCustomForm*>(this)->HandleNeeded();
  return TScrollingWinControl::ClientRect();
}

void TCustomForm::SetClientWidth(int32_t v) {
  if (!FHandle) {
    FPendingClientWidth = v;
    // Lays the children out against the stored size, which ClientRect reports until the window is
    // made.
    Realign();
    return;
  }
  TScrollingWinControl::SetClientWidth(v);
}

void TCustomForm::SetClientHeight(int32_t v) {
  if (!FHandle) {
    FPendingClientHeight = v;
    Realign();
    return;
  }
  TScrollingWinControl::SetClientHeight(v);
}

// Applies new styles to the existing window instead of making another, so the handle and the
// children's windows survive. Does nothing before the window exists, as CreateParams will then
// read the fields anyway.
void TCustomForm::RecreateFrame() {
  if (!FHandle) return;
  TCreateParams p;
  CreateParams(p);
  // CreateParams never sets these state bits, so without carrying them over a visible or maximized
  // form would lose that state in its style.
  const uint32_t keep =
      static_cast<uint32_t>(GetWindowLong(FHandle, GWL_STYLE)) & (WS_VISIBLE | WS_MAXIMIZE | WS_MINIMIZE);
  SetWindowLong(FHandle, GWL_STYLE, static_cast<intptr_t>(p.Style | keep));
  SetWindowLong(FHandle, GWL_EXSTYLE, static_cast<intptr_t>(p.ExStyle));
  // Topmost order is changed through the insert-after argument, not by writing the extended style
  // bit, so it is passed in both directions here.
  SetWindowPos(FHandle, FFormStyle == fsStayOnTop ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, 0, 0,
               SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_FRAMECHANGED);
}

void TCustomForm::SetBorderStyle(TFormBorderStyle v) {
  if (v == FBorderStyle) return;
  FBorderStyle = v;
  RecreateFrame();
}

void TCustomForm::SetBorderIcons(TBorderIcons v) {
  if (v == FBorderIcons) return;
  FBorderIcons = v;
  RecreateFrame();
}

void TCustomForm::SetFormStyle(TFormStyle v) {
  if (v == FFormStyle) return;
  FFormStyle = v;
  RecreateFrame();
}

TWindowState TCustomForm::WindowState() const {
  // On a visible form the user may have minimized or maximized the window, so the window itself is
  // asked. Otherwise the stored wish is returned, which VisibleChanged uses at the next showing.
  if (FHandle && FVisible) {
    if (IsIconic(FHandle)) return wsMinimized;
    if (GetWindowLong(FHandle, GWL_STYLE) & WS_MAXIMIZE) return wsMaximized;
    return wsNormal;
  }
  return FWindowState;
}

void TCustomForm::SetWindowState(TWindowState v) {
  FWindowState = v;
  if (FHandle && FVisible)
    ShowWindow(FHandle, v == wsMaximized ? SW_SHOWMAXIMIZED : v == wsMinimized ? SW_MINIMIZE : SW_RESTORE);
}

void TCustomForm::SetActiveControl(TWinControl* v) {
  // Null is accepted and clears the choice; a control outside this form, or the form itself,
  // raises the exception before anything changes.
  if (v && (!ContainsControl(v) || v == this)) throw EInvalidOperation("Invalid active control");
  FActiveControl = v;
  // While the form is loading, hidden or without a window, the control is just remembered, and
  // VisibleChanged gives it the focus later.
  if (v && FHandle && FVisible && v->CanFocus() && !ComponentState().Contains(csLoading)) v->SetFocus();
}

void TCustomForm::ControlRemoving(TControl* c) {
  auto* w = dynamic_cast<TWinControl*>(c);
  // The test covers a container being removed with the active control somewhere inside it, so
  // FActiveControl does not outlive the subtree it pointed into.
  if (FActiveControl && w && w->ContainsControl(FActiveControl)) FActiveControl = nullptr;
}

void TCustomForm::FocusArrived(TWinControl* c) {
  // The form's own window is left out, so the last real control is remembered and WM_ACTIVATE and
  // WM_SETFOCUS can return the focus to it.
  if (c != this) FActiveControl = c;
}

void TCustomForm::ApplyPosition() {
  // Centring happens at the first showing only. A form the user has moved, then hidden and shown
  // again, stays where it was.
  if (FPositioned) return;
  FPositioned = true;
  if ((FPosition == poScreenCenter || FPosition == poDesktopCenter || FPosition == poMainFormCenter ||
       FPosition == poOwnerFormCenter) &&
      Screen) {
    RECT area{0, 0, Screen->Width(), Screen->Height()};
    // Both form-centred positions use the main form. If there is none, it is hidden, or it is this
    // very form, the area remains the whole screen.
    if ((FPosition == poMainFormCenter || FPosition == poOwnerFormCenter) && Application &&
        Application->MainForm() && Application->MainForm() != this && Application->MainForm()->Visible())
      area = Application->MainForm()->BoundsRect();
    // Half of the spare room goes on each side: a 320 by 240 form on a 1920 by 1080 screen lands
    // at 800, 420. A form larger than the area gets a negative offset and overlaps evenly.
    SetBounds(area.Left + (area.Right - area.Left - FWidth) / 2,
              area.Top + (area.Bottom - area.Top - FHeight) / 2, FWidth, FHeight);
  }
}

void TCustomForm::Show() {
  SetVisible(true);
  if (FHandle) {
    BringWindowToTop(FHandle);
    SetActiveWindow(FHandle);
  }
}

void TCustomForm::Hide() {
  SetVisible(false);
}

void TCustomForm::VisibleChanged() {
  if (FVisible) {
    // The window must come before the position: CreateWnd may still change the size to fit a
    // stored client size, and centring uses that final size.
    HandleNeeded();
    ApplyPosition();
    // ShowWindow sends messages before it returns, and these can lead back here; the flag keeps a
    // nested call from showing the window and firing OnShow twice.
    if (FShowing) return;
    FShowing = true;
    ShowWindow(FHandle, FWindowState == wsMaximized   ? SW_SHOWMAXIMIZED
                        : FWindowState == wsMinimized ? SW_SHOWMINIMIZED
                                                      : SW_SHOWNORMAL);
    FShowing = false;
    if (OnShow) OnShow(this);
    // The focus goes to the active control, else to the first in tab order.
    TWinControl* target =
        FActiveControl && FActiveControl->CanFocus() ? FActiveControl : FindNextControl(nullptr, true, true);
    if (target && FVisible)
      target->SetFocus();
    else if (FVisible && FHandle)
      ::nyx::SetFocus(FHandle);
  } else {
    if (FHandle) ShowWindow(FHandle, SW_HIDE);
    if (OnHide) OnHide(this);
  }
}

bool TCustomForm::CloseQuery() {
  // Closing is allowed unless a handler turns the flag off, so a form without a handler can be
  // closed.
  bool can = true;
  if (OnCloseQuery) OnCloseQuery(this, can);
  return can;
}

void TCustomForm::Close() {
  if (FModal) {
    // A modal form is not hidden here. Setting the result makes the loop in ShowModal finish, and
    // that method then fires OnClose, hides the form and enables the others.
    if (CloseQuery()) FModalResult = mrCancel;
    return;
  }
  if (!CloseQuery()) return;
  // The handler receives the default action and may replace it. For the main form any answer but
  // caNone hides it and ends the application; other forms are hidden, minimized or released as the
  // action says.
  TCloseAction action = (Application && Application->MainForm() == this) ? caFree : caHide;
  if (OnClose) OnClose(this, action);
  if (action == caNone) return;
  if (Application && Application->MainForm() == this) {
    Hide();
    Application->Terminate();
    return;
  }
  if (action == caHide)
    Hide();
  else if (action == caMinimize)
    SetWindowState(wsMinimized);
  else
    Release();
}

void TCustomForm::Release() {
  // Posted rather than deleted at once, because the caller is often one of the form's own methods
  // or handlers. The application's window deletes the form when the message is dispatched, so
  // messages must still be pumped after this call.
  if (Application) PostMessage(Application->Handle(), CM_RELEASE, 0, reinterpret_cast<LPARAM>(this));
}

TModalResult TCustomForm::ShowModal() {
  if (FVisible || FModal) throw EInvalidOperation("Cannot make a visible window modal");
  // Every other enabled form is disabled while this one runs; they come back afterwards.
  std::vector<TCustomForm*> disabled;
  if (Screen)
    for (TCustomForm* f : Screen->FForms)
      if (f != this && f->HandleAllocated() && f->Enabled() && IsWindowEnabled(f->FHandle)) {
        // Just forms that were enabled are recorded, so nested modal forms unwind correctly: if A
        // shows B and B shows C, A is already disabled when C starts, and closing C enables B but
        // not A.
        EnableWindow(f->FHandle, false);
        disabled.push_back(f);
      }
  const HWND previous = GetActiveWindow();
  FModal = true;
  FModalResult = mrNone;
  try {
    Show();
    while (FModalResult == mrNone) {
      if (!Application) throw EInvalidOperation("No application to run a modal loop");
      Application->HandleMessage();
      if (Application->Terminated()) FModalResult = mrCancel;
      // A button or Close sets the result, and the query can still refuse it; the result then goes
      // back to mrNone and the loop carries on.
      if (FModalResult != mrNone && !CloseQuery()) FModalResult = mrNone;
    }
  } catch (...) {
    FModal = false;
    for (TCustomForm* f : disabled) EnableWindow(f->FHandle, true);
    throw;
  }
  if (FModalResult != mrNone) {
    TCloseAction action = caHide;
    if (OnClose) OnClose(this, action);
  }
  FModal = false;
  // The form is hidden whatever action OnClose left behind, and it is not freed: the caller still
  // owns it and can read its controls after the result is returned.
  Hide();
  for (TCustomForm* f : disabled)
    if (f->HandleAllocated()) EnableWindow(f->FHandle, true);
  if (previous && IsWindow(previous)) SetActiveWindow(previous);
  return FModalResult;
}

void TCustomForm::PreviewKeyDown(uint16_t& Key, TShiftState Shift) {
  // Skipped when the form's own window has the focus, since there is then no control whose key
  // could be previewed.
  if (FKeyPreview && OnKeyDown && GetFocus() != FHandle) OnKeyDown(this, Key, Shift);
}

bool TCustomForm::BroadcastDialogKey(TWinControl* parent, UINT msg, WPARAM key, LPARAM shift) {
  for (int32_t i = 0; i < parent->ControlCount(); ++i) {
    TControl* c = parent->Controls(i);
    // Leaves out the whole branch, so an accelerator cannot reach a button on a hidden or disabled
    // panel.
    if (!c->Visible() || !c->Enabled()) continue;
    // A control is asked before its children, and the first one that answers with a nonzero result
    // ends the search, so with a duplicate accelerator the earlier control wins.
    if (c->Perform(msg, key, shift)) return true;
    if (auto* w = dynamic_cast<TWinControl*>(c); w && BroadcastDialogKey(w, msg, key, shift)) return true;
  }
  return false;
}

bool TCustomForm::DialogChar(char32_t Accelerator) {
  return BroadcastDialogKey(this, CM_DIALOGCHAR, static_cast<WPARAM>(Accelerator), 0);
}

bool TCustomForm::DialogKey(uint16_t Key, TShiftState Shift) {
  // Tab moves forward and Shift+Tab backward, while Ctrl+Tab falls through to the broadcast like
  // Enter and Esc, with the shift state packed into the LPARAM.
  if (Key == VK_TAB && !Shift.Contains(ssCtrl)) {
    TWinControl* current = FActiveControl;
    // The remembered control may not be the one with the focus, so the real focus is looked up. If
    // that is the form itself, null is passed and the search starts from the beginning of the tab
    // order.
    if (!current || !current->Focused()) current = FindControl(GetFocus());
    SelectNext(current == this ? nullptr : current, !Shift.Contains(ssShift), true);
    return true;
  }
  return BroadcastDialogKey(this, CM_DIALOGKEY, Key, static_cast<LPARAM>(Shift.Bits()));
}

void TCustomForm::PaintWindow(HDC dc) {
  if (!OnPaint) return;
  FCanvas->Font()->Assign(FFont.get());
  FCanvas->Brush()->SetColor(FColor);
  // The canvas borrows the device context for the length of OnPaint. It is detached on both ways
  // out, because the context is not valid after painting and a later drawing call must not use it.
  FCanvas->SetHandle(dc);
  try {
    OnPaint(this);
  } catch (...) {
    FCanvas->SetHandle(HDC());
    throw;
  }
  FCanvas->SetHandle(HDC());
}

void TCustomForm::WndProc(TMessage& m) {
  switch (m.Msg) {
    case WM_CLOSE:
      Close();
      m.Result = 0;
      return;
    case WM_ACTIVATE:
      if (LoWord(m.WParam) != WA_INACTIVE) {
        if (OnActivate) OnActivate(this);
        // Coming back to the form puts the focus on the control that had it last. The message is
        // then finished here and the base class does not see it.
        if (FActiveControl && FActiveControl->CanFocus() && !FActiveControl->Focused()) {
          FActiveControl->SetFocus();
          m.Result = 0;
          return;
        }
      }
      break;
    case WM_SETFOCUS:
      // The form itself takes the focus only when it holds no control that could.
      if (FActiveControl && FActiveControl->CanFocus() && FActiveControl != this) {
        FActiveControl->SetFocus();
        m.Result = 0;
        return;
      }
      break;
    default:
      break;
  }
  TScrollingWinControl::WndProc(m);
}

void TCustomForm::GetChildren(const TGetChildProc& Proc, TComponent* Root) {
  TScrollingWinControl::GetChildren(Proc, Root);
}

const TClassInfo& TForm::StaticClass() {
  static const TClassInfo info = DefineClass<TForm, TCustomForm>("TForm");
  return info;
}

TForm::TForm(TComponent* AOwner) : TCustomForm(AOwner) {}

// ---- TScreen --------------------------------------------------------------------------------

const TClassInfo& TScreen::StaticClass() {
  static const TClassInfo info = DefineClass<TScreen, TComponent>("TScreen");
  return info;
}

TScreen::TScreen(TComponent* AOwner) : TComponent(AOwner) {}

TCustomForm* TScreen::Forms(int32_t index) const {
  // Both ends are checked before the cast to size_t, which would turn a negative index into a huge
  // one.
  if (index < 0 || index >= FormCount()) throw EListError(Format(SListIndexError, index));
  return FForms[static_cast<size_t>(index)];
}

int32_t TScreen::Width() const {
  return WndBackend() ? WndBackend()->ScreenWidth() : 0;
}

int32_t TScreen::Height() const {
  return WndBackend() ? WndBackend()->ScreenHeight() : 0;
}

TCustomForm* TScreen::ActiveForm() const {
  const HWND active = GetActiveWindow();
  for (TCustomForm* f : FForms)
    if (f->HandleAllocated() && f->Handle() == active) return f;
  return nullptr;
}

TWinControl* TScreen::ActiveControl() const {
  return FindControl(GetFocus());
}

// ---- THintWindow ----------------------------------------------------------------------------

const TClassInfo& THintWindow::StaticClass() {
  static const TClassInfo info = DefineClass<THintWindow, TCustomControl>("THintWindow");
  return info;
}

THintWindow::THintWindow(TComponent* AOwner) : TCustomControl(AOwner) {
  // Starts hidden, with its own colours; ActivateHint sizes and shows it.
  FVisible = false;
  FColor = clInfoBk;
  FFont->SetColor(clInfoText);
  FParentFont = false;
}

void THintWindow::CreateParams(TCreateParams& p) {
  TCustomControl::CreateParams(p);
  p.Style = WS_POPUP | WS_BORDER;
  // WS_EX_NOACTIVATE lets the hint appear without taking activation from the form the user is
  // working in.
  p.ExStyle = WS_EX_TOOLWINDOW | WS_EX_TOPMOST | WS_EX_NOACTIVATE;
}

void THintWindow::ActivateHint(POINT at, const std::string& text) {
  SetText(text);
  HDC dc = CreateCompatibleDC(HDC());
  const HFONT old = SelectObject(dc, FFont->Handle());
  RECT r{0, 0, 300, 0};
  // DT_CALCRECT draws nothing; it wraps the text at 300 pixels and writes the needed size into r.
  // The memory context is there just to measure with the hint's font.
  DrawText(dc, text, &r, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
  SelectObject(dc, old);
  DeleteDC(dc);
  // Kept on the screen: moved left or above the mouse when it would leave it.
  const int32_t w = r.Right + 8, h = r.Bottom + 4;
  const int32_t sw = Screen ? Screen->Width() : at.X + w, sh = Screen ? Screen->Height() : at.Y + h;
  // HintTimer passes a point 20 pixels below the mouse. When the hint would pass the lower edge,
  // its bottom goes to at.Y - 24, which is 4 pixels above the mouse, so the hint does not cover
  // it.
  SetBounds(std::clamp(at.X, 0, std::max(0, sw - w)), at.Y + h > sh ? at.Y - h - 24 : at.Y, w, h);
  Show();
  if (FHandle) SetWindowPos(FHandle, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  Invalidate();
}

void THintWindow::Paint() {
  HDC dc = FCanvas->Handle();
  RECT r = ClientRect();
  FillRect(dc, &r, ColorBrush(FColor));
  const HFONT old = SelectObject(dc, FFont->Handle());
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, ColorToRGB(FFont->Color()));
  InflateRect(&r, -3, -1);
  DrawText(dc, FText, &r, DT_WORDBREAK | DT_NOPREFIX);
  SelectObject(dc, old);
}

// ---- TApplication ---------------------------------------------------------------------------

namespace {
constexpr uintptr_t kHintShowTimer = 1, kHintHideTimer = 2;
}

const TClassInfo& TApplication::StaticClass() {
  static const TClassInfo info = DefineClass<TApplication, TComponent>("TApplication");
  return info;
}

TApplication::TApplication(TComponent* AOwner) : TComponent(AOwner) {
  // The hook holds this object, so the destructor clears it before anything else and no mouse move
  // can reach a half-destroyed application.
  ControlMouseHook = [this](TControl* c) { HintMouseMove(c); };
}

TApplication::~TApplication() {
  ControlMouseHook = nullptr;
  if (FHintControl) FHintControl->RemoveFreeNotification(this);
  FHintControl = nullptr;
  FHintWindow = nullptr;  // owned: freed with the other components
  // Owned components go before the hidden window, because that window owns the forms' windows and
  // destroying it first would take them down while their objects still use them.
  DestroyComponents();
  if (FHandle && IsWindow(FHandle)) DestroyWindow(FHandle);
}

void TApplication::Initialize() {
  Handle();
}

HWND TApplication::Handle() {
  // Made on demand and made again if the window has been destroyed, so callers should ask for the
  // handle here rather than keep a copy.
  if (!FHandle || !IsWindow(FHandle)) {
    WNDCLASS wc;
    wc.lpszClassName = "TApplication";
    // A lambda without captures converts to the plain function pointer the window class needs. It
    // therefore goes through the global Application, which may be null, instead of this.
    wc.lpfnWndProc = [](HWND h, UINT msg, WPARAM wp, LPARAM lp) -> LRESULT {
      // The second half of TCustomForm::Release: the form's address travels in the LPARAM, and by
      // now the method that asked for the release has normally returned to the loop.
      if (msg == CM_RELEASE) {
        delete reinterpret_cast<TCustomForm*>(lp);
        return 0;
      }
      if (msg == WM_CLOSE) {
        if (Application) Application->Terminate();
        return 0;
      }
      if (msg == WM_TIMER && Application) {
        Application->HintTimer(wp);
        return 0;
      }
      return DefWindowProc(h, msg, wp, lp);
    };
    RegisterClass(wc);
    FHandle = CreateWindowEx(0, "TApplication", FTitle, WS_POPUP, 0, 0, 0, 0, HWND());
  }
  return FHandle;
}

void TApplication::HintMouseMove(TControl* control) {
  // The nearest control up the parents that has a hint to show.
  TControl* target = control;
  while (target && (!target->ShowHint() || target->Hint().empty())) target = target->Parent();
  // Moving between controls that share one hint, such as two labels on a panel that has it,
  // neither restarts the delay nor hides the hint. A null control skips this test and cancels.
  if (control && target == FHintControl) return;
  CancelHint();
  FHintControl = target;
  if (!target) return;
  target->FreeNotification(this);  // a control that goes away takes its pending hint along
  if (FHintPause > 0) SetTimer(Handle(), kHintShowTimer, FHintPause);
}

void TApplication::Notification(TComponent* AComponent, TOperation Operation) {
  TComponent::Notification(AComponent, Operation);
  if (Operation != opRemove) return;
  // The control is going away, so its pending or visible hint is cancelled before FHintControl
  // could be used again.
  if (AComponent == FHintControl) CancelHint();
  if (AComponent == FHintWindow) FHintWindow = nullptr;
}

void TApplication::CancelHint() {
  if (FHandle) {
    KillTimer(FHandle, kHintShowTimer);
    KillTimer(FHandle, kHintHideTimer);
  }
  if (FHintControl) FHintControl->RemoveFreeNotification(this);
  FHintControl = nullptr;
  if (FHintWindow && FHintWindow->Visible()) FHintWindow->Hide();
}

void TApplication::HintTimer(uintptr_t id) {
  // Window timers repeat until killed, and each of these two is meant to fire once. FHintControl
  // is kept after hiding, so the same hint does not return until the mouse has been over something
  // else.
  KillTimer(FHandle, id);
  if (id == kHintHideTimer) {
    if (FHintWindow) FHintWindow->Hide();
    return;
  }
  if (id != kHintShowTimer || !FHintControl || !FHintControl->Showing()) return;
  if (!FHintWindow) FHintWindow = new THintWindow(this);
  POINT p{};
  GetCursorPos(&p);
  FHintWindow->ActivateHint({p.X, p.Y + 20}, FHintControl->Hint());
  SetTimer(FHandle, kHintHideTimer, FHintHidePause);
}

void TApplication::SetTitle(const std::string& v) {
  FTitle = v;
  if (FHandle) SetWindowText(FHandle, v);
}

void TApplication::Terminate() {
  FTerminated = true;
  // The loop may be waiting inside GetMessage. An empty message wakes it, so it returns and sees
  // the flag.
  if (FHandle) PostMessage(FHandle, WM_NULL);
}

bool TApplication::ProcessMessage(MSG& msg) {
  try {
    TranslateMessage(&msg);
    DispatchMessage(&msg);
  } catch (...) {
    // Caught per message, so an exception in one handler is reported and the loop goes on with the
    // next message.
    HandleException(this);
  }
  return true;
}

void TApplication::ProcessMessages() {
  MSG msg;
  // Takes what is waiting without blocking. The limit of 100000 messages lets the caller get
  // control back even if handlers keep posting new ones.
  for (int guard = 0; guard < 100000 && PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE); ++guard) {
    if (msg.message == WM_QUIT) {
      FTerminated = true;
      return;
    }
    ProcessMessage(msg);
  }
}

void TApplication::HandleMessage() {
  MSG msg;
  // Waits for a message; a false result means the quit message has arrived.
  if (!GetMessage(&msg)) {
    FTerminated = true;
    return;
  }
  ProcessMessage(msg);
}

void TApplication::Run() {
  Handle();
  if (FMainForm) FMainForm->Show();
  while (!FTerminated && FMainForm) HandleMessage();
}

void TApplication::HandleException(TObject* Sender) {
  // Must be called from inside a catch block, as ProcessMessage does; with no exception in flight
  // there is nothing to report. Throwing it again lets the handlers below sort it by type.
  std::exception_ptr current = std::current_exception();
  if (!current) return;
  try {
    std::rethrow_exception(current);
  } catch (const Exception& e) {
    if (OnException)
      OnException(Sender, e);
    else
      ShowException(e);
  } catch (const std::exception& e) {
    // Foreign exceptions are wrapped, so OnException and ShowException deal with one type,
    // whatever was thrown.
    const Exception wrapped(e.what());
    if (OnException)
      OnException(Sender, wrapped);
    else
      ShowException(wrapped);
  } catch (...) {
    const Exception unknown("Unknown exception");
    if (OnException)
      OnException(Sender, unknown);
    else
      ShowException(unknown);
  }
}

void TApplication::ShowException(const Exception& E) {
  std::string text = E.Message();
  // Ends the message with a full stop if it lacks one: "File not found" becomes "File not found."
  // while an empty text stays empty.
  if (!text.empty() && text.back() != '.') text += '.';
  MessageDlg(text, mtError, {mbOK});
}

void InitializeForms() {
  // Clears any earlier pair first, so calling this twice starts afresh instead of leaking the old
  // objects.
  FinalizeForms();
  Screen = new TScreen(nullptr);
  Application = new TApplication(nullptr);
}

void FinalizeForms() {
  // The application goes first: forms it owns are destroyed with it, and their destructors still
  // remove themselves from Screen. Both pointers end as null, so a second call does nothing.
  delete Application;
  Application = nullptr;
  delete Screen;
  Screen = nullptr;
}

}  // namespace nyx
