// Easing curves of a transition: the time fraction of a frame mapped to the progress its effect
// shows. Linear, the default, leaves every frame exactly as it was without curves.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace nyx {

enum class TNyxFxEasingKind : uint8_t { ekLinear, ekEaseIn, ekEaseOut, ekEaseInOut, ekCubicBezier };
using enum TNyxFxEasingKind;

// A curve from (0, 0) to (1, 1). The cubic ones are t³, 1 − (1 − t)³ and their join at one half;
// ekCubicBezier has the control points (X1, Y1) and (X2, Y2), X1 and X2 within 0..1 so that the
// curve is a function of time. Y1 and Y2 may leave 0..1 (an overshoot); the progress shown is
// kept within 0..1.
struct TNyxFxEasing {
  TNyxFxEasingKind Kind = ekLinear;
  double X1 = 0, Y1 = 0, X2 = 1, Y2 = 1;

  bool IsLinear() const noexcept { return Kind == ekLinear; }
  bool operator==(const TNyxFxEasing&) const = default;
};

// The Bézier curve with both x clamped to 0..1; non-finite numbers give the linear curve.
TNyxFxEasing FxCubicBezier(double X1, double Y1, double X2, double Y2) noexcept;

// Progress 0..1 at time fraction T (clamped to 0..1).
double FxEase(const TNyxFxEasing& Easing, double T) noexcept;

// "linear", "ease-in", "ease-out", "ease-in-out" (any case), or four numbers "x1,y1,x2,y2" as in
// the web's cubic-bezier() (x1 and x2 clamped to 0..1, since beyond them the curve would run back
// in time); raises EConvertError naming the text and what is accepted otherwise.
TNyxFxEasing FxEasingFromText(std::string_view Text);
// The text FxEasingFromText reads back to the same curve (numbers in their shortest exact form).
std::string FxEasingToText(const TNyxFxEasing& Easing);

// The percent of a frame at ElapsedMs of a transition of Time ms: the linear percent when the
// curve is linear or the frame is the last (percent 100, at the same tick as ever); otherwise the
// eased progress in percent, rounded half to even, kept within 0..99 so that only the last frame
// shows 100.
uint8_t FxEasedPercent(const TNyxFxEasing& Easing, float ElapsedMs, int32_t Time) noexcept;

}  // namespace nyx
