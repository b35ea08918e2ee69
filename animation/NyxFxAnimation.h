// The animation component: a program freezes a control (its look captured, a lock window
// showing the capture laid over it), changes it behind the lock window, plays a transition
// from the old look to the new one on the lock window, and restores. Animations are grouped in
// a TNyxFxAnimationList, which stores them inside itself in form files.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/NyxClass.h"
#include "engine/NyxFxBitmap.h"
#include "engine/NyxFxEffect.h"
#include "platform/gdi/Gdi.h"
#include "platform/ui/Classes.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Forms.h"
#include "platform/ui/SysUtils.h"

namespace nyx {

class TCanvas;
class TNyxFxAnimation;
class TNyxFxAnimationList;
class TNyxFxLockControl;

NYX_DECLARE_EXCEPTION(ENyxFxAnimationError, Exception);

// Raised by ShowDesigner while no designer is installed.
inline constexpr const char* SFxDesignerNotAvailable = "The animation designer is not available.";

enum class TNyxFxAnimationState : uint8_t { asNormal, asExecuting };
using enum TNyxFxAnimationState;

// ---- Upward hooks ---------------------------------------------------------------------------
// The modules above this one offer what the animation needs of them through these hooks; each
// installs its hook in its start-up and removes it in its shut-down.

// The copy region of FindAnimationForm(AForm) — the form-animation component the form owns —
// when it has one and its copy region is set; a null region otherwise. The region stays the
// component's: the caller copies what it keeps. Installed by the form-animation module.
using TNyxFxFindAnimationFormHook = std::function<HRGN(TCustomForm* AForm)>;
void SetNyxFxFindAnimationFormHook(TNyxFxFindAnimationFormHook Hook);
// The copy region as the hook answers it; a null region when no hook is installed.
HRGN FxAnimationFormCopyRegion(TCustomForm* AForm);

// Opens the designer on Animation (empty caption: the designer's own; NotifyProc, when set, is
// called with the designer form before it shows) and answers its modal result. Installed by
// the designer module.
using TNyxFxShowDesignerHook =
    std::function<TModalResult(TNyxFxAnimation* Animation, const std::string& aCaption, bool OkCancelButtons,
                               const TNotifyEvent& NotifyProc)>;
void SetNyxFxShowDesignerHook(TNyxFxShowDesignerHook Hook);
bool NyxFxDesignerInstalled() noexcept;

// ---- The animation ----------------------------------------------------------------------------

// Plays transitions on one control at a time. While a control is frozen the animation owns
// the images it captured and the source image handed to FreezeControl; images the program sets
// through SetSourceImage/SetDestImage stay the program's.
class TNyxFxAnimation : public TNyxFxAnimationRec {
  NYX_CLASS(TNyxFxAnimation, TNyxFxAnimationRec)
 public:
  explicit TNyxFxAnimation(TComponent* AOwner);
  // Restores a freeze still held, leaves its list, then the inherited destruction.
  ~TNyxFxAnimation() override;

  // Copies the settings only: images, freeze state and events are not copied.
  void Assign(const TPersistent* Source) override;
  // The inherited renaming, then OnInternalChange(this) when assigned.
  void SetName(const std::string& NewName) override;

  // ARect in AControl's window coordinates (origin at its outer top-left corner), cut to the
  // control's size. A graphic control is frozen as the same area of its parent. Nothing is
  // frozen for a nil control, while this animation is frozen, or when another animation covers
  // the control. ASourceImage, when given, becomes the old image instead of a capture; it is
  // the animation's from the call on (freed by Restore, or at once when nothing was frozen).
  void FreezeControl(TControl* AControl, const TRect& ARect, TNyxFxBitmap* ASourceImage = nullptr);
  // ARect in AControl's client coordinates, cut to the client area.
  void FreezeControlClient(TControl* AControl, const TRect& ARect, TNyxFxBitmap* ASourceImage = nullptr);
  // Whether this animation holds a frozen control with its lock window. The argument is not
  // compared: an animation freezes one control at most.
  bool IsControlFrozen(const TControl* AControl = nullptr) const noexcept;

