// The golden comparison: counts pixels outside the tolerance, writes what was drawn and a diff
// next to the build on failure, and rewrites the golden file when UPDATE_GOLDEN=1 asks for it.
#include "tests/support/GoldenImage.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <sstream>

namespace nyx {

namespace {

// Joins a relative path to NYX_SOURCE_DIR, so a golden is found whatever folder the test program
// is started from. An absolute path passes through unchanged.
std::string ResolveGolden(const std::string& goldenPath) {
  if (std::filesystem::path(goldenPath).is_absolute()) return goldenPath;
  return std::string(NYX_SOURCE_DIR) + "/" + goldenPath;
}

// Compares with exactly "1", so an empty value or "true" leaves the comparison on. The environment
// is read at each call, which lets a test switch updating on and off while it runs.
bool UpdateRequested() {
  const char* value = std::getenv("UPDATE_GOLDEN");
  return value && std::string(value) == "1";
}

}  // namespace

ImageComparison CompareImages(const BgraImage& actual, const BgraImage& expected,
                              const GoldenTolerance& tolerance) {
  ImageComparison result;
  result.SameSize = actual.Width == expected.Width && actual.Height == expected.Height;
  // The early return leaves Diff empty and both counters at zero, so a caller must look at
  // SameSize before trusting DifferingPixels.
  if (!result.SameSize) return result;
  result.Diff = BgraImage(expected.Width, expected.Height);
  const int channels = tolerance.IgnoreAlpha ? 3 : 4;
  for (int32_t y = 0; y < expected.Height; ++y) {
    const uint8_t* a = actual.Row(y);
    const uint8_t* e = expected.Row(y);
    uint8_t* d = result.Diff.Row(y);
    for (int32_t x = 0; x < expected.Width; ++x, a += 4, e += 4, d += 4) {
      int32_t largest = 0;
      // The pixel is judged by its worst channel. The subtraction is done in 32-bit signed values,
      // so 10 against 250 gives 240 instead of wrapping round to 16.
      for (int c = 0; c < channels; ++c) largest = std::max(largest, std::abs(int32_t{a[c]} - int32_t{e[c]}));
      // Recorded before the tolerance is applied, so it also reports differences that were
      // accepted.
      result.LargestDifference = std::max(result.LargestDifference, largest);
      if (largest > tolerance.Channel) {
        ++result.DifferingPixels;
        d[0] = 0, d[1] = 0, d[2] = 255;
      } else {
        // A faint grey copy of the expected picture, so the red marks can be placed.
        const uint8_t grey = static_cast<uint8_t>(192 + (e[0] + e[1] + e[2]) / 12);
        // The bytes sum to at most 765, so the grey runs from 192 for black to 192 + 63 = 255 for
        // white and cannot overflow the byte.
        d[0] = d[1] = d[2] = grey;
      }
      d[3] = 255;
    }
  }
  return result;
}

// "tests/golden/gdi/sheet.png" with ".diff.png" becomes gdi/sheet.diff.png below the output
// folder. The marker is searched for anywhere in the text, so an absolute path into the golden
// folder keeps its subfolders too, while a path without it is reduced to its file name.
std::string GoldenOutputPath(const std::string& goldenPath, const std::string& suffix) {
  std::filesystem::path relative(goldenPath);
  std::string text = relative.lexically_normal().generic_string();
  // Keep the folders below tests/golden/ so two goldens of the same name do not collide.
  const std::string marker = "tests/golden/";
  if (const size_t at = text.find(marker); at != std::string::npos)
    text = text.substr(at + marker.size());
  else
    text = relative.filename().generic_string();
  std::filesystem::path stem(text);
  stem.replace_extension();
  return std::string(NYX_GOLDEN_OUTPUT_DIR) + "/" + stem.generic_string() + suffix;
}

::testing::AssertionResult MatchesGolden(const BgraImage& actualIn, const std::string& goldenPath,
                                         const GoldenTolerance& tolerance) {
  // Works on a copy because SetOpaque changes the pixels and the caller's picture must stay as
  // drawn.
  BgraImage actual = actualIn;
  if (tolerance.IgnoreAlpha) actual.SetOpaque();
  const std::string golden = ResolveGolden(goldenPath);
  std::string error;
  // Returns before anything is compared, so an update passes with whatever was drawn as long as
  // the file can be written.
  if (UpdateRequested()) {
    if (!SavePng(golden, actual, error))
      return ::testing::AssertionFailure() << "cannot update golden: " << error;
    return ::testing::AssertionSuccess() << "golden rewritten: " << golden;
  }

  const std::string actualPath = GoldenOutputPath(goldenPath, ".actual.png");
  BgraImage expected;
  if (!LoadPng(golden, expected, error)) {
    std::string saveError;
    SavePng(actualPath, actual, saveError);
    return ::testing::AssertionFailure() << "cannot read golden picture (" << error << "); drawn picture in "
                                         << actualPath << "; run with UPDATE_GOLDEN=1 to create it";
  }
  ImageComparison comparison = CompareImages(actual, expected, tolerance);
  // Both tests are needed: with unequal sizes DifferingPixels is still 0 and would pass alone.
  if (comparison.SameSize && comparison.DifferingPixels <= tolerance.MaxDifferingPixels)
    return ::testing::AssertionSuccess();

  std::ostringstream message;
  std::string saveError;
  SavePng(actualPath, actual, saveError);
  if (!comparison.SameSize) {
    message << "size " << actual.Width << "x" << actual.Height << " differs from golden " << expected.Width
            << "x" << expected.Height;
  } else {
    const std::string diffPath = GoldenOutputPath(goldenPath, ".diff.png");
    SavePng(diffPath, comparison.Diff, saveError);
    message << comparison.DifferingPixels << " pixels differ by more than " << tolerance.Channel
            << " (largest " << comparison.LargestDifference << ", " << tolerance.MaxDifferingPixels
            << " allowed); diff in " << diffPath;
  }
  message << "; drawn picture in " << actualPath << " (golden " << golden << ")";
  // A successful save does not touch saveError, so a failure of the first save is still reported
  // here when the second one works.
  if (!saveError.empty()) message << "; " << saveError;
  return ::testing::AssertionFailure() << message.str();
}

}  // namespace nyx
