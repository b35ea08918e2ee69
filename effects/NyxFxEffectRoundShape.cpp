// The circle routine and the geometric effects built on circles and lines: centred and corner
// circles and diamonds with the grid's proportions.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "base/NyxArith.h"
#include "effects/NyxFxEffectKit.h"
#include "effects/NyxFxEffectRound.h"

namespace nyx {

namespace {

// Eight symmetric points of the midpoint walk, each written twice: at column offset k and at
// k + 1, so rings of consecutive radii interlock without gaps.
inline void PlotCirclePair(uint8_t* Map, int32_t W, int32_t H, int64_t CX, int64_t CY, int64_t a, int64_t b,
                           uint8_t Value) noexcept {
  auto put = [&](int64_t x, int64_t y) {
    if (x >= 0 && x < W && y >= 0 && y < H) Map[y * W + x] = Value;
  };
  for (int64_t k = a; k <= a + 1; ++k) {
    put(CX + k, CY + b);
    put(CX + k, CY - b);
    put(CX - k, CY - b);
    put(CX - k, CY + b);
  }
  for (int64_t k = b; k <= b + 1; ++k) {
    put(CX + k, CY + a);
    put(CX + k, CY - a);
    put(CX - k, CY - a);
    put(CX - k, CY + a);
  }
}

// Effects that run their normal steps at p = 0 still ignore an empty grid and read a percent
// above 100 as 100, like every other mask effect.
template <void (*Body)(uint8_t*, int32_t, int32_t, uint8_t)>
void FxEffectAtZeroToo(uint8_t* Map, int32_t W, int32_t H, uint8_t Percent) noexcept {
  if (Map == nullptr || W < 1 || H < 1) return;
  Body(Map, W, H, Percent > 100 ? uint8_t{100} : Percent);
}

// Successive rings without walking them. The midpoint walk of radius r >= 1 visits exactly the
// points (x, y) with 0 <= x <= y and x^2 + y^2 - y < r^2 <= x^2 + y^2 + y: its d is
// 2(x+1)^2 + y^2 + (y-1)^2 - 2r^2, so y stays the one value with (y-1)y < r^2 - x^2 <= y(y+1).
// Radius 0 visits (0, 0) alone. A cell at offsets (u, v) >= 0 from the centre is written by ring
// r when the walk visits (min(u, v), max(u, v)), or (min(u-1, v), max(u-1, v)) through the
// doubled column. The two radius ranges touch, so the rings over the cell are exactly those with
//   Lo(u) < r^2 <= Up(u),  Up(u) = u^2 + v^2 + max(u, v),  Lo(u) = Up(u - 1) - 2 max(u - 1, v)
// (Lo(0) = v^2 - v), and that range always holds a square: (sqrt(Lo) + 1)^2 <= Up reduces to
// v(2u - 1) >= 0 before the diagonal and to 8u^2 - 4u - 3 >= 0 past it. Rings come with growing
// radii, so a cell ends with the largest radius r* <= last over it: floor(sqrt(Up)) while
// Up < (last + 1)^2, then last itself while Lo < last^2, and none beyond; none either while
// Up < first^2. Along a row Up and Lo grow with u, so each row is three runs found by bisection:
// bare, radius floor(sqrt(Up)), radius last, bare. A Slide or Fade ring writes one value, so its
// rows are plain fills; a Smooth ring needs the root of each cell of the middle run.
//
// The roots are floor(sqrt(n)) of integers n below 2^50, where the correctly rounded double
// square root never crosses an integer. Larger grids fall back to walking the rings.
constexpr double kExactRootLimit = 1125899906842624.0;  // 2^50
constexpr int32_t kRingChunk = 512;

// floor(sqrt(u^2 + v^2 + max(u, v))) for u = first..first+len-1 (up to three more may be
// written), through SSE2, which also spares the errno checks of the library call. Below 2^23
// the single-precision root is exact too (checked for every such integer), four at a time.
constexpr int64_t kFloatRootLimit = int64_t{1} << 23;

void RingRoots(int64_t first, int32_t len, int64_t v, int32_t* root) noexcept {
  const double vv = static_cast<double>(v) * static_cast<double>(v), vd = static_cast<double>(v);
#if defined(__SSE2__)
  const int64_t uEnd = first + len + 3;
  if (uEnd * uEnd + v * v + std::max(uEnd, v) < kFloatRootLimit) {
    const __m128 vvs = _mm_set1_ps(static_cast<float>(vv)), vds = _mm_set1_ps(static_cast<float>(vd));
    const __m128 four = _mm_set1_ps(4.0f);
    const auto f = static_cast<float>(first);
    __m128 u = _mm_set_ps(f + 3, f + 2, f + 1, f);
    for (int32_t i = 0; i < len; i += 4) {
      const __m128 up = _mm_add_ps(_mm_add_ps(_mm_mul_ps(u, u), vvs), _mm_max_ps(u, vds));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(root + i), _mm_cvttps_epi32(_mm_sqrt_ps(up)));
      u = _mm_add_ps(u, four);
    }
    return;
  }
  const __m128d vvs = _mm_set1_pd(vv), vds = _mm_set1_pd(vd), two = _mm_set1_pd(2.0);
  __m128d u = _mm_set_pd(static_cast<double>(first + 1), static_cast<double>(first));
  for (int32_t i = 0; i < len; i += 2) {
    const __m128d up = _mm_add_pd(_mm_add_pd(_mm_mul_pd(u, u), vvs), _mm_max_pd(u, vds));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(root + i), _mm_cvttpd_epi32(_mm_sqrt_pd(up)));
    u = _mm_add_pd(u, two);
  }
#else
  for (int32_t i = 0; i < len; ++i) {
    const double u = static_cast<double>(first + i);
    root[i] = static_cast<int32_t>(std::sqrt(u * u + vv + (u > vd ? u : vd)));
  }
#endif
}

// floor(sqrt(x)) for 0 <= x < 2^50, where the correctly rounded double root never crosses an
// integer.
inline int64_t ExactFloorRoot(int64_t x) noexcept {
#if defined(__SSE2__)
  return static_cast<int64_t>(
      _mm_cvtsd_f64(_mm_sqrt_sd(_mm_setzero_pd(), _mm_set_sd(static_cast<double>(x)))));
#else
  return static_cast<int64_t>(std::sqrt(static_cast<double>(x)));
#endif
}

