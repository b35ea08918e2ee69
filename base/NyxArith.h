// The integer and rounding conventions every layer shares: the platform's multiply-divide,
// rounding halves to even, truncation and truncating division. Effects and scaling code must
// call these instead of open-coding them, so their results agree to the last cell.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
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

// The extended type of the formulas: x87 80-bit with a 64-bit mantissa on x86-64.
using Extended = long double;
inline constexpr bool kExtendedHas64BitMantissa = std::numeric_limits<Extended>::digits == 64;

// RoundHalfEven of an x87 extended value read from its bits (64-bit mantissa with its integer
// bit, 15-bit biased exponent, sign), for |x| < 2^62; false for larger, infinite or NaN values.
// floor and the conversion of an extended value each switch the x87 control word, which costs
// more than the effects' whole element loops.
inline bool RoundExtendedBits(Extended x, int64_t& result) noexcept {
  uint64_t mantissa = 0;
  uint16_t signExponent = 0;
  std::memcpy(&mantissa, &x, sizeof(mantissa));
  std::memcpy(&signExponent, reinterpret_cast<const unsigned char*>(&x) + sizeof(mantissa),
              sizeof(signExponent));
  const int32_t fractionBits = 16383 + 63 - (signExponent & 0x7FFF);
  if (fractionBits < 2) return false;
  uint64_t n = 0;
  if (mantissa != 0 && fractionBits <= 64) {  // more fraction bits: |x| < 1/2
    const uint64_t whole = fractionBits == 64 ? 0 : mantissa >> fractionBits;
    const uint64_t fraction = fractionBits == 64 ? mantissa : mantissa & ((uint64_t{1} << fractionBits) - 1);
    const uint64_t half = uint64_t{1} << (fractionBits - 1);
    n = whole + ((fraction > half || (fraction == half && (whole & 1) != 0)) ? 1 : 0);
  }
  const auto v = static_cast<int64_t>(n);
  result = (signExponent & 0x8000) != 0 ? -v : v;
  return true;
}

// Nearest integer, halves to the even neighbour, independent of the FPU rounding mode.
// x - floor(x) is exact in binary floating point, so the tie test is exact too.
template <typename F>
  requires std::is_floating_point_v<F>
inline int64_t RoundHalfEven(F x) noexcept {
  if constexpr (std::is_same_v<F, Extended> && kExtendedHas64BitMantissa && sizeof(Extended) >= 10) {
    int64_t bits = 0;
    if (RoundExtendedBits(x, bits)) return bits;
  }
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

}  // namespace nyx
