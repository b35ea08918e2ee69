// The off-screen image of the effects pack (TNyxFxBitmap): 32-bit top-down pixels in a DIB
// section selected into a memory DC registered under its handle, and the blend table whose
// span routines every pixel of every frame goes through.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/NyxUtils.h"
#include "platform/gdi/Gdi.h"
#include "platform/ui/Classes.h"

namespace nyx {

class TCanvas;
class TGraphic;
class TStream;
class TNyxFxBitmap;
class TNyxFxBitmapLink;

// 0xAARRGGBB, never premultiplied; bytes blue, green, red, alpha in memory.
using TNyxFxColor = uint32_t;
using PNyxFxColor = TNyxFxColor*;
using TNyxFxColorArray = TNyxFxColor[1];  // indexed beyond its single element
using PNyxFxColorArray = TNyxFxColor*;
using TArrayOfNyxFxColor = std::vector<TNyxFxColor>;

// Red 127, green 0, blue 127 in the low 24 bits, whatever the alpha; the same number read as a
// 0x00BBGGRR colour reference names the same colour.
inline constexpr TNyxFxColor kNyxFxKeyColor = 0x007F007Fu;

// The largest image SetSize accepts: the one cap of pixel memory the drawing layer and every
// picture reader share, 1 GiB (width x height x 4 in 64 bits).
inline constexpr int64_t kNyxFxMaxBitmapBytes = kGdiMaxBitmapBytes;

// What the pixel-memory probe (GetDib) reads from the DIB section selected in a DC.
struct TNyxFxDibInfo {
  TNyxFxColor* Bits = nullptr;
  int32_t Width = 0;
  int32_t Height = 0;  // signed: positive for rows stored from the bottom
  int32_t BitsPerPixel = 0;
};

using TFxBlendPixelProc = TNyxFxColor (*)(TNyxFxColor Top, TNyxFxColor Bottom) noexcept;
using TFxSpanProc = void (*)(const TNyxFxColor* Src, TNyxFxColor* Dst, int32_t Count) noexcept;
using TFxFillSpanProc = void (*)(TNyxFxColor* Dst, int32_t Count, TNyxFxColor Value) noexcept;
using TFxFillBlockProc = void (*)(TNyxFxColor* Bits, int32_t Width, int32_t X1, int32_t Y1, int32_t X2,
                                  int32_t Y2, TNyxFxColor Value) noexcept;
using TFxSetAlphaSpanProc = void (*)(TNyxFxColor* Dst, int32_t Count, uint8_t Alpha) noexcept;
using TFxSetAlphaBlockProc = void (*)(TNyxFxColor* Bits, int32_t Width, int32_t X1, int32_t Y1, int32_t X2,
                                      int32_t Y2, uint8_t Alpha) noexcept;
using TFxClearKeyAlphaProc = void (*)(TNyxFxColor* Dst, int32_t Count, TNyxFxColor Key) noexcept;
// Source's SrcRect onto a DC through the platform (DstRect in the DC's logical coordinates).
using TFxDrawDCProc = void (*)(const TNyxFxBitmap& Source, HDC DC, const TRect& DstRect,
                               const TRect& SrcRect);
using TFxGetDibProc = TNyxFxDibInfo (*)(HDC DC) noexcept;
// Source's SrcRect straight into a bottom-up 32-bit DIB section (DstRect in its pixels).
using TFxDrawDibProc = void (*)(const TNyxFxBitmap& Source, const TNyxFxDibInfo& Target, const TRect& DstRect,
                                const TRect& SrcRect);
// Rows pixel rows of Width pixels; strides in pixels. Overlapping rows of one image are
// handled as a move: the result is that of drawing from a copy of the source.
using TFxRowsProc = void (*)(const TNyxFxColor* Src, int32_t SrcStride, TNyxFxColor* Dst, int32_t DstStride,
                             int32_t Width, int32_t Rows) noexcept;
using TFxDrawBitmapProc = void (*)(const TNyxFxBitmap& Source, TNyxFxBitmap& Target, const TRect& DstRect,
                                   const TRect& SrcRect);

// The routines of all pixel work. Every entry holds a working routine from the moment the program
// is loaded (the portable defaults beside FxInstallBlendTable, NyxFxBitmapDraw.cpp);
// InitializeNyxFxBitmap installs the blending level the processor probe chooses and nothing
// changes it afterwards.
struct TNyxFxBlendTable {
  TFxBlendPixelProc BlendPixel;
  TFxSpanProc BlendSpan;
  TFxSpanProc KeySpan;
  TFxSpanProc CopySpan;
  TFxFillSpanProc FillSpan;
  TFxFillBlockProc FillBlock;
  TFxSetAlphaSpanProc SetAlphaSpan;
  TFxSetAlphaBlockProc SetAlphaBlock;
  TFxClearKeyAlphaProc ClearKeyAlpha;
  TFxDrawDCProc DrawDCCopy;
  TFxDrawDCProc DrawDCAlpha;
  TFxDrawDCProc DrawDCKey;
  TFxGetDibProc GetDib;
  TFxDrawDibProc DrawDibCopy;
  TFxDrawDibProc DrawDibAlpha;
  TFxDrawDibProc DrawDibKey;
  TFxRowsProc RowsCopy;
  TFxRowsProc RowsAlpha;
  TFxRowsProc RowsKey;
  TFxDrawBitmapProc DrawCopy;
  TFxDrawBitmapProc DrawAlpha;
  TFxDrawBitmapProc DrawKey;
};
extern TNyxFxBlendTable FxBlendTable;

// The portable routines of KeySpan to ClearKeyAlpha.
void FxKeySpan(const TNyxFxColor* Src, TNyxFxColor* Dst, int32_t Count) noexcept;
void FxCopySpan(const TNyxFxColor* Src, TNyxFxColor* Dst, int32_t Count) noexcept;
void FxFillSpan(TNyxFxColor* Dst, int32_t Count, TNyxFxColor Value) noexcept;
void FxFillBlock(TNyxFxColor* Bits, int32_t Width, int32_t X1, int32_t Y1, int32_t X2, int32_t Y2,
                 TNyxFxColor Value) noexcept;
void FxSetAlphaSpan(TNyxFxColor* Dst, int32_t Count, uint8_t Alpha) noexcept;
void FxSetAlphaBlock(TNyxFxColor* Bits, int32_t Width, int32_t X1, int32_t Y1, int32_t X2, int32_t Y2,
                     uint8_t Alpha) noexcept;
void FxClearKeyAlpha(TNyxFxColor* Dst, int32_t Count, TNyxFxColor Key) noexcept;

class TNyxFxBitmap : public TPersistent {
  NYX_CLASS(TNyxFxBitmap, TPersistent)
 public:
  TNyxFxBitmap();
  ~TNyxFxBitmap() override;