// Writes value into cells u = from..to-1 of both halves of a row (x = CX + u and x = CX - u).
inline void FillRowRun(uint8_t* row, int32_t W, int64_t CX, int64_t from, int64_t to,
                       uint8_t value) noexcept {
  const int64_t rightFrom = CX + from, rightTo = std::min<int64_t>(CX + to, W);
  if (rightFrom < rightTo) FxFillCells(row + rightFrom, rightTo - rightFrom, value);
  const int64_t leftFrom = std::max<int64_t>(CX - to + 1, 0), leftTo = CX - from + 1;
  if (leftFrom < leftTo) FxFillCells(row + leftFrom, leftTo - leftFrom, value);
}

// Radii 0..n split where the ramp's value changes. The values never grow again, so a run of
// equal values is found by bisection and there are at most 256 of them.
class TRadiusRuns {
 public:
  TRadiusRuns(int32_t n, uint8_t p) noexcept {
    const TNyxFxSmoothRamp ramp(n, p);
    for (int32_t r = 0; r <= n;) {
      const uint8_t v = ramp.Element(r);
      const int32_t a = ramp.LastOfValue(r, n);
      FStart[FCount] = r;
      FStartSq[FCount] = int64_t{r} * r;
      FStartSqF[FCount] = static_cast<float>(FStartSq[FCount]);
      FValue[FCount] = v;
      FWord[FCount].fill(v);
      ++FCount;
      r = a + 1;
    }
    for (int32_t g = FCount; g < kMost + 4; ++g)
      FStartSqF[g] = static_cast<float>(kFloatLimit);  // beyond every row
    FFloatEnds = (int64_t{n} + 1) * (int64_t{n} + 1) < kFloatLimit;
  }
  int32_t Count() const noexcept { return FCount; }
  // The run holding radius r >= 0.
  int32_t RunOf(int64_t r) const noexcept {
    return static_cast<int32_t>(std::upper_bound(FStart.begin(), FStart.begin() + FCount, r) -
                                FStart.begin()) -
           1;
  }
  uint8_t Value(int32_t g) const noexcept { return FValue[g]; }
  // Sixteen cells of run g's value.
  const uint8_t* Word(int32_t g) const noexcept { return FWord[g].data(); }
  uint8_t operator()(int32_t r) const noexcept { return FValue[RunOf(r)]; }

  // Ends in row v of the runs after g: end[i] is the first u with Up(u) >= r^2 for the first
  // radius r of run g + 1 + i, given up to the first one at or past `to` (at most three more
  // are written). Answers how many ends are given. Up is the larger of u^2 + u + v^2 and
  // u^2 + v + v^2, each growing with u; Up(v) = 2v^2 + v tells which one decides: up to it the
  // cell lies before the diagonal, where Up(u) = u^2 + v^2 + v, beyond it after, where
  // Up(u) = u^2 + u + v^2. Either way one integer root, exact in doubles below 2^50, where the
  // caller keeps every r^2. While every quantity stays an integer below 2^24 - 2^13 the work is
  // exact in floats too, four at a time: the single-precision root of every integer there
  // truncates to its integer root (checked for each one).
  int32_t Ends(int32_t g, int64_t v, int64_t to, int32_t* end) const noexcept {
    const int64_t diagonal = 2 * v * v + v;
    int32_t count = 0;
#if defined(__SSE2__)
    if (FFloatEnds) {
      const __m128 vv = _mm_set1_ps(static_cast<float>(v * v)), vs = _mm_set1_ps(static_cast<float>(v));
      const __m128 diag = _mm_set1_ps(static_cast<float>(std::min<int64_t>(diagonal, kFloatLimit)));
      const __m128 zero = _mm_setzero_ps(), one = _mm_set1_ps(1.0f);
      for (int32_t h = g + 1; h < FCount; h += 4) {
        const __m128 k = _mm_loadu_ps(FStartSqF.data() + h);
        const __m128 before = _mm_cmple_ps(k, diag);
        const __m128 restBefore = _mm_max_ps(_mm_sub_ps(_mm_sub_ps(k, vv), vs), zero);
        const __m128 restAfter = _mm_max_ps(_mm_sub_ps(k, vv), zero);
        const __m128 rest = _mm_or_ps(_mm_and_ps(before, restBefore), _mm_andnot_ps(before, restAfter));
        const __m128 c = _mm_cvtepi32_ps(_mm_cvttps_epi32(_mm_sqrt_ps(rest)));
        const __m128 reach = _mm_add_ps(_mm_mul_ps(c, c), _mm_andnot_ps(before, c));
        const __m128 e = _mm_add_ps(c, _mm_and_ps(_mm_cmplt_ps(reach, rest), one));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(end + count), _mm_cvttps_epi32(e));
        const int32_t given = std::min(4, FCount - h);
        count += given;
        if (end[count - 1] >= to) break;
      }
      return count;
    }
#endif
    for (int32_t h = g + 1; h < FCount; ++h) {
      const int64_t k = FStartSq[h];
      int64_t e;
      if (k <= diagonal) {
        const int64_t rest = std::max<int64_t>(k - v * v - v, 0), c = ExactFloorRoot(rest);
        e = c + (c * c < rest ? 1 : 0);
      } else {
        const int64_t rest = k - v * v, c = ExactFloorRoot(rest);
        e = c + (c * c + c < rest ? 1 : 0);
      }
      end[count++] = static_cast<int32_t>(std::min<int64_t>(e, to));
      if (e >= to) break;
    }
    return count;
  }

 private:
  static constexpr int32_t kMost = 256;
  static constexpr int64_t kFloatLimit = (int64_t{1} << 24) - (int64_t{1} << 13);  // c^2 + c exact too
  int32_t FCount = 0;
  bool FFloatEnds = false;
  std::array<int64_t, kMost> FStart{}, FStartSq{};
  std::array<float, kMost + 4> FStartSqF{};
  std::array<uint8_t, kMost> FValue{};
  std::array<std::array<uint8_t, 16>, kMost> FWord{};
};

// Cells from..to-1 of a scratch row with room past its end: whole 16-byte words, the spill to
// be overwritten by the next run.
inline void SpillRun(uint8_t* scratch, int64_t from, int64_t to, uint8_t value) noexcept {
#if defined(__SSE2__)
  if (to - from > 96) {
    std::memset(scratch + from, value, static_cast<size_t>(to - from));
    return;
  }
  const __m128i word = _mm_set1_epi8(static_cast<char>(value));
  for (int64_t i = from; i < to; i += 16) _mm_storeu_si128(reinterpret_cast<__m128i*>(scratch + i), word);
#else
  std::memset(scratch + from, value, static_cast<size_t>(to - from));
#endif
}

