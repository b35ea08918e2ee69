// Drawing primitives in logical coordinates: rectangle fills and frames, outlined rectangles and
// ellipses, pen lines (solid and styled, any width), single pixels, region fills, and the clipped
// span writers that the text and classic drawing rasterise through.
#include <algorithm>
#include <cmath>

#include "platform/gdi/GdiCore.h"

namespace nyx {

using namespace gdi;

namespace {

// The painting calls that take an HDC resolve it to a view, map logical coordinates to device
// ones, and paint through PaintDeviceRect for brushes or through the local span helpers for plain
// colours. The helpers clip in device coordinates and add the view's DeviceOffset only when they
// touch the raster. They do not report what they changed, so the shapes built on them call
// NotifyDrawn once their pixels are written. The current position is the state shared between
// calls: MoveToEx sets it, LineTo starts from it and advances it, and Polyline leaves it alone.
constexpr uint32_t kColorBits = 0x00FFFFFF;

// Calls fn(x0, x1) for every part of device row y within [x0, x1) that the clip lets through.
template <class F>
void ForClippedSpans(const GdiDcView& v, int32_t y, int32_t x0, int32_t x1, F&& fn) {
  const auto& rects = v.Clip->Rects();
  // The binary search and the early exits rely on the clip's rectangles being ordered in bands
  // from top to bottom, and from left to right within a band. The search skips the bands that end
  // at or above y.
  auto it = std::partition_point(rects.begin(), rects.end(), [y](const RECT& r) { return r.Bottom <= y; });
  for (; it != rects.end() && it->Top <= y; ++it) {
    if (it->Right <= x0) continue;
    if (it->Left >= x1) break;
    fn(std::max(x0, it->Left), std::min(x1, it->Right));
  }
}

// A non-null coverage array holds one byte per pixel of the unclipped span, so it needs count
// entries even when the clip hides some of them.
void DrawSpanOp(const GdiDcView& v, int32_t x, int32_t y, int32_t count, COLORREF color,
                const uint8_t* coverage, GdiSpanOp op) {
  if (!v.Target.Bits || count <= 0) return;
  const uint32_t c = BgraOf(color);
  std::vector<uint32_t> buf;
  // The sum is formed in 64 bits and then clamped, because x + count may not fit in 32 bits.
  ForClippedSpans(v, y, x, GdiClampCoord(int64_t{x} + count), [&](int32_t a, int32_t b) {
    const int32_t n = b - a;
    buf.resize(static_cast<size_t>(n));
    const int32_t tx = a + v.DeviceOffset.X, ty = y + v.DeviceOffset.Y;
    // Coverage is indexed from the unclipped start: with x = 10 and a clipped piece starting at a
    // = 14, reading begins at coverage[4].
    const uint8_t* cov = coverage ? coverage + (a - x) : nullptr;
    // A plain copy replaces every pixel of the piece, so the old row need not be loaded. The other
    // cases depend on the destination.
    if (op == GdiSpanOp::Copy && !cov) {
      std::fill(buf.begin(), buf.end(), c);
    } else {
      LoadRow(v.Target, tx, ty, n, buf.data());
      for (int32_t i = 0; i < n; ++i) {
        const uint32_t k = cov ? cov[i] : 255;
        uint32_t& d = buf[static_cast<size_t>(i)];
        switch (op) {
          // Copy and Xor cannot apply a pixel partly, so coverage becomes a yes or no at 128.
          // Missing coverage counts as 255, which is fully on.
          case GdiSpanOp::Copy:
            if (k >= 128) d = c;
            break;
          case GdiSpanOp::Xor:
            if (k >= 128) d ^= c;
            break;
          case GdiSpanOp::Blend: {
            if (k == 0) break;
            // The top byte of the destination survives a blend; only the three colour channels are
            // mixed.
            uint32_t result = d & ~kColorBits;
            for (int shift = 0; shift < 24; shift += 8) {
              const uint32_t sc = (c >> shift) & 0xFF, dc = (d >> shift) & 0xFF;
              // Adding 127 rounds the division to the nearest value. Source 200 over 100 at k =
              // 128 gives (25600 + 12700 + 127) / 255 = 150, and k = 255 yields the source
              // exactly.
              result |= ((sc * k + dc * (255 - k) + 127) / 255) << shift;
            }
            d = result;
            break;
          }
        }
      }
    }
    StoreRow(v.Target, tx, ty, n, buf.data());
  });
}

void SolidSpan(const GdiDcView& v, int32_t y, int32_t x0, int32_t x1, COLORREF color) {
  if (x1 > x0) DrawSpanOp(v, x0, y, x1 - x0, color, nullptr, GdiSpanOp::Copy);
}

void SolidRect(const GdiDcView& v, const RECT& r, COLORREF color) {
  // Cutting to the clip's bounding box first keeps a huge rectangle from walking rows that cannot
  // show. An empty or reversed rectangle runs no iterations or yields empty spans.
  const RECT b = v.Clip->Bounds();
  for (int32_t y = std::max(r.Top, b.Top); y < std::min(r.Bottom, b.Bottom); ++y)
    SolidSpan(v, y, std::max(r.Left, b.Left), std::min(r.Right, b.Right), color);
}

RECT Normalized(const RECT& r) {
  return {std::min(r.Left, r.Right), std::min(r.Top, r.Bottom), std::max(r.Left, r.Right),
          std::max(r.Top, r.Bottom)};
}

// Callers dereference the result without a check, so the stock brush used as the fallback must
// exist before anything is drawn.
const BrushObject* BrushOrDefault(HBRUSH b) {
  const BrushObject* o = FindBrush(b);
  return o ? o : FindBrush(T().StockBrushes[WHITE_BRUSH]);
}

const PenObject* PenOrDefault(HPEN p) {
  const PenObject* o = FindPen(p);
  // StockPens is indexed relative to WHITE_PEN, not by the raw stock object number.
  return o ? o : FindPen(T().StockPens[BLACK_PEN - WHITE_PEN]);
}

// On/off run lengths of the styled cosmetic pens.
const std::vector<int32_t>& DashPattern(int style) {
  // Even entries are drawn runs and odd entries are gaps, so each pattern needs an even number of
  // entries. The empty pattern means an unbroken line, which Rectangle also tests for.
  static const std::vector<int32_t> kDash{18, 6}, kDot{3, 3}, kDashDot{9, 6, 3, 6},
      kDashDotDot{9, 3, 3, 3, 3, 3}, kSolid{};
  switch (style) {
    case PS_DASH:
      return kDash;
    case PS_DOT:
      return kDot;
    case PS_DASHDOT:
      return kDashDot;
    case PS_DASHDOTDOT:
      return kDashDotDot;
    default:
      return kSolid;
  }
}

// A line from device a to device b, the end point excluded, with the pen's width and style.
// Step k lies at a + k on the major axis and at the ideal line's position rounded on the minor
// one, so the steps that can reach the clip are found by arithmetic and nothing else is walked.
void PenLine(const GdiDcView& v, const PenObject& pen, POINT a, POINT b) {
  if (pen.Style == PS_NULL || !v.Target.Bits || v.Clip->IsEmpty()) return;
  const int64_t ddx = int64_t{b.X} - a.X, ddy = int64_t{b.Y} - a.Y;
  const int64_t adx = std::abs(ddx), ady = std::abs(ddy);
  const bool xMajor = adx >= ady;
  const int64_t steps = xMajor ? adx : ady, minorLength = xMajor ? ady : adx;
  // Equal end points draw nothing, since the end is excluded; this also keeps the division by 2 *
  // steps below from dividing by zero.
  if (steps == 0) return;
  const int32_t w = std::max(1, pen.Width);
  // The pen's square spans lo pixels before the centre and hi after it. Width 3 gives 1 and 1;
  // width 4 gives 1 and 2, so the extra pixel falls to the right and below.
  const int32_t lo = (w - 1) / 2, hi = w / 2;
  const RECT cb = v.Clip->Bounds();
  const int64_t major0 = xMajor ? a.X : a.Y, minor0 = xMajor ? a.Y : a.X;
  const int64_t majorStep = (xMajor ? ddx : ddy) < 0 ? -1 : 1, minorStep = (xMajor ? ddy : ddx) < 0 ? -1 : 1;
  // The bounds are widened by the pen width because a step whose centre lies outside the clip can
  // still reach into it.
  const int64_t low = int64_t{xMajor ? cb.Left : cb.Top} - w,
                high = int64_t{xMajor ? cb.Right : cb.Bottom} + w;
  // Going right from X = -1000 with the clip's left at 0 and width 1, low is -1 and the walk
  // starts at k = 999. Going left from X = 500 with the clip's right at 100, high is 101 and it
  // starts at k = 400.
  const int64_t kLo = std::max<int64_t>(0, majorStep > 0 ? low - major0 : major0 - high + 1);
  const int64_t kHi = std::min<int64_t>(steps, majorStep > 0 ? high - major0 : major0 - low + 1);

  const std::vector<int32_t>& dashes = DashPattern(pen.Style);
  int64_t period = 0;
  for (int32_t d : dashes) period += d;
  // The box starts inverted so that the first drawn step sets all four sides. If no step is drawn,
  // it reaches NotifyDrawn still inverted.
  RECT drawn{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
  for (int64_t k = kLo; k < kHi; ++k) {
    bool on = true;
    if (period) {
      // The phase is counted from the line's start, not from the first visible step, so clipping
      // does not shift the dashes. For PS_DASHDOT, k = 40 leaves 16; taking off 9 and 6 leaves 1
      // in run 2, which is drawn.
      int64_t pos = k % period;
      size_t d = 0;
      while (pos >= dashes[d]) pos -= dashes[d++];
      on = d % 2 == 0;
    }
    // Gaps are painted in the background colour in OPAQUE mode and left untouched otherwise.
    if (!on && v.BkMode != OPAQUE) continue;
    const int64_t major = major0 + majorStep * k;
    // This rounds to the nearest pixel, with halves going away from the start: 10 steps with a
    // minor length of 3 give (30 + 10) / 20 = 2 at k = 5.
    const int64_t minor = minor0 + minorStep * ((2 * k * minorLength + steps) / (2 * steps));
    const int32_t x = static_cast<int32_t>(xMajor ? major : minor),
                  y = static_cast<int32_t>(xMajor ? minor : major);
    const COLORREF c = on ? pen.Color : v.BkColor;
    if (w == 1)
      SolidSpan(v, y, x, x + 1, c);
    else
      SolidRect(v, {x - lo, y - lo, x + hi + 1, y + hi + 1}, c);
    drawn = {std::min(drawn.Left, x - lo), std::min(drawn.Top, y - lo), std::max(drawn.Right, x + hi + 1),
             std::max(drawn.Bottom, y + hi + 1)};
  }
  NotifyDrawn(v, drawn);
}

// Rows of an ellipse inscribed in r: the half-open span of row y, empty when outside.
bool EllipseSpan(const RECT& r, int32_t y, int32_t& x0, int32_t& x1) {
  const double rx = (r.Right - r.Left) / 2.0, ry = (r.Bottom - r.Top) / 2.0;
  // A pen wider than the shape turns Ellipse's inner rectangle inside out; that is reported as no
  // span, and x0 and x1 stay unset.
  if (rx <= 0 || ry <= 0) return false;
  const double cx = (r.Left + r.Right) / 2.0, cy = (r.Top + r.Bottom) / 2.0;
  // Rows are sampled at their centre. For a 10 by 10 box at the origin, row 0 gives t = -0.9 and a
  // half width of about 2.18, so the span is 3 to 7.
  const double t = (y + 0.5 - cy) / ry;
  if (t <= -1 || t >= 1) return false;
  const double half = rx * std::sqrt(1 - t * t);
  x0 = static_cast<int32_t>(std::lround(cx - half));
  x1 = static_cast<int32_t>(std::lround(cx + half));
  return x1 > x0;
}

}  // namespace

// Only rows are limited here; DrawSpanOp clips the columns. NotifyDrawn is not called.
void GdiFillDeviceRect(const GdiDcView& view, const RECT& deviceRect, COLORREF color, GdiSpanOp op) {
  const RECT r = Normalized(deviceRect);
  const RECT b = view.Clip->Bounds();
  for (int32_t y = std::max(r.Top, b.Top); y < std::min(r.Bottom, b.Bottom); ++y)
    DrawSpanOp(view, r.Left, y, r.Right - r.Left, color, nullptr, op);
}

void GdiDrawSpan(const GdiDcView& view, int32_t x, int32_t y, int32_t count, COLORREF color,
                 const uint8_t* coverage, GdiSpanOp op) {
  DrawSpanOp(view, x, y, count, color, coverage, op);
}

bool FillRect(HDC dc, const RECT* r, HBRUSH brush) {
  const Target t = Resolve(dc);
  const BrushObject* b = FindBrush(brush);
  if (!t.Ok || !r || !b) return false;
  PaintDeviceRect(t.View, b, Normalized(t.View.ToDevice(*r)), PATCOPY);
  return true;
}

bool FrameRect(HDC dc, const RECT* r, HBRUSH brush) {
  const Target t = Resolve(dc);
  const BrushObject* b = FindBrush(brush);
  if (!t.Ok || !r || !b) return false;
  const RECT d = t.View.ToDevice(*r);
  // The corners are not reordered here, so a reversed or empty rectangle succeeds without
  // painting.
  if (d.Left >= d.Right || d.Top >= d.Bottom) return true;
  PaintDeviceRect(t.View, b, {d.Left, d.Top, d.Right, d.Top + 1}, PATCOPY);
  PaintDeviceRect(t.View, b, {d.Left, d.Bottom - 1, d.Right, d.Bottom}, PATCOPY);
  // The side columns leave out the top and bottom rows, which the two calls above have already
  // painted.
  PaintDeviceRect(t.View, b, {d.Left, d.Top + 1, d.Left + 1, d.Bottom - 1}, PATCOPY);
  PaintDeviceRect(t.View, b, {d.Right - 1, d.Top + 1, d.Right, d.Bottom - 1}, PATCOPY);
  return true;
}

bool InvertRect(HDC dc, const RECT* r) {
  const Target t = Resolve(dc);
  if (!t.Ok || !r) return false;
  // DSTINVERT depends on the destination alone, so no brush is passed.
  PaintDeviceRect(t.View, nullptr, Normalized(t.View.ToDevice(*r)), DSTINVERT);
  return true;
}

bool Rectangle(HDC dc, int32_t left, int32_t top, int32_t right, int32_t bottom) {
  const Target t = Resolve(dc);
  if (!t.Ok) return false;
  const GdiDcView& v = t.View;
  const RECT r = Normalized(v.ToDevice(RECT{left, top, right, bottom}));
  const PenObject& pen = *PenOrDefault(v.Pen);
  const BrushObject* brush = BrushOrDefault(v.Brush);
  if (pen.Style == PS_NULL) {
    // Without an outline the fill stops one pixel short on the right and bottom.
    PaintDeviceRect(v, brush, {r.Left, r.Top, r.Right - 1, r.Bottom - 1}, PATCOPY);
    return true;
  }
  const int32_t w = pen.Width;
  // The outline is centred on the edge pixels unless the style is PS_INSIDEFRAME. With width 3, an
  // r from 10 to 20 grows to 9 to 21, and its left band covers 9 to 11 around pixel 10.
  RECT outer = r;
  if (pen.Style != PS_INSIDEFRAME)
    outer = {r.Left - (w - 1) / 2, r.Top - (w - 1) / 2, r.Right + w / 2, r.Bottom + w / 2};
  const RECT inner{outer.Left + w, outer.Top + w, outer.Right - w, outer.Bottom - w};
  if (inner.Left < inner.Right && inner.Top < inner.Bottom) PaintDeviceRect(v, brush, inner, PATCOPY);
  if (DashPattern(pen.Style).empty()) {
    // The min and max keep the bands inside outer when the pen is thicker than the shape. Side
    // bands that come out reversed draw nothing.
    const RECT bands[4] = {
        {outer.Left, outer.Top, outer.Right, std::min(outer.Bottom, outer.Top + w)},
        {outer.Left, std::max(outer.Top, outer.Bottom - w), outer.Right, outer.Bottom},
        {outer.Left, outer.Top + w, std::min(outer.Right, outer.Left + w), outer.Bottom - w},
        {std::max(outer.Left, outer.Right - w), outer.Top + w, outer.Right, outer.Bottom - w}};
    for (const RECT& band : bands) SolidRect(v, band, pen.Color);
    NotifyDrawn(v, outer);
  } else {
    // The corners sit on the last pixel inside r, hence the - 1. PenLine leaves out each end
    // point, and the next side starts there, so the closed path has no missing corner.
    const POINT c[5] = {{r.Left, r.Top},
                        {r.Right - 1, r.Top},
                        {r.Right - 1, r.Bottom - 1},
                        {r.Left, r.Bottom - 1},
                        {r.Left, r.Top}};
    for (int i = 0; i < 4; ++i) PenLine(v, pen, c[i], c[i + 1]);
  }
  return true;
}

bool Ellipse(HDC dc, int32_t left, int32_t top, int32_t right, int32_t bottom) {
  const Target t = Resolve(dc);
  if (!t.Ok) return false;
  const GdiDcView& v = t.View;
  const RECT r = Normalized(v.ToDevice(RECT{left, top, right, bottom}));
  const PenObject& pen = *PenOrDefault(v.Pen);
  const BrushObject* brush = BrushOrDefault(v.Brush);
  // A null pen counts as width 0, which makes inner equal to r and lets the brush fill the whole
  // ellipse.
  const int32_t w = pen.Style == PS_NULL ? 0 : pen.Width;
  const RECT inner{r.Left + w, r.Top + w, r.Right - w, r.Bottom - w};
  const RECT cb = v.Clip->Bounds();
  for (int32_t y = std::max(r.Top, cb.Top); y < std::min(r.Bottom, cb.Bottom); ++y) {
    int32_t o0, o1, i0, i1;
    if (!EllipseSpan(r, y, o0, o1)) continue;
    const bool hasInner = EllipseSpan(inner, y, i0, i1);
    if (hasInner && brush->Style != BS_NULL) PaintDeviceRect(v, brush, {i0, y, i1, y + 1}, PATCOPY);
    if (w == 0) continue;
    // A row that crosses the interior gets outline only on either side of it; a row through the
    // top or bottom cap is all outline.
    if (hasInner) {
      SolidSpan(v, y, o0, i0, pen.Color);
      SolidSpan(v, y, i1, o1, pen.Color);
    } else {
      SolidSpan(v, y, o0, o1, pen.Color);
    }
  }
  NotifyDrawn(v, r);
  return true;
}

bool MoveToEx(HDC dc, int32_t x, int32_t y, POINT* old) {
  DcObject* d = T().Dcs.Find(dc.Value);
  if (!d) return false;
  if (old) *old = d->State.CurrentPosition;
  // The position is stored in logical units and mapped only when LineTo uses it, so a change of
  // origin in between moves the starting point.
  d->State.CurrentPosition = {x, y};
  return true;
}

bool GetCurrentPositionEx(HDC dc, POINT* pos) {
  const DcObject* d = T().Dcs.Find(dc.Value);
  if (!d || !pos) return false;
  *pos = d->State.CurrentPosition;
  return true;
}

bool LineTo(HDC dc, int32_t x, int32_t y) {
  const Target t = Resolve(dc);
  if (!t.Ok) return false;
  const GdiDcView& v = t.View;
  const POINT from = v.CurrentPosition;
  PenLine(v, *PenOrDefault(v.Pen), v.ToDevice(from.X, from.Y), v.ToDevice(x, y));
  // The position advances even when the pen is null or the line is clipped away.
  t.Dc->State.CurrentPosition = {x, y};
  return true;
}

bool Polyline(HDC dc, const POINT* points, int count) {
  if (!points || count < 2) return false;
  const Target t = Resolve(dc);
  if (!t.Ok) return false;
  const PenObject& pen = *PenOrDefault(t.View.Pen);
  // Each segment leaves out its end, which the next one draws as its start, so the last point of
  // the whole polyline stays unpainted. Dash patterns restart at every vertex.
  for (int i = 0; i + 1 < count; ++i)
    PenLine(t.View, pen, t.View.ToDevice(points[i].X, points[i].Y),
            t.View.ToDevice(points[i + 1].X, points[i + 1].Y));
  return true;
}

COLORREF SetPixel(HDC dc, int32_t x, int32_t y, COLORREF color) {
  const Target t = Resolve(dc);
  if (!t.Ok || !t.View.Target.Bits) return CLR_INVALID;
  const POINT p = t.View.ToDevice(x, y);
  if (!t.View.Clip->Contains(p.X, p.Y)) return CLR_INVALID;
  SolidSpan(t.View, p.Y, p.X, p.X + 1, color & kColorBits);
  NotifyDrawn(t.View, {p.X, p.Y, p.X + 1, p.Y + 1});
  // The pixel is read back, so the caller gets the colour the raster actually holds, not the one
  // it asked for.
  return GdiReadRasterPixel(t.View.Target, p.X + t.View.DeviceOffset.X, p.Y + t.View.DeviceOffset.Y);
}

COLORREF GetPixel(HDC dc, int32_t x, int32_t y) {
  const Target t = Resolve(dc);
  if (!t.Ok || !t.View.Target.Bits) return CLR_INVALID;
  const POINT p = t.View.ToDevice(x, y);
  if (!t.View.Clip->Contains(p.X, p.Y)) return CLR_INVALID;
  return GdiReadRasterPixel(t.View.Target, p.X + t.View.DeviceOffset.X, p.Y + t.View.DeviceOffset.Y);
}

bool FillRgn(HDC dc, HRGN region, HBRUSH brush) {
  const Target t = Resolve(dc);
  const RegionObject* r = T().Regions.Find(region.Value);
  const BrushObject* b = FindBrush(brush);
  if (!t.Ok || !r || !b) return false;
  // The region is logical; move it to device coordinates once.
  Region dev = r->Rgn;
  // Offset is applied to a copy, so the caller's region stays as it was. A viewport origin of 50
  // and a window origin of 20 shift it by 30.
  dev.Offset(GdiClampCoord(int64_t{t.View.ViewportOrg.X} - t.View.WindowOrg.X),
             GdiClampCoord(int64_t{t.View.ViewportOrg.Y} - t.View.WindowOrg.Y));
  for (const RECT& q : dev.Rects()) PaintDeviceRect(t.View, b, q, PATCOPY);
  return true;
}

bool PaintRgn(HDC dc, HRGN region) {
  const Target t = Resolve(dc);
  if (!t.Ok) return false;
  // The white brush replaces only a null handle; a non-null handle that finds no brush makes
  // FillRgn return false.
  return FillRgn(dc, region, t.View.Brush ? t.View.Brush : T().StockBrushes[WHITE_BRUSH]);
}

}  // namespace nyx
