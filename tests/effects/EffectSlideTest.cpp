// Interlace and Corner: which new-image cell each cell shows, at the listed percents and at the
// ends of the range, and the table that registers every effect in catalogue order.
#include "effects/NyxFxEffectSlide.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <type_traits>
#include <vector>

#include "base/NyxArith.h"
#include "effects/NyxFxEffectTable.h"

namespace nyx {
namespace {

// Runs one map procedure on a zeroed w x h grid and hands back just the grid, so a record the
// procedure leaves alone comes back as {0, 0, 0}. The tests below rely on that to tell an
// unwritten cell from a shown one. The percent goes through uint8_t, so callers may pass 101 to
// 255 to try values past the range.
std::vector<TNyxFxSlideCell> Cells(void (*proc)(TNyxFxSlideCell*, int32_t, int32_t, uint8_t) noexcept, int w,
                                   int h, int p) {
  // Guard records on both sides catch writes outside the grid.
  std::vector<TNyxFxSlideCell> cells(static_cast<size_t>(w * h + 8), TNyxFxSlideCell{0, 0, 0});
  proc(cells.data() + 4, w, h, static_cast<uint8_t>(p));
  for (int k = 0; k < 4; ++k) {
    // OR-ing the three fields gives 0 only when each of them is 0, so a single comparison covers
    // the record, negative indices included.
    EXPECT_EQ(cells[k].Alpha | cells[k].Col | cells[k].Row, 0);
    EXPECT_EQ(cells[4 + w * h + k].Alpha | cells[4 + w * h + k].Col | cells[4 + w * h + k].Row, 0);
  }
  return std::vector<TNyxFxSlideCell>(cells.begin() + 4, cells.begin() + 4 + w * h);
}

// Checks the indices as well as Alpha: at p = 0 a record with Alpha 0 but a column or row left in
// it counts as written.
bool AllZero(const std::vector<TNyxFxSlideCell>& cells) {
  for (const auto& c : cells) {
    if (c.Alpha != 0 || c.Col != 0 || c.Row != 0) return false;
  }
  return true;
}

// The shift is MulDiv(100 - 50, 10, 100) = 5. Even rows read 5 columns to the right, odd rows 5 to
// the left, so column 7 of row 0 names column 12 and column 2 of row 1 names -3. Such records
// still carry Alpha 255; an index outside the grid is what marks them as having no new-image cell.
TEST(EffectSlide, InterlaceOnTenColumnsAtFifty) {
  const std::vector<TNyxFxSlideCell> cells = Cells(FxInterlace, 10, 3, 50);
  for (int y = 0; y < 3; ++y) {
    for (int x = 0; x < 10; ++x) {
      const TNyxFxSlideCell& c = cells[y * 10 + x];
      EXPECT_EQ(c.Alpha, 255);
      EXPECT_EQ(c.Row, y);
      EXPECT_EQ(c.Col, y % 2 == 0 ? x + 5 : x - 5) << x << "," << y;
    }
  }
}

// Here c = d = MulDiv(4, 50, 100) = 2, so the block is 3 x 3. Its first source index is 4 - 2 = 2:
// the top left of the grid shows the bottom right 3 x 3 cells of the new image.
TEST(EffectSlide, CornerOnFiveByFiveAtFifty) {
  const std::vector<TNyxFxSlideCell> cells = Cells(FxCorner, 5, 5, 50);
  for (int y = 0; y < 5; ++y) {
    for (int x = 0; x < 5; ++x) {
      const TNyxFxSlideCell& c = cells[y * 5 + x];
      if (x <= 2 && y <= 2) {
        EXPECT_EQ(c.Alpha, 255);
        EXPECT_EQ(c.Col, x + 2);
        EXPECT_EQ(c.Row, y + 2);
      } else {
        EXPECT_EQ(c.Alpha | c.Col | c.Row, 0) << x << "," << y;
      }
    }
  }
}

// At 100 Interlace's shift is 0 and Corner's block reaches w - 1 and h - 1, so both maps become
// the identity. At 0 the two must leave the map untouched, even though Corner's formula would
// still give a block of one cell there.
TEST(EffectSlide, ZeroWritesNothingAndHundredShowsEveryCellItself) {
  const int grids[][2] = {{1, 1}, {2, 3}, {10, 1}, {7, 9}};
  for (auto proc : {FxInterlace, FxCorner}) {
    for (const auto& g : grids) {
      EXPECT_TRUE(AllZero(Cells(proc, g[0], g[1], 0)));
      const std::vector<TNyxFxSlideCell> cells = Cells(proc, g[0], g[1], 100);
      for (int y = 0; y < g[1]; ++y) {
        for (int x = 0; x < g[0]; ++x) {
          const TNyxFxSlideCell& c = cells[y * g[0] + x];
          EXPECT_EQ(c.Alpha, 255);
          EXPECT_EQ(c.Col, x);
          EXPECT_EQ(c.Row, y);
        }
      }
    }
  }
}

TEST(EffectSlide, CornerKeepsItsBlockInsideTheGrid) {
  for (int w = 1; w <= 12; ++w) {
    for (int h = 1; h <= 12; h += 3) {
      for (int p = 0; p <= 100; p += 7) {
        const std::vector<TNyxFxSlideCell> cells = Cells(FxCorner, w, h, p);
        // c and d are the last column and row of the block, inclusive. For w = 12 and p = 49,
        // MulDiv(11, 49, 100) = 5, so columns 0 to 5 show columns 6 to 11 and the last source
        // column is w - 1.
        const int c = MulDiv(w - 1, p, 100), d = MulDiv(h - 1, p, 100);
        for (int y = 0; y < h; ++y) {
          for (int x = 0; x < w; ++x) {
            const TNyxFxSlideCell& rec = cells[y * w + x];
            // The p > 0 term is needed because c and d are 0 at p = 0, which would otherwise put
            // cell (0, 0) in the block. From p = 1 on that cell is shown, even on a 1 x 1 grid.
            const bool inBlock = p > 0 && x <= c && y <= d;
            ASSERT_EQ(rec.Alpha, inBlock ? 255 : 0) << w << "x" << h << " p=" << p;
            if (inBlock) {
              ASSERT_EQ(rec.Col, w - 1 - c + x);
              ASSERT_EQ(rec.Row, h - 1 - d + y);
            }
          }
        }
      }
    }
  }
}

TEST(EffectSlide, InterlaceShiftsEvenRowsOneWayAndOddRowsTheOther) {
  for (int w = 1; w <= 23; w += 2) {
    for (int p = 1; p <= 100; p += 9) {
      // Four rows give two even and two odd ones, so a direction that depended on anything but the
      // row's parity would show.
      const int h = 4;
      const std::vector<TNyxFxSlideCell> cells = Cells(FxInterlace, w, h, p);
      // MulDiv rounds halves up: w = 5 at p = 10 gives 4.5, hence 5, and the even rows then name
      // columns 5 to 9, all outside the grid.
      const int shift = MulDiv(100 - p, w, 100);
      for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
          const TNyxFxSlideCell& c = cells[y * w + x];
          ASSERT_EQ(c.Alpha, 255);
          ASSERT_EQ(c.Row, y);
          ASSERT_EQ(c.Col, y % 2 == 0 ? x + shift : x - shift) << w << " p=" << p;
        }
      }
    }
  }
}

