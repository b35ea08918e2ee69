// TBitmap: a DIB section (or a device bitmap) with its pixel format, colour table, memory DC
// and canvas, .bmp streams, bitmap resources and conversions to and from plain pixel buffers.

#include <cstring>

#include "platform/ui/Graphics.h"
#include "platform/ui/Streams.h"

namespace nyx {

namespace {

// Keeps a picture as a GDI bitmap handle plus a pointer to its pixels, its size, format and colour
// table. Changes of size or pixel format go through Rebuild, which creates the new bitmap, carries
// pixels over if asked, frees the old one and reattaches the memory DC and canvas. Files and
// resources pass through a plain raw image: the decoders produce it, FromRaw stores it, ToRaw
// gives it back for saving. Memory DC and canvas are made on first use and share one bitmap
// handle, which must leave the DC before it is deleted or handed out.
uint16_t BitCountOf(TPixelFormat format) {
  switch (format) {
    case pf1bit:
      return 1;
    // Sixteen-colour pixels are stored one index per byte; ToRaw and FromRaw pack and unpack the
    // two-per-byte form.
    case pf4bit:
    case pf8bit:
      return 8;
    case pf32bit:
    case pfDevice:
      return 32;
    default:
      return 24;
  }
}

// SetPixelFormat normalizes before it compares, so asking a 24-bit bitmap for pf16bit changes
// nothing.
TPixelFormat Normalized(TPixelFormat format) {
  return (format == pf15bit || format == pf16bit || format == pfCustom) ? pf24bit : format;
}

// The colour table a fresh indexed bitmap gets: black and white; the 16 colours; the 16
// colours, a 6 x 6 x 6 cube and a grey ramp.
std::vector<RGBQUAD> DefaultPalette(TPixelFormat format) {
  if (format == pf1bit) return {RGBQUAD{0, 0, 0, 0}, RGBQUAD{255, 255, 255, 0}};
  if (format == pf4bit) return SystemPalette16();
  if (format != pf8bit) return {};
  std::vector<RGBQUAD> p = SystemPalette16();
  // Blue runs fastest, so a cube colour sits at 16 + 36r + 6g + b; pure red (5, 0, 0) is entry
  // 196.
  for (int r = 0; r < 6; ++r)
    for (int g = 0; g < 6; ++g)
      for (int b = 0; b < 6; ++b)
        p.push_back(RGBQUAD{static_cast<uint8_t>(b * 51), static_cast<uint8_t>(g * 51),
                            static_cast<uint8_t>(r * 51), 0});
  // The 16 colours and the 216 of the cube make 232 entries, leaving 24 greys: entry 232 gives 0
  // and entry 255 gives 23 * 255 / 23 = 255.
  while (p.size() < 256) {
    const auto v = static_cast<uint8_t>((p.size() - 232) * 255 / 23);
    p.push_back(RGBQUAD{v, v, v, 0});
  }
  return p;
}

// Zero means the format has no colour table, and callers use that as the test for an indexed
// format.
size_t PaletteSize(TPixelFormat format) {
  return format == pf1bit ? 2 : format == pf4bit ? 16 : format == pf8bit ? 256 : 0;
}

// A DC for reading a bitmap that has no canvas yet; released with the object.
class TScratchDC {
 public:
  explicit TScratchDC(HBITMAP bitmap) : FDC(CreateCompatibleDC(HDC())) { FOld = SelectObject(FDC, bitmap); }
  ~TScratchDC() {
    // The bitmap is deselected before the DC goes, which leaves it free to be selected into
    // another DC.
    SelectObject(FDC, FOld);
    DeleteDC(FDC);
  }
  HDC Handle() const { return FDC; }

 private:
  HDC FDC;
  HBITMAP FOld;
};

// The drawing layer hands out no colour table of a section, so each index is written into the
// top-left pixel in turn and read back as a colour; the pixel gets its byte back afterwards.
std::vector<RGBQUAD> ReadColorTable(HBITMAP bitmap, uint8_t* topRow, TPixelFormat format) {
  std::vector<RGBQUAD> table(PaletteSize(format));
  TScratchDC dc(bitmap);
  const uint8_t saved = topRow[0];
  for (size_t i = 0; i < table.size(); ++i) {
    // The leftmost pixel of a 1-bit row is the high bit, so index 1 writes 0x80 and the seven
    // neighbouring pixels keep their bits.
    topRow[0] = format == pf1bit ? static_cast<uint8_t>((saved & 0x7F) | (i << 7)) : static_cast<uint8_t>(i);
    const COLORREF c = GetPixel(dc.Handle(), 0, 0);
    // If the pixel cannot be read, its byte is restored first and the default table stands in for
    // the real one.
    if (c == CLR_INVALID) {
      topRow[0] = saved;
      return DefaultPalette(format);
    }
    table[i] = RGBQUAD{GetBValue(c), GetGValue(c), GetRValue(c), 0};
  }
  topRow[0] = saved;
  return table;
}

}  // namespace

// A canvas drawing into its bitmap through the bitmap's memory DC.
class TBitmapCanvas : public TCanvas {
 public:
  explicit TBitmapCanvas(TBitmap& bitmap) : FBitmap(bitmap) {}
  ~TBitmapCanvas() override { DeselectHandles(); }
  void Release() { DeselectHandles(); }

