// The controls gallery on a real X server, used the way a person uses it: xdotool moves the
// pointer onto a button and clicks, then clicks into an edit and types, and the form's own
// state shows that both arrived at the right control.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "platform/backend/x11/X11Backend.h"
#include "platform/ui/Forms.h"
#include "platform/ui/StdCtrls.h"
#include "platform/wnd/Wnd.h"
#include "tests/e2e/E2ESupport.h"
#include "tools/controls-gallery/Gallery.h"

namespace nyx::test {
namespace {

TEST(GalleryE2E, ClicksAndTypingReachTheirControls) {
  const char* display = std::getenv("DISPLAY");
  if (!display || !*display) GTEST_SKIP() << "needs an X display (the suite runs under xvfb-run)";
  WndSession session(CreateX11Backend());
  FormsSession forms;
  RegisterGallery();
  Application->Initialize();
  auto gallery = std::make_unique<TfrmGallery>(nullptr);
  gallery->Show();
  ASSERT_TRUE(PumpUntil([&] { return IsWindowVisible(gallery->Handle()); }, 4000));
  PumpUntil([] { return false; }, 300);  // let the server map and expose it

  auto* normal = static_cast<TControl*>(gallery->FindComponent("btnNormal"));
  auto* edit = static_cast<TCustomEdit*>(gallery->FindComponent("edtNormal"));
  ASSERT_NE(normal, nullptr);
  ASSERT_NE(edit, nullptr);

  ClickOn(*normal);
  EXPECT_TRUE(PumpUntil([&] { return gallery->Clicks == 1; })) << "the click did not reach the button";
  auto* top = static_cast<TControl*>(gallery->FindComponent("pnlTop"));
  ASSERT_NE(top, nullptr);
  EXPECT_EQ(top->Caption(), "btnNormal clicked 1 times");

  ClickOn(*edit);
  ASSERT_TRUE(PumpUntil([&] { return edit->Focused(); })) << "the click did not focus the edit";
  ASSERT_EQ(std::system("xdotool key --delay 20 End && xdotool type --delay 20 ' nyx'"), 0);
  EXPECT_TRUE(PumpUntil([&] { return edit->Text().ends_with(" nyx"); })) << "typed: '" << edit->Text() << "'";
  EXPECT_EQ(gallery->Clicks, 1);  // typing clicked nothing
}

}  // namespace
}  // namespace nyx::test
