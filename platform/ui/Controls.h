// The visual component base: TControl (bounds, alignment, font and colour inheritance, mouse
// and message routing), TGraphicControl painted by its parent, TWinControl owning a window of
// the window system made on demand, and TCustomControl with a canvas and Paint.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/gdi/Gdi.h"
#include "platform/ui/Classes.h"
#include "platform/ui/Graphics.h"
#include "platform/wnd/Wnd.h"

namespace nyx {

class TWinControl;
class TCustomForm;

// A message as a control's WindowProc sees it; Result is what the window procedure answers.
struct TMessage {
  UINT Msg = 0;
  WPARAM WParam = 0;
  LPARAM LParam = 0;
  LRESULT Result = 0;
};
using TWndMethod = std::function<void(TMessage& Message)>;

// The library's own control messages, above the window system's free range.
inline constexpr UINT CM_BASE = WM_LIBRARY_FIRST + 0x100;
inline constexpr UINT CM_ENABLEDCHANGED = CM_BASE + 1;
inline constexpr UINT CM_VISIBLECHANGED = CM_BASE + 2;
inline constexpr UINT CM_TEXTCHANGED = CM_BASE + 3;
inline constexpr UINT CM_FONTCHANGED = CM_BASE + 4;
inline constexpr UINT CM_COLORCHANGED = CM_BASE + 5;
inline constexpr UINT CM_MOUSEENTER = CM_BASE + 6;
inline constexpr UINT CM_MOUSELEAVE = CM_BASE + 7;
// Sent to a form for Tab, Enter and Escape the focused control does not want; Result 1 = used.
inline constexpr UINT CM_DIALOGKEY = CM_BASE + 8;
// Sent to every control of a form for Alt+letter: wParam the upper-case letter; Result 1 = used.
inline constexpr UINT CM_DIALOGCHAR = CM_BASE + 9;
// Notifications reflected from a parent back to the child window they concern: the window
// message's number above this base (CN_DRAWITEM is 0xBC2B).
inline constexpr UINT CN_BASE = 0xBC00;
inline constexpr UINT CN_DRAWITEM = CN_BASE + 0x2B;
inline constexpr UINT CN_COMMAND = CN_BASE + 0x111;

enum class TAlign : uint8_t { alNone, alTop, alBottom, alLeft, alRight, alClient };
using enum TAlign;
extern const TEnumInfo kAlignInfo;

enum class TShiftStateFlag : uint8_t { ssShift, ssAlt, ssCtrl, ssLeft, ssRight, ssMiddle };
using enum TShiftStateFlag;
using TShiftState = TSet<TShiftStateFlag>;

enum class TMouseButton : uint8_t { mbLeft, mbRight, mbMiddle };
using enum TMouseButton;

using TMouseEvent =
    std::function<void(TObject* Sender, TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y)>;
using TMouseMoveEvent = std::function<void(TObject* Sender, TShiftState Shift, int32_t X, int32_t Y)>;
using TKeyEvent = std::function<void(TObject* Sender, uint16_t& Key, TShiftState Shift)>;
using TKeyPressEvent = std::function<void(TObject* Sender, char32_t& Key)>;

using TCursor = int32_t;
inline constexpr TCursor crDefault = 0, crArrow = -2, crCross = -3, crIBeam = -4, crHourGlass = -11,
                         crHandPoint = -21;

// The shift state of the keyboard now, and of a mouse message's key flags.
TShiftState KeyboardShiftState();
TShiftState MouseShiftState(WPARAM keys);

// What TWinControl::CreateParams fills in for the window it is about to make.
struct TCreateParams {
  std::string Caption;
  uint32_t Style = 0;
  uint32_t ExStyle = 0;
  int32_t X = 0, Y = 0, Width = 0, Height = 0;
  HWND WndParent;
  std::string WinClassName;
};

class TControl : public TComponent {
  NYX_CLASS(TControl, TComponent)
 public:
  explicit TControl(TComponent* AOwner);
  ~TControl() override;

