// The demonstration program on a real X server, used as a person uses it: xdotool presses keys
// and clicks buttons, root screenshots show what appeared. Every test runs once on the bare
// server and once under a standard window manager (openbox), started inside the same server.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "demo/DemoSettings.h"
#include "tools/demo-pictures/DemoPictures.h"
#include "tools/demo-walk/Child.h"
#include "tools/demo-walk/DemoWalk.h"
#include "tools/demo-walk/ScreenDriver.h"

namespace nyx::test {
namespace {

using namespace nyx::demo;

// Screenshots of passing runs are kept here, for a person to look at.
std::string ShotDir() {
  const std::string dir = std::string(NYX_BUILD_DIR) + "/e2e-shots";
  mkdir(dir.c_str(), 0755);
  return dir;
}

bool Differs(const TShot& a, const TShot& b) {
  return a.Pixels != b.Pixels;
}

// Pixels of a that differ from b.
int64_t Changed(const TShot& a, const TShot& b) {
  int64_t n = 0;
  for (size_t i = 0; i < a.Pixels.size() && i < b.Pixels.size(); ++i) n += a.Pixels[i] != b.Pixels[i] ? 1 : 0;
  return n;
}

// The opener stands in for the desktop's and writes what it was given into a file.
class OpenerStub {
 public:
  OpenerStub() {
    char dir[] = "/tmp/nyx-demo-e2e-XXXXXX";
    FDir = mkdtemp(dir);
    FScript = FDir + "/xdg-open";
    FLog = FDir + "/opened";
    std::ofstream(FScript) << "#!/bin/sh\nprintf '%s\\n' \"$@\" >> '" << FLog << "'\n";
    chmod(FScript.c_str(), 0755);
  }
  ~OpenerStub() {
    std::remove(FLog.c_str());
    std::remove(FScript.c_str());
    rmdir(FDir.c_str());
  }
  const std::string& Dir() const { return FDir; }
  std::string Opened() const {
    std::ifstream in(FLog);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

 private:
  std::string FDir, FScript, FLog;
};

class DemoE2E : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) GTEST_SKIP() << "needs an X display (the suite runs under xvfb-run)";
    FScreen = std::make_unique<TScreenDriver>();
    FScreen->PaintDesktop();
    if (GetParam()) {
      if (std::system("command -v openbox >/dev/null 2>&1") != 0) GTEST_SKIP() << "openbox is not installed";
      FManager = std::make_unique<TChild>("openbox", std::vector<std::string>{"--sm-disable"}, true);
      ASSERT_TRUE(PollFor([&] { return FScreen->WindowManagerRunning(); }, 5000)) << "openbox did not start";
      SleepMs(300);
    }
    // The stub is found as xdg-open on PATH, the way the program finds the desktop's opener.
    const std::string path = FOpener.Dir() + ":" + std::getenv("PATH");
    setenv("PATH", path.c_str(), 1);
    unsetenv("NYX_OPENER");
    FDemo = std::make_unique<TChild>(NYX_DEMO_BINARY);
  }

  void TearDown() override {
    FDemo.reset();
    FManager.reset();
    // Later tests on this display start from a desktop without our windows or our background.
    if (FScreen) {
      FScreen->WaitGone(kMainTitle, 2000);
      FScreen->ClearDesktop();
    }
  }

  // The splash closed by a key, the main form shown and laid out.
  TWinRect MainForm() {
    const auto splash = FScreen->WaitWindow(kSplashTitle, 10000);
    EXPECT_TRUE(splash.has_value()) << "no splash";
    SleepMs(900);
    TScreenDriver::Key("Escape");
    const auto main = FScreen->WaitWindow(kMainTitle, 8000);
    EXPECT_TRUE(main.has_value()) << "no main form";
    SleepMs(700);
    return main.value_or(TWinRect{});
  }

