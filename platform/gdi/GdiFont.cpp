// Font resolution (alias table + fontconfig) and FreeType faces with their glyph caches.
// Everything here is keyed by file and pixel size, never by logical-font handle, so fonts
// created and deleted by every paint share their rendered glyphs.
#include "platform/gdi/GdiFont.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_SYNTHESIS_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <array>
#include <cctype>
#include <map>
#include <tuple>

namespace nyx {

namespace {

struct FontAlias {
  std::string_view FaceName;
  std::string_view Family;
};

// Metric-compatible families for the classic Windows names. The dialog fonts go to the
// Arial-metric family: their own metrics are close to it, and fontconfig's fallback is not.
constexpr std::array<FontAlias, 10> kFontAliases{{
    {"MS Sans Serif", "Liberation Sans"},
    {"Microsoft Sans Serif", "Liberation Sans"},
    {"MS Shell Dlg", "Liberation Sans"},
    {"MS Shell Dlg 2", "Liberation Sans"},
    {"Tahoma", "Liberation Sans"},
    {"Arial", "Liberation Sans"},
    {"Times New Roman", "Liberation Serif"},
    {"Courier New", "Liberation Mono"},
    {"Symbol", "Standard Symbols PS"},
    {"", "Liberation Sans"},  // no face name: the default GUI font
}};

constexpr std::string_view kSymbolFamily = "Standard Symbols PS";
// The wide-coverage family behind every face, for scripts the metric-compatible ones lack.
constexpr std::string_view kFallbackFamily = "DejaVu Sans";

bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  }
  return true;
}

std::mutex& FontconfigMutex() {
  static std::mutex mutex;
  return mutex;
}

// One FreeType library for the process; faces are opened and used under their instance's lock,
// creation and destruction of faces under this one (FreeType wants those serialised).
struct FreeTypeLibrary {
  FT_Library Library = nullptr;
  std::mutex Mutex;
  FreeTypeLibrary() {
    if (FT_Init_FreeType(&Library) != 0) Library = nullptr;
  }
};

// Never destroyed: cached faces may outlive any static destructor order.
FreeTypeLibrary& FreeType() {
  static FreeTypeLibrary* library = new FreeTypeLibrary;
  return *library;
}

int32_t ScaleCeil(int64_t units, int32_t ppem, int32_t unitsPerEm) {
  if (unitsPerEm <= 0) return 0;
  const int64_t scaled = units * ppem;
  return static_cast<int32_t>(scaled >= 0 ? (scaled + unitsPerEm - 1) / unitsPerEm : scaled / unitsPerEm);
}

int32_t ScaleRound(int64_t units, int32_t ppem, int32_t unitsPerEm) {
  if (unitsPerEm <= 0) return 0;
  const int64_t scaled = units * ppem;
  const int64_t half = unitsPerEm / 2;
  return static_cast<int32_t>(scaled >= 0 ? (scaled + half) / unitsPerEm : -((-scaled + half) / unitsPerEm));
}

}  // namespace

std::string_view FontAliasFor(std::string_view faceName) {
  for (const FontAlias& alias : kFontAliases) {
    if (EqualsIgnoreCase(alias.FaceName, faceName)) return alias.Family;
  }
  return faceName;
}

