// The region value type behind HRGN: an exact set of integer points stored as y-x banded
// rectangles (bands sorted by y, rectangles in a band sorted by x, touching ones merged, and
// vertically adjacent bands with equal spans merged), so equal sets have equal storage.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/gdi/Gdi.h"

namespace nyx {

class Region {
 public:
  Region() = default;
  explicit Region(const RECT& r);

  static Region FromRects(const RECT* rects, size_t count);

  bool IsEmpty() const { return Rects_.empty(); }
  // NULLREGION, SIMPLEREGION or COMPLEXREGION.
  int Complexity() const;
  RECT Bounds() const;
  const std::vector<RECT>& Rects() const { return Rects_; }

  bool Contains(int32_t x, int32_t y) const;
  bool Intersects(const RECT& r) const;
  void Offset(int32_t dx, int32_t dy);
  void SetRect(const RECT& r);

  // Adds a rectangle in place: O(1) when it extends the last band or starts a new one below
  // (a mask picture's runs, row by row), the general union otherwise.
  void UniteRect(const RECT& r);

  // The set operation of the RGN_ modes (RGN_COPY answers a).
  static Region Combine(const Region& a, const Region& b, int mode);
  Region Intersected(const RECT& r) const;

  friend bool operator==(const Region&, const Region&) = default;

 private:
  std::vector<RECT> Rects_;
};

}  // namespace nyx
