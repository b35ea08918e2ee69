// Font resolution and the glyph cache: the classic family names land on the metric-compatible
// installed families (checked against what fontconfig returns), sizes follow the logical-font
// height rules, and the symbol font's classic codes reach their glyphs.
#include <gtest/gtest.h>

#include "platform/gdi/GdiFont.h"
#include "platform/gdi/GdiText.h"

namespace nyx {
namespace {

TEST(TextFont, ClassicFamilyNamesResolveToMetricCompatibleFonts) {
  struct Case {
    const char* face;
    const char* family;
  };
  const Case cases[] = {
      {"MS Sans Serif", "Liberation Sans"}, {"Tahoma", "Liberation Sans"},
      {"Arial", "Liberation Sans"},         {"Times New Roman", "Liberation Serif"},
      {"Courier New", "Liberation Mono"},   {"Symbol", "Standard Symbols PS"},
      {"tahoma", "Liberation Sans"},  // face names match without case, as on the platform
  };
  for (const Case& c : cases) {
    ResolvedFontFile file;
    ASSERT_TRUE(ResolveFontFile(c.face, FW_NORMAL, false, file)) << c.face;
    EXPECT_EQ(file.Family, c.family) << c.face;
    EXPECT_FALSE(file.File.empty());
    EXPECT_EQ(file.Symbol, std::string(c.family) == "Standard Symbols PS") << c.face;

    const LOGFONTW log = MakeLogFont(c.face, -11);
    const HFONT font = CreateFontIndirectW(&log);
    ASSERT_TRUE(font) << c.face;
    EXPECT_EQ(GetFontFamily(font), c.family);
    EXPECT_TRUE(DeleteObject(font));
    EXPECT_EQ(GetFontFamily(font), "");  // the freed handle finds nothing
    EXPECT_FALSE(DeleteObject(font));
  }
}

TEST(TextFont, StylesUseRealFilesAndSynthesizeOnlyWhatIsMissing) {
  ResolvedFontFile bold, italic, symbolBold;
  ASSERT_TRUE(ResolveFontFile("Tahoma", FW_BOLD, false, bold));
  ASSERT_TRUE(ResolveFontFile("Arial", FW_NORMAL, true, italic));
  ASSERT_TRUE(ResolveFontFile("Symbol", FW_BOLD, false, symbolBold));
  EXPECT_NE(bold.File.find("Bold"), std::string::npos) << bold.File;
  EXPECT_FALSE(bold.SynthesizeBold);
  EXPECT_NE(italic.File.find("Italic"), std::string::npos) << italic.File;
  EXPECT_FALSE(italic.SynthesizeItalic);
  // The symbol font has no bold face: the demonstration's bold bullets are emboldened.
  EXPECT_TRUE(symbolBold.SynthesizeBold);
}

TEST(TextFont, HeightRulesAndClassicMetrics) {
  ResolvedFontFile sans;
  ASSERT_TRUE(ResolveFontFile("MS Sans Serif", FW_NORMAL, false, sans));
  auto eight = AcquireFontInstance(sans, -11);
  ASSERT_TRUE(eight);
  EXPECT_EQ(eight->CharHeight(), 11);
  // 8 pt at 96 dpi: a 13-pixel line like the classic dialog font.
  EXPECT_EQ(eight->Metrics().Height, 13);
  EXPECT_EQ(eight->Metrics().Ascent + eight->Metrics().Descent, 13);
  EXPECT_EQ(eight->Metrics().InternalLeading, 2);
  // A positive height asks for the cell; 0 for the default size.
  auto cell = AcquireFontInstance(sans, 13);
  ASSERT_TRUE(cell);
  EXPECT_LE(cell->Metrics().Height, 13);
  EXPECT_GE(cell->Metrics().Height, 12);
  EXPECT_EQ(AcquireFontInstance(sans, 0)->CharHeight(), kDefaultCharHeight);
  // The same file and size share one instance and its glyph cache.
  EXPECT_EQ(AcquireFontInstance(sans, -11), eight);
  const GlyphImage& a = eight->Glyph(U'a');
  EXPECT_EQ(&eight->Glyph(U'a'), &a);
  EXPECT_GT(a.Advance, 0);
  EXPECT_GT(a.Width * a.Rows, 0);
  // Out-of-range heights are refused before any glyph is rendered.
  EXPECT_FALSE(AcquireFontInstance(sans, -(kMaxFontPixelHeight + 1)));
  LOGFONTW huge = MakeLogFont("Arial", 100000);
  EXPECT_FALSE(CreateFontIndirectW(&huge));
  EXPECT_FALSE(CreateFontIndirectW(nullptr));
}

TEST(TextFont, GlyphCacheStaysWithinItsBudget) {
  ResolvedFontFile sans;
  ASSERT_TRUE(ResolveFontFile("Arial", FW_BOLD, false, sans));
  auto big = AcquireFontInstance(sans, -kMaxFontPixelHeight);
  ASSERT_TRUE(big);
  size_t rendered = 0;
  for (char32_t c = U'A'; c <= U'Z'; ++c) {
    const GlyphImage& glyph = big->Glyph(c);
    EXPECT_GT(glyph.Width * glyph.Rows, 100000) << static_cast<char>(c);
    rendered += glyph.Coverage.size();
    EXPECT_LE(big->CachedGlyphBytes(), FontInstance::kMaxGlyphCacheBytes);
  }
  EXPECT_GT(rendered, FontInstance::kMaxGlyphCacheBytes) << "the budget was actually reached";
}

TEST(TextFont, SymbolFontMapsClassicCodesToItsGlyphs) {
  ResolvedFontFile symbol;
  ASSERT_TRUE(ResolveFontFile("Symbol", FW_BOLD, false, symbol));
  auto font = AcquireFontInstance(symbol, -11);
  ASSERT_TRUE(font);
  const GlyphImage bullet = font->Glyph(0xB7);
  int inked = 0;
  for (uint8_t c : bullet.Coverage) inked += c > 128;
  EXPECT_GT(inked, 0) << "the bullet must render";
  // The private-use page and the Unicode bullet reach the same glyph.
  EXPECT_EQ(font->Glyph(0xF0B7).Coverage, bullet.Coverage);
  EXPECT_EQ(font->Glyph(0x2022).Coverage, bullet.Coverage);
  // 'a' is the Greek alpha in this font, not a Latin a.
  ResolvedFontFile sans;
  ASSERT_TRUE(ResolveFontFile("Arial", FW_BOLD, false, sans));
  EXPECT_NE(font->Glyph(U'a').Coverage, AcquireFontInstance(sans, -11)->Glyph(U'a').Coverage);
}

TEST(TextFont, MissingCharactersComeFromTheFallbackFamily) {
  ResolvedFontFile sans;
  ASSERT_TRUE(ResolveFontFile("Tahoma", FW_NORMAL, false, sans));
  auto font = AcquireFontInstance(sans, -11);
  ASSERT_TRUE(font);
  const GlyphImage notdef = font->Glyph(0xE000);  // private use: in no installed face
  const GlyphImage alef = font->Glyph(0x05D0);    // Hebrew: not in the Latin face
  EXPECT_GT(alef.Width * alef.Rows, 0);
  EXPECT_NE(alef.Coverage, notdef.Coverage);
  EXPECT_GT(alef.Advance, 0);
}

TEST(TextFont, AliasTable) {
  EXPECT_EQ(FontAliasFor("MS Sans Serif"), "Liberation Sans");
  EXPECT_EQ(FontAliasFor("TAHOMA"), "Liberation Sans");
  EXPECT_EQ(FontAliasFor(""), "Liberation Sans");
  EXPECT_EQ(FontAliasFor("DejaVu Serif"), "DejaVu Serif");  // unknown names go to fontconfig as they are
}

// The codec's own table is in tests/platform/text; here the face name survives the trip through
// the 32-unit UTF-16 field.
TEST(TextFont, FaceNameKeepsEveryCharacter) {
  const LOGFONTW log = MakeLogFont("Caf\xC3\xA9 \xF0\x9F\x98\x80 Sans", -11);
  EXPECT_EQ(LogFontFaceName(log), "Caf\xC3\xA9 \xF0\x9F\x98\x80 Sans");
}

}  // namespace
}  // namespace nyx
