// The Fx bitmap: sizing and its failures, the DC registry across resizes and destruction,
// pixel access, fills and alpha operations, and the drawing core in its three modes (unscaled,
// scaled with the exact column tables, self-overlapping, and onto the three kinds of DC).
#include "engine/NyxFxBitmap.h"

#include <gtest/gtest.h>

#include <atomic>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <new>
#include <random>
#include <vector>

#include "base/NyxUtils.h"
#include "platform/ui/Graphics.h"
#include "platform/ui/SysUtils.h"

// Counted by the replaced global operator new of NyxFxAllocCounter.cpp.
extern std::atomic<long> gNyxTestAllocations;

namespace nyx {
namespace {

// GoogleTest calls SetUp once before the first test, after static initialisation has finished.
// Apart from PlatformDrawTest, the tests here draw without initialising anything themselves and
// rely on this.
class PixelCoreEnvironment : public testing::Environment {
 public:
  void SetUp() override {
    InitializeNyxUtils();
    InitializeNyxFxBitmap();
  }
};
// The initialiser runs before main and registers the environment; the constant itself is not read
// afterwards. GoogleTest owns the object and deletes it, so nothing here may do so.
const testing::Environment* const kEnvironment = testing::AddGlobalTestEnvironment(new PixelCoreEnvironment);

using PixelFn = std::function<TNyxFxColor(int32_t x, int32_t y)>;

// Goes row by row from the top, left to right, so a stateful f such as a random generator is asked
// in a fixed order. On an empty image the loops do not run.
void Fill(TNyxFxBitmap& b, const PixelFn& f) {
  for (int32_t y = 0; y < b.Height(); ++y)
    for (int32_t x = 0; x < b.Width(); ++x) b.SetPixel(x, y, f(x, y));
}

// Opaque, and different at every position of a small image.
TNyxFxColor Pattern(int32_t x, int32_t y) {
  // Row in the green byte, column in the blue one: (3, 2) gives 0xFF000203. Above column 255 the
  // column spills into the row's byte, so (256, 0) and (0, 1) are equal. With alpha 255 and red 0
  // the value is neither translucent nor the key colour, which lets alpha and key mode be checked
  // as plain copies.
  return 0xFF000000u | static_cast<uint32_t>(y) << 8 | x;
}

// Returns a copy, so the result stays usable as a snapshot when the image is drawn on afterwards.
std::vector<TNyxFxColor> Row(const TNyxFxBitmap& b, int32_t y) {
  std::vector<TNyxFxColor> r;
  for (int32_t x = 0; x < b.Width(); ++x) r.push_back(b.GetPixel(x, y));
  return r;
}

TEST(FxBitmap, SetSizeKeepsOrDiscardsPixels) {
  TNyxFxBitmap b;
  EXPECT_TRUE(b.Empty());
  EXPECT_EQ(b.BitmapInfo().bmiHeader.biSize, 40u);
  EXPECT_EQ(b.BitmapInfo().bmiHeader.biBitCount, 32);
  // A zero side asks for no surface, so an empty image stays empty.
  b.SetSize(0, 10);
  EXPECT_TRUE(b.Empty());
  EXPECT_EQ(b.Width(), 0);
  // Negative sides count by their absolute value: -3 by 4 makes a 3 x 4 surface.
  b.SetSize(-3, 4);
  ASSERT_FALSE(b.Empty());
  EXPECT_EQ(b.Width(), 3);
  EXPECT_EQ(b.Height(), 4);
  // A negative biHeight marks a top-down DIB, so row 0 comes first in memory. Indexing Bits() as y
  // * width + x depends on it.
  EXPECT_EQ(b.BitmapInfo().bmiHeader.biHeight, -4);
  for (int32_t y = 0; y < 4; ++y)
    for (int32_t x = 0; x < 3; ++x) EXPECT_EQ(b.GetPixel(x, y), 0u);
  // A marker pixel and the DC handle show whether the next call, with the same size, keeps the
  // surface or rebuilds it.
  b.SetPixel(2, 3, 0x12345678);
  const HDC dc = b.DC();
  b.SetSize(3, 4);
  EXPECT_EQ(b.GetPixel(2, 3), 0x12345678u);
  EXPECT_EQ(b.DC(), dc);
  // On an image that has a surface, a zero side is ignored rather than releasing it.
  b.SetSize(0, 5);
  EXPECT_EQ(b.Width(), 3);
  // 4 x 3 has the same twelve pixels as 3 x 4, but the changed sides still lead to a zeroed
  // surface, so the marker is gone.
  b.SetSize(4, 3);
  EXPECT_EQ(b.Width(), 4);
  for (int32_t y = 0; y < 3; ++y)
    for (int32_t x = 0; x < 4; ++x) EXPECT_EQ(b.GetPixel(x, y), 0u);
}

TEST(FxBitmap, RegistryFollowsTheSurface) {
  // Counts are compared with this starting value, since images outside the test may be registered
  // too.
  const int32_t before = FxBitmapDCCount();
  HDC first, second;
  {
    TNyxFxBitmap b;
    EXPECT_EQ(FxBitmapDCCount(), before);
    // The entry comes with the first surface, not with the object, hence the unchanged count just
    // before.
    b.SetSize(5, 5);
    first = b.DC();
    EXPECT_EQ(FindBitmapByDC(first), &b);
    EXPECT_EQ(FxBitmapDCCount(), before + 1);
    // After a resize the image must still have one entry, found under its current DC.
    b.SetSize(6, 5);
    second = b.DC();
    EXPECT_EQ(FindBitmapByDC(second), &b);
    EXPECT_EQ(FxBitmapDCCount(), before + 1);
    // The platform may hand out the freed handle value again. In that case first names the new
    // surface, and looking it up rightly finds b.
    if (!(first == second)) {
      EXPECT_EQ(FindBitmapByDC(first), nullptr);
    }
    TNyxFxBitmap other;
    other.SetSize(2, 2);
    EXPECT_EQ(FindBitmapByDC(other.DC()), &other);
    EXPECT_EQ(FindBitmapByDC(b.DC()), &b);
    EXPECT_EQ(FxBitmapDCCount(), before + 2);
  }
  EXPECT_EQ(FxBitmapDCCount(), before);
  // Destruction has to remove the entry, as a leftover one would hand out a pointer to a dead
  // object.
  EXPECT_EQ(FindBitmapByDC(second), nullptr);
  EXPECT_EQ(FindBitmapByDC(HDC()), nullptr);
}

struct BadSize {
  int32_t w, h;
};

TEST(FxBitmap, OversizedOrUnrepresentableSizesFailCleanly) {
  // 70000 x 70000 x 4 wraps to a small number in 32 bits; INT_MIN has no absolute value there.
  const BadSize cases[] = {{70000, 70000}, {INT_MIN, 1}, {1, INT_MIN}, {16385, 16384}, {INT_MAX, INT_MAX}};
  // Each case starts from a live 8 x 8 image with a name and a flag, so that the failure has
  // something to lose.
  for (const BadSize& c : cases) {
    TNyxFxBitmap b;
    b.SetSize(8, 8);
    b.SetName("kept");
    b.SetAlphaBlend(true);
    const int32_t count = FxBitmapDCCount();
    try {
      b.SetSize(c.w, c.h);
      // ADD_FAILURE records the miss and goes on, so the checks after the catch still run for this
      // size.
      ADD_FAILURE() << c.w << " x " << c.h << " was accepted";
    } catch (const Exception& e) {
      EXPECT_STREQ(e.what(), "Can't allocate the DIB handle");
    }
    // A failed resize does not bring the 8 x 8 surface back: the image ends empty, with null
    // Bits() and its DC taken out of the registry. Name and alpha flag survive. A caller that
    // catches the exception has to set a size again before using pixels.
    EXPECT_TRUE(b.Empty());
    EXPECT_EQ(b.Width(), 0);
    EXPECT_EQ(b.Height(), 0);
    EXPECT_EQ(b.Bits(), nullptr);
    EXPECT_EQ(FxBitmapDCCount(), count - 1);
    EXPECT_EQ(b.Name(), "kept");
    EXPECT_TRUE(b.AlphaBlend());
  }
  // Exactly at the cap is allowed by the size check (the drawing layer may still refuse it).
  TNyxFxBitmap ok;
  ok.SetSize(16384, 4);
  EXPECT_EQ(ok.Width(), 16384);
}

TEST(FxBitmap, PixelAccessOutsideAnswersZero) {
  TNyxFxBitmap b;
  // An image without a surface answers reads with 0 and drops writes.
  EXPECT_EQ(b.GetPixel(0, 0), 0u);
  b.SetPixel(0, 0, 1);
  b.SetSize(4, 3);
  Fill(b, Pattern);
  EXPECT_EQ(b.GetPixel(-1, 0), 0u);
  EXPECT_EQ(b.GetPixel(4, 0), 0u);
  EXPECT_EQ(b.GetPixel(0, 3), 0u);
  EXPECT_EQ(b.GetPixel(3, 2), Pattern(3, 2));
  EXPECT_EQ(*b.GetPixelPtr(1, 2), Pattern(1, 2));
  EXPECT_EQ(b.GetScanLine(2)[3], Pattern(3, 2));
  const std::vector<TNyxFxColor> row = Row(b, 0);
  // By plain offset arithmetic (4, 0) is index 4, the first pixel of row 1, and (-1, 0) lies
  // before the buffer. Row 1 is therefore checked as well as row 0.
  b.SetPixel(4, 0, 7);
  b.SetPixel(-1, 0, 7);
  EXPECT_EQ(Row(b, 0), row);
  EXPECT_EQ(Row(b, 1)[0], Pattern(0, 1));
}

TEST(FxBitmap, ClearFillAndAlpha) {
  TNyxFxBitmap b;
  b.Clear(5);  // empty: nothing
  b.SetSize(10, 10);
  b.Clear(0x80FF0000);
  for (int32_t i = 0; i < 100; ++i) ASSERT_EQ(b.Bits()[i], 0x80FF0000u);

  b.Clear(0);
  // Clipped to columns and rows 0 to 2, as Right and Bottom are exclusive. With alpha blending off
  // the colour is stored raw, its alpha 0x11 included.
  b.FillRect(TRect{-5, -5, 3, 3}, 0x11223344);
  for (int32_t y = 0; y < 10; ++y)
    for (int32_t x = 0; x < 10; ++x) EXPECT_EQ(b.GetPixel(x, y), (x < 3 && y < 3) ? 0x11223344u : 0u);
  // Left 10 is one past the last column, and the next rectangle has no width; neither may write.
  b.FillRect(TRect{10, 0, 20, 5}, 0x55555555);
  b.FillRect(TRect{4, 4, 4, 8}, 0x55555555);
  for (int32_t i = 0; i < 100; ++i) ASSERT_NE(b.Bits()[i], 0x55555555u);

  // With the flag on, FillRect blends: alpha 0 leaves the pixels, 255 replaces them, and values
  // between go through the blend table. Bottom 5 is exclusive, so row 4 takes the new colour and
  // row 5 keeps the old one.
  b.SetAlphaBlend(true);
  b.Clear(0xFF102030);
  b.FillRect(TRect{0, 0, 10, 10}, 0x00FFFFFF);
  EXPECT_EQ(b.GetPixel(5, 5), 0xFF102030u);
  b.FillRect(TRect{0, 0, 10, 5}, 0xFFABCDEF);
  EXPECT_EQ(b.GetPixel(5, 4), 0xFFABCDEFu);
  EXPECT_EQ(b.GetPixel(5, 5), 0xFF102030u);
  // Right minus Left wraps to 2 in 32-bit arithmetic, so a width found by subtraction would look
  // valid. The edges have to be compared instead.
  b.FillRect(TRect{INT_MAX - 1, 0, INT_MIN, 5}, 0xFFFFFFFF);  // inverted: nothing
  b.FillRect(TRect{0, INT_MAX - 1, 5, INT_MIN}, 0xFFFFFFFF);
  EXPECT_EQ(b.GetPixel(5, 4), 0xFFABCDEFu);
  EXPECT_EQ(b.GetPixel(5, 5), 0xFF102030u);
  b.FillRect(TRect{0, 5, 10, 10}, 0x80FFFFFF);
  // The expected value comes from the installed routine, because the scalar and lanes variants
  // give this pixel different alpha bytes.
  EXPECT_EQ(b.GetPixel(0, 9), FxBlendTable.BlendPixel(0x80FFFFFF, 0xFF102030));

  TNyxFxBitmap one;
  one.SetSize(1, 1);
  one.SetPixel(0, 0, 0x00123456);
  one.SetAlpha(255);
  EXPECT_EQ(one.GetPixel(0, 0), 0xFF123456u);
  TNyxFxBitmap six;
  six.SetSize(3, 2);
  // x + 3 * y is the pixel's index in memory, so Bits()[i] must still hold i below the new alpha
  // byte.
  Fill(six, [](int32_t x, int32_t y) { return static_cast<TNyxFxColor>(x + 3 * y); });
  six.SetAlpha(0x7F);
  for (int32_t i = 0; i < 6; ++i) EXPECT_EQ(six.Bits()[i], 0x7F000000u | static_cast<uint32_t>(i));
}

TEST(FxBitmap, CheckingAlphaBlend) {
  TNyxFxBitmap b;
  // An empty image has no pixel to justify the flag, so the check clears it.
  b.SetAlphaBlend(true);
  b.CheckingAlphaBlend();
  EXPECT_FALSE(b.AlphaBlend());
  b.SetSize(4, 4);
  // Alphas 0 and 255 side by side do not turn the flag on.
  Fill(b, [](int32_t x, int32_t) { return x % 2 ? 0xFF000000u : 0x00FFFFFFu; });
  b.CheckingAlphaBlend();
  EXPECT_FALSE(b.AlphaBlend());
  // A single alpha of 1 does. It sits in the last pixel, so a scan that stops early would miss it.
  b.SetPixel(3, 3, 0x01000000);
  b.CheckingAlphaBlend();
  EXPECT_TRUE(b.AlphaBlend());
}

TEST(FxBitmap, AssignCopiesPixelsNameAndFlags) {
  TNyxFxBitmap src;
  src.SetSize(3, 2);
  Fill(src, Pattern);
  src.SetName("picture");
  src.SetTransparent(true);
  src.SetAlphaBlend(true);
  src.SetNewFormat(true);
  TNyxFxBitmap dst;
  // AlphaBlend is taken over although Pattern is fully opaque: between Fx bitmaps the flags are
  // copied, not worked out from the pixels. NewFormat stays behind.
  dst.Assign(&src);
  EXPECT_EQ(dst.Width(), 3);
  EXPECT_EQ(Row(dst, 1), Row(src, 1));
  EXPECT_EQ(dst.Name(), "picture");
  EXPECT_TRUE(dst.Transparent());
  EXPECT_TRUE(dst.AlphaBlend());
  EXPECT_FALSE(dst.NewFormat());

  // An empty source hands over nothing, not even its name and flags.
  TNyxFxBitmap empty, fresh;
  empty.SetName("none");
  empty.SetTransparent(true);
  fresh.Assign(&empty);
  EXPECT_TRUE(fresh.Empty());
  EXPECT_EQ(fresh.Name(), "");
  EXPECT_FALSE(fresh.Transparent());
  EXPECT_THROW(fresh.Assign(nullptr), EConvertError);
}

TEST(FxBitmap, UnscaledDrawClipsSourceAndTargetAlike) {
  TNyxFxBitmap src, dst;
  src.SetSize(100, 50);
  dst.SetSize(100, 50);
  Fill(src, Pattern);
  dst.Clear(0xFFEEEEEE);
  // Target column x must read source column x + 10. Clipping the target alone would put source
  // column 0 at the left edge. Columns 90 to 99 have no source left and keep the background.
  src.Draw(dst, -10, 0);
  for (int32_t y = 0; y < 50; y += 7)
    for (int32_t x = 0; x < 100; ++x)
      ASSERT_EQ(dst.GetPixel(x, y), x < 90 ? Pattern(x + 10, y) : 0xFFEEEEEEu);
}

TEST(FxBitmap, BadSourceRectanglesDrawNothing) {
  TNyxFxBitmap src, dst;
  src.SetSize(10, 10);
  dst.SetSize(10, 10);
  Fill(src, Pattern);
  dst.Clear(0xFF000001);
  // Sources are refused, not clipped: one pixel over an edge, inverted or empty, and the whole
  // draw is dropped. Each is tried with two target sizes.
  const TRect sources[] = {{0, 0, 11, 10}, {-1, 0, 10, 10}, {0, 0, 10, 11},
                           {5, 0, 4, 10},  {0, 6, 10, 2},   {3, 3, 3, 9}};
  for (const TRect& s : sources) {
    src.Draw(dst, TRect{0, 0, 10, 10}, s);
    src.Draw(dst, TRect{0, 0, 4, 3}, s);
  }
  for (int32_t i = 0; i < 100; ++i) ASSERT_EQ(dst.Bits()[i], 0xFF000001u);
  // Inverted or off-target destinations draw nothing either.
  src.Draw(dst, TRect{8, 0, 2, 10}, TRect{0, 0, 10, 10});
  src.Draw(dst, TRect{10, 0, 20, 10}, TRect{0, 0, 10, 10});
  // This target spans the whole 32-bit range, so its width does not fit in an int32_t. Together
  // with an empty source it must end as a draw of nothing.
  src.Draw(dst, TRect{INT_MIN, INT_MIN, INT_MAX, INT_MAX}, TRect{0, 0, 0, 0});
  for (int32_t i = 0; i < 100; ++i) ASSERT_EQ(dst.Bits()[i], 0xFF000001u);
}

TEST(FxBitmap, KeyAndAlphaModes) {
  TNyxFxBitmap src, dst;
  src.SetSize(4, 1);
  dst.SetSize(4, 1);
  const TNyxFxColor pixels[] = {0x007F007F, 0xFF7F007F, 0x00123456, 0x80FFFFFF};
  for (int32_t x = 0; x < 4; ++x) src.SetPixel(x, 0, pixels[x]);
  dst.Clear(0xFF000000);
  // The key is compared by colour alone, so 0x007F007F and 0xFF7F007F are both skipped. The other
  // pixels are written with alpha forced to 255: 0x00123456 lands as 0xFF123456 although its own
  // alpha is 0.
  src.SetTransparent(true);
  src.Draw(dst, 0, 0);
  EXPECT_EQ(Row(dst, 0), (std::vector<TNyxFxColor>{0xFF000000, 0xFF000000, 0xFF123456, 0xFFFFFFFF}));

  // Alpha mode wins over key mode.
  src.SetAlphaBlend(true);
  dst.Clear(0xFF000000);
  // Now 0xFF7F007F is an ordinary opaque pixel and is copied, while 0x00123456 with alpha 0 leaves
  // the black background.
  src.Draw(dst, 0, 0);
  EXPECT_EQ(Row(dst, 0), (std::vector<TNyxFxColor>{0xFF000000, 0xFF7F007F, 0xFF000000,
                                                   FxBlendTable.BlendPixel(0x80FFFFFF, 0xFF000000)}));
}

// image[i] and device[i] name the source column expected at target column i, on an image and on a
// device surface, so each list needs dstWidth entries. Positions advance by (srcWidth - 1) /
// (dstWidth - 1): for 2 to 4 they are 0, 1/3, 2/3 and 1, which truncate to 0, 0, 0, 1 and round to
// 0, 0, 1, 1.
struct ScaleCase {
  int32_t srcWidth, dstWidth;
  std::vector<int32_t> image, device;  // source columns taken
};

// A bottom-up 32-bit DIB section selected in a memory DC.
struct TBottomUpSurface {
  HBITMAP bitmap;
  HDC dc;
  TNyxFxColor* bits = nullptr;
  int32_t width, height;
  // A positive biHeight makes the section bottom-up.
  TBottomUpSurface(int32_t w, int32_t h) : width(w), height(h) {
    BITMAPINFO info{};
    info.bmiHeader.biWidth = w;
    info.bmiHeader.biHeight = h;
    info.bmiHeader.biBitCount = 32;
    void* p = nullptr;
    bitmap = CreateDIBSection(HDC(), &info, DIB_RGB_COLORS, &p, nullptr, 0);
    // The pixels belong to the bitmap and end with DeleteObject; they are not freed separately.
    bits = static_cast<TNyxFxColor*>(p);
    dc = CreateCompatibleDC(HDC());
    SelectObject(dc, bitmap);
  }
  ~TBottomUpSurface() {
    // GDI does not delete a bitmap while it is selected in a DC, so the DC goes first.
    DeleteDC(dc);
    DeleteObject(bitmap);
  }
  // The last row is stored first, so y is flipped: in a 5 x 4 surface (0, 0) is at index 15.
  TNyxFxColor At(int32_t x, int32_t y) const { return bits[(height - 1 - y) * width + x]; }
};

TEST(FxBitmap, ScaledColumnsTruncateOnImagesAndRoundOnDevices) {
  const ScaleCase cases[] = {
      {2, 4, {0, 0, 0, 1}, {0, 0, 1, 1}},
      {101, 4, {0, 33, 66, 99}, {0, 33, 67, 100}},
      {4, 1, {1}, {1}},  // (Left + Right - 1) div 2
      {5, 1, {2}, {2}},
      {3, 7, {0, 0, 0, 1, 1, 1, 2}, {0, 0, 1, 1, 1, 2, 2}},
  };
  // From 101 to 4 the positions are 0, 33.3, 66.7 and 100, yet images end on column 99 and devices
  // on 100. A change in how the step is computed or rounded shows up in this case first.
  for (const ScaleCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.srcWidth << " -> " << c.dstWidth);
    TNyxFxBitmap src, dst;
    src.SetSize(c.srcWidth, 1);
    // With one row and at most 101 columns, the low byte is the source column, so a mismatch tells
    // which column was read instead.
    Fill(src, Pattern);
    dst.SetSize(c.dstWidth, 1);
    src.Draw(dst, TRect{0, 0, c.dstWidth, 1}, TRect{0, 0, c.srcWidth, 1});
    TBottomUpSurface device(c.dstWidth, 1);
    src.Draw(device.dc, TRect{0, 0, c.dstWidth, 1}, TRect{0, 0, c.srcWidth, 1});
    for (int32_t i = 0; i < c.dstWidth; ++i) {
      EXPECT_EQ(dst.GetPixel(i, 0), Pattern(c.image[i], 0)) << i;
      EXPECT_EQ(device.At(i, 0), Pattern(c.device[i], 0)) << i;
    }
  }
}

TEST(FxBitmap, ScaledRowsAndClippingInAllModes) {
  TNyxFxBitmap src;
  src.SetSize(2, 2);
  // Low bytes 0, 1, 10 and 11 identify the source pixel. Alpha 0x80 makes the three modes differ:
  // copied raw, blended, or forced to 255.
  Fill(src, [](int32_t x, int32_t y) { return 0x80000000u | static_cast<uint32_t>(10 * y + x); });
  for (int mode = 0; mode < 3; ++mode) {
    src.SetAlphaBlend(mode == 1);
    src.SetTransparent(mode == 2);
    TNyxFxBitmap dst;
    dst.SetSize(4, 4);
    dst.Clear(0xFF000000);
    // 2 x 2 onto (-1, -1, 3, 3): the left column and top row of the 4 x 4 mapping fall away.
    src.Draw(dst, TRect{-1, -1, 3, 3}, TRect{0, 0, 2, 2});
    // Source index for the four columns, and likewise rows, of the unclipped target. The full
    // rectangle sets the scale and is clipped afterwards, so target column 0 uses entry 1, and
    // columns 0 to 2 read source columns 0, 0 and 1. Column 3 and row 3 lie outside and keep the
    // background.
    const int32_t sourceIndex[4] = {0, 0, 0, 1};
    for (int32_t y = 0; y < 4; ++y)
      for (int32_t x = 0; x < 4; ++x) {
        TNyxFxColor want = 0xFF000000;
        if (x < 3 && y < 3) {
          const TNyxFxColor s = src.GetPixel(sourceIndex[x + 1], sourceIndex[y + 1]);
          want = mode == 0 ? s : mode == 1 ? FxBlendTable.BlendPixel(s, 0xFF000000) : (s | 0xFF000000);
        }
        EXPECT_EQ(dst.GetPixel(x, y), want) << "mode " << mode << " at " << x << "," << y;
      }
  }
}

struct ShiftCase {
  int32_t dx, dy;
};

TEST(FxBitmap, SelfOverlappingDrawsMoveThePictureAsAWhole) {
  // Both directions on both axes are needed, since the order of copying decides whether a pixel is
  // read before it is overwritten. For a shift of 5, column 12 reads column 7; going left to
  // right, column 7 would already hold column 2. At 300 the source and target runs of a row meet
  // without sharing a column.
  const ShiftCase shifts[] = {{5, 0}, {0, 5}, {-5, 0}, {0, -5}, {3, 2}, {1, 0}, {-300, 0}, {300, 1}};
  for (int mode = 0; mode < 3; ++mode) {
    for (const ShiftCase& s : shifts) {
      SCOPED_TRACE(testing::Message() << "mode " << mode << " shift " << s.dx << "," << s.dy);
      TNyxFxBitmap b;
      b.SetSize(600, 12);  // rows wider than the stack chunk of the overlapping span
      Fill(b, Pattern);
      b.SetAlphaBlend(mode == 1);
      b.SetTransparent(mode == 2);
      b.Draw(b, s.dx, s.dy);
      for (int32_t y = 0; y < 12; ++y)
        for (int32_t x = 0; x < 600; ++x) {
          const int32_t sx = x - s.dx, sy = y - s.dy;
          const bool inside = sx >= 0 && sx < 600 && sy >= 0 && sy < 12;
          // Pixels the moved picture does not reach keep their old value, such as columns 0 to 4
          // after a shift of 5.
          ASSERT_EQ(b.GetPixel(x, y), inside ? Pattern(sx, sy) : Pattern(x, y)) << x << "," << y;
        }
    }
  }
}

TEST(FxBitmap, ScaledSelfDrawReadsThePictureBeforeTheDraw) {
  for (int mode = 0; mode < 3; ++mode) {
    TNyxFxBitmap b, reference, copy;
    b.SetSize(20, 20);
    Fill(b, Pattern);
    b.SetAlphaBlend(mode == 1);
    b.SetTransparent(mode == 2);
    // A draw from copy onto reference has separate source and target, so it gives the result free
    // of overlap. Assign carries the flags over, so copy draws in the same mode as b.
    copy.Assign(&b);
    reference.Assign(&b);
    copy.Draw(reference, TRect{3, 2, 19, 18}, TRect{0, 0, 10, 8});
    // The 10 x 8 source and its 16 x 16 target share pixels from (3, 2) on, so freshly written
    // pixels would be read again unless the source is kept aside.
    b.Draw(b, TRect{3, 2, 19, 18}, TRect{0, 0, 10, 8});
    for (int32_t y = 0; y < 20; ++y)
      ASSERT_EQ(Row(b, y), Row(reference, y)) << "mode " << mode << " row " << y;
  }
}

// Random rectangles, inside, across and far outside both images, in every mode and onto both
// kinds of pixel target: nothing outside the clipped target rectangle changes (and, under
// ASan, nothing outside either pixel array is touched).
TEST(FxBitmap, RandomRectanglesTouchOnlyTheClippedTarget) {
  // A fixed seed, so a failing round n can be repeated.
  std::mt19937 rng(1101);
  // About a quarter of the values lie within 3 of INT_MIN or INT_MAX, where widths overflow. The
  // rest run from -10 to 29, around and across both images.
  auto coord = [&rng]() -> int32_t {
    switch (rng() % 8) {
      case 0:
        return INT_MIN + static_cast<int32_t>(rng() % 4);
      case 1:
        return INT_MAX - static_cast<int32_t>(rng() % 4);
      default:
        return static_cast<int32_t>(rng() % 40) - 10;
    }
  };
  TNyxFxBitmap src, dst;
  src.SetSize(13, 9);
  dst.SetSize(11, 7);
  TBottomUpSurface device(11, 7);
  for (int n = 0; n < 3000; ++n) {
    Fill(src, [&rng](int32_t, int32_t) { return static_cast<TNyxFxColor>(rng()); });
    dst.Clear(0x01020304);
    for (int32_t i = 0; i < 77; ++i) device.bits[i] = 0x01020304;
    // The mode follows n % 3 and the choice of source n % 2, so all six combinations occur.
    src.SetAlphaBlend(n % 3 == 1);
    src.SetTransparent(n % 3 == 2);
    const TRect d{coord(), coord(), coord(), coord()};
    TRect s{coord(), coord(), coord(), coord()};
    // A fully random source seldom fits the 13 x 9 image and is then refused. Even rounds
    // therefore use one that is valid and not empty: Left is at most 12 and Top at most 8.
    if (n % 2 == 0) s = TRect{static_cast<int32_t>(rng() % 13), static_cast<int32_t>(rng() % 9), 13, 9};
    src.Draw(dst, d, s);
    src.Draw(device.dc, d, s);
    for (int32_t y = 0; y < 7; ++y)
      for (int32_t x = 0; x < 11; ++x) {
        // Pixels inside the target rectangle are not judged. An inverted rectangle contains none,
        // so then the whole surface has to keep its fill.
        if (x >= d.Left && x < d.Right && y >= d.Top && y < d.Bottom) continue;
        ASSERT_EQ(dst.GetPixel(x, y), 0x01020304u) << n << " at " << x << "," << y;
        ASSERT_EQ(device.At(x, y), 0x01020304u) << n << " at " << x << "," << y;
      }
  }
}

TEST(FxBitmap, UnscaledDrawAllocatesNothing) {
  TNyxFxBitmap src, dst;
  src.SetSize(64, 64);
  dst.SetSize(64, 64);
  // Varied alphas and colours give the blend and key modes mixed work. The unsigned factors let
  // overflow wrap.
  Fill(src, [](int32_t x, int32_t y) { return static_cast<TNyxFxColor>(x * 0x01030507u + y * 0x10000000u); });
  for (int mode = 0; mode < 3; ++mode) {
    src.SetAlphaBlend(mode == 1);
    src.SetTransparent(mode == 2);
    FindBitmapByDC(dst.DC());  // the registry's index is rebuilt once after images change
    // Read after the lookup above, so that rebuilding the index is not charged to the draws.
    const long before = gNyxTestAllocations.load();
    src.Draw(dst, 3, -2);
    // A one-pixel diagonal self-draw overlaps nearly the whole image, so handling the overlap must
    // do without a heap buffer as well.
    src.Draw(src, 1, 1);
    src.Draw(dst.DC(), TRect{0, 0, 64, 64}, TRect{0, 0, 64, 64});
    EXPECT_EQ(gNyxTestAllocations.load(), before) << "mode " << mode;
  }
}

TEST(FxBitmap, DrawOntoAnotherImagesDCHonoursItsWindowOrigin) {
  TNyxFxBitmap src, dst;
  src.SetSize(4, 4);
  Fill(src, Pattern);
  dst.SetSize(8, 8);
  dst.Clear(0xFF000000);
  SetWindowOrgEx(dst.DC(), -2, -3, nullptr);  // logical (0, 0) is device (2, 3)
  // Writing straight into dst's pixels would bypass the DC's mapping, so such a draw has to add
  // the (2, 3) shift itself.
  src.Draw(dst.DC(), TRect{0, 0, 4, 4}, TRect{0, 0, 4, 4});
  SetWindowOrgEx(dst.DC(), 0, 0, nullptr);
  for (int32_t y = 0; y < 8; ++y)
    for (int32_t x = 0; x < 8; ++x) {
      const bool inside = x >= 2 && x < 6 && y >= 3 && y < 7;
      ASSERT_EQ(dst.GetPixel(x, y), inside ? Pattern(x - 2, y - 3) : 0xFF000000u) << x << "," << y;
    }
}

TEST(FxBitmap, DrawIntoBottomUpDeviceSurface) {
  TNyxFxBitmap src;
  src.SetSize(3, 3);
  Fill(src, Pattern);
  for (int mode = 0; mode < 3; ++mode) {
    src.SetAlphaBlend(mode == 1);
    src.SetTransparent(mode == 2);
    // The middle pixel is the one to be left out: alpha 0 in alpha mode, the key colour otherwise.
    // Copy mode ignores the key and writes it like the rest.
    src.SetPixel(1, 1, mode == 1 ? 0x00FFFFFF : 0xFF7F007F);
    TBottomUpSurface device(5, 4);
    for (int32_t i = 0; i < 20; ++i) device.bits[i] = 0xFF0000AA;
    SetWindowOrgEx(device.dc, 1, 0, nullptr);  // logical 1 is device 0
    // Logical columns 2 to 4 become device columns 1 to 3 and rows stay 1 to 3, so device (x, y)
    // takes source (x - 1, y - 1).
    src.Draw(device.dc, TRect{2, 1, 5, 4}, TRect{0, 0, 3, 3});
    for (int32_t y = 0; y < 4; ++y)
      for (int32_t x = 0; x < 5; ++x) {
        TNyxFxColor want = 0xFF0000AA;
        if (x >= 1 && x < 4 && y >= 1) {
          want = src.GetPixel(x - 1, y - 1);
          if (mode != 0 && x == 2 && y == 2) want = 0xFF0000AA;  // key or alpha-0 pixel
        }
        EXPECT_EQ(device.At(x, y), want) << "mode " << mode << " at " << x << "," << y;
      }
  }
  // Scaled copy: a repeated source row is the row drawn just above it.
  src.SetAlphaBlend(false);
  src.SetTransparent(false);
  // Twice the height at equal width, so only rows repeat; the row step is 2 / 5.
  TBottomUpSurface tall(3, 6);
  src.Draw(tall.dc, TRect{0, 0, 3, 6}, TRect{0, 0, 3, 3});
  const int32_t rows[6] = {0, 0, 1, 1, 2, 2};  // nearest: 0, 0.4, 0.8, 1.2, 1.6, 2
  for (int32_t y = 0; y < 6; ++y)
    for (int32_t x = 0; x < 3; ++x) EXPECT_EQ(tall.At(x, y), src.GetPixel(x, rows[y])) << x << "," << y;
}

// A DC whose bitmap is neither an image's nor a bottom-up 32-bit DIB: the platform path.
struct TPlatformSurface {
  HBITMAP bitmap;
  HDC dc;
  TPlatformSurface(int32_t w, int32_t h, COLORREF fill) {
    BITMAPINFO info{};
    info.bmiHeader.biWidth = w;
    info.bmiHeader.biHeight = -h;  // top-down: not taken by the direct path
    info.bmiHeader.biBitCount = 24;
    void* p = nullptr;
    bitmap = CreateDIBSection(HDC(), &info, DIB_RGB_COLORS, &p, nullptr, 0);
    dc = CreateCompatibleDC(HDC());
    SelectObject(dc, bitmap);
    const HBRUSH brush = CreateSolidBrush(fill);
    const RECT all{0, 0, w, h};
    ::nyx::FillRect(dc, &all, brush);
    DeleteObject(brush);
  }
  ~TPlatformSurface() {
    // The DC has to let go of the bitmap before it can be deleted.
    DeleteDC(dc);
    DeleteObject(bitmap);
  }
};

COLORREF AsColorRef(TNyxFxColor c) {
  // COLORREF keeps red in the low byte, the reverse of TNyxFxColor: 0xFF112233 becomes 0x00332211.
  // Alpha is dropped.
  return RGB((c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF);
}

// The parameter says whether TransparentBlt can be found, so the same expectations are checked
// with the entry and without it.
class PlatformDrawTest : public testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    // The switch comes before InitializeNyxUtils, which has to run again to take notice of it.
    SetOptionalEntryEnabled("msimg32.dll", "TransparentBlt", GetParam());
    InitializeNyxUtils();
  }
  void TearDown() override {
    // The setting outlives the test, so it is put back and initialisation repeated; otherwise
    // later tests could go on without the entry.
    SetOptionalEntryEnabled("msimg32.dll", "TransparentBlt", true);
    InitializeNyxUtils();
  }
};

