// A program started by the walk or a test, ended by its process id only.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace nyx::demo {

class TChild {
 public:
  // Starts path with the arguments (argv[0] is path), stdin from /dev/null, output kept or
  // dropped. Raises std::runtime_error when it cannot be started.
  TChild(const std::string& path, const std::vector<std::string>& args = {}, bool quiet = false);
  // A child still running is ended (SIGTERM, then SIGKILL) and reaped.
  ~TChild();
  TChild(const TChild&) = delete;
  TChild& operator=(const TChild&) = delete;

  pid_t Pid() const { return FPid; }
  // Waits up to ms for the child to end; answers whether it did, with its wait status.
  bool Wait(int ms, int* status = nullptr);
  bool Running();
  void Stop();

 private:
  pid_t FPid = -1;
  bool FReaped = false;
  int FStatus = 0;
};

}  // namespace nyx::demo