  void Assign(const TPersistent* Source) override;
  void AssignTo(TPersistent* Dest) const override;

  // Absolute values are taken; a zero side or the same size changes nothing. A new size gets a
  // new, all-zero surface. Raises Exception("Can't allocate the DIB handle") above
  // kNyxFxMaxBitmapBytes and when the surface cannot be made; the image is then empty.
  void SetSize(int32_t AWidth, int32_t AHeight);
  bool Empty() const noexcept { return !FHandle; }

  HBITMAP Handle() const noexcept { return FHandle; }
  HDC DC() const noexcept { return FDC; }
  PNyxFxColorArray Bits() const noexcept { return FBits; }
  int32_t Width() const noexcept { return FWidth; }
  int32_t Height() const noexcept { return FHeight; }
  bool AlphaBlend() const noexcept { return FAlphaBlend; }
  void SetAlphaBlend(bool Value) noexcept { FAlphaBlend = Value; }
  bool Transparent() const noexcept { return FTransparent; }
  void SetTransparent(bool Value) noexcept { FTransparent = Value; }
  const std::string& Name() const noexcept { return FName; }
  void SetName(const std::string& Value) { FName = Value; }
  bool NewFormat() const noexcept { return FNewFormat; }
  void SetNewFormat(bool Value) noexcept { FNewFormat = Value; }
  const BITMAPINFO& BitmapInfo() const noexcept { return FBitmapInfo; }

