// The region calls over HRGN handles; the set algebra itself is the Region value type.
#include <algorithm>
#include <cstring>

#include "platform/gdi/GdiCore.h"

namespace nyx {

using namespace gdi;

namespace {

// Resolves HRGN handles to RegionObject entries in the table behind T().Regions and runs each call
// on the Region value held there. NewRegion is the one place here that adds entries; the other
// calls look a handle up first. A handle that is not found yields the call's failure value: false,
// ERROR, 0 or an empty list. The int-returning calls otherwise report the region's complexity, so
// an empty region is distinct from a failure.
RegionObject* FindRgn(HRGN r) {
  return T().Regions.Find(r.Value);
}

HRGN NewRegion(Region r) {
  auto obj = std::make_unique<RegionObject>();
  obj->Rgn = std::move(r);
  return HRGN(T().Regions.Add(std::move(obj)));
}

}  // namespace

// Corners may come in either order, and a rectangle without area still gets a handle, to an empty
// region.
HRGN CreateRectRgn(int32_t left, int32_t top, int32_t right, int32_t bottom) {
  return NewRegion(Region(RECT{left, top, right, bottom}));
}

HRGN CreateRectRgnIndirect(const RECT* r) {
  return r ? CreateRectRgn(r->Left, r->Top, r->Right, r->Bottom) : HRGN();
}

// A null pointer is accepted only with a count of 0, which creates an empty region.
HRGN CreateRegionFromRects(const RECT* rects, size_t count) {
  if (!rects && count) return HRGN();
  return NewRegion(Region::FromRects(rects, count));
}

bool SetRectRgn(HRGN region, int32_t left, int32_t top, int32_t right, int32_t bottom) {
  RegionObject* r = FindRgn(region);
  if (!r) return false;
  r->Rgn.SetRect({left, top, right, bottom});
  return true;
}

int CombineRgn(HRGN dest, HRGN src1, HRGN src2, int mode) {
  RegionObject* d = FindRgn(dest);
  const RegionObject* a = FindRgn(src1);
  if (!d || !a || mode < RGN_AND || mode > RGN_COPY) return ERROR;
  if (mode == RGN_COPY) {
    d->Rgn = a->Rgn;
  } else {
    // Looked up only here, so src2 may be an invalid handle when the mode is RGN_COPY.
    const RegionObject* b = FindRgn(src2);
    if (!b) return ERROR;
    if (d == a && mode == RGN_OR && b->Rgn.Complexity() == SIMPLEREGION)
      d->Rgn.UniteRect(b->Rgn.Rects().front());  // growing a region one rectangle at a time
    else
      d->Rgn = Region::Combine(a->Rgn, b->Rgn, mode);  // dest may be either source
  }
  return d->Rgn.Complexity();
}

bool PtInRegion(HRGN region, int32_t x, int32_t y) {
  const RegionObject* r = FindRgn(region);
  return r && r->Rgn.Contains(x, y);
}

bool RectInRegion(HRGN region, const RECT* rect) {
  const RegionObject* r = FindRgn(region);
  if (!r || !rect) return false;
  // Intersects answers false for reversed edges, so they are sorted first: {10, 10, 0, 0} is
  // tested as {0, 0, 10, 10}.
  const RECT n{std::min(rect->Left, rect->Right), std::min(rect->Top, rect->Bottom),
               std::max(rect->Left, rect->Right), std::max(rect->Top, rect->Bottom)};
  return r->Rgn.Intersects(n);
}

int OffsetRgn(HRGN region, int32_t dx, int32_t dy) {
  RegionObject* r = FindRgn(region);
  if (!r) return ERROR;
  r->Rgn.Offset(dx, dy);
  // A move past the integer range can cut everything away, so the result may be NULLREGION even if
  // the region had area before.
  return r->Rgn.Complexity();
}

int GetRgnBox(HRGN region, RECT* box) {
  const RegionObject* r = FindRgn(region);
  if (!r || !box) return ERROR;
  *box = r->Rgn.Bounds();
  return r->Rgn.Complexity();
}

bool EqualRgn(HRGN a, HRGN b) {
  const RegionObject* ra = FindRgn(a);
  const RegionObject* rb = FindRgn(b);
  return ra && rb && ra->Rgn == rb->Rgn;  // the banded form is canonical
}

uint32_t GetRegionData(HRGN region, uint32_t size, RGNDATA* data) {
  const RegionObject* r = FindRgn(region);
  if (!r) return 0;
  const auto& rects = r->Rgn.Rects();
  const uint64_t need = sizeof(RGNDATAHEADER) + rects.size() * sizeof(RECT);
  if (need > UINT32_MAX) return 0;
  // A null or too small buffer is left untouched and the required byte count returned, so callers
  // can ask for the size first, then compare the result with the size they passed.
  if (!data || size < need) return static_cast<uint32_t>(need);
  RGNDATAHEADER h;
  h.nCount = static_cast<uint32_t>(rects.size());
  h.nRgnSize = static_cast<uint32_t>(rects.size() * sizeof(RECT));
  h.rcBound = r->Rgn.Bounds();
  auto* bytes = reinterpret_cast<uint8_t*>(data);
  std::memcpy(bytes, &h, sizeof h);
  // An empty vector may return a null data pointer, which memcpy must not receive even for zero
  // bytes.
  if (!rects.empty()) std::memcpy(bytes + sizeof h, rects.data(), rects.size() * sizeof(RECT));
  return static_cast<uint32_t>(need);
}

// Returns a copy, which later changes to the region do not affect. An unknown handle and an empty
// region look the same here.
std::vector<RECT> GetRegionRects(HRGN region) {
  const RegionObject* r = FindRgn(region);
  return r ? r->Rgn.Rects() : std::vector<RECT>{};
}

}  // namespace nyx
