// The golden comparison for the control tests: the controls' pictures against
// tests/golden/controls through the test support's comparison.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "tests/support/GoldenImage.h"

namespace nyx::test {

::testing::AssertionResult MatchesControlsGolden(const std::vector<uint8_t>& bgra, int32_t width,
                                                 int32_t height, const std::string& goldenPath) {
  BgraImage image(width, height);
  std::memcpy(image.Pixels.data(), bgra.data(), std::min(bgra.size(), image.Pixels.size()));
  image.SetOpaque();
  // Antialiased text may differ by a few levels between font builds.
  return MatchesGolden(image, goldenPath, {24, 400, true});
}

}  // namespace nyx::test
