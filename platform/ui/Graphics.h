// Drawing and pictures of the component library: colours, TFont/TPen/TBrush, TCanvas over a
// DC, TGraphic and its descendants TBitmap (DIB section or device bitmap with pixel formats
// and palettes, .bmp files), TJPEGImage, TPngImage, and TPicture with registered file formats.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/gdi/Gdi.h"
#include "platform/gdi/GdiText.h"
#include "platform/ui/Classes.h"
#include "platform/ui/Resources.h"
#include "platform/ui/codecs/ImageCodecs.h"

namespace nyx {

class TStream;

// ---- colours: 0x00BBGGRR, or a system colour index with the top byte set.
using TColor = int32_t;
inline constexpr TColor clSystemColor = static_cast<TColor>(0xFF000000u);
inline constexpr TColor clBlack = 0x000000, clMaroon = 0x000080, clGreen = 0x008000, clOlive = 0x008080,
                        clNavy = 0x800000, clPurple = 0x800080, clTeal = 0x808000, clGray = 0x808080,
                        clSilver = 0xC0C0C0, clRed = 0x0000FF, clLime = 0x00FF00, clYellow = 0x00FFFF,
                        clBlue = 0xFF0000, clFuchsia = 0xFF00FF, clAqua = 0xFFFF00, clWhite = 0xFFFFFF;
inline constexpr TColor clNone = 0x1FFFFFFF, clDefault = 0x20000000;
inline constexpr TColor clScrollBar = clSystemColor | COLOR_SCROLLBAR,
                        clBackground = clSystemColor | COLOR_BACKGROUND,
                        clActiveCaption = clSystemColor | COLOR_ACTIVECAPTION,
                        clInactiveCaption = clSystemColor | COLOR_INACTIVECAPTION,
                        clMenu = clSystemColor | COLOR_MENU, clWindow = clSystemColor | COLOR_WINDOW,
                        clWindowFrame = clSystemColor | COLOR_WINDOWFRAME,
                        clMenuText = clSystemColor | COLOR_MENUTEXT,
                        clWindowText = clSystemColor | COLOR_WINDOWTEXT,
                        clCaptionText = clSystemColor | COLOR_CAPTIONTEXT,
                        clActiveBorder = clSystemColor | COLOR_ACTIVEBORDER,
                        clInactiveBorder = clSystemColor | COLOR_INACTIVEBORDER,
                        clAppWorkSpace = clSystemColor | COLOR_APPWORKSPACE,
                        clHighlight = clSystemColor | COLOR_HIGHLIGHT,
                        clHighlightText = clSystemColor | COLOR_HIGHLIGHTTEXT,
                        clBtnFace = clSystemColor | COLOR_BTNFACE,
                        clBtnShadow = clSystemColor | COLOR_BTNSHADOW,
                        clGrayText = clSystemColor | COLOR_GRAYTEXT,
                        clBtnText = clSystemColor | COLOR_BTNTEXT,
                        clInactiveCaptionText = clSystemColor | COLOR_INACTIVECAPTIONTEXT,
                        clBtnHighlight = clSystemColor | COLOR_BTNHIGHLIGHT,
                        cl3DDkShadow = clSystemColor | COLOR_3DDKSHADOW,
                        cl3DLight = clSystemColor | COLOR_3DLIGHT,
                        clInfoText = clSystemColor | COLOR_INFOTEXT, clInfoBk = clSystemColor | COLOR_INFOBK,
                        clGradientActiveCaption = clSystemColor | COLOR_GRADIENTACTIVECAPTION,
                        clGradientInactiveCaption = clSystemColor | COLOR_GRADIENTINACTIVECAPTION;

// System colours resolved to their current RGB; clNone and clDefault give black.
COLORREF ColorToRGB(TColor color);
// The colour names form files use ("clBtnFace").
const TIdentMap& ColorIdents();
bool ColorToIdent(TColor color, std::string& ident);
bool IdentToColor(std::string_view ident, TColor& color);

// The platform's default 16-colour palette (the 16 colours of the classic display).
const std::vector<RGBQUAD>& SystemPalette16();

// ---- graphics objects

enum class TFontStyle : uint8_t { fsBold, fsItalic, fsUnderline, fsStrikeOut };
using enum TFontStyle;
using TFontStyles = TSet<TFontStyle>;
enum class TPenStyle : uint8_t { psSolid, psDash, psDot, psDashDot, psDashDotDot, psClear, psInsideFrame };
using enum TPenStyle;
enum class TBrushStyle : uint8_t { bsSolid, bsClear };
using enum TBrushStyle;
extern const TEnumInfo kFontStyleInfo;
extern const TEnumInfo kPenStyleInfo;
extern const TEnumInfo kBrushStyleInfo;

// A drawing object whose platform handle is made on demand and remade after a change.
class TGraphicsObject : public TPersistent {
  NYX_CLASS(TGraphicsObject, TPersistent)
 public:
  TNotifyEvent OnChange;

