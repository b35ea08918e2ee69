// The demonstration's four forms. Their controls, components and settings come from their
// form files; the handlers below are the program's only code.
#pragma once

#include <string>

#include "platform/ui/Forms.h"

namespace nyx {

class TTimer;
class TLabel;
class TPanel;
class TButton;
class TNyxFxAnimation;
class TNyxFxAnimationForm;

class TfrmSplash : public TForm {
  NYX_CLASS(TfrmSplash, TForm)
 public:
  explicit TfrmSplash(TComponent* AOwner);
  void FormCreate(TObject* Sender);
  void Timer1Timer(TObject* Sender);
  void FormKeyDown(TObject* Sender, uint16_t& Key, TShiftState Shift);
};

class TfrmMain : public TForm {
  NYX_CLASS(TfrmMain, TForm)
 public:
  explicit TfrmMain(TComponent* AOwner);
  void FormCreate(TObject* Sender);
  void BitBtn1Click(TObject* Sender);
  void BitBtn2Click(TObject* Sender);
  void BitBtn4Click(TObject* Sender);
  void BitBtn5Click(TObject* Sender);
  void BitBtn6Click(TObject* Sender);
};

class TfrmAbout : public TForm {
  NYX_CLASS(TfrmAbout, TForm)
 public:
  explicit TfrmAbout(TComponent* AOwner);
  void FormCreate(TObject* Sender);
};

class TfrmPrice : public TForm {
  NYX_CLASS(TfrmPrice, TForm)
 public:
  explicit TfrmPrice(TComponent* AOwner);
  void Label1Click(TObject* Sender);
};

// The forms the main form's handlers show (created by the program after the main form).
extern TfrmAbout* frmAbout;
extern TfrmPrice* frmPrice;

// The splash countdown: seconds left, set when the splash is created.
extern int32_t SplashCountdown;

// Registers the control and component classes the form files use and the four form files;
// call once after the library's start-up, before creating a form.
void RegisterDemoForms();

// The About form's text, lines separated by CR LF.
std::string DemoAboutText();

}  // namespace nyx
