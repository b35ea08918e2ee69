// The message dialog (a dialog-bordered form sized to its text, one button per choice, the
// first the default, Cancel or No the cancel button) and the file-open dialog, both modal.
#include "platform/ui/Dialogs.h"

#include <fnmatch.h>

#include <algorithm>
#include <filesystem>

#include "platform/gdi/GdiText.h"
#include "platform/ui/StdCtrls.h"

namespace nyx {

namespace {
// Builds two modal dialogs in code and turns what the user does in them into a result. MessageDlg
// has CreateMessageDialog lay out the form, runs it and deletes it, while ShowMessage is a
// one-button call of MessageDlg. TOpenDialog::Execute makes its own form, connects the controls'
// events and then runs it; those events lead to Navigate, Fill and Accept. These three share FForm
// and FFolder and look controls up by name, so they work only while Execute runs and only with the
// names it gives.
struct ButtonInfo {
  TMsgDlgBtn Button;
  const char* Caption;
  TModalResult Result;
};
// The order of this table, not that of the caller's set, fixes the order of the buttons and so
// which one becomes the default: a set of No and Yes still shows Yes first.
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

// The form comes back built but not run, and the caller deletes it, as MessageDlg does.
TForm* CreateMessageDialog(const std::string& Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons) {
  // Without a button the row width below would come out as -8 and nothing could be pressed, so an
  // empty set becomes a lone OK.
  if (Buttons.Empty()) Buttons = {mbOK};
  auto* form = new TForm(Application);
  form->SetBorderStyle(bsDialog);
  form->SetPosition(poScreenCenter);
  // A custom dialog takes the application's title; with no Application yet, TitleOf gives it an
  // empty one.
  form->SetCaption(DlgType == mtCustom && Application ? Application->Title() : TitleOf(DlgType));
  auto* label = new TLabel(form);
  label->SetName("Message");
  label->SetParent(form);
  label->SetBounds(16, 16, 0, 0);
  // The caption has to be set before the label's width and height are read for the layout below.
  label->SetCaption(Msg);
  std::vector<const ButtonInfo*> chosen;
  for (const ButtonInfo& b : kButtons)
    if (Buttons.Contains(b.Button)) chosen.push_back(&b);
  constexpr int32_t kW = 75, kH = 25, kGap = 8;
  // Each button takes 83 pixels with its gap, and the last gap is dropped: three buttons need 3 *
  // 83 - 8 = 241.
  const int32_t row = static_cast<int32_t>(chosen.size()) * (kW + kGap) - kGap;
  const int32_t clientW = std::max(label->Width() + 32, row + 32);
  const int32_t top = label->Top() + label->Height() + 16;
  form->SetClientWidth(clientW);
  form->SetClientHeight(top + kH + 12);
  // Centres the row. With a label 400 wide and three buttons the client width is 432, so x starts
  // at (432 - 241) / 2 = 95.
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
    // Cancel takes the role when present, and No takes it only when Cancel is absent. With
    // neither, a single button takes it, so a lone OK is both default and cancel; Abort, Retry and
    // Ignore together have no cancel button.
    const bool cancel = hasCancel ? (chosen[i]->Button == mbCancel ||
                                     (chosen[i]->Button == mbNo && !Buttons.Contains(mbCancel)))
                                  : chosen.size() == 1;
    button->SetCancel(cancel);
    if (i == 0) form->SetActiveControl(button);
    x += kW + kGap;
  }
  return form;
}

// The form is deleted on both ways out, and an exception from ShowModal goes on to the caller.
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

// ---- TOpenDialog ----------------------------------------------------------------------------

namespace nyx {

// The default ending each entry equals the initial value of its field, such as 1 for FilterIndex;
// change the two together.
const TClassInfo& TOpenDialog::StaticClass() {
  static const TClassInfo info =
      DefineClass<TOpenDialog, TComponent>("TOpenDialog", [](TClassBuilder<TOpenDialog>& b) {
        b.String("FileName", &TOpenDialog::FileName, &TOpenDialog::SetFileName, std::string())
            .String("Filter", &TOpenDialog::Filter, &TOpenDialog::SetFilter, std::string())
            .Integer("FilterIndex", &TOpenDialog::FilterIndex, &TOpenDialog::SetFilterIndex, 1)
            .String("DefaultExt", &TOpenDialog::DefaultExt, &TOpenDialog::SetDefaultExt, std::string())
            .String("InitialDir", &TOpenDialog::InitialDir, &TOpenDialog::SetInitialDir, std::string())
            .String("Title", &TOpenDialog::Title, &TOpenDialog::SetTitle, std::string());
      });
  return info;
}

TOpenDialog::TOpenDialog(TComponent* AOwner) : TComponent(AOwner) {}

// Splits at '|' and pairs the parts, then splits each second part at ';'.
// "Text|*.txt;*.log|All|*.*" gives Text with two masks and All with one.
std::vector<std::pair<std::string, std::vector<std::string>>> TOpenDialog::ParseFilter(
    const std::string& filter) {
  std::vector<std::string> parts;
  size_t start = 0;
  // Running to i == size closes the last part, which has no '|' after it; the size test comes
  // first, so filter[i] is not read there.
  for (size_t i = 0; i <= filter.size(); ++i)
    if (i == filter.size() || filter[i] == '|') {
      parts.push_back(filter.substr(start, i - start));
      start = i + 1;
    }
  std::vector<std::pair<std::string, std::vector<std::string>>> out;
  // A last description without masks is dropped, and an empty filter, being one empty part, gives
  // no pairs.
  for (size_t i = 0; i + 1 < parts.size(); i += 2) {
    std::vector<std::string> masks;
    size_t s = 0;
    const std::string& m = parts[i + 1];
    for (size_t k = 0; k <= m.size(); ++k)
      if (k == m.size() || m[k] == ';') {
        if (k > s) masks.push_back(m.substr(s, k - s));
        s = k + 1;
      }
    out.emplace_back(parts[i], masks);
  }
  return out;
}

std::vector<std::string> TOpenDialog::ListFolder(const std::string& folder,
                                                 const std::vector<std::string>& masks) {
  namespace fs = std::filesystem;
  std::vector<std::string> dirs, files;
  std::error_code ec;
  // Errors go to ec instead of being thrown: a folder that cannot be opened gives an empty list,
  // and a failure midway ends the list with what was read so far.
  for (fs::directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec), end;
       !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.empty() || name[0] == '.') continue;
    // A separate error code, because the loop stops on ec and one entry of unreadable type must
    // not end the listing.
    std::error_code typeError;
    if (it->is_directory(typeError)) {
      // The trailing slash is how the list's click handlers tell a folder from a file.
      dirs.push_back(name + "/");
      continue;
    }
    // No masks means every file is admitted.
    bool match = masks.empty();
    for (const std::string& m : masks)
      if (m == "*.*" || fnmatch(m.c_str(), name.c_str(), FNM_CASEFOLD) == 0) match = true;
    if (match) files.push_back(name);
  }
  std::sort(dirs.begin(), dirs.end());
  std::sort(files.begin(), files.end());
  dirs.insert(dirs.end(), files.begin(), files.end());
  return dirs;
}

