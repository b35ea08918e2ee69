// Logical fonts behind HFONT, and the text calls that draw with them: glyph coverage blended in
// the DC's text colour through its clip region, background boxes for the OPAQUE mode, the
// prefix and font underlines, and the classic non-client metrics.
#include "platform/gdi/GdiText.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>
#include <tuple>

#include "platform/gdi/GdiFont.h"
#include "platform/gdi/GdiInternal.h"
#include "platform/text/TextCodec.h"

namespace nyx {

namespace {

// Turns logical font records into table-held objects that pair the record with a resolved file and
// a shared font instance, then measures and draws text with them. Each drawing call takes a view
// of the DC, picks its font through FontOfDc, decodes the text to UTF-32 and passes lines to
// DrawLine, which works in device pixels and returns the rectangle it touched. The callers merge
// those rectangles and notify the surface once at the end. Handle deletion, GetObject and stock
// fonts reach this code through hooks that EnsureFontHooks registers once. The font table, the
// resolve cache and the stock font map are shared by the whole process.
struct FontObject {
  LOGFONTW Log;
  ResolvedFontFile File;
  std::shared_ptr<FontInstance> Instance;
  bool Stock = false;  // stock fonts outlive DeleteObject, as the platform's do
};

GdiHandleTable<FontObject, GdiKind::Font>& Fonts() {
  static GdiHandleTable<FontObject, GdiKind::Font> table;
  return table;
}

// Only the bytes A to Z change, so multi-byte UTF-8 sequences in a face name pass through intact.
std::string ToLowerAscii(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

// fontconfig matching costs far more than creating a handle, and controls create their fonts
// on every paint, so the answers are kept.
bool ResolveCached(const std::string& face, int32_t weight, bool italic, ResolvedFontFile& out) {
  static std::mutex mutex;
  static std::map<std::tuple<std::string, int32_t, bool>, ResolvedFontFile> cache;
  // The key folds case, so "Tahoma" and "TAHOMA" share one entry, while each weight and slant gets
  // its own.
  const auto key = std::make_tuple(ToLowerAscii(face), weight, italic);
  // The lock is held across the lookup as well, so two threads asking for the same new face
  // resolve it once.
  std::lock_guard lock(mutex);
  if (auto it = cache.find(key); it != cache.end()) {
    out = it->second;
    return true;
  }
  // Failures aren't stored: a face that can't be found is looked up again on the next request.
  if (!ResolveFontFile(face, weight, italic, out)) return false;
  cache.emplace(key, out);
  return true;
}

HFONT StockFont(int index);

// Hooks are registered once however often this runs; CreateFontIndirectW calls it too, so a font
// made during program start already has its hooks in place.
void EnsureFontHooks() {
  static std::once_flag once;
  std::call_once(once, [] {
    GdiKindHooks hooks;
    hooks.IsLive = [](uint32_t value) { return Fonts().Find(value) != nullptr; };
    hooks.Delete = [](uint32_t value) {
      const FontObject* font = Fonts().Find(value);
      if (!font) return false;
      // A stock font stays in the table, yet the call still reports success, so callers may delete
      // any font handle they hold without checking its origin.
      if (!font->Stock) Fonts().Remove(value);
      return true;
    };
    hooks.GetObject = [](uint32_t value, int size, void* out) -> int {
      const FontObject* font = Fonts().Find(value);
      if (!font) return 0;
      // A null buffer asks for the size needed, 92 bytes, whatever size was passed.
      if (!out) return static_cast<int>(sizeof(LOGFONTW));
      if (size <= 0) return 0;
      // A short buffer gets a truncated record: size 60 copies and returns 60, while size 200
      // copies and returns 92.
      const size_t bytes = std::min(sizeof(LOGFONTW), static_cast<size_t>(size));
      std::memcpy(out, &font->Log, bytes);
      return static_cast<int>(bytes);
    };
    RegisterGdiKindHooks(GdiKind::Font, hooks);
    SetGdiStockFontProvider(&StockFont);
  });
}

// Installed as the program starts too, so GetStockObject answers fonts before any is created.
// (The gdi registries are function-local statics, safe to use from here.)
[[maybe_unused]] const bool kFontHooksInstalled = (EnsureFontHooks(), true);

// Handles are kept per index, so DEFAULT_GUI_FONT and ANSI_VAR_FONT get separate handles although
// their records are identical. An index that names no font here answers a null handle.
HFONT StockFont(int index) {
  // Stock objects live for the process: made once, never handed to DeleteObject by design.
  static std::map<int, HFONT> made;
  if (auto it = made.find(index); it != made.end()) return it->second;
  LOGFONTW log;
  switch (index) {
    case DEFAULT_GUI_FONT:
    case ANSI_VAR_FONT:
    case DEVICE_DEFAULT_FONT:
      log = MakeLogFont("MS Sans Serif", -11);
      break;
    case SYSTEM_FONT:
      log = MakeLogFont("MS Sans Serif", -13, FW_BOLD);
      break;
    case OEM_FIXED_FONT:
    case ANSI_FIXED_FONT:
    case SYSTEM_FIXED_FONT:
      log = MakeLogFont("Courier New", -13);
      break;
    default:
      return HFONT();
  }
  const HFONT font = CreateFontIndirectW(&log);
  // CreateFontIndirectW makes an ordinary font, so the flag is set afterwards; without it the
  // first DeleteObject would leave a dead handle in the map.
  if (FontObject* object = Fonts().Find(font.Value)) object->Stock = true;
  made.emplace(index, font);
  return font;
}

// The static shared pointer keeps the instance alive, so the raw pointer handed out stays valid
// between calls. It is null when no file resolves, which is why users of FontOfDc test Instance
// first.
FontInstance* DefaultFontInstance() {
  static std::shared_ptr<FontInstance> instance = [] {
    ResolvedFontFile file;
    if (!ResolveCached("MS Sans Serif", FW_NORMAL, false, file)) return std::shared_ptr<FontInstance>();
    return AcquireFontInstance(file, -11);
  }();
  return instance.get();
}

// What the drawing and measuring calls need from a font, with defaults that describe the plain
// default font. Instance is borrowed: its owner is the font object or the default font's static.
struct DcFont {
  FontInstance* Instance = nullptr;
  bool Underline = false;
  bool StrikeOut = false;
  int32_t Weight = FW_NORMAL;
  bool Italic = false;
};

DcFont FontOfDc(const GdiDcView& view) {
  DcFont font;
  // A null or deleted handle isn't an error: the text falls back to the default font at normal
  // weight without decorations.
  if (const FontObject* object = Fonts().Find(view.Font.Value)) {
    font.Instance = object->Instance.get();
    font.Underline = object->Log.lfUnderline != 0;
    font.StrikeOut = object->Log.lfStrikeOut != 0;
    font.Weight = object->Log.lfWeight;
    font.Italic = object->Log.lfItalic != 0;
  } else {
    font.Instance = DefaultFontInstance();
  }
  return font;
}

std::u16string_view CountedText(const char16_t* text, int count) {
  if (!text) return {};
  // Only -1 means zero-terminated. Other negative counts give empty text here, though the public
  // calls refuse them beforehand.
  if (count == -1) return std::u16string_view(text);
  if (count < 0) return {};
  return std::u16string_view(text, static_cast<size_t>(count));
}

RECT Intersect(const RECT& a, const RECT& b) {
  RECT r{std::max(a.Left, b.Left), std::max(a.Top, b.Top), std::min(a.Right, b.Right),
         std::min(a.Bottom, b.Bottom)};
  if (r.Right < r.Left) r.Right = r.Left;
  if (r.Bottom < r.Top) r.Bottom = r.Top;
  return r;
}

bool Empty(const RECT& r) {
  return r.Right <= r.Left || r.Bottom <= r.Top;
}

void Unite(RECT& total, const RECT& r) {
  if (Empty(r)) return;
  // An empty total is replaced, not merged. Otherwise the initial {0, 0, 0, 0} would stretch a box
  // at {50, 50, 60, 60} back to the origin.
  if (Empty(total)) {
    total = r;
    return;
  }
  total = {std::min(total.Left, r.Left), std::min(total.Top, r.Top), std::max(total.Right, r.Right),
           std::max(total.Bottom, r.Bottom)};
}

// Draws one line of visual-order text; (x, top) is the logical top-left of its cell. `limit` is a
// device rectangle the drawing stays inside (on top of the DC's clip). Returns the device
// rectangle touched, for the surface notification.
RECT DrawLine(const GdiDcView& view, const DcFont& font, std::u32string_view visual,
              const uint8_t* underlined, int32_t x, int32_t top, const RECT& limit, bool expandTabs,
              const int32_t* advances = nullptr) {
  FontInstance& instance = *font.Instance;
  const FontPixelMetrics& m = instance.Metrics();
  const POINT origin = view.ToDevice(x, top);
  // Glyphs and rules are placed from the baseline, while the caller gives the top of the cell.
  const int32_t baseline = origin.Y + m.Ascent;
  RECT touched{};

  // One entry more than there are characters: penX[i] and penX[i + 1] are the left and right edges
  // of character i, and the last entry is the end of the line, equal to the start for empty text.
  std::vector<int32_t> penX(visual.size() + 1, origin.X);
  // The minimum of 1 keeps the division below valid for a font that reports a zero average width.
  const int32_t tabStop = std::max(1, 8 * m.AveCharWidth);
  for (size_t i = 0; i < visual.size(); ++i) {
    const char32_t c = visual[i];
    // Control characters take no room (as the extents measure them) unless tabs expand.
    int32_t advance = advances ? advances[i] : (c < 0x20 ? 0 : instance.Advance(c));
    if (!advances && expandTabs && c == U'\t') {
      const int32_t offset = penX[i] - origin.X;
      // Moves to the next stop strictly beyond the pen. With stops every 40 pixels, an offset of
      // 52 advances 28 to reach 80, and an offset of exactly 40 advances a full 40.
      advance = (offset / tabStop + 1) * tabStop - offset;
    }
    penX[i + 1] = penX[i] + advance;
  }

  // The background goes down before any glyph, because the copy would erase text already drawn. It
  // spans the advances and the cell height, so parts of a glyph that overhang the cell get no
  // background.
  if (view.BkMode == OPAQUE) {
    const RECT box = Intersect({origin.X, origin.Y, penX.back(), origin.Y + m.Height}, limit);
    GdiFillDeviceRect(view, box, view.BkColor, GdiSpanOp::Copy);
    Unite(touched, box);
  }

  for (size_t i = 0; i < visual.size(); ++i) {
    const char32_t c = visual[i];
    if (c < 0x20) continue;  // control characters take no room and show nothing
    const GlyphImage& glyph = instance.Glyph(c);
    const int32_t gx = penX[i] + glyph.Left;
    // Top counts upwards from the baseline to the bitmap's first row, so it is subtracted in
    // device space, where y grows downwards.
    const int32_t gy = baseline - glyph.Top;
    const RECT box = Intersect({gx, gy, gx + glyph.Width, gy + glyph.Rows}, limit);
    if (Empty(box)) continue;
    for (int32_t y = box.Top; y < box.Bottom; ++y) {
      // Coverage holds one byte per pixel in rows of Width bytes. The offset skips what the limit
      // cut away: with gx at 10 and box.Left at 13, each row starts 3 bytes in.
      const uint8_t* row =
          glyph.Coverage.data() + static_cast<size_t>(y - gy) * glyph.Width + (box.Left - gx);
      GdiDrawSpan(view, box.Left, y, box.Right - box.Left, view.TextColor, row, GdiSpanOp::Blend);
    }
    Unite(touched, box);
  }

  // The font's own underline runs under the whole line, a prefix underline under its character.
  auto rule = [&](int32_t left, int32_t right, int32_t y, int32_t thickness) {
    const RECT r = Intersect({left, y, right, y + thickness}, limit);
    GdiFillDeviceRect(view, r, view.TextColor, GdiSpanOp::Copy);
    Unite(touched, r);
  };
  const int32_t underlineY = baseline + m.UnderlineOffset;
  if (font.Underline) rule(origin.X, penX.back(), underlineY, m.UnderlineThickness);
  // The strike line sits a third of the ascent above the baseline, 4 pixels for an ascent of 12,
  // and borrows the underline's thickness.
  if (font.StrikeOut) rule(origin.X, penX.back(), baseline - std::max(1, m.Ascent / 3), m.UnderlineThickness);
  // A font that underlines the whole line already covers the prefix characters. The array runs
  // parallel to visual, one flag for each character.
  if (underlined && !font.Underline) {
    for (size_t i = 0; i < visual.size(); ++i)
      if (underlined[i]) rule(penX[i], penX[i + 1], underlineY, m.UnderlineThickness);
  }
  return touched;
}

RECT NoLimit() {
  // Half the range on each side lets a width be computed without overflow: 1073741823 + 1073741824
  // is exactly INT32_MAX.
  return {INT32_MIN / 2, INT32_MIN / 2, INT32_MAX / 2, INT32_MAX / 2};
}

int32_t ClampCoordinate(int64_t v) {
  return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

// The device rectangle of a logical one, clamped well inside 32 bits.
RECT DeviceLimit(const GdiDcView& view, const RECT& r) {
  // The mapping is a pure shift: with window origin 4 and viewport origin 100, logical 10 lands on
  // device 106. The 64-bit start keeps extreme origins from overflowing before the clamp.
  const int64_t dx = int64_t{view.ViewportOrg.X} - view.WindowOrg.X;
  const int64_t dy = int64_t{view.ViewportOrg.Y} - view.WindowOrg.Y;
  auto clamp = [](int64_t v) {
    return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN / 2, INT32_MAX / 2));
  };
  return {clamp(r.Left + dx), clamp(r.Top + dy), clamp(r.Right + dx), clamp(r.Bottom + dy)};
}

// A line whose cell starts this far out can never reach a raster (they are capped far below
// 2^30 pixels); skipping it keeps the device arithmetic inside 32 bits.
constexpr int64_t kFarCoordinate = int64_t{1} << 30;
// Applies the same shift to a text position. Callers treat false as nothing to draw, not as a
// failure.
bool Drawable(const GdiDcView& view, int64_t x, int64_t y) {
  const int64_t dx = x - view.WindowOrg.X + view.ViewportOrg.X;
  const int64_t dy = y - view.WindowOrg.Y + view.ViewportOrg.Y;
  return dx > -kFarCoordinate && dx < kFarCoordinate && dy > -kFarCoordinate && dy < kFarCoordinate;
}

}  // namespace

LOGFONTW MakeLogFont(std::string_view faceName, int32_t height, int32_t weight, bool italic, bool underline) {
  LOGFONTW log;
  log.lfHeight = height;
  log.lfWeight = weight;
  log.lfItalic = italic ? 1 : 0;
  log.lfUnderline = underline ? 1 : 0;
  const std::u16string face = Utf8ToUtf16(faceName);
  // One unit is kept for the terminator, so a longer name is cut to 31 UTF-16 units.
  const size_t n = std::min(face.size(), static_cast<size_t>(LF_FACESIZE - 1));
  std::copy_n(face.begin(), n, log.lfFaceName);
  log.lfFaceName[n] = 0;
  // The charset follows the alias table, so any name it maps to the symbol font is marked,
  // whatever its spelling.
  if (FontAliasFor(faceName) == "Standard Symbols PS") log.lfCharSet = SYMBOL_CHARSET;
  return log;
}

std::string LogFontFaceName(const LOGFONTW& font) {
  // The scan is bounded by the array, so a record filled to all 32 units without a terminator is
  // read no further.
  size_t length = 0;
  while (length < LF_FACESIZE && font.lfFaceName[length]) ++length;
  return Utf16ToUtf8(std::u16string_view(font.lfFaceName, length));
}

HFONT CreateFontIndirectW(const LOGFONTW* log) {
  if (!log) return HFONT();
  // The limit applies to both signs, character height and cell height alike, and is tested before
  // any font lookup.
  if (log->lfHeight < -kMaxFontPixelHeight || log->lfHeight > kMaxFontPixelHeight) return HFONT();
  EnsureFontHooks();
  auto object = std::make_unique<FontObject>();
  object->Log = *log;
  // The stored copy is always terminated, so a later GetObject returns a proper string even if the
  // caller's record had none.
  object->Log.lfFaceName[LF_FACESIZE - 1] = 0;
  if (!ResolveCached(LogFontFaceName(object->Log), log->lfWeight, log->lfItalic != 0, object->File))
    return HFONT();
  // The instance depends on the file and height alone; underline and strikeout stay in the record
  // and are drawn as rules by DrawLine.
  object->Instance = AcquireFontInstance(object->File, log->lfHeight);
  if (!object->Instance) return HFONT();
  // The table takes ownership here. The earlier returns drop the half-built object and leave no
  // handle behind.
  return HFONT(Fonts().Add(std::move(object)));
}

std::string GetFontFamily(HFONT font) {
  const FontObject* object = Fonts().Find(font.Value);
  // This is the family of the file that was found, which may differ from the face name stored in
  // the record.
  return object ? object->File.Family : std::string();
}

bool GetTextMetricsW(HDC dc, TEXTMETRICW* metrics) {
  GdiDcView view;
  if (!metrics || !GetDcView(dc, &view)) return false;
  const DcFont font = FontOfDc(view);
  if (!font.Instance) return false;
  const FontPixelMetrics& m = font.Instance->Metrics();
  // Filled locally and copied out at the end, so a failed call leaves the caller's record
  // untouched. Fields not set here keep the defaults of the struct, such as the aspect of 96.
  TEXTMETRICW out;
  out.tmHeight = m.Height;
  out.tmAscent = m.Ascent;
  out.tmDescent = m.Descent;
  out.tmInternalLeading = m.InternalLeading;
  out.tmAveCharWidth = m.AveCharWidth;
  out.tmMaxCharWidth = m.MaxCharWidth;
  // Weight, italic and the decorations repeat what the logical font asked for, not what the
  // matched file contains.
  out.tmWeight = font.Weight;
  out.tmItalic = font.Italic ? 1 : 0;
  out.tmUnderlined = font.Underline ? 1 : 0;
  out.tmStruckOut = font.StrikeOut ? 1 : 0;
  out.tmCharSet = font.Instance->File().Symbol ? SYMBOL_CHARSET : DEFAULT_CHARSET;
  *metrics = out;
  return true;
}

bool GetTextExtentPoint32W(HDC dc, const char16_t* text, int count, SIZE* size) {
  // Null text is accepted only with a count of 0, where it measures as empty; null with -1 is
  // refused.
  if (!text && count != 0) return false;
  if (count < -1) return false;
  return GetTextExtentPoint32W(dc, CountedText(text, count), size);
}

bool GetTextExtentPoint32W(HDC dc, std::u16string_view text, SIZE* size) {
  GdiDcView view;
  if (!size || !GetDcView(dc, &view)) return false;
  const DcFont font = FontOfDc(view);
  if (!font.Instance) return false;
  int32_t width = 0;
  // Sums plain advances with control characters at zero, the same rule DrawLine uses without tab
  // expansion, so the extent matches where the pen ends. A surrogate pair counts as one character,
  // and empty text still reports the font's height.
  for (char32_t c : DecodeUtf16(text)) width += c < 0x20 ? 0 : font.Instance->Advance(c);
  *size = {width, font.Instance->Metrics().Height};
  return true;
}

bool GetTextExtentPoint32(HDC dc, std::string_view utf8, SIZE* size) {
  return GetTextExtentPoint32W(dc, Utf8ToUtf16(utf8), size);
}

bool TextOutW(HDC dc, int32_t x, int32_t y, const char16_t* text, int count) {
  if (!text && count != 0) return false;
  if (count < -1) return false;
  return TextOutW(dc, x, y, CountedText(text, count));
}

bool TextOutW(HDC dc, int32_t x, int32_t y, std::u16string_view text) {
  GdiDcView view;
  if (!GetDcView(dc, &view)) return false;
  const DcFont font = FontOfDc(view);
  if (!font.Instance) return false;
  const std::u32string chars = DecodeUtf16(text);
  // Text too far out to be seen counts as drawn.
  if (!Drawable(view, x, y)) return true;
  // The characters go to DrawLine in the order given; right-to-left reordering happens only in
  // DrawTextW, through LayoutText.
  const RECT touched = DrawLine(view, font, chars, nullptr, x, y, NoLimit(), false);
  if (!Empty(touched)) GdiNotifyDrawn(view, touched);
  return true;
}

bool ExtTextOutW(HDC dc, int32_t x, int32_t y, uint32_t options, const RECT* rect, const char16_t* text,
                 int count, const int32_t* dx) {
  if ((!text && count != 0) || count < -1) return false;
  // Both options need a rectangle, so the code below can dereference it whenever either flag is
  // set.
  if ((options & (ETO_OPAQUE | ETO_CLIPPED)) && !rect) return false;
  GdiDcView view;
  if (!GetDcView(dc, &view)) return false;
  const DcFont font = FontOfDc(view);
  if (!font.Instance) return false;
  const std::u16string_view units = CountedText(text, count);
  // Characters with their advances: a surrogate pair takes the sum of its two entries.
  std::u32string chars;
  std::vector<int32_t> advances;
  for (size_t i = 0; i < units.size();) {
    const size_t at = i;
    chars += NextUtf16(units, i);
    // NextUtf16 moves i past one or two units. With dx {7, 5, 4} and a pair in the first two
    // units, the advances become 12 and 4, keeping one entry for each decoded character.
    if (dx) advances.push_back(i - at == 2 ? dx[at] + dx[at + 1] : dx[at]);
  }
  RECT touched{};
  // The fill comes before the text and doesn't depend on Drawable, so the rectangle is painted
  // even when the string is empty or far away.
  if ((options & ETO_OPAQUE) && rect) {
    const RECT box = DeviceLimit(view, *rect);
    GdiFillDeviceRect(view, box, view.BkColor, GdiSpanOp::Copy);
    Unite(touched, box);
  }
  // Without ETO_CLIPPED the text may run past the rectangle, and the DC's own clip still applies.
  const RECT limit = (options & ETO_CLIPPED) ? DeviceLimit(view, *rect) : NoLimit();
  if (Drawable(view, x, y))
    Unite(touched, DrawLine(view, font, chars, nullptr, x, y, limit, false, dx ? advances.data() : nullptr));
  if (!Empty(touched)) GdiNotifyDrawn(view, touched);
  return true;
}

bool TextOut(HDC dc, int32_t x, int32_t y, std::string_view utf8) {
  return TextOutW(dc, x, y, Utf8ToUtf16(utf8));
}

int DrawTextW(HDC dc, const char16_t* text, int count, RECT* rect, uint32_t format) {
  if (!text && count != 0) return 0;
  if (count < -1) return 0;
  return DrawTextW(dc, CountedText(text, count), rect, format);
}

int DrawTextW(HDC dc, std::u16string_view text, RECT* rect, uint32_t format) {
  GdiDcView view;
  if (!rect || !GetDcView(dc, &view)) return 0;
  const DcFont font = FontOfDc(view);
  if (!font.Instance) return 0;
  const std::u32string chars = DecodeUtf16(text);
  // Sizes in 64 bits: a rectangle may span the whole coordinate range.
  const int64_t width = std::max<int64_t>(0, int64_t{rect->Right} - rect->Left);
  const int64_t rectHeight = int64_t{rect->Bottom} - rect->Top;
  const TextLayout layout =
      LayoutText(*font.Instance, chars, format, static_cast<int32_t>(std::min<int64_t>(width, INT32_MAX)));
  const int64_t height64 = int64_t{layout.LineHeight} * static_cast<int64_t>(layout.Lines.size());
  const int32_t height = static_cast<int32_t>(std::min<int64_t>(height64, INT32_MAX));

  // Measuring returns before any alignment, so left and top stay as they are and the height has no
  // DT_VCENTER or DT_BOTTOM offset. Right is set from the widest line, which can make the
  // rectangle wider or narrower than before.
  if (format & DT_CALCRECT) {
    rect->Right = ClampCoordinate(int64_t{rect->Left} + layout.Width);
    rect->Bottom = ClampCoordinate(int64_t{rect->Top} + height64);
    return height;
  }

  int64_t top = rect->Top;
  // Vertical alignment applies only to single-line text. A 13-pixel line in a rectangle 40 high
  // starts 13 below the top; a line taller than the rectangle gives a negative offset and starts
  // above it.
  if (format & DT_SINGLELINE) {
    if (format & DT_VCENTER) {
      top = rect->Top + (rectHeight - layout.LineHeight) / 2;
    } else if (format & DT_BOTTOM) {
      top = int64_t{rect->Bottom} - layout.LineHeight;
    }
  }
  const RECT limit = (format & DT_NOCLIP) ? NoLimit() : DeviceLimit(view, *rect);
  RECT touched{};
  int64_t y = top;
  for (const TextLine& line : layout.Lines) {
    int64_t x = rect->Left;
    // DT_CENTER wins when DT_RIGHT is also set. A 40-pixel line in a width of 100 starts 30 from
    // the left, and a line wider than the rectangle overhangs on both sides.
    if (format & DT_CENTER) {
      x = rect->Left + (width - line.Width) / 2;
    } else if (format & DT_RIGHT) {
      x = int64_t{rect->Right} - line.Width;
    }
    if (Drawable(view, x, y)) {
      Unite(touched, DrawLine(view, font, line.Visual, line.Underlined.data(), static_cast<int32_t>(x),
                              static_cast<int32_t>(y), limit, (format & DT_EXPANDTABS) != 0));
    }
    // The step is taken for skipped lines too, so later ones keep their place when the text starts
    // far above the visible range.
    y += layout.LineHeight;
  }
  if (!Empty(touched)) GdiNotifyDrawn(view, touched);
  // With an aligned single line the answer runs from the rectangle's top to the text's bottom: 13
  // + 13 = 26 in the centred example, or 40 with DT_BOTTOM.
  const bool offsetAnswer = (format & DT_SINGLELINE) && (format & (DT_VCENTER | DT_BOTTOM));
  return offsetAnswer ? static_cast<int32_t>(std::clamp<int64_t>(top - rect->Top + height64, 0, INT32_MAX))
                      : height;
}

int DrawText(HDC dc, std::string_view utf8, RECT* rect, uint32_t format) {
  return DrawTextW(dc, Utf8ToUtf16(utf8), rect, format);
}

bool SystemParametersInfoW(uint32_t action, uint32_t uiParam, void* pvParam, uint32_t /*winIni*/) {
  if (!pvParam) return false;
  // The classic dialog and caption fonts: Tahoma 8 pt, the caption in bold.
  const LOGFONTW message = MakeLogFont("Tahoma", -11);
  if (action == SPI_GETICONTITLELOGFONT) {
    // The size must match exactly, since the whole 92-byte record is copied without looking at the
    // buffer.
    if (uiParam != sizeof(LOGFONTW)) return false;
    std::memcpy(pvParam, &message, sizeof message);
    return true;
  }
  if (action != SPI_GETNONCLIENTMETRICS) return false;
  uint32_t declared = 0;
  // The caller states its record size in the first field, so only those 4 bytes are read until the
  // size is known to be one of the two accepted.
  std::memcpy(&declared, pvParam, sizeof declared);
  // 500 is the record of older callers, without the padded border width at the end.
  constexpr uint32_t kOldSize = sizeof(NONCLIENTMETRICSW) - sizeof(int32_t);
  if (declared != sizeof(NONCLIENTMETRICSW) && declared != kOldSize) return false;
  // The size in the record and the size in the call must agree before anything is written.
  if (uiParam != declared) return false;
  NONCLIENTMETRICSW m;
  // The caller's own size is written back, not the 504 the struct would default to.
  m.cbSize = declared;
  m.iBorderWidth = 1;
  // Scroll, caption and menu sizes are taken from GetSystemMetrics, so both calls give the same
  // answers.
  m.iScrollWidth = GetSystemMetrics(SM_CXVSCROLL);
  m.iScrollHeight = GetSystemMetrics(SM_CYHSCROLL);
  m.iCaptionWidth = GetSystemMetrics(SM_CXSIZE);
  m.iCaptionHeight = GetSystemMetrics(SM_CYSIZE);
  m.lfCaptionFont = MakeLogFont("Tahoma", -11, FW_BOLD);
  m.iSmCaptionWidth = GetSystemMetrics(SM_CXSMSIZE);
  m.iSmCaptionHeight = GetSystemMetrics(SM_CYSMSIZE);
  m.lfSmCaptionFont = MakeLogFont("Tahoma", -11);
  m.iMenuWidth = GetSystemMetrics(SM_CXMENUSIZE);
  m.iMenuHeight = GetSystemMetrics(SM_CYMENUSIZE);
  m.lfMenuFont = message;
  m.lfStatusFont = message;
  m.lfMessageFont = message;
  m.iPaddedBorderWidth = 0;
  // Copies only the declared size: a 500-byte record gets everything but the final padded border
  // field, which must therefore stay last in the struct.
  std::memcpy(pvParam, &m, declared);
  return true;
}

}  // namespace nyx