  // Frames of a rectangle grabbed as fast as the server gives them, for ms; with lock, the
  // last popup window of the rectangle's size seen meanwhile (a form's show lock).
  std::vector<TShot> Frames(const TWinRect& r, int ms, std::optional<TWinRect>* lock = nullptr) {
    std::vector<TShot> frames;
    PollFor(
        [&] {
          if (lock)
            for (const TWinRect& p : FScreen->PopupWindows())
              if (p.Width == r.Width && p.Height == r.Height) *lock = p;
          frames.push_back(FScreen->Grab(r.X, r.Y, r.Width, r.Height));
          return false;
        },
        ms, 5);
    return frames;
  }

  void Keep(const std::string& name, const TShot& shot) {
    std::string error;
    const std::string suffix = GetParam() ? "-openbox" : "";
    SavePngFile(ShotDir() + "/" + name + suffix + ".png", shot, error);
  }

  std::string Where() const { return GetParam() ? "under openbox" : "on the bare server"; }

  OpenerStub FOpener;
  std::unique_ptr<TScreenDriver> FScreen;
  std::unique_ptr<TChild> FManager;
  std::unique_ptr<TChild> FDemo;
};

TEST_P(DemoE2E, SplashIsShapedShownThroughATransitionCountsDownAndClosesAtAKey) {
  const auto splash = FScreen->WaitWindow(kSplashTitle, 10000);
  ASSERT_TRUE(splash.has_value()) << Where();
  const TWinRect s = *splash;
  EXPECT_EQ(s.Width, kSplashWidth);
  EXPECT_EQ(s.Height, kSplashHeight);
  const std::vector<TShot> early = Frames(s, 1200);
  const TShot settled = FScreen->Grab(s.X, s.Y, s.Width, s.Height);
  Keep("splash", FScreen->Grab(s.X - 40, s.Y - 40, s.Width + 80, s.Height + 80));

  // Outside the mask the desktop shows, inside it the picture does.
  int64_t outsideWrong = 0, inside = 0, insideDesktop = 0;
  for (int32_t y = 0; y < s.Height; y += 3)
    for (int32_t x = 0; x < s.Width; x += 3) {
      const uint32_t desktop = FScreen->DesktopPixel(s.X + x, s.Y + y);
      const uint32_t got = settled.At(x, y);
      const bool in = SplashShapeContains(x + 0.5, y + 0.5) && SplashShapeContains(x - 1, y - 1) &&
                      SplashShapeContains(x + 2, y + 2) && SplashShapeContains(x - 1, y + 2) &&
                      SplashShapeContains(x + 2, y - 1);
      const bool out = !SplashShapeContains(x - 1, y - 1) && !SplashShapeContains(x + 2, y + 2) &&
                       !SplashShapeContains(x - 1, y + 2) && !SplashShapeContains(x + 2, y - 1);
      if (out && got != desktop) ++outsideWrong;
      if (in) {
        ++inside;
        insideDesktop += got == desktop ? 1 : 0;
      }
    }
  EXPECT_EQ(outsideWrong, 0) << "the desktop must show around the shape " << Where();
  EXPECT_EQ(insideDesktop, 0) << "of " << inside << " pixels inside the shape";
  // Undecorated: just above the splash there is desktop, not a manager's title bar.
  EXPECT_EQ(FScreen->Grab(s.X + 220, s.Y - 6, 1, 1).At(0, 0), FScreen->DesktopPixel(s.X + 220, s.Y - 6))
      << Where();

  // Through a transition: the first frames are not yet the final look.
  ASSERT_FALSE(early.empty());
  EXPECT_TRUE(Differs(early.front(), settled)) << "the splash appeared without a transition";

  // The countdown label changes from one second to the next.
  const TWinRect label{0, s.X + 63, s.Y + 147, 66, 17};
  const TShot before = FScreen->Grab(label.X, label.Y, label.Width, label.Height);
  SleepMs(1100);
  EXPECT_TRUE(Differs(before, FScreen->Grab(label.X, label.Y, label.Width, label.Height))) << "no countdown";

  ASSERT_TRUE(TScreenDriver::Key("space"));
  EXPECT_TRUE(FScreen->WaitGone(kSplashTitle, 3000)) << "a key did not close the splash";
  EXPECT_TRUE(FScreen->WaitWindow(kMainTitle, 6000).has_value()) << "the main form did not follow";
}

