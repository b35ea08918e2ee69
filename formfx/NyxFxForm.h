// The form animation: a non-visual component dropped on a top-level form that plays the form's
// showing through a transition from the desktop behind it, and optionally gives the window the
// shape of a mask picture. It hooks the form's WindowProc and needs no code in the program.
#pragma once

#include <cstdint>
#include <memory>

#include "base/NyxClass.h"
#include "platform/gdi/Gdi.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Graphics.h"

namespace nyx {

class TCustomForm;
class TNyxFxAnimation;
class TNyxFxBitmap;

// How the key colour of the mask shapes the window.
enum class TNyxFxMaskMode : uint8_t {
  mmExclude,  // pixels of the key colour are cut out of the window
  mmInclude,  // only pixels of the key colour remain
};
using enum TNyxFxMaskMode;
extern const TEnumInfo kNyxFxMaskModeInfo;

// Posted by the component to its own form once the form has become visible; handling it plays
// the show animation. wParam and lParam are 0.
inline constexpr UINT CM_FXSHOWANIMATION = 0xB1B0;

class TNyxFxAnimationForm : public TNyxFxComponent {
  NYX_CLASS(TNyxFxAnimationForm, TNyxFxComponent)
 public:
  explicit TNyxFxAnimationForm(TComponent* AOwner);
  // Takes the hook out of a form that outlives the component (it gets its previous procedure
  // back), deletes the copy region and frees the mask. The window region is the window's.
  ~TNyxFxAnimationForm() override;

  TPicture* Mask() const { return FMask.get(); }
  // Copies Value into the mask, then fits the form to it.
  void SetMask(const TPicture* Value);
  TColor MaskColor() const { return FMaskColor; }
  void SetMaskColor(TColor Value) { FMaskColor = Value; }
  TNyxFxMaskMode MaskMode() const { return FMaskMode; }
  void SetMaskMode(TNyxFxMaskMode Value) { FMaskMode = Value; }
  TNyxFxAnimation* ShowAnimation() const { return FShowAnimation; }
  void SetShowAnimation(TNyxFxAnimation* Value);

  // Fits the form, frame and caption included, to a non-empty mask; an empty mask leaves it.
  void FitFormToMask();
  // The form's hook: shapes, photographs and freezes the form before it becomes visible, passes
  // every message on, and asks for (and plays) the show animation once it is visible.
  void FormWindowProc(TMessage& Message);

  // The region given to the window at the last showing (the window owns it; 0 when none).
  HRGN Region() const { return FRegion; }
  // The copy of the last window region, owned by this component; the lock window of the show
  // animation takes its shape from it. 0 when none.
  HRGN CopyRegion() const { return FCopyRegion; }
  // Never set: every showing is animated, so a dialog shown again and again appears through its
  // transition each time.
  bool ShowAnimationComplete() const { return FShowAnimationComplete; }
  // Whether the form's WindowProc passes through this component.
  bool HookInstalled() const { return FHookTarget != nullptr; }

  void Loaded() override;
  void Notification(TComponent* AComponent, TOperation Operation) override;

 protected:
  void PrepareShowAnimation();
  void PlayShowAnimation();

 private:
  TCustomForm* OwnerForm() const;
  void InstallHook(TCustomForm* Form);
  void RemoveHook();

  std::unique_ptr<TPicture> FMask;
  TColor FMaskColor = clBlack;
  TNyxFxMaskMode FMaskMode = mmExclude;
  TNyxFxAnimation* FShowAnimation = nullptr;
  bool FShowAnimationComplete = false;
  // Handed to the show animation with the freeze, which frees it at Restore; never read here.
  TNyxFxBitmap* FDesktopImage = nullptr;
  HRGN FRegion;
  HRGN FCopyRegion;
  TWndMethod FPrevWndProc;
  // The form the hook sits in, and the cell through which the hook finds this component: the
  // hook holds it too and only passes messages on once the cell is cleared.
  TCustomForm* FHookedForm = nullptr;
  std::shared_ptr<TNyxFxAnimationForm*> FHookTarget;
};

// The first component owned by AForm, in the order of its component list, that is a form
// animation; nil when there is none (or AForm is nil).
TNyxFxAnimationForm* FindAnimationForm(TCustomForm* AForm);

// Module start-up: registers the component class with the form reader and installs
// FindAnimationForm in the animation component, which shapes its lock windows over forms with
// it. Shut-down takes the hook out again.
void InitializeNyxFxForm();
void FinalizeNyxFxForm();

}  // namespace nyx
