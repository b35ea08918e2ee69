// Instance detection across processes: the test program runs itself, under a file name of its
// own, as a first and a second instance; the second must see the first and its application
// window, and the block must be gone once the first has ended.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "base/NyxClassApplication.h"
#include "platform/backend/headless/HeadlessBackend.h"
#include "startup/NyxStartup.h"

extern char** environ;

namespace nyx {
namespace {

const bool kSystemExitForbidden = [] {
  ForbidNyxSystemSessionService();
  return true;
}();

// Descriptors the helper reports on and waits on.
constexpr int kReportFd = 3;
constexpr int kReleaseFd = 4;
constexpr const char* kRoleVariable = "NYX_APP_INSTANCE_ROLE";

TEST(ApplicationInstanceName, SanitisedProgramFileName) {
  struct Case {
    std::string program, expected;
  } cases[] = {
      {"/usr/bin/demo.exe", "/DEMO.EXE"},
      {"/opt/Run-It_2", "/RUN-IT_2"},
      {"/x/my prog/a b;c", "/A_B_C"},
      {"/x/\xC3\xA4t", "/__T"},
      {"/x/..", "/_"},
      {"/x/.", "/_"},
      {"/x/", "/_"},
      {"plain", "/PLAIN"},
      {"/x/" + std::string(300, 'q'), "/" + std::string(254, 'Q')},
  };
  for (const Case& c : cases) EXPECT_EQ(NyxInstanceBlockName(c.program), c.expected) << c.program;
}

// One side of the two-process test, run only when the role is set in the environment: it
// reports "<IsPrevRunning> <application window>" and, as the first instance, keeps its
// application object until the parent closes the release pipe.
TEST(ApplicationInstanceHelper, DISABLED_Run) {
  const char* role = std::getenv(kRoleVariable);
  if (!role) GTEST_SKIP() << "helper of ApplicationInstance.SecondProcessSeesTheFirst";
  ASSERT_TRUE(kSystemExitForbidden);
  TNyxStartup startup(TNyxHeadlessScreen{64, 64}, ssWindows);
  bool first = std::string(role) == "first";
  // The first instance's window gets a different value from the second's.
  std::vector<HWND> windows;
  for (int i = 0; i < (first ? 5 : 1); ++i) {
    windows.push_back(CreateWindowEx(0, "NyxInstanceWindow", "w", WS_POPUP, 0, 0, 4, 4, HWND()));
  }
  HWND appWindow = windows.back();
  TNyxAppPlatform platform;
  platform.AppWindow = [&] { return appWindow; };
  SetNyxAppPlatform(platform);
  {
    TNyxApplication app(nullptr);
    std::string report = std::to_string(app.IsPrevRunning() ? 1 : 0) + " " +
                         std::to_string(app.PreviouseAppWin().Value) + " " + std::to_string(appWindow.Value);
    ASSERT_EQ(write(kReportFd, report.data(), report.size()), static_cast<ssize_t>(report.size()));
    close(kReportFd);
    if (first) {
      char c;
      while (read(kReleaseFd, &c, 1) > 0) {
      }
    }
  }
  SetNyxAppPlatform({});
}

class ApplicationInstance : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string exe = NyxProgramFileName();
    ASSERT_FALSE(exe.empty());
    // The copy lives beside the program so that a hard link is possible; its name, unique to
    // this run, gives the block a name no other test program uses.
    std::string pattern = exe.substr(0, exe.find_last_of('/')) + "/nyx-instance-XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    ASSERT_NE(mkdtemp(buffer.data()), nullptr);
    dir_ = buffer.data();
    program_ = dir_ + "/nyxinstance" + std::to_string(getpid());
    if (link(exe.c_str(), program_.c_str()) != 0) {
      std::filesystem::copy_file(exe, program_);
      std::filesystem::permissions(program_, std::filesystem::perms::owner_all);
    }
  }
  void TearDown() override {
    shm_unlink(NyxInstanceBlockName(program_).c_str());
    std::filesystem::remove_all(dir_);
  }

  struct Helper {
    pid_t pid = -1;
    int report = -1;   // read end of the report
    int release = -1;  // write end of the release pipe
  };