  int32_t Left() const { return FLeft; }
  int32_t Top() const { return FTop; }
  int32_t Width() const { return FWidth; }
  int32_t Height() const { return FHeight; }
  void SetLeft(int32_t v) { SetBounds(v, FTop, FWidth, FHeight); }
  void SetTop(int32_t v) { SetBounds(FLeft, v, FWidth, FHeight); }
  void SetWidth(int32_t v) { SetBounds(FLeft, FTop, v, FHeight); }
  void SetHeight(int32_t v) { SetBounds(FLeft, FTop, FWidth, v); }
  virtual void SetBounds(int32_t ALeft, int32_t ATop, int32_t AWidth, int32_t AHeight);
  RECT BoundsRect() const { return {FLeft, FTop, FLeft + FWidth, FTop + FHeight}; }
  void SetBoundsRect(const RECT& r) { SetBounds(r.Left, r.Top, r.Right - r.Left, r.Bottom - r.Top); }
  virtual RECT ClientRect() const;
  int32_t ClientWidth() const { return ClientRect().Right; }
  int32_t ClientHeight() const { return ClientRect().Bottom; }
  virtual void SetClientWidth(int32_t v);
  virtual void SetClientHeight(int32_t v);

  TWinControl* Parent() const { return FParent; }
  virtual void SetParent(TWinControl* AParent);
  bool Visible() const { return FVisible; }
  void SetVisible(bool v);
  void Show() { SetVisible(true); }
  void Hide() { SetVisible(false); }
  // Visible together with every parent (a form: shown).
  bool Showing() const;
  bool Enabled() const { return FEnabled; }
  virtual void SetEnabled(bool v);
  TAlign Align() const { return FAlign; }
  void SetAlign(TAlign v);

  const std::string& Caption() const { return FText; }
  void SetCaption(const std::string& v) { SetText(v); }
  virtual std::string Text() const { return FText; }
  virtual void SetText(const std::string& v);

  TFont* Font() const { return FFont.get(); }
  void SetFont(TFont* v) { FFont->Assign(v); }
  bool ParentFont() const { return FParentFont; }
  void SetParentFont(bool v);
  TColor Color() const { return FColor; }
  void SetColor(TColor v);
  bool ParentColor() const { return FParentColor; }
  void SetParentColor(bool v);
  TCursor Cursor() const { return FCursor; }
  void SetCursor(TCursor v) { FCursor = v; }
  const std::string& Hint() const { return FHint; }
  void SetHint(const std::string& v) { FHint = v; }
  bool ShowHint() const { return FShowHint; }
  void SetShowHint(bool v) { FShowHint = v; }

  POINT ClientToScreen(POINT p) const;
  POINT ScreenToClient(POINT p) const;
  // Sends a message straight to WindowProc, without a window.
  LRESULT Perform(UINT Msg, WPARAM WParam = 0, LPARAM LParam = 0);
  // Every message of the control passes here first; replace it to hook the control and call
  // the previous value for what you leave alone.
  TWndMethod WindowProc;
  virtual void WndProc(TMessage& Message);
  // What a message comes to when nobody handled it: the window's default procedure.
  virtual void DefaultHandler(TMessage& Message);

  virtual void Invalidate();
  void Repaint();
  virtual void Update();
  void BringToFront();

  virtual void Click();
  TNotifyEvent OnClick;
  TNotifyEvent OnDblClick;
  TMouseEvent OnMouseDown;
  TMouseEvent OnMouseUp;
  TMouseMoveEvent OnMouseMove;

  // Form files: controls are written inside their parent.
  TComponent* GetParentComponent() const override;
  bool HasParent() const override { return true; }
  void SetParentComponent(TComponent* Value) override;
  void Loaded() override;

  // The form holding this control, or nil.
  TCustomForm* GetParentForm() const;
  virtual bool IsWindowed() const { return false; }

  // Where the text and colour properties are stored: a control whose text is Text (an edit)
  // answers false for Caption; a control with another default colour answers it.
  virtual bool IsCaptionStored() const { return true; }
  virtual TColor DefaultColor() const { return clBtnFace; }
  bool IsColorStored() const { return !FParentColor && FColor != DefaultColor(); }