TEST_P(PlatformDrawTest, CopyAlphaAndKeyThroughThePlatform) {
  TNyxFxBitmap src;
  src.SetSize(2, 2);
  // Two opaque pixels, one in the key colour with alpha 0, and one of another colour with alpha 0.
  // Alpha mode leaves out both alpha-0 pixels; key mode leaves out (1, 0) but draws (0, 1).
  src.SetPixel(0, 0, 0xFF112233);
  src.SetPixel(1, 0, 0x007F007F);
  src.SetPixel(0, 1, 0x00445566);
  src.SetPixel(1, 1, 0xFF778899);
  const COLORREF back = RGB(0, 0, 200);
  for (int mode = 0; mode < 3; ++mode) {
    SCOPED_TRACE(testing::Message() << "mode " << mode);
    src.SetAlphaBlend(mode == 1);
    src.SetTransparent(mode == 2);
    TPlatformSurface surface(4, 4, back);
    // Scaled in copy mode (2 x 2 onto 4 x 4); unscaled at (1, 1) in the other modes.
    const TRect dstRect = mode == 0 ? TRect{0, 0, 4, 4} : TRect{1, 1, 3, 3};
    src.Draw(surface.dc, dstRect, TRect{0, 0, 2, 2});
    for (int32_t y = 0; y < 4; ++y)
      for (int32_t x = 0; x < 4; ++x) {
        COLORREF want = back;
        if (mode == 0) {
          // Each source pixel covers 2 x 2 target pixels, hence the halves. Copy mode writes the
          // key and alpha-0 pixels too.
          want = AsColorRef(src.GetPixel(x / 2, y / 2));
        } else if (x >= 1 && x < 3 && y >= 1 && y < 3) {
          const TNyxFxColor s = src.GetPixel(x - 1, y - 1);
          const bool leftOut = mode == 1 ? (s >> 24) == 0 : (s & 0xFFFFFF) == kNyxFxKeyColor;
          if (!leftOut) want = AsColorRef(s);
        }
        EXPECT_EQ(GetPixel(surface.dc, x, y), want) << x << "," << y;
      }
  }
}