  // 0 and no change outside the image.
  TNyxFxColor GetPixel(int32_t X, int32_t Y) const noexcept;
  void SetPixel(int32_t X, int32_t Y, TNyxFxColor Value) noexcept;
  TNyxFxColor Pixels(int32_t X, int32_t Y) const noexcept { return GetPixel(X, Y); }
  // Unchecked: callers pass coordinates inside the image.
  PNyxFxColor GetPixelPtr(int32_t X, int32_t Y) const noexcept {
    return FBits + static_cast<int64_t>(Y) * FWidth + X;
  }
  PNyxFxColorArray GetScanLine(int32_t Y) const noexcept { return FBits + static_cast<int64_t>(Y) * FWidth; }
  PNyxFxColor PixelPtr(int32_t X, int32_t Y) const noexcept { return GetPixelPtr(X, Y); }
  PNyxFxColorArray ScanLine(int32_t Y) const noexcept { return GetScanLine(Y); }

  void Clear(TNyxFxColor Color) noexcept;
  // Clipped to the image; in alpha mode Color is blended by its own alpha.
  void FillRect(const TRect& R, TNyxFxColor Color);
  void SetAlpha(uint8_t Alpha) noexcept;
  // AlphaBlend becomes True when some pixel's alpha lies strictly between 0 and 255.
  void CheckingAlphaBlend() noexcept;

  // Renders a platform graphic, stretched to DstRect, into the image: the graphic is drawn on a
  // magenta (255, 0, 255) background and every pixel that is not exactly magenta is written.
  void DrawGraphic(const TGraphic* Graphic, const TRect& DstRect);

  // This image's SrcRect onto Bitmap's DstRect, in this image's mode.
  void Draw(TNyxFxBitmap& Bitmap, const TRect& DstRect, const TRect& SrcRect) const;
  // This image's SrcRect onto a device context (DstRect in its logical coordinates).
  void Draw(HDC DC, const TRect& DstRect, const TRect& SrcRect) const;
  void Draw(TNyxFxBitmap& Bitmap, int32_t X, int32_t Y) const;
  // The whole image at (X, Y) of the canvas's DC.
  void Draw(TCanvas* Canvas, int32_t X, int32_t Y) const;

  // The other forms: a position draws the source rectangle (or the whole image) unscaled at it,
  // a destination rectangle alone receives the whole image scaled into it. Canvas forms draw on
  // the canvas's DC; a nil canvas draws nothing.
  void Draw(HDC DC, int32_t X, int32_t Y) const;
  void Draw(HDC DC, int32_t X, int32_t Y, const TRect& SrcRect) const;
  void Draw(HDC DC, const TRect& DstRect) const;
  void Draw(TCanvas* Canvas, int32_t X, int32_t Y, const TRect& SrcRect) const;
  void Draw(TCanvas* Canvas, const TRect& DstRect) const;
  void Draw(TCanvas* Canvas, const TRect& DstRect, const TRect& SrcRect) const;
  void Draw(TNyxFxBitmap& Bitmap, int32_t X, int32_t Y, const TRect& SrcRect) const;
  void Draw(TNyxFxBitmap& Bitmap, const TRect& DstRect) const;

  // SrcRect repeated unscaled over DstRect from its top-left corner; the tiles at the right and
  // bottom edges are cut and show the top-left part of SrcRect. TileClip draws only the tiles
  // that meet DstClip (every tile when DstClip is empty), each whole.
  void Tile(HDC DC, const TRect& DstRect, const TRect& SrcRect) const;
  void Tile(TCanvas* Canvas, const TRect& DstRect, const TRect& SrcRect) const;
  void Tile(TNyxFxBitmap& Bitmap, const TRect& DstRect, const TRect& SrcRect) const;
  void TileClip(HDC DC, const TRect& DstRect, const TRect& DstClip, const TRect& SrcRect) const;
  void TileClip(TCanvas* Canvas, const TRect& DstRect, const TRect& DstClip, const TRect& SrcRect) const;
  void TileClip(TNyxFxBitmap& Bitmap, const TRect& DstRect, const TRect& DstClip, const TRect& SrcRect) const;

