/*
 * Covers a control with a picture of its old look, plays a transition from that picture to the
 * control's changed look, and uncovers the control again. FreezeControl takes the old look and has
 * CreateFreezeWindow lay a lock window over the area, Execute captures the new look and draws on
 * that window's canvas, and Restore ends the freeze; without a freeze, Execute and Restore do
 * nothing. AbandonFreeze replaces Restore when the control or its lock window is being destroyed.
 * The animations share FreezeList, which InitializeNyxFxAnimation must create before a freeze can
 * succeed. An ownership flag beside each image pointer decides whether dropping the image also
 * deletes it.
 */
#include "animation/NyxFxAnimation.h"

#include <algorithm>
#include <memory>
#include <utility>

#include "base/NyxClassGeometry.h"
#include "capture/NyxFxGrab.h"
#include "platform/wnd/Wnd.h"

namespace nyx {

// While this is null, FindFreezeItem finds nothing and CreateFreezeWindow declines, so a freeze
// attempted before start-up or after shut-down leaves the control uncovered.
std::vector<TFreezeItem*>* FreezeList = nullptr;

namespace {

// A function-local static is constructed on first use, so a hook can be installed from another
// unit's static initialisation whatever the order.
TNyxFxFindAnimationFormHook& FindAnimationFormHook() {
  static TNyxFxFindAnimationFormHook hook;
  return hook;
}

TNyxFxShowDesignerHook& ShowDesignerHook() {
  static TNyxFxShowDesignerHook hook;
  return hook;
}

// Lets the changed controls repaint (and whatever else waits run) before a capture or a
// transition, through the application when there is one.
void ProcessPendingMessages() {
  if (Application) {
    Application->ProcessMessages();
    return;
  }
  MSG msg;
  while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&msg);
    DispatchMessage(&msg);
  }
}

TFreezeItem* FindFreezeItem(const TControl* AControl) {
  if (!FreezeList) return nullptr;
  for (TFreezeItem* item : *FreezeList)
    if (item->FControl == AControl) return item;
  return nullptr;
}

// The owner of the lock windows: the platform's application object when there is one.
TComponent* LockOwner() {
  return Application;
}

}  // namespace

void SetNyxFxFindAnimationFormHook(TNyxFxFindAnimationFormHook Hook) {
  FindAnimationFormHook() = std::move(Hook);
}

HRGN FxAnimationFormCopyRegion(TCustomForm* AForm) {
  const auto& hook = FindAnimationFormHook();
  return hook && AForm ? hook(AForm) : HRGN();
}

void SetNyxFxShowDesignerHook(TNyxFxShowDesignerHook Hook) {
  ShowDesignerHook() = std::move(Hook);
}

bool NyxFxDesignerInstalled() noexcept {
  return static_cast<bool>(ShowDesignerHook());
}

// ---- TNyxFxLockControl ----------------------------------------------------------------------

// The canvas the engine draws the frames on: a DC of the lock window, taken on first use and
// given back with the window.
class TNyxFxLockControl::TWindowCanvas : public TCanvas {
 public:
  explicit TWindowCanvas(TNyxFxLockControl* AControl) : FControl(AControl) {}
  ~TWindowCanvas() override { Release(); }
  // Can run twice: the lock control's destructor calls it first, and the canvas's own destructor
  // then finds FDC null. The handle is detached from the canvas before ReleaseDC, so the canvas
  // never holds a DC that was already given back.
  void Release() {
    if (!FDC) return;
    SetHandle(HDC());
    ReleaseDC(FWindow, FDC);
    FDC = HDC();
  }

 protected:
  void CreateHandle() override {
    // The window is remembered because ReleaseDC must get the same window that GetDC was called
    // with.
    FWindow = FControl->Handle();
    FDC = GetDC(FWindow);
    SetHandle(FDC);
  }

 private:
  TNyxFxLockControl* FControl;
  HWND FWindow;
  HDC FDC;
};

const TClassInfo& TNyxFxLockControl::StaticClass() {
  static const TClassInfo info = DefineClass<TNyxFxLockControl, TCustomControl>("TNyxFxLockControl");
  return info;
}