void TOpenDialog::Fill() {
  auto* folder = dynamic_cast<TEdit*>(FForm->FindComponent("edtFolder"));
  auto* list = dynamic_cast<TListBox*>(FForm->FindComponent("lstFiles"));
  auto* types = dynamic_cast<TComboBox*>(FForm->FindComponent("cboType"));
  folder->SetText(FFolder);
  const auto filters = ParseFilter(FFilter);
  const int32_t index = types->ItemIndex();
  // With no filter chosen the index is -1, and the empty mask list shows all files.
  const std::vector<std::string> masks = index >= 0 && index < static_cast<int32_t>(filters.size())
                                             ? filters[static_cast<size_t>(index)].second
                                             : std::vector<std::string>{};
  list->Items()->SetStrings(ListFolder(FFolder, masks));
  list->SetItemIndex(-1);
}

// Resolves "..", so "/a/b/.." becomes "/a", and keeps the target as given if that fails. FFolder
// must be set before Fill, which lists it.
void TOpenDialog::Navigate(const std::string& target) {
  std::error_code ec;
  const auto canonical = std::filesystem::weakly_canonical(target, ec);
  FFolder = ec ? target : canonical.string();
  Fill();
}

void TOpenDialog::Accept() {
  namespace fs = std::filesystem;
  auto* name = dynamic_cast<TEdit*>(FForm->FindComponent("edtName"));
  std::string text = name->Text();
  if (text.empty()) return;
  // A relative name is taken from the folder on show, not from the process's current directory.
  fs::path path = fs::path(text).is_absolute() ? fs::path(text) : fs::path(FFolder) / text;
  std::error_code ec;
  // A typed folder is entered instead of being answered as the choice, and the dialog stays open.
  if (fs::is_directory(path, ec)) {
    Navigate(path.string());
    name->SetText("");
    return;
  }
  // With "txt" as the default, "report" becomes "report.txt", while "report.md" stays as typed.
  if (!path.has_extension() && !FDefaultExt.empty()) path += "." + FDefaultExt;
  // The path is tidied as text only; its existence is not tested, so callers must handle a failing
  // open.
  FFileName = path.lexically_normal().string();
  FForm->SetModalResult(mrOk);
}

