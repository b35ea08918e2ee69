// Region algebra checked against a pixel-mask model: random rectangles on a small grid, every
// combine mode, and the canonical banded form (equal sets have equal rectangle lists).
#include <gtest/gtest.h>

#include <random>

#include "platform/gdi/Gdi.h"
#include "platform/gdi/GdiRegion.h"

namespace nyx {
namespace {

constexpr int32_t kGrid = 24;  // the model covers [-4, 20) in both axes
constexpr int32_t kBase = -4;

struct Mask {
  bool Bits[kGrid][kGrid] = {};
  bool At(int32_t x, int32_t y) const { return Bits[y - kBase][x - kBase]; }
  friend bool operator==(const Mask&, const Mask&) = default;
};

Mask MaskOf(const Region& r) {
  Mask m;
  for (int32_t y = kBase; y < kBase + kGrid; ++y)
    for (int32_t x = kBase; x < kBase + kGrid; ++x) m.Bits[y - kBase][x - kBase] = r.Contains(x, y);
  return m;
}

Mask Apply(const Mask& a, const Mask& b, int mode) {
  Mask m;
  for (int y = 0; y < kGrid; ++y)
    for (int x = 0; x < kGrid; ++x) {
      const bool p = a.Bits[y][x], q = b.Bits[y][x];
      m.Bits[y][x] = mode == RGN_AND    ? p && q
                     : mode == RGN_OR   ? p || q
                     : mode == RGN_XOR  ? p != q
                     : mode == RGN_DIFF ? p && !q
                                        : p;
    }
  return m;
}

RECT RandomRect(std::mt19937& rng) {
  std::uniform_int_distribution<int32_t> coord(-2, 18);
  return {coord(rng), coord(rng), coord(rng), coord(rng)};  // may be inverted or empty
}

Region RandomRegion(std::mt19937& rng) {
  std::uniform_int_distribution<int> count(0, 5), mode(RGN_AND, RGN_DIFF);
  Region r(RandomRect(rng));
  for (int i = count(rng); i > 0; --i) r = Region::Combine(r, Region(RandomRect(rng)), mode(rng));
  return r;
}

// Every stored rectangle is non-empty, bands are sorted and disjoint, spans in a band sorted and
// not touching, and touching bands never have equal spans (they would have been merged).
void ExpectCanonical(const Region& r) {
  const auto& rects = r.Rects();
  size_t bandStart = 0;
  size_t prevBandStart = SIZE_MAX, prevBandEnd = 0;
  while (bandStart < rects.size()) {
    size_t bandEnd = bandStart;
    while (bandEnd < rects.size() && rects[bandEnd].Top == rects[bandStart].Top) {
      const RECT& q = rects[bandEnd];
      ASSERT_LT(q.Left, q.Right);
      ASSERT_LT(q.Top, q.Bottom);
      ASSERT_EQ(q.Bottom, rects[bandStart].Bottom);
      if (bandEnd > bandStart) {
        ASSERT_LT(rects[bandEnd - 1].Right, q.Left);
      }
      ++bandEnd;
    }
    if (prevBandStart != SIZE_MAX) {
      ASSERT_LE(rects[prevBandStart].Bottom, rects[bandStart].Top);
      if (rects[prevBandStart].Bottom == rects[bandStart].Top &&
          prevBandEnd - prevBandStart == bandEnd - bandStart) {
        bool same = true;
        for (size_t i = 0; i < bandEnd - bandStart; ++i)
          same = same && rects[prevBandStart + i].Left == rects[bandStart + i].Left &&
                 rects[prevBandStart + i].Right == rects[bandStart + i].Right;
        ASSERT_FALSE(same) << "touching bands with equal spans were not merged";
      }
    }
    prevBandStart = bandStart;
    prevBandEnd = bandEnd;
    bandStart = bandEnd;
  }
}

TEST(Region, CombineMatchesMaskModel) {
  std::mt19937 rng(20261220);
  for (int trial = 0; trial < 3000; ++trial) {
    const Region a = RandomRegion(rng), b = RandomRegion(rng);
    for (int mode = RGN_AND; mode <= RGN_COPY; ++mode) {
      const Region c = Region::Combine(a, b, mode);
      ASSERT_EQ(MaskOf(c), Apply(MaskOf(a), MaskOf(b), mode)) << "trial " << trial << " mode " << mode;
      ExpectCanonical(c);
      // Canonical storage: rebuilding the same set from its rectangles gives the same list.
      ASSERT_EQ(Region::FromRects(c.Rects().data(), c.Rects().size()), c);
      const int expected = c.IsEmpty() ? NULLREGION : c.Rects().size() == 1 ? SIMPLEREGION : COMPLEXREGION;
      ASSERT_EQ(c.Complexity(), expected);
    }
  }
}

// The way a mask picture becomes a region: one rectangle per run of set pixels, row by row,
// each one united with what is there (the sweep only visits the rows a new run touches).
TEST(Region, GrowingRowByRowMatchesTheMask) {
  std::mt19937 rng(99);
  for (int trial = 0; trial < 50; ++trial) {
    Mask m;
    std::bernoulli_distribution on(trial % 2 ? 0.8 : 0.3);
    for (int y = 0; y < kGrid; ++y)
      for (int x = 0; x < kGrid; ++x) m.Bits[y][x] = on(rng);
    Region r, grown;
    std::vector<RECT> runs;
    for (int y = 0; y < kGrid; ++y)
      for (int x = 0; x < kGrid;) {
        if (!m.Bits[y][x]) {
          ++x;
          continue;
        }
        int x1 = x;
        while (x1 < kGrid && m.Bits[y][x1]) ++x1;
        const RECT run{x + kBase, y + kBase, x1 + kBase, y + kBase + 1};
        runs.push_back(run);
        r = Region::Combine(r, Region(run), RGN_OR);
        grown.UniteRect(run);
        ASSERT_EQ(grown, r);
        x = x1;
      }
    ASSERT_EQ(MaskOf(r), m);
    ExpectCanonical(r);
    ASSERT_EQ(Region::FromRects(runs.data(), runs.size()), r);
  }
}

TEST(Region, UniteRectEqualsTheGeneralUnion) {
  std::mt19937 rng(5);
  std::uniform_int_distribution<int32_t> coord(-2, 18);
  for (int trial = 0; trial < 3000; ++trial) {
    Region a = RandomRegion(rng);
    // Rectangles near the bottom and right of the region, where the fast paths apply, and anywhere.
    const RECT b = a.Bounds();
    RECT r = RandomRect(rng);
    if (trial % 3 == 0 && !a.IsEmpty())
      r = {coord(rng), a.Rects().back().Top, coord(rng), a.Rects().back().Bottom};
    if (trial % 3 == 1) r = {coord(rng), b.Bottom - (trial % 2), coord(rng), b.Bottom + 1 + trial % 4};
    Region fast = a;
    fast.UniteRect(r);
    ASSERT_EQ(fast, Region::Combine(a, Region(r), RGN_OR)) << "trial " << trial;
  }
}

TEST(Region, HandleCallsReportComplexityAndRefuseBadArguments) {
  const HRGN a = CreateRectRgn(0, 0, 10, 10), b = CreateRectRgn(5, 5, 15, 15), d = CreateRectRgn(0, 0, 0, 0);
  EXPECT_EQ(CombineRgn(d, a, b, RGN_AND), SIMPLEREGION);
  EXPECT_EQ(CombineRgn(d, a, b, RGN_OR), COMPLEXREGION);
  EXPECT_EQ(CombineRgn(d, a, a, RGN_DIFF), NULLREGION);
  EXPECT_EQ(CombineRgn(d, a, HRGN(), RGN_COPY), SIMPLEREGION);  // the second source is not read
  EXPECT_EQ(CombineRgn(d, a, HRGN(), RGN_OR), ERROR);
  EXPECT_EQ(CombineRgn(d, a, b, 9), ERROR);
  // The destination may be one of the sources.
  EXPECT_EQ(CombineRgn(a, a, b, RGN_XOR), COMPLEXREGION);
  EXPECT_TRUE(PtInRegion(a, 0, 0));
  EXPECT_FALSE(PtInRegion(a, 7, 7));
  EXPECT_TRUE(PtInRegion(a, 14, 14));
  EXPECT_FALSE(PtInRegion(a, 15, 14));  // right and bottom edges are outside
  RECT box;
  EXPECT_EQ(GetRgnBox(a, &box), COMPLEXREGION);
  EXPECT_EQ(box, (RECT{0, 0, 15, 15}));
  EXPECT_EQ(OffsetRgn(a, -1, 2), COMPLEXREGION);
  EXPECT_TRUE(PtInRegion(a, -1, 2));
  const RECT probe{5, 8, 9, 10};  // inside the hole after the move
  EXPECT_FALSE(RectInRegion(a, &probe));
  const uint32_t need = GetRegionData(a, 0, nullptr);
  ASSERT_EQ(need, sizeof(RGNDATAHEADER) + GetRegionRects(a).size() * sizeof(RECT));
  std::vector<uint8_t> buffer(need);
  auto* data = reinterpret_cast<RGNDATA*>(buffer.data());
  ASSERT_EQ(GetRegionData(a, need, data), need);
  EXPECT_EQ(data->rdh.nCount, GetRegionRects(a).size());
  EXPECT_EQ(data->rdh.rcBound, (RECT{-1, 2, 14, 17}));
  const HRGN copy = CreateRegionFromRects(
      reinterpret_cast<const RECT*>(buffer.data() + sizeof(RGNDATAHEADER)), data->rdh.nCount);
  EXPECT_TRUE(EqualRgn(copy, a));
  EXPECT_FALSE(EqualRgn(copy, b));
  EXPECT_TRUE(SetRectRgn(copy, 3, 3, 1, 1));
  EXPECT_EQ(GetRegionRects(copy), (std::vector<RECT>{{1, 1, 3, 3}}));
  for (HRGN r : {a, b, d, copy}) EXPECT_TRUE(DeleteObject(r));
  EXPECT_EQ(GetRgnBox(a, &box), ERROR);
  EXPECT_EQ(GetRegionData(a, 0, nullptr), 0u);
}

TEST(Region, BoundsOffsetAndIntersects) {
  std::mt19937 rng(7);
  for (int trial = 0; trial < 500; ++trial) {
    Region r = RandomRegion(rng);
    const Mask m = MaskOf(r);
    RECT box{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
    for (int32_t y = kBase; y < kBase + kGrid; ++y)
      for (int32_t x = kBase; x < kBase + kGrid; ++x)
        if (m.At(x, y))
          box = {std::min(box.Left, x), std::min(box.Top, y), std::max(box.Right, x + 1),
                 std::max(box.Bottom, y + 1)};
    if (r.IsEmpty()) {
      EXPECT_EQ(r.Bounds(), RECT{});
    } else {
      EXPECT_EQ(r.Bounds(), box);
    }
    const RECT probe = RandomRect(rng);
    bool any = false;
    for (int32_t y = probe.Top; y < probe.Bottom; ++y)
      for (int32_t x = probe.Left; x < probe.Right; ++x) any = any || r.Contains(x, y);
    EXPECT_EQ(r.Intersects(probe), any);
    Region moved = r;
    moved.Offset(2, -3);
    for (int32_t y = kBase + 3; y < kBase + kGrid - 3; ++y)
      for (int32_t x = kBase + 2; x < kBase + kGrid - 2; ++x)
        ASSERT_EQ(moved.Contains(x + 2, y - 3), r.Contains(x, y));
  }
}

TEST(Region, RectangleNormalisationAndMerging) {
  EXPECT_EQ(Region(RECT{10, 20, 0, 5}).Rects(), (std::vector<RECT>{{0, 5, 10, 20}}));
  EXPECT_TRUE(Region(RECT{3, 3, 3, 9}).IsEmpty());
  // Two halves side by side merge into one rectangle, stacked halves too.
  const Region side = Region::Combine(Region(RECT{0, 0, 5, 5}), Region(RECT{5, 0, 9, 5}), RGN_OR);
  EXPECT_EQ(side.Rects(), (std::vector<RECT>{{0, 0, 9, 5}}));
  const Region stacked = Region::Combine(Region(RECT{0, 0, 5, 5}), Region(RECT{0, 5, 5, 9}), RGN_OR);
  EXPECT_EQ(stacked.Rects(), (std::vector<RECT>{{0, 0, 5, 9}}));
  // A ring: a hole punched into a square gives three bands.
  const Region ring = Region::Combine(Region(RECT{0, 0, 10, 10}), Region(RECT{3, 3, 7, 7}), RGN_DIFF);
  EXPECT_EQ(ring.Rects(), (std::vector<RECT>{{0, 0, 10, 3}, {0, 3, 3, 7}, {7, 3, 10, 7}, {0, 7, 10, 10}}));
  EXPECT_EQ(ring.Complexity(), COMPLEXREGION);
}

}  // namespace
}  // namespace nyx