TNyxFxLockControl::TNyxFxLockControl(TComponent* AOwner)
    : TCustomControl(AOwner), FWindowCanvas(std::make_unique<TWindowCanvas>(this)) {}

TNyxFxLockControl::~TNyxFxLockControl() {
  // The window's DC goes before the window.
  FWindowCanvas->Release();
}

TCanvas* TNyxFxLockControl::WindowCanvas() const noexcept {
  return FWindowCanvas.get();
}

// Compares pointers only: setting the same bitmap again after changing its pixels does not trigger
// a repaint.
void TNyxFxLockControl::SetFrozenImage(TNyxFxBitmap* Value) {
  if (FFrozenImage == Value) return;
  FFrozenImage = Value;
  Invalidate();
}

void TNyxFxLockControl::CreateParams(TCreateParams& Params) {
  TCustomControl::CreateParams(Params);
}

void TNyxFxLockControl::Paint() {
  // With no image nothing is drawn, and since WndProc suppresses the erase too, the pixels already
  // on the window stay.
  if (FFrozenImage && !FFrozenImage->Empty()) FFrozenImage->Draw(Canvas(), 0, 0);
}

void TNyxFxLockControl::WndProc(TMessage& Message) {
  if (Message.Msg == WM_ERASEBKGND) {
    Message.Result = 1;  // handled: the frozen image covers every pixel
    return;
  }
  TCustomControl::WndProc(Message);
}

// ---- TNyxFxLockPopup ------------------------------------------------------------------------

const TClassInfo& TNyxFxLockPopup::StaticClass() {
  static const TClassInfo info = DefineClass<TNyxFxLockPopup, TNyxFxLockControl>("TNyxFxLockPopup");
  return info;
}

TNyxFxLockPopup::TNyxFxLockPopup(TComponent* AOwner) : TNyxFxLockControl(AOwner) {}

void TNyxFxLockPopup::CreateParams(TCreateParams& Params) {
  TNyxFxLockControl::CreateParams(Params);
  // WS_CHILD has to go before WS_POPUP is added, because Windows does not allow the two together.
  Params.Style = (Params.Style & ~(WS_CHILD | WS_GROUP | WS_TABSTOP)) | WS_POPUP;
  Params.ExStyle |= WS_EX_TOOLWINDOW;
}

void TNyxFxLockPopup::WndProc(TMessage& Message) {
  if (Message.Msg == WM_NCPAINT) {
    Message.Result = 0;  // no frame, nothing drawn
    return;
  }
  TNyxFxLockControl::WndProc(Message);
}

const TClassInfo& TFreezeItem::StaticClass() {
  static const TClassInfo info = DefineClass<TFreezeItem, TObject>("TFreezeItem");
  return info;
}

// ---- Lock windows ---------------------------------------------------------------------------