bool TOpenDialog::Execute() {
  namespace fs = std::filesystem;
  // The form has no owner and dies with this pointer, so FForm is cleared on both ways out and
  // Form() does not outlive it.
  auto form = std::make_unique<TForm>(nullptr);
  FForm = form.get();
  form->SetBorderStyle(bsDialog);
  form->SetPosition(poScreenCenter);
  form->SetCaption(FTitle.empty() ? "Open" : FTitle);
  form->SetClientWidth(420);
  form->SetClientHeight(300);
  auto add = [&](TControl* c, const char* name, RECT r) {
    c->SetName(name);
    c->SetParent(form.get());
    c->SetBoundsRect(r);
    return c;
  };
  auto* lookIn = new TLabel(form.get());
  add(lookIn, "lblFolder", {8, 12, 70, 25});
  lookIn->SetCaption("Look &in:");
  auto* folder = new TEdit(form.get());
  add(folder, "edtFolder", {72, 8, 330, 29});
  folder->SetReadOnly(true);
  folder->SetTabStop(false);
  auto* up = new TButton(form.get());
  add(up, "btnUp", {338, 6, 412, 31});
  up->SetCaption("&Up");
  up->SetTabStop(false);
  auto* list = new TListBox(form.get());
  add(list, "lstFiles", {8, 38, 412, 210});
  auto* nameLabel = new TLabel(form.get());
  add(nameLabel, "lblName", {8, 224, 90, 237});
  nameLabel->SetCaption("File &name:");
  auto* name = new TEdit(form.get());
  add(name, "edtName", {96, 220, 326, 241});
  auto* typeLabel = new TLabel(form.get());
  add(typeLabel, "lblType", {8, 256, 90, 269});
  typeLabel->SetCaption("Files of &type:");
  auto* types = new TComboBox(form.get());
  add(types, "cboType", {96, 252, 326, 273});
  types->SetStyle(csDropDownList);
  auto* ok = new TButton(form.get());
  add(ok, "btnOK", {336, 218, 412, 243});
  ok->SetCaption("&Open");
  ok->SetDefault(true);
  auto* cancel = new TButton(form.get());
  add(cancel, "btnCancel", {336, 250, 412, 275});
  cancel->SetCaption("Cancel");
  cancel->SetCancel(true);
  cancel->SetModalResult(mrCancel);
  // The name edit is made after the list, so it is moved to the front of the tab order here.
  name->SetTabOrder(0);

  const auto filters = ParseFilter(FFilter);
  for (const auto& f : filters) types->Items()->Add(f.first);
  // Brings the 1-based index into range and makes it 0-based: with three filters, 0 selects item 0
  // and 9 selects item 2. An empty list is left out because clamp needs its low bound not above
  // the high one.
  if (!filters.empty())
    types->SetItemIndex(std::clamp(FFilterIndex, 1, static_cast<int32_t>(filters.size())) - 1);
  std::error_code ec;
  std::string start = FInitialDir;
  if (start.empty() && !FFileName.empty()) start = fs::path(FFileName).parent_path().string();
  // The start folder is InitialDir, else the folder of FileName; if that is empty or no folder,
  // the current directory.
  if (start.empty() || !fs::is_directory(start, ec)) start = fs::current_path(ec).string();
  if (!FFileName.empty()) name->SetText(fs::path(FFileName).filename().string());

  // Connected after the first filter is selected, so the setup above cannot call Fill before
  // Navigate has set the folder.
  types->OnChange = [this](TObject*) { Fill(); };
  // At the root parent_path gives the root again, so Up stays there.
  up->OnClick = [this](TObject*) { Navigate(fs::path(FFolder).parent_path().string()); };
  ok->OnClick = [this](TObject*) { Accept(); };
  list->OnClick = [list, name](TObject*) {
    const int32_t i = list->ItemIndex();
    if (i < 0) return;
    const std::string item = list->Items()->Get(i);
    if (item.empty() || item.back() != '/') name->SetText(item);
  };
  list->OnDblClick = [this, list, name](TObject*) {
    const int32_t i = list->ItemIndex();
    if (i < 0) return;
    const std::string item = list->Items()->Get(i);
    if (!item.empty() && item.back() == '/') {
      Navigate((fs::path(FFolder) / item.substr(0, item.size() - 1)).string());
    } else {
      name->SetText(item);
      Accept();
    }
  };
  // Passes the dialog, not its form, as the sender.
  form->OnShow = [this](TObject*) {
    if (OnShow) OnShow(this);
  };
  // Needs FForm, the named controls and the selected filter in place, as it fills the list at
  // once.
  Navigate(start);
  TModalResult result = mrCancel;
  try {
    result = form->ShowModal();
  } catch (...) {
    FForm = nullptr;
    throw;
  }
  // The filter is remembered even when the dialog is cancelled.
  if (types->ItemIndex() >= 0) FFilterIndex = types->ItemIndex() + 1;
  FForm = nullptr;
  return result == mrOk;
}

}  // namespace nyx
