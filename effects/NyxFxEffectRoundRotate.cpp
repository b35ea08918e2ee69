// The hand rotating about the bottom-left cell: lines from the pivot whose other end walks up
// the right edge and then along the top edge toward the pivot's column.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

#include "effects/NyxFxEffectKit.h"
#include "effects/NyxFxEffectRound.h"

namespace nyx {

namespace {

// Columns of the line from the pivot (0, H - 1) to (A, H - 1 - B), A, B >= 0, in the row w above
// the pivot (0 <= w <= B): with m the larger extent and a the smaller, the cell j along the major
// axis has minor offset floor(((j + 1) * a - 1) / m), so an x-major line holds in row w the run
// from ceil((w*m + 1) / a) - 1 up to the start of the next row's run (its end in the last row),
// and a y-major one the single cell floor(((w + 1) * a - 1) / m).
struct TColumnRange {
  int64_t lo, hi;
};
TColumnRange PivotLineRow(int64_t A, int64_t B, int64_t w) noexcept {
  if (B == 0) return {0, A};
  if (A == 0) return {0, 0};
  if (A >= B) return {(w * A + B) / B - 1, w == B ? A : ((w + 1) * A + B) / B - 2};
  const int64_t u = ((w + 1) * A - 1) / B;
  return {u, u};
}

// First up the right edge (ends (W - 1, H - i)), then along the top edge toward the pivot's
// column; the lines that reach past the top-left corner only touch the left column.
//
// With one value for every line the map is the union of the lines, filled row by row. Each of
// the two fans shares the pivot and moves its other end one cell per line along one edge; at
// every column (every row, for y-major lines) neighbouring lines are at most one cell apart, so
// each row of a fan is one unbroken range whose ends lie on its outermost lines. Up the right
// edge every line of a row ends its run there at the edge itself (the line that ends in the row
// does), so the range runs from the steepest line to the last column; along the top edge it runs
// from the steepest line to the shallowest one, which ends one column past the grid.
template <TNyxFxProfile Profile>
void RotateBody(uint8_t* Map, int32_t W, int32_t H, uint8_t p) noexcept {
  const int32_t c = MulDiv(W + H, p, 100);
  const uint8_t v = FxFlatValue(Profile, p);
  auto fill = [&](int64_t w, int64_t lo, int64_t hi) {
    hi = std::min<int64_t>(hi, W - 1);
    if (lo <= hi)
      std::memset(Map + (H - 1 - w) * static_cast<int64_t>(W) + lo, v, static_cast<size_t>(hi - lo + 1));
  };
  DrawMapLine(Map, W, H, 0, H - 1, W - 1, H, v);  // i = 0 ends just below the last row
  const int32_t lastRight = std::min(c, H - 1);   // lines i = 1..lastRight: B = i - 1
  if (lastRight >= 1) {
    const int64_t steepest = lastRight - 1;
    for (int64_t w = 0; w <= steepest; ++w) fill(w, PivotLineRow(W - 1, steepest, w).lo, W - 1);
  }
  if (c >= H) {  // lines i = H..c end at (A, 0), A = W - c + i
    const int64_t steepest = int64_t{W} - c + H, shallowest = W;
    for (int64_t w = 0; w < H; ++w)
      fill(w, PivotLineRow(steepest, H - 1, w).lo, PivotLineRow(shallowest, H - 1, w).hi);
  }
}

// RotateBody's rows as runs: the union of line 0's cells in the last row and the two fans' ranges.
template <TNyxFxProfile Profile>
int32_t RotateRuns(TNyxFxFadeRun* runs, int32_t* starts, int32_t max, int32_t W, int32_t H, int32_t Y0,
                   int32_t Y1, uint8_t p) noexcept {
  if (W < 1 || H < 1) return 0;
  if (p > 100) p = 100;
  if (p == 0)
    return FxPutRunRows(runs, starts, max, Y0, Y1,
                        [W](int32_t, TNyxFxRunRows& out) { return out.Put(W, 0); });
  const int32_t c = MulDiv(W + H, p, 100);
  const uint8_t v = FxFlatValue(Profile, p);
  const int32_t lastRight = std::min(c, H - 1);
  return FxPutRunRows(runs, starts, max, Y0, Y1, [&](int32_t y, TNyxFxRunRows& out) {
    const int64_t w = int64_t{H} - 1 - y;
    int64_t spans[3][2] = {};
    int32_t n = 0;
    int64_t lo, hi;
    if (MapLineRowSpan(0, H - 1, W - 1, H, y, lo, hi)) {
      spans[n][0] = lo;
      spans[n++][1] = hi + 1;
    }
    if (lastRight >= 1 && w <= lastRight - 1) {
      spans[n][0] = PivotLineRow(W - 1, lastRight - 1, w).lo;
      spans[n++][1] = W;
    }
    if (c >= H) {
      spans[n][0] = PivotLineRow(int64_t{W} - c + H, H - 1, w).lo;
      spans[n++][1] = std::min<int64_t>(PivotLineRow(W, H - 1, w).hi, W - 1) + 1;
    }
    return FxPutSpans(out, W, spans, n, v);
  });
}

// One line from the pivot to (A, H - 1 - B), read row by row without divisions: in row w it
// holds the columns lo..hi of PivotLineRow. x-major: lo = floor(w*A / B) and
// hi = floor((w + 1)*A / B) - 1, cut to A in the last row; y-major: the single cell
// floor(((w + 1)*A - 1) / B). The running quotient q is the (w + 1) term, prev the w one.
struct TPivotWalk {
  int64_t q, r, dq, dr, den, prev, a;
  bool xMajor;