 protected:
  void Changed();
  // After a change: a new handle is made on demand; the old one is deleted only after the
  // listeners (a canvas) have selected the new one in its place.
  template <typename H>
  void Renew(H& handle) {
    H old = handle;
    handle = H();
    Changed();
    if (old) DeleteObject(old);
  }
  template <typename V, typename H>
  void ChangeField(V& field, const V& value, H& handle) {
    if (field == value) return;
    field = value;
    Renew(handle);
  }
};

class TFont : public TGraphicsObject {
  NYX_CLASS(TFont, TGraphicsObject)
 public:
  TFont();
  ~TFont() override;
  void Assign(const TPersistent* Source) override;
  const std::string& Name() const { return FName; }
  void SetName(const std::string& v);
  // Points at 96 pixels per inch; Height is the character height in pixels, negative.
  int32_t Size() const { return FSize; }
  void SetSize(int32_t v);
  int32_t Height() const;
  void SetHeight(int32_t v);
  TFontStyles Style() const { return FStyle; }
  void SetStyle(TFontStyles v);
  TColor Color() const { return FColor; }
  void SetColor(TColor v);
  HFONT Handle();  // owned by the font

 private:
  void FreeHandle();
  std::string FName = "Tahoma";
  int32_t FSize = 8;
  TFontStyles FStyle;
  TColor FColor = clWindowText;
  HFONT FHandle;
};

class TPen : public TGraphicsObject {
  NYX_CLASS(TPen, TGraphicsObject)
 public:
  TPen() = default;
  ~TPen() override;
  void Assign(const TPersistent* Source) override;
  TColor Color() const { return FColor; }
  void SetColor(TColor v);
  int32_t Width() const { return FWidth; }
  void SetWidth(int32_t v);
  TPenStyle Style() const { return FStyle; }
  void SetStyle(TPenStyle v);
  HPEN Handle();

 private:
  void FreeHandle();
  TColor FColor = clBlack;
  int32_t FWidth = 1;
  TPenStyle FStyle = psSolid;
  HPEN FHandle;
};

class TBrush : public TGraphicsObject {
  NYX_CLASS(TBrush, TGraphicsObject)
 public:
  TBrush() = default;
  ~TBrush() override;
  void Assign(const TPersistent* Source) override;
  TColor Color() const { return FColor; }
  void SetColor(TColor v);
  TBrushStyle Style() const { return FStyle; }
  void SetStyle(TBrushStyle v);
  HBRUSH Handle();

 private:
  void FreeHandle();
  TColor FColor = clWhite;
  TBrushStyle FStyle = bsSolid;
  HBRUSH FHandle;
};

class TGraphic;

// Drawing on a DC with the canvas's pen, brush and font selected into it. The DC is not owned
// (a bitmap's canvas makes and owns its own).
class TCanvas : public TPersistent {
  NYX_CLASS(TCanvas, TPersistent)
 public:
  TCanvas();
  ~TCanvas() override;

  HDC Handle();
  void SetHandle(HDC dc);
  bool HandleAllocated() const { return static_cast<bool>(FHandle); }
  TPen* Pen() const { return FPen.get(); }
  TBrush* Brush() const { return FBrush.get(); }
  TFont* Font() const { return FFont.get(); }
  uint32_t CopyMode() const { return FCopyMode; }
  void SetCopyMode(uint32_t rop) { FCopyMode = rop; }