TEST(EffectSlide, InterlaceColumnsBeyondTheRecordRangeNeverNameACell) {
  // 40000 columns: x + shift passes 32767 and must not wrap round onto an unrelated column.
  const int w = 40000;
  const std::vector<TNyxFxSlideCell> cells = Cells(FxInterlace, w, 1, 1);
  // The shift is 39600, so column 0 is already past the 16-bit range and the samples all expect
  // -32768. A plain cast would bring column 30070 to 69670 - 65536 = 4134, which is a real column.
  const int shift = MulDiv(99, w, 100);
  for (int x = 0; x < w; x += 97) {
    const int expected = x + shift;
    if (expected <= 32767) {
      ASSERT_EQ(cells[x].Col, expected);
    } else {
      ASSERT_EQ(cells[x].Col, -32768);  // outside every grid: the old image stays
    }
  }
}

// The maps as first written, one record at a time with every index range-checked: the rows
// written in one plain loop must give the same records.
int16_t ReferenceIndex(int64_t v) {
  // The 64-bit parameter lets the sum arrive whole, before narrowing. Values that do not fit
  // become -32768, which as a negative index lies outside any grid.
  return v > 32767 || v < -32768 ? int16_t{-32768} : static_cast<int16_t>(v);
}

void ReferenceInterlace(TNyxFxSlideCell* cells, int32_t w, int32_t h, uint8_t p) {
  // Without this return the shift at p = 0 would be the full width and the records would get Alpha
  // 255 with outside indices, instead of staying zero.
  if (p == 0) return;
  // Percents past 100 count as 100. Unclamped, p = 180 would make the shift negative and move the
  // rows apart again, in the opposite directions.
  const int32_t shift = MulDiv(100 - std::min<int>(p, 100), w, 100);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      const int64_t offset = y % 2 == 0 ? shift : -int64_t{shift};
      cells[static_cast<size_t>(y) * w + x] = {255, ReferenceIndex(x + offset), ReferenceIndex(y)};
    }
}

