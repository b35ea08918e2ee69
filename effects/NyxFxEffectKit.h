// The toolkit every mask effect is built from: the per-call quantities of a grid, the one
// process-wide pseudo-random generator, the map line routine, the Slide/Fade/Smooth profiles,
// the zero-percent rule and the derivation of In effects from their Out twins.
#pragma once

#include <algorithm>
#include <array>
#include <climits>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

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

// ---- Run forms ------------------------------------------------------------------------------
// The cell rows of a run form (TNyxFxFadeRunsProc) as they are made: rows in order, each as its
// runs from left to right.
class TNyxFxRunRows {
 public:
  TNyxFxRunRows(TNyxFxFadeRun* Runs, int32_t* Starts, int32_t Max) noexcept
      : FRuns(Runs), FStarts(Starts), FMax(Max) {
    Starts[0] = 0;
  }
  // The row's cells from where it stands (0 at its start) to End - 1 hold Value: nothing for an
  // empty run, and a run of the value before lengthens that one. False when Max runs are taken.
  bool Put(int32_t End, uint8_t Value) noexcept {
    if (End <= FAt) return true;
    FAt = End;
    if (FCount > FRowStart && FRuns[FCount - 1].Value == Value) {
      FRuns[FCount - 1].End = End;
      return true;
    }
    if (FCount == FMax) return false;
    FRuns[FCount++] = {End, Value};
    return true;
  }
  void EndRow() noexcept {
    FStarts[++FRows] = FCount;
    FRowStart = FCount;
    FAt = 0;
  }
  // A row given up on: its runs go.
  void DropRow() noexcept {
    FCount = FRowStart;
    FAt = 0;
  }
  int32_t Rows() const noexcept { return FRows; }

 private:
  TNyxFxFadeRun* FRuns;
  int32_t* FStarts;
  int32_t FMax;
  int32_t FCount = 0, FRowStart = 0, FRows = 0, FAt = 0;
};

// A row of W cells holding Value in the Count spans [Spans[k][0], Spans[k][1]) (any of them empty,
// past the row or overlapping others) and 0 elsewhere.
inline bool FxPutSpans(TNyxFxRunRows& Out, int32_t W, int64_t (*Spans)[2], int32_t Count,
                       uint8_t Value) noexcept {
  int32_t n = 0;
  for (int32_t k = 0; k < Count; ++k) {
    const int64_t a = std::max<int64_t>(Spans[k][0], 0), b = std::min<int64_t>(Spans[k][1], W);
    if (a >= b) continue;
    int32_t i = n++;
    for (; i > 0 && Spans[i - 1][0] > a; --i) {  // in order of their starts
      Spans[i][0] = Spans[i - 1][0];
      Spans[i][1] = Spans[i - 1][1];
    }
    Spans[i][0] = a;
    Spans[i][1] = b;
  }
  for (int32_t k = 0; k < n;) {
    const int64_t a = Spans[k][0];
    int64_t b = Spans[k][1];
    for (++k; k < n && Spans[k][0] <= b; ++k) b = std::max(b, Spans[k][1]);
    if (!(Out.Put(static_cast<int32_t>(a), 0) && Out.Put(static_cast<int32_t>(b), Value))) return false;
  }
  return Out.Put(W, 0);
}

// A row of W cells holding Value in [A0, A1) and in [B0, B1) (either may be empty, reach past
// the row or overlap the other) and 0 elsewhere.
inline bool FxPutTwoSpans(TNyxFxRunRows& Out, int32_t W, int64_t A0, int64_t A1, int64_t B0, int64_t B1,
                          uint8_t Value) noexcept {
  A0 = std::max<int64_t>(A0, 0);
  A1 = std::min<int64_t>(A1, W);
  B0 = std::max<int64_t>(B0, 0);
  B1 = std::min<int64_t>(B1, W);
  if (A0 >= A1) {
    A0 = B0;
    A1 = B1;
    B0 = B1 = 0;
  } else if (B0 < B1) {
    if (B0 < A0) {
      std::swap(A0, B0);
      std::swap(A1, B1);
    }
    if (B0 <= A1) {  // one span
      A1 = std::max(A1, B1);
      B0 = B1 = 0;
    }
  }
  if (A0 < A1 && !(Out.Put(static_cast<int32_t>(A0), 0) && Out.Put(static_cast<int32_t>(A1), Value)))
    return false;
  if (B0 < B1 && !(Out.Put(static_cast<int32_t>(B0), 0) && Out.Put(static_cast<int32_t>(B1), Value)))
    return false;
  return Out.Put(W, 0);
}