bool ResolveFontFile(std::string_view faceName, int32_t weight, bool italic, ResolvedFontFile& out) {
  const std::string family(FontAliasFor(faceName));
  const int32_t wantedWeight = weight <= 0 ? 400 : std::clamp(weight, 1, 1000);

  std::lock_guard lock(FontconfigMutex());
  if (!FcInit()) return false;
  FcPattern* pattern = FcPatternCreate();
  if (!pattern) return false;
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
  FcPatternAddInteger(pattern, FC_WEIGHT, FcWeightFromOpenType(wantedWeight));
  FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  FcPattern* match = FcFontMatch(nullptr, pattern, &result);
  FcPatternDestroy(pattern);
  if (!match) return false;

  bool ok = false;
  FcChar8* file = nullptr;
  if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file) {
    ResolvedFontFile resolved;
    resolved.File = reinterpret_cast<const char*>(file);
    int index = 0;
    if (FcPatternGetInteger(match, FC_INDEX, 0, &index) == FcResultMatch) resolved.Index = index;
    FcChar8* matchedFamily = nullptr;
    if (FcPatternGetString(match, FC_FAMILY, 0, &matchedFamily) == FcResultMatch && matchedFamily)
      resolved.Family = reinterpret_cast<const char*>(matchedFamily);
    // The match carries the request's weight and slant; whether the file really has them shows
    // in fontconfig's own synthesis hints (embolden, an oblique matrix).
    FcBool embolden = FcFalse;
    FcPatternGetBool(match, FC_EMBOLDEN, 0, &embolden);
    FcMatrix* matrix = nullptr;
    const bool oblique =
        FcPatternGetMatrix(match, FC_MATRIX, 0, &matrix) == FcResultMatch && matrix && matrix->xy != 0;
    resolved.SynthesizeBold = wantedWeight >= 600 && embolden == FcTrue;
    resolved.SynthesizeItalic = italic && oblique;
    resolved.Symbol = EqualsIgnoreCase(resolved.Family, kSymbolFamily);
    out = std::move(resolved);
    ok = true;
  }
  FcPatternDestroy(match);
  return ok;
}

struct FontInstance::Impl {
  FT_Face Face = nullptr;
};

FontInstance::~FontInstance() {
  if (FImpl && FImpl->Face) {
    std::lock_guard lock(FreeType().Mutex);
    FT_Done_Face(FImpl->Face);
  }
}

uint32_t FontInstance::GlyphIndexFor(char32_t codePoint) const {
  FT_Face face = FImpl->Face;
  if (FFile.Symbol) {
    // The symbol font's table is indexed by the classic symbol codes; programs reach them
    // either directly (0xB7) or through the private-use page (U+F0B7).
    if (codePoint >= 0xF020 && codePoint <= 0xF0FF)
      codePoint -= 0xF000;
    else if (codePoint == 0x2022)
      codePoint = 0xB7;
  }
  return FT_Get_Char_Index(face, codePoint);
}

FontInstance* FontInstance::Fallback() {
  if (!FFallbackTried) {
    FFallbackTried = true;
    ResolvedFontFile file;
    if (ResolveFontFile(kFallbackFamily, FFile.SynthesizeBold ? 700 : 400, FFile.SynthesizeItalic, file) &&
        file.File != FFile.File)
      FFallback = AcquireFontInstance(file, -FPixelSize);
  }
  return FFallback.get();
}

const GlyphImage& FontInstance::Keep(char32_t codePoint, GlyphImage image) {
  // Large sizes render megabytes per glyph: past the budget the cache starts over.
  const size_t bytes = image.Coverage.size() + sizeof(GlyphImage);
  if (FCacheBytes + bytes > kMaxGlyphCacheBytes) {
    FGlyphs.clear();
    FCacheBytes = 0;
  }
  FCacheBytes += bytes;
  return FGlyphs.insert_or_assign(codePoint, std::move(image)).first->second;
}

