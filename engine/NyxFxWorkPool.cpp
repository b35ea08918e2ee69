/*
 * Splits a run into numbered parts that the caller and the helpers draw from one atomic counter,
 * FNext. Run publishes the work under FLock and raises FGeneration, which lets the waiting helpers
 * go. Each thread adds the parts it ran to FFinished, and Run returns once that equals FParts.
 * There is one set of run fields, so calls of Run must not overlap or nest.
 */
#include "engine/NyxFxWorkPool.h"

namespace nyx {

TNyxFxWorkPool::TNyxFxWorkPool(int32_t Helpers) noexcept {
  for (int32_t k = 0; k < Helpers; ++k) {
    try {
      FThreads.emplace_back([this] { Help(); });
    } catch (...) {
      break;  // fewer helpers; the caller still runs every part itself if need be
    }
  }
}

TNyxFxWorkPool::~TNyxFxWorkPool() {
  {
    std::lock_guard<std::mutex> lock(FLock);
    FQuit = true;
  }
  FWake.notify_all();
  for (std::thread& t : FThreads) t.join();
}

int32_t TNyxFxWorkPool::TakeParts(TPart Part, void* Context, int32_t Parts) noexcept {
  int32_t ran = 0;
  // Each thread draws one number too many: with Parts = 3 and two threads, 0 to 2 run while 3 and
  // 4 end the loops.
  for (int32_t k = FNext.fetch_add(1, std::memory_order_relaxed); k < Parts;
       k = FNext.fetch_add(1, std::memory_order_relaxed)) {
    Part(Context, k);
    ++ran;
  }
  return ran;
}

void TNyxFxWorkPool::Run(int32_t Parts, TPart Part, void* Context) noexcept {
  if (Parts <= 0) return;
  if (FThreads.empty() || Parts == 1) {
    for (int32_t k = 0; k < Parts; ++k) Part(Context, k);
    return;
  }
  {
    // Resetting FNext while a helper is still in TakeParts would hand it an index of the new run
    // with the old Part and Context.
    std::unique_lock<std::mutex> lock(FLock);
    // A helper that woke late for the previous run may still be leaving it.
    FDone.wait(lock, [&] { return FBusy == 0; });
    FPart = Part;
    FContext = Context;
    FParts = Parts;
    FFinished = 0;
    FNext.store(0, std::memory_order_relaxed);
    ++FGeneration;
  }
  FWake.notify_all();
  const int32_t ran = TakeParts(Part, Context, Parts);
  std::unique_lock<std::mutex> lock(FLock);
  FFinished += ran;
  FDone.wait(lock, [&] { return FFinished == FParts; });
}

void TNyxFxWorkPool::Help() noexcept {
  uint64_t seen = 0;
  std::unique_lock<std::mutex> lock(FLock);
  for (;;) {
    FWake.wait(lock, [&] { return FQuit || FGeneration != seen; });
    if (FQuit) return;
    seen = FGeneration;
    const TPart part = FPart;
    void* const context = FContext;
    const int32_t parts = FParts;
    ++FBusy;
    lock.unlock();
    const int32_t ran = TakeParts(part, context, parts);
    lock.lock();
    FFinished += ran;
    --FBusy;
    if (FFinished == FParts || FBusy == 0) FDone.notify_all();
  }
}

}  // namespace nyx
