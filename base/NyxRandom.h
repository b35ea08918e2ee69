// The process-wide pseudo-random generator: one 32-bit linear congruential state (multiplier
// 134775813, increment 1). The effects that draw random cells reseed it from their grid on every
// call; the engine's random choice of an effect draws from the same state after FxRandomize at
// the effect registry's start-up. It lives here so that both reach it without hooks.
#pragma once

#include <cstdint>

namespace nyx {

// The step state = state * kFxRandMultiplier + kFxRandIncrement (mod 2^32), for code that must
// stay in step with the generator (jumps ahead, several states at once).
inline constexpr uint32_t kFxRandMultiplier = 134775813u;
inline constexpr uint32_t kFxRandIncrement = 1u;

void FxRandSeed(uint32_t Seed) noexcept;
// Advances the state, then answers the upper 32 bits of n * state: an integer in 0..n-1.
uint32_t FxRandNext(uint32_t n) noexcept;
uint32_t FxRandState() noexcept;
// Seeds the state from the clock.
void FxRandomize() noexcept;

}  // namespace nyx