// A run form's answer from Row(y, Out) for y = Y0 .. Y1 - 1, which puts row y's runs up to the
// row's width: the rows up to the first that Row declines (false) or that does not fit.
template <class TRowFn>
int32_t FxPutRunRows(TNyxFxFadeRun* Runs, int32_t* Starts, int32_t Max, int32_t Y0, int32_t Y1,
                     TRowFn&& Row) noexcept {
  TNyxFxRunRows out(Runs, Starts, Max);
  for (int32_t y = Y0; y < Y1; ++y) {
    if (!Row(y, out)) {
      out.DropRow();
      break;
    }
    out.EndRow();
  }
  return out.Rows();
}

// The run form of an In effect that FxDeriveIn makes from its Out twin, from the twin's run form.
int32_t FxDeriveInRuns(TNyxFxFadeRun* Runs, int32_t* Starts, int32_t Max, int32_t W, int32_t H, int32_t Y0,
                       int32_t Y1, uint8_t Percent, TNyxFxProfile Profile, TNyxFxFadeRunsProc Out) noexcept;

template <TNyxFxFadeRunsProc Out, TNyxFxProfile Profile>
int32_t FxDerivedInRuns(TNyxFxFadeRun* Runs, int32_t* Starts, int32_t Max, int32_t W, int32_t H, int32_t Y0,
                        int32_t Y1, uint8_t Percent) noexcept {
  return FxDeriveInRuns(Runs, Starts, Max, W, H, Y0, Y1, Percent, Profile, Out);
}

// ---- Row runs -------------------------------------------------------------------------------
// The row fills of the smooth shapes: ends of runs that move by floor-linear steps from row to
// row, kept in 32-bit lanes and stepped four at a time, and the writer of a row's runs in a
// frame (the map row, or the map row read from its right end).

inline int64_t FloorDiv(int64_t a, int64_t b) noexcept {  // b > 0
  const int64_t q = a / b;
  return q - ((a % b) < 0 ? 1 : 0);
}

// One end of a line's cells in the rows y = y0, y0 + 1, ... of a frame:
// base + sign * floor((alpha * y + beta) / gamma), kept as the value and the remainder, and held
// within lo..hi where the row of a line's end is off that pattern.
struct TSpanEnd {
  int64_t v = 0, r = 0, dv = 0, dr = 0, g = 1, dc = 0, lo = INT64_MIN, hi = INT64_MAX;
  void Init(int64_t alpha, int64_t beta, int64_t gamma, int64_t y0, int64_t base, int64_t sign) noexcept {
    const int64_t num = alpha * y0 + beta;
    const int64_t q = FloorDiv(num, gamma), dq = FloorDiv(alpha, gamma);
    g = gamma;
    r = num - q * gamma;
    dr = alpha - dq * gamma;
    v = base + sign * q;
    dv = sign * dq;
    dc = sign;
  }
  int64_t Value() const noexcept { return std::clamp(v, lo, hi); }
  // The same end d cells further on.
  TSpanEnd& Offset(int64_t d) noexcept {
    v += d;
    lo = lo == INT64_MIN ? lo : lo + d;
    hi = hi == INT64_MAX ? hi : hi + d;
    return *this;
  }
  void Step() noexcept {
    r += dr;
    const bool carry = r >= g;
    r -= carry ? g : 0;
    v += dv + (carry ? dc : 0);
  }
};

struct TRowCover {  // the columns another family covers in a row; empty while lo > hi
  int32_t lo = 1, hi = 0;
};

