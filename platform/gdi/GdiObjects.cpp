// The object tables and the calls that create, inspect and delete drawing objects: bitmaps
// (DIB sections and device-dependent ones), brushes, pens, stock objects and the hooks of the
// kinds kept by the text service.
#include <sys/mman.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>

#include "platform/gdi/GdiCore.h"

namespace nyx {

using namespace gdi;

namespace {

// A function-local static is built on the first call, so a registrar running during another file's
// static initialisation finds a ready table. The kind field of a handle value has 4 bits, hence 16
// entries indexed by kind.
std::array<GdiKindHooks, 16>& KindHooks() {
  static std::array<GdiKindHooks, 16> hooks{};
  return hooks;
}

// Hands out a reference to the pointer itself, so SetGdiStockFontProvider can assign through the
// call and GetStockObject can test it for null.
HFONT (*&StockFontProvider())(int) {
  static HFONT (*provider)(int) = nullptr;
  return provider;
}

// Zeroed pixel memory. From 2 MiB on it starts on a 2 MiB boundary and asks for pages of that
// size (advice the system may ignore): a frame pass streams four or five full-HD images at once,
// and with 4 KiB pages every page of each costs an address translation miss, dearer still in a
// virtual machine. Measured on full-HD transitions: about a quarter off every frame.
uint8_t* AllocBitmapMemory(size_t bytes) noexcept {
  constexpr size_t kLargePage = size_t{2} << 20;
  void* p = nullptr;
  if (bytes < kLargePage) {
    if (posix_memalign(&p, kBitmapAlignment, bytes) != 0) return nullptr;
  } else {
    if (posix_memalign(&p, kLargePage, bytes) != 0) return nullptr;
    // Before the first write, which is when the pages are chosen.
    madvise(p, bytes / kLargePage * kLargePage, MADV_HUGEPAGE);
  }
  // posix_memalign leaves the contents undefined, so the zeroing is what makes a new bitmap start
  // with all pixel bytes 0.
  std::memset(p, 0, bytes);
  return static_cast<uint8_t*>(p);
}

// When the table is full, Add answers 0 and the object dies with the unique_ptr, so callers get a
// null handle and have nothing to clean up.
template <class Obj, GdiKind K>
GdiHandle<K> AddObject(GdiHandleTable<Obj, K>& table, std::unique_ptr<Obj> obj) {
  return GdiHandle<K>(table.Add(std::move(obj)));
}

// The top byte of the colour is dropped, so GetObject later reports only the three colour bytes.
// The stock flag makes DeleteObject succeed without removing the brush.
HBRUSH NewSolidBrush(COLORREF color, uint32_t style, bool stock) {
  auto b = std::make_unique<BrushObject>();
  b->Style = style;
  b->Color = color & 0x00FFFFFF;
  b->Stock = stock;
  return AddObject(T().Brushes, std::move(b));
}

// Wider than any surface; keeps coordinate sums of a pen stamp far from overflow.
constexpr int32_t kMaxPenWidth = 1 << 20;

HPEN NewPen(int style, int32_t width, COLORREF color, bool stock) {
  auto p = std::make_unique<PenObject>();
  p->Style = style;
  // Widths of 0 and below become 1, so a pen asked for with width 0 is stored, and reported by
  // GetObject, as one pixel wide.
  p->Width = std::clamp<int32_t>(width, 1, kMaxPenWidth);
  p->Color = color & 0x00FFFFFF;
  p->Stock = stock;
  return AddObject(T().Pens, std::move(p));
}

// Row stride and total bytes, checked in 64 bits against the cap; 0 when refused.
int64_t CheckedBytes(int64_t width, int64_t height, int64_t stride) {
  // A zero or negative width from the caller ends here. Accepted sizes give at least one byte, so
  // 0 is free to mean refusal.
  if (width <= 0 || height <= 0 || stride <= 0) return 0;
  const int64_t bytes = stride * height;
  if (bytes > kGdiMaxBitmapBytes || width > INT32_MAX || height > INT32_MAX) return 0;
  return bytes;
}

// Every bitmap of the layer is built here. The size is checked before memory is taken; a refused
// size, failed allocation or full table all give a null handle.
HBITMAP NewBitmap(int64_t width, int64_t height, int32_t bpp, int64_t stride, bool topDown, bool dib,
                  std::vector<RGBQUAD> colors) {
  const int64_t bytes = CheckedBytes(width, height, stride);
  if (bytes == 0) return HBITMAP();
  auto bm = std::make_unique<BitmapObject>();
  bm->Memory.reset(AllocBitmapMemory(static_cast<size_t>(bytes)));
  if (!bm->Memory) return HBITMAP();
  bm->Width = static_cast<int32_t>(width);
  bm->Height = static_cast<int32_t>(height);
  bm->BitsPerPixel = bpp;
  bm->Stride = static_cast<int32_t>(stride);
  bm->TopDown = topDown;
  bm->Dib = dib;
  bm->Colors = std::move(colors);
  bm->Header.biWidth = bm->Width;
  // The sign carries the row order, as in a caller's own header: a 100-row top-down bitmap stores
  // -100. GetObject copies this header into the DIBSECTION it returns.
  bm->Header.biHeight = topDown ? -bm->Height : bm->Height;
  bm->Header.biBitCount = static_cast<uint16_t>(bpp);
  bm->Header.biSizeImage = static_cast<uint32_t>(bytes);
  bm->Header.biClrUsed = static_cast<uint32_t>(bm->Colors.size());
  return AddObject(T().Bitmaps, std::move(bm));
}

// Bit value 0 selects black and bit value 1 selects white. The order matters, as the bits are
// indices into this table.
std::vector<RGBQUAD> BlackWhite() {
  return {RGBQUAD{0, 0, 0, 0}, RGBQUAD{255, 255, 255, 0}};
}

// The order follows the stock indices from WHITE_BRUSH to BLACK_BRUSH, because GetStockObject uses
// the index directly as the array position.
constexpr COLORREF kStockBrushColors[5] = {RGB(255, 255, 255), RGB(192, 192, 192), RGB(128, 128, 128),
                                           RGB(64, 64, 64), RGB(0, 0, 0)};

}  // namespace

namespace gdi {

// The stock objects are not made here: their helpers go through T(), which cannot be re-entered
// while it is still constructing the tables.
Tables::Tables() {}

Tables& T() {
  static Tables* tables = new Tables();  // never destroyed: handles may be used from static destructors
  static bool stocked = false;
  if (!stocked) {
    // Set before the objects are made, since NewSolidBrush, NewPen and NewBitmap call T() again.
    // With the flag set afterwards, those calls would recurse without end.
    stocked = true;
    for (int i = 0; i < 5; ++i) tables->StockBrushes[i] = NewSolidBrush(kStockBrushColors[i], BS_SOLID, true);
    tables->StockBrushes[5] = NewSolidBrush(0, BS_NULL, true);
    tables->StockPens[0] = NewPen(PS_SOLID, 1, RGB(255, 255, 255), true);
    tables->StockPens[1] = NewPen(PS_SOLID, 1, RGB(0, 0, 0), true);
    tables->StockPens[2] = NewPen(PS_NULL, 1, 0, true);
    // The count of 31 must agree with the index check in GetSysColorBrush.
    for (int i = 0; i < 31; ++i) tables->SysColorBrushes[i] = NewSolidBrush(GetSysColor(i), BS_SOLID, true);
    // One monochrome pixel; the stride of 2 is the 16-bit row rule of CreateBitmap, (1 + 15) / 16
    // * 2. NewBitmap takes no stock flag, so it is set afterwards through the handle.
    tables->DefaultBitmap = NewBitmap(1, 1, 1, 2, true, false, BlackWhite());
    if (BitmapObject* bm = tables->Bitmaps.Find(tables->DefaultBitmap.Value)) bm->Stock = true;
  }
  return *tables;
}

// The view borrows the pixel memory and the colour table, so it must not outlive the bitmap or a
// change to its colours.
GdiRaster BitmapObject::Raster() const {
  GdiRaster r;
  r.Bits = Memory.get();
  r.BitsPerPixel = BitsPerPixel;
  r.Width = Width;
  r.Height = Height;
  r.Stride = Stride;
  r.TopDown = TopDown;
  // One bit per pixel is not enough: a 1-bit DIB section with, say, a red and blue table counts as
  // an indexed bitmap, not a monochrome one.
  r.Mono = BitsPerPixel == 1 && IsBlackWhite(Colors);
  r.ColorTable = Colors.empty() ? nullptr : Colors.data();
  r.ColorCount = static_cast<int32_t>(Colors.size());
  return r;
}

// The object stays owned by the table, so the pointer is good only until the handle is deleted.
// Stale handles give null.
const BrushObject* FindBrush(HBRUSH b) {
  return T().Brushes.Find(b.Value);
}
const PenObject* FindPen(HPEN p) {
  return T().Pens.Find(p.Value);
}

}  // namespace gdi

void RegisterGdiKindHooks(GdiKind kind, const GdiKindHooks& hooks) {
  // Registering a kind again replaces its earlier hooks. The mask keeps the index inside the 16
  // entries.
  KindHooks()[static_cast<size_t>(kind) & 15] = hooks;
}

const GdiKindHooks* FindGdiKindHooks(GdiKind kind) {
  const GdiKindHooks& h = KindHooks()[static_cast<size_t>(kind) & 15];
  // IsLive doubles as the mark of a registered kind, so callers may use it unchecked. Delete and
  // GetObject may still be null and are tested before use.
  return h.IsLive ? &h : nullptr;
}

void SetGdiStockFontProvider(HFONT (*provider)(int)) {
  StockFontProvider() = provider;
}

// ---------------------------------------------------------------------------------------------

HBITMAP CreateDIBSection(HDC, const BITMAPINFO* info, uint32_t usage, void** bits, void* section, uint32_t) {
  // Cleared first, so that each refusal below leaves the caller with a null pixel pointer.
  if (bits) *bits = nullptr;
  // Pixel memory always comes from the layer; sections over file mappings do not exist here.
  if (!info || usage != DIB_RGB_COLORS || section) return HBITMAP();
  const BITMAPINFOHEADER& h = info->bmiHeader;
  // Longer headers are accepted up to 124 bytes. Their extra fields are not read, but biSize still
  // tells where the colour table starts.
  if (h.biSize < sizeof(BITMAPINFOHEADER) || h.biSize > 124 || h.biCompression != BI_RGB || h.biPlanes != 1)
    return HBITMAP();
  const int32_t bpp = h.biBitCount;
  if (bpp != 1 && bpp != 8 && bpp != 24 && bpp != 32) return HBITMAP();
  const int64_t width = h.biWidth;
  // Widened before negating, because the smallest int32 has no positive counterpart in 32 bits.
  const int64_t height = h.biHeight < 0 ? -static_cast<int64_t>(h.biHeight) : h.biHeight;
  // Rows are padded to 4 bytes. Five pixels at 24 bits are 120 bits: (120 + 31) / 32 = 4 words, so
  // 16 bytes.
  const int64_t stride = (width * bpp + 31) / 32 * 4;
  std::vector<RGBQUAD> colors;
  if (bpp <= 8) {
    const uint32_t full = 1u << bpp;
    // A count of 0 means a full table, and a larger one is cut to what the depth can index. With
    // 16 colours given at 8 bits, 16 entries are copied and the other 240 stay black. The caller's
    // info must really hold that many entries after the header.
    const uint32_t used = h.biClrUsed == 0 ? full : std::min(h.biClrUsed, full);
    colors.assign(full, RGBQUAD{});
    std::memcpy(colors.data(), reinterpret_cast<const uint8_t*>(info) + h.biSize, used * sizeof(RGBQUAD));
  }
  const HBITMAP bitmap = NewBitmap(width, height, bpp, stride, h.biHeight < 0, true, std::move(colors));
  // The lookup cannot fail, as the handle was just added. The caller gets the bitmap's own memory,
  // not a copy, and it is valid until the bitmap is deleted.
  if (bitmap && bits) *bits = T().Bitmaps.Find(bitmap.Value)->Memory.get();
  return bitmap;
}

HBITMAP CreateBitmap(int32_t width, int32_t height, uint32_t planes, uint32_t bitsPerPixel,
                     const void* bits) {
  if (planes != 1 || (bitsPerPixel != 1 && bitsPerPixel != 32)) return HBITMAP();
  // Monochrome rows are padded to 2 bytes here, not 4 as in a DIB section: 17 pixels give (17 +
  // 15) / 16 * 2 = 4 bytes.
  const int64_t stride = bitsPerPixel == 1 ? (static_cast<int64_t>(width) + 15) / 16 * 2 : int64_t{width} * 4;
  const HBITMAP bitmap = NewBitmap(width, height, static_cast<int32_t>(bitsPerPixel), stride, true, false,
                                   bitsPerPixel == 1 ? BlackWhite() : std::vector<RGBQUAD>{});
  if (bitmap && bits) {
    BitmapObject* bm = T().Bitmaps.Find(bitmap.Value);
    // The source must have the same layout, top-down rows at this stride, and supply stride times
    // height bytes.
    std::memcpy(bm->Memory.get(), bits, static_cast<size_t>(bm->Stride) * bm->Height);
  }
  return bitmap;
}

HBITMAP CreateCompatibleBitmap(HDC dc, int32_t width, int32_t height) {
  const DcObject* d = T().Dcs.Find(dc.Value);
  // A null DC is allowed and leads to a 32-bit bitmap; a non-null handle that finds no DC is
  // refused.
  if (dc && !d) return HBITMAP();
  bool mono = false;
  // Only a memory DC holding a 1-bit bitmap gives a monochrome result. With an 8- or 24-bit bitmap
  // selected the new one is 32-bit all the same.
  if (d && !d->Surface) {
    const BitmapObject* bm = T().Bitmaps.Find(d->State.Bitmap.Value);
    mono = bm && bm->BitsPerPixel == 1;
  }
  return CreateBitmap(width, height, 1, mono ? 1 : 32, nullptr);
}

HBRUSH CreateSolidBrush(COLORREF color) {
  return NewSolidBrush(color, BS_SOLID, false);
}

HBRUSH CreateBrushIndirect(const LOGBRUSH* brush) {
  if (!brush) return HBRUSH();
  if (brush->lbStyle == BS_SOLID || brush->lbStyle == BS_NULL)
    return NewSolidBrush(brush->lbColor, brush->lbStyle, false);
  // For a pattern brush lbHatch carries the bitmap's handle value. A value of another kind finds
  // no bitmap, and the result is a null brush.
  if (brush->lbStyle == BS_PATTERN) return CreatePatternBrush(HBITMAP(static_cast<uint32_t>(brush->lbHatch)));
  return HBRUSH();
}

// The pixels are copied into the brush, so the bitmap may be changed or deleted afterwards. Only
// its top-left 256 x 256 part is used.
HBRUSH CreatePatternBrush(HBITMAP bitmap) {
  const BitmapObject* bm = T().Bitmaps.Find(bitmap.Value);
  if (!bm) return HBRUSH();
  constexpr int32_t kMaxPattern = 256;
  auto b = std::make_unique<BrushObject>();
  b->Style = BS_PATTERN;
  b->PatWidth = std::min(bm->Width, kMaxPattern);
  b->PatHeight = std::min(bm->Height, kMaxPattern);
  const GdiRaster r = bm->Raster();
  // Records which of the two loaders below filled Pattern, since the stored values have to be read
  // accordingly.
  b->PatMono = r.Mono;
  b->Pattern.resize(static_cast<size_t>(b->PatWidth) * b->PatHeight);
  for (int32_t y = 0; y < b->PatHeight; ++y) {
    uint32_t* row = b->Pattern.data() + static_cast<size_t>(y) * b->PatWidth;
    if (r.Mono)
      LoadBits(r, 0, y, b->PatWidth, row);
    else
      LoadRow(r, 0, y, b->PatWidth, row);
  }
  return AddObject(T().Brushes, std::move(b));
}

HBRUSH GetSysColorBrush(int index) {
  if (index < 0 || index >= 31) return HBRUSH();
  // These are shared stock brushes: DeleteObject on one answers true and leaves it in place.
  return T().SysColorBrushes[index];
}

HPEN CreatePen(int style, int32_t width, COLORREF color) {
  if (style < PS_SOLID || style > PS_INSIDEFRAME) return HPEN();
  // Styled lines exist only one pixel wide; wider ones are drawn solid.
  if (width > 1 && style >= PS_DASH && style <= PS_DASHDOTDOT) style = PS_SOLID;
  // A dashed pen of width 3 arrives here as solid, while one of width 0 keeps its dashes and
  // becomes one pixel wide in NewPen.
  return NewPen(style, width, color, false);
}

HGDIOBJ GetStockObject(int index) {
  Tables& t = T();
  // The brush indices start at 0 and need no offset, unlike the pens below.
  if (index >= WHITE_BRUSH && index <= NULL_BRUSH) return t.StockBrushes[index];
  if (index >= WHITE_PEN && index <= NULL_PEN) return t.StockPens[index - WHITE_PEN];
  // The last two fonts are tested separately because the stock palette's index lies between them
  // and the run of the others.
  if ((index >= OEM_FIXED_FONT && index <= DEVICE_DEFAULT_FONT) || index == SYSTEM_FIXED_FONT ||
      index == DEFAULT_GUI_FONT)
    return StockFontProvider() ? HGDIOBJ(StockFontProvider()(index)) : HGDIOBJ();
  return HGDIOBJ();
}

uint32_t GetObjectType(HGDIOBJ obj) {
  Tables& t = T();
  // The kind bits only choose the table. The lookup then decides, so a deleted object's handle
  // gives 0. Icons fall to the default and give 0 as well.
  switch (GdiKindOfValue(obj.Value)) {
    case GdiKind::Dc: {
      const DcObject* d = t.Dcs.Find(obj.Value);
      return d ? (d->Surface ? OBJ_DC : OBJ_MEMDC) : 0;
    }
    case GdiKind::Bitmap:
      return t.Bitmaps.Find(obj.Value) ? OBJ_BITMAP : 0;
    case GdiKind::Region:
      return t.Regions.Find(obj.Value) ? OBJ_REGION : 0;
    case GdiKind::Brush:
      return t.Brushes.Find(obj.Value) ? OBJ_BRUSH : 0;
    case GdiKind::Pen:
      return t.Pens.Find(obj.Value) ? OBJ_PEN : 0;
    case GdiKind::Font: {
      const GdiKindHooks* h = FindGdiKindHooks(GdiKind::Font);
      return h && h->IsLive(obj.Value) ? OBJ_FONT : 0;
    }
    default:
      return 0;
  }
}

int GetObject(HGDIOBJ obj, int size, void* out) {
  Tables& t = T();
  switch (GdiKindOfValue(obj.Value)) {
    case GdiKind::Bitmap: {
      const BitmapObject* bm = t.Bitmaps.Find(obj.Value);
      if (!bm) return 0;
      // A DIB section reports the long structure when only the size is asked for or the buffer can
      // take it; with a smaller buffer it falls back to a plain BITMAP. Other bitmaps always use
      // BITMAP.
      const int need = bm->Dib && (size >= static_cast<int>(sizeof(DIBSECTION)) || !out)
                           ? static_cast<int>(sizeof(DIBSECTION))
                           : static_cast<int>(sizeof(BITMAP));
      if (!out) return need;
      if (size < static_cast<int>(sizeof(BITMAP))) return 0;
      BITMAP b;
      b.bmWidth = bm->Width;
      b.bmHeight = bm->Height;
      b.bmWidthBytes = bm->Stride;
      b.bmBitsPixel = static_cast<uint16_t>(bm->BitsPerPixel);
      // Only DIB sections expose their pixels; for a device-dependent bitmap the pointer is null.
      b.bmBits = bm->Dib ? bm->Memory.get() : nullptr;
      if (need == static_cast<int>(sizeof(DIBSECTION))) {
        DIBSECTION ds;
        ds.dsBm = b;
        ds.dsBmih = bm->Header;
        // Built locally and copied bytewise, as the untyped output buffer need not be aligned for
        // the structure.
        std::memcpy(out, &ds, sizeof ds);
      } else {
        std::memcpy(out, &b, sizeof b);
      }
      return need;
    }
    case GdiKind::Brush: {
      const BrushObject* b = t.Brushes.Find(obj.Value);
      if (!b) return 0;
      if (!out) return sizeof(LOGBRUSH);
      if (size < static_cast<int>(sizeof(LOGBRUSH))) return 0;
      LOGBRUSH lb;
      lb.lbStyle = b->Style;
      lb.lbColor = b->Color;
      std::memcpy(out, &lb, sizeof lb);
      return sizeof(LOGBRUSH);
    }
    case GdiKind::Pen: {
      const PenObject* p = t.Pens.Find(obj.Value);
      if (!p) return 0;
      if (!out) return sizeof(LOGPEN);
      if (size < static_cast<int>(sizeof(LOGPEN))) return 0;
      LOGPEN lp;
      lp.lopnStyle = static_cast<uint32_t>(p->Style);
      // The width goes in the first coordinate, with the second left at 0.
      lp.lopnWidth = {p->Width, 0};
      lp.lopnColor = p->Color;
      std::memcpy(out, &lp, sizeof lp);
      return sizeof(LOGPEN);
    }
    case GdiKind::Font:
    case GdiKind::Icon: {
      const GdiKindHooks* h = FindGdiKindHooks(GdiKindOfValue(obj.Value));
      return h && h->GetObject ? h->GetObject(obj.Value, size, out) : 0;
    }
    default:
      return 0;
  }
}

bool DeleteObject(HGDIOBJ obj) {
  Tables& t = T();
  switch (GdiKindOfValue(obj.Value)) {
    case GdiKind::Bitmap: {
      BitmapObject* bm = t.Bitmaps.Find(obj.Value);
      if (!bm) return false;
      if (bm->Stock) return true;
      // Still selected into a DC (or held by one of its saved states): refused, as the DC
      // would otherwise draw into freed memory.
      if (bm->OwnerRefs > 0 && t.Dcs.Find(bm->OwnerDc)) return false;
      // Also reached with OwnerRefs above 0 when the owning DC no longer exists: its stale handle
      // finds nothing, so a leftover count cannot block deletion for good.
      t.Bitmaps.Remove(obj.Value);
      return true;
    }
    case GdiKind::Region:
      return t.Regions.Remove(obj.Value) != nullptr;
    case GdiKind::Brush: {
      const BrushObject* b = t.Brushes.Find(obj.Value);
      if (!b) return false;
      // No check for a DC still using the brush: DCs refer to it by handle, and after removal that
      // handle finds nothing instead of freed memory.
      if (!b->Stock) t.Brushes.Remove(obj.Value);
      return true;
    }
    case GdiKind::Pen: {
      const PenObject* p = t.Pens.Find(obj.Value);
      if (!p) return false;
      if (!p->Stock) t.Pens.Remove(obj.Value);
      return true;
    }
    case GdiKind::Font:
    case GdiKind::Icon: {
      const GdiKindHooks* h = FindGdiKindHooks(GdiKindOfValue(obj.Value));
      return h && h->Delete ? h->Delete(obj.Value) : false;
    }
    default:
      return false;
  }
}

// ---------------------------------------------------------------------------------------------
// Rectangles.

bool SetRect(RECT* r, int32_t left, int32_t top, int32_t right, int32_t bottom) {
  if (!r) return false;
  *r = {left, top, right, bottom};
  return true;
}

bool IsRectEmpty(const RECT* r) {
  // Inverted rectangles count as empty, and so does a null pointer, which lets IntersectRect and
  // UnionRect test their results directly.
  return !r || r->Left >= r->Right || r->Top >= r->Bottom;
}

bool PtInRect(const RECT* r, POINT p) {
  // The right and bottom edges lie outside: a rectangle from 0 to 10 contains 9 but not 10, so
  // adjoining rectangles never share a point.
  return r && p.X >= r->Left && p.X < r->Right && p.Y >= r->Top && p.Y < r->Bottom;
}

bool IntersectRect(RECT* dst, const RECT* a, const RECT* b) {
  if (!dst || !a || !b) return false;
  // Computed in a local first, so dst may be the same rectangle as a or b. Spans 0..10 and 10..20
  // only touch, giving 10..10, which is empty: dst is zeroed and the answer is false.
  const RECT r{std::max(a->Left, b->Left), std::max(a->Top, b->Top), std::min(a->Right, b->Right),
               std::min(a->Bottom, b->Bottom)};
  if (IsRectEmpty(&r)) {
    *dst = {};
    return false;
  }
  *dst = r;
  return true;
}

bool UnionRect(RECT* dst, const RECT* a, const RECT* b) {
  if (!dst || !a || !b) return false;
  // An empty input is ignored rather than included: an all-zero rectangle joined with (5, 5, 9, 9)
  // gives (5, 5, 9, 9), not (0, 0, 9, 9).
  if (IsRectEmpty(a)) {
    *dst = IsRectEmpty(b) ? RECT{} : *b;
  } else if (IsRectEmpty(b)) {
    *dst = *a;
  } else {
    *dst = {std::min(a->Left, b->Left), std::min(a->Top, b->Top), std::max(a->Right, b->Right),
            std::max(a->Bottom, b->Bottom)};
  }
  // False only when both inputs were empty, in which case dst has been zeroed.
  return !IsRectEmpty(dst);
}

bool OffsetRect(RECT* r, int32_t dx, int32_t dy) {
  if (!r) return false;
  *r = {r->Left + dx, r->Top + dy, r->Right + dx, r->Bottom + dy};
  return true;
}

bool InflateRect(RECT* r, int32_t dx, int32_t dy) {
  // Negative amounts shrink, and the edges may cross: 0..10 with dx -6 becomes 6..4, which
  // IsRectEmpty reports as empty.
  if (!r) return false;
  *r = {r->Left - dx, r->Top - dy, r->Right + dx, r->Bottom + dy};
  return true;
}

}  // namespace nyx
