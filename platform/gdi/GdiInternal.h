// What the other platform modules need from inside the drawing layer: the generational handle
// table, hooks for object kinds kept elsewhere (fonts, icons), a read-only view of a DC's state
// with clipped span writers for text and classic drawing, and the window surface interface
// through which a DC draws into a window's back buffer.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <utility>
#include <vector>

#include "platform/gdi/Gdi.h"
#include "platform/gdi/GdiRegion.h"

namespace nyx {

// ---------------------------------------------------------------------------------------------
// Handle table: value = kind (4 bits) | generation (12 bits) | slot (16 bits). A slot's
// generation advances on every free, free slots are reused oldest first, and a slot whose
// generation is exhausted is retired, so a stale copy of a freed handle never finds a newer
// object. Values of another kind, stale values and 0 all find nothing.

template <class T, GdiKind K>
class GdiHandleTable {
 public:
  static constexpr uint32_t kSlotBits = 16;
  static constexpr uint32_t kGenerationBits = 12;
  static constexpr uint32_t kMaxSlots = 1u << kSlotBits;
  static constexpr uint32_t kMaxGeneration = (1u << kGenerationBits) - 1;

  // Takes the object; answers its handle value, or 0 when every slot is in use.
  uint32_t Add(std::unique_ptr<T> object) {
    uint32_t slot;
    if (!Free_.empty()) {
      slot = Free_.front();
      Free_.pop_front();
    } else {
      if (Slots_.size() >= kMaxSlots) return 0;
      slot = static_cast<uint32_t>(Slots_.size());
      Slots_.push_back(Slot{});
    }
    Slots_[slot].Object = std::move(object);
    ++Live_;
    return Encode(slot, Slots_[slot].Generation);
  }

  T* Find(uint32_t value) const {
    const Slot* s = Lookup(value);
    return s ? s->Object.get() : nullptr;
  }

  // Removes and hands back the object; null for a value that finds nothing.
  std::unique_ptr<T> Remove(uint32_t value) {
    Slot* s = const_cast<Slot*>(Lookup(value));
    if (!s) return nullptr;
    std::unique_ptr<T> object = std::move(s->Object);
    --Live_;
    if (s->Generation < kMaxGeneration) {
      ++s->Generation;
      Free_.push_back(value & (kMaxSlots - 1));
    }
    return object;
  }

  size_t LiveCount() const { return Live_; }

  template <class F>
  void ForEach(F&& f) const {
    for (uint32_t i = 0; i < Slots_.size(); ++i)
      if (Slots_[i].Object) f(Encode(i, Slots_[i].Generation), *Slots_[i].Object);
  }

 private:
  struct Slot {
    std::unique_ptr<T> Object;
    uint32_t Generation = 1;
  };

  static uint32_t Encode(uint32_t slot, uint32_t generation) {
    return (static_cast<uint32_t>(K) << 28) | (generation << kSlotBits) | slot;
  }

  const Slot* Lookup(uint32_t value) const {
    if (GdiKindOfValue(value) != K) return nullptr;
    const uint32_t slot = value & (kMaxSlots - 1);
    const uint32_t generation = (value >> kSlotBits) & kMaxGeneration;
    if (slot >= Slots_.size()) return nullptr;
    const Slot& s = Slots_[slot];
    if (!s.Object || s.Generation != generation) return nullptr;
    return &s;
  }

