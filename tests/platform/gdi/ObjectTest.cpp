// Handles and bitmaps: generational handle tables refuse stale and foreign values, DIB sections
// of every format have the platform's strides and records, and bad sizes are refused.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <utility>

#include "platform/gdi/Gdi.h"
#include "platform/gdi/GdiInternal.h"
#include "tests/platform/gdi/GdiTestUtil.h"

namespace nyx {
namespace {

TEST(HandleTable, StaleAndForeignValuesFindNothing) {
  // The kind is part of the table's type and of each value it hands out, so a lookup can refuse a
  // value of another kind before it looks at any slot's contents.
  GdiHandleTable<int, GdiKind::Region> table;
  const uint32_t a = table.Add(std::make_unique<int>(1));
  ASSERT_NE(a, 0u);
  EXPECT_EQ(GdiKindOfValue(a), GdiKind::Region);
  EXPECT_EQ(*table.Find(a), 1);
  EXPECT_EQ(table.Find(a ^ (3u << 28)), nullptr);  // same slot and generation, other kind
  EXPECT_NE(table.Remove(a), nullptr);
  // Remove leaves the slot empty and hands the object back, so from here on the old value neither
  // finds nor removes anything. A second Remove must answer null rather than touch the slot again.
  EXPECT_EQ(table.Find(a), nullptr);
  EXPECT_EQ(table.Remove(a), nullptr);
  // Reusing the freed slot gives a new value; the stale one still finds nothing.
  const uint32_t b = table.Add(std::make_unique<int>(2));
  // The generation is part of the value, so even when the same slot is used again the two handles
  // differ. Without that, a holder of the old value would silently reach the new object.
  EXPECT_NE(b, a);
  EXPECT_EQ(table.Find(a), nullptr);
  EXPECT_EQ(*table.Find(b), 2);
  EXPECT_EQ(table.Find(0), nullptr);
}

TEST(HandleTable, ExhaustedGenerationRetiresTheSlot) {
  GdiHandleTable<int, GdiKind::Brush> table;
  std::vector<uint32_t> seen;
  // Each round adds and removes at once, so the freed slot is open for reuse and its generation
  // climbs every time. Running five rounds past kMaxGeneration forces the point where the counter
  // has no fresh number left. If it wrapped round, an early value would come back and a stale
  // handle would find a new object.
  for (uint32_t i = 0; i < GdiHandleTable<int, GdiKind::Brush>::kMaxGeneration + 5; ++i) {
    const uint32_t v = table.Add(std::make_unique<int>(0));
    seen.push_back(v);
    table.Remove(v);
  }
  // Sorting brings equal values next to each other, so a single adjacent_find pass sees any
  // duplicate among all the rounds.
  std::sort(seen.begin(), seen.end());
  EXPECT_EQ(std::adjacent_find(seen.begin(), seen.end()), seen.end())
      << "a handle value was handed out twice";
}

// Deletes a region and a brush while a DC lives on, then passes the dead values to calls that take
// them. Each call has its own way to say no: false, 0, ERROR, or a null handle. The DC goes last,
// because the selection and fill checks need a live one.
TEST(Objects, StaleHandlesAreRefusedEverywhere) {
  const HRGN rgn = CreateRectRgn(0, 0, 4, 4);
  const HBRUSH brush = CreateSolidBrush(RGB(1, 2, 3));
  const HDC dc = CreateCompatibleDC(HDC());
  ASSERT_TRUE(rgn && brush && dc);
  ASSERT_TRUE(DeleteObject(rgn));
  ASSERT_TRUE(DeleteObject(brush));
  EXPECT_FALSE(DeleteObject(rgn));
  EXPECT_EQ(GetObjectType(rgn), 0u);
  EXPECT_FALSE(PtInRegion(rgn, 1, 1));
  EXPECT_EQ(CombineRgn(rgn, rgn, rgn, RGN_OR), ERROR);
  // The DC is valid here, so the null answer can only come from the dead brush.
  EXPECT_EQ(SelectObject(dc, brush), HBRUSH());
  EXPECT_EQ(SelectClipRgn(dc, rgn), ERROR);
  RECT r{0, 0, 2, 2};
  EXPECT_FALSE(FillRect(dc, &r, brush));
  // A value of one kind passed as another is refused too.
  EXPECT_EQ(GetObjectType(HGDIOBJ(dc.Value)), OBJ_MEMDC);
  // GdiCast checks the kind held in the value, so a DC's value becomes a null brush and not a
  // brush handle that points at something else.
  EXPECT_EQ(GdiCast<HBRUSH>(HGDIOBJ(dc.Value)), HBRUSH());
  ASSERT_TRUE(DeleteDC(dc));
  EXPECT_FALSE(DeleteDC(dc));
  // A setter that normally returns the previous colour answers CLR_INVALID for a dead DC, which no
  // RGB value equals.
  EXPECT_EQ(SetBkColor(dc, 0), CLR_INVALID);
  EXPECT_FALSE(BitBlt(dc, 0, 0, 1, 1, HDC(), 0, 0, BLACKNESS));
}

// Height keeps the sign given to the header: negative stores the top row first. Stride is the
// expected row size in bytes, rounded up to a multiple of four: 33 pixels at 1 bit are 33 bits,
// padded to 64, so 8 bytes; 5 pixels at 24 bits are 120 bits, padded to 128, so 16 bytes.
struct FormatCase {
  int32_t Width, Height, Bpp;
  int32_t Stride;
};

TEST(Bitmaps, DibSectionsHaveThePlatformLayout) {
  const FormatCase cases[] = {{1, 1, 1, 4},  {33, -2, 1, 8},  {3, 5, 8, 4},   {5, -5, 8, 8},
                              {1, 3, 24, 4}, {5, -2, 24, 16}, {7, 7, 32, 28}, {2, -9, 32, 8}};
  for (const FormatCase& c : cases) {
    // Formats up to 8 bits get a two-entry colour table; 24 and 32 bits store colours directly and
    // get none.
    test::Canvas canvas(c.Width, c.Height, c.Bpp,
                        std::vector<RGBQUAD>(c.Bpp <= 8 ? 2 : 0, RGBQUAD{1, 2, 3, 0}));
    ASSERT_TRUE(canvas.Bitmap) << c.Width << "x" << c.Height << "@" << c.Bpp;
    DIBSECTION ds{};
    // The return value is the number of bytes written. The full DIBSECTION size marks a section,
    // whereas a device bitmap only fills the BITMAP part.
    ASSERT_EQ(GetObject(canvas.Bitmap, sizeof ds, &ds), static_cast<int>(sizeof(DIBSECTION)));
    EXPECT_EQ(ds.dsBm.bmWidth, c.Width);
    EXPECT_EQ(ds.dsBm.bmHeight, std::abs(c.Height));
    EXPECT_EQ(ds.dsBm.bmWidthBytes, c.Stride);
    EXPECT_EQ(ds.dsBm.bmBitsPixel, c.Bpp);
    EXPECT_EQ(ds.dsBm.bmBits, canvas.Bits);
    // The two heights differ on purpose: bmHeight is the absolute row count, while biHeight keeps
    // its sign, so a caller can still learn the row order from the record.
    EXPECT_EQ(ds.dsBmih.biHeight, c.Height);
    EXPECT_EQ(ds.dsBmih.biSizeImage, static_cast<uint32_t>(c.Stride * std::abs(c.Height)));
    for (int32_t i = 0; i < c.Stride * std::abs(c.Height); ++i)
      ASSERT_EQ(canvas.Bits[i], 0) << "not zero-filled";
    EXPECT_EQ(reinterpret_cast<uintptr_t>(canvas.Bits) % 64, 0u) << "memory not on a cache line";
  }
}

TEST(Bitmaps, LargeDibSectionsStartOnACacheLineAndKeepTheirStride) {
  // Sizes served from the heap and from their own mappings alike; rows keep the packed stride.
  for (const int32_t width : {1, 3, 16, 481, 1920}) {
    test::Canvas canvas(width, -1080, 32);
    ASSERT_TRUE(canvas.Bitmap) << width;
    DIBSECTION ds{};
    ASSERT_EQ(GetObject(canvas.Bitmap, sizeof ds, &ds), static_cast<int>(sizeof(DIBSECTION)));
    // The aligned start must not leak into the row size: at width 481 a row is 1924 bytes, not the
    // 1984 that rounding to 64 would give.
    EXPECT_EQ(ds.dsBm.bmWidthBytes, width * 4) << width;
    EXPECT_EQ(reinterpret_cast<uintptr_t>(canvas.Bits) % 64, 0u) << width;
  }
}

TEST(Bitmaps, LargeDibSectionsStartOnTwoMebibyteBoundariesAndAreZeroed) {
  // Just under, exactly and over 2 MiB of pixels, and a full-HD frame; each made three times,
  // filled before it is deleted, so that memory the allocator hands out again (after the first
  // free it keeps such blocks) must come back zeroed too.
  constexpr uintptr_t kLargePage = uintptr_t{2} << 20;
  // At 4 bytes a pixel these are 2095104, 2097152, 2099200 and 8294400 bytes, so the first falls
  // 2048 bytes short of the limit and the second meets it exactly.
  const std::pair<int32_t, int32_t> sizes[] = {{1023, 512}, {1024, 512}, {1025, 512}, {1920, -1080}};
  for (const auto& [w, h] : sizes)
    for (int round = 0; round < 3; ++round) {
      test::Canvas canvas(w, h, 32, {});
      ASSERT_TRUE(canvas.Bitmap) << w << "x" << h;
      const size_t bytes = static_cast<size_t>(w) * static_cast<size_t>(std::abs(h)) * 4;
      // Only blocks of at least 2 MiB promise the large boundary; the smallest size takes part
      // just for the zero check.
      if (bytes >= kLargePage) {
        EXPECT_EQ(reinterpret_cast<uintptr_t>(canvas.Bits) % kLargePage, 0u) << w;
      }
      for (size_t i = 0; i < bytes; ++i) ASSERT_EQ(canvas.Bits[i], 0) << w << "x" << h << " round " << round;
      std::memset(canvas.Bits, 0xA5, bytes);
    }
}

TEST(Bitmaps, DeviceBitmapsFillOnlyABitmapRecord) {
  const HBITMAP mono = CreateBitmap(17, 3, 1, 1, nullptr);
  const HBITMAP ddb = CreateBitmap(5, 4, 1, 32, nullptr);
  DIBSECTION ds{};
  // The buffer is large enough for a DIBSECTION, yet only a BITMAP comes back. It lands in dsBm
  // because that is the record's first member.
  ASSERT_EQ(GetObject(mono, sizeof ds, &ds), static_cast<int>(sizeof(BITMAP)));
  EXPECT_EQ(ds.dsBm.bmWidthBytes, 4);  // 17 bits padded to whole 16-bit words
  EXPECT_EQ(ds.dsBm.bmBitsPixel, 1);
  // A device bitmap gives out no pixel pointer, unlike a section.
  EXPECT_EQ(ds.dsBm.bmBits, nullptr);
  ASSERT_EQ(GetObject(ddb, sizeof(BITMAP), &ds.dsBm), static_cast<int>(sizeof(BITMAP)));
  EXPECT_EQ(ds.dsBm.bmBitsPixel, 32);
  // A null buffer asks how many bytes the record needs.
  EXPECT_EQ(GetObject(ddb, 0, nullptr), static_cast<int>(sizeof(BITMAP)));
  // A fresh memory DC holds a monochrome bitmap, so its compatible bitmaps are monochrome.
  const HDC dc = CreateCompatibleDC(HDC());
  const HBITMAP compat = CreateCompatibleBitmap(dc, 8, 8);
  ASSERT_EQ(GetObject(compat, sizeof(BITMAP), &ds.dsBm), static_cast<int>(sizeof(BITMAP)));
  EXPECT_EQ(ds.dsBm.bmBitsPixel, 1);
  const HBITMAP screen = CreateCompatibleBitmap(HDC(), 8, 8);
  ASSERT_EQ(GetObject(screen, sizeof(BITMAP), &ds.dsBm), static_cast<int>(sizeof(BITMAP)));
  EXPECT_EQ(ds.dsBm.bmBitsPixel, 32);
  // None of the four was ever selected into a DC, so each can be deleted.
  for (HBITMAP b : {mono, ddb, compat, screen}) EXPECT_TRUE(DeleteObject(b));
  DeleteDC(dc);
}

TEST(Bitmaps, BadSizesAndFormatsGiveNullHandles) {
  struct Bad {
    int32_t Width, Height, Bpp;
  };
  // The sizes aim at arithmetic limits: 65536 x 65536 x 4 is 2^34 bytes, which is 0 in 32 bits;
  // INT32_MIN has no positive counterpart; 70000 x 70000 is 4.9 billion bytes; the last width
  // needs 4 bytes more than 1 GiB. The 4 x 4 entries are small and fail on their depths of 16 and
  // 4 bits.
  const Bad cases[] = {
      {0, 10, 32},        {-4, 10, 32},       {10, 0, 32}, {65536, 65536, 32}, {INT32_MAX, 1, 32},
      {1, INT32_MIN, 32}, {70000, -70000, 8}, {4, 4, 16},  {4, 4, 4},          {(1 << 30) / 4 + 1, 1, 32}};
  for (const Bad& c : cases) {
    BITMAPINFO256 info{};
    info.bmiHeader.biWidth = c.Width;
    info.bmiHeader.biHeight = c.Height;
    info.bmiHeader.biBitCount = static_cast<uint16_t>(c.Bpp);
    // Starts as a non-null pointer so the check below proves that a failed call clears it, rather
    // than leaving it alone.
    void* bits = reinterpret_cast<void*>(1);
    EXPECT_FALSE(CreateDIBSection(HDC(), info.Info(), DIB_RGB_COLORS, &bits, nullptr, 0))
        << c.Width << "x" << c.Height << "@" << c.Bpp;
    EXPECT_EQ(bits, nullptr);
  }
  EXPECT_FALSE(CreateBitmap(-1, 5, 1, 32, nullptr));
  // 65536 x 16384 x 4 is exactly 2^32 bytes, which a 32-bit product would turn into 0.
  EXPECT_FALSE(CreateBitmap(1 << 16, 1 << 14, 1, 32, nullptr));
  // 24 bits is a valid depth for a section but not for a device bitmap.
  EXPECT_FALSE(CreateBitmap(4, 4, 1, 24, nullptr));
  BITMAPINFO256 info{};
  info.bmiHeader.biWidth = 4;
  info.bmiHeader.biHeight = 4;
  info.bmiHeader.biBitCount = 32;
  EXPECT_FALSE(CreateDIBSection(HDC(), info.Info(), DIB_PAL_COLORS, nullptr, nullptr, 0));
  // Size and depth are still good and the colour mode is valid again, so only the header size can
  // cause this refusal.
  info.bmiHeader.biSize = 12;
  EXPECT_FALSE(CreateDIBSection(HDC(), info.Info(), DIB_RGB_COLORS, nullptr, nullptr, 0));
}

TEST(Bitmaps, ABitmapLivesInOneDcAndCannotBeDeletedThere) {
  test::Canvas canvas(4, 4, 32);
  // The canvas constructor has already selected the bitmap into its own DC, which is what blocks
  // both the deletion and the second selection.
  EXPECT_FALSE(DeleteObject(canvas.Bitmap));
  const HDC other = CreateCompatibleDC(HDC());
  EXPECT_EQ(SelectObject(other, canvas.Bitmap), HBITMAP());
  // Held by a saved state, it stays owned after being deselected.
  ASSERT_EQ(SaveDC(canvas.Dc), 1);
  SelectObject(canvas.Dc, canvas.Old);
  EXPECT_FALSE(DeleteObject(canvas.Bitmap));
  // -1 goes back to the latest saved state. That selects the bitmap again, so the canvas
  // destructor finds the DC as it expects.
  ASSERT_TRUE(RestoreDC(canvas.Dc, -1));
  EXPECT_EQ(GdiCast<HBITMAP>(GetCurrentObject(canvas.Dc, OBJ_BITMAP)), canvas.Bitmap);
  DeleteDC(other);
}

TEST(Objects, StockObjectsAndRecords) {
  LOGBRUSH lb{};
  ASSERT_EQ(GetObject(GetStockObject(BLACK_BRUSH), sizeof lb, &lb), static_cast<int>(sizeof lb));
  EXPECT_EQ(lb.lbColor, RGB(0, 0, 0));
  ASSERT_EQ(GetObject(GetStockObject(NULL_BRUSH), sizeof lb, &lb), static_cast<int>(sizeof lb));
  EXPECT_EQ(lb.lbStyle, BS_NULL);
  EXPECT_TRUE(DeleteObject(GetStockObject(WHITE_BRUSH)));  // harmless, the brush stays
  EXPECT_EQ(GetObjectType(GetStockObject(WHITE_BRUSH)), OBJ_BRUSH);
  const HBRUSH face = GetSysColorBrush(COLOR_BTNFACE);
  ASSERT_EQ(GetObject(face, sizeof lb, &lb), static_cast<int>(sizeof lb));
  EXPECT_EQ(lb.lbColor, GetSysColor(COLOR_BTNFACE));
  // Repeated calls share one brush per colour index, and an index out of range gives a null
  // handle.
  EXPECT_EQ(GetSysColorBrush(COLOR_BTNFACE), face);
  EXPECT_FALSE(GetSysColorBrush(99));
  LOGPEN lp{};
  const HPEN pen = CreatePen(PS_DOT, 1, RGB(9, 8, 7));
  ASSERT_EQ(GetObject(pen, sizeof lp, &lp), static_cast<int>(sizeof lp));
  EXPECT_EQ(lp.lopnStyle, static_cast<uint32_t>(PS_DOT));
  EXPECT_EQ(lp.lopnColor, RGB(9, 8, 7));
  DeleteObject(pen);
}

TEST(System, ClassicColoursAndMetrics) {
  EXPECT_EQ(GetSysColor(COLOR_BTNFACE), RGB(212, 208, 200));
  EXPECT_EQ(GetSysColor(COLOR_WINDOWFRAME), RGB(0, 0, 0));
  EXPECT_EQ(GetSysColor(COLOR_CAPTIONTEXT), RGB(255, 255, 255));
  EXPECT_EQ(GetSysColor(COLOR_ACTIVECAPTION), RGB(10, 36, 106));
  EXPECT_EQ(GetSysColor(COLOR_GRADIENTACTIVECAPTION), RGB(166, 202, 240));
  EXPECT_EQ(GetSysColor(COLOR_HIGHLIGHT), RGB(10, 36, 106));
  // An unknown index answers 0, the same value as the black window frame above, so callers cannot
  // tell the two apart by the result.
  EXPECT_EQ(GetSysColor(-1), 0u);
  const std::pair<int, int32_t> metrics[] = {
      {SM_CXSIZE, 18}, {SM_CXSMSIZE, 12},  {SM_CXHSCROLL, 16}, {SM_CYVSCROLL, 16},   {SM_CYCAPTION, 19},
      {SM_CXFRAME, 4}, {SM_CXDLGFRAME, 3}, {SM_CXEDGE, 2},     {SM_CYSMCAPTION, 16}, {SM_CXBORDER, 1},
      {-5, 0}};
  for (const auto& [index, value] : metrics) EXPECT_EQ(GetSystemMetrics(index), value) << index;
  // The screen size is shared by the whole process, so the last line sets 1280 x 1024 again for
  // tests that run later.
  SetGdiScreenSize(1920, 1080);
  EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1920);
  EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 1080);
  SetGdiScreenSize(1280, 1024);
}

}  // namespace
}  // namespace nyx
