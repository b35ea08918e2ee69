// The form animation component: the mask and its region, the WindowProc hook with its three
// steps around the previous procedure, and the freeze/execute/restore of the show animation.
#include "formfx/NyxFxForm.h"

#include <utility>

#include "animation/NyxFxAnimation.h"
#include "base/NyxClassGeometry.h"
#include "capture/NyxFxGrab.h"
#include "platform/ui/Forms.h"

namespace nyx {

const TEnumInfo kNyxFxMaskModeInfo{"TNyxFxMaskMode", {"mmExclude", "mmInclude"}};

namespace {

// What sits in the form's WindowProc. It reaches the component through a shared cell, so a
// component that goes while a later hook still calls this one leaves a plain pass-through
// behind instead of a dangling reference.
struct TFormHook {
  std::shared_ptr<TNyxFxAnimationForm*> Target;
  TWndMethod Prev;

  void operator()(TMessage& Message) const {
    // Copies first: the component may replace this very function object while it runs.
    const std::shared_ptr<TNyxFxAnimationForm*> target = Target;
    if (*target) {
      (*target)->FormWindowProc(Message);
    } else if (Prev) {
      const TWndMethod prev = Prev;
      prev(Message);
    }
  }
};

// A stay-on-top form that became visible after its lock window, and was raised by its showing,
// stands above that lock window, so the transition would play unseen beneath it. The lock window
// goes back on top before the first frame; the showing's paints have not reached the screen yet.
void RaiseLockWindow(TCustomForm* Form) {
  if (!FreezeList) return;
  for (TFreezeItem* item : *FreezeList)
    if (item->FControl == Form) {
      if (auto* lock = dynamic_cast<TWinControl*>(item->FFreezeWindow); lock && lock->HandleAllocated())
        SetWindowPos(lock->Handle(), HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
      return;
    }
}

}  // namespace

const TClassInfo& TNyxFxAnimationForm::StaticClass() {
  static const TClassInfo info = DefineClass<TNyxFxAnimationForm, TNyxFxComponent>(
      "TNyxFxAnimationForm", [](TClassBuilder<TNyxFxAnimationForm>& c) {
        // None has a default: all four are written with the form.
        c.Object<TPicture>("Mask", &TNyxFxAnimationForm::Mask)
            .IntegerIdent("MaskColor", ColorIdents(), &TNyxFxAnimationForm::MaskColor,
                          &TNyxFxAnimationForm::SetMaskColor)
            .Enum("MaskMode", kNyxFxMaskModeInfo, &TNyxFxAnimationForm::MaskMode,
                  &TNyxFxAnimationForm::SetMaskMode)
            .Component<TNyxFxAnimation>("ShowAnimation", &TNyxFxAnimationForm::ShowAnimation,
                                        &TNyxFxAnimationForm::SetShowAnimation);
      });
  return info;
}

TNyxFxAnimationForm::TNyxFxAnimationForm(TComponent* AOwner)
    : TNyxFxComponent(AOwner), FMask(std::make_unique<TPicture>()) {}

TNyxFxAnimationForm::~TNyxFxAnimationForm() {
  RemoveHook();
  if (FCopyRegion) DeleteObject(FCopyRegion);
  FCopyRegion = HRGN{};
  // FRegion belongs to the window it was given to.
}

TCustomForm* TNyxFxAnimationForm::OwnerForm() const {
  return dynamic_cast<TCustomForm*>(Owner());
}

void TNyxFxAnimationForm::SetMask(const TPicture* Value) {
  FMask->Assign(Value);
  FitFormToMask();
}

void TNyxFxAnimationForm::SetShowAnimation(TNyxFxAnimation* Value) {
  if (Value == FShowAnimation) return;
  // An animation of another owner is not told to us by the owner's notifications: ask it to.
  if (FShowAnimation) FShowAnimation->RemoveFreeNotification(this);
  FShowAnimation = Value;
  if (FShowAnimation) FShowAnimation->FreeNotification(this);
}

void TNyxFxAnimationForm::FitFormToMask() {
  TCustomForm* form = OwnerForm();
  if (!form || FMask->Width() == 0 || FMask->Height() == 0) return;
  form->SetWidth(FMask->Width());
  form->SetHeight(FMask->Height());
}

void TNyxFxAnimationForm::Loaded() {
  TNyxFxComponent::Loaded();
  FitFormToMask();
  if (ComponentState().Contains(csDesigning)) return;
  if (TCustomForm* form = OwnerForm()) InstallHook(form);
}

void TNyxFxAnimationForm::InstallHook(TCustomForm* Form) {
  if (FHookTarget) return;  // one hook per component, even when loaded twice
  FHookTarget = std::make_shared<TNyxFxAnimationForm*>(this);
  FHookedForm = Form;
  FPrevWndProc = Form->WindowProc;
  Form->WindowProc = TFormHook{FHookTarget, FPrevWndProc};
}

void TNyxFxAnimationForm::RemoveHook() {
  if (!FHookTarget) return;
  const TFormHook* current = FHookedForm ? FHookedForm->WindowProc.target<TFormHook>() : nullptr;
  if (current && current->Target == FHookTarget) {
    // Still the outermost hook: the form gets its previous procedure back.
    FHookedForm->WindowProc = FPrevWndProc;
  }
  // Otherwise someone hooked the form after us and calls our hook: it now only passes on.
  *FHookTarget = nullptr;
  FHookTarget.reset();
  FHookedForm = nullptr;
  FPrevWndProc = nullptr;
}

void TNyxFxAnimationForm::Notification(TComponent* AComponent, TOperation Operation) {
  TNyxFxComponent::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent != nullptr && AComponent == FShowAnimation)
    FShowAnimation = nullptr;
}

void TNyxFxAnimationForm::FormWindowProc(TMessage& Message) {
  TCustomForm* form = FHookedForm;
  // Kept apart from the members: the component may be freed while a message is handled.
  const std::shared_ptr<TNyxFxAnimationForm*> alive = FHookTarget;
  const TWndMethod prev = FPrevWndProc;
  if (!form || !alive) {
    if (prev) prev(Message);
    return;
  }

  if (Message.Msg == WM_WINDOWPOSCHANGING && Message.LParam != 0 &&
      (reinterpret_cast<const WINDOWPOS*>(Message.LParam)->flags & SWP_SHOWWINDOW) != 0 &&
      form->HandleAllocated()) {
    // About to become visible: shape the window, then photograph and freeze.
    FRegion =
        RegionFromPicture(FMask.get(), form->Width(), form->Height(), FMaskColor, FMaskMode == mmInclude);
    if (FRegion) {
      if (FCopyRegion) DeleteObject(FCopyRegion);
      FCopyRegion = CreateRectRgn(0, 0, form->Width(), form->Height());
      CombineRgn(FCopyRegion, FCopyRegion, FRegion, RGN_AND);
      if (!SetWindowRgn(form->Handle(), FRegion, true)) {
        // Not taken by the window: still ours to free.
        DeleteObject(FRegion);
        FRegion = HRGN{};
      }
    }
    PrepareShowAnimation();
  }

  if (prev) prev(Message);
  if (!*alive) return;

  if (Message.Msg == WM_WINDOWPOSCHANGED && Message.LParam != 0 &&
      (reinterpret_cast<const WINDOWPOS*>(Message.LParam)->flags & SWP_SHOWWINDOW) != 0 &&
      form->HandleAllocated()) {
    PostMessage(form->Handle(), CM_FXSHOWANIMATION, 0, 0);
  } else if (Message.Msg == CM_FXSHOWANIMATION) {
    PlayShowAnimation();
  }
}

void TNyxFxAnimationForm::PrepareShowAnimation() {
  TCustomForm* form = FHookedForm;
  if (!form || !FShowAnimation || FShowAnimationComplete || FShowAnimation->IsControlFrozen(form)) return;
  TRect r = ControlBoundsRect(form);
  // The screen as it looks before the form is on it.
  std::unique_ptr<TNyxFxBitmap> desktop = GrabScreenImage(r);
  FDesktopImage = desktop.get();
  r = TRect{0, 0, RectWidth(r), RectHeight(r)};
  // The animation owns the photograph from here on and frees it at Restore.
  FShowAnimation->FreezeControl(form, r, desktop.release());
  // Another lock window already covers the form: the animation has freed the photograph.
  if (!FShowAnimation->IsControlFrozen(form)) FDesktopImage = nullptr;
}

void TNyxFxAnimationForm::PlayShowAnimation() {
  TCustomForm* form = FHookedForm;
  if (!form || !FShowAnimation || FShowAnimationComplete || !FShowAnimation->IsControlFrozen(form)) return;
  TNyxFxAnimation* animation = FShowAnimation;
  // Execute runs messages: this component, or its animation, may be freed meanwhile.
  const std::shared_ptr<TNyxFxAnimationForm*> alive = FHookTarget;
  const auto finish = [&] {
    if (!*alive) return;
    if (FShowAnimation == animation) animation->Restore();
    FDesktopImage = nullptr;
  };
  // Restored also when the transition or an event handler fails, so the lock window never
  // stays over the form.
  try {
    RaiseLockWindow(form);
    animation->Execute();
  } catch (...) {
    finish();
    throw;
  }
  finish();
}

TNyxFxAnimationForm* FindAnimationForm(TCustomForm* AForm) {
  if (!AForm) return nullptr;
  for (int32_t i = 0; i < AForm->ComponentCount(); ++i)
    if (auto* found = dynamic_cast<TNyxFxAnimationForm*>(AForm->Components(i))) return found;
  return nullptr;
}

void InitializeNyxFxForm() {
  RegisterClass(TNyxFxAnimationForm::StaticClass());
  // The lock window over a form takes the shape of the form's copy region.
  SetNyxFxFindAnimationFormHook([](TCustomForm* AForm) -> HRGN {
    const TNyxFxAnimationForm* component = FindAnimationForm(AForm);
    return component ? component->CopyRegion() : HRGN{};
  });
}

void FinalizeNyxFxForm() {
  SetNyxFxFindAnimationFormHook(nullptr);
}

}  // namespace nyx
