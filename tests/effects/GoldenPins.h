// The sweep both golden tests make: every map effect of one family in the effect table against
// its row of checksums (one per grid), found by name. A changed checksum prints the row as it
// now reads, ready to paste after a deliberate change.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <span>
#include <string>
#include <string_view>

#include "effects/NyxFxEffectTable.h"

namespace nyx::goldentest {

template <size_t N>
struct TGoldenRow {
  const char* Name;
  uint32_t Crc[N];
};

using TMapsCrc = uint32_t (*)(TNyxFxFadeProc Proc, int W, int H);

// Answers how many of the family's effects had pins; an effect without pins fails, and so does a
// pin whose effect the table no longer holds.
template <size_t N>
size_t ExpectGoldenPins(TNyxFxEffectFamily Family, std::span<const TGoldenRow<N>> Golden,
                        const int (&Grids)[N][2], TMapsCrc MapsCrc) {
  size_t pinned = 0;
  for (const TNyxFxEffectEntry& e : FxEffectTable()) {
    if (e.Family != Family) continue;
    const TGoldenRow<N>* g = nullptr;
    for (const TGoldenRow<N>& row : Golden)
      if (std::string_view(row.Name) == e.Name) g = &row;
    if (g == nullptr) {
      ADD_FAILURE() << e.Name << " has no checksums";
      continue;
    }
    ++pinned;
    std::string actualRow = std::string("{\"") + e.Name + "\", {";
    bool same = true;
    for (size_t k = 0; k < N; ++k) {
      const uint32_t crc = MapsCrc(e.FadeProc(), Grids[k][0], Grids[k][1]);
      char hex[16];
      std::snprintf(hex, sizeof hex, "0x%08X", crc);
      actualRow += std::string(k ? ", " : "") + hex;
      if (crc != g->Crc[k]) {
        same = false;
        ADD_FAILURE() << e.Name << " on " << Grids[k][0] << "x" << Grids[k][1] << " gives " << hex;
      }
    }
    if (!same) std::printf("%s}},\n", actualRow.c_str());
  }
  EXPECT_EQ(pinned, Golden.size()) << "checksums of an effect the table does not hold";
  return pinned;
}

}  // namespace nyx::goldentest
