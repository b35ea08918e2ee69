// The grid sweeps of the fast-path tests: every small grid, then random larger ones and the
// given tall, wide and frame-like extra grids, stopping at the first fatal failure; and the
// maps they compare.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <random>
#include <utility>
#include <vector>

#include "base/NyxArith.h"
#include "engine/NyxFxEffectProc.h"

namespace nyx {

using TGridCheck = std::function<void(int32_t w, int32_t h)>;
using TMap = std::vector<uint8_t>;

// The references' readings of Round(x) with x formed in extended, and of Round(k * step) with
// the step reloaded from its double.
inline int32_t RoundExt(Extended x) {
  return static_cast<int32_t>(RoundHalfEven(x));
}
inline int32_t Scaled(int32_t k, double step) {
  return RoundExt(static_cast<Extended>(k) * static_cast<Extended>(step));
}

// The map an effect draws on the given start map (all zero unless given).
inline TMap MapOf(TNyxFxFadeProc proc, int32_t w, int32_t h, uint8_t p, TMap map) {
  proc(map.data(), w, h, p);
  return map;
}
inline TMap MapOf(TNyxFxFadeProc proc, int32_t w, int32_t h, uint8_t p) {
  return MapOf(proc, w, h, p, TMap(static_cast<size_t>(w) * static_cast<size_t>(h), 0));
}

// Every cell c turned into 255 - c, as the derived In effects do.
inline TMap Mirrored(TMap map) {
  for (uint8_t& c : map) c = static_cast<uint8_t>(255 - c);
  return map;
}

inline void SweepSmallGrids(int32_t maxSide, const TGridCheck& check) {
  for (int32_t w = 1; w <= maxSide; ++w) {
    for (int32_t h = 1; h <= maxSide; ++h) {
      check(w, h);
      if (::testing::Test::HasFatalFailure()) return;
    }
  }
}

inline void SweepRandomGrids(uint32_t seed, int trials,
                             std::initializer_list<std::pair<int32_t, int32_t>> extras,
                             const TGridCheck& check) {
  std::mt19937 rng(seed);
  for (int trial = 0; trial < trials; ++trial) {
    const auto w = static_cast<int32_t>(1 + rng() % 300), h = static_cast<int32_t>(1 + rng() % 300);
    check(w, h);
    if (::testing::Test::HasFatalFailure()) return;
  }
  for (const auto& [w, h] : extras) {
    check(w, h);
    if (::testing::Test::HasFatalFailure()) return;
  }
}

}  // namespace nyx