  // Plays on the frozen control's lock window; nothing when nothing is frozen.
  void Execute();
  // Plays from SourceImage to DestImage at (X, Y) of aCanvas (a frozen animation captures the
  // new look first), then draws DestImage exactly. Returns before OnStart when either image is
  // missing or empty.
  void ExecuteImage(TCanvas* aCanvas, int32_t X, int32_t Y);
  // Ends a freeze: the lock window goes (the control shows itself above it first) and the
  // images the animation owns are freed; both references become nil.
  void Restore();

  // The designer on this animation (raises ENyxFxAnimationError SFxDesignerNotAvailable
  // while none is installed). The first form: default caption, OK button only, no NotifyProc.
  TModalResult ShowDesigner();
  TModalResult ShowDesigner(const std::string& aCaption, bool OkCancelButtons,
                            const TNotifyEvent& NotifyProc);

  TNyxFxBitmap* SourceImage() const noexcept { return FSourceImage; }
  // Stores the reference (the program's image) and makes it fully opaque. An image the
  // animation owned until then is freed.
  void SetSourceImage(TNyxFxBitmap* Value);
  TNyxFxBitmap* DestImage() const noexcept { return FDestImage; }
  void SetDestImage(TNyxFxBitmap* Value);
  // The figures of the last transition this animation played (Execute or ExecuteImage): frames,
  // late frames, worst frame and total time; all 0 before the first and when the engine could
  // not play it.
  const TNyxFxTransitionStats& LastStats() const noexcept { return FLastStats; }
  // asExecuting while a transition plays.
  TNyxFxAnimationState State() const noexcept { return FState; }
  void SetState(TNyxFxAnimationState Value) noexcept { FState = Value; }
  TNyxFxAnimationList* Parent() const noexcept { return FParent; }
  // The frozen control (a graphic control's parent), its frozen area in its window
  // coordinates and the lock window's canvas; nil / empty when nothing is frozen.
  TControl* FreezedControl() const noexcept { return FFreezedControl; }
  const TRect& FreezeRect() const noexcept { return FFreezeRect; }
  TCanvas* FreezeCanvas() const noexcept { return FFreezeCanvas; }

  const TNotifyEvent& OnStart() const noexcept { return FOnStart; }
  void SetOnStart(TNotifyEvent Value) { FOnStart = std::move(Value); }
  const TNotifyEvent& OnFinish() const noexcept { return FOnFinish; }
  void SetOnFinish(TNotifyEvent Value) { FOnFinish = std::move(Value); }
  // For design tools: fired after the name changed. Not stored.
  const TNotifyEvent& OnInternalChange() const noexcept { return FOnInternalChange; }
  void SetOnInternalChange(TNotifyEvent Value) { FOnInternalChange = std::move(Value); }

  // The frozen control or its lock window going ends the freeze.
  void Notification(TComponent* AComponent, TOperation Operation) override;

  // Form files: an animation is written inside its list.
  TComponent* GetParentComponent() const override;
  bool HasParent() const override { return true; }
  // Leaves the current list; joins Value when it is a TNyxFxAnimationList.
  void SetParentComponent(TComponent* Value) override;

 private:
  friend class TNyxFxAnimationList;
  TNyxFxLockControl* Lock() const noexcept;
  void DropImage(TNyxFxBitmap*& Image, bool& Owned);
  void FreeSourceImage();
  void FreeDestImage();
  void AbandonFreeze(TComponent* Going);

  TNyxFxBitmap* FDestImage = nullptr;
  TCanvas* FFreezeCanvas = nullptr;
  TRect FFreezeRect{};
  TControl* FFreezedControl = nullptr;
  TNotifyEvent FOnFinish;
  TNotifyEvent FOnInternalChange;
  TNotifyEvent FOnStart;
  TNyxFxAnimationList* FParent = nullptr;
  TNyxFxBitmap* FSourceImage = nullptr;
  TNyxFxAnimationState FState = asNormal;
  TNyxFxTransitionStats FLastStats;
  bool FOwnsSourceImage = false;
  bool FOwnsDestImage = false;
};

// ---- The list -------------------------------------------------------------------------------

// Groups animations: they are its children in form files. The owner of an animation is still
// its form; the list frees its animations, last first, when it goes.
class TNyxFxAnimationList : public TNyxFxComponent {
  NYX_CLASS(TNyxFxAnimationList, TNyxFxComponent)
 public:
  explicit TNyxFxAnimationList(TComponent* AOwner);
  ~TNyxFxAnimationList() override;

