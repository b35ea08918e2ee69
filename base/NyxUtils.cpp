// Rectangle centring.
#include "base/NyxUtils.h"

#include "base/NyxArith.h"

namespace nyx {

namespace {

TRect MovedTo(const TRect& R, int32_t left, int32_t top) noexcept {
  return TRect{left, top, left + RectWidth(R), top + RectHeight(R)};
}

}  // namespace

TRect CenterRect(TRect& R, const TRect& Bounds) noexcept {
  R = MovedTo(R, Bounds.Left + Div(RectWidth(Bounds) - RectWidth(R), 2),
              Bounds.Top + Div(RectHeight(Bounds) - RectHeight(R), 2));
  return R;
}

TRect CenterRectVert(TRect& R, const TRect& Bounds) noexcept {
  R = MovedTo(R, Bounds.Left, Bounds.Top + Div(RectHeight(Bounds) - RectHeight(R), 2));
  return R;
}

}  // namespace nyx
