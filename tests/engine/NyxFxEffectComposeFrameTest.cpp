// The fused compositions against the step-by-step ones over random images: the map frame at every
// blending level, with key pixels, 0/255-heavy maps, odd widths, resolutions, tiles and a second
// target at clipped positions; a whole slot tick on an image canvas with a window origin; and the
// slide frame, with the old image drawn in the same pass or not, against the definition's order
// for every rotation.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "base/NyxArith.h"
#include "base/NyxRandom.h"
#include "effects/NyxFxEffectRound.h"
#include "effects/NyxFxEffectSlide.h"
#include "engine/NyxFxBitmap.h"
#include "engine/NyxFxBitmapBlend.h"
#include "engine/NyxFxEffect.h"
#include "engine/NyxFxEffectCompose.h"
#include "engine/NyxFxWorkPool.h"
#include "platform/ui/Graphics.h"
#include "tests/engine/NyxFxBlendLevels.h"
#include "tests/engine/NyxFxComposeReference.h"

extern std::atomic<long> gNyxTestAllocations;

namespace nyx {
namespace {

class ComposeFrameTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { InitializeNyxFxBitmap(); }
};

// Random colours with alpha mostly 0 or 255, some pixels of the key colour.
void Fill(TNyxFxBitmap& b, std::mt19937& rng, bool withKeys) {
  for (int32_t y = 0; y < b.Height(); ++y)
    for (int32_t x = 0; x < b.Width(); ++x) {
      const uint32_t kind = rng() % 4;
      TNyxFxColor c = (rng() & 0x00FFFFFFu) | (kind == 0   ? 0u
                                               : kind == 1 ? 0xFF000000u
                                                           : rng() & 0xFF000000u);
      if (withKeys && rng() % 6 == 0) c = (c & 0xFF000000u) | kFxKeyColor;
      b.SetPixel(x, y, c);
    }
}

std::vector<uint8_t> RandomMap(std::mt19937& rng, int32_t C, int32_t R) {
  std::vector<uint8_t> map(static_cast<size_t>(C) * R);
  for (auto& v : map) {
    const uint32_t r = rng() % 4;
    v = r == 0 ? 0 : r == 1 ? 255 : static_cast<uint8_t>(rng());
  }
  return map;
}

void ReferenceMapFrame(const TNyxFxBitmap& source, TNyxFxBitmap& work, TNyxFxBitmap& dest, const uint8_t* map,
                       int32_t C, int32_t R, int32_t S, int32_t T) {
  source.Draw(work, 0, 0);
  for (int32_t tx = 0; tx < T; ++tx)
    for (int32_t ty = 0; ty < T; ++ty) WriteMapToAlpha(dest, tx * S * C, ty * S * R, S * C, S * R, map, C, R);
  FxClearKeyAlphaImage(dest);
  dest.SetAlphaBlend(true);
  dest.Draw(work, 0, 0);
}

int32_t CountDifferences(const TNyxFxBitmap& a, const TNyxFxBitmap& b, const std::string& what) {
  if (a.Width() != b.Width() || a.Height() != b.Height()) {
    ADD_FAILURE() << what << ": sizes differ";
    return 1;
  }
  int32_t bad = 0;
  for (int32_t y = 0; y < a.Height(); ++y)
    for (int32_t x = 0; x < a.Width(); ++x)
      if (a.GetPixel(x, y) != b.GetPixel(x, y) && bad++ < 3)
        ADD_FAILURE() << what << " differs at (" << x << ", " << y << "): " << std::hex << a.GetPixel(x, y)
                      << " vs " << b.GetPixel(x, y);
  return bad;
}

TEST_F(ComposeFrameTest, FusedMapFrameWithATargetGivesTheStepByStepPixels) {
  AtEveryLevel([](const char* level) {
    std::mt19937 rng(2024);
    for (int round = 0; round < 60; ++round) {
      const int32_t w = 1 + static_cast<int32_t>(rng() % 67), h = 1 + static_cast<int32_t>(rng() % 9);
      const int32_t S = 1 + static_cast<int32_t>(rng() % 4), T = 1 + static_cast<int32_t>(rng() % 3);
      const int32_t C = w / S / T + 1, R = h / S / T + 1;
      const std::vector<uint8_t> map = RandomMap(rng, C, R);
      TNyxFxBitmap source, dest1, dest2, work1, work2, target1, target2;
      source.SetSize(w, h);
      Fill(source, rng, round % 5 == 0);
      source.SetAlphaBlend(round % 7 == 3);
      source.SetTransparent(round % 5 == 0);
      dest1.SetSize(w, h);
      Fill(dest1, rng, true);
      dest2.Assign(&dest1);
      work1.SetSize(w, h);
      Fill(work1, rng, false);
      work2.Assign(&work1);
      const int32_t tw = 1 + static_cast<int32_t>(rng() % 80), th = 1 + static_cast<int32_t>(rng() % 12);
      target1.SetSize(tw, th);
      Fill(target1, rng, false);
      target2.Assign(&target1);
      const int32_t x = static_cast<int32_t>(rng() % 90) - 30, y = static_cast<int32_t>(rng() % 20) - 6;

      ReferenceMapFrame(source, work1, dest1, map.data(), C, R, S, T);
      work1.Draw(target1, x, y);
      const TNyxFxFrameTarget target{target2.Bits(), tw, th, x, y};
      // In two bands, as a caller showing band by band would call it.
      const int32_t split = static_cast<int32_t>(rng() % (h + 1));
      FxComposeMapRows(source, work2, dest2, map.data(), C, R, S, T, 0, split, &target);
      FxComposeMapRows(source, work2, dest2, map.data(), C, R, S, T, split, h, &target);
      const std::string what = std::string(level) + " " + std::to_string(w) + "x" + std::to_string(h) + " S" +
                               std::to_string(S) + " T" + std::to_string(T) + " at " + std::to_string(x) +
                               "," + std::to_string(y);
      EXPECT_EQ(CountDifferences(work1, work2, "work " + what), 0);
      EXPECT_EQ(CountDifferences(dest1, dest2, "dest " + what), 0);
      EXPECT_EQ(CountDifferences(target1, target2, "target " + what), 0);
    }
  });
}

// The turned maps against their cell-by-cell definition, fade maps and shifted thresholds, grids
// from below one 16 x 16 block to several four-block bands with edge strips, at every level
// (the AVX2 pairs of blocks at the installed one).
TEST_F(ComposeFrameTest, TurnedMapsMatchTheirDefinition) {
  AtEveryLevel([](const char* level) {
    std::mt19937 rng(77);
    for (int round = 0; round < 60; ++round) {
      const int32_t C = 1 + static_cast<int32_t>(rng() % 140), R = 1 + static_cast<int32_t>(rng() % 150);
      const auto rotation = static_cast<TNyxFxRotation>(1 + round % 3);
      const bool threshold = round % 2 == 1;
      const uint8_t percent = static_cast<uint8_t>(rng() % 101);
      const std::vector<uint8_t> aux = RandomMap(rng, C, R);
      std::vector<uint8_t> map(aux.size());
      if (threshold) {
        FxThresholdToMap(aux.data(), map.data(), C, R, rotation, percent);
      } else {
        FxTurnFadeMap(aux.data(), map.data(), C, R, rotation);
      }
      const int32_t shift = threshold ? MulDiv(510, percent, 100) - 255 : 0;
      int32_t bad = 0;
      for (int32_t y = 0; y < R; ++y)
        for (int32_t x = 0; x < C; ++x) {
          size_t k = 0;
          if (rotation == krRotate180) {
            k = static_cast<size_t>(R - 1 - y) * C + (C - 1 - x);
          } else if ((rotation == krRotate90) != threshold) {
            k = static_cast<size_t>(x) * R + (R - 1 - y);  // fade 90, thresholds 270
          } else if (threshold) {
            k = static_cast<size_t>(x) * R + y;  // thresholds 90
          } else {
            k = static_cast<size_t>(C - 1 - x) * R + y;  // fade 270
          }
          const int32_t expected = std::clamp(aux[k] + shift, 0, 255);
          if (map[static_cast<size_t>(y) * C + x] != expected && bad++ < 3)
            ADD_FAILURE() << level << " " << C << "x" << R << " rotation " << round % 3 + 1
                          << (threshold ? " thresholds" : "") << " at " << x << "," << y;
        }
    }
  });
}

// The turned composition (map rows made a block at a time inside the pass) against the whole
// turned map made first and composed: procedure maps and threshold maps, every rotation, grids
// below and above the 16-row blocks, resolutions, tiles, bands and a target.
TEST_F(ComposeFrameTest, TurnedMapFrameGivesThePixelsOfTheWholeTurnedMap) {
  AtEveryLevel([](const char* level) {
    std::mt19937 rng(4711);
    for (int round = 0; round < 48; ++round) {
      const int32_t w = 1 + static_cast<int32_t>(rng() % 83), h = 1 + static_cast<int32_t>(rng() % 61);
      const int32_t S = 1 + static_cast<int32_t>(rng() % 3), T = 1 + static_cast<int32_t>(rng() % 2);
      const int32_t C = w / S / T + 1, R = h / S / T + 1;
      const auto rotation = static_cast<TNyxFxRotation>(round % 4);
      const bool threshold = round % 3 == 2;
      const uint8_t percent = static_cast<uint8_t>(rng() % 101);
      const std::vector<uint8_t> cells = RandomMap(rng, C, R);
      std::vector<uint8_t> map(cells.size());
      if (threshold) {
        FxThresholdToMap(cells.data(), map.data(), C, R, rotation, percent);
      } else {
        FxTurnFadeMap(cells.data(), map.data(), C, R, rotation);
      }
      TNyxFxBitmap source, dest1, dest2, work1, work2, target1, target2;
      source.SetSize(w, h);
      Fill(source, rng, round % 5 == 0);
      source.SetAlphaBlend(round % 7 == 3);
      dest1.SetSize(w, h);
      Fill(dest1, rng, true);
      dest2.Assign(&dest1);
      work1.SetSize(w, h);
      Fill(work1, rng, false);
      work2.Assign(&work1);
      target1.SetSize(w + 3, h);
      Fill(target1, rng, false);
      target2.Assign(&target1);
      const TNyxFxFrameTarget to1{target1.Bits(), w + 3, h, 2, -1}, to2{target2.Bits(), w + 3, h, 2, -1};
      FxComposeMapRows(source, work1, dest1, map.data(), C, R, S, T, 0, h, &to1);
      // In three bands; the scratch holds rows of an earlier block when a band starts.
      const TNyxFxTurnedMap turned{cells.data(), rotation, threshold, percent};
      std::vector<uint8_t> scratch(static_cast<size_t>(std::min(kFxTurnRows, R)) * C, 0xA5);
      const int32_t a = static_cast<int32_t>(rng() % (h + 1)),
                    b = a + static_cast<int32_t>(rng() % (h - a + 1));
      for (const auto& [y0, y1] : {std::pair{0, a}, std::pair{a, b}, std::pair{b, h}})
        FxComposeTurnedMapRows(source, work2, dest2, turned, scratch.data(), C, R, S, T, y0, y1, &to2);
      const std::string what = std::string(level) + " " + std::to_string(w) + "x" + std::to_string(h) + " S" +
                               std::to_string(S) + " T" + std::to_string(T) + " rotation " +
                               std::to_string(round % 4) + (threshold ? " thresholds" : "");
      EXPECT_EQ(CountDifferences(work1, work2, "work " + what), 0);
      EXPECT_EQ(CountDifferences(dest1, dest2, "dest " + what), 0);
      EXPECT_EQ(CountDifferences(target1, target2, "target " + what), 0);
    }
  });
}

// The turned map as FxMakeTurnedMap leaves it (one row for all, the cell rows bottom up, or the
// whole turned map) against the whole turned map, row by row and composed: cell rows of one value
// each (straight wipes), one value everywhere (Fade), one odd cell late in the grid and random
// cells, every rotation, fade maps and thresholds.
TEST_F(ComposeFrameTest, TurnedMapRowsGiveTheWholeTurnedMap) {
  std::mt19937 rng(1234);
  for (int round = 0; round < 96; ++round) {
    const int32_t w = 1 + static_cast<int32_t>(rng() % 70), h = 1 + static_cast<int32_t>(rng() % 40);
    const int32_t S = 1 + static_cast<int32_t>(rng() % 2), T = 1 + static_cast<int32_t>(rng() % 2);
    const int32_t C = w / S / T + 1, R = h / S / T + 1;
    const auto rotation = static_cast<TNyxFxRotation>(round % 4);
    const bool quarter = rotation == krRotate90 || rotation == krRotate270;
    const bool threshold = round % 3 == 2;
    const int kind = round / 4 % 4;  // cell rows of one value, one value, one odd cell, random
    const uint8_t percent = static_cast<uint8_t>(rng() % 101);
    // The procedure's grid: R x C cells for the quarter turns.
    const int32_t width = quarter ? R : C, height = quarter ? C : R;
    std::vector<uint8_t> cells = RandomMap(rng, width, height);
    if (kind <= 2) {
      const uint8_t all = cells[0];
      for (int32_t y = 0; y < height; ++y)
        std::fill_n(cells.begin() + static_cast<int64_t>(y) * width, width,
                    kind == 1 ? all : cells[y * width]);
      if (kind == 2) cells[cells.size() - 1 - rng() % std::min<size_t>(cells.size(), 3)] ^= 1;
    } else if (width > 1) {
      cells[1] = static_cast<uint8_t>(~cells[0]);
    }
    std::vector<uint8_t> whole(cells.size()), map(cells.size(), 0xA5);
    if (threshold) {
      FxThresholdToMap(cells.data(), whole.data(), C, R, rotation, percent);
    } else {
      FxTurnFadeMap(cells.data(), whole.data(), C, R, rotation);
    }
    const TNyxFxTurnedMap turned{cells.data(), rotation, threshold, percent};
    const TNyxFxMapRows rows = FxMakeTurnedMap(turned, map.data(), C, R);
    const std::string what = std::to_string(C) + "x" + std::to_string(R) + " rotation " +
                             std::to_string(round % 4) + " kind " + std::to_string(kind) +
                             (threshold ? " thresholds" : "");
    // Where the shortcut applies it is taken.
    const bool oneValueRows = kind <= 1 || width == 1;
    int64_t stride = C;
    if (oneValueRows && quarter) {
      stride = 0;
    } else if (oneValueRows && rotation == krRotate180 && !threshold) {
      stride = -int64_t{C};
    }
    EXPECT_EQ(rows.Stride, stride) << what;
    for (int32_t y = 0; y < R; ++y)
      ASSERT_EQ(0, std::memcmp(rows.Row0 + y * rows.Stride, whole.data() + static_cast<int64_t>(y) * C,
                               static_cast<size_t>(C)))
          << what << " row " << y;
    TNyxFxBitmap source, dest1, dest2, work1, work2;
    source.SetSize(w, h);
    Fill(source, rng, false);
    dest1.SetSize(w, h);
    Fill(dest1, rng, true);
    dest2.Assign(&dest1);
    work1.SetSize(w, h);
    work2.SetSize(w, h);
    FxComposeMapRows(source, work1, dest1, whole.data(), C, R, S, T, 0, h);
    FxComposeMapRows(source, work2, dest2, rows, C, R, S, T, 0, h);
    EXPECT_EQ(CountDifferences(work1, work2, "work " + what), 0);
    EXPECT_EQ(CountDifferences(dest1, dest2, "dest " + what), 0);
  }
}

TEST_F(ComposeFrameTest, LaneRowRoutinesMatchTheTableSpansAtEveryOffset) {
  // Both levels, every width 0..67 from every start 0..3: key pixels and 0/255-heavy maps, per
  // pixel or in runs (whole groups opaque, with or without a key pixel, or already holding the
  // value they get).
  std::mt19937 rng(99);
  TNyxFxColor oldPixels[80], dest1[80], dest2[80], work1[80], work2[80], target[80];
  uint8_t alpha[80];
  for (bool avx2 : {false, true})
    for (bool runs : {false, true})
      for (int32_t start = 0; start < 4; ++start)
        for (int32_t n = 0; n <= 67; ++n)
          for (bool withMap : {true, false}) {
            if (avx2 && !FxCpuHasAvx2()) continue;
            uint32_t kind = 0;
            int32_t left = 0;
            for (int32_t i = 0; i < 80; ++i) {
              if (!runs || left-- <= 0) {
                kind = rng() % 4;
                left = runs ? static_cast<int32_t>(rng() % 24) : 0;
              }
              oldPixels[i] = rng();
              dest1[i] = (rng() & 0x00FFFFFFu) | (kind == 0   ? 0u
                                                  : kind == 1 ? 0xFF000000u
                                                              : rng() & 0xFF000000u);
              if (rng() % (runs ? 40 : 5) == 0) dest1[i] = (dest1[i] & 0xFF000000u) | kFxKeyColor;
              dest2[i] = dest1[i];
              work1[i] = work2[i] = oldPixels[i];
              target[i] = 0x12345678u;
              alpha[i] = kind == 0 ? 0 : kind == 1 ? 255 : static_cast<uint8_t>(rng());
            }
            if (withMap)
              for (int32_t i = 0; i < n; ++i)
                dest1[start + i] = (dest1[start + i] & 0x00FFFFFFu) | (TNyxFxColor{alpha[start + i]} << 24);
            FxClearKeyAlpha(dest1 + start, n, kFxKeyColor);
            FxBlendSpanLanes(dest1 + start, work1 + start, n);
            const auto row = avx2 ? FxMapRowLanesAvx2 : FxMapRowLanes;
            row(oldPixels + start, dest2 + start, withMap ? alpha + start : nullptr, work2 + start,
                target + start, n);
            for (int32_t i = 0; i < 80; ++i) {
              const bool inside = i >= start && i < start + n;
              ASSERT_EQ(dest1[i], dest2[i])
                  << (avx2 ? "avx2 " : "sse2 ") << "dest start " << start << " n " << n << " at " << i;
              ASSERT_EQ(work1[i], work2[i])
                  << (avx2 ? "avx2 " : "sse2 ") << "work start " << start << " n " << n << " at " << i;
              ASSERT_EQ(target[i], inside ? work1[i] : 0x12345678u) << "target start " << start << " n " << n;
            }
          }
}

// One row of the fused lane routine (AVX2 or SSE2) over Alpha's map values from Start, N pixels,
// against the table spans step by step: Dest pixels hold their map value from HeldFrom on (a tick
// at the percent before) and random alphas before it, one in KeyEvery is key-coloured, and the
// 32-byte aligned Work and target are streamed or stored as the routine chooses.
template <size_t Len>
void ExpectLaneRowMatches(bool Avx2, const std::array<uint8_t, Len>& Alpha, int32_t Start, int32_t N,
                          int32_t HeldFrom, uint32_t KeyEvery, bool WithTarget, std::mt19937& Rng,
                          const std::string& What) {
  alignas(32) std::array<TNyxFxColor, Len> oldPixels, dest1, dest2, work1, work2, target;
  for (size_t i = 0; i < Len; ++i) {
    oldPixels[i] = Rng();
    dest1[i] = (Rng() & 0x00FFFFFFu) |
               (static_cast<int32_t>(i) >= HeldFrom ? TNyxFxColor{Alpha[i]} << 24 : Rng() & 0xFF000000u);
    if (Rng() % KeyEvery == 0) dest1[i] = (dest1[i] & 0xFF000000u) | kFxKeyColor;
    dest2[i] = dest1[i];
    work1[i] = work2[i] = oldPixels[i];
    target[i] = 0x12345678u;
  }
  for (int32_t i = Start; i < Start + N; ++i)
    dest1[i] = (dest1[i] & 0x00FFFFFFu) | (TNyxFxColor{Alpha[i]} << 24);
  FxClearKeyAlpha(dest1.data() + Start, N, kFxKeyColor);
  FxBlendSpanLanes(dest1.data() + Start, work1.data() + Start, N);
  const auto row = Avx2 ? FxMapRowLanesAvx2 : FxMapRowLanes;
  row(oldPixels.data() + Start, dest2.data() + Start, Alpha.data() + Start, work2.data() + Start,
      WithTarget ? target.data() + Start : nullptr, N);
  for (int32_t i = 0; i < static_cast<int32_t>(Len); ++i) {
    const bool inside = i >= Start && i < Start + N;
    const std::string at = std::string(Avx2 ? "avx2 " : "sse2 ") + What + " start " + std::to_string(Start) +
                           " n " + std::to_string(N) + " at " + std::to_string(i);
    ASSERT_EQ(dest1[i], dest2[i]) << "dest " << at;
    ASSERT_EQ(work1[i], work2[i]) << "work " << at;
    ASSERT_EQ(target[i], inside && WithTarget ? work1[i] : 0x12345678u) << "target " << at;
  }
}

TEST_F(ComposeFrameTest, LaneRowRoutinesMatchTheTableSpansOverMapsWithoutOpaqueCells) {
  // Long rows whose map values hold no 255 in whole groups of 64 or only in some (Fade's map, a
  // soft edge, zeros, a lone 255), over Dest pixels that already hold the value they get (a tick
  // at the percent before), hold it from some pixel on, or do not; key pixels here and there.
  // Rows from every start 0 .. 8: Work and the target streamed in 32-byte stores, in 16-byte
  // ones, or stored.
  std::mt19937 rng(314);
  std::array<uint8_t, 340> alpha;
  for (bool avx2 : {false, true})
    for (int round = 0; round < 300; ++round) {
      if (avx2 && !FxCpuHasAvx2()) continue;
      const int32_t start = static_cast<int32_t>(rng() % 9), n = static_cast<int32_t>(rng() % 330);
      const int mapKind = round % 4;  // one value, values below 255, with zeros, with a lone 255
      const auto one = static_cast<uint8_t>(1 + rng() % 254);
      for (auto& a : alpha) {
        a = mapKind == 0 ? one : static_cast<uint8_t>(rng() % 255);
        if (mapKind == 2 && rng() % 3 == 0) a = 0;
      }
      if (mapKind == 3) alpha[rng() % alpha.size()] = 255;
      const int32_t heldFrom = round / 4 % 3 == 0   ? 0
                               : round / 4 % 3 == 1 ? static_cast<int32_t>(rng() % 340)
                                                    : 340;
      ExpectLaneRowMatches(avx2, alpha, start, n, heldFrom, 50, true, rng, "round " + std::to_string(round));
      if (HasFatalFailure()) return;
    }
}

TEST_F(ComposeFrameTest, LaneRowRoutinesMatchTheTableSpansOverRandomOpaqueMaps) {
  // Long rows of a random dissolve's map: each value 255 with the round's chance, else 0 or a
  // blend, with stretches of 64 and more wholly opaque (and some of those with a key pixel) among
  // mixed ones, over Dest pixels that already hold the value they get from some pixel on or not.
  // Rows from every start 0 .. 8 (Work and the target streamed or stored).
  constexpr int32_t kLen = 1100;
  std::mt19937 rng(2718);
  std::array<uint8_t, kLen> alpha;
  const uint32_t opaquePerMille[] = {0, 300, 500, 800, 900, 950, 990, 1000};
  for (bool avx2 : {false, true})
    for (int round = 0; round < 96; ++round) {
      if (avx2 && !FxCpuHasAvx2()) continue;
      const uint32_t chance = opaquePerMille[round % 8];
      const int32_t start = static_cast<int32_t>(rng() % 9), n = kLen - 9 - static_cast<int32_t>(rng() % 200);
      for (size_t i = 0; i < alpha.size(); ++i) {
        alpha[i] = rng() % 1000 < chance ? 255 : rng() % 2 == 0 ? 0 : static_cast<uint8_t>(rng());
      }
      for (int s = 0; s < 3; ++s) {  // wholly opaque stretches
        const size_t from = rng() % (kLen - 200), len = 64 + rng() % 130;
        std::fill(alpha.begin() + from, alpha.begin() + from + len, uint8_t{255});
      }
      const int32_t heldFrom = round / 8 % 3 == 0   ? 0
                               : round / 8 % 3 == 1 ? static_cast<int32_t>(rng() % kLen)
                                                    : kLen;
      ExpectLaneRowMatches(avx2, alpha, start, n, heldFrom, 300, round % 2 == 0, rng,
                           "round " + std::to_string(round));
      if (HasFatalFailure()) return;
    }
}

TEST_F(ComposeFrameTest, LaneRowRoutinesMatchTheTableSpansOverMapsOfZerosAndOpaques) {
  // Long rows of Pixel's maps: only 0 and 255, 255 with the round's chance, so that groups of 64
  // are all 0, all 255 or mixed, a few with one other value among them, over Dest pixels that
  // already hold the value they get from some pixel on or not, key pixels often (a key pixel
  // under 255 is hidden). Rows from every start 0 .. 8 (Work and the target streamed or stored).
  constexpr int32_t kLen = 1100;
  std::mt19937 rng(1618);
  std::array<uint8_t, kLen> alpha;
  const uint32_t opaquePerMille[] = {0, 20, 300, 500, 800, 980, 1000};
  for (bool avx2 : {false, true})
    for (int round = 0; round < 126; ++round) {
      if (avx2 && !FxCpuHasAvx2()) continue;
      const uint32_t chance = opaquePerMille[round % 7];
      const int32_t start = static_cast<int32_t>(rng() % 9), n = kLen - 9 - static_cast<int32_t>(rng() % 200);
      for (auto& a : alpha) a = rng() % 1000 < chance ? 255 : 0;
      if (round % 3 == 0)
        for (int s = 0; s < 4; ++s) alpha[rng() % kLen] = static_cast<uint8_t>(1 + rng() % 254);
      const int32_t heldFrom = round / 7 % 3 == 0   ? 0
                               : round / 7 % 3 == 1 ? static_cast<int32_t>(rng() % kLen)
                                                    : kLen;
      ExpectLaneRowMatches(avx2, alpha, start, n, heldFrom, round % 2 == 0 ? 7 : 300, round % 4 < 3, rng,
                           "round " + std::to_string(round));
      if (HasFatalFailure()) return;
    }
}

TEST_F(ComposeFrameTest, LaneRowRoutinesMatchTheTableSpansOverShapeMaps) {
  // Long rows of a shape's map: runs of 0, of 255 and of soft values, from a few cells to
  // several groups of 64 (whole groups of zeros or of 255s among mixed ones), key pixels rare or
  // common, over Dest pixels that already hold the value they get from some pixel on or not.
  constexpr int32_t kLen = 1100;
  std::mt19937 rng(1618);
  std::array<uint8_t, kLen> alpha;
  const uint32_t keyEvery[] = {1000000, 300, 7};
  for (bool avx2 : {false, true})
    for (int round = 0; round < 150; ++round) {
      if (avx2 && !FxCpuHasAvx2()) continue;
      const int32_t start = static_cast<int32_t>(rng() % 9), n = kLen - 9 - static_cast<int32_t>(rng() % 300);
      const uint32_t longest = round % 2 == 0 ? 400 : 70;
      for (size_t i = 0; i < alpha.size();) {
        const uint32_t kind = rng() % 3;
        const size_t len = std::min<size_t>(1 + rng() % longest, alpha.size() - i);
        const auto soft = static_cast<uint8_t>(1 + rng() % 254);
        for (size_t k = i; k < i + len; ++k)
          alpha[k] = kind == 0 ? 0 : kind == 1 ? 255 : rng() % 4 == 0 ? static_cast<uint8_t>(rng()) : soft;
        i += len;
      }
      const int32_t heldFrom = round / 2 % 3 == 0   ? 0
                               : round / 2 % 3 == 1 ? static_cast<int32_t>(rng() % kLen)
                                                    : kLen;
      ExpectLaneRowMatches(avx2, alpha, start, n, heldFrom, keyEvery[round / 6 % 3], round % 5 != 0, rng,
                           "round " + std::to_string(round));
      if (HasFatalFailure()) return;
    }
}

TEST_F(ComposeFrameTest, CopyShownSpanSkipsHiddenPixelsOnly) {
  std::mt19937 rng(5);
  TNyxFxColor src[72], dst[72], expected[72];
  for (int32_t n = 0; n <= 67; ++n) {
    for (int32_t i = 0; i < 72; ++i) {
      src[i] = rng() % 3 == 0 ? rng() & 0x00FFFFFFu : rng() | 0x01000000u;
      dst[i] = expected[i] = rng();
    }
    for (int32_t i = 1; i < n + 1; ++i)
      if ((src[i] >> 24) != 0) expected[i] = src[i];
    FxCopyShownSpan(src + 1, dst + 1, n);
    for (int32_t i = 0; i < 72; ++i) ASSERT_EQ(dst[i], expected[i]) << n << " at " << i;
  }
}

TEST_F(ComposeFrameTest, SlideRunLengthNeverReachesARecordThatBreaksTheRun) {
  std::mt19937 rng(8);
  for (int round = 0; round < 2000; ++round) {
    const int32_t count = static_cast<int32_t>(rng() % 72);
    const uint8_t alpha = rng() % 3 == 0 ? 0 : 255;
    // Columns near the 16-bit limit now and then: a wrapped column must not pass.
    const int32_t col0 =
        rng() % 4 == 0 ? 32767 - static_cast<int32_t>(rng() % 20) : static_cast<int32_t>(rng() % 50);
    const int32_t row0 = static_cast<int32_t>(rng() % 7) - 3;
    std::vector<TNyxFxSlideCell> cells(static_cast<size_t>(count) + 1);
    for (int32_t k = 0; k < count; ++k)
      cells[k] = {static_cast<uint16_t>(alpha | (rng() % 2 ? 0x100 : 0)), static_cast<int16_t>(col0 + k),
                  static_cast<int16_t>(row0)};
    if (count > 0 && rng() % 2) {
      // One record breaks the run: another alpha, column or row (or, for an empty run, alpha).
      TNyxFxSlideCell& c = cells[rng() % count];
      switch (rng() % 3) {
        case 0:
          c.Alpha = static_cast<uint16_t>(alpha == 0 ? 1 + rng() % 255 : rng() % 255);
          break;
        case 1:
          c.Col = static_cast<int16_t>(c.Col + 1 + static_cast<int32_t>(rng() % 3));
          if (alpha == 0) c.Alpha = 7;
          break;
        default:
          c.Row = static_cast<int16_t>(c.Row + 1);
          if (alpha == 0) c.Alpha = 9;
          break;
      }
    }
    int32_t exact = 0;  // the run's real length by the plain test
    while (exact < count) {
      const TNyxFxSlideCell& c = cells[exact];
      const bool same = alpha == 0 ? (c.Alpha & 0xFF) == 0
                                   : (c.Alpha & 0xFF) == alpha && c.Row == row0 && c.Col == col0 + exact;
      if (!same) break;
      ++exact;
    }
    const int32_t n = FxSlideRunLength(cells.data(), count, alpha, col0, row0);
    // Every whole block of eight inside the run, and nothing beyond it; the same from the SSE2
    // form alone (the installed one takes sixteen at a time with AVX2 first).
    EXPECT_EQ(n, exact - exact % 8) << "count " << count << " col " << col0;
    EXPECT_EQ(FxSlideRunLengthSse2(cells.data(), count, alpha, col0, row0), exact - exact % 8)
        << "count " << count << " col " << col0;
    if (FxBlendTable.BlendSpan == FxBlendSpanAvx2) {
      EXPECT_EQ(FxSlideRunLengthAvx2(cells.data(), count, alpha, col0, row0), exact - exact % 16)
          << "count " << count << " col " << col0;
    }
  }
}

// Laying a span over the old pixels in one write against copying them first and blending over
// the copy, at every level: lengths around the groups of eight, stretches all opaque, all
// hidden and mixed.
TEST_F(ComposeFrameTest, BlendSpanOverOldGivesTheBlendOverACopy) {
  AtEveryLevel([](const char* level) {
    std::mt19937 rng(97);
    for (int round = 0; round < 400; ++round) {
      const int32_t count = static_cast<int32_t>(rng() % 70);
      std::vector<TNyxFxColor> top(static_cast<size_t>(count)), old(top.size()), want(top.size()),
          got(top.size());
      const uint32_t opaqueShare = rng() % 5;  // 0: mixed only .. 4: mostly opaque
      for (int32_t k = 0; k < count; ++k) {
        const uint32_t pick = rng() % 8;
        const TNyxFxColor alpha = pick < 2 * opaqueShare ? 0xFFu : pick == 7 ? 0u : rng() & 0xFFu;
        top[static_cast<size_t>(k)] = alpha << 24 | (rng() & 0x00FFFFFFu);
        old[static_cast<size_t>(k)] = rng();
        got[static_cast<size_t>(k)] = rng();  // stale: every pixel must be written
      }
      want = old;
      FxBlendTable.BlendSpan(top.data(), want.data(), count);
      FxBlendSpanOverOld(top.data(), old.data(), got.data(), count);
      EXPECT_EQ(got, want) << level << " count " << count << " round " << round;
    }
  });
}

// The shown-or-base copies against their per-pixel rule, the SSE2 and the AVX2 forms alike:
// lengths around the groups of four and eight, stretches where every source pixel is shown (the
// old pixels then unread), sparse and dense hidden ones, Base as a buffer of its own or as Dst.
TEST_F(ComposeFrameTest, ShownOrBaseCopiesFollowTheirPixelRule) {
  const bool avx2 = FxCpuHasAvx2();
  std::mt19937 rng(41);
  for (int round = 0; round < 600; ++round) {
    const int32_t count = static_cast<int32_t>(rng() % 80);
    const uint32_t hiddenShare = rng() % 4;  // 0: all shown .. 3: about half hidden
    const auto pixel = [&] {
      const bool hidden = hiddenShare != 0 && rng() % 8 < 1 + 2 * (hiddenShare - 1);
      return hidden ? rng() & 0x00FFFFFFu : (1 + rng() % 255) << 24 | (rng() & 0x00FFFFFFu);
    };
    std::vector<TNyxFxColor> even(static_cast<size_t>(count)), odd(even.size()), base(even.size());
    for (size_t k = 0; k < even.size(); ++k) even[k] = pixel(), odd[k] = pixel(), base[k] = rng();
    const bool inPlace = round % 3 == 0;
    std::vector<TNyxFxColor> wantOne(even.size()), wantTwo(even.size());
    for (size_t k = 0; k < even.size(); ++k) {
      wantOne[k] = (even[k] >> 24) != 0 ? even[k] : base[k];
      const TNyxFxColor top = k % 2 == 0 ? even[k] : odd[k], under = k % 2 == 0 ? odd[k] : even[k];
      wantTwo[k] = (top >> 24) != 0 ? top : (under >> 24) != 0 ? under : base[k];
    }
    for (int form = 0; form < (avx2 ? 2 : 1); ++form) {
      const char* name = form == 0 ? "sse2" : "avx2";
      std::vector<TNyxFxColor> got = inPlace ? base : std::vector<TNyxFxColor>(even.size(), 0x5A5A5A5Au);
      const TNyxFxColor* b = inPlace ? got.data() : base.data();
      int32_t done = form == 1 ? FxCopyShownOrBaseAvx2(even.data(), b, got.data(), count) : 0;
      FxCopyShownOrBase(even.data() + done, b + done, got.data() + done, count - done);
      EXPECT_EQ(got, wantOne) << name << " one source, count " << count << " round " << round;
      got = inPlace ? base : std::vector<TNyxFxColor>(even.size(), 0x5A5A5A5Au);
      b = inPlace ? got.data() : base.data();
      done = form == 1 ? FxCopyShownAlternateAvx2(even.data(), odd.data(), b, got.data(), count) : 0;
      FxCopyShownAlternate(even.data() + done, odd.data() + done, b + done, got.data() + done, count - done);
      EXPECT_EQ(got, wantTwo) << name << " alternating, count " << count << " round " << round;
    }
  }
}

// The AVX2 key scan against its definition: rows of every length up to a few blocks, clean or
// with one pixel planted at each place that is the key with alpha 0 (not a hit), the key with
// another alpha (a hit) or another colour with the key's alpha bytes.
TEST_F(ComposeFrameTest, KeyAlphaScanFindsExactlyTheKeyPixelsWithAlpha) {
  if (!FxCpuHasAvx2()) GTEST_SKIP() << "no AVX2";
  std::mt19937 rng(83);
  const TNyxFxColor key = kFxKeyColor & 0x00FFFFFFu;
  for (int32_t count = 0; count <= 70; ++count) {
    std::vector<TNyxFxColor> row(static_cast<size_t>(count) + 1);
    for (auto& p : row) {
      p = rng();
      if ((p & 0x00FFFFFFu) == key) p ^= 1;
    }
    EXPECT_FALSE(FxRowHasKeyAlphaAvx2(row.data(), count, kFxKeyColor)) << count;
    for (int32_t at = 0; at <= count; ++at)
      for (const TNyxFxColor planted :
           {key, key | 0x01000000u, key | 0xFF000000u, (key ^ 0x10) | 0x80000000u}) {
        std::vector<TNyxFxColor> r = row;
        r[static_cast<size_t>(at)] = planted;
        const bool hit = at < count && planted != key && (planted & 0x00FFFFFFu) == key;
        EXPECT_EQ(FxRowHasKeyAlphaAvx2(r.data(), count, kFxKeyColor), hit)
            << count << " at " << at << " " << std::hex << planted;
      }
  }
}

// The key alphas of a whole image cleared row by row, rows without a change left alone, against
// the pixel rule at every level (the row test's SSE2 form at the portable ones): key pixels with
// and without alpha anywhere, rows of every length around the test's blocks.
TEST_F(ComposeFrameTest, ClearingAnImagesKeyAlphasFollowsThePixelRule) {
  AtEveryLevel([](const char* level) {
    std::mt19937 rng(89);
    const TNyxFxColor key = kFxKeyColor & 0x00FFFFFFu;
    for (int round = 0; round < 120; ++round) {
      const int32_t w = 1 + static_cast<int32_t>(rng() % 70), h = 1 + static_cast<int32_t>(rng() % 5);
      TNyxFxBitmap image;
      image.SetSize(w, h);
      for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
          TNyxFxColor c = rng();
          if (rng() % (round % 3 == 0 ? 200 : 9) == 0) c = (c & 0xFF000000u) | key;
          image.SetPixel(x, y, c);
        }
      std::vector<TNyxFxColor> want;
      for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
          const TNyxFxColor c = image.GetPixel(x, y);
          want.push_back((c & 0x00FFFFFFu) == key ? key : c);
        }
      FxClearKeyAlphaImage(image);
      int32_t bad = 0;
      for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) bad += image.GetPixel(x, y) != want[static_cast<size_t>(y) * w + x];
      EXPECT_EQ(bad, 0) << level << " " << w << "x" << h << " round " << round;
    }
  });
}