// Draws the rings first..last (growing) with valueOf(r); kConstant says every ring has the
// value of the first one. Given runs (rings from 0, valueOf reading them), a row's cells of one
// value are written at once: the root grows along the row, so the cells of the run of radii
// from r on start at the first u with Up(u) >= r^2.
template <bool kConstant, typename ValueOf>
void RingsByRows(uint8_t* Map, int32_t W, int32_t H, int32_t CX, int32_t CY, int32_t first, int32_t last,
                 ValueOf valueOf, const TRadiusRuns* runs = nullptr) noexcept {
  if (first < 0) first = 0;
  if (last < first) return;
  const int64_t uMax = std::max(CX, W - 1 - CX);
  const int64_t vMax = std::min<int64_t>(std::max(CY, H - 1 - CY), int64_t{last} + 1);
  const double uBound = static_cast<double>(uMax) + 2, vBound = static_cast<double>(vMax) + 1;
  // Radius 0 alone writes (1, 0) through its doubled column, outside the runs' reckoning.
  if (last == 0 || 2 * (uBound * uBound + vBound * vBound) >= kExactRootLimit) {
    for (int32_t r = first; r <= last; ++r) DrawMapCircle(Map, W, H, CX, CY, r, valueOf(r));
    return;
  }
  const int64_t firstSq = int64_t{first} * first, lastSq = int64_t{last} * last;
  const int64_t beyondSq = (int64_t{last} + 1) * (int64_t{last} + 1);
  alignas(16) std::array<int32_t, kRingChunk + 4> root;
  std::array<uint8_t, kRingChunk> value;
  std::array<int32_t, 256 + 4> bound;
  std::vector<uint8_t> scratch(runs != nullptr ? static_cast<size_t>(uMax) + 2 + 32 : 0);
  int64_t lastReached = uMax + 1, lastPast = uMax + 1, lastBare = uMax + 1;  // the last row's answers
  for (int64_t v = 0; v <= vMax; ++v) {
    uint8_t* rowUp = CY - v >= 0 ? Map + (CY - v) * W : nullptr;
    uint8_t* rowDown = v > 0 && CY + v < H ? Map + (CY + v) * W : nullptr;
    auto up = [v](int64_t u) { return u * u + v * v + std::max(u, v); };
    auto lo = [&](int64_t u) { return u == 0 ? v * v - v : up(u - 1) - 2 * std::max(u - 1, v); };
    // The first u in 0..uMax+1 where a quantity growing with u holds (uMax + 1: none). Up and Lo
    // grow with v too, so that u is at most the last row's: searched down from there by doubling
    // steps, then by bisection.
    auto firstWhere = [&](int64_t& last, auto&& holds) {
      int64_t a = 0, b = last;
      for (int64_t step = 1; b - step >= 0; step *= 2) {
        if (!holds(b - step)) {
          a = b - step + 1;
          break;
        }
        b -= step;
      }
      while (a < b) {
        const int64_t mid = (a + b) / 2;
        if (holds(mid))
          b = mid;
        else
          a = mid + 1;
      }
      last = a;
      return a;
    };
    const int64_t reached = firstWhere(lastReached, [&](int64_t u) { return up(u) >= firstSq; });
    const int64_t pastLast = firstWhere(lastPast, [&](int64_t u) { return up(u) >= beyondSq; });
    const int64_t bare = std::max(pastLast, firstWhere(lastBare, [&](int64_t u) { return lo(u) >= lastSq; }));
    if (reached >= bare) continue;
    const int64_t rootTo = std::max(reached, std::min(pastLast, bare));  // [reached, rootTo): root
    if (kConstant || runs == nullptr) {
      for (uint8_t* row : {rowUp, rowDown}) {
        if (row == nullptr) continue;
        if (kConstant) {
          FillRowRun(row, W, CX, reached, bare, valueOf(first));
        } else {
          FillRowRun(row, W, CX, rootTo, bare, valueOf(last));
        }
      }
    }
    if (kConstant) continue;
    if (runs != nullptr) {
      // The half row u = reached..bare-1 once in scratch, then copied to each half of each row.
      const int32_t g0 = runs->RunOf(ExactFloorRoot(up(reached)));
      const int32_t ends = runs->Ends(g0, v, rootTo, bound.data());
      // Each run as two words from its first cell, the rest of a longer one after them; the
      // spill lies in the cells of the runs after it (or past the row, in the scratch's room).
      int64_t u = reached;
      uint8_t* const cells = scratch.data();
      for (int32_t i = 0; i <= ends && u < rootTo; ++i) {
        const int64_t next = i < ends ? std::min<int64_t>(bound[i], rootTo) : rootTo;
        if (u < next) {
          const uint8_t* word = runs->Word(g0 + i);
          std::memcpy(cells + u, word, 16);
          std::memcpy(cells + u + 16, word, 16);
          if (next - u > 32) SpillRun(cells, u + 32, next, runs->Value(g0 + i));
        }
        u = next;
      }
      if (rootTo < bare) SpillRun(scratch.data(), rootTo, bare, valueOf(last));
      const int64_t rightTo = std::min<int64_t>(bare, W - CX),
                    leftTo = std::min<int64_t>(bare, int64_t{CX} + 1);
      for (uint8_t* row : {rowUp, rowDown}) {
        if (row == nullptr) continue;
        if (reached < rightTo)
          std::memcpy(row + CX + reached, scratch.data() + reached, static_cast<size_t>(rightTo - reached));
        if (reached < leftTo)
          FxCopyReversed(row + CX - (leftTo - 1), scratch.data() + leftTo - 1, leftTo - reached);
      }
      continue;
    }
    for (int64_t chunk = reached; chunk < rootTo; chunk += kRingChunk) {
      const int32_t len = static_cast<int32_t>(std::min<int64_t>(kRingChunk, rootTo - chunk));
      RingRoots(chunk, len, v, root.data());
      for (int32_t i = 0; i < len; ++i) value[i] = valueOf(root[i]);
      const int64_t rightStart = CX + chunk, leftStart = CX - chunk;
      const int32_t rightCount = static_cast<int32_t>(std::clamp<int64_t>(W - rightStart, 0, len));
      const int32_t leftCount = static_cast<int32_t>(std::clamp<int64_t>(leftStart + 1, 0, len));
      for (uint8_t* row : {rowUp, rowDown}) {
        if (row == nullptr) continue;
        if (rightCount > 0) std::memcpy(row + rightStart, value.data(), static_cast<size_t>(rightCount));
        for (int32_t i = 0; i < leftCount; ++i) row[leftStart - i] = value[i];
      }
    }
  }
}

// Rings 0..n around (CX, CY) with the Smooth ramp over the radii.
void DrawRampRings(uint8_t* Map, int32_t W, int32_t H, int32_t CX, int32_t CY, int32_t n,
                   uint8_t p) noexcept {
  const TRadiusRuns runs(n, p);
  const bool exact = static_cast<double>(n) * static_cast<double>(n) < kExactRootLimit;
  RingsByRows<false>(
      Map, W, H, CX, CY, 0, n, [&runs](int32_t r) { return runs(r); }, exact ? &runs : nullptr);
}

