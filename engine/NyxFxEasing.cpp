// Easing curves: the cubic curves in closed form, the Bézier curve solved for its time
// parameter by bisection (x grows with the parameter when both x lie in 0..1), and the text form
// shared by form files and the command line.
#include "engine/NyxFxEasing.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>

#include "base/NyxArith.h"
#include "engine/NyxFxEffect.h"
#include "platform/ui/SysUtils.h"

namespace nyx {

namespace {

// One table serves both directions, reading names and writing them. ekCubicBezier has no row, so
// that kind is written as its four numbers.
struct TNamedEasing {
  const char* Name;
  TNyxFxEasingKind Kind;
};
constexpr std::array<TNamedEasing, 4> kNamedEasings{
    {{"linear", ekLinear}, {"ease-in", ekEaseIn}, {"ease-out", ekEaseOut}, {"ease-in-out", ekEaseInOut}}};

// One coordinate of the Bézier curve from 0 to 1 with inner control values a and b.
double BezierAt(double a, double b, double s) noexcept {
  const double r = 1 - s;
  return 3 * r * r * s * a + 3 * r * s * s * b + s * s * s;
}

// Finds the parameter whose x equals t, then returns the y there. Halving works only while x never
// falls as the parameter grows, which FxCubicBezier secures by clamping both x values to 0..1.
double BezierY(const TNyxFxEasing& e, double t) noexcept {
  double lo = 0, hi = 1;
  // 60 halvings take the parameter below 1e-18: far finer than a percent needs.
  for (int i = 0; i < 60; ++i) {
    const double mid = (lo + hi) / 2;
    (BezierAt(e.X1, e.X2, mid) < t ? lo : hi) = mid;
  }
  return BezierAt(e.Y1, e.Y2, (lo + hi) / 2);
}

bool SameIgnoringCase(std::string_view a, std::string_view b) noexcept {
  // Sizes are compared first because this form of std::equal reads as many characters of b as a
  // has. The casts keep negative char values out of tolower, where they are undefined.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

std::string_view Trimmed(std::string_view s) noexcept {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

[[noreturn]] void RefuseEasing(std::string_view text) {
  throw EConvertError("'" + std::string(text) +
                      "' is not an easing: use linear, ease-in, ease-out, ease-in-out or four numbers "
                      "x1,y1,x2,y2");
}

}  // namespace

TNyxFxEasing FxCubicBezier(double X1, double Y1, double X2, double Y2) noexcept {
  // One NaN or infinity drops all four values in favour of a default easing. Only x is clamped
  // below; y may lie outside 0..1.
  if (!std::isfinite(X1) || !std::isfinite(Y1) || !std::isfinite(X2) || !std::isfinite(Y2)) return {};
  return TNyxFxEasing{ekCubicBezier, std::clamp(X1, 0.0, 1.0), Y1, std::clamp(X2, 0.0, 1.0), Y2};
}

double FxEase(const TNyxFxEasing& Easing, double T) noexcept {
  // The ends are exact for every curve (the Bézier solution would only come close).
  if (std::isnan(T) || T <= 0) return 0;
  if (T >= 1) return 1;
  const double t = T;
  double y = t;
  switch (Easing.Kind) {
    case ekLinear:
      break;
    case ekEaseIn:
      y = t * t * t;
      break;
    case ekEaseOut:
      y = 1 - (1 - t) * (1 - t) * (1 - t);
      break;
    case ekEaseInOut:
      // The halves meet at 0.5 and mirror each other: t = 0.25 gives 0.0625, t = 0.75 gives
      // 0.9375.
      y = t < 0.5 ? 4 * t * t * t : 1 - 4 * (1 - t) * (1 - t) * (1 - t);
      break;
    case ekCubicBezier:
      y = BezierY(Easing, t);
      break;
  }
  // Control values of y outside 0..1 can carry a Bézier curve past its ends; the overshoot is cut
  // off here.
  return std::clamp(y, 0.0, 1.0);
}

TNyxFxEasing FxEasingFromText(std::string_view Text) {
  const std::string_view text = Trimmed(Text);
  for (const TNamedEasing& n : kNamedEasings)
    if (SameIgnoringCase(text, n.Name)) return TNyxFxEasing{n.Kind};
  std::array<double, 4> v{};
  std::string_view rest = text;
  for (size_t i = 0; i < v.size(); ++i) {
    const size_t comma = rest.find(',');
    // A comma must follow each of the first three numbers and none the fourth, so "0,0,1" fails at
    // the third and "0,0,1,1,1" at the fourth.
    if ((comma == std::string_view::npos) != (i + 1 == v.size())) RefuseEasing(Text);
    const std::string_view number = Trimmed(rest.substr(0, comma));
    const char* end = number.data() + number.size();
    const auto [ptr, ec] = std::from_chars(number.data(), end, v[i]);
    // The whole piece must be consumed, which refuses "0.5x"; from_chars also accepts "inf" and
    // "nan", hence the finite test.
    if (number.empty() || ec != std::errc() || ptr != end || !std::isfinite(v[i])) RefuseEasing(Text);
    if (comma != std::string_view::npos) rest.remove_prefix(comma + 1);
  }
  return FxCubicBezier(v[0], v[1], v[2], v[3]);
}

std::string FxEasingToText(const TNyxFxEasing& Easing) {
  if (Easing.Kind != ekCubicBezier) {
    for (const TNamedEasing& n : kNamedEasings)
      if (n.Kind == Easing.Kind) return n.Name;
  }
  std::string text;
  for (double v : {Easing.X1, Easing.Y1, Easing.X2, Easing.Y2}) {
    char buffer[32];
    // Without a format or precision, to_chars writes the shortest text that from_chars reads back
    // as the same double.
    const auto [ptr, ec] = std::to_chars(buffer, buffer + sizeof buffer, v);
    if (!text.empty()) text += ',';
    text.append(buffer, ec == std::errc() ? ptr : buffer);
  }
  return text;
}

uint8_t FxEasedPercent(const TNyxFxEasing& Easing, float ElapsedMs, int32_t Time) noexcept {
  const uint8_t linear = FxSlotPercent(ElapsedMs, Time);
  if (Easing.IsLinear() || linear >= 100) return linear;
  // A Time of zero or less counts as 1 ms, so the division stays defined.
  const double t = static_cast<double>(ElapsedMs) / static_cast<double>(std::max(Time, 1));
  const int64_t percent = RoundHalfEven(FxEase(Easing, t) * 100.0);
  // Eased values stop at 99, leaving 100 to the linear percent: ease-out at t = 0.9 gives 0.999,
  // which rounds to 100 and is returned as 99.
  return static_cast<uint8_t>(std::clamp<int64_t>(percent, 0, 99));
}

}  // namespace nyx