// A picture class of the test's own: fills the left half of its rectangle with one colour and
// puts one exactly magenta pixel at its top-left corner.
class THalfGraphic : public TGraphic {
  NYX_CLASS(THalfGraphic, TGraphic)
 public:
  bool Empty() const override { return false; }
  int32_t Width() const override { return 6; }
  int32_t Height() const override { return 4; }
  // The setters do nothing, so the graphic stays 6 x 4 whatever a caller asks for.
  void SetWidth(int32_t) override {}
  void SetHeight(int32_t) override {}
  void Draw(TCanvas& canvas, const RECT& r) override {
    const HBRUSH brush = CreateSolidBrush(RGB(10, 20, 30));
    // For a rectangle 6 wide this covers columns 0 to 2. The right half is deliberately not
    // painted, so tests can tell painted from untouched pixels.
    const RECT left{r.Left, r.Top, r.Left + (r.Right - r.Left) / 2, r.Bottom};
    ::nyx::FillRect(canvas.Handle(), &left, brush);
    DeleteObject(brush);
    ::nyx::SetPixel(canvas.Handle(), r.Left, r.Top, RGB(255, 0, 255));
  }
  void LoadFromStream(TStream&) override {}
  void SaveToStream(TStream&) const override {}
};

}  // namespace

const TClassInfo& THalfGraphic::StaticClass() {
  // Built once on first use and kept until the program ends, so the returned reference stays
  // valid.
  static const TClassInfo info = DefineClass<THalfGraphic, TGraphic>("THalfGraphic");
  return info;
}

