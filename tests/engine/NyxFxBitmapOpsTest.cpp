// The drawing overloads of the Fx bitmap (each against the core it reduces to), tiling on
// images and the three kinds of DC, merging behind the pixels, mirroring, the rectangle alpha,
// the near-key check and the colour operations.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/NyxUtils.h"
#include "engine/NyxFxBitmap.h"
#include "platform/ui/Graphics.h"

namespace nyx {
namespace {

// Drives the bitmap class on small images and compares the results pixel by pixel with values
// worked out in the tests. Source images carry their own coordinates as colours, so a pixel that
// lands in the wrong place shows up as a wrong value. The convenience overloads are checked
// against one explicit rectangle-to-rectangle draw, while tiling runs as a parameterised suite
// over four kinds of target hidden behind one wrapper. Merging, flipping, alpha, key and colour
// operations are checked mostly against literal tables. Whole-image comparisons use row-major
// vectors, so an expected list index is y * width + x.
std::vector<TNyxFxColor> PixelsOf(const TNyxFxBitmap& b) {
  std::vector<TNyxFxColor> v;
  for (int32_t y = 0; y < b.Height(); ++y)
    for (int32_t x = 0; x < b.Width(); ++x) v.push_back(b.GetPixel(x, y));
  return v;
}

// Opaque and different at every position.
TNyxFxColor Pattern(int32_t x, int32_t y) {
  // x goes into blue and y into green, so (11, 2) becomes 0xFF00020B. Values stay unique only
  // while both coordinates are below 256, since a larger x would spill into green.
  return 0xFF000000u | static_cast<uint32_t>(y) << 8 | static_cast<uint32_t>(x);
}

void FillPattern(TNyxFxBitmap& b, int32_t w, int32_t h) {
  b.SetSize(w, h);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) b.SetPixel(x, y, Pattern(x, y));
}

TEST(FxBitmapOverloads, EveryFormReducesToItsCore) {
  TNyxFxBitmap src;
  FillPattern(src, 6, 4);
  const TRect part{1, 1, 4, 3};
  // Must match the size given to FillPattern above, because it stands for the source of every form
  // that takes no SrcRect.
  const TRect whole{0, 0, 6, 4};
  using Call = std::function<void(TNyxFxBitmap & target)>;
  struct Case {
    const char* what;
    Call overload;
    // For the X, Y forms dst is the position plus the source size: part is 3 x 2, so drawing it at
    // (-1, 2) gives {-1, 2, 2, 4}, which also hangs over the left edge.
    TRect dst, srcRect;  // the core draw it must equal
  } cases[] = {
      {"DC, X, Y", [&](TNyxFxBitmap& t) { src.Draw(t.DC(), 2, 3); }, {2, 3, 8, 7}, whole},
      {"DC, X, Y, SrcRect", [&](TNyxFxBitmap& t) { src.Draw(t.DC(), -1, 2, part); }, {-1, 2, 2, 4}, part},
      {"DC, DstRect",
       [&](TNyxFxBitmap& t) {
         // Stretches by a different factor on each axis: 6 columns shrink to 3 while 4 rows grow
         // to 8.
         src.Draw(t.DC(), TRect{1, 1, 4, 9});
       },
       {1, 1, 4, 9},
       whole},
      {"DC, DstRect, SrcRect",
       [&](TNyxFxBitmap& t) {
         src.Draw(t.DC(), TRect{0, 0, 9, 2}, part);
       },
       {0, 0, 9, 2},
       part},
      {"Canvas, X, Y, SrcRect",
       [&](TNyxFxBitmap& t) {
         TCanvas c;
         c.SetHandle(t.DC());
         src.Draw(&c, 4, 0, part);
       },
       {4, 0, 7, 2},
       part},
      {"Canvas, DstRect",
       [&](TNyxFxBitmap& t) {
         TCanvas c;
         c.SetHandle(t.DC());
         // Bottom edge 10 lies one row below the 9 x 9 target, so scaling and clipping are
         // exercised together.
         src.Draw(&c, TRect{2, 2, 5, 10});
       },
       {2, 2, 5, 10},
       whole},
      {"Canvas, DstRect, SrcRect",
       [&](TNyxFxBitmap& t) {
         TCanvas c;
         c.SetHandle(t.DC());
         src.Draw(&c, TRect{0, 1, 7, 8}, part);
       },
       {0, 1, 7, 8},
       part},
      {"Bitmap, X, Y, SrcRect", [&](TNyxFxBitmap& t) { src.Draw(t, 3, 5, part); }, {3, 5, 6, 7}, part},
      {"Bitmap, DstRect",
       [&](TNyxFxBitmap& t) {
         src.Draw(t, TRect{0, 0, 10, 3});
       },
       {0, 0, 10, 3},
       whole},
      {"Canvas nil draws nothing",
       [&](TNyxFxBitmap&) {
         // The cast is needed to select the TCanvas overload, as a bare nullptr names no type. The
         // matching core draw has an empty dst, so both images should keep their fill.
         src.Draw(static_cast<TCanvas*>(nullptr), TRect{0, 0, 9, 9});
       },
       {0, 0, 0, 0},
       whole},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TNyxFxBitmap got, want;
    got.SetSize(9, 9);
    want.SetSize(9, 9);
    // Both images start from the same opaque colour, so pixels outside the drawn area take part in
    // the comparison too.
    got.Clear(0xFF112233);
    want.Clear(0xFF112233);
    c.overload(got);
    src.Draw(want, c.dst, c.srcRect);
    EXPECT_EQ(PixelsOf(got), PixelsOf(want));
  }
}

// ---- tiling -------------------------------------------------------------------------------

// A DIB section selected in a memory DC.
struct TDibSurface {
  HBITMAP bitmap;
  HDC dc;
  // Points into the memory of the DIB section, so it is valid only as long as bitmap exists. The
  // pointer type fits the 32-bit layout; Rgb() reads the 24-bit one through a byte pointer
  // instead.
  TNyxFxColor* bits = nullptr;
  int32_t width, height;
  // 32 bits: bottom-up, the direct device path; 24 bits: top-down, the platform's path.
  TDibSurface(int32_t w, int32_t h, int32_t depth) : width(w), height(h), bitCount(depth) {
    BITMAPINFO info{};
    info.bmiHeader.biWidth = w;
    // A positive height makes row 0 the bottom row in memory and a negative one makes it the top
    // row. Rgb() depends on this choice, so the two must change together.
    info.bmiHeader.biHeight = depth == 32 ? h : -h;
    info.bmiHeader.biBitCount = static_cast<uint16_t>(depth);
    void* p = nullptr;
    bitmap = CreateDIBSection(HDC(), &info, DIB_RGB_COLORS, &p, nullptr, 0);
    bits = static_cast<TNyxFxColor*>(p);
    dc = CreateCompatibleDC(HDC());
    SelectObject(dc, bitmap);
  }
  ~TDibSurface() {
    // The DC goes first because GDI does not delete a bitmap that is still selected into one.
    DeleteDC(dc);
    DeleteObject(bitmap);
  }
  // Colour bytes only: the 24-bit platform surface keeps no alpha.
  TNyxFxColor Rgb(int32_t x, int32_t y) const {
    if (bitCount == 24) {
      // Rows of a DIB are padded to a multiple of 4 bytes: 30 pixels take 90 bytes, and (90 + 3) &
      // ~3 gives a stride of 92. Rows are top-down here, so y is used as it stands.
      const auto* row =
          reinterpret_cast<const uint8_t*>(bits) + static_cast<int64_t>(y) * ((width * 3 + 3) & ~3);
      const uint8_t* p = row + x * 3;
      // The bytes lie in the order blue, green, red, and are put together as 0xRRGGBB to match the
      // 32-bit branch.
      return static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[1]) << 8 | p[0];
    }
    // Bottom-up rows turn y over: on a 30 x 20 surface (0, 0) is at index 19 * 30 = 570. The mask
    // drops alpha so that both depths compare alike.
    return bits[(height - 1 - y) * width + x] & 0xFFFFFF;
  }
  int32_t bitCount;
};

