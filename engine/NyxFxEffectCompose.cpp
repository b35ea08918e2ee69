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

// One pixel per cell (Resolution 1): a straight loop the compiler vectorises (the map and the
// pixels never overlap).
void AlphaRowOnePixelPerCell(TNyxFxColor* __restrict Out, const uint8_t* __restrict Cells,
                             int32_t Count) noexcept {
  for (int32_t i = 0; i < Count; ++i) {
    const TNyxFxColor c = Out[i] & 0x00FFFFFFu;
    const TNyxFxColor keep = 0u - static_cast<TNyxFxColor>(c != kFxKeyColor);  // all ones unless a key pixel
    Out[i] = c | ((static_cast<TNyxFxColor>(Cells[i]) << 24) & keep);
  }
}

// Alpha bytes from consecutive cells, colour bytes kept; vectorised like the loop above.
void AlphaRowFromCells(TNyxFxColor* __restrict Out, const uint8_t* __restrict Cells, int32_t Count) noexcept {
  for (int32_t i = 0; i < Count; ++i)
    Out[i] = (Out[i] & 0x00FFFFFFu) | (static_cast<TNyxFxColor>(Cells[i]) << 24);
}

// One pixel row of the tiled map into the alpha bytes of DestRow (Width pixels), with the alpha of
// key-coloured pixels cleared in the same pass (the result of the key routine run afterwards).
// Row y lies in tile row y div (S R); inside a tile the 16.16 steps start at 0, so the map row is
// (offset * dy) shr 16, which is what stepping fy by dy from the tile's top gives.
void TiledAlphaRow(TNyxFxColor* DestRow, int32_t Width, int32_t y, const uint8_t* Map, int32_t C, int32_t R,
                   int32_t S, int32_t T) noexcept {
  const int32_t tileW = S * C;
  const int32_t tileH = S * R;
  const int32_t ty = y / tileH;
  if (ty < T) {
    const int64_t dy = (static_cast<int64_t>(R) << 16) / tileH;
    const int64_t fy = static_cast<int64_t>(y - ty * tileH) * dy;
    const uint8_t* mapRow = Map + static_cast<int64_t>(fy >> 16) * C;
    const int64_t dx = (static_cast<int64_t>(C) << 16) / tileW;
    for (int32_t tx = 0; tx < T; ++tx) {
      const int64_t left = static_cast<int64_t>(tx) * tileW;
      if (left >= Width) break;
      const int32_t count = static_cast<int32_t>(std::min<int64_t>(left + tileW, Width) - left);
      TNyxFxColor* out = DestRow + left;
      if (dx == 65536) {
        AlphaRowOnePixelPerCell(out, mapRow, count);
      } else {
        int64_t fx = 0;
        for (int32_t i = 0; i < count; ++i) {
          const TNyxFxColor c = out[i] & 0x00FFFFFFu;
          out[i] = c | (c == kFxKeyColor ? 0u : static_cast<TNyxFxColor>(mapRow[fx >> 16]) << 24);
          fx += dx;
        }
      }
    }
  }
}

