// Canvas, bitmaps, JPEG and PNG pictures and TPicture: drawing through a canvas, pixel formats
// and bottom-up scan lines, .bmp round trips, resources, registered formats, picture data in
// form files, and corrupt pictures that leave the target as it was.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/Graphics.h"
#include "platform/ui/Streams.h"
#include "platform/ui/formfile/FormFile.h"

namespace nyx {
namespace {

// The process id keeps test processes that run at the same time from sharing a file. The caller
// removes the file.
std::string TempPath(const std::string& name) {
  return std::string(::testing::TempDir()) + "/nyx_gfx_" + std::to_string(::getpid()) + "_" + name;
}

// Reads a pixel as 0xAARRGGBB. It steps 4 bytes per pixel, so the bitmap must be pf32bit, and it
// asks ScanLine for the row because rows do not lie in top-down order. The alpha byte, which
// Canvas()->Pixel does not show, can be checked this way.
uint32_t Pixel32(TBitmap& b, int32_t x, int32_t y) {
  uint32_t v;
  std::memcpy(&v, static_cast<uint8_t*>(b.ScanLine(y)) + 4 * x, 4);
  return v;
}

// Counterpart of Pixel32 with the same pf32bit condition. It writes the memory directly, so the
// alpha byte is stored as given.
void SetPixel32(TBitmap& b, int32_t x, int32_t y, uint32_t v) {
  std::memcpy(static_cast<uint8_t*>(b.ScanLine(y)) + 4 * x, &v, 4);
}

TEST(Canvas, FillsFramesAndWritesText) {
  TBitmap b;
  b.SetPixelFormat(pf32bit);
  b.SetSize(40, 20);
  TCanvas* c = b.Canvas();
  c->Brush()->SetColor(clRed);
  c->FillRect(RECT{0, 0, 40, 20});
  // (39, 19) is the last pixel the fill reaches, since right and bottom are exclusive. The mask
  // drops the alpha byte, which is not under test.
  EXPECT_EQ(Pixel32(b, 39, 19) & 0xFFFFFF, 0xFF0000u);  // BGRA bytes: red in the third byte
  c->Brush()->SetColor(clBlue);                         // a change of brush reaches the DC at once
  c->FillRect(RECT{0, 0, 10, 10});
  EXPECT_EQ(Pixel32(b, 5, 5) & 0xFFFFFF, 0x0000FFu);
  // A TColor has red in its lowest byte, the reverse of Pixel32: blue is 0x0000FF in the bitmap's
  // memory but 0xFF0000 as a TColor.
  EXPECT_EQ(c->Pixel(5, 5), clBlue);
  c->Pen()->SetColor(clLime);
  c->Brush()->SetStyle(bsClear);
  c->Rectangle(10, 0, 20, 10);
  EXPECT_EQ(c->Pixel(10, 5), clLime);  // the outline
  EXPECT_EQ(c->Pixel(15, 5), clRed);   // a clear brush leaves the inside
  const SIZE extent = c->TextExtent("Hg");
  EXPECT_GT(extent.cx, 0);
  EXPECT_GT(extent.cy, 0);
  c->Font()->SetColor(clWhite);
  // Starts at x = 22, to the right of the outline's last column 19, so only the red fill lies
  // under the text.
  c->TextOut(22, 2, "Hg");
  int white = 0;
  // Counts whatever is no longer red, so the test does not depend on the exact shape or shading of
  // the letters.
  for (int32_t y = 0; y < 20; ++y)
    for (int32_t x = 20; x < 40; ++x) white += (c->Pixel(x, y) != clRed);
  EXPECT_GT(white, 0);
  // Locks nest: two locks and one unlock leave a count of 1.
  c->Lock();
  c->Lock();
  c->Unlock();
  EXPECT_EQ(c->LockCount(), 1);
}

TEST(Canvas, StretchesCopiesAndClipsText) {
  TBitmap dot;
  dot.SetPixelFormat(pf24bit);
  dot.SetSize(1, 1);
  dot.Canvas()->SetPixel(0, 0, clTeal);
  TBitmap b;
  b.SetPixelFormat(pf24bit);
  b.SetSize(8, 8);
  TCanvas* c = b.Canvas();
  c->FillRect(RECT{0, 0, 8, 8});  // white
  // The single pixel is spread over 2 to 5 both ways; 6 is the exclusive edge and stays white.
  c->StretchDraw(RECT{2, 2, 6, 6}, &dot);
  EXPECT_EQ(c->Pixel(2, 2), clTeal);
  EXPECT_EQ(c->Pixel(5, 5), clTeal);
  EXPECT_EQ(c->Pixel(6, 6), clWhite);
  TBitmap other;
  other.SetPixelFormat(pf24bit);
  other.SetSize(4, 4);
  // The source square straddles the corner of the teal area: (5, 5) lands on (0, 0) as teal and
  // (6, 6) on (1, 1) as white.
  other.Canvas()->CopyRect(RECT{0, 0, 2, 2}, *c, RECT{5, 5, 7, 7});
  EXPECT_EQ(other.Canvas()->Pixel(0, 0), clTeal);
  EXPECT_EQ(other.Canvas()->Pixel(1, 1), clWhite);
  c->Brush()->SetColor(clBlack);
  c->Pen()->SetColor(clBlack);
  c->Ellipse(0, 0, 8, 8);
  EXPECT_EQ(c->Pixel(4, 4), clBlack);
  EXPECT_EQ(c->Pixel(0, 0), clWhite);  // the corner lies outside the ellipse
  // TextRect fills its rectangle and draws nothing outside it.
  c->Brush()->SetColor(clWhite);
  // Back to all white first, so that anything drawn outside the text rectangle shows up below.
  c->FillRect(RECT{0, 0, 8, 8});
  c->Brush()->SetColor(clYellow);
  c->Font()->SetColor(clBlack);
  // The text is wider than the 4 pixel rectangle, so the clipping really has something to cut off.
  c->TextRect(RECT{0, 0, 4, 8}, 0, 0, "WWWW");
  int yellow = 0;
  for (int32_t y = 0; y < 8; ++y)
    for (int32_t x = 0; x < 4; ++x) yellow += c->Pixel(x, y) == clYellow;
  EXPECT_GT(yellow, 0);
  for (int32_t y = 0; y < 8; ++y)
    for (int32_t x = 4; x < 8; ++x) EXPECT_EQ(c->Pixel(x, y), clWhite) << x << "," << y;
}

TEST(Pictures, ChangesAreReported) {
  int bitmapChanges = 0;
  int pictureChanges = 0;
  TPicture picture;
  picture.OnChange = [&](TObject*) { ++pictureChanges; };
  // Asking an empty picture for its bitmap creates one, and that counts as a change.
  TBitmap* b = picture.Bitmap();
  EXPECT_EQ(pictureChanges, 1);  // the picture now holds a bitmap
  // This takes over the bitmap's own change event. The two changes below are counted here and no
  // longer reach the picture, whose count goes only from 1 to 2, for the Assign.
  b->OnChange = [&](TObject*) { ++bitmapChanges; };
  b->SetSize(2, 2);
  b->SetPixelFormat(pf8bit);
  EXPECT_EQ(bitmapChanges, 2);
  picture.Assign(nullptr);
  EXPECT_EQ(picture.Graphic(), nullptr);
  EXPECT_EQ(pictureChanges, 2);
  TPicture other;
  other.Bitmap()->SetSize(3, 1);
  int seen = 0;
  other.OnChange = [&](TObject*) { ++seen; };
  // Here the bitmap's event is left alone, so its change is passed on to the picture.
  other.Bitmap()->SetSize(4, 1);  // a change of the graphic is a change of the picture
  EXPECT_EQ(seen, 1);
  picture.Assign(&other);
  EXPECT_EQ(picture.Width(), 4);
  // Assigning copies the graphic; the two pictures must not share one object.
  EXPECT_NE(picture.Graphic(), other.Graphic());
}

TEST(Canvas, WithoutADcDrawingIsRefused) {
  TCanvas canvas;
  EXPECT_THROW(canvas.FillRect(RECT{0, 0, 1, 1}), EInvalidGraphicOperation);
}

TEST(Bitmap, ScanLinesAreBottomUpAndSizesKeepPixels) {
  TBitmap b;
  b.SetPixelFormat(pf32bit);
  b.SetSize(3, 4);
  EXPECT_EQ(b.HandleType(), bmDIB);
  auto* row0 = static_cast<uint8_t*>(b.ScanLine(0));
  auto* row1 = static_cast<uint8_t*>(b.ScanLine(1));
  // At 3 pixels of 4 bytes a row takes 12 bytes, and row 0 starts 12 bytes after row 1.
  EXPECT_EQ(row0 - row1, b.RowBytes());  // the top row lies last in memory
  SetPixel32(b, 2, 1, 0x80112233u);
  // Pixels keep their coordinates, not their place in memory: row 1 is third from the bottom in 4
  // rows but fourth in 5. Added pixels are zero. The row pointers taken above are not used after
  // this.
  b.SetSize(5, 5);
  EXPECT_EQ(Pixel32(b, 2, 1), 0x80112233u);
  EXPECT_EQ(Pixel32(b, 4, 4), 0u);
  EXPECT_THROW(b.ScanLine(5), EInvalidGraphicOperation);
  b.SetHandleType(bmDDB);
  EXPECT_EQ(b.PixelFormat(), pfDevice);
  b.ScanLine(0);  // a device bitmap becomes a DIB for its scan lines
  EXPECT_EQ(b.HandleType(), bmDIB);
  // Only the colour is compared after the trip through a device bitmap; the alpha byte is masked
  // out.
  EXPECT_EQ(Pixel32(b, 2, 1) & 0xFFFFFF, 0x112233u);
}

TEST(Bitmap, IndexedFormatsKeepTheirPalette) {
  TBitmap b;
  b.SetPixelFormat(pf8bit);
  EXPECT_EQ(b.Palette().size(), 256u);
  std::vector<RGBQUAD> pal(256);
  // RGBQUAD holds blue, green, red in that order, so this entry is RGB(30, 20, 10).
  pal[5] = RGBQUAD{10, 20, 30, 0};
  b.SetSize(2, 2);
  // The index is written before the palette is set, to show that SetPalette changes the colours
  // behind the indices and does not remap the pixels.
  static_cast<uint8_t*>(b.ScanLine(1))[1] = 5;
  b.SetPalette(pal);
  EXPECT_EQ(static_cast<uint8_t*>(b.ScanLine(1))[1], 5);  // indices stay
  EXPECT_EQ(b.Canvas()->Pixel(1, 1), static_cast<TColor>(RGB(30, 20, 10)));
  TBitmap four;
  four.SetPixelFormat(pf4bit);
  EXPECT_EQ(four.Palette(), SystemPalette16());
  // A section taken over by handle brings its colour table along.
  TBitmap adopted;
  // ReleaseHandle makes b give the section up, so that the two bitmaps do not both own it.
  adopted.SetHandle(b.ReleaseHandle());
  EXPECT_EQ(adopted.PixelFormat(), pf8bit);
  EXPECT_EQ(adopted.Palette()[5], (RGBQUAD{10, 20, 30, 0}));
  EXPECT_EQ(static_cast<uint8_t*>(adopted.ScanLine(1))[1], 5);
}

TEST(Bitmap, BmpRoundTripForEveryFormat) {
  for (TPixelFormat format : {pf1bit, pf4bit, pf8bit, pf24bit, pf32bit}) {
    TBitmap b;
    b.SetPixelFormat(format);
    b.SetSize(9, 3);
    for (int32_t y = 0; y < 3; ++y) {
      auto* row = static_cast<uint8_t*>(b.ScanLine(y));
      const int32_t bytes = format == pf1bit                       ? 1
                            : format == pf4bit || format == pf8bit ? 9
                            : format == pf24bit                    ? 27
                                                                   : 36;
      for (int32_t i = 0; i < bytes; ++i)
        row[i] = static_cast<uint8_t>((y * 7 + i * 3) & (format == pf4bit ? 15 : 255));
      // In the 1-bit format the second byte holds just the ninth pixel, in its top bit.
      if (format == pf1bit) row[1] = 0x80;
    }
    TMemoryStream s;
    b.SaveToStream(s);
    // Saving leaves the position at the end of the data, so loading needs it set back.
    s.SetPosition(0);
    TBitmap back;
    back.LoadFromStream(s);
    EXPECT_EQ(back.PixelFormat(), format);
    ASSERT_EQ(back.Width(), 9);
    EXPECT_EQ(back.Palette(), b.Palette());
    // Rows are compared over the full RowBytes, padding included: 9 pixels of 24 bits take 27
    // bytes, padded to 28.
    for (int32_t y = 0; y < 3; ++y)
      EXPECT_EQ(std::memcmp(back.ScanLine(y), b.ScanLine(y), static_cast<size_t>(b.RowBytes())), 0)
          << static_cast<int>(format) << " row " << y;
  }
}

TEST(Bitmap, CorruptStreamLeavesTheBitmap) {
  TBitmap b;
  b.SetPixelFormat(pf24bit);
  b.SetSize(2, 2);
  static_cast<uint8_t*>(b.ScanLine(0))[0] = 77;
  // The signature is right and what follows is not, so the loader gets past the first check before
  // it fails. Size and pixels must still be the old ones.
  const char junk[] = "BM this is not a bitmap";
  TBytesView s(junk, sizeof junk);
  EXPECT_THROW(b.LoadFromStream(s), EInvalidGraphic);
  EXPECT_EQ(b.Width(), 2);
  EXPECT_EQ(static_cast<uint8_t*>(b.ScanLine(0))[0], 77);
}

TEST(Bitmap, AssignMakesAnIndependentCopyAndRefusesStrangers) {
  TBitmap a;
  a.SetPixelFormat(pf32bit);
  a.SetSize(2, 1);
  SetPixel32(a, 0, 0, 0x7F102030u);
  TBitmap b;
  b.Assign(&a);
  // Clearing the source after the copy shows whether the two still share pixels.
  SetPixel32(a, 0, 0, 0);
  EXPECT_EQ(b.PixelFormat(), pf32bit);
  EXPECT_EQ(Pixel32(b, 0, 0), 0x7F102030u);
  TFont font;
  // Caught by hand and not with EXPECT_THROW, because the message names both classes and is
  // checked too.
  try {
    b.Assign(&font);
    FAIL();
  } catch (const EConvertError& e) {
    EXPECT_EQ(e.Message(), "Cannot assign a TFont to a TBitmap.");
  }
  b.Assign(nullptr);
  EXPECT_TRUE(b.Empty());
}

TEST(Bitmap, TransparentDrawKeepsTheKeyColour) {
  TBitmap sprite;
  sprite.SetPixelFormat(pf24bit);
  sprite.SetSize(2, 1);
  sprite.Canvas()->Brush()->SetColor(clFuchsia);
  sprite.Canvas()->FillRect(RECT{0, 0, 2, 1});
  // With one row the bottom-left pixel is (0, 0), which stays fuchsia and gives the transparent
  // colour. Drawing leaves that pixel out, so the target keeps its yellow there and takes only the
  // navy one.
  sprite.Canvas()->SetPixel(1, 0, clNavy);
  sprite.SetTransparent(true);
  EXPECT_EQ(sprite.TransparentColor(), clFuchsia);  // the bottom-left pixel
  TBitmap target;
  target.SetPixelFormat(pf24bit);
  target.SetSize(2, 1);
  target.Canvas()->Brush()->SetColor(clYellow);
  target.Canvas()->FillRect(RECT{0, 0, 2, 1});
  target.Canvas()->Draw(0, 0, &sprite);
  EXPECT_EQ(target.Canvas()->Pixel(0, 0), clYellow);
  EXPECT_EQ(target.Canvas()->Pixel(1, 0), clNavy);
}

// A bitmap resource is stored without the 14-byte file header that a .bmp file begins with.
std::vector<uint8_t> DibOf(TBitmap& b) {
  TMemoryStream s;
  b.SaveToStream(s);
  return std::vector<uint8_t>(s.Bytes().begin() + 14, s.Bytes().end());  // without the file header
}

TEST(Bitmap, LoadsBitmapResources) {
  TBitmap source;
  source.SetPixelFormat(pf32bit);
  source.SetSize(2, 2);
  SetPixel32(source, 1, 0, 0x40AABBCCu);
  const std::string path = TempPath("bitmaps.res");
  {
    // The inner block closes the file, so everything is written before the module is loaded from
    // it.
    TFileStream f(path, fmCreate);
    WriteResourceContainer(f, {{RT_BITMAP, "SPLASH", DibOf(source)}});
  }
  HMODULE module = LoadLibraryEx(path, LOAD_LIBRARY_AS_DATAFILE);
  ASSERT_TRUE(module);
  TBitmap b;
  // Resource names match without regard to case: this finds SPLASH.
  b.LoadFromResourceName(module, "splash");
  EXPECT_EQ(b.PixelFormat(), pf32bit);
  EXPECT_EQ(Pixel32(b, 1, 0), 0x40AABBCCu);  // alpha bytes kept
  // This way in yields a device bitmap, while LoadFromResourceName above kept the 32-bit format
  // and its alpha.
  const HBITMAP device = LoadBitmapW(module, "SPLASH");
  ASSERT_TRUE(device);
  TBitmap adopted;
  adopted.SetHandle(device);
  EXPECT_EQ(adopted.HandleType(), bmDDB);
  EXPECT_EQ(adopted.Width(), 2);
  EXPECT_FALSE(LoadBitmapW(module, "MISSING"));
  try {
    b.LoadFromResourceName(module, "MISSING");
    FAIL();
  } catch (const EResNotFound& e) {
    EXPECT_EQ(e.Message(), "Resource MISSING not found");
  }
  // A resource that is not found leaves the earlier picture in place.
  EXPECT_EQ(b.Width(), 2);
  FreeResourceModule(module);
  ::unlink(path.c_str());
}

TEST(Pictures, PngKeepsAlphaAndItsBytes) {
  TPngImage png;
  png.Bitmap()->SetSize(2, 1);
  SetPixel32(*png.Bitmap(), 0, 0, 0x80FF0000u);  // half-transparent red
  SetPixel32(*png.Bitmap(), 1, 0, 0xFF00FF00u);
  const std::string path = TempPath("p.png");
  png.SaveToFile(path);
  TPicture picture;
  picture.LoadFromFile(path);
  // The picture picks the graphic class by the file's extension, hence the cast to find out which
  // one it made.
  auto* loaded = dynamic_cast<TPngImage*>(picture.Graphic());
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(Pixel32(*loaded->Bitmap(), 0, 0), 0x80FF0000u);
  // Unchanged, it saves exactly the bytes it was read from.
  TMemoryStream original, again;
  original.LoadFromFile(path);
  loaded->SaveToStream(again);
  EXPECT_EQ(again.Bytes(), original.Bytes());
  // Drawn over white, the alpha blends.
  TBitmap white;
  white.SetPixelFormat(pf32bit);
  white.SetSize(2, 1);
  white.Canvas()->FillRect(RECT{0, 0, 2, 1});
  white.Canvas()->Draw(0, 0, loaded);
  // Alpha 0x80 is 128 of 255. Red stays at 255, while green and blue keep 127/255 of the white,
  // which is 127.
  EXPECT_EQ(white.Canvas()->Pixel(0, 0), static_cast<TColor>(RGB(255, 127, 127)));
  EXPECT_EQ(white.Canvas()->Pixel(1, 0), clLime);
  // The picture turns into a bitmap with the same pixels.
  TBitmap* bitmap = picture.Bitmap();
  // The bitmap has replaced the PNG as the picture's graphic, so loaded is not touched from here
  // on.
  EXPECT_EQ(picture.Graphic(), bitmap);
  EXPECT_EQ(Pixel32(*bitmap, 1, 0), 0xFF00FF00u);
  ::unlink(path.c_str());
}

TEST(Pictures, JpegThroughThePicture) {
  TBitmap b;
  b.SetPixelFormat(pf24bit);
  b.SetSize(16, 16);
  b.Canvas()->Brush()->SetColor(RGB(200, 100, 50));
  b.Canvas()->FillRect(RECT{0, 0, 16, 16});
  TJPEGImage jpeg;
  jpeg.Assign(&b);
  jpeg.SetCompressionQuality(95);
  // The upper-case extension checks that formats are found without regard to case.
  const std::string path = TempPath("j.JPG");
  jpeg.SaveToFile(path);
  TPicture picture;
  picture.LoadFromFile(path);
  ASSERT_NE(dynamic_cast<TJPEGImage*>(picture.Graphic()), nullptr);
  EXPECT_EQ(picture.Width(), 16);
  const COLORREF c = ColorToRGB(picture.Bitmap()->Canvas()->Pixel(8, 8));
  // JPEG is lossy, so even an even colour may come back a few steps off.
  EXPECT_NEAR(GetRValue(c), 200, 4);
  EXPECT_NEAR(GetGValue(c), 100, 4);
  EXPECT_NEAR(GetBValue(c), 50, 4);
  ::unlink(path.c_str());
}

TEST(Pictures, FileFormatsAndErrors) {
  EXPECT_EQ(TPicture::FileFilter(),
            "All (*.bmp;*.png;*.jpg;*.jpeg)|*.bmp;*.png;*.jpg;*.jpeg|Bitmaps (*.bmp)|*.bmp|"
            "Portable Network Graphics (*.png)|*.png|JPEG Image File (*.jpg)|*.jpg|JPEG Image File "
            "(*.jpeg)|*.jpeg");
  EXPECT_EQ(TPicture::DefaultExtension(), "bmp");
  // Given a class, the filter lists only the formats belonging to it.
  EXPECT_EQ(TPicture::FileFilter(TBitmap::StaticClass()), "All (*.bmp)|*.bmp|Bitmaps (*.bmp)|*.bmp");
  EXPECT_EQ(TPicture::DefaultExtension(TJPEGImage::StaticClass()), "jpg");
  TPicture picture;
  picture.Bitmap()->SetSize(3, 3);
  try {
    // The extension is judged before the file matters: the error is about .gif, whether or not
    // such a file exists.
    picture.LoadFromFile("/tmp/picture.gif");
    FAIL();
  } catch (const EInvalidGraphic& e) {
    EXPECT_EQ(e.Message(), "Unknown picture file extension (.gif)");
  }
  const std::string path = TempPath("bad.png");
  {
    TFileStream f(path, fmCreate);
    // A correct PNG signature followed by junk, so the failure comes from the content. The 17
    // bytes are 8 of signature, 8 of text and the closing zero.
    f.WriteBuffer("\x89PNG\r\n\x1a\n garbage", 17);
  }
  EXPECT_THROW(picture.LoadFromFile(path), EInvalidGraphic);
  EXPECT_EQ(picture.Width(), 3);  // unchanged
  // The extension is a known one here, so it is the opening of the file that fails.
  EXPECT_THROW(picture.LoadFromFile(path + ".missing.png"), EFOpenError);
  ::unlink(path.c_str());
  TPicture::RegisterFileFormat("dib", "Device independent bitmaps", TBitmap::StaticClass());
  EXPECT_EQ(TPicture::FileFormatClass("DIB"), &TBitmap::StaticClass());
  // Unregistering goes by class, so the bmp entry is lost although only dib was added here. The
  // list is shared by the whole program, which is why bmp is registered again at the end for later
  // tests.
  TPicture::UnregisterGraphicClass(TBitmap::StaticClass());
  EXPECT_EQ(TPicture::FileFormatClass("bmp"), nullptr);
  TPicture::RegisterFileFormat("bmp", "Bitmaps", TBitmap::StaticClass());
}

// A component with the two kinds of stored picture the system uses.
class TPictureHolder : public TComponent {
  NYX_CLASS(TPictureHolder, TComponent)
 public:
  explicit TPictureHolder(TComponent* AOwner) : TComponent(AOwner) {}
  TBitmap* Bitmap() const { return FBitmap.get(); }
  TPicture* Picture() const { return FPicture.get(); }

