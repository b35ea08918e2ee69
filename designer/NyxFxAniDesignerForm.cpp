// The animation designer dialog: its layout built in code, the two sample images, the moves of
// settings between the copy and the controls, picture browsing and the preview.
#include "designer/NyxFxAniDesignerForm.h"

#include "animation/NyxFxAnimation.h"
#include "base/NyxUtils.h"
#include "engine/NyxFxBitmap.h"
#include "engine/NyxFxEffect.h"
#include "platform/gdi/Gdi.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/Graphics.h"
#include "platform/ui/StdCtrls.h"
#include "platform/ui/SysUtils.h"
#include "platform/wnd/Wnd.h"

namespace nyx {

namespace {

// Runs a step on every way out of a scope.
template <typename F>
class TScopeExit {
 public:
  explicit TScopeExit(F f) : FAction(std::move(f)) {}
  ~TScopeExit() { FAction(); }
  TScopeExit(const TScopeExit&) = delete;
  TScopeExit& operator=(const TScopeExit&) = delete;

 private:
  F FAction;
};

// The time list: 50 ms steps from 150 to 15000.
constexpr int32_t kTimeStep = 50;
constexpr int32_t kTimeFirst = 3;
constexpr int32_t kTimeLast = 300;
constexpr int32_t kTimeSelected = 10;   // "650"
constexpr int32_t kCountListSize = 20;  // "1" ... "20" for resolution and tile count
constexpr int32_t kSampleMargin = 10;

TLabel* AddLabel(TComponent* owner, TWinControl* parent, int32_t left, int32_t top, int32_t width,
                 int32_t height, const std::string& caption) {
  auto* label = new TLabel(owner);
  label->SetParent(parent);
  // The caption after the bounds: the label then fits its text in our fonts, which may run a
  // pixel or two wider than the table's sizes.
  label->SetBounds(left, top, width, height);
  label->SetCaption(caption);
  return label;
}

TComboBox* AddList(TComponent* owner, TWinControl* parent, int32_t left, int32_t top, int32_t width,
                   int32_t height) {
  auto* combo = new TComboBox(owner);
  combo->SetParent(parent);
  combo->SetStyle(csDropDownList);
  combo->SetBounds(left, top, width, height);
  return combo;
}

void FillNumbers(TComboBox* combo, int32_t first, int32_t last, int32_t step) {
  TStrings* items = combo->Items();
  items->BeginUpdate();
  for (int32_t i = first; i <= last; ++i) items->Add(IntToStr(static_cast<int64_t>(i) * step));
  items->EndUpdate();
}

TButton* AddButton(TComponent* owner, TWinControl* parent, int32_t left, int32_t top, int32_t width,
                   int32_t height, const std::string& caption) {
  auto* button = new TButton(owner);
  button->SetParent(parent);
  button->SetCaption(caption);
  button->SetBounds(left, top, width, height);
  return button;
}

// A sample image: a filled rectangle with the default one-pixel black outline and a word in
// 34-point bold Arial centred inside a 10-pixel margin.
void DrawSample(TBitmap& picture, TColor background, TColor textColor, const std::string& text) {
  const int32_t w = picture.Width();
  const int32_t h = picture.Height();
  TCanvas* canvas = picture.Canvas();
  canvas->Pen()->SetColor(clBlack);
  canvas->Pen()->SetWidth(1);
  canvas->Pen()->SetStyle(psSolid);
  canvas->Brush()->SetStyle(bsSolid);
  canvas->Brush()->SetColor(background);
  canvas->Rectangle(0, 0, w, h);
  canvas->Font()->SetName("Arial");
  canvas->Font()->SetSize(34);
  canvas->Font()->SetStyle(TFontStyles{fsBold});
  canvas->Font()->SetColor(textColor);
  const TRect inner{kSampleMargin, kSampleMargin, w - kSampleMargin, h - kSampleMargin};
  const SIZE extent = canvas->TextExtent(text);
  TRect r{0, 0, extent.cx, extent.cy};
  CenterRect(r, inner);
  canvas->TextOut(r.Left, r.Top, text);
}

// The value of a list's text, or the current value when the text is no number (a Time that
// is not one of the listed durations leaves the time list without a selection).
int32_t ListValue(const TComboBox* combo, int32_t current) {
  int32_t value = 0;
  return TryStrToInt(combo->Text(), value) ? value : current;
}

}  // namespace

const TClassInfo& TNyxFxAnimationDesignerForm::StaticClass() {
  static const TClassInfo info =
      DefineClass<TNyxFxAnimationDesignerForm, TForm>("TNyxFxAnimationDesignerForm");
  return info;
}

TNyxFxAnimationDesignerForm* TNyxFxAnimationDesignerForm::CreateDesigner(bool aButtonsExt) {
  return new TNyxFxAnimationDesignerForm(Application, aButtonsExt);
}

TNyxFxAnimationDesignerForm::TNyxFxAnimationDesignerForm(TComponent* AOwner, bool aButtonsExt)
    : TForm(AOwner) {
  SetBorderStyle(bsDialog);
  SetPosition(poScreenCenter);
  SetBounds(Left(), Top(), 400, 350);

  AddLabel(this, this, 8, 8, 49, 13, "Animation:");
  FAniCombo = AddList(this, this, 8, 26, 375, 21);
  FAniCombo->SetDropDownCount(14);
  FAniCombo->SetItemHeight(13);
  FAniCombo->SetTabOrder(0);
  FAniCombo->OnChange = [this](TObject* Sender) { EffectComboChange(Sender); };

  FPreviewBox = new TGroupBox(this);
  FPreviewBox->SetParent(this);
  FPreviewBox->SetCaption("Preview:");
  FPreviewBox->SetBounds(8, 58, 181, 225);
  FPreviewBox->SetTabOrder(1);

  FPreviewPaint = new TPaintBox(this);
  FPreviewPaint->SetParent(FPreviewBox);
  FPreviewPaint->SetBounds(8, 18, 165, 145);
  FPreviewPaint->OnPaint = [this](TObject* Sender) { PreviewPaint(Sender); };

  FPreviewButton = AddButton(this, FPreviewBox, 53, 180, 75, 25, "E&xecute");
  FPreviewButton->SetTabOrder(0);
  FPreviewButton->OnClick = [this](TObject* Sender) { PreviewButtonClick(Sender); };

  FSettingBox = new TGroupBox(this);
  FSettingBox->SetParent(this);
  FSettingBox->SetCaption("Settings:");
  FSettingBox->SetBounds(194, 58, 189, 225);
  FSettingBox->SetTabOrder(2);

  AddLabel(this, FSettingBox, 10, 62, 45, 13, "Rotation:");
  AddLabel(this, FSettingBox, 10, 106, 53, 13, "Resolution:");
  AddLabel(this, FSettingBox, 10, 18, 48, 13, "Time (ms):");
  AddLabel(this, FSettingBox, 106, 106, 51, 13, "Tile Count:");
  AddLabel(this, FSettingBox, 10, 152, 48, 13, "Bitmap:");

  const auto settingChange = [this](TObject* Sender) { SettingComboChange(Sender); };
  FTimeEdit = AddList(this, FSettingBox, 10, 34, 169, 22);
  FillNumbers(FTimeEdit, kTimeFirst, kTimeLast, kTimeStep);
  FTimeEdit->SetItemIndex(kTimeSelected);
  FTimeEdit->SetTabOrder(3);
  FTimeEdit->OnChange = settingChange;

  FDirectionCombo = AddList(this, FSettingBox, 10, 78, 169, 21);
  FDirectionCombo->Items()->SetText(SFxDesignerRotations);
  FDirectionCombo->SetTabOrder(15);
  FDirectionCombo->OnChange = [this](TObject* Sender) { DirectionComboChange(Sender); };

  FResEdit = AddList(this, FSettingBox, 10, 122, 83, 22);
  FillNumbers(FResEdit, 1, kCountListSize, 1);
  FResEdit->SetItemIndex(0);
  FResEdit->SetTabOrder(7);
  FResEdit->OnChange = settingChange;

  FTileEdit = AddList(this, FSettingBox, 106, 122, 73, 22);
  FillNumbers(FTileEdit, 1, kCountListSize, 1);
  FTileEdit->SetItemIndex(0);
  FTileEdit->SetTabOrder(8);
  FTileEdit->OnChange = settingChange;

  FBrowseButton = AddButton(this, FSettingBox, 10, 174, 54, 22, "Browse...");
  FBrowseButton->SetTabOrder(9);
  FBrowseButton->OnClick = [this](TObject* Sender) { BrowseButtonClick(Sender); };

  FBitmap = new TImage(this);
  FBitmap->SetParent(FSettingBox);
  FBitmap->SetBounds(69, 152, 110, 62);
  FBitmap->SetStretch(true);
  // The image keeps repainting itself on a change; the dialog hears of it too.
  FBitmap->Picture()->OnChange = [this, own = FBitmap->Picture()->OnChange](TObject* Sender) {
    if (own) own(Sender);
    BitmapPictureChange(Sender);
  };

  FBitmapDialog = new TOpenDialog(this);
  FBitmapDialog->SetDefaultExt(TPicture::DefaultExtension());
  FBitmapDialog->SetFilter(TPicture::FileFilter());

  if (aButtonsExt) {
    FOkButton = AddButton(this, this, 228, 288, 75, 25, "OK");
    FOkButton->SetModalResult(mrOk);
    FOkButton->SetTabOrder(10);
    FCancelButton = AddButton(this, this, 308, 288, 75, 25, "Cancel");
    FCancelButton->SetModalResult(mrCancel);
    FCancelButton->SetCancel(true);
    FCancelButton->SetTabOrder(11);
  } else {
    FOkButton = AddButton(this, this, 159, 288, 75, 25, "OK");
    FOkButton->SetModalResult(mrOk);
    FOkButton->SetTabOrder(10);
  }

  // The curve sits left of the buttons, below the boxes, so every other control keeps its place.
  AddLabel(this, this, 8, 292, 40, 13, "Easing:");
  FEasingCombo = AddList(this, this, 52, 289, 100, 21);
  FEasingCombo->Items()->SetText(SFxDesignerEasings);
  FEasingCombo->SetItemIndex(0);
  FEasingCombo->SetTabOrder(FOkButton->TabOrder());  // before the buttons
  FEasingCombo->OnChange = settingChange;

  MakeSampleImages();
}

TNyxFxAnimationDesignerForm::~TNyxFxAnimationDesignerForm() {
  // The copy may outlive the dialog by a moment: it must not keep pointing at our images.
  if (FAnimationItem != nullptr) {
    if (FAnimationItem->SourceImage() == FSourceImage.get()) FAnimationItem->SetSourceImage(nullptr);
    if (FAnimationItem->DestImage() == FDestImage.get()) FAnimationItem->SetDestImage(nullptr);
  }
  DestroyComponents();
  FDestImage.reset();
  FSourceImage.reset();
}

void TNyxFxAnimationDesignerForm::MakeSampleImages() {
  const int32_t w = FPreviewPaint->Width();
  const int32_t h = FPreviewPaint->Height();
  TBitmap picture;
  picture.SetSize(w, h);
  DrawSample(picture, clWhite, clBlue, "BACK");
  FSourceImage = std::make_unique<TNyxFxBitmap>();
  FSourceImage->SetSize(w, h);
  FSourceImage->Assign(&picture);
  DrawSample(picture, clBlue, clYellow, "FORE");
  FDestImage = std::make_unique<TNyxFxBitmap>();
  FDestImage->SetSize(w, h);
  FDestImage->Assign(&picture);
}

void TNyxFxAnimationDesignerForm::FillEffectList() {
  TStrings* items = FAniCombo->Items();
  items->BeginUpdate();
  items->Clear();
  items->Add(kFxRandomEffect);
  items->Add(kFxBitmapEffect);
  if (FxProcList != nullptr)
    for (int32_t i = 0; i < FxProcList->Count(); ++i) items->Add(FxProcList->Items(i)->Name());
  items->EndUpdate();
}

void TNyxFxAnimationDesignerForm::LoadSettings() {
  FUpdating = true;
  TScopeExit done([this] { FUpdating = false; });
  if (FAnimationItem == nullptr) return;
  const TNyxFxAnimation& a = *FAnimationItem;
  // The list's look-up ignores case; a missing value leaves a list without a selection.
  FAniCombo->SetItemIndex(FAniCombo->Items()->IndexOf(a.Effect()));
  FTimeEdit->SetItemIndex(FTimeEdit->Items()->IndexOf(IntToStr(a.Time())));
  FDirectionCombo->SetItemIndex(static_cast<int32_t>(a.Rotation()));
  FResEdit->SetItemIndex(FResEdit->Items()->IndexOf(IntToStr(a.Resolution())));
  FTileEdit->SetItemIndex(FTileEdit->Items()->IndexOf(IntToStr(a.TileCount())));
  // A Bézier curve is not among the names: it joins the list as its numbers, so it is kept.
  FEasingCombo->Items()->SetText(SFxDesignerEasings);
  const std::string easing = FxEasingToText(a.Easing());
  if (FEasingCombo->Items()->IndexOf(easing) < 0) FEasingCombo->Items()->Add(easing);
  FEasingCombo->SetItemIndex(FEasingCombo->Items()->IndexOf(easing));
  FBitmap->Picture()->Assign(a.Bitmap());
}

void TNyxFxAnimationDesignerForm::ApplySettings() {
  if (FUpdating || FAnimationItem == nullptr) return;
  TNyxFxAnimation& a = *FAnimationItem;
  if (FAniCombo->ItemIndex() >= 0) a.SetEffect(FAniCombo->Items()->Get(FAniCombo->ItemIndex()));
  // The setters clamp; the lists keep showing what the user picked.
  a.SetTime(ListValue(FTimeEdit, a.Time()));
  const int32_t rotation = FDirectionCombo->ItemIndex();
  if (rotation >= static_cast<int32_t>(krNone) && rotation <= static_cast<int32_t>(krRotate270))
    a.SetRotation(static_cast<TNyxFxRotation>(rotation));
  a.SetResolution(ListValue(FResEdit, a.Resolution()));
  a.SetTileCount(ListValue(FTileEdit, a.TileCount()));
  if (FEasingCombo->ItemIndex() >= 0)
    a.SetEasing(FxEasingFromText(FEasingCombo->Items()->Get(FEasingCombo->ItemIndex())));
  // Read without TPicture::Bitmap, which would replace a non-bitmap graphic and so fire the
  // picture's change (and this) once more.
  const TGraphic* graphic = FBitmap->Picture()->Graphic();
  if (graphic != nullptr && graphic->Is<TBitmap>()) {
    a.SetBitmap(static_cast<const TBitmap*>(graphic));
  } else {
    TBitmap converted;
    if (graphic != nullptr && !graphic->Empty()) converted.Assign(graphic);
    a.SetBitmap(&converted);
  }
}

void TNyxFxAnimationDesignerForm::EffectComboChange(TObject*) {
  if (FAnimationItem != nullptr && FAniCombo->ItemIndex() >= 0)
    FAnimationItem->SetEffect(FAniCombo->Items()->Get(FAniCombo->ItemIndex()));
}

void TNyxFxAnimationDesignerForm::SettingComboChange(TObject*) {
  ApplySettings();
}

void TNyxFxAnimationDesignerForm::DirectionComboChange(TObject*) {
  ApplySettings();
}

void TNyxFxAnimationDesignerForm::BitmapPictureChange(TObject*) {
  ApplySettings();
}

void TNyxFxAnimationDesignerForm::BrowseButtonClick(TObject*) {
  if (!FBitmapDialog->Execute()) return;
  // Loaded aside first: a file the platform cannot read raises its error here and leaves the
  // image and the settings as they were. Other formats become a bitmap for the threshold.
  TPicture loaded;
  loaded.LoadFromFile(FBitmapDialog->FileName());
  FBitmap->Picture()->Assign(loaded.Bitmap());
  FBitmap->Invalidate();
}

void TNyxFxAnimationDesignerForm::PreviewPaint(TObject*) {
  if (FSourceImage) FSourceImage->Draw(FPreviewPaint->Canvas(), 0, 0);
}

void TNyxFxAnimationDesignerForm::PreviewButtonClick(TObject*) {
  FPreviewButton->SetEnabled(false);
  TScopeExit enable([this] { FPreviewButton->SetEnabled(true); });
  if (FAnimationItem == nullptr) return;
  FAnimationItem->SetSourceImage(FSourceImage.get());
  FAnimationItem->SetDestImage(FDestImage.get());
  // The paint box has no window: the preview draws through a DC of the group box holding it,
  // moved to the paint box's corner and cut to it. Its own canvas has a DC only while it
  // paints, and a repaint during the transition must not take the preview's DC away.
  const HWND box = FPreviewBox->Handle();
  const HDC dc = GetDC(box);
  TCanvas canvas;
  TScopeExit release([&] {
    canvas.SetHandle(HDC());
    ReleaseDC(box, dc);
  });
  SetViewportOrgEx(dc, FPreviewPaint->Left(), FPreviewPaint->Top(), nullptr);
  IntersectClipRect(dc, 0, 0, FPreviewPaint->Width(), FPreviewPaint->Height());
  canvas.SetHandle(dc);
  FAnimationItem->ExecuteImage(&canvas, 0, 0);
}

TModalResult ShowAnimationDesigner(TNyxFxAnimation* Animation, const std::string& aCaption,
                                   bool OkCancelButtons, const TNotifyEvent& NotifyProc) {
  auto copy = std::make_unique<TNyxFxAnimation>(nullptr);
  std::unique_ptr<TNyxFxAnimationDesignerForm> dialog(
      TNyxFxAnimationDesignerForm::CreateDesigner(OkCancelButtons));
  if (Animation != nullptr) copy->Assign(Animation);
  dialog->FAnimationItem = copy.get();
  dialog->SetCaption(aCaption.empty() ? std::string(SFxDesignerCaption) : aCaption);
  dialog->FillEffectList();
  dialog->LoadSettings();
  if (NotifyProc) NotifyProc(dialog.get());
  const TModalResult result = dialog->ShowModal();
  if (result == mrOk && Animation != nullptr) Animation->Assign(copy.get());
  return result;
}

void InitializeNyxFxAniDesignerForm() {
  SetNyxFxShowDesignerHook(&ShowAnimationDesigner);
}

void FinalizeNyxFxAniDesignerForm() noexcept {
  SetNyxFxShowDesignerHook(nullptr);
}

}  // namespace nyx
