// Golden pictures of a form holding the standard controls, captured in the classic and in the
// themed look; antialiased text may differ by a little on a few pixels.
#include <gtest/gtest.h>

#include <string>

#include "capture/NyxFxGrabClass.h"
#include "platform/gdi/GdiTheme.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/StdCtrls.h"
#include "tests/capture/CaptureTestSupport.h"
#include "tests/support/GoldenImage.h"

namespace nyx::test {
namespace {

// Builds one form full of standard controls, has GrabControlImage draw it into a picture and
// compares that with a stored image, once without theme services and once with them. SetUp fills
// the grabber registry before a capture asks for it, ControlsForm gives both tests the same form,
// and ToBgra converts the capture into the layout the comparison takes. The theme switch lives
// outside the fixture, so each test sets it before building the form and TearDown puts it back.
class GrabClassGoldenTest : public CaptureTest {
 protected:
  GrabClassGoldenTest() : CaptureTest(ssForms) {}
  void SetUp() override {
    CaptureTest::SetUp();
    InitializeNyxFxGrabClass();
  }
  void TearDown() override {
    // The classic test leaves theme services off; without this line that setting would carry over
    // into later tests.
    SetThemeServicesAvailable(true);
    CaptureTest::TearDown();
  }

  template <typename C>
  static C* Add(TWinControl* parent, int32_t x, int32_t y, int32_t w, int32_t h,
                const std::string& text = {}) {
    auto* c = new C(parent);
    c->SetBounds(x, y, w, h);
    if (!text.empty()) c->SetText(text);
    // The parent comes last, so the control joins it with its bounds and text already in place.
    c->SetParent(parent);
    return c;
  }

  TForm* ControlsForm() {
    auto* form = new TForm(Application);
    form->SetBorderStyle(bsSingle);
    form->SetBorderIcons({biSystemMenu, biMinimize});
    form->SetBounds(20, 20, 280, 190);
    form->SetCaption("Controls");
    Add<TButton>(form, 8, 8, 75, 25, "OK")->SetDefault(true);
    Add<TButton>(form, 90, 8, 75, 25, "Off")->SetEnabled(false);
    Add<TBitBtn>(form, 172, 8, 90, 25)->SetKind(bkCancel);
    Add<TCheckBox>(form, 8, 40, 100, 17, "Checked")->SetState(cbChecked);
    auto* grayed = Add<TCheckBox>(form, 120, 40, 100, 17, "Grayed");
    grayed->SetAllowGrayed(true);
    grayed->SetState(cbGrayed);
    Add<TEdit>(form, 8, 64, 120, 21, "Edit text");
    Add<TMemo>(form, 8, 92, 120, 60, "Memo line one\r\nline two\r\nthree\r\nfour\r\nfive\r\nsix");
    auto* list = Add<TListBox>(form, 136, 64, 60, 88);
    for (const char* s : {"Alpha", "Beta", "Gamma"}) list->Items()->Add(s);
    auto* box = Add<TScrollBox>(form, 204, 64, 60, 88);
    // At 120 by 160 the inner box overflows its 60 by 88 parent both ways, which gives the scroll
    // box something to scroll.
    auto* inner = new TTestBox(form);
    inner->SetBounds(4, 4, 120, 160);
    inner->SetColor(clYellow);
    inner->SetParent(box);
    box->HandleNeeded();
    box->UpdateScrollBars();
    return form;
  }

  static BgraImage ToBgra(const TNyxFxBitmap& image) {
    BgraImage out(image.Width(), image.Height());
    for (int32_t y = 0; y < image.Height(); ++y)
      for (int32_t x = 0; x < image.Width(); ++x) {
        const uint32_t c = image.GetPixel(x, y);
        // Rows are packed without padding at four bytes a pixel: with a width of 280, pixel (3, 2)
        // starts at (2 * 280 + 3) * 4 = 2252.
        uint8_t* p = &out.Pixels[(static_cast<size_t>(y) * static_cast<size_t>(image.Width()) +
                                  static_cast<size_t>(x)) *
                                 4];
        p[0] = static_cast<uint8_t>(c);
        p[1] = static_cast<uint8_t>(c >> 8);
        p[2] = static_cast<uint8_t>(c >> 16);
        // Alpha is forced to opaque, so the captured alpha plays no part in the comparison.
        p[3] = 255;
      }
    return out;
  }

  static constexpr GoldenTolerance kText{48, 150, true};
};

TEST_F(GrabClassGoldenTest, ControlsFormInTheClassicLook) {
  SetThemeServicesAvailable(false);
  TForm* form = ControlsForm();
  auto image = GrabControlImage(form, TRect{0, 0, form->Width(), form->Height()});
  EXPECT_TRUE(MatchesGolden(ToBgra(*image), "tests/golden/capture/controls-classic.png", kText));
}

TEST_F(GrabClassGoldenTest, ControlsFormInTheThemedLook) {
  SetThemeServicesAvailable(true);
  // Stops here if themes are not active, since a classic picture would then be held against the
  // themed one.
  ASSERT_TRUE(FxThemesInUse());
  TForm* form = ControlsForm();
  auto image = GrabControlImage(form, TRect{0, 0, form->Width(), form->Height()});
  EXPECT_TRUE(MatchesGolden(ToBgra(*image), "tests/golden/capture/controls-themed.png", kText));
}

}  // namespace
}  // namespace nyx::test
