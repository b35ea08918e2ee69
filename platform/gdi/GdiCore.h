// Private to the core of the drawing layer: the objects behind the handles (bitmaps, brushes,
// pens, regions, DCs), their tables, and the pixel-format and raster-operation helpers shared by
// the blit and drawing files.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <vector>

#include "platform/gdi/Gdi.h"
#include "platform/gdi/GdiInternal.h"
#include "platform/gdi/GdiRegion.h"

namespace nyx::gdi {

// Bitmap memory starts on a cache line: a row whose stride is a multiple of 64 then never
// straddles more lines than it must, and 32-byte stores stay aligned along it.
constexpr size_t kBitmapAlignment = 64;

struct BitmapObject {
  int32_t Width = 0;
  int32_t Height = 0;
  int32_t BitsPerPixel = 0;
  int32_t Stride = 0;
  bool TopDown = true;
  bool Dib = false;
  bool Stock = false;
  BITMAPINFOHEADER Header;  // as created (DIB sections)
  // From AllocBitmapMemory, released with free.
  struct FreeMemory {
    void operator()(uint8_t* p) const noexcept { std::free(p); }
  };
  std::unique_ptr<uint8_t[], FreeMemory> Memory;
  std::vector<RGBQUAD> Colors;  // 2 or 256 entries for 1 and 8 bits
  uint32_t OwnerDc = 0;         // the DC whose current or saved state holds the bitmap
  int32_t OwnerRefs = 0;
  GdiRaster Raster() const;
};

struct BrushObject {
  uint32_t Style = BS_SOLID;
  COLORREF Color = 0;
  bool Stock = false;
  // Pattern brushes: the pattern's pixels as colours, or as bits of a monochrome bitmap
  // (coloured with the target DC's text and background colours when used).
  int32_t PatWidth = 0;
  int32_t PatHeight = 0;
  bool PatMono = false;
  std::vector<uint32_t> Pattern;  // BGRA values, or 0/1 for monochrome
};

struct PenObject {
  int Style = PS_SOLID;
  int32_t Width = 1;
  COLORREF Color = 0;
  bool Stock = false;
};

struct RegionObject {
  Region Rgn;
};

struct DcState {
  POINT WindowOrg;
  POINT ViewportOrg;
  POINT BrushOrg;
  POINT CurrentPosition;
  std::optional<Region> Clip;  // device coordinates; none = no clip region
  COLORREF TextColor = 0;
  COLORREF BkColor = RGB(255, 255, 255);
  int BkMode = OPAQUE;
  int StretchMode = BLACKONWHITE;
  HBITMAP Bitmap;
  HPEN Pen;
  HBRUSH Brush;
  HFONT Font;
};

struct DcObject {
  DcState State;
  std::vector<DcState> Saved;
  IGdiSurface* Surface = nullptr;
  POINT SurfaceOffset;
  std::optional<Region> Visible;  // surface DCs: device coordinates
  // The effective clip, rebuilt when the state or the raster's size changed.
  mutable Region ClipCache;
  mutable bool ClipDirty = true;
  mutable int32_t CacheWidth = -1, CacheHeight = -1;
};

struct Tables {
  GdiHandleTable<DcObject, GdiKind::Dc> Dcs;
  GdiHandleTable<BitmapObject, GdiKind::Bitmap> Bitmaps;
  GdiHandleTable<RegionObject, GdiKind::Region> Regions;
  GdiHandleTable<BrushObject, GdiKind::Brush> Brushes;
  GdiHandleTable<PenObject, GdiKind::Pen> Pens;
  HBRUSH StockBrushes[6];
  HPEN StockPens[3];
  HBRUSH SysColorBrushes[31];
  HBITMAP DefaultBitmap;  // the 1 x 1 monochrome bitmap of every fresh memory DC
  Tables();
};
Tables& T();

// Shared helpers.
uint32_t BgraOf(COLORREF c);  // 0x00RRGGBB, alpha 0
COLORREF ColorOfBgra(uint32_t bgra);
bool IsBlackWhite(const std::vector<RGBQUAD>& colors);
// Nearest table entry to a colour (squared distance, first wins).
uint8_t NearestIndex(const RGBQUAD* table, int32_t count, uint32_t bgra);

// Row access in picture coordinates: loads n pixels as BGRA values (alpha 0 for formats
// without alpha; table colours for indexed ones), stores n BGRA values (nearest table entry).
void LoadRow(const GdiRaster& r, int32_t x, int32_t y, int32_t n, uint32_t* out);
void LoadBits(const GdiRaster& r, int32_t x, int32_t y, int32_t n, uint32_t* out);  // 1-bit rasters: 0/1
void StoreRow(const GdiRaster& r, int32_t x, int32_t y, int32_t n, const uint32_t* in);

// Everything a drawing call needs about its DC, resolved once.
struct Target {
  DcObject* Dc = nullptr;
  GdiDcView View;
  bool Ok = false;
};
Target Resolve(HDC dc);
const Region& EffectiveClip(const DcObject& dc, const GdiRaster& raster, POINT offset);
GdiRaster RasterOf(const DcObject& dc, POINT* offset);

// The brush a drawing call paints with: solid colour or pattern, resolved for one target.
const BrushObject* FindBrush(HBRUSH b);
const PenObject* FindPen(HPEN p);

// Fills pattern values of device row y, columns [x, x + n), for the target's conversions.
void PatternRow(const BrushObject& brush, const GdiDcView& view, int32_t x, int32_t y, int32_t n,
                uint32_t* out);

// Paints device rectangle r (already inside the target) through the clip with the brush and
// a raster operation that does not read a source. Notifies a surface.
void PaintDeviceRect(const GdiDcView& view, const BrushObject* brush, RECT r, uint32_t rop);

uint32_t ApplyRop(uint8_t code, uint32_t p, uint32_t s, uint32_t d);
// A row of an operation that reads the destination: colour bytes combined, destination alpha kept.
void ApplyRopRow(uint8_t code, const uint32_t* p, const uint32_t* s, const uint32_t* d, uint32_t* out,
                 int32_t n);
constexpr bool RopUsesDest(uint8_t code) {
  return ((code ^ (code >> 1)) & 0x55) != 0;
}
constexpr bool RopUsesSource(uint8_t code) {
  return ((code ^ (code >> 2)) & 0x33) != 0;
}
constexpr bool RopUsesPattern(uint8_t code) {
  return ((code ^ (code >> 4)) & 0x0F) != 0;
}
constexpr uint8_t RopCode(uint32_t rop) {
  return static_cast<uint8_t>(rop >> 16);
}

// Device rectangle of the target (raster bounds moved by the surface offset).
RECT DeviceBounds(const GdiDcView& view);
void NotifyDrawn(const GdiDcView& view, const RECT& deviceRect);

}  // namespace nyx::gdi
