// The gallery form's file and class: the controls come from the text below; the picture of
// the image and the paint box's drawing are made in code.
#include "tools/controls-gallery/Gallery.h"

#include "platform/ui/Buttons.h"
#include "platform/ui/CheckLst.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/StdCtrls.h"

namespace nyx {

namespace {
// Names in this text are tied to the code: imgPicture, pnlTop and dlgOpen are looked up by name,
// and the OnClick and OnPaint values must match the methods registered in StaticClass. Three
// columns start at x = 8, 208 and 408; the middle one begins at y = 136 because the button rows
// above reach x = 243. TabOrder runs from 0 to 22 over the form's own controls and starts again at
// 0 inside a page. The shape in scbBox is 260 x 100 in a box of 185 x 70, so that it overflows
// both ways.
constexpr const char* kGalleryForm = R"(object frmGallery: TfrmGallery
  Left = 40
  Top = 40
  BorderStyle = bsSingle
  BorderIcons = [biSystemMenu, biMinimize]
  Caption = 'Controls gallery'
  ClientWidth = 620
  ClientHeight = 444
  ActiveControl = edtNormal
  object pnlTop: TPanel
    Align = alTop
    Height = 28
    Caption = 'Every control in its states'
    BevelInner = bvLowered
    TabOrder = 0
  end
  object lblPlain: TLabel
    Left = 8
    Top = 36
    Caption = '&Label with an accelerator'
  end
  object lblDisabled: TLabel
    Left = 8
    Top = 54
    Caption = 'Disabled label'
    Enabled = False
  end
  object btnDefault: TButton
    Left = 8
    Top = 74
    Width = 75
    Height = 25
    Caption = '&Default'
    Default = True
    TabOrder = 1
    OnClick = ButtonClick
  end
  object btnNormal: TButton
    Left = 88
    Top = 74
    Width = 75
    Height = 25
    Caption = 'Normal'
    Hint = 'A push button with a hint'
    ShowHint = True
    TabOrder = 2
    OnClick = ButtonClick
  end
  object btnDisabled: TButton
    Left = 168
    Top = 74
    Width = 75
    Height = 25
    Caption = 'Disabled'
    Enabled = False
    TabOrder = 3
  end
  object bbnOK: TBitBtn
    Left = 8
    Top = 104
    Width = 75
    Height = 25
    Kind = bkOK
    Default = False
    TabOrder = 4
  end
  object bbnOpen: TBitBtn
    Left = 88
    Top = 104
    Width = 75
    Height = 25
    Caption = '&Open...'
    Kind = bkCustom
    TabOrder = 5
    OnClick = OpenClick
  end
  object bbnCancel: TBitBtn
    Left = 168
    Top = 104
    Width = 75
    Height = 25
    Kind = bkCancel
    Enabled = False
    TabOrder = 6
  end
  object chkOff: TCheckBox
    Left = 8
    Top = 136
    Caption = 'Unchecked'
    TabOrder = 7
  end
  object chkOn: TCheckBox
    Left = 8
    Top = 154
    Caption = 'Checked'
    State = cbChecked
    TabOrder = 8
  end
  object chkGrayed: TCheckBox
    Left = 8
    Top = 172
    Caption = 'Grayed'
    AllowGrayed = True
    State = cbGrayed
    TabOrder = 9
  end
  object chkDisabled: TCheckBox
    Left = 8
    Top = 190
    Caption = 'Disabled'
    State = cbChecked
    Enabled = False
    TabOrder = 10
  end
  object edtNormal: TEdit
    Left = 8
    Top = 212
    Width = 185
    Text = 'Focused edit'
    TabOrder = 11
  end
  object edtDisabled: TEdit
    Left = 8
    Top = 238
    Width = 185
    Text = 'Disabled edit'
    Enabled = False
    TabOrder = 12
  end
  object cboList: TComboBox
    Left = 8
    Top = 264
    Width = 185
    Style = csDropDownList
    Items = (
      'Drop-down list'
      'Second'
      'Third')
    ItemIndex = 0
    TabOrder = 13
  end
  object cboEdit: TComboBox
    Left = 8
    Top = 290
    Width = 185
    Items = (
      'Alpha'
      'Beta')
    Text = 'Editable combo'
    TabOrder = 14
  end
  object memNotes: TMemo
    Left = 8
    Top = 318
    Width = 185
    Height = 116
    Lines = (
      'A memo with more lines'
      'than it can show, so'
      'its scroll bar appears.'
      'Four'
      'Five'
      'Six'
      'Seven'
      'Eight'
      'Nine'
      'Ten')
    TabOrder = 15
  end
  object lstItems: TListBox
    Left = 208
    Top = 136
    Width = 185
    Height = 82
    Items = (
      'List item 1'
      'List item 2 (selected)'
      'List item 3'
      'List item 4'
      'List item 5'
      'List item 6'
      'List item 7'
      'List item 8')
    ItemIndex = 1
    TabOrder = 16
  end
  object clbChecks: TCheckListBox
    Left = 208
    Top = 224
    Width = 185
    Height = 60
    Items = (
      'Check list one'
      'Check list two'
      'Check list three')
    TabOrder = 17
  end
  object grpBox: TGroupBox
    Left = 208
    Top = 290
    Width = 185
    Height = 68
    Caption = 'Group box'
    TabOrder = 18
    object shpCircle: TShape
      Left = 10
      Top = 20
      Width = 40
      Height = 40
      Shape = stCircle
      Brush.Color = clAqua
    end
    object shpRect: TShape
      Left = 60
      Top = 20
      Width = 50
      Height = 40
      Brush.Color = clYellow
    end
    object bvlLine: TBevel
      Left = 120
      Top = 20
      Width = 55
      Height = 40
      Shape = bsFrame
    end
  end
  object scbBox: TScrollBox
    Left = 208
    Top = 364
    Width = 185
    Height = 70
    TabOrder = 19
    object shpWide: TShape
      Left = 4
      Top = 4
      Width = 260
      Height = 100
      Brush.Color = clWhite
    end
    object lblInside: TLabel
      Left = 12
      Top = 12
      Caption = 'Content wider and taller than the box'
      Transparent = True
    end
  end
  object pgcPages: TPageControl
    Left = 408
    Top = 36
    Width = 204
    Height = 160
    ActivePage = tsFirst
    TabOrder = 20
    object tsFirst: TTabSheet
      Caption = '&First'
      object lblOnPage: TLabel
        Left = 8
        Top = 8
        Caption = 'A label on the first page'
      end
      object edtOnPage: TEdit
        Left = 8
        Top = 30
        Width = 170
        Text = 'Edit on a page'
        TabOrder = 0
      end
    end
    object tsSecond: TTabSheet
      Caption = 'Fish && Chips'
    end
    object tsThird: TTabSheet
      Caption = 'Third'
    end
  end
  object imgPicture: TImage
    Left = 408
    Top = 204
    Width = 64
    Height = 64
    Stretch = True
  end
  object pbxPaint: TPaintBox
    Left = 480
    Top = 204
    Width = 64
    Height = 64
    OnPaint = PaintBoxPaint
  end
  object bvlBox: TBevel
    Left = 552
    Top = 204
    Width = 60
    Height = 64
    Style = bsRaised
  end
  object pnlLowered: TPanel
    Left = 408
    Top = 276
    Width = 204
    Height = 36
    BevelOuter = bvLowered
    Caption = 'Lowered panel'
    Color = clWindow
    TabOrder = 21
  end
  object pnlDisabled: TPanel
    Left = 408
    Top = 318
    Width = 204
    Height = 36
    Caption = 'Disabled panel'
    Enabled = False
    TabOrder = 22
  end
  object lblWrapped: TLabel
    Left = 408
    Top = 362
    Width = 204
    AutoSize = False
    Height = 40
    WordWrap = True
    Caption = 'A word-wrapped label that takes more than one line of text.'
  end
  object tmrTick: TTimer
    Enabled = False
    Interval = 500
  end
  object dlgOpen: TOpenDialog
    Filter = 'Pictures|*.png;*.jpg;*.bmp|All files|*.*'
    DefaultExt = 'png'
  end
end
)";
}  // namespace

