// A form that appears through an effect, shaped by a mask: a TNyxFxAnimationForm on the form
// names the show animation; the form needs no code. Every Show plays the transition from the
// desktop behind the form to the form, and the window takes the mask's shape.
#include <cstdlib>
#include <memory>

#include "ExampleCheck.h"
#include "animation/NyxFxAnimation.h"
#include "formfx/NyxFxForm.h"
#include "platform/ui/Forms.h"
#include "platform/ui/formfile/FormFile.h"
#include "startup/NyxStartup.h"

using namespace nyx;
using example::Check;
using example::ScreenAt;

namespace {

constexpr int32_t kW = 300, kH = 200;

// The form file: the show animation sits in a list like any other, the form animation points
// at it. The mask is a picture (stored as Mask.Data); here it is set in code.
constexpr const char* kFormText = R"(object Popup: TForm
  Left = 100
  Top = 80
  Width = 300
  Height = 200
  BorderStyle = bsNone
  Color = clNavy
  object AnimationList1: TNyxFxAnimationList
    object ShowAnim: TNyxFxAnimation
      Effect = '[ FADE ] - Fade'
      Time = 300
    end
  end
  object FormFx: TNyxFxAnimationForm
    MaskColor = clWhite
    MaskMode = mmExclude
    ShowAnimation = ShowAnim
  end
end
)";

// An ellipse filling the picture: black inside, white (cut out, mmExclude) outside.
std::unique_ptr<TPicture> EllipseMask() {
  TBitmap bitmap;
  bitmap.SetPixelFormat(pf24bit);
  bitmap.SetSize(kW, kH);
  for (int32_t y = 0; y < kH; ++y) {
    auto* row = static_cast<uint8_t*>(bitmap.ScanLine(y));
    for (int32_t x = 0; x < kW; ++x) {
      const double dx = (x + 0.5 - kW / 2.0) / (kW / 2.0), dy = (y + 0.5 - kH / 2.0) / (kH / 2.0);
      row[x * 3] = row[x * 3 + 1] = row[x * 3 + 2] = dx * dx + dy * dy <= 1.0 ? 0 : 255;
    }
  }
  auto picture = std::make_unique<TPicture>();
  picture->SetGraphic(&bitmap);
  return picture;
}

}  // namespace

int main() {
  TNyxStartup startup;
  const COLORREF desktopCorner = ScreenAt(102, 82), desktopMiddle = ScreenAt(250, 180);

  auto* form = new TForm(Application);
  ReadComponentText(kFormText, form);  // reading installs the component's hook in the form
  auto* fx = dynamic_cast<TNyxFxAnimationForm*>(form->FindComponent("FormFx"));
  auto* show = dynamic_cast<TNyxFxAnimation*>(form->FindComponent("ShowAnim"));
  Check(fx != nullptr && show != nullptr && fx->ShowAnimation() == show && fx->HookInstalled(),
        "the form animation is read with its show animation and hooks the form");
  if (fx == nullptr || show == nullptr) return example::Result();
  const auto mask = EllipseMask();
  fx->SetMask(mask.get());  // the form is fitted to the mask's size
  Check(form->Width() == kW && form->Height() == kH, "the form takes the mask's size");

  // Watch the middle of the form while the show animation plays.
  struct Probe {
    COLORREF Desktop;
    int Frames = 0, Mixed = 0;
  } probe{desktopMiddle};
  FxSetFrameHook(
      [](int32_t, uint8_t, void* data) {
        auto& p = *static_cast<Probe*>(data);
        ++p.Frames;
        const COLORREF c = ScreenAt(250, 180);
        if (c != p.Desktop && c != ColorToRGB(clNavy)) ++p.Mixed;
      },
      &probe);
  int finishes = 0;
  show->SetOnFinish([&](TObject*) { ++finishes; });

  // Show it: the component photographs the desktop, freezes the form with that photograph and,
  // once the form is visible, plays the transition from the messages of the loop.
  form->Show();
  Application->ProcessMessages();
  FxSetFrameHook(nullptr, nullptr);

  Check(finishes == 1 && probe.Frames >= 10, "showing the form played its transition");
  Check(probe.Mixed >= 5, "the form faded in over the desktop");
  Check(ScreenAt(250, 180) == ColorToRGB(clNavy), "afterwards the form shows");
  Check(desktopCorner != ColorToRGB(clNavy) && ScreenAt(102, 82) == desktopCorner,
        "the corner outside the ellipse is cut away: the desktop shows there");

  // Every showing is animated, not only the first.
  form->Hide();
  Application->ProcessMessages();
  form->Show();
  Application->ProcessMessages();
  Check(finishes == 2, "showing it again plays the transition again");
  return example::Result();
}
