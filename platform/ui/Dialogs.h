// Message boxes of our own: a small modal form with the text, an icon letter and a row of
// buttons; ShowMessage and MessageDlg answer the button the user chose.
#pragma once

#include <string>
#include <utility>
#include <vector>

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

// The file-open dialog of our own: a folder line with Up, the folder's subfolders and the
// files its current filter admits, a name edit, the filter choice, OK and Cancel.
class TOpenDialog : public TComponent {
  NYX_CLASS(TOpenDialog, TComponent)
 public:
  explicit TOpenDialog(TComponent* AOwner);
  // Runs the dialog modally; true when the user chose a file (then FileName holds its path).
  bool Execute();
  const std::string& FileName() const { return FFileName; }
  void SetFileName(const std::string& v) { FFileName = v; }
  // "Description|*.ext1;*.ext2|Other|*.*"
  const std::string& Filter() const { return FFilter; }
  void SetFilter(const std::string& v) { FFilter = v; }
  int32_t FilterIndex() const { return FFilterIndex; }  // 1-based, as chosen last
  void SetFilterIndex(int32_t v) { FFilterIndex = v; }
  // Appended (without the dot) to a typed name that has no extension.
  const std::string& DefaultExt() const { return FDefaultExt; }
  void SetDefaultExt(const std::string& v) { FDefaultExt = v; }
  const std::string& InitialDir() const { return FInitialDir; }
  void SetInitialDir(const std::string& v) { FInitialDir = v; }
  const std::string& Title() const { return FTitle; }
  void SetTitle(const std::string& v) { FTitle = v; }
  // The dialog's form while Execute runs (nil otherwise), and when it is shown.
  TForm* Form() const { return FForm; }
  TNotifyEvent OnShow;

  // The (description, masks) pairs of a filter text.
  static std::vector<std::pair<std::string, std::vector<std::string>>> ParseFilter(const std::string& filter);
  // The folder's entries as the list shows them: subfolders ("name/") then matching files,
  // each group sorted by name.
  static std::vector<std::string> ListFolder(const std::string& folder,
                                             const std::vector<std::string>& masks);

 private:
  void Fill();
  void Navigate(const std::string& folder);
  void Accept();
  std::string FFileName, FFilter, FDefaultExt, FInitialDir, FTitle;
  int32_t FFilterIndex = 1;
  TForm* FForm = nullptr;
  std::string FFolder;
};

}  // namespace nyx
