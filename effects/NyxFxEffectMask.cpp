// The straight-edged mask effects and Fade. Every group is written once as a template over its
// profile; the Slide and Fade members share extent and elements and differ only in the value.
// Expressions are formed in extended precision; steps and accumulators a loop reuses are doubles.
#include "effects/NyxFxEffectMask.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "effects/NyxFxEffectKit.h"

namespace nyx {
namespace {

using Ext = Extended;

// Round(c * v) for a constant c given as its nearest extended value.
inline int32_t RoundScaled(Ext c, Ext v) noexcept {
  return static_cast<int32_t>(RoundHalfEven(c * v));
}

// Round(p / 100 * n): the quotient first, then the product, both extended.
// Lines into one map; a small bundle so the bodies read like the rules.
struct TNyxFxLines {
  uint8_t* map;
  int32_t w, h;
  void Add(int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint8_t v) const noexcept {
    DrawMapLine(map, w, h, x1, y1, x2, y2, v);
  }
};

inline int32_t RoundPercentOf(uint8_t p, int32_t n) noexcept {
  return static_cast<int32_t>(RoundHalfEven(static_cast<Ext>(p) / 100 * static_cast<Ext>(n)));
}

// ---- Rows -----------------------------------------------------------------------------------

template <TNyxFxProfile P>
void DownBody(uint8_t* map, int32_t w, int32_t h, uint8_t p) noexcept {
  const uint8_t v = FxFlatValue(P, p);
  const int32_t n = MulDiv(p, h - 1, 100);
  for (int32_t i = 0; i <= n; ++i) DrawMapRow(map, w, h, i, v);
}

void SmoothDownBody(uint8_t* map, int32_t w, int32_t h, uint8_t p) noexcept {
  const int32_t n = MulDiv(RoundScaled(1.5L, h), p, 100);
  const TNyxFxSmoothRamp ramp(n, p);
  for (int32_t i = 0; i <= n && i < h; ++i) DrawMapRow(map, w, h, i, ramp.Element(i));
}

template <TNyxFxProfile P>
void InBody(uint8_t* map, int32_t w, int32_t h, uint8_t p) noexcept {
  const uint8_t v = FxFlatValue(P, p);
  const int32_t m = MulDiv(p, h / 2, 100);
  for (int32_t y = h - 1; y >= h - 1 - m; --y) DrawMapRow(map, w, h, y, v);
  for (int32_t y = 0; y <= m; ++y) DrawMapRow(map, w, h, y, v);
}

void SmoothInBody(uint8_t* map, int32_t w, int32_t h, uint8_t p) noexcept {
  const int32_t n = MulDiv(RoundScaled(0.8L, h), p, 100);
  const TNyxFxSmoothRamp ramp(n, p);
  for (int32_t i = 0; i <= n && i <= h / 2; ++i) {
    const uint8_t v = ramp.Element(i);
    DrawMapRow(map, w, h, h - 1 - i, v);
    DrawMapRow(map, w, h, i, v);
  }
}

template <TNyxFxProfile P>
void OutBody(uint8_t* map, int32_t w, int32_t h, uint8_t p) noexcept {
  const uint8_t v = FxFlatValue(P, p);
  const int32_t cy = h / 2;
  const int32_t n = MulDiv(p, h / 2, 100);
  for (int32_t k = 0; k <= n; ++k) {
    DrawMapRow(map, w, h, cy - k, v);
    DrawMapRow(map, w, h, cy + k, v);
  }
}

void SmoothOutBody(uint8_t* map, int32_t w, int32_t h, uint8_t p) noexcept {
  const int32_t cy = h / 2;
  const int32_t n = MulDiv(RoundScaled(0.8L, h), p, 100);
  const TNyxFxSmoothRamp ramp(n, p);
  for (int32_t i = 0; i <= n && i <= cy; ++i) {
    const uint8_t v = ramp.Element(i);
    DrawMapRow(map, w, h, cy - i, v);
    DrawMapRow(map, w, h, cy + i, v);
  }
}

// ---- Diagonals ------------------------------------------------------------------------------

// While both ends of the lines advance together from a corner, the lines are exact 45-degree
// diagonals (|dx| = |dy|: every step moves both coordinates), and together they fill the
// triangle of cells within that many steps of the corner. With one value for every line the
// order of writes does not matter, so that part is filled row by row.
enum class TCorner : uint8_t { TopLeft, BottomLeft, TopRight };

void FillCornerTriangle(uint8_t* map, int32_t w, int32_t h, TCorner corner, int64_t t, uint8_t v) noexcept {
  for (int64_t d = 0; d <= t && d < h; ++d) {
    const int64_t y = corner == TCorner::BottomLeft ? h - 1 - d : d;
    const int64_t len = std::min<int64_t>(t - d + 1, w);
    const int64_t x0 = corner == TCorner::TopRight ? w - len : 0;
    std::memset(map + y * w + x0, v, static_cast<size_t>(len));
  }
}

inline void FillRowSpan(uint8_t* map, int32_t w, int64_t y, int64_t x0, int64_t x1, uint8_t v) noexcept {
  if (x0 <= x1) std::memset(map + y * w + x0, v, static_cast<size_t>(x1 - x0 + 1));
}

// Lines joining a point of the left edge to a point of the top edge; both advance one cell per
// line and the one with the shorter way stops at its end. After the triangle the lines are a fan
// sharing the end that stopped, the other end walking along its edge one cell per line, so all
// of them have the same major axis. Walked from the left end, line (0, b)-(j, 0) with j > b has
// its cell of column x at b - floor(((x + 1) b - 1) / j), and line (0, k)-(a, 0) with k > a its
// cell of row y at floor(((k - y + 1) a - 1) / k) (a >= 1). From one line of the fan to the next
// these move by at most one cell, the same way, so each column (x-major) or row (y-major) of the
// fan is one unbroken run between its outermost lines, and those runs fall or rise with the
// column: each row of the fan is then one run too, from the first cell of the steepest line
// reaching it to the last cell of the last line. One value for every line, so the map is the
// union of the triangle and these runs (held on every grid up to 40 x 40 and on larger ones, at
// every percent, against the lines drawn one by one).
template <TNyxFxProfile P>
void DiagonalBody(uint8_t* map, int32_t w, int32_t h, uint8_t p) noexcept {
  const uint8_t v = FxFlatValue(P, p);
  const int32_t a = 2 * MulDiv(w - 1, p, 100);
  const int32_t b = 2 * MulDiv(h - 1, p, 100);
  auto fillRun = [&](int32_t y, int64_t lo, int64_t hi) {
    FillRowSpan(map, w, y, std::max<int64_t>(lo, 0), std::min<int64_t>(hi, w - 1), v);
  };
  if (a > b) {
    // j = 0..b join (0, j) to (j, 0); then k stays at b: the fan (0, b)-(j, 0), j = b + 1..a,
    // reaches every row 0..b, from line b + 1 to line a.
    FillCornerTriangle(map, w, h, TCorner::TopLeft, b, v);
    for (int32_t y = 0; y <= b && y < h; ++y) {
      int64_t lo, hi, unused;
      MapLineRowSpan(0, b, b + 1, 0, y, lo, unused);
      MapLineRowSpan(0, b, a, 0, y, unused, hi);
      fillRun(y, lo, hi);
    }
  } else {
    // The fan (0, k)-(a, 0), k = a + 1..b: row y is reached by the lines k >= y.
    FillCornerTriangle(map, w, h, TCorner::TopLeft, a, v);
    for (int32_t y = 0; y <= b && y < h && a < b; ++y) {
      int64_t lo, hi, unused;
      MapLineRowSpan(0, std::max(y, a + 1), a, 0, y, lo, unused);
      MapLineRowSpan(0, b, a, 0, y, unused, hi);
      fillRun(y, lo, hi);
    }
  }
}

// After the triangle, each family of DiagonalIn is a fan: lines sharing one end while the other
// walks along an edge one cell per line, all with the same major axis. With s steps from a
// line's start, its minor offset is floor(((s + 1) * a - 1) / m). At every position along the
// major axis, neighbouring lines of the fan are at most one cell apart and move the same way as
// the walking end advances, so the lines through that position cover one unbroken run, from
// the first line's cell there to the last one's: filling those runs writes exactly the cells
// the lines would (one value, so their order does not matter).
inline int64_t FanOffset(int64_t steps, int64_t a, int64_t m) noexcept {
  return ((steps + 1) * a - 1) / m;
}

inline void FillColumn(uint8_t* map, int32_t w, int64_t x, int64_t y0, int64_t y1, uint8_t v) noexcept {
  for (int64_t y = y0; y <= y1; ++y) map[y * w + x] = v;
}

// Columns x0 + i holding the rows Lo[i]..Hi[i], written row by row: a column-wise fill touches
// a new cache line with every cell. When both bounds never fall with i (or never rise), the
// columns holding a row are those with Lo <= y (a prefix, or a suffix) and Hi >= y (a suffix, or
// a prefix): one run per row, whose ends move one way from row to row. Otherwise column by
// column.
class TColumnRuns {
 public:
  bool Reserve(int64_t n) noexcept {
    try {
      FLo.resize(static_cast<size_t>(n));
      FHi.resize(static_cast<size_t>(n));
      return true;
    } catch (const std::bad_alloc&) {
      return false;
    }
  }
  void Set(int64_t i, int64_t lo, int64_t hi) noexcept {
    FLo[static_cast<size_t>(i)] = lo;
    FHi[static_cast<size_t>(i)] = hi;
  }
  void Fill(uint8_t* map, int32_t w, int64_t x0, uint8_t v) const noexcept {
    const size_t n = FLo.size();
    if (n == 0) return;
    bool rising = true, falling = true;
    for (size_t i = 1; i < n; ++i) {
      rising = rising && FLo[i] >= FLo[i - 1] && FHi[i] >= FHi[i - 1];
      falling = falling && FLo[i] <= FLo[i - 1] && FHi[i] <= FHi[i - 1];
    }
    if (!rising && !falling) {
      for (size_t i = 0; i < n; ++i) FillColumn(map, w, x0 + static_cast<int64_t>(i), FLo[i], FHi[i], v);
      return;
    }
    // k-th column in the rising direction
    auto at = [&](size_t k) { return rising ? k : n - 1 - k; };
    const int64_t yFirst = FLo[at(0)], yLast = FHi[at(n - 1)];
    size_t reached = 0, from = 0;  // columns [from, reached) hold row y
    for (int64_t y = yFirst; y <= yLast; ++y) {
      while (reached < n && FLo[at(reached)] <= y) ++reached;
      while (from < n && FHi[at(from)] < y) ++from;
      if (from >= reached) continue;
      const int64_t a = x0 + static_cast<int64_t>(at(from)), b = x0 + static_cast<int64_t>(at(reached - 1));
      FillRowSpan(map, w, y, std::min(a, b), std::max(a, b), v);
    }
  }

