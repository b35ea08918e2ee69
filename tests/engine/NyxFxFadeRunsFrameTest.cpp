// Quarter-turned fade frames from a procedure's run form against the frames of its bytes turned
// whole: the composition over random runs (rows of one run, split runs, runs of one cell), both
// quarter turns, resolutions, tiles, bands and a target, at every blending level; the run check;
// and whole ticks of a procedure whose form answers, splits, declines a row, answers short or
// wrong, against the same procedure without a form.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "engine/NyxFxBitmap.h"
#include "engine/NyxFxBitmapBlend.h"
#include "engine/NyxFxEffect.h"
#include "engine/NyxFxEffectCompose.h"
#include "platform/ui/Graphics.h"
#include "tests/engine/NyxFxBlendLevels.h"

namespace nyx {
namespace {

// Builds one frame by two paths from equal copies of the same pixels and demands equal results,
// margins of the targets included. RandomRow supplies rows of runs, BytesOf spells them out as map
// bytes for the reference path, and CountDifferences reports where two images part. The tests of
// whole ticks go through a slot instead: start it, set its elapsed time by hand, step it, copy its
// images out, then stop it. Those tests share program-wide state (the effect table, gAnswer and
// the frame's thread count), which they put back at their end.
class FadeRunsFrameTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { InitializeNyxFxBitmap(); }
};

// Gives a quarter of the pixels alpha 0, a quarter alpha 255 and the rest a random alpha, so that
// the branches for empty, opaque and blended pixels all get work.
void Fill(TNyxFxBitmap& b, std::mt19937& rng) {
  for (int32_t y = 0; y < b.Height(); ++y)
    for (int32_t x = 0; x < b.Width(); ++x) {
      const uint32_t kind = rng() % 4;
      TNyxFxColor c = (rng() & 0x00FFFFFFu) | (kind == 0   ? 0u
                                               : kind == 1 ? 0xFF000000u
                                                           : rng() & 0xFF000000u);
      // About one pixel in seven takes the key colour but keeps its alpha, so keyed pixels turn up
      // among empty, blended and opaque ones alike.
      if (rng() % 7 == 0) c = (c & 0xFF000000u) | kFxKeyColor;
      b.SetPixel(x, y, c);
    }
}

// Walks the size of a, so b must be at least as large. The result is the full number of differing
// pixels, while only the first three are reported by place.
int32_t CountDifferences(const TNyxFxBitmap& a, const TNyxFxBitmap& b, const std::string& what) {
  int32_t bad = 0;
  // bad++ stands behind the && and so counts only pixels that differ; the comparison with 3 limits
  // the messages, not the count.
  for (int32_t y = 0; y < a.Height(); ++y)
    for (int32_t x = 0; x < a.Width(); ++x)
      if (a.GetPixel(x, y) != b.GetPixel(x, y) && bad++ < 3)
        ADD_FAILURE() << what << " differs at (" << x << ", " << y << ")";
  return bad;
}

// Half of the values are the extremes: 0 and 255 come up a quarter of the time each, and the rest
// are drawn from the whole byte range.
uint8_t RandomValue(std::mt19937& rng) {
  const uint32_t r = rng() % 4;
  return r == 0 ? 0 : r == 1 ? 255 : static_cast<uint8_t>(rng());
}

// Runs of a row of W cells: one to a few, some of one cell, neighbours sometimes of one value.
std::vector<TNyxFxFadeRun> RandomRow(std::mt19937& rng, int32_t W) {
  std::vector<TNyxFxFadeRun> row;
  // W must be at least 1. The remainder gives 0 to 5 cuts, and fewer for narrow rows: W = 1 leaves
  // no cut and therefore a single run.
  const int32_t cuts = static_cast<int32_t>(rng() % std::min<uint32_t>(static_cast<uint32_t>(W), 6u));
  std::vector<int32_t> ends;
  for (int32_t k = 0; k < cuts; ++k)
    ends.push_back(1 + static_cast<int32_t>(rng() % static_cast<uint32_t>(W)));
  // W itself is always among the ends, so the last run reaches the full width whatever was drawn.
  ends.push_back(W);
  std::sort(ends.begin(), ends.end());
  // Equal ends would make a run of no cells, which the run check refuses. With W = 4 and draws 2
  // and 2, the ends 2, 2, 4 become 2, 4.
  ends.erase(std::unique(ends.begin(), ends.end()), ends.end());
  uint8_t v = RandomValue(rng);
  for (const int32_t e : ends) {
    // One time in three the value of the run before is kept, which gives neighbouring runs of one
    // value that a form is allowed to answer.
    if (rng() % 3 != 0) v = RandomValue(rng);
    row.push_back({e, v});
  }
  return row;
}

// starts has one entry more than there are rows: row k owns the runs from starts[k] up to, not
// including, starts[k + 1]. Runs {4, 1}, {2, 0}, {4, 9} with starts 0, 1, 3 give the bytes 1 1 1 1
// and 0 0 9 9.
std::vector<uint8_t> BytesOf(const std::vector<TNyxFxFadeRun>& runs, const std::vector<int32_t>& starts) {
  std::vector<uint8_t> out;
  for (size_t k = 0; k + 1 < starts.size(); ++k) {
    // Ends count from the start of their own row, so the position goes back to 0 with each row.
    int32_t at = 0;
    for (int32_t j = starts[k]; j < starts[k + 1]; ++j) {
      out.insert(out.end(), static_cast<size_t>(runs[j].End - at), runs[j].Value);
      at = runs[j].End;
    }
  }
  return out;
}

// Scratch of the given size, 64-byte aligned, filled with noise.
struct TAlignedScratch {
  // The 64 extra bytes leave room for the shift to the boundary, which is at most 63. The object
  // must not be copied, as the copy's at would still point into the first one's buffer.
  std::vector<uint8_t> bytes;
  uint8_t* at = nullptr;
  explicit TAlignedScratch(int64_t n) : bytes(static_cast<size_t>(n) + 64, 0xA5) {
    const auto p = reinterpret_cast<uintptr_t>(bytes.data());
    // Rounds the address up to a multiple of 64 and takes the distance: for p = 100, 163 / 64 * 64
    // is 128, so at lies 28 bytes in. An address already aligned gives 0.
    at = bytes.data() + ((p + 63) / 64 * 64 - p);
  }
};

TEST_F(FadeRunsFrameTest, TurnedRunFramesGiveThePixelsOfTheTurnedBytes) {
  AtEveryLevel([](const char* level) {
    // Seeded inside the lambda, so each blending level gets the same rounds and a failure at one
    // level can be set beside the others.
    std::mt19937 rng(8123);
    for (int round = 0; round < 64; ++round) {
      const int32_t w = 1 + static_cast<int32_t>(rng() % 90), h = 1 + static_cast<int32_t>(rng() % 70);
      const int32_t S = 1 + static_cast<int32_t>(rng() % 3), T = 1 + static_cast<int32_t>(rng() % 2);
      // The added cell covers what the divisions cut off: w = 61 with S = 3 and T = 2 gives 61 / 3
      // = 20, 20 / 2 = 10, and so 11 cells.
      const int32_t C = w / S / T + 1, R = h / S / T + 1;
      const TNyxFxRotation rotation = round % 2 == 0 ? krRotate90 : krRotate270;
      // The procedure's grid: C cell rows of R cells.
      std::vector<TNyxFxFadeRun> runs;
      // The leading 0 and one entry after each row make C + 1 entries, so the last row has an end
      // to read as well.
      std::vector<int32_t> starts{0};
      for (int32_t k = 0; k < C; ++k) {
        const std::vector<TNyxFxFadeRun> row = RandomRow(rng, R);
        runs.insert(runs.end(), row.begin(), row.end());
        starts.push_back(static_cast<int32_t>(runs.size()));
      }
      // Settles first that the random runs are well formed; a difference found further down then
      // lies in the composition and not in its input.
      ASSERT_TRUE(FxFadeRunsHold(runs.data(), starts.data(), C, R));
      const std::vector<uint8_t> cells = BytesOf(runs, starts);
      std::vector<uint8_t> map(cells.size());
      // The reference path: the bytes of C rows of R cells are turned as a whole into the map that
      // FxComposeMapRows reads.
      FxTurnFadeMap(cells.data(), map.data(), C, R, rotation);
      TNyxFxBitmap source, dest1, dest2, work1, work2, target1, target2;
      source.SetSize(w, h);
      Fill(source, rng);
      source.SetAlphaBlend(round % 5 == 3);
      dest1.SetSize(w, h);
      Fill(dest1, rng);
      // Each path gets its own copy of Dest, Work and the target, equal at the start, so that
      // pixels a path leaves alone compare equal too.
      dest2.Assign(&dest1);
      work1.SetSize(w, h);
      Fill(work1, rng);
      work2.Assign(&work1);
      target1.SetSize(w + 3, h);
      Fill(target1, rng);
      target2.Assign(&target1);
      // The offset of 2 and -1 puts the first frame row above the target and leaves columns at
      // both sides untouched, which tests the clipping along with the pixels.
      const TNyxFxFrameTarget to1{target1.Bits(), w + 3, h, 2, -1}, to2{target2.Bits(), w + 3, h, 2, -1};
      FxComposeMapRows(source, work1, dest1, map.data(), C, R, S, T, 0, h, &to1);
      // The size needed depends on the number of runs as well as on the grid, so the scratch can
      // only be made once all rows are drawn.
      TAlignedScratch scratch(FxTurnedRunsScratch(C, R, static_cast<int64_t>(runs.size())));
      // Must come before the first band: the composition is handed only the scratch, not the runs
      // themselves.
      FxPrepareTurnedRuns(TNyxFxTurnedRuns{runs.data(), starts.data(), rotation}, scratch.at, C, R);
      // In three bands, which go on from the map row the band before left.
      const int32_t a = static_cast<int32_t>(rng() % (h + 1)),
                    b = a + static_cast<int32_t>(rng() % (h - a + 1));
      // The bands run from top to bottom without gaps. Either cut may fall on an edge or on the
      // other cut, so a band can be empty: h = 10 with a = b = 4 gives rows 0 to 4, none, and 4 to
      // 10.
      for (const auto& [y0, y1] : {std::pair{0, a}, std::pair{a, b}, std::pair{b, h}})
        FxComposeTurnedRunRows(source, work2, dest2, scratch.at, C, R, S, T, y0, y1, &to2);
      const std::string what = std::string(level) + " " + std::to_string(w) + "x" + std::to_string(h) + " S" +
                               std::to_string(S) + " T" + std::to_string(T) + " rotation " +
                               std::to_string(static_cast<int>(rotation));
      EXPECT_EQ(CountDifferences(work1, work2, "work " + what), 0);
      EXPECT_EQ(CountDifferences(dest1, dest2, "dest " + what), 0);
      EXPECT_EQ(CountDifferences(target1, target2, "target " + what), 0);
    }
  });
}

TEST_F(FadeRunsFrameTest, RunsHoldOnlyWhenEveryRowAbutsAndEndsAtTheWidth) {
  // Every case is read as two rows of four cells, the sizes passed to the check below, so starts
  // must hold three entries.
  struct Case {
    std::vector<TNyxFxFadeRun> runs;
    std::vector<int32_t> starts;
    bool holds;
  } cases[] = {
      {{{4, 1}, {2, 0}, {4, 9}}, {0, 1, 3}, true},  // rows [4] and [2, 4]
      {{{4, 1}, {4, 3}}, {0, 1, 2}, true},
      {{{4, 1}, {2, 0}, {4, 9}}, {0, 1, 1}, false},          // an empty row
      {{{4, 1}, {3, 0}}, {0, 1, 2}, false},                  // a row ending short
      {{{4, 1}, {5, 0}}, {0, 1, 2}, false},                  // a row ending past the width
      {{{4, 1}, {2, 0}, {2, 9}, {4, 1}}, {0, 1, 4}, false},  // an empty run
      {{{4, 1}, {3, 0}, {2, 9}, {4, 1}}, {0, 1, 4}, false},  // a run reaching back
      {{{0, 1}, {4, 0}}, {0, 2, 2}, false},                  // a first run of no cells
  };
  for (size_t k = 0; k < std::size(cases); ++k)
    EXPECT_EQ(FxFadeRunsHold(cases[k].runs.data(), cases[k].starts.data(), 2, 4), cases[k].holds)
        << "case " << k;
}

// A procedure of random runs, and its run form in several manners of answering.
enum class TAnswer { Exact, Split, DeclinesARow, Short, EndsShort, TooMany };
// The form is registered as a plain function and has no argument for its manner of answering, so
// the test passes it through this variable and sets it before the slot starts.
TAnswer gAnswer = TAnswer::Exact;

// The generator is seeded from the row, the percent and the width alone. The procedure and its
// form therefore get the same row, in whatever order or band it is asked for: y = 2, Percent = 50,
// W = 10 gives the seed 2000366.
std::vector<TNyxFxFadeRun> TestRow(int32_t y, int32_t W, uint8_t Percent) {
  std::mt19937 rng(static_cast<uint32_t>(y) * 1000003u + Percent * 7u + static_cast<uint32_t>(W));
  return RandomRow(rng, W);
}

// Writes all w * h cells, since the runs of a row abut and the last one ends at w.
void RunsFade(uint8_t* map, int32_t w, int32_t h, uint8_t p) {
  for (int32_t y = 0; y < h; ++y) {
    int32_t at = 0;
    for (const TNyxFxFadeRun& r : TestRow(y, w, p)) {
      std::fill(map + static_cast<int64_t>(y) * w + at, map + static_cast<int64_t>(y) * w + r.End, r.Value);
      at = r.End;
    }
  }
}
// Gives the same bytes under another address. The form is registered for the address of RunsFade,
// so this procedure has none and serves as the reference.
void BytesFade(uint8_t* map, int32_t w, int32_t h, uint8_t p) {
  RunsFade(map, w, h, p);
}

// Answers the rows y0 to y1 and returns how many of them it completed. Ends stay relative to their
// row, while the entries of starts count from the first run of this call.
int32_t RunsForm(TNyxFxFadeRun* runs, int32_t* starts, int32_t max, int32_t w, int32_t, int32_t y0,
                 int32_t y1, uint8_t p) {
  int32_t n = 0;
  starts[0] = 0;
  for (int32_t y = y0; y < y1; ++y) {
    std::vector<TNyxFxFadeRun> row = TestRow(y, w, p);
    // The last run begins where the one before it ends, or at 0 if it is alone. Splitting needs at
    // least two cells in it: ends 4, 10 become 4, 9, 10, whereas a run of one cell would leave an
    // empty run.
    const int32_t lastStart = row.size() > 1 ? row[row.size() - 2].End : 0;
    if (gAnswer == TAnswer::Split && row.back().End - lastStart > 1) {  // two runs of one value
      const TNyxFxFadeRun last = row.back();
      row.back().End = last.End - 1;
      row.push_back(last);
    }
    // The middle row of the range gets no runs, so its two entries in starts come out equal.
    if (gAnswer == TAnswer::DeclinesARow && y == y0 + (y1 - y0) / 2) row.clear();
    // The last row then stops one cell before the width, although the number of rows returned is
    // complete.
    if (gAnswer == TAnswer::EndsShort && y == y1 - 1) --row.back().End;
    if (gAnswer == TAnswer::TooMany) {  // every cell a run of its own: more than the frame takes
      // A 61x37 frame at S = T = 1 has a grid of 62 by 38 cells, which makes 2356 runs of one cell
      // for the whole map.
      std::vector<TNyxFxFadeRun> cells;
      int32_t at = 0;
      for (const TNyxFxFadeRun& r : row)
        for (; at < r.End; ++at) cells.push_back({at + 1, r.Value});
      row = cells;
    }
    // Leaves before the last row is written and returns one row fewer than asked for.
    if (gAnswer == TAnswer::Short && y == y1 - 1) return y - y0;
    // Tested before the copy, so a row is written whole or not at all and runs never gets more
    // than max entries.
    if (n + static_cast<int32_t>(row.size()) > max) return y - y0;
    for (const TNyxFxFadeRun& r : row) runs[n++] = r;
    // Written after the row's runs, this entry is both the end of this row and the start of the
    // next.
    starts[y - y0 + 1] = n;
  }
  return y1 - y0;
}

TEST_F(FadeRunsFrameTest, TurnedTicksFromARunFormGiveTheFramesOfTheProcedure) {
  const std::vector<TNyxFxRegistration> table = {{"Runs", &RunsFade}, {"Bytes", &BytesFade}};
  InitializeNyxFxEffect(table);
  // Ties the form to RunsFade only; the entry "Bytes" of the same table goes on without one.
  ASSERT_TRUE(FxRegisterFadeRuns(&RunsFade, &RunsForm));
  std::mt19937 rng(31);
  enum { kNoCanvas, kImageCanvas, kBitmapCanvas };
  struct Case {
    int32_t w, h, S, T;
    int canvas;
    TNyxFxRotation rotation;
    TAnswer answer;
  } cases[] = {
      {61, 37, 1, 1, kImageCanvas, krRotate90, TAnswer::Exact},
      {61, 37, 1, 1, kImageCanvas, krRotate270, TAnswer::Split},
      {40, 70, 2, 1, kNoCanvas, krRotate90, TAnswer::Exact},
      {40, 70, 1, 2, kBitmapCanvas, krRotate270, TAnswer::Exact},
      {33, 29, 3, 2, kImageCanvas, krRotate90, TAnswer::Split},
      {61, 37, 1, 1, kImageCanvas, krRotate90, TAnswer::DeclinesARow},
      {61, 37, 1, 1, kNoCanvas, krRotate270, TAnswer::Short},
      {61, 37, 1, 1, kImageCanvas, krRotate90, TAnswer::EndsShort},
      {61, 37, 1, 1, kBitmapCanvas, krRotate270, TAnswer::TooMany},
  };
  for (const Case& c : cases) {
    gAnswer = c.answer;
    TNyxFxBitmap source, dest0;
    source.SetSize(c.w, c.h);
    Fill(source, rng);
    source.SetAlpha(255);
    dest0.SetSize(c.w, c.h);
    Fill(dest0, rng);
    TNyxFxBitmap work[2], dest[2], images[2];
    TBitmap bitmaps[2];
    bool auxUntouched = true;
    // Run 0 plays the procedure without a form and run 1 the one with it. Both read the same
    // source, but each has its own Dest, canvas and copy of Work.
    for (int run = 0; run < 2; ++run) {
      dest[run].Assign(&dest0);
      TCanvas canvas;
      if (c.canvas == kImageCanvas) {
        // Larger than the frame even at its place (2, 1), so the image keeps a margin in which a
        // stray write would show.
        images[run].SetSize(c.w + 5, c.h + 2);
        canvas.SetHandle(images[run].DC());
      } else if (c.canvas == kBitmapCanvas) {
        bitmaps[run].SetPixelFormat(pf32bit);
        // Only as large as the frame, which starts at (2, 1) and so runs over the right and lower
        // edges; this canvas covers the clipping.
        bitmaps[run].SetSize(c.w, c.h);
      }
      TCanvas* on = c.canvas == kNoCanvas      ? nullptr
                    : c.canvas == kImageCanvas ? &canvas
                                               : bitmaps[run].Canvas();
      TNyxFxAnimationRec settings(nullptr);
      settings.SetEffect(run == 0 ? "[ FADE ] - Bytes" : "[ FADE ] - Runs");
      settings.SetTime(400);
      settings.SetResolution(c.S);
      settings.SetTileCount(c.T);
      settings.SetRotation(c.rotation);
      const int32_t slot = StartSlot(on, 2, 1, &source, &dest[run], &settings);
      ASSERT_TRUE(SlotBusy(slot));
      // Setting the time by hand puts both runs at the same moments, 15, 45 and 75 per cent of the
      // 400 ms, without waiting on a clock.
      for (const float at : {60.0f, 180.0f, 300.0f}) {
        FxSlots()[slot].ElapsedMs = at;
        StepSlot(slot);
      }
      const TNyxFxSlot& s = FxSlots()[slot];
      // Looks for any byte the procedure left in the slot's map. It has to happen before StopSlot,
      // like the copy of Work, because both buffers belong to the slot.
      if (run == 1)
        auxUntouched = std::all_of(s.AuxMap.get(), s.AuxMap.get() + int64_t{s.Cols} * s.Rows,
                                   [](uint8_t v) { return v == 0; });
      work[run].Assign(s.Work.get());
      StopSlot(slot);
      // Takes the image's DC out of the canvas before the canvas is destroyed at the end of this
      // pass; the image lives on for the comparison.
      canvas.SetHandle(HDC());
    }
    const std::string what = std::to_string(c.w) + "x" + std::to_string(c.h) + " S" + std::to_string(c.S) +
                             " T" + std::to_string(c.T) + " canvas " + std::to_string(c.canvas) +
                             " rotation " + std::to_string(static_cast<int>(c.rotation)) + " answer " +
                             std::to_string(static_cast<int>(c.answer));
    // A form that answers takes the frame: the procedure never writes its bytes.
    EXPECT_EQ(auxUntouched, c.answer == TAnswer::Exact || c.answer == TAnswer::Split) << what;
    EXPECT_EQ(CountDifferences(work[0], work[1], "work " + what), 0);
    EXPECT_EQ(CountDifferences(dest[0], dest[1], "dest " + what), 0);
    if (c.canvas == kImageCanvas) {
      EXPECT_EQ(CountDifferences(images[0], images[1], "image " + what), 0);
    }
    if (c.canvas == kBitmapCanvas) {
      // Counts rows and not pixels: each memcmp adds 0 or 1 for a row of c.w pixels of four bytes.
      int32_t differing = 0;
      for (int32_t y = 0; y < c.h; ++y)
        differing +=
            std::memcmp(bitmaps[0].ScanLine(y), bitmaps[1].ScanLine(y), static_cast<size_t>(c.w) * 4) != 0;
      EXPECT_EQ(differing, 0) << what;
    }
  }
  // The variable outlives the test, and the last case left it at TooMany.
  gAnswer = TAnswer::Exact;
  FinalizeNyxFxEffect();
}

// The map turned block by block as it is read, by the composition alone and with another
// thread turning blocks at the same time, against the whole turned map: every turned rotation,
// thresholds, resolutions, tiles, bands and a target, maps of more blocks than one.
TEST_F(FadeRunsFrameTest, SharedTurnsGiveThePixelsOfTheWholeTurnedMap) {
  std::mt19937 rng(977);
  for (int round = 0; round < 36; ++round) {
    const int32_t w = 1 + static_cast<int32_t>(rng() % 150), h = 1 + static_cast<int32_t>(rng() % 170);
    const int32_t S = 1 + static_cast<int32_t>(rng() % 2), T = 1 + static_cast<int32_t>(rng() % 2);
    const int32_t C = w / S / T + 1, R = h / S / T + 1;
    // The rotation goes round in threes and the manner of turning in fours, so the 36 rounds meet
    // each of the 12 pairs three times.
    const auto rotation = static_cast<TNyxFxRotation>(1 + round % 3);
    // By round % 4: 0 and 2 run a helper thread, 1 plays a helper that stopped midway, and 3 turns
    // alone with thresholds.
    const bool threshold = round % 4 == 3, helper = round % 2 == 0;
    const uint8_t percent = static_cast<uint8_t>(rng() % 101);
    std::vector<uint8_t> cells(static_cast<size_t>(C) * R);
    for (auto& v : cells) v = RandomValue(rng);
    // shared starts with a fill byte, so a block that is read without having been made does not
    // pass for a turned one by being zero.
    std::vector<uint8_t> map(cells.size()), shared(cells.size(), 0xA5);
    if (threshold) {
      FxThresholdToMap(cells.data(), map.data(), C, R, rotation, percent);
    } else {
      FxTurnFadeMap(cells.data(), map.data(), C, R, rotation);
    }
    TNyxFxBitmap source, dest1, dest2, work1, work2, target1, target2;
    source.SetSize(w, h);
    Fill(source, rng);
    dest1.SetSize(w, h);
    Fill(dest1, rng);
    dest2.Assign(&dest1);
    work1.SetSize(w, h);
    work2.SetSize(w, h);
    target1.SetSize(w + 1, h + 2);
    Fill(target1, rng);
    target2.Assign(&target1);
    const TNyxFxFrameTarget to1{target1.Bits(), w + 1, h + 2, -1, 1},
        to2{target2.Bits(), w + 1, h + 2, -1, 1};
    FxComposeMapRows(source, work1, dest1, map.data(), C, R, S, T, 0, h, &to1);
    // Holds a pointer to cells and is itself pointed to by turn, so both must stay alive until the
    // helper is joined.
    const TNyxFxTurnedMap turned{cells.data(), rotation, threshold, percent};
    TNyxFxSharedTurn turn;
    turn.Turned = &turned;
    turn.Map = shared.data();
    // Room for one block of kFxTurnRows map rows, apart from the map that the threads share.
    std::vector<uint8_t> own(static_cast<size_t>(kFxTurnRows) * C, 0x5A);
    turn.Own = own.data();
    turn.C = C;
    turn.R = R;
    std::thread other;
    if (helper) {
      // Captures turn by reference and works until TurnOne finds nothing more to do; the join
      // below ends it before turn goes out of scope.
      other = std::thread([&turn] {
        while (turn.TurnOne()) {
        }
      });
    } else if (round % 4 == 1) {
      // A helper that claimed the last block and lost the processor: the composition makes that
      // block itself.
      turn.Next.store(turn.Blocks());
      // Stops one short of the last block, which stays claimed but never done. With a single block
      // the loop does nothing.
      for (int32_t k = 0; k + 1 < turn.Blocks(); ++k) {
        const int32_t y0 = k * kFxTurnRows;
        // Copying full blocks stays inside the map because only the last block, left out here, can
        // have fewer rows.
        std::copy_n(map.begin() + static_cast<int64_t>(y0) * C, static_cast<int64_t>(kFxTurnRows) * C,
                    shared.begin() + static_cast<int64_t>(y0) * C);
        // The flag follows the bytes, since it tells a reader that the block can be used.
        turn.Done[k].store(1);
      }
    }
    const int32_t a = static_cast<int32_t>(rng() % (h + 1));
    // Both bands work on the same turn, so the second meets blocks that are already done. The cut
    // may be 0 or h, which leaves one band empty.
    FxComposeSharedTurnRows(source, work2, dest2, turn, S, T, 0, a, &to2);
    FxComposeSharedTurnRows(source, work2, dest2, turn, S, T, a, h, &to2);
    // The helper may still be writing to shared after the last band is composed; the join has to
    // come before shared is compared.
    if (other.joinable()) other.join();
    const std::string what = std::to_string(w) + "x" + std::to_string(h) + " S" + std::to_string(S) + " T" +
                             std::to_string(T) + " rotation " + std::to_string(static_cast<int>(rotation)) +
                             (threshold ? " thresholds" : "") + (helper ? " with a helper" : "");
    EXPECT_EQ(CountDifferences(work1, work2, "work " + what), 0);
    EXPECT_EQ(CountDifferences(dest1, dest2, "dest " + what), 0);
    EXPECT_EQ(CountDifferences(target1, target2, "target " + what), 0);
    // Every block a row reads was made, and made as the whole turn makes it.
    if (S == 1 && T == 1 && round % 4 != 1) {
      // The rounds of the stopped helper are left out above because the test itself never fills
      // the last block of shared.
      EXPECT_TRUE(shared == map) << what;
    }
  }
}

// Turned ticks of a procedure without a run form, whose map a helper turns while the frame is
// composed, against the same ticks on one thread: every turned rotation, canvases, resolutions
// and tiles, a shape map (one cell row of one value would take the shortcut) and random maps.
TEST_F(FadeRunsFrameTest, TurnedTicksSharingTheirTurnGiveTheBytesOfOneThread) {
  const std::vector<TNyxFxRegistration> table = {{"Bytes", &BytesFade}};
  InitializeNyxFxEffect(table);
  std::mt19937 rng(41);
  enum { kNoCanvas, kImageCanvas, kBitmapCanvas };
  struct Case {
    int32_t w, h, S, T, canvas, threads;
    TNyxFxRotation rotation;
  } cases[] = {{210, 97, 1, 1, kImageCanvas, 2, krRotate90},    {97, 210, 1, 1, kNoCanvas, 4, krRotate270},
               {150, 140, 2, 1, kBitmapCanvas, 3, krRotate180}, {130, 90, 1, 2, kImageCanvas, 2, krRotate270},
               {77, 300, 3, 2, kBitmapCanvas, 4, krRotate90},   {64, 64, 1, 1, kNoCanvas, 2, krRotate180}};
  for (const Case& c : cases) {
    TNyxFxBitmap source, dest0;
    source.SetSize(c.w, c.h);
    Fill(source, rng);
    source.SetAlpha(255);
    dest0.SetSize(c.w, c.h);
    Fill(dest0, rng);
    TNyxFxBitmap work[2], dest[2], images[2];
    TBitmap bitmaps[2];
    for (int run = 0; run < 2; ++run) {
      // Set before the slot starts: run 0 is the reference on one thread, run 1 uses the case's
      // count.
      FxSetFrameThreads(run == 0 ? 1 : c.threads);
      dest[run].Assign(&dest0);
      TCanvas canvas;
      if (c.canvas == kImageCanvas) {
        // The frame sits at (1, 2) and fits with room to spare, while the bitmap canvas below has
        // the frame's own size and clips it.
        images[run].SetSize(c.w + 3, c.h + 4);
        canvas.SetHandle(images[run].DC());
      } else if (c.canvas == kBitmapCanvas) {
        bitmaps[run].SetPixelFormat(pf32bit);
        bitmaps[run].SetSize(c.w, c.h);
      }
      TCanvas* on = c.canvas == kNoCanvas      ? nullptr
                    : c.canvas == kImageCanvas ? &canvas
                                               : bitmaps[run].Canvas();
      TNyxFxAnimationRec settings(nullptr);
      settings.SetEffect("[ FADE ] - Bytes");
      settings.SetTime(400);
      settings.SetResolution(c.S);
      settings.SetTileCount(c.T);
      settings.SetRotation(c.rotation);
      const int32_t slot = StartSlot(on, 1, 2, &source, &dest[run], &settings);
      ASSERT_TRUE(SlotBusy(slot));
      // These are 10, 50 and 80 per cent of the 400 ms, the same moments for both thread counts.
      for (const float at : {40.0f, 200.0f, 320.0f}) {
        FxSlots()[slot].ElapsedMs = at;
        StepSlot(slot);
      }
      work[run].Assign(FxSlots()[slot].Work.get());
      StopSlot(slot);
      canvas.SetHandle(HDC());
    }
    const std::string what = std::to_string(c.w) + "x" + std::to_string(c.h) + " S" + std::to_string(c.S) +
                             " T" + std::to_string(c.T) + " canvas " + std::to_string(c.canvas) +
                             " threads " + std::to_string(c.threads) + " rotation " +
                             std::to_string(static_cast<int>(c.rotation));
    EXPECT_EQ(CountDifferences(work[0], work[1], "work " + what), 0);
    EXPECT_EQ(CountDifferences(dest[0], dest[1], "dest " + what), 0);
    if (c.canvas == kImageCanvas) {
      EXPECT_EQ(CountDifferences(images[0], images[1], "image " + what), 0);
    }
    if (c.canvas == kBitmapCanvas) {
      int32_t differing = 0;
      for (int32_t y = 0; y < c.h; ++y)
        differing +=
            std::memcmp(bitmaps[0].ScanLine(y), bitmaps[1].ScanLine(y), static_cast<size_t>(c.w) * 4) != 0;
      EXPECT_EQ(differing, 0) << what;
    }
  }
  // Without this the last case's count of 2 would stay set for the tests that follow.
  FxSetFrameThreads(0);
  FinalizeNyxFxEffect();
}

}  // namespace
}  // namespace nyx
