/*
 * Spawns a child process in the constructor and follows it by its id until waitpid has collected
 * it. Wait records that in FReaped; Running and Stop build on Wait, and the destructor on Stop.
 */
#include "tools/demo-walk/Child.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>

#include "tools/demo-walk/ScreenDriver.h"

extern char** environ;

namespace nyx::demo {

TChild::TChild(const std::string& path, const std::vector<std::string>& args, bool quiet) {
  std::vector<std::string> all{path};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  // The pointers lead into the strings of all, so it must be complete before this loop and outlive
  // the spawn.
  for (std::string& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  if (quiet) {
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  }
  const int error = posix_spawnp(&FPid, path.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (error != 0) throw std::runtime_error("cannot start " + path);
}

TChild::~TChild() {
  Stop();
}

bool TChild::Wait(int ms, int* status) {
  if (!FReaped) FReaped = PollFor([&] { return waitpid(FPid, &FStatus, WNOHANG) == FPid; }, ms, 20);
  if (FReaped && status) *status = FStatus;
  return FReaped;
}

bool TChild::Running() {
  return !Wait(0);
}

void TChild::Stop() {
  // After reaping, the system may give the id to another process, so no signal may be sent then.
  if (FPid <= 0 || FReaped) return;
  kill(FPid, SIGTERM);
  if (!Wait(2000)) {
    kill(FPid, SIGKILL);
    waitpid(FPid, &FStatus, 0);
    FReaped = true;
  }
}

}  // namespace nyx::demo