// ---- A whole tick on an image canvas ------------------------------------------------------------

// A tick's images with the step-by-step copies the tests compose: an opaque old image, a new one
// (with key pixels or not) and a canvas image a little larger than the frame, which the tick
// draws on at an offset.
struct TTickImages {
  TNyxFxBitmap source, dest, screen, refWork, refDest, refScreen;
  TCanvas canvas;
  TTickImages(std::mt19937& rng, int32_t w, int32_t h, int32_t screenW, int32_t screenH, bool destKeys) {
    source.SetSize(w, h);
    Fill(source, rng, false);
    source.SetAlpha(255);
    dest.SetSize(w, h);
    Fill(dest, rng, destKeys);
    refDest.Assign(&dest);
    screen.SetSize(screenW, screenH);
    Fill(screen, rng, false);
    refScreen.Assign(&screen);
    refWork.SetSize(w, h);
    canvas.SetHandle(screen.DC());
  }
  ~TTickImages() { canvas.SetHandle(HDC()); }
  // The tick's Work (while its slot still plays), Dest and canvas against the references.
  void ExpectReferences(const TNyxFxBitmap& work, bool playing, const std::string& at) {
    if (playing) {
      EXPECT_EQ(CountDifferences(work, refWork, "work " + at), 0);
    }
    EXPECT_EQ(CountDifferences(dest, refDest, "dest " + at), 0);
    EXPECT_EQ(CountDifferences(screen, refScreen, "canvas " + at), 0);
  }
};

