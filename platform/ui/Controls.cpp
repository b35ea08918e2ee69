// TControl, TGraphicControl, TWinControl and TCustomControl: bounds and alignment, inherited
// fonts and colours, windows made on demand through one shared window procedure, painting of
// graphic children, focus and tab order, and the property tables form files use.
#include "platform/ui/Controls.h"

#include <algorithm>
#include <map>
#include <unordered_map>
#include <unordered_set>

#include "platform/gdi/GdiClassic.h"
#include "platform/gdi/GdiText.h"

namespace nyx {

const TEnumInfo kAlignInfo{"TAlign", {"alNone", "alTop", "alBottom", "alLeft", "alRight", "alClient"}};

// Declared early because EnsureWindowClass needs its address.
LRESULT ControlWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

namespace {

// The link from a window to its control. ControlWindowProc or CreateHandle adds an entry;
// DestroyHandle or WM_NCDESTROY takes it out. As a local static it is built on first use, whatever
// the order in which other statics start.
std::unordered_map<HWND, TWinControl*>& HandleMap() {
  static std::unordered_map<HWND, TWinControl*> map;
  return map;
}
// The control whose window is being created. CreateHandle sets it just before CreateWindowEx, and
// the first message from a window not yet in the map claims it.
TWinControl* gCreating = nullptr;

void EnsureWindowClass(const std::string& name) {
  // The window system forgets classes when it restarts; registering again is harmless.
  WNDCLASS wc;
  // Without this style a window gets no double-click messages, and OnDblClick would not fire for
  // it.
  wc.style = CS_DBLCLKS;
  wc.lpszClassName = name;
  wc.lpfnWndProc = ControlWindowProc;
  RegisterClass(wc);
}

}  // namespace

LRESULT ControlWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  // The way in for window messages: find the control by its handle, wrap the message in a
  // TMessage, run it through the control's WindowProc and return the Result left there.
  auto& map = HandleMap();
  auto it = map.find(hwnd);
  TWinControl* control = it == map.end() ? nullptr : it->second;
  // Messages arrive while CreateWindowEx is still running, before it has returned the handle. The
  // link is made here so that handlers called during creation already find FHandle set. Clearing
  // gCreating at once leaves the slot free for a window created inside such a handler.
  if (!control && gCreating) {
    control = gCreating;
    gCreating = nullptr;
    control->FHandle = hwnd;
    map[hwnd] = control;
  }
  // This also takes the messages sent while DestroyHandle runs, since it removes the map entry
  // first.
  if (!control) return DefWindowProc(hwnd, msg, wParam, lParam);
  TMessage m{msg, wParam, lParam, 0};
  if (control->WindowProc)
    control->WindowProc(m);
  else
    control->WndProc(m);
  // The last message a window receives. It matters for windows that go without their own
  // DestroyHandle, such as children destroyed along with the parent's window; their controls would
  // otherwise keep a dead handle.
  if (msg == WM_NCDESTROY) {
    map.erase(hwnd);
    if (control->FHandle == hwnd) control->FHandle = HWND();
  }
  return m.Result;
}

// Called with the control on a mouse move and with null on a button press; when empty it is
// skipped.
std::function<void(TControl*)> ControlMouseHook;

TWinControl* FindControl(HWND hwnd) {
  // Null for a null handle or a window that belongs to no control, so callers can pass GetFocus()
  // straight in.
  auto it = HandleMap().find(hwnd);
  return it == HandleMap().end() ? nullptr : it->second;
}

TShiftState KeyboardShiftState() {
  TShiftState s;
  // GetKeyState sets the high bit while a key is down, which makes the value negative.
  if (GetKeyState(VK_SHIFT) < 0) s.Include(ssShift);
  if (GetKeyState(VK_CONTROL) < 0) s.Include(ssCtrl);
  if (GetKeyState(VK_MENU) < 0) s.Include(ssAlt);
  return s;
}

TShiftState MouseShiftState(WPARAM keys) {
  TShiftState s;
  if (keys & MK_SHIFT) s.Include(ssShift);
  if (keys & MK_CONTROL) s.Include(ssCtrl);
  if (keys & MK_LBUTTON) s.Include(ssLeft);
  if (keys & MK_RBUTTON) s.Include(ssRight);
  if (keys & MK_MBUTTON) s.Include(ssMiddle);
  // The mouse message's key flags have no bit for Alt, so it is read from the keyboard.
  if (GetKeyState(VK_MENU) < 0) s.Include(ssAlt);
  return s;
}

std::string StripHotkey(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    // A marker is dropped and the character after it copied as it is, so "&File" gives "File" and
    // "A && B" gives "A & B". A lone '&' at the end is dropped too: "Save&" gives "Save".
    if (text[i] == '&' && i + 1 < text.size())
      ++i;
    else if (text[i] == '&')
      continue;
    out += text[i];
  }
  return out;
}

char32_t GetHotkey(const std::string& text) {
  for (size_t i = 0; i + 1 < text.size(); ++i) {
    if (text[i] != '&') continue;
    // A doubled '&' is literal text, so both characters are passed over: "R&&D &x" yields 'X', not
    // '&'.
    if (text[i + 1] == '&') {
      ++i;
      continue;
    }
    const char c = text[i + 1];
    // ASCII letters are raised to upper case to match the virtual key codes that WndProc passes to
    // DialogChar. The result is 0 when no letter is marked.
    return static_cast<char32_t>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
  }
  return 0;
}

// The brush stays shared: a caller must not delete it, since later calls return the same handle.
HBRUSH ColorBrush(TColor color) {
  // A system colour is recognised by its top byte, and its low byte is the index of the colour. It
  // is asked for each time instead of being cached.
  if (color < 0 && (static_cast<uint32_t>(color) & 0xFF000000u) == static_cast<uint32_t>(clSystemColor))
    return GetSysColorBrush(static_cast<int>(color & 0xFF));
  static std::map<TColor, HBRUSH> cache;
  // The lookup inserts an empty handle for a new colour, which the next step fills in. Entries
  // stay for the life of the process, one for each distinct colour.
  HBRUSH& b = cache[color];
  if (!b) b = CreateSolidBrush(ColorToRGB(color));
  return b;
}

// ---- TControl -------------------------------------------------------------------------------

