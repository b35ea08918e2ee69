// The message dialog: a dialog-bordered form sized to its text, with one button per choice
// (the first the default, Cancel or No the cancel button), run modally.
#include "platform/ui/Dialogs.h"

#include <algorithm>

#include "platform/gdi/GdiText.h"
#include "platform/ui/StdCtrls.h"

namespace nyx {

namespace {
struct ButtonInfo {
  TMsgDlgBtn Button;
  const char* Caption;
  TModalResult Result;
};
constexpr ButtonInfo kButtons[] = {{mbYes, "&Yes", mrYes},
                                   {mbNo, "&No", mrNo},
                                   {mbOK, "OK", mrOk},
                                   {mbCancel, "Cancel", mrCancel},
                                   {mbAbort, "&Abort", mrAbort},
                                   {mbRetry, "&Retry", mrRetry},
                                   {mbIgnore, "&Ignore", mrIgnore},
                                   {mbAll, "&All", mrAll},
                                   {mbNoToAll, "N&o to All", mrNoToAll},
                                   {mbYesToAll, "Yes to &All", mrYesToAll},
                                   {mbHelp, "&Help", mrNone}};
const char* TitleOf(TMsgDlgType t) {
  switch (t) {
    case mtWarning:
      return "Warning";
    case mtError:
      return "Error";
    case mtInformation:
      return "Information";
    case mtConfirmation:
      return "Confirm";
    default:
      return "";
  }
}
}  // namespace

TForm* CreateMessageDialog(const std::string& Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons) {
  if (Buttons.Empty()) Buttons = {mbOK};
  auto* form = new TForm(Application);
  form->SetBorderStyle(bsDialog);
  form->SetPosition(poScreenCenter);
  form->SetCaption(DlgType == mtCustom && Application ? Application->Title() : TitleOf(DlgType));
  auto* label = new TLabel(form);
  label->SetName("Message");
  label->SetParent(form);
  label->SetBounds(16, 16, 0, 0);
  label->SetCaption(Msg);
  std::vector<const ButtonInfo*> chosen;
  for (const ButtonInfo& b : kButtons)
    if (Buttons.Contains(b.Button)) chosen.push_back(&b);
  constexpr int32_t kW = 75, kH = 25, kGap = 8;
  const int32_t row = static_cast<int32_t>(chosen.size()) * (kW + kGap) - kGap;
  const int32_t clientW = std::max(label->Width() + 32, row + 32);
  const int32_t top = label->Top() + label->Height() + 16;
  form->SetClientWidth(clientW);
  form->SetClientHeight(top + kH + 12);
  int32_t x = (clientW - row) / 2;
  bool hasCancel = Buttons.Contains(mbCancel) || Buttons.Contains(mbNo);
  for (size_t i = 0; i < chosen.size(); ++i) {
    auto* button = new TButton(form);
    button->SetName(std::string("Button") + std::to_string(i + 1));
    button->SetParent(form);
    button->SetBounds(x, top, kW, kH);
    button->SetCaption(chosen[i]->Caption);
    button->SetModalResult(chosen[i]->Result);
    button->SetDefault(i == 0);
    const bool cancel = hasCancel ? (chosen[i]->Button == mbCancel ||
                                     (chosen[i]->Button == mbNo && !Buttons.Contains(mbCancel)))
                                  : chosen.size() == 1;
    button->SetCancel(cancel);
    if (i == 0) form->SetActiveControl(button);
    x += kW + kGap;
  }
  return form;
}

TModalResult MessageDlg(const std::string& Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons) {
  TForm* form = CreateMessageDialog(Msg, DlgType, Buttons);
  TModalResult result = mrCancel;
  try {
    result = form->ShowModal();
  } catch (...) {
    delete form;
    throw;
  }
  delete form;
  return result;
}

void ShowMessage(const std::string& Msg) {
  MessageDlg(Msg, mtCustom, {mbOK});
}

}  // namespace nyx