 protected:
  virtual void MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y);
  virtual void MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y);
  virtual void MouseMove(TShiftState Shift, int32_t X, int32_t Y);
  virtual void FontChanged();
  virtual void ColorChanged() { Invalidate(); }
  virtual void TextChanged() { Invalidate(); }
  virtual void EnabledChanged() { Invalidate(); }
  virtual void VisibleChanged();
  // Called with the new bounds already set.
  virtual void BoundsChanged() {}
  void InitColor(TColor c) { FColor = c; }
  void ParentFontChanged();
  void ParentColorChanged();
  friend class TWinControl;

  int32_t FLeft = 0, FTop = 0, FWidth = 0, FHeight = 0;
  TWinControl* FParent = nullptr;
  bool FVisible = true;
  bool FEnabled = true;
  TAlign FAlign = alNone;
  std::string FText;
  std::unique_ptr<TFont> FFont;
  bool FParentFont = true;
  TColor FColor = clBtnFace;
  bool FParentColor = false;
  TCursor FCursor = crDefault;
  std::string FHint;
  bool FShowHint = false;
  bool FClicking = false;
  bool FClickOnMouseUp = true;  // a button clicks itself on its own terms
  bool FAdoptingFont = false;
};

// A control without a window: its parent paints it (WM_PAINT with the parent's DC moved to the
// control's corner) and passes it the mouse.
class TGraphicControl : public TControl {
  NYX_CLASS(TGraphicControl, TControl)
 public:
  explicit TGraphicControl(TComponent* AOwner);
  ~TGraphicControl() override;
  TCanvas* Canvas() const { return FCanvas.get(); }
  void WndProc(TMessage& Message) override;

 protected:
  virtual void Paint() {}
  std::unique_ptr<TCanvas> FCanvas;
};

class TWinControl : public TControl {
  NYX_CLASS(TWinControl, TControl)
 public:
  explicit TWinControl(TComponent* AOwner);
  ~TWinControl() override;

  HWND Handle();
  bool HandleAllocated() const { return static_cast<bool>(FHandle); }
  void HandleNeeded();
  // The window this control's top level window is owned by when it has no parent control.
  HWND ParentWindow() const { return FParentWindow; }
  void SetParentWindow(HWND v) { FParentWindow = v; }

  // Children: graphic ones first (in insertion order), then windowed ones.
  int32_t ControlCount() const { return static_cast<int32_t>(FControls.size() + FWinControls.size()); }
  TControl* Controls(int32_t index) const;
  TControl* operator[](int32_t index) const { return Controls(index); }
  void InsertControl(TControl* AControl);
  void RemoveControl(TControl* AControl);
  bool ContainsControl(const TControl* AControl) const;
  // The topmost visible graphic child at p (client coordinates), or nil.
  TControl* ControlAtPos(POINT p, bool allowDisabled = false) const;

  int32_t TabOrder() const;
  void SetTabOrder(int32_t v);
  bool TabStop() const { return FTabStop; }
  void SetTabStop(bool v);
  virtual bool CanFocus() const;
  virtual void SetFocus();
  bool Focused() const;
  // The windowed descendants in tab order (depth first), as Tab visits them.
  void GetTabOrderList(std::vector<TWinControl*>& list) const;
  // The next focusable control after `current` in tab order, wrapping; nil when there is none.
  TWinControl* FindNextControl(TWinControl* current, bool forward, bool checkTabStop) const;
  void SelectNext(TWinControl* current, bool forward, bool checkTabStop);

  void SetBounds(int32_t ALeft, int32_t ATop, int32_t AWidth, int32_t AHeight) override;
  RECT ClientRect() const override;
  void Realign();
  void DisableAlign() { ++FAlignLevel; }
  void EnableAlign();
  void Invalidate() override;
  void Update() override;
  void SetText(const std::string& v) override;
  void SetEnabled(bool v) override;
  bool IsWindowed() const override { return true; }