std::vector<uint8_t> gTickMap;
void MapFade(uint8_t* map, int32_t w, int32_t h, uint8_t) {
  for (int64_t k = 0; k < int64_t{w} * h; ++k) map[k] = gTickMap[static_cast<size_t>(k) % gTickMap.size()];
}

TEST_F(ComposeFrameTest, ATickOnAnImageCanvasShowsExactlyTheFrameWhereTheDrawWouldPutIt) {
  const std::vector<TNyxFxRegistration> table = {{"Map", &MapFade}};
  InitializeNyxFxEffect(table);
  std::mt19937 rng(17);
  gTickMap = RandomMap(rng, 97, 3);
  struct Case {
    int32_t w, h, x, y, originX, originY, S, T;
  } cases[] = {{45, 21, 0, 0, 0, 0, 1, 1},
               {45, 21, 7, -3, 0, 0, 1, 1},
               {45, 21, -9, 5, 4, -2, 2, 1},
               {33, 17, 10, 2, -6, 3, 1, 3},
               {60, 9, 30, 0, 0, 0, 3, 2}};
  for (const Case& c : cases) {
    TNyxFxBitmap source, dest, screen, refWork, refDest, refScreen;
    source.SetSize(c.w, c.h);
    Fill(source, rng, false);
    source.SetAlpha(255);
    dest.SetSize(c.w, c.h);
    Fill(dest, rng, true);
    refDest.Assign(&dest);
    screen.SetSize(50, 24);
    Fill(screen, rng, false);
    refScreen.Assign(&screen);
    SetWindowOrgEx(screen.DC(), c.originX, c.originY, nullptr);
    SetWindowOrgEx(refScreen.DC(), c.originX, c.originY, nullptr);
    TCanvas canvas;
    canvas.SetHandle(screen.DC());
    TNyxFxAnimationRec settings(nullptr);
    settings.SetEffect("[ FADE ] - Map");
    settings.SetTime(400);
    settings.SetResolution(c.S);
    settings.SetTileCount(c.T);
    const int32_t slot = StartSlot(&canvas, c.x, c.y, &source, &dest, &settings);
    ASSERT_TRUE(SlotBusy(slot));
    StepSlot(slot);
    const TNyxFxSlot& s = FxSlots()[slot];
    std::vector<uint8_t> map(static_cast<size_t>(s.Cols) * s.Rows);
    MapFade(map.data(), s.Cols, s.Rows, 5);
    refWork.SetSize(c.w, c.h);
    ReferenceMapFrame(source, refWork, refDest, map.data(), s.Cols, s.Rows, c.S, c.T);
    refWork.Draw(refScreen.DC(), TRect{c.x, c.y, c.x + c.w, c.y + c.h}, TRect{0, 0, c.w, c.h});
    const std::string what = std::to_string(c.w) + "x" + std::to_string(c.h) + " at " + std::to_string(c.x) +
                             "," + std::to_string(c.y) + " origin " + std::to_string(c.originX) + "," +
                             std::to_string(c.originY);
    EXPECT_EQ(CountDifferences(*s.Work, refWork, "work " + what), 0);
    EXPECT_EQ(CountDifferences(dest, refDest, "dest " + what), 0);
    EXPECT_EQ(CountDifferences(screen, refScreen, "canvas " + what), 0);
    StopSlot(slot);
    canvas.SetHandle(HDC());
  }
  FinalizeNyxFxEffect();
}

