// Forms and the application: TCustomForm/TForm (border styles, icons, window state, modal loop
// and ModalResult, keyboard navigation), form classes made from registered form files, TScreen
// with its list of forms, and TApplication with its hidden window, run loop and exception box.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/Controls.h"

namespace nyx {

enum class TFormBorderStyle : uint8_t { bsNone, bsSingle, bsSizeable, bsDialog, bsToolWindow, bsSizeToolWin };
using enum TFormBorderStyle;
enum class TBorderIcon : uint8_t { biSystemMenu, biMinimize, biMaximize, biHelp };
using enum TBorderIcon;
using TBorderIcons = TSet<TBorderIcon>;
enum class TWindowState : uint8_t { wsNormal, wsMinimized, wsMaximized };
using enum TWindowState;
enum class TFormStyle : uint8_t { fsNormal, fsMDIChild, fsMDIForm, fsStayOnTop };
using enum TFormStyle;
enum class TPosition : uint8_t {
  poDesigned,
  poDefault,
  poDefaultPosOnly,
  poDefaultSizeOnly,
  poScreenCenter,
  poDesktopCenter,
  poMainFormCenter,
  poOwnerFormCenter
};
using enum TPosition;
enum class TCloseAction : uint8_t { caNone, caHide, caFree, caMinimize };
using enum TCloseAction;
extern const TEnumInfo kFormBorderStyleInfo, kBorderIconInfo, kWindowStateInfo, kFormStyleInfo, kPositionInfo;

using TModalResult = int32_t;
inline constexpr TModalResult mrNone = 0, mrOk = 1, mrCancel = 2, mrAbort = 3, mrRetry = 4, mrIgnore = 5,
                              mrYes = 6, mrNo = 7, mrAll = 8, mrNoToAll = 9, mrYesToAll = 10;
extern const TIdentMap& ModalResultIdents();

using TCloseEvent = std::function<void(TObject* Sender, TCloseAction& Action)>;
using TCloseQueryEvent = std::function<void(TObject* Sender, bool& CanClose)>;

// A form file registered for a form class: `TfrmX(owner)` calls LoadFormFile() at the end of
// its constructor and gets the components and properties the text describes.
void RegisterFormFile(const TClassInfo& formClass, std::string text);
const std::string* FindFormFile(const TClassInfo& formClass);

// The window of a form or scroll box whose content can exceed it: scroll bars appear when the
// children reach past the client area and scrolling moves them.
class TScrollingWinControl : public TWinControl {
  NYX_CLASS(TScrollingWinControl, TWinControl)
 public:
  explicit TScrollingWinControl(TComponent* AOwner);
  bool AutoScroll() const { return FAutoScroll; }
  void SetAutoScroll(bool v);
  POINT ScrollPos() const { return FScroll; }
  void ScrollTo(int32_t x, int32_t y);
  // Recomputes the extent of the children and shows or hides the bars.
  void UpdateScrollBars();
  void WndProc(TMessage& Message) override;

 protected:
  void AlignControls(TControl* AControl, RECT& Rect) override;
  void ControlBoundsChanged(TControl* AControl) override;
  bool FAutoScroll = true;
  bool FScrolling = false;  // children move because of the scroll, not by themselves
  POINT FScroll{};
  SIZE FRange{};
  bool FUpdatingBars = false;
};

class TScrollBox : public TScrollingWinControl {
  NYX_CLASS(TScrollBox, TScrollingWinControl)
 public:
  explicit TScrollBox(TComponent* AOwner);
  TFormBorderStyle BorderStyle() const { return FBorderStyle; }
  void SetBorderStyle(TFormBorderStyle v);

 protected:
  void CreateParams(TCreateParams& Params) override;
  TFormBorderStyle FBorderStyle = bsSingle;
};

class TCustomForm : public TScrollingWinControl {
  NYX_CLASS(TCustomForm, TScrollingWinControl)
 public:
  explicit TCustomForm(TComponent* AOwner);
  ~TCustomForm() override;