  void WndProc(TMessage& Message) override;
  void DefaultHandler(TMessage& Message) override;
  // Paints the graphic children into dc (the client's origin at the DC's origin); from
  // `first` on when given.
  void PaintControls(HDC dc, TControl* first);
  void GetChildren(const TGetChildProc& Proc, TComponent* Root) override;
  void Loaded() override;

  // Hooks of the top level control (a form): keys seen before the focused control (KeyPreview),
  // dialog keys the focused control left alone (true = used), and the focus arriving.
  virtual void PreviewKeyDown(uint16_t& /*Key*/, TShiftState /*Shift*/) {}
  virtual bool DialogKey(uint16_t /*Key*/, TShiftState /*Shift*/) { return false; }
  virtual bool DialogChar(char32_t /*Accelerator*/) { return false; }
  virtual void FocusArrived(TWinControl* /*Control*/) {}
  // A control (and what it holds) is leaving this top level control.
  virtual void ControlRemoving(TControl* /*Control*/) {}

  TKeyEvent OnKeyDown;
  TKeyEvent OnKeyUp;
  TKeyPressEvent OnKeyPress;
  TNotifyEvent OnEnter;
  TNotifyEvent OnExit;

 protected:
  virtual void CreateParams(TCreateParams& Params);
  virtual void CreateHandle();
  virtual void DestroyHandle();
  // After the window exists: children windows and settings that need one.
  virtual void CreateWnd();
  virtual void AdjustClientRect(RECT& Rect) const;
  // A child moved or was resized by someone other than the alignment.
  virtual void ControlBoundsChanged(TControl* AControl);
  virtual void AlignControls(TControl* AControl, RECT& Rect);
  // Painting: on screen (WM_PAINT without a DC) the control paints itself completely; asked to
  // paint into a given DC it does what PaintIntoDC says.
  virtual void PaintHandler(HDC dc, bool intoGivenDC);
  virtual void PaintWindow(HDC dc);
  virtual void EraseBackground(HDC dc);
  // Keys this control handles itself instead of leaving them to the form (Tab, Enter, Esc,
  // arrows).
  virtual bool WantsKey(uint16_t key, TShiftState shift) const;
  virtual void KeyDown(uint16_t& Key, TShiftState Shift);
  virtual void KeyUp(uint16_t& Key, TShiftState Shift);
  virtual void KeyPress(char32_t& Key);
  virtual void DoEnter();
  virtual void DoExit();
  // Whether a click into the window gives it the focus.
  virtual bool FocusOnClick() const { return FTabStop; }
  void VisibleChanged() override;
  void FontChanged() override;
  void BoundsChanged() override;
  void UpdateTabOrders();

  HWND FHandle;
  HWND FParentWindow;
  std::vector<TControl*> FControls;        // graphic children
  std::vector<TWinControl*> FWinControls;  // windowed children, also the tab order
  std::vector<TWinControl*> FTabList;
  bool FTabStop = false;
  int32_t FAlignLevel = 0;
  bool FAligning = false;
  bool FRealignPending = false;
  TControl* FMouseControl = nullptr;  // the graphic child that got the button press
  int32_t FPendingTabOrder = -1;
  friend class TControl;
  friend LRESULT ControlWindowProc(HWND, UINT, WPARAM, LPARAM);
};

class TCustomControl : public TWinControl {
  NYX_CLASS(TCustomControl, TWinControl)
 public:
  explicit TCustomControl(TComponent* AOwner);
  ~TCustomControl() override;
  TCanvas* Canvas() const { return FCanvas.get(); }

 protected:
  virtual void Paint() {}
  void PaintWindow(HDC dc) override;
  std::unique_ptr<TCanvas> FCanvas;
};

// The control that owns a window, or nil.
TWinControl* FindControl(HWND hwnd);
// Told of the control under a moving mouse, nil on a button press: the application's hints.
extern std::function<void(TControl* Control)> ControlMouseHook;
// Removes the '&' marks of accelerators ("&&" stays one '&').
std::string StripHotkey(const std::string& text);
// The character after a single '&', upper-cased, or 0.
char32_t GetHotkey(const std::string& text);
HBRUSH ColorBrush(TColor color);  // a cached solid brush of the colour; not to be deleted

}  // namespace nyx
