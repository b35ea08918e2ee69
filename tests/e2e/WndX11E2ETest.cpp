// The window system on a real X server: shaped windows and override-redirect popups as a root
// screenshot shows them, clicks and keys injected with xdotool reaching the right window,
// titles that desktop tools find, and presentation without MIT-SHM.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "platform/backend/x11/X11Backend.h"
#include "platform/wnd/Wnd.h"
#include "tests/e2e/E2ESupport.h"

// Each test puts plain windows of one solid colour on the screen, so the colour read back at a
// point tells which window is on top there. Coloured stores that colour in the window's user data
// and ColourProc paints it when the background is erased. Fixture tests get a window system
// session from SetUp and lose it in TearDown, while the last test starts a server and a session of
// its own. Since the server answers in its own time, checks come after Settle or poll until the
// expected state shows.
extern char** environ;

namespace nyx::test {
namespace {

constexpr COLORREF kRed = RGB(220, 20, 20);
constexpr COLORREF kBlue = RGB(20, 20, 220);
constexpr COLORREF kGreen = RGB(20, 200, 20);

// Returns what the command printed on standard output. Its exit status is dropped, so a command
// that could not start and one that printed nothing both give an empty string.
std::string Capture(const std::string& command) {
  std::string out;
  FILE* p = popen(command.c_str(), "r");
  if (!p) return out;
  char buf[256];
  while (fgets(buf, sizeof buf, p)) out += buf;
  pclose(p);
  return out;
}

// The root window as another program sees it: ImageMagick's screenshot of one pixel.
COLORREF RootPixel(int32_t x, int32_t y) {
  // The process id in the name keeps test processes running side by side from overwriting each
  // other's file.
  const std::string file = "/tmp/nyx-e2e-" + std::to_string(getpid()) + ".rgb";
  const std::string cmd = "import -window root -crop 1x1+" + std::to_string(x) + "+" + std::to_string(y) +
                          " -depth 8 rgb:" + file + " 2>/dev/null";
  // A failed or short screenshot gives CLR_INVALID, which no probe expects, so the comparison
  // fails instead of reading missing bytes.
  if (std::system(cmd.c_str()) != 0) return CLR_INVALID;
  std::ifstream in(file, std::ios::binary);
  std::vector<unsigned char> rgb((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::remove(file.c_str());
  if (rgb.size() < 3) return CLR_INVALID;
  return RGB(rgb[0], rgb[1], rgb[2]);
}

LRESULT ColourProc(HWND h, UINT m, WPARAM wp, LPARAM lp) {
  if (m == WM_ERASEBKGND) {
    RECT r;
    GetClientRect(h, &r);
    HBRUSH b = CreateSolidBrush(static_cast<COLORREF>(GetWindowLong(h, GWLP_USERDATA)));
    // For WM_ERASEBKGND, wp carries the device context to paint into; returning 1 afterwards
    // reports the background as done.
    FillRect(HDC(static_cast<uint32_t>(wp)), &r, b);
    DeleteObject(b);
    return 1;
  }
  return DefWindowProc(h, m, wp, lp);
}

class X11E2E : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) GTEST_SKIP() << "needs an X display (the suite runs under xvfb-run)";
    InitializeWnd(CreateX11Backend());
    WNDCLASS cls;
    cls.lpszClassName = "E2EColour";
    cls.lpfnWndProc = ColourProc;
    RegisterClass(cls);
  }
  void TearDown() override {
    // TearDown also runs after SetUp has skipped, when no session was started; the check keeps it
    // from ending one that never began.
    if (WndStarted()) FinalizeWnd();
  }
  static bool WndStarted() { return WndBackend() != nullptr; }

  // Takes r as screen edges and converts it to a size: {260, 200, 360, 260} becomes a window of
  // 100 by 60 at (260, 200).
  HWND Coloured(uint32_t style, uint32_t exStyle, RECT r, COLORREF colour, const char* title = "") {
    HWND h = CreateWindowEx(exStyle, "E2EColour", title, style, r.Left, r.Top, r.Right - r.Left,
                            r.Bottom - r.Top, nullptr);
    SetWindowLong(h, GWLP_USERDATA, static_cast<intptr_t>(colour));
    return h;
  }

