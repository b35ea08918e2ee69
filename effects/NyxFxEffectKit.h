// The toolkit every mask effect is built from: the per-call quantities of a grid, the one
// process-wide pseudo-random generator, the map line routine, the Slide/Fade/Smooth profiles,
// the zero-percent rule and the derivation of In effects from their Out twins.
#pragma once

#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "base/NyxArith.h"
#include "engine/NyxFxEffectProc.h"

namespace nyx {

// Quantities every effect derives once from (W, H, p). R stays extended (it is an expression,
// not a stored step); the aspect steps are doubles because loops reload them as such.
struct TNyxFxQuantities {
  int32_t cx = 0, cy = 0;  // centre cell: W div 2, H div 2
  Extended R = 0;          // sqrt(W^2 + H^2)
  int32_t D = 0;           // Round(R)
  int32_t M = 0;           // the larger of W and H (H on a tie)
  double ax = 0, ay = 0;   // (1, H/W) when W > H, otherwise (W/H, 1)
  int32_t V = 0;           // MulDiv(p, 255, 100), the Fade profile's value
};
TNyxFxQuantities FxQuantities(int32_t W, int32_t H, uint8_t Percent) noexcept;

// Round(k * step) with the step reloaded from its double and the product formed in extended:
// the aspect-scaled extents of the shapes.
inline int32_t FxRoundTimes(int32_t k, double step) noexcept {
  return static_cast<int32_t>(RoundHalfEven(static_cast<Extended>(k) * static_cast<Extended>(step)));
}

// ---- Lines ----------------------------------------------------------------------------------
// Writes Value into every cell of the integer line (X1, Y1)-(X2, Y2) that lies inside the
// W x H map; the ends may lie anywhere. The first step never moves along the major axis, so the
// cells are exactly those of the error-sum walk the effects were designed with.
void DrawMapLine(uint8_t* Map, int32_t W, int32_t H, int32_t X1, int32_t Y1, int32_t X2, int32_t Y2,
                 uint8_t Value) noexcept;
// The columns Lo..Hi of the cells of the line (X1, Y1)-(X2, Y2) in row Y, on an unbounded grid;
// false when the line has no cell in that row. Extents of the line below 2^31.
bool MapLineRowSpan(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, int32_t Y, int64_t& Lo,
                    int64_t& Hi) noexcept;
// Writes Value into the n cells from p (nothing when n <= 0). Map runs are mostly short, so
// they are written with word stores that may overlap inside the run but never leave it, rather
// than through a call; long ones go to memset.
inline void FxFillCells(uint8_t* p, int64_t n, uint8_t Value) noexcept {
  const uint64_t word = uint64_t{Value} * 0x0101010101010101u;
  if (n >= 16) {
    if (n >= 128) {
      std::memset(p, Value, static_cast<size_t>(n));
      return;
    }
    for (int64_t i = 0; i + 8 < n; i += 8) std::memcpy(p + i, &word, 8);
    std::memcpy(p + n - 8, &word, 8);
  } else if (n >= 8) {
    std::memcpy(p, &word, 8);
    std::memcpy(p + n - 8, &word, 8);
  } else if (n >= 4) {
    std::memcpy(p, &word, 4);
    std::memcpy(p + n - 4, &word, 4);
  } else if (n > 0) {
    p[0] = Value;
    p[n / 2] = Value;
    p[n - 1] = Value;
  }
}

// dst[i] = srcLast[-i] for i = 0..len-1; the ranges do not overlap.
inline void FxCopyReversed(uint8_t* dst, const uint8_t* srcLast, int64_t len) noexcept {
  int64_t i = 0;
#if defined(__SSE2__)
  for (; i + 16 <= len; i += 16) {
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(srcLast - i - 15));
    v = _mm_shufflelo_epi16(v, _MM_SHUFFLE(0, 1, 2, 3));
    v = _mm_shufflehi_epi16(v, _MM_SHUFFLE(0, 1, 2, 3));
    v = _mm_shuffle_epi32(v, _MM_SHUFFLE(1, 0, 3, 2));
    v = _mm_or_si128(_mm_slli_epi16(v, 8), _mm_srli_epi16(v, 8));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), v);
  }
#endif
  for (; i < len; ++i) dst[i] = srcLast[-i];
}

// One full row: DrawMapLine(0, y, W - 1, y, v).
void DrawMapRow(uint8_t* Map, int32_t W, int32_t H, int32_t y, uint8_t Value) noexcept;

// ---- Profiles -------------------------------------------------------------------------------
enum class TNyxFxProfile : uint8_t { fpSlide, fpFade, fpSmooth };
using enum TNyxFxProfile;

// The value every element of a Slide (255) or Fade (MulDiv(p, 255, 100)) effect writes.
constexpr uint8_t FxFlatValue(TNyxFxProfile Profile, uint8_t Percent) noexcept {
  return Profile == fpSlide ? uint8_t{255} : static_cast<uint8_t>(MulDiv(Percent, 255, 100));
}

// The Smooth ramp over elements 0..n: element i carries Round(2p - i*s) percent of full
// opacity with s = 2p/n (2p when n = 0) stored as a double, capped at 255, and 255 at p = 100.
// The product and difference are formed in extended precision.
class TNyxFxSmoothRamp {
 public:
  TNyxFxSmoothRamp(int32_t n, uint8_t Percent) noexcept;
  uint8_t Element(int32_t i) const noexcept;
  double Step() const noexcept { return FStep; }
  // The last element of i..Last with the value of element i. The values never grow along the
  // ramp, so elements of one value are consecutive: found by doubling steps, then bisection.
  int32_t LastOfValue(int32_t i, int32_t Last) const noexcept;

 private:
  double FStep;
  int32_t FPercent;
};

// A ramp percentage (already rounded) as a map value: MulDiv(x, 255, 100), 0 when negative,
// 255 when above 255 or when p = 100.
constexpr uint8_t FxRampValue(int64_t RoundedPercent, uint8_t Percent) noexcept {
  if (Percent >= 100) return 255;
  if (RoundedPercent <= 0) return 0;
  if (RoundedPercent >= 101) return 255;
  const int32_t v = MulDiv(static_cast<int32_t>(RoundedPercent), 255, 100);
  return v > 255 ? uint8_t{255} : static_cast<uint8_t>(v);
}

// ---- Zero percent and derived In effects ----------------------------------------------------
// The common entry of a mask effect: nothing is drawn on an empty grid or at p = 0, and a
// percent above 100 is read as 100. Effects that run their steps at p = 0 do not use it.
template <void (*Body)(uint8_t*, int32_t, int32_t, uint8_t)>
void FxFadeEffect(uint8_t* Map, int32_t W, int32_t H, uint8_t Percent) noexcept {
  if (Map == nullptr || W < 1 || H < 1 || Percent == 0) return;
  Body(Map, W, H, Percent > 100 ? uint8_t{100} : Percent);
}

// Runs the Out twin with 100 - p and turns its map inside out: Slide and Fade swap reached and
// unreached cells (writing 255 or the V of p), Smooth mirrors every value (255 - c).
void FxDeriveIn(uint8_t* Map, int32_t W, int32_t H, uint8_t Percent, TNyxFxProfile Profile,
                TNyxFxFadeProc Out) noexcept;

template <TNyxFxFadeProc Out, TNyxFxProfile Profile>
void FxDerivedInEffect(uint8_t* Map, int32_t W, int32_t H, uint8_t Percent) noexcept {
  FxDeriveIn(Map, W, H, Percent, Profile, Out);
}

}  // namespace nyx
