// The end of a transition must not jump: every windowed control of the controls gallery, and
// the gallery form with its frame, is captured exactly as the screen shows it after it painted,
// in the themed and in the classic look.
#include <functional>
#include <string>
#include <vector>

#include "capture/NyxFxGrab.h"
#include "capture/NyxFxGrabClass.h"
#include "platform/gdi/GdiTheme.h"
#include "platform/ui/Forms.h"
#include "tests/support/HeadlessTest.h"
#include "tools/controls-gallery/Gallery.h"

namespace nyx::test {
namespace {

class GalleryCaptureTest : public HeadlessTest, public ::testing::WithParamInterface<bool> {
 protected:
  GalleryCaptureTest() : HeadlessTest({800, 600}, ssCapture) {}
  void SetUp() override {
    HeadlessTest::SetUp();
    SetThemeServicesAvailable(GetParam());
    RegisterGallery();
    Application->CreateForm(Gallery);
    Gallery->Show();
    Pump();
  }
  void TearDown() override {
    HeadlessTest::TearDown();
    SetThemeServicesAvailable(true);
  }

  // Every windowed control below c, depth first.
  static void Windowed(TWinControl* c, std::vector<TWinControl*>& out) {
    for (int32_t i = 0; i < c->ControlCount(); ++i)
      if (auto* w = dynamic_cast<TWinControl*>(c->Controls(i))) {
        out.push_back(w);
        Windowed(w, out);
      }
  }
  // Pixels of the capture that differ from the screen (alpha ignored).
  static int64_t Differing(TWinControl* c) {
    RECT r;
    GetWindowRect(c->Handle(), &r);
    auto capture = GrabControlImage(c, TRect{0, 0, c->Width(), c->Height()});
    auto screen = GrabScreenImage(r);
    int64_t n = 0;
    for (int32_t y = 0; y < capture->Height(); ++y)
      for (int32_t x = 0; x < capture->Width(); ++x)
        n += (capture->GetPixel(x, y) & 0xFFFFFF) != (screen->GetPixel(x, y) & 0xFFFFFF);
    return n;
  }

  TfrmGallery* Gallery = nullptr;
};

TEST_P(GalleryCaptureTest, EveryControlIsCapturedAsTheScreenShowsIt) {
  std::vector<TWinControl*> controls{Gallery};
  Windowed(Gallery, controls);
  ASSERT_GT(controls.size(), 10u);
  for (TWinControl* c : controls) {
    if (!c->Showing()) continue;
    EXPECT_EQ(Differing(c), 0) << c->Name() << ": " << c->ClassName();
  }
}

INSTANTIATE_TEST_SUITE_P(Looks, GalleryCaptureTest, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& i) {
                           return i.param ? "Themed" : "Classic";
                         });

}  // namespace
}  // namespace nyx::test
