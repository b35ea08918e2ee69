// Both paths of TransparentCopy: the optional "msimg32.dll":"TransparentBlt" entry and the
// monochrome-mask fallback that runs when a test switches the entry off.
#include <gtest/gtest.h>

#include "base/NyxUtils.h"

namespace nyx {
namespace {

// A 32-bit top-down DIB section in a memory DC.
struct TSurface {
  HBITMAP bitmap;
  HDC dc;
  // Points into the bitmap's own memory, so it is valid only until the bitmap is deleted.
  uint32_t* bits = nullptr;
  int32_t width;
  TSurface(int32_t w, int32_t h, uint32_t fill) : width(w) {
    BITMAPINFO info{};
    info.bmiHeader.biWidth = w;
    // A negative height makes the rows run top-down, so pixel (x, y) is at y * width + x.
    info.bmiHeader.biHeight = -h;
    info.bmiHeader.biBitCount = 32;
    void* p = nullptr;
    bitmap = CreateDIBSection(HDC(), &info, DIB_RGB_COLORS, &p, nullptr, 0);
    bits = static_cast<uint32_t*>(p);
    dc = CreateCompatibleDC(HDC());
    SelectObject(dc, bitmap);
    for (int32_t i = 0; i < w * h; ++i) bits[i] = fill;
  }
  ~TSurface() {
    // The DC goes first, because GDI does not delete a bitmap that is still selected into a DC.
    DeleteDC(dc);
    DeleteObject(bitmap);
  }
  uint32_t At(int32_t x, int32_t y) const { return bits[y * width + x] & 0xFFFFFF; }
};

class TransparentCopyTest : public testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    // The switch has to come before InitializeNyxUtils, which settles the path that
    // TransparentCopy takes.
    SetOptionalEntryEnabled("msimg32.dll", "TransparentBlt", GetParam());
    InitializeNyxUtils();
  }
  void TearDown() override {
    // The switch is process-wide, so it is put back for the tests that run afterwards.
    SetOptionalEntryEnabled("msimg32.dll", "TransparentBlt", true);
    InitializeNyxUtils();
  }
};

TEST_P(TransparentCopyTest, KeyPixelsLeaveTheDestination) {
  EXPECT_EQ(TransparentCopyUsesEntry(), GetParam());
  TSurface src(3, 2, 0xFF7F007F);
  src.bits[1] = 0xFF112233;
  // Index 5 is (2, 1) in a source 3 wide and lands at (3, 2) with the offset of (1, 1). Its high
  // byte is 0, unlike its neighbours', and it is still copied.
  src.bits[5] = 0x00445566;
  src.bits[3] = 0xFF7F0080;  // one level off the key: copied
  TSurface dst(5, 4, 0xFF0000FF);
  // Unusual colours, so that a path which sets its own for the mask and does not restore them is
  // noticed.
  SetBkColor(src.dc, 0x123456);
  SetBkColor(dst.dc, 0x654321);
  SetTextColor(dst.dc, 0x0A0B0C);
  // The key reads the same as a COLORREF and as a pixel value, since its red and blue are equal.
  EXPECT_TRUE(TransparentCopy(dst.dc, 1, 1, 3, 2, src.dc, 0, 0, 3, 2, 0x7F007F));
  const uint32_t b = 0x0000FF;
  const uint32_t want[4][5] = {
      {b, b, b, b, b}, {b, b, 0x112233, b, b}, {b, 0x7F0080, b, 0x445566, b}, {b, b, b, b, b}};
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 5; ++x) EXPECT_EQ(dst.At(x, y), want[y][x]) << x << "," << y;
  // The DC states are as they were.
  EXPECT_EQ(GetBkColor(src.dc), 0x123456u);
  EXPECT_EQ(GetBkColor(dst.dc), 0x654321u);
  EXPECT_EQ(GetTextColor(dst.dc), 0x0A0B0Cu);
}

TEST_P(TransparentCopyTest, FailsWithoutASource) {
  TSurface dst(2, 2, 0);
  EXPECT_FALSE(TransparentCopy(dst.dc, 0, 0, 2, 2, HDC(), 0, 0, 2, 2, 0x7F007F));
}

INSTANTIATE_TEST_SUITE_P(BothPaths, TransparentCopyTest, testing::Values(true, false),
                         [](const testing::TestParamInfo<bool>& p) { return p.param ? "Entry" : "Mask"; });

}  // namespace
}  // namespace nyx