// Hands out the same literal that RegisterGallery registers. It lives as long as the program, so
// the caller neither copies nor frees it.
const char* GalleryFormFile() {
  return kGalleryForm;
}

// Has to run before a TfrmGallery is constructed, because the constructor loads the text
// registered here. The list covers each control class named in the text; a control of a new class
// added there needs its entry here as well.
void RegisterGallery() {
  RegisterClasses({&TPanel::StaticClass(),        &TLabel::StaticClass(),     &TButton::StaticClass(),
                   &TBitBtn::StaticClass(),       &TCheckBox::StaticClass(),  &TEdit::StaticClass(),
                   &TComboBox::StaticClass(),     &TMemo::StaticClass(),      &TListBox::StaticClass(),
                   &TCheckListBox::StaticClass(), &TGroupBox::StaticClass(),  &TShape::StaticClass(),
                   &TBevel::StaticClass(),        &TScrollBox::StaticClass(), &TPageControl::StaticClass(),
                   &TTabSheet::StaticClass(),     &TImage::StaticClass(),     &TPaintBox::StaticClass(),
                   &TTimer::StaticClass(),        &TOpenDialog::StaticClass()});
  // Ties the text to the class, which is why the constructor can call LoadFormFile without naming
  // a file.
  RegisterFormFile(TfrmGallery::StaticClass(), kGalleryForm);
}