void ReferenceCorner(TNyxFxSlideCell* cells, int32_t w, int32_t h, uint8_t p) {
  if (p == 0) return;
  // Unlike Interlace, Corner does not clamp p, so past 100 the block outgrows the grid. With w =
  // 13 and p = 180, c = MulDiv(12, 180, 100) = 22 and the source column becomes x - 10.
  const int32_t c = MulDiv(w - 1, p, 100), d = MulDiv(h - 1, p, 100);
  for (int32_t y = 0; y <= d; ++y)
    for (int32_t x = 0; x <= c; ++x) {
      const int32_t sc = w - 1 - c + x, sr = h - 1 - d + y;
      // Matters only for p above 100. In the 13-column case at 180, columns 0 to 9 would read
      // negative sources and 13 to 22 would be written past the row; what remains is columns 10 to
      // 12 showing 0 to 2.
      if (y >= h || x >= w || sc < 0 || sc >= w || sr < 0 || sr >= h) continue;
      cells[static_cast<size_t>(y) * w + x] = {255, ReferenceIndex(sc), ReferenceIndex(sr)};
    }
}

TEST(EffectSlide, RowsWrittenAtOnceMatchTheRecordByRecordReading) {
  using TProc = void (*)(TNyxFxSlideCell*, int32_t, int32_t, uint8_t) noexcept;
  using TRef = void (*)(TNyxFxSlideCell*, int32_t, int32_t, uint8_t);
  const struct {
    const char* name;
    TProc proc;
    // The references are not noexcept, and noexcept is part of a function pointer's type, so they
    // need a type of their own beside TProc.
    TRef ref;
  } procs[] = {{"Interlace", FxInterlace, ReferenceInterlace}, {"Corner", FxCorner, ReferenceCorner}};
  // Small grids, a full-HD one, grids whose columns or rows pass the record's 16-bit range, and
  // percents past 100.
  const struct {
    // The last column of a 32768-wide grid is 32767, the largest index a record holds; the
    // 40000-wide and 33000-high grids go beyond it and exercise the -32768 replacement.
    int32_t w, h;
  } grids[] = {{1, 1}, {2, 7}, {13, 5}, {1921, 1081}, {32768, 2}, {40000, 3}, {3, 33000}};
  for (const auto& proc : procs)
    for (const auto& g : grids)
      for (int p : {0, 1, 37, 50, 99, 100, 101, 180, 255}) {
        const std::vector<TNyxFxSlideCell> got = Cells(proc.proc, g.w, g.h, p);
        std::vector<TNyxFxSlideCell> want(static_cast<size_t>(g.w) * g.h, TNyxFxSlideCell{0, 0, 0});
        proc.ref(want.data(), g.w, g.h, static_cast<uint8_t>(p));
        ASSERT_EQ(std::memcmp(got.data(), want.data(), got.size() * sizeof(TNyxFxSlideCell)), 0)
            << proc.name << " " << g.w << "x" << g.h << " at " << p;
      }
}