int32_t RoundExt(Extended x) noexcept {
  return static_cast<int32_t>(RoundHalfEven(x));
}

// ---- Circles --------------------------------------------------------------------------------

// The centred Slide and Fade circles stop at radius D div 2, which on tall narrow grids falls
// short of the top corners (12 x 48: (0, 0) lies 24.7 cells out, the last ring is 24). Their
// last frame shows the new image whole instead; every other frame is drawn as designed.
bool FillLastFrame(uint8_t* Map, int32_t W, int32_t H, uint8_t p) noexcept {
  if (p < 100) return false;
  std::memset(Map, 255, static_cast<size_t>(W) * static_cast<size_t>(H));
  return true;
}

template <TNyxFxProfile Profile>
void CircleOutBody(uint8_t* Map, int32_t W, int32_t H, uint8_t p) noexcept {
  if (FillLastFrame(Map, W, H, p)) return;
  const TNyxFxQuantities q = FxQuantities(W, H, p);
  const int32_t n = MulDiv(q.D, p, 100) / 2;
  const uint8_t v = FxFlatValue(Profile, p);
  RingsByRows<true>(Map, W, H, q.cx, q.cy, 0, n, [v](int32_t) { return v; });
}

void CircleSmoothOutBody(uint8_t* Map, int32_t W, int32_t H, uint8_t p) noexcept {
  const TNyxFxQuantities q = FxQuantities(W, H, p);
  const int32_t n = MulDiv(RoundExt(0.9L * q.R), p, 100);
  DrawRampRings(Map, W, H, q.cx, q.cy, n, p);
}

// A ring closing in: radii from e - n up to e, the outermost (the corners) first in time.
template <TNyxFxProfile Profile>
void CircleInBody(uint8_t* Map, int32_t W, int32_t H, uint8_t p) noexcept {
  if (FillLastFrame(Map, W, H, p)) return;
  const TNyxFxQuantities q = FxQuantities(W, H, p);
  const int32_t n = MulDiv(q.D, p, 100) / 2;
  const int32_t e = q.D / 2;
  const uint8_t v = FxFlatValue(Profile, p);
  RingsByRows<true>(Map, W, H, q.cx, q.cy, e - n, e, [v](int32_t) { return v; });
}

template <TNyxFxProfile Profile>
void CircleCornerBody(uint8_t* Map, int32_t W, int32_t H, uint8_t p) noexcept {
  const TNyxFxQuantities q = FxQuantities(W, H, p);
  const int32_t n = MulDiv(q.D, p, 100);
  const uint8_t v = FxFlatValue(Profile, p);
  RingsByRows<true>(Map, W, H, 0, H - 1, 0, n, [v](int32_t) { return v; });
}

void CircleSmoothCornerBody(uint8_t* Map, int32_t W, int32_t H, uint8_t p) noexcept {
  const TNyxFxQuantities q = FxQuantities(W, H, p);
  const int32_t n = MulDiv(RoundExt(1.5L * q.R), p, 100);
  DrawRampRings(Map, W, H, 0, H - 1, n, p);
}

// ---- Diamonds -------------------------------------------------------------------------------

// With one value for every outline, the map is their union. The outlines are nested, each one
// about a cell beyond the last along both axes, so they leave no cell of a row unwritten
// between the outermost one's ends in that row and none beyond them (held on every grid up to
// 40 x 40 and on larger ones, at every percent, against the outlines drawn one by one). Each
// row is thus one range, found from the outermost outline taken without clipping.
template <TNyxFxProfile Profile>
void DiamondOutBody(uint8_t* Map, int32_t W, int32_t H, uint8_t p) noexcept {
  const TNyxFxQuantities q = FxQuantities(W, H, p);
  const int32_t n = MulDiv(p, q.M, 100);
  const uint8_t v = FxFlatValue(Profile, p);
  const int32_t e = FxRoundTimes(n, q.ax), f = FxRoundTimes(n, q.ay);
  const int32_t sides[4][4] = {{q.cx, q.cy + f, q.cx - e, q.cy},
                               {q.cx - e, q.cy, q.cx, q.cy - f},
                               {q.cx, q.cy - f, q.cx + e, q.cy},
                               {q.cx + e, q.cy, q.cx, q.cy + f}};
  for (int32_t y = std::max(0, q.cy - f); y <= std::min(H - 1, q.cy + f); ++y) {
    int64_t lo = INT64_MAX, hi = INT64_MIN;
    for (const auto& s : sides) {
      int64_t sLo, sHi;
      if (!MapLineRowSpan(s[0], s[1], s[2], s[3], y, sLo, sHi)) continue;
      lo = std::min(lo, sLo);
      hi = std::max(hi, sHi);
    }
    lo = std::max<int64_t>(lo, 0);
    hi = std::min<int64_t>(hi, W - 1);
    if (lo <= hi) std::memset(Map + static_cast<int64_t>(y) * W + lo, v, static_cast<size_t>(hi - lo + 1));
  }
}

// floor(num / den) for num >= 0, den >= 1. Below 2^50 the product with the double reciprocal is
// off by less than one, so one step mends it; the rows ask for thousands of these per frame.
struct TFloorDivisor {
  int64_t den = 1;
  double inv = 1.0;

  explicit TFloorDivisor(int64_t d = 1) noexcept : den(d < 1 ? 1 : d), inv(1.0 / static_cast<double>(den)) {}
  int64_t operator()(int64_t num) const noexcept {
    if (num >= kExactQuotientLimit) return num / den;
    int64_t quot = static_cast<int64_t>(static_cast<double>(num) * inv);
    const int64_t rest = num - quot * den;
    if (rest < 0)
      --quot;
    else if (rest >= den)
      ++quot;
    return quot;
  }
  static constexpr int64_t kExactQuotientLimit = int64_t{1} << 50;
};

// Cells of one outline in a row t above the centre (0 <= t <= f), as column offsets from cx,
// read off the closed form of the line walk; div divides by f. The upper-left side runs from
// (cx - e, cy) to (cx, cy - f), the upper-right one from (cx, cy - f) to (cx + e, cy); a side
// with e >= f steps along x. Inner is the end nearer the centre column, outer the farther one.
inline int64_t UpperLeftInner(int64_t e, int64_t f, int64_t t, const TFloorDivisor& div) noexcept {
  if (e == 0 || t == f) return 0;
  if (e >= f) return div((t + 1) * e) - 1 - e;
  return div((t + 1) * e - 1) - e;
}