const TClassInfo& TfrmGallery::StaticClass() {
  // A function-local static is built on the first call and once only, so each caller gets a
  // reference to the same object.
  static const TClassInfo info =
      DefineClass<TfrmGallery, TForm>("TfrmGallery", [](TClassBuilder<TfrmGallery>& b) {
        // These strings are what the form text refers to: PaintBoxPaint for pbxPaint, ButtonClick
        // for btnDefault and btnNormal, OpenClick for bbnOpen. Renaming a method in C++ alone
        // changes nothing for the text, but changing a string here requires the same change there.
        b.Method("PaintBoxPaint", &TfrmGallery::PaintBoxPaint)
            .Method("ButtonClick", &TfrmGallery::ButtonClick)
            .Method("OpenClick", &TfrmGallery::OpenClick);
      });
  return info;
}

TfrmGallery::TfrmGallery(TComponent* AOwner) : TForm(AOwner) {
  // Comes first because it creates the controls; imgPicture can only be found afterwards. The
  // result of that lookup is used without a test, so the text must keep a TImage of this name.
  LoadFormFile();
  // A small picture drawn in code: four colour quarters with a diagonal.
  auto* image = static_cast<TImage*>(FindComponent("imgPicture"));
  TBitmap bitmap;
  bitmap.SetPixelFormat(pf24bit);
  // 16 x 16 pixels give quarters of 8 x 8. The image control is 64 x 64 with Stretch set, so each
  // bitmap pixel is shown as a 4 x 4 block.
  bitmap.SetSize(16, 16);
  // In reading order: upper left, upper right, lower left, lower right. Pixel (10, 3) gives 0 * 2
  // + 1 = 1, lime; pixel (3, 12) gives 1 * 2 + 0 = 2, blue. The diagonal is tested before the
  // lookup and stays black.
  const TColor quarters[] = {clRed, clLime, clBlue, clYellow};
  for (int32_t y = 0; y < 16; ++y)
    for (int32_t x = 0; x < 16; ++x)
      bitmap.Canvas()->SetPixel(x, y, x == y ? clBlack : quarters[(y / 8) * 2 + x / 8]);
  // Handed over once all pixels are set, so the control receives the finished drawing.
  image->Picture()->SetGraphic(&bitmap);
}

// Draws everything anew at each call and keeps no state between paints. Sender is cast without a
// check, so the handler may only be assigned to a TPaintBox.
void TfrmGallery::PaintBoxPaint(TObject* Sender) {
  auto* box = static_cast<TPaintBox*>(Sender);
  TCanvas* c = box->Canvas();
  c->Brush()->SetColor(clWhite);
  // Painted first, as it covers the whole box and would wipe out anything drawn before it.
  c->FillRect({0, 0, box->Width(), box->Height()});
  c->Pen()->SetColor(clNavy);
  // For the 64 pixel wide box i takes the nine values 0, 8, ... 64. Each line ends mirrored at the
  // bottom: 0 goes to 64, 32 runs straight down and 64 goes to 0, so they all cross near the
  // middle.
  for (int32_t i = 0; i <= box->Width(); i += 8) {
    c->MoveTo(i, 0);
    c->LineTo(box->Width() - i, box->Height() - 1);
  }
  // Only the brush changes here; the pen is still navy and draws the outline of the ellipse.
  c->Brush()->SetColor(clFuchsia);
  // The fixed corners centre a circle of 32 pixels in a 64 x 64 box. Unlike the lines, it does not
  // follow the box when its size in the form text changes.
  c->Ellipse(16, 16, 48, 48);
}

void TfrmGallery::ButtonClick(TObject* Sender) {
  // One counter serves both buttons: a click on btnDefault and then one on btnNormal shows
  // "btnNormal clicked 2 times". It is raised before the panel is looked up, so a click counts
  // even if there is no panel to show it.
  ++Clicks;
  if (auto* top = static_cast<TPanel*>(FindComponent("pnlTop")))
    top->SetCaption(static_cast<TControl*>(Sender)->Name() + " clicked " + std::to_string(Clicks) + " times");
}

void TfrmGallery::OpenClick(TObject*) {
  // The dialog is a component created from the form text, which also gives its filter and default
  // extension, so nothing is created or freed here. It must exist under this name, as the pointer
  // is used untested.
  auto* dialog = static_cast<TOpenDialog*>(FindComponent("dlgOpen"));
  // When Execute answers false, as after a cancel, nothing is shown. Otherwise only the chosen
  // name is displayed; the file itself is not opened here.
  if (dialog->Execute()) ShowMessage(dialog->FileName());
}

}  // namespace nyx
