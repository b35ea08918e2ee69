// The circle routine and the geometric effects built on circles and lines: centred and corner
// circles, diamonds with the grid's proportions, and the hand rotating about the bottom-left cell.
#include <algorithm>
#include <cstdint>

#include "base/NyxArith.h"
#include "effects/NyxFxEffectKit.h"
#include "effects/NyxFxEffectRound.h"

namespace nyx {

namespace {

// Eight symmetric points of the midpoint walk, each written twice: at column offset k and at
// k + 1, so rings of consecutive radii interlock without gaps.
inline void PlotCirclePair(uint8_t* Map, int32_t W, int32_t H, int64_t CX, int64_t CY, int64_t a, int64_t b,
                           uint8_t Value) noexcept {
  auto put = [&](int64_t x, int64_t y) {
    if (x >= 0 && x < W && y >= 0 && y < H) Map[y * W + x] = Value;
  };
  for (int64_t k = a; k <= a + 1; ++k) {
    put(CX + k, CY + b);
    put(CX + k, CY - b);
    put(CX - k, CY - b);
    put(CX - k, CY + b);
  }
  for (int64_t k = b; k <= b + 1; ++k) {
    put(CX + k, CY + a);
    put(CX + k, CY - a);
    put(CX - k, CY - a);
    put(CX - k, CY + a);
  }
}

// Effects that run their normal steps at p = 0 still ignore an empty grid and read a percent
// above 100 as 100, like every other mask effect.
template <void (*Body)(uint8_t*, int32_t, int32_t, uint8_t)>
void FxEffectAtZeroToo(uint8_t* Map, int32_t W, int32_t H, uint8_t Percent) noexcept {
  if (Map == nullptr || W < 1 || H < 1) return;
  Body(Map, W, H, Percent > 100 ? uint8_t{100} : Percent);
}

int32_t RoundExt(Extended x) noexcept {
  return static_cast<int32_t>(RoundHalfEven(x));
}

// Aspect-scaled extents: the step is a stored double, the product is formed in extended.
int32_t ScaledStep(int32_t d, double step) noexcept {
  return RoundExt(static_cast<Extended>(d) * static_cast<Extended>(step));
}

// ---- Circles --------------------------------------------------------------------------------

template <TNyxFxProfile Profile>
void CircleOutBody(uint8_t* Map, int32_t W, int32_t H, uint8_t p) noexcept {
  const TNyxFxQuantities q = FxQuantities(W, H, p);
  const int32_t n = MulDiv(q.D, p, 100) / 2;
  const uint8_t v = FxFlatValue(Profile, p);
  for (int32_t r = 0; r <= n; ++r) DrawMapCircle(Map, W, H, q.cx, q.cy, r, v);
}

void CircleSmoothOutBody(uint8_t* Map, int32_t W, int32_t H, uint8_t p) noexcept {
  const TNyxFxQuantities q = FxQuantities(W, H, p);
  const int32_t n = MulDiv(RoundExt(0.9L * q.R), p, 100);
  const TNyxFxSmoothRamp ramp(n, p);
  for (int32_t r = 0; r <= n; ++r) DrawMapCircle(Map, W, H, q.cx, q.cy, r, ramp.Element(r));
}

// A ring closing in: radii from e - n up to e, the outermost (the corners) first in time.
template <TNyxFxProfile Profile>
void CircleInBody(uint8_t* Map, int32_t W, int32_t H, uint8_t p) noexcept {
  const TNyxFxQuantities q = FxQuantities(W, H, p);
  const int32_t n = MulDiv(q.D, p, 100) / 2;
  const int32_t e = q.D / 2;
  const uint8_t v = FxFlatValue(Profile, p);
  for (int32_t k = n; k >= 0; --k) DrawMapCircle(Map, W, H, q.cx, q.cy, e - k, v);
}

template <TNyxFxProfile Profile>
void CircleCornerBody(uint8_t* Map, int32_t W, int32_t H, uint8_t p) noexcept {
  const TNyxFxQuantities q = FxQuantities(W, H, p);
  const int32_t n = MulDiv(q.D, p, 100);
  const uint8_t v = FxFlatValue(Profile, p);
  for (int32_t r = 0; r <= n; ++r) DrawMapCircle(Map, W, H, 0, H - 1, r, v);
}

void CircleSmoothCornerBody(uint8_t* Map, int32_t W, int32_t H, uint8_t p) noexcept {
  const TNyxFxQuantities q = FxQuantities(W, H, p);
  const int32_t n = MulDiv(RoundExt(1.5L * q.R), p, 100);
  const TNyxFxSmoothRamp ramp(n, p);
  for (int32_t r = 0; r <= n; ++r) DrawMapCircle(Map, W, H, 0, H - 1, r, ramp.Element(r));
}

// ---- Diamonds -------------------------------------------------------------------------------

void DrawDiamond(uint8_t* Map, int32_t W, int32_t H, const TNyxFxQuantities& q, int32_t d,
                 uint8_t v) noexcept {
  const int32_t e = ScaledStep(d, q.ax);
  const int32_t f = ScaledStep(d, q.ay);
  DrawMapLine(Map, W, H, q.cx, q.cy + f, q.cx - e, q.cy, v);
  DrawMapLine(Map, W, H, q.cx - e, q.cy, q.cx, q.cy - f, v);
  DrawMapLine(Map, W, H, q.cx, q.cy - f, q.cx + e, q.cy, v);
  DrawMapLine(Map, W, H, q.cx + e, q.cy, q.cx, q.cy + f, v);
}

template <TNyxFxProfile Profile>
void DiamondOutBody(uint8_t* Map, int32_t W, int32_t H, uint8_t p) noexcept {
  const TNyxFxQuantities q = FxQuantities(W, H, p);
  const int32_t n = MulDiv(p, q.M, 100);
  const uint8_t v = FxFlatValue(Profile, p);
  for (int32_t d = 0; d <= n; ++d) DrawDiamond(Map, W, H, q, d, v);
}

void DiamondSmoothOutBody(uint8_t* Map, int32_t W, int32_t H, uint8_t p) noexcept {
  const TNyxFxQuantities q = FxQuantities(W, H, p);
  const int32_t n = MulDiv(p, RoundExt(2.5L * q.M), 100) / 2;
  const TNyxFxSmoothRamp ramp(n, p);
  for (int32_t d = 0; d <= n; ++d) DrawDiamond(Map, W, H, q, d, ramp.Element(d));
}

// ---- Rotating hand --------------------------------------------------------------------------

// First up the right edge (ends (W - 1, H - i)), then along the top edge toward the pivot's
// column; the lines that reach past the top-left corner only touch the left column.
template <TNyxFxProfile Profile>
void RotateBody(uint8_t* Map, int32_t W, int32_t H, uint8_t p) noexcept {
  const int32_t c = MulDiv(W + H, p, 100);
  const uint8_t v = FxFlatValue(Profile, p);
  for (int32_t i = 0; i <= c; ++i) {
    if (i < H)
      DrawMapLine(Map, W, H, 0, H - 1, W - 1, H - i, v);
    else
      DrawMapLine(Map, W, H, 0, H - 1, W - c + i, 0, v);
  }
}

void RotateSmoothBody(uint8_t* Map, int32_t W, int32_t H, uint8_t p) noexcept {
  const int32_t b = MulDiv(2 * (W + H), p, 100);
  const TNyxFxSmoothRamp ramp(b, p);
  for (int32_t i = 0; i <= b; ++i) {
    const uint8_t v = ramp.Element(i);
    if (i < H)
      DrawMapLine(Map, W, H, 0, H - 1, W - 1, H - i, v);
    else
      DrawMapLine(Map, W, H, 0, H - 1, W + H - i, 0, v);
  }
}

}  // namespace

void DrawMapCircle(uint8_t* Map, int32_t W, int32_t H, int32_t CX, int32_t CY, int32_t Radius,
                   uint8_t Value) noexcept {
  if (Map == nullptr || W < 1 || H < 1 || Radius < 0) return;
  int64_t x = 0;
  int64_t y = Radius;
  int64_t d = 3 - 2 * y;
  while (x < y) {
    PlotCirclePair(Map, W, H, CX, CY, x, y, Value);
    if (d < 0) {
      d += 4 * x + 6;
    } else {
      d += 4 * (x - y) + 10;
      --y;
    }
    ++x;
  }
  if (x == y) PlotCirclePair(Map, W, H, CX, CY, x, y, Value);
}

void FxCircleSlideOut(uint8_t* Map, int32_t W, int32_t H, uint8_t Percent) noexcept {
  FxEffectAtZeroToo<CircleOutBody<fpSlide>>(Map, W, H, Percent);
}
void FxCircleFadeOut(uint8_t* Map, int32_t W, int32_t H, uint8_t Percent) noexcept {
  FxEffectAtZeroToo<CircleOutBody<fpFade>>(Map, W, H, Percent);
}
void FxCircleSmoothOut(uint8_t* Map, int32_t W, int32_t H, uint8_t Percent) noexcept {
  FxFadeEffect<CircleSmoothOutBody>(Map, W, H, Percent);
}
void FxCircleSlideIn(uint8_t* Map, int32_t W, int32_t H, uint8_t Percent) noexcept {
  FxEffectAtZeroToo<CircleInBody<fpSlide>>(Map, W, H, Percent);
}
void FxCircleFadeIn(uint8_t* Map, int32_t W, int32_t H, uint8_t Percent) noexcept {
  FxEffectAtZeroToo<CircleInBody<fpFade>>(Map, W, H, Percent);
}
void FxCircleSmoothIn(uint8_t* Map, int32_t W, int32_t H, uint8_t Percent) noexcept {
  FxDeriveIn(Map, W, H, Percent, fpSmooth, FxCircleSmoothOut);
}
void FxCircleSlide(uint8_t* Map, int32_t W, int32_t H, uint8_t Percent) noexcept {
  FxEffectAtZeroToo<CircleCornerBody<fpSlide>>(Map, W, H, Percent);
}
void FxCircleFade(uint8_t* Map, int32_t W, int32_t H, uint8_t Percent) noexcept {
  FxEffectAtZeroToo<CircleCornerBody<fpFade>>(Map, W, H, Percent);
}
void FxCircleSmooth(uint8_t* Map, int32_t W, int32_t H, uint8_t Percent) noexcept {
  FxFadeEffect<CircleSmoothCornerBody>(Map, W, H, Percent);
}

void FxDiamondSlideOut(uint8_t* Map, int32_t W, int32_t H, uint8_t Percent) noexcept {
  FxFadeEffect<DiamondOutBody<fpSlide>>(Map, W, H, Percent);
}
void FxDiamondFadeOut(uint8_t* Map, int32_t W, int32_t H, uint8_t Percent) noexcept {
  FxFadeEffect<DiamondOutBody<fpFade>>(Map, W, H, Percent);
}
void FxDiamondSmoothOut(uint8_t* Map, int32_t W, int32_t H, uint8_t Percent) noexcept {
  FxFadeEffect<DiamondSmoothOutBody>(Map, W, H, Percent);
}
void FxDiamondSlideIn(uint8_t* Map, int32_t W, int32_t H, uint8_t Percent) noexcept {
  FxDeriveIn(Map, W, H, Percent, fpSlide, FxDiamondSlideOut);
}
void FxDiamondFadeIn(uint8_t* Map, int32_t W, int32_t H, uint8_t Percent) noexcept {
  FxDeriveIn(Map, W, H, Percent, fpFade, FxDiamondFadeOut);
}
void FxDiamondSmoothIn(uint8_t* Map, int32_t W, int32_t H, uint8_t Percent) noexcept {
  FxDeriveIn(Map, W, H, Percent, fpSmooth, FxDiamondSmoothOut);
}

void FxRotateSlide(uint8_t* Map, int32_t W, int32_t H, uint8_t Percent) noexcept {
  FxFadeEffect<RotateBody<fpSlide>>(Map, W, H, Percent);
}
void FxRotateFade(uint8_t* Map, int32_t W, int32_t H, uint8_t Percent) noexcept {
  FxFadeEffect<RotateBody<fpFade>>(Map, W, H, Percent);
}
void FxRotateSmooth(uint8_t* Map, int32_t W, int32_t H, uint8_t Percent) noexcept {
  FxFadeEffect<RotateSmoothBody>(Map, W, H, Percent);
}

}  // namespace nyx
