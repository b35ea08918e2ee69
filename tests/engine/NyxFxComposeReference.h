// The slide composition exactly as defined, shared by the composition tests as their
// reference: cell columns outermost, each cell's pixel columns, then rows, every test per pixel
// (with zero records left alone).
#pragma once

#include <cstdint>

#include "engine/NyxFxBitmap.h"
#include "engine/NyxFxEffectProc.h"

namespace nyx {

// Paints each tile's cells into work from the pixels of dest that their records name. The quarter
// turns read the records as a grid R wide and C high. Both ends of a cell's pixel range are
// included, so neighbours share an edge line and the later cell is painted over the earlier. A
// blending record also changes dest, which later cells may read, so the loop order is part of the
// result.
inline void ReferenceSlide(TNyxFxBitmap& work, TNyxFxBitmap& dest, const TNyxFxSlideCell* cells, int32_t C,
                           int32_t R, int32_t S, int32_t T, TNyxFxRotation rot) {
  // Rounded up past the tile: width 45 with T 2 gives 23, so tile 1 starts at 23 and the bounds
  // test drops column 46.
  const int32_t TW = work.Width() / T + 1, TH = work.Height() / T + 1;
  for (int32_t tx = 0; tx < T; ++tx)
    for (int32_t ty = 0; ty < T; ++ty)
      for (int32_t i = 0; i < C; ++i)
        for (int32_t j = 0; j < R; ++j)
          for (int32_t x = S * i; x <= S * (i + 1); ++x)
            for (int32_t y = S * j; y <= S * (j + 1); ++y) {
              const int32_t px = tx * TW + x, py = ty * TH + y;
              TNyxFxSlideCell rec{};
              int32_t sc = 0, sr = 0;
              if (rot == krNone) {
                rec = cells[j * C + i];
                sc = rec.Col, sr = rec.Row;
              } else if (rot == krRotate90) {
                // With C 3 and R 2, frame cell (0, 0) reads cells[4]; a record there naming its
                // own place (Col 0, Row 2) gives sc 0, sr 0.
                rec = cells[(C - 1 - i) * R + j];
                sc = C - 1 - rec.Row, sr = rec.Col;
              } else if (rot == krRotate180) {
                rec = cells[(R - 1 - j) * C + (C - 1 - i)];
                sc = C - 1 - rec.Col, sr = R - 1 - rec.Row;
              } else {
                rec = cells[i * R + (R - 1 - j)];
                sc = rec.Row, sr = R - 1 - rec.Col;
              }
              const int32_t sx = sc * S + tx * TW + (x - S * i), sy = sr * S + ty * TH + (y - S * j);
              const bool inside = px >= 0 && py >= 0 && px < work.Width() && py < work.Height() &&
                                  px < dest.Width() && py < dest.Height() && sx >= 0 && sy >= 0 &&
                                  sx < dest.Width() && sy < dest.Height() && tx * TW <= sx &&
                                  sx <= (tx + 1) * TW && ty * TH <= sy && sy <= (ty + 1) * TH;
              if (!inside) continue;
              const TNyxFxColor d = dest.GetPixel(sx, sy);
              const uint8_t a = rec.Alpha & 0xFF;
              if ((d >> 24) == 0 || a == 0) continue;
              if (a == 255) {
                work.SetPixel(px, py, d);
              } else {
                const TNyxFxColor top = (d & 0x00FFFFFFu) | (TNyxFxColor{a} << 24);
                // The new alpha stays in dest, so a later cell reading this pixel takes it with
                // the changed alpha.
                dest.SetPixel(sx, sy, top);
                work.SetPixel(px, py, FxBlendTable.BlendPixel(top, work.GetPixel(px, py)));
              }
            }
}

}  // namespace nyx
