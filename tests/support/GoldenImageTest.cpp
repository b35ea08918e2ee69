// Tests of the picture helpers: PNG round trips, corrupt files, the tolerance rules and the
// files a failed golden comparison leaves behind.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "tests/support/GoldenImage.h"

namespace nyx {
namespace {

// The process id keeps test programs running at the same time out of each other's files. Within
// one process the tests must pick different names.
std::string TempPath(const std::string& name) {
  return (std::filesystem::temp_directory_path() / ("nyx-support-" + std::to_string(::getpid()) + "-" + name))
      .string();
}

// Red grows with x and green with y while blue and alpha are fixed, so swapped axes or channels
// show up. Pixel (3, 2) is 0xFF3C3C40. Red fits its byte up to x = 12 and green up to y = 8, so
// larger pictures would spill into the neighbouring channel.
BgraImage Gradient(int32_t w, int32_t h) {
  BgraImage image(w, h);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) image.SetAt(x, y, 0xFF000000u | (x * 20u << 16) | (y * 30u << 8) | 0x40u);
  return image;
}

TEST(PngFile, RoundTripKeepsEveryChannel) {
  BgraImage image = Gradient(7, 5);
  image.SetAt(3, 2, 0x80123456u);  // a translucent pixel survives as stored
  const std::string path = TempPath("roundtrip.png");
  std::string error;
  ASSERT_TRUE(SavePng(path, image, error)) << error;
  BgraImage loaded;
  ASSERT_TRUE(LoadPng(path, loaded, error)) << error;
  EXPECT_EQ(loaded.Width, 7);
  EXPECT_EQ(loaded.Height, 5);
  EXPECT_EQ(loaded.Pixels, image.Pixels);
  std::filesystem::remove(path);
}

TEST(PngFile, CorruptAndMissingFilesAreRefusedAndLeaveTheTargetAlone) {
  const std::string path = TempPath("corrupt.png");
  {
    // The inner block closes the stream, so the bytes are on disk before LoadPng opens the file.
    std::ofstream file(path, std::ios::binary);
    // The text begins with the genuine PNG signature, so the refusal has to come from what follows
    // it.
    file << "\x89PNG\r\n\x1a\n this is not a png";
  }
  BgraImage target = Gradient(2, 2);
  const BgraImage before = target;
  std::string error;
  EXPECT_FALSE(LoadPng(path, target, error));
  EXPECT_FALSE(error.empty());
  EXPECT_FALSE(LoadPng(TempPath("missing.png"), target, error));
  EXPECT_EQ(target.Pixels, before.Pixels);
  std::filesystem::remove(path);
}

TEST(PngFile, OversizedPicturesAreRefusedBeforeAllocating) {
  // 65536 x 32768 pixels of 4 bytes are 8 GiB, eight times the cap.
  EXPECT_THROW(BgraImage(1 << 16, 1 << 15), std::length_error);
  EXPECT_THROW(BgraImage(-1, 4), std::length_error);
  std::string error;
  EXPECT_FALSE(SavePng(TempPath("empty.png"), BgraImage(), error));
}

TEST(CompareImages, ToleranceTable) {
  struct Case {
    int32_t delta;
    bool alphaOnly;
    GoldenTolerance tolerance;
    int64_t differing;
  };
  // Each row lowers one channel of two pixels by delta, so the expected count is 0 or 2. A delta
  // of 3 under tolerance 3 passes and 4 does not; the last two rows change only alpha, first
  // counted and then ignored.
  const Case cases[] = {
      {0, false, {0, 0, false}, 0}, {1, false, {0, 0, false}, 2}, {3, false, {3, 0, false}, 0},
      {4, false, {3, 0, false}, 2}, {9, true, {0, 0, false}, 2},  {9, true, {0, 0, true}, 0},
  };
  for (const Case& c : cases) {
    const BgraImage expected = Gradient(4, 4);
    BgraImage actual = expected;
    for (int32_t x : {1, 2}) {
      // Row 3 has green 90 and alpha 255, so subtracting at most 9 never wraps.
      uint8_t* p = actual.Row(3) + x * 4;
      p[c.alphaOnly ? 3 : 1] = static_cast<uint8_t>(p[c.alphaOnly ? 3 : 1] - c.delta);
    }
    const ImageComparison result = CompareImages(actual, expected, c.tolerance);
    EXPECT_TRUE(result.SameSize);
    EXPECT_EQ(result.DifferingPixels, c.differing) << "delta " << c.delta;
  }
  EXPECT_FALSE(CompareImages(Gradient(4, 3), Gradient(4, 4), {}).SameSize);
}

TEST(MatchesGolden, MismatchWritesActualAndDiffAndUpdateRewrites) {
  // An absolute path outside the golden folder: it is used as it stands, and the output files take
  // only its file name.
  const std::string golden = TempPath("golden.png");
  const BgraImage expected = Gradient(6, 6);
  std::string error;
  ASSERT_TRUE(SavePng(golden, expected, error)) << error;
  EXPECT_TRUE(MatchesGolden(expected, golden));

  BgraImage changed = expected;
  changed.SetAt(0, 0, 0xFFFFFFFFu);
  changed.SetAt(5, 5, 0xFFFFFFFFu);
  const std::string actualPath = GoldenOutputPath(golden, ".actual.png");
  const std::string diffPath = GoldenOutputPath(golden, ".diff.png");
  // Removed first, so that the files loaded below must come from this run.
  std::filesystem::remove(actualPath);
  std::filesystem::remove(diffPath);
  // Two pixels were changed, so one allowed pixel fails and two allowed pass.
  EXPECT_FALSE(MatchesGolden(changed, golden, {0, 1, false}));
  EXPECT_TRUE(MatchesGolden(changed, golden, {0, 2, false}));
  EXPECT_FALSE(MatchesGolden(changed, golden));
  BgraImage diff;
  ASSERT_TRUE(LoadPng(diffPath, diff, error)) << error;
  // The diff marks a pixel with blue 0, green 0, red 255 and alpha 255, which At reads as
  // 0xFFFF0000. The unchanged pixel (2, 2) is grey instead.
  EXPECT_EQ(diff.At(0, 0), 0xFFFF0000u);
  EXPECT_EQ(diff.At(5, 5), 0xFFFF0000u);
  EXPECT_NE(diff.At(2, 2), 0xFFFF0000u);
  BgraImage actual;
  ASSERT_TRUE(LoadPng(actualPath, actual, error)) << error;
  EXPECT_EQ(actual.Pixels, changed.Pixels);

  ::setenv("UPDATE_GOLDEN", "1", 1);
  EXPECT_TRUE(MatchesGolden(changed, golden));
  ::unsetenv("UPDATE_GOLDEN");
  // With updating off again and no tolerance, this passes only if the call before really replaced
  // the golden file.
  EXPECT_TRUE(MatchesGolden(changed, golden));
  EXPECT_FALSE(MatchesGolden(changed, TempPath("no-such-golden.png")));
  std::filesystem::remove(golden);
}

}  // namespace
}  // namespace nyx
