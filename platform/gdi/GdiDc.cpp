// Device contexts: memory and window-surface DCs, object selection with bitmap ownership, the
// saved-state stack, window and viewport origins, the clip region (kept in device coordinates)
// and the colour and mode settings.
#include <algorithm>

#include "platform/gdi/GdiCore.h"

namespace nyx {

using namespace gdi;

namespace {

// Keeps device contexts in a handle table and implements the calls that select objects, save and
// restore state, move origins and change the clip. Setters look up the DcObject and edit its
// State, while drawing code goes through Resolve, which gathers the pixels, settings and effective
// clip into one view. The effective clip is cached in the DcObject, so code that changes the clip
// region or the surface geometry has to set ClipDirty. Bitmaps carry an owner and a count of the
// current and saved states that hold them, which SelectObject, SaveDC, RestoreDC and DeleteDC keep
// in step.
DcObject* FindDc(HDC dc) {
  return T().Dcs.Find(dc.Value);
}

// Adds one reference for a state, current or saved, that holds the bitmap. Stock bitmaps are not
// counted, so they can be in several DCs at once.
void AcquireBitmap(uint32_t dc, HBITMAP bitmap) {
  if (BitmapObject* bm = T().Bitmaps.Find(bitmap.Value); bm && !bm->Stock) {
    bm->OwnerDc = dc;
    ++bm->OwnerRefs;
  }
}

// Undoes one AcquireBitmap. The owner is cleared when the last reference goes, which frees the
// bitmap for another DC; a handle no longer in the table is ignored.
void ReleaseBitmap(HBITMAP bitmap) {
  if (BitmapObject* bm = T().Bitmaps.Find(bitmap.Value); bm && !bm->Stock && bm->OwnerRefs > 0) {
    if (--bm->OwnerRefs == 0) bm->OwnerDc = 0;
  }
}

HFONT DefaultFont() {
  return GdiCast<HFONT>(GetStockObject(SYSTEM_FONT));
}

// Without a surface the result is a memory DC that starts on the shared default bitmap. The
// surface pointer is borrowed: deleting the DC does not delete the surface, which therefore has to
// outlive it.
HDC NewDc(IGdiSurface* surface) {
  Tables& t = T();
  auto d = std::make_unique<DcObject>();
  d->Surface = surface;
  d->State.Pen = GdiCast<HPEN>(GetStockObject(BLACK_PEN));
  d->State.Brush = GdiCast<HBRUSH>(GetStockObject(WHITE_BRUSH));
  d->State.Font = DefaultFont();
  if (!surface) d->State.Bitmap = t.DefaultBitmap;
  return HDC(t.Dcs.Add(std::move(d)));
}

// The clip region as combination operand when there is none: the whole target.
Region ClipOrBounds(const DcObject& d) {
  if (d.State.Clip) return *d.State.Clip;
  POINT offset;
  const GdiRaster r = RasterOf(d, &offset);
  // Device coordinates start at the surface offset, so the raster's own corner lies at minus that
  // offset. A 200 x 100 raster with offset (10, 20) covers (-10, -20) to (190, 80).
  return Region(RECT{-offset.X, -offset.Y, r.Width - offset.X, r.Height - offset.Y});
}

// Resolves the DC again, so the answer describes the effective clip, cut to the target and the
// visible region, and not just the region that was selected.
int ClipComplexity(HDC dc) {
  const Target t = Resolve(dc);
  return t.Ok ? t.View.Clip->Complexity() : ERROR;
}

// Accepts corners in either order and sums in 64 bits before clamping. With viewport origin 5 and
// window origin 20 the shift is -15, so left 30 and right 10 become -5 to 15.
RECT DeviceRectOf(const DcState& s, int32_t left, int32_t top, int32_t right, int32_t bottom) {
  const int64_t dx = int64_t{s.ViewportOrg.X} - s.WindowOrg.X, dy = int64_t{s.ViewportOrg.Y} - s.WindowOrg.Y;
  return {GdiClampCoord(std::min(left, right) + dx), GdiClampCoord(std::min(top, bottom) + dy),
          GdiClampCoord(std::max(left, right) + dx), GdiClampCoord(std::max(top, bottom) + dy)};
}

// Shared by the window, viewport and brush origins, chosen through the member pointer. The old
// value is copied out before it is overwritten. ClipDirty is left alone because the clip is stored
// in device coordinates, which these origins do not move.
bool MoveOrigin(HDC dc, POINT DcState::*which, int32_t x, int32_t y, bool relative, POINT* old) {
  DcObject* d = FindDc(dc);
  if (!d) return false;
  POINT& p = d->State.*which;
  if (old) *old = p;
  p = relative ? POINT{GdiClampCoord(int64_t{p.X} + x), GdiClampCoord(int64_t{p.Y} + y)} : POINT{x, y};
  return true;
}

}  // namespace

namespace gdi {

GdiRaster RasterOf(const DcObject& d, POINT* offset) {
  GdiRaster r;
  *offset = {};
  if (d.Surface) {
    *offset = d.SurfaceOffset;
    // The surface is asked for its pixels and size on each call, so a resized or reallocated
    // buffer is picked up without telling the DC. If it has no pixels, the raster fields are left
    // at their defaults.
    r.Bits = d.Surface->SurfacePixels();
    if (r.Bits) {
      r.BitsPerPixel = 32;
      r.Width = std::max(0, d.Surface->SurfaceWidth());
      r.Height = std::max(0, d.Surface->SurfaceHeight());
      r.Stride = d.Surface->SurfaceStride();
      r.TopDown = true;
    }
    return r;
  }
  const BitmapObject* bm = T().Bitmaps.Find(d.State.Bitmap.Value);
  // A selected bitmap whose handle is no longer in the table is replaced by the default one, so
  // the DC still has something to draw on.
  if (!bm) bm = T().Bitmaps.Find(T().DefaultBitmap.Value);
  return bm ? bm->Raster() : r;
}

const Region& EffectiveClip(const DcObject& d, const GdiRaster& r, POINT offset) {
  // A changed raster size is noticed here, but a changed offset is not compared, so whoever
  // changes the offset must set ClipDirty. The clip is the raster's rectangle cut by the visible
  // region and then by the selected clip, where these exist.
  if (d.ClipDirty || d.CacheWidth != r.Width || d.CacheHeight != r.Height) {
    Region clip(RECT{-offset.X, -offset.Y, r.Width - offset.X, r.Height - offset.Y});
    if (d.Visible) clip = Region::Combine(clip, *d.Visible, RGN_AND);
    if (d.State.Clip) clip = Region::Combine(clip, *d.State.Clip, RGN_AND);
    d.ClipCache = std::move(clip);
    d.ClipDirty = false;
    d.CacheWidth = r.Width;
    d.CacheHeight = r.Height;
  }
  return d.ClipCache;
}

// Most settings are copied into the view, but its Clip points at the cache inside the DcObject. A
// view must therefore not be used after the DC is deleted, and a later rebuild of the clip shows
// through it.
Target Resolve(HDC dc) {
  Target t;
  DcObject* d = FindDc(dc);
  if (!d) return t;
  t.Dc = d;
  GdiDcView& v = t.View;
  v.Dc = dc;
  // Has to run before EffectiveClip below, which needs both the raster and the device offset
  // filled in here.
  v.Target = RasterOf(*d, &v.DeviceOffset);
  v.WindowOrg = d->State.WindowOrg;
  v.ViewportOrg = d->State.ViewportOrg;
  v.Clip = &EffectiveClip(*d, v.Target, v.DeviceOffset);
  v.TextColor = d->State.TextColor;
  v.BkColor = d->State.BkColor;
  v.BkMode = d->State.BkMode;
  v.StretchMode = d->State.StretchMode;
  v.CurrentPosition = d->State.CurrentPosition;
  v.BrushOrg = d->State.BrushOrg;
  v.Bitmap = d->Surface ? HBITMAP() : d->State.Bitmap;
  v.Pen = d->State.Pen;
  v.Brush = d->State.Brush;
  v.Font = d->State.Font;
  v.Surface = d->Surface;
  t.Ok = true;
  return t;
}

RECT DeviceBounds(const GdiDcView& v) {
  return {-v.DeviceOffset.X, -v.DeviceOffset.Y, v.Target.Width - v.DeviceOffset.X,
          v.Target.Height - v.DeviceOffset.Y};
}

// Reports a drawn rectangle to the surface, cut to the clip's bounding box and moved to surface
// coordinates. With offset (10, 20), device (0, 0) to (50, 50) is reported as (10, 20) to (60,
// 70). For a clip of complex shape the report can cover more than was painted.
void NotifyDrawn(const GdiDcView& v, const RECT& r) {
  if (!v.Surface || r.Left >= r.Right || r.Top >= r.Bottom) return;
  const RECT b = v.Clip->Bounds();
  const RECT c{std::max(r.Left, b.Left), std::max(r.Top, b.Top), std::min(r.Right, b.Right),
               std::min(r.Bottom, b.Bottom)};
  if (c.Left >= c.Right || c.Top >= c.Bottom) return;
  v.Surface->Invalidated({c.Left + v.DeviceOffset.X, c.Top + v.DeviceOffset.Y, c.Right + v.DeviceOffset.X,
                          c.Bottom + v.DeviceOffset.Y});
}

}  // namespace gdi

bool GetDcView(HDC dc, GdiDcView* view) {
  const Target t = Resolve(dc);
  if (!t.Ok || !view) return false;
  *view = t.View;
  return true;
}

void GdiNotifyDrawn(const GdiDcView& view, const RECT& deviceRect) {
  NotifyDrawn(view, deviceRect);
}

HDC CreateSurfaceDC(IGdiSurface* surface) {
  return surface ? NewDc(surface) : HDC();
}

// Applies to surface DCs alone. The visible region is copied, so the caller keeps its own, and
// null removes the limit. Offset and visible region lie outside DcState, so SaveDC and RestoreDC
// do not affect them.
bool SetSurfaceDCGeometry(HDC dc, int32_t offsetX, int32_t offsetY, const Region* visible) {
  DcObject* d = FindDc(dc);
  if (!d || !d->Surface) return false;
  d->SurfaceOffset = {offsetX, offsetY};
  d->Visible.reset();
  if (visible) d->Visible = *visible;
  d->ClipDirty = true;
  return true;
}

IGdiSurface* GetDCSurface(HDC dc) {
  const DcObject* d = FindDc(dc);
  return d ? d->Surface : nullptr;
}

HDC CreateCompatibleDC(HDC dc) {
  // The given DC is merely checked: null is accepted, a dead handle is refused, and no settings
  // are copied from it.
  if (dc && !FindDc(dc)) return HDC();
  return NewDc(nullptr);
}

bool DeleteDC(HDC dc) {
  // The handle is taken out of the table first, and the object lives on in d until its bitmaps are
  // released. The current state and each saved one hold their own reference.
  std::unique_ptr<DcObject> d = T().Dcs.Remove(dc.Value);
  if (!d) return false;
  ReleaseBitmap(d->State.Bitmap);
  for (const DcState& s : d->Saved) ReleaseBitmap(s.Bitmap);
  return true;
}

HBITMAP SelectObject(HDC dc, HBITMAP bitmap) {
  DcObject* d = FindDc(dc);
  BitmapObject* bm = T().Bitmaps.Find(bitmap.Value);
  if (!d || !bm || d->Surface) return HBITMAP();
  // A bitmap lives in one DC at a time.
  if (!bm->Stock && bm->OwnerRefs > 0 && bm->OwnerDc != dc.Value && T().Dcs.Find(bm->OwnerDc))
    return HBITMAP();
  const HBITMAP old = d->State.Bitmap;
  // Selecting the bitmap that is already in place takes its count from 1 to 2 and back to 1, so it
  // does not lose its owner on the way.
  AcquireBitmap(dc.Value, bitmap);
  ReleaseBitmap(old);
  d->State.Bitmap = bitmap;
  d->ClipDirty = true;
  return old;
}

// Returns the previous brush, or a null handle with the selection unchanged if the DC or brush is
// invalid. Unlike bitmaps, brushes are not tied to one DC.
HBRUSH SelectObject(HDC dc, HBRUSH brush) {
  DcObject* d = FindDc(dc);
  if (!d || !FindBrush(brush)) return HBRUSH();
  return std::exchange(d->State.Brush, brush);
}

HPEN SelectObject(HDC dc, HPEN pen) {
  DcObject* d = FindDc(dc);
  if (!d || !FindPen(pen)) return HPEN();
  return std::exchange(d->State.Pen, pen);
}

HFONT SelectObject(HDC dc, HFONT font) {
  DcObject* d = FindDc(dc);
  // Fonts are not in this table set, so their liveness is checked through the hooks registered for
  // the kind. Until those exist, no font can be selected.
  const GdiKindHooks* hooks = FindGdiKindHooks(GdiKind::Font);
  if (!d || !hooks || !hooks->IsLive(font.Value)) return HFONT();
  return std::exchange(d->State.Font, font);
}

int SelectObject(HDC dc, HRGN region) {
  // A null region is stopped here because SelectClipRgn would take it as a request to remove the
  // clip.
  if (!region) return ERROR;
  return SelectClipRgn(dc, region);
}

HGDIOBJ SelectObject(HDC dc, HGDIOBJ obj) {
  switch (GdiKindOfValue(obj.Value)) {
    case GdiKind::Bitmap:
      return SelectObject(dc, HBITMAP(obj.Value));
    case GdiKind::Brush:
      return SelectObject(dc, HBRUSH(obj.Value));
    case GdiKind::Pen:
      return SelectObject(dc, HPEN(obj.Value));
    case GdiKind::Font:
      return SelectObject(dc, HFONT(obj.Value));
    case GdiKind::Region:
      // The region is copied into the DC, so there is no previous handle to give back; success is
      // shown by returning the region itself.
      return SelectObject(dc, HRGN(obj.Value)) != ERROR ? obj : HGDIOBJ();
    default:
      return HGDIOBJ();
  }
}

HGDIOBJ GetCurrentObject(HDC dc, uint32_t type) {
  const DcObject* d = FindDc(dc);
  if (!d) return HGDIOBJ();
  switch (type) {
    case OBJ_BITMAP:
      return d->Surface ? HGDIOBJ() : HGDIOBJ(d->State.Bitmap);
    case OBJ_BRUSH:
      return d->State.Brush;
    case OBJ_PEN:
      return d->State.Pen;
    case OBJ_FONT:
      return d->State.Font;
    default:
      return HGDIOBJ();
  }
}

// Pushes a copy of the state and returns the new depth, which is the level RestoreDC expects. The
// copy takes its own bitmap reference, so the bitmap stays owned by this DC even after another is
// selected.
int SaveDC(HDC dc) {
  DcObject* d = FindDc(dc);
  if (!d) return 0;
  d->Saved.push_back(d->State);
  AcquireBitmap(dc.Value, d->State.Bitmap);
  return static_cast<int>(d->Saved.size());
}

bool RestoreDC(HDC dc, int savedDC) {
  DcObject* d = FindDc(dc);
  if (!d) return false;
  const int64_t depth = static_cast<int64_t>(d->Saved.size());
  // Negative values count back from the top: with three saved states -1 means level 3 and -3 means
  // level 1. Zero gives level 0 and is refused.
  const int64_t level = savedDC < 0 ? depth + 1 + savedDC : savedDC;
  if (level < 1 || level > depth) return false;
  ReleaseBitmap(d->State.Bitmap);
  // Releases the states above the restored one. With depth 3 and level 2, the current state and
  // entry 2 give up their bitmaps, while entry 1 becomes the current state and brings its
  // reference along, leaving one saved entry.
  for (int64_t i = level; i < depth; ++i) ReleaseBitmap(d->Saved[static_cast<size_t>(i)].Bitmap);
  d->State = std::move(d->Saved[static_cast<size_t>(level - 1)]);
  d->Saved.resize(static_cast<size_t>(level - 1));
  d->ClipDirty = true;
  return true;
}

bool GetWindowOrgEx(HDC dc, POINT* origin) {
  const DcObject* d = FindDc(dc);
  if (!d || !origin) return false;
  *origin = d->State.WindowOrg;
  return true;
}

bool SetWindowOrgEx(HDC dc, int32_t x, int32_t y, POINT* old) {
  return MoveOrigin(dc, &DcState::WindowOrg, x, y, false, old);
}
bool OffsetWindowOrgEx(HDC dc, int32_t dx, int32_t dy, POINT* old) {
  return MoveOrigin(dc, &DcState::WindowOrg, dx, dy, true, old);
}

bool GetViewportOrgEx(HDC dc, POINT* origin) {
  const DcObject* d = FindDc(dc);
  if (!d || !origin) return false;
  *origin = d->State.ViewportOrg;
  return true;
}

bool SetViewportOrgEx(HDC dc, int32_t x, int32_t y, POINT* old) {
  return MoveOrigin(dc, &DcState::ViewportOrg, x, y, false, old);
}
bool OffsetViewportOrgEx(HDC dc, int32_t dx, int32_t dy, POINT* old) {
  return MoveOrigin(dc, &DcState::ViewportOrg, dx, dy, true, old);
}

// Device = logical + viewport origin - window origin, so logical 30 with viewport 5 and window 20
// gives 15. The points are changed in place, and a count of zero or less succeeds without touching
// them.
bool LPtoDP(HDC dc, POINT* points, int count) {
  const DcObject* d = FindDc(dc);
  if (!d || (count > 0 && !points)) return false;
  for (int i = 0; i < count; ++i) {
    points[i].X = GdiClampCoord(int64_t{points[i].X} + d->State.ViewportOrg.X - d->State.WindowOrg.X);
    points[i].Y = GdiClampCoord(int64_t{points[i].Y} + d->State.ViewportOrg.Y - d->State.WindowOrg.Y);
  }
  return true;
}

// The inverse of LPtoDP, exact as long as neither conversion had to clamp.
bool DPtoLP(HDC dc, POINT* points, int count) {
  const DcObject* d = FindDc(dc);
  if (!d || (count > 0 && !points)) return false;
  for (int i = 0; i < count; ++i) {
    points[i].X = GdiClampCoord(int64_t{points[i].X} - d->State.ViewportOrg.X + d->State.WindowOrg.X);
    points[i].Y = GdiClampCoord(int64_t{points[i].Y} - d->State.ViewportOrg.Y + d->State.WindowOrg.Y);
  }
  return true;
}

int SelectClipRgn(HDC dc, HRGN region) {
  return ExtSelectClipRgn(dc, region, RGN_COPY);
}

// The region is read as device coordinates and copied, so the caller still owns the handle and may
// change it without affecting the DC. Modes other than RGN_COPY combine with the current clip, or
// with the whole target when there is none.
int ExtSelectClipRgn(HDC dc, HRGN region, int mode) {
  DcObject* d = FindDc(dc);
  if (!d || mode < RGN_AND || mode > RGN_COPY) return ERROR;
  const RegionObject* r = T().Regions.Find(region.Value);
  if (!r) {
    // A null region with RGN_COPY removes the clip; anything else is a bad argument.
    if (region || mode != RGN_COPY) return ERROR;
    d->State.Clip.reset();
  } else if (mode == RGN_COPY) {
    d->State.Clip = r->Rgn;
  } else {
    d->State.Clip = Region::Combine(ClipOrBounds(*d), r->Rgn, mode);
  }
  d->ClipDirty = true;
  return ClipComplexity(dc);
}

// The logical rectangle is converted with the origins in force now; moving them afterwards does
// not move the clip.
int IntersectClipRect(HDC dc, int32_t left, int32_t top, int32_t right, int32_t bottom) {
  DcObject* d = FindDc(dc);
  if (!d) return ERROR;
  d->State.Clip =
      Region::Combine(ClipOrBounds(*d), Region(DeviceRectOf(d->State, left, top, right, bottom)), RGN_AND);
  d->ClipDirty = true;
  return ClipComplexity(dc);
}

// With no clip selected, the rectangle is cut out of the whole target, so a first call leaves
// everything around it drawable.
int ExcludeClipRect(HDC dc, int32_t left, int32_t top, int32_t right, int32_t bottom) {
  DcObject* d = FindDc(dc);
  if (!d) return ERROR;
  d->State.Clip =
      Region::Combine(ClipOrBounds(*d), Region(DeviceRectOf(d->State, left, top, right, bottom)), RGN_DIFF);
  d->ClipDirty = true;
  return ClipComplexity(dc);
}

int OffsetClipRgn(HDC dc, int32_t dx, int32_t dy) {
  DcObject* d = FindDc(dc);
  if (!d) return ERROR;
  // The shift is in device units. Without a selected clip there is nothing to move, and the call
  // just reports the current complexity.
  if (d->State.Clip) d->State.Clip->Offset(dx, dy);
  d->ClipDirty = true;
  return ClipComplexity(dc);
}

// Returns the bounds of the effective clip in logical coordinates, using the reverse of the shift
// in DeviceRectOf. An empty clip gives an empty box and NULLREGION.
int GetClipBox(HDC dc, RECT* box) {
  const Target t = Resolve(dc);
  if (!t.Ok || !box) return ERROR;
  const Region& clip = *t.View.Clip;
  if (clip.IsEmpty()) {
    *box = {};
    return NULLREGION;
  }
  const RECT b = clip.Bounds();
  const int64_t dx = int64_t{t.View.WindowOrg.X} - t.View.ViewportOrg.X;
  const int64_t dy = int64_t{t.View.WindowOrg.Y} - t.View.ViewportOrg.Y;
  *box = {GdiClampCoord(b.Left + dx), GdiClampCoord(b.Top + dy), GdiClampCoord(b.Right + dx),
          GdiClampCoord(b.Bottom + dy)};
  return clip.Complexity();
}

// Copies out the selected clip alone, in device coordinates, without the target bounds or visible
// region. A result of 0 means no clip is set and leaves the caller's region as it was; -1 means a
// bad handle.
int GetClipRgn(HDC dc, HRGN region) {
  const DcObject* d = FindDc(dc);
  RegionObject* r = T().Regions.Find(region.Value);
  if (!d || !r) return -1;
  if (!d->State.Clip) return 0;
  r->Rgn = *d->State.Clip;
  return 1;
}

bool PtVisible(HDC dc, int32_t x, int32_t y) {
  const Target t = Resolve(dc);
  if (!t.Ok) return false;
  const POINT p = t.View.ToDevice(x, y);
  return t.View.Clip->Contains(p.X, p.Y);
}

COLORREF SetTextColor(HDC dc, COLORREF color) {
  DcObject* d = FindDc(dc);
  if (!d) return CLR_INVALID;
  // The top byte is masked off, so a stored colour cannot equal CLR_INVALID and the return value
  // tells failure apart from an old colour.
  return std::exchange(d->State.TextColor, color & 0x00FFFFFF);
}

COLORREF GetTextColor(HDC dc) {
  const DcObject* d = FindDc(dc);
  return d ? d->State.TextColor : CLR_INVALID;
}

COLORREF SetBkColor(HDC dc, COLORREF color) {
  DcObject* d = FindDc(dc);
  if (!d) return CLR_INVALID;
  return std::exchange(d->State.BkColor, color & 0x00FFFFFF);
}

COLORREF GetBkColor(HDC dc) {
  const DcObject* d = FindDc(dc);
  return d ? d->State.BkColor : CLR_INVALID;
}

int SetBkMode(HDC dc, int mode) {
  DcObject* d = FindDc(dc);
  // Both accepted modes are nonzero, so 0 is free to signal a bad DC or mode.
  if (!d || (mode != TRANSPARENT && mode != OPAQUE)) return 0;
  return std::exchange(d->State.BkMode, mode);
}

int GetBkMode(HDC dc) {
  const DcObject* d = FindDc(dc);
  return d ? d->State.BkMode : 0;
}

int SetStretchBltMode(HDC dc, int mode) {
  DcObject* d = FindDc(dc);
  if (!d || mode < BLACKONWHITE || mode > HALFTONE) return 0;
  return std::exchange(d->State.StretchMode, mode);
}

int GetStretchBltMode(HDC dc) {
  const DcObject* d = FindDc(dc);
  return d ? d->State.StretchMode : 0;
}

// Shifts where brush patterns start, in device pixels; solid fills look the same.
bool SetBrushOrgEx(HDC dc, int32_t x, int32_t y, POINT* old) {
  return MoveOrigin(dc, &DcState::BrushOrg, x, y, false, old);
}

}  // namespace nyx
