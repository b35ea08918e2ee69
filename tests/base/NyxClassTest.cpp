// Component base, rectangle text, stream strings, mask regions and checker brushes.
#include "base/NyxClass.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/ui/SysUtils.h"

namespace nyx {
namespace {

TEST(NyxClass, UpdateCountingFiresOnceWhenTheOutermostUpdateEnds) {
  TNyxCustomComponent c(nullptr);
  int fired = 0;
  TObject* sender = nullptr;
  c.SetOnChange([&](TObject* s) {
    ++fired;
    sender = s;
  });
  c.BeginUpdate();
  c.BeginUpdate();
  // The count drops from 2 to 1 here, so the true argument has no effect yet; the handler waits
  // for the call that brings it to 0.
  c.EndUpdate(true);
  EXPECT_EQ(fired, 0);
  EXPECT_TRUE(c.IsUpdating());
  c.EndUpdate(true);
  EXPECT_EQ(fired, 1);
  EXPECT_EQ(sender, &c);
  EXPECT_FALSE(c.IsUpdating());

  c.BeginUpdate();
  c.EndUpdate(false);  // lowers to 0 without firing
  EXPECT_EQ(fired, 1);
  EXPECT_FALSE(c.IsUpdating());
  c.EndUpdate(true);  // unmatched: stays at 0 and fires
  EXPECT_EQ(fired, 2);
  EXPECT_FALSE(c.IsUpdating());

  // A change forwarded during an update is dropped, not postponed. Ending the update with false
  // adds no call either, so the count reaches 3 only through the second ForwardChange.
  c.BeginUpdate();
  c.ForwardChange(nullptr);  // suppressed while updating
  EXPECT_EQ(fired, 2);
  c.EndUpdate(false);
  c.ForwardChange(nullptr);
  EXPECT_EQ(fired, 3);
}

TEST(NyxClass, PackageOrdinalsAndTheUnstoredAbout) {
  TNyxCustomComponent base(nullptr);
  TNyxFxComponent fx(nullptr);
  EXPECT_EQ(static_cast<int>(base.getNyxPackage()), 26);
  EXPECT_EQ(static_cast<int>(fx.getNyxPackage()), 8);
  EXPECT_TRUE(fx.InheritsFrom(TNyxCustomComponent::StaticClass()));

  fx.SetAbout("made by us");
  const TPropInfo* about = TNyxFxComponent::StaticClass().FindProperty("About");
  // An ASSERT rather than an EXPECT, since the pointer is dereferenced right below. The value set
  // through SetAbout reads back through the property, yet the property reports itself as not
  // stored.
  ASSERT_NE(about, nullptr);
  EXPECT_EQ(about->GetStr(fx), "made by us");
  EXPECT_FALSE(about->IsStored(fx));
}

// Parsing is all or nothing: one empty, non-numeric or too large token turns the whole result into
// {0, 0, 0, 0}, so a caller cannot tell bad text from a genuine zero rectangle. Comma, semicolon,
// equals sign and colon all separate, and both $10 and 0x10 read as hexadecimal 16.
TEST(NyxClass, StrToRectTakesFourStrictTokens) {
  struct Case {
    const char* text;
    RECT expected;
  } cases[] = {
      {"0,0,640,480", {0, 0, 640, 480}},
      {"7;8=9:10", {7, 8, 9, 10}},
      {"10, 20, 30, 40", {10, 20, 30, 40}},
      {"(1,2,3,4)", {0, 0, 0, 0}},     // the parenthesis ends an empty first token
      {"1, 2, 3", {0, 0, 0, 0}},       // the fourth token is empty
      {" 1,2,3,4", {0, 0, 0, 0}},      // a leading blank ends an empty first token
      {"10 ,20,30,40", {0, 0, 0, 0}},  // the blank ends "10", the comma an empty token
      {"-5,+6,$10,0x10", {-5, 6, 16, 16}},
      {"1,2,3,x", {0, 0, 0, 0}},
      {"1,2,3,99999999999", {0, 0, 0, 0}},
      {"", {0, 0, 0, 0}},
  };
  for (const auto& k : cases) {
    EXPECT_TRUE(StrToRect(k.text) == k.expected) << k.text;
  }
}

// Each call cuts one token off the front of text and consumes a single delimiter, then trims
// blanks from what remains. After "10" the rest is "20 ,30"; the blank ends "20", which leaves the
// comma in front, so the third call yields an empty token before "30" is reached.
TEST(NyxClass, NextTokenTrimsTheTokenAndTheRest) {
  std::string text = "10,  20 ,30";
  std::string token;
  NextToken(text, token);
  EXPECT_EQ(token, "10");
  EXPECT_EQ(text, "20 ,30");
  NextToken(text, token);
  EXPECT_EQ(token, "20");
  EXPECT_EQ(text, ",30");
  NextToken(text, token);
  EXPECT_EQ(token, "");
  EXPECT_EQ(text, "30");
  NextToken(text, token);
  EXPECT_EQ(token, "30");
  EXPECT_EQ(text, "");
}

std::vector<uint8_t> BytesOf(TMemoryStream& s) {
  // Reads the buffer from its start whatever the stream position, so it can be called straight
  // after writing.
  const auto* p = static_cast<const uint8_t*>(s.Memory());
  return std::vector<uint8_t>(p, p + s.Size());
}

TEST(NyxClass, StreamStringsCarryNBytesOfUtf16) {
  TMemoryStream s;
  WriteStreamString(s, "Back");
  WriteStreamString(s, "");
  // The count is a 32-bit little-endian number of characters, but it is also used as the number of
  // payload bytes. "Back" gives 4 and then only the 4 bytes of "B" and "a"; the empty string is a
  // bare zero count.
  EXPECT_EQ(BytesOf(s), (std::vector<uint8_t>{4, 0, 0, 0, 0x42, 0, 0x61, 0, 0, 0, 0, 0}));

  s.SetPosition(0);
  // The second string starts non-empty to show that reading a zero count clears the target.
  std::string back, empty = "was here";
  ReadStreamString(s, back);
  ReadStreamString(s, empty);
  // The length survives; only the first N/2 characters travel.
  EXPECT_EQ(back, std::string("Ba\0\0", 4));
  EXPECT_EQ(empty, "");
  EXPECT_EQ(s.Position(), s.Size());
}

TEST(NyxClass, StreamStringsOutsideAsciiAndOddLengths) {
  TMemoryStream s;
  WriteStreamString(s, "\xC3\xA9t\xC3\xA9");  // "été": 3 characters, 3 bytes of payload
  EXPECT_EQ(BytesOf(s), (std::vector<uint8_t>{3, 0, 0, 0, 0xE9, 0x00, 0x74}));
  s.SetPosition(0);
  std::string text;
  ReadStreamString(s, text);
  // "é" whole, then a character with only its low byte ("t"), then nothing carried.
  EXPECT_EQ(text, std::string("\xC3\xA9t\0", 4));
}

TEST(NyxClass, ReadStreamStringRefusesLengthsTheStreamCannotHold) {
  const std::vector<std::vector<uint8_t>> hostile = {
      {0xFF, 0xFF, 0xFF, 0xFF},              // -1
      {0x00, 0x00, 0x00, 0x80},              // most negative
      {0x10, 0x00, 0x00, 0x00, 0x41, 0x00},  // 16 announced, 2 there
      {0xFF, 0xFF, 0xFF, 0x7F},              // 2 GiB announced
      {0x00, 0x00, 0x00},                    // the count itself cut short (found by fuzzing)
  };
  for (const auto& bytes : hostile) {
    TMemoryStream s;
    s.WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
    s.SetPosition(0);
    std::string text = "unchanged";
    // A refused read leaves no trace: the target keeps its text and the position returns to 0, in
    // front of the count, even when the count itself was incomplete.
    EXPECT_THROW(ReadStreamString(s, text), EReadError);
    EXPECT_EQ(text, "unchanged");
    EXPECT_EQ(s.Position(), 0);
  }
  TMemoryStream tooShort;
  tooShort.WriteUInt16(1);
  tooShort.SetPosition(0);
  std::string text;
  EXPECT_THROW(ReadStreamString(tooShort, text), EReadError);
}

// A pf32bit picture from rows of 0xRRGGBB values.
std::unique_ptr<TPicture> PictureOf(const std::vector<std::vector<uint32_t>>& rows) {
  TBitmap bitmap;
  bitmap.SetPixelFormat(pf32bit);
  // The width comes from the first row, so there must be at least one row and none may be longer
  // than the first.
  bitmap.SetSize(static_cast<int32_t>(rows[0].size()), static_cast<int32_t>(rows.size()));
  for (size_t y = 0; y < rows.size(); ++y) {
    auto* line = static_cast<uint8_t*>(bitmap.ScanLine(static_cast<int32_t>(y)));
    for (size_t x = 0; x < rows[y].size(); ++x) {
      // Pixels lie in memory as blue, green, red, alpha, so 0xFF0000 is stored as 00 00 FF 33.
      line[x * 4 + 0] = rows[y][x] & 0xFF;
      line[x * 4 + 1] = (rows[y][x] >> 8) & 0xFF;
      line[x * 4 + 2] = (rows[y][x] >> 16) & 0xFF;
      line[x * 4 + 3] = 0x33;  // alpha plays no part
    }
  }
  auto picture = std::make_unique<TPicture>();
  picture->SetGraphic(&bitmap);
  return picture;
}

// Takes over the region and deletes it after reading, so the caller must not use the handle again.
std::vector<RECT> RectsOf(HRGN region) {
  std::vector<RECT> rects = GetRegionRects(region);
  DeleteObject(region);
  return rects;
}

TEST(NyxClass, RegionFromPictureOneRectanglePerRun) {
  constexpr uint32_t key = 0xFF00FF, red = 0xFF0000;
  const TColor keyColor = static_cast<TColor>(RGB(0xFF, 0x00, 0xFF));
  auto picture = PictureOf({{key, red, red, key}});

  // With false the region holds the pixels that differ from the key colour, with true those that
  // match it. Right edges are exclusive: the red pixels at x = 1 and 2 form the run {1, 0, 3, 1}.
  const std::vector<RECT> holes = RectsOf(RegionFromPicture(picture.get(), 4, 1, keyColor, false));
  ASSERT_EQ(holes.size(), 1u);
  EXPECT_TRUE(holes[0] == (RECT{1, 0, 3, 1}));

  const std::vector<RECT> kept = RectsOf(RegionFromPicture(picture.get(), 4, 1, keyColor, true));
  ASSERT_EQ(kept.size(), 2u);
  EXPECT_TRUE(kept[0] == (RECT{0, 0, 1, 1}));
  EXPECT_TRUE(kept[1] == (RECT{3, 0, 4, 1}));

  // Two rows: runs of each row, merged into bands where they line up.
  auto square = PictureOf({{red, key, red}, {red, key, red}});
  HRGN region = RegionFromPicture(square.get(), 3, 2, keyColor, false);
  EXPECT_TRUE(PtInRegion(region, 0, 1));
  EXPECT_FALSE(PtInRegion(region, 1, 0));
  EXPECT_TRUE(PtInRegion(region, 2, 1));
  RECT box{};
  GetRgnBox(region, &box);
  // The bounding box spans the gap in column 1, which is why single points are tested as well.
  EXPECT_TRUE(box == (RECT{0, 0, 3, 2}));
  DeleteObject(region);
}

TEST(NyxClass, RegionFromPictureAnswersNoRegionWhenNothingQualifies) {
  const TColor keyColor = static_cast<TColor>(RGB(0xFF, 0x00, 0xFF));
  TPicture empty;
  EXPECT_FALSE(RegionFromPicture(&empty, 4, 4, keyColor, false));
  EXPECT_FALSE(RegionFromPicture(nullptr, 4, 4, keyColor, false));
  auto allKey = PictureOf({{0xFF00FF, 0xFF00FF}});
  EXPECT_FALSE(RegionFromPicture(allKey.get(), 2, 1, keyColor, false));
  // All pixels would match here, but a width of 0 leaves nothing to scan.
  EXPECT_FALSE(RegionFromPicture(allKey.get(), 0, 1, keyColor, true));
}

TEST(NyxClass, CheckerBrushAlternatesColourAndButtonFace) {
  const TColor white = 0xFFFFFF;
  HBRUSH brush = CreateCheckerBrush(white);
  ASSERT_TRUE(brush);
  HDC dc = CreateCompatibleDC(HDC{});
  HBITMAP target = CreateBitmap(8, 8, 1, 32, nullptr);
  // The previous bitmap is kept so it can be selected back before target is deleted; GDI does not
  // delete a bitmap that is still selected into a device context.
  HBITMAP old = SelectObject(dc, target);
  const RECT all{0, 0, 8, 8};
  FillRect(dc, &all, brush);
  const COLORREF face = GetSysColor(COLOR_BTNFACE);
  for (int j = 0; j < 8; ++j) {
    for (int i = 0; i < 8; ++i) {
      // Equal parity of column and row gives the chosen colour: (0, 0) and (1, 1) are white, (1,
      // 0) is the button face.
      EXPECT_EQ(GetPixel(dc, i, j), (i % 2) == (j % 2) ? RGB(0xFF, 0xFF, 0xFF) : face) << i << "," << j;
    }
  }
  SelectObject(dc, old);
  DeleteObject(target);
  DeleteDC(dc);
  DeleteObject(brush);
}

}  // namespace
}  // namespace nyx