const TClassInfo& TControl::StaticClass() {
  static const TClassInfo info =
      DefineClass<TControl, TComponent>("TControl", [](TClassBuilder<TControl>& b) {
        // StoredIf qualifies the property named just before it. Font is left out while ParentFont
        // holds, because Loaded then copies it from the parent.
        b.Integer("Left", &TControl::Left, &TControl::SetLeft)
            .Integer("Top", &TControl::Top, &TControl::SetTop)
            .Integer("Width", &TControl::Width, &TControl::SetWidth)
            .Integer("Height", &TControl::Height, &TControl::SetHeight)
            .Enum("Align", kAlignInfo, &TControl::Align, &TControl::SetAlign, alNone)
            .String("Caption", &TControl::Caption, &TControl::SetCaption, std::string())
            .StoredIf(&TControl::IsCaptionStored)
            .IntegerIdent("Color", ColorIdents(), &TControl::Color, &TControl::SetColor)
            .StoredIf(&TControl::IsColorStored)
            .Boolean("ParentColor", &TControl::ParentColor, &TControl::SetParentColor, false)
            .Object<TFont>("Font", [](const TControl& c) { return c.Font(); })
            .StoredIf([](const TControl& c) { return !c.ParentFont(); })
            .Boolean("ParentFont", &TControl::ParentFont, &TControl::SetParentFont, true)
            .Boolean("Visible", &TControl::Visible, &TControl::SetVisible, true)
            .Boolean("Enabled", &TControl::Enabled, &TControl::SetEnabled, true)
            .Integer("Cursor", &TControl::Cursor, &TControl::SetCursor, crDefault)
            .String("Hint", &TControl::Hint, &TControl::SetHint, std::string())
            .Boolean("ShowHint", &TControl::ShowHint, &TControl::SetShowHint, false)
            .Event(
                "OnClick", [](const TControl& c) { return c.OnClick; },
                [](TControl& c, TNotifyEvent e) { c.OnClick = std::move(e); })
            .Event(
                "OnDblClick", [](const TControl& c) { return c.OnDblClick; },
                [](TControl& c, TNotifyEvent e) { c.OnDblClick = std::move(e); })
            .Event(
                "OnMouseDown", [](const TControl& c) { return c.OnMouseDown; },
                [](TControl& c, TMouseEvent e) { c.OnMouseDown = std::move(e); })
            .Event(
                "OnMouseUp", [](const TControl& c) { return c.OnMouseUp; },
                [](TControl& c, TMouseEvent e) { c.OnMouseUp = std::move(e); })
            .Event(
                "OnMouseMove", [](const TControl& c) { return c.OnMouseMove; },
                [](TControl& c, TMouseMoveEvent e) { c.OnMouseMove = std::move(e); });
      });
  return info;
}

TControl::TControl(TComponent* AOwner) : TComponent(AOwner), FFont(std::make_unique<TFont>()) {
  // Messages go through this function object rather than straight to WndProc, so they can be
  // intercepted by replacing it. ControlWindowProc and Perform both honour it.
  WindowProc = [this](TMessage& m) { WndProc(m); };
  // Changing the font directly makes it the control's own and ends ParentFont. FAdoptingFont marks
  // the one exception, the copy made by ParentFontChanged.
  FFont->OnChange = [this](TObject*) {
    if (!FAdoptingFont) FParentFont = false;
    FontChanged();
  };
}

TControl::~TControl() {
  // Unhooked first, so a late font change cannot call into a control that is half destroyed.
  FFont->OnChange = nullptr;
  // A windowed control has already left its parent in its own destructor. Here it would no longer
  // pass as a TWinControl, and RemoveControl would search the wrong list.
  if (FParent) FParent->RemoveControl(this);
}

void TControl::SetBounds(int32_t ALeft, int32_t ATop, int32_t AWidth, int32_t AHeight) {
  AWidth = std::max(AWidth, 0);
  AHeight = std::max(AHeight, 0);
  // Unchanged bounds end here, which also keeps repeated layout passes from causing needless
  // repaints.
  if (ALeft == FLeft && ATop == FTop && AWidth == FWidth && AHeight == FHeight) return;
  const bool graphic = !IsWindowed();
  // A graphic control is drawn on its parent, so the old area is marked before the move and the
  // new one after it. Without the first call the old image would stay behind.
  if (graphic) Invalidate();
  FLeft = ALeft;
  FTop = ATop;
  FWidth = AWidth;
  FHeight = AHeight;
  BoundsChanged();
  if (graphic) Invalidate();
  // While the parent is aligning, it is the one setting these bounds and needs no report of them.
  if (FParent && !FParent->FAligning) FParent->ControlBoundsChanged(this);
}

RECT TControl::ClientRect() const {
  return {0, 0, FWidth, FHeight};
}

void TControl::SetClientWidth(int32_t v) {
  // Keeps the difference between outer and client size: with a width of 200 and a client width of
  // 192, asking for 300 sets the width to 308.
  SetWidth(FWidth - ClientWidth() + v);
}

void TControl::SetClientHeight(int32_t v) {
  SetHeight(FHeight - ClientHeight() + v);
}

void TControl::SetParent(TWinControl* AParent) {
  if (AParent == FParent) return;
  if (AParent == this) throw EInvalidOperation("A control cannot have itself as its parent");
  // The control leaves the old parent before joining the new one, because InsertControl overwrites
  // FParent and would leave a stale entry in the old list.
  if (FParent) FParent->RemoveControl(this);
  if (AParent) AParent->InsertControl(this);
}

bool TControl::Showing() const {
  // One hidden ancestor is enough to make the control not showing, whatever its own flag says.
  for (const TControl* c = this; c; c = c->FParent)
    if (!c->FVisible) return false;
  return true;
}

void TControl::SetVisible(bool v) {
  if (v == FVisible) return;
  if (!v && !IsWindowed()) Invalidate();
  FVisible = v;
  VisibleChanged();
}

void TControl::VisibleChanged() {
  Invalidate();
  // AlignControls passes over invisible controls, so hiding or showing an aligned one changes the
  // space left for its siblings.
  if (FParent && FAlign != alNone) FParent->Realign();
}

void TControl::SetEnabled(bool v) {
  if (v == FEnabled) return;
  FEnabled = v;
  EnabledChanged();
}

void TControl::SetAlign(TAlign v) {
  if (v == FAlign) return;
  FAlign = v;
  if (FParent) FParent->Realign();
}

void TControl::SetText(const std::string& v) {
  if (v == FText) return;
  FText = v;
  TextChanged();
}

void TControl::SetParentFont(bool v) {
  // Turning the flag off leaves the present font as it is; turning it on copies the parent's at
  // once.
  FParentFont = v;
  if (v && FParent) ParentFontChanged();
}