const GlyphImage& FontInstance::Glyph(char32_t codePoint) {
  std::lock_guard lock(FMutex);
  if (auto it = FGlyphs.find(codePoint); it != FGlyphs.end()) return it->second;

  GlyphImage image;
  FT_Face face = FImpl->Face;
  const uint32_t index = GlyphIndexFor(codePoint);
  // Symbol fonts keep their own .notdef: their codes mean other characters in any other face.
  if (index == 0 && codePoint >= 0x80 && !FFile.Symbol) {
    if (FontInstance* fallback = Fallback(); fallback && fallback->GlyphIndexFor(codePoint) != 0)
      return Keep(codePoint, GlyphImage(fallback->Glyph(codePoint)));
  }
  if (FT_Load_Glyph(face, index, FT_LOAD_DEFAULT | FT_LOAD_NO_BITMAP) == 0) {
    FT_GlyphSlot slot = face->glyph;
    FT_Pos extraAdvance = 0;
    if (slot->format == FT_GLYPH_FORMAT_OUTLINE) {
      // Synthetic bold widens strokes by one pixel and the advance with them, like an overstrike.
      if (FFile.SynthesizeBold) {
        FT_Outline_EmboldenXY(&slot->outline, 64, 0);
        extraAdvance = 64;
      }
      if (FFile.SynthesizeItalic) FT_GlyphSlot_Oblique(slot);
    }
    image.Advance = static_cast<int32_t>((slot->advance.x + extraAdvance + 32) >> 6);
    if (FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) == 0) {
      const FT_Bitmap& bitmap = slot->bitmap;
      image.Left = slot->bitmap_left;
      image.Top = slot->bitmap_top;
      image.Width = static_cast<int32_t>(bitmap.width);
      image.Rows = static_cast<int32_t>(bitmap.rows);
      image.Coverage.assign(static_cast<size_t>(image.Width) * image.Rows, 0);
      for (int32_t y = 0; y < image.Rows; ++y) {
        const int32_t row = bitmap.pitch >= 0 ? y : image.Rows - 1 - y;
        const uint8_t* src = bitmap.buffer + static_cast<ptrdiff_t>(row) * std::abs(bitmap.pitch);
        uint8_t* dst = image.Coverage.data() + static_cast<size_t>(y) * image.Width;
        for (int32_t x = 0; x < image.Width; ++x) {
          if (bitmap.pixel_mode == FT_PIXEL_MODE_MONO)
            dst[x] = (src[x >> 3] & (0x80 >> (x & 7))) ? 255 : 0;
          else
            dst[x] = src[x];
        }
      }
    }
  }
  return Keep(codePoint, std::move(image));
}

// The process-wide set of instances. Instances stay cached while anyone holds them; unused ones
// are dropped once the cache grows past a bound, so odd sizes do not pile up.
class FontInstanceCache {
 public:
  // Lives for the process, like the library under it.
  static FontInstanceCache& Get() {
    static FontInstanceCache* cache = new FontInstanceCache;
    return *cache;
  }