// How many pixels of row y, from the left, the tiles cover (they start at 0 and abut).
int32_t CoveredWidth(int32_t Width, int32_t y, int32_t C, int32_t R, int32_t S, int32_t T) noexcept {
  if (y / (S * R) >= T) return 0;
  return static_cast<int32_t>(std::min<int64_t>(static_cast<int64_t>(S) * C * T, Width));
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
    if (mapRow < R && dx == 65536 && (fx0 & 0xFFFF) == 0) {
      // One pixel per cell: the cells of the row in order, as far as the map reaches.
      const int64_t first = fx0 >> 16;
      const int64_t count = std::min(clipRight - clipLeft, static_cast<int64_t>(C) - first);
      if (count > 0) AlphaRowFromCells(row + clipLeft, Map + mapRow * C + first, static_cast<int32_t>(count));
    } else if (mapRow < R) {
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
  // Every threshold takes the same shift: one table of 256 clamped values.
  const int32_t shift = MulDiv(510, Percent, 100) - 255;
  uint8_t value[256];
  for (int32_t t = 0; t < 256; ++t) value[t] = static_cast<uint8_t>(std::clamp(t + shift, 0, 255));
  for (int32_t y = 0; y < R; ++y) {
    uint8_t* out = Map + static_cast<int64_t>(y) * C;
    switch (Rotation) {
      case krNone: {
        const uint8_t* in = Thresholds + static_cast<int64_t>(y) * C;
        for (int32_t x = 0; x < C; ++x) out[x] = value[in[x]];
        break;
      }
      case krRotate90:
        for (int32_t x = 0; x < C; ++x) out[x] = value[Thresholds[static_cast<int64_t>(x) * R + y]];
        break;
      case krRotate180: {
        const uint8_t* in = Thresholds + static_cast<int64_t>(R - 1 - y) * C;
        for (int32_t x = 0; x < C; ++x) out[x] = value[in[C - 1 - x]];
        break;
      }
      case krRotate270:
        for (int32_t x = 0; x < C; ++x) out[x] = value[Thresholds[static_cast<int64_t>(x) * R + (R - 1 - y)]];
        break;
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

void FxComposeMapRows(const TNyxFxBitmap& Source, TNyxFxBitmap& Work, TNyxFxBitmap& Dest, const uint8_t* Map,
                      int32_t C, int32_t R, int32_t S, int32_t T, int32_t FirstRow, int32_t EndRow) noexcept {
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
  const int32_t rows = std::min(std::max({copyH, destH}), EndRow);
  for (int32_t y = std::max(FirstRow, 0); y < rows; ++y) {
    if (y < copyH) oldRow(Row(Source, y), Row(Work, y), copyW);
    if (y < destH) {
      TNyxFxColor* d = Row(Dest, y);
      TiledAlphaRow(d, Dest.Width(), y, Map, C, R, S, T);
      // Pixels no tile reaches (a Dest larger than the grid) still lose a key alpha.
      const int32_t covered = CoveredWidth(Dest.Width(), y, C, R, S, T);
      if (covered < Dest.Width()) table.ClearKeyAlpha(d + covered, Dest.Width() - covered, kFxKeyColor);
      if (y < Work.Height()) table.BlendSpan(d, Row(Work, y), blendW);
    }
  }
  LeaveMMX();
  Dest.SetAlphaBlend(true);
}

void FxComposeMapFrame(const TNyxFxBitmap& Source, TNyxFxBitmap& Work, TNyxFxBitmap& Dest, const uint8_t* Map,
                       int32_t C, int32_t R, int32_t S, int32_t T) noexcept {
  FxComposeMapRows(Source, Work, Dest, Map, C, R, S, T, 0, std::numeric_limits<int32_t>::max());
}

namespace {

// One cell of the slide composition: what its record says, turned, as a pixel shift.
struct TSlideVisit {
  uint8_t Alpha;
  int64_t ShiftX, ShiftY;
};

class TSlideComposer {
 public:
  TSlideComposer(TNyxFxBitmap& Work, TNyxFxBitmap& Dest, const TNyxFxSlideCell* Cells, int32_t C, int32_t R,
                 int32_t S, int32_t T, TNyxFxRotation Rotation) noexcept
      : FCells(Cells),
        FC(C),
        FR(R),
        FS(S),
        FRotation(Rotation),
        FTileW(Work.Width() / T + 1),
        FTileH(Work.Height() / T + 1),
        FWorkW(Work.Width()),
        FDestW(Dest.Width()),
        FDestH(Dest.Height()),
        FMaxW(std::min(Work.Width(), Dest.Width())),
        FMaxH(std::min(Work.Height(), Dest.Height())),
        FWork(Work.Bits()),
        FDest(Dest.Bits()),
        FBlendPixel(FxBlendTable.BlendPixel) {}

  // Frames whose records are all opaque or empty: Dest is only read, and every visit replaces the
  // Work pixel, so a pixel ends with the last visit of the definition's order that applies. Each
  // pixel looks for it directly, newest first: tiles from the last, and in a tile the at most two
  // cell columns and two cell rows whose (S + 1)-pixel spans hold it, later ones first.
  void ComposeOpaque(int32_t T) noexcept {
    constexpr int32_t kMaxTiles = 64;
    if (T > kMaxTiles) T = kMaxTiles;  // settings clamp TileCount to 20
    const int64_t spanW = int64_t{FS} * FC, spanH = int64_t{FS} * FR;
    int64_t jHi[kMaxTiles], jLo[kMaxTiles];  // per tile row: the candidate cell rows of this pixel row
    int64_t q[kMaxTiles], r[kMaxTiles];      // per tile column: x offset in the tile, div and mod S
    for (int64_t py = 0; py < FMaxH; ++py) {
      for (int32_t ty = 0; ty < T; ++ty) {
        const int64_t yr = py - ty * FTileH;
        if (yr < 0 || yr > spanH) {
          jHi[ty] = -1;
          continue;
        }
        jHi[ty] = std::min<int64_t>(yr / FS, FR - 1);
        jLo[ty] = yr >= 1 ? (yr - 1) / FS : 0;
      }
      for (int32_t tx = 0; tx < T; ++tx) {
        // Column -tx * TW: the counters run from there and become valid at px = tx * TW.
        const int64_t xr = -tx * FTileW;
        q[tx] = xr >= 0 ? xr / FS : -1;
        r[tx] = xr >= 0 ? xr % FS : 0;
      }
      TNyxFxColor* workRow = FWork + py * FWorkW;
      for (int64_t px = 0; px < FMaxW; ++px) {
        PixelFromNewestVisit(workRow[px], px, py, T, spanW, jHi, jLo, q, r);
        for (int32_t tx = 0; tx < T; ++tx) {
          if (q[tx] < 0) {
            if (px + 1 == tx * FTileW) q[tx] = 0, r[tx] = 0;
          } else if (++r[tx] == FS) {
            r[tx] = 0;
            ++q[tx];
          }
        }
      }
    }
  }

  // The same for a single tile (TileCount 1, the usual setting): the tile's span is the whole
  // grid, pixel (x, y) lies in cell columns x div S and, on a border, the one before, likewise
  // for rows, and the rotation is fixed for the loop.
  template <TNyxFxRotation Rot>
  void ComposeOpaqueOneTile() noexcept {
    const int64_t spanW = int64_t{FS} * FC, spanH = int64_t{FS} * FR;
    const int64_t rows = std::min(FMaxH, spanH + 1), cols = std::min(FMaxW, spanW + 1);
    for (int64_t py = 0; py < rows; ++py) {
      const int64_t jHi = std::min<int64_t>(py / FS, FR - 1), jLo = py >= 1 ? (py - 1) / FS : 0;
      TNyxFxColor* workRow = FWork + py * FWorkW;
      int64_t q = 0, r = 0;  // px div S and px mod S
      for (int64_t px = 0; px < cols; ++px) {
        const int64_t iHi = std::min<int64_t>(q, FC - 1), iLo = px >= 1 && r == 0 ? q - 1 : iHi;
        TNyxFxColor& w = workRow[px];
        if (!OneTileVisit<Rot>(w, px, py, iHi, jHi) &&
            !(jLo != jHi && OneTileVisit<Rot>(w, px, py, iHi, jLo)) &&
            !(iLo != iHi && OneTileVisit<Rot>(w, px, py, iLo, jHi)))
          if (iLo != iHi && jLo != jHi) OneTileVisit<Rot>(w, px, py, iLo, jLo);
        if (++r == FS) r = 0, ++q;
      }
    }
  }

  void ComposeOpaqueOneTile() noexcept {
    switch (FRotation) {
      case krNone:
        return ComposeOpaqueOneTile<krNone>();
      case krRotate90:
        return ComposeOpaqueOneTile<krRotate90>();
      case krRotate180:
        return ComposeOpaqueOneTile<krRotate180>();
      case krRotate270:
        return ComposeOpaqueOneTile<krRotate270>();
    }
  }

  // The definition's order, cell columns outermost: needed as soon as a record blends, because
  // a blend writes its alpha into Dest, where any later cell showing that pixel reads it.
  void ComposeTileInColumns(int32_t tx, int32_t ty) noexcept {
    FOx = static_cast<int64_t>(tx) * FTileW;
    FOy = static_cast<int64_t>(ty) * FTileH;
    for (int32_t i = 0; i < FC; ++i)
      for (int32_t j = 0; j < FR; ++j) {
        const TSlideVisit v = Visit(i, j);
        if (v.Alpha == 0) continue;
        const int64_t left = FOx + int64_t{FS} * i, top = FOy + int64_t{FS} * j;
        const int64_t x0 = X0(v, left), x1 = X1(v, left + FS);
        const int64_t y0 = Y0(v, top), y1 = Y1(v, top + FS);
        for (int64_t px = x0; px <= x1; ++px)
          for (int64_t py = y0; py <= y1; ++py) Apply(v, px, py);
      }
  }

 private:
  __attribute__((always_inline)) TSlideVisit Visit(int32_t i, int32_t j) const noexcept {
    TNyxFxSlideCell rec{};
    int64_t sc = 0, sr = 0;
    switch (FRotation) {
      case krNone:
        rec = FCells[static_cast<int64_t>(j) * FC + i];
        sc = rec.Col;
        sr = rec.Row;
        break;
      case krRotate90:
        rec = FCells[static_cast<int64_t>(FC - 1 - i) * FR + j];
        sc = FC - 1 - rec.Row;
        sr = rec.Col;
        break;
      case krRotate180:
        rec = FCells[static_cast<int64_t>(FR - 1 - j) * FC + (FC - 1 - i)];
        sc = FC - 1 - rec.Col;
        sr = FR - 1 - rec.Row;
        break;
      case krRotate270:
        rec = FCells[static_cast<int64_t>(i) * FR + (FR - 1 - j)];
        sc = rec.Row;
        sr = FR - 1 - rec.Col;
        break;
    }
    // Source pixel = target pixel + shift; the shift is fixed per cell.
    return {static_cast<uint8_t>(rec.Alpha & 0xFF), (sc - i) * FS, (sr - j) * FS};
  }

  // The newest applicable visit of pixel (px, py), written into w; none leaves it.
  __attribute__((always_inline)) void PixelFromNewestVisit(TNyxFxColor& w, int64_t px, int64_t py, int32_t T,
                                                           int64_t spanW, const int64_t* jHi,
                                                           const int64_t* jLo, const int64_t* q,
                                                           const int64_t* r) const noexcept {
    for (int32_t tx = T - 1; tx >= 0; --tx) {
      if (q[tx] < 0) continue;
      const int64_t xr = q[tx] * FS + r[tx];
      if (xr > spanW) continue;
      const int64_t iHi = std::min<int64_t>(q[tx], FC - 1);
      const int64_t iLo = xr >= 1 ? (r[tx] == 0 ? q[tx] - 1 : q[tx]) : 0;
      const int64_t ox = tx * FTileW;
      for (int32_t ty = T - 1; ty >= 0; --ty) {
        if (jHi[ty] < 0) continue;
        const int64_t oy = ty * FTileH;
        for (int64_t i = iHi; i >= iLo && i >= 0; --i)
          for (int64_t j = jHi[ty]; j >= jLo[ty] && j >= 0; --j) {
            const TSlideVisit v = Visit(static_cast<int32_t>(i), static_cast<int32_t>(j));
            if (v.Alpha == 0) continue;
            const int64_t sx = px + v.ShiftX, sy = py + v.ShiftY;
            if (sx < 0 || sx >= FDestW || sy < 0 || sy >= FDestH || sx < ox || sx > ox + FTileW || sy < oy ||
                sy > oy + FTileH)
              continue;
            const TNyxFxColor d = FDest[sy * FDestW + sx];
            if ((d >> 24) == 0) continue;
            w = d;
            return;
          }
      }
    }
  }

  // Cell (i, j)'s visit of pixel (px, py) in a single tile; true when it applies.
  template <TNyxFxRotation Rot>
  __attribute__((always_inline)) bool OneTileVisit(TNyxFxColor& w, int64_t px, int64_t py, int64_t i,
                                                   int64_t j) const noexcept {
    const TNyxFxSlideCell* rec;
    int64_t sc, sr;
    if constexpr (Rot == krNone) {
      rec = FCells + j * FC + i;
      sc = rec->Col, sr = rec->Row;
    } else if constexpr (Rot == krRotate90) {
      rec = FCells + (FC - 1 - i) * FR + j;
      sc = FC - 1 - rec->Row, sr = rec->Col;
    } else if constexpr (Rot == krRotate180) {
      rec = FCells + (FR - 1 - j) * FC + (FC - 1 - i);
      sc = FC - 1 - rec->Col, sr = FR - 1 - rec->Row;
    } else {
      rec = FCells + i * FR + (FR - 1 - j);
      sc = rec->Row, sr = FR - 1 - rec->Col;
    }
    if ((rec->Alpha & 0xFF) == 0) return false;
    const int64_t sx = px + (sc - i) * FS, sy = py + (sr - j) * FS;
    if (sx < 0 || sx >= FDestW || sy < 0 || sy >= FDestH || sx > FTileW || sy > FTileH) return false;
    const TNyxFxColor d = FDest[sy * FDestW + sx];
    if ((d >> 24) == 0) return false;
    w = d;
    return true;
  }

  // One visit. A zero alpha never gets here: such a record leaves the frame and Dest alone
  // (writing alpha 0 into Dest would hide those pixels from every later frame).
  void Apply(const TSlideVisit& v, int64_t px, int64_t py) noexcept {
    TNyxFxColor& d = FDest[(py + v.ShiftY) * FDestW + px + v.ShiftX];
    if ((d >> 24) == 0) return;
    TNyxFxColor& w = FWork[py * FWorkW + px];
    if (v.Alpha == 255) {
      w = d;
    } else {
      SetAlphaByte(d, v.Alpha);
      w = FBlendPixel(d, w);
    }
  }

  // The range tests are bounds on target columns and rows, taken once per cell: inside Work and
  // Dest, the source inside Dest and within the tile's span (both bounds included).
  int64_t X0(const TSlideVisit& v, int64_t x) const noexcept {
    return std::max({x, int64_t{0}, -v.ShiftX, FOx - v.ShiftX});
  }
  int64_t X1(const TSlideVisit& v, int64_t x) const noexcept {
    return std::min({x, FMaxW - 1, FDestW - 1 - v.ShiftX, FOx + FTileW - v.ShiftX});
  }
  int64_t Y0(const TSlideVisit& v, int64_t y) const noexcept {
    return std::max({y, int64_t{0}, -v.ShiftY, FOy - v.ShiftY});
  }
  int64_t Y1(const TSlideVisit& v, int64_t y) const noexcept {
    return std::min({y, FMaxH - 1, FDestH - 1 - v.ShiftY, FOy + FTileH - v.ShiftY});
  }

  const TNyxFxSlideCell* FCells;
  int32_t FC, FR, FS;
  TNyxFxRotation FRotation;
  int64_t FTileW, FTileH, FWorkW, FDestW, FDestH, FMaxW, FMaxH;
  TNyxFxColor* FWork;
  TNyxFxColor* FDest;
  TFxBlendPixelProc FBlendPixel;
  int64_t FOx = 0, FOy = 0;  // the tile being composed in column order
};

}  // namespace

void FxComposeSlideFrame(TNyxFxBitmap& Work, TNyxFxBitmap& Dest, const TNyxFxSlideCell* Cells, int32_t C,
                         int32_t R, int32_t S, int32_t T, TNyxFxRotation Rotation) noexcept {
  if (Work.Empty() || Dest.Empty() || Cells == nullptr || C <= 0 || R <= 0 || S <= 0 || T <= 0) return;
  const int64_t count = static_cast<int64_t>(C) * R;
  bool blends = false;
  for (int64_t k = 0; k < count && !blends; ++k) {
    const uint8_t a = static_cast<uint8_t>(Cells[k].Alpha & 0xFF);
    blends = a != 0 && a != 255;
  }
  TSlideComposer composer(Work, Dest, Cells, C, R, S, T, Rotation);
  if (blends) {
    for (int32_t tx = 0; tx < T; ++tx)
      for (int32_t ty = 0; ty < T; ++ty) composer.ComposeTileInColumns(tx, ty);
  } else if (T == 1) {
    composer.ComposeOpaqueOneTile();
  } else {
    composer.ComposeOpaque(T);
  }
  LeaveMMX();
}

}  // namespace nyx