 private:
  std::vector<int64_t> FLo, FHi;
};

// From the bottom-left and the top-right corner toward the main diagonal. Each family starts
// with diagonals from its corner while both ends advance (a triangle, as above), then fans out.
// a <= W - 1 and b <= H - 1, so every cell of these lines lies inside the grid.
template <TNyxFxProfile P>
void DiagonalInBody(uint8_t* map, int32_t w, int32_t h, uint8_t p) noexcept {
  const uint8_t v = FxFlatValue(P, p);
  const int32_t a = RoundPercentOf(p, w - 1);
  const int32_t b = RoundPercentOf(p, h - 1);
  if (a > b) {
    // (0, H-1-k)-(j, H-1) with k = j up to b, then the fan from (0, H-1-b) to (j, H-1), j > b.
    FillCornerTriangle(map, w, h, TCorner::BottomLeft, b, v);
    // (W-1-t, 0)-(W-1, k) with k = t up to b, then the fan from (W-1-t, 0) to (W-1, b), t > b.
    FillCornerTriangle(map, w, h, TCorner::TopRight, b, v);
    if (b == 0) {  // the fans are runs of the bottom and the top row
      FillRowSpan(map, w, h - 1, 0, a, v);
      FillRowSpan(map, w, 0, w - 1 - a, w - 1, v);
      return;
    }
    const int64_t y0 = h - 1 - b;
    TColumnRuns runs;
    if (!runs.Reserve(a + 1)) {
      for (int64_t i = 0; i <= a; ++i) {  // column i: lines j = max(i, b + 1)..a, offset falls with j
        const int64_t jLo = std::max<int64_t>(i, b + 1);
        FillColumn(map, w, i, y0 + FanOffset(i, b, a), y0 + FanOffset(i, b, jLo), v);
      }
      for (int64_t u = 0; u <= a; ++u) {  // column W-1-u: lines t = max(u, b + 1)..a, offset grows with t
        const int64_t tLo = std::max<int64_t>(u, b + 1);
        FillColumn(map, w, w - 1 - u, FanOffset(tLo - u, b, tLo), FanOffset(a - u, b, a), v);
      }
      return;
    }
    for (int64_t i = 0; i <= a; ++i) {
      const int64_t jLo = std::max<int64_t>(i, b + 1);
      runs.Set(i, y0 + FanOffset(i, b, a), y0 + FanOffset(i, b, jLo));
    }
    runs.Fill(map, w, 0, v);
    for (int64_t x = w - 1 - a; x <= w - 1; ++x) {  // u = W-1-x
      const int64_t u = w - 1 - x, tLo = std::max<int64_t>(u, b + 1);
      runs.Set(x - (w - 1 - a), FanOffset(tLo - u, b, tLo), FanOffset(a - u, b, a));
    }
    runs.Fill(map, w, w - 1 - a, v);
  } else {
    // (0, H-1-k)-(j, H-1) with j = k up to a, then the fan from (0, H-1-k) to (a, H-1), k > a.
    FillCornerTriangle(map, w, h, TCorner::BottomLeft, a, v);
    // (W-1-k, 0)-(W-1, k) with j = W-1-k down to W-1-a, then the fan from (W-1-a, 0) to (W-1, k).
    FillCornerTriangle(map, w, h, TCorner::TopRight, a, v);
    if (b == a) return;
    if (a == 0) {  // the fans are runs of the left and the right column
      FillColumn(map, w, 0, h - 1 - b, h - 1, v);
      FillColumn(map, w, w - 1, 0, b, v);
      return;
    }
    for (int64_t d = 0; d <= b; ++d) {  // row H-1-d: lines k = max(d, a + 1)..b, offset grows with k
      const int64_t kLo = std::max<int64_t>(d, a + 1);
      FillRowSpan(map, w, h - 1 - d, FanOffset(kLo - d, a, kLo), FanOffset(b - d, a, b), v);
    }
    for (int64_t y = 0; y <= b; ++y) {  // row y: lines k = max(y, a + 1)..b, offset falls with k
      const int64_t kLo = std::max<int64_t>(y, a + 1);
      FillRowSpan(map, w, y, w - 1 - a + FanOffset(y, a, b), w - 1 - a + FanOffset(y, a, kLo), v);
    }
  }
}

// From the main diagonal toward the bottom-left and the top-right corner. With W > H the second
// family ends one column right of the grid, at (W, H - k); those ends are dropped cells.
//
// Each family first moves both ends one cell per line, then, once one end has reached its
// corner, fans out from it. With one value for every line the map is their union, and every
// row of it is one range (the lines of a family are at most a cell apart wherever they cross a
// row or a column, and the two families meet on the diagonal). Its ends lie on the first line,
// the line where the fan begins or the last line of a family, or on the edge cells the moving
// ends pass over: the left or right column, the bottom row, and for the ends beyond the grid
// the right column where those lines leave it (held on every grid up to 40 x 40 and on larger
// ones, at every percent, against the lines drawn one by one).
struct TLine {
  int32_t x1, y1, x2, y2;
};

struct TDiagonalFamily {
  TLine first, fan, last;
};

struct TRowRange {
  int64_t lo = INT64_MAX, hi = INT64_MIN;
  void Take(int64_t l, int64_t h) noexcept {
    lo = std::min(lo, l);
    hi = std::max(hi, h);
  }
  void TakeLine(const TLine& l, int32_t y) noexcept {
    int64_t sLo, sHi;
    if (MapLineRowSpan(l.x1, l.y1, l.x2, l.y2, y, sLo, sHi)) Take(sLo, sHi);
  }
};

// The cells in row y of the edge stretch one end of a family's lines passes over, from the
// first line's end to the last one's.
void TakeEdgeEnds(TRowRange& row, const TDiagonalFamily& f, bool start, int32_t w, int32_t y) noexcept {
  const int32_t ax = start ? f.first.x1 : f.first.x2, ay = start ? f.first.y1 : f.first.y2;
  const int32_t bx = start ? f.last.x1 : f.last.x2, by = start ? f.last.y1 : f.last.y2;
  if (ax == bx && ax < w && y >= std::min(ay, by) && y <= std::max(ay, by)) row.Take(ax, ax);
  if (ay == by && y == ay) row.Take(std::min(ax, bx), std::max(ax, bx));
  if (ax == w && bx == w) {  // ends beyond the grid: the lines' rows in its last column
    TRowRange rows;          // the walk is the same with the axes swapped
    rows.TakeLine({f.first.y1, f.first.x1, f.first.y2, f.first.x2}, w - 1);
    rows.TakeLine({f.last.y1, f.last.x1, f.last.y2, f.last.x2}, w - 1);
    if (y >= rows.lo && y <= rows.hi) row.Take(w - 1, w - 1);
  }
}

template <TNyxFxProfile P>
void DiagonalOutBody(uint8_t* map, int32_t w, int32_t h, uint8_t p) noexcept {
  const uint8_t v = FxFlatValue(P, p);
  const int32_t a = RoundPercentOf(p, w - 1);
  const int32_t b = RoundPercentOf(p, h - 1);
  TDiagonalFamily families[2];
  if (a > b) {  // (0, k)-(W-1-j, H-1) and (j, 0)-(W, H-k), k = min(j, b), j = 0..a
    families[0] = {{0, 0, w - 1, h - 1}, {0, b, w - 1 - b, h - 1}, {0, b, w - 1 - a, h - 1}};
    families[1] = {{0, 0, w, h}, {b, 0, w, h - b}, {a, 0, w, h - b}};
  } else {  // (j, 0)-(W-1, H-1-k) and (0, k)-(W-1-j, H-1), j = min(k, a), k = 0..b
    families[0] = {{0, 0, w - 1, h - 1}, {a, 0, w - 1, h - 1 - a}, {a, 0, w - 1, h - 1 - b}};
    families[1] = {{0, 0, w - 1, h - 1}, {0, a, w - 1 - a, h - 1}, {0, b, w - 1 - a, h - 1}};
  }
  for (int32_t y = 0; y < h; ++y) {
    TRowRange row;
    for (const TDiagonalFamily& f : families) {
      row.TakeLine(f.first, y);
      row.TakeLine(f.fan, y);
      row.TakeLine(f.last, y);
      TakeEdgeEnds(row, f, true, w, y);
      TakeEdgeEnds(row, f, false, w, y);
    }
    FillRowSpan(map, w, y, std::max<int64_t>(row.lo, 0), std::min<int64_t>(row.hi, w - 1), v);
  }
}

// ---- Smooth diagonals -----------------------------------------------------------------------
//
// Each family of lines of the smooth diagonals becomes, in a frame mirrored so that its corner
// is the top-left one, a sequence of lines joining (0, y) on the left edge to (x, 0) on the top
// edge, walked from the left edge or from the top edge, whose x and y grow by 0 or 1 from one
// line to the next (outward). For two such neighbours, in every row both reach, the outer
// line's cells start and end no further left than the inner one's and start at most one cell
// right of the inner one's end; a line's end on the left edge is the first cell of its last
// row. (From the left edge with x >= y, row r > 0 holds the cells floor(x - r*x/y) up to
// floor(x - (r-1)*x/y) - 1, which shows it for those lines; all cases were checked for ends up
// to 700 and at random up to 6000, and the tests check them for smaller ends.) So the lines
// reaching a row, the outer ones from the first whose y is at least the row's, cover one run of
// it, and which line wrote a cell last follows from the run ends alone: with later lines
// outward it is the outermost line starting at or before the cell, with later lines inward the
// innermost one ending at or after it.
//
// The values never grow from one element to the next, so the elements of one value form runs
// ("groups"); within a group the order of writes does not matter. In each row a group then owns
// the cells from its innermost reaching line's start to the next group's (later lines outward),
// or after the previous group's outermost line's end up to its own (later lines inward). Those
// starts and ends are floor-linear in the row, so they are stepped row by row without division.

enum class TCornerWalk : uint8_t { FromLeft, FromTop };

// The first (high = false) or last column of the line's cells in each row it reaches, from row
// y0 on. In row r the walk from the left edge has taken t = y - r minor steps, the walk from the
// top edge r.
TSpanEnd CornerLineEnd(TCornerWalk walk, int64_t x, int64_t y, bool high, int64_t y0) noexcept {
  TSpanEnd e;
  if (x == 0 || y == 0) {  // column 0 or the cells 0..x of row 0
    e.Init(0, 0, 1, y0, high ? x : 0, 0);
  } else if (walk == TCornerWalk::FromLeft) {  // (0, y)-(x, 0)
    if (x < y) {
      e.Init(-x, (y + 1) * x - 1, y, y0, 0, 1);  // one cell per row
    } else if (!high) {
      e.Init(-x, x * y, y, y0, 0, 1);
    } else {
      e.Init(-x, (y + 1) * x, y, y0, -1, 1);
      e.hi = x;  // row 0 ends at the line's end
    }
  } else if (x < y) {  // (x, 0)-(0, y)
    e.Init(x, x - 1, y, y0, x, -1);
  } else if (high) {
    e.Init(x, 0, y, y0, x, -1);
  } else {
    e.Init(x, x, y, y0, x + 1, -1);
    e.lo = 0;  // row y starts at the line's end
  }
  return e;
}

struct TCornerGroup {
  int64_t firstX, firstY, lastX, lastY;  // the innermost and the outermost line
  uint8_t v;
};

struct TCornerFamily {
  TCornerWalk walk;
  bool inward;            // later elements lie toward the corner
  bool mirrorX, mirrorY;  // from the corner frame to the map
  std::vector<TCornerGroup> groups;