// The bitmap pseudo-effect's ticks, whose thresholds a turned slot turns once at its start,
// against the definition: every tick's map made from the thresholds as the picture gave them
// (AuxMap), turned and shifted, and composed step by step; every rotation, no canvas and an image
// canvas, resolutions and tiles.
TEST_F(ComposeFrameTest, BitmapTicksGiveTheFramesOfTheirThresholdsTurnedEveryTick) {
  InitializeNyxFxEffect({});
  std::mt19937 rng(59);
  TBitmap picture;
  picture.SetPixelFormat(pf32bit);
  picture.SetSize(29, 17);
  for (int32_t y = 0; y < 17; ++y)
    for (int32_t x = 0; x < 29; ++x) static_cast<uint32_t*>(picture.ScanLine(y))[x] = rng();
  struct Case {
    int32_t w, h, S, T;
    bool canvas;
  } cases[] = {{53, 37, 1, 1, true},
               {53, 37, 1, 1, false},
               {70, 41, 2, 1, true},
               {47, 66, 3, 2, true},
               {35, 19, 1, 3, false}};
  static uint8_t percent = 0;
  FxSetFrameHook([](int32_t, uint8_t p, void*) noexcept { percent = p; }, nullptr);
  for (const Case& c : cases)
    for (int r = 0; r < 4; ++r) {
      const auto rotation = static_cast<TNyxFxRotation>(r);
      TTickImages im(rng, c.w, c.h, c.w + 4, c.h + 2, true);
      TNyxFxAnimationRec settings(nullptr);
      settings.SetEffect(kFxBitmapEffect);
      settings.SetBitmap(&picture);
      settings.SetTime(300);
      settings.SetResolution(c.S);
      settings.SetTileCount(c.T);
      settings.SetRotation(rotation);
      const int32_t slot = StartSlot(c.canvas ? &im.canvas : nullptr, 2, 1, &im.source, &im.dest, &settings);
      ASSERT_TRUE(SlotBusy(slot));
      const TNyxFxSlot& s = FxSlots()[slot];
      const int32_t C = s.Cols, R = s.Rows;
      const std::vector<uint8_t> thresholds(s.AuxMap.get(), s.AuxMap.get() + int64_t{C} * R);
      std::vector<uint8_t> map(thresholds.size());
      const std::string what = std::to_string(c.w) + "x" + std::to_string(c.h) + " S" + std::to_string(c.S) +
                               " T" + std::to_string(c.T) + " rotation " + std::to_string(r) +
                               (c.canvas ? " canvas" : "");
      for (int tick = 0; SlotBusy(slot); ++tick) {
        StepSlot(slot);
        FxThresholdToMap(thresholds.data(), map.data(), C, R, rotation, percent);
        ReferenceMapFrame(im.source, im.refWork, im.refDest, map.data(), C, R, c.S, c.T);
        if (c.canvas) im.refWork.Draw(im.refScreen, 2, 1);
        const std::string at = what + " tick " + std::to_string(tick);
        im.ExpectReferences(*s.Work, SlotBusy(slot), at);
      }
      EXPECT_EQ(percent, 100) << what;
    }
  FxSetFrameHook(nullptr, nullptr);
  FinalizeNyxFxEffect();
}

