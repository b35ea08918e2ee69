// Block transfers: the raster operations with the documented alpha rule, conversions between
// colour and monochrome and between formats, nearest-pixel stretching, overlapping copies, and
// the colour-keyed copy built both ways (TransparentBlt and the monochrome-mask sequence).
#include <gtest/gtest.h>

#include <functional>
#include <random>

#include "platform/gdi/Gdi.h"
#include "tests/platform/gdi/GdiTestUtil.h"

namespace nyx {
namespace {

using test::Canvas;

constexpr uint32_t kDest = 0xAA123456, kSrc = 0x55F0A00F;  // BGRA words: alpha AA / 55
constexpr COLORREF kPat = RGB(0x0C, 0x3C, 0xC3);
// kPat as a pixel word. A COLORREF holds red in its low byte while the pixel holds it in bits 16
// to 23, so the bytes swap ends.
constexpr uint32_t kPatBgra = 0x000C3CC3;

TEST(Blt, RasterOperationsOnThirtyTwoBits) {
  struct Case {
    const char* Name;
    uint32_t Rop;
    uint32_t Expected;
  };
  // Selects the colour bits, and ~c the alpha. Operations that read the destination keep its
  // alpha: for SRCAND, 0xF0A00F & 0x123456 is 0x102006, and alpha AA makes it 0xAA102006.
  const uint32_t c = 0x00FFFFFF;
  const Case cases[] = {
      {"SRCCOPY", SRCCOPY, kSrc},  // the whole pixel, alpha included
      {"SRCAND", SRCAND, ((kSrc & kDest) & c) | (kDest & ~c)},
      {"SRCINVERT", SRCINVERT, ((kSrc ^ kDest) & c) | (kDest & ~c)},
      {"SRCPAINT", SRCPAINT, ((kSrc | kDest) & c) | (kDest & ~c)},
      {"SRCERASE", SRCERASE, ((kSrc & ~kDest) & c) | (kDest & ~c)},
      {"NOTSRCCOPY", NOTSRCCOPY, ~kSrc & c},  // does not read the destination: alpha 0
      {"MERGECOPY", MERGECOPY, kSrc & kPatBgra & c},
      {"PATCOPY", PATCOPY, kPatBgra},
      {"PATINVERT", PATINVERT, ((kPatBgra ^ kDest) & c) | (kDest & ~c)},
      {"DSTINVERT", DSTINVERT, (~kDest & c) | (kDest & ~c)},
      {"BLACKNESS", BLACKNESS, 0},
      {"WHITENESS", WHITENESS, c},
  };
  for (const Case& k : cases) {
    Canvas src(3, 2, 32), dst(3, 2, 32);
    src.Fill(kSrc);
    dst.Fill(kDest);
    const HBRUSH brush = CreateSolidBrush(kPat);
    const HBRUSH old = SelectObject(dst.Dc, brush);
    // Covers pixels (1, 0) and (2, 0) of the 3 x 2 target, leaving a column to the left and a row
    // below to show a stray write.
    ASSERT_TRUE(BitBlt(dst.Dc, 1, 0, 2, 1, src.Dc, 0, 0, k.Rop)) << k.Name;
    EXPECT_EQ(dst.Px(1, 0), k.Expected) << k.Name;
    EXPECT_EQ(dst.Px(2, 0), k.Expected) << k.Name;
    EXPECT_EQ(dst.Px(0, 0), kDest) << k.Name << " wrote outside its rectangle";
    EXPECT_EQ(dst.Px(1, 1), kDest) << k.Name << " wrote outside its rectangle";
    // The old brush goes back first, so the test's brush is no longer selected when it is deleted.
    SelectObject(dst.Dc, old);
    DeleteObject(brush);
  }
}

TEST(Blt, ColourToMonochromeUsesTheSourceBackground) {
  Canvas src(4, 1, 32), mono(4, 1, 1, {{0, 0, 0, 0}, {255, 255, 255, 0}});
  const COLORREF key = RGB(127, 0, 127);
  src.SetPx(0, 0, 0xFF7F007F);  // the key colour, whatever the alpha
  src.SetPx(1, 0, 0x00000000);
  src.SetPx(2, 0, 0x007F007F);
  src.SetPx(3, 0, 0x00FFFFFF);
  // The source DC's background colour decides the bits: a pixel equal to it becomes 1, any other
  // 0. It has to be set before the copy.
  SetBkColor(src.Dc, key);
  ASSERT_TRUE(BitBlt(mono.Dc, 0, 0, 4, 1, src.Dc, 0, 0, SRCCOPY));
  EXPECT_EQ(mono.Bit(0, 0), 1);
  EXPECT_EQ(mono.Bit(1, 0), 0);
  EXPECT_EQ(mono.Bit(2, 0), 1);
  EXPECT_EQ(mono.Bit(3, 0), 0);  // white, but not the background colour
}

TEST(Blt, BrushColoursBecomeBlackOrWhiteOnMonochromeTargets) {
  Canvas mono(8, 1, 1, {{0, 0, 0, 0}, {255, 255, 255, 0}});
  // Bits 11110000. A brush taken as white flips every bit and gives 00001111; taken as black it
  // would leave the row unchanged.
  mono.Row(0)[0] = 0xF0;
  const HBRUSH light = CreateSolidBrush(RGB(200, 200, 200));
  SelectObject(mono.Dc, light);
  ASSERT_TRUE(PatBlt(mono.Dc, 0, 0, 8, 1, PATINVERT));  // light grey counts as white
  EXPECT_EQ(mono.Row(0)[0], 0x0F);
  SelectObject(mono.Dc, GdiCast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  DeleteObject(light);
}

TEST(Blt, MonochromeToColourUsesTheDestinationColours) {
  // 0x40 is 01000000 with the leftmost pixel in the highest bit. The second byte pads the row to
  // the 16 bits CreateBitmap expects.
  const HBITMAP monoBitmap = CreateBitmap(2, 1, 1, 1, "\x40\x00");  // bits 0, 1
  const HDC monoDc = CreateCompatibleDC(HDC());
  const HBITMAP old = SelectObject(monoDc, monoBitmap);
  Canvas dst(2, 1, 24);
  // In this direction the destination DC supplies the colours: bit 0 becomes its text colour and
  // bit 1 its background colour.
  SetTextColor(dst.Dc, RGB(200, 0, 0));
  SetBkColor(dst.Dc, RGB(0, 0, 100));
  ASSERT_TRUE(BitBlt(dst.Dc, 0, 0, 2, 1, monoDc, 0, 0, SRCCOPY));
  EXPECT_EQ(GetPixel(dst.Dc, 0, 0), RGB(200, 0, 0));
  EXPECT_EQ(GetPixel(dst.Dc, 1, 0), RGB(0, 0, 100));
  SelectObject(monoDc, old);
  DeleteDC(monoDc);
  DeleteObject(monoBitmap);
}

TEST(Blt, ConversionsBetweenFormats) {
  // RGBQUAD starts with blue, so entries 1, 2 and 3 are red, green and blue.
  const std::vector<RGBQUAD> palette{{0, 0, 0, 0}, {0, 0, 255, 0}, {0, 255, 0, 0}, {255, 0, 0, 0}};
  Canvas c32(2, 1, 32), c24(2, 1, 24), c8(2, 1, 8, palette);
  c32.SetPx(0, 0, 0x80F00010);  // near red
  c32.SetPx(1, 0, 0x8010E010);  // near green
  // 32 -> 24 drops alpha; 24 -> 32 writes alpha 0.
  ASSERT_TRUE(BitBlt(c24.Dc, 0, 0, 2, 1, c32.Dc, 0, 0, SRCCOPY));
  EXPECT_EQ(GetPixel(c24.Dc, 0, 0), RGB(0xF0, 0x00, 0x10));
  Canvas back(2, 1, 32);
  // Starts with every bit set, so an alpha of 0 afterwards must have been written by the copy.
  back.Fill(0xFFFFFFFF);
  ASSERT_TRUE(BitBlt(back.Dc, 0, 0, 2, 1, c24.Dc, 0, 0, SRCCOPY));
  EXPECT_EQ(back.Px(0, 0), 0x00F00010u);
  // 32 -> 8 takes the nearest table entry; 8 -> 32 reads the table.
  ASSERT_TRUE(BitBlt(c8.Dc, 0, 0, 2, 1, c32.Dc, 0, 0, SRCCOPY));
  // 0xF00010 differs from pure red by 15 in red and 16 in blue, a squared distance of 225 + 256 =
  // 481, far below that to the other entries.
  EXPECT_EQ(c8.Row(0)[0], 1);
  EXPECT_EQ(c8.Row(0)[1], 2);
  ASSERT_TRUE(BitBlt(back.Dc, 0, 0, 2, 1, c8.Dc, 0, 0, SRCCOPY));
  // The table colour comes back, not the original 0xF00010: the reduction to 8 bits loses the
  // difference.
  EXPECT_EQ(back.Px(0, 0), 0x00FF0000u);
  EXPECT_EQ(back.Px(1, 0), 0x0000FF00u);
}

TEST(Blt, BottomUpAndTopDownAgreeOnPictureRows) {
  Canvas up(2, 3, 32), down(2, -3, 32);
  for (int y = 0; y < 3; ++y) SetPixel(up.Dc, 0, y, RGB(10 * y, 0, 0));
  EXPECT_EQ(up.Px(0, 2), 0x00140000u);  // picture row 2 ...
  // Bytes run blue, green, red, alpha, so Bits[2] is the red of the first pixel in memory: 10 * 2
  // = 20 = 0x14.
  EXPECT_EQ(up.Bits[2], 0x14);          // ... is the first memory row of a bottom-up bitmap
  ASSERT_TRUE(BitBlt(down.Dc, 0, 0, 2, 3, up.Dc, 0, 0, SRCCOPY));
  for (int y = 0; y < 3; ++y) EXPECT_EQ(down.Px(0, y), static_cast<uint32_t>(10 * y) << 16);
}

TEST(Blt, StretchIsNearestAndNegativeSizesMirror) {
  Canvas src(4, 1, 32), dst(8, 2, 32);
  // The low digit is the source column, so a result row reads as the list of columns sampled, and
  // 0 marks a pixel left alone.
  for (int x = 0; x < 4; ++x) src.SetPx(x, 0, 0x100u + x);
  auto row = [&](int y, int n) {
    std::vector<uint32_t> v;
    for (int x = 0; x < n; ++x) v.push_back(dst.Px(x, y) & 0xFFF);
    return v;
  };
  ASSERT_TRUE(StretchBlt(dst.Dc, 0, 0, 8, 2, src.Dc, 0, 0, 4, 1, SRCCOPY));
  EXPECT_EQ(row(0, 8), (std::vector<uint32_t>{0x100, 0x100, 0x101, 0x101, 0x102, 0x102, 0x103, 0x103}));
  EXPECT_EQ(row(1, 8), row(0, 8));
  dst.Fill(0);
  // Destination pixel i samples column (2i + 1) * 4 / (2 * 2): pixel 0 takes column 1 and pixel 1
  // takes column 3.
  ASSERT_TRUE(StretchBlt(dst.Dc, 0, 0, 2, 1, src.Dc, 0, 0, 4, 1, SRCCOPY));
  EXPECT_EQ(row(0, 3), (std::vector<uint32_t>{0x101, 0x103, 0}));  // centre samples
  dst.Fill(0);
  // A width of -4 from x = 4 covers pixels 0 to 3 and reverses the picture; pixel 4 stays 0.
  ASSERT_TRUE(StretchBlt(dst.Dc, 4, 0, -4, 1, src.Dc, 0, 0, 4, 1, SRCCOPY));
  EXPECT_EQ(row(0, 5), (std::vector<uint32_t>{0x103, 0x102, 0x101, 0x100, 0}));
  // A source rectangle reaching past the source: only the part that exists arrives.
  dst.Fill(0);
  // Asks for source columns 2 to 5, of which 2 and 3 exist.
  ASSERT_TRUE(StretchBlt(dst.Dc, 0, 0, 4, 1, src.Dc, 2, 0, 4, 1, SRCCOPY));
  EXPECT_EQ(row(0, 4), (std::vector<uint32_t>{0x102, 0x103, 0, 0}));
  // The same when stretching, on both sides of the source.
  ASSERT_TRUE(StretchBlt(dst.Dc, 0, 0, 8, 1, src.Dc, 2, 0, 4, 1, SRCCOPY));
  // Each source column spans two pixels, so columns 4 and 5, which don't exist, would land on
  // pixels 4 to 7. Those still hold the 0 from the last fill.
  EXPECT_EQ(row(0, 8), (std::vector<uint32_t>{0x102, 0x102, 0x103, 0x103, 0, 0, 0, 0}));
  dst.Fill(0);
  // Columns -2 and -1 take up pixels 0 to 3, so column 0 first shows at pixel 4; the missing part
  // does not shift the rest.
  ASSERT_TRUE(StretchBlt(dst.Dc, 0, 0, 8, 1, src.Dc, -2, 0, 4, 1, SRCCOPY));
  EXPECT_EQ(row(0, 8), (std::vector<uint32_t>{0, 0, 0, 0, 0x100, 0x100, 0x101, 0x101}));
}

TEST(Blt, BothOriginsAndTheDestinationClipApply) {
  Canvas src(4, 4, 32), dst(6, 6, 32);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) src.SetPx(x, y, static_cast<uint32_t>(0x10 * y + x));
  // The source values stop at 0x33, so 0xEE marks a pixel the copy did not write.
  dst.Fill(0xEE);
  SetWindowOrgEx(src.Dc, 1, 1, nullptr);        // logical (1, 1) is the source's pixel (0, 0)
  SetWindowOrgEx(dst.Dc, -2, 0, nullptr);       // logical (0, 0) is the destination's pixel (2, 0)
  const HRGN clip = CreateRectRgn(0, 0, 4, 6);  // device coordinates: origin not applied
  SelectClipRgn(dst.Dc, clip);
  // Source (2, 1) less its origin (1, 1) is pixel (1, 0), and destination (0, 0) is pixel (2, 0).
  // Pixel (3, 1) therefore takes source pixel (2, 1), value 0x12. The third column falls on x = 4,
  // which the clip's exclusive right edge leaves out.
  ASSERT_TRUE(BitBlt(dst.Dc, 0, 0, 3, 2, src.Dc, 2, 1, SRCCOPY));
  EXPECT_EQ(dst.Px(2, 0), 0x01u);
  EXPECT_EQ(dst.Px(3, 1), 0x12u);
  EXPECT_EQ(dst.Px(4, 0), 0xEEu);  // clipped
  // Stretching goes through the same clip: a 2x enlargement of the source's top-left 2 x 2.
  dst.Fill(0xEE);
  SetWindowOrgEx(dst.Dc, 0, 0, nullptr);
  // Destination pixels 0 and 1 sample source pixel 0, and 2 and 3 sample source pixel 1, on both
  // axes.
  ASSERT_TRUE(StretchBlt(dst.Dc, 0, 0, 4, 4, src.Dc, 1, 1, 2, 2, SRCCOPY));
  EXPECT_EQ(dst.Px(0, 0), 0x00u);
  EXPECT_EQ(dst.Px(1, 1), 0x00u);
  EXPECT_EQ(dst.Px(2, 3), 0x11u);
  EXPECT_EQ(dst.Px(3, 3), 0x11u);
  EXPECT_EQ(dst.Px(4, 3), 0xEEu);
  DeleteObject(clip);
}

TEST(Blt, OneBitSectionsWithOtherColoursConvertThroughTheirTable) {
  Canvas twoTone(2, 1, 1, {{0, 0, 255, 0}, {255, 0, 0, 0}});  // red and blue
  twoTone.Row(0)[0] = 0x40;                                   // pixels 0, 1
  Canvas c(2, 1, 32);
  SetTextColor(c.Dc, RGB(0, 255, 0));  // not used: this is no monochrome bitmap
  ASSERT_TRUE(BitBlt(c.Dc, 0, 0, 2, 1, twoTone.Dc, 0, 0, SRCCOPY));
  EXPECT_EQ(c.Px(0, 0), 0x00FF0000u);
  EXPECT_EQ(c.Px(1, 0), 0x000000FFu);
  c.SetPx(0, 0, 0x000000F0);  // near blue
  // Going back, each colour takes its nearest table entry rather than being compared with the
  // source background. Pixel 1 is still the blue of the first copy, so both pixels become index 1.
  ASSERT_TRUE(BitBlt(twoTone.Dc, 0, 0, 2, 1, c.Dc, 0, 0, SRCCOPY));
  EXPECT_EQ(twoTone.Bit(0, 0), 1);
  EXPECT_EQ(twoTone.Bit(1, 0), 1);
}

TEST(Blt, OverlappingCopiesMoveThePictureAsAWhole) {
  Canvas c(6, 2, 32);
  for (int x = 0; x < 6; ++x) c.SetPx(x, 0, x + 1);
  // Source and destination share pixels 1 to 4. The row 1 2 3 4 5 6 must become 1 1 2 3 4 5;
  // copying in place from left to right would spread the first value over the whole row.
  ASSERT_TRUE(BitBlt(c.Dc, 1, 0, 5, 1, c.Dc, 0, 0, SRCCOPY));
  for (int x = 1; x < 6; ++x) EXPECT_EQ(c.Px(x, 0), static_cast<uint32_t>(x));
  ASSERT_TRUE(BitBlt(c.Dc, 0, 1, 6, 1, c.Dc, 0, 0, SRCCOPY));
  EXPECT_EQ(c.Px(3, 1), 3u);
  // The opposite shift, where copying in place from right to left would do the damage. The row
  // becomes 1 2 3 4 5 5.
  ASSERT_TRUE(BitBlt(c.Dc, 0, 0, 5, 1, c.Dc, 1, 0, SRCCOPY));
  EXPECT_EQ(c.Px(0, 0), 1u);
  EXPECT_EQ(c.Px(4, 0), 5u);
}

TEST(Blt, SourceOutsideItsBitmapCopiesOnlyWhatExists) {
  Canvas src(2, 2, 32), dst(4, 4, 32);
  src.Fill(0x11);
  dst.Fill(0x22);
  // Source (-1, -1) falls on destination (0, 0), so the 2 x 2 picture lands on (1, 1) to (2, 2)
  // and the border keeps 0x22.
  ASSERT_TRUE(BitBlt(dst.Dc, 0, 0, 4, 4, src.Dc, -1, -1, SRCCOPY));
  EXPECT_EQ(dst.Px(0, 0), 0x22u);
  EXPECT_EQ(dst.Px(1, 1), 0x11u);
  EXPECT_EQ(dst.Px(2, 2), 0x11u);
  EXPECT_EQ(dst.Px(3, 3), 0x22u);
}

TEST(Blt, PatternBrushesRepeatFromTheBrushOrigin) {
  // A 2 x 2 checker in colour, and the same as monochrome bits coloured by the DC.
  Canvas pat(2, -2, 32);
  pat.SetPx(0, 0, 0x00FF0000);
  pat.SetPx(1, 1, 0x00FF0000);
  pat.SetPx(1, 0, 0x000000FF);
  pat.SetPx(0, 1, 0x000000FF);
  const HBRUSH brush = CreatePatternBrush(pat.Bitmap);
  // Each row is two bytes: 0x80 sets pixel 0 of row 0 and 0x40 sets pixel 1 of row 1, the same
  // diagonal that is red in the colour pattern.
  const HBITMAP monoBits = CreateBitmap(2, 2, 1, 1, "\x80\x00\x40\x00");
  const HBRUSH monoBrush = CreatePatternBrush(monoBits);
  DeleteObject(monoBits);  // the brush keeps its own copy
  Canvas dst(4, 2, 32);
  SelectObject(dst.Dc, brush);
  ASSERT_TRUE(PatBlt(dst.Dc, 0, 0, 4, 2, PATCOPY));
  EXPECT_EQ(dst.Px(0, 0), 0x00FF0000u);
  EXPECT_EQ(dst.Px(3, 0), 0x000000FFu);
  EXPECT_EQ(dst.Px(3, 1), 0x00FF0000u);
  // Moves the pattern one pixel right: column 0 now shows pattern column (0 - 1) mod 2 = 1, which
  // is blue in row 0.
  SetBrushOrgEx(dst.Dc, 1, 0, nullptr);
  ASSERT_TRUE(PatBlt(dst.Dc, 0, 0, 4, 2, PATCOPY));
  EXPECT_EQ(dst.Px(0, 0), 0x000000FFu);
  SetBrushOrgEx(dst.Dc, 0, 0, nullptr);
  SelectObject(dst.Dc, monoBrush);
  SetTextColor(dst.Dc, RGB(1, 2, 3));
  SetBkColor(dst.Dc, RGB(4, 5, 6));
  ASSERT_TRUE(PatBlt(dst.Dc, 0, 0, 4, 2, PATCOPY));
  EXPECT_EQ(GetPixel(dst.Dc, 0, 0), RGB(4, 5, 6));  // bit 1: background colour
  EXPECT_EQ(GetPixel(dst.Dc, 1, 0), RGB(1, 2, 3));  // bit 0: text colour
  EXPECT_EQ(GetPixel(dst.Dc, 1, 1), RGB(4, 5, 6));
  // With a null brush PATCOPY still succeeds but leaves the pixels as they were.
  SelectObject(dst.Dc, GdiCast<HBRUSH>(GetStockObject(NULL_BRUSH)));
  dst.Fill(7);
  ASSERT_TRUE(PatBlt(dst.Dc, 0, 0, 4, 2, PATCOPY));
  EXPECT_EQ(dst.Px(2, 1), 7u);
  EXPECT_FALSE(PatBlt(dst.Dc, 0, 0, 4, 2, SRCCOPY));  // needs a source
  SelectObject(dst.Dc, GdiCast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  DeleteObject(brush);
  DeleteObject(monoBrush);
}

// Random pictures with about a third key pixels, as the transparent copy sees them.
void FillRandom(Canvas& c, std::mt19937& rng, bool withKeys) {
  // With keys, one draw decides whether the pixel is a key and another supplies its colour;
  // without keys the test stops early and each pixel uses one draw.
  std::uniform_int_distribution<uint32_t> any;
  for (int y = 0; y < c.Height; ++y)
    for (int x = 0; x < c.Width; ++x) c.SetPx(x, y, withKeys && any(rng) % 3 == 0 ? 0xFF7F007F : any(rng));
}

TEST(Blt, ColourKeyedCopyBothWaysGivesTheSamePixels) {
  constexpr COLORREF kKey = RGB(127, 0, 127);
  // The fixed seed repeats the same pictures on each run, so a reported trial number can be
  // reproduced.
  std::mt19937 rng(42);
  for (int trial = 0; trial < 20; ++trial) {
    // Widths cycle through 1 to 7 and heights through 1 to 5, which gives 20 different sizes, with
    // mask rows that do not fill a byte.
    const int w = 1 + trial % 7, h = 1 + trial % 5;
    // The targets are two pixels larger each way, which leaves a one-pixel border around the copy
    // at (1, 1).
    Canvas src(w, h, 32), a(w + 2, h + 2, 32), b(w + 2, h + 2, 32);
    FillRandom(src, rng, true);
    FillRandom(a, rng, false);
    // Both targets start out identical, so a later difference comes from the copy method. One
    // block copy is enough because equal sizes and formats give equal strides.
    std::memcpy(b.Bits, a.Bits, static_cast<size_t>(a.Stride) * a.Height);

    ASSERT_TRUE(TransparentBlt(a.Dc, 1, 1, w, h, src.Dc, 0, 0, w, h, kKey));

    // The fallback: a monochrome mask (key pixels 1), then xor, and with the mask, xor.
    const HDC maskDc = CreateCompatibleDC(HDC());
    const HBITMAP mask = CreateBitmap(w, h, 1, 1, nullptr);
    const HBITMAP oldMask = SelectObject(maskDc, mask);
    SetBkColor(src.Dc, kKey);
    ASSERT_TRUE(BitBlt(maskDc, 0, 0, w, h, src.Dc, 0, 0, SRCCOPY));
    // Mask bit 1 must expand to white and bit 0 to black, so that the SRCAND below keeps key
    // pixels and clears the others.
    SetBkColor(b.Dc, RGB(255, 255, 255));
    SetTextColor(b.Dc, RGB(0, 0, 0));
    // With D the destination and S the source, this leaves D ^ S. The mask keeps that at key
    // pixels and makes the rest 0. The last xor then gives D ^ S ^ S = D at key pixels and 0 ^ S =
    // S elsewhere.
    ASSERT_TRUE(BitBlt(b.Dc, 1, 1, w, h, src.Dc, 0, 0, SRCINVERT));
    ASSERT_TRUE(BitBlt(b.Dc, 1, 1, w, h, maskDc, 0, 0, SRCAND));
    ASSERT_TRUE(BitBlt(b.Dc, 1, 1, w, h, src.Dc, 0, 0, SRCINVERT));
    SelectObject(maskDc, oldMask);
    DeleteObject(mask);
    DeleteDC(maskDc);

    for (int y = 0; y < h + 2; ++y)
      for (int x = 0; x < w + 2; ++x) {
        // Compares whole words over the border too. The alpha must match as well: the three raster
        // operations read the destination and so keep its alpha, as the transparent copy does.
        ASSERT_EQ(a.Px(x, y), b.Px(x, y)) << "trial " << trial << " at " << x << "," << y;
        const bool inside = x >= 1 && y >= 1 && x <= w && y <= h;
        // Agreement alone could hide a shared error, so pixels without the key colour are also
        // checked against the source. Testing inside first keeps x - 1 and y - 1 within the
        // source.
        if (inside && (src.Px(x - 1, y - 1) & 0xFFFFFF) != 0x7F007F) {
          ASSERT_EQ(a.Px(x, y) & 0xFFFFFF, src.Px(x - 1, y - 1) & 0xFFFFFF);
        }
      }
  }
}

TEST(Blt, TransparentBltStretchesAndRefusesNegativeSizes) {
  Canvas src(2, 1, 32), dst(4, 1, 32);
  src.SetPx(0, 0, 0x007F007F);
  src.SetPx(1, 0, 0x00010203);
  dst.Fill(0x99000000);
  // Pixels 0 and 1 sample the key and pixels 2 and 3 the other colour. The key matches on colour
  // alone, as a COLORREF carries no alpha.
  ASSERT_TRUE(TransparentBlt(dst.Dc, 0, 0, 4, 1, src.Dc, 0, 0, 2, 1, RGB(127, 0, 127)));
  EXPECT_EQ(dst.Px(0, 0), 0x99000000u);
  EXPECT_EQ(dst.Px(1, 0), 0x99000000u);
  EXPECT_EQ(dst.Px(2, 0), 0x99010203u);  // colour copied, destination alpha kept
  EXPECT_EQ(dst.Px(3, 0), 0x99010203u);
  // A negative width mirrors in StretchBlt but makes this call fail.
  EXPECT_FALSE(TransparentBlt(dst.Dc, 0, 0, -4, 1, src.Dc, 0, 0, 2, 1, 0));
}

}  // namespace
}  // namespace nyx