  void Settle() {
    // The condition never holds, so messages are dispatched for the full 300 ms.
    PumpUntil([] { return false; }, 300);
  }
};

TEST_F(X11E2E, ShapedWindowAndPopupAppearInTheRootScreenshot) {
  HWND below = Coloured(WS_POPUP, 0, RECT{100, 100, 300, 250}, kGreen);
  HWND shaped = Coloured(WS_POPUP, 0, RECT{100, 100, 300, 250}, kRed);
  // Only the right half remains, with a square hole in it.
  HRGN shape = CreateRectRgn(100, 0, 200, 150);
  // Region coordinates count from the window's corner at (100, 100), so the hole covers x 230 to
  // 270 and y 150 to 200 on the screen; the probe at (250, 175) is its centre.
  HRGN hole = CreateRectRgn(130, 50, 170, 100);
  CombineRgn(shape, shape, hole, RGN_DIFF);
  DeleteObject(hole);
  // As in Win32, the window takes over the region here, which is why shape is not deleted while
  // hole is.
  SetWindowRgn(shaped, shape, false);
  ShowWindow(below, SW_SHOWNA);
  ShowWindow(shaped, SW_SHOW);
  // A popup shown before the form below it is raised again: it must stay on top.
  HWND popup = Coloured(WS_POPUP, WS_EX_TOOLWINDOW | WS_EX_TOPMOST, RECT{260, 200, 360, 260}, kBlue);
  ShowWindow(popup, SW_SHOWNA);
  // The zeros are ignored because of SWP_NOMOVE and SWP_NOSIZE; only the stacking order is
  // touched.
  SetWindowPos(shaped, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  Settle();
  struct Probe {
    int32_t X, Y;
    COLORREF Expected;
    const char* What;
  } probes[] = {
      {120, 120, kGreen, "the cut-away left half shows the window below"},
      {220, 120, kRed, "the shaped window's remaining part"},
      {250, 175, kGreen, "the hole"},
      {290, 230, kBlue, "the popup above the shaped window"},
      {350, 255, kBlue, "the popup over the desktop"},
  };
  // Our own screen DC reads the root window; wait until the server has shown everything.
  auto allShown = [&] {
    HDC screen = GetDC(nullptr);
    bool ok = true;
    for (const Probe& p : probes) ok = ok && GetPixel(screen, p.X, p.Y) == p.Expected;
    ReleaseDC(nullptr, screen);
    return ok;
  };
  // A timeout does not end the test, so the loops below still name the probe that differs.
  EXPECT_TRUE(PumpUntil(allShown, 5000));
  HDC screen = GetDC(nullptr);
  for (const Probe& p : probes) EXPECT_EQ(GetPixel(screen, p.X, p.Y), p.Expected) << p.What << " (screen DC)";
  ReleaseDC(nullptr, screen);
  // Another program's screenshot shows the same.
  for (const Probe& p : probes) EXPECT_EQ(RootPixel(p.X, p.Y), p.Expected) << p.What;
}

TEST_F(X11E2E, XdotoolClickReachesTheWindowUnderThePointer) {
  HWND left = Coloured(WS_POPUP | WS_VISIBLE, 0, RECT{400, 300, 500, 400}, kGreen);
  HWND right = Coloured(WS_POPUP | WS_VISIBLE, 0, RECT{500, 300, 600, 400}, kBlue);
  HWND shaped = Coloured(WS_POPUP, 0, RECT{400, 300, 600, 400}, kRed);
  SetWindowRgn(shaped, CreateRectRgn(0, 0, 50, 100), false);  // covers only the left quarter
  ShowWindow(shaped, SW_SHOW);
  Settle();
  std::vector<std::pair<HWND, POINT>> clicks;
  // Puts a recording procedure in front of the window's own one, which still gets every message.
  // The list is held by reference, so it has to outlive the windows' use of it.
  auto record = [&](HWND target) {
    WndProc previous = GetWindowProc(target);
    SetWindowProc(target, [&clicks, previous](HWND h, UINT m, WPARAM wp, LPARAM lp) {
      if (m == WM_LBUTTONDOWN) clicks.push_back({h, POINT{GetXLParam(lp), GetYLParam(lp)}});
      return CallWindowProc(previous, h, m, wp, lp);
    });
  };
  record(left);
  record(right);
  record(shaped);
  struct Case {
    int32_t X, Y;
    HWND Expected;
    POINT Local;
  } cases[] = {
      {420, 320, shaped, {20, 20}},  // inside the shape
      {470, 330, left, {70, 30}},    // cut away: the click falls through to the window below
      {560, 380, right, {60, 80}},
  };
  for (const Case& c : cases) {
    // Emptied for each case, so that front() below is the click of this case and not an earlier
    // one.
    clicks.clear();
    const std::string cmd =
        "xdotool mousemove " + std::to_string(c.X) + " " + std::to_string(c.Y) + " click 1";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << "xdotool is needed for the e2e tests";
    ASSERT_TRUE(PumpUntil([&] { return !clicks.empty(); })) << "no click arrived at " << c.X << "," << c.Y;
    EXPECT_EQ(clicks.front().first, c.Expected) << c.X << "," << c.Y;
    // The position arrives relative to the window hit: (560, 380) on the right window, whose
    // corner is (500, 300), gives (60, 80).
    EXPECT_EQ(clicks.front().second, c.Local);
  }
  for (HWND h : {left, right, shaped}) DestroyWindow(h);
}

TEST_F(X11E2E, TitleIsFoundByDesktopToolsAndKeysReachTheFocus) {
  // The literal is split after \x9C because a hex escape takes in all hex digits that follow, and
  // "be" would count as such. The process id keeps the search from matching another run's window.
  const std::string title =
      "Nyx Lumeo E2E \xC3\x9C"
      "ber " +
      std::to_string(getpid());
  HWND form =
      Coloured(WS_CAPTION | WS_SYSMENU | WS_VISIBLE, 0, RECT{50, 500, 350, 650}, kGreen, title.c_str());
  Settle();
  const std::string ids = Capture("xdotool search --name '" + title + "'");
  EXPECT_FALSE(ids.empty()) << "xdotool did not find the window by its caption";
  std::string typed;
  WndProc previous = GetWindowProc(form);
  SetWindowProc(form, [&typed, previous](HWND h, UINT m, WPARAM wp, LPARAM lp) {
    if (m == WM_CHAR && wp < 0x80) typed.push_back(static_cast<char>(wp));
    return CallWindowProc(previous, h, m, wp, lp);
  });
  // xdotool type sends its keys to whichever window has the focus, so the form must hold it before
  // typing starts.
  EXPECT_EQ(GetFocus(), form);
  ASSERT_EQ(std::system("xdotool type --delay 20 'nyx'"), 0);
  EXPECT_TRUE(PumpUntil([&] { return typed.size() >= 3; }));
  EXPECT_EQ(typed, "nyx");
  DestroyWindow(form);
}

// A second server without MIT-SHM, for the plain presentation path.
class PlainServer {
 public:
  // With -displayfd the server picks a free display number itself and writes it to the inherited
  // pipe once it is ready, so the read below also serves as the wait for startup. On failure
  // Display stays empty.
  PlainServer() {
    int fds[2];
    if (pipe(fds) != 0) return;
    const std::string fd = std::to_string(fds[1]);
    std::vector<std::string> args{"Xvfb",    "-displayfd", fd,           "-extension", "MIT-SHM",
                                  "-screen", "0",          "640x480x24", "-nolisten",  "tcp"};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    if (posix_spawnp(&pid_, "Xvfb", nullptr, nullptr, argv.data(), environ) != 0) pid_ = 0;
    // The parent's copy of the write end must go before reading; otherwise a server that died
    // early would leave the read waiting forever.
    close(fds[1]);
    char buf[32] = {};
    const ssize_t n = pid_ ? read(fds[0], buf, sizeof buf - 1) : 0;
    close(fds[0]);
    // Drops the trailing newline: "7\n" becomes ":7".
    if (n > 0) Display = ":" + std::string(buf, static_cast<size_t>(n - (buf[n - 1] == '\n' ? 1 : 0)));
  }
  ~PlainServer() {
    // A pid of 0 means nothing was started; kill with 0 would signal the test's own process group.
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
  }
  std::string Display;

 private:
  pid_t pid_ = 0;
};

TEST(X11E2EPlain, PresentsAndReadsWithoutSharedMemory) {
  PlainServer server;
  if (server.Display.empty()) GTEST_SKIP() << "Xvfb could not be started";
  X11BackendOptions options;
  options.Display = server.Display;
  InitializeWnd(CreateX11Backend(options));
  // Confirms that the session really took the path without shared memory, as the rest would pass
  // either way.
  EXPECT_FALSE(X11BackendUsesShm(WndBackend()));
  WNDCLASS cls;
  cls.lpszClassName = "E2EColour";
  cls.lpfnWndProc = ColourProc;
  RegisterClass(cls);
  HWND w = CreateWindowEx(0, "E2EColour", "", WS_POPUP, 10, 10, 64, 48, nullptr);
  SetWindowLong(w, GWLP_USERDATA, static_cast<intptr_t>(kBlue));
  ShowWindow(w, SW_SHOW);
  UpdateWindow(w);
  COLORREF seen = CLR_INVALID;
  // At most 100 tries with 20 ms between them, about two seconds; the point (40, 30) lies inside
  // the window, which spans (10, 10) to (74, 58).
  for (int i = 0; i < 100 && seen != kBlue; ++i) {
    MSG msg;
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&msg);
    FlushWindows();
    HDC screen = GetDC(nullptr);
    seen = GetPixel(screen, 40, 30);
    ReleaseDC(nullptr, screen);
    if (seen != kBlue) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_EQ(seen, kBlue);
  // Ends the session while the server still runs; server is destroyed only when the test returns.
  FinalizeWnd();
}

}  // namespace
}  // namespace nyx::test