  // Lines in the order of the elements.
  void Add(int64_t x, int64_t y, uint8_t v) {
    if (groups.empty() || groups.back().v != v) {
      groups.push_back({x, y, x, y, v});
    } else {
      groups.back().lastX = x;
      groups.back().lastY = y;
    }
  }
};

// The corner frames' coordinates the 32-bit ends hold.
constexpr int64_t kCornerFrameLimit = int64_t{1} << 28;

void FillCornerFamily(uint8_t* map, int32_t w, int32_t h, TCornerFamily& f, const TRowCover* under,
                      TRowCover* cover) noexcept {
  std::vector<TCornerGroup>& g = f.groups;
  if (g.empty() || w < 1 || h < 1) return;
  if (f.inward) {  // into the outward order
    std::reverse(g.begin(), g.end());
    for (TCornerGroup& grp : g) {
      std::swap(grp.firstX, grp.lastX);
      std::swap(grp.firstY, grp.lastY);
    }
  }
  const size_t ng = g.size();
  std::vector<uint8_t> values(ng);
  for (size_t k = 0; k < ng; ++k) values[k] = g[k].v;
  // Group k ends where edge k + shift says: just before the next group's start with later lines
  // outward (the edges are kept one cell back), at its own outermost line's end with later
  // lines inward.
  const size_t shift = f.inward ? 0 : 1;
  TSpanEnds ends(ng + 1);
  std::vector<int64_t> stops(ng + 1);
  std::vector<std::array<uint8_t, 16>> words(ng + 1);
  for (size_t k = 0; k < ng; ++k) words[k].fill(values[k]);
  TSpanEnd left = CornerLineEnd(f.walk, g[0].firstX, g[0].firstY, false, 0);
  TSpanEnd right = CornerLineEnd(f.walk, g[ng - 1].lastX, g[ng - 1].lastY, true, 0);
  const int64_t innerY = g[0].firstY;
  const int64_t rows = std::min<int64_t>(h - 1, g[ng - 1].lastY);
  // Every line's cells move left from row to row, so the groups of a row that start inside the
  // grid stay inside until their lines end: their edges are stepped, those of groups not yet
  // reached are first placed when a row needs them.
  size_t gc = 0;    // the group of the innermost line reaching the row
  size_t live = 0;  // edges up to live - 1 are placed at the row (those below gc + shift unused)
  int64_t y = 0;
  auto place = [&](size_t e) {
    for (; live <= e; ++live) {
      const TCornerGroup& grp = g[live];
      TSpanEnd e = f.inward ? CornerLineEnd(f.walk, grp.lastX, grp.lastY, true, y)
                            : CornerLineEnd(f.walk, grp.firstX, grp.firstY, false, y);
      ends.Set(live, e.Offset(-static_cast<int64_t>(shift)));
    }
  };
  for (; y <= rows; ++y) {
    while (g[gc].lastY < y) ++gc;
    live = std::max(live, gc + shift);
    const int64_t r = f.mirrorY ? h - 1 - y : y;
    uint8_t* row = map + r * w;
    const int64_t start = y <= innerY ? left.Value() : 0;  // else a line of the row's own y starts at 0
    const int64_t end = right.Value();
    int64_t lo = std::max<int64_t>(start, 0), hi = std::min<int64_t>(end, w - 1);
    if (f.mirrorX) {
      const int64_t t = w - 1 - hi;
      hi = w - 1 - lo;
      lo = t;
    }
    if (cover != nullptr && lo <= hi) cover[r] = {static_cast<int32_t>(lo), static_cast<int32_t>(hi)};
    const TRowCover* u = under != nullptr && under[r].lo <= hi && under[r].hi >= lo ? under + r : nullptr;
    // The runs of the row, group by group from gc on, left to right in the corner frame, up to the
    // grid's right edge, each starting after the previous one's end; a row whose runs reach back
    // is written again run by run.
    TRowStop stop = TRowStop::Done;
    if (start < w) {
      const int64_t rowHi = std::min<int64_t>(end, w - 1);
      int64_t ulo = INT64_MAX, uhi = INT64_MAX;  // the other family's cells, in frame columns
      if (u != nullptr) {
        ulo = f.mirrorX ? w - 1 - u->hi : u->lo;
        uhi = f.mirrorX ? w - 1 - u->lo : u->hi;
      }
      TRowRuns at = RowRunsFrom(gc, start, rowHi, ulo, uhi);
      for (;;) {
        const size_t kPlaced = live - shift;  // live >= gc + shift
        stop = f.mirrorX ? PutRowRuns<true>(row, w, u, values.data(), words.data(), ends.Data() + shift,
                                            kPlaced, ng - 1, end, rowHi, uhi, at)
                         : PutRowRuns<false>(row, w, u, values.data(), words.data(), ends.Data() + shift,
                                             kPlaced, ng - 1, end, rowHi, uhi, at);
        if (stop != TRowStop::NeedsEdge) break;
        place(std::min(at.k + shift + 8, ng - 1));  // a few ahead, stepped from here on
      }
    }
    const bool ordered = stop != TRowStop::ReachesBack;
    if (!ordered) {
      size_t k = gc, runs = 0;
      int64_t a = start;
      for (; k + 1 < ng && a < w; ++k) {
        const size_t e = k + shift;
        if (e >= live) place(e);
        const int64_t stop = ends.At(e);
        stops[runs++] = stop;
        a = stop + 1;
      }
      if (k + 1 == ng && a < w) stops[runs++] = end;
      for (size_t i = 0; i < runs; ++i)
        PutFrameRun(row, w, f.mirrorX, u, i == 0 ? start : stops[i - 1] + 1, stops[i], values[gc + i]);
    }
    ends.Step(gc + shift, live);
    left.Step();
    right.Step();
  }
}

// A step from one line of a family to the next that keeps the corner frame's pattern: both ends
// move by 0 or 1, outward or inward as the family's elements go.
inline bool CornerStep(int64_t x0, int64_t y0, int64_t x1, int64_t y1, bool inward) noexcept {
  const int64_t dx = inward ? x0 - x1 : x1 - x0, dy = inward ? y0 - y1 : y1 - y0;
  return dx >= 0 && dx <= 1 && dy >= 0 && dy <= 1;
}

struct TDiagonalElement {
  int32_t x, y;
  uint8_t v;
};

// A step of the form Round(k * a) that moves by 0 or 1 from k to k + 1: a = 1 (exact products),
// or a < 1 - 2^-30 with k below 2^20, where the extended products err by less than 2^-43 each,
// so that neighbouring products differ by less than 1 and their rounded values by at most 1.
inline bool UnitStep(double a, int32_t n) noexcept {
  return n < (1 << 20) && (a == 1.0 || (a > 0 && a < 1.0 - 0x1p-30));
}

// Lines from the left edge to the top edge, k = 0..n, with the ramp's values. Both ends move by
// 0 or 1 per line and the values never grow, so only the lines where the value changes are
// formed: the last line of each value is found by bisection.
void SmoothDiagonalBody(uint8_t* map, int32_t w, int32_t h, uint8_t p) noexcept {
  const TNyxFxQuantities q = FxQuantities(w, h, p);
  const int32_t n = MulDiv(p, RoundScaled(2.5L, q.R), 100);
  const TNyxFxSmoothRamp ramp(n, p);
  if (!UnitStep(q.ax, n) || !UnitStep(q.ay, n)) {
    TNyxFxLines lines{map, w, h};
    for (int32_t k = 0; k <= n; ++k)
      lines.Add(0, FxRoundTimes(k, q.ay), FxRoundTimes(k, q.ax), 0, ramp.Element(k));
    return;
  }
  auto at = [](int32_t k, double a) { return a == 1.0 ? k : FxRoundTimes(k, a); };
  TCornerFamily family{TCornerWalk::FromLeft, false, false, false, {}};
  for (int32_t k0 = 0; k0 <= n;) {
    const uint8_t v = ramp.Element(k0);
    const int32_t lo = ramp.LastOfValue(k0, n);
    family.groups.push_back({at(k0, q.ax), at(k0, q.ay), at(lo, q.ax), at(lo, q.ay), v});
    k0 = lo + 1;
  }
  FillCornerFamily(map, w, h, family, nullptr, nullptr);
}

// SmoothDiagonalIn and SmoothDiagonalOut share the loop; the accumulators grow by repeated
// additions of the aspect steps, each sum stored as a double, not by products. The elements
// whose lines fit the corner frames (In: the second family's lines need X >= 1; Out: X and Y
// inside the grid) are filled row by row, the others, at the start or the end, drawn as lines.
template <bool In>
void SmoothDiagonalInOutBody(uint8_t* map, int32_t w, int32_t h, uint8_t p) noexcept {
  TNyxFxLines lines{map, w, h};
  const TNyxFxQuantities qs = FxQuantities(w, h, p);
  const int32_t q = MulDiv(qs.D, p, 100);
  const int32_t n = 2 * q;
  const double s = q > 0 ? static_cast<double>(static_cast<Ext>(2 * p) / q) : 2.0 * p;
  // Nothing is drawn once i reaches the larger side.
  const int32_t count = std::min(n, std::max(w, h) - 1) + 1;
  std::vector<TDiagonalElement> el(static_cast<size_t>(count));
  double gx = 0, gy = 0;
  for (int32_t i = 0; i < count; ++i) {
    const Ext x = static_cast<Ext>(2 * p) - static_cast<Ext>(i) * static_cast<Ext>(s) / 2;
    el[i] = {static_cast<int32_t>(RoundHalfEven(gx)), static_cast<int32_t>(RoundHalfEven(gy)),
             FxRampValue(RoundHalfEven(x), p)};
    // The sum is formed in extended and stored back as a double.
    gx = static_cast<double>(static_cast<Ext>(gx) + static_cast<Ext>(qs.ax));
    gy = static_cast<double>(static_cast<Ext>(gy) + static_cast<Ext>(qs.ay));
  }
  auto draw = [&](const TDiagonalElement& e) {
    if constexpr (In) {
      lines.Add(0, h - 1 - e.y, e.x, h - 1, e.v);
      lines.Add(w - e.x, 0, w - 1, e.y, e.v);
    } else {
      lines.Add(0, h - 1 - e.y, w - e.x, 0, e.v);
      lines.Add(e.x, h - 1, w - 1, e.y, e.v);
    }
  };
  // The two families' lines in their corner frames: In from the bottom-left corner (mirrored
  // vertically) and from the top-right one (mirrored horizontally, (X - 1, 0)-(0, Y)); Out from
  // the diagonal toward the top-left corner and toward the bottom-right one (turned half round).
  auto frameA = [&](const TDiagonalElement& e, int64_t& x, int64_t& y) {
    x = In ? e.x : w - e.x;
    y = In ? e.y : h - 1 - e.y;
  };
  auto frameB = [&](const TDiagonalElement& e, int64_t& x, int64_t& y) {
    x = In ? e.x - 1 : w - 1 - e.x;
    y = In ? e.y : h - 1 - e.y;
  };
  auto fits = [&](const TDiagonalElement& e) {
    int64_t ax, ay, bx, by;
    frameA(e, ax, ay);
    frameB(e, bx, by);
    return ax >= 0 && ay >= 0 && bx >= 0 && by >= 0;
  };
  int32_t first = 0;
  while (first < count && !fits(el[first])) ++first;
  if (std::max(w, h) >= kCornerFrameLimit) first = count;  // beyond the row fill's 32-bit ends
  int32_t last = first;                                    // one past the last element filled row by row
  if (first < count) {
    for (last = first + 1; last < count && fits(el[last]); ++last) {
      int64_t a0x, a0y, a1x, a1y, b0x, b0y, b1x, b1y;
      frameA(el[last - 1], a0x, a0y);
      frameA(el[last], a1x, a1y);
      frameB(el[last - 1], b0x, b0y);
      frameB(el[last], b1x, b1y);
      if (!CornerStep(a0x, a0y, a1x, a1y, !In) || !CornerStep(b0x, b0y, b1x, b1y, !In)) break;
    }
  }
  for (int32_t i = 0; i < first; ++i) draw(el[i]);
  if (first < last) {
    TCornerFamily a{TCornerWalk::FromLeft, !In, false, In, {}};
    TCornerFamily b{TCornerWalk::FromTop, !In, true, !In, {}};
    for (int32_t i = first; i < last; ++i) {
      int64_t x, y;
      frameA(el[i], x, y);
      a.Add(x, y, el[i].v);
      frameB(el[i], x, y);
      b.Add(x, y, el[i].v);
    }
    // The first family's run of each row is kept, so that the second one, where it meets
    // that run, keeps the later element's value there: the smaller one.
    std::vector<TRowCover> cover(static_cast<size_t>(h));
    FillCornerFamily(map, w, h, a, nullptr, cover.data());
    FillCornerFamily(map, w, h, b, cover.data(), nullptr);
  }
  for (int32_t i = last; i < count; ++i) draw(el[i]);
}

// ---- Cross ----------------------------------------------------------------------------------

// Columns cx - c div 4..cx + c div 4 over rows cy - d..cy + d, and rows cy - d div 4..cy + d div 4
// over columns cx - c..cx + c, all of one value: row by row the union is a single run, the wide
// one inside the side arms (whose rows lie within the upright arm's).
template <TNyxFxProfile P>
void CrossOutBody(uint8_t* map, int32_t w, int32_t h, uint8_t p) noexcept {
  const uint8_t v = FxFlatValue(P, p);
  const int32_t cx = w / 2, cy = h / 2;
  const int32_t c = MulDiv(p, 2 * w, 100);
  const int32_t d = MulDiv(p, 2 * h, 100);
  for (int32_t y = std::max(0, cy - d), e = std::min(h - 1, cy + d); y <= e; ++y) {
    const int32_t reach = y >= cy - d / 4 && y <= cy + d / 4 ? c : c / 4;
    const int32_t lo = std::max(0, cx - reach), hi = std::min(w - 1, cx + reach);
    if (lo <= hi)
      std::memset(map + static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(lo), v,
                  static_cast<size_t>(hi - lo + 1));
  }
}

// Closed outlines of a plus sign, twelve segments each, k = 0..n with the ramp's values.
void SmoothCrossLines(uint8_t* map, int32_t w, int32_t h, const TNyxFxQuantities& q, int32_t n,
                      const TNyxFxSmoothRamp& ramp) noexcept {
  TNyxFxLines lines{map, w, h};
  const int32_t cx = q.cx, cy = q.cy;
  for (int32_t k = 0; k <= n; ++k) {
    const uint8_t v = ramp.Element(k);
    const int32_t X = FxRoundTimes(k, q.ax), Y = FxRoundTimes(k, q.ay);
    const int32_t x1 = cx - X / 2, x2 = cx + X / 2;
    const int32_t y1 = cy - Y / 2, y2 = cy + Y / 2;
    const int32_t pts[13][2] = {{x1, cy + Y}, {x1, y2},     {cx - X, y2}, {cx - X, y1}, {x1, y1},
                                {x1, cy - Y}, {x2, cy - Y}, {x2, y1},     {cx + X, y1}, {cx + X, y2},
                                {x2, y2},     {x2, cy + Y}, {x1, cy + Y}};
    for (int s = 0; s < 12; ++s) lines.Add(pts[s][0], pts[s][1], pts[s + 1][0], pts[s + 1][1], v);
  }
}

// The outlines filled row by row. With u = |x - cx| and t = |y - cy|, outline k holds (u, t) when
//   (a) u = X div 2 and Y div 2 <= t <= Y   (the long sides of the upright arms),
//   (b) u = X and t <= Y div 2              (the ends of the side arms),
//   (c) t = Y div 2 and X div 2 <= u <= X   (the long sides of the side arms),
//   (d) t = Y and u <= X div 2              (the ends of the upright arms),
// alike in all four quadrants. An outline writes one value and later ones overwrite it, so a
// cell ends with the value of the last outline holding it. When X and Y move by 0 or 1 from one
// outline to the next, the outlines holding row t form runs of k read from the first and last k
// of each Y, and the last of them holding u from the last k of each X:
//   (d) the run of Y = t, its last k for u <= X div 2;
//   (a), (c) the run of t <= Y <= 2t + 1, for u from X div 2 of its first k to X div 2 of its last
//       (or X of its last where some Y div 2 = t), each u taking the last k with X <= 2u + 1;
//   (b) every k with Y >= 2t, for u from its first X on, each u taking the last k with X = u;
// together one run of u from the centre. The values never grow with k, so the value of the
// largest of these k is the smallest of their values: the row is formed by byte minima over
// per-column tables, then copied into rows cy - t and cy + t.
void SmoothCrossOutBody(uint8_t* map, int32_t w, int32_t h, uint8_t p) noexcept {
  const TNyxFxQuantities q = FxQuantities(w, h, p);
  const int32_t n = MulDiv(p, RoundScaled(2.5L, q.M), 100) / 2;
  const TNyxFxSmoothRamp ramp(n, p);
  if (!UnitStep(q.ax, n) || !UnitStep(q.ay, n)) return SmoothCrossLines(map, w, h, q, n, ramp);
  std::vector<uint8_t> value(static_cast<size_t>(n) + 1);
  std::vector<int32_t> xs(static_cast<size_t>(n) + 1), ys(static_cast<size_t>(n) + 1);
  for (int32_t k = 0; k <= n; ++k) {
    value[k] = ramp.Element(k);
    if (k > 0 && value[k] > value[k - 1]) return SmoothCrossLines(map, w, h, q, n, ramp);
    xs[k] = FxRoundTimes(k, q.ax);
    ys[k] = FxRoundTimes(k, q.ay);
  }
  const int32_t cx = q.cx, cy = q.cy, xn = xs[n], yn = ys[n];
  // From 0 by steps of 0 or 1 every X in 0..xn and Y in 0..yn is taken by a run of k.
  std::vector<int32_t> lastX(static_cast<size_t>(xn) + 1), lastY(static_cast<size_t>(yn) + 1);
  for (int32_t k = 0; k <= n; ++k) {
    lastX[xs[k]] = k;
    lastY[ys[k]] = k;
  }
  auto firstY = [&](int32_t y) { return y == 0 ? 0 : lastY[y - 1] + 1; };
  // Per column, at u = |x - cx|: the values of the last k with X <= 2u + 1 and with X = u
  // (past xn the last outline).
  std::vector<uint8_t> half(static_cast<size_t>(w)), at(static_cast<size_t>(w));
  for (int32_t x = 0; x < w; ++x) {
    const int32_t u = x < cx ? cx - x : x - cx;
    half[x] = value[2 * u + 1 <= xn ? lastX[2 * u + 1] : n];
    at[x] = value[u <= xn ? lastX[u] : n];
  }
  // The left side reaches u = cx; on even widths the right one a column less.
  const int32_t uRight = w - 1 - cx;
  std::vector<uint8_t> row(static_cast<size_t>(w));
  uint8_t* const r = row.data();
  // Columns cx - uHi..cx - uLo and cx + uLo..cx + uHi, clipped to the grid.
  auto sides = [&](int32_t uLo, int32_t uHi, auto&& f) {
    for (int32_t x = cx - uHi; x <= cx - uLo; ++x) f(x);
    for (int32_t x = cx + uLo, e = cx + std::min(uHi, uRight); x <= e; ++x) f(x);
  };
  const int32_t tEnd = std::min(cy, yn);
  for (int32_t t = 0; t <= tEnd; ++t) {
    const int32_t kEnd = lastY[t], kLo = firstY(t), kSide = lastY[std::min(2 * t + 1, yn)];
    const bool sideArms = 2 * t <= yn;
    const int32_t uEnd = std::min(sideArms ? xn : xs[kSide] / 2, cx);
    const int32_t lo = cx - uEnd, hi = cx + std::min(uEnd, uRight);
    std::memset(r + lo, 255, static_cast<size_t>(hi - lo + 1));
    const uint8_t vEnd = value[kEnd], vSide = value[kSide];
    sides(0, std::min(xs[kEnd] / 2, uEnd), [&](int32_t x) { r[x] = std::min(r[x], vEnd); });
    sides(xs[kLo] / 2, std::min(sideArms ? xs[kSide] : xs[kSide] / 2, uEnd),
          [&](int32_t x) { r[x] = std::min(r[x], std::max(half[x], vSide)); });
    if (sideArms) sides(xs[firstY(2 * t)], uEnd, [&](int32_t x) { r[x] = std::min(r[x], at[x]); });
    const size_t len = static_cast<size_t>(hi - lo + 1);
    std::memcpy(map + static_cast<size_t>(cy - t) * w + lo, r + lo, len);
    if (t > 0 && cy + t < h) std::memcpy(map + static_cast<size_t>(cy + t) * w + lo, r + lo, len);
  }
}

// ---- Rectangles -----------------------------------------------------------------------------

void RectOutline(const TNyxFxLines& lines, const TNyxFxQuantities& q, int32_t f, uint8_t v) noexcept {
  const int32_t a = FxRoundTimes(f, q.ax), b = FxRoundTimes(f, q.ay);
  lines.Add(q.cx - a, q.cy + b, q.cx - a, q.cy - b, v);
  lines.Add(q.cx - a, q.cy - b, q.cx + a, q.cy - b, v);
  lines.Add(q.cx + a, q.cy - b, q.cx + a, q.cy + b, v);
  lines.Add(q.cx + a, q.cy + b, q.cx - a, q.cy + b, v);
}

// The outlines' half extents a_f = Round(f ax) and b_f = Round(f ay), f = 0..n. The outlines are
// filled row by row when both start at 0 and grow by 0 or 1 per outline and one of them is f
// itself (the longer side's step is exactly 1); false otherwise, and the caller draws them.
bool RectSteps(const TNyxFxQuantities& q, int32_t n, std::vector<int32_t>& as, std::vector<int32_t>& bs) {
  if (q.ax != 1.0 && q.ay != 1.0) return false;
  as.resize(static_cast<size_t>(n) + 1);
  bs.resize(static_cast<size_t>(n) + 1);
  for (int32_t f = 0; f <= n; ++f) {
    as[f] = FxRoundTimes(f, q.ax);
    bs[f] = FxRoundTimes(f, q.ay);
    const int32_t da = f == 0 ? as[0] : as[f] - as[f - 1], db = f == 0 ? bs[0] : bs[f] - bs[f - 1];
    if (da < 0 || da > 1 || db < 0 || db > 1) return false;
  }
  return true;
}

// Outline f holds the cell at offsets (u, t) from the centre when a_f = u and t <= b_f, or b_f = t
// and u <= a_f. With a_f = f and b_f taking every value from 0 to b_n: a cell with u <= n and
// t <= b_n lies on outline u when b_u >= t, and otherwise on the outlines with b_f = t, which
// then lie beyond u. So one value fills the whole rectangle of the last outline. Of several
// outlines over a cell the last one's value stays: that is outline u while b_u > t, else the
// last outline L_t with b_f = t, so row t holds ramp(L_t) where u <= L_t and ramp(u) beyond.
// With b_f = f instead, row t holds ramp(t) where u < a_t and ramp of the last outline with
// a_f = u beyond. Each row is thus a copy of one row of column values, its centre filled with
// one value, written into rows cy - t and cy + t.
template <typename Ramp>
void FillRectRows(uint8_t* map, int32_t w, int32_t h, const TNyxFxQuantities& q, int32_t n,
                  const std::vector<int32_t>& as, const std::vector<int32_t>& bs, Ramp ramp) {
  const bool alongX = q.ax == 1.0;  // a_f = f (a tie of the sides gives both)
  const int32_t an = as[n], bn = bs[n];
  // lastOf[v]: the last outline whose other extent is v.
  const std::vector<int32_t>& other = alongX ? bs : as;
  std::vector<int32_t> lastOf(static_cast<size_t>(other[n]) + 1);
  for (int32_t f = 0; f <= n; ++f) lastOf[other[f]] = f;
  // The columns of the last rectangle inside the grid, and their values outside the centre.
  const int64_t x0 = std::max<int64_t>(int64_t{q.cx} - an, 0),
                x1 = std::min<int64_t>(int64_t{q.cx} + an, w - 1);
  if (x0 > x1) return;
  std::vector<uint8_t> columns(static_cast<size_t>(x1 - x0 + 1));
  for (int64_t x = x0; x <= x1; ++x) {
    const int32_t u = static_cast<int32_t>(x < q.cx ? q.cx - x : x - q.cx);
    columns[x - x0] = ramp(alongX ? u : lastOf[u]);
  }
  for (int32_t t = 0; t <= bn; ++t) {
    if (q.cy - t < 0 && q.cy + t >= h) break;
    // The centre: u < reach carries centre.
    const int32_t reach = alongX ? lastOf[t] + 1 : as[t];
    const uint8_t centre = ramp(alongX ? lastOf[t] : t);
    const int64_t c0 = std::max<int64_t>(int64_t{q.cx} - reach + 1, x0),
                  c1 = std::min<int64_t>(int64_t{q.cx} + reach - 1, x1);
    for (const int64_t y : {int64_t{q.cy} - t, int64_t{q.cy} + t}) {
      if (y < 0 || y >= h || (t == 0 && y != q.cy)) continue;
      uint8_t* row = map + y * w;
      std::memcpy(row + x0, columns.data(), columns.size());
      if (c0 <= c1) std::memset(row + c0, centre, static_cast<size_t>(c1 - c0 + 1));
      if (t == 0) break;
    }
  }
}

template <TNyxFxProfile P>
void RectOutBody(uint8_t* map, int32_t w, int32_t h, uint8_t p) noexcept {
  const uint8_t v = FxFlatValue(P, p);
  const TNyxFxQuantities q = FxQuantities(w, h, p);
  const int32_t n = MulDiv(p, q.M, 100) / 2;
  try {
    std::vector<int32_t> as, bs;
    if (RectSteps(q, n, as, bs)) {
      const int64_t x0 = std::max<int64_t>(int64_t{q.cx} - as[n], 0),
                    x1 = std::min<int64_t>(int64_t{q.cx} + as[n], w - 1);
      const int64_t y0 = std::max<int64_t>(int64_t{q.cy} - bs[n], 0),
                    y1 = std::min<int64_t>(int64_t{q.cy} + bs[n], h - 1);
      for (int64_t y = y0; y <= y1 && x0 <= x1; ++y) FillRowSpan(map, w, y, x0, x1, v);
      return;
    }
  } catch (const std::bad_alloc&) {  // the outlines need no memory
  }
  TNyxFxLines lines{map, w, h};
  for (int32_t f = 0; f <= n; ++f) RectOutline(lines, q, f, v);
}

void SmoothRectOutBody(uint8_t* map, int32_t w, int32_t h, uint8_t p) noexcept {
  const TNyxFxQuantities q = FxQuantities(w, h, p);
  const int32_t n = MulDiv(p, RoundScaled(1.6L, q.M), 100) / 2;
  const TNyxFxSmoothRamp ramp(n, p);
  try {
    std::vector<int32_t> as, bs;
    if (RectSteps(q, n, as, bs)) {
      std::vector<uint8_t> values(static_cast<size_t>(n) + 1);
      for (int32_t f = 0; f <= n; ++f) values[f] = ramp.Element(f);
      FillRectRows(map, w, h, q, n, as, bs, [&values](int32_t f) { return values[f]; });
      return;
    }
  } catch (const std::bad_alloc&) {
  }
  TNyxFxLines lines{map, w, h};
  for (int32_t f = 0; f <= n; ++f) RectOutline(lines, q, f, ramp.Element(f));
}

// ---- Run forms ------------------------------------------------------------------------------
// Cross, rectangle and diagonal rows of one value are one or two runs between zeros: their run
// forms give those runs, so a quarter-turned frame need not turn their maps.

// Rows whose cells lo .. hi hold v (none when lo > hi), the rest 0.
inline bool PutCentreRun(TNyxFxRunRows& out, int32_t w, int64_t lo, int64_t hi, uint8_t v) noexcept {
  if (lo > hi) return out.Put(w, 0);
  return out.Put(static_cast<int32_t>(lo), 0) && out.Put(static_cast<int32_t>(hi + 1), v) && out.Put(w, 0);
}

// The zero map of p = 0 (FxFadeEffect draws nothing).
int32_t ZeroRuns(TNyxFxFadeRun* runs, int32_t* starts, int32_t max, int32_t w, int32_t y0,
                 int32_t y1) noexcept {
  return FxPutRunRows(runs, starts, max, y0, y1, [w](int32_t, TNyxFxRunRows& out) { return out.Put(w, 0); });
}

template <TNyxFxProfile P>
int32_t CrossOutRuns(TNyxFxFadeRun* runs, int32_t* starts, int32_t max, int32_t w, int32_t h, int32_t y0,
                     int32_t y1, uint8_t p) noexcept {
  if (w < 1 || h < 1) return 0;
  if (p == 0) return ZeroRuns(runs, starts, max, w, y0, y1);
  if (p > 100) p = 100;
  const uint8_t v = FxFlatValue(P, p);
  const int32_t cx = w / 2, cy = h / 2;
  const int32_t c = MulDiv(p, 2 * w, 100);
  const int32_t d = MulDiv(p, 2 * h, 100);
  return FxPutRunRows(runs, starts, max, y0, y1, [&](int32_t y, TNyxFxRunRows& out) {
    if (y < cy - d || y > cy + d) return out.Put(w, 0);
    const int32_t reach = y >= cy - d / 4 && y <= cy + d / 4 ? c : c / 4;
    return PutCentreRun(out, w, std::max(0, cx - reach), std::min(w - 1, cx + reach), v);
  });
}

// RectSteps without its tables: the last outline's half extents when it holds.
bool RectStepsHold(const TNyxFxQuantities& q, int32_t n, int32_t& an, int32_t& bn) noexcept {
  if (q.ax != 1.0 && q.ay != 1.0) return false;
  int32_t pa = 0, pb = 0;
  for (int32_t f = 0; f <= n; ++f) {
    const int32_t a = FxRoundTimes(f, q.ax), b = FxRoundTimes(f, q.ay);
    const int32_t da = f == 0 ? a : a - pa, db = f == 0 ? b : b - pb;
    if (da < 0 || da > 1 || db < 0 || db > 1) return false;
    pa = a;
    pb = b;
  }
  an = pa;
  bn = pb;
  return true;
}

template <TNyxFxProfile P>
int32_t RectOutRuns(TNyxFxFadeRun* runs, int32_t* starts, int32_t max, int32_t w, int32_t h, int32_t y0,
                    int32_t y1, uint8_t p) noexcept {
  if (w < 1 || h < 1) return 0;
  if (p == 0) return ZeroRuns(runs, starts, max, w, y0, y1);
  if (p > 100) p = 100;
  const uint8_t v = FxFlatValue(P, p);
  const TNyxFxQuantities q = FxQuantities(w, h, p);
  const int32_t n = MulDiv(p, q.M, 100) / 2;
  int32_t an = 0, bn = 0;
  if (!RectStepsHold(q, n, an, bn)) return 0;  // the outlines drawn one by one
  const int64_t x0 = std::max<int64_t>(int64_t{q.cx} - an, 0),
                x1 = std::min<int64_t>(int64_t{q.cx} + an, w - 1);
  const int64_t ya = std::max<int64_t>(int64_t{q.cy} - bn, 0),
                yb = std::min<int64_t>(int64_t{q.cy} + bn, h - 1);
  return FxPutRunRows(runs, starts, max, y0, y1, [&](int32_t y, TNyxFxRunRows& out) {
    if (y < ya || y > yb) return out.Put(w, 0);
    return PutCentreRun(out, w, x0, x1, v);
  });
}

// The diagonals of one value: the corner triangle and the fan's run of each row (DiagonalBody),
// and the one range of each row from the two families' lines and edge ends (DiagonalOutBody).
template <TNyxFxProfile P>
int32_t DiagonalRuns(TNyxFxFadeRun* runs, int32_t* starts, int32_t max, int32_t w, int32_t h, int32_t y0,
                     int32_t y1, uint8_t p) noexcept {
  if (w < 1 || h < 1) return 0;
  if (p == 0) return ZeroRuns(runs, starts, max, w, y0, y1);
  if (p > 100) p = 100;
  const uint8_t v = FxFlatValue(P, p);
  const int32_t a = 2 * MulDiv(w - 1, p, 100);
  const int32_t b = 2 * MulDiv(h - 1, p, 100);
  return FxPutRunRows(runs, starts, max, y0, y1, [&](int32_t y, TNyxFxRunRows& out) {
    int64_t t1 = 0, f0 = 0, f1 = 0;  // the triangle's cells 0 .. t1 - 1, the fan's f0 .. f1 - 1
    int64_t lo = 0, hi = -1, unused = 0;
    if (a > b) {
      if (y <= b) {
        t1 = std::min<int64_t>(b - y + 1, w);
        MapLineRowSpan(0, b, b + 1, 0, y, lo, unused);
        MapLineRowSpan(0, b, a, 0, y, unused, hi);
      }
    } else {
      if (y <= a) t1 = std::min<int64_t>(a - y + 1, w);
      if (y <= b && a < b) {
        MapLineRowSpan(0, std::max(y, a + 1), a, 0, y, lo, unused);
        MapLineRowSpan(0, b, a, 0, y, unused, hi);
      }
    }
    if (lo <= hi) {
      f0 = lo;
      f1 = hi + 1;
    }
    return FxPutTwoSpans(out, w, 0, t1, f0, f1, v);
  });
}

// DiagonalInBody's rows where they are rows (a <= b, grids at least as tall as wide, and the
// fans of one row each when b is 0): the two corner triangles and the two fans' runs. The column
// fans of wide grids are left to the procedure.
template <TNyxFxProfile P>
int32_t DiagonalInRuns(TNyxFxFadeRun* runs, int32_t* starts, int32_t max, int32_t w, int32_t h, int32_t y0,
                       int32_t y1, uint8_t p) noexcept {
  if (w < 1 || h < 1) return 0;
  if (p == 0) return ZeroRuns(runs, starts, max, w, y0, y1);
  if (p > 100) p = 100;
  const uint8_t v = FxFlatValue(P, p);
  const int64_t a = RoundPercentOf(p, w - 1);
  const int64_t b = RoundPercentOf(p, h - 1);
  if (a > b && b != 0) return 0;
  const int64_t t = std::min(a, b);  // the triangles' size
  return FxPutRunRows(runs, starts, max, y0, y1, [&](int32_t y, TNyxFxRunRows& out) {
    int64_t spans[4][2] = {};
    int32_t n = 0;
    const auto span = [&](int64_t lo, int64_t hi) {  // cells lo .. hi
      spans[n][0] = lo;
      spans[n++][1] = hi + 1;
    };
    const int64_t d = int64_t{h} - 1 - y;  // the row's steps from the bottom
    if (d <= t) span(0, std::min<int64_t>(t - d + 1, w) - 1);
    if (y <= t) span(w - std::min<int64_t>(t - y + 1, w), w - 1);
    if (a > b) {  // b = 0: the fans are runs of the bottom and the top row
      if (y == h - 1) span(0, a);
      if (y == 0) span(w - 1 - a, w - 1);
    } else if (b != a && a == 0) {  // the fans are runs of the left and the right column
      if (y >= h - 1 - b) span(0, 0);
      if (y <= b) span(w - 1, w - 1);
    } else if (b != a) {
      if (d <= b) {
        const int64_t kLo = std::max<int64_t>(d, a + 1);
        span(FanOffset(kLo - d, a, kLo), FanOffset(b - d, a, b));
      }
      if (y <= b) {
        const int64_t kLo = std::max<int64_t>(y, a + 1);
        span(w - 1 - a + FanOffset(y, a, b), w - 1 - a + FanOffset(y, a, kLo));
      }
    }
    return FxPutSpans(out, w, spans, n, v);
  });
}

template <TNyxFxProfile P>
int32_t DiagonalOutRuns(TNyxFxFadeRun* runs, int32_t* starts, int32_t max, int32_t w, int32_t h, int32_t y0,
                        int32_t y1, uint8_t p) noexcept {
  if (w < 1 || h < 1) return 0;
  if (p == 0) return ZeroRuns(runs, starts, max, w, y0, y1);
  if (p > 100) p = 100;
  const uint8_t v = FxFlatValue(P, p);
  const int32_t a = RoundPercentOf(p, w - 1);
  const int32_t b = RoundPercentOf(p, h - 1);
  TDiagonalFamily families[2];
  if (a > b) {
    families[0] = {{0, 0, w - 1, h - 1}, {0, b, w - 1 - b, h - 1}, {0, b, w - 1 - a, h - 1}};
    families[1] = {{0, 0, w, h}, {b, 0, w, h - b}, {a, 0, w, h - b}};
  } else {
    families[0] = {{0, 0, w - 1, h - 1}, {a, 0, w - 1, h - 1 - a}, {a, 0, w - 1, h - 1 - b}};
    families[1] = {{0, 0, w - 1, h - 1}, {0, a, w - 1 - a, h - 1}, {0, b, w - 1 - a, h - 1}};
  }
  return FxPutRunRows(runs, starts, max, y0, y1, [&](int32_t y, TNyxFxRunRows& out) {
    TRowRange row;
    for (const TDiagonalFamily& f : families) {
      row.TakeLine(f.first, y);
      row.TakeLine(f.fan, y);
      row.TakeLine(f.last, y);
      TakeEdgeEnds(row, f, true, w, y);
      TakeEdgeEnds(row, f, false, w, y);
    }
    if (row.lo > row.hi) return out.Put(w, 0);
    return FxPutTwoSpans(out, w, row.lo, row.hi + 1, 0, 0, v);
  });
}

// ---- Fade -----------------------------------------------------------------------------------

// Round(p / 100 * 255) differs from V at 30 and 70 (76 and 178).
void FadeBody(uint8_t* map, int32_t w, int32_t h, uint8_t p) noexcept {
  const uint8_t v = static_cast<uint8_t>(RoundPercentOf(p, 255));
  std::fill(map, map + static_cast<size_t>(w) * static_cast<size_t>(h), v);
}

}  // namespace

void FxSmoothDiagonal(uint8_t* Map, int32_t W, int32_t H, uint8_t Percent) noexcept {
  FxFadeEffect<SmoothDiagonalBody>(Map, W, H, Percent);
}
void FxSmoothDiagonalIn(uint8_t* Map, int32_t W, int32_t H, uint8_t Percent) noexcept {
  FxFadeEffect<SmoothDiagonalInOutBody<true>>(Map, W, H, Percent);
}
void FxSmoothDiagonalOut(uint8_t* Map, int32_t W, int32_t H, uint8_t Percent) noexcept {
  FxFadeEffect<SmoothDiagonalInOutBody<false>>(Map, W, H, Percent);
}
void FxSmoothDown(uint8_t* Map, int32_t W, int32_t H, uint8_t Percent) noexcept {
  FxFadeEffect<SmoothDownBody>(Map, W, H, Percent);
}
void FxSmoothIn(uint8_t* Map, int32_t W, int32_t H, uint8_t Percent) noexcept {
  FxFadeEffect<SmoothInBody>(Map, W, H, Percent);
}
void FxSmoothOut(uint8_t* Map, int32_t W, int32_t H, uint8_t Percent) noexcept {
  FxFadeEffect<SmoothOutBody>(Map, W, H, Percent);
}
void FxSmoothCrossOut(uint8_t* Map, int32_t W, int32_t H, uint8_t Percent) noexcept {
  FxFadeEffect<SmoothCrossOutBody>(Map, W, H, Percent);
}
void FxSmoothCrossIn(uint8_t* Map, int32_t W, int32_t H, uint8_t Percent) noexcept {
  FxDeriveIn(Map, W, H, Percent, fpSmooth, FxSmoothCrossOut);
}
void FxSmoothRectIn(uint8_t* Map, int32_t W, int32_t H, uint8_t Percent) noexcept {
  FxDeriveIn(Map, W, H, Percent, fpSmooth, FxSmoothRectOut);
}
void FxSmoothRectOut(uint8_t* Map, int32_t W, int32_t H, uint8_t Percent) noexcept {
  FxFadeEffect<SmoothRectOutBody>(Map, W, H, Percent);
}

void FxSlideDiagonal(uint8_t* Map, int32_t W, int32_t H, uint8_t Percent) noexcept {
  FxFadeEffect<DiagonalBody<fpSlide>>(Map, W, H, Percent);
}
void FxSlideDiagonalIn(uint8_t* Map, int32_t W, int32_t H, uint8_t Percent) noexcept {
  FxFadeEffect<DiagonalInBody<fpSlide>>(Map, W, H, Percent);
}
void FxSlideDiagonalOut(uint8_t* Map, int32_t W, int32_t H, uint8_t Percent) noexcept {
  FxFadeEffect<DiagonalOutBody<fpSlide>>(Map, W, H, Percent);
}
void FxSlideDown(uint8_t* Map, int32_t W, int32_t H, uint8_t Percent) noexcept {
  FxFadeEffect<DownBody<fpSlide>>(Map, W, H, Percent);
}
void FxSlideIn(uint8_t* Map, int32_t W, int32_t H, uint8_t Percent) noexcept {
  FxFadeEffect<InBody<fpSlide>>(Map, W, H, Percent);
}
void FxSlideOut(uint8_t* Map, int32_t W, int32_t H, uint8_t Percent) noexcept {
  FxFadeEffect<OutBody<fpSlide>>(Map, W, H, Percent);
}
void FxSlideCrossOut(uint8_t* Map, int32_t W, int32_t H, uint8_t Percent) noexcept {
  FxFadeEffect<CrossOutBody<fpSlide>>(Map, W, H, Percent);
}
void FxSlideCrossIn(uint8_t* Map, int32_t W, int32_t H, uint8_t Percent) noexcept {
  FxDeriveIn(Map, W, H, Percent, fpSlide, FxSlideCrossOut);
}
void FxSlideRectOut(uint8_t* Map, int32_t W, int32_t H, uint8_t Percent) noexcept {
  FxFadeEffect<RectOutBody<fpSlide>>(Map, W, H, Percent);
}
void FxSlideRectIn(uint8_t* Map, int32_t W, int32_t H, uint8_t Percent) noexcept {
  FxDeriveIn(Map, W, H, Percent, fpSlide, FxSlideRectOut);
}

void FxFade(uint8_t* Map, int32_t W, int32_t H, uint8_t Percent) noexcept {
  FxFadeEffect<FadeBody>(Map, W, H, Percent);
}
void FxFadeDiagonal(uint8_t* Map, int32_t W, int32_t H, uint8_t Percent) noexcept {
  FxFadeEffect<DiagonalBody<fpFade>>(Map, W, H, Percent);
}
void FxFadeDiagonalIn(uint8_t* Map, int32_t W, int32_t H, uint8_t Percent) noexcept {
  FxFadeEffect<DiagonalInBody<fpFade>>(Map, W, H, Percent);
}
void FxFadeDiagonalOut(uint8_t* Map, int32_t W, int32_t H, uint8_t Percent) noexcept {
  FxFadeEffect<DiagonalOutBody<fpFade>>(Map, W, H, Percent);
}
void FxFadeDown(uint8_t* Map, int32_t W, int32_t H, uint8_t Percent) noexcept {
  FxFadeEffect<DownBody<fpFade>>(Map, W, H, Percent);
}
void FxFadeIn(uint8_t* Map, int32_t W, int32_t H, uint8_t Percent) noexcept {
  FxFadeEffect<InBody<fpFade>>(Map, W, H, Percent);
}
void FxFadeOut(uint8_t* Map, int32_t W, int32_t H, uint8_t Percent) noexcept {
  FxFadeEffect<OutBody<fpFade>>(Map, W, H, Percent);
}
void FxFadeCrossOut(uint8_t* Map, int32_t W, int32_t H, uint8_t Percent) noexcept {
  FxFadeEffect<CrossOutBody<fpFade>>(Map, W, H, Percent);
}
void FxFadeCrossIn(uint8_t* Map, int32_t W, int32_t H, uint8_t Percent) noexcept {
  FxDeriveIn(Map, W, H, Percent, fpFade, FxFadeCrossOut);
}
void FxFadeRectOut(uint8_t* Map, int32_t W, int32_t H, uint8_t Percent) noexcept {
  FxFadeEffect<RectOutBody<fpFade>>(Map, W, H, Percent);
}
void FxFadeRectIn(uint8_t* Map, int32_t W, int32_t H, uint8_t Percent) noexcept {
  FxDeriveIn(Map, W, H, Percent, fpFade, FxFadeRectOut);
}

namespace {
// Quarter-turned frames of these take their maps' rows from the run forms.
const bool kRunsRegistered =
    FxRegisterFadeRuns(FxSlideCrossOut, CrossOutRuns<fpSlide>) &&
    FxRegisterFadeRuns(FxFadeCrossOut, CrossOutRuns<fpFade>) &&
    FxRegisterFadeRuns(FxSlideCrossIn, FxDerivedInRuns<CrossOutRuns<fpSlide>, fpSlide>) &&
    FxRegisterFadeRuns(FxFadeCrossIn, FxDerivedInRuns<CrossOutRuns<fpFade>, fpFade>) &&
    FxRegisterFadeRuns(FxSlideRectOut, RectOutRuns<fpSlide>) &&
    FxRegisterFadeRuns(FxFadeRectOut, RectOutRuns<fpFade>) &&
    FxRegisterFadeRuns(FxSlideRectIn, FxDerivedInRuns<RectOutRuns<fpSlide>, fpSlide>) &&
    FxRegisterFadeRuns(FxFadeRectIn, FxDerivedInRuns<RectOutRuns<fpFade>, fpFade>) &&
    FxRegisterFadeRuns(FxSlideDiagonal, DiagonalRuns<fpSlide>) &&
    FxRegisterFadeRuns(FxFadeDiagonal, DiagonalRuns<fpFade>) &&
    FxRegisterFadeRuns(FxSlideDiagonalOut, DiagonalOutRuns<fpSlide>) &&
    FxRegisterFadeRuns(FxFadeDiagonalOut, DiagonalOutRuns<fpFade>) &&
    FxRegisterFadeRuns(FxSlideDiagonalIn, DiagonalInRuns<fpSlide>) &&
    FxRegisterFadeRuns(FxFadeDiagonalIn, DiagonalInRuns<fpFade>);
}  // namespace

}  // namespace nyx
