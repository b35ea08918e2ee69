// Golden-picture checks for tests: compare a drawn picture with a PNG kept under tests/golden/,
// within a per-channel tolerance and a count of pixels allowed to differ (antialiased text).
// On a mismatch the picture and a diff are written to <build>/golden-output/; UPDATE_GOLDEN=1
// rewrites the golden file instead.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "tests/support/PngFile.h"

namespace nyx {

struct GoldenTolerance {
  int32_t Channel = 0;             // largest accepted difference of one channel
  int64_t MaxDifferingPixels = 0;  // pixels beyond Channel that are still accepted
  bool IgnoreAlpha = false;        // compare blue, green, red only (files are written opaque)
};

struct ImageComparison {
  bool SameSize = false;
  int64_t DifferingPixels = 0;  // pixels with a channel beyond the tolerance
  int32_t LargestDifference = 0;
  BgraImage Diff;  // differing pixels red over a faded copy of the expected picture
};

ImageComparison CompareImages(const BgraImage& actual, const BgraImage& expected,
                              const GoldenTolerance& tolerance);

// `goldenPath` is relative to the source tree ("tests/golden/gdi/sheet.png") or absolute.
::testing::AssertionResult MatchesGolden(const BgraImage& actual, const std::string& goldenPath,
                                         const GoldenTolerance& tolerance = {});

// Where the .actual.png / .diff.png of a golden file go.
std::string GoldenOutputPath(const std::string& goldenPath, const std::string& suffix);

}  // namespace nyx