// Whole ticks of the procedures with a turned form (Pixel, Pixel fade, Pixel line: the form
// writes the map straight into its turned places) against the procedure's own map of the grid
// the turn gives it, turned and composed step by step, and the generator where the procedure
// leaves it: every rotation, resolutions, tiles, with a canvas and without, rows long enough for
// the row routines' groups of 64.
TEST_F(ComposeFrameTest, TurnedFormTicksGiveTheFramesOfTheProcedureTurned) {
  const std::vector<TNyxFxRegistration> table = {
      {"Pixel", &FxPixel}, {"Pixel fade", &FxPixelFade}, {"Pixel line", &FxPixelLine}};
  InitializeNyxFxEffect(table);
  std::mt19937 rng(67);
  static uint8_t percent = 0;
  FxSetFrameHook([](int32_t, uint8_t p, void*) noexcept { percent = p; }, nullptr);
  struct Case {
    int32_t w, h, S, T;
    bool canvas;
  } cases[] = {{61, 37, 1, 1, true}, {50, 31, 2, 1, false}, {45, 33, 1, 2, true}, {200, 70, 1, 1, true}};
  for (const auto& [name, proc] :
       {std::pair<const char*, TNyxFxFadeProc>{"[ FADE ] - Pixel", &FxPixel},
        std::pair<const char*, TNyxFxFadeProc>{"[ FADE ] - Pixel fade", &FxPixelFade},
        std::pair<const char*, TNyxFxFadeProc>{"[ FADE ] - Pixel line", &FxPixelLine}}) {
    ASSERT_NE(FxFadeTurnedOf(proc), nullptr) << name;
    for (const Case& c : cases)
      for (int r = 0; r < 4; ++r) {
        const auto rotation = static_cast<TNyxFxRotation>(r);
        TTickImages im(rng, c.w, c.h, c.w + 4, c.h + 2, true);
        TNyxFxAnimationRec settings(nullptr);
        settings.SetEffect(name);
        settings.SetTime(300);
        settings.SetResolution(c.S);
        settings.SetTileCount(c.T);
        settings.SetRotation(rotation);
        const int32_t slot =
            StartSlot(c.canvas ? &im.canvas : nullptr, 2, 1, &im.source, &im.dest, &settings);
        ASSERT_TRUE(SlotBusy(slot)) << name;
        const TNyxFxSlot& s = FxSlots()[slot];
        const int32_t C = s.Cols, R = s.Rows;
        const bool quarter = rotation == krRotate90 || rotation == krRotate270;
        std::vector<uint8_t> aux(static_cast<size_t>(C) * R), map(aux.size());
        const std::string what = std::string(name) + " " + std::to_string(c.w) + "x" + std::to_string(c.h) +
                                 " S" + std::to_string(c.S) + " T" + std::to_string(c.T) + " rotation " +
                                 std::to_string(r);
        for (int tick = 0; SlotBusy(slot); ++tick) {
          FxRandSeed(99);
          StepSlot(slot);
          const uint32_t state = FxRandState();
          std::fill(aux.begin(), aux.end(), 0);
          FxRandSeed(99);
          proc(aux.data(), quarter ? R : C, quarter ? C : R, percent);
          const std::string at = what + " tick " + std::to_string(tick);
          EXPECT_EQ(state, FxRandState()) << at;
          FxTurnFadeMap(aux.data(), map.data(), C, R, rotation);
          ReferenceMapFrame(im.source, im.refWork, im.refDest, map.data(), C, R, c.S, c.T);
          if (c.canvas) im.refWork.Draw(im.refScreen, 2, 1);
          im.ExpectReferences(*s.Work, SlotBusy(slot), at);
        }
        EXPECT_EQ(percent, 100) << what;
      }
  }
  FxSetFrameHook(nullptr, nullptr);
  FinalizeNyxFxEffect();
}

// Whole ticks of Interlace and Corner as registered (their rectangle and run forms found by the
// procedure) onto an image canvas against the definition read over the whole map the procedure
// writes: every rotation, resolutions, tiles, new images with hidden pixels.
TEST_F(ComposeFrameTest, DisplacementTicksGiveTheDefinitionsFrames) {
  const std::vector<TNyxFxRegistration> table = {{"Interlace", &FxInterlace}, {"Corner", &FxCorner}};
  InitializeNyxFxEffect(table);
  std::mt19937 rng(61);
  static uint8_t percent = 0;
  FxSetFrameHook([](int32_t, uint8_t p, void*) noexcept { percent = p; }, nullptr);
  struct Case {
    int32_t w, h, S, T;
  } cases[] = {{61, 37, 1, 1}, {50, 31, 2, 1}, {45, 33, 1, 2}};
  for (const auto& [name, proc] :
       {std::pair{"[ SLIDE ] - Interlace", &FxInterlace}, std::pair{"[ SLIDE ] - Corner", &FxCorner}})
    for (const Case& c : cases)
      for (int r = 0; r < 4; ++r) {
        const auto rotation = static_cast<TNyxFxRotation>(r);
        TTickImages im(rng, c.w, c.h, c.w + 5, c.h + 3, false);
        TNyxFxAnimationRec settings(nullptr);
        settings.SetEffect(name);
        settings.SetTime(200);
        settings.SetResolution(c.S);
        settings.SetTileCount(c.T);
        settings.SetRotation(rotation);
        const int32_t slot = StartSlot(&im.canvas, 3, 1, &im.source, &im.dest, &settings);
        ASSERT_TRUE(SlotBusy(slot)) << name;
        const TNyxFxSlot& s = FxSlots()[slot];
        const int32_t C = s.Cols, R = s.Rows;
        const bool quarter = rotation == krRotate90 || rotation == krRotate270;
        std::vector<TNyxFxSlideCell> cells(static_cast<size_t>(C) * R);
        const std::string what = std::string(name) + " " + std::to_string(c.w) + "x" + std::to_string(c.h) +
                                 " S" + std::to_string(c.S) + " T" + std::to_string(c.T) + " rotation " +
                                 std::to_string(r);
        for (int tick = 0; SlotBusy(slot); ++tick) {
          StepSlot(slot);
          std::fill(cells.begin(), cells.end(), TNyxFxSlideCell{0, 0, 0});
          proc(cells.data(), quarter ? R : C, quarter ? C : R, percent);
          im.source.Draw(im.refWork, 0, 0);
          ReferenceSlide(im.refWork, im.refDest, cells.data(), C, R, c.S, c.T, rotation);
          im.refWork.Draw(im.refScreen, 3, 1);
          const std::string at = what + " tick " + std::to_string(tick);
          im.ExpectReferences(*s.Work, SlotBusy(slot), at);
        }
      }
  FxSetFrameHook(nullptr, nullptr);
  FinalizeNyxFxEffect();
}

