// The gallery form on the headless screen: its form file creates every control class, the
// keyboard moves through it, and its picture matches the golden one.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/backend/headless/HeadlessBackend.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/StdCtrls.h"
#include "platform/wnd/Wnd.h"
#include "tests/support/HeadlessTest.h"
#include "tools/controls-gallery/Gallery.h"

namespace nyx {
namespace test {
::testing::AssertionResult MatchesControlsGolden(const std::vector<uint8_t>& bgra, int32_t width,
                                                 int32_t height, const std::string& goldenPath);
}
namespace {

// Loads the gallery form from its form file, shows it, and checks it both as objects and as a
// picture. SetUp registers, creates and shows the form, so each test starts with it on screen and
// its first messages handled. One test looks the components up by name and presses Enter; the
// other copies the window from the screen and compares it with the stored image. Both depend on
// the fixed 800 by 600 screen of the fixture.
class ControlsGalleryTest : public test::HeadlessTest {
 protected:
  ControlsGalleryTest() : HeadlessTest({800, 600}, ssForms) {}
  void SetUp() override {
    HeadlessTest::SetUp();
    // Registration comes first, because creating the form reads the form file.
    RegisterGallery();
    // CreateForm fills in the Gallery pointer, which is null until then.
    Application->CreateForm(Gallery);
    Gallery->Show();
    Application->ProcessMessages();
  }
  void TearDown() override { HeadlessTest::TearDown(); }
  // The form's outer rectangle from the composed screen, 32-bit rows top-down.
  std::vector<uint8_t> Capture(int32_t& width, int32_t& height) {
    RECT r;
    GetWindowRect(Gallery->Handle(), &r);
    width = r.Right - r.Left;
    height = r.Bottom - r.Top;
    // Copying from the screen and not from the window's client takes in the frame and caption as
    // well.
    HDC screen = GetDC(nullptr);
    TBitmap bitmap;
    // Four bytes per pixel is what the row copies and the size of the result below count on.
    bitmap.SetPixelFormat(pf32bit);
    bitmap.SetSize(width, height);
    BitBlt(bitmap.Canvas()->Handle(), 0, 0, width, height, screen, r.Left, r.Top, SRCCOPY);
    ReleaseDC(nullptr, screen);
    std::vector<uint8_t> out(static_cast<size_t>(width) * height * 4);
    // Rows are fetched one at a time through ScanLine, so the result is packed and runs from the
    // top down however the bitmap stores its rows.
    for (int32_t y = 0; y < height; ++y)
      std::memcpy(out.data() + static_cast<size_t>(y) * width * 4, bitmap.ScanLine(y),
                  static_cast<size_t>(width) * 4);
    return out;
  }
  TfrmGallery* Gallery = nullptr;
};

TEST_F(ControlsGalleryTest, FormFileCreatesEveryControlClass) {
  const char* expected[][2] = {
      {"pnlTop", "TPanel"},           {"lblPlain", "TLabel"},     {"btnDefault", "TButton"},
      {"bbnOK", "TBitBtn"},           {"chkGrayed", "TCheckBox"}, {"edtNormal", "TEdit"},
      {"cboList", "TComboBox"},       {"memNotes", "TMemo"},      {"lstItems", "TListBox"},
      {"clbChecks", "TCheckListBox"}, {"grpBox", "TGroupBox"},    {"shpCircle", "TShape"},
      {"bvlLine", "TBevel"},          {"scbBox", "TScrollBox"},   {"pgcPages", "TPageControl"},
      {"tsSecond", "TTabSheet"},      {"imgPicture", "TImage"},   {"pbxPaint", "TPaintBox"},
      {"tmrTick", "TTimer"},          {"dlgOpen", "TOpenDialog"}};
  for (const auto& e : expected) {
    TComponent* c = Gallery->FindComponent(e[0]);
    // Stops the test when a name is missing, as the next line would otherwise use a null pointer.
    ASSERT_NE(c, nullptr) << e[0];
    EXPECT_EQ(c->ClassName(), e[1]);
  }
  EXPECT_TRUE(static_cast<TWinControl*>(Gallery->FindComponent("edtNormal"))->Focused());
  // The plain casts here rely on the class names checked in the loop above.
  EXPECT_EQ(static_cast<TComboBox*>(Gallery->FindComponent("cboList"))->Text(), "Drop-down list");
  // The scroll box's content reaches past it: both bars are shown.
  HWND box = static_cast<TWinControl*>(Gallery->FindComponent("scbBox"))->Handle();
  SCROLLBARINFO info;
  ASSERT_TRUE(GetScrollBarInfo(box, OBJID_HSCROLL, &info));
  EXPECT_FALSE(info.rgstate[0] & STATE_SYSTEM_INVISIBLE);
  ASSERT_TRUE(GetScrollBarInfo(box, OBJID_VSCROLL, &info));
  EXPECT_FALSE(info.rgstate[0] & STATE_SYSTEM_INVISIBLE);
  // Enter presses the default button; its handler retitles the top panel.
  Display->TypeKey(0xff0d);
  Application->ProcessMessages();
  // The focus is in an edit, which has no use for Enter, so the key goes on to the default button.
  EXPECT_EQ(Gallery->Clicks, 1);
  EXPECT_EQ(static_cast<TPanel*>(Gallery->FindComponent("pnlTop"))->Caption(), "btnDefault clicked 1 times");
}

TEST_F(ControlsGalleryTest, MatchesTheGoldenPicture) {
  int32_t w = 0, h = 0;
  // Capture fills in w and h, so it has to run in a statement of its own before they are passed
  // on.
  const std::vector<uint8_t> pixels = Capture(w, h);
  EXPECT_TRUE(test::MatchesControlsGolden(pixels, w, h, "tests/golden/controls/gallery.png"));
}

}  // namespace
}  // namespace nyx
