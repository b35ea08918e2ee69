// Block transfers: BitBlt, StretchBlt, PatBlt and the colour-keyed TransparentBlt, between any
// of the pixel formats, through the destination's clip region. Every row goes through one
// pipeline (load source with the colour/monochrome conversions, load pattern and destination
// when the operation reads them, combine, store); a plain copy between equal formats is a
// row memcpy.
#include <algorithm>
#include <cstring>

#include "platform/gdi/GdiCore.h"

namespace nyx {

using namespace gdi;

namespace {

constexpr uint32_t kWhite = 0x00FFFFFF;

int32_t PosMod(int64_t a, int32_t m) {
  const int64_t r = a % m;
  return static_cast<int32_t>(r < 0 ? r + m : r);
}

// Nearest-pixel mapping of destination index i (0 .. dst - 1) onto 0 .. src - 1, sampling at
// pixel centres; mirrored when asked.
int32_t MapIndex(int64_t i, int64_t dst, int64_t src, bool mirror) {
  if (mirror) i = dst - 1 - i;
  return static_cast<int32_t>(((2 * i + 1) * src) / (2 * dst));
}

struct Source {
  GdiRaster Raster;
  POINT Offset;         // device to raster
  uint32_t BkBgra = 0;  // for colour to monochrome
  int32_t RowBase = 0;  // raster row of a private copy's row 0 (overlapping copies)
  std::vector<uint8_t> Copy;
};

// Loads n source pixels of raster row y from column x, converted for the destination.
// Raw: the source's own colours (what a colour key is compared with), converted later.
void LoadSource(const Source& s, const GdiDcView& dst, int32_t x, int32_t y, int32_t n, uint32_t* out,
                bool raw) {
  const GdiRaster& r = s.Raster;
  const int32_t ry = y - s.RowBase;
  if (raw) {
    LoadRow(r, x, ry, n, out);
    return;
  }
  if (r.Mono) {
    LoadBits(r, x, ry, n, out);
    if (dst.Target.Mono) {
      for (int32_t i = 0; i < n; ++i) out[i] = out[i] ? kWhite : 0;
    } else {
      const uint32_t fore = BgraOf(dst.TextColor), back = BgraOf(dst.BkColor);
      for (int32_t i = 0; i < n; ++i) out[i] = out[i] ? back : fore;
    }
    return;
  }
  LoadRow(r, x, ry, n, out);
  if (dst.Target.Mono)
    for (int32_t i = 0; i < n; ++i) out[i] = (out[i] & kWhite) == s.BkBgra ? kWhite : 0;
}

struct Job {
  const GdiDcView* Dst = nullptr;
  const Source* Src = nullptr;
  const BrushObject* Brush = nullptr;
  uint8_t Code = 0xCC;
  bool Keyed = false;
  uint32_t KeyBgra = 0;
  RECT D;  // destination, device coordinates
  RECT S;  // source, raster coordinates
  bool Stretch = false;
  bool MirrorX = false, MirrorY = false;
};

bool SameLayout(const GdiRaster& a, const GdiRaster& b) {
  if (a.BitsPerPixel != b.BitsPerPixel || a.Mono != b.Mono) return false;
  if (a.BitsPerPixel >= 24) return true;
  return a.ColorCount == b.ColorCount &&
         std::memcmp(a.ColorTable, b.ColorTable, sizeof(RGBQUAD) * static_cast<size_t>(a.ColorCount)) == 0;
}

void Run(const Job& job) {
  const GdiDcView& dst = *job.Dst;
  const GdiRaster& target = dst.Target;
  const POINT off = dst.DeviceOffset;
  const bool useS = job.Src != nullptr;
  const bool useD = job.Keyed || RopUsesDest(job.Code);
  const bool useP = !job.Keyed && RopUsesPattern(job.Code);
  const int32_t dw = job.D.Right - job.D.Left, dh = job.D.Bottom - job.D.Top;
  const int32_t sw = job.S.Right - job.S.Left, sh = job.S.Bottom - job.S.Top;

  // Limit the destination to where the clip allows and the source exists.
  RECT area = job.D;
  const RECT cb = dst.Clip->Bounds();
  area = {std::max(area.Left, cb.Left), std::max(area.Top, cb.Top), std::min(area.Right, cb.Right),
          std::min(area.Bottom, cb.Bottom)};
  if (area.Left >= area.Right || area.Top >= area.Bottom) return;

  // A solid brush copied onto a 32-bit colour target is a plain row fill. It is the commonest
  // call of all (backgrounds, faces, frames), so it skips the row buffers and combiners; like
  // every operation that does not read the destination it writes alpha 0.
  if (!useS && !job.Keyed && job.Code == 0xF0 && target.BitsPerPixel == 32 && !target.Mono &&
      job.Brush->Style != BS_PATTERN) {
    const uint32_t value = BgraOf(job.Brush->Color) & kWhite;
    for (const RECT& c : dst.Clip->Rects()) {
      const RECT r{std::max(c.Left, area.Left), std::max(c.Top, area.Top), std::min(c.Right, area.Right),
                   std::min(c.Bottom, area.Bottom)};
      if (r.Left >= r.Right || r.Top >= r.Bottom) continue;
      for (int32_t y = r.Top; y < r.Bottom; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(target.Row(y + off.Y)) + (r.Left + off.X);
        std::fill_n(row, r.Right - r.Left, value);
      }
    }
    NotifyDrawn(dst, area);
    return;
  }

  std::vector<int32_t> cols, rows;
  if (useS) {
    const GdiRaster& sr = job.Src->Raster;
    const int32_t srcTop = job.Src->RowBase, srcBottom = job.Src->RowBase + sr.Height;
    if (!job.Stretch) {
      const int32_t shiftX = job.S.Left - job.D.Left, shiftY = job.S.Top - job.D.Top;
      area.Left = std::max(area.Left, -shiftX);
      area.Right = std::min(area.Right, sr.Width - shiftX);
      area.Top = std::max(area.Top, srcTop - shiftY);
      area.Bottom = std::min(area.Bottom, srcBottom - shiftY);
    } else {
      // Tables for the visible part only; mapped positions outside the source are dropped,
      // and as the mapping is monotonic the kept part stays one interval.
      cols.resize(static_cast<size_t>(area.Right - area.Left));
      int32_t firstOk = area.Right, lastOk = area.Left - 1;
      for (int32_t x = area.Left; x < area.Right; ++x) {
        const int32_t c = job.S.Left + MapIndex(x - job.D.Left, dw, sw, job.MirrorX);
        cols[static_cast<size_t>(x - area.Left)] = c;
        if (c >= 0 && c < sr.Width) {
          firstOk = std::min(firstOk, x);
          lastOk = std::max(lastOk, x);
        }
      }
      rows.resize(static_cast<size_t>(area.Bottom - area.Top));
      int32_t firstRow = area.Bottom, lastRow = area.Top - 1;
      for (int32_t y = area.Top; y < area.Bottom; ++y) {
        const int32_t r = job.S.Top + MapIndex(y - job.D.Top, dh, sh, job.MirrorY);
        rows[static_cast<size_t>(y - area.Top)] = r;
        if (r >= srcTop && r < srcBottom) {
          firstRow = std::min(firstRow, y);
          lastRow = std::max(lastRow, y);
        }
      }
      const RECT old = area;
      area = {firstOk, firstRow, lastOk + 1, lastRow + 1};
      if (area.Left >= area.Right || area.Top >= area.Bottom) return;
      cols.erase(cols.begin(), cols.begin() + (area.Left - old.Left));
      cols.resize(static_cast<size_t>(area.Right - area.Left));
      rows.erase(rows.begin(), rows.begin() + (area.Top - old.Top));
      rows.resize(static_cast<size_t>(area.Bottom - area.Top));
    }
    if (area.Left >= area.Right || area.Top >= area.Bottom) return;
  }

  const bool plainCopy = useS && !job.Stretch && !job.Keyed && job.Code == 0xCC &&
                         SameLayout(job.Src->Raster, target) && target.BitsPerPixel >= 8;
  const int32_t maxSpan = area.Right - area.Left;
  // Buffers an operation does not read stay zero, so the row combiners need no special cases.
  std::vector<uint32_t> sBuf(maxSpan), dBuf(maxSpan), pBuf(maxSpan), out(maxSpan), rowBuf;
  int32_t cachedRow = INT32_MIN, cachedFrom = 0;
  const bool srcMono = useS && job.Src->Raster.Mono;
  const uint32_t keyFore = BgraOf(dst.TextColor), keyBack = BgraOf(dst.BkColor);
  // An enlarging 32-bit copy writes straight into the target and repeats a row by copying it.
  const bool directStretch = useS && job.Stretch && !job.Keyed && job.Code == 0xCC &&
                             target.BitsPerPixel == 32 && !target.Mono && job.Src->Raster.BitsPerPixel != 1;

  for (const RECT& c : dst.Clip->Rects()) {
    const RECT r{std::max(c.Left, area.Left), std::max(c.Top, area.Top), std::min(c.Right, area.Right),
                 std::min(c.Bottom, area.Bottom)};
    if (r.Left >= r.Right || r.Top >= r.Bottom) continue;
    const int32_t n = r.Right - r.Left;
    int32_t previousSourceRow = INT32_MIN;
    for (int32_t y = r.Top; y < r.Bottom; ++y) {
      const int32_t ty = y + off.Y, tx = r.Left + off.X;
      if (plainCopy) {
        const int32_t bpp = target.BitsPerPixel / 8;
        const int32_t sx = r.Left + job.S.Left - job.D.Left,
                      sy = y + job.S.Top - job.D.Top - job.Src->RowBase;
        std::memcpy(target.Row(ty) + static_cast<size_t>(tx) * bpp,
                    job.Src->Raster.Row(sy) + static_cast<size_t>(sx) * bpp, static_cast<size_t>(n) * bpp);
        continue;
      }
      if (useS) {
        if (!job.Stretch) {
          LoadSource(*job.Src, dst, r.Left + job.S.Left - job.D.Left, y + job.S.Top - job.D.Top, n,
                     sBuf.data(), job.Keyed);
        } else {
          // Gather from the source row; a row repeated by enlargement is loaded once.
          const int32_t sy = rows[static_cast<size_t>(y - area.Top)];
          const int32_t* cm = cols.data() + (r.Left - area.Left);
          if (sy != cachedRow) {
            const int32_t from = std::min(cols.front(), cols.back());
            const int32_t to = std::max(cols.front(), cols.back());
            rowBuf.resize(static_cast<size_t>(to - from + 1));
            LoadSource(*job.Src, dst, from, sy, to - from + 1, rowBuf.data(), job.Keyed);
            cachedRow = sy;
            cachedFrom = from;
          }
          if (directStretch) {
            uint8_t* to = target.Row(ty) + static_cast<size_t>(tx) * 4;
            if (sy == previousSourceRow) {
              std::memcpy(to, target.Row(ty - 1) + static_cast<size_t>(tx) * 4, static_cast<size_t>(n) * 4);
            } else {
              for (int32_t i = 0; i < n; ++i)
                std::memcpy(to + static_cast<size_t>(i) * 4, &rowBuf[static_cast<size_t>(cm[i] - cachedFrom)],
                            4);
            }
            previousSourceRow = sy;
            continue;
          }
          for (int32_t i = 0; i < n; ++i) sBuf[i] = rowBuf[static_cast<size_t>(cm[i] - cachedFrom)];
        }
      }
      if (useP) {
        PatternRow(*job.Brush, dst, r.Left, y, n, pBuf.data());
        // On a monochrome target a brush colour is black or white before it combines.
        if (target.Mono)
          for (int32_t i = 0; i < n; ++i) pBuf[i] = NearestIndex(target.ColorTable, 2, pBuf[i]) ? kWhite : 0;
      }
      if (useD) LoadRow(target, tx, ty, n, dBuf.data());
      if (job.Keyed) {
        // The key is compared with the source's own colour; the rest converts as in a copy.
        for (int32_t i = 0; i < n; ++i) {
          const uint32_t own = sBuf[i] & kWhite;
          if (own == job.KeyBgra) {
            out[i] = dBuf[i];
            continue;
          }
          uint32_t c = own;
          if (srcMono && !target.Mono)
            c = own ? keyBack : keyFore;
          else if (!srcMono && target.Mono)
            c = own == job.Src->BkBgra ? kWhite : 0;
          out[i] = c | (dBuf[i] & ~kWhite);
        }
      } else if (job.Code == 0xCC) {
        std::memcpy(out.data(), sBuf.data(), static_cast<size_t>(n) * 4);
      } else if (useD) {
        ApplyRopRow(job.Code, pBuf.data(), sBuf.data(), dBuf.data(), out.data(), n);
      } else {
        for (int32_t i = 0; i < n; ++i)
          out[i] = ApplyRop(job.Code, useP ? pBuf[i] : 0, useS ? sBuf[i] : 0, 0) & kWhite;
      }
      StoreRow(target, tx, ty, n, out.data());
    }
  }
  NotifyDrawn(dst, area);
}

// Sets up the source side: its raster, its background colour, and a private copy of the rows
// it reads when it shares memory with the destination.
bool PrepareSource(HDC src, const GdiDcView& dst, const RECT& sDevice, Source& s, RECT& sRaster) {
  const Target t = Resolve(src);
  if (!t.Ok || !t.View.Target.Bits) return false;
  s.Raster = t.View.Target;
  s.Offset = t.View.DeviceOffset;
  s.BkBgra = BgraOf(t.View.BkColor);
  sRaster = {sDevice.Left + s.Offset.X, sDevice.Top + s.Offset.Y, sDevice.Right + s.Offset.X,
             sDevice.Bottom + s.Offset.Y};
  if (s.Raster.Bits == dst.Target.Bits) {
    const int32_t top = std::max(0, sRaster.Top), bottom = std::min(s.Raster.Height, sRaster.Bottom);
    if (top >= bottom) return false;
    s.Copy.resize(static_cast<size_t>(bottom - top) * s.Raster.Stride);
    for (int32_t y = top; y < bottom; ++y)
      std::memcpy(s.Copy.data() + static_cast<size_t>(y - top) * s.Raster.Stride, s.Raster.Row(y),
                  static_cast<size_t>(s.Raster.Stride));
    s.Raster.Bits = s.Copy.data();
    s.Raster.Height = bottom - top;
    s.Raster.TopDown = true;
    s.RowBase = top;
  }
  return true;
}

const BrushObject* SelectedBrush(const GdiDcView& v) {
  const BrushObject* b = FindBrush(v.Brush);
  return b ? b : FindBrush(T().StockBrushes[WHITE_BRUSH]);
}

bool Transfer(HDC dest, int32_t x, int32_t y, int32_t w, int32_t h, HDC src, int32_t sx, int32_t sy,
              int32_t sw, int32_t sh, uint32_t rop, bool keyed, COLORREF key) {
  const Target d = Resolve(dest);
  if (!d.Ok) return false;
  Job job;
  job.Dst = &d.View;
  job.Code = RopCode(rop);
  job.Keyed = keyed;
  job.KeyBgra = BgraOf(key & kWhite);
  const bool useS = keyed || RopUsesSource(job.Code);
  if (!keyed && RopUsesPattern(job.Code)) {
    job.Brush = SelectedBrush(d.View);
    if (job.Brush->Style == BS_NULL) return true;  // a hollow brush paints nothing
  }
  if (!d.View.Target.Bits) return true;
  const POINT p = d.View.ToDevice(x, y);
  const int32_t px2 = GdiClampCoord(int64_t{p.X} + w), py2 = GdiClampCoord(int64_t{p.Y} + h);
  job.D = {std::min(p.X, px2), std::min(p.Y, py2), std::max(p.X, px2), std::max(p.Y, py2)};
  if (job.D.Left == job.D.Right || job.D.Top == job.D.Bottom) return true;
  Source s;
  if (useS) {
    if (sw == 0 || sh == 0) return false;
    const Target st = Resolve(src);
    if (!st.Ok) return false;
    const POINT q = st.View.ToDevice(sx, sy);
    const int32_t qx2 = GdiClampCoord(int64_t{q.X} + sw), qy2 = GdiClampCoord(int64_t{q.Y} + sh);
    const RECT sDev{std::min(q.X, qx2), std::min(q.Y, qy2), std::max(q.X, qx2), std::max(q.Y, qy2)};
    if (sDev.Left == sDev.Right || sDev.Top == sDev.Bottom) return true;
    if (!PrepareSource(src, d.View, sDev, s, job.S)) return true;
    job.Src = &s;
    job.MirrorX = (w < 0) != (sw < 0);
    job.MirrorY = (h < 0) != (sh < 0);
    job.Stretch = job.MirrorX || job.MirrorY || job.D.Right - job.D.Left != job.S.Right - job.S.Left ||
                  job.D.Bottom - job.D.Top != job.S.Bottom - job.S.Top;
  }
  Run(job);
  return true;
}

}  // namespace

namespace gdi {

void PatternRow(const BrushObject& brush, const GdiDcView& view, int32_t x, int32_t y, int32_t n,
                uint32_t* out) {
  if (brush.Style != BS_PATTERN || brush.PatWidth <= 0 || brush.PatHeight <= 0) {
    std::fill(out, out + n, BgraOf(brush.Color));
    return;
  }
  // Patterns are anchored at the brush origin in device coordinates.
  const int32_t py = PosMod(int64_t{y} - view.BrushOrg.Y, brush.PatHeight);
  const uint32_t* row = brush.Pattern.data() + static_cast<size_t>(py) * brush.PatWidth;
  int32_t px = PosMod(int64_t{x} - view.BrushOrg.X, brush.PatWidth);
  const uint32_t fore = BgraOf(view.TextColor), back = BgraOf(view.BkColor);
  for (int32_t i = 0; i < n; ++i) {
    const uint32_t v = row[px];
    out[i] = brush.PatMono ? (v ? back : fore) : v;
    if (++px == brush.PatWidth) px = 0;
  }
}

void PaintDeviceRect(const GdiDcView& view, const BrushObject* brush, RECT r, uint32_t rop) {
  if (!view.Target.Bits || r.Left >= r.Right || r.Top >= r.Bottom) return;
  Job job;
  job.Dst = &view;
  job.Code = RopCode(rop);
  if (RopUsesPattern(job.Code)) {
    if (!brush || brush->Style == BS_NULL) return;
    job.Brush = brush;
  }
  job.D = r;
  Run(job);
}

}  // namespace gdi

bool BitBlt(HDC dest, int32_t x, int32_t y, int32_t width, int32_t height, HDC src, int32_t srcX,
            int32_t srcY, uint32_t rop) {
  return Transfer(dest, x, y, width, height, src, srcX, srcY, width, height, rop, false, 0);
}

bool StretchBlt(HDC dest, int32_t x, int32_t y, int32_t width, int32_t height, HDC src, int32_t srcX,
                int32_t srcY, int32_t srcWidth, int32_t srcHeight, uint32_t rop) {
  return Transfer(dest, x, y, width, height, src, srcX, srcY, srcWidth, srcHeight, rop, false, 0);
}

bool PatBlt(HDC dc, int32_t x, int32_t y, int32_t width, int32_t height, uint32_t rop) {
  if (RopUsesSource(RopCode(rop))) return false;
  return Transfer(dc, x, y, width, height, HDC(), 0, 0, 0, 0, rop, false, 0);
}

bool TransparentBlt(HDC dest, int32_t x, int32_t y, int32_t width, int32_t height, HDC src, int32_t srcX,
                    int32_t srcY, int32_t srcWidth, int32_t srcHeight, uint32_t key) {
  if (width < 0 || height < 0 || srcWidth < 0 || srcHeight < 0) return false;
  return Transfer(dest, x, y, width, height, src, srcX, srcY, srcWidth, srcHeight, 0, true, key);
}

}  // namespace nyx
