// The shared toolkit of the mask effects: per-call quantities, the process-wide generator, the
// clipped map line, the Smooth ramp and the In derivation.
#include "effects/NyxFxEffectKit.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace nyx {

TNyxFxQuantities FxQuantities(int32_t W, int32_t H, uint8_t Percent) noexcept {
  TNyxFxQuantities q;
  q.cx = W / 2;
  q.cy = H / 2;
  // The sum is formed in 64 bits: a 32-bit sum would wrap to a negative root for grids past
  // 46340 cells, and is identical below that.
  const int64_t sum = static_cast<int64_t>(W) * W + static_cast<int64_t>(H) * H;
  q.R = std::sqrt(static_cast<Extended>(sum));
  q.D = static_cast<int32_t>(RoundHalfEven(q.R));
  q.M = W > H ? W : H;
  if (W > H) {
    q.ax = 1.0;
    q.ay = static_cast<double>(static_cast<Extended>(H) / W);
  } else {
    q.ax = H > 0 ? static_cast<double>(static_cast<Extended>(W) / H) : 1.0;
    q.ay = 1.0;
  }
  q.V = MulDiv(Percent, 255, 100);
  return q;
}

// ---- Lines ----------------------------------------------------------------------------------

namespace {

// Fills n (< 32) contiguous cells. From 8 on, word stores that may overlap inside the run but
// never leave it; below that, single bytes, as overlapping narrow stores stall. The size class
// is the same for every run of a line, so the branches predict.
inline void FillShortRun(uint8_t* p, int64_t n, uint8_t v) noexcept {
  if (n >= 8) {
    const uint64_t v8 = uint64_t{v} * 0x0101010101010101u;
    std::memcpy(p, &v8, 8);
    if (n > 16) {
      std::memcpy(p + 8, &v8, 8);
      std::memcpy(p + n - 16, &v8, 8);
    }
    std::memcpy(p + n - 8, &v8, 8);
    return;
  }
  switch (n) {
    case 7:
      p[6] = v;
      [[fallthrough]];
    case 6:
      p[5] = v;
      [[fallthrough]];
    case 5:
      p[4] = v;
      [[fallthrough]];
    case 4:
      p[3] = v;
      [[fallthrough]];
    case 3:
      p[2] = v;
      [[fallthrough]];
    case 2:
      p[1] = v;
      [[fallthrough]];
    case 1:
      p[0] = v;
      [[fallthrough]];
    default:
      break;
  }
}

// Writes `count` cells from `cell` along the major stride: one run, or the part of one.
inline void WriteStraight(uint8_t* Map, int64_t cell, int64_t count, int64_t majorStride, bool majorX,
                          uint8_t v) noexcept {
  if (majorX) {
    const int64_t lo = majorStride > 0 ? cell : cell - (count - 1);
    if (count < 32)
      FillShortRun(Map + lo, count, v);
    else
      std::memset(Map + lo, v, static_cast<size_t>(count));
  } else {
    for (int64_t k = 0; k < count; ++k) Map[cell + k * majorStride] = v;
  }
}

// The clipped walk as runs: cells that share a minor coordinate, each ended by the step whose
// residue r + a reaches m. From a run's start at residue r the run holds the least s with
// r + s*a >= m cells and the next starts at r + s*a - m, which is below a. With m = L*a + c,
// every run after the first thus starts below a and holds L + (r < c) cells, its successor
// starting at r - c, plus a when that is negative: a two-operation chain per run instead of a
// compare and branch per cell. Cells are written in the walk's order within a line's own
// cells, which are distinct, so the order does not change the map.
void WalkRuns(uint8_t* Map, int64_t cell, int64_t count, int64_t r, int64_t a, int64_t m, int64_t majorStride,
              int64_t minorStride, bool majorX, uint8_t v) noexcept {
  int64_t s = (m - r + a - 1) / a;  // r < m, so s >= 1
  if (s >= count) {
    WriteStraight(Map, cell, count, majorStride, majorX, v);
    return;
  }
  WriteStraight(Map, cell, s, majorStride, majorX, v);
  count -= s;
  cell += s * majorStride + minorStride;
  r += s * a - m;
  const int64_t L = m / a, c = m % a;
  // Loop-invariant steps to the next run's start, so that a run costs selects, not products.
  const int64_t stepShort = L * majorStride + minorStride, stepLong = stepShort + majorStride;
  if (L == 1) {
    // Runs of one or two cells: the first and the last cell of the run are written, which
    // is the same cell for a run of one, so no branch depends on the run's length.
    while (count >= 2) {
      const int64_t t = r - c;
      const bool two = t < 0;
      Map[cell] = v;
      Map[cell + (two ? majorStride : 0)] = v;
      cell += two ? stepLong : stepShort;
      count -= two ? 2 : 1;
      r = two ? t + a : t;
    }
  } else if (majorX) {
    // L fixed cells and the (L+1)th written as the last cell of the run, which repeats the
    // Lth for a run of L.
    const int64_t back = majorStride > 0 ? 0 : L - 1;
    const int64_t lastShort = (L - 1) * majorStride;
    while (count > L) {
      const int64_t t = r - c;
      const bool longer = t < 0;
      if (L < 32)
        FillShortRun(Map + cell - back, L, v);
      else
        std::memset(Map + cell - back, v, static_cast<size_t>(L));
      Map[cell + lastShort + (longer ? majorStride : 0)] = v;
      cell += longer ? stepLong : stepShort;
      count -= longer ? L + 1 : L;
      r = longer ? t + a : t;
    }
  } else {
    const int64_t lastShort = (L - 1) * majorStride;
    while (count > L) {
      const int64_t t = r - c;
      const bool longer = t < 0;
      for (int64_t k = 0; k < L; ++k) Map[cell + k * majorStride] = v;
      Map[cell + lastShort + (longer ? majorStride : 0)] = v;
      cell += longer ? stepLong : stepShort;
      count -= longer ? L + 1 : L;
      r = longer ? t + a : t;
    }
  }
  // What is left is no longer than a run (L == 1: at most one cell), so it lies in one row.
  if (count > 0) WriteStraight(Map, cell, count, majorStride, majorX, v);
}

}  // namespace