inline int64_t UpperLeftOuter(int64_t e, int64_t f, int64_t t) noexcept {
  if (f == 0) return -e;
  if (e == 0) return 0;
  if (e >= f) return t * e / f - e;
  return ((t + 1) * e - 1) / f - e;
}

inline int64_t UpperRightInner(int64_t e, int64_t f, int64_t t, const TFloorDivisor& div) noexcept {
  const int64_t s = f - t;  // rows below the top point
  if (e == 0 || s == 0) return 0;
  if (e >= f) return div(s * e);
  return div((s + 1) * e - 1);
}

inline int64_t UpperRightOuter(int64_t e, int64_t f, int64_t t) noexcept {
  const int64_t s = f - t;
  if (f == 0) return e;
  if (e == 0) return 0;
  if (e >= f) return s == f ? e : (s + 1) * e / f - 1;
  return ((s + 1) * e - 1) / f;
}

// A cell ends with the value of the last outline over it, and the ramp does not grow, so the map
// is the union of the outlines of each run of equal values, filled run after run. Row by row:
// the outlines are point-symmetric about the centre (the lower-left side is the upper-right one
// turned half round, and so on), so each row below the centre is the row as far above it read
// backwards, and the centre row is its own mirror. Above the centre the cells left of cx come
// from the upper-left sides alone and those right of it from the upper-right ones; cx itself from
// either. In row t the outlines reaching it are those with f >= t; f grows by at most one per
// outline, so the innermost of them has its top point there and its cells reach cx. Along a row
// the sides move outwards as d grows, each one meeting or overlapping the next one's cells (held
// on every grid up to 40 x 40 and on larger ones, at every percent, against the outlines drawn
// one by one). A cell left of cx thus carries the last outline whose inner end lies at or right
// of it, and the runs of equal values are bounded by the inner ends of their first outlines: one
// quotient per run and row, only for the runs that reach into the grid. Every row is one range
// from the last outline's outer end on the left to the one on the right.
struct TDiamondRun {
  int64_t e0 = 0, f0 = 0;  // extents of the run's first outline
  TFloorDivisor byF0;
  int64_t f1 = 0;  // vertical extent of its last one
  uint8_t value = 0;
};

// The upper row t of the plain reading below: both sides from one quotient per run, and the
// centre cell. Returns the value of column W (for the mirrored row's column 0) where the row
// reaches it.
uint8_t DiamondUpperRowByQuotients(uint8_t* upper, const TDiamondRun* runs, int32_t count, int32_t first,
                                   int64_t t, int64_t leftEnd, int64_t rightEnd, int64_t leftmost,
                                   int64_t rightmost, int64_t lastInRow) noexcept {
  int32_t centre = first;  // the last run over column cx
  int64_t inner = 0;
  for (int32_t g = first;; ++g) {
    const bool last = g + 1 == count;
    const int64_t next =
        last ? leftEnd - 1 : UpperLeftInner(runs[g + 1].e0, runs[g + 1].f0, t, runs[g + 1].byF0);
    if (!last && next >= 0) centre = g + 1;
    const int64_t a = std::max(next + 1, leftmost), b = std::min<int64_t>(inner, -1);
    if (a <= b) FxFillCells(upper + a, b - a + 1, runs[g].value);
    if (last || next < leftmost) break;
    inner = next;
  }
  uint8_t beyond = 0;
  if (t > 0) {
    inner = 0;
    for (int32_t g = first;; ++g) {
      const bool last = g + 1 == count;
      const int64_t next =
          last ? rightEnd + 1 : UpperRightInner(runs[g + 1].e0, runs[g + 1].f0, t, runs[g + 1].byF0);
      if (!last && next <= 0) centre = std::max(centre, g + 1);
      const int64_t a = std::max<int64_t>(inner, 1), b = std::min(next - 1, rightmost);
      if (a <= b) {
        FxFillCells(upper + a, std::min(b, lastInRow) - a + 1, runs[g].value);
        if (b > lastInRow) beyond = runs[g].value;
      }
      if (last || next > rightmost) break;
      inner = next;
    }
  }
  upper[0] = runs[centre].value;
  return beyond;
}

// The inner ends as run stops in the frames of the row writer, lane k for run k + 1: the left
// half read leftwards from column cx - 1 (frame cell c at offset -1 - c), the right half
// rightwards from cx + 1 (offset 1 + c). Run k then ends one cell before run k + 1's inner end,
// at -L - 2 or R - 2, both floor-linear in t while t <= f0, which holds for every run a row
// reads; run k + 1's inner end at the centre column (L = 0 at t = f0) is the stop -2, where the
// linear form of the left side would step past it.
TSpanEnd DiamondLeftStop(const TDiamondRun& run, int64_t t) noexcept {
  TSpanEnd s;
  const int64_t e = run.e0, f = run.f0;
  if (e == 0 || f == 0) {
    s.Init(0, 0, 1, t, -2, 0);
  } else {
    s.Init(e, e >= f ? e : e - 1, f, t, e >= f ? e - 1 : e - 2, -1);
    s.lo = -2;
  }
  return s;
}

TSpanEnd DiamondRightStop(const TDiamondRun& run, int64_t t) noexcept {
  TSpanEnd s;
  const int64_t e = run.e0, f = run.f0;
  if (e == 0 || f == 0)
    s.Init(0, 0, 1, t, -2, 0);
  else
    s.Init(-e, e >= f ? f * e : (f + 1) * e - 1, f, t, -2, 1);
  return s;
}

// Grids whose extents the 32-bit lanes of the row writer hold.
constexpr int64_t kDiamondLaneLimit = int64_t{1} << 28;

