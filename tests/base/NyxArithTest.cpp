// The shared arithmetic conventions, checked on the halves and the signs where they differ from
// C++'s own operators.
#include "base/NyxArith.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

namespace nyx {
namespace {

struct MulDivCase {
  int32_t a, b, c, expected;
};

TEST(Arith, MulDivRoundsHalvesAwayFromZero) {
  const MulDivCase cases[] = {
      {50, 9, 100, 5},       // 4.5 -> 5
      {-7, 1, 2, -4},        // -3.5 -> -4
      {7, 1, 2, 4},          // 3.5 -> 4
      {7, -1, 2, -4},        // negative multiplier
      {-7, -1, 2, 4},        // both negative
      {7, 1, -2, -4},        // negative divisor
      {5, 1, 3, 2},          // 1.67 -> 2
      {4, 1, 3, 1},          // 1.33 -> 1
      {-4, 1, 3, -1},        // -1.33 -> -1
      {-5, 1, 3, -2},        // -1.67 -> -2
      {30, 255, 100, 77},    // 76.5 -> 77
      {70, 255, 100, 179},   // 178.5 -> 179
      {100, 255, 100, 255},
      {0, 255, 100, 0},
      {2000000000, 2000000000, 2000000000, 2000000000},  // 64-bit intermediate
      {1, 1, 0, -1},                                     // division by zero
      {2000000000, 2, 1, -1},                            // result does not fit 32 bits
  };
  for (const auto& k : cases) {
    EXPECT_EQ(MulDiv(k.a, k.b, k.c), k.expected) << k.a << " * " << k.b << " / " << k.c;
  }
}

TEST(Arith, RoundHalvesToEvenInEveryPrecision) {
  struct Case {
    long double x;
    int64_t expected;
  };
  const Case cases[] = {{2.5L, 2},  {3.5L, 4},   {-2.5L, -2}, {-3.5L, -4}, {0.5L, 0},
                        {-0.5L, 0}, {1.5L, 2},   {2.4L, 2},   {2.6L, 3},   {-2.6L, -3},
                        {0.0L, 0},  {-0.0L, 0},  {7.0L, 7},   {-1e-9L, 0}, {4194304.5L, 4194304}, {4194305.5L, 4194306}};
  for (const auto& k : cases) {
    EXPECT_EQ(RoundHalfEven(static_cast<float>(k.x)), k.expected) << "float " << static_cast<double>(k.x);
    EXPECT_EQ(RoundHalfEven(static_cast<double>(k.x)), k.expected) << "double " << static_cast<double>(k.x);
    EXPECT_EQ(RoundHalfEven(k.x), k.expected) << "extended " << static_cast<double>(k.x);
  }
  // Just below a half must round down, even where the value sits next to the tie.
  EXPECT_EQ(RoundHalfEven(std::nextafter(2.5, 0.0)), 2);
  EXPECT_EQ(RoundHalfEven(std::nextafter(3.5, 0.0)), 3);
  EXPECT_EQ(RoundHalfEven(std::nextafter(3.5L, 0.0L)), 3);
}

// The extended rounding reads the value's bits; it must agree with the floor-based rule on
// ties, their neighbours, both signs, tiny values and the largest values it accepts, and leave
// the rest (2^62 and beyond, infinities, NaN) to that rule.
TEST(Arith, ExtendedRoundingFromTheBitsAgreesWithFloor) {
  auto byFloor = [](long double x) {
    const long double lower = std::floor(x);
    const long double fraction = x - lower;
    auto r = static_cast<int64_t>(lower);
    if (fraction > 0.5L || (fraction == 0.5L && r % 2 != 0)) ++r;
    return r;
  };
  std::vector<long double> values = {0.0L, -0.0L, 0.5L, 0.25L, 0.75L, 1.0L, 1.5L, 2.5L,
                                     std::ldexp(1.0L, -70), std::numeric_limits<long double>::denorm_min(),
                                     std::ldexp(1.0L, 62) - 0.5L, std::ldexp(1.0L, 61) + 0.5L};
  std::mt19937_64 rng(62);
  for (int k = 0; k < 20000; ++k) {
    const int64_t whole = static_cast<int64_t>(rng() >> (2 + rng() % 62));
    values.push_back(static_cast<long double>(whole) + 0.5L);
    values.push_back(std::ldexp(static_cast<long double>(rng()), -static_cast<int>(rng() % 80)));
  }
  for (const long double base : std::vector<long double>(values)) {
    values.push_back(std::nextafter(base, 0.0L));
    values.push_back(std::nextafter(base, 1e30L));
  }
  for (const long double v : values) {
    for (const long double x : {v, -v}) {
      if (std::fabs(x) >= std::ldexp(1.0L, 62)) continue;
      int64_t bits = 0;
      ASSERT_TRUE(RoundExtendedBits(x, bits)) << static_cast<double>(x);
      ASSERT_EQ(bits, byFloor(x)) << std::hexfloat << x;
      ASSERT_EQ(RoundHalfEven(x), byFloor(x)) << std::hexfloat << x;
    }
  }
  int64_t unused = 0;
  EXPECT_FALSE(RoundExtendedBits(std::ldexp(1.0L, 62), unused));
  EXPECT_FALSE(RoundExtendedBits(std::numeric_limits<long double>::infinity(), unused));
  EXPECT_FALSE(RoundExtendedBits(std::numeric_limits<long double>::quiet_NaN(), unused));
  EXPECT_EQ(RoundHalfEven(std::ldexp(1.0L, 62) + 1), (int64_t{1} << 62) + 1);
}

TEST(Arith, TruncAndDivGoTowardZero) {
  EXPECT_EQ(Trunc(2.9), 2);
  EXPECT_EQ(Trunc(-2.9), -2);
  EXPECT_EQ(Trunc(-0.5f), 0);
  EXPECT_EQ(Trunc(1e10L), 10000000000);
  EXPECT_EQ(Div(-7, 4), -1);
  EXPECT_EQ(Div(7, -4), -1);
  EXPECT_EQ(Div(-8, 4), -2);
}

TEST(Arith, ExtendedHasA64BitMantissa) {
  EXPECT_TRUE(kExtendedHas64BitMantissa);
  EXPECT_EQ(std::numeric_limits<long double>::digits, 64);
  // 1 + 2^-63 is representable only with a 64-bit mantissa.
  const long double tiny = std::ldexp(1.0L, -63);
  EXPECT_NE(1.0L + tiny, 1.0L);
}

}  // namespace
}  // namespace nyx