void DrawMapRow(uint8_t* Map, int32_t W, int32_t H, int32_t y, uint8_t Value) noexcept {
  if (y < 0 || y >= H || W < 1) return;
  std::memset(Map + static_cast<size_t>(y) * static_cast<size_t>(W), Value, static_cast<size_t>(W));
}

// The walk of the error sums, in closed form. With m the larger extent and a the smaller one,
// after the initial cell step t (1..m+1) has moved the minor coordinate floor((t*a - 1) / m)
// times and the major one t - 1 times; step 1 moves nothing and every later step moves the
// major axis, so the cells are j = 0..m along the major axis with minor offset
// floor(((j + 1) * a - 1) / m) (0 at j = 0). Both coordinates are monotonic in j, so the cells
// inside the grid form one run of j, solved for directly; the walk itself is then incremental.
void DrawMapLine(uint8_t* Map, int32_t W, int32_t H, int32_t X1, int32_t Y1, int32_t X2, int32_t Y2,
                 uint8_t Value) noexcept {
  if (Map == nullptr || W < 1 || H < 1) return;
  // The walk never leaves the box of its ends: a line beside the grid costs no divisions.
  if (std::max(X1, X2) < 0 || std::min(X1, X2) >= W || std::max(Y1, Y2) < 0 || std::min(Y1, Y2) >= H) return;
  const int64_t dx = static_cast<int64_t>(X2) - X1;
  const int64_t dy = static_cast<int64_t>(Y2) - Y1;
  const int64_t adx = dx < 0 ? -dx : dx;
  const int64_t ady = dy < 0 ? -dy : dy;

  if (ady == 0) {  // horizontal, a single cell included
    if (Y1 < 0 || Y1 >= H) return;
    int64_t lo = dx < 0 ? X2 : X1;
    int64_t hi = dx < 0 ? X1 : X2;
    if (lo < 0) lo = 0;
    if (hi > W - 1) hi = W - 1;
    if (lo > hi) return;
    std::memset(Map + static_cast<size_t>(Y1) * static_cast<size_t>(W) + static_cast<size_t>(lo), Value,
                static_cast<size_t>(hi - lo + 1));
    return;
  }
  if (adx == 0) {  // vertical
    if (X1 < 0 || X1 >= W) return;
    int64_t lo = dy < 0 ? Y2 : Y1;
    int64_t hi = dy < 0 ? Y1 : Y2;
    if (lo < 0) lo = 0;
    if (hi > H - 1) hi = H - 1;
    for (int64_t y = lo; y <= hi; ++y) Map[y * W + X1] = Value;
    return;
  }

  const bool majorX = adx >= ady;
  const int64_t m = majorX ? adx : ady;
  const int64_t a = majorX ? ady : adx;
  const int64_t majorStart = majorX ? X1 : Y1;
  const int64_t minorStart = majorX ? Y1 : X1;
  const int64_t majorSign = (majorX ? dx : dy) > 0 ? 1 : -1;
  const int64_t minorSign = (majorX ? dy : dx) > 0 ? 1 : -1;
  const int64_t majorLimit = majorX ? W : H;
  const int64_t minorLimit = majorX ? H : W;

  // Major axis: j with 0 <= majorStart + majorSign * j < majorLimit, within 0..m.
  int64_t jLo, jHi;
  if (majorSign > 0) {
    jLo = -majorStart;
    jHi = majorLimit - 1 - majorStart;
  } else {
    jLo = majorStart - (majorLimit - 1);
    jHi = majorStart;
  }
  if (jLo < 0) jLo = 0;
  if (jHi > m) jHi = m;
  if (jLo > jHi) return;

  // Minor axis: L <= q(j) <= U. q(j) >= L from j = ceil((L*m + 1) / a) - 1 on; q(j) <= U up to
  // j = floor((U + 1) * m / a) - 1 (a >= 1 here: the straight cases went first).
  const int64_t lowQ = minorSign > 0 ? -minorStart : minorStart - (minorLimit - 1);
  const int64_t highQ = minorSign > 0 ? minorLimit - 1 - minorStart : minorStart;
  // q never exceeds a, so bounds beyond it cut nothing. Ends far outside make the products
  // exceed 64 bits, hence the wide intermediates.
  if (highQ < 0 || lowQ > a) return;
  int64_t r = 0, q = 0;
  if (m < (int64_t{1} << 31)) {
    // Below 2^31 every product here stays below 2^62, and 64-bit divisions are far cheaper.
    if (lowQ > 0) jLo = std::max(jLo, (lowQ * m + a) / a - 1);
    if (highQ < a) jHi = std::min(jHi, (highQ + 1) * m / a - 1);
    if (jLo > jHi) return;
    const int64_t num = (jLo + 1) * a - 1;
    q = num / m;
    r = num % m;
  } else {
    if (lowQ > 0) {
      const int64_t first = static_cast<int64_t>((static_cast<__int128>(lowQ) * m + a) / a) - 1;
      if (first > jLo) jLo = first;
    }
    if (highQ < a) {
      const int64_t last = static_cast<int64_t>(static_cast<__int128>(highQ + 1) * m / a) - 1;
      if (last < jHi) jHi = last;
    }
    if (jLo > jHi) return;
    const __int128 num = static_cast<__int128>(jLo + 1) * a - 1;
    q = static_cast<int64_t>(num / m);
    r = static_cast<int64_t>(num % m);
  }
  const int64_t major = majorStart + majorSign * jLo;
  const int64_t minor = minorStart + minorSign * q;
  // An index, not a pointer: after the last cell it may step past the map.
  const int64_t cell = majorX ? minor * W + major : major * W + minor;
  WalkRuns(Map, cell, jHi - jLo + 1, r, a, m, majorX ? majorSign : majorSign * W,
           majorX ? minorSign * W : minorSign, majorX, Value);
}

