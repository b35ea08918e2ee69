// The slot engine's per-frame pixel work. Pixel runs go through the blend table; the loops here
// only decide which pixel meets which map value, with explicit range tests up front so the inner
// loops address memory directly.
#include "engine/NyxFxEffectCompose.h"

#include <algorithm>
#include <limits>

#include "base/NyxArith.h"
#include "engine/NyxFxBitmap.h"

namespace nyx {

namespace {

inline TNyxFxColor* Row(TNyxFxBitmap& Image, int32_t y) noexcept {
  return Image.Bits() + static_cast<int64_t>(y) * Image.Width();
}
inline const TNyxFxColor* Row(const TNyxFxBitmap& Image, int32_t y) noexcept {
  return Image.Bits() + static_cast<int64_t>(y) * Image.Width();
}

inline void SetAlphaByte(TNyxFxColor& Pixel, uint8_t Alpha) noexcept {
  Pixel = (Pixel & 0x00FFFFFFu) | (static_cast<TNyxFxColor>(Alpha) << 24);
}

// MulDiv for a first factor that may not fit 32 bits (very wide rectangles); the same rounding
// (halves away from zero, all operands here are non-negative).
inline int64_t StartFraction(int64_t Offset, int32_t Cells, int32_t Extent) noexcept {
  const int64_t a = Offset * Cells;
  if (a <= std::numeric_limits<int32_t>::max()) return MulDiv(static_cast<int32_t>(a), 65535, Extent);
  const int64_t p = a * 65535;
  return (2 * p + Extent) / (2 * static_cast<int64_t>(Extent));
}

// One pixel row of the tiled map into the alpha bytes of DestRow (Width pixels). Row y of the
// image lies in tile row y div (S R); inside a tile the 16.16 steps start at 0, so the map row is
// (offset * dy) shr 16, which is what stepping fy by dy from the tile's top gives.
void TiledAlphaRow(TNyxFxColor* DestRow, int32_t Width, int32_t y, const uint8_t* Map, int32_t C, int32_t R,
                   int32_t S, int32_t T) noexcept {
  const int32_t tileW = S * C;
  const int32_t tileH = S * R;
  const int32_t ty = y / tileH;
  if (ty >= T) return;  // below the last tile row: not covered
  const int64_t dy = (static_cast<int64_t>(R) << 16) / tileH;
  const int64_t fy = static_cast<int64_t>(y - ty * tileH) * dy;
  const uint8_t* mapRow = Map + static_cast<int64_t>(fy >> 16) * C;
  const int64_t dx = (static_cast<int64_t>(C) << 16) / tileW;
  for (int32_t tx = 0; tx < T; ++tx) {
    const int64_t left = static_cast<int64_t>(tx) * tileW;
    if (left >= Width) break;
    const int32_t right = static_cast<int32_t>(std::min<int64_t>(left + tileW, Width));
    int64_t fx = 0;
    for (int32_t px = static_cast<int32_t>(left); px < right; ++px) {
      SetAlphaByte(DestRow[px], mapRow[fx >> 16]);
      fx += dx;
    }
  }
}

}  // namespace

void WriteMapToAlpha(TNyxFxBitmap& Image, int32_t Left, int32_t Top, int32_t Width, int32_t Height,
                     const uint8_t* Map, int32_t C, int32_t R) noexcept {
  if (C <= 0 || R <= 0 || Width <= 0 || Height <= 0 || Map == nullptr) return;
  if (Image.Empty() || Image.Width() <= 0 || Image.Height() <= 0) return;
  // 64-bit edges: a rectangle near the integer limits must clip, not wrap.
  const int64_t clipLeft = std::max<int64_t>(Left, 0);
  const int64_t clipTop = std::max<int64_t>(Top, 0);
  const int64_t clipRight = std::min<int64_t>(static_cast<int64_t>(Left) + Width, Image.Width());
  const int64_t clipBottom = std::min<int64_t>(static_cast<int64_t>(Top) + Height, Image.Height());
  if (clipLeft >= clipRight || clipTop >= clipBottom) return;
  // The steps are 64-bit: C * 65536 leaves 32 bits once a grid is wider than 32767 cells.
  const int64_t fx0 = StartFraction(clipLeft - Left, C, Width);
  int64_t fy = StartFraction(clipTop - Top, R, Height);
  const int64_t dx = (static_cast<int64_t>(C) << 16) / Width;
  const int64_t dy = (static_cast<int64_t>(R) << 16) / Height;
  for (int64_t py = clipTop; py < clipBottom; ++py) {
    const int64_t mapRow = fy >> 16;
    TNyxFxColor* row = Row(Image, static_cast<int32_t>(py));
    int64_t fx = fx0;
    if (mapRow < R) {
      const uint8_t* cells = Map + mapRow * C;
      for (int64_t px = clipLeft; px < clipRight; ++px) {
        const int64_t cell = fx >> 16;
        if (cell >= C) break;  // only a rounded start could reach past the map; never read beyond it
        SetAlphaByte(row[px], cells[cell]);
        fx += dx;
      }
    }
    fy += dy;
  }
}

void FxTurnFadeMap(const uint8_t* Aux, uint8_t* Map, int32_t C, int32_t R, TNyxFxRotation Rotation) noexcept {
  for (int32_t y = 0; y < R; ++y) {
    uint8_t* out = Map + static_cast<int64_t>(y) * C;
    switch (Rotation) {
      case krNone:
        std::copy(Aux + static_cast<int64_t>(y) * C, Aux + static_cast<int64_t>(y + 1) * C, out);
        break;
      case krRotate90:
        for (int32_t x = 0; x < C; ++x) out[x] = Aux[static_cast<int64_t>(x) * R + (R - 1 - y)];
        break;
      case krRotate180: {
        const uint8_t* in = Aux + static_cast<int64_t>(R - 1 - y) * C;
        for (int32_t x = 0; x < C; ++x) out[x] = in[C - 1 - x];
        break;
      }
      case krRotate270:
        for (int32_t x = 0; x < C; ++x) out[x] = Aux[static_cast<int64_t>(C - 1 - x) * R + y];
        break;
    }
  }
}

void FxThresholdToMap(const uint8_t* Thresholds, uint8_t* Map, int32_t C, int32_t R, TNyxFxRotation Rotation,
                      uint8_t Percent) noexcept {
  const int32_t shift = MulDiv(510, Percent, 100) - 255;
  for (int32_t y = 0; y < R; ++y) {
    uint8_t* out = Map + static_cast<int64_t>(y) * C;
    for (int32_t x = 0; x < C; ++x) {
      int64_t k = 0;
      switch (Rotation) {
        case krNone:
          k = static_cast<int64_t>(y) * C + x;
          break;
        case krRotate90:
          k = static_cast<int64_t>(x) * R + y;
          break;
        case krRotate180:
          k = static_cast<int64_t>(R - 1 - y) * C + (C - 1 - x);
          break;
        case krRotate270:
          k = static_cast<int64_t>(x) * R + (R - 1 - y);
          break;
      }
      out[x] = static_cast<uint8_t>(std::clamp(Thresholds[k] + shift, 0, 255));
    }
  }
}

void FxClearKeyAlphaImage(TNyxFxBitmap& Image) noexcept {
  if (Image.Empty()) return;
  const int64_t count = static_cast<int64_t>(Image.Width()) * Image.Height();
  // Row by row keeps every count within the routine's 32-bit range whatever the image size.
  for (int32_t y = 0; y < Image.Height(); ++y)
    FxBlendTable.ClearKeyAlpha(Row(Image, y), Image.Width(), kFxKeyColor);
  (void)count;
}

void FxComposeMapFrame(const TNyxFxBitmap& Source, TNyxFxBitmap& Work, TNyxFxBitmap& Dest, const uint8_t* Map,
                       int32_t C, int32_t R, int32_t S, int32_t T) noexcept {
  const TNyxFxBlendTable& table = FxBlendTable;
  // Source onto Work at (0, 0) by Source's own mode, as its image draw would do it.
  auto oldRow = table.CopySpan;
  if (Source.AlphaBlend()) {
    oldRow = table.BlendSpan;
  } else if (Source.Transparent()) {
    oldRow = table.KeySpan;
  }
  const int32_t copyW = Source.Empty() ? 0 : std::min(Source.Width(), Work.Width());
  const int32_t copyH = Source.Empty() ? 0 : std::min(Source.Height(), Work.Height());
  const int32_t blendW = Dest.Empty() ? 0 : std::min(Dest.Width(), Work.Width());
  const int32_t destH = Dest.Empty() ? 0 : Dest.Height();
  const int32_t rows = std::max({copyH, destH});
  for (int32_t y = 0; y < rows; ++y) {
    if (y < copyH) oldRow(Row(Source, y), Row(Work, y), copyW);
    if (y < destH) {
      TNyxFxColor* d = Row(Dest, y);
      TiledAlphaRow(d, Dest.Width(), y, Map, C, R, S, T);
      table.ClearKeyAlpha(d, Dest.Width(), kFxKeyColor);
      if (y < Work.Height()) table.BlendSpan(d, Row(Work, y), blendW);
    }
  }
  LeaveMMX();
  Dest.SetAlphaBlend(true);
}

void FxComposeSlideFrame(TNyxFxBitmap& Work, TNyxFxBitmap& Dest, const TNyxFxSlideCell* Cells, int32_t C,
                         int32_t R, int32_t S, int32_t T, TNyxFxRotation Rotation) noexcept {
  if (Work.Empty() || Dest.Empty() || C <= 0 || R <= 0 || S <= 0 || T <= 0) return;
  const auto blendPixel = FxBlendTable.BlendPixel;
  const int64_t tileW = Work.Width() / T + 1;
  const int64_t tileH = Work.Height() / T + 1;
  const int64_t workW = Work.Width(), workH = Work.Height();
  const int64_t destW = Dest.Width(), destH = Dest.Height();
  const int64_t maxW = std::min(workW, destW), maxH = std::min(workH, destH);
  TNyxFxColor* const work = Work.Bits();
  TNyxFxColor* const dest = Dest.Bits();
  for (int32_t tx = 0; tx < T; ++tx) {
    const int64_t ox = tx * tileW;
    for (int32_t ty = 0; ty < T; ++ty) {
      const int64_t oy = ty * tileH;
      for (int32_t i = 0; i < C; ++i) {
        for (int32_t j = 0; j < R; ++j) {
          TNyxFxSlideCell rec{};
          int64_t sc = 0, sr = 0;
          switch (Rotation) {
            case krNone:
              rec = Cells[static_cast<int64_t>(j) * C + i];
              sc = rec.Col;
              sr = rec.Row;
              break;
            case krRotate90:
              rec = Cells[static_cast<int64_t>(C - 1 - i) * R + j];
              sc = C - 1 - rec.Row;
              sr = rec.Col;
              break;
            case krRotate180:
              rec = Cells[static_cast<int64_t>(R - 1 - j) * C + (C - 1 - i)];
              sc = C - 1 - rec.Col;
              sr = R - 1 - rec.Row;
              break;
            case krRotate270:
              rec = Cells[static_cast<int64_t>(i) * R + (R - 1 - j)];
              sc = rec.Row;
              sr = R - 1 - rec.Col;
              break;
          }
          const uint8_t alpha = static_cast<uint8_t>(rec.Alpha & 0xFF);
          // A zero record shows nothing: it must neither change the frame nor write alpha 0 into
          // Dest, which would hide those Dest pixels from every later frame.
          if (alpha == 0) continue;
          const int64_t cellX = static_cast<int64_t>(S) * i;
          const int64_t cellY = static_cast<int64_t>(S) * j;
          // Source pixel = target pixel + shift; the shift is fixed per cell.
          const int64_t shiftX = sc * S - cellX;
          const int64_t shiftY = sr * S - cellY;
          for (int64_t x = cellX; x <= cellX + S; ++x) {
            const int64_t px = ox + x;
            const int64_t sx = px + shiftX;
            if (px < 0 || px >= maxW || sx < 0 || sx >= destW || sx < ox || sx > ox + tileW) continue;
            for (int64_t y = cellY; y <= cellY + S; ++y) {
              const int64_t py = oy + y;
              const int64_t sy = py + shiftY;
              if (py < 0 || py >= maxH || sy < 0 || sy >= destH || sy < oy || sy > oy + tileH) continue;
              TNyxFxColor& d = dest[sy * destW + sx];
              if ((d >> 24) == 0) continue;
              TNyxFxColor& w = work[py * workW + px];
              if (alpha == 255) {
                w = d;
              } else {
                SetAlphaByte(d, alpha);
                w = blendPixel(d, w);
              }
            }
          }
        }
      }
    }
  }
  LeaveMMX();
}

}  // namespace nyx