TEST_P(DemoE2E, ExecuteRecoloursThePanelThroughIntermediateFrames) {
  const TWinRect main = MainForm();
  ASSERT_NE(main.Id, 0u);
  const TFrameOffsets frame = TFrameOffsets::Measure(main);
  EXPECT_EQ(main.Width - 2 * frame.Border, kMainClientWidth);
  Keep("main", FScreen->Grab(main.X - 20, main.Y - 20, main.Width + 40, main.Height + 40));
  const TWinRect panel{0, main.X + frame.Border, main.Y + frame.Top, 458, 209};
  const TShot before = FScreen->Grab(panel.X, panel.Y, panel.Width, panel.Height);

  ASSERT_TRUE(ClickClient(main, frame, kExecuteButton));
  std::vector<TShot> frames = Frames(panel, 1200);
  SleepMs(400);
  const TShot after = FScreen->Grab(panel.X, panel.Y, panel.Width, panel.Height);
  EXPECT_GT(Changed(after, before), 458 * 209 / 3) << "the panel's colour did not change";
  int intermediate = 0;
  for (const TShot& f : frames)
    if (Differs(f, before) && Differs(f, after)) ++intermediate;
  EXPECT_GE(intermediate, 1) << "no frame between the old and the new look";
  // A mid frame is kept for a person to look at.
  if (!frames.empty()) Keep("execute-mid", frames[frames.size() / 3]);
  Keep("execute-after", after);
}

TEST_P(DemoE2E, AboutAndPricingAppearThroughTransitionsUnderExactLocksAndCloseWithTheirButtons) {
  const TWinRect main = MainForm();
  ASSERT_NE(main.Id, 0u);
  const TFrameOffsets frame = TFrameOffsets::Measure(main);
  const struct {
    const char* Title;
    TClientPoint Open, Close;
    bool Sizeable;
  } forms[] = {{kAboutTitleBar, kAboutButton, kAboutOk, false},
               {kPriceTitle, kPricingButton, kPriceClose, true}};
  for (const auto& f : forms) {
    SCOPED_TRACE(f.Title);
    ASSERT_TRUE(ClickClient(main, frame, f.Open));
    const auto form = FScreen->WaitWindow(f.Title, 5000);
    ASSERT_TRUE(form.has_value()) << Where();
    std::optional<TWinRect> lock;
    const std::vector<TShot> early = Frames(*form, 1000, &lock);
    SleepMs(300);
    // The show transition's lock window lies exactly over the form, frame included.
    ASSERT_TRUE(lock.has_value()) << "no lock window of the form's size " << Where();
    EXPECT_EQ(lock->X, form->X) << Where();
    EXPECT_EQ(lock->Y, form->Y) << Where();
    const TShot settled = FScreen->Grab(form->X, form->Y, form->Width, form->Height);
    Keep(f.Sizeable ? "pricing" : "about", settled);
    ASSERT_FALSE(early.empty());
    EXPECT_TRUE(Differs(early.front(), settled)) << "appeared without a transition " << Where();
    ASSERT_TRUE(ClickClient(*form, f.Sizeable ? frame.Sizeable() : frame, f.Close));
    EXPECT_TRUE(FScreen->WaitGone(f.Title, 4000)) << "its button did not close it " << Where();
    SleepMs(300);
  }
  EXPECT_TRUE(FScreen->FindWindow(kMainTitle).has_value());
}

TEST_P(DemoE2E, EditorOpensTheDesignerAndOkClosesIt) {
  const TWinRect main = MainForm();
  ASSERT_NE(main.Id, 0u);
  const TFrameOffsets frame = TFrameOffsets::Measure(main);
  ASSERT_TRUE(ClickClient(main, frame, kEditorButton));
  const auto designer = FScreen->WaitWindow(kDesignerTitle, 5000);
  ASSERT_TRUE(designer.has_value()) << Where();
  SleepMs(500);
  Keep("editor", FScreen->Grab(designer->X, designer->Y, designer->Width, designer->Height));
  ASSERT_TRUE(ClickClient(*designer, frame, kDesignerOk));
  EXPECT_TRUE(FScreen->WaitGone(kDesignerTitle, 4000)) << "OK did not close the designer " << Where();
  EXPECT_TRUE(FScreen->FindWindow(kMainTitle).has_value());
}