// The same closed form read row by row: an x-major line holds in minor offset t the cells from
// ceil((t*m + 1) / a) - 1 up to the start of the next offset (its last cell at t = a); a
// y-major line holds the single cell of its step j.
bool MapLineRowSpan(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, int32_t Y, int64_t& Lo,
                    int64_t& Hi) noexcept {
  const int64_t dx = static_cast<int64_t>(X2) - X1, dy = static_cast<int64_t>(Y2) - Y1;
  const int64_t adx = dx < 0 ? -dx : dx, ady = dy < 0 ? -dy : dy;
  if (Y < std::min(Y1, Y2) || Y > std::max(Y1, Y2)) return false;
  if (ady == 0) {
    Lo = std::min(X1, X2);
    Hi = std::max(X1, X2);
    return true;
  }
  if (adx == 0) {
    Lo = Hi = X1;
    return true;
  }
  const int64_t xSign = dx > 0 ? 1 : -1;
  const int64_t rows = (static_cast<int64_t>(Y) - Y1) * (dy > 0 ? 1 : -1);  // 0..ady
  if (adx >= ady) {
    const int64_t m = adx, a = ady;
    const int64_t first = (rows * m + a) / a - 1;
    const int64_t last = rows == a ? m : ((rows + 1) * m + a) / a - 2;
    const int64_t x1 = X1 + xSign * first, x2 = X1 + xSign * last;
    Lo = std::min(x1, x2);
    Hi = std::max(x1, x2);
  } else {
    Lo = Hi = X1 + xSign * (((rows + 1) * adx - 1) / ady);
  }
  return true;
}