TEST(EffectSlide, RectangleFormsWriteEveryRecordOfTheWholeMap) {
  using TProc = void (*)(TNyxFxSlideCell*, int32_t, int32_t, uint8_t) noexcept;
  const struct {
    const char* name;
    TProc proc;
    TNyxFxSlideRectProc rect;
  } procs[] = {{"Interlace", FxInterlace, FxInterlaceRect}, {"Corner", FxCorner, FxCornerRect}};
  const struct { int32_t w, h; } grids[] = {{1, 1}, {2, 7}, {13, 5}, {61, 40}, {40000, 3}, {3, 33000}};
  // The fixed seed repeats the same rectangles on each run, so a failure can be reproduced.
  std::mt19937 rng(7);
  for (const auto& proc : procs) {
    // The engine finds the form for the procedure.
    EXPECT_EQ(FxSlideRectOf(proc.proc), proc.rect) << proc.name;
    for (const auto& g : grids)
      for (int p : {0, 1, 37, 50, 99, 100, 101, 255}) {
        const std::vector<TNyxFxSlideCell> whole = Cells(proc.proc, g.w, g.h, p);
        for (int k = 0; k < 6; ++k) {
          const int32_t x0 = static_cast<int32_t>(rng() % g.w), y0 = static_cast<int32_t>(rng() % g.h);
          // Rectangles are half-open. Since x0 < w, the divisor is at least 1 and x1 lies between
          // x0 + 1 and w, so no rectangle is empty or leaves the grid. The caps of 300 and 20 keep
          // the buffers small on the long grids.
          const int32_t x1 = x0 + 1 + static_cast<int32_t>(rng() % std::min(g.w - x0, 300));
          const int32_t y1 = y0 + 1 + static_cast<int32_t>(rng() % std::min(g.h - y0, 20));
          // A stride wider than the rectangle, and records that are not zero on entry.
          const int64_t stride = x1 - x0 + 3;
          // The whole-map procedures may skip cells because their map starts at zero. A rectangle
          // form has to write the zero records too, and the leftover 0x1234 exposes one it skips.
          std::vector<TNyxFxSlideCell> out(static_cast<size_t>(stride) * (y1 - y0),
                                           TNyxFxSlideCell{0x1234, 77, -5});
          proc.rect(out.data(), stride, g.w, g.h, x0, x1, y0, y1, static_cast<uint8_t>(p));
          for (int32_t y = y0; y < y1; ++y) {
            ASSERT_EQ(std::memcmp(&out[static_cast<size_t>((y - y0) * stride)],
                                  &whole[static_cast<size_t>(y) * g.w + x0],
                                  static_cast<size_t>(x1 - x0) * sizeof(TNyxFxSlideCell)),
                      0)
                << proc.name << " " << g.w << "x" << g.h << " at " << p << " row " << y << " from " << x0;
            // The three spare records at the end of each row must keep their fill, which proves
            // that the form steps by the stride but writes only x1 - x0 records.
            for (int64_t x = x1 - x0; x < stride; ++x)
              ASSERT_EQ(out[static_cast<size_t>((y - y0) * stride + x)].Alpha, 0x1234)
                  << "written past the rectangle";
          }
        }
      }
  }
}

