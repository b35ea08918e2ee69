// The scan of the Pixel effects' reveal order past fifteen sixteenths of the cells: which of a run
// of the generator's draws land on a cell not yet hit. Portable and AVX2 forms with the same
// output; the AVX2 one runs only after the processor reported AVX2.
#pragma once

#include <cstdint>
#include <vector>

namespace nyx {

struct TFxRevealCandidate {
  uint32_t Offset;  // draws after the run's first, 0 for the first
  uint32_t Cell;
};

// Appends, in draw order, the draws among the Count following State (the first is
// State * a + c) whose cell, (Cells * state) >> 32, has no bit in Hit (bit c % 64 of word c / 64).
void FxScanRevealPiecePlain(const uint64_t* Hit, uint32_t Cells, uint32_t State, uint32_t Count,
                            std::vector<TFxRevealCandidate>& Out);

// The same for the first Count rounded down to a multiple of 32; returns how many were scanned.
int64_t FxScanRevealPieceAvx2(const uint64_t* Hit, uint32_t Cells, uint32_t State, uint32_t Count,
                              std::vector<TFxRevealCandidate>& Out);

// The AVX2 form where the processor has it and it is not turned off, the portable one for the rest.
void FxScanRevealPiece(const uint64_t* Hit, uint32_t Cells, uint32_t State, uint32_t Count,
                       std::vector<TFxRevealCandidate>& Out);

// Turns the AVX2 scan off or on again (for tests comparing the two); on by default.
void FxSetRevealScanSimd(bool On) noexcept;

}  // namespace nyx
