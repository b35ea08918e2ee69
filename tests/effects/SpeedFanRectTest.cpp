// SlideDiagonal, FadeDiagonal and their In twins (triangles, then fans of lines) and the rectangle outlines
// (Slide, Fade and Smooth, Out and In) filled row by row against their lines drawn one by one,
// as designed, on every grid up to 40 x 40, on random larger ones, tall, wide, tiny and odd, and
// on the full-HD grid, at every percent.
#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "base/NyxArith.h"
#include "effects/NyxFxEffectKit.h"
#include "effects/NyxFxEffectMask.h"
#include "tests/effects/SpeedGrids.h"

namespace nyx {
namespace {

// Lines (0, k)-(j, 0), both ends advancing one cell per line until the shorter way's end.
TMap DiagonalByLines(int32_t w, int32_t h, uint8_t p, uint8_t v) {
  TMap map(static_cast<size_t>(w) * static_cast<size_t>(h), 0);
  if (p == 0) return map;
  const int32_t a = 2 * MulDiv(w - 1, p, 100), b = 2 * MulDiv(h - 1, p, 100);
  if (a > b) {
    for (int32_t j = 0; j <= a; ++j) DrawMapLine(map.data(), w, h, 0, std::min(j, b), j, 0, v);
  } else {
    for (int32_t k = 0; k <= b; ++k) DrawMapLine(map.data(), w, h, 0, k, std::min(k, a), 0, v);
  }
  return map;
}

// From the bottom-left and the top-right corner: both ends advance one cell per line until the
// shorter way's end, then the fans.
TMap DiagonalInByLines(int32_t w, int32_t h, uint8_t p, uint8_t v) {
  TMap map(static_cast<size_t>(w) * static_cast<size_t>(h), 0);
  if (p == 0) return map;
  auto percentOf = [p](int32_t n) {
    return static_cast<int32_t>(RoundHalfEven(static_cast<Extended>(p) / 100 * static_cast<Extended>(n)));
  };
  const int32_t a = percentOf(w - 1), b = percentOf(h - 1);
  uint8_t* m = map.data();
  if (a > b) {
    for (int32_t j = 0; j <= a; ++j) DrawMapLine(m, w, h, 0, h - 1 - std::min(j, b), j, h - 1, v);
    for (int32_t t = 0; t <= a; ++t) DrawMapLine(m, w, h, w - 1 - t, 0, w - 1, std::min(t, b), v);
  } else {
    for (int32_t k = 0; k <= b; ++k) DrawMapLine(m, w, h, 0, h - 1 - k, std::min(k, a), h - 1, v);
    for (int32_t k = 0; k <= b; ++k) DrawMapLine(m, w, h, w - 1 - std::min(k, a), 0, w - 1, k, v);
  }
  return map;
}

TMap SlideDiagonalInByLines(int32_t w, int32_t h, uint8_t p) {
  return DiagonalInByLines(w, h, p, 255);
}
TMap FadeDiagonalInByLines(int32_t w, int32_t h, uint8_t p) {
  return DiagonalInByLines(w, h, p, FxFlatValue(fpFade, p));
}

TMap SlideDiagonalByLines(int32_t w, int32_t h, uint8_t p) {
  return DiagonalByLines(w, h, p, 255);
}
TMap FadeDiagonalByLines(int32_t w, int32_t h, uint8_t p) {
  return DiagonalByLines(w, h, p, FxFlatValue(fpFade, p));
}

// Outlines f = 0..n of the rectangles with half extents (Round(f*ax), Round(f*ay)) about the
// centre, each of four lines, with the value of element f.
template <typename ValueOf>
TMap RectsByLines(int32_t w, int32_t h, uint8_t p, int32_t n, ValueOf valueOf) {
  TMap map(static_cast<size_t>(w) * static_cast<size_t>(h), 0);
  if (p == 0) return map;
  const TNyxFxQuantities q = FxQuantities(w, h, p);
  for (int32_t f = 0; f <= n; ++f) {
    const int32_t a = Scaled(f, q.ax), b = Scaled(f, q.ay);
    const uint8_t v = valueOf(f);
    DrawMapLine(map.data(), w, h, q.cx - a, q.cy + b, q.cx - a, q.cy - b, v);
    DrawMapLine(map.data(), w, h, q.cx - a, q.cy - b, q.cx + a, q.cy - b, v);
    DrawMapLine(map.data(), w, h, q.cx + a, q.cy - b, q.cx + a, q.cy + b, v);
    DrawMapLine(map.data(), w, h, q.cx + a, q.cy + b, q.cx - a, q.cy + b, v);
  }
  return map;
}

TMap FlatRects(int32_t w, int32_t h, uint8_t p, uint8_t v) {
  const TNyxFxQuantities q = FxQuantities(w, h, p);
  return RectsByLines(w, h, p, MulDiv(p, q.M, 100) / 2, [v](int32_t) { return v; });
}
TMap SlideRects(int32_t w, int32_t h, uint8_t p) {
  return FlatRects(w, h, p, 255);
}
TMap FadeRects(int32_t w, int32_t h, uint8_t p) {
  return FlatRects(w, h, p, FxFlatValue(fpFade, p));
}
TMap SmoothRects(int32_t w, int32_t h, uint8_t p) {
  const TNyxFxQuantities q = FxQuantities(w, h, p);
  const int32_t n = MulDiv(p, RoundExt(1.6L * q.M), 100) / 2;
  const TNyxFxSmoothRamp ramp(n, p);
  return RectsByLines(w, h, p, n, [&ramp](int32_t f) { return ramp.Element(f); });
}

// The In twins: the Out lines at 100 - p turned inside out.
TMap Reached(TMap out, uint8_t reached) {
  for (uint8_t& c : out) c = c != 0 ? uint8_t{0} : reached;
  return out;
}
TMap SlideRectsIn(int32_t w, int32_t h, uint8_t p) {
  return p == 0 ? TMap(static_cast<size_t>(w) * h, 0) : Reached(SlideRects(w, h, 100 - p), 255);
}
TMap FadeRectsIn(int32_t w, int32_t h, uint8_t p) {
  return p == 0 ? TMap(static_cast<size_t>(w) * h, 0)
                : Reached(FadeRects(w, h, 100 - p), FxFlatValue(fpFade, p));
}
TMap SmoothRectsIn(int32_t w, int32_t h, uint8_t p) {
  return p == 0 ? TMap(static_cast<size_t>(w) * h, 0) : Mirrored(SmoothRects(w, h, 100 - p));
}

struct TCase {
  const char* name;
  TNyxFxFadeProc proc;
  TMap (*reference)(int32_t, int32_t, uint8_t);
};

const TCase kCases[] = {
    {"SlideDiagonal", FxSlideDiagonal, SlideDiagonalByLines},
    {"FadeDiagonal", FxFadeDiagonal, FadeDiagonalByLines},
    {"SlideDiagonalIn", FxSlideDiagonalIn, SlideDiagonalInByLines},
    {"FadeDiagonalIn", FxFadeDiagonalIn, FadeDiagonalInByLines},
    {"SlideRectOut", FxSlideRectOut, SlideRects},
    {"FadeRectOut", FxFadeRectOut, FadeRects},
    {"SmoothRectOut", FxSmoothRectOut, SmoothRects},
    {"SlideRectIn", FxSlideRectIn, SlideRectsIn},
    {"FadeRectIn", FxFadeRectIn, FadeRectsIn},
    {"SmoothRectIn", FxSmoothRectIn, SmoothRectsIn},
};

void ExpectSameAsLines(const TCase& c, int32_t w, int32_t h) {
  for (int p = 0; p <= 100; ++p) {
    const auto percent = static_cast<uint8_t>(p);
    ASSERT_EQ(MapOf(c.proc, w, h, percent), c.reference(w, h, percent))
        << c.name << " " << w << "x" << h << " at " << p;
  }
}

TEST(SpeedFanRect, EverySmallGridMatchesTheLines) {
  for (const TCase& c : kCases) {
    SweepSmallGrids(40, [&c](int32_t w, int32_t h) { ExpectSameAsLines(c, w, h); });
    if (HasFatalFailure()) return;
  }
}

TEST(SpeedFanRect, RandomLargerGridsMatchTheLines) {
  for (const TCase& c : kCases) {
    SweepRandomGrids(29, 20, {{1, 400}, {400, 1}, {641, 361}, {361, 641}, {2, 333}, {333, 2}, {301, 300}},
                     [&c](int32_t w, int32_t h) { ExpectSameAsLines(c, w, h); });
    if (HasFatalFailure()) return;
  }
}

TEST(SpeedFanRect, FullHdGridMatchesTheLines) {
  for (const TCase& c : kCases) {
    for (const int p : {1, 37, 50, 99, 100}) {
      const auto percent = static_cast<uint8_t>(p);
      ASSERT_EQ(MapOf(c.proc, 1921, 1081, percent), c.reference(1921, 1081, percent))
          << c.name << " at " << p;
      ASSERT_EQ(MapOf(c.proc, 1081, 1921, percent), c.reference(1081, 1921, percent))
          << c.name << " at " << p;
    }
  }
}

// A percent above 100 reads as 100.
TEST(SpeedFanRect, PercentsBeyondAHundredReadAsAHundred) {
  for (const TCase& c : kCases) {
    for (const auto& [w, h] : {std::pair{37, 23}, std::pair{24, 40}, std::pair{1, 1}})
      EXPECT_EQ(MapOf(c.proc, w, h, 180), c.reference(w, h, 100)) << c.name << " " << w << "x" << h;
  }
}

}  // namespace
}  // namespace nyx
