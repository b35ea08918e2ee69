/*
 * Seeding replaces one shared 32-bit state and each draw advances it, so the same seed replays the
 * same states.
 */
#include "base/NyxRandom.h"

#include <chrono>

namespace nyx {

namespace {
uint32_t gRandState = 0;
}  // namespace

void FxRandSeed(uint32_t Seed) noexcept {
  gRandState = Seed;
}

uint32_t FxRandNext(uint32_t n) noexcept {
  gRandState = gRandState * kFxRandMultiplier + kFxRandIncrement;
  // With n = 10 and state 0x80000000 this gives 5; n = 0 gives 0.
  return static_cast<uint32_t>((static_cast<uint64_t>(n) * gRandState) >> 32);
}

uint32_t FxRandState() noexcept {
  return gRandState;
}

void FxRandomize() noexcept {
  const auto now = std::chrono::system_clock::now().time_since_epoch();
  const auto ticks = std::chrono::duration_cast<std::chrono::nanoseconds>(now).count();
  // The XOR keeps the upper tick bits, which narrowing alone would drop.
  FxRandSeed(static_cast<uint32_t>(static_cast<uint64_t>(ticks) ^ (static_cast<uint64_t>(ticks) >> 32)));
}

}  // namespace nyx