// A frame large enough to be composed in row bands on several threads gives the bytes of the
// one-thread pass: no canvas, an image canvas (rows written in the pass) and a platform bitmap's
// canvas (drawn afterwards), tiled and scaled maps, several thread counts.
TEST_F(ComposeFrameTest, BandsOnSeveralThreadsGiveTheBytesOfOneThread) {
  const std::vector<TNyxFxRegistration> table = {{"Map", &MapFade}};
  InitializeNyxFxEffect(table);
  std::mt19937 rng(23);
  gTickMap = RandomMap(rng, 211, 3);
  const int32_t w = 2600, h = 1200;  // above the size from which frames are split
  TNyxFxBitmap source, dest0;
  source.SetSize(w, h);
  Fill(source, rng, false);
  source.SetAlpha(255);
  dest0.SetSize(w, h);
  Fill(dest0, rng, true);
  enum { kNoCanvas, kImageCanvas, kBitmapCanvas };
  // Turned maps, and the bitmap pseudo-effect's thresholds, which a quarter turn makes a block of
  // map rows at a time in each band, or whole first when the map has too few rows for a block
  // per band (S 3, T 2 on 4 threads).
  struct Case {
    int canvas, S, T, threads;
    TNyxFxRotation rotation;
    bool bitmap;
  } cases[] = {{kNoCanvas, 1, 1, 4, krNone, false},          {kImageCanvas, 1, 1, 2, krNone, false},
               {kImageCanvas, 3, 2, 3, krNone, false},       {kBitmapCanvas, 2, 1, 4, krNone, false},
               {kNoCanvas, 1, 1, 4, krRotate270, false},     {kImageCanvas, 3, 2, 3, krRotate90, false},
               {kBitmapCanvas, 2, 1, 4, krRotate180, false}, {kImageCanvas, 1, 1, 4, krRotate90, true},
               {kImageCanvas, 1, 1, 3, krRotate270, true},   {kNoCanvas, 3, 2, 4, krRotate90, true},
               {kBitmapCanvas, 2, 1, 4, krRotate270, true},  {kImageCanvas, 1, 1, 2, krRotate180, true}};
  TBitmap picture;
  picture.SetPixelFormat(pf32bit);
  picture.SetSize(37, 23);
  for (int32_t y = 0; y < 23; ++y)
    for (int32_t x = 0; x < 37; ++x) static_cast<uint32_t*>(picture.ScanLine(y))[x] = rng();
  for (const Case& c : cases) {
    TNyxFxBitmap results[2][2];  // [threads off / on][work / dest]
    TBitmap bitmaps[2];
    TNyxFxBitmap images[2];
    for (int run = 0; run < 2; ++run) {
      FxSetFrameThreads(run == 0 ? 1 : c.threads);
      TNyxFxBitmap dest;
      dest.Assign(&dest0);
      TCanvas canvas;
      if (c.canvas == kImageCanvas) {
        images[run].SetSize(w + 10, h - 5);
        canvas.SetHandle(images[run].DC());
      } else if (c.canvas == kBitmapCanvas) {
        bitmaps[run].SetPixelFormat(pf32bit);
        bitmaps[run].SetSize(w, h);
      }
      TCanvas* on = c.canvas == kNoCanvas      ? nullptr
                    : c.canvas == kImageCanvas ? &canvas
                                               : bitmaps[run].Canvas();
      TNyxFxAnimationRec settings(nullptr);
      settings.SetEffect(c.bitmap ? kFxBitmapEffect : "[ FADE ] - Map");
      if (c.bitmap) settings.SetBitmap(&picture);
      settings.SetTime(400);
      settings.SetResolution(c.S);
      settings.SetTileCount(c.T);
      settings.SetRotation(c.rotation);
      const int32_t slot = StartSlot(on, 3, -2, &source, &dest, &settings);
      ASSERT_TRUE(SlotBusy(slot));
      FxSlots()[slot].ElapsedMs = 180.0f;  // 50 %: the thresholds as they stand
      StepSlot(slot);
      results[run][0].Assign(FxSlots()[slot].Work.get());
      results[run][1].Assign(&dest);
      StopSlot(slot);
      canvas.SetHandle(HDC());
    }
    const std::string what = "canvas " + std::to_string(c.canvas) + " S" + std::to_string(c.S) + " T" +
                             std::to_string(c.T) + " threads " + std::to_string(c.threads) + " rotation " +
                             std::to_string(static_cast<int>(c.rotation)) + (c.bitmap ? " bitmap" : "");
    EXPECT_EQ(CountDifferences(results[0][0], results[1][0], "work " + what), 0);
    EXPECT_EQ(CountDifferences(results[0][1], results[1][1], "dest " + what), 0);
    if (c.canvas == kImageCanvas) {
      EXPECT_EQ(CountDifferences(images[0], images[1], "image " + what), 0);
    }
    if (c.canvas == kBitmapCanvas) {
      int32_t differing = 0;
      for (int32_t y = 0; y < h; ++y)
        differing +=
            std::memcmp(bitmaps[0].ScanLine(y), bitmaps[1].ScanLine(y), static_cast<size_t>(w) * 4) != 0;
      EXPECT_EQ(differing, 0) << what;
    }
  }
  FxSetFrameThreads(0);
  FinalizeNyxFxEffect();
}

// A large frame's first tick finds the band pool running and the map memory touched: the slot's
// start did both, so that frame allocates nothing and starts no thread.
TEST_F(ComposeFrameTest, TheFirstTickOfALargeFrameFindsItsBandPoolStarted) {
  const std::vector<TNyxFxRegistration> table = {{"Map", &MapFade}};
  InitializeNyxFxEffect(table);
  std::mt19937 rng(41);
  gTickMap = RandomMap(rng, 211, 3);
  const int32_t w = 2600, h = 1200;  // above the size from which frames are split
  TNyxFxBitmap source, dest;
  source.SetSize(w, h);
  Fill(source, rng, false);
  dest.SetSize(w, h);
  Fill(dest, rng, true);
  FxSetFrameThreads(3);
  for (TNyxFxRotation rotation : {krNone, krRotate90}) {
    TNyxFxAnimationRec settings(nullptr);
    settings.SetEffect("[ FADE ] - Map");
    settings.SetTime(400);
    settings.SetRotation(rotation);
    const int32_t slot = StartSlot(nullptr, 0, 0, &source, &dest, &settings);
    ASSERT_TRUE(SlotBusy(slot));
    const long before = gNyxTestAllocations.load();
    StepSlot(slot);
    EXPECT_EQ(gNyxTestAllocations.load() - before, 0) << "rotation " << static_cast<int>(rotation);
    StopSlot(slot);
    FinalizeNyxFxEffect();  // the pool ends with the module: the next slot starts it again
    InitializeNyxFxEffect(table);
  }
  FxSetFrameThreads(0);
  FinalizeNyxFxEffect();
}

// The pool runs every part of every run exactly once, however the parts fall on its threads.
TEST_F(ComposeFrameTest, WorkPoolRunsEachPartOnce) {
  for (int32_t helpers : {0, 1, 3}) {
    TNyxFxWorkPool pool(helpers);
    std::vector<std::atomic<int32_t>> hits(97);
    struct Context {
      std::vector<std::atomic<int32_t>>* Hits;
    } context{&hits};
    for (int run = 0; run < 200; ++run) {
      const int32_t parts = 1 + run % 97;
      pool.Run(
          parts, [](void* c, int32_t k) noexcept { (*static_cast<Context*>(c)->Hits)[k]++; }, &context);
    }
    int64_t total = 0;
    for (int k = 0; k < 97; ++k) total += hits[k].load();
    int64_t expected = 0;
    for (int run = 0; run < 200; ++run) expected += 1 + run % 97;
    EXPECT_EQ(total, expected) << helpers;
    EXPECT_EQ(hits[0].load(), 200) << helpers;  // part 0 is in every run
  }
}

// ---- Slide frames ------------------------------------------------------------------------

