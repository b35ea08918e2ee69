// Small drawing helpers shared by the classic and themed drawing: solid fills, lines and
// pixel masks in logical coordinates through a DC's view, with one surface notification for
// everything drawn. Internal to the drawing layer.
#pragma once

#include <algorithm>
#include <cstdint>

#include "platform/gdi/GdiInternal.h"

namespace nyx {

class ClassicPainter {
 public:
  explicit ClassicPainter(HDC dc) { FValid = GetDcView(dc, &FView); }
  ~ClassicPainter() {
    if (FValid && FTouched.Right > FTouched.Left && FTouched.Bottom > FTouched.Top)
      GdiNotifyDrawn(FView, FTouched);
  }
  ClassicPainter(const ClassicPainter&) = delete;
  ClassicPainter& operator=(const ClassicPainter&) = delete;

  bool Valid() const { return FValid; }
  const GdiDcView& View() const { return FView; }

  void Fill(const RECT& logical, COLORREF color, GdiSpanOp op = GdiSpanOp::Copy) {
    if (logical.Right <= logical.Left || logical.Bottom <= logical.Top) return;
    // In 64 bits and clamped far outside any raster, so huge rectangles and origins cannot wrap.
    const int64_t dx = int64_t{FView.ViewportOrg.X} - FView.WindowOrg.X;
    const int64_t dy = int64_t{FView.ViewportOrg.Y} - FView.WindowOrg.Y;
    auto clamp = [](int64_t v) {
      return static_cast<int32_t>(std::clamp<int64_t>(v, -(int64_t{1} << 30), int64_t{1} << 30));
    };
    const RECT device{clamp(logical.Left + dx), clamp(logical.Top + dy), clamp(logical.Right + dx),
                      clamp(logical.Bottom + dy)};
    GdiFillDeviceRect(FView, device, color, op);
    Touch(device);
  }
  void Pixel(int32_t x, int32_t y, COLORREF color) { Fill({x, y, x + 1, y + 1}, color); }
  // The part of a logical rectangle that can reach the target: per-pixel loops run over this
  // only, so a huge rectangle costs no more than the visible pixels.
  RECT Visible(const RECT& logical) const {
    const RECT bounds = FView.Clip ? FView.Clip->Bounds() : RECT{};
    const int64_t dx = int64_t{FView.WindowOrg.X} - FView.ViewportOrg.X;
    const int64_t dy = int64_t{FView.WindowOrg.Y} - FView.ViewportOrg.Y;
    const int64_t left = std::max<int64_t>(logical.Left, bounds.Left + dx);
    const int64_t top = std::max<int64_t>(logical.Top, bounds.Top + dy);
    const int64_t right = std::min<int64_t>(logical.Right, bounds.Right + dx);
    const int64_t bottom = std::min<int64_t>(logical.Bottom, bounds.Bottom + dy);
    if (right <= left || bottom <= top) return {};
    return {static_cast<int32_t>(left), static_cast<int32_t>(top), static_cast<int32_t>(right),
            static_cast<int32_t>(bottom)};
  }
  void HLine(int32_t x0, int32_t x1, int32_t y, COLORREF color) { Fill({x0, y, x1, y + 1}, color); }
  void VLine(int32_t x, int32_t y0, int32_t y1, COLORREF color) { Fill({x, y0, x + 1, y1}, color); }
  // A 50 % dither of two colours, aligned to device pixels so neighbouring fills join up.
  // The checker is a pattern like any brush's: anchored at the DC's brush origin.
  void Checker(const RECT& logical, COLORREF even, COLORREF odd) {
    const RECT r = Visible(logical);
    for (int32_t y = r.Top; y < r.Bottom; ++y) {
      for (int32_t x = r.Left; x < r.Right; ++x) {
        const POINT d = FView.ToDevice(x, y);
        Pixel(x, y, ((d.X - FView.BrushOrg.X + d.Y - FView.BrushOrg.Y) & 1) == 0 ? even : odd);
      }
    }
  }
  // Blends a coverage row (device coordinates).
  void Span(int32_t deviceX, int32_t deviceY, int32_t count, COLORREF color, const uint8_t* coverage) {
    GdiDrawSpan(FView, deviceX, deviceY, count, color, coverage, GdiSpanOp::Blend);
    Touch({deviceX, deviceY, deviceX + count, deviceY + 1});
  }

 private:
  void Touch(const RECT& r) {
    if (FTouched.Right <= FTouched.Left) {
      FTouched = r;
      return;
    }
    FTouched = {std::min(FTouched.Left, r.Left), std::min(FTouched.Top, r.Top),
                std::max(FTouched.Right, r.Right), std::max(FTouched.Bottom, r.Bottom)};
  }

  GdiDcView FView;
  bool FValid = false;
  RECT FTouched{};
};

}  // namespace nyx