TEST_P(DemoE2E, OrderNowRunsTheOpenerWithTheShopAddress) {
  const TWinRect main = MainForm();
  ASSERT_NE(main.Id, 0u);
  ASSERT_TRUE(ClickClient(main, TFrameOffsets::Measure(main), kOrderButton));
  std::string opened;
  PollFor([&] { return !(opened = FOpener.Opened()).empty(); }, 4000);
  EXPECT_EQ(opened, std::string(kWebShopAddress) + "\n");
}

TEST_P(DemoE2E, TheManagersCloseClosesAFormAndEndsTheProgramCleanly) {
  const TWinRect main = MainForm();
  ASSERT_NE(main.Id, 0u);
  const TFrameOffsets frame = TFrameOffsets::Measure(main);
  ASSERT_TRUE(ClickClient(main, frame, kAboutButton));
  ASSERT_TRUE(FScreen->WaitWindow(kAboutTitleBar, 5000).has_value());
  SleepMs(1200);
  // Under a manager its own close request (wmctrl asks it to close); on the bare server the
  // WM_DELETE_WINDOW a manager would send.
  if (GetParam())
    ASSERT_EQ(std::system("wmctrl -c 'About Nyx Lumeo'"), 0);
  else
    ASSERT_TRUE(FScreen->SendDelete(kAboutTitleBar));
  EXPECT_TRUE(FScreen->WaitGone(kAboutTitleBar, 4000)) << Where();
  EXPECT_TRUE(FScreen->FindWindow(kMainTitle).has_value()) << "closing the About form kept the main form";
  // The main form takes requests again once the modal loop has ended.
  SleepMs(800);
  if (GetParam())
    ASSERT_EQ(std::system("wmctrl -c 'Nyx Lumeo 1.0 Demo'"), 0);
  else
    ASSERT_TRUE(FScreen->SendDelete(kMainTitle));
  int status = -1;
  ASSERT_TRUE(FDemo->Wait(5000, &status)) << "the program did not end " << Where();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
}

TEST_P(DemoE2E, AltF4ClosesTheMainFormAndEndsTheProgram) {
  const TWinRect main = MainForm();
  ASSERT_NE(main.Id, 0u);
  ASSERT_TRUE(TScreenDriver::Click(main.X + main.Width / 2, main.Y + 8));  // the caption: focus
  SleepMs(300);
  ASSERT_TRUE(TScreenDriver::Key("alt+F4"));
  int status = -1;
  ASSERT_TRUE(FDemo->Wait(5000, &status)) << "Alt+F4 did not end the program " << Where();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
}

// Under the manager: the main form keeps the one frame it draws, moves when its caption is
// dragged, takes the keyboard, a modal form stays above it when it is clicked, and minimised it
// stays with the manager, which gives it back.
class DemoE2EManager : public DemoE2E {};

