// Slide frames with blending records, composed row by row where the records allow it, against
// the definition's column order kept in the engine (and, on small frames, the per-pixel reading
// of the tests): random record sets of one shift with mixed alphas, of one blending alpha with
// any shifts, and mixed ones that must keep the column order; shared cell borders at every
// Resolution, one and two tiles, all rotations, Work and Dest as distinct images or as one.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "engine/NyxFxBitmap.h"
#include "engine/NyxFxBitmapBlend.h"
#include "engine/NyxFxEffectCompose.h"
#include "tests/engine/NyxFxComposeReference.h"

namespace nyx {
namespace {

class SlideBlendRowsTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { InitializeNyxFxBitmap(); }
};

// Alpha 0 for an eighth of the pixels (they are never shown), 255 for half, any for the rest.
void FillPixels(TNyxFxBitmap& b, std::mt19937& rng) {
  for (int32_t y = 0; y < b.Height(); ++y)
    for (int32_t x = 0; x < b.Width(); ++x) {
      const uint32_t kind = rng() % 8;
      const TNyxFxColor a = kind == 0 ? 0u : kind < 5 ? 0xFF000000u : rng() & 0xFF000000u;
      b.SetPixel(x, y, (rng() & 0x00FFFFFFu) | a);
    }
}

int64_t Differences(const TNyxFxBitmap& a, const TNyxFxBitmap& b) {
  if (a.Width() != b.Width() || a.Height() != b.Height()) return -1;
  int64_t n = 0;
  for (int32_t y = 0; y < a.Height(); ++y)
    for (int32_t x = 0; x < a.Width(); ++x) n += a.GetPixel(x, y) != b.GetPixel(x, y);
  return n;
}

enum class TRecords { OneShift, OneAlpha, Mixed };

// Records of a frame as an effect of one's own might write them. OneShift: every record shows
// its cell moved by one shift, alphas 0, 255 and blends of several values mixed (Alpha's high
// byte set now and then: only the low byte counts). OneAlpha: no opaque record, blends of one
// alpha, shifts changing in runs and at random. Mixed: shifts in runs and every kind of alpha.
std::vector<TNyxFxSlideCell> RandomRecords(std::mt19937& rng, TRecords kind, int32_t pw, int32_t ph) {
  std::vector<TNyxFxSlideCell> cells(static_cast<size_t>(pw) * ph);
  const int32_t sx = static_cast<int32_t>(rng() % 7) - 3, sy = static_cast<int32_t>(rng() % 5) - 2;
  const uint16_t oneAlpha = static_cast<uint16_t>(1 + rng() % 254);
  const uint16_t alphas[3] = {static_cast<uint16_t>(1 + rng() % 254), static_cast<uint16_t>(1 + rng() % 254),
                              static_cast<uint16_t>(0x100 | (1 + rng() % 254))};
  int32_t dx = sx, dy = sy;
  for (int32_t j = 0; j < ph; ++j)
    for (int32_t i = 0; i < pw; ++i) {
      const uint32_t pick = rng() % 12;
      TNyxFxSlideCell& c = cells[static_cast<size_t>(j) * pw + i];
      if (kind != TRecords::OneShift && pick == 0) {
        dx = static_cast<int32_t>(rng() % 7) - 3;
        dy = static_cast<int32_t>(rng() % 5) - 2;
      }
      uint16_t alpha = 0;
      if (kind == TRecords::OneAlpha) {
        alpha = pick < 2 ? 0 : pick == 2 ? static_cast<uint16_t>(0x300 | oneAlpha) : oneAlpha;
      } else {
        alpha = pick < 2 ? 0 : pick < 6 ? (pick == 5 ? 0x1FF : 255) : alphas[pick % 3];
      }
      int32_t col = i + dx, row = j + dy;
      if (alpha == 0 && pick == 1) {
        // An empty record's source never counts.
        col = static_cast<int32_t>(rng() % 50) - 25;
        row = static_cast<int32_t>(rng() % 50) - 25;
      } else if (kind != TRecords::OneShift && pick == 11) {
        col = static_cast<int32_t>(rng() % (pw + 2)) - 1;
        row = static_cast<int32_t>(rng() % (ph + 2)) - 1;
      }
      c = {alpha, static_cast<int16_t>(col), static_cast<int16_t>(row)};
    }
  return cells;
}

TEST_F(SlideBlendRowsTest, BlendingFramesGiveTheColumnOrdersBytes) {
  std::mt19937 rng(2207);
  for (int round = 0; round < 480; ++round) {
    const TNyxFxRotation rot = static_cast<TNyxFxRotation>(round % 4);
    const TRecords kind = static_cast<TRecords>((round / 4) % 3);
    const bool oneImage = (round / 12) % 5 == 4;
    const int32_t S = 1 + static_cast<int32_t>((round / 60) % 3),
                  T = 1 + static_cast<int32_t>((round / 180) % 2);
    const bool large = round % 16 == 7;
    const int32_t w = 1 + static_cast<int32_t>(rng() % (large ? 300 : 48));
    const int32_t h = 1 + static_cast<int32_t>(rng() % (large ? 90 : 20));
    const int32_t C = w / S / T + 1, R = h / S / T + 1;
    const bool quarter = rot == krRotate90 || rot == krRotate270;
    const std::vector<TNyxFxSlideCell> cells = RandomRecords(rng, kind, quarter ? R : C, quarter ? C : R);
    // Dest now and then of another size than Work: clipped sources and rows below Dest.
    const int32_t dw = round % 3 == 0 ? std::max(1, w + static_cast<int32_t>(rng() % 9) - 4) : w;
    const int32_t dh = round % 3 == 0 ? std::max(1, h + static_cast<int32_t>(rng() % 5) - 2) : h;
    TNyxFxBitmap work1, work2, dest1, dest2, old;
    work1.SetSize(w, h);
    FillPixels(work1, rng);
    work2.Assign(&work1);
    dest1.SetSize(oneImage ? w : dw, oneImage ? h : dh);
    FillPixels(dest1, rng);
    dest2.Assign(&dest1);
    // The old image in the same pass for half the rounds: opaque and covering Work (the pass that
    // may start again), or blending, keyed or smaller.
    const bool withOld = (round / 2) % 2 == 1;
    const bool covering = round % 8 < 4;
    old.SetSize(
        covering ? w + static_cast<int32_t>(rng() % 3) : std::max(1, w - static_cast<int32_t>(rng() % 3)),
        covering ? h + static_cast<int32_t>(rng() % 2) : std::max(1, h - static_cast<int32_t>(rng() % 2)));
    FillPixels(old, rng);
    old.SetAlphaBlend(!covering && round % 3 == 1);
    old.SetTransparent(!covering && round % 3 == 2);
    const bool withTarget = round % 5 != 3;
    const int32_t tw = 1 + static_cast<int32_t>(rng() % (w + 10)),
                  th = 1 + static_cast<int32_t>(rng() % (h + 4));
    TNyxFxBitmap target1, target2;
    target1.SetSize(tw, th);
    FillPixels(target1, rng);
    target2.Assign(&target1);
    const int32_t ox = static_cast<int32_t>(rng() % (w + 10)) - 5,
                  oy = static_cast<int32_t>(rng() % (h + 4)) - 2;
    const TNyxFxFrameTarget target{target2.Bits(), tw, th, ox, oy};

    TNyxFxBitmap& d1 = oneImage ? work1 : dest1;
    TNyxFxBitmap& d2 = oneImage ? work2 : dest2;
    // Now and then the old image is Dest itself, drawn before Dest's alphas change.
    const bool oldIsDest = withOld && !oneImage && round % 7 == 3;
    const TNyxFxBitmap& oldImage = oldIsDest ? dest2 : old;
    if (withOld) (oldIsDest ? dest1 : old).Draw(work1, 0, 0);
    TNyxFxBitmap work3, dest3;  // the per-pixel reading, for the small frames
    const bool perPixel = !large && !oneImage;
    if (perPixel) {
      work3.Assign(&work1);
      dest3.Assign(&d1);
    }
    FxComposeSlideFrameInColumns(work1, d1, cells.data(), C, R, S, T, rot);
    if (withTarget) work1.Draw(target1, ox, oy);
    FxComposeSlideFrame(work2, d2, cells.data(), C, R, S, T, rot, withOld ? &oldImage : nullptr,
                        withTarget ? &target : nullptr);
    const std::string what =
        "round " + std::to_string(round) + ": " + std::to_string(w) + "x" + std::to_string(h) + " S" +
        std::to_string(S) + " T" + std::to_string(T) + " rotation " + std::to_string(static_cast<int>(rot)) +
        " records " + std::to_string(static_cast<int>(kind)) + (oneImage ? " one image" : "") +
        (withOld ? oldIsDest ? " with Dest as the old image" : " with the old image" : "");
    EXPECT_EQ(Differences(work1, work2), 0) << "work " << what;
    EXPECT_EQ(Differences(dest1, dest2), 0) << "dest " << what;
    EXPECT_EQ(Differences(target1, target2), 0) << "target " << what;
    if (perPixel) {
      ReferenceSlide(work3, dest3, cells.data(), C, R, S, T, rot);
      EXPECT_EQ(Differences(work3, work1), 0) << "per-pixel work " << what;
      EXPECT_EQ(Differences(dest3, d1), 0) << "per-pixel dest " << what;
    }
  }
}

}  // namespace
}  // namespace nyx