  // Bitmap's SrcRect merged behind this image's pixels at (X, Y): it shows through pixels of
  // alpha 0 (replaced) and 1..254 (this pixel blended over it); opaque pixels stay.
  void MergeDraw(const TNyxFxBitmap& Bitmap, int32_t X, int32_t Y, TRect SrcRect);
  // Rows reversed top to bottom.
  void FlipHorz();
  // The alpha of Rect clipped to the image.
  void SetAlpha(uint8_t Alpha, const TRect& Rect) noexcept;
  // Examines the whole image whatever ARect holds.
  void CheckingAlphaBlend(const TRect& ARect) noexcept;
  // Pixels whose red, green and blue each lie within 5 of Color's become the key with alpha 0;
  // Transparent tells whether any did. The rectangle form examines the whole image too.
  void CheckingTransparent(TNyxFxColor Color) noexcept;
  void CheckingTransparent(const TRect& ARect, TNyxFxColor Color) noexcept;

  // Colour operations in the hue-saturation-lightness model; pixels of alpha 0 stay, the others
  // keep their alpha. Saturation and hue wrap around 255 instead of clamping.
  void ChangeBitmapBrightness(int32_t DeltaBrightness) noexcept;
  void ChangeBitmapSat(int32_t DeltaSat) noexcept;
  void ChangeBitmapHue(int32_t DeltaHue) noexcept;
  void SetBitmapHue(int32_t Hue) noexcept;

  // The image stream: the name as a stream string, width and height (32-bit signed), then the
  // pixels top row first. The flags are not stored.
  void SaveToStream(TStream& Stream) const;
  // Reads what SaveToStream wrote; a negative height means rows stored from the bottom. Raises
  // EReadError, with the image and the stream position as they were, for a truncated header, a
  // negative width, the height INT_MIN, more than kNyxFxMaxBitmapBytes of pixels, or a new size
  // whose pixels the stream does not hold. At the current size a short stream fills what it
  // delivers and the rest of the pixels stay.
  void LoadFromStream(TStream& Stream);
  // A Windows bitmap file at the platform bitmap's default depth, the image drawn in its mode.
  void SaveToBitmapFile(const std::string& AFileName) const;
  // The bitmap resource ResName of a resource module file (or of the program's own module when
  // the file cannot be opened). Raises EResNotFound for a missing resource and EReadError for
  // a bitmap header whose size the resource cannot hold.
  void LoadFromResource(const std::string& ResFileName, const std::string& ResName);
  // An 8-bit PCX picture (run-length or raw data, palette at the end of the stream or the
  // default one for version 3), opaque. Another manufacturer byte loads nothing. Raises
  // EReadError, the image unchanged, for a header shorter than 128 bytes, a maximum below the
  // minimum, or more than kNyxFxMaxBitmapBytes of pixels.
  void LoadFromPcxStream(TStream& Stream);

  // A new link, owned by the caller, to Rect of this image under the image's name. The text
  // form reads "Left,Top,Right,Bottom"; malformed text gives (0, 0, 0, 0).
  std::unique_ptr<TNyxFxBitmapLink> GetBitmapLink(const TRect& Rect);
  std::unique_ptr<TNyxFxBitmapLink> GetBitmapLink(const std::string& Rect);

 private:
  void ReleaseSurface() noexcept;
  // What a DC draws onto (another image, a DIB section or the platform), looked up once.
  struct TDCTarget;
  static TDCTarget ResolveDC(HDC DC);
  // The core onto a DC whose target was looked up already.
  void DrawOnDC(HDC DC, const TDCTarget& Target, const TRect& DstRect, const TRect& SrcRect) const;

