// The form animation on a real X server: a form shaped by a rounded-panel mask appears through
// a Pixel transition of 650 ms over a striped window standing for the desktop. Root screenshots
// taken as the transition starts, half-way and afterwards show the stripes, a mix, and the
// shaped form with the stripes around it. The screenshots stay in the build folder.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/NyxFxEffect.h"
#include "platform/backend/x11/X11Backend.h"
#include "platform/ui/Forms.h"
#include "startup/NyxStartup.h"
#include "tests/e2e/E2ESupport.h"
#include "tests/formfx/FormFxForms.h"
#include "tests/support/PngFile.h"

namespace nyx::test {
namespace {

constexpr TRect kBackdrop{60, 60, 620, 360};
constexpr int32_t kFormLeft = 100, kFormTop = 100;
constexpr TColor kFormColour = clRed;

// Vertical stripes of blue and green, 8 pixels wide, in screen coordinates.
COLORREF StripeAt(int32_t sx) {
  return (sx >> 3) & 1 ? RGB(30, 60, 200) : RGB(40, 170, 60);
}

std::string OutputDir() {
  const std::filesystem::path dir = std::filesystem::path(NYX_E2E_OUTPUT_DIR) / "formfx";
  std::filesystem::create_directories(dir);
  return dir.string();
}

// The root window as another program sees it, over the form's place, kept as a PNG.
BgraImage RootShot(const std::string& name) {
  FlushWindows();
  const std::string file = OutputDir() + "/" + name + ".png";
  const std::string cmd = "import -window root -crop " + std::to_string(kMaskWidth) + "x" +
                          std::to_string(kMaskHeight) + "+" + std::to_string(kFormLeft) + "+" +
                          std::to_string(kFormTop) + " +repage png:" + file + " 2>/dev/null";
  BgraImage image;
  std::string error;
  if (std::system(cmd.c_str()) != 0 || !LoadPng(file, image, error))
    ADD_FAILURE() << "no screenshot: " << error;
  return image;
}

COLORREF PixelOf(const BgraImage& image, int32_t x, int32_t y) {
  const uint8_t* p = &image.Pixels[(static_cast<size_t>(y) * image.Width + x) * 4];
  return RGB(p[2], p[1], p[0]);
}

// Counts, inside and outside the form's shape, the pixels showing the stripes and the form.
// A pixel half-way may be a blend of the two; it counts as nearer the form or the stripes.
struct TShotCounts {
  int64_t InsideStripes = 0, InsideForm = 0, InsideNearForm = 0, InsideNearStripes = 0, Inside = 0;
  int64_t OutsideStripes = 0, Outside = 0;
};
int32_t Distance(COLORREF a, COLORREF b) {
  return std::abs(GetRValue(a) - GetRValue(b)) + std::abs(GetGValue(a) - GetGValue(b)) +
         std::abs(GetBValue(a) - GetBValue(b));
}
TShotCounts Count(const BgraImage& image) {
  TShotCounts c;
  if (image.Width != kMaskWidth || image.Height != kMaskHeight) return c;
  for (int32_t y = 0; y < kMaskHeight; ++y)
    for (int32_t x = 0; x < kMaskWidth; ++x) {
      const COLORREF got = PixelOf(image, x, y);
      const bool stripes = got == StripeAt(kFormLeft + x);
      if (InRoundPanel(x, y)) {
        ++c.Inside;
        c.InsideStripes += stripes;
        c.InsideForm += got == ColorToRGB(kFormColour);
        const bool nearForm = Distance(got, ColorToRGB(kFormColour)) < Distance(got, StripeAt(kFormLeft + x));
        ++(nearForm ? c.InsideNearForm : c.InsideNearStripes);
      } else {
        ++c.Outside;
        c.OutsideStripes += stripes;
      }
    }
  return c;
}

class FormFxE2E : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) GTEST_SKIP() << "needs an X display (the suite runs under xvfb-run)";
    Startup = std::make_unique<TNyxStartup>(CreateX11Backend());
  }
  void TearDown() override {
    FxSetFrameHook(nullptr, nullptr);
    delete Shown;
    delete Backdrop;
    Startup.reset();
  }
  std::unique_ptr<TNyxStartup> Startup;
  TForm* Backdrop = nullptr;
  TForm* Shown = nullptr;
};

