// The application object's ties to the operating system: the program's file name, the block in
// shared memory that tells a second instance about the first, and leaving the session through
// the service manager.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "base/NyxClassApplication.h"

extern char** environ;

namespace nyx {

std::string NyxProgramFileName() {
  char buffer[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  if (n <= 0) return {};
  return std::string(buffer, static_cast<size_t>(n));
}

std::string NyxInstanceBlockName(const std::string& programFile) {
  std::string file = programFile.substr(programFile.find_last_of('/') + 1);
  // A shared-memory name is "/" and one path component: no further slashes, no "." or "..",
  // and at most NAME_MAX bytes. Everything outside a plain portable set becomes "_", so no
  // part of the program's path can steer the name elsewhere.
  std::string name = "/";
  for (unsigned char c : UpperCase(file)) {
    bool plain = (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '_' || c == '-';
    name += plain ? static_cast<char>(c) : '_';
  }
  if (name == "/" || name == "/." || name == "/..") name = "/_";
  if (name.size() > NAME_MAX) name.resize(NAME_MAX);
  return name;
}

// ---- Instance detection --------------------------------------------------------------------

namespace {

constexpr size_t kBlockSize = 16;

void PutLE32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
uint32_t GetLE32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}

// A block left behind by an instance that died without removing it names a process that no
// longer exists; such a block is taken over instead of reporting a phantom first instance.
bool OwnerAlive(uint32_t pid) {
  if (pid == 0 || pid > static_cast<uint32_t>(INT_MAX)) return false;
  return kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

}  // namespace

void TNyxApplication::CheckPreviousInstance() {
  std::string name = NyxInstanceBlockName(NyxProgramFileName());
  // Only the user's own processes may read or write the block.
  int fd = shm_open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  bool existed = false;
  if (fd < 0 && errno == EEXIST) {
    fd = shm_open(name.c_str(), O_RDWR | O_CLOEXEC, 0);
    existed = true;
  }
  if (fd < 0) return;
  struct stat st {};
  if (existed && (fstat(fd, &st) != 0 || st.st_size < static_cast<off_t>(kBlockSize))) {
    // Someone else's half-made block: it tells nothing; leave it alone.
    close(fd);
    return;
  }
  if (!existed && ftruncate(fd, kBlockSize) != 0) {
    close(fd);
    shm_unlink(name.c_str());
    return;
  }
  void* view = mmap(nullptr, kBlockSize, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  if (view == MAP_FAILED) {
    close(fd);
    if (!existed) shm_unlink(name.c_str());
    return;
  }
  auto* bytes = static_cast<uint8_t*>(view);
  if (existed && OwnerAlive(GetLE32(bytes))) {
    FIsPrevRunning = true;
    FPreviouseAppWin = HWND(GetLE32(bytes + 4));
  } else {
    // The process id stands for the instance handle: it is what identifies an instance here.
    PutLE32(bytes, static_cast<uint32_t>(getpid()));
    PutLE32(bytes + 4, NyxAppWindow().Value);
    PutLE32(bytes + 8, NyxAppMainFormWindow().Value);
    PutLE32(bytes + 12, 0);
    FBlockName = name;
  }
  munmap(view, kBlockSize);
  FMHandle = fd;
}

void TNyxApplication::CloseInstanceBlock() {
  if (FMHandle >= 0) close(FMHandle);
  FMHandle = -1;
  // The first instance removes the block; a taken-over stale block is ours as well.
  if (!FBlockName.empty()) shm_unlink(FBlockName.c_str());
  FBlockName.clear();
}

// ---- Leaving the session -------------------------------------------------------------------

namespace {

// Runs the program with its arguments (no shell) and answers whether it exited with 0.
bool RunTool(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return false;
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return false;
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

class TSystemSessionService final : public INyxSessionService {
 public:
  bool RequestExit(TNyxExitCode code) override {
    switch (code) {
      case ecQuit:
        return RunTool({"systemctl", "poweroff"});
      case ecReboot:
        return RunTool({"systemctl", "reboot"});
      case ecRestart: {
        // Logging off ends this login session only; without a session id there is nothing
        // safe to end.
        const char* id = std::getenv("XDG_SESSION_ID");
        if (!id || !*id) return false;
        return RunTool({"loginctl", "terminate-session", id});
      }
    }
    return false;
  }
};

std::mutex gServiceLock;
std::shared_ptr<INyxSessionService> gService;
std::atomic<bool> gSystemForbidden{false};

}  // namespace

void SetNyxSessionService(std::shared_ptr<INyxSessionService> service) {
  std::lock_guard lock(gServiceLock);
  gService = std::move(service);
}

void ForbidNyxSystemSessionService() {
  gSystemForbidden = true;
}

std::shared_ptr<INyxSessionService> CurrentNyxSessionService() {
  std::lock_guard lock(gServiceLock);
  if (gService) return gService;
  if (gSystemForbidden) return nullptr;
  return std::make_shared<TSystemSessionService>();
}

}  // namespace nyx
