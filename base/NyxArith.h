// The integer and rounding conventions every layer shares: the platform's multiply-divide,
// rounding halves to even, truncation and truncating division. Effects and scaling code must
// call these instead of open-coding them, so their results agree to the last cell.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>
#include <type_traits>

namespace nyx {

// a * b / c with a 64-bit intermediate, rounded to the nearest integer with halves away from
// zero. Like the platform call it answers -1 when c is 0 or the result does not fit 32 bits.
constexpr int32_t MulDiv(int32_t a, int32_t b, int32_t c) noexcept {
  if (c == 0) return -1;
  const int64_t product = static_cast<int64_t>(a) * b;
  int64_t quotient = product / c;
  const int64_t remainder = product % c;
  const int64_t absRem = remainder < 0 ? -remainder : remainder;
  const int64_t absDiv = c < 0 ? -static_cast<int64_t>(c) : c;
  if (2 * absRem >= absDiv) quotient += ((product < 0) != (c < 0)) ? -1 : 1;
  if (quotient > std::numeric_limits<int32_t>::max() || quotient < std::numeric_limits<int32_t>::min())
    return -1;
  return static_cast<int32_t>(quotient);
}

// Nearest integer, halves to the even neighbour, independent of the FPU rounding mode.
// x - floor(x) is exact in binary floating point, so the tie test is exact too.
template <typename F>
  requires std::is_floating_point_v<F>
inline int64_t RoundHalfEven(F x) noexcept {
  const F lower = std::floor(x);
  const F fraction = x - lower;
  int64_t result = static_cast<int64_t>(lower);
  if (fraction > F(0.5)) {
    ++result;
  } else if (fraction == F(0.5)) {
    if (result % 2 != 0) ++result;
  }
  return result;
}

// The integer part, toward zero.
template <typename F>
  requires std::is_floating_point_v<F>
inline int64_t Trunc(F x) noexcept {
  return static_cast<int64_t>(x);
}

// Integer division truncating toward zero (-7 div 4 = -1), named so that code transcribed from
// formulas with "div" reads the same. C++'s operator/ already truncates; this documents intent.
template <typename I>
  requires std::is_integral_v<I>
constexpr I Div(I a, I b) noexcept {
  return a / b;
}

// The extended type of the formulas: x87 80-bit with a 64-bit mantissa on x86-64.
using Extended = long double;
inline constexpr bool kExtendedHas64BitMantissa = std::numeric_limits<Extended>::digits == 64;

}  // namespace nyx