  TFormBorderStyle BorderStyle() const { return FBorderStyle; }
  void SetBorderStyle(TFormBorderStyle v);
  TBorderIcons BorderIcons() const { return FBorderIcons; }
  void SetBorderIcons(TBorderIcons v);
  TWindowState WindowState() const;
  void SetWindowState(TWindowState v);
  TFormStyle FormStyle() const { return FFormStyle; }
  void SetFormStyle(TFormStyle v);
  TPosition Position() const { return FPosition; }
  void SetPosition(TPosition v) { FPosition = v; }
  bool KeyPreview() const { return FKeyPreview; }
  void SetKeyPreview(bool v) { FKeyPreview = v; }
  bool Scaled() const { return FScaled; }
  void SetScaled(bool v) { FScaled = v; }
  // Before the window exists the client size is kept and applied once the frame is known.
  void SetClientWidth(int32_t v) override;
  void SetClientHeight(int32_t v) override;
  RECT ClientRect() const override;
  TWinControl* ActiveControl() const { return FActiveControl; }
  void SetActiveControl(TWinControl* v);
  // Drawing surface of OnPaint, over the DC being painted.
  TCanvas* Canvas() const { return FCanvas.get(); }

  void Show();
  void Hide();
  void Close();
  bool CloseQuery();
  // Shows the form with every other form disabled and runs messages until ModalResult is set
  // (a button's ModalResult, or closing the form: mrCancel); answers it.
  TModalResult ShowModal();
  TModalResult ModalResult() const { return FModalResult; }
  void SetModalResult(TModalResult v) { FModalResult = v; }
  bool Modal() const { return FModal; }
  // Frees the form once the messages waiting now have been handled.
  void Release();

  TNotifyEvent OnCreate;
  TNotifyEvent OnShow;
  TNotifyEvent OnHide;
  TNotifyEvent OnDestroy;
  TNotifyEvent OnActivate;
  TNotifyEvent OnPaint;
  TCloseEvent OnClose;
  TCloseQueryEvent OnCloseQuery;

  void WndProc(TMessage& Message) override;
  void PreviewKeyDown(uint16_t& Key, TShiftState Shift) override;
  bool DialogKey(uint16_t Key, TShiftState Shift) override;
  bool DialogChar(char32_t Accelerator) override;
  void FocusArrived(TWinControl* Control) override;
  void ControlRemoving(TControl* Control) override;
  void GetChildren(const TGetChildProc& Proc, TComponent* Root) override;
  bool IsCaptionStored() const override { return true; }

 protected:
  // Reads the form file registered for the most derived class and fires OnCreate.
  void LoadFormFile();
  void CreateParams(TCreateParams& Params) override;
  void CreateWnd() override;
  void VisibleChanged() override;
  void PaintWindow(HDC dc) override;
  void ApplyPosition();
  void RecreateFrame();
  // Sends a dialog key to every control of the form until one takes it.
  bool BroadcastDialogKey(TWinControl* parent, UINT msg, WPARAM key, LPARAM shift);

  TFormBorderStyle FBorderStyle = bsSizeable;
  TBorderIcons FBorderIcons{biSystemMenu, biMinimize, biMaximize};
  TWindowState FWindowState = wsNormal;
  TFormStyle FFormStyle = fsNormal;
  TPosition FPosition = poDesigned;
  bool FKeyPreview = false;
  bool FScaled = true;
  int32_t FPendingClientWidth = -1, FPendingClientHeight = -1;
  TWinControl* FActiveControl = nullptr;
  std::unique_ptr<TCanvas> FCanvas;
  TModalResult FModalResult = mrNone;
  bool FModal = false;
  bool FPositioned = false;
  bool FShowing = false;
};

class TForm : public TCustomForm {
  NYX_CLASS(TForm, TCustomForm)
 public:
  explicit TForm(TComponent* AOwner);
};

class TScreen : public TComponent {
  NYX_CLASS(TScreen, TComponent)
 public:
  explicit TScreen(TComponent* AOwner);
  int32_t FormCount() const { return static_cast<int32_t>(FForms.size()); }
  TCustomForm* Forms(int32_t index) const;
  int32_t Width() const;
  int32_t Height() const;
  TCursor Cursor() const { return FCursor; }
  void SetCursor(TCursor v) { FCursor = v; }
  TCustomForm* ActiveForm() const;
  TWinControl* ActiveControl() const;

