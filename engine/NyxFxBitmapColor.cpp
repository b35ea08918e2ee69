// Whole-image operations of the Fx bitmap beyond the drawing core: merging another image behind
// the pixels, mirroring the rows, the rectangle forms of the alpha operations, turning near-key
// colours into the key, and the colour operations in the hue-saturation-lightness model.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "base/NyxArith.h"
#include "base/NyxUtils.h"
#include "engine/NyxFxBitmap.h"

namespace nyx {

void TNyxFxBitmap::MergeDraw(const TNyxFxBitmap& Bitmap, int32_t X, int32_t Y, TRect SrcRect) {
  struct TLeave {
    ~TLeave() { LeaveMMX(); }
  } leave;
  // 64 bits: moving X and Y by a negative source edge may leave the 32-bit range.
  int64_t x = X, y = Y;
  if (SrcRect.Left < 0) {
    x -= SrcRect.Left;
    SrcRect.Left = 0;
  }
  if (SrcRect.Top < 0) {
    y -= SrcRect.Top;
    SrcRect.Top = 0;
  }
  SrcRect.Right = std::min(SrcRect.Right, Bitmap.Width());
  SrcRect.Bottom = std::min(SrcRect.Bottom, Bitmap.Height());
  if (Empty() || RectIsEmpty(SrcRect)) return;
  // Only the source pixels whose target lies inside this image are visited.
  const int64_t a0 = std::max<int64_t>(SrcRect.Left, SrcRect.Left - x);
  const int64_t a1 = std::min<int64_t>(SrcRect.Right, SrcRect.Left - x + FWidth);
  const int64_t b0 = std::max<int64_t>(SrcRect.Top, SrcRect.Top - y);
  const int64_t b1 = std::min<int64_t>(SrcRect.Bottom, SrcRect.Top - y + FHeight);
  const TFxBlendPixelProc blend = FxBlendTable.BlendPixel;
  for (int64_t a = a0; a < a1; ++a) {
    for (int64_t b = b0; b < b1; ++b) {
      const TNyxFxColor s = *Bitmap.GetPixelPtr(static_cast<int32_t>(a), static_cast<int32_t>(b));
      TNyxFxColor& d =
          *GetPixelPtr(static_cast<int32_t>(x + a - SrcRect.Left), static_cast<int32_t>(y + b - SrcRect.Top));
      const uint32_t alpha = d >> 24;
      if (alpha == 0)
        d = s;
      else if (alpha < 255)
        d = blend(d, s);  // the existing pixel laid over the incoming one
    }
  }
}

void TNyxFxBitmap::FlipHorz() {
  for (int32_t i = 0; i < FHeight / 2; ++i)
    std::swap_ranges(GetScanLine(i), GetScanLine(i) + FWidth, GetScanLine(FHeight - 1 - i));
}

void TNyxFxBitmap::SetAlpha(uint8_t Alpha, const TRect& Rect) noexcept {
  if (RectWidth(Rect) == 0 || RectHeight(Rect) == 0) return;
  const TRect c{std::max(Rect.Left, 0), std::max(Rect.Top, 0), std::min(Rect.Right, FWidth),
                std::min(Rect.Bottom, FHeight)};
  if (RectIsEmpty(c)) return;
  FxBlendTable.SetAlphaBlock(FBits, FWidth, c.Left, c.Top, c.Right - 1, c.Bottom - 1, Alpha);
}

void TNyxFxBitmap::CheckingAlphaBlend(const TRect& /*ARect*/) noexcept {
  CheckingAlphaBlend();
}

void TNyxFxBitmap::CheckingTransparent(TNyxFxColor Color) noexcept {
  FTransparent = false;
  if (Empty()) return;
  const int32_t r = (Color >> 16) & 0xFF, g = (Color >> 8) & 0xFF, b = Color & 0xFF;
  const int64_t count = int64_t{FWidth} * FHeight;
  for (int64_t i = 0; i < count; ++i) {
    const TNyxFxColor p = FBits[i];
    if (std::abs(static_cast<int32_t>((p >> 16) & 0xFF) - r) < 6 &&
        std::abs(static_cast<int32_t>((p >> 8) & 0xFF) - g) < 6 &&
        std::abs(static_cast<int32_t>(p & 0xFF) - b) < 6) {
      FBits[i] = kNyxFxKeyColor;
      FTransparent = true;
    }
  }
}

void TNyxFxBitmap::CheckingTransparent(const TRect& /*ARect*/, TNyxFxColor Color) noexcept {
  CheckingTransparent(Color);
}

// ---- hue, saturation, lightness -----------------------------------------------------------
//
// Every value is a single-precision float; each operation is evaluated in extended precision
// and its result stored as single, which is what fixes the last bit of the results.

namespace {

struct THsl {
  float H, S, L;
};

uint8_t Red(TNyxFxColor c) noexcept {
  return static_cast<uint8_t>(c >> 16);
}
uint8_t Green(TNyxFxColor c) noexcept {
  return static_cast<uint8_t>(c >> 8);
}
uint8_t Blue(TNyxFxColor c) noexcept {
  return static_cast<uint8_t>(c);
}

THsl ToHsl(TNyxFxColor c) noexcept {
  const float r = static_cast<float>(static_cast<Extended>(Red(c)) / 255);
  const float g = static_cast<float>(static_cast<Extended>(Green(c)) / 255);
  const float b = static_cast<float>(static_cast<Extended>(Blue(c)) / 255);
  const float mx = std::max({r, g, b}), mn = std::min({r, g, b});
  const float l = static_cast<float>((Extended{mx} + mn) / 2);
  if (mx == mn) return THsl{0, 0, l};
  const float d = static_cast<float>(Extended{mx} - mn);
  const float s = l < 0.5f ? static_cast<float>(Extended{d} / (Extended{mx} + mn))
                           : static_cast<float>(Extended{d} / (2 - Extended{mx} - mn));
  float h;
  if (mx == r)
    h = static_cast<float>((Extended{g} - b) / d);  // also when green ties with red
  else if (mx == g)
    h = static_cast<float>((Extended{b} - r) / d + 2);
  else
    h = static_cast<float>((Extended{r} - g) / d + 4);
  h = static_cast<float>(Extended{h} / 6);
  if (h < 0) h = static_cast<float>(Extended{h} + 1);
  return THsl{h, s, l};
}

uint8_t Channel(float p, float q, float t) noexcept {
  t = static_cast<float>(Extended{t} - std::floor(Extended{t}));
  double v;
  if (6 * Extended{t} < 1)
    v = static_cast<double>(p + (Extended{q} - p) * 6 * t);
  else if (2 * Extended{t} < 1)
    v = q;
  else if (3 * Extended{t} < 2)
    v = static_cast<double>(p + (Extended{q} - p) * (Extended{2} / 3 - t) * 6);
  else
    v = p;
  // The low byte of the rounded value, as the stored byte takes it.
  return static_cast<uint8_t>(RoundHalfEven(Extended{v} * 255));
}

// The colour bytes of (L, S, H) under the alpha byte of Alpha.
TNyxFxColor FromHsl(float l, float s, float h, TNyxFxColor alpha) noexcept {
  uint8_t r, g, b;
  if (s == 0) {
    r = g = b = static_cast<uint8_t>(RoundHalfEven(Extended{l} * 255));
  } else {
    const float q = l <= 0.5f ? static_cast<float>(Extended{l} * (1 + Extended{s}))
                              : static_cast<float>(Extended{l} + s - Extended{l} * s);
    const float p = static_cast<float>(2 * Extended{l} - q);
    r = Channel(p, q, static_cast<float>(Extended{h} + Extended{1} / 3));
    g = Channel(p, q, h);
    b = Channel(p, q, static_cast<float>(Extended{h} - Extended{1} / 3));
  }
  return (alpha & 0xFF000000u) | uint32_t{r} << 16 | uint32_t{g} << 8 | b;
}

// 0..255 after a delta within -255..255: values above 255 and below 0 come round once.
int64_t Wrap255(int64_t v) noexcept {
  if (v > 255) v -= 255;
  if (v < 0) v += 255;
  return v;
}

template <typename F>
void ForEachVisiblePixel(TNyxFxColor* bits, int64_t count, F&& f) {
  for (int64_t i = 0; i < count; ++i)
    if ((bits[i] >> 24) != 0) bits[i] = f(bits[i]);
}

}  // namespace

void TNyxFxBitmap::ChangeBitmapBrightness(int32_t DeltaBrightness) noexcept {
  if (DeltaBrightness == 0 || Empty()) return;
  auto add = [DeltaBrightness](uint8_t v) -> uint32_t {
    // The sum as a signed 16-bit value, wrapped before it is clamped.
    const auto sum = static_cast<int16_t>(static_cast<uint32_t>(v) + static_cast<uint32_t>(DeltaBrightness));
    return static_cast<uint32_t>(std::clamp<int32_t>(sum, 0, 255));
  };
  ForEachVisiblePixel(FBits, int64_t{FWidth} * FHeight, [&](TNyxFxColor c) {
    return (c & 0xFF000000u) | add(Red(c)) << 16 | add(Green(c)) << 8 | add(Blue(c));
  });
}

void TNyxFxBitmap::ChangeBitmapSat(int32_t DeltaSat) noexcept {
  if (DeltaSat == 0 || Empty()) return;
  ForEachVisiblePixel(FBits, int64_t{FWidth} * FHeight, [&](TNyxFxColor c) {
    const THsl hsl = ToHsl(c);
    const int64_t s = Wrap255(RoundHalfEven(Extended{hsl.S} * 255) + DeltaSat);
    return FromHsl(hsl.L, static_cast<float>(static_cast<Extended>(s) / 255), hsl.H, c);
  });
}

void TNyxFxBitmap::ChangeBitmapHue(int32_t DeltaHue) noexcept {
  if (DeltaHue == 0 || Empty()) return;
  ForEachVisiblePixel(FBits, int64_t{FWidth} * FHeight, [&](TNyxFxColor c) {
    const THsl hsl = ToHsl(c);
    const int64_t h = Wrap255(RoundHalfEven(Extended{hsl.H} * 255) + DeltaHue);
    return FromHsl(hsl.L, hsl.S, static_cast<float>(static_cast<Extended>(h) / 255), c);
  });
}

void TNyxFxBitmap::SetBitmapHue(int32_t Hue) noexcept {
  if (Empty()) return;
  const float h = static_cast<float>(static_cast<Extended>(std::clamp(Hue, 0, 255)) / 255);
  ForEachVisiblePixel(FBits, int64_t{FWidth} * FHeight, [&](TNyxFxColor c) {
    const THsl hsl = ToHsl(c);
    return FromHsl(hsl.L, hsl.S, h, c);
  });
}

}  // namespace nyx
