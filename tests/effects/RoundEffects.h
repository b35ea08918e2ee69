// The round, rotating and noise effects of the effect table for the tests that sweep them all,
// with small helpers to run an effect on a fresh map and to fingerprint a map.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "effects/NyxFxEffectRound.h"
#include "effects/NyxFxEffectTable.h"
#include "engine/NyxFxEffectProc.h"

namespace nyx::roundtest {

struct TRoundEffect {
  const char* Name;
  TNyxFxFadeProc Proc;
  bool RunsAtZero;  // writes its normal steps at p = 0
};

// The table's round, rotating and noise effects, in catalogue order.
inline const std::vector<TRoundEffect>& RoundEffects() {
  static const std::vector<TRoundEffect> effects = [] {
    std::vector<TRoundEffect> out;
    for (const TNyxFxEffectEntry& e : FxEffectTable())
      if (e.Family == efRound) out.push_back({e.Name, e.FadeProc(), e.RunsAtZero});
    return out;
  }();
  return effects;
}

inline std::vector<uint8_t> RunEffect(TNyxFxFadeProc proc, int32_t w, int32_t h, uint8_t p) {
  std::vector<uint8_t> map(static_cast<size_t>(w) * static_cast<size_t>(h), 0);
  proc(map.data(), w, h, p);
  return map;
}

// FNV-1a over the map bytes.
inline uint32_t MapChecksum(const std::vector<uint8_t>& map) {
  uint32_t hash = 2166136261u;
  for (uint8_t b : map) hash = (hash ^ b) * 16777619u;
  return hash;
}

// Cells of a map as strings, '#' for a non-zero cell, for drawn shapes.
inline std::vector<std::string> MapPicture(const std::vector<uint8_t>& map, int32_t w, int32_t h) {
  std::vector<std::string> rows(static_cast<size_t>(h), std::string(static_cast<size_t>(w), '.'));
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x)
      if (map[static_cast<size_t>(y) * w + x] != 0) rows[y][x] = '#';
  return rows;
}

}  // namespace nyx::roundtest
