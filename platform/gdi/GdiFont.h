// Font files behind the logical fonts: the family alias table, resolution through fontconfig,
// and FreeType faces with per-size glyph caches. Internal to the drawing layer; the text calls
// (GdiText.h) sit on top of it.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace nyx {

// The family a Windows face name stands for on this system, or the name itself when the table
// has no entry. fontconfig maps some names on its own, but falls back to a much wider family for
// the classic dialog fonts, which would break every layout measured in pixels.
std::string_view FontAliasFor(std::string_view faceName);

// What fontconfig chose for a request.
struct ResolvedFontFile {
  std::string File;
  int32_t Index = 0;
  std::string Family;             // the family fontconfig returned (for checks and diagnostics)
  bool SynthesizeBold = false;    // asked for bold, the file is not
  bool SynthesizeItalic = false;  // asked for italic, the file is upright
  bool Symbol = false;            // codes 0x20..0xFF are symbol positions, not Latin-1
  friend bool operator==(const ResolvedFontFile&, const ResolvedFontFile&) = default;
};

// Resolves a face name (through the alias table) at a weight (100..900, 0 = regular) and slant.
// Fails only when fontconfig finds no font file at all.
bool ResolveFontFile(std::string_view faceName, int32_t weight, bool italic, ResolvedFontFile& out);

// One rendered glyph: 8-bit coverage, rows top-down, pitch = Width.
struct GlyphImage {
  int32_t Left = 0;  // from the pen position to the first column
  int32_t Top = 0;   // from the baseline up to the first row
  int32_t Width = 0;
  int32_t Rows = 0;
  int32_t Advance = 0;  // whole pixels, as the classic layout measures
  std::vector<uint8_t> Coverage;
};

// Pixel metrics of a font instance, in the sense of the platform's text metrics.
struct FontPixelMetrics {
  int32_t Ascent = 0;
  int32_t Descent = 0;
  int32_t Height = 0;           // Ascent + Descent: one line of DrawText
  int32_t InternalLeading = 0;  // Height - character height
  int32_t AveCharWidth = 0;
  int32_t MaxCharWidth = 0;
  int32_t UnderlineOffset = 0;  // below the baseline, to the top of the underline
  int32_t UnderlineThickness = 1;
};

// A face at one pixel size with its glyph cache. Shared by every logical font that resolves to
// the same file, size and synthesis, so a form with fifty labels renders each glyph once.
class FontInstance {
 public:
  ~FontInstance();
  FontInstance(const FontInstance&) = delete;
  FontInstance& operator=(const FontInstance&) = delete;

  const FontPixelMetrics& Metrics() const { return FMetrics; }
  const ResolvedFontFile& File() const { return FFile; }
  int32_t CharHeight() const { return FPixelSize; }

  // The glyph for a code point (after the symbol mapping). A character the face lacks comes
  // from the fallback family at the same size; lacking there too, it is the .notdef box.
  // The reference holds until the next call (the cache is bounded and may start over).
  const GlyphImage& Glyph(char32_t codePoint);
  int32_t Advance(char32_t codePoint) { return Glyph(codePoint).Advance; }

  // The glyph cache's budget per instance, and what it holds now.
  static constexpr size_t kMaxGlyphCacheBytes = size_t{32} << 20;
  size_t CachedGlyphBytes() const { return FCacheBytes; }

 private:
  friend class FontInstanceCache;
  FontInstance() = default;
  uint32_t GlyphIndexFor(char32_t codePoint) const;
  FontInstance* Fallback();
  const GlyphImage& Keep(char32_t codePoint, GlyphImage image);

  struct Impl;
  std::unique_ptr<Impl> FImpl;
  ResolvedFontFile FFile;
  int32_t FPixelSize = 0;
  FontPixelMetrics FMetrics;
  std::unordered_map<char32_t, GlyphImage> FGlyphs;
  size_t FCacheBytes = 0;
  std::shared_ptr<FontInstance> FFallback;  // for characters the face lacks (Hebrew in a Latin face)
  bool FFallbackTried = false;
  std::recursive_mutex FMutex;
};

// Character heights above this are refused: one glyph bitmap would already be megabytes.
inline constexpr int32_t kMaxFontPixelHeight = 2048;
// lfHeight 0 asks for "a reasonable default": the classic 8-point dialog size at 96 dpi.
inline constexpr int32_t kDefaultCharHeight = 11;

// Finds or creates the instance for a resolved file. `logicalHeight` follows the logical-font
// rule: negative = character height in pixels, positive = cell height (ascent + descent),
// 0 = default. Answers nullptr when the file cannot be opened or the size is out of range.
std::shared_ptr<FontInstance> AcquireFontInstance(const ResolvedFontFile& file, int32_t logicalHeight);

}  // namespace nyx