void DiamondSmoothOutBody(uint8_t* Map, int32_t W, int32_t H, uint8_t p) noexcept {
  const TNyxFxQuantities q = FxQuantities(W, H, p);
  const int32_t n = MulDiv(p, RoundExt(2.5L * q.M), 100) / 2;
  const TNyxFxSmoothRamp ramp(n, p);
  // At most 256 runs: the values are bytes and never grow again.
  std::array<TDiamondRun, 256> runs;
  std::array<std::array<uint8_t, 16>, 256> words;
  std::array<uint8_t, 256> values;
  int32_t count = 0;
  for (int32_t d = 0; d <= n;) {
    const uint8_t v = ramp.Element(d);
    const int32_t a = ramp.LastOfValue(d, n);
    TDiamondRun& run = runs[count];
    run.e0 = FxRoundTimes(d, q.ax);
    run.f0 = FxRoundTimes(d, q.ay);
    run.byF0 = TFloorDivisor(run.f0);
    run.f1 = FxRoundTimes(a, q.ay);
    run.value = v;
    values[count] = v;
    words[count].fill(v);
    ++count;
    d = a + 1;
  }
  const int64_t cx = q.cx, cy = q.cy;
  const int64_t en = FxRoundTimes(n, q.ax), fn = FxRoundTimes(n, q.ay);
  // Offsets the rows are worked out over: column 0 of a row above the centre on the left; on the
  // right column W - 1, or column W, which the mirrored row below reads for its column 0.
  const int64_t leftmost = -cx, rightmost = std::max<int64_t>(W - 1, 2 * cx) - cx, lastInRow = W - 1 - cx;
  const bool lanes = std::max(W, H) < kDiamondLaneLimit;
  // The stops of the runs each half reaches, stepped row by row; lanes below first are unused,
  // those of runs not yet reached are placed when a row needs them.
  TSpanEnds leftStops(lanes ? static_cast<size_t>(count) : 0),
      rightStops(lanes ? static_cast<size_t>(count) : 0);
  size_t leftLive = 0, rightLive = 0;
  const size_t lastK = static_cast<size_t>(count - 1);
  int32_t first = 0;
  for (int64_t t = 0; t <= std::min(cy, fn); ++t) {
    while (runs[first].f1 < t) ++first;
    const size_t k0 = static_cast<size_t>(first);
    uint8_t* upper = Map + (cy - t) * W + cx;  // at the centre column
    const int64_t leftEnd = UpperLeftOuter(en, fn, t);
    const int64_t rightEnd = t > 0 ? UpperRightOuter(en, fn, t) : 0;
    const int64_t from = std::max(leftEnd, leftmost);  // the row's range above the centre
    uint8_t beyond = 0;                                // column W, for the mirrored row's column 0
    bool byQuotients = !lanes;
    // One half: runs from first, starting at frame cell -1 (before the centre column's
    // neighbour) so that the runs whose inner end lies at the centre are empty; the last run
    // ends at the half's outer end. Gives the last lane of the runs over the centre column and
    // the run the writer stopped at.
    auto half = [&](TSpanEnds& stops, size_t& live, auto mirror, uint8_t* row, int64_t width, int64_t end,
                    bool leftHalf, size_t& centre, size_t& stopAt) {
      constexpr bool MirrorX = decltype(mirror)::value;
      live = std::max(live, k0);
      auto place = [&](size_t e) {
        for (; live <= e; ++live)
          stops.Set(live,
                    leftHalf ? DiamondLeftStop(runs[live + 1], t) : DiamondRightStop(runs[live + 1], t));
      };
      const int64_t rowHi = std::min(end, width - 1);
      TRowRuns at = RowRunsFrom(k0, -1, rowHi);
      for (;;) {
        const TRowStop stop = PutRowRuns<MirrorX>(row, width, nullptr, values.data(), words.data(),
                                                  stops.Data(), live, lastK, end, rowHi, INT64_MAX, at);
        if (stop == TRowStop::ReachesBack) return false;
        if (stop == TRowStop::Done) break;
        place(std::min(at.k + 8, lastK - 1));
      }
      stopAt = at.k;
      // Every run before the first one with cells was written (each empty one left the next at
      // cell -1), so their lanes are placed.
      size_t k = k0;
      while (k < lastK && stops.At(k) == -2) ++k;
      centre = std::max(centre, k);
      return true;
    };
    size_t centre = k0, stopAt = 0;
    if (!byQuotients)
      byQuotients =
          !half(leftStops, leftLive, std::true_type{}, upper - cx, cx, -leftEnd - 1, true, centre, stopAt);
    if (!byQuotients && t > 0) {
      byQuotients = !half(rightStops, rightLive, std::false_type{}, upper + 1, lastInRow, rightEnd - 1, false,
                          centre, stopAt);
      if (!byQuotients && rightmost > lastInRow && rightEnd >= rightmost) {
        // Column W, frame cell lastInRow: in the run the writer stopped at or one after it.
        size_t k = stopAt;
        auto stopOf = [&](size_t j) {
          if (j == lastK) return rightEnd - 1;
          if (j >= rightLive) {
            for (; rightLive <= j; ++rightLive)
              rightStops.Set(rightLive, DiamondRightStop(runs[rightLive + 1], t));
          }
          return int64_t{rightStops.At(j)};
        };
        while (k < lastK && stopOf(k) < lastInRow) ++k;
        beyond = values[k];
      }
    }
    if (byQuotients) {
      beyond = DiamondUpperRowByQuotients(upper, runs.data(), count, first, t, leftEnd, rightEnd, leftmost,
                                          rightmost, lastInRow);
    } else {
      upper[0] = values[centre];
    }
    if (lanes) {
      leftStops.Step(k0, leftLive);
      rightStops.Step(k0, rightLive);
    }
    if (t == 0) {  // the centre row's right half is its left half mirrored
      FxCopyReversed(upper + 1, upper - 1, std::min(-leftEnd, lastInRow));
      continue;
    }
    if (cy + t >= H) continue;
    // Row cy + t, column x, is row cy - t, column 2cx - x, over the same range turned round.
    uint8_t* lower = Map + (cy + t) * W + cx;
    int64_t lo = -std::min(rightEnd, rightmost);
    const int64_t hi = std::min(-from, lastInRow);
    if (lo == -cx && lastInRow < cx) {  // column W above, past the row's end
      lower[lo] = beyond;
      ++lo;
    }
    if (lo <= hi) FxCopyReversed(lower + lo, upper - lo, hi - lo + 1);
  }
}

// ---- Run forms ------------------------------------------------------------------------------
// The Slide and Fade circles and diamonds of one value give their rows as runs, so that a
// quarter-turned frame need not turn their maps.