 protected:
  void CreateHandle() override {
    // An empty bitmap has nothing to draw into, so it becomes 1 x 1 in its current format and
    // palette.
    if (!FBitmap.FHandle) FBitmap.Rebuild(1, 1, FBitmap.FPixelFormat, FBitmap.FPalette, false);
    SetHandle(FBitmap.MemoryDC());
  }

 private:
  TBitmap& FBitmap;
};

const TClassInfo& TBitmap::StaticClass() {
  static const TClassInfo info = DefineClass<TBitmap, TGraphic>("TBitmap", [](TClassBuilder<TBitmap>& c) {
    c.Binary("Data", &TBitmap::HasData, &TBitmap::WriteData, &TBitmap::ReadData);
  });
  return info;
}

TBitmap::TBitmap() = default;

// The canvas goes first because it puts the DC's former pen, brush and font back, which needs the
// DC alive; the bitmap follows, and the DC goes last.
TBitmap::~TBitmap() {
  FCanvas.reset();
  FreeContents();
  if (FDC) {
    SelectObject(FDC, FOldDCBitmap);
    DeleteDC(FDC);
  }
}

// Returns the DC with the current bitmap selected. It is created on the first call and kept; later
// calls reselect if FHandle has been replaced since.
HDC TBitmap::MemoryDC() {
  if (!FDC) {
    FDC = CreateCompatibleDC(HDC());
    if (!FDC) throw EOutOfResources("Out of system resources");
    FOldDCBitmap = FHandle ? SelectObject(FDC, FHandle) : HBITMAP();
  } else if (FHandle && GdiCast<HBITMAP>(GetCurrentObject(FDC, OBJ_BITMAP)) != FHandle) {
    const HBITMAP previous = SelectObject(FDC, FHandle);
    // Only the bitmap that was there before ours is remembered, since that is the one to put back
    // when ours is let go.
    if (!FOldDCBitmap) FOldDCBitmap = previous;
  }
  return FDC;
}

// Resets handle, pixels, row order and size, but leaves format, colour table and DC in place, so a
// later Rebuild can carry on from them.
void TBitmap::FreeContents() {
  if (FHandle) {
    // The DC lets go first: a selected bitmap cannot be deleted.
    if (FDC && FOldDCBitmap) {
      SelectObject(FDC, FOldDCBitmap);
      FOldDCBitmap = HBITMAP();
    }
    DeleteObject(FHandle);
  }
  FHandle = HBITMAP();
  FBits = nullptr;
  FTopDown = false;
  FWidth = 0;
  FHeight = 0;
}

// Measures the stored layout: a pf4bit row of 5 pixels counts as 40 bits, not 20.
int32_t TBitmap::RowBytes() const {
  return static_cast<int32_t>(TRawImage::RowStrideOf(FWidth, BitCountOf(FPixelFormat)));
}

// The replacement is created and filled before the old bitmap is freed, so a failed allocation
// throws with the old picture intact. An empty size frees the bitmap but still records format and
// palette. With keepPixels the overlapping top-left part is carried over.
void TBitmap::Rebuild(int32_t width, int32_t height, TPixelFormat format, const std::vector<RGBQUAD>& palette,
                      bool keepPixels) {
  format = Normalized(format);
  // A local copy, because callers pass FPalette itself and a table of the wrong length is
  // replaced: SetPixelFormat passes an empty one and so gets the default colours.
  std::vector<RGBQUAD> table = palette;
  if (PaletteSize(format) == 0)
    table.clear();
  else if (table.size() != PaletteSize(format))
    table = DefaultPalette(format);
  if (width <= 0 || height <= 0) {
    FreeContents();
    FPixelFormat = format;
    FPalette = std::move(table);
    return;
  }
  const uint16_t bits = BitCountOf(format);
  if (TRawImage::RowStrideOf(width, bits) * height > kGdiMaxBitmapBytes)
    throw EOutOfResources("Out of system resources");
  HBITMAP fresh;
  void* freshBits = nullptr;
  if (format == pfDevice) {
    fresh = CreateBitmap(width, height, 1, 32, nullptr);
  } else {
    BITMAPINFO256 info{};
    info.bmiHeader.biWidth = width;
    // A positive height makes the section bottom-up, which the row arithmetic here and in FromRaw
    // depends on.
    info.bmiHeader.biHeight = height;
    info.bmiHeader.biBitCount = bits;
    info.bmiHeader.biCompression = BI_RGB;
    // For pf4bit this declares 256 entries, as its pixels take 8 bits, while the loop below fills
    // just the first 16.
    info.bmiHeader.biClrUsed = bits <= 8 ? (1u << bits) : 0;
    for (size_t i = 0; i < table.size(); ++i) info.bmiColors[i] = table[i];
    fresh = CreateDIBSection(HDC(), info.Info(), DIB_RGB_COLORS, &freshBits, nullptr, 0);
  }
  if (!fresh) throw EOutOfResources("Out of system resources");
  if (keepPixels && FHandle) {
    const int32_t w = std::min(width, FWidth);
    const int32_t h = std::min(height, FHeight);
    // Copying bytes needs equal formats, direct access to both pixel blocks and a bottom-up
    // source. Other cases are blitted, which converts by colour.
    if (format == FPixelFormat && FBits && freshBits && !FTopDown) {
      // Same layout: rows copied as they are, indices included. Bottom-up rows: the top row
      // of the picture is the last in memory.
      const int64_t oldStride = RowBytes();
      const int64_t newStride = TRawImage::RowStrideOf(width, bits);
      // Rounded up to whole bytes: 10 pixels at 1 bit take (10 + 7) / 8 = 2 bytes.
      const int64_t bytes = (int64_t{w} * bits + 7) / 8;
      // Growing from height 4 to 6, picture row 0 moves from memory row 3 to memory row 5.
      for (int32_t y = 0; y < h; ++y)
        std::memcpy(static_cast<uint8_t*>(freshBits) + (height - 1 - y) * newStride,
                    FBits + (FHeight - 1 - y) * oldStride, static_cast<size_t>(bytes));
    } else {
      // This DC ends with the block, so the new bitmap is free again when MemoryDC selects it
      // below.
      TScratchDC to(fresh);
      BitBlt(to.Handle(), 0, 0, w, h, MemoryDC(), 0, 0, SRCCOPY);
    }
  }
  const bool hadCanvasHandle = FCanvas && FCanvas->HandleAllocated();
  // The canvas has to drop its handle here: the DC stays the same, and TCanvas::SetHandle ignores
  // a handle it already holds, so pen, brush and font would not be selected again.
  if (hadCanvasHandle) static_cast<TBitmapCanvas*>(FCanvas.get())->Release();
  FreeContents();
  FHandle = fresh;
  FBits = static_cast<uint8_t*>(freshBits);
  FWidth = width;
  FHeight = height;
  FPixelFormat = format;
  FPalette = std::move(table);
  if (FDC) MemoryDC();
  if (hadCanvasHandle) FCanvas->SetHandle(MemoryDC());
}

// Negative sizes count as zero. An unchanged size returns without a notification; otherwise the
// picture stays anchored at the top left.
void TBitmap::SetSize(int32_t width, int32_t height) {
  if (width < 0) width = 0;
  if (height < 0) height = 0;
  if (width == FWidth && height == FHeight) return;
  Rebuild(width, height, FPixelFormat, FPalette, true);
  Changed();
}

// Pixels are converted by colour, and an indexed target starts with its default table. On an empty
// bitmap this just records the format for the next Rebuild.
void TBitmap::SetPixelFormat(TPixelFormat value) {
  value = Normalized(value);
  if (value == FPixelFormat) return;
  Rebuild(FWidth, FHeight, value, {}, true);
  Changed();
}

void TBitmap::SetHandleType(TBitmapHandleType value) {
  if (value == HandleType()) return;
  // A device bitmap is expressed as pfDevice, so changing the type is a format change; going back
  // to a section yields 32 bits per pixel.
  SetPixelFormat(value == bmDDB ? pfDevice : pf32bit);
}

void TBitmap::SetPalette(const std::vector<RGBQUAD>& palette) {
  if (PaletteSize(FPixelFormat) == 0) return;
  std::vector<RGBQUAD> table = palette;
  // The table is forced to the format's length: of 20 colours given to a pf4bit bitmap 16 are
  // kept, and a shorter list is filled up with black.
  table.resize(PaletteSize(FPixelFormat), RGBQUAD{});
  // The indices stay; only the colours they stand for change.
  if (!FHandle) {
    FPalette = std::move(table);
    return;
  }
  // The section receives its colours at creation, so it is rebuilt with the new table and the
  // index bytes are put back afterwards.
  std::vector<uint8_t> saved(FBits, FBits + int64_t{RowBytes()} * FHeight);
  Rebuild(FWidth, FHeight, FPixelFormat, table, false);
  std::memcpy(FBits, saved.data(), saved.size());
  Changed();
}

// The pointer is good until the bitmap is next rebuilt or released. A device bitmap has no pixel
// memory to point at, so it is first turned into a 32-bit section.
void* TBitmap::ScanLine(int32_t y) {
  if (FPixelFormat == pfDevice) SetHandleType(bmDIB);
  if (y < 0 || y >= FHeight || !FBits)
    throw EInvalidGraphicOperation(Format("Scan line index out of range (%d)", y));
  const int64_t stride = RowBytes();
  return FBits + (FTopDown ? y : FHeight - 1 - y) * stride;
}

TCanvas* TBitmap::Canvas() {
  if (!FCanvas) FCanvas = std::make_unique<TBitmapCanvas>(*this);
  return FCanvas.get();
}

// Takes ownership: the handle is later deleted by FreeContents unless ReleaseHandle gives it away.
// A null handle empties the bitmap.
void TBitmap::SetHandle(HBITMAP bitmap) {
  if (bitmap == FHandle) return;
  DIBSECTION ds{};
  int32_t width = 0, height = 0;
  TPixelFormat format = pfDevice;
  uint8_t* bits = nullptr;
  bool topDown = false;
  if (bitmap) {
    const int got = GetObject(bitmap, sizeof ds, &ds);
    // Thrown before the old contents are touched, so a bad handle leaves the bitmap as it was.
    if (got == 0) throw EInvalidGraphic("Invalid bitmap handle");
    width = ds.dsBm.bmWidth;
    height = ds.dsBm.bmHeight;
    // GetObject fills the whole DIBSECTION just for a section; a shorter result or a null pixel
    // pointer means a device bitmap.
    if (ds.dsBm.bmBits && got >= static_cast<int>(sizeof ds)) {
      bits = static_cast<uint8_t*>(ds.dsBm.bmBits);
      topDown = ds.dsBmih.biHeight < 0;
      switch (ds.dsBm.bmBitsPixel) {
        case 1:
          format = pf1bit;
          break;
        case 8:
          format = pf8bit;
          break;
        case 24:
          format = pf24bit;
          break;
        default:
          format = pf32bit;
      }
    }
  }
  const bool hadCanvasHandle = FCanvas && FCanvas->HandleAllocated();
  if (hadCanvasHandle) static_cast<TBitmapCanvas*>(FCanvas.get())->Release();
  FreeContents();
  FHandle = bitmap;
  FBits = bits;
  FTopDown = topDown;
  FWidth = width;
  FHeight = height;
  FPixelFormat = format;
  FPalette.clear();
  // Must run before MemoryDC selects the bitmap below, because ReadColorTable selects it into a DC
  // of its own. The row passed is the picture's top one, the last in memory unless the section is
  // top-down.
  if (PaletteSize(format) && bits)
    FPalette = ReadColorTable(
        bitmap, bits + (topDown ? 0 : (height - 1) * TRawImage::RowStrideOf(width, BitCountOf(format))),
        format);
  if (FDC) MemoryDC();
  // Without a bitmap the canvas stays detached, and its next drawing call goes through
  // CreateHandle.
  if (hadCanvasHandle && FHandle) FCanvas->SetHandle(MemoryDC());
  Changed();
}

// The caller becomes the owner. The bitmap leaves the memory DC first, so that the caller can
// select or delete it; format and colour table stay behind.
HBITMAP TBitmap::ReleaseHandle() {
  const HBITMAP handle = FHandle;
  if (FCanvas) static_cast<TBitmapCanvas*>(FCanvas.get())->Release();
  if (FDC && FOldDCBitmap) {
    SelectObject(FDC, FOldDCBitmap);
    FOldDCBitmap = HBITMAP();
  }
  FHandle = HBITMAP();
  FBits = nullptr;
  FWidth = 0;
  FHeight = 0;
  return handle;
}

// With clDefault the colour of the bottom-left pixel counts as transparent; an explicit colour is
// returned as set.
TColor TBitmap::TransparentColor() const {
  if (FTransparentColor != clDefault || Empty()) return FTransparentColor;
  // Read through the bitmap's own DC: a bitmap is selected into one DC at a time.
  return static_cast<TColor>(GetPixel(const_cast<TBitmap*>(this)->MemoryDC(), 0, FHeight - 1));
}

void TBitmap::Draw(TCanvas& canvas, const RECT& r) {
  if (Empty()) return;
  HDC dest = canvas.Handle();
  HDC src = MemoryDC();
  const int32_t w = r.Right - r.Left;
  const int32_t h = r.Bottom - r.Top;
  // The transparent path leaves out the canvas's CopyMode, which applies to the plain stretch
  // alone.
  if (Transparent())
    TransparentBlt(dest, r.Left, r.Top, w, h, src, 0, 0, FWidth, FHeight, ColorToRGB(TransparentColor()));
  else
    StretchBlt(dest, r.Left, r.Top, w, h, src, 0, 0, FWidth, FHeight, canvas.CopyMode());
}

// Produces rows from the top down whatever the stored order. An empty bitmap gives an untouched
// raw image.
TRawImage TBitmap::ToRaw() const {
  TRawImage raw;
  if (Empty()) return raw;
  if (FPixelFormat == pfDevice || !FBits) {
    // Read through a 32-bit section.
    TBitmap copy;
    // Assign blits the device pixels and SetPixelFormat turns them into a section, so the nested
    // ToRaw finds pixel memory and goes no deeper.
    copy.Assign(this);
    copy.SetPixelFormat(pf32bit);
    return copy.ToRaw();
  }
  const uint16_t storedBits = BitCountOf(FPixelFormat);
  const uint16_t rawBits = FPixelFormat == pf4bit ? 4 : storedBits;
  raw.Allocate(FWidth, FHeight, rawBits);
  raw.Palette = FPalette;
  const int64_t stride = RowBytes();
  for (int32_t y = 0; y < FHeight; ++y) {
    const uint8_t* src = FBits + (FTopDown ? y : FHeight - 1 - y) * stride;
    uint8_t* dst = raw.Row(y);
    // Two indices share a byte, the even pixel in the high half: 0x0A and 0x03 become 0xA3. The |=
    // needs rows that start out zeroed.
    if (rawBits == 4) {
      for (int32_t x = 0; x < FWidth; ++x)
        dst[x / 2] |= static_cast<uint8_t>((src[x] & 0x0F) << ((x & 1) ? 0 : 4));
    } else {
      std::memcpy(dst, src, static_cast<size_t>(raw.RowStride()));
    }
  }
  return raw;
}

// The inverse of ToRaw: the raw image's depth picks the format, its palette is used if the length
// fits, and rows are stored bottom-up.
void TBitmap::FromRaw(const TRawImage& image) {
  TPixelFormat format;
  switch (image.BitCount) {
    case 1:
      format = pf1bit;
      break;
    case 4:
      format = pf4bit;
      break;
    case 8:
      format = pf8bit;
      break;
    case 24:
      format = pf24bit;
      break;
    case 32:
      format = pf32bit;
      break;
    default:
      throw EInvalidGraphic("Unsupported bitmap bit depth");
  }
  Rebuild(image.Width, image.Height, format, image.Palette, false);
  // No pixel memory after Rebuild means the image had no area, so there are no rows to copy.
  if (!FBits) {
    Changed();
    return;
  }
  const int64_t stride = RowBytes();
  for (int32_t y = 0; y < image.Height; ++y) {
    const uint8_t* src = image.Row(y);
    uint8_t* dst = FBits + (image.Height - 1 - y) * stride;
    if (format == pf4bit) {
      // Unpacks 0xA3 into the index bytes 0x0A and 0x03.
      for (int32_t x = 0; x < image.Width; ++x) dst[x] = (x & 1) ? (src[x / 2] & 0x0F) : (src[x / 2] >> 4);
    } else {
      std::memcpy(dst, src, static_cast<size_t>(image.RowStride()));
    }
  }
  Changed();
}

// Tries the source as null, bitmap, picture and other graphic in that order; null empties the
// bitmap but keeps its format.
void TBitmap::Assign(const TPersistent* Source) {
  if (!Source) {
    Rebuild(0, 0, FPixelFormat, FPalette, false);
    Changed();
    return;
  }
  if (const auto* b = dynamic_cast<const TBitmap*>(Source)) {
    if (b == this) return;
    if (b->Empty()) {
      Rebuild(0, 0, b->FPixelFormat, b->FPalette, false);
    } else if (b->FPixelFormat == pfDevice) {
      Rebuild(b->FWidth, b->FHeight, pfDevice, {}, false);
      BitBlt(MemoryDC(), 0, 0, FWidth, FHeight, const_cast<TBitmap*>(b)->MemoryDC(), 0, 0, SRCCOPY);
    } else {
      // An independent copy of the pixels, indices and alpha bytes as they are.
      FromRaw(b->ToRaw());
    }
    SetTransparent(b->Transparent());
    // The field is copied rather than the result of TransparentColor(), which would turn clDefault
    // into a fixed colour.
    FTransparentColor = b->FTransparentColor;
    Changed();
    return;
  }
  if (const auto* picture = dynamic_cast<const TPicture*>(Source)) {
    Assign(picture->Graphic());
    return;
  }
  if (const auto* graphic = dynamic_cast<const TGraphic*>(Source)) {
    // Other pictures know how to give themselves as a bitmap; failing that, they are drawn.
    try {
      graphic->AssignTo(this);
      return;
    } catch (const EConvertError&) {
    }
    // Set directly, as the old pixels are about to be discarded; a true-colour section keeps the
    // drawn colours from being squeezed into a palette.
    if (PaletteSize(FPixelFormat) != 0 || FPixelFormat == pfDevice) FPixelFormat = pf24bit;
    Rebuild(graphic->Width(), graphic->Height(), FPixelFormat, {}, false);
    if (!Empty()) {
      // White shows wherever the graphic leaves its rectangle uncovered.
      Canvas()->Brush()->SetColor(clWhite);
      Canvas()->FillRect(RECT{0, 0, FWidth, FHeight});
      const_cast<TGraphic*>(graphic)->Draw(*Canvas(), RECT{0, 0, FWidth, FHeight});
    }
    Changed();
    return;
  }
  TGraphic::Assign(Source);
}

// Takes everything from the current position to the end as one image; the size is checked before
// the buffer is allocated.
void TBitmap::LoadFromStream(TStream& stream) {
  const int64_t remaining = stream.Size() - stream.Position();
  if (remaining <= 0) throw EInvalidGraphic("Not a bitmap file");
  if (remaining > kMaxStreamAllocation) throw EInvalidGraphic("Image too large");
  std::vector<uint8_t> bytes(static_cast<size_t>(remaining));
  stream.ReadBuffer(bytes.data(), remaining);
  FromRaw(DecodeBmp(bytes));
}

// An empty bitmap writes nothing, and a device bitmap is saved with 32 bits per pixel because of
// ToRaw.
void TBitmap::SaveToStream(TStream& stream) const {
  if (Empty()) return;
  const std::vector<uint8_t> file = EncodeBmp(ToRaw());
  stream.WriteBuffer(file.data(), static_cast<int64_t>(file.size()));
}

void TBitmap::LoadFromResourceName(HINSTANCE instance, const std::string& name) {
  TResourceStream stream(instance, name, RT_BITMAP);
  // A bitmap resource begins at the info header, without the file header a .bmp has, hence
  // DecodeDib.
  FromRaw(DecodeDib(std::span<const uint8_t>(stream.Memory(), static_cast<size_t>(stream.Size()))));
}

// The stored graphic may be of another class; Assign then converts it. A null result empties the
// bitmap.
void TBitmap::ReadData(TStream& stream) {
  std::unique_ptr<TGraphic> graphic = ReadGraphic(stream);
  if (!graphic) {
    Assign(nullptr);
    return;
  }
  Assign(graphic.get());
}

// Returns a device bitmap that the caller owns, or null if the resource is absent or decoding
// throws.
HBITMAP LoadBitmapW(HINSTANCE instance, const std::string& name) {
  const std::vector<uint8_t>* data = FindResourceData(instance, name, RT_BITMAP);
  if (!data) return HBITMAP();
  try {
    TBitmap bitmap;
    bitmap.FromRaw(DecodeDib(*data));
    bitmap.SetHandleType(bmDDB);
    // Releasing the handle keeps the local bitmap's destructor from deleting it.
    return bitmap.ReleaseHandle();
  } catch (const Exception&) {
    return HBITMAP();
  }
}

}  // namespace nyx
