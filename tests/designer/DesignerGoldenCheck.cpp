// The golden comparison of the designer's picture against tests/golden/designer through the
// test support's comparison.
#include <gtest/gtest.h>

#include "tests/support/GoldenImage.h"

namespace nyx::test {

::testing::AssertionResult MatchesDesignerGolden(const uint32_t* bgra, int32_t width, int32_t height,
                                                 const std::string& goldenPath) {
  BgraImage image = BgraImage::FromBuffer(bgra, width, height, static_cast<ptrdiff_t>(width) * 4);
  image.SetOpaque();
  // Antialiased text may differ by a few levels between font builds.
  return MatchesGolden(image, goldenPath, {24, 400, true});
}

}  // namespace nyx::test
