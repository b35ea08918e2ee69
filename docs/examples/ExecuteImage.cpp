// ExecuteImage: a transition between two pictures the program holds, on any canvas — here a
// window's own canvas, so no control is frozen. The pictures stay the program's.
#include "ExampleCheck.h"
#include "animation/NyxFxAnimation.h"
#include "engine/NyxFxBitmap.h"
#include "platform/ui/Forms.h"
#include "startup/NyxStartup.h"

using namespace nyx;
using example::Check;
using example::ClientAt;

int main() {
  TNyxStartup startup;
  auto* form = new TForm(Application);
  form->SetClientWidth(240);
  form->SetClientHeight(160);
  form->SetColor(clWhite);
  form->Show();
  Application->ProcessMessages();

  // Two pictures of one size: a 32-bit Fx bitmap each (a file goes in through DrawGraphic).
  TNyxFxBitmap before, after;
  before.SetSize(160, 100);
  before.FillRect(TRect{0, 0, 160, 100}, 0xFF008000u);  // 0xAARRGGBB: green
  after.SetSize(160, 100);
  after.FillRect(TRect{0, 0, 160, 100}, 0xFFFFFF00u);  // yellow

  TNyxFxAnimation animation(nullptr);
  animation.SetEffect("[ FADE ] - DiamondSlideOut");
  animation.SetTime(400);
  int starts = 0;
  animation.SetOnStart([&](TObject*) { ++starts; });

  // Any canvas: this one draws on the form's window through a device context of its own.
  TCanvas canvas;
  HDC dc = GetDC(form->Handle());
  canvas.SetHandle(dc);
  animation.SetSourceImage(&before);
  // Without a new picture nothing plays, and OnStart does not fire.
  animation.ExecuteImage(&canvas, 40, 30);
  Check(starts == 0, "without a destination picture nothing starts");

  struct Probe {
    TForm* Form;
    int Halfway = 0;
  } probe{form};
  FxSetFrameHook(
      [](int32_t, uint8_t percent, void* data) {
        auto& p = *static_cast<Probe*>(data);
        // A diamond opening from the middle: half-way the middle is new, the corner still old.
        if (percent >= 50 && p.Halfway == 0)
          p.Halfway =
              ClientAt(p.Form, 120, 80) == RGB(255, 255, 0) && ClientAt(p.Form, 41, 31) == RGB(0, 128, 0)
                  ? 1
                  : -1;
      },
      &probe);
  animation.SetDestImage(&after);
  animation.ExecuteImage(&canvas, 40, 30);  // at (40, 30) of the canvas
  FxSetFrameHook(nullptr, nullptr);
  canvas.SetHandle(HDC());
  ReleaseDC(form->Handle(), dc);

  Check(starts == 1, "the second call played");
  Check(probe.Halfway == 1, "half-way the middle shows the new picture and the corner the old one");
  Check(ClientAt(form, 41, 31) == RGB(255, 255, 0) && ClientAt(form, 198, 128) == RGB(255, 255, 0),
        "at the end the new picture covers its whole rectangle");
  Check(ClientAt(form, 20, 20) == ColorToRGB(clWhite), "outside the rectangle the window is untouched");
  // The pictures are the program's: take them back before they go.
  animation.SetSourceImage(nullptr);
  animation.SetDestImage(nullptr);
  Check(before.Width() == 160 && after.Width() == 160, "both pictures are still the program's");
  return example::Result();
}