  Helper Start(const std::string& role) {
    Helper h;
    int report[2], release[2];
    EXPECT_EQ(pipe2(report, O_CLOEXEC), 0);
    EXPECT_EQ(pipe2(release, O_CLOEXEC), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, report[1], kReportFd);
    posix_spawn_file_actions_adddup2(&actions, release[0], kReleaseFd);
    std::vector<std::string> args = {program_, "--gtest_filter=ApplicationInstanceHelper.DISABLED_Run",
                                     "--gtest_also_run_disabled_tests"};
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
      if (std::string(*e).rfind(std::string(kRoleVariable) + "=", 0) != 0) env.emplace_back(*e);
    }
    env.push_back(std::string(kRoleVariable) + "=" + role);
    std::vector<char*> argv, envp;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    EXPECT_EQ(posix_spawn(&h.pid, program_.c_str(), &actions, nullptr, argv.data(), envp.data()), 0);
    posix_spawn_file_actions_destroy(&actions);
    close(report[1]);
    close(release[0]);
    h.report = report[0];
    h.release = release[1];
    return h;
  }

  // What the helper reported: IsPrevRunning, PreviouseAppWin, its own application window.
  static std::vector<uint32_t> Report(Helper& h) {
    std::string text;
    char buffer[64];
    for (ssize_t n; (n = read(h.report, buffer, sizeof buffer)) > 0;)
      text.append(buffer, static_cast<size_t>(n));
    close(h.report);
    std::istringstream in(text);
    std::vector<uint32_t> values;
    for (uint32_t v; in >> v;) values.push_back(v);
    return values;
  }

  static int Finish(Helper& h) {
    close(h.release);
    int status = 0;
    if (waitpid(h.pid, &status, 0) != h.pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  std::string dir_;
  std::string program_;
};

TEST_F(ApplicationInstance, SecondProcessSeesTheFirst) {
  Helper first = Start("first");
  std::vector<uint32_t> firstReport = Report(first);
  ASSERT_EQ(firstReport.size(), 3u);
  EXPECT_EQ(firstReport[0], 0u);
  EXPECT_EQ(firstReport[1], 0u);
  ASSERT_NE(firstReport[2], 0u);

  // The block holds the first instance's values, little-endian at their offsets.
  int fd = shm_open(NyxInstanceBlockName(program_).c_str(), O_RDONLY, 0);
  ASSERT_GE(fd, 0);
  uint8_t block[16] = {};
  ASSERT_EQ(pread(fd, block, sizeof block, 0), 16);
  close(fd);
  auto le32 = [&](int at) {
    return static_cast<uint32_t>(block[at]) | static_cast<uint32_t>(block[at + 1]) << 8 |
           static_cast<uint32_t>(block[at + 2]) << 16 | static_cast<uint32_t>(block[at + 3]) << 24;
  };
  EXPECT_EQ(le32(0), static_cast<uint32_t>(first.pid));
  EXPECT_EQ(le32(4), firstReport[2]);
  EXPECT_EQ(le32(8), 0u);
  EXPECT_EQ(le32(12), 0u);

  Helper second = Start("second");
  std::vector<uint32_t> secondReport = Report(second);
  EXPECT_EQ(Finish(second), 0);
  ASSERT_EQ(secondReport.size(), 3u);
  EXPECT_EQ(secondReport[0], 1u);
  EXPECT_EQ(secondReport[1], firstReport[2]);
  EXPECT_NE(secondReport[2], firstReport[2]);

  // The second instance leaves the block alone; the first removes it when it ends.
  fd = shm_open(NyxInstanceBlockName(program_).c_str(), O_RDONLY, 0);
  EXPECT_GE(fd, 0);
  if (fd >= 0) close(fd);
  EXPECT_EQ(Finish(first), 0);
  EXPECT_LT(shm_open(NyxInstanceBlockName(program_).c_str(), O_RDONLY, 0), 0);

  Helper third = Start("second");
  std::vector<uint32_t> thirdReport = Report(third);
  EXPECT_EQ(Finish(third), 0);
  ASSERT_EQ(thirdReport.size(), 3u);
  EXPECT_EQ(thirdReport[0], 0u);
  EXPECT_EQ(thirdReport[1], 0u);
}

TEST_F(ApplicationInstance, ABlockLeftByAnEndedProcessIsTakenOver) {
  // A block naming a process that no longer exists, as a crash would leave it.
  pid_t gone = fork();
  ASSERT_GE(gone, 0);
  if (gone == 0) _exit(0);
  ASSERT_EQ(waitpid(gone, nullptr, 0), gone);
  std::string name = NyxInstanceBlockName(program_);
  int fd = shm_open(name.c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
  ASSERT_GE(fd, 0);
  uint8_t block[16] = {};
  for (int i = 0; i < 4; ++i) {
    block[i] = static_cast<uint8_t>(static_cast<uint32_t>(gone) >> (8 * i));
    block[4 + i] = static_cast<uint8_t>(0x777u >> (8 * i));
  }
  ASSERT_EQ(pwrite(fd, block, sizeof block, 0), 16);
  close(fd);

  Helper h = Start("second");
  std::vector<uint32_t> report = Report(h);
  EXPECT_EQ(Finish(h), 0);
  ASSERT_EQ(report.size(), 3u);
  EXPECT_EQ(report[0], 0u);
  EXPECT_EQ(report[1], 0u);
  // Taken over, the block is removed with its new owner.
  EXPECT_LT(shm_open(name.c_str(), O_RDONLY, 0), 0);
}

}  // namespace
}  // namespace nyx
