// The row writer of the kit against the runs written one by one as they stand, byte for byte,
// on random rows: plain and mirrored frames, rows starting before column 0 and ending past the
// last one, empty and long runs, the other family's cells anywhere, ends handed over a few at a
// time, and rows whose runs reach back (written again one by one, as the callers do); and the
// lanes of run ends stepped as each end on its own.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <random>
#include <vector>

#include "effects/NyxFxEffectKit.h"

namespace nyx {
namespace {

constexpr int64_t kGuard = 64;  // cells either side of the row that nothing may touch

struct TRowCase {
  int64_t w = 0, start = 0, end = 0;
  std::vector<int32_t> stops;  // runs 0..n-2; the last one ends at end
  std::vector<uint8_t> values;
  bool mirror = false, hasUnder = false;
  TRowCover under;
};

// Ends that mostly follow one another (empty, short and long runs), now and then one that
// reaches back.
TRowCase RandomRow(std::mt19937& rng, bool reachBack) {
  TRowCase c;
  c.w = 1 + static_cast<int64_t>(rng() % 300);
  c.start = static_cast<int64_t>(rng() % (c.w + 8)) - 4;
  c.mirror = rng() % 2 == 0;
  const size_t n = 1 + rng() % 60;
  int64_t a = c.start;
  for (size_t k = 0; k + 1 < n; ++k) {
    const uint32_t kind = rng() % 8;
    int64_t b = kind < 2   ? a - 1
                : kind < 7 ? a + static_cast<int64_t>(rng() % 12)
                           : a + static_cast<int64_t>(rng() % 200);
    if (reachBack && rng() % 16 == 0) b = a - 2 - static_cast<int64_t>(rng() % 5);
    c.stops.push_back(static_cast<int32_t>(b));
    a = b + 1;
  }
  c.end = a - 1 + static_cast<int64_t>(rng() % 40);
  for (size_t k = 0; k < n; ++k) c.values.push_back(static_cast<uint8_t>(rng()));
  c.hasUnder = rng() % 2 == 0;
  if (c.hasUnder) {
    const auto lo = static_cast<int32_t>(rng() % c.w);
    c.under = {lo, std::min<int32_t>(static_cast<int32_t>(c.w) - 1, lo + static_cast<int32_t>(rng() % 50))};
  }
  return c;
}

int64_t StopOf(const TRowCase& c, size_t k) {
  return k + 1 < c.values.size() ? int64_t{c.stops[k]} : c.end;
}

// The runs one by one, from run 0 up to the one that reaches the row's last cell.
void PutPlainly(const TRowCase& c, uint8_t* row) {
  int64_t a = c.start;
  for (size_t k = 0; k < c.values.size() && a < c.w; ++k) {
    const int64_t b = StopOf(c, k);
    PutFrameRun(row, static_cast<int32_t>(c.w), c.mirror, c.hasUnder ? &c.under : nullptr, a, b, c.values[k]);
    a = b + 1;
  }
}

// The writer as the effects call it, the ends handed over up to a random count at a time.
// False when it found a run reaching back.
bool PutByWriter(const TRowCase& c, uint8_t* row, std::mt19937& rng) {
  if (c.start >= c.w) return true;
  std::vector<std::array<uint8_t, 16>> words(c.values.size());
  for (size_t k = 0; k < words.size(); ++k) words[k].fill(c.values[k]);
  const int64_t rowHi = std::min<int64_t>(c.end, c.w - 1);
  int64_t ulo = INT64_MAX, uhi = INT64_MAX;
  if (c.hasUnder) {
    ulo = c.mirror ? c.w - 1 - c.under.hi : c.under.lo;
    uhi = c.mirror ? c.w - 1 - c.under.lo : c.under.hi;
  }
  TRowRuns at = RowRunsFrom(0, c.start, rowHi, ulo, uhi);
  const TRowCover* under = c.hasUnder ? &c.under : nullptr;
  size_t placed = rng() % (c.values.size() + 1);
  for (;;) {
    const TRowStop stop =
        c.mirror ? PutRowRuns<true>(row, c.w, under, c.values.data(), words.data(), c.stops.data(), placed,
                                    c.values.size() - 1, c.end, rowHi, uhi, at)
                 : PutRowRuns<false>(row, c.w, under, c.values.data(), words.data(), c.stops.data(), placed,
                                     c.values.size() - 1, c.end, rowHi, uhi, at);
    if (stop == TRowStop::Done) return true;
    if (stop == TRowStop::ReachesBack) return false;
    EXPECT_GE(at.k, placed);
    placed = at.k + 1 + rng() % 8;
  }
}

bool ReachesBack(const TRowCase& c) {
  int64_t a = c.start;
  for (size_t k = 0; k < c.values.size() && a < c.w; ++k) {
    const int64_t b = StopOf(c, k);
    if (b < a - 1) return true;
    a = b + 1;
  }
  return false;
}

TEST(SpeedRowRuns, WriterMatchesTheRunsOneByOne) {
  std::mt19937 rng(41);
  int reachedBack = 0;
  for (int trial = 0; trial < 40000; ++trial) {
    const TRowCase c = RandomRow(rng, trial % 4 == 0);
    std::vector<uint8_t> start(static_cast<size_t>(c.w + 2 * kGuard));
    for (uint8_t& b : start) b = static_cast<uint8_t>(rng());
    std::vector<uint8_t> plain = start, written = start;
    PutPlainly(c, plain.data() + kGuard);
    const bool ordered = PutByWriter(c, written.data() + kGuard, rng);
    ASSERT_EQ(ordered, !ReachesBack(c)) << "trial " << trial;
    if (!ordered) {  // the callers write such a row again run by run
      PutPlainly(c, written.data() + kGuard);
      ++reachedBack;
    }
    ASSERT_EQ(written, plain) << "trial " << trial << ": " << c.w << " cells from " << c.start << ", "
                              << c.values.size() << " runs" << (c.mirror ? ", mirrored" : "")
                              << (c.hasUnder ? ", under another family" : "");
  }
  EXPECT_GT(reachedBack, 100);  // the second path was taken too
}

// Random floor-linear ends, some held within bounds, stepped in lanes (four or eight at a time)
// against each end stepped on its own, row after row, from a random lane on.
TEST(SpeedRowRuns, LanesStepAsEachEndOnItsOwn) {
  std::mt19937 rng(7);
  for (int trial = 0; trial < 200; ++trial) {
    const size_t n = 1 + rng() % 40;
    TSpanEnds narrow(n), wide(n);
    std::vector<TSpanEnd> single(n);
    for (size_t i = 0; i < n; ++i) {
      TSpanEnd& e = single[i];
      const int64_t gamma = 1 + static_cast<int64_t>(rng() % 3000);
      const int64_t alpha = static_cast<int64_t>(rng() % 6001) - 3000,
                    beta = static_cast<int64_t>(rng() % 100000);
      e.Init(alpha, beta, gamma, static_cast<int64_t>(rng() % 50), static_cast<int64_t>(rng() % 2000) - 1000,
             rng() % 2 == 0 ? 1 : -1);
      if (rng() % 3 == 0) e.lo = static_cast<int64_t>(rng() % 200) - 100;
      if (rng() % 3 == 0) e.hi = e.lo == INT64_MIN ? 0 : e.lo + static_cast<int64_t>(rng() % 300);
      narrow.Set(i, e);
      wide.Set(i, e);
    }
    const size_t from = rng() % n;
    for (int row = 0; row < 400; ++row) {
      for (size_t i = from; i < n; ++i) {
        ASSERT_EQ(narrow.At(i), single[i].Value()) << "trial " << trial << " lane " << i << " row " << row;
        ASSERT_EQ(wide.At(i), single[i].Value()) << "trial " << trial << " lane " << i << " row " << row;
        single[i].Step();
      }
      narrow.Step(from, n, false);
      wide.Step(from, n);
    }
  }
}

}  // namespace
}  // namespace nyx
