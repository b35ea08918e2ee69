// An animation stored in a form file, and the same made in code. Animations live in a
// TNyxFxAnimationList: the list writes them as its children, the reader puts them back in it.
#include <string>

#include "ExampleCheck.h"
#include "animation/NyxFxAnimation.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/Forms.h"
#include "platform/ui/formfile/FormFile.h"
#include "startup/NyxStartup.h"

using namespace nyx;
using example::Check;
using example::ClientAt;

// What the form designer would save: a panel and a list holding one animation.
constexpr const char* kFormText = R"(object MainForm: TForm
  Left = 40
  Top = 40
  ClientWidth = 300
  ClientHeight = 200
  Caption = 'Form file'
  object Panel1: TPanel
    Left = 20
    Top = 20
    Width = 200
    Height = 120
    BevelOuter = bvNone
    Color = clRed
  end
  object AnimationList1: TNyxFxAnimationList
    object PanelAnimation: TNyxFxAnimation
      Effect = '[ FADE ] - CircleFadeOut'
      Time = 250
    end
  end
end
)";

int main() {
  TNyxStartup startup;
  // The reader makes the classes it was told of. The start-up registers the library's own
  // (animation list, animation, form animation); a program registers the controls it stores.
  RegisterClasses({&TPanel::StaticClass()});
  auto* form = new TForm(Application);
  ReadComponentText(kFormText, form);
  auto* panel = dynamic_cast<TPanel*>(form->FindComponent("Panel1"));
  auto* list = dynamic_cast<TNyxFxAnimationList*>(form->FindComponent("AnimationList1"));
  auto* animation = dynamic_cast<TNyxFxAnimation*>(form->FindComponent("PanelAnimation"));
  Check(panel && list && animation, "the reader made the panel, the list and the animation");
  if (!panel || !list || !animation) return example::Result();
  Check(list->Count() == 1 && list->Items(0) == animation && animation->Parent() == list,
        "the animation is in its list, and the form owns it");
  Check(animation->Effect() == "[ FADE ] - CircleFadeOut" && animation->Time() == 250,
        "its settings were read");

  form->Show();
  Application->ProcessMessages();
  animation->FreezeControlClient(panel, panel->ClientRect());
  panel->SetColor(clLime);
  animation->Execute();
  animation->Restore();
  Application->ProcessMessages();
  Check(ClientAt(panel, 100, 60) == ColorToRGB(clLime), "the stored animation played on the panel");

  // The same in code: create it with the form as owner, put it into a list, and it is saved
  // with the form.
  auto* fromCode = new TNyxFxAnimation(form);
  fromCode->SetName("CodeAnimation");
  fromCode->SetEffect("[ SLIDE ] - Interlace");
  fromCode->SetTime(500);
  list->Add(fromCode);
  const std::string text = WriteComponentText(form);
  Check(text.find("    object CodeAnimation: TNyxFxAnimation\n      Effect = '[ SLIDE ] - Interlace'\n"
                  "      Time = 500\n") != std::string::npos,
        "the animation made in code is written inside its list");
  return example::Result();
}
