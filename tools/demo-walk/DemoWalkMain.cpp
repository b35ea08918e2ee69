// nyxfx-demo-walk DEMO OUTDIR [--wm MANAGER]: starts the demonstration on the current X display
// (normally an Xvfb of ./run demo), walks through it as a user would — the splash, Execute,
// About, Pricing, the Editor — and writes OUTDIR/demo.apng (the screen region of the forms, as
// an animated PNG) and stills in OUTDIR/demo-walk/. With --wm the window manager (openbox) is
// started first and the files are demo-MANAGER.apng and demo-walk-MANAGER/. Exit status 0 when
// every step was seen.
#include <sys/stat.h>
#include <sys/wait.h>

#include <atomic>
#include <cstdio>
#include <exception>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "tools/demo-walk/Apng.h"
#include "tools/demo-walk/Child.h"
#include "tools/demo-walk/DemoWalk.h"
#include "tools/demo-walk/ScreenDriver.h"

namespace {

using namespace nyx::demo;

constexpr int32_t kRegionWidth = 800, kRegionHeight = 600;
constexpr int kFrameMs = 40;

// Grabs the region around the forms every frame period on its own connection until stopped.
class TRecorder {
 public:
  TRecorder(int32_t x, int32_t y) : FX(x), FY(y), FThread([this] { Run(); }) {}
  ~TRecorder() { Stop(); }
  void Stop() {
    FStop = true;
    if (FThread.joinable()) FThread.join();
  }
  TApngWriter& Writer() { return FWriter; }

 private:
  void Run() {
    TScreenDriver screen;
    auto next = std::chrono::steady_clock::now();
    while (!FStop) {
      FWriter.Add(screen.Grab(FX, FY, kRegionWidth, kRegionHeight), kFrameMs);
      next += std::chrono::milliseconds(kFrameMs);
      std::this_thread::sleep_until(next);
    }
  }
  int32_t FX, FY;
  std::atomic<bool> FStop{false};
  TApngWriter FWriter;
  std::thread FThread;
};

struct TWalk {
  std::string Dir;
  std::string Stills;
  TScreenDriver Screen;
  int Failures = 0;

  void Still(const std::string& name) {
    std::string error;
    const TShot shot = Screen.Grab((Screen.ScreenWidth() - kRegionWidth) / 2,
                                   (Screen.ScreenHeight() - kRegionHeight) / 2, kRegionWidth, kRegionHeight);
    const std::string path = Dir + "/" + Stills + "/" + name + ".png";
    if (SavePngFile(path, shot, error))
      std::printf("walk:   still %s\n", path.c_str());
    else
      std::printf("walk:   could not write %s: %s\n", path.c_str(), error.c_str());
  }
  void Step(const char* what, bool ok) {
    std::printf("walk: %-52s %s\n", what, ok ? "ok" : "FAILED");
    std::fflush(stdout);
    if (!ok) ++Failures;
  }
};

}  // namespace

