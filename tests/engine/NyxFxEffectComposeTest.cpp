// The per-frame compositions against straightforward references: map scaling, the turning of
// maps for every rotation, the threshold map, the fused fade pass against the same steps done one
// after the other over whole images, and the slide composition.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "base/NyxArith.h"
#include "engine/NyxFxBitmap.h"
#include "engine/NyxFxEffectCompose.h"
#include "tests/engine/NyxFxComposeReference.h"

namespace nyx {
namespace {

class ComposeTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { InitializeNyxFxBitmap(); }
};

std::string AlphaRow(const TNyxFxBitmap& b, int32_t y) {
  std::string s;
  for (int32_t x = 0; x < b.Width(); ++x)
    s += std::to_string(b.GetPixel(x, y) >> 24) + (x + 1 < b.Width() ? " " : "");
  return s;
}

void Fill(TNyxFxBitmap& b, std::mt19937& rng, bool withKeys) {
  for (int32_t y = 0; y < b.Height(); ++y)
    for (int32_t x = 0; x < b.Width(); ++x) {
      TNyxFxColor c = rng();
      if (withKeys && rng() % 7 == 0) c = (c & 0xFF000000u) | kFxKeyColor;
      b.SetPixel(x, y, c);
    }
}

TEST_F(ComposeTest, WriteMapToAlphaScalesByNearestCellInFixedPoint) {
  struct Case {
    int32_t w, h, left, top, rw, rh, c, r;
    std::vector<uint8_t> map;
    std::vector<std::string> rows;  // alpha bytes, row by row
  };
  const Case cases[] = {
      // 2 x 2 map over 4 x 4: each cell covers a 2 x 2 block.
      {4, 4, 0, 0, 4, 4, 2, 2, {1, 2, 3, 4}, {"1 1 2 2", "1 1 2 2", "3 3 4 4", "3 3 4 4"}},
      // 3 cells over 4 pixels: dx = 49152, cells 0 0 1 2.
      {4, 1, 0, 0, 4, 1, 3, 1, {10, 20, 30}, {"10 10 20 30"}},
      // A rectangle reaching past the image is clipped; pixels outside it keep alpha 0.
      {3, 2, 1, 0, 4, 2, 2, 1, {7, 9}, {"0 7 7", "0 7 7"}},
      // Clipped on the left: the start is MulDiv(2 * 2, 65535, 4) = 65535, still cell 0, then
      // 98303 (cell 1); the rectangle ends at pixel 2.
      {3, 1, -2, 0, 4, 1, 2, 1, {5, 6}, {"5 6 0"}},
      // One pixel per cell; clipped on the left the start is 65535 (the 65535 of the formula), so
      // the first pixel still shows cell 0.
      {3, 1, 0, 0, 3, 1, 3, 1, {1, 2, 3}, {"1 2 3"}},
      {3, 1, -1, 0, 3, 1, 3, 1, {1, 2, 3}, {"1 2 0"}},
      // Nothing for an empty map or rectangle.
      {2, 1, 0, 0, 0, 1, 1, 1, {9}, {"0 0"}},
      {2, 1, 0, 0, 2, 1, 0, 1, {9}, {"0 0"}},
  };
  for (const Case& c : cases) {
    TNyxFxBitmap b;
    b.SetSize(c.w, c.h);
    WriteMapToAlpha(b, c.left, c.top, c.rw, c.rh, c.map.data(), c.c, c.r);
    for (int32_t y = 0; y < c.h; ++y)
      EXPECT_EQ(AlphaRow(b, y), c.rows[y]) << "case " << c.w << "x" << c.h << " row " << y;
  }
}

TEST_F(ComposeTest, WriteMapToAlphaKeepsColourBytes) {
  TNyxFxBitmap b;
  b.SetSize(2, 1);
  b.SetPixel(0, 0, 0x11223344u);
  b.SetPixel(1, 0, 0xFF7F007Fu);
  const uint8_t map[] = {0x80};
  WriteMapToAlpha(b, 0, 0, 2, 1, map, 1, 1);
  EXPECT_EQ(b.GetPixel(0, 0), 0x80223344u);
  EXPECT_EQ(b.GetPixel(1, 0), 0x807F007Fu);
}

// One counter-clockwise quarter turn of a W x H map (the procedure's grid) into an H x W one.
std::vector<uint8_t> QuarterTurnReference(const std::vector<uint8_t>& in, int32_t w, int32_t h) {
  // The turned map is h wide and w high; its cell (x, y) shows the input cell (w - 1 - y, x).
  std::vector<uint8_t> out(in.size());
  for (int32_t y = 0; y < w; ++y)
    for (int32_t x = 0; x < h; ++x) out[y * h + x] = in[x * w + (w - 1 - y)];
  return out;
}

TEST_F(ComposeTest, TurnFadeMapMatchesRepeatedQuarterTurns) {
  const int32_t C = 5, R = 3;
  std::mt19937 rng(7);
  for (TNyxFxRotation rot : {krNone, krRotate90, krRotate180, krRotate270}) {
    const int turns = static_cast<int>(rot);
    // The procedure's grid: transposed for the odd turns.
    const int32_t pw = turns % 2 ? R : C, ph = turns % 2 ? C : R;
    std::vector<uint8_t> aux(C * R);
    for (auto& v : aux) v = static_cast<uint8_t>(rng());
    std::vector<uint8_t> expected = aux;
    int32_t w = pw, h = ph;
    for (int t = 0; t < turns; ++t) {
      expected = QuarterTurnReference(expected, w, h);
      std::swap(w, h);
    }
    ASSERT_EQ(w, C);
    std::vector<uint8_t> map(C * R, 0xEE);
    FxTurnFadeMap(aux.data(), map.data(), C, R, rot);
    EXPECT_EQ(map, expected) << "rotation " << turns;
  }
}

// The turns go by blocks: grids with partial blocks on both edges, thin ones and a full-HD one
// against the cell-by-cell formulas.
TEST_F(ComposeTest, TurnedMapsMatchTheFormulasOnLargeGrids) {
  const std::pair<int32_t, int32_t> grids[] = {{1921, 1081}, {131, 67}, {64, 128},
                                               {1, 300},     {300, 1},  {65, 65}};
  std::mt19937 rng(11);
  for (auto [C, R] : grids) {
    std::vector<uint8_t> aux(static_cast<size_t>(C) * R);
    for (auto& v : aux) v = static_cast<uint8_t>(rng());
    for (TNyxFxRotation rot : {krNone, krRotate90, krRotate180, krRotate270}) {
      std::vector<uint8_t> fade(aux.size(), 0xEE), fadeRef(aux.size()), threshold(aux.size(), 0xEE),
          thresholdRef(aux.size());
      const uint8_t percent = 37;
      const int32_t shift = MulDiv(510, percent, 100) - 255;
      for (int32_t y = 0; y < R; ++y)
        for (int32_t x = 0; x < C; ++x) {
          int64_t f = 0, t = 0;
          switch (rot) {
            case krNone:
              f = t = int64_t{y} * C + x;
              break;
            case krRotate90:
              f = int64_t{x} * R + (R - 1 - y), t = int64_t{x} * R + y;
              break;
            case krRotate180:
              f = t = int64_t{R - 1 - y} * C + (C - 1 - x);
              break;
            case krRotate270:
              f = int64_t{C - 1 - x} * R + y, t = int64_t{x} * R + (R - 1 - y);
              break;
          }
          fadeRef[int64_t{y} * C + x] = aux[f];
          thresholdRef[int64_t{y} * C + x] = static_cast<uint8_t>(std::clamp(aux[t] + shift, 0, 255));
        }
      FxTurnFadeMap(aux.data(), fade.data(), C, R, rot);
      FxThresholdToMap(aux.data(), threshold.data(), C, R, rot, percent);
      ASSERT_TRUE(fade == fadeRef) << C << "x" << R << " rotation " << static_cast<int>(rot);
      ASSERT_TRUE(threshold == thresholdRef) << C << "x" << R << " rotation " << static_cast<int>(rot);
    }
  }
}

TEST_F(ComposeTest, TurnFadeMapMovesTheFirstCellToEachCorner) {
  const int32_t C = 4, R = 3;
  struct Case {
    TNyxFxRotation rot;
    int32_t x, y;
  } cases[] = {{krNone, 0, 0}, {krRotate90, 0, R - 1}, {krRotate180, C - 1, R - 1}, {krRotate270, C - 1, 0}};
  for (const Case& c : cases) {
    std::vector<uint8_t> aux(C * R, 0), map(C * R, 0);
    aux[0] = 255;
    FxTurnFadeMap(aux.data(), map.data(), C, R, c.rot);
    EXPECT_EQ(map[c.y * C + c.x], 255) << static_cast<int>(c.rot);
    EXPECT_EQ(std::count(map.begin(), map.end(), 255), 1);
  }
}

TEST_F(ComposeTest, ThresholdMapReadsTheTurnedPictureAndShiftsByPercent) {
  // C = 3, R = 2. For the quarter turns the picture is R wide and C high.
  const uint8_t aux[] = {0, 50, 100, 150, 200, 250};
  struct Case {
    TNyxFxRotation rot;
    uint8_t percent;
    std::vector<uint8_t> map;
  } cases[] = {
      {krNone, 50, {0, 50, 100, 150, 200, 250}},
      {krRotate90, 50, {0, 100, 200, 50, 150, 250}},   // AuxMap[x * R + y]
      {krRotate180, 50, {250, 200, 150, 100, 50, 0}},  // reversed
      {krRotate270, 50, {50, 150, 250, 0, 100, 200}},  // AuxMap[x * R + (R - 1 - y)]
      {krNone, 0, {0, 0, 0, 0, 0, 0}},                 // t - 255, clamped
      {krNone, 100, {255, 255, 255, 255, 255, 255}},   // t + 255, clamped
      {krNone, 60, {51, 101, 151, 201, 251, 255}},     // MulDiv(510, 60, 100) - 255 = 51
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> map(6, 0xEE);
    FxThresholdToMap(aux, map.data(), 3, 2, c.rot, c.percent);
    EXPECT_EQ(map, c.map) << static_cast<int>(c.rot) << " at " << int(c.percent);
  }
}

// The fade-kind frame done as separate steps over whole images.
void ReferenceMapFrame(const TNyxFxBitmap& source, TNyxFxBitmap& work, TNyxFxBitmap& dest, const uint8_t* map,
                       int32_t C, int32_t R, int32_t S, int32_t T) {
  source.Draw(work, 0, 0);
  for (int32_t tx = 0; tx < T; ++tx)
    for (int32_t ty = 0; ty < T; ++ty) WriteMapToAlpha(dest, tx * S * C, ty * S * R, S * C, S * R, map, C, R);
  FxClearKeyAlphaImage(dest);
  dest.SetAlphaBlend(true);
  dest.Draw(work, 0, 0);
}

void ExpectSamePixels(const TNyxFxBitmap& a, const TNyxFxBitmap& b, const std::string& what) {
  ASSERT_EQ(a.Width(), b.Width());
  ASSERT_EQ(a.Height(), b.Height());
  int32_t bad = 0;
  for (int32_t y = 0; y < a.Height(); ++y)
    for (int32_t x = 0; x < a.Width(); ++x)
      if (a.GetPixel(x, y) != b.GetPixel(x, y) && bad++ < 3)
        ADD_FAILURE() << what << " differs at (" << x << ", " << y << "): " << std::hex << a.GetPixel(x, y)
                      << " vs " << b.GetPixel(x, y);
  EXPECT_EQ(bad, 0) << what;
}

TEST_F(ComposeTest, FusedMapFrameGivesExactlyTheStepByStepPixels) {
  struct Case {
    int32_t sw, sh, dw, dh, S, T;
    bool sourceAlpha, sourceKey;
  } cases[] = {
      {37, 23, 37, 23, 1, 1, false, false}, {37, 23, 37, 23, 3, 2, false, false},
      {40, 19, 40, 19, 2, 3, false, false}, {16, 16, 16, 16, 10, 1, false, false},
      {31, 17, 31, 17, 1, 4, true, false},  {31, 17, 31, 17, 2, 1, false, true},
      {20, 10, 25, 14, 1, 1, false, false},  // Dest larger than Source: the rest of Dest still gets its alpha
      {25, 14, 20, 10, 2, 2, false, false},  // Dest smaller
      {1, 1, 1, 1, 1, 1, false, false},
  };
  std::mt19937 rng(11);
  for (const Case& c : cases) {
    const int32_t C = c.sw / c.S / c.T + 1, R = c.sh / c.S / c.T + 1;
    std::vector<uint8_t> map(C * R);
    for (auto& v : map) {
      const uint32_t r = rng() % 4;
      v = r == 0 ? 0 : r == 1 ? 255 : static_cast<uint8_t>(rng());
    }
    TNyxFxBitmap source, dest1, dest2, work1, work2;
    source.SetSize(c.sw, c.sh);
    Fill(source, rng, c.sourceKey);
    source.SetAlphaBlend(c.sourceAlpha);
    source.SetTransparent(c.sourceKey);
    dest1.SetSize(c.dw, c.dh);
    Fill(dest1, rng, true);
    dest2.Assign(&dest1);
    work1.SetSize(c.sw, c.sh);
    Fill(work1, rng, false);
    work2.Assign(&work1);
    ReferenceMapFrame(source, work1, dest1, map.data(), C, R, c.S, c.T);
    FxComposeMapFrame(source, work2, dest2, map.data(), C, R, c.S, c.T);
    const std::string what = std::to_string(c.sw) + "x" + std::to_string(c.sh) + " S" + std::to_string(c.S) +
                             " T" + std::to_string(c.T);
    ExpectSamePixels(work1, work2, "work " + what);
    ExpectSamePixels(dest1, dest2, "dest " + what);
    EXPECT_TRUE(dest2.AlphaBlend());
  }
}

TEST_F(ComposeTest, KeyColouredNewPixelsNeverCoverTheOldImage) {
  TNyxFxBitmap source, dest, work;
  source.SetSize(4, 1);
  source.Clear(0xFF102030u);
  dest.SetSize(4, 1);
  dest.Clear(0xFFA0B0C0u);
  dest.SetPixel(1, 0, 0xFF7F007Fu);
  work.SetSize(4, 1);
  const uint8_t full[] = {255};
  FxComposeMapFrame(source, work, dest, full, 1, 1, 4, 1);
  EXPECT_EQ(work.GetPixel(0, 0), 0xFFA0B0C0u);
  EXPECT_EQ(work.GetPixel(1, 0), 0xFF102030u);
  EXPECT_EQ(dest.GetPixel(1, 0), 0x007F007Fu);
}

TEST_F(ComposeTest, TilesRepeatTheWholePattern) {
  // 3 x 3 tiles of a 2 x 1 map at S = 2: tile width 4, height 2; every tile shows 0 then 255.
  TNyxFxBitmap source, dest, work;
  source.SetSize(12, 6);
  source.Clear(0xFF000000u);
  dest.SetSize(12, 6);
  dest.Clear(0xFFFFFFFFu);
  work.SetSize(12, 6);
  const uint8_t map[] = {0, 255};
  FxComposeMapFrame(source, work, dest, map, 2, 1, 2, 3);
  for (int32_t y = 0; y < 6; ++y)
    for (int32_t x = 0; x < 12; ++x)
      EXPECT_EQ(work.GetPixel(x, y), (x % 4) < 2 ? 0xFF000000u : 0xFFFFFFFFu) << x << "," << y;
}

// ---- Slide --------------------------------------------------------------------------------

struct SlideFixture {
  TNyxFxBitmap old, work, dest;
  SlideFixture(int32_t w, int32_t h, int32_t dw = 0, int32_t dh = 0) {
    std::mt19937 rng(5);
    old.SetSize(w, h);
    Fill(old, rng, false);
    old.SetAlphaBlend(false);
    dest.SetSize(dw > 0 ? dw : w, dh > 0 ? dh : h);
    Fill(dest, rng, false);
    for (int32_t y = 0; y < dest.Height(); ++y)
      for (int32_t x = 0; x < dest.Width(); ++x) dest.SetPixel(x, y, dest.GetPixel(x, y) | 0xFF000000u);
    work.SetSize(w, h);
    old.Draw(work, 0, 0);
  }
};

// Cells in the procedure's grid (pw x ph) each showing the cell (dx, dy) away, fully opaque.
std::vector<TNyxFxSlideCell> ShiftedCells(int32_t pw, int32_t ph, int32_t dx, int32_t dy) {
  std::vector<TNyxFxSlideCell> cells(pw * ph);
  for (int32_t j = 0; j < ph; ++j)
    for (int32_t i = 0; i < pw; ++i)
      cells[j * pw + i] = {255, static_cast<int16_t>(i + dx), static_cast<int16_t>(j + dy)};
  return cells;
}

TEST_F(ComposeTest, SlideShiftTurnsWithTheRotation) {
  // A shift one cell to the right in the procedure's grid shows, in the image, the cell to the
  // right, below, to the left and above for the four rotations.
  const int32_t W = 9, H = 7, S = 1;
  const int32_t C = W / S + 1, R = H / S + 1;
  struct Case {
    TNyxFxRotation rot;
    int32_t ix, iy;  // image direction of the shown cell
  } cases[] = {{krNone, 1, 0}, {krRotate90, 0, 1}, {krRotate180, -1, 0}, {krRotate270, 0, -1}};
  for (const Case& c : cases) {
    const bool quarter = c.rot == krRotate90 || c.rot == krRotate270;
    SlideFixture f(W, H);
    auto cells = ShiftedCells(quarter ? R : C, quarter ? C : R, 1, 0);
    FxComposeSlideFrame(f.work, f.dest, cells.data(), C, R, S, 1, c.rot);
    for (int32_t y = 0; y < H; ++y)
      for (int32_t x = 0; x < W; ++x) {
        const int32_t sx = x + c.ix, sy = y + c.iy;
        const bool inside = sx >= 0 && sx < W && sy >= 0 && sy < H;
        EXPECT_EQ(f.work.GetPixel(x, y), inside ? f.dest.GetPixel(sx, sy) : f.old.GetPixel(x, y))
            << "rotation " << static_cast<int>(c.rot) << " at " << x << "," << y;
      }
  }
}

TEST_F(ComposeTest, SlideIdentityShowsTheNewImageForEveryRotationTileAndResolution) {
  for (TNyxFxRotation rot : {krNone, krRotate90, krRotate180, krRotate270})
    for (int32_t S : {1, 3})
      for (int32_t T : {1, 2}) {
        const int32_t W = 13, H = 8;
        const int32_t C = W / S / T + 1, R = H / S / T + 1;
        const bool quarter = rot == krRotate90 || rot == krRotate270;
        SlideFixture f(W, H);
        auto cells = ShiftedCells(quarter ? R : C, quarter ? C : R, 0, 0);
        FxComposeSlideFrame(f.work, f.dest, cells.data(), C, R, S, T, rot);
        ExpectSamePixels(f.work, f.dest,
                         "rotation " + std::to_string(static_cast<int>(rot)) + " S" + std::to_string(S) +
                             " T" + std::to_string(T));
      }
}

TEST_F(ComposeTest, SlideBlendsPartialAlphaAndZeroRecordsLeaveEverything) {
  const int32_t W = 4, H = 2, C = W + 1, R = H + 1;
  SlideFixture f(W, H);
  std::vector<TNyxFxSlideCell> cells(C * R);  // all zero: alpha 0, cell (0, 0)
  cells[1 * C + 2] = {0x180, 2, 1};           // only the low byte counts: alpha 128
  const TNyxFxColor oldAt = f.work.GetPixel(2, 1), newAt = f.dest.GetPixel(2, 1);
  const TNyxFxBitmap& d = f.dest;
  const TNyxFxColor destTopLeft = d.GetPixel(0, 0);
  FxComposeSlideFrame(f.work, f.dest, cells.data(), C, R, 1, 1, krNone);
  // The zero records: the old image stays and Dest keeps its alpha (later frames still see it).
  EXPECT_EQ(f.work.GetPixel(0, 0), f.old.GetPixel(0, 0));
  EXPECT_EQ(f.dest.GetPixel(0, 0), destTopLeft);
  // The blended cell: alpha 128 written into Dest, Work is that pixel blended over the old one.
  const TNyxFxColor top = (newAt & 0x00FFFFFFu) | 0x80000000u;
  EXPECT_EQ(f.dest.GetPixel(2, 1), top);
  EXPECT_EQ(f.work.GetPixel(2, 1), FxBlendTable.BlendPixel(top, oldAt));
}

TEST_F(ComposeTest, SlideLastFrameAfterZeroFramesIsExactlyTheNewImage) {
  // A first frame of zero records, then the identity: the new image must show everywhere,
  // the top-left cell included.
  const int32_t W = 6, H = 5, C = W + 1, R = H + 1;
  SlideFixture f(W, H);
  std::vector<TNyxFxSlideCell> zero(C * R);
  FxComposeSlideFrame(f.work, f.dest, zero.data(), C, R, 1, 1, krNone);
  auto identity = ShiftedCells(C, R, 0, 0);
  f.old.Draw(f.work, 0, 0);
  FxComposeSlideFrame(f.work, f.dest, identity.data(), C, R, 1, 1, krNone);
  ExpectSamePixels(f.work, f.dest, "last frame");
}

TEST_F(ComposeTest, SlideSourceStaysWithinItsTile) {
  // Two tiles across an 8-pixel row: TW = 8 div 2 + 1 = 5, five cells per tile. A shift of two
  // cells takes its source from x + 2, which must stay within the tile's span (bounds included).
  const int32_t W = 8, H = 1, T = 2, C = W / T + 1, R = H / T + 1;
  SlideFixture f(W, H);
  auto cells = ShiftedCells(C, R, 2, 0);
  FxComposeSlideFrame(f.work, f.dest, cells.data(), C, R, 1, T, krNone);
  const int32_t shownFrom[W] = {2, 3, 4, 5, -1, 7, -1, -1};  // -1: the old pixel stays
  for (int32_t x = 0; x < W; ++x)
    EXPECT_EQ(f.work.GetPixel(x, 0),
              shownFrom[x] < 0 ? f.old.GetPixel(x, 0) : f.dest.GetPixel(shownFrom[x], 0))
        << x;
}

TEST_F(ComposeTest, SlideMatchesTheDefinitionForEveryRotationResolutionAndTiling) {
  std::mt19937 rng(3);
  struct Case {
    int32_t w, h, S, T;
    bool uniformShift;  // every cell the same shift, or each its own random source cell
    bool opaque;        // records only 0 or 255 (the fast paths), or blending ones too (column order)
    int32_t destW = 0, destH = 0;  // a Dest of another size than Work
  } cases[] = {
      {11, 7, 1, 1, false, false},        {11, 7, 1, 1, false, true},         {11, 7, 1, 1, true, true},
      {17, 12, 3, 2, false, false},       {17, 12, 3, 2, false, true},        {17, 12, 2, 3, true, false},
      {9, 13, 4, 1, false, true},         {20, 9, 1, 4, true, true},          {20, 9, 2, 2, false, true},
      {8, 6, 1, 1, false, true, 16, 12},  {8, 6, 1, 1, false, false, 16, 12}, {8, 6, 2, 2, false, true, 5, 4},
      {13, 9, 3, 1, false, true, 20, 14}, {13, 9, 2, 1, true, true, 7, 5}};
  for (const Case& c : cases)
    for (TNyxFxRotation rot : {krNone, krRotate90, krRotate180, krRotate270}) {
      const int32_t C = c.w / c.S / c.T + 1, R = c.h / c.S / c.T + 1;
      const bool quarter = rot == krRotate90 || rot == krRotate270;
      const int32_t pw = quarter ? R : C, ph = quarter ? C : R;
      std::vector<TNyxFxSlideCell> cells(C * R);
      const int32_t dx = static_cast<int32_t>(rng() % 3) - 1, dy = static_cast<int32_t>(rng() % 3) - 1;
      for (int32_t j = 0; j < ph; ++j)
        for (int32_t i = 0; i < pw; ++i) {
          const uint32_t pick = rng() % 4;
          const uint16_t alpha = pick == 0               ? 0
                                 : pick == 1 || c.opaque ? 255
                                                         : static_cast<uint16_t>(1 + rng() % 254);
          if (c.uniformShift) {
            cells[j * pw + i] = {alpha, static_cast<int16_t>(i + dx), static_cast<int16_t>(j + dy)};
          } else {
            cells[j * pw + i] = {alpha, static_cast<int16_t>(static_cast<int32_t>(rng() % (pw + 2)) - 1),
                                 static_cast<int16_t>(static_cast<int32_t>(rng() % (ph + 2)) - 1)};
          }
        }
      SlideFixture f(c.w, c.h, c.destW, c.destH);
      for (int32_t k = 0; k < 5; ++k)
        f.dest.SetPixel(rng() % c.w, rng() % c.h, 0x00FFFFFFu);  // hidden pixels
      TNyxFxBitmap work2, dest2;
      work2.Assign(&f.work);
      dest2.Assign(&f.dest);
      ReferenceSlide(work2, dest2, cells.data(), C, R, c.S, c.T, rot);
      FxComposeSlideFrame(f.work, f.dest, cells.data(), C, R, c.S, c.T, rot);
      const std::string what = std::to_string(c.w) + "x" + std::to_string(c.h) + " S" + std::to_string(c.S) +
                               " T" + std::to_string(c.T) + " rotation " +
                               std::to_string(static_cast<int>(rot));
      ExpectSamePixels(f.work, work2, "work " + what);
      ExpectSamePixels(f.dest, dest2, "dest " + what);
    }
}

}  // namespace
}  // namespace nyx
