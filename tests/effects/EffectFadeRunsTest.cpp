// The run forms of the fade procedures against their maps: every row a form gives is the row the
// procedure writes, over grids of both orientations, every percent, parts of the rows and run
// budgets too small for all of them.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "effects/NyxFxEffectTable.h"
#include "engine/NyxFxEffectProc.h"

namespace nyx {
namespace {

struct TGrid {
  int32_t w, h;
};

// The bytes of rows Y0 .. Y0 + Rows - 1 as the runs give them; empty when a row's runs do not abut
// or end at W.
std::vector<uint8_t> BytesOfRuns(const std::vector<TNyxFxFadeRun>& runs, const std::vector<int32_t>& starts,
                                 int32_t Rows, int32_t W) {
  std::vector<uint8_t> out;
  for (int32_t k = 0; k < Rows; ++k) {
    int32_t at = 0;
    if (starts[k + 1] <= starts[k]) return {};
    for (int32_t j = starts[k]; j < starts[k + 1]; ++j) {
      if (runs[j].End <= at) return {};
      out.insert(out.end(), static_cast<size_t>(runs[j].End - at), runs[j].Value);
      at = runs[j].End;
    }
    if (at != W) return {};
  }
  return out;
}

// The forms that describe every row of every grid (the circles leave their smallest rings, and
// grids too large for exact roots, to the procedure).
bool AlwaysAnswers(const std::string& name) {
  for (const char* n :
       {"SlideCrossOut", "SlideCrossIn", "FadeCrossOut", "FadeCrossIn", "SlideRectOut", "SlideRectIn",
        "FadeRectOut", "FadeRectIn", "DiamondSlideOut", "DiamondFadeOut", "DiamondSlideIn", "DiamondFadeIn",
        "SlideDiagonal", "FadeDiagonal", "SlideDiagonalOut", "FadeDiagonalOut", "RotateSlide", "RotateFade"})
    if (name == n) return true;
  return false;
}
bool AnswersOnFullSize(const std::string& name) {
  for (const char* n : {"CircleSlideOut", "CircleFadeOut", "CircleSlideIn", "CircleFadeIn", "CircleSlide",
                        "CircleFade", "SlideDiagonalIn", "FadeDiagonalIn"})
    if (name == n) return true;
  return AlwaysAnswers(name);
}

TEST(FadeRunForms, EveryRowAFormGivesIsTheRowTheProcedureWrites) {
  const TGrid grids[] = {{1, 1}, {2, 3}, {7, 5}, {5, 7}, {40, 23}, {23, 40}, {64, 64}, {108, 192}, {193, 97}};
  int forms = 0;
  for (const TNyxFxEffectEntry& e : FxEffectTable()) {
    const TNyxFxFadeProc proc = e.FadeProc();
    if (proc == nullptr) continue;
    const TNyxFxFadeRunsProc runsOf = FxFadeRunsOf(proc);
    if (runsOf == nullptr) continue;
    ++forms;
    for (const TGrid g : grids) {
      for (int32_t p = 0; p <= 101; ++p) {
        const uint8_t percent = p == 101 ? uint8_t{255} : static_cast<uint8_t>(p);
        std::vector<uint8_t> map(static_cast<size_t>(g.w) * g.h, 0);
        proc(map.data(), g.w, g.h, percent);
        const std::string what = std::string(e.Name) + " " + std::to_string(g.w) + "x" + std::to_string(g.h) +
                                 " at " + std::to_string(percent);
        // All rows with room enough, a part of them, and budgets that stop part-way.
        const int32_t part0 = g.h / 3, part1 = std::max(part0 + 1, 2 * g.h / 3);
        struct TAsk {
          int32_t y0, y1, max;
        } asks[] = {{0, g.h, 8 * g.h + 8}, {part0, part1, 8 * g.h + 8}, {0, g.h, g.h}, {0, g.h, 2}};
        for (const TAsk a : asks) {
          std::vector<TNyxFxFadeRun> runs(static_cast<size_t>(a.max), TNyxFxFadeRun{-7, 0xA5});
          std::vector<int32_t> starts(static_cast<size_t>(a.y1 - a.y0) + 1, -7);
          const int32_t rows = runsOf(runs.data(), starts.data(), a.max, g.w, g.h, a.y0, a.y1, percent);
          ASSERT_GE(rows, 0) << what;
          ASSERT_LE(rows, a.y1 - a.y0) << what;
          if (rows == 0) continue;
          ASSERT_EQ(starts[0], 0) << what;
          ASSERT_LE(starts[rows], a.max) << what;
          // Those shapes need a few runs a row: with room they give all.
          if (AlwaysAnswers(e.Name) && a.max >= 8 * (a.y1 - a.y0)) {
            ASSERT_EQ(rows, a.y1 - a.y0) << what << " rows " << a.y0;
          }
          const std::vector<uint8_t> bytes = BytesOfRuns(runs, starts, rows, g.w);
          ASSERT_EQ(bytes.size(), static_cast<size_t>(rows) * g.w) << what << " rows " << a.y0;
          ASSERT_TRUE(std::equal(bytes.begin(), bytes.end(), map.begin() + static_cast<int64_t>(a.y0) * g.w))
              << what << " rows " << a.y0 << " .. " << a.y0 + rows;
        }
      }
    }
  }
  EXPECT_GE(forms, 26);
}

// The full-HD grids of a quarter-turned transition, where the frames take the forms.
TEST(FadeRunForms, FullSizeTurnedGridsMatchTheirMaps) {
  const int32_t w = 1081, h = 1921;
  std::vector<uint8_t> map(static_cast<size_t>(w) * h);
  std::vector<TNyxFxFadeRun> runs(static_cast<size_t>(16) * h);
  std::vector<int32_t> starts(static_cast<size_t>(h) + 1);
  for (const TNyxFxEffectEntry& e : FxEffectTable()) {
    const TNyxFxFadeProc proc = e.FadeProc();
    if (proc == nullptr || FxFadeRunsOf(proc) == nullptr) continue;
    for (const uint8_t percent : {1, 2, 17, 50, 63, 98, 99, 100}) {
      std::fill(map.begin(), map.end(), 0);
      proc(map.data(), w, h, percent);
      const int32_t rows = FxFadeRunsOf(proc)(runs.data(), starts.data(), 16 * h, w, h, 0, h, percent);
      if (AnswersOnFullSize(e.Name)) {
        ASSERT_EQ(rows, h) << e.Name << " at " << int{percent};
      }
      const std::vector<uint8_t> bytes = BytesOfRuns(runs, starts, rows, w);
      ASSERT_EQ(bytes.size(), static_cast<size_t>(rows) * w) << e.Name << " at " << int{percent};
      EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), map.begin())) << e.Name << " at " << int{percent};
    }
  }
}

}  // namespace
}  // namespace nyx