TEST_F(ComposeFrameTest, SlideFramesMatchTheDefinitionOverRandomRecords) {
  std::mt19937 rng(31);
  // The last rounds have grids of many cell rows and columns: turned records come in blocks of
  // cell rows, and rows with more runs than are kept are painted cell by cell.
  for (int round = 0; round < 152; ++round) {
    const TNyxFxRotation rot = static_cast<TNyxFxRotation>(round % 4);
    const bool large = round >= 120;
    // The last rounds as Interlace writes its records: every record row its own shift, the two
    // shifts alternating, some sources outside the grid (turned, each cell of a frame row reads
    // another row of Dest than its neighbours).
    const bool interlaced = round >= 136;
    int32_t w = 1 + static_cast<int32_t>(rng() % (large ? 400 : 40));
    const int32_t h = 1 + static_cast<int32_t>(rng() % (large ? 150 : 14));
    int32_t S = 1 + static_cast<int32_t>(rng() % 4), T = 1 + static_cast<int32_t>(rng() % 3);
    // Half the large rounds at one pixel per cell on a wide grid: turned rows with more runs than
    // are kept are then gathered pixel by pixel.
    const bool fine = (large && round % 2 == 0) || interlaced;
    if (fine) {
      S = 1, T = 1;
      w = std::max(w, 380);
    }
    const int32_t C = w / S / T + 1, R = h / S / T + 1;
    const bool quarter = rot == krRotate90 || rot == krRotate270;
    const int32_t pw = quarter ? R : C, ph = quarter ? C : R;
    // Runs of records with one shift (what the slide effects write), broken by empty records and
    // random sources.
    std::vector<TNyxFxSlideCell> cells(static_cast<size_t>(C) * R);
    int32_t dx = 0, dy = 0;
    for (int32_t j = 0; j < ph; ++j)
      for (int32_t i = 0; i < pw; ++i) {
        const uint32_t pick = rng() % 10;
        if (pick == 0) {
          dx = static_cast<int32_t>(rng() % 5) - 2;
          dy = static_cast<int32_t>(rng() % 5) - 2;
        }
        TNyxFxSlideCell& cell = cells[static_cast<size_t>(j) * pw + i];
        if (interlaced) {
          const int32_t shift = static_cast<int32_t>(round % 7) * (j % 2 == 0 ? 1 : -1);
          cell = {static_cast<uint16_t>(pick == 1 ? 0 : 255), static_cast<int16_t>(i + shift),
                  static_cast<int16_t>(j)};
        } else if (pick == 3 && (round / 4) % 2 == 1 && ((round / 8) % 2 == 1 || j == ph - 1)) {
          // In every other group of four rounds (each rotation once) some blending records: the
          // definition's column order. In half of them only in the last record row, so that
          // an opaque pass over the rows meets them late (or, turned, in every row) and starts
          // again in the column order.
          cell = {static_cast<uint16_t>(1 + rng() % 254), static_cast<int16_t>(i), static_cast<int16_t>(j)};
        } else if (pick == 1) {
          cell = {0, static_cast<int16_t>(rng() % 3), static_cast<int16_t>(rng() % 3)};
        } else if (pick == 2) {
          cell = {static_cast<uint16_t>(0x1FF),
                  static_cast<int16_t>(static_cast<int32_t>(rng() % (pw + 2)) - 1),
                  static_cast<int16_t>(static_cast<int32_t>(rng() % (ph + 2)) - 1)};
        } else {
          cell = {255, static_cast<int16_t>(i + dx), static_cast<int16_t>(j + dy)};
        }
      }
    const int32_t dw = round % 3 == 0 ? w + static_cast<int32_t>(rng() % 9) - 4 : w;
    const int32_t dh = round % 3 == 0 ? h + static_cast<int32_t>(rng() % 5) - 2 : h;
    TNyxFxBitmap work1, work2, dest1, dest2, old;
    work1.SetSize(w, h);
    Fill(work1, rng, false);
    work2.Assign(&work1);
    dest1.SetSize(std::max(dw, 1), std::max(dh, 1));
    Fill(dest1, rng, false);  // a quarter of the pixels hidden (alpha 0)
    dest2.Assign(&dest1);
    // Every other round of each rotation the old image comes in the same pass, in each drawing
    // mode and size.
    const bool withOld = (round + round / 4) % 2 == 1;
    old.SetSize(std::max(1, w + static_cast<int32_t>(rng() % 5) - 2),
                std::max(1, h + static_cast<int32_t>(rng() % 3) - 1));
    Fill(old, rng, true);
    old.SetAlphaBlend(round % 6 == 3);
    old.SetTransparent(round % 6 == 5);
    if (withOld) old.Draw(work1, 0, 0);
    // Most rounds also show the frame on a second image at a clipped position in the same pass.
    const bool withTarget = round % 4 != 2;
    const int32_t tw = 1 + static_cast<int32_t>(rng() % (w + 20)),
                  th = 1 + static_cast<int32_t>(rng() % (h + 6));
    TNyxFxBitmap target1, target2;
    target1.SetSize(tw, th);
    Fill(target1, rng, false);
    target2.Assign(&target1);
    const int32_t tx = static_cast<int32_t>(rng() % (w + 20)) - 10,
                  ty = static_cast<int32_t>(rng() % (h + 6)) - 3;
    const TNyxFxFrameTarget target{target2.Bits(), tw, th, tx, ty};
    ReferenceSlide(work1, dest1, cells.data(), C, R, S, T, rot);
    if (withTarget) work1.Draw(target1, tx, ty);
    FxComposeSlideFrame(work2, dest2, cells.data(), C, R, S, T, rot, withOld ? &old : nullptr,
                        withTarget ? &target : nullptr);
    const std::string what = std::to_string(w) + "x" + std::to_string(h) + " S" + std::to_string(S) + " T" +
                             std::to_string(T) + " rotation " + std::to_string(static_cast<int>(rot)) +
                             (withOld ? " with the old image" : "");
    EXPECT_EQ(CountDifferences(work1, work2, "work " + what), 0);
    EXPECT_EQ(CountDifferences(dest1, dest2, "dest " + what), 0);
    EXPECT_EQ(CountDifferences(target1, target2, "target " + what), 0);
  }
}

// The rectangle form over a whole map held by the test: the procedure's grid, row-major.
struct TRectRecords {
  const TNyxFxSlideCell* Cells = nullptr;
  int32_t Width = 0, Height = 0;
  bool BadCall = false;  // a rectangle outside the grid, or another grid than the map's
};
TRectRecords gRectRecords;

void RectFromRecords(TNyxFxSlideCell* Out, int64_t Stride, int32_t W, int32_t H, int32_t X0, int32_t X1,
                     int32_t Y0, int32_t Y1, uint8_t /*Percent*/) noexcept {
  TRectRecords& r = gRectRecords;
  if (W != r.Width || H != r.Height || X0 < 0 || X0 >= X1 || X1 > W || Y0 < 0 || Y0 >= Y1 || Y1 > H ||
      Stride < X1 - X0) {
    r.BadCall = true;
    return;
  }
  for (int32_t y = Y0; y < Y1; ++y)
    std::memcpy(static_cast<void*>(Out + (y - Y0) * Stride), r.Cells + static_cast<int64_t>(y) * W + X0,
                static_cast<size_t>(X1 - X0) * sizeof(TNyxFxSlideCell));
}

// A run form over the same records: maximal runs, but every Mode-th row split once more where a
// run is longer than one record (runs need not be maximal), declined (-1), or answered with an
// end short of the row, which the engine must not take.
int32_t gRunsMode = 0;
int32_t RunsFromRecords(TNyxFxSlideRun* Runs, int32_t Max, int32_t W, int32_t H, int32_t Y,
                        uint8_t /*Percent*/) noexcept {
  TRectRecords& r = gRectRecords;
  if (W != r.Width || H != r.Height || Y < 0 || Y >= H) {
    r.BadCall = true;
    return -1;
  }
  if (gRunsMode != 0 && Y % 3 == 1) {
    if (gRunsMode == 1) return -1;
    if (gRunsMode == 2) {
      Runs[0] = {W - 1, r.Cells[static_cast<int64_t>(Y) * W]};
      return 1;
    }
  }
  const TNyxFxSlideCell* row = r.Cells + static_cast<int64_t>(Y) * W;
  int32_t n = 0;
  for (int32_t x0 = 0; x0 < W;) {
    const TNyxFxSlideCell& f = row[x0];
    const uint8_t alpha = static_cast<uint8_t>(f.Alpha & 0xFF);
    int32_t x = x0 + 1;
    while (x < W && (row[x].Alpha & 0xFF) == alpha &&
           (alpha == 0 || (row[x].Row == f.Row && int32_t{row[x].Col} - x == int32_t{f.Col} - x0)))
      ++x;
    if (gRunsMode == 3 && Y % 3 == 1 && x - x0 > 1) {
      if (n + 2 > Max) return -1;
      Runs[n++] = {x0 + 1, row[x0]};
      Runs[n++] = {x, row[x0 + 1]};
    } else {
      if (n == Max) return -1;
      Runs[n++] = {x, row[x0]};
    }
    x0 = x;
  }
  return n;
}

TEST_F(ComposeFrameTest, SlideBandsMatchTheWholeMapOverRandomRecords) {
  std::mt19937 rng(47);
  for (int round = 0; round < 160; ++round) {
    const TNyxFxRotation rot = static_cast<TNyxFxRotation>(round % 4);
    // Kinds of records, a group of four rounds (each rotation once) each: runs of one shift broken
    // by empty and random records; rows alternating their shift as Interlace writes them; the
    // same with some blending records (the frame goes back to the whole map); Interlace and
    // Corner themselves through their rectangle forms.
    const int kind = (round / 4) % 5;
    const bool large = round >= 120;
    int32_t w = 1 + static_cast<int32_t>(rng() % (large ? 400 : 40));
    const int32_t h = 1 + static_cast<int32_t>(rng() % (large ? 120 : 30));
    int32_t S = 1 + static_cast<int32_t>(rng() % 3), T = 1 + static_cast<int32_t>(rng() % 2);
    // Half the large rounds at one pixel per cell on a wide grid: turned rows with more runs than
    // are kept are gathered pixel by pixel.
    if (large && (round / 20) % 2 == 0) {
      w = std::max(w, 380);
      S = 1;
      T = round % 5 == 0 ? 2 : 1;
    }
    const int32_t C = w / S / T + 1, R = h / S / T + 1;
    const bool quarter = rot == krRotate90 || rot == krRotate270;
    const int32_t pw = quarter ? R : C, ph = quarter ? C : R;
    std::vector<TNyxFxSlideCell> cells(static_cast<size_t>(C) * R);
    const uint8_t percent = static_cast<uint8_t>(rng() % 101);
    TNyxFxSlideRectProc rect = RectFromRecords;
    TNyxFxSlideRunsProc runs = RunsFromRecords;
    gRunsMode = (round / 4) % 4;
    bool blends = false;
    if (kind == 3 || kind == 4) {
      const TNyxFxSlideProc proc = kind == 3 ? FxInterlace : FxCorner;
      rect = FxSlideRectOf(proc);
      runs = FxSlideRunsOf(proc);
      ASSERT_NE(rect, nullptr);
      ASSERT_NE(runs, nullptr);
      proc(cells.data(), pw, ph, percent);
    } else {
      int32_t dx = 0, dy = 0;
      for (int32_t j = 0; j < ph; ++j)
        for (int32_t i = 0; i < pw; ++i) {
          const uint32_t pick = rng() % 10;
          if (pick == 0) {
            dx = static_cast<int32_t>(rng() % 5) - 2;
            dy = static_cast<int32_t>(rng() % 5) - 2;
          }
          TNyxFxSlideCell& cell = cells[static_cast<size_t>(j) * pw + i];
          if (kind >= 1) {
            const int32_t shift = static_cast<int32_t>(round % 7) * (j % 2 == 0 ? 1 : -1);
            const bool blend = kind == 2 && rng() % 50 == 0;
            blends |= blend;
            cell = {static_cast<uint16_t>(blend       ? 1 + rng() % 254
                                          : pick == 1 ? 0
                                                      : 255),
                    static_cast<int16_t>(i + shift), static_cast<int16_t>(j)};
          } else if (pick == 1) {
            cell = {0, static_cast<int16_t>(rng() % 3), static_cast<int16_t>(rng() % 3)};
          } else if (pick == 2) {
            cell = {static_cast<uint16_t>(0x1FF),
                    static_cast<int16_t>(static_cast<int32_t>(rng() % (pw + 2)) - 1),
                    static_cast<int16_t>(static_cast<int32_t>(rng() % (ph + 2)) - 1)};
          } else {
            cell = {255, static_cast<int16_t>(i + dx), static_cast<int16_t>(j + dy)};
          }
        }
    }
    gRectRecords = {cells.data(), pw, ph, false};
    // Dest of another size in every third round; an opaque old image at least as large as Work.
    const int32_t dw = round % 3 == 0 ? std::max(1, w + static_cast<int32_t>(rng() % 9) - 4) : w;
    const int32_t dh = round % 3 == 0 ? std::max(1, h + static_cast<int32_t>(rng() % 5) - 2) : h;
    TNyxFxBitmap work1, work2, dest1, dest2, old;
    work1.SetSize(w, h);
    Fill(work1, rng, false);
    work2.Assign(&work1);
    dest1.SetSize(dw, dh);
    Fill(dest1, rng, false);  // a quarter of the pixels hidden (alpha 0)
    dest2.Assign(&dest1);
    old.SetSize(w + static_cast<int32_t>(rng() % 3), h + static_cast<int32_t>(rng() % 2));
    Fill(old, rng, false);
    const int32_t tw = 1 + static_cast<int32_t>(rng() % (w + 20)),
                  th = 1 + static_cast<int32_t>(rng() % (h + 6));
    TNyxFxBitmap target1, target2, target4;
    target1.SetSize(tw, th);
    Fill(target1, rng, false);
    target2.Assign(&target1);
    target4.Assign(&target1);
    const int32_t tx = static_cast<int32_t>(rng() % (w + 20)) - 10,
                  ty = static_cast<int32_t>(rng() % (h + 6)) - 3;
    const TNyxFxFrameTarget t1{target1.Bits(), tw, th, tx, ty}, t2{target2.Bits(), tw, th, tx, ty},
        t4{target4.Bits(), tw, th, tx, ty};
    // The bands once more with the rows' runs from the run form.
    TNyxFxBitmap work4, dest4;
    work4.Assign(&work1);
    dest4.Assign(&dest1);
    // The definition's reading too, so that what both paths share is checked as well.
    TNyxFxBitmap work3, dest3;
    work3.Assign(&work1);
    dest3.Assign(&dest1);
    old.Draw(work3, 0, 0);
    ReferenceSlide(work3, dest3, cells.data(), C, R, S, T, rot);
    FxComposeSlideFrame(work1, dest1, cells.data(), C, R, S, T, rot, &old, &t1);
    const bool banded = FxComposeSlideBands(work2, dest2, rect, percent, C, R, S, T, rot, old, &t2);
    const std::string what = std::to_string(w) + "x" + std::to_string(h) + " S" + std::to_string(S) + " T" +
                             std::to_string(T) + " rotation " + std::to_string(static_cast<int>(rot)) +
                             " kind " + std::to_string(kind);
    EXPECT_FALSE(gRectRecords.BadCall) << what;
    // Only a blending record sends the frame back; it is then composed from the whole map.
    if (!blends) {
      EXPECT_TRUE(banded) << what;
    }
    if (!banded) FxComposeSlideFrame(work2, dest2, cells.data(), C, R, S, T, rot, &old, &t2);
    const bool withRuns = FxComposeSlideBands(work4, dest4, rect, percent, C, R, S, T, rot, old, &t4, runs);
    EXPECT_EQ(withRuns, banded) << what;
    if (!withRuns) FxComposeSlideFrame(work4, dest4, cells.data(), C, R, S, T, rot, &old, &t4);
    EXPECT_EQ(CountDifferences(work1, work2, "work " + what), 0);
    EXPECT_EQ(CountDifferences(dest1, dest2, "dest " + what), 0);
    EXPECT_EQ(CountDifferences(target1, target2, "target " + what), 0);
    const std::string runsWhat = what + " runs mode " + std::to_string(gRunsMode);
    EXPECT_EQ(CountDifferences(work1, work4, "work " + runsWhat), 0);
    EXPECT_EQ(CountDifferences(dest1, dest4, "dest " + runsWhat), 0);
    EXPECT_EQ(CountDifferences(target1, target4, "target " + runsWhat), 0);
    EXPECT_EQ(CountDifferences(work3, work2, "definition, work " + what), 0);
    EXPECT_EQ(CountDifferences(dest3, dest2, "definition, dest " + what), 0);
  }
}