  TPivotWalk(int64_t A, int64_t B) noexcept : q(0), r(0), dq(0), dr(0), den(1), prev(0), a(A), xMajor(true) {
    if (B == 0) {  // one row, 0..A
      q = A + 1;
    } else if (A == 0) {  // the pivot's column in every row
      xMajor = false;
    } else if (A >= B) {
      q = A / B, r = A % B, dq = q, dr = r, den = B;
    } else {
      xMajor = false;
      r = A - 1, dr = A, den = B;
    }
  }
  int64_t Lo() const noexcept { return xMajor ? prev : q; }
  int64_t Hi() const noexcept { return std::min(xMajor ? q - 1 : q, a); }
  void Step() noexcept {
    prev = q;
    q += dq;
    r += dr;
    // Without a branch: the carry follows the slope, no pattern a predictor could learn.
    const int64_t carry = r >= den;
    q += carry;
    r -= carry * den;
  }
};

// Lines of equal value may be drawn in any order, so the map is, group by group in ramp order,
// the union of each group's lines filled with its value. Each group is a piece of one of the
// two fans of RotateBody (split where the ends turn from the right edge to the top edge), so
// in every row it holds one unbroken range from its steepest line's first cell to its
// shallowest line's last one; up the right edge a row the shallowest line no longer reaches is
// ended at the edge by the line that ends in it.
//
// Within a fan the lines turn one way, so in a row every group's range lies at or left of the
// one before and meets or overlaps it; read from the right edge leftwards (the row writer's
// mirrored frame), group g then owns the cells from its range's right end to just before the
// next group's, and the fan's last group up to its own left end. Those right ends are
// floor-linear in the row (W - 1 - Hi of the group's shallowest line, 0 where the group reaches
// the right edge), stepped row by row in lanes. The two fans are written one after the other,
// the top edge's later. A row whose ranges do not follow that pattern is filled group by group
// from their lines' closed forms.
//
// Line 0 (to just below the last row) comes first on its own. The lines past the top-left
// corner only reach cells of the left column from the pivot up: a line whose end is a columns
// left of the grid holds the cells k rows above the pivot with (k + 1)*a <= H - 1, and the
// pivot itself always. Being last, they leave each such cell the value of the last line that
// holds it.
void RotateSmoothBody(uint8_t* Map, int32_t W, int32_t H, uint8_t p) noexcept {
  const int32_t b = MulDiv(2 * (W + H), p, 100);
  const TNyxFxSmoothRamp ramp(b, p);
  DrawMapLine(Map, W, H, 0, H - 1, W - 1, H, ramp.Element(0));
  const int32_t corner = W + H, last = std::min(b, corner);

  struct TGroup {
    int32_t first, last;  // lines
    bool rightEdge;
    int64_t steepA, steepB, shallowA, shallowB;  // the lines' ends, from the pivot
  };
  std::vector<TGroup> groups;
  std::vector<uint8_t> values;
  std::vector<std::array<uint8_t, 16>> words;
  int32_t rightGroups = 0;
  if (last >= 1) {
    for (int32_t i = 1; i <= last;) {
      const bool rightEdge = i < H;
      const int32_t end = rightEdge ? std::min(last, H - 1) : last;
      const uint8_t v = ramp.Element(i);
      const int32_t j = ramp.LastOfValue(i, end);
      // Up the right edge line i ends at (W - 1, H - i), along the top edge at (W + H - i, 0).
      auto a = [&](int32_t k) { return rightEdge ? int64_t{W} - 1 : int64_t{W} + H - k; };
      auto bOf = [&](int32_t k) { return rightEdge ? int64_t{k} - 1 : int64_t{H} - 1; };
      groups.push_back({i, j, rightEdge, a(j), bOf(j), a(i), bOf(i)});
      values.push_back(v);
      words.emplace_back().fill(v);
      if (rightEdge) ++rightGroups;
      i = j + 1;
    }
  }
  const int32_t count = static_cast<int32_t>(groups.size());
  // One cell before the frame start of each group (W - 1 - the right end of its range), the stop
  // of the run before it, from row 0 on.
  TSpanEnds starts(static_cast<size_t>(count));
  for (int32_t g = 0; g < count; ++g) {
    const TGroup& gr = groups[g];
    const int64_t A = gr.shallowA, B = gr.shallowB;
    TSpanEnd e;
    if (A == 0) {  // the pivot's column: W - 1
      e.Init(0, 0, 1, 0, int64_t{W} - 1, 0);
    } else if (B == 0) {  // one row, 0..A
      e.Init(0, 0, 1, 0, std::max<int64_t>(0, int64_t{W} - 1 - A), 0);
    } else if (A >= B) {  // up to floor((w + 1) * A / B) - 1, A in the line's last row
      e.Init(A, A, B, 0, W, -1);
      e.lo = std::max<int64_t>(0, int64_t{W} - 1 - A);
    } else {  // the single cell floor(((w + 1) * A - 1) / B)
      e.Init(A, A - 1, B, 0, int64_t{W} - 1, -1);
      e.lo = 0;
    }
    starts.Set(static_cast<size_t>(g), e.Offset(-1));
  }
  TPivotWalk rightLast(0, 0), topLast(0, 0);  // the steepest lines of the fans' last groups
  if (rightGroups > 0) rightLast = TPivotWalk(groups[rightGroups - 1].steepA, groups[rightGroups - 1].steepB);
  if (count > rightGroups) topLast = TPivotWalk(groups[count - 1].steepA, groups[count - 1].steepB);

  int32_t from = 0;
  for (int32_t w = 0; w < H; ++w) {
    uint8_t* row = Map + static_cast<int64_t>(H - 1 - w) * W;
    while (from < rightGroups && groups[from].last <= w) ++from;  // line i reaches rows 0..i-1
    // Groups g0..g1 - 1 of one fan, whose last group's steepest line is steep.
    auto fan = [&](int32_t g0, int32_t g1, const TPivotWalk& steep) {
      if (g0 >= g1) return;
      const size_t n = static_cast<size_t>(g1 - g0);
      const int64_t end = int64_t{W} - 1 - steep.Lo();
      const int64_t rowHi = std::min<int64_t>(end, W - 1);
      TRowRuns at = RowRunsFrom(0, starts.At(static_cast<size_t>(g0)) + 1, rowHi);
      const TRowStop stop = PutRowRuns<true>(row, W, nullptr, values.data() + g0, words.data() + g0,
                                             starts.Data() + g0 + 1, n, n - 1, end, rowHi, INT64_MAX, at);
      if (stop != TRowStop::ReachesBack) return;
      for (int32_t g = g0; g < g1; ++g) {
        const TGroup& gr = groups[g];
        const int64_t lo = PivotLineRow(gr.steepA, gr.steepB, w).lo;
        int64_t hi = W - 1;
        if (!gr.rightEdge || w < gr.first) hi = std::min(hi, PivotLineRow(gr.shallowA, gr.shallowB, w).hi);
        if (lo <= hi) std::memset(row + lo, values[g], static_cast<size_t>(hi - lo + 1));
      }
    };
    fan(from, rightGroups, rightLast);
    fan(rightGroups, count, topLast);
    starts.Step(static_cast<size_t>(from), static_cast<size_t>(count));
    rightLast.Step();
    topLast.Step();
  }

  if (b > corner) {
    Map[static_cast<int64_t>(H - 1) * W] = ramp.Element(b);
    for (int32_t k = 1; (k + 1) <= H - 1; ++k) {
      const int32_t i = static_cast<int32_t>(std::min<int64_t>(b, int64_t{corner} + (H - 1) / (k + 1)));
      Map[static_cast<int64_t>(H - 1 - k) * W] = ramp.Element(i);
    }
  }
}

}  // namespace

void FxRotateSlide(uint8_t* Map, int32_t W, int32_t H, uint8_t Percent) noexcept {
  FxFadeEffect<RotateBody<fpSlide>>(Map, W, H, Percent);
}
void FxRotateFade(uint8_t* Map, int32_t W, int32_t H, uint8_t Percent) noexcept {
  FxFadeEffect<RotateBody<fpFade>>(Map, W, H, Percent);
}
void FxRotateSmooth(uint8_t* Map, int32_t W, int32_t H, uint8_t Percent) noexcept {
  FxFadeEffect<RotateSmoothBody>(Map, W, H, Percent);
}

namespace {
// Quarter-turned frames of these take their maps' rows from the run forms.
const bool kRunsRegistered = FxRegisterFadeRuns(FxRotateSlide, RotateRuns<fpSlide>) &&
                             FxRegisterFadeRuns(FxRotateFade, RotateRuns<fpFade>);
}  // namespace

}  // namespace nyx
