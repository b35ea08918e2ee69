// Golden comparison of captured images through the shared test support.
#include "tests/capture/CaptureGolden.h"

#include "tests/support/GoldenImage.h"

namespace nyx::test {

::testing::AssertionResult MatchesCaptureGolden(const uint32_t* bits, int32_t width, int32_t height,
                                                const std::string& goldenPath) {
  const BgraImage image = BgraImage::FromBuffer(bits, width, height, ptrdiff_t{width} * 4);
  return MatchesGolden(image, goldenPath, GoldenTolerance{0, 0, true});
}

}  // namespace nyx::test
