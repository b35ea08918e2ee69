// The animation designer: a modal dialog that edits a copy of one animation's settings and
// previews the transition on two built-in sample images; closing it with OK writes the copy
// back. The dialog has no form file: its constructor builds every control.
#pragma once

#include <memory>
#include <string>

#include "platform/ui/Forms.h"

namespace nyx {

class TButton;
class TCanvas;
class TComboBox;
class TGroupBox;
class TImage;
class TNyxFxAnimation;
class TNyxFxBitmap;
class TOpenDialog;
class TPaintBox;

// The caption the dialog takes when the caller gives none.
inline constexpr const char* SFxDesignerCaption = "Edit...";
// The rotation list's items, one line each, in the order of TNyxFxRotation.
inline constexpr const char* SFxDesignerRotations = "Default\nRotate 90\nRotate 180\nRotate 270";
// The easing list's items, the curves' own texts.
inline constexpr const char* SFxDesignerEasings = "linear\nease-in\nease-out\nease-in-out";

// Opens the designer on a copy of Animation (caption aCaption, or SFxDesignerCaption when it
// is empty; OK and Cancel buttons or OK alone). NotifyProc, when set, is called with the dialog
// before it shows. On mrOk the copy's settings are assigned to Animation; any other result
// leaves it unchanged. Answers the modal result.
TModalResult ShowAnimationDesigner(TNyxFxAnimation* Animation, const std::string& aCaption,
                                   bool OkCancelButtons, const TNotifyEvent& NotifyProc);

class TNyxFxAnimationDesignerForm : public TForm {
  NYX_CLASS(TNyxFxAnimationDesignerForm, TForm)
 public:
  // Builds the dialog with every control; aButtonsExt gives OK and Cancel instead of OK alone.
  TNyxFxAnimationDesignerForm(TComponent* AOwner, bool aButtonsExt);
  // The dialog owned by the application object.
  static TNyxFxAnimationDesignerForm* CreateDesigner(bool aButtonsExt);
  // Frees the new sample image, then the old one.
  ~TNyxFxAnimationDesignerForm() override;

  // The controls, for a NotifyProc that adjusts the dialog before it shows (and for tests).
  TComboBox* AniCombo() const noexcept { return FAniCombo; }
  TButton* PreviewButton() const noexcept { return FPreviewButton; }
  TGroupBox* PreviewBox() const noexcept { return FPreviewBox; }
  TPaintBox* PreviewPaint() const noexcept { return FPreviewPaint; }
  TGroupBox* SettingBox() const noexcept { return FSettingBox; }
  TComboBox* DirectionCombo() const noexcept { return FDirectionCombo; }
  TComboBox* TimeEdit() const noexcept { return FTimeEdit; }
  TComboBox* ResEdit() const noexcept { return FResEdit; }
  TComboBox* TileEdit() const noexcept { return FTileEdit; }
  TImage* BitmapImage() const noexcept { return FBitmap; }
  TOpenDialog* BitmapDialog() const noexcept { return FBitmapDialog; }
  TButton* BrowseButton() const noexcept { return FBrowseButton; }
  // The curve list: the four named curves, and the animation's Bézier curve when it has one.
  TComboBox* EasingCombo() const noexcept { return FEasingCombo; }
  TButton* OkButton() const noexcept { return FOkButton; }
  // Nil when the dialog was built with OK alone.
  TButton* CancelButton() const noexcept { return FCancelButton; }
  // The edited copy (not owned).
  TNyxFxAnimation* AnimationItem() const noexcept { return FAnimationItem; }
  // The sample images "BACK" (old) and "FORE" (new), owned.
  TNyxFxBitmap* SourceImage() const noexcept { return FSourceImage.get(); }
  TNyxFxBitmap* DestImage() const noexcept { return FDestImage.get(); }

 private:
  friend TModalResult ShowAnimationDesigner(TNyxFxAnimation*, const std::string&, bool, const TNotifyEvent&);

  void MakeSampleImages();
  void FillEffectList();
  void LoadSettings();
  void ApplySettings();
  void EffectComboChange(TObject* Sender);
  void SettingComboChange(TObject* Sender);
  void DirectionComboChange(TObject* Sender);
  void BitmapPictureChange(TObject* Sender);
  void BrowseButtonClick(TObject* Sender);
  void PreviewButtonClick(TObject* Sender);
  void PreviewPaint(TObject* Sender);

  TComboBox* FAniCombo = nullptr;
  TButton* FPreviewButton = nullptr;
  TGroupBox* FPreviewBox = nullptr;
  TPaintBox* FPreviewPaint = nullptr;
  TGroupBox* FSettingBox = nullptr;
  TComboBox* FDirectionCombo = nullptr;
  TComboBox* FTimeEdit = nullptr;
  TComboBox* FResEdit = nullptr;
  TComboBox* FTileEdit = nullptr;
  TImage* FBitmap = nullptr;
  TOpenDialog* FBitmapDialog = nullptr;
  bool FUpdating = false;
  TNyxFxAnimation* FAnimationItem = nullptr;
  std::unique_ptr<TNyxFxBitmap> FSourceImage;
  std::unique_ptr<TNyxFxBitmap> FDestImage;
  TButton* FBrowseButton = nullptr;
  TButton* FOkButton = nullptr;
  TButton* FCancelButton = nullptr;
  TComboBox* FEasingCombo = nullptr;
};

// Module start-up: installs ShowAnimationDesigner as the animation's designer; shut-down
// removes it again.
void InitializeNyxFxAniDesignerForm();
void FinalizeNyxFxAniDesignerForm() noexcept;

}  // namespace nyx
