// The designer: ShowDesigner opens a modal dialog on a copy of the animation's settings (effect,
// time, direction, resolution, tiles, threshold picture, easing) with a preview; OK writes the
// copy back, Cancel leaves the animation as it was. Here a timer plays the user.
#include <memory>

#include "ExampleCheck.h"
#include "animation/NyxFxAnimation.h"
#include "designer/NyxFxAniDesignerForm.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/Forms.h"
#include "platform/ui/StdCtrls.h"
#include "startup/NyxStartup.h"

using namespace nyx;
using example::Check;

namespace {

// The user: picks an effect in the list and presses the button, from inside the modal loop.
std::unique_ptr<TTimer> PlayUser(TNyxFxAnimationDesignerForm* dialog, const char* effect, bool ok) {
  auto timer = std::make_unique<TTimer>(nullptr);
  timer->SetInterval(50);
  TTimer* t = timer.get();
  timer->SetOnTimer([=](TObject*) {
    t->SetEnabled(false);
    TComboBox* list = dialog->AniCombo();
    list->SetItemIndex(list->Items()->IndexOf(effect));
    if (list->OnChange) list->OnChange(list);  // as a pick with the mouse would
    (ok ? dialog->OkButton() : dialog->CancelButton())->Click();
  });
  timer->SetEnabled(true);
  return timer;
}

}  // namespace

int main() {
  TNyxStartup startup;  // also installs the designer behind ShowDesigner
  TNyxFxAnimation animation(nullptr);
  animation.SetEffect("[ FADE ] - Fade");

  // The plain form: the dialog's own caption and an OK button.
  //   if (animation.ShowDesigner() == mrOk) ...
  // The full form: a caption, OK and Cancel, and a procedure that sees the dialog before it
  // shows (to adjust it, or, here, to let the timer act on it).
  std::unique_ptr<TTimer> user;
  TModalResult result = animation.ShowDesigner("Choose the panel's transition", true, [&](TObject* sender) {
    auto* dialog = dynamic_cast<TNyxFxAnimationDesignerForm*>(sender);
    Check(dialog != nullptr && dialog->Caption() == "Choose the panel's transition",
          "the dialog has our caption");
    user = PlayUser(dialog, "[ FADE ] - Plasma", true);
  });
  Check(result == mrOk, "OK answers mrOk");
  Check(animation.Effect() == "[ FADE ] - Plasma", "OK wrote the picked effect back");

  result = animation.ShowDesigner("Choose again", true, [&](TObject* sender) {
    user = PlayUser(dynamic_cast<TNyxFxAnimationDesignerForm*>(sender), "[ SLIDE ] - Corner", false);
  });
  Check(result == mrCancel, "Cancel answers mrCancel");
  Check(animation.Effect() == "[ FADE ] - Plasma", "Cancel left the animation as it was");
  return example::Result();
}