// The run forms describe exactly the rows of the whole map (runs that abut, cover the row and
// whose records continue their first one), on every row they describe; they describe every row
// of a map whose indices fit the record, and decline a run list longer than they are allowed.
TEST(EffectSlide, RunFormsDescribeTheRowsOfTheWholeMap) {
  using TProc = void (*)(TNyxFxSlideCell*, int32_t, int32_t, uint8_t) noexcept;
  const struct {
    const char* name;
    TProc proc;
    TNyxFxSlideRunsProc runs;
  } procs[] = {{"Interlace", FxInterlace, FxInterlaceRuns}, {"Corner", FxCorner, FxCornerRuns}};
  const struct {
    int32_t w, h;
    bool fits;  // every index of the map fits a record
  } grids[] = {{1, 1, true},       {2, 7, true},      {13, 5, true},    {61, 40, true},
               {1921, 1081, true}, {40000, 3, false}, {3, 33000, false}};
  for (const auto& proc : procs) {
    EXPECT_EQ(FxSlideRunsOf(proc.proc), proc.runs) << proc.name;
    for (const auto& g : grids)
      for (int p : {0, 1, 37, 50, 99, 100, 101, 255}) {
        const std::vector<TNyxFxSlideCell> whole = Cells(proc.proc, g.w, g.h, p);
        int32_t described = 0;
        for (int32_t y = 0; y < g.h; ++y) {
          TNyxFxSlideRun runs[4];
          const int32_t n = proc.runs(runs, 4, g.w, g.h, y, static_cast<uint8_t>(p));
          const std::string what = std::string(proc.name) + " " + std::to_string(g.w) + "x" +
                                   std::to_string(g.h) + " at " + std::to_string(p) + " row " +
                                   std::to_string(y);
          // A negative count means the form declines the row. That is allowed here; the count of
          // described rows is checked after the loop for the maps where declining is not.
          if (n < 0) continue;
          ++described;
          ASSERT_GE(n, 1) << what;
          ASSERT_LE(n, 4) << what;
          // With room for one run less than the row needs, the form must decline rather than
          // return a shortened list. For n = 1 this means no room at all.
          EXPECT_EQ(proc.runs(runs, n - 1, g.w, g.h, y, static_cast<uint8_t>(p)), -1) << what;
          // Fills the list again, since the declined call was handed the same array and may have
          // changed it.
          proc.runs(runs, 4, g.w, g.h, y, static_cast<uint8_t>(p));
          int32_t start = 0;
          for (int32_t k = 0; k < n; ++k) {
            // End is exclusive and each run starts where the previous one ended, so this rules out
            // empty and overlapping runs.
            ASSERT_GT(runs[k].End, start) << what;
            const TNyxFxSlideCell f = runs[k].First;
            for (int32_t x = start; x < runs[k].End; ++x) {
              const TNyxFxSlideCell& c = whole[static_cast<size_t>(y) * g.w + x];
              // A run whose low Alpha byte is 0 stands for zero records, whatever its first record
              // holds in the other fields. Otherwise Alpha and Row stay constant and Col grows by
              // one per cell. Corner on 13 x 5 at 50 can describe row 0 as columns 0 to 6,
              // starting at source column 6, and an empty run ending at 13.
              const bool empty = (f.Alpha & 0xFF) == 0;
              const TNyxFxSlideCell want =
                  empty ? TNyxFxSlideCell{0, 0, 0}
                        : TNyxFxSlideCell{f.Alpha, static_cast<int16_t>(f.Col + (x - start)), f.Row};
              ASSERT_TRUE(c.Alpha == want.Alpha && c.Col == want.Col && c.Row == want.Row)
                  << what << " column " << x;
            }
            start = runs[k].End;
          }
          EXPECT_EQ(start, g.w) << what;
        }
        // Past 100 Corner's block leaves the grid, and its rows are read record by record.
        if ((g.fits && p <= 100) || p == 0) {
          // At p = 0 the rows are empty and hold no index that could fail to fit, so even the
          // oversized grids must be described in full.
          EXPECT_EQ(described, g.h) << proc.name << " " << g.w << "x" << g.h << " at " << p;
        }
      }
  }
}