int main(int argc, char** argv) {
  const bool withManager = argc == 5 && std::string(argv[3]) == "--wm";
  if (argc != 3 && !withManager) {
    std::fprintf(stderr, "usage: nyxfx-demo-walk DEMO OUTDIR [--wm MANAGER] (on an X display)\n");
    return 2;
  }
  const std::string demoPath = argv[1];
  const std::string suffix = withManager ? std::string("-") + argv[4] : "";
  TWalk walk{argv[2], "demo-walk" + suffix, TScreenDriver()};
  mkdir(walk.Dir.c_str(), 0755);
  mkdir((walk.Dir + "/" + walk.Stills).c_str(), 0755);
  walk.Screen.PaintDesktop();
  std::unique_ptr<TChild> manager;
  if (withManager) {
    manager = std::make_unique<TChild>(argv[4], std::vector<std::string>{}, true);
    walk.Step("the window manager starts", PollFor([&] { return walk.Screen.WindowManagerRunning(); }, 5000));
  }

  TRecorder recorder((walk.Screen.ScreenWidth() - kRegionWidth) / 2,
                     (walk.Screen.ScreenHeight() - kRegionHeight) / 2);

  // Order Now is not part of the walk; an opener that does nothing keeps a browser out of it.
  setenv("NYX_OPENER", "true", 1);
  std::unique_ptr<TChild> demo;
  try {
    demo = std::make_unique<TChild>(demoPath);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "walk: %s\n", e.what());
    return 1;
  }

  const auto splash = walk.Screen.WaitWindow(kSplashTitle, 10000);
  walk.Step("the splash appears", splash.has_value());
  SleepMs(2500);
  walk.Still("1-splash");
  walk.Step("a key closes the splash",
            TScreenDriver::Key("space") && walk.Screen.WaitGone(kSplashTitle, 4000));

  const auto main = walk.Screen.WaitWindow(kMainTitle, 6000);
  walk.Step("the main form appears", main.has_value());
  if (main) {
    const TFrameOffsets frame = TFrameOffsets::Measure(*main);
    SleepMs(1000);
    walk.Still("2-main");
    for (int i = 0; i < 3; ++i) {
      walk.Step("Execute recolours the panel", ClickClient(*main, frame, kExecuteButton));
      SleepMs(i == 0 ? 250 : 1300);
      if (i == 0) {
        walk.Still("3-execute");
        SleepMs(1100);
      }
    }
    walk.Step("About... opens the About form", ClickClient(*main, frame, kAboutButton));
    if (const auto about = walk.Screen.WaitWindow(kAboutTitleBar, 5000)) {
      SleepMs(1500);
      walk.Still("4-about");
      walk.Step("OK closes it",
                ClickClient(*about, frame, kAboutOk) && walk.Screen.WaitGone(kAboutTitleBar, 4000));
    } else {
      walk.Step("the About form appears", false);
    }
    SleepMs(500);
    walk.Step("Pricing opens the Pricing form", ClickClient(*main, frame, kPricingButton));
    if (const auto price = walk.Screen.WaitWindow(kPriceTitle, 5000)) {
      SleepMs(1500);
      walk.Still("5-pricing");
      walk.Step("Close closes it", ClickClient(*price, frame.Sizeable(), kPriceClose) &&
                                       walk.Screen.WaitGone(kPriceTitle, 4000));
    } else {
      walk.Step("the Pricing form appears", false);
    }
    SleepMs(500);
    walk.Step("Editor... opens the designer", ClickClient(*main, frame, kEditorButton));
    if (const auto designer = walk.Screen.WaitWindow(kDesignerTitle, 5000)) {
      SleepMs(1200);
      walk.Still("6-editor");
      walk.Step("OK closes it",
                ClickClient(*designer, frame, kDesignerOk) && walk.Screen.WaitGone(kDesignerTitle, 4000));
    } else {
      walk.Step("the designer appears", false);
    }
    SleepMs(600);
    walk.Step("Alt+F4 closes the main form", TScreenDriver::Key("alt+F4"));
  }

  int status = -1;
  const bool ended = demo->Wait(5000, &status);
  demo.reset();  // ended by its id when it did not end by itself
  walk.Step("the program ends with status 0", ended && WIFEXITED(status) && WEXITSTATUS(status) == 0);
  recorder.Stop();

  std::string error;
  const std::string apng = walk.Dir + "/demo" + suffix + ".apng";
  if (recorder.Writer().Save(apng, error))
    std::printf("walk: wrote %s (%zu frames) and the stills in %s/%s/\n", apng.c_str(),
                recorder.Writer().FrameCount(), walk.Dir.c_str(), walk.Stills.c_str());
  else
    std::printf("walk: could not write %s: %s\n", apng.c_str(), error.c_str());
  return walk.Failures == 0 && error.empty() ? 0 : 1;
}