  // Appends Item (leaving the list it was in); Item's Parent becomes this list.
  void Add(TNyxFxAnimation* Item);
  // Removes Item and clears its Parent; nothing when Item is not in this list.
  void Remove(TNyxFxAnimation* Item);
  int32_t Count() const noexcept { return static_cast<int32_t>(FAnimationList.size()); }
  // Raises EListError for an index out of range.
  TNyxFxAnimation* Items(int32_t Index) const;
  TNyxFxAnimation* operator[](int32_t Index) const { return Items(Index); }

  // The animations in list order, then the inherited children.
  void GetChildren(const TGetChildProc& Proc, TComponent* Root) override;

 private:
  std::vector<TNyxFxAnimation*> FAnimationList;
};

// ---- Lock windows ---------------------------------------------------------------------------

// A child window that paints the frozen image and never erases its background, so it never
// flashes its colour over the control.
class TNyxFxLockControl : public TCustomControl {
  NYX_CLASS(TNyxFxLockControl, TCustomControl)
 public:
  explicit TNyxFxLockControl(TComponent* AOwner);
  ~TNyxFxLockControl() override;
  // Not owned.
  TNyxFxBitmap* FrozenImage() const noexcept { return FFrozenImage; }
  void SetFrozenImage(TNyxFxBitmap* Value);
  // The canvas transitions are drawn on: a DC of the window, taken on first use and given
  // back with the window.
  TCanvas* WindowCanvas() const noexcept;
  void WndProc(TMessage& Message) override;

 protected:
  void CreateParams(TCreateParams& Params) override;
  void Paint() override;

 private:
  class TWindowCanvas;
  TNyxFxBitmap* FFrozenImage = nullptr;
  std::unique_ptr<TWindowCanvas> FWindowCanvas;
};

// The lock window of a top-level form: a top-level tool window (no taskbar button) without
// child, group and tab-stop styles, non-client painting suppressed; shown always on top and
// without activation.
class TNyxFxLockPopup : public TNyxFxLockControl {
  NYX_CLASS(TNyxFxLockPopup, TNyxFxLockControl)
 public:
  explicit TNyxFxLockPopup(TComponent* AOwner);
  void WndProc(TMessage& Message) override;

 protected:
  void CreateParams(TCreateParams& Params) override;
};

// A frozen control and the lock window over it (owned by the application object, freed by
// ReleaseFreezeWindow).
class TFreezeItem : public TObject {
  NYX_CLASS(TFreezeItem, TObject)
 public:
  TFreezeItem(TControl* AControl, TControl* AFreezeWindow)
      : FControl(AControl), FFreezeWindow(AFreezeWindow) {}
  TControl* FControl;
  TControl* FFreezeWindow;
};

// The lock windows laid over controls, one per control at most; nil outside the module's
// start-up and shut-down.
extern std::vector<TFreezeItem*>* FreezeList;

// Covers R (AControl's window coordinates) of AControl with a lock window showing Image and
// answers its canvas; nil when AControl is already covered (or the module is not started).
TCanvas* CreateFreezeWindow(TControl* AControl, const TRect& R, TNyxFxBitmap* Image);
// Shows AControl above its lock window, repaints it, frees the lock window; nothing when
// AControl has none.
void ReleaseFreezeWindow(TControl* AControl);

// Module start-up: creates FreezeList and registers TNyxFxAnimation and TNyxFxAnimationList
// for form files. Shut-down frees FreezeList (and the items a program left behind).
void InitializeNyxFxAnimation();
void FinalizeNyxFxAnimation() noexcept;

}  // namespace nyx