// The kind follows from the procedure's type, and a procedure of no kind's signature cannot
// stand in a row at all.
static_assert(!std::is_constructible_v<TNyxFxProc, void (*)(uint8_t*, int32_t, int32_t)>);
// The sole difference from a slide map procedure is the int32_t percent in place of uint8_t, and
// that is enough to be refused.
static_assert(!std::is_constructible_v<TNyxFxProc, void (*)(TNyxFxSlideCell*, int32_t, int32_t, int32_t)>);
static_assert(FxProcKindOf(TNyxFxProc(&FxInterlace)) == pkSlide);
static_assert(FxProcKindOf(TNyxFxProc(&FxSlide)) == pkManual);

TEST(EffectTable, RowsFollowTheCatalogue) {
  const struct {
    const char* name;
    TNyxFxProcKind kind;
  } catalogue[] = {
      {"SmoothDiagonal", pkFade},
      {"SmoothDiagonalIn", pkFade},
      {"SmoothDiagonalOut", pkFade},
      {"SmoothDown", pkFade},
      {"SmoothIn", pkFade},
      {"SmoothOut", pkFade},
      {"SmoothCrossOut", pkFade},
      {"SmoothCrossIn", pkFade},
      {"SmoothRectIn", pkFade},
      {"SmoothRectOut", pkFade},
      {"SlideDiagonal", pkFade},
      {"SlideDiagonalIn", pkFade},
      {"SlideDiagonalOut", pkFade},
      {"SlideDown", pkFade},
      {"SlideIn", pkFade},
      {"SlideOut", pkFade},
      {"SlideCrossOut", pkFade},
      {"SlideCrossIn", pkFade},
      {"SlideRectOut", pkFade},
      {"SlideRectIn", pkFade},
      {"Fade", pkFade},
      {"FadeDiagonal", pkFade},
      {"FadeDiagonalIn", pkFade},
      {"FadeDiagonalOut", pkFade},
      {"FadeDown", pkFade},
      {"FadeIn", pkFade},
      {"FadeOut", pkFade},
      {"FadeCrossOut", pkFade},
      {"FadeCrossIn", pkFade},
      {"FadeRectOut", pkFade},
      {"FadeRectIn", pkFade},
      {"Pixel", pkFade},
      {"Pixel fade", pkFade},
      {"Pixel line", pkFade},
      {"CircleSlideOut", pkFade},
      {"CircleFadeOut", pkFade},
      {"CircleSmoothOut", pkFade},
      {"CircleSlideIn", pkFade},
      {"CircleFadeIn", pkFade},
      {"CircleSmoothIn", pkFade},
      {"CircleSlide", pkFade},
      {"CircleFade", pkFade},
      {"CircleSmooth", pkFade},
      {"DiamondSlideIn", pkFade},
      {"DiamondFadeIn", pkFade},
      {"DiamondSmoothIn", pkFade},
      {"DiamondSlideOut", pkFade},
      {"DiamondFadeOut", pkFade},
      {"DiamondSmoothOut", pkFade},
      {"RotateSlide", pkFade},
      {"RotateFade", pkFade},
      {"RotateSmooth", pkFade},
      {"Stream", pkFade},
      {"Plasma", pkFade},
      {"Interlace", pkSlide},
      {"Corner", pkSlide},
      {"Slide", pkManual},
      {"Push", pkManual},
  };
  const auto table = FxEffectTable();
  // Has to stop the test on a mismatch, because the loop indexes the catalogue by the table's
  // size.
  ASSERT_EQ(table.size(), std::size(catalogue));
  for (size_t k = 0; k < table.size(); ++k) {
    EXPECT_EQ(std::string(table[k].Name), catalogue[k].name) << "row " << k + 1;
    EXPECT_EQ(table[k].Kind(), catalogue[k].kind) << catalogue[k].name;
    EXPECT_FALSE(FxProcIsNull(table[k].Proc)) << catalogue[k].name;
    // Names and kinds can all be right while two rows point at one procedure, so each row is
    // compared with those before it.
    for (size_t j = 0; j < k; ++j)
      EXPECT_NE(table[j].Proc, table[k].Proc) << "shared procedure " << table[k].Name;
  }
}

}  // namespace
}  // namespace nyx