TCanvas* CreateFreezeWindow(TControl* AControl, const TRect& R, TNyxFxBitmap* Image) {
  // Refusing a control that already has an item keeps one lock window per control. FreezeControl
  // takes the null answer as "not frozen" and undoes its own state.
  if (!AControl || !FreezeList || FindFreezeItem(AControl)) return nullptr;
  TNyxFxLockControl* lock = nullptr;
  if (TWinControl* parent = AControl->Parent()) {
    auto* control = new TNyxFxLockControl(LockOwner());
    lock = control;
    try {
      // Hidden until parent, image, bounds and z-order are set, so the window never appears
      // unpainted or in the wrong place.
      control->SetVisible(false);
      control->SetParent(parent);
      control->SetFrozenImage(Image);
      // R is relative to the control and the lock window is a sibling of it, so the control's
      // position is added. With the control at (20, 30) and R from (5, 5) to (105, 55), the lock
      // window sits at (25, 35) and measures 100 by 50.
      control->SetBounds(R.Left + AControl->Left(), R.Top + AControl->Top(), RectWidth(R), RectHeight(R));
      control->BringToFront();
      control->SetVisible(true);
      // Lets the lock window paint now, before the caller starts changing the control behind it.
      ProcessPendingMessages();
    } catch (...) {
      // The window is not in FreezeList yet, so ReleaseFreezeWindow could not find it; it has to
      // be freed here.
      delete control;
      throw;
    }
  } else {
    auto* popup = new TNyxFxLockPopup(LockOwner());
    lock = popup;
    try {
      popup->SetVisible(false);
      popup->SetFrozenImage(Image);
      // Without a parent, Left and Top are screen coordinates, so the same sum gives a screen
      // position.
      popup->SetBounds(R.Left + AControl->Left(), R.Top + AControl->Top(), RectWidth(R), RectHeight(R));
      const HWND hwnd = popup->Handle();
      if (auto* form = dynamic_cast<TCustomForm*>(AControl)) {
        if (const HRGN copy = FxAnimationFormCopyRegion(form)) {
          // The form's shape, in the popup's own coordinates.
          const HRGN shape = CreateRectRgn(0, 0, form->Width(), form->Height());
          // The hook's region stays the component's, so it is only read here; the result goes into
          // a region made for this window, clipped to the form's rectangle.
          CombineRgn(shape, shape, copy, RGN_AND);
          // Moves the shape from form to popup coordinates: if R starts at (8, 30), the form's
          // point (8, 30) becomes the popup's (0, 0).
          OffsetRgn(shape, -R.Left, -R.Top);
          SetWindowRgn(hwnd, shape, false);  // the window owns it from here on
        }
      }
      SetWindowPos(hwnd, HWND_TOPMOST, R.Left + AControl->Left(), R.Top + AControl->Top(), RectWidth(R),
                   RectHeight(R), SWP_NOACTIVATE);
      popup->SetVisible(true);
      // The no-activate variants leave focus and activation where they were, and UpdateWindow then
      // paints the image at once instead of waiting for the message loop.
      ShowWindow(hwnd, SW_SHOWNOACTIVATE);
      UpdateWindow(hwnd);
    } catch (...) {
      delete popup;
      throw;
    }
  }
  // Registered only once the window is fully up. From here on ReleaseFreezeWindow or AbandonFreeze
  // finds the lock window through this item and frees it.
  FreezeList->push_back(new TFreezeItem(AControl, lock));
  return lock->WindowCanvas();
}