  std::vector<Slot> Slots_;
  std::deque<uint32_t> Free_;
  size_t Live_ = 0;
};

// ---------------------------------------------------------------------------------------------
// Object kinds owned by other files of the layer (fonts and icons of the text service). The
// generic calls (DeleteObject, GetObject, GetObjectType, SelectObject of a font) reach them
// through these hooks; a kind without hooks has no live objects. Register before the first
// handle of the kind is handed out (a static registrar in the kind's own .cpp is enough).

struct GdiKindHooks {
  bool (*IsLive)(uint32_t value) = nullptr;
  bool (*Delete)(uint32_t value) = nullptr;
  int (*GetObject)(uint32_t value, int size, void* out) = nullptr;
};
void RegisterGdiKindHooks(GdiKind kind, const GdiKindHooks& hooks);
const GdiKindHooks* FindGdiKindHooks(GdiKind kind);

// GetStockObject of the font indices asks this provider (null font without one).
void SetGdiStockFontProvider(HFONT (*provider)(int stockIndex));

// The screen size behind SM_CXSCREEN/SM_CYSCREEN and related metrics (the window system sets
// it from its backend; 1280 x 1024 until then).
void SetGdiScreenSize(int32_t width, int32_t height);

// ---------------------------------------------------------------------------------------------
// Window surfaces. The window system implements this for a top-level window's back buffer:
// 32-bit BGRA pixels, rows top-down. The pointer is asked for at every drawing call, so the
// buffer may be reallocated between calls.

class IGdiSurface {
 public:
  virtual ~IGdiSurface() = default;
  virtual uint8_t* SurfacePixels() = 0;
  virtual int32_t SurfaceWidth() const = 0;
  virtual int32_t SurfaceHeight() const = 0;
  virtual int32_t SurfaceStride() const = 0;  // bytes per row
  // Called after drawing changed pixels inside r (surface coordinates, already clipped).
  virtual void Invalidated(const RECT& r) = 0;
};

// A DC drawing into a surface. Its device point (0, 0) is the surface point (0, 0) until moved.
HDC CreateSurfaceDC(IGdiSurface* surface);
// Moves the DC's device origin to surface point (offsetX, offsetY) and limits drawing to
// visible (in the DC's device coordinates; null: the whole surface). The DC's own clip region,
// window origin and saved states are left alone. For a child window's DC inside its top-level
// buffer: the child's client origin, and its visible part.
bool SetSurfaceDCGeometry(HDC dc, int32_t offsetX, int32_t offsetY, const Region* visible);
IGdiSurface* GetDCSurface(HDC dc);  // null for memory DCs and bad handles

// ---------------------------------------------------------------------------------------------
// A DC's state for code that rasterises by itself (text, classic drawing). Valid until the next
// call that changes the DC or its bitmap.

struct GdiRaster {
  uint8_t* Bits = nullptr;   // row 0 of memory
  int32_t BitsPerPixel = 0;  // 1, 8, 24 or 32
  int32_t Width = 0;
  int32_t Height = 0;
  int32_t Stride = 0;                   // bytes between memory rows
  bool TopDown = true;                  // false: picture row y lives at memory row Height - 1 - y
  bool Mono = false;                    // 1 bit, black and white: the text/background conversion rules apply
  const RGBQUAD* ColorTable = nullptr;  // 2 or 256 entries for 1 and 8 bits
  int32_t ColorCount = 0;
  uint8_t* Row(int32_t y) const {
    return Bits + static_cast<ptrdiff_t>(TopDown ? y : Height - 1 - y) * Stride;
  }
};

// Device coordinates are kept within +-2^28 (the platform itself limits them to 2^27), so
// sums, sizes and scale products of two of them never overflow.
inline constexpr int64_t kGdiCoordLimit = int64_t{1} << 28;
constexpr int32_t GdiClampCoord(int64_t v) {
  return static_cast<int32_t>(v < -kGdiCoordLimit  ? -kGdiCoordLimit
                              : v > kGdiCoordLimit ? kGdiCoordLimit
                                                   : v);
}

struct GdiDcView {
  HDC Dc;
  GdiRaster Target;
  POINT DeviceOffset;  // device point (0, 0) lies at this raster point (surface DCs)
  POINT WindowOrg;
  POINT ViewportOrg;
  // device = logical - WindowOrg + ViewportOrg.
  // Where drawing may go, in device coordinates, already limited to the raster and to a
  // surface DC's visible part. Never null.
  const Region* Clip = nullptr;
  COLORREF TextColor = 0;
  COLORREF BkColor = 0;
  int BkMode = OPAQUE;
  int StretchMode = BLACKONWHITE;
  POINT CurrentPosition;  // logical
  POINT BrushOrg;
  HBITMAP Bitmap;
  HPEN Pen;
  HBRUSH Brush;
  HFONT Font;  // null: the default font
  IGdiSurface* Surface = nullptr;

  POINT ToDevice(int32_t x, int32_t y) const {
    return {GdiClampCoord(int64_t{x} - WindowOrg.X + ViewportOrg.X),
            GdiClampCoord(int64_t{y} - WindowOrg.Y + ViewportOrg.Y)};
  }
  RECT ToDevice(const RECT& r) const {
    const POINT a = ToDevice(r.Left, r.Top), b = ToDevice(r.Right, r.Bottom);
    return {a.X, a.Y, b.X, b.Y};
  }
};

// False for a null, stale or foreign handle.
bool GetDcView(HDC dc, GdiDcView* view);

// Clipped writers in device coordinates. In 32-bit targets Copy writes alpha 0 (the
// drawing-primitive rule), Blend and Xor keep the pixel's alpha; indexed targets take the
// nearest table colour.
enum class GdiSpanOp : uint8_t {
  Copy,   // the colour replaces the pixel
  Blend,  // coverage 0..255 mixes the colour over the pixel
  Xor,    // the colour's bits are xor-ed into the pixel (coverage >= 128 counts)
};
void GdiFillDeviceRect(const GdiDcView& view, const RECT& deviceRect, COLORREF color,
                       GdiSpanOp op = GdiSpanOp::Copy);
// count pixels from device (x, y) rightwards; coverage may be null (full cover).
void GdiDrawSpan(const GdiDcView& view, int32_t x, int32_t y, int32_t count, COLORREF color,
                 const uint8_t* coverage, GdiSpanOp op);
// Tells a surface DC's window that pixels inside the device rectangle changed (no-op for memory DCs).
void GdiNotifyDrawn(const GdiDcView& view, const RECT& deviceRect);

// Reads one pixel of a raster as a colour (raster coordinates, unchecked).
COLORREF GdiReadRasterPixel(const GdiRaster& raster, int32_t x, int32_t y);

}  // namespace nyx
