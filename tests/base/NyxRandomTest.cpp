// The process-wide generator: its sequence is part of the effects' output, so it is pinned here.
#include "base/NyxRandom.h"

#include <gtest/gtest.h>

namespace nyx {
namespace {

TEST(NyxRandom, GeneratorSequenceFromSeed100) {
  FxRandSeed(100);
  const uint32_t expected[] = {13, 99, 1, 23, 14, 37, 62, 20};
  for (uint32_t e : expected) EXPECT_EQ(FxRandNext(100), e);
}

TEST(NyxRandom, GeneratorStateIsSharedAndReseedable) {
  FxRandSeed(5);
  const uint32_t first = FxRandNext(1000);
  FxRandSeed(5);
  EXPECT_EQ(FxRandNext(1000), first);
  EXPECT_EQ(FxRandState(), 5u * 134775813u + 1u);
  EXPECT_EQ(FxRandNext(1), 0u);
}

}  // namespace
}  // namespace nyx