void TControl::ParentFontChanged() {
  if (!FParentFont || !FParent) return;
  // Assign can fire the font's OnChange, whose handler would clear FParentFont and cut the control
  // off from its parent's later changes.
  FAdoptingFont = true;
  FFont->Assign(FParent->Font());
  FAdoptingFont = false;
  // Called outright, so the control repaints, and a windowed one passes the font on, even if
  // Assign raised no change.
  FontChanged();
}

void TControl::SetColor(TColor v) {
  // Cleared before the comparison: choosing the colour the control already has still makes it the
  // control's own.
  FParentColor = false;
  if (v == FColor) return;
  FColor = v;
  ColorChanged();
  // Children with ParentColor copy the new colour through SetColor, and so hand it on to their own
  // children.
  if (auto* w = dynamic_cast<TWinControl*>(this))
    for (int32_t i = 0; i < w->ControlCount(); ++i) w->Controls(i)->ParentColorChanged();
}

void TControl::SetParentColor(bool v) {
  FParentColor = v;
  if (v && FParent) ParentColorChanged();
}

void TControl::ParentColorChanged() {
  if (!FParentColor || !FParent) return;
  SetColor(FParent->Color());
  // SetColor has just cleared the flag, so it is set again to keep following the parent.
  FParentColor = true;
}

void TControl::FontChanged() {
  Invalidate();
}

POINT TControl::ClientToScreen(POINT p) const {
  // With a window the system converts the point. Otherwise the position is added and the parent
  // goes on: (3, 4) in a control at (10, 5), whose parent's client area starts at screen (100,
  // 200), gives (113, 209). With neither window nor parent the point comes back unchanged.
  if (auto* w = dynamic_cast<const TWinControl*>(this); w && w->FHandle) {
    ::nyx::ClientToScreen(w->FHandle, &p);
    return p;
  }
  if (!FParent) return p;
  return FParent->ClientToScreen({p.X + FLeft, p.Y + FTop});
}

POINT TControl::ScreenToClient(POINT p) const {
  if (auto* w = dynamic_cast<const TWinControl*>(this); w && w->FHandle) {
    ::nyx::ScreenToClient(w->FHandle, &p);
    return p;
  }
  if (!FParent) return p;
  // The way back: the parent converts first, then this control's position is taken off.
  POINT q = FParent->ScreenToClient(p);
  return {q.X - FLeft, q.Y - FTop};
}

LRESULT TControl::Perform(UINT Msg, WPARAM WParam, LPARAM LParam) {
  // Runs the message at once, without the window system. Graphic children have no window, so their
  // paint and mouse messages come this way.
  TMessage m{Msg, WParam, LParam, 0};
  if (WindowProc)
    WindowProc(m);
  else
    WndProc(m);
  return m.Result;
}

void TControl::WndProc(TMessage& m) {
  switch (m.Msg) {
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN: {
      const TMouseButton b = m.Msg == WM_LBUTTONDOWN ? mbLeft : m.Msg == WM_RBUTTONDOWN ? mbRight : mbMiddle;
      // Remembers that the press began here, so a button that was pressed elsewhere and released
      // over this control does not count as a click.
      if (b == mbLeft) FClicking = true;
      if (ControlMouseHook) ControlMouseHook(nullptr);
      MouseDown(b, MouseShiftState(m.WParam), GetXLParam(m.LParam), GetYLParam(m.LParam));
      return;
    }
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
    case WM_MBUTTONUP: {
      const TMouseButton b = m.Msg == WM_LBUTTONUP ? mbLeft : m.Msg == WM_RBUTTONUP ? mbRight : mbMiddle;
      const int32_t x = GetXLParam(m.LParam), y = GetYLParam(m.LParam);
      const bool click = b == mbLeft && FClicking;
      if (b == mbLeft) FClicking = false;
      // Releasing outside the control cancels the click. FClickOnMouseUp lets a class switch off
      // this route to Click. OnClick comes before OnMouseUp.
      if (click && FClickOnMouseUp && x >= 0 && y >= 0 && x < FWidth && y < FHeight) Click();
      MouseUp(b, MouseShiftState(m.WParam), x, y);
      return;
    }
    case WM_LBUTTONDBLCLK:
      // The double-click message stands in for the second press, so the flag is set here as well
      // and the release after it counts as a click. OnMouseDown does not fire for it.
      FClicking = true;
      if (OnDblClick) OnDblClick(this);
      return;
    case WM_MOUSEMOVE:
      if (ControlMouseHook) ControlMouseHook(this);
      MouseMove(MouseShiftState(m.WParam), GetXLParam(m.LParam), GetYLParam(m.LParam));
      return;
    default:
      // Virtual: a graphic control just gets a Result of 0, while a windowed one passes the
      // message on to the window system.
      DefaultHandler(m);
  }
}

void TControl::DefaultHandler(TMessage& m) {
  m.Result = 0;
}

void TControl::MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  if (OnMouseDown) OnMouseDown(this, Button, Shift, X, Y);
}
void TControl::MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  if (OnMouseUp) OnMouseUp(this, Button, Shift, X, Y);
}
void TControl::MouseMove(TShiftState Shift, int32_t X, int32_t Y) {
  if (OnMouseMove) OnMouseMove(this, Shift, X, Y);
}

void TControl::Click() {
  if (OnClick) OnClick(this);
}

void TControl::Invalidate() {
  // A graphic control has no window to invalidate, so its rectangle is marked in the parent's.
  // With no parent window there is nothing on the screen to refresh.
  if (!FParent || !FParent->HandleAllocated()) return;
  RECT r = BoundsRect();
  InvalidateRect(FParent->FHandle, &r, true);
}

void TControl::Repaint() {
  Invalidate();
  Update();
}

void TControl::Update() {
  // Climbs to the nearest windowed control, whose override updates its window.
  if (FParent) FParent->Update();
}