namespace {

// A 32-bit platform bitmap with the given pixels (memory order blue, green, red, alpha).
std::unique_ptr<TBitmap> MakeBitmap(TPixelFormat format, int32_t w, int32_t h, const PixelFn& f) {
  auto bitmap = std::make_unique<TBitmap>();
  bitmap->SetPixelFormat(format);
  bitmap->SetSize(w, h);
  for (int32_t y = 0; y < h; ++y) {
    // The row address is asked for anew each time, so row padding and storage order do not matter
    // here.
    auto* row = static_cast<uint8_t*>(bitmap->ScanLine(y));
    for (int32_t x = 0; x < w; ++x) {
      const TNyxFxColor c = f(x, y);
      if (format == pf32bit) {
        std::memcpy(row + 4 * x, &c, 4);
      } else {
        // 24-bit rows hold no alpha, so the top byte of the pattern is lost here.
        row[3 * x] = c & 0xFF;
        row[3 * x + 1] = (c >> 8) & 0xFF;
        row[3 * x + 2] = (c >> 16) & 0xFF;
      }
    }
  }
  return bitmap;
}

TNyxFxColor Alpha128Pattern(int32_t x, int32_t y) {
  // A checkerboard of alpha 128 and 255; the 128s are what make an alpha check turn blending on.
  return ((x + y) % 2 ? 0x80000000u : 0xFF000000u) | static_cast<uint32_t>(y) << 8 | x;
}

TEST(FxBitmapPictures, AssignFrom32BitBitmapKeepsAlphas) {
  const auto bitmap = MakeBitmap(pf32bit, 5, 3, Alpha128Pattern);
  TNyxFxBitmap b;
  b.Assign(bitmap.get());
  ASSERT_EQ(b.Width(), 5);
  ASSERT_EQ(b.Height(), 3);
  for (int32_t y = 0; y < 3; ++y)
    for (int32_t x = 0; x < 5; ++x) EXPECT_EQ(b.GetPixel(x, y), Alpha128Pattern(x, y)) << x << "," << y;
  // The flag follows from the pixels: seven of the fifteen have alpha 128.
  EXPECT_TRUE(b.AlphaBlend());
}

// An empty or one-sided 32-bit bitmap changes nothing of a non-empty image: its size, its
// pixels and, by the closing alpha check, its flag follow from what it already held.
TEST(FxBitmapPictures, AssignFromAnEmpty32BitBitmapKeepsTheImage) {
  const struct { int32_t w, h; } cases[] = {{0, 0}, {0, 3}, {5, 0}};
  for (const auto& c : cases) {
    TNyxFxBitmap b;
    b.SetSize(4, 2);
    Fill(b, Alpha128Pattern);
    const auto bitmap = std::make_unique<TBitmap>();
    bitmap->SetPixelFormat(pf32bit);
    bitmap->SetSize(c.w, c.h);
    ASSERT_EQ(bitmap->HandleType(), bmDIB);
    EXPECT_NO_THROW(b.Assign(bitmap.get())) << c.w << "x" << c.h;
    EXPECT_EQ(b.Width(), 4);
    EXPECT_EQ(b.Height(), 2);
    for (int32_t y = 0; y < 2; ++y)
      for (int32_t x = 0; x < 4; ++x) EXPECT_EQ(b.GetPixel(x, y), Alpha128Pattern(x, y)) << c.w << "x" << c.h;
    // The test did not set this flag; the image's own alpha-128 pixels turn it on.
    EXPECT_TRUE(b.AlphaBlend());
  }
}

TEST(FxBitmapPictures, AssignFrom24BitBitmapIsOpaque) {
  const auto bitmap = MakeBitmap(pf24bit, 4, 2, Pattern);
  TNyxFxBitmap b;
  b.Assign(bitmap.get());
  ASSERT_EQ(b.Width(), 4);
  for (int32_t y = 0; y < 2; ++y)
    for (int32_t x = 0; x < 4; ++x) EXPECT_EQ(b.GetPixel(x, y), Pattern(x, y)) << x << "," << y;
  // A picture holding such a bitmap gives the same colours, without the final alpha step.
  TPicture picture;
  picture.SetGraphic(bitmap.get());
  TNyxFxBitmap fromPicture;
  fromPicture.Assign(&picture);
  ASSERT_EQ(fromPicture.Width(), 4);
  EXPECT_EQ(fromPicture.GetPixel(3, 1) & 0xFFFFFF, Pattern(3, 1) & 0xFFFFFF);
  // An empty picture leaves the image as it was.
  TPicture empty;
  fromPicture.Assign(&empty);
  EXPECT_EQ(fromPicture.Width(), 4);
}

TEST(FxBitmapPictures, DrawGraphicWritesOnlyWhatTheGraphicPainted) {
  THalfGraphic graphic;
  TNyxFxBitmap b;
  b.SetSize(6, 4);
  b.Clear(0x11223344);
  b.DrawGraphic(&graphic, TRect{0, 0, 6, 4});
  for (int32_t y = 0; y < 4; ++y)
    for (int32_t x = 0; x < 6; ++x) {
      const TNyxFxColor p = b.GetPixel(x, y);
      // The graphic does write the corner, but in the colour that counts as unpainted, so it is
      // left out just like columns 3 to 5.
      if (x >= 3 || (x == 0 && y == 0))
        EXPECT_EQ(p, 0x11223344u) << x << "," << y;  // not painted, or exactly magenta
      else
        EXPECT_EQ(p & 0xFFFFFF, 0x0A141Eu) << x << "," << y;
    }
  // Assign from such a graphic: its size, its pixels, alpha 255 everywhere.
  TNyxFxBitmap assigned;
  assigned.Assign(&graphic);
  ASSERT_EQ(assigned.Width(), 6);
  EXPECT_EQ(assigned.GetPixel(1, 1), 0xFF0A141Eu);
  // Assign differs from DrawGraphic here: this pixel was not painted, yet its alpha is 255.
  EXPECT_EQ(assigned.GetPixel(5, 3) >> 24, 0xFFu);
}

TEST(FxBitmapPictures, AssignToBitmapAndPicture) {
  TNyxFxBitmap b;
  b.SetSize(3, 2);
  Fill(b, Alpha128Pattern);
  TBitmap bitmap;
  b.AssignTo(&bitmap);
  // The target starts as a default bitmap; AssignTo sets its format and size.
  EXPECT_EQ(bitmap.PixelFormat(), pf32bit);
  ASSERT_EQ(bitmap.Width(), 3);
  ASSERT_EQ(bitmap.Height(), 2);
  for (int32_t y = 0; y < 2; ++y)
    for (int32_t x = 0; x < 3; ++x) {
      TNyxFxColor c;
      std::memcpy(&c, static_cast<uint8_t*>(bitmap.ScanLine(y)) + 4 * x, 4);
      EXPECT_EQ(c, Alpha128Pattern(x, y)) << x << "," << y;  // copy mode: all 32 bits
    }
  TPicture picture;
  picture.Assign(&b);
  ASSERT_NE(picture.Graphic(), nullptr);
  EXPECT_EQ(picture.Width(), 3);
  // And back: the round trip gives the same pixels.
  TNyxFxBitmap back;
  back.Assign(&bitmap);
  for (int32_t y = 0; y < 2; ++y) EXPECT_EQ(Row(back, y), Row(b, y));
  TNyxFxBitmap other;
  // Another Fx bitmap is not accepted as a target of AssignTo; copying between two of them goes
  // through Assign.
  EXPECT_THROW(other.AssignTo(&b), EConvertError);
}

// Runs each TEST_P of the fixture twice, with names ending in Entry for true and Mask for false.
INSTANTIATE_TEST_SUITE_P(BothKeyPaths, PlatformDrawTest, testing::Values(true, false),
                         [](const testing::TestParamInfo<bool>& p) { return p.param ? "Entry" : "Mask"; });

}  // namespace
}  // namespace nyx