// TargetName() uses the numeric value as an index into its name table, so a new or moved
// enumerator needs the same change there.
enum class TTarget { ttImage, ttImageDC, ttDib, ttPlatform };

// Draws through Draw(target) on a 30 x 20 target of each kind and reads back colour bytes.
class TTargetKind {
 public:
  explicit TTargetKind(TTarget kind) : FKind(kind) {
    FImage.SetSize(30, 20);
    FImage.Clear(0xFF0000AA);
    if (kind == TTarget::ttDib || kind == TTarget::ttPlatform) {
      FSurface = std::make_unique<TDibSurface>(30, 20, kind == TTarget::ttDib ? 32 : 24);
      // RGB() builds a COLORREF, which keeps blue in the high byte, unlike TNyxFxColor. The fill
      // still reads back as 0x0000AA, the same as the cleared image.
      const HBRUSH brush = CreateSolidBrush(RGB(0, 0, 0xAA));
      const RECT all{0, 0, 30, 20};
      ::nyx::FillRect(FSurface->dc, &all, brush);
      DeleteObject(brush);
    }
  }
  HDC DC() const { return FSurface ? FSurface->dc : FImage.DC(); }
  TNyxFxBitmap& Image() { return FImage; }
  TTarget Kind() const { return FKind; }
  TNyxFxColor Rgb(int32_t x, int32_t y) const {
    return FSurface ? FSurface->Rgb(x, y) : FImage.GetPixel(x, y) & 0xFFFFFF;
  }
  // Every kind of target starts blue 0xAA.
  uint32_t Background() const { return 0x0000AA; }

