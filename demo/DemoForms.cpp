// The demonstration's forms: class registration, form files and the event handlers.
#include "demo/DemoForms.h"

#include "animation/NyxFxAnimation.h"
#include "demo/DemoFormFiles.h"
#include "demo/DemoSettings.h"
#include "base/NyxRandom.h"
#include "formfx/NyxFxForm.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/StdCtrls.h"
#include "platform/ui/SysUtils.h"
#include "platform/wnd/Wnd.h"

namespace nyx {

// Implements the demonstration's four forms. Each class pairs handler names with member functions
// in StaticClass, and its constructor loads the form file that RegisterDemoForms stored for that
// class, so registration has to come before the first form is created. Handlers then reach their
// controls by name through Find. Creating the main form seeds the random generator and runs the
// splash modally, while frmAbout and frmPrice stay null until the program creates those forms.
TfrmAbout* frmAbout = nullptr;
TfrmPrice* frmPrice = nullptr;
int32_t SplashCountdown = 0;

namespace {

// Gives null both when no component has that name and when it has one of another class. Most
// callers use the result unchecked, so a control renamed or retyped in a form file must be changed
// here too.
template <class T>
T* Find(TComponent* root, const char* name) {
  return dynamic_cast<T*>(root->FindComponent(name));
}

// The desktop's opener shows the shop; whether it could be started is not the demo's concern.
void OpenWebShop() {
  ShellExecute(HWND(), "open", demo::kWebShopAddress);
}

}  // namespace

// ---- frmSplash

const TClassInfo& TfrmSplash::StaticClass() {
  static const TClassInfo info =
      DefineClass<TfrmSplash, TForm>("TfrmSplash", [](TClassBuilder<TfrmSplash>& b) {
        b.Method("FormCreate", &TfrmSplash::FormCreate)
            .Method("Timer1Timer", &TfrmSplash::Timer1Timer)
            .Method("FormKeyDown", &TfrmSplash::FormKeyDown);
      });
  return info;
}

TfrmSplash::TfrmSplash(TComponent* AOwner) : TForm(AOwner) {
  // Called from this body, not from TForm's constructor, because during base construction the
  // object's dynamic type is still TForm.
  LoadFormFile();
}

void TfrmSplash::FormCreate(TObject*) {
  SetClientHeight(200);
  SetClientWidth(440);
  // The argument of FxRandNext below must equal the length of this array, so adding an effect
  // means changing both.
  static const char* const kShowEffects[] = {"[ FADE ] - Plasma", "[ FADE ] - Stream", "[ FADE ] - Pixel"};
  if (auto* shape = Find<TNyxFxAnimationForm>(this, "NyxFxAnimationForm1"))
    if (TNyxFxAnimation* show = shape->ShowAnimation()) show->SetEffect(kShowEffects[FxRandNext(3)]);
  SplashCountdown = 8;
  Find<TLabel>(this, "Label3")->SetCaption(Format("%d seconds", SplashCountdown));
}

// Counting from 8, ticks one to seven show 7 down to 1 and the eighth reaches 0 and closes the
// form without writing "0 seconds".
void TfrmSplash::Timer1Timer(TObject*) {
  --SplashCountdown;
  if (SplashCountdown <= 0)
    Close();
  else
    Find<TLabel>(this, "Label3")->SetCaption(Format("%d seconds", SplashCountdown));
}

void TfrmSplash::FormKeyDown(TObject*, uint16_t&, TShiftState) {
  Close();
}

// ---- frmMain

const TClassInfo& TfrmMain::StaticClass() {
  static const TClassInfo info = DefineClass<TfrmMain, TForm>("TfrmMain", [](TClassBuilder<TfrmMain>& b) {
    b.Method("FormCreate", &TfrmMain::FormCreate)
        .Method("BitBtn1Click", &TfrmMain::BitBtn1Click)
        .Method("BitBtn2Click", &TfrmMain::BitBtn2Click)
        .Method("BitBtn4Click", &TfrmMain::BitBtn4Click)
        .Method("BitBtn5Click", &TfrmMain::BitBtn5Click)
        .Method("BitBtn6Click", &TfrmMain::BitBtn6Click);
  });
  return info;
}

TfrmMain::TfrmMain(TComponent* AOwner) : TForm(AOwner) {
  LoadFormFile();
}

void TfrmMain::FormCreate(TObject*) {
  // Must run before the splash is created, since the splash's FormCreate already draws a random
  // number to pick its effect.
  FxRandomize();
  SetCaption(demo::kMainCaption);
  // The splash is the first window the user sees; the main form is shown after it.
  auto splash = std::make_unique<TfrmSplash>(Application);
  // Blocks until the splash closes, so the main form's creation cannot finish earlier; the
  // unique_ptr then destroys the splash.
  splash->ShowModal();
}

void TfrmMain::BitBtn1Click(TObject*) {
  Find<TNyxFxAnimation>(this, "TestAnimation")->ShowDesigner();
}

void TfrmMain::BitBtn2Click(TObject*) {
  auto* animation = Find<TNyxFxAnimation>(this, "TestAnimation");
  auto* panel = Find<TPanel>(this, "AniPanel");
  auto* button = Find<TButton>(this, "BitBtn2");
  // Returns before the restore object exists, so a click during a running transition cannot end
  // that transition's freeze.
  if (animation->IsControlFrozen(panel)) return;
  // Has to precede SetColor: the panel is frozen with its old look, and the new colour then
  // becomes the state the transition leads to.
  animation->FreezeControlClient(panel, panel->ClientRect(), nullptr);
  // Re-enabled and restored on every way out, an exception included.
  struct TRestore {
    TNyxFxAnimation* Animation;
    TButton* Button;
    ~TRestore() {
      Button->SetEnabled(true);
      Animation->Restore();
    }
  } restore{animation, button};
  panel->SetColor(static_cast<TColor>(FxRandNext(16777215)));
  button->SetEnabled(false);
  animation->Execute();
}

void TfrmMain::BitBtn4Click(TObject*) {
  // The pointer is set only after the main form has been created, so this must not be called from
  // FormCreate.
  frmAbout->ShowModal();
}

void TfrmMain::BitBtn5Click(TObject*) {
  frmPrice->ShowModal();
}

void TfrmMain::BitBtn6Click(TObject*) {
  OpenWebShop();
}

// ---- frmAbout

const TClassInfo& TfrmAbout::StaticClass() {
  static const TClassInfo info = DefineClass<TfrmAbout, TForm>(
      "TfrmAbout", [](TClassBuilder<TfrmAbout>& b) { b.Method("FormCreate", &TfrmAbout::FormCreate); });
  return info;
}

TfrmAbout::TfrmAbout(TComponent* AOwner) : TForm(AOwner) {
  LoadFormFile();
}

void TfrmAbout::FormCreate(TObject*) {
  SetCaption(demo::kAboutCaption);
  Find<TLabel>(this, "Label1")->SetCaption(DemoAboutText());
}

std::string DemoAboutText() {
  using namespace demo;
  const std::string crlf = "\r\n";
  // Builds seven lines, the fifth left blank by the doubled crlf, with no line break after the
  // last.
  return std::string(kAboutTitle) + crlf + "Made by " + kMakerName + crlf + kAboutCredit + kCreditedAuthor +
         "." + crlf + kAboutLicence + crlf + crlf + kAboutInvitation + crlf + kMakerSite;
}

// ---- frmPrice

const TClassInfo& TfrmPrice::StaticClass() {
  static const TClassInfo info = DefineClass<TfrmPrice, TForm>(
      "TfrmPrice", [](TClassBuilder<TfrmPrice>& b) { b.Method("Label1Click", &TfrmPrice::Label1Click); });
  return info;
}

TfrmPrice::TfrmPrice(TComponent* AOwner) : TForm(AOwner) {
  LoadFormFile();
}

void TfrmPrice::Label1Click(TObject*) {
  OpenWebShop();
}

// ---- registration

void RegisterDemoForms() {
  // A form file that starts using another control class needs that class added to this list.
  RegisterClasses({&TImage::StaticClass(), &TLabel::StaticClass(), &TTimer::StaticClass(),
                   &TPanel::StaticClass(), &TPageControl::StaticClass(), &TTabSheet::StaticClass(),
                   &TMemo::StaticClass(), &TEdit::StaticClass(), &TListBox::StaticClass(),
                   &TComboBox::StaticClass(), &TGroupBox::StaticClass(), &TShape::StaticClass(),
                   &TCheckBox::StaticClass(), &TButton::StaticClass(), &TBitBtn::StaticClass(),
                   &TBevel::StaticClass(), &TNyxFxAnimationList::StaticClass(),
                   &TNyxFxAnimation::StaticClass(), &TNyxFxAnimationForm::StaticClass()});
  // Looked up by form name without the leading T; a misspelt name gives empty text, not an error,
  // from DemoFormFile.
  RegisterFormFile(TfrmSplash::StaticClass(), std::string(demo::DemoFormFile("frmSplash")));
  RegisterFormFile(TfrmMain::StaticClass(), std::string(demo::DemoFormFile("frmMain")));
  RegisterFormFile(TfrmAbout::StaticClass(), std::string(demo::DemoFormFile("frmAbout")));
  RegisterFormFile(TfrmPrice::StaticClass(), std::string(demo::DemoFormFile("frmPrice")));
}

}  // namespace nyx