// ---- Profiles -------------------------------------------------------------------------------

TNyxFxSmoothRamp::TNyxFxSmoothRamp(int32_t n, uint8_t Percent) noexcept
    : FStep(n > 0 ? static_cast<double>(static_cast<Extended>(2 * Percent) / n) : 2.0 * Percent),
      FPercent(Percent) {}

uint8_t TNyxFxSmoothRamp::Element(int32_t i) const noexcept {
  const Extended x =
      static_cast<Extended>(2 * FPercent) - static_cast<Extended>(i) * static_cast<Extended>(FStep);
  return FxRampValue(RoundHalfEven(x), static_cast<uint8_t>(FPercent));
}

int32_t TNyxFxSmoothRamp::LastOfValue(int32_t i, int32_t Last) const noexcept {
  const uint8_t v = Element(i);
  int32_t lo = i, hi = i + 1;  // Element(lo) == v; hi is past Last or of another value
  for (int32_t span = 1; hi <= Last && Element(hi) == v; span *= 2) {
    lo = hi;
    hi = hi + span > Last ? Last + 1 : hi + span;
  }
  while (hi - lo > 1) {
    const int32_t mid = lo + (hi - lo) / 2;
    (Element(mid) == v ? lo : hi) = mid;
  }
  return lo;
}

// ---- Derived In effects ---------------------------------------------------------------------

void FxDeriveIn(uint8_t* Map, int32_t W, int32_t H, uint8_t Percent, TNyxFxProfile Profile,
                TNyxFxFadeProc Out) noexcept {
  if (Map == nullptr || W < 1 || H < 1 || Percent == 0) return;
  if (Percent > 100) Percent = 100;
  Out(Map, W, H, static_cast<uint8_t>(100 - Percent));
  const size_t n = static_cast<size_t>(W) * static_cast<size_t>(H);
  if (Profile == fpSmooth) {
    for (size_t k = 0; k < n; ++k) Map[k] = static_cast<uint8_t>(255 - Map[k]);
  } else {
    const uint8_t reached = FxFlatValue(Profile, Percent);
    for (size_t k = 0; k < n; ++k) Map[k] = Map[k] != 0 ? uint8_t{0} : reached;
  }
}

