// A small pool of helper threads for splitting one piece of pixel work into parts that run at the
// same time: the caller takes parts too and returns when every part is done, so from its side the
// work is one ordinary call. Nothing is allocated per run.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

namespace nyx {

class TNyxFxWorkPool {
 public:
  using TPart = void (*)(void* Context, int32_t Part) noexcept;

  // Starts up to Helpers threads (fewer when the system refuses more).
  explicit TNyxFxWorkPool(int32_t Helpers) noexcept;
  ~TNyxFxWorkPool();
  TNyxFxWorkPool(const TNyxFxWorkPool&) = delete;
  TNyxFxWorkPool& operator=(const TNyxFxWorkPool&) = delete;

  int32_t Helpers() const noexcept { return static_cast<int32_t>(FThreads.size()); }

  // Runs Part(Context, k) for k = 0 .. Parts - 1, each exactly once, on the helpers and the
  // calling thread; returns when all have returned.
  void Run(int32_t Parts, TPart Part, void* Context) noexcept;

 private:
  void Help() noexcept;
  // Takes parts of the current run until none is left; returns how many it ran.
  int32_t TakeParts(TPart Part, void* Context, int32_t Parts) noexcept;

  std::vector<std::thread> FThreads;
  std::mutex FLock;
  std::condition_variable FWake, FDone;
  uint64_t FGeneration = 0;
  bool FQuit = false;
  TPart FPart = nullptr;
  void* FContext = nullptr;
  int32_t FParts = 0;
  int32_t FFinished = 0;  // parts of the current run done
  int32_t FBusy = 0;      // helpers inside the current run
  std::atomic<int32_t> FNext{0};
};

}  // namespace nyx