// Writes v into the cells a..b of the frame row, or, where the other family of the element
// covers them (under), the smaller of v and theirs: of two writes the later element's wins, and
// its value is never larger.
inline void PutFrameRun(uint8_t* row, int32_t w, bool mirrorX, const TRowCover* under, int64_t a, int64_t b,
                        uint8_t v) noexcept {
  a = std::max<int64_t>(a, 0);
  b = std::min<int64_t>(b, w - 1);
  if (a > b) return;
  if (mirrorX) {
    const int64_t t = w - 1 - b;
    b = w - 1 - a;
    a = t;
  }
  if (under != nullptr && under->lo <= b && under->hi >= a) {
    const int64_t lo = std::max<int64_t>(a, under->lo), hi = std::min<int64_t>(b, under->hi);
    for (int64_t x = lo; x <= hi; ++x) row[x] = std::min(row[x], v);
    if (a < lo) FxFillCells(row + a, lo - a, v);
    if (hi < b) FxFillCells(row + hi + 1, b - hi, v);
    return;
  }
  FxFillCells(row + a, b - a + 1, v);
}

// The group ends of a family in the current row: TSpanEnd in 32-bit lanes (every quantity of
// the corner frames below 2^28 keeps them there), stepped four at a time; at is the clamped value.
// Steps lanes from..to-1 of the arrays below and up to seven more, eight at a time (AVX2); false
// where the processor lacks it.
bool FxStepSpanLanesAvx2(int32_t* v, int32_t* r, int32_t* at, const int32_t* dv, const int32_t* dr,
                         const int32_t* g, const int32_t* dc, const int32_t* lo, const int32_t* hi,
                         size_t from, size_t to) noexcept;

class TSpanEnds {
 public:
  explicit TSpanEnds(size_t n) : FLanes(n + 8) {
    for (std::vector<int32_t>* a : {&FV, &FR, &FDV, &FDR, &FG, &FDC, &FLo, &FHi, &FAt}) a->assign(FLanes, 0);
    FG.assign(FLanes, 1);
  }
  void Set(size_t i, const TSpanEnd& e) noexcept {
    auto narrow = [](int64_t x) {
      return static_cast<int32_t>(std::clamp<int64_t>(x, INT32_MIN, INT32_MAX));
    };
    FV[i] = narrow(e.v);
    FR[i] = narrow(e.r);
    FDV[i] = narrow(e.dv);
    FDR[i] = narrow(e.dr);
    FG[i] = narrow(e.g);
    FDC[i] = narrow(e.dc);
    FLo[i] = narrow(e.lo);
    FHi[i] = narrow(e.hi);
    FAt[i] = narrow(e.Value());
  }
  int32_t At(size_t i) const noexcept { return FAt[i]; }
  const int32_t* Data() const noexcept { return FAt.data(); }
  // Steps ends from..to-1 (and up to seven more, which are set before they are read); wide lets
  // it take AVX2 where there is, for the same lanes.
  void Step(size_t from, size_t to, bool wide = true) noexcept {
    size_t i = from;
    if (wide && FxStepSpanLanesAvx2(FV.data(), FR.data(), FAt.data(), FDV.data(), FDR.data(), FG.data(),
                                    FDC.data(), FLo.data(), FHi.data(), from, to))
      return;
#if defined(__SSE2__)
    // The lanes through local pointers: the vector stores may alias anything, members included.
    int32_t* const vs = FV.data();
    int32_t* const rs = FR.data();
    int32_t* const ats = FAt.data();
    const int32_t *const dvs = FDV.data(), *const drs = FDR.data(), *const gs = FG.data(),
                         *const dcs = FDC.data(), *const los = FLo.data(), *const his = FHi.data();
    auto load = [](const int32_t* a, size_t k) {
      return _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + k));
    };
    for (; i < to; i += 4) {
      const __m128i g = load(gs, i);
      __m128i r = _mm_add_epi32(load(rs, i), load(drs, i));
      const __m128i noCarry = _mm_cmpgt_epi32(g, r);
      r = _mm_sub_epi32(r, _mm_andnot_si128(noCarry, g));
      __m128i v =
          _mm_add_epi32(_mm_add_epi32(load(vs, i), load(dvs, i)), _mm_andnot_si128(noCarry, load(dcs, i)));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(rs + i), r);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(vs + i), v);
      const __m128i lo = load(los, i), hi = load(his, i);
      const __m128i below = _mm_cmpgt_epi32(lo, v);
      v = _mm_or_si128(_mm_and_si128(below, lo), _mm_andnot_si128(below, v));
      const __m128i above = _mm_cmpgt_epi32(v, hi);
      v = _mm_or_si128(_mm_and_si128(above, hi), _mm_andnot_si128(above, v));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(ats + i), v);
    }