// The control is shown, raised and fully repainted while the lock window still exists, and only
// then is the lock window deleted. Deleting it first would expose whatever lies behind or a
// half-painted control.
void ReleaseFreezeWindow(TControl* AControl) {
  TFreezeItem* item = FindFreezeItem(AControl);
  if (!item) return;
  FreezeList->erase(std::find(FreezeList->begin(), FreezeList->end(), item));
  // Frees the item at the end of the function, also when a call below throws.
  std::unique_ptr<TFreezeItem> owned(item);
  auto* windowed = dynamic_cast<TWinControl*>(AControl);
  const bool topLevel = AControl->Parent() == nullptr;
  AControl->Show();
  if (windowed && windowed->HandleAllocated()) {
    const HWND hwnd = windowed->Handle();
    // The popup is topmost, so a top-level control must become topmost for a moment to get above
    // it. A child only has to reach the top of its siblings.
    SetWindowPos(hwnd, topLevel ? HWND_TOPMOST : HWND_TOP, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
    // RDW_UPDATENOW makes the control and its children paint before this call returns, thus before
    // the lock window goes.
    RedrawWindow(hwnd, nullptr, HRGN(),
                 RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
  }
  delete item->FFreezeWindow;
  item->FFreezeWindow = nullptr;
  if (windowed && windowed->HandleAllocated() && topLevel) {
    auto* form = dynamic_cast<TCustomForm*>(AControl);
    // Takes back the temporary topmost state, except for a form whose own style is to stay on top.
    if (!form || form->FormStyle() != fsStayOnTop)
      SetWindowPos(windowed->Handle(), HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  }
}

// ---- TNyxFxAnimation ------------------------------------------------------------------------

const TClassInfo& TNyxFxAnimation::StaticClass() {
  using T = TNyxFxAnimation;
  static const TClassInfo info =
      DefineClass<T, TNyxFxAnimationRec>("TNyxFxAnimation", [](TClassBuilder<T>& b) {
        b.Event("OnFinish", &T::OnFinish, &T::SetOnFinish);
        b.Event("OnStart", &T::OnStart, &T::SetOnStart);
      });
  return info;
}

TNyxFxAnimation::TNyxFxAnimation(TComponent* AOwner) : TNyxFxAnimationRec(AOwner) {}

TNyxFxAnimation::~TNyxFxAnimation() {
  // A freeze still held would leave a lock window over the control and the images behind. A
  // control that is itself going (its form freeing everything) is not shown and repainted.
  if (IsControlFrozen()) {
    if (FFreezedControl->ComponentState().Contains(csDestroying)) {
      AbandonFreeze(nullptr);
    } else {
      try {
        // An exception leaving a destructor would end the program, so a failing Restore is caught
        // and the freeze is dropped without showing the control.
        Restore();
      } catch (...) {
        AbandonFreeze(nullptr);
      }
    }
  }
  FreeSourceImage();
  FreeDestImage();
  if (FParent) FParent->Remove(this);
}

void TNyxFxAnimation::Assign(const TPersistent* Source) {
  TNyxFxAnimationRec::Assign(Source);
}

void TNyxFxAnimation::SetName(const std::string& NewName) {
  TNyxFxAnimationRec::SetName(NewName);
  if (FOnInternalChange) FOnInternalChange(this);
}

TNyxFxLockControl* TNyxFxAnimation::Lock() const noexcept {
  // FreezeControl sets FFreezedControl before it has a canvas. Without this test, a control
  // covered by another animation would yield that animation's lock window, and DropImage could
  // change its picture.
  if (!FFreezeCanvas) return nullptr;
  TFreezeItem* item = FindFreezeItem(FFreezedControl);
  return item ? dynamic_cast<TNyxFxLockControl*>(item->FFreezeWindow) : nullptr;
}

void TNyxFxAnimation::DropImage(TNyxFxBitmap*& Image, bool& Owned) {
  // Tells the sides apart by the address of the reference, so callers must pass the member itself,
  // not a copy of the pointer.
  const bool source = &Image == &FSourceImage;
  TNyxFxBitmap* other = source ? FDestImage : FSourceImage;
  if (Image != nullptr && Image == other) {
    // One picture on both sides stays while the other side holds it, and goes with that side.
    if (Owned) (source ? FOwnsDestImage : FOwnsSourceImage) = true;
  } else {
    // The lock window never keeps painting an image that goes: it shows the other one.
    if (TNyxFxLockControl* lock = Lock(); lock && Image && lock->FrozenImage() == Image)
      lock->SetFrozenImage(other);
    if (Owned) delete Image;
  }
  Image = nullptr;
  Owned = false;
}

void TNyxFxAnimation::FreeSourceImage() {
  DropImage(FSourceImage, FOwnsSourceImage);
}

void TNyxFxAnimation::FreeDestImage() {
  DropImage(FDestImage, FOwnsDestImage);
}

void TNyxFxAnimation::SetSourceImage(TNyxFxBitmap* Value) {
  // FreeSourceImage also clears the ownership flag, so a newly set image counts as the program's
  // until the caller raises the flag. Setting the same pointer again keeps both image and flag.
  if (Value != FSourceImage) FreeSourceImage();
  FSourceImage = Value;
  if (FSourceImage) FSourceImage->SetAlpha(255);
}

void TNyxFxAnimation::SetDestImage(TNyxFxBitmap* Value) {
  if (Value != FDestImage) FreeDestImage();
  FDestImage = Value;
  if (FDestImage) FDestImage->SetAlpha(255);
}

bool TNyxFxAnimation::IsControlFrozen(const TControl* /*AControl*/) const noexcept {
  // Both are needed: FFreezedControl alone is already set while FreezeControl is still working.
  return FFreezedControl != nullptr && FFreezeCanvas != nullptr;
}

void TNyxFxAnimation::FreezeControl(TControl* AControl, const TRect& ARect, TNyxFxBitmap* ASourceImage) {
  TRect R = ARect;
  if (!AControl || IsControlFrozen()) {
    // A source image handed in is this animation's from the call on, also when unused.
    if (ASourceImage && ASourceImage != FSourceImage) delete ASourceImage;
    return;
  }
  if (!AControl->IsWindowed() && AControl->Parent()) {
    TWinControl* P = AControl->Parent();
    const POINT parentOrigin =
        P->Parent() ? P->Parent()->ClientToScreen(POINT{P->Left(), P->Top()}) : POINT{P->Left(), P->Top()};
    const POINT controlOrigin = P->ClientToScreen(POINT{AControl->Left(), AControl->Top()});
    // Turns the graphic control's area into its parent's window coordinates, borders and caption
    // included. If the parent's window starts at (100, 100), its client area at (104, 130) and the
    // control sits at (10, 5), the offset is (14, 35).
    OffsetRect(&R, controlOrigin.X - parentOrigin.X, controlOrigin.Y - parentOrigin.Y);
    AControl = P;
  }
  FFreezedControl = AControl;
  const TRect bounds{0, 0, AControl->Width(), AControl->Height()};
  if (!IntersectRect(&FFreezeRect, &R, &bounds)) FFreezeRect = TRect{};
  // The capture must be taken before CreateFreezeWindow covers the control.
  SetSourceImage(ASourceImage ? ASourceImage : GrabControlImage(AControl, FFreezeRect).release());
  // Set after SetSourceImage, which may have cleared the flag while dropping the previous image.
  FOwnsSourceImage = FSourceImage != nullptr;
  FFreezeCanvas = CreateFreezeWindow(AControl, FFreezeRect, FSourceImage);
  if (FFreezeCanvas) {
    // Asks both the control and the lock window to report their destruction; Notification then
    // ends the freeze before a dangling pointer is used.
    AControl->FreeNotification(this);
    if (TFreezeItem* item = FindFreezeItem(AControl)) item->FFreezeWindow->FreeNotification(this);
  } else {
    // Covered by another animation: not frozen, and nothing kept that no Restore would free.
    FreeSourceImage();
    FFreezedControl = nullptr;
    FFreezeRect = TRect{};
  }
}

void TNyxFxAnimation::FreezeControlClient(TControl* AControl, const TRect& ARect,
                                          TNyxFxBitmap* ASourceImage) {
  if (!AControl) {
    delete ASourceImage;
    return;
  }
  const POINT offset = ClientOriginOffset(AControl);
  TRect R = ARect;
  // With a client area starting at (8, 30) in the window, a client rectangle from (0, 0) to (50,
  // 50) becomes (8, 30) to (58, 80), the form FreezeControl expects.
  OffsetRect(&R, offset.X, offset.Y);
  const TRect client = ClientRectInWindow(AControl);
  TRect cut{};
  if (!IntersectRect(&cut, &R, &client)) cut = TRect{};
  FreezeControl(AControl, cut, ASourceImage);
}

void TNyxFxAnimation::Execute() {
  // The frames start at (0, 0) because the lock window's own corner already lies at the corner of
  // FFreezeRect.
  if (IsControlFrozen()) ExecuteImage(FFreezeCanvas, 0, 0);
}

void TNyxFxAnimation::ExecuteImage(TCanvas* aCanvas, int32_t X, int32_t Y) {
  if (!FSourceImage || FSourceImage->Empty()) return;
  FSourceImage->SetAlpha(255);
  const bool frozen = IsControlFrozen();
  if (frozen) {
    // The program's changes may still be waiting as paint messages; they are handled first so that
    // the capture shows the finished new look.
    ProcessPendingMessages();
    std::unique_ptr<TNyxFxBitmap> capture = GrabControlImage(FFreezedControl, FFreezeRect);
    // An earlier capture of this animation goes; an image the program handed in stays its own.
    SetDestImage(capture.release());
    // Must follow SetDestImage, which leaves the flag false after replacing an image; otherwise
    // the capture would never be freed.
    FOwnsDestImage = FDestImage != nullptr;
  }
  if (!FDestImage || FDestImage->Empty()) return;
  if (FOnStart) {
    // The handler runs while State is still asNormal; the pending messages it causes are handled
    // before the first frame.
    FOnStart(this);
    ProcessPendingMessages();
  }
  FState = asExecuting;
  // A failure inside the play (a frame, a handler its wait ran) must not leave the state behind.
  struct StateGuard {
    TNyxFxAnimationState& State;
    bool Armed = true;
    ~StateGuard() {
      if (Armed) State = asNormal;
    }
  } stateGuard{FState};
  TNyxFxTransitionStats stats;
  PlayTransition(aCanvas, X, Y, FSourceImage, FDestImage, this, &stats);
  // Copied only after the play returned, so a play that throws leaves the figures of the previous
  // one.
  FLastStats = stats;
  FDestImage->Draw(aCanvas, X, Y);
  // A repaint of the lock window until Restore shows the new look, not the old one.
  if (frozen && aCanvas == FFreezeCanvas)
    if (TNyxFxLockControl* lock = Lock()) lock->SetFrozenImage(FDestImage);
  // Disarmed before OnFinish, which may free this animation.
  stateGuard.Armed = false;
  FState = asNormal;
  // Must stay the last statement, since no member may be touched once the handler has freed this
  // animation.
  if (FOnFinish) FOnFinish(this);
}

void TNyxFxAnimation::Restore() {
  if (!IsControlFrozen()) return;
  // Both notifications are withdrawn first; otherwise deleting the lock window in
  // ReleaseFreezeWindow would come back through Notification in the middle of Restore.
  if (TFreezeItem* item = FindFreezeItem(FFreezedControl))
    if (item->FFreezeWindow) item->FFreezeWindow->RemoveFreeNotification(this);
  FFreezedControl->RemoveFreeNotification(this);
  ReleaseFreezeWindow(FFreezedControl);
  // The canvas belonged to the lock window that was just deleted. Clearing it before the images
  // are freed makes Lock answer null, so DropImage does not look for a window to repaint.
  FFreezeCanvas = nullptr;
  FFreezedControl = nullptr;
  FFreezeRect = TRect{};
  FreeSourceImage();
  FreeDestImage();
}

TModalResult TNyxFxAnimation::ShowDesigner() {
  return ShowDesigner(std::string(), false, TNotifyEvent());
}

TModalResult TNyxFxAnimation::ShowDesigner(const std::string& aCaption, bool OkCancelButtons,
                                           const TNotifyEvent& NotifyProc) {
  const auto& hook = ShowDesignerHook();
  if (!hook) throw ENyxFxAnimationError(SFxDesignerNotAvailable);
  return hook(this, aCaption, OkCancelButtons, NotifyProc);
}

void TNyxFxAnimation::Notification(TComponent* AComponent, TOperation Operation) {
  TNyxFxAnimationRec::Notification(AComponent, Operation);
  if (Operation != opRemove || !AComponent || !FFreezedControl) return;
  TFreezeItem* item = FindFreezeItem(FFreezedControl);
  // A lock window that is going is passed on as Going, so that AbandonFreeze does not delete it a
  // second time.
  const bool lockGoes = item && item->FFreezeWindow == AComponent;
  if (AComponent == FFreezedControl || lockGoes) AbandonFreeze(lockGoes ? AComponent : nullptr);
}

// Going is the lock window already under destruction, or null when the lock window still has to be
// deleted here. The item leaves FreezeList before the lock window is deleted, so no lookup can
// reach a dying window.
void TNyxFxAnimation::AbandonFreeze(TComponent* Going) {
  // The frozen control or its lock window is going: the freeze ends without showing,
  // repainting or reordering either; a lock window that is not the one going is freed.
  if (TFreezeItem* item = FindFreezeItem(FFreezedControl)) {
    FreezeList->erase(std::find(FreezeList->begin(), FreezeList->end(), item));
    TControl* lock = item->FFreezeWindow;
    delete item;
    if (lock && lock != Going) {
      lock->RemoveFreeNotification(this);
      delete lock;
    }
  }
  if (FFreezedControl && FFreezedControl != Going) FFreezedControl->RemoveFreeNotification(this);
  FFreezeCanvas = nullptr;
  FFreezedControl = nullptr;
  FFreezeRect = TRect{};
  FreeSourceImage();
  FreeDestImage();
}

TComponent* TNyxFxAnimation::GetParentComponent() const {
  return FParent;
}

void TNyxFxAnimation::SetParentComponent(TComponent* Value) {
  // Remove also clears FParent, so a null Value, or one that is no animation list, leaves the
  // animation without a list.
  if (FParent) FParent->Remove(this);
  if (auto* list = dynamic_cast<TNyxFxAnimationList*>(Value)) list->Add(this);
}

// ---- TNyxFxAnimationList --------------------------------------------------------------------

const TClassInfo& TNyxFxAnimationList::StaticClass() {
  static const TClassInfo info = DefineClass<TNyxFxAnimationList, TNyxFxComponent>("TNyxFxAnimationList");
  return info;
}

TNyxFxAnimationList::TNyxFxAnimationList(TComponent* AOwner) : TNyxFxComponent(AOwner) {}

TNyxFxAnimationList::~TNyxFxAnimationList() {
  // Last first; each animation's destructor takes itself out of the list.
  while (!FAnimationList.empty()) {
    TNyxFxAnimation* last = FAnimationList.back();
    delete last;
    // Only compares the pointer, without reading the deleted object, and drops an entry that is
    // still there, so the loop always ends.
    if (!FAnimationList.empty() && FAnimationList.back() == last) FAnimationList.pop_back();
  }
}

void TNyxFxAnimationList::Add(TNyxFxAnimation* Item) {
  // An item whose parent is already this list is ignored, which keeps the list free of duplicates
  // and the item at its place.
  if (!Item || Item->FParent == this) return;
  if (Item->FParent) Item->FParent->Remove(Item);
  Item->FParent = this;
  FAnimationList.push_back(Item);
}

void TNyxFxAnimationList::Remove(TNyxFxAnimation* Item) {
  auto it = std::find(FAnimationList.begin(), FAnimationList.end(), Item);
  // An item of another list is left alone, its FParent included.
  if (it == FAnimationList.end()) return;
  FAnimationList.erase(it);
  Item->FParent = nullptr;
}

TNyxFxAnimation* TNyxFxAnimationList::Items(int32_t Index) const {
  // The check for negative values must come before the cast below, where -1 would turn into a huge
  // index.
  if (Index < 0 || Index >= Count()) throw EListError(Format(SListIndexError, Index));
  return FAnimationList[static_cast<size_t>(Index)];
}

void TNyxFxAnimationList::GetChildren(const TGetChildProc& Proc, TComponent* Root) {
  // Walks the list itself, so Proc must not add or remove animations while it runs.
  for (TNyxFxAnimation* a : FAnimationList) Proc(a);
  TNyxFxComponent::GetChildren(Proc, Root);
}

// ---- Start-up -------------------------------------------------------------------------------

void InitializeNyxFxAnimation() {
  // A second call keeps the existing list and the items in it.
  if (!FreezeList) FreezeList = new std::vector<TFreezeItem*>();
  RegisterClasses({&TNyxFxAnimation::StaticClass(), &TNyxFxAnimationList::StaticClass()});
}

void FinalizeNyxFxAnimation() noexcept {
  if (!FreezeList) return;
  // The lock windows themselves belong to the application object, which frees them.
  for (TFreezeItem* item : *FreezeList) delete item;
  delete FreezeList;
  // With the pointer null, a Restore that comes later finds no item and only clears the
  // animation's own state and images.
  FreezeList = nullptr;
}

}  // namespace nyx