 private:
  // The holder owns both objects; the pointers its getters return are good only as long as the
  // holder lives.
  std::unique_ptr<TBitmap> FBitmap = std::make_unique<TBitmap>();
  std::unique_ptr<TPicture> FPicture = std::make_unique<TPicture>();
};

const TClassInfo& TPictureHolder::StaticClass() {
  // Built once, on first use. The names given here are the ones that appear in form text, as in
  // Bitmap.Data. The template keyword is needed because the type of c depends on the lambda's auto
  // parameter.
  static const TClassInfo info = DefineClass<TPictureHolder, TComponent>("TPictureHolder", [](auto& c) {
    c.template Object<TBitmap>("Bitmap", &TPictureHolder::Bitmap);
    c.template Object<TPicture>("Picture", &TPictureHolder::Picture);
  });
  return info;
}

TEST(Pictures, StoredInFormFilesAsData) {
  TPictureHolder holder(nullptr);
  holder.SetName("Holder");
  holder.Bitmap()->SetPixelFormat(pf32bit);
  holder.Bitmap()->SetSize(2, 2);
  SetPixel32(*holder.Bitmap(), 1, 1, 0x11223344u);
  TPngImage png;
  png.Bitmap()->SetSize(1, 1);
  SetPixel32(*png.Bitmap(), 0, 0, 0x80C0FFEEu);
  holder.Picture()->SetGraphic(&png);
  const std::string text = WriteComponentText(&holder);
  // The data starts with the class name, led by its length: 07 for TBitmap here and 09 for
  // TPngImage below. Reading uses it to choose the graphic class.
  EXPECT_NE(text.find("  Bitmap.Data = {\n    0754426974"), std::string::npos) << text;  // "\x07TBitmap"
  EXPECT_NE(text.find("  Picture.Data = {\n    0954506E67496D616765"), std::string::npos) << text;

  TPictureHolder copy(nullptr);
  ReadComponentText(text, &copy);
  EXPECT_EQ(Pixel32(*copy.Bitmap(), 1, 1), 0x11223344u);
  auto* loaded = dynamic_cast<TPngImage*>(copy.Picture()->Graphic());
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(Pixel32(*loaded->Bitmap(), 0, 0), 0x80C0FFEEu);
  // Writing the copy must give the same text again, so nothing is lost or reordered on the way.
  EXPECT_EQ(WriteComponentText(&copy), text);

  // A PNG stored in a bitmap property is converted into the bitmap.
  TPictureHolder converted(nullptr);
  // Cuts the text before Bitmap.Data and joins on what follows Picture.Data, a name of 12
  // characters. The PNG value then stands under the bitmap's name.
  const size_t picture = text.find("Picture.Data");
  std::string swapped =
      text.substr(0, text.find("  Bitmap.Data")) + "  Bitmap.Data" + text.substr(picture + 12);
  ReadComponentText(swapped, &converted);
  EXPECT_EQ(Pixel32(*converted.Bitmap(), 0, 0), 0x80C0FFEEu);
}

TEST(Pictures, CorruptDataInAFormFileIsRefused) {
  struct Case {
    const char* data;
    const char* message;
  };
  // Each row fails at a different stage of reading, and the message has to tell which. In the
  // first one the length byte 05 is followed by a five-letter class name that is not registered.
  const Case cases[] = {
      {"{0554426F6775}", "Line 2, column 17: Unknown picture class TBogu"},
      {"{07544269746D6170FF000000}", "Line 2, column 17: Picture data truncated"},
      {"{07544269746D617005000000424D414141}", "Line 2, column 17: Bitmap header truncated"},
      {"{07544269746D6170}", "Line 2, column 17: Stream read error"},
      {"{0954506E67496D61676504000000DEADBEEF}", "Line 2, column 17: Not a PNG image"},
  };
  for (const Case& c : cases) {
    TPictureHolder holder(nullptr);
    holder.Bitmap()->SetSize(4, 4);
    const std::string text = std::string("object H: TPictureHolder\n  Bitmap.Data = ") + c.data + "\nend\n";
    try {
      ReadComponentText(text, &holder);
      // ADD_FAILURE lets the remaining cases run, where FAIL would leave the test.
      ADD_FAILURE() << c.data;
    } catch (const EParserError& e) {
      EXPECT_EQ(e.Message(), c.message);
    }
    // A failed read leaves the old bitmap, and the name H from the text is not taken over either.
    EXPECT_EQ(holder.Bitmap()->Width(), 4);
    EXPECT_EQ(holder.Name(), "");
  }
}

TEST(Colours, SystemColoursAndNames) {
  // A system colour is looked up when it is converted, while a plain one such as clRed comes
  // through with red in the low byte.
  EXPECT_EQ(ColorToRGB(clBtnFace), GetSysColor(COLOR_BTNFACE));
  EXPECT_EQ(ColorToRGB(clRed), 0x0000FFu);
  std::string name;
  EXPECT_TRUE(ColorToIdent(clBtnFace, name));
  EXPECT_EQ(name, "clBtnFace");
  TColor c = 0;
  // Names are matched without regard to case; an unknown one gives false and does not throw.
  EXPECT_TRUE(IdentToColor("CLWINDOW", c));
  EXPECT_EQ(c, clWindow);
  EXPECT_FALSE(IdentToColor("clPlaid", c));
  EXPECT_EQ(SystemPalette16().size(), 16u);
  EXPECT_EQ(SystemPalette16()[7], (RGBQUAD{0xC0, 0xC0, 0xC0, 0}));
}

}  // namespace
}  // namespace nyx