#else
    for (; i < to; ++i) {
      FR[i] += FDR[i];
      const bool carry = FR[i] >= FG[i];
      FR[i] -= carry ? FG[i] : 0;
      FV[i] += FDV[i] + (carry ? FDC[i] : 0);
      FAt[i] = std::clamp(FV[i], FLo[i], FHi[i]);
    }
#endif
  }

 private:
  size_t FLanes;
  std::vector<int32_t> FV, FR, FDV, FDR, FG, FDC, FLo, FHi, FAt;
};

// A run written as it stands (PutFrameRun), out of line so that the row loops below keep their
// registers.
void PutExactRun(uint8_t* row, int32_t w, bool mirrorX, const TRowCover* under, int64_t a, int64_t b,
                 uint8_t v) noexcept;

// Where the runs of a row stand: run k starts at frame cell a; the words may reach up to limit.
struct TRowRuns {
  size_t k;
  int64_t a, limit;
};
enum class TRowStop : uint8_t { Done, NeedsEdge, ReachesBack };

// The start of a row from run k at frame cell start, the row's last cell rowHi and the other
// family's cells ulo..uhi in frame columns (none: INT64_MAX): the words may first reach up to
// just before those cells where the row meets them, else up to the row's last cell.
inline TRowRuns RowRunsFrom(size_t k, int64_t start, int64_t rowHi, int64_t ulo = INT64_MAX,
                            int64_t uhi = INT64_MAX) noexcept {
  return {k, start, ulo <= rowHi && uhi >= std::max<int64_t>(start, 0) ? ulo - 1 : rowHi};
}

// Runs from this length on have the rest past their words filled by memset, whose wider stores
// beat a loop of 16-byte ones there.
constexpr int64_t kLongRun = 160;