int32_t FxDeriveInRuns(TNyxFxFadeRun* Runs, int32_t* Starts, int32_t Max, int32_t W, int32_t H, int32_t Y0,
                       int32_t Y1, uint8_t Percent, TNyxFxProfile Profile, TNyxFxFadeRunsProc Out) noexcept {
  if (W < 1 || H < 1) return 0;
  if (Percent == 0)  // the map stays as it was given: all zero
    return FxPutRunRows(Runs, Starts, Max, Y0, Y1,
                        [W](int32_t, TNyxFxRunRows& out) { return out.Put(W, 0); });
  if (Percent > 100) Percent = 100;
  const int32_t rows = Out(Runs, Starts, Max, W, H, Y0, Y1, static_cast<uint8_t>(100 - Percent));
  if (rows <= 0) return 0;
  const uint8_t reached = FxFlatValue(Profile, Percent);
  for (int32_t k = 0; k < Starts[rows]; ++k) {
    const uint8_t v = Runs[k].Value;
    Runs[k].Value = Profile == fpSmooth ? static_cast<uint8_t>(255 - v) : v != 0 ? uint8_t{0} : reached;
  }
  return rows;
}

// ---- Row runs -------------------------------------------------------------------------------

void PutExactRun(uint8_t* row, int32_t w, bool mirrorX, const TRowCover* under, int64_t a, int64_t b,
                 uint8_t v) noexcept {
  PutFrameRun(row, w, mirrorX, under, a, b, v);
}

#if defined(__x86_64__) || defined(__i386__)
namespace {

__attribute__((target("avx2"))) inline __m256i load(const int32_t* a, size_t k) noexcept {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(a + k));
}

__attribute__((target("avx2"))) void StepLanesAvx2(int32_t* v, int32_t* r, int32_t* at, const int32_t* dv,
                                                   const int32_t* dr, const int32_t* g, const int32_t* dc,
                                                   const int32_t* lo, const int32_t* hi, size_t from,
                                                   size_t to) noexcept {
  for (size_t i = from; i < to; i += 8) {
    const __m256i gi = load(g, i);
    __m256i ri = _mm256_add_epi32(load(r, i), load(dr, i));
    const __m256i noCarry = _mm256_cmpgt_epi32(gi, ri);
    ri = _mm256_sub_epi32(ri, _mm256_andnot_si256(noCarry, gi));
    const __m256i vi = _mm256_add_epi32(_mm256_add_epi32(load(v, i), load(dv, i)),
                                        _mm256_andnot_si256(noCarry, load(dc, i)));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(r + i), ri);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(v + i), vi);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(at + i),
                        _mm256_min_epi32(_mm256_max_epi32(vi, load(lo, i)), load(hi, i)));
  }
}

}  // namespace
#endif

bool FxStepSpanLanesAvx2(int32_t* v, int32_t* r, int32_t* at, const int32_t* dv, const int32_t* dr,
                         const int32_t* g, const int32_t* dc, const int32_t* lo, const int32_t* hi,
                         size_t from, size_t to) noexcept {
#if defined(__x86_64__) || defined(__i386__)
  static const bool avx2 = __builtin_cpu_supports("avx2");
  if (!avx2) return false;
  StepLanesAvx2(v, r, at, dv, dr, g, dc, lo, hi, from, to);
  return true;
#else
  (void)v, (void)r, (void)at, (void)dv, (void)dr, (void)g, (void)dc, (void)lo, (void)hi, (void)from, (void)to;
  return false;
#endif
}

}  // namespace nyx