  PNyxFxColorArray FBits = nullptr;
  int32_t FWidth = 0;
  int32_t FHeight = 0;
  std::string FName;
  BITMAPINFO FBitmapInfo{};
  HBITMAP FHandle;
  HDC FDC;
  bool FAlphaBlend = false;
  bool FTransparent = false;
  bool FNewFormat = false;
};

// A named rectangle of an image (not owned), with its own stream form (the name and the four
// edges) and the record of where the rectangle holds non-opaque pixels.
class TNyxFxBitmapLink : public TPersistent {
  NYX_CLASS(TNyxFxBitmapLink, TPersistent)
 public:
  // Never a masked pixel for CheckingMasked, whatever its alpha.
  static constexpr TNyxFxColor kUnmaskedValue = 0x33333333u;

  TNyxFxBitmapLink() = default;
  ~TNyxFxBitmapLink() override = default;

  void Assign(const TPersistent* Source) override;

  // An image and a rectangle whose extents multiply (in 32 bits) to more than 0.
  bool GetAssigned() const noexcept;
  bool Assigned() const noexcept { return GetAssigned(); }
  TNyxFxBitmap* Image() const noexcept { return FImage; }
  void SetImage(TNyxFxBitmap* Value) noexcept { FImage = Value; }
  const TRect& Rect() const noexcept { return FRect; }
  void SetRect(const TRect& Value) noexcept { FRect = Value; }
  const std::string& Name() const noexcept { return FName; }
  void SetName(const std::string& Value) { FName = Value; }
  int32_t GetLeft() const noexcept { return FRect.Left; }
  int32_t GetTop() const noexcept { return FRect.Top; }
  int32_t GetRight() const noexcept { return FRect.Right; }
  int32_t GetBottom() const noexcept { return FRect.Bottom; }
  void SetLeft(int32_t Value) noexcept { FRect.Left = Value; }
  void SetTop(int32_t Value) noexcept { FRect.Top = Value; }
  void SetRight(int32_t Value) noexcept { FRect.Right = Value; }
  void SetBottom(int32_t Value) noexcept { FRect.Bottom = Value; }
  int32_t Left() const noexcept { return GetLeft(); }
  int32_t Top() const noexcept { return GetTop(); }
  int32_t Right() const noexcept { return GetRight(); }
  int32_t Bottom() const noexcept { return GetBottom(); }
  bool Masked() const noexcept { return FMasked; }
  void SetMasked(bool Value) noexcept { FMasked = Value; }
  bool MaskedBorder() const noexcept { return FMaskedBorder; }
  void SetMaskedBorder(bool Value) noexcept { FMaskedBorder = Value; }
  bool MaskedAngles() const noexcept { return FMaskedAngles; }
  void SetMaskedAngles(bool Value) noexcept { FMaskedAngles = Value; }

  // Where non-opaque pixels lie: Margin gives the widths of the left, top, right and bottom
  // bands; without margins Masked reports any such pixel of the rectangle.
  void CheckingMasked() noexcept;
  void CheckingMasked(const TRect& Margin) noexcept;

  // The image's rectangle at (X, Y), in the image's mode; nothing without an image or with an
  // empty rectangle.
  void Draw(TCanvas* Canvas, int32_t X, int32_t Y) const;
  void Draw(TNyxFxBitmap& Bitmap, int32_t X, int32_t Y) const;

  // The name as a stream string, then Left, Top, Right, Bottom (32-bit signed). A short stream
  // leaves the edges it does not hold as they were.
  void LoadFromStream(TStream& Stream);
  void SaveToStream(TStream& Stream) const;

 private:
  TNyxFxBitmap* FImage = nullptr;
  TRect FRect{};
  std::string FName;
  bool FMaskedBorder = false;
  bool FMaskedAngles = false;
  bool FMasked = false;
};

// The image whose surface DC is, or nil.
TNyxFxBitmap* FindBitmapByDC(HDC DC);
// How many images the DC registry holds (0 before the first registration).
int32_t FxBitmapDCCount() noexcept;

// Module start-up: installs the blending level (NYXFX_BLEND=scalar or =sse2 in the environment
// forces a lower one; another value is refused with a message on standard error). Shut-down
// frees the DC registry.
void InitializeNyxFxBitmap();
void FinalizeNyxFxBitmap() noexcept;

// Sets BlendPixel and BlendSpan by the probe and the environment; called by InitializeNyxFxBitmap.
void FxInstallBlendTable() noexcept;

}  // namespace nyx