 private:
  TTarget FKind;
  TNyxFxBitmap FImage;
  // Null for the two image kinds, and that alone decides whether DC() and Rgb() use the surface or
  // FImage.
  std::unique_ptr<TDibSurface> FSurface;
};

class TileTest : public testing::TestWithParam<TTarget> {
 protected:
  void Tile(const TNyxFxBitmap& src, TTargetKind& t, const TRect& dst, const TRect& srcRect) {
    // Only ttImage takes the bitmap overload. ttImageDC draws on the same kind of image but
    // through its DC, so the two kinds cover different entry points with the same expected pixels.
    if (t.Kind() == TTarget::ttImage)
      src.Tile(t.Image(), dst, srcRect);
    else
      src.Tile(t.DC(), dst, srcRect);
  }
  void TileClip(const TNyxFxBitmap& src, TTargetKind& t, const TRect& dst, const TRect& clip,
                const TRect& srcRect) {
    if (t.Kind() == TTarget::ttImage) {
      src.TileClip(t.Image(), dst, clip, srcRect);
    } else {
      // The clipped form is called through a canvas rather than a bare DC, so the DC is wrapped in
      // one for the length of the call.
      TCanvas canvas;
      canvas.SetHandle(t.DC());
      src.TileClip(&canvas, dst, clip, srcRect);
    }
  }
};

// What a tiling of SrcRect over DstRect leaves at (x, y): the source pixel at the position
// modulo the tile size inside DstRect (cut tiles show the source's top-left part).
TNyxFxColor TiledAt(const TRect& dst, const TRect& srcRect, int32_t x, int32_t y, TNyxFxColor background) {
  // Besides giving the background, this check keeps x - dst.Left and y - dst.Top from going
  // negative, where % would give a negative offset.
  if (x < dst.Left || y < dst.Top || x >= dst.Right || y >= dst.Bottom) return background;
  const int32_t w = RectWidth(srcRect), h = RectHeight(srcRect);
  // With dst {3, 4, 30, 20} and a 10 x 10 source at the origin, (14, 5) is 11 columns and 1 row
  // in, hence source pixel (1, 1). SrcRect must not be empty, or the modulo divides by zero.
  return Pattern(srcRect.Left + (x - dst.Left) % w, srcRect.Top + (y - dst.Top) % h) & 0xFFFFFF;
}