// Writes the runs of a row as long as they never reach back (each ends at or past the previous
// one's end, as the lines do), so that each starts right after the previous one: a run is
// written as two 16-byte words from its first cell in the frame (its left end, or its right one
// when mirrored), the rest of a longer one by 16-byte words inside it (memset for long runs),
// and what spills past its end is overwritten by the runs after it, which own those cells. The
// words may thus fill up to the row's last cell (rowHi) and, where the other family has cells in
// the row (under, up to frame cell uhi), up to them and again from past them; runs that start
// left of column 0, or whose words would reach past those limits, are written as they stand, by
// the smaller value over the other family's cells. Run k < lastK ends at ends[k], the last one
// at end; the ends are there up to kPlaced - 1 (NeedsEdge: place more and call again).
// ReachesBack: the cells the words spilled over all belong to the row's runs, which the caller
// writes again.
template <bool MirrorX>
TRowStop PutRowRuns(uint8_t* row, int64_t w, const TRowCover* under, const uint8_t* values,
                    const std::array<uint8_t, 16>* words, const int32_t* ends, size_t kPlaced, size_t lastK,
                    int64_t end, int64_t rowHi, int64_t uhi, TRowRuns& s) noexcept {
  size_t k = s.k;
  int64_t a = s.a, limit = s.limit;
  // Run k from a to b; false when it reaches back.
  auto put = [&](int64_t b) {
    if (b < a - 1) return false;
    if (a >= 0 && std::max(b, a + 31) <= limit) {
      std::array<uint8_t, 16> word;  // a register, not the array the stores might alias
      std::memcpy(word.data(), words[k].data(), 16);
      if constexpr (MirrorX) {
        uint8_t* q = row + (w - 32 - a);  // map cells w - 1 - a - 31 .. w - 1 - a
        std::memcpy(q, word.data(), 16);
        std::memcpy(q + 16, word.data(), 16);
        if (b - a >= kLongRun)
          std::memset(row + (w - 1 - b), values[k], static_cast<size_t>(b - a - 31));
        else if (b - a >= 32)
          for (uint8_t* x = row + (w - 1 - b); x < q; x += 16) std::memcpy(x, word.data(), 16);
      } else {
        uint8_t* q = row + a;
        std::memcpy(q, word.data(), 16);
        std::memcpy(q + 16, word.data(), 16);
        if (b - a >= kLongRun)
          std::memset(q + 32, values[k], static_cast<size_t>(b - a - 31));
        else if (b - a >= 32)
          for (int64_t x = b - 15; x > a + 16; x -= 16) std::memcpy(row + x, word.data(), 16);
      }
    } else {
      PutExactRun(row, static_cast<int32_t>(w), MirrorX, under, a, b, values[k]);
      if (b >= uhi) limit = rowHi;  // past the other family's cells
    }
    a = b + 1;
    return true;
  };
  const size_t kStop = std::min(kPlaced, lastK);
#if defined(__SSE2__)
  const __m128i one = _mm_set1_epi32(1), span = _mm_set1_epi32(31), zero = _mm_setzero_si128();
  const __m128i mirrorBase = _mm_set1_epi32(static_cast<int32_t>(w - 32));
#endif
  while (k < kStop) {
#if defined(__SSE2__)
    // Four short runs at a time where they follow one another inside the limits: run i from
    // a_i = b_{i-1} + 1 to b_i with 0 <= a_i, a_i + 31 <= limit and b_i - a_i < 32, two words
    // each. Every quantity lies within the row, below 2^31. Anything else goes one by one.
    if (k + 4 <= kStop && a >= 0 && limit < INT32_MAX) {
      const __m128i lastStart = _mm_set1_epi32(static_cast<int32_t>(limit - 31));
      do {
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(ends + k));
        const __m128i next = _mm_add_epi32(b, one);
        const __m128i from =
            _mm_or_si128(_mm_slli_si128(next, 4), _mm_cvtsi32_si128(static_cast<int32_t>(a)));
        const __m128i bad = _mm_or_si128(
            _mm_or_si128(_mm_cmpgt_epi32(zero, from), _mm_cmpgt_epi32(from, lastStart)),
            _mm_or_si128(_mm_cmpgt_epi32(_mm_sub_epi32(b, from), span), _mm_cmpgt_epi32(from, next)));
        if (_mm_movemask_epi8(bad) != 0) break;
        const __m128i at = MirrorX ? _mm_sub_epi32(mirrorBase, from) : from;  // the words' first cells
        const int32_t cells[4] = {_mm_cvtsi128_si32(at), _mm_cvtsi128_si32(_mm_shuffle_epi32(at, 1)),
                                  _mm_cvtsi128_si32(_mm_shuffle_epi32(at, 2)),
                                  _mm_cvtsi128_si32(_mm_shuffle_epi32(at, 3))};
        for (int i = 0; i < 4; ++i) {
          const __m128i word = _mm_loadu_si128(reinterpret_cast<const __m128i*>(words[k + i].data()));
          _mm_storeu_si128(reinterpret_cast<__m128i*>(row + cells[i]), word);
          _mm_storeu_si128(reinterpret_cast<__m128i*>(row + cells[i] + 16), word);
        }
        a = int64_t{_mm_cvtsi128_si32(_mm_shuffle_epi32(next, 3))};
        k += 4;
        if (a >= w) {
          s = {k - 1, a, limit};  // the last run written
          return TRowStop::Done;
        }
      } while (k + 4 <= kStop);
      if (k >= kStop) break;
    }
#endif
    // The four runs the block stopped at (or the rest) one by one, then the block again.
    for (const size_t kTo = std::min(k + 4, kStop); k < kTo; ++k) {
      if (!put(ends[k])) return TRowStop::ReachesBack;
      if (a >= w) {
        s = {k, a, limit};  // the last run written
        return TRowStop::Done;
      }
    }
  }
  if (k != lastK) {
    s = {k, a, limit};
    return TRowStop::NeedsEdge;
  }
  if (!put(end)) return TRowStop::ReachesBack;
  s = {k, a, limit};
  return TRowStop::Done;
}

}  // namespace nyx
