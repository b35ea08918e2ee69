// DrawText's layout rules without a device context: prefixes, line breaks, word wrapping and
// the display order of right-to-left text.
#include <gtest/gtest.h>

#include "platform/gdi/GdiFont.h"
#include "platform/gdi/GdiTextLayout.h"

namespace nyx {
namespace {

// Each test starts with its own reference to a normal-weight font at character height 11, and
// expected widths are measured with that same font. No pixel count is tied to the glyphs of the
// installed family. A fatal assertion in SetUp makes gtest skip the test body, so the tests
// dereference Font without checking it again.
class TextLayoutTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResolvedFontFile file;
    ASSERT_TRUE(ResolveFontFile("MS Sans Serif", 400, false, file));
    Font = AcquireFontInstance(file, -11);
    ASSERT_TRUE(Font);
  }
  // Adds plain advances, with no kerning or shaping. Comparing this sum with a laid-out width
  // therefore also requires the layout to add up advances one character at a time.
  int32_t Width(std::u32string_view text) {
    int32_t w = 0;
    for (char32_t c : text) w += Font->Advance(c);
    return w;
  }
  std::shared_ptr<FontInstance> Font;
};

TEST_F(TextLayoutTest, PrefixCharacters) {
  struct Case {
    std::u32string text;
    uint32_t format;
    std::u32string shown;
    std::vector<uint8_t> underlined;
  };
  // Underlined holds one flag for each shown character, so a removed ampersand leaves no entry. In
  // "Save &As" the ampersand at index 5 goes, 'A' moves into index 5, and that is where the flag
  // is set.
  const Case cases[] = {
      {U"&File", DT_SINGLELINE, U"File", {1, 0, 0, 0}},
      {U"Save &As", DT_SINGLELINE, U"Save As", {0, 0, 0, 0, 0, 1, 0}},
      {U"a&&b", DT_SINGLELINE, U"a&b", {0, 0, 0}},
      {U"end&", DT_SINGLELINE, U"end", {0, 0, 0}},
      {U"&File", DT_SINGLELINE | DT_NOPREFIX, U"&File", {0, 0, 0, 0, 0}},
      {U"&File", DT_SINGLELINE | DT_HIDEPREFIX, U"File", {0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    const TextLayout layout = LayoutText(*Font, c.text, c.format, 1000);
    ASSERT_EQ(layout.Lines.size(), 1u);
    EXPECT_EQ(layout.Lines[0].Visual, c.shown);
    EXPECT_EQ(layout.Lines[0].Underlined, c.underlined);
    // The width is measured after the prefixes are removed, so a dropped ampersand takes up no
    // room.
    EXPECT_EQ(layout.Lines[0].Width, Width(c.shown));
  }
}

TEST_F(TextLayoutTest, LineBreaksAndSingleLine) {
  // CR LF counts as one break, and a lone LF or CR as one each: three breaks, four lines.
  // Splitting the pair would add an empty second line.
  const TextLayout lines = LayoutText(*Font, U"one\r\ntwo\nthree\rfour", 0, 1000);
  ASSERT_EQ(lines.Lines.size(), 4u);
  EXPECT_EQ(lines.Lines[2].Visual, U"three");
  EXPECT_EQ(lines.Height(), 4 * Font->Metrics().Height);
  EXPECT_EQ(lines.Width, Width(U"three"));
  const TextLayout single = LayoutText(*Font, U"one\r\ntwo", DT_SINGLELINE, 1000);
  ASSERT_EQ(single.Lines.size(), 1u);
  // The break characters are dropped without a space in their place, so the words join up.
  EXPECT_EQ(single.Lines[0].Visual, U"onetwo");
  // Empty text still takes one line, as the platform measures it.
  EXPECT_EQ(LayoutText(*Font, U"", 0, 100).Lines.size(), 1u);
}

TEST_F(TextLayoutTest, WordWrapIsGreedyAndKeepsLongWordsWhole) {
  const std::u32string text = U"alpha beta gamma";
  const int32_t twoWords = Width(U"alpha beta");
  struct Case {
    int32_t width;
    std::vector<std::u32string> lines;
  };
  // The limit is inclusive and the space at a break belongs to neither line, so "alpha beta" fits
  // in exactly its own width. One pixel less moves "beta" down, and "gamma" does not fit beside it
  // there either.
  const Case cases[] = {
      {Width(text), {U"alpha beta gamma"}},
      {twoWords, {U"alpha beta", U"gamma"}},
      {twoWords - 1, {U"alpha", U"beta", U"gamma"}},
      {3, {U"alpha", U"beta", U"gamma"}},  // narrower than any word: one word a line, not cut
  };
  for (const Case& c : cases) {
    const TextLayout layout = LayoutText(*Font, text, DT_WORDBREAK, c.width);
    std::vector<std::u32string> got;
    for (const TextLine& line : layout.Lines) got.push_back(line.Visual);
    EXPECT_EQ(got, c.lines) << "width " << c.width;
  }
  // Without DT_WORDBREAK nothing wraps.
  EXPECT_EQ(LayoutText(*Font, text, 0, 3).Lines.size(), 1u);
}

TEST_F(TextLayoutTest, EndEllipsisCutsOnlyLinesThatDoNotFit) {
  const std::u32string text = U"Caption text";
  const int32_t full = Width(text);
  struct Case {
    int32_t width;
    std::u32string shown;
  };
  // The dots count towards the limit. One pixel short of "Caption t..." loses the 't' but keeps
  // the space before the dots.
  const Case cases[] = {
      {full, U"Caption text"},
      {Width(U"Caption t...") - 1, U"Caption ..."},
      {Width(U"Caption..."), U"Caption..."},
      {Width(U"C..."), U"C..."},
      {2, U"..."},  // nothing fits: the dots alone
  };
  for (const Case& c : cases) {
    const TextLayout layout = LayoutText(*Font, text, DT_SINGLELINE | DT_END_ELLIPSIS, c.width);
    ASSERT_EQ(layout.Lines.size(), 1u);
    EXPECT_EQ(layout.Lines[0].Visual, c.shown) << c.width;
    EXPECT_EQ(layout.Lines[0].Width, Width(c.shown));
    // The flags must cover the added dots too, so that an index into Visual is also valid in
    // Underlined.
    EXPECT_EQ(layout.Lines[0].Underlined.size(), c.shown.size());
  }
}

TEST_F(TextLayoutTest, RightToLeftRunsInDisplayOrder) {
  const std::u32string hebrew = U"\u05D0\u05D1\u05D2";  // alef bet gimel
  const std::u32string reversed = U"\u05D2\u05D1\u05D0";
  struct Case {
    std::u32string text;
    bool rtl;
    std::u32string visual;
  };
  // In the right-to-left digits case the Hebrew word takes the right end, then come the space and
  // "123" to its left. In the bracket case the opening bracket moves to the right end and turns
  // into ")", so without mirroring the result would read ")" first and "(" last.
  const Case cases[] = {
      {U"abc def", false, U"abc def"},
      {U"abc def", true, U"abc def"},  // Latin stays left to right in a right-to-left paragraph
      {hebrew, false, reversed},
      {U"x " + hebrew + U" y", false, U"x " + reversed + U" y"},
      {hebrew + U" 123", true, U"123 " + reversed},          // digits keep their own order
      {U"(" + hebrew + U")", true, U"(" + reversed + U")"},  // brackets mirror in the run
  };
  for (const Case& c : cases) {
    const TextLayout layout = LayoutText(*Font, c.text, DT_SINGLELINE | (c.rtl ? DT_RTLREADING : 0), 1000);
    ASSERT_EQ(layout.Lines.size(), 1u);
    EXPECT_EQ(layout.Lines[0].Visual, c.visual);
  }
}

}  // namespace
}  // namespace nyx