// Rows Y0 .. Y1 - 1 of RingsByRows<true> (rings first..last of one value around (CX, CY)): row
// CY -+ v holds the cells u = reached .. bare - 1 on both sides of CX. Declines (0) where the
// rings are walked one by one.
int32_t RingRowRuns(TNyxFxFadeRun* runs, int32_t* starts, int32_t max, int32_t W, int32_t H, int32_t CX,
                    int32_t CY, int32_t first, int32_t last, uint8_t value, int32_t Y0, int32_t Y1) noexcept {
  if (first < 0) first = 0;
  const auto zeros = [W](int32_t, TNyxFxRunRows& out) { return out.Put(W, 0); };
  if (last < first) return FxPutRunRows(runs, starts, max, Y0, Y1, zeros);
  const int64_t uMax = std::max(CX, W - 1 - CX);
  const int64_t vMax = std::min<int64_t>(std::max(CY, H - 1 - CY), int64_t{last} + 1);
  const double uBound = static_cast<double>(uMax) + 2, vBound = static_cast<double>(vMax) + 1;
  if (last == 0 || 2 * (uBound * uBound + vBound * vBound) >= kExactRootLimit) return 0;
  const int64_t firstSq = int64_t{first} * first, lastSq = int64_t{last} * last;
  const int64_t beyondSq = (int64_t{last} + 1) * (int64_t{last} + 1);
  int64_t hintReached = uMax + 1, hintPast = uMax + 1, hintBare = uMax + 1;
  return FxPutRunRows(runs, starts, max, Y0, Y1, [&](int32_t y, TNyxFxRunRows& out) {
    const int64_t v = y <= CY ? int64_t{CY} - y : int64_t{y} - CY;
    if (v > vMax) return out.Put(W, 0);
    auto up = [v](int64_t u) { return u * u + v * v + std::max(u, v); };
    auto lo = [&](int64_t u) { return u == 0 ? v * v - v : up(u - 1) - 2 * std::max(u - 1, v); };
    // The first u in 0..uMax + 1 where a quantity growing with u holds (uMax + 1: none), found
    // from the row before's answer (neighbouring rows' answers lie close) by doubling steps
    // down or up, then by bisection.
    auto firstWhere = [&](int64_t& hint, auto&& holds) {
      auto at = [&](int64_t u) { return u > uMax || holds(u); };
      int64_t a = 0, b = uMax + 1;
      if (at(hint)) {
        b = hint;
        for (int64_t step = 1; b - step >= 0; step *= 2) {
          if (!at(b - step)) {
            a = b - step + 1;
            break;
          }
          b -= step;
        }
      } else {
        a = hint + 1;
        for (int64_t step = 1;; step *= 2) {
          if (a + step - 1 > uMax) break;
          if (at(a + step - 1)) {
            b = a + step - 1;
            break;
          }
          a += step;
        }
      }
      while (a < b) {
        const int64_t mid = (a + b) / 2;
        if (at(mid))
          b = mid;
        else
          a = mid + 1;
      }
      hint = a;
      return a;
    };
    const int64_t reached = firstWhere(hintReached, [&](int64_t u) { return up(u) >= firstSq; });
    const int64_t pastLast = firstWhere(hintPast, [&](int64_t u) { return up(u) >= beyondSq; });
    const int64_t bare = std::max(pastLast, firstWhere(hintBare, [&](int64_t u) { return lo(u) >= lastSq; }));
    if (reached >= bare) return out.Put(W, 0);
    return FxPutTwoSpans(out, W, int64_t{CX} - bare + 1, int64_t{CX} - reached + 1, int64_t{CX} + reached,
                         int64_t{CX} + bare, value);
  });
}

// The mask effects' entry for the run forms: no rows of an empty grid, a percent above 100 read
// as 100.
inline bool RunsOfGrid(int32_t W, int32_t H, uint8_t& p) noexcept {
  if (W < 1 || H < 1) return false;
  if (p > 100) p = 100;
  return true;
}

int32_t FullRuns(TNyxFxFadeRun* runs, int32_t* starts, int32_t max, int32_t W, int32_t Y0, int32_t Y1,
                 uint8_t value) noexcept {
  return FxPutRunRows(runs, starts, max, Y0, Y1,
                      [W, value](int32_t, TNyxFxRunRows& out) { return out.Put(W, value); });
}

template <TNyxFxProfile Profile>
int32_t CircleOutRuns(TNyxFxFadeRun* runs, int32_t* starts, int32_t max, int32_t W, int32_t H, int32_t Y0,
                      int32_t Y1, uint8_t p) noexcept {
  if (!RunsOfGrid(W, H, p)) return 0;
  if (p >= 100) return FullRuns(runs, starts, max, W, Y0, Y1, 255);
  const TNyxFxQuantities q = FxQuantities(W, H, p);
  const int32_t n = MulDiv(q.D, p, 100) / 2;
  return RingRowRuns(runs, starts, max, W, H, q.cx, q.cy, 0, n, FxFlatValue(Profile, p), Y0, Y1);
}

template <TNyxFxProfile Profile>
int32_t CircleInRuns(TNyxFxFadeRun* runs, int32_t* starts, int32_t max, int32_t W, int32_t H, int32_t Y0,
                     int32_t Y1, uint8_t p) noexcept {
  if (!RunsOfGrid(W, H, p)) return 0;
  if (p >= 100) return FullRuns(runs, starts, max, W, Y0, Y1, 255);
  const TNyxFxQuantities q = FxQuantities(W, H, p);
  const int32_t n = MulDiv(q.D, p, 100) / 2;
  const int32_t e = q.D / 2;
  return RingRowRuns(runs, starts, max, W, H, q.cx, q.cy, e - n, e, FxFlatValue(Profile, p), Y0, Y1);
}

template <TNyxFxProfile Profile>
int32_t CircleCornerRuns(TNyxFxFadeRun* runs, int32_t* starts, int32_t max, int32_t W, int32_t H, int32_t Y0,
                         int32_t Y1, uint8_t p) noexcept {
  if (!RunsOfGrid(W, H, p)) return 0;
  const TNyxFxQuantities q = FxQuantities(W, H, p);
  const int32_t n = MulDiv(q.D, p, 100);
  return RingRowRuns(runs, starts, max, W, H, 0, H - 1, 0, n, FxFlatValue(Profile, p), Y0, Y1);
}

template <TNyxFxProfile Profile>
int32_t DiamondOutRuns(TNyxFxFadeRun* runs, int32_t* starts, int32_t max, int32_t W, int32_t H, int32_t Y0,
                       int32_t Y1, uint8_t p) noexcept {
  if (!RunsOfGrid(W, H, p)) return 0;
  if (p == 0) return FullRuns(runs, starts, max, W, Y0, Y1, 0);
  const TNyxFxQuantities q = FxQuantities(W, H, p);
  const int32_t n = MulDiv(p, q.M, 100);
  const uint8_t v = FxFlatValue(Profile, p);
  const int32_t e = FxRoundTimes(n, q.ax), f = FxRoundTimes(n, q.ay);
  const int32_t sides[4][4] = {{q.cx, q.cy + f, q.cx - e, q.cy},
                               {q.cx - e, q.cy, q.cx, q.cy - f},
                               {q.cx, q.cy - f, q.cx + e, q.cy},
                               {q.cx + e, q.cy, q.cx, q.cy + f}};
  return FxPutRunRows(runs, starts, max, Y0, Y1, [&](int32_t y, TNyxFxRunRows& out) {
    if (y < q.cy - f || y > q.cy + f) return out.Put(W, 0);
    int64_t lo = INT64_MAX, hi = INT64_MIN;
    for (const auto& side : sides) {
      int64_t sLo, sHi;
      if (!MapLineRowSpan(side[0], side[1], side[2], side[3], y, sLo, sHi)) continue;
      lo = std::min(lo, sLo);
      hi = std::max(hi, sHi);
    }
    if (lo > hi) return out.Put(W, 0);
    return FxPutTwoSpans(out, W, lo, hi + 1, 0, 0, v);
  });
}

}  // namespace

