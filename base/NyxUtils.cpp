// Rectangle centring.
#include "base/NyxUtils.h"

#include "base/NyxArith.h"

namespace nyx {

namespace {

// The rectangle arithmetic is 32-bit and wraps around; it is done in 64 bits and narrowed so
// that extreme rectangles wrap instead of overflowing.
int32_t Wrap(int64_t v) noexcept {
  return static_cast<int32_t>(v);
}

TRect MovedTo(const TRect& R, int64_t left, int64_t top) noexcept {
  return TRect{Wrap(left), Wrap(top), Wrap(left + RectWidth(R)), Wrap(top + RectHeight(R))};
}

}  // namespace

TRect CenterRect(TRect& R, const TRect& Bounds) noexcept {
  R = MovedTo(R, int64_t{Bounds.Left} + Div(int64_t{RectWidth(Bounds)} - RectWidth(R), int64_t{2}),
              int64_t{Bounds.Top} + Div(int64_t{RectHeight(Bounds)} - RectHeight(R), int64_t{2}));
  return R;
}

TRect CenterRectVert(TRect& R, const TRect& Bounds) noexcept {
  R = MovedTo(R, Bounds.Left,
              int64_t{Bounds.Top} + Div(int64_t{RectHeight(Bounds)} - RectHeight(R), int64_t{2}));
  return R;
}

}  // namespace nyx
