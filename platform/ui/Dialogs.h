// Message boxes of our own: a small modal form with the text, an icon letter and a row of
// buttons; ShowMessage and MessageDlg answer the button the user chose.
#pragma once

#include <string>

#include "platform/ui/Forms.h"

namespace nyx {

enum class TMsgDlgType : uint8_t { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };
using enum TMsgDlgType;
enum class TMsgDlgBtn : uint8_t {
  mbYes,
  mbNo,
  mbOK,
  mbCancel,
  mbAbort,
  mbRetry,
  mbIgnore,
  mbAll,
  mbNoToAll,
  mbYesToAll,
  mbHelp
};
using enum TMsgDlgBtn;
using TMsgDlgButtons = TSet<TMsgDlgBtn>;

// The dialog form itself, for callers (and tests) that want to look at it before it runs.
TForm* CreateMessageDialog(const std::string& Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons);
TModalResult MessageDlg(const std::string& Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons);
void ShowMessage(const std::string& Msg);

}  // namespace nyx