void DrawMapCircle(uint8_t* Map, int32_t W, int32_t H, int32_t CX, int32_t CY, int32_t Radius,
                   uint8_t Value) noexcept {
  if (Map == nullptr || W < 1 || H < 1 || Radius < 0) return;
  int64_t x = 0;
  int64_t y = Radius;
  int64_t d = 3 - 2 * y;
  while (x < y) {
    PlotCirclePair(Map, W, H, CX, CY, x, y, Value);
    if (d < 0) {
      d += 4 * x + 6;
    } else {
      d += 4 * (x - y) + 10;
      --y;
    }
    ++x;
  }
  if (x == y) PlotCirclePair(Map, W, H, CX, CY, x, y, Value);
}

void DrawMapRings(uint8_t* Map, int32_t W, int32_t H, int32_t CX, int32_t CY, int32_t First, int32_t Last,
                  const uint8_t* Values) noexcept {
  if (Map == nullptr || W < 1 || H < 1) return;
  if (CX < 0 || CX >= W || CY < 0 || CY >= H) {  // the row pass folds quadrants onto the centre
    for (int32_t r = std::max(First, 0); r <= Last; ++r)
      DrawMapCircle(Map, W, H, CX, CY, r, Values[r - First]);
    return;
  }
  const int32_t first = First;
  RingsByRows<false>(Map, W, H, CX, CY, First, Last,
                     [Values, first](int32_t r) { return Values[r - first]; });
}

void FxCircleSlideOut(uint8_t* Map, int32_t W, int32_t H, uint8_t Percent) noexcept {
  FxEffectAtZeroToo<CircleOutBody<fpSlide>>(Map, W, H, Percent);
}
void FxCircleFadeOut(uint8_t* Map, int32_t W, int32_t H, uint8_t Percent) noexcept {
  FxEffectAtZeroToo<CircleOutBody<fpFade>>(Map, W, H, Percent);
}
void FxCircleSmoothOut(uint8_t* Map, int32_t W, int32_t H, uint8_t Percent) noexcept {
  FxFadeEffect<CircleSmoothOutBody>(Map, W, H, Percent);
}
void FxCircleSlideIn(uint8_t* Map, int32_t W, int32_t H, uint8_t Percent) noexcept {
  FxEffectAtZeroToo<CircleInBody<fpSlide>>(Map, W, H, Percent);
}
void FxCircleFadeIn(uint8_t* Map, int32_t W, int32_t H, uint8_t Percent) noexcept {
  FxEffectAtZeroToo<CircleInBody<fpFade>>(Map, W, H, Percent);
}
void FxCircleSmoothIn(uint8_t* Map, int32_t W, int32_t H, uint8_t Percent) noexcept {
  FxDeriveIn(Map, W, H, Percent, fpSmooth, FxCircleSmoothOut);
}
void FxCircleSlide(uint8_t* Map, int32_t W, int32_t H, uint8_t Percent) noexcept {
  FxEffectAtZeroToo<CircleCornerBody<fpSlide>>(Map, W, H, Percent);
}
void FxCircleFade(uint8_t* Map, int32_t W, int32_t H, uint8_t Percent) noexcept {
  FxEffectAtZeroToo<CircleCornerBody<fpFade>>(Map, W, H, Percent);
}
void FxCircleSmooth(uint8_t* Map, int32_t W, int32_t H, uint8_t Percent) noexcept {
  FxFadeEffect<CircleSmoothCornerBody>(Map, W, H, Percent);
}

void FxDiamondSlideOut(uint8_t* Map, int32_t W, int32_t H, uint8_t Percent) noexcept {
  FxFadeEffect<DiamondOutBody<fpSlide>>(Map, W, H, Percent);
}
void FxDiamondFadeOut(uint8_t* Map, int32_t W, int32_t H, uint8_t Percent) noexcept {
  FxFadeEffect<DiamondOutBody<fpFade>>(Map, W, H, Percent);
}
void FxDiamondSmoothOut(uint8_t* Map, int32_t W, int32_t H, uint8_t Percent) noexcept {
  FxFadeEffect<DiamondSmoothOutBody>(Map, W, H, Percent);
}
void FxDiamondSlideIn(uint8_t* Map, int32_t W, int32_t H, uint8_t Percent) noexcept {
  FxDeriveIn(Map, W, H, Percent, fpSlide, FxDiamondSlideOut);
}
void FxDiamondFadeIn(uint8_t* Map, int32_t W, int32_t H, uint8_t Percent) noexcept {
  FxDeriveIn(Map, W, H, Percent, fpFade, FxDiamondFadeOut);
}
void FxDiamondSmoothIn(uint8_t* Map, int32_t W, int32_t H, uint8_t Percent) noexcept {
  FxDeriveIn(Map, W, H, Percent, fpSmooth, FxDiamondSmoothOut);
}

namespace {
// Quarter-turned frames of these take their maps' rows from the run forms.
const bool kRunsRegistered =
    FxRegisterFadeRuns(FxCircleSlideOut, CircleOutRuns<fpSlide>) &&
    FxRegisterFadeRuns(FxCircleFadeOut, CircleOutRuns<fpFade>) &&
    FxRegisterFadeRuns(FxCircleSlideIn, CircleInRuns<fpSlide>) &&
    FxRegisterFadeRuns(FxCircleFadeIn, CircleInRuns<fpFade>) &&
    FxRegisterFadeRuns(FxCircleSlide, CircleCornerRuns<fpSlide>) &&
    FxRegisterFadeRuns(FxCircleFade, CircleCornerRuns<fpFade>) &&
    FxRegisterFadeRuns(FxDiamondSlideOut, DiamondOutRuns<fpSlide>) &&
    FxRegisterFadeRuns(FxDiamondFadeOut, DiamondOutRuns<fpFade>) &&
    FxRegisterFadeRuns(FxDiamondSlideIn, FxDerivedInRuns<DiamondOutRuns<fpSlide>, fpSlide>) &&
    FxRegisterFadeRuns(FxDiamondFadeIn, FxDerivedInRuns<DiamondOutRuns<fpFade>, fpFade>);
}  // namespace

}  // namespace nyx