TEST_F(FormFxE2E, ShapedFormAppearsThroughPixelOverWhatIsBehindIt) {
  // What stands behind the form: a borderless window of stripes.
  Backdrop = new TForm(Application);
  Backdrop->SetBorderStyle(bsNone);
  Backdrop->SetBoundsRect(kBackdrop);
  Backdrop->OnPaint = [this](TObject*) {
    TCanvas* canvas = Backdrop->Canvas();
    for (int32_t x = 0; x < RectWidth(kBackdrop); ++x) {
      canvas->Brush()->SetColor(static_cast<TColor>(StripeAt(kBackdrop.Left + x)));
      canvas->FillRect(RECT{x, 0, x + 1, RectHeight(kBackdrop)});
    }
  };
  Backdrop->Show();
  PumpUntil([] { return false; }, 400);
  const TShotCounts before = Count(RootShot("0-before"));
  ASSERT_EQ(before.InsideStripes + before.OutsideStripes, int64_t{kMaskWidth} * kMaskHeight)
      << "the backdrop is not on the screen";

  const auto mask = RoundPanelMask();
  Shown = new TForm(Application);
  ReadComponentText(ShowFormText({.Color = kFormColour,
                                  .Left = kFormLeft,
                                  .Top = kFormTop,
                                  .Mask = mask.get(),
                                  .MaskMode = mmInclude,
                                  .Effect = kPixelEffect,
                                  .Time = 650}),
                    Shown);
  auto* animation = dynamic_cast<TNyxFxAnimation*>(Shown->FindComponent("ShowAnim"));
  ASSERT_NE(animation, nullptr);

  BgraImage early, mid;
  int32_t finished = 0, midPercent = -1;
  animation->SetOnStart([&](TObject*) { early = RootShot("1-early"); });
  animation->SetOnFinish([&](TObject*) { ++finished; });
  struct TMidShot {
    BgraImage* Image;
    int32_t* Percent;
  } midShot{&mid, &midPercent};
  FxSetFrameHook(
      [](int32_t, uint8_t Percent, void* Data) {
        auto* m = static_cast<TMidShot*>(Data);
        if (*m->Percent >= 0 || Percent < 40) return;
        *m->Percent = Percent;
        *m->Image = RootShot("2-mid");
      },
      &midShot);

  Shown->Show();
  ASSERT_TRUE(PumpUntil([&] { return finished == 1; }, 10000)) << "the show animation did not play";
  PumpUntil([] { return false; }, 400);
  const BgraImage after = RootShot("3-after");

  const TShotCounts e = Count(early), m = Count(mid), a = Count(after);
  // As the transition starts, the screen has not changed: the stripes everywhere.
  EXPECT_EQ(e.InsideStripes, e.Inside);
  EXPECT_EQ(e.OutsideStripes, e.Outside);
  // Half-way, inside the shape part form and part stripes; around it only stripes.
  EXPECT_GE(midPercent, 40);
  EXPECT_GT(m.InsideNearForm, m.Inside / 10) << "percent " << midPercent;
  EXPECT_GT(m.InsideNearStripes, m.Inside / 10) << "percent " << midPercent;
  EXPECT_EQ(m.OutsideStripes, m.Outside);
  // Afterwards the form, only inside its shape: the stripes still show around it.
  EXPECT_EQ(a.InsideForm, a.Inside);
  EXPECT_EQ(a.OutsideStripes, a.Outside);
}

}  // namespace
}  // namespace nyx::test