  void FillRect(const RECT& r);
  void FrameRect(const RECT& r);
  void Rectangle(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
  void Rectangle(const RECT& r) { Rectangle(r.Left, r.Top, r.Right, r.Bottom); }
  void Ellipse(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
  void Ellipse(const RECT& r) { Ellipse(r.Left, r.Top, r.Right, r.Bottom); }
  void MoveTo(int32_t x, int32_t y);
  void LineTo(int32_t x, int32_t y);
  void TextOut(int32_t x, int32_t y, const std::string& text);
  // Text clipped to r, drawn at (x, y); the brush fills r first unless it is clear.
  void TextRect(const RECT& r, int32_t x, int32_t y, const std::string& text);
  SIZE TextExtent(const std::string& text);
  int32_t TextWidth(const std::string& text) { return TextExtent(text).cx; }
  int32_t TextHeight(const std::string& text) { return TextExtent(text).cy; }
  void Draw(int32_t x, int32_t y, TGraphic* graphic);
  void StretchDraw(const RECT& r, TGraphic* graphic);
  void CopyRect(const RECT& dest, TCanvas& source, const RECT& sourceRect);
  TColor Pixel(int32_t x, int32_t y);
  void SetPixel(int32_t x, int32_t y, TColor color);
  RECT ClipRect();

  // Other code must not draw through this canvas while it is locked by someone else; the
  // count nests.
  void Lock() { ++FLockCount; }
  void Unlock() {
    if (FLockCount > 0) --FLockCount;
  }
  int32_t LockCount() const { return FLockCount; }

  TNotifyEvent OnChange;
  TNotifyEvent OnChanging;

 protected:
  // A canvas without a DC makes one here when drawing needs it (a bitmap's canvas).
  virtual void CreateHandle() {}
  void DeselectHandles();
  void Changing();
  void Changed();

 private:
  void RequireHandle();
  void SelectObjects();
  HDC FHandle;
  HPEN FOldPen;
  HBRUSH FOldBrush;
  HFONT FOldFont;
  std::unique_ptr<TPen> FPen;
  std::unique_ptr<TBrush> FBrush;
  std::unique_ptr<TFont> FFont;
  uint32_t FCopyMode = SRCCOPY;
  int32_t FLockCount = 0;
};

// ---- pictures

class TGraphic : public TPersistent {
  NYX_CLASS(TGraphic, TPersistent)
 public:
  virtual bool Empty() const = 0;
  virtual int32_t Width() const = 0;
  virtual int32_t Height() const = 0;
  virtual void SetWidth(int32_t value) = 0;
  virtual void SetHeight(int32_t value) = 0;
  virtual bool Transparent() const { return FTransparent; }
  virtual void SetTransparent(bool value);
  // Draws the picture stretched into r of the canvas.
  virtual void Draw(TCanvas& canvas, const RECT& r) = 0;
  // Reads the picture from the rest of the stream; on an error the picture is unchanged.
  virtual void LoadFromStream(TStream& stream) = 0;
  virtual void SaveToStream(TStream& stream) const = 0;
  void LoadFromFile(const std::string& fileName);
  void SaveToFile(const std::string& fileName) const;
  bool Modified() const { return FModified; }
  void SetModified(bool value) { FModified = value; }

  // The form-file form: the class name (a length byte and the name), a 32-bit size and the
  // picture's own stream, so any registered picture class can be stored.
  void WriteData(TStream& stream) const;
  static std::unique_ptr<TGraphic> ReadGraphic(TStream& stream);

  TNotifyEvent OnChange;

 protected:
  virtual void Changed();

 private:
  bool FTransparent = false;
  bool FModified = false;
};

enum class TPixelFormat : uint8_t {
  pfDevice,
  pf1bit,
  pf4bit,
  pf8bit,
  pf15bit,
  pf16bit,
  pf24bit,
  pf32bit,
  pfCustom
};
using enum TPixelFormat;
enum class TBitmapHandleType : uint8_t { bmDIB, bmDDB };
using enum TBitmapHandleType;

class TBitmap : public TGraphic {
  NYX_CLASS(TBitmap, TGraphic)
 public:
  TBitmap();
  ~TBitmap() override;

  void Assign(const TPersistent* Source) override;
  bool Empty() const override { return FWidth == 0 || FHeight == 0; }
  int32_t Width() const override { return FWidth; }
  int32_t Height() const override { return FHeight; }
  void SetWidth(int32_t value) override { SetSize(value, FHeight); }
  void SetHeight(int32_t value) override { SetSize(FWidth, value); }
  // Keeps the pixels that still fit; new pixels are black (index 0).
  void SetSize(int32_t width, int32_t height);
  void Draw(TCanvas& canvas, const RECT& r) override;
  void LoadFromStream(TStream& stream) override;
  void SaveToStream(TStream& stream) const override;
  void LoadFromResourceName(HINSTANCE instance, const std::string& name);

  // pf1bit, pf8bit, pf24bit and pf32bit are DIB sections of that depth. pf4bit is an 8-bit
  // section with a 16-colour table, one byte per pixel (values 0..15), since the drawing
  // layer has no 4-bit sections; .bmp files still store it in 4 bits. pf15bit and pf16bit
  // become pf24bit. pfDevice is a device bitmap (HandleType bmDDB).
  TPixelFormat PixelFormat() const { return FPixelFormat; }
  void SetPixelFormat(TPixelFormat value);
  TBitmapHandleType HandleType() const { return FPixelFormat == pfDevice ? bmDDB : bmDIB; }
  void SetHandleType(TBitmapHandleType value);
  // The colour table of pf1bit, pf4bit and pf8bit bitmaps (empty for the others).
  const std::vector<RGBQUAD>& Palette() const { return FPalette; }
  void SetPalette(const std::vector<RGBQUAD>& palette);

  // Row y counted from the top; rows lie bottom-up in memory, as on the platform. A device
  // bitmap becomes a DIB first. Raises EInvalidGraphicOperation outside the picture.
  void* ScanLine(int32_t y);
  int32_t RowBytes() const;

  HBITMAP Handle() const { return FHandle; }
  // Takes the bitmap over (it is freed with this one); a null handle empties the picture.
  void SetHandle(HBITMAP bitmap);
  HBITMAP ReleaseHandle();
  TCanvas* Canvas();

  TColor TransparentColor() const;  // clDefault: the bottom-left pixel's colour
  void SetTransparentColor(TColor value) { FTransparentColor = value; }

  bool HasData() const { return !Empty(); }
  // The form-file "Data": any registered picture class; others are converted to a bitmap.
  void ReadData(TStream& stream);

  // The pixels as a plain buffer, and back (the picture unchanged when it raises).
  TRawImage ToRaw() const;
  void FromRaw(const TRawImage& image);

 private:
  friend class TBitmapCanvas;
  void Rebuild(int32_t width, int32_t height, TPixelFormat format, const std::vector<RGBQUAD>& palette,
               bool keepPixels);
  void FreeContents();
  HDC MemoryDC();
  int32_t FWidth = 0;
  int32_t FHeight = 0;
  TPixelFormat FPixelFormat = pf24bit;
  std::vector<RGBQUAD> FPalette;
  HBITMAP FHandle;
  uint8_t* FBits = nullptr;  // DIB section memory; null for a device bitmap
  bool FTopDown = false;     // a DIB section taken over through SetHandle may be top-down
  HBITMAP FOldDCBitmap;
  TColor FTransparentColor = clDefault;
  std::unique_ptr<TCanvas> FCanvas;
  HDC FDC;
};

// A picture decoded into a bitmap for drawing; the file bytes it was read from are kept, so
// saving an unchanged picture writes exactly what was read.
class TEncodedImage : public TGraphic {
  NYX_CLASS(TEncodedImage, TGraphic)
 public:
  TEncodedImage();
  ~TEncodedImage() override;
  void Assign(const TPersistent* Source) override;
  void AssignTo(TPersistent* Dest) const override;
  bool Empty() const override { return FBitmap->Empty(); }
  int32_t Width() const override { return FBitmap->Width(); }
  int32_t Height() const override { return FBitmap->Height(); }
  void SetWidth(int32_t value) override;
  void SetHeight(int32_t value) override;
  void Draw(TCanvas& canvas, const RECT& r) override;
  void LoadFromStream(TStream& stream) override;
  void SaveToStream(TStream& stream) const override;
  TBitmap* Bitmap() const { return FBitmap.get(); }

 protected:
  virtual TRawImage Decode(std::span<const uint8_t> bytes) const = 0;
  virtual std::vector<uint8_t> Encode(const TRawImage& image) const = 0;
  virtual bool UsesAlpha() const { return false; }
  void DropEncoded() { FEncoded.clear(); }

 private:
  std::unique_ptr<TBitmap> FBitmap;
  mutable std::vector<uint8_t> FEncoded;
};

class TJPEGImage : public TEncodedImage {
  NYX_CLASS(TJPEGImage, TEncodedImage)
 public:
  int32_t CompressionQuality() const { return FQuality; }
  void SetCompressionQuality(int32_t value);
  bool Grayscale() const { return FGrayscale; }
  void SetGrayscale(bool value);

 protected:
  TRawImage Decode(std::span<const uint8_t> bytes) const override { return DecodeJpeg(bytes); }
  std::vector<uint8_t> Encode(const TRawImage& image) const override;

 private:
  int32_t FQuality = 90;
  bool FGrayscale = false;
};

// Drawn with its alpha channel blended over the canvas.
class TPngImage : public TEncodedImage {
  NYX_CLASS(TPngImage, TEncodedImage)
 protected:
  TRawImage Decode(std::span<const uint8_t> bytes) const override { return DecodePng(bytes); }
  std::vector<uint8_t> Encode(const TRawImage& image) const override;
  bool UsesAlpha() const override { return true; }
};

// Holds one graphic of any registered class.
class TPicture : public TPersistent {
  NYX_CLASS(TPicture, TPersistent)
 public:
  TPicture();
  ~TPicture() override;

  TGraphic* Graphic() const { return FGraphic.get(); }
  // Keeps a copy of the given graphic (of the same class); nil empties the picture.
  void SetGraphic(const TGraphic* graphic);
  // The picture's graphic as a bitmap; another kind of graphic is converted into one first.
  TBitmap* Bitmap();
  int32_t Width() const { return FGraphic ? FGraphic->Width() : 0; }
  int32_t Height() const { return FGraphic ? FGraphic->Height() : 0; }
  void Assign(const TPersistent* Source) override;
  void AssignTo(TPersistent* Dest) const override;

  // The class comes from the extension among the registered file formats; raises
  // EInvalidGraphic "Unknown picture file extension (.%s)". On an error the picture is
  // unchanged.
  void LoadFromFile(const std::string& fileName);
  void SaveToFile(const std::string& fileName) const;

  bool HasData() const { return FGraphic && !FGraphic->Empty(); }
  void WriteData(TStream& stream) const;
  void ReadData(TStream& stream);

  // Formats by extension (without the dot, any case); a later registration of the same
  // extension replaces the earlier.
  static void RegisterFileFormat(const std::string& extension, const std::string& description,
                                 const TClassInfo& graphicClass);
  static void UnregisterGraphicClass(const TClassInfo& graphicClass);
  static const TClassInfo* FileFormatClass(std::string_view extension);
  // "All (*.bmp;*.jpg)|*.bmp;*.jpg|Bitmaps (*.bmp)|*.bmp|..." for open dialogs.
  static std::string FileFilter();
  static std::string DefaultExtension();  // "bmp"
  // The same for the formats whose class is graphicClass or a descendant of it (a dialog that
  // wants bitmaps only), and the first such format's extension.
  static std::string FileFilter(const TClassInfo& graphicClass);
  static std::string DefaultExtension(const TClassInfo& graphicClass);

  TNotifyEvent OnChange;

 private:
  void Changed();
  void Adopt(std::unique_ptr<TGraphic> graphic);
  std::unique_ptr<TGraphic> FGraphic;
};

// The platform call that loads a bitmap resource as a device bitmap; null when there is none.
HBITMAP LoadBitmapW(HINSTANCE instance, const std::string& name);

}  // namespace nyx
