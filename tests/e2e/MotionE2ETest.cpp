// The desktop's reduced-motion setting on a real X server: a stand-in settings daemon owns the
// settings selection and publishes "Gtk/EnableAnimations"; the window system reads it, and the
// motion policy that follows the desktop turns reduced while it is 0 and full once it is gone.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "base/NyxClassApplication.h"
#include "platform/backend/x11/X11Backend.h"
#include "platform/wnd/Wnd.h"
#include "tests/e2e/E2ESupport.h"

extern char** environ;

namespace nyx::test {
namespace {

constexpr const char* kKey = "Gtk/EnableAnimations";

// The helper program, running while the object lives; its standard input is our pipe.
class FakeSettingsOwner {
 public:
  FakeSettingsOwner(const char* name, int value) {
    int in[2], out[2];
    if (pipe(in) != 0 || pipe(out) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, in[1]);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    const std::string text = std::to_string(value);
    char* argv[] = {const_cast<char*>(NYX_FAKE_XSETTINGS), const_cast<char*>(name),
                    const_cast<char*>(text.c_str()), nullptr};
    if (posix_spawn(&pid_, NYX_FAKE_XSETTINGS, &actions, nullptr, argv, environ) != 0) pid_ = 0;
    posix_spawn_file_actions_destroy(&actions);
    close(in[0]);
    close(out[1]);
    stdin_ = in[1];
    char buf[16] = {};
    const ssize_t n = pid_ ? read(out[0], buf, sizeof buf - 1) : 0;
    close(out[0]);
    ready_ = n > 0 && std::string(buf, static_cast<size_t>(n)) == "ready\n";
  }
  ~FakeSettingsOwner() { Stop(); }
  bool Ready() const { return ready_; }
  // Closing its input ends the helper, and with its display connection the selection goes.
  void Stop() {
    if (stdin_ >= 0) close(stdin_);
    stdin_ = -1;
    if (pid_ > 0) waitpid(pid_, nullptr, 0);
    pid_ = 0;
  }

 private:
  pid_t pid_ = 0;
  int stdin_ = -1;
  bool ready_ = false;
};

class MotionE2E : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) GTEST_SKIP() << "needs an X display (the suite runs under xvfb-run)";
    unsetenv("NYX_REDUCED_MOTION");
    InitializeWnd(CreateX11Backend());
    InitializeNyxApplication();
    NyxAppObject->SetMotionPolicy(mpFollowDesktop);
  }
  void TearDown() override {
    if (WndBackend() == nullptr) return;
    FinalizeNyxApplication();
    FinalizeWnd();
  }
};

TEST_F(MotionE2E, FollowingTheDesktopReadsItsSettingsDaemon) {
  ASSERT_EQ(GetDesktopIntSetting(kKey), std::nullopt) << "another settings daemon runs on this display";
  EXPECT_EQ(NyxMotionPolicyInForce(), mpFull);
  {
    FakeSettingsOwner off(kKey, 0);
    ASSERT_TRUE(off.Ready());
    EXPECT_EQ(GetDesktopIntSetting(kKey), 0);
    EXPECT_EQ(GetDesktopIntSetting("Net/Other"), std::nullopt);
    EXPECT_EQ(NyxMotionPolicyInForce(), mpReduced);
    off.Stop();
    EXPECT_TRUE(PumpUntil([] { return !GetDesktopIntSetting(kKey).has_value(); }));
    EXPECT_EQ(NyxMotionPolicyInForce(), mpFull);
  }
  FakeSettingsOwner on(kKey, 1);
  ASSERT_TRUE(on.Ready());
  EXPECT_EQ(GetDesktopIntSetting(kKey), 1);
  EXPECT_EQ(NyxMotionPolicyInForce(), mpFull);
}

}  // namespace
}  // namespace nyx::test
