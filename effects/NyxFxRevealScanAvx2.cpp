// The reveal scan of NyxFxRevealScan.h 32 draws at a time with AVX2: four registers of eight
// consecutive states each step 32 draws on, so the multiplications do not wait for one another;
// the hit words are gathered, and the rare draws on an unhit cell are taken in order.
// Only these functions are compiled for AVX2; they run after the processor probe found it.
#include <immintrin.h>

#include <cstdint>
#include <vector>

#include "base/NyxRandom.h"
#include "effects/NyxFxRevealScan.h"

namespace nyx {

namespace {

// (Cells * s) >> 32 in each 32-bit lane.
__attribute__((target("avx2"))) inline __m256i CellsOf(__m256i s, __m256i cells) noexcept {
  const __m256i even = _mm256_srli_epi64(_mm256_mul_epu32(s, cells), 32);
  const __m256i odd = _mm256_mul_epu32(_mm256_srli_epi64(s, 32), cells);
  return _mm256_blend_epi32(even, odd, 0xAA);
}

// Lanes whose cell has no hit bit, as a mask of eight bits.
__attribute__((target("avx2"))) inline uint32_t UnhitLanes(const int* hit32, __m256i cell) noexcept {
  const __m256i word = _mm256_i32gather_epi32(hit32, _mm256_srli_epi32(cell, 5), 4);
  const __m256i bit = _mm256_and_si256(_mm256_srlv_epi32(word, _mm256_and_si256(cell, _mm256_set1_epi32(31))),
                                       _mm256_set1_epi32(1));
  return static_cast<uint32_t>(
      _mm256_movemask_ps(_mm256_castsi256_ps(_mm256_cmpeq_epi32(bit, _mm256_setzero_si256()))));
}

}  // namespace

__attribute__((target("avx2"))) int64_t FxScanRevealPieceAvx2(const uint64_t* Hit, uint32_t Cells,
                                                              uint32_t State, uint32_t Count,
                                                              std::vector<TFxRevealCandidate>& Out) {
  const uint32_t blocks = Count / 32;
  if (blocks == 0) return 0;
  // The first 32 states, and the step of 32 draws: s -> a32 s + c32.
  alignas(32) uint32_t first[32];
  uint32_t s = State;
  for (uint32_t& f : first) f = s = kFxRandMultiplier * s + kFxRandIncrement;
  uint32_t a32 = 1, c32 = 0;
  for (int k = 0; k < 32; ++k) {
    a32 *= kFxRandMultiplier;
    c32 = c32 * kFxRandMultiplier + kFxRandIncrement;
  }
  const __m256i mul = _mm256_set1_epi32(static_cast<int>(a32)),
                add = _mm256_set1_epi32(static_cast<int>(c32));
  const __m256i cells = _mm256_set1_epi32(static_cast<int>(Cells));
  const int* hit32 = reinterpret_cast<const int*>(Hit);  // bit c % 32 of word c / 32, little-endian
  __m256i v[4];
  for (int r = 0; r < 4; ++r) v[r] = _mm256_load_si256(reinterpret_cast<const __m256i*>(first + 8 * r));
  for (uint32_t b = 0; b < blocks; ++b) {
    __m256i c[4];
    uint32_t unhit = 0;
    for (int r = 0; r < 4; ++r) {
      c[r] = CellsOf(v[r], cells);
      unhit |= UnhitLanes(hit32, c[r]) << (8 * r);
      v[r] = _mm256_add_epi32(_mm256_mullo_epi32(v[r], mul), add);
    }
    if (unhit != 0) {
      alignas(32) uint32_t cell[32];
      for (int r = 0; r < 4; ++r) _mm256_store_si256(reinterpret_cast<__m256i*>(cell + 8 * r), c[r]);
      for (; unhit != 0; unhit &= unhit - 1) {
        const auto lane = static_cast<uint32_t>(__builtin_ctz(unhit));
        Out.push_back({32 * b + lane, cell[lane]});
      }
    }
  }
  return int64_t{blocks} * 32;
}

}  // namespace nyx
