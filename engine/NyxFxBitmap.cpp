// The Fx bitmap itself: its surface (a top-down 32-bit DIB section in a memory DC), the DC
// registry through which draws recognise another image's DC, pixel access, fills, alpha
// operations and the conversions from and to the component library's pictures.
#include "engine/NyxFxBitmap.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <memory>
#include <string>

#include "base/NyxUtilsStrings.h"
#include "platform/ui/Graphics.h"
#include "platform/ui/SysUtils.h"

namespace nyx {

namespace {

// The DC registry: each non-empty image under the decimal text of its DC handle.
TFasterHashedStringList* FxBitmapDCList = nullptr;

// The key is the handle's number in decimal, so a handle of 4660 is stored as "4660". The lookups
// pass the raw number to IndexOfDC, which has to arrive at this same text.
std::string DCKey(HDC dc) {
  return std::to_string(dc.Value);
}

// The list is made on the first registration. It holds a plain pointer to the bitmap, so the entry
// must go before the bitmap does; ReleaseSurface sees to that. This can throw, and SetSize then
// undoes its handles.
void RegisterDC(HDC dc, TNyxFxBitmap* bitmap) {
  if (FxBitmapDCList == nullptr) {
    FxBitmapDCList = new TFasterHashedStringList();
    FxBitmapDCList->SetCaseSensitive(true);
  }
  FxBitmapDCList->AddObject(DCKey(dc), bitmap);
}

// Does nothing when the list is gone or the handle is not in it, so a bitmap that outlives
// FinalizeNyxFxBitmap can still release its surface.
void UnregisterDC(HDC dc) noexcept {
  if (FxBitmapDCList == nullptr) return;
  const int32_t index = FxBitmapDCList->IndexOfDC(dc.Value);
  if (index >= 0) FxBitmapDCList->Delete(index);
}

constexpr const char* SCantAllocateDib = "Can't allocate the DIB handle";
constexpr const char* SCantCreateDC = "Can't create compatible DC";
constexpr const char* SCantSelect = "Can't select an object into DC";

}  // namespace

// Gives nullptr for a null DC and for one that belongs to no registered bitmap, so a caller can
// tell a foreign DC from one of ours. The caller does not own the result.
TNyxFxBitmap* FindBitmapByDC(HDC DC) {
  if (FxBitmapDCList == nullptr || !DC) return nullptr;
  const int32_t index = FxBitmapDCList->IndexOfDC(DC.Value);
  return index < 0 ? nullptr : static_cast<TNyxFxBitmap*>(FxBitmapDCList->Objects(index));
}

int32_t FxBitmapDCCount() noexcept {
  return FxBitmapDCList == nullptr ? 0 : FxBitmapDCList->Count();
}

void InitializeNyxFxBitmap() {
  FxInstallBlendTable();
}

// Only the registry goes; bitmaps still alive keep their surfaces. Resetting the pointer makes
// later lookups find nothing and lets a later SetSize start a new list.
void FinalizeNyxFxBitmap() noexcept {
  delete FxBitmapDCList;
  FxBitmapDCList = nullptr;
}

const TClassInfo& TNyxFxBitmap::StaticClass() {
  static const TClassInfo info = DefineClass<TNyxFxBitmap, TPersistent>("TNyxFxBitmap");
  return info;
}

// Fills in only the parts of the header that never change; SetSize adds the width and height
// before each allocation. Until then there is no surface.
TNyxFxBitmap::TNyxFxBitmap() {
  BITMAPINFOHEADER& h = FBitmapInfo.bmiHeader;
  h = BITMAPINFOHEADER{};
  h.biSize = 40;
  h.biPlanes = 1;
  h.biBitCount = 32;
  h.biCompression = BI_RGB;
  h.biWidth = 0;
  h.biHeight = 0;
}

TNyxFxBitmap::~TNyxFxBitmap() {
  ReleaseSurface();
}

// Order matters: the entry is removed while FDC still names it, and the DC is deleted before the
// bitmap because GDI will not delete a bitmap that is selected into a DC. Clearing the fields
// makes a second call harmless.
void TNyxFxBitmap::ReleaseSurface() noexcept {
  if (FDC) {
    UnregisterDC(FDC);
    DeleteDC(FDC);
  }
  if (FHandle) DeleteObject(FHandle);
  FDC = HDC();
  FHandle = HBITMAP();
  FBits = nullptr;
  FWidth = 0;
  FHeight = 0;
}

// Negative sides count by their absolute value, so -100 x 80 asks for 100 x 80. A zero side or the
// current size returns early and keeps the pixels.
void TNyxFxBitmap::SetSize(int32_t AWidth, int32_t AHeight) {
  // In 64 bits: the absolute value of INT_MIN does not exist in 32.
  const int64_t w = std::llabs(AWidth), h = std::llabs(AHeight);
  if (w == 0 || h == 0) return;
  if (w == FWidth && h == FHeight) return;
  // The old surface goes before the limit check and the allocation, so after an exception the
  // bitmap is empty, not its former size.
  ReleaseSurface();
  // Both sides fit 32 bits here, so their product fits 64; compare pixels, not bytes, so the
  // multiplication by 4 cannot overflow either.
  if (w > INT32_MAX || h > INT32_MAX || w * h > kNyxFxMaxBitmapBytes / 4) throw Exception(SCantAllocateDib);

  FBitmapInfo.bmiHeader.biWidth = static_cast<int32_t>(w);
  // A negative height asks for a top-down DIB, with row 0 first in memory.
  FBitmapInfo.bmiHeader.biHeight = -static_cast<int32_t>(h);
  void* bits = nullptr;
  const HBITMAP handle = CreateDIBSection(HDC(), &FBitmapInfo, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (!handle || bits == nullptr) {
    if (handle) DeleteObject(handle);
    throw Exception(SCantAllocateDib);
  }
  const HDC dc = CreateCompatibleDC(HDC());
  if (!dc) {
    DeleteObject(handle);
    throw Exception(SCantCreateDC);
  }
  // The DC's former bitmap need not be kept for selecting back, since ReleaseSurface deletes the
  // DC first.
  if (!SelectObject(dc, handle)) {
    DeleteDC(dc);
    DeleteObject(handle);
    throw Exception(SCantSelect);
  }
  try {
    RegisterDC(dc, this);
  } catch (...) {
    DeleteDC(dc);
    DeleteObject(handle);
    throw;
  }
  // The fields are set only once every step that can fail has passed, so they never describe half
  // a surface.
  FHandle = handle;
  FDC = dc;
  FBits = static_cast<PNyxFxColorArray>(bits);
  FWidth = static_cast<int32_t>(w);
  FHeight = static_cast<int32_t>(h);
}

TNyxFxColor TNyxFxBitmap::GetPixel(int32_t X, int32_t Y) const noexcept {
  if (FBits == nullptr || X < 0 || Y < 0 || X >= FWidth || Y >= FHeight) return 0;
  return *GetPixelPtr(X, Y);
}

void TNyxFxBitmap::SetPixel(int32_t X, int32_t Y, TNyxFxColor Value) noexcept {
  if (FBits == nullptr || X < 0 || Y < 0 || X >= FWidth || Y >= FHeight) return;
  *GetPixelPtr(X, Y) = Value;
}

void TNyxFxBitmap::Clear(TNyxFxColor Color) noexcept {
  if (Empty()) return;
  FxBlendTable.FillSpan(FBits, FWidth * FHeight, Color);
}

// FAlphaBlend, not the colour's own alpha, decides between overwriting the pixels and blending
// over them.
void TNyxFxBitmap::FillRect(const TRect& R, TNyxFxColor Color) {
  // Clipped to the bitmap: {-5, 10, 20, 200} on 100 x 80 becomes {0, 10, 20, 80}.
  const TRect c{std::max(R.Left, 0), std::max(R.Top, 0), std::min(R.Right, FWidth),
                std::min(R.Bottom, FHeight)};
  if (RectIsEmpty(c)) return;
  if (!FAlphaBlend) {
    // FillBlock takes the last column and row inclusively, hence the - 1: a Right of 20 ends at
    // column 19.
    FxBlendTable.FillBlock(FBits, FWidth, c.Left, c.Top, c.Right - 1, c.Bottom - 1, Color);
    return;
  }
  // Declared before the row buffer, so LeaveMMX runs on every way out, even when that allocation
  // throws.
  struct TLeave {
    ~TLeave() { LeaveMMX(); }
  } leave;
  TArrayOfNyxFxColor row(static_cast<size_t>(RectWidth(c)));
  FxBlendTable.FillSpan(row.data(), RectWidth(c), Color);
  for (int32_t y = c.Top; y < c.Bottom; ++y)
    FxBlendTable.BlendSpan(row.data(), GetPixelPtr(c.Left, y), RectWidth(c));
}

void TNyxFxBitmap::SetAlpha(uint8_t Alpha) noexcept {
  if (Empty()) return;
  FxBlendTable.SetAlphaSpan(FBits, FWidth * FHeight, Alpha);
}

// Only a partial alpha, 1 to 254, sets the flag; pixels that are all 0 or 255 leave it false. The
// scan stops at the first hit.
void TNyxFxBitmap::CheckingAlphaBlend() noexcept {
  FAlphaBlend = false;
  if (Empty()) return;
  const int64_t count = int64_t{FWidth} * FHeight;
  for (int64_t i = 0; i < count; ++i) {
    const uint32_t a = FBits[i] >> 24;
    if (a != 0 && a != 255) {
      FAlphaBlend = true;
      return;
    }
  }
}

namespace {

// Magenta in memory order (blue 255, green 0, red 255): the background of DrawGraphic.
constexpr TNyxFxColor kGraphicBackground = 0x00FF00FFu;

}  // namespace

// The order of the type tests matters: a TBitmap is also a TGraphic, so it must be caught first to
// be copied directly rather than drawn.
void TNyxFxBitmap::Assign(const TPersistent* Source) {
  if (Source == nullptr) {
    inherited::Assign(Source);
    return;
  }
  if (Source->Is<TNyxFxBitmap>()) {
    const auto* source = static_cast<const TNyxFxBitmap*>(Source);
    if (source == this) return;
    SetSize(source->Width(), source->Height());
    if (Empty()) return;
    // SetSize ignores an empty source's zero size, so this bitmap may still have pixels while the
    // source has none to copy.
    if (!source->Empty()) FxBlendTable.CopySpan(source->Bits(), FBits, FWidth * FHeight);
    FName = source->Name();
    FTransparent = source->Transparent();
    FAlphaBlend = source->AlphaBlend();
    return;
  }
  // The platform's pictures hand out their rows and canvases only through non-const calls;
  // reading them does not change the picture.
  if (Source->Is<TBitmap>()) {
    auto* bitmap = const_cast<TBitmap*>(static_cast<const TBitmap*>(Source));
    SetSize(bitmap->Width(), bitmap->Height());
    // Only a 32-bit DIB has rows that can be copied as they are, alpha included; other formats go
    // through BitBlt, which converts them.
    if (bitmap->PixelFormat() == pf32bit && bitmap->HandleType() == bmDIB) {
      // Over the source's rows: an empty source leaves the size unchanged and has none to give.
      if (!Empty() && bitmap->Width() > 0)
        for (int32_t y = 0; y < bitmap->Height(); ++y)
          FxBlendTable.CopySpan(static_cast<const TNyxFxColor*>(bitmap->ScanLine(y)), GetScanLine(y), FWidth);
      CheckingAlphaBlend();
      return;
    }
    if (Empty()) return;
    BitBlt(FDC, 0, 0, FWidth, FHeight, bitmap->Canvas()->Handle(), 0, 0, SRCCOPY);
    // GDI gives no useful alpha for such a source, so the picture is made opaque.
    SetAlpha(255);
    return;
  }
  if (Source->Is<TGraphic>()) {
    const auto* graphic = static_cast<const TGraphic*>(Source);
    SetSize(graphic->Width(), graphic->Height());
    if (Empty()) return;
    DrawGraphic(graphic, TRect{0, 0, FWidth, FHeight});
    SetAlpha(255);
    return;
  }
  if (Source->Is<TPicture>()) {
    const TGraphic* graphic = static_cast<const TPicture*>(Source)->Graphic();
    if (graphic == nullptr) return;
    if (graphic->Is<TBitmap>()) {
      auto* bitmap = const_cast<TBitmap*>(static_cast<const TBitmap*>(graphic));
      SetSize(bitmap->Width(), bitmap->Height());
      if (Empty()) return;
      BitBlt(FDC, 0, 0, FWidth, FHeight, bitmap->Canvas()->Handle(), 0, 0, SRCCOPY);
      return;
    }
    SetSize(graphic->Width(), graphic->Height());
    if (Empty()) return;
    DrawGraphic(graphic, TRect{0, 0, FWidth, FHeight});
    SetAlpha(255);
    return;
  }
  inherited::Assign(Source);
}

void TNyxFxBitmap::AssignTo(TPersistent* Dest) const {
  TBitmap* target = nullptr;
  if (Dest != nullptr && Dest->Is<TPicture>())
    target = static_cast<TPicture*>(Dest)->Bitmap();
  else if (Dest != nullptr && Dest->Is<TBitmap>())
    target = static_cast<TBitmap*>(Dest);
  if (target == nullptr) {
    inherited::AssignTo(Dest);
    return;
  }
  target->SetPixelFormat(pf32bit);
  target->SetSize(FWidth, FHeight);
  Draw(target->Canvas(), 0, 0);
}

// Draws onto a magenta scratch bitmap and copies over only what is no longer magenta, so this
// bitmap keeps its pixels where the graphic is transparent. A pixel the graphic itself paints pure
// magenta is skipped too.
void TNyxFxBitmap::DrawGraphic(const TGraphic* Graphic, const TRect& DstRect) {
  if (Empty() || Graphic == nullptr) return;
  TBitmap canvasBitmap;
  canvasBitmap.SetPixelFormat(pf32bit);
  canvasBitmap.SetSize(FWidth, FHeight);
  TCanvas* canvas = canvasBitmap.Canvas();
  canvas->Brush()->SetColor(static_cast<TColor>(RGB(255, 0, 255)));
  // One pixel beyond every edge, so the whole bitmap is brush-filled and the outline falls out.
  canvas->Rectangle(-1, -1, FWidth + 1, FHeight + 1);
  canvas->StretchDraw(DstRect, const_cast<TGraphic*>(Graphic));
  // The comparison masks off the top byte, which GDI drawing does not keep meaningful.
  for (int32_t y = 0; y < FHeight; ++y) {
    const auto* row = static_cast<const TNyxFxColor*>(canvasBitmap.ScanLine(y));
    for (int32_t x = 0; x < FWidth; ++x)
      if ((row[x] & 0x00FFFFFFu) != kGraphicBackground) SetPixel(x, y, row[x]);
  }
}

void TNyxFxBitmap::Draw(TCanvas* Canvas, int32_t X, int32_t Y) const {
  if (Canvas == nullptr) return;
  // The far edges are summed in 64 bits and capped: X = 2147483640 with a width of 100 ends at
  // 2147483647 instead of wrapping negative.
  Draw(Canvas->Handle(),
       TRect{X, Y, static_cast<int32_t>(std::min<int64_t>(int64_t{X} + FWidth, INT32_MAX)),
             static_cast<int32_t>(std::min<int64_t>(int64_t{Y} + FHeight, INT32_MAX))},
       TRect{0, 0, FWidth, FHeight});
}

}  // namespace nyx