TEST_F(ComposeFrameTest, QuarterTurnedColumnsTakingTurnsMatchTheDefinition) {
  // Frames of one tile at one pixel per cell whose cell columns (record rows) alternate between
  // two visits over stretches, as Interlace turned writes them: a row's two sources are read
  // straight along. The stretches are broken by single columns, empty ones and columns whose
  // visit changes part of the way down; sources lie above, below and beside Dest.
  std::mt19937 rng(59);
  for (int round = 0; round < 48; ++round) {
    const TNyxFxRotation rot = round % 2 == 0 ? krRotate90 : krRotate270;
    const int32_t w = 8 + static_cast<int32_t>(rng() % 300), h = 2 + static_cast<int32_t>(rng() % 60);
    const int32_t C = w + 1, R = h + 1;
    struct TVisit {
      uint8_t alpha;
      int32_t dc, dr;
    };
    const auto randomVisit = [&] {
      const int32_t far = static_cast<int32_t>(rng() % 3) == 0 ? R + 2 : 4;
      return TVisit{static_cast<uint8_t>(rng() % 12 == 0 ? 0 : 255), static_cast<int32_t>(rng() % 7) - 3,
                    static_cast<int32_t>(rng() % (2 * far + 1)) - far};
    };
    // The records of frame column i, cell rows x0 .. R - 1 showing visit v.
    std::vector<TNyxFxSlideCell> cells(static_cast<size_t>(C) * R);
    const auto put = [&](int32_t i, int32_t x0, const TVisit& v) {
      const int32_t y = rot == krRotate90 ? C - 1 - i : i;
      for (int32_t x = x0; x < R; ++x) {
        TNyxFxSlideCell& cell = cells[static_cast<size_t>(y) * R + x];
        if (rot == krRotate90) {
          cell = {v.alpha, static_cast<int16_t>(x + v.dr), static_cast<int16_t>(y - v.dc)};
        } else {
          cell = {v.alpha, static_cast<int16_t>(x - v.dr), static_cast<int16_t>(y + v.dc)};
        }
      }
    };
    // Every fourth round one stretch over the whole frame, unchanged down it, its two visits
    // reading rows of Dest far apart as Interlace's do (the rows are then taken in chains).
    const bool whole = round % 4 == 3;
    for (int32_t i = 0; i < C;) {
      const int32_t n = whole ? C : 1 + static_cast<int32_t>(rng() % (round % 3 == 0 ? 8 : 120));
      const int32_t apart = 8 + static_cast<int32_t>(rng() % static_cast<uint32_t>(R));
      const TVisit a = whole ? TVisit{255, static_cast<int32_t>(rng() % 3) - 1, apart} : randomVisit();
      const TVisit b = whole            ? TVisit{255, static_cast<int32_t>(rng() % 3) - 1, -apart}
                       : rng() % 5 == 0 ? a
                                        : randomVisit();
      for (int32_t k = i; k < std::min(C, i + n); ++k) {
        put(k, 0, (k - i) % 2 == 0 ? a : b);
        if (!whole && rng() % 40 == 0) put(k, static_cast<int32_t>(rng() % R), randomVisit());
      }
      i += n;
    }
    const int32_t dw = round % 3 == 1 ? std::max(1, w + static_cast<int32_t>(rng() % 9) - 4) : w;
    const int32_t dh = round % 3 == 1 ? std::max(1, h + static_cast<int32_t>(rng() % 5) - 2) : h;
    TNyxFxBitmap start, dest, old;
    start.SetSize(w, h);
    Fill(start, rng, false);
    dest.SetSize(dw, dh);
    Fill(dest, rng, false);  // a quarter of the pixels hidden (alpha 0)
    old.SetSize(w + static_cast<int32_t>(rng() % 3), h + static_cast<int32_t>(rng() % 2));
    Fill(old, rng, false);
    TNyxFxBitmap expected, expectedDest;
    expected.Assign(&start);
    expectedDest.Assign(&dest);
    ReferenceSlide(expected, expectedDest, cells.data(), C, R, 1, 1, rot);
    TNyxFxBitmap expectedOver;
    expectedOver.Assign(&start);
    old.Draw(expectedOver, 0, 0);
    ReferenceSlide(expectedOver, expectedDest, cells.data(), C, R, 1, 1, rot);
    gRectRecords = {cells.data(), R, C, false};
    // The whole map without and with the old image (whose rows then wait for the visits), and the
    // bands from the rectangle form; each also with the SSE2 span in the table (no AVX2 rows).
    const TNyxFxBlendTable saved = FxBlendTable;
    for (int path = 0; path < 6; ++path) {
      if (path == 3) FxBlendTable.BlendSpan = FxBlendSpanSse2;
      TNyxFxBitmap work, d;
      work.Assign(&start);
      d.Assign(&dest);
      if (path % 3 == 0) {
        FxComposeSlideFrame(work, d, cells.data(), C, R, 1, 1, rot, nullptr, nullptr);
      } else if (path % 3 == 1) {
        FxComposeSlideFrame(work, d, cells.data(), C, R, 1, 1, rot, &old, nullptr);
      } else {
        EXPECT_TRUE(FxComposeSlideBands(work, d, RectFromRecords, 50, C, R, 1, 1, rot, old));
      }
      const std::string what = std::to_string(w) + "x" + std::to_string(h) + " rotation " +
                               std::to_string(static_cast<int>(rot)) + " path " + std::to_string(path);
      EXPECT_EQ(CountDifferences(path % 3 == 0 ? expected : expectedOver, work, "work " + what), 0);
      EXPECT_EQ(CountDifferences(dest, d, "dest " + what), 0);
    }
    FxBlendTable = saved;
    EXPECT_FALSE(gRectRecords.BadCall);
  }
}

TEST_F(ComposeFrameTest, SlideBandsLeaveFramesTheyCannotTakeUntouched) {
  // An old image that blends, is keyed or is smaller than Work, Work as Dest or as the old image:
  // nothing is composed and the caller takes the whole map.
  const int32_t w = 9, h = 6, C = w + 1, R = h + 1;
  std::mt19937 rng(5);
  TNyxFxBitmap work, dest, old;
  work.SetSize(w, h);
  Fill(work, rng, false);
  dest.SetSize(w, h);
  Fill(dest, rng, false);
  const struct {
    const char* what;
    bool blend, key;
    int32_t ow, oh;
    bool workAsDest, workAsOld;
  } cases[] = {
      {"blending", true, false, w, h, false, false},     {"keyed", false, true, w, h, false, false},
      {"narrow", false, false, w - 1, h, false, false},  {"short", false, false, w, h - 1, false, false},
      {"work as dest", false, false, w, h, true, false}, {"work as old", false, false, w, h, false, true}};
  for (const auto& c : cases) {
    old.SetSize(c.ow, c.oh);
    Fill(old, rng, false);
    old.SetAlphaBlend(c.blend);
    old.SetTransparent(c.key);
    TNyxFxBitmap before, destBefore;
    before.Assign(&work);
    destBefore.Assign(&dest);
    EXPECT_FALSE(FxComposeSlideBands(work, c.workAsDest ? work : dest, FxInterlaceRect, 50, C, R, 1, 1,
                                     krNone, c.workAsOld ? work : old))
        << c.what;
    EXPECT_EQ(CountDifferences(work, before, c.what), 0);
    EXPECT_EQ(CountDifferences(dest, destBefore, c.what), 0);
  }
}

}  // namespace
}  // namespace nyx
