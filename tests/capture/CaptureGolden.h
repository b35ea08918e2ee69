// Golden comparison of captured images, kept apart from the platform headers: the test-support
// picture header and the platform's codec header both name an image size cap.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace nyx::test {

// Compares a top-down 32-bit picture (blue, green, red; alpha ignored) exactly with a golden PNG.
::testing::AssertionResult MatchesCaptureGolden(const uint32_t* bits, int32_t width, int32_t height,
                                                const std::string& goldenPath);

}  // namespace nyx::test