// In the first case the columns are 10, 10 and 5 wide and the rows 10 and 5 high, so only two of
// the six tiles are whole. Its source rectangle starts at (1, 2), so an ignored source offset
// would show.
TEST_P(TileTest, SixTilesOfTenByTenOverTwentyFiveByFifteen) {
  TNyxFxBitmap src;
  FillPattern(src, 12, 12);
  struct Case {
    const char* what;
    TRect dst, srcRect;
  } cases[] = {
      {"six tiles, four of them cut", {0, 0, 25, 15}, {1, 2, 11, 12}},
      {"moved and cut at the target's edge", {3, 4, 30, 20}, {0, 0, 10, 10}},
      {"smaller than the source: one cut tile", {5, 5, 9, 8}, {2, 2, 12, 12}},
      {"starting left of the target", {-7, -3, 22, 16}, {0, 0, 10, 10}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TTargetKind t(GetParam());
    Tile(src, t, c.dst, c.srcRect);
    for (int32_t y = 0; y < 20; ++y)
      for (int32_t x = 0; x < 30; ++x)
        ASSERT_EQ(t.Rgb(x, y), TiledAt(c.dst, c.srcRect, x, y, t.Background())) << x << "," << y;
  }
}

TEST_P(TileTest, EmptySourceOrTargetDrawsNothing) {
  TNyxFxBitmap src;
  FillPattern(src, 12, 12);
  // In turn: a source of zero width, one of zero height, a target with right before left, and a
  // source inverted on both axes.
  for (const auto& [dst, srcRect] : {std::pair<TRect, TRect>{{0, 0, 25, 15}, {3, 3, 3, 8}},
                                     {{0, 0, 25, 15}, {3, 3, 8, 3}},
                                     {{10, 0, 5, 15}, {0, 0, 10, 10}},
                                     {{0, 0, 25, 15}, {8, 8, 2, 2}}}) {
    TTargetKind t(GetParam());
    Tile(src, t, dst, srcRect);
    // An empty clip selects every tile, so it cannot be the reason nothing is drawn; only the
    // empty source or target can.
    TileClip(src, t, dst, TRect{}, srcRect);
    for (int32_t y = 0; y < 20; ++y)
      for (int32_t x = 0; x < 30; ++x) ASSERT_EQ(t.Rgb(x, y), t.Background()) << x << "," << y;
  }
}

// The clip selects tiles and does not cut pixels: a clip of one pixel at (12, 12) still brings out
// the whole tile {10, 10, 20, 15}, which is cut only by dst.
TEST_P(TileTest, TileClipDrawsTheTilesMeetingTheClipWhole) {
  TNyxFxBitmap src;
  FillPattern(src, 10, 10);
  const TRect dst{0, 0, 25, 15}, srcRect{0, 0, 10, 10};
  struct Case {
    const char* what;
    // The last clip starts at x = 26. An uncut third column would reach x = 30 and meet it, but
    // dst ends at 25, so tiles have to be tested against the clip after they are cut.
    TRect clip;
    TRect drawn[2];  // the tiles expected, empty for none
  } cases[] = {
      {"empty clip: every tile", {}, {{0, 0, 25, 15}, {}}},
      {"one pixel inside the (10, 10) tile", {12, 12, 13, 13}, {{10, 10, 20, 15}, {}}},
      {"across two columns of the top row", {8, 2, 12, 3}, {{0, 0, 20, 10}, {}}},
      {"the last column's two tiles", {21, 9, 22, 11}, {{20, 0, 25, 15}, {}}},
      {"outside every tile", {26, 0, 28, 5}, {{}, {}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TTargetKind t(GetParam());
    TileClip(src, t, dst, c.clip, srcRect);
    for (int32_t y = 0; y < 20; ++y)
      for (int32_t x = 0; x < 30; ++x) {
        bool inside = false;
        // An unused slot is an all-zero rectangle, which contains no pixel, so it adds nothing to
        // the union.
        for (const TRect& r : c.drawn) inside |= x >= r.Left && x < r.Right && y >= r.Top && y < r.Bottom;
        ASSERT_EQ(t.Rgb(x, y), inside ? TiledAt(dst, srcRect, x, y, 0) : t.Background()) << x << "," << y;
      }
  }
}

std::string TargetName(const testing::TestParamInfo<TTarget>& info) {
  // Listed in the order of TTarget. googletest accepts only letters, digits and underscores in
  // these names.
  static const char* const kNames[] = {"Image", "ImageDC", "Dib", "Platform"};
  return kNames[static_cast<int>(info.param)];
}

INSTANTIATE_TEST_SUITE_P(AllTargets, TileTest,
                         testing::Values(TTarget::ttImage, TTarget::ttImageDC, TTarget::ttDib,
                                         TTarget::ttPlatform),
                         TargetName);

// The counter and the saved pointer are globals because the table holds a plain function pointer,
// which cannot carry captured state.
int gDibQueries = 0;
TFxGetDibProc gRealGetDib = nullptr;
TNyxFxDibInfo CountingGetDib(HDC DC) noexcept {
  ++gDibQueries;
  // Passes the real answer on, so drawing takes its normal path while being counted. gRealGetDib
  // must therefore be set before the hook goes into the table.
  return gRealGetDib(DC);
}

TEST(FxBitmapTile, DeviceSurfaceIsQueriedOncePerTileCall) {
  TNyxFxBitmap src;
  FillPattern(src, 10, 10);
  TDibSurface surface(30, 20, 32);
  gRealGetDib = FxBlendTable.GetDib;
  FxBlendTable.GetDib = CountingGetDib;
  gDibQueries = 0;
  src.Tile(surface.dc, TRect{0, 0, 25, 15}, TRect{0, 0, 10, 10});
  const int tileQueries = gDibQueries;
  gDibQueries = 0;
  src.TileClip(surface.dc, TRect{0, 0, 25, 15}, TRect{}, TRect{0, 0, 10, 10});
  const int clipQueries = gDibQueries;
  // Put back before any check runs. FxBlendTable is shared, so an early return while the hook is
  // installed would leave it active for later tests.
  FxBlendTable.GetDib = gRealGetDib;
  EXPECT_EQ(tileQueries, 1);
  EXPECT_EQ(clipQueries, 6);  // TileClip goes through the full draw for each of the six tiles
  // Shows that pixels were really drawn under the hook: (24, 14) lies in the last, cut tile, at
  // offset (4, 4) from its corner (20, 10).
  EXPECT_EQ(surface.Rgb(24, 14), Pattern(4, 4) & 0xFFFFFF);
}

TEST(FxBitmapTile, WindowOriginShiftsEveryTile) {
  TNyxFxBitmap src, dst;
  FillPattern(src, 4, 4);
  dst.SetSize(12, 12);
  SetWindowOrgEx(dst.DC(), -3, -2, nullptr);  // logical (0, 0) is device (3, 2)
  src.Tile(dst.DC(), TRect{0, 0, 6, 6}, TRect{0, 0, 4, 4});
  SetWindowOrgEx(dst.DC(), 0, 0, nullptr);
  for (int32_t y = 0; y < 12; ++y)
    for (int32_t x = 0; x < 12; ++x) {
      // The 6 x 6 rectangle at logical (0, 0) covers device columns 3 to 8 and rows 2 to 7, and
      // the tile pattern has to start anew from that shifted corner.
      const bool inside = x >= 3 && x < 9 && y >= 2 && y < 8;
      ASSERT_EQ(dst.GetPixel(x, y), inside ? Pattern((x - 3) % 4, (y - 2) % 4) : 0u) << x << "," << y;
    }
}

// ---- merging, mirroring, alpha and key ----------------------------------------------------

TEST(FxBitmapOps, MergeDrawShowsThroughTransparentPixelsOnly) {
  // The three target pixels are opaque, fully transparent and half transparent. They should stay,
  // take the incoming pixel with its alpha 0xC0, and blend with the target on top.
  TNyxFxBitmap target, incoming;
  target.SetSize(3, 1);
  target.SetPixel(0, 0, 0xFF102030);
  target.SetPixel(1, 0, 0x00405060);
  target.SetPixel(2, 0, 0x80FF0000);
  incoming.SetSize(3, 1);
  incoming.Clear(0xC00000FF);
  target.MergeDraw(incoming, 0, 0, TRect{0, 0, 3, 1});
  EXPECT_EQ(target.GetPixel(0, 0), 0xFF102030u);
  EXPECT_EQ(target.GetPixel(1, 0), 0xC00000FFu);
  EXPECT_EQ(target.GetPixel(2, 0), FxBlendTable.BlendPixel(0x80FF0000, 0xC00000FF));
  // The expected blend comes from BlendPixel itself, so this guards against a blend that merely
  // returns the target pixel, which the line above would accept.
  EXPECT_NE(target.GetPixel(2, 0), 0x80FF0000u);

  struct Case {
    const char* what;
    int32_t x, y;
    TRect srcRect;
    // In row-major order. Source {-1, -1, 1, 1} at (0, 0) is cut to its one real pixel and the
    // position moves by the same (1, 1), so Pattern(0, 0) lands at index 1 * 3 + 1 = 4.
    std::vector<TNyxFxColor> expect;  // 3 x 2 target, all alpha 0 before
  } cases[] = {
      {"whole at (1, 0)",
       1,
       0,
       {0, 0, 4, 4},
       {0, Pattern(0, 0), Pattern(1, 0), 0, Pattern(0, 1), Pattern(1, 1)}},
      {"negative source edges move the position", 0, 0, {-1, -1, 1, 1}, {0, 0, 0, 0, Pattern(0, 0), 0}},
      {"right and bottom cut to the source", 2, 1, {1, 1, 99, 99}, {0, 0, 0, 0, 0, Pattern(1, 1)}},
      {"left of the target", -1, -1, {0, 0, 2, 2}, {Pattern(1, 1), 0, 0, 0, 0, 0}},
      {"inverted source rectangle", 0, 0, {2, 0, 1, 2}, {0, 0, 0, 0, 0, 0}},
  };
  TNyxFxBitmap src;
  FillPattern(src, 2, 2);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TNyxFxBitmap t;
    t.SetSize(3, 2);
    t.MergeDraw(src, c.x, c.y, c.srcRect);
    EXPECT_EQ(PixelsOf(t), c.expect);
  }
}

TEST(FxBitmapOps, FlipHorzReversesTheRows) {
  // Odd heights have a middle row that must stay where it is, and height 1 must come through
  // unchanged.
  for (int32_t h : {1, 2, 3, 4}) {
    TNyxFxBitmap b;
    FillPattern(b, 3, h);
    // Set beforehand so that the check after the flip shows the flag survives it.
    b.SetTransparent(true);
    b.FlipHorz();
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = 0; x < 3; ++x)
        EXPECT_EQ(b.GetPixel(x, y), Pattern(x, h - 1 - y)) << h << ": " << x << "," << y;
    EXPECT_TRUE(b.Transparent());
  }
  TNyxFxBitmap empty;
  empty.FlipHorz();
  EXPECT_TRUE(empty.Empty());
}

TEST(FxBitmapOps, SetAlphaOfARectangleIsClipped) {
  struct Case {
    TRect r;
    // The index is y * 4 + x: {1, 1, 3, 2} covers columns 1 and 2 of row 1, hence 5 and 6.
    // Inverted and zero-width rectangles clear nothing.
    std::vector<int32_t> cleared;  // indices of a 4 x 3 image whose alpha becomes 0
  } cases[] = {
      {{-10, -10, 2, 2}, {0, 1, 4, 5}},
      {{4, 0, 9, 5}, {}},
      {{1, 1, 3, 2}, {5, 6}},
      {{3, 2, 1, 1}, {}},
      {{0, 0, 0, 3}, {}},
      {{2, 2, 100, 100}, {10, 11}},
  };
  for (const Case& c : cases) {
    TNyxFxBitmap b;
    b.SetSize(4, 3);
    b.Clear(0xFF445566);
    b.SetAlpha(0, c.r);
    std::vector<TNyxFxColor> expect(12, 0xFF445566);
    for (int32_t i : c.cleared) expect[static_cast<size_t>(i)] = 0x00445566;
    EXPECT_EQ(PixelsOf(b), expect) << c.r.Left << "," << c.r.Top << "," << c.r.Right << "," << c.r.Bottom;
  }
}

TEST(FxBitmapOps, RectangleFormsOfTheChecksExamineTheWholeImage) {
  TNyxFxBitmap b;
  b.SetSize(4, 4);
  b.Clear(0xFF000000);
  // The only pixel that is not opaque lies outside the rectangle passed below, so AlphaBlend() can
  // become true only if the whole image is examined.
  b.SetPixel(3, 3, 0x80000000);
  b.CheckingAlphaBlend(TRect{0, 0, 1, 1});
  EXPECT_TRUE(b.AlphaBlend());

  // Each channel may differ from the key 0xFF00FF by up to 5: here red is 0xFA and green 0x05,
  // both off by exactly 5, so the pixel counts as near.
  b.SetPixel(3, 3, 0xFFFA05FF);
  b.SetPixel(2, 3, 0xFFF905FF);  // red off by 6
  // Blue is off by 5 and alpha is 0x12, so a match here shows that alpha plays no part in the
  // comparison.
  b.SetPixel(1, 3, 0x12FF00FA);
  b.SetPixel(0, 3, 0xFFFF06FF);  // green off by 6
  b.CheckingTransparent(TRect{0, 0, 1, 1}, 0x00FF00FF);
  EXPECT_TRUE(b.Transparent());
  // Near pixels are rewritten, not just detected: both end as the same value with alpha 0,
  // whatever they held before.
  EXPECT_EQ(b.GetPixel(3, 3), 0x007F007Fu);
  EXPECT_EQ(b.GetPixel(2, 3), 0xFFF905FFu);
  EXPECT_EQ(b.GetPixel(1, 3), 0x007F007Fu);
  EXPECT_EQ(b.GetPixel(0, 3), 0xFFFF06FFu);

  // Nothing near: Transparent becomes False; an empty image gets False too.
  b.CheckingTransparent(0x00000080);
  // The flag was true from the previous call, so the check has to reset it. The rewritten pixels
  // have blue 0x7F, only 1 from this key, but red is 127 off, so one close channel is not enough.
  EXPECT_FALSE(b.Transparent());
  TNyxFxBitmap empty;
  empty.SetTransparent(true);
  empty.CheckingTransparent(0);
  EXPECT_FALSE(empty.Transparent());
}

// ---- colour operations --------------------------------------------------------------------

// Saturation and hue of a pixel in double precision, for checks that do not depend on the
// operations' own rounding.
struct THslD {
  // All three run from 0 to 1; the tests multiply by 255 to compare with the operations' own
  // scale.
  double h, s, l;
};
THslD Hsl(TNyxFxColor c) {
  const double r = ((c >> 16) & 255) / 255.0, g = ((c >> 8) & 255) / 255.0, b = (c & 255) / 255.0;
  const double mx = std::max({r, g, b}), mn = std::min({r, g, b}), l = (mx + mn) / 2;
  // Greys leave here with hue and saturation 0, since the hue formula would divide by a zero
  // difference.
  if (mx == mn) return {0, 0, l};
  const double d = mx - mn, s = l < 0.5 ? d / (mx + mn) : d / (2 - mx - mn);
  // Gives a position in sixths of the circle. Pure blue yields 0 + 4, then 4 / 6, which is 170 on
  // the 255 scale.
  double h = mx == r ? (g - b) / d : mx == g ? (b - r) / d + 2 : (r - g) / d + 4;
  h /= 6;
  // With red largest and blue above green the value is negative: magenta gives -1 / 6, which
  // becomes 5 / 6.
  if (h < 0) h += 1;
  return {h, s, l};
}

TEST(FxBitmapColor, BrightnessAddsClampsAndWrapsAt16Bits) {
  struct Case {
    // Added to each colour channel, then limited to 0..255: -20 turns 0x0A, 0x1E, 0x64 into 0x00,
    // 0x0A, 0x50. Alpha is never changed.
    int32_t delta;
    TNyxFxColor in, out;
  } cases[] = {
      {10, 0x80F80A00, 0x80FF140A},
      {-20, 0xFF0A1E64, 0xFF000A50},
      {0, 0xFF0A1E64, 0xFF0A1E64},
      {300, 0x01000000, 0x01FFFFFF},
      {-300, 0xFFFFFFFF, 0xFF000000},
      {65536, 0xFF102030, 0xFF102030},  // the 16-bit sum wraps back to the value
      {32767, 0xFFC80000, 0xFF00FFFF},  // 200 + 32767 wraps negative: 0; the zeros give 255
      {10, 0x00F80A00, 0x00F80A00},     // alpha 0 stays
  };
  for (const Case& c : cases) {
    TNyxFxBitmap b;
    b.SetSize(1, 1);
    b.SetPixel(0, 0, c.in);
    b.ChangeBitmapBrightness(c.delta);
    EXPECT_EQ(b.GetPixel(0, 0), c.out) << c.delta << " on " << std::hex << c.in;
  }
}

TEST(FxBitmapColor, SetBitmapHueKeepsLightnessSaturationAndAlpha) {
  struct Case {
    // On a scale where 85 is green and 170 blue. Out-of-range hues are limited, not wrapped: -5
    // and 300 both give pure red, unlike the relative change tested further down.
    int32_t hue;
    TNyxFxColor in, out;
  } cases[] = {
      {0, 0xFF0000FF, 0xFFFF0000},   {0, 0xFF808080, 0xFF808080},   {0, 0x400000FF, 0x40FF0000},
      {85, 0xFFFF0000, 0xFF00FF00},  {-5, 0xFF00FF00, 0xFFFF0000},  {0, 0x000000FF, 0x000000FF},
      {300, 0xFFFF0000, 0xFFFF0000}, {170, 0xFFFF0000, 0xFF0000FF},
  };
  for (const Case& c : cases) {
    TNyxFxBitmap b;
    b.SetSize(1, 1);
    b.SetPixel(0, 0, c.in);
    b.SetBitmapHue(c.hue);
    EXPECT_EQ(b.GetPixel(0, 0), c.out) << c.hue << " on " << std::hex << c.in;
  }
}

TEST(FxBitmapColor, SaturationAndHueWrapAround) {
  struct Case {
    const char* what;
    bool hue;
    int32_t delta;
    TNyxFxColor in;
    // Sums wrap by 255: 85 + 200 = 285 gives 30, and 0 - 10 gives 245.
    double expect;  // the resulting saturation or hue, x 255
  } cases[] = {
      {"saturation 255 + 10 wraps to 10", false, 10, 0xFFFF0000, 10},
      {"saturation 255 - 200", false, -200, 0xFF00FF00, 55},
      {"hue 0 - 10 wraps to 245", true, -10, 0xFFFF0000, 245},
      {"hue 85 + 200 wraps to 30", true, 200, 0xFF00FF00, 30},
      {"hue 170 + 40", true, 40, 0xFF0000FF, 210},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TNyxFxBitmap b;
    b.SetSize(2, 1);
    b.SetPixel(0, 0, c.in);
    b.SetPixel(1, 0, 0x00FF0000);  // alpha 0: left alone
    if (c.hue)
      b.ChangeBitmapHue(c.delta);
    else
      b.ChangeBitmapSat(c.delta);
    // Measured with the test's own conversion, so an error in the operations' colour model cannot
    // cancel itself out.
    const THslD got = Hsl(b.GetPixel(0, 0));
    // Byte rounding of the channels moves the measured value by well under one step.
    EXPECT_NEAR((c.hue ? got.h : got.s) * 255, c.expect, 1.0);
    // Lightness may drift by one byte step at most, which leaves room for the rounding of the
    // channels.
    EXPECT_NEAR(got.l, Hsl(c.in).l, 1.0 / 255);
    EXPECT_EQ(b.GetPixel(0, 0) >> 24, c.in >> 24);
    EXPECT_EQ(b.GetPixel(1, 0), 0x00FF0000u);
  }
  // A delta of 0 changes nothing, not even by a round trip through the model.
  TNyxFxBitmap b;
  b.SetSize(1, 1);
  b.SetPixel(0, 0, 0xFF3366CB);
  b.ChangeBitmapSat(0);
  b.ChangeBitmapHue(0);
  EXPECT_EQ(b.GetPixel(0, 0), 0xFF3366CBu);
}

}  // namespace
}  // namespace nyx
