// Opening an address or a file with the desktop's opener: xdg-open started through
// posix_spawn with the target as its one argument (no shell), in its own session with stdin
// from /dev/null, and reaped without waiting, because it may live as long as the browser.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "platform/wnd/Wnd.h"

extern char** environ;

namespace nyx {

namespace {

// Openers still running; each is collected by a later call once it has ended, so none stays
// a zombie for long. Only our own children are waited for: other parts of a program may have
// children of their own.
std::vector<pid_t> gRunning;

void ReapFinished() {
  std::erase_if(gRunning, [](pid_t pid) {
    int status = 0;
    const pid_t r = waitpid(pid, &status, WNOHANG);
    return r == pid || (r < 0 && errno == ECHILD);
  });
}

std::string Opener() {
  // NYX_OPENER lets tests and unusual desktops name another program; it is run the same way.
  const char* custom = std::getenv("NYX_OPENER");
  return custom && *custom ? custom : "xdg-open";
}

}  // namespace

ShellResult ShellExecute(HWND hwnd, const std::string& verb, const std::string& target) {
  (void)hwnd;
  ShellResult result;
  if (verb != "open" && !verb.empty()) {
    result.Error = "Unsupported verb: " + verb;
    return result;
  }
  if (target.empty()) {
    result.Error = "Nothing to open";
    return result;
  }
  if (target.find('\0') != std::string::npos) {
    result.Error = "The address holds a NUL character";
    return result;
  }
  ReapFinished();
  const std::string program = Opener();
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attr;
  posix_spawn_file_actions_init(&actions);
  posix_spawnattr_init(&attr);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  short flags = POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
  posix_spawnattr_setflags(&attr, flags);
  sigset_t none, defaults;
  sigemptyset(&none);
  posix_spawnattr_setsigmask(&attr, &none);
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  sigaddset(&defaults, SIGCHLD);
  posix_spawnattr_setsigdefault(&attr, &defaults);
  std::string arg0 = program;
  std::string arg1 = target;
  char* argv[] = {arg0.data(), arg1.data(), nullptr};
  pid_t pid = 0;
  const int rc = posix_spawnp(&pid, program.c_str(), &actions, &attr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  if (rc != 0) {
    result.Error = "Cannot start " + program + ": " + std::strerror(rc);
    return result;
  }
  // An opener that fails at once (no handler, a bad address) is reported; one still running
  // after this short look (at most 50 ms) is taken to have started the viewer.
  for (int i = 0; i < 10; ++i) {
    int status = 0;
    const pid_t done = waitpid(pid, &status, WNOHANG);
    if (done == pid) {
      if (WIFEXITED(status) && WEXITSTATUS(status) == 0) {
        result.Ok = true;
      } else if (WIFEXITED(status)) {
        result.Error = program + " failed with exit status " + std::to_string(WEXITSTATUS(status));
      } else {
        result.Error = program + " ended abnormally";
      }
      return result;
    }
    if (done < 0 && errno != EINTR) break;
    usleep(5000);
  }
  gRunning.push_back(pid);
  result.Ok = true;
  return result;
}

}  // namespace nyx