void TControl::BringToFront() {
  if (!FParent) return;
  // The end of a list is the front: PaintControls draws from the start, and ControlAtPos searches
  // from the end. The lambda is generic because the two lists hold different pointer types.
  auto move = [this](auto& list) {
    auto it = std::find(list.begin(), list.end(), this);
    if (it == list.end()) return;
    auto* self = *it;
    list.erase(it);
    list.push_back(self);
  };
  if (auto* w = dynamic_cast<TWinControl*>(this)) {
    move(FParent->FWinControls);
    // The window order must follow the list; the flags keep the position, the size and the
    // activation as they are.
    if (w->HandleAllocated())
      SetWindowPos(w->FHandle, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  } else {
    move(FParent->FControls);
  }
  Invalidate();
}

TComponent* TControl::GetParentComponent() const {
  return FParent;
}

void TControl::SetParentComponent(TComponent* Value) {
  if (auto* w = dynamic_cast<TWinControl*>(Value)) SetParent(w);
}

void TControl::Loaded() {
  TComponent::Loaded();
  // Repeated after the insertion because the parent's font and colour may have been read in the
  // meantime.
  if (FParentFont) ParentFontChanged();
  if (FParentColor) ParentColorChanged();
}

// ---- TGraphicControl ------------------------------------------------------------------------

const TClassInfo& TGraphicControl::StaticClass() {
  static const TClassInfo info = DefineClass<TGraphicControl, TControl>("TGraphicControl");
  return info;
}

TGraphicControl::TGraphicControl(TComponent* AOwner)
    : TControl(AOwner), FCanvas(std::make_unique<TCanvas>()) {}

TGraphicControl::~TGraphicControl() = default;

void TGraphicControl::WndProc(TMessage& m) {
  if (m.Msg == WM_PAINT) {
    // The parent hands its DC over with the origin at this control's corner.
    FCanvas->Font()->Assign(FFont.get());
    FCanvas->Brush()->SetColor(FColor);
    FCanvas->SetHandle(HDC(static_cast<uint32_t>(m.WParam)));
    FCanvas->Lock();
    Paint();
    FCanvas->Unlock();
    // The DC belongs to the parent's paint pass and is only borrowed, so the canvas must not hold
    // on to it.
    FCanvas->SetHandle(HDC());
    m.Result = 0;
    return;
  }
  TControl::WndProc(m);
}

// ---- TWinControl ----------------------------------------------------------------------------

const TClassInfo& TWinControl::StaticClass() {
  static const TClassInfo info =
      DefineClass<TWinControl, TControl>("TWinControl", [](TClassBuilder<TWinControl>& b) {
        // Without a parent there is no position in a tab list and TabOrder reads -1, so it is not
        // stored.
        b.Integer("TabOrder", &TWinControl::TabOrder, &TWinControl::SetTabOrder)
            .StoredIf([](const TWinControl& c) { return c.Parent() != nullptr; })
            .Boolean("TabStop", &TWinControl::TabStop, &TWinControl::SetTabStop)
            .Event(
                "OnKeyDown", [](const TWinControl& c) { return c.OnKeyDown; },
                [](TWinControl& c, TKeyEvent e) { c.OnKeyDown = std::move(e); })
            .Event(
                "OnKeyUp", [](const TWinControl& c) { return c.OnKeyUp; },
                [](TWinControl& c, TKeyEvent e) { c.OnKeyUp = std::move(e); })
            .Event(
                "OnKeyPress", [](const TWinControl& c) { return c.OnKeyPress; },
                [](TWinControl& c, TKeyPressEvent e) { c.OnKeyPress = std::move(e); })
            .Event(
                "OnEnter", [](const TWinControl& c) { return c.OnEnter; },
                [](TWinControl& c, TNotifyEvent e) { c.OnEnter = std::move(e); })
            .Event(
                "OnExit", [](const TWinControl& c) { return c.OnExit; },
                [](TWinControl& c, TNotifyEvent e) { c.OnExit = std::move(e); });
      });
  return info;
}

TWinControl::TWinControl(TComponent* AOwner) : TControl(AOwner) {}

TWinControl::~TWinControl() {
  // Marked first, so nothing that runs while the window goes (a focus change) makes a new one.
  Destroying();
  // Leave the parent while this is still a windowed control to it.
  if (FParent) FParent->RemoveControl(this);
  // Children go with their parent, whoever owns them.
  while (!FWinControls.empty() || !FControls.empty()) {
    TControl* c = !FWinControls.empty() ? static_cast<TControl*>(FWinControls.back()) : FControls.back();
    // Taken out before the delete, so the child's destructor finds no parent and leaves these
    // lists alone. It also shortens the list, which is what ends the loop.
    RemoveControl(c);
    delete c;
  }
  DestroyHandle();
}

HWND TWinControl::Handle() {
  // Asking for the handle creates the window. Code that should act only on an existing window
  // tests FHandle instead.
  HandleNeeded();
  return FHandle;
}

void TWinControl::HandleNeeded() {
  if (!FHandle) CreateHandle();
}

void TWinControl::CreateParams(TCreateParams& p) {
  p.Caption = FText;
  // A window of its own is shown by VisibleChanged without activation, never at creation.
  p.Style = (FParent ? WS_CHILD | WS_CLIPSIBLINGS : 0) | (FVisible && FParent ? WS_VISIBLE : 0) |
            (FEnabled ? 0 : WS_DISABLED) | (FTabStop ? WS_TABSTOP : 0);
  p.ExStyle = 0;
  p.X = FLeft;
  p.Y = FTop;
  p.Width = FWidth;
  p.Height = FHeight;
  // The parent's handle must exist by now; CreateHandle sees to that first. FParentWindow serves
  // controls that have a window above them but no parent control.
  p.WndParent = FParent ? FParent->FHandle : FParentWindow;
  p.WinClassName = ClassName();
}

void TWinControl::CreateHandle() {
  // The test for destruction stops a late request for the handle from bringing back the window of
  // a dying control.
  if (FHandle || ComponentState().Contains(csDestroying)) return;
  if (FParent) FParent->HandleNeeded();
  if (FHandle) return;  // the parent made the children's windows too
  TCreateParams p;
  // Virtual, so each class can adjust the style and the class name; the name must be settled
  // before the window class is registered.
  CreateParams(p);
  EnsureWindowClass(p.WinClassName);
  gCreating = this;
  const HWND h =
      CreateWindowEx(p.ExStyle, p.WinClassName, p.Caption, p.Style, p.X, p.Y, p.Width, p.Height, p.WndParent);
  // Cleared in case no message claimed it, or the next unknown window would be tied to this
  // control.
  gCreating = nullptr;
  if (!h) throw EInvalidOperation("Error creating window of " + ClassName());
  // Needed when no message reached ControlWindowProc during creation: the link it would have made
  // is made here.
  if (!FHandle) {
    FHandle = h;
    HandleMap()[h] = this;
  }
  CreateWnd();
}

void TWinControl::CreateWnd() {
  // An index stays valid if the list grows while a child makes its window; an iterator might not.
  // This makes the windows of the whole subtree, since each child's CreateWnd does the same.
  for (size_t i = 0; i < FWinControls.size(); ++i) FWinControls[i]->HandleNeeded();
  // The client area can now be read from the real window, so the children are laid out again.
  Realign();
}

void TWinControl::DestroyHandle() {
  if (!FHandle) return;
  const HWND h = FHandle;
  // The links are cut before the window goes, so messages sent while it is destroyed reach
  // DefWindowProc and not this control.
  HandleMap().erase(h);
  FHandle = HWND();
  // The window may already be gone, for instance together with its parent's.
  if (IsWindow(h)) DestroyWindow(h);
}

TControl* TWinControl::Controls(int32_t index) const {
  if (index < 0 || index >= ControlCount()) throw EListError(Format(SListIndexError, index));
  // Graphic children come first, then windowed ones: with two graphic and three windowed children,
  // index 3 is the second windowed child.
  const size_t i = static_cast<size_t>(index);
  return i < FControls.size() ? FControls[i] : FWinControls[i - FControls.size()];
}

void TWinControl::InsertControl(TControl* c) {
  if (!c || c->FParent == this) return;
  // The walk starts at this control, so inserting it into itself or into one of its descendants is
  // refused before anything has changed. A loop in the parent chain would keep the methods that
  // climb it from ending.
  for (const TControl* p = this; p; p = p->FParent)
    if (p == c) throw EInvalidOperation("A control cannot be inserted into its own child");
  // Set before the child's window is made, because CreateParams takes the parent's handle from it.
  c->FParent = this;
  if (auto* w = dynamic_cast<TWinControl*>(c)) {
    FWinControls.push_back(w);
    FTabList.push_back(w);
    // If this control has no window yet, the child's waits too, and CreateWnd makes it later.
    if (FHandle) w->HandleNeeded();
  } else {
    FControls.push_back(c);
  }
  // A child that follows its parent takes over font and colour on joining.
  if (c->FParentFont) c->ParentFontChanged();
  if (c->FParentColor) c->ParentColorChanged();
  if (c->FAlign != alNone) Realign();
  c->Invalidate();
}

namespace {
TWinControl* TopParentOf(TWinControl* c);
}

void TWinControl::RemoveControl(TControl* c) {
  if (!c || c->FParent != this) return;
  // This must come while the child still has its parent, or a graphic child could not mark the
  // area it leaves.
  c->Invalidate();
  // Drops the mouse target, so later mouse messages are not sent to a control that may be deleted.
  if (FMouseControl == c) FMouseControl = nullptr;
  // The topmost control is told while the child is still linked and its window still exists.
  TopParentOf(this)->ControlRemoving(c);
  if (auto* w = dynamic_cast<TWinControl*>(c)) {
    // The window is tied to this parent's window, so it goes now; InsertControl or a later request
    // for the handle makes a new one. The control itself is not deleted.
    w->DestroyHandle();
    std::erase(FWinControls, w);
    std::erase(FTabList, w);
  } else {
    std::erase(FControls, c);
  }
  c->FParent = nullptr;
  if (c->FAlign != alNone && !ComponentState().Contains(csDestroying)) Realign();
}

bool TWinControl::ContainsControl(const TControl* c) const {
  // A control counts as containing itself, and null is contained in nothing.
  for (; c; c = c->FParent)
    if (c == this) return true;
  return false;
}

TControl* TWinControl::ControlAtPos(POINT p, bool allowDisabled) const {
  // Searched from the end, so the control painted last, on top, is found first. Windowed children
  // are left out because they get their own mouse messages. A disabled control lets the point
  // through to what lies under it, unless allowDisabled is set.
  for (auto it = FControls.rbegin(); it != FControls.rend(); ++it) {
    TControl* c = *it;
    if (!c->FVisible || (!c->FEnabled && !allowDisabled)) continue;
    RECT r = c->BoundsRect();
    if (PtInRect(&r, p)) return c;
  }
  return nullptr;
}

int32_t TWinControl::TabOrder() const {
  // During loading the number read from the file is returned, since the list is not sorted yet.
  if (FPendingTabOrder >= 0) return FPendingTabOrder;
  if (!FParent) return -1;
  const auto& list = FParent->FTabList;
  auto it = std::find(list.begin(), list.end(), this);
  return it == list.end() ? -1 : static_cast<int32_t>(it - list.begin());
}

void TWinControl::SetTabOrder(int32_t v) {
  if (ComponentState().Contains(csLoading)) {
    // Siblings arrive one by one; the parent sorts them once all are read.
    FPendingTabOrder = v;
    return;
  }
  if (!FParent) return;
  auto& list = FParent->FTabList;
  // Taken out first, so v counts positions among the siblings: moving A to 1 in A, B, C gives B,
  // A, C. Values out of range go to the nearest end.
  std::erase(list, this);
  const size_t at = static_cast<size_t>(std::clamp<int32_t>(v, 0, static_cast<int32_t>(list.size())));
  list.insert(list.begin() + static_cast<std::ptrdiff_t>(at), this);
}

void TWinControl::UpdateTabOrders() {
  std::stable_sort(FTabList.begin(), FTabList.end(), [](const TWinControl* a, const TWinControl* b) {
    // Controls without a number sort last, and the stable sort keeps equal ones in order of
    // arrival: numbers 2, none and 0 put the third control first, then the first, then the second.
    const int32_t x = a->FPendingTabOrder < 0 ? INT32_MAX : a->FPendingTabOrder;
    const int32_t y = b->FPendingTabOrder < 0 ? INT32_MAX : b->FPendingTabOrder;
    return x < y;
  });
  // With the numbers cleared, TabOrder reads the place in the list again.
  for (TWinControl* w : FTabList) w->FPendingTabOrder = -1;
}

void TWinControl::SetTabStop(bool v) {
  FTabStop = v;
  // An existing window gets its style bit changed; a later one gets it from CreateParams.
  if (FHandle) {
    const intptr_t style = GetWindowLong(FHandle, GWL_STYLE);
    SetWindowLong(FHandle, GWL_STYLE,
                  v ? (style | WS_TABSTOP) : (style & ~static_cast<intptr_t>(WS_TABSTOP)));
  }
}

bool TWinControl::CanFocus() const {
  // A hidden or disabled ancestor also bars the focus, not just the control's own state.
  for (const TControl* c = this; c; c = c->FParent)
    if (!c->FVisible || !c->FEnabled) return false;
  return true;
}

void TWinControl::SetFocus() {
  // Raises an error instead of ignoring the call, so callers that are not sure test CanFocus
  // first, as FindNextControl does.
  if (!CanFocus()) throw EInvalidOperation("Cannot focus a disabled or invisible window");
  ::nyx::SetFocus(Handle());
}

bool TWinControl::Focused() const {
  // True for this control's own window alone; the focus in a child does not count.
  return FHandle && GetFocus() == FHandle;
}

void TWinControl::GetTabOrderList(std::vector<TWinControl*>& list) const {
  for (TWinControl* w : FTabList) {
    // Each control is followed at once by its own descendants, so tabbing goes through a container
    // before its next sibling.
    list.push_back(w);
    w->GetTabOrderList(list);
  }
}

TWinControl* TWinControl::FindNextControl(TWinControl* current, bool forward, bool checkTabStop) const {
  std::vector<TWinControl*> list;
  GetTabOrderList(list);
  if (list.empty()) return nullptr;
  const auto n = static_cast<std::ptrdiff_t>(list.size());
  auto it = std::find(list.begin(), list.end(), current);
  // A control that is not in the list starts just outside it: forward from -1 reaches the first
  // entry, backward from n the last.
  std::ptrdiff_t start = it == list.end() ? (forward ? -1 : n) : it - list.begin();
  for (std::ptrdiff_t step = 1; step <= n; ++step) {
    // Wraps both ways without a negative index: with four entries, forward from 3 gives 0 and
    // backward from 0 gives 3. The last step returns to the start, so the current control itself
    // can be the answer if no other fits.
    std::ptrdiff_t i = ((start + (forward ? step : -step)) % n + n) % n;
    TWinControl* w = list[static_cast<size_t>(i)];
    if (w->CanFocus() && (!checkTabStop || w->FTabStop)) return w;
  }
  return nullptr;
}

void TWinControl::SelectNext(TWinControl* current, bool forward, bool checkTabStop) {
  if (TWinControl* next = FindNextControl(current, forward, checkTabStop)) next->SetFocus();
}

void TWinControl::SetBounds(int32_t ALeft, int32_t ATop, int32_t AWidth, int32_t AHeight) {
  AWidth = std::max(AWidth, 0);
  AHeight = std::max(AHeight, 0);
  if (ALeft == FLeft && ATop == FTop && AWidth == FWidth && AHeight == FHeight) return;
  FLeft = ALeft;
  FTop = ATop;
  FWidth = AWidth;
  FHeight = AHeight;
  // The fields are set before the window moves, because the move can send WM_WINDOWPOSCHANGED,
  // whose handler writes them again from the window. SWP_NOZORDER makes the empty second argument
  // count for nothing.
  if (FHandle) SetWindowPos(FHandle, HWND(), FLeft, FTop, FWidth, FHeight, SWP_NOZORDER | SWP_NOACTIVATE);
  BoundsChanged();
  if (FParent && !FParent->FAligning) FParent->ControlBoundsChanged(this);
}

void TWinControl::BoundsChanged() {
  Realign();
}

RECT TWinControl::ClientRect() const {
  RECT r{0, 0, FWidth, FHeight};
  // Without a window the full size stands in for the client area; CreateWnd aligns again once the
  // real one is known.
  if (FHandle) GetClientRect(FHandle, &r);
  return r;
}

// The hook for classes that keep part of the client area for themselves, as the page control does
// for its tabs.
void TWinControl::AdjustClientRect(RECT&) const {}

void TWinControl::ControlBoundsChanged(TControl* AControl) {
  // An unaligned child may move freely, but a change to an aligned one shifts the space of its
  // siblings.
  if (AControl->FAlign != alNone) Realign();
}

void TWinControl::Realign() {
  // Not now, but remembered: alignment waits while it is switched off, already running, or the
  // control is loading. EnableAlign or Loaded picks up the pending request.
  if (FAlignLevel > 0 || FAligning || ComponentState().Contains(csLoading) ||
      ComponentState().Contains(csDestroying)) {
    FRealignPending = true;
    return;
  }
  FRealignPending = false;
  RECT r = ClientRect();
  AdjustClientRect(r);
  // Keeps the children's SetBounds from starting another alignment inside this one. It must be
  // reset even when an exception passes through, or the control would not align again.
  FAligning = true;
  try {
    AlignControls(nullptr, r);
  } catch (...) {
    FAligning = false;
    throw;
  }
  FAligning = false;
}

void TWinControl::EnableAlign() {
  // Calls nest, and only the one that brings the level back to 0 aligns, if a request came in
  // meanwhile. A surplus call changes nothing.
  if (FAlignLevel > 0 && --FAlignLevel == 0 && FRealignPending) Realign();
}

void TWinControl::AlignControls(TControl*, RECT& r) {
  // Top and bottom bars take the full width first, then the sides take what height is left,
  // then the client control fills the rest; within one kind, nearer the edge comes first.
  std::vector<TControl*> all;
  for (TControl* c : FControls) all.push_back(c);
  for (TWinControl* c : FWinControls) all.push_back(c);
  auto pick = [&](TAlign a) {
    std::vector<TControl*> list;
    for (TControl* c : all)
      if (c->FAlign == a && c->FVisible) list.push_back(c);
    // Sorted by the present position, so bars keep their order from one pass to the next. Stable
    // sorting leaves bars at the same position in list order.
    std::stable_sort(list.begin(), list.end(), [a](const TControl* x, const TControl* y) {
      switch (a) {
        case alTop:
          return x->FTop < y->FTop;
        case alBottom:
          // Bottom and right compare the far edges in falling order, since the bar nearest the
          // parent's edge must be placed first.
          return x->FTop + x->FHeight > y->FTop + y->FHeight;
        case alLeft:
          return x->FLeft < y->FLeft;
        case alRight:
          return x->FLeft + x->FWidth > y->FLeft + y->FWidth;
        default:
          return false;
      }
    });
    return list;
  };
  // Each bar cuts its part off r. In 200 by 100, a top bar 20 high leaves rows 20 to 100, a bottom
  // bar 10 high goes to 90, and a left bar 50 wide gets a height of 70. A client control then
  // fills 150 by 70 at (50, 20).
  for (TControl* c : pick(alTop)) {
    c->SetBounds(r.Left, r.Top, std::max(0, r.Right - r.Left), c->FHeight);
    // Uses the height the control has after SetBounds, in case it did not take the one it was
    // given.
    r.Top += c->FHeight;
  }
  for (TControl* c : pick(alBottom)) {
    c->SetBounds(r.Left, r.Bottom - c->FHeight, std::max(0, r.Right - r.Left), c->FHeight);
    r.Bottom -= c->FHeight;
  }
  for (TControl* c : pick(alLeft)) {
    c->SetBounds(r.Left, r.Top, c->FWidth, std::max(0, r.Bottom - r.Top));
    r.Left += c->FWidth;
  }
  for (TControl* c : pick(alRight)) {
    c->SetBounds(r.Right - c->FWidth, r.Top, c->FWidth, std::max(0, r.Bottom - r.Top));
    r.Right -= c->FWidth;
  }
  // Several client controls share the same rectangle and lie on top of each other.
  for (TControl* c : pick(alClient))
    c->SetBounds(r.Left, r.Top, std::max(0, r.Right - r.Left), std::max(0, r.Bottom - r.Top));
}

void TWinControl::Invalidate() {
  // Before the window exists there is nothing to repaint.
  if (FHandle) InvalidateRect(FHandle, nullptr, true);
}

void TWinControl::Update() {
  if (FHandle) UpdateWindow(FHandle);
}

void TWinControl::SetText(const std::string& v) {
  if (v == FText) return;
  FText = v;
  // FText stays the master copy: a window made later gets its caption from it through
  // CreateParams.
  if (FHandle) SetWindowText(FHandle, v);
  TextChanged();
}

void TWinControl::SetEnabled(bool v) {
  if (v == FEnabled) return;
  FEnabled = v;
  if (FHandle) EnableWindow(FHandle, v);
  EnabledChanged();
}

void TWinControl::VisibleChanged() {
  // A control without a parent is a window of its own (a popup): showing it makes it.
  if (FVisible && !FHandle && !FParent && !ComponentState().Contains(csLoading) &&
      !ComponentState().Contains(csDestroying))
    HandleNeeded();
  // SW_SHOWNA shows the window without activating it, so the focus stays where it was.
  if (FHandle) ShowWindow(FHandle, FVisible ? SW_SHOWNA : SW_HIDE);
  if (FParent && FAlign != alNone) FParent->Realign();
}

void TWinControl::FontChanged() {
  Invalidate();
  // Children that follow their parent's font copy it and pass it on; the others return at once.
  for (int32_t i = 0; i < ControlCount(); ++i) Controls(i)->ParentFontChanged();
}

void TWinControl::Loaded() {
  TControl::Loaded();
  UpdateTabOrders();
  if (FRealignPending) {
    FAligning = false;
    // csLoading is still set while Loaded runs: realign by hand.
    FRealignPending = false;
    RECT r = ClientRect();
    AdjustClientRect(r);
    FAligning = true;
    AlignControls(nullptr, r);
    FAligning = false;
  }
}

void TWinControl::GetChildren(const TGetChildProc& Proc, TComponent* Root) {
  for (int32_t i = 0; i < ControlCount(); ++i) {
    TControl* c = Controls(i);
    // Children with another owner are left out, because they are not part of what this root
    // writes.
    if (c->Owner() == Root) Proc(c);
  }
  if (this == Root) {
    // Owned components without a parent (timers, dialogs) are written at the top level.
    for (int32_t i = 0; i < ComponentCount(); ++i) {
      TComponent* c = Components(i);
      if (!c->HasParent() || !c->GetParentComponent()) Proc(c);
    }
  }
}

void TWinControl::PaintControls(HDC dc, TControl* first) {
  auto it = FControls.begin();
  // Starts at the given control and goes on to those above it; if it is not among the graphic
  // children, nothing is drawn.
  if (first) it = std::find(FControls.begin(), FControls.end(), first);
  for (; it != FControls.end(); ++it) {
    TControl* c = *it;
    if (!c->FVisible || c->FWidth <= 0 || c->FHeight <= 0) continue;
    // Clip and origin set for one child are undone by RestoreDC, so they do not carry over to the
    // next.
    const int saved = SaveDC(dc);
    // Clipping comes before the origin shift because the rectangle is in this control's
    // coordinates.
    IntersectClipRect(dc, c->FLeft, c->FTop, c->FLeft + c->FWidth, c->FTop + c->FHeight);
    // For a child at (30, 10) the window origin becomes (-30, -10), so its own (0, 0) lands at
    // (30, 10) on the DC.
    OffsetWindowOrgEx(dc, -c->FLeft, -c->FTop, nullptr);
    c->Perform(WM_PAINT, static_cast<WPARAM>(dc.Value), 0);
    RestoreDC(dc, saved);
  }
}

void TWinControl::EraseBackground(HDC dc) {
  RECT r = ClientRect();
  FillRect(dc, &r, ColorBrush(FColor));
}

void TWinControl::PaintWindow(HDC) {}

void TWinControl::PaintHandler(HDC dc, bool intoGivenDC) {
  // BeginPaint has the background erased through WM_ERASEBKGND, but a DC handed in from outside
  // has had no such step.
  if (intoGivenDC) EraseBackground(dc);
  PaintWindow(dc);
  PaintControls(dc, nullptr);
}

bool TWinControl::WantsKey(uint16_t, TShiftState) const {
  // A class that needs Tab, Enter or Escape for itself overrides this; otherwise they go to the
  // dialog handling of the topmost control.
  return false;
}

void TWinControl::KeyDown(uint16_t& Key, TShiftState Shift) {
  // The key is passed by reference: a handler that sets it to 0 uses it up, and WndProc then skips
  // the default handling.
  if (OnKeyDown) OnKeyDown(this, Key, Shift);
}
void TWinControl::KeyUp(uint16_t& Key, TShiftState Shift) {
  if (OnKeyUp) OnKeyUp(this, Key, Shift);
}
void TWinControl::KeyPress(char32_t& Key) {
  if (OnKeyPress) OnKeyPress(this, Key);
}
void TWinControl::DoEnter() {
  if (OnEnter) OnEnter(this);
}
void TWinControl::DoExit() {
  if (OnExit) OnExit(this);
}

namespace {
TWinControl* TopParentOf(TWinControl* c) {
  while (c->Parent()) c = c->Parent();
  return c;
}
bool IsDialogKey(uint16_t key) {
  return key == VK_TAB || key == VK_RETURN || key == VK_ESCAPE;
}
}  // namespace

void TWinControl::WndProc(TMessage& m) {
  switch (m.Msg) {
    case WM_PAINT:
      // A DC in WParam asks for a drawing into that DC, as PaintControls does for graphic
      // children; without one this is an ordinary window repaint.
      if (m.WParam) {
        PaintHandler(HDC(static_cast<uint32_t>(m.WParam)), true);
      } else {
        PAINTSTRUCT ps;
        const HDC dc = BeginPaint(FHandle, &ps);
        if (dc) PaintHandler(dc, false);
        // Called even if no DC came back, so each BeginPaint has its EndPaint.
        EndPaint(FHandle, &ps);
      }
      m.Result = 0;
      return;
    case WM_ERASEBKGND:
      EraseBackground(HDC(static_cast<uint32_t>(m.WParam)));
      m.Result = 1;
      return;
    // Brings the fields up to date when the window was moved by something other than SetBounds.
    case WM_WINDOWPOSCHANGED: {
      RECT b;
      if (FHandle && GetWindowBounds(FHandle, &b)) {
        FLeft = b.Left;
        FTop = b.Top;
        FWidth = b.Right - b.Left;
        FHeight = b.Bottom - b.Top;
      }
      // Passed on because, by the Win32 rules, WM_SIZE comes out of the default handling of this
      // message.
      DefaultHandler(m);
      return;
    }
    case WM_SIZE:
      Realign();
      DefaultHandler(m);
      return;
    case WM_SETFOCUS:
      // The topmost control hears of the focus before OnEnter fires.
      TopParentOf(this)->FocusArrived(this);
      DoEnter();
      DefaultHandler(m);
      return;
    case WM_KILLFOCUS:
      DoExit();
      DefaultHandler(m);
      return;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN: {
      uint16_t key = static_cast<uint16_t>(m.WParam);
      const TShiftState shift = KeyboardShiftState();
      TWinControl* top = TopParentOf(this);
      // A key passes the topmost control's preview, then dialog keys, Alt+letter, this control's
      // KeyDown and at last the window system. Whoever uses it ends the chain; the preview and
      // KeyDown do so by setting it to 0.
      top->PreviewKeyDown(key, shift);
      if (!key) return;
      // Limited to WM_KEYDOWN, so combinations with Alt do not act as dialog keys. WantsKey is
      // asked first, so a control can keep Tab, Enter or Escape for itself.
      if (m.Msg == WM_KEYDOWN && IsDialogKey(key) && !WantsKey(key, shift) && top->DialogKey(key, shift))
        return;
      // Alt+letter: the control whose caption underlines the letter.
      const bool alnum = (key >= 'A' && key <= 'Z') || (key >= '0' && key <= '9');
      // Virtual key codes of letters and digits equal their upper-case ASCII characters, which is
      // the form GetHotkey returns.
      if (m.Msg == WM_SYSKEYDOWN && alnum && top->DialogChar(static_cast<char32_t>(key))) return;
      KeyDown(key, shift);
      if (!key) return;
      DefaultHandler(m);
      return;
    }
    case WM_KEYUP: {
      uint16_t key = static_cast<uint16_t>(m.WParam);
      KeyUp(key, KeyboardShiftState());
      if (key) DefaultHandler(m);
      return;
    }
    case WM_CHAR: {
      char32_t c = static_cast<char32_t>(m.WParam);
      // These keys also arrive as characters after their key-down message. They are dropped unless
      // the control wants them, or Tab pressed to move the focus would also count as typing.
      if ((c == U'\t' && !WantsKey(VK_TAB, {})) || (c == U'\r' && !WantsKey(VK_RETURN, {})) ||
          (c == 0x1B && !WantsKey(VK_ESCAPE, {})))
        return;
      KeyPress(c);
      if (c) {
        // KeyPress may have replaced the character, so the changed one is what the default
        // handling gets; 0 drops it.
        m.WParam = c;
        DefaultHandler(m);
      }
      return;
    }
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
    case WM_MBUTTONUP:
    case WM_MOUSEMOVE: {
      const POINT p{GetXLParam(m.LParam), GetYLParam(m.LParam)};
      const bool down = m.Msg == WM_LBUTTONDOWN || m.Msg == WM_LBUTTONDBLCLK || m.Msg == WM_RBUTTONDOWN ||
                        m.Msg == WM_MBUTTONDOWN;
      const bool up = m.Msg == WM_LBUTTONUP || m.Msg == WM_RBUTTONUP || m.Msg == WM_MBUTTONUP;
      // A child that took the press keeps receiving the mouse until a release, even outside its
      // bounds; otherwise the topmost graphic child under the point is chosen.
      TControl* target = FMouseControl;
      if (!target) target = ControlAtPos(p);
      // A click on a graphic child leaves the focus alone; only one on this control's own surface
      // moves it.
      if (down && FocusOnClick() && CanFocus() && !target && !Focused()) ::nyx::SetFocus(FHandle);
      if (target) {
        if (down) {
          FMouseControl = target;
          SetCapture(FHandle);
        }
        // Translated to the child's coordinates: (50, 40) over a child at (30, 10) becomes (20,
        // 30).
        const LPARAM lp = MakeLParam(p.X - target->FLeft, p.Y - target->FTop);
        if (up) {
          // Released before the child sees the message, so a capture its handler takes is not
          // undone afterwards. The child is not touched after Perform, since its handler may have
          // removed it.
          FMouseControl = nullptr;
          if (GetCapture() == FHandle) ReleaseCapture();
        }
        target->Perform(m.Msg, m.WParam, lp);
        return;
      }
      // With the capture, a release outside the window still arrives here, so FClicking does not
      // stay set.
      if (down && m.Msg == WM_LBUTTONDOWN) SetCapture(FHandle);
      if (up && GetCapture() == FHandle) ReleaseCapture();
      TControl::WndProc(m);
      if (m.Msg != WM_MOUSEMOVE) DefaultHandler(m);
      return;
    }
    default:
      break;
  }
  // Whatever is not handled above ends in DefaultHandler, by way of the base class.
  TControl::WndProc(m);
}

void TWinControl::DefaultHandler(TMessage& m) {
  // Messages from CM_BASE up are internal to these controls and mean nothing to the window system;
  // a Result of 0 says nobody handled them.
  if (!FHandle || m.Msg >= CM_BASE) {
    m.Result = 0;
    return;
  }
  m.Result = DefWindowProc(FHandle, m.Msg, m.WParam, m.LParam);
}

// ---- TCustomControl -------------------------------------------------------------------------

const TClassInfo& TCustomControl::StaticClass() {
  static const TClassInfo info = DefineClass<TCustomControl, TWinControl>("TCustomControl");
  return info;
}

TCustomControl::TCustomControl(TComponent* AOwner)
    : TWinControl(AOwner), FCanvas(std::make_unique<TCanvas>()) {}

TCustomControl::~TCustomControl() = default;

void TCustomControl::PaintWindow(HDC dc) {
  FCanvas->Font()->Assign(FFont.get());
  FCanvas->Brush()->SetColor(FColor);
  FCanvas->SetHandle(dc);
  FCanvas->Lock();
  // The canvas must be unlocked and let go of the DC even if Paint throws, because the DC is no
  // longer valid once the paint pass ends.
  try {
    Paint();
  } catch (...) {
    FCanvas->Unlock();
    FCanvas->SetHandle(HDC());
    throw;
  }
  FCanvas->Unlock();
  FCanvas->SetHandle(HDC());
}

}  // namespace nyx