 private:
  friend class TCustomForm;
  std::vector<TCustomForm*> FForms;
  TCursor FCursor = crDefault;
};

// The small yellow window that shows a control's Hint near the mouse.
class THintWindow : public TCustomControl {
  NYX_CLASS(THintWindow, TCustomControl)
 public:
  explicit THintWindow(TComponent* AOwner);
  // Sizes the window to the text and shows it at the screen point, without activation.
  void ActivateHint(POINT at, const std::string& text);

 protected:
  void CreateParams(TCreateParams& Params) override;
  void Paint() override;
};

using TExceptionEvent = std::function<void(TObject* Sender, const Exception& E)>;

class TApplication : public TComponent {
  NYX_CLASS(TApplication, TComponent)
 public:
  explicit TApplication(TComponent* AOwner);
  ~TApplication() override;

  void Initialize();
  // Makes a form owned by the application; the first one becomes the main form.
  template <typename T>
  void CreateForm(T*& Reference) {
    Reference = new T(this);
    if (!FMainForm) FMainForm = Reference;
  }
  TCustomForm* MainForm() const { return FMainForm; }
  // Shows the main form and handles messages until it closes or Terminate is called.
  void Run();
  void ProcessMessages();
  // Waits for and handles one message; exceptions go to HandleException.
  void HandleMessage();
  void Terminate();
  bool Terminated() const { return FTerminated; }
  const std::string& Title() const { return FTitle; }
  void SetTitle(const std::string& v);
  // The hidden application window, owner of the forms.
  HWND Handle();
  // The exception being handled goes to OnException, else to a message box; the program goes on.
  void HandleException(TObject* Sender);
  void ShowException(const Exception& E);
  TExceptionEvent OnException;

  // Hints: a control with ShowHint and a Hint shows it after HintPause ms of the mouse over
  // it, for HintHidePause ms.
  uint32_t HintPause() const { return FHintPause; }
  void SetHintPause(uint32_t v) { FHintPause = v; }
  uint32_t HintHidePause() const { return FHintHidePause; }
  void SetHintHidePause(uint32_t v) { FHintHidePause = v; }
  THintWindow* HintWindow() const { return FHintWindow; }
  void CancelHint();
  void Notification(TComponent* AComponent, TOperation Operation) override;

 private:
  bool ProcessMessage(MSG& msg);
  void HintMouseMove(TControl* control);
  void HintTimer(uintptr_t id);
  TCustomForm* FMainForm = nullptr;
  TControl* FHintControl = nullptr;
  THintWindow* FHintWindow = nullptr;
  uint32_t FHintPause = 500;
  uint32_t FHintHidePause = 2500;
  bool FTerminated = false;
  std::string FTitle;
  HWND FHandle;
  friend class TCustomForm;
};

extern TApplication* Application;
extern TScreen* Screen;

// Creates Application and Screen (the window system must be running); FinalizeForms frees
// them with every form the application owns.
void InitializeForms();
void FinalizeForms();
class FormsSession {
 public:
  FormsSession() { InitializeForms(); }
  ~FormsSession() { FinalizeForms(); }
  FormsSession(const FormsSession&) = delete;
  FormsSession& operator=(const FormsSession&) = delete;
};

}  // namespace nyx