TEST_P(DemoE2EManager, FormsKeepTheirFramesMoveTakeKeysStayModalAndComeBackFromMinimised) {
  const TWinRect main = MainForm();
  ASSERT_NE(main.Id, 0u);
  const TFrameOffsets frame = TFrameOffsets::Measure(main);
  EXPECT_EQ(main.Width - 2 * frame.Border, kMainClientWidth) << "the manager changed the size";
  // No second frame: desktop just above and left of the form, our caption inside it.
  EXPECT_EQ(FScreen->Grab(main.X + main.Width / 2, main.Y - 4, 1, 1).At(0, 0),
            FScreen->DesktopPixel(main.X + main.Width / 2, main.Y - 4));
  EXPECT_EQ(FScreen->Grab(main.X - 4, main.Y + main.Height / 2, 1, 1).At(0, 0),
            FScreen->DesktopPixel(main.X - 4, main.Y + main.Height / 2));
  EXPECT_NE(FScreen->Grab(main.X + main.Width / 2, main.Y + 8, 1, 1).At(0, 0),
            FScreen->DesktopPixel(main.X + main.Width / 2, main.Y + 8));

  // Dragged by the caption.
  const int32_t gx = main.X + 150, gy = main.Y + 8;
  ASSERT_TRUE(TScreenDriver::Xdotool(
      "mousemove " + std::to_string(gx) + " " + std::to_string(gy) + " mousedown 1 sleep 0.2 mousemove " +
      std::to_string(gx + 30) + " " + std::to_string(gy + 20) + " sleep 0.2 mousemove " +
      std::to_string(gx + 60) + " " + std::to_string(gy + 40) + " sleep 0.2 mouseup 1"));
  std::optional<TWinRect> moved;
  PollFor([&] { return (moved = FScreen->FindWindow(kMainTitle)) && moved->X == main.X + 60; }, 2000);
  ASSERT_TRUE(moved.has_value());
  EXPECT_EQ(moved->X, main.X + 60);
  EXPECT_EQ(moved->Y, main.Y + 40);
  const TWinRect m = *moved;

  // The keyboard: typed text appears in the edit clicked into.
  const TWinRect edit{0, m.X + frame.Border + 2 + 212, m.Y + frame.Top + 24 + 8, 237, 21};
  const TShot blank = FScreen->Grab(edit.X, edit.Y, edit.Width, edit.Height);
  ASSERT_TRUE(TScreenDriver::Click(edit.X + 200, edit.Y + 10));
  SleepMs(200);
  ASSERT_TRUE(TScreenDriver::Xdotool("type --delay 30 ' typed'"));
  EXPECT_TRUE(
      PollFor([&] { return Differs(blank, FScreen->Grab(edit.X, edit.Y, edit.Width, edit.Height)); }, 2000))
      << "the typed text did not reach the edit";

  // A modal form stays above its owner when the owner is clicked.
  ASSERT_TRUE(ClickClient(m, frame, kAboutButton));
  const auto about = FScreen->WaitWindow(kAboutTitleBar, 5000);
  ASSERT_TRUE(about.has_value());
  SleepMs(1300);
  const TShot above = FScreen->Grab(about->X, about->Y, about->Width, about->Height);
  ASSERT_TRUE(TScreenDriver::Click(m.X + 60, m.Y + frame.Top + 120));  // the memo, beside the About form
  SleepMs(500);
  EXPECT_EQ(Changed(above, FScreen->Grab(about->X, about->Y, about->Width, about->Height)), 0)
      << "the owner came above its modal form";
  EXPECT_TRUE(FScreen->FindWindow(kAboutTitleBar).has_value());
  ASSERT_TRUE(ClickClient(*about, frame, kAboutOk));
  EXPECT_TRUE(FScreen->WaitGone(kAboutTitleBar, 4000));

  // Minimised with its caption button, the form goes to the manager, which still lists it and
  // gives it back when asked; it comes back as it was.
  SleepMs(300);
  const TShot shown = FScreen->Grab(m.X, m.Y, m.Width, m.Height);
  ASSERT_TRUE(TScreenDriver::Click(m.X + m.Width - 45, m.Y + 11));  // the minimise button
  EXPECT_TRUE(FScreen->WaitGone(kMainTitle, 3000)) << "not minimised";
  EXPECT_EQ(std::system("wmctrl -l | grep -qF 'Nyx Lumeo 1.0 Demo'"), 0)
      << "the manager lost the minimised form";
  ASSERT_EQ(std::system("wmctrl -a 'Nyx Lumeo 1.0 Demo'"), 0);
  ASSERT_TRUE(FScreen->WaitWindow(kMainTitle, 3000).has_value()) << "the manager could not give it back";
  EXPECT_TRUE(PollFor([&] { return Changed(shown, FScreen->Grab(m.X, m.Y, m.Width, m.Height)) == 0; }, 2000))
      << "restored, it does not look as before";
}

INSTANTIATE_TEST_SUITE_P(Managers, DemoE2E, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& p) {
                           return p.param ? "openbox" : "bare";
                         });
INSTANTIATE_TEST_SUITE_P(Managers, DemoE2EManager, ::testing::Values(true),
                         [](const ::testing::TestParamInfo<bool>&) { return std::string("openbox"); });

}  // namespace
}  // namespace nyx::test