  std::shared_ptr<FontInstance> Acquire(const ResolvedFontFile& file, int32_t logicalHeight) {
    if (logicalHeight < -kMaxFontPixelHeight || logicalHeight > kMaxFontPixelHeight) return nullptr;
    std::lock_guard lock(FMutex);
    // The em size first, so a cached instance is found without opening the file again (fonts
    // are created on every paint).
    int32_t ppem = kDefaultCharHeight;
    if (logicalHeight < 0) {
      ppem = -logicalHeight;
    } else if (logicalHeight > 0) {
      // A positive height is the cell: the em size whose unrounded ascent + descent fits in it.
      const auto cellKey = std::make_pair(file.File, file.Index);
      auto cell = FCellUnits.find(cellKey);
      if (cell == FCellUnits.end()) {
        FT_Face probe = OpenFace(file);
        if (!probe) return nullptr;
        const FaceUnits units = UnitsOf(probe);
        CloseFace(probe);
        cell = FCellUnits.emplace(cellKey, units).first;
      }
      const int64_t cellUnits = std::max<int64_t>(1, cell->second.Ascent + cell->second.Descent);
      ppem =
          static_cast<int32_t>(std::max<int64_t>(1, logicalHeight * int64_t{cell->second.PerEm} / cellUnits));
    }

    const auto key = std::make_tuple(file.File, file.Index, file.SynthesizeBold, file.SynthesizeItalic, ppem);
    if (auto it = FInstances.find(key); it != FInstances.end()) return it->second;

    FT_Face face = OpenFace(file);
    if (!face) return nullptr;
    if (FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(ppem)) != 0) {
      CloseFace(face);
      return nullptr;
    }
    const FaceUnits units = UnitsOf(face);
    const int32_t unitsPerEm = units.PerEm;
    const int64_t ascentUnits = units.Ascent;
    const int64_t descentUnits = units.Descent;
    const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));

    std::shared_ptr<FontInstance> instance(new FontInstance());
    instance->FImpl = std::make_unique<FontInstance::Impl>();
    instance->FImpl->Face = face;
    instance->FFile = file;
    instance->FPixelSize = ppem;
    FontPixelMetrics& m = instance->FMetrics;
    m.Ascent = ScaleCeil(ascentUnits, ppem, unitsPerEm);
    m.Descent = ScaleCeil(descentUnits, ppem, unitsPerEm);
    m.Height = m.Ascent + m.Descent;
    m.InternalLeading = std::max(0, m.Height - ppem);
    m.MaxCharWidth = ScaleCeil(face->max_advance_width, ppem, unitsPerEm) + (file.SynthesizeBold ? 1 : 0);
    if (os2 && os2->version != 0xFFFF && os2->xAvgCharWidth > 0)
      m.AveCharWidth = ScaleRound(os2->xAvgCharWidth, ppem, unitsPerEm);
    else
      m.AveCharWidth = instance->Advance(U'x');
    m.UnderlineThickness = std::max(1, ScaleRound(face->underline_thickness, ppem, unitsPerEm));
    m.UnderlineOffset =
        std::clamp(ScaleRound(-static_cast<int64_t>(face->underline_position), ppem, unitsPerEm) -
                       m.UnderlineThickness / 2,
                   1, std::max(1, m.Descent - m.UnderlineThickness));

    if (FInstances.size() >= kMaxCachedInstances) DropUnused();
    FInstances.emplace(key, instance);
    return instance;
  }

 private:
  static constexpr size_t kMaxCachedInstances = 64;

  // The design units behind the pixel metrics: the em square and the OS/2 win ascent and
  // descent (the classic line metrics), or the face's own when the table is missing.
  struct FaceUnits {
    int32_t PerEm = 1000;
    int64_t Ascent = 0;
    int64_t Descent = 0;
  };
  static FaceUnits UnitsOf(FT_Face face) {
    FaceUnits units;
    units.PerEm = face->units_per_EM > 0 ? face->units_per_EM : 1000;
    units.Ascent = face->ascender;
    units.Descent = -static_cast<int64_t>(face->descender);
    const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
    if (os2 && os2->version != 0xFFFF && os2->usWinAscent + os2->usWinDescent > 0) {
      units.Ascent = os2->usWinAscent;
      units.Descent = os2->usWinDescent;
    }
    return units;
  }

  FT_Face OpenFace(const ResolvedFontFile& file) {
    FreeTypeLibrary& ft = FreeType();
    std::lock_guard lock(ft.Mutex);
    if (!ft.Library) return nullptr;
    FT_Face face = nullptr;
    if (FT_New_Face(ft.Library, file.File.c_str(), file.Index, &face) != 0) return nullptr;
    if (FT_Select_Charmap(face, FT_ENCODING_UNICODE) != 0 && face->num_charmaps > 0)
      FT_Set_Charmap(face, face->charmaps[0]);
    return face;
  }

  static void CloseFace(FT_Face face) {
    std::lock_guard lock(FreeType().Mutex);
    FT_Done_Face(face);
  }

  void DropUnused() {
    for (auto it = FInstances.begin(); it != FInstances.end();) {
      if (it->second.use_count() == 1)
        it = FInstances.erase(it);
      else
        ++it;
    }
  }

  std::mutex FMutex;
  std::map<std::tuple<std::string, int32_t, bool, bool, int32_t>, std::shared_ptr<FontInstance>> FInstances;
  std::map<std::pair<std::string, int32_t>, FaceUnits> FCellUnits;
};

std::shared_ptr<FontInstance> AcquireFontInstance(const ResolvedFontFile& file, int32_t logicalHeight) {
  return FontInstanceCache::Get().Acquire(file, logicalHeight);
}

}  // namespace nyx
