// Window captions in the classic look (colour or gradient bar, small icon, caption-font text)
// and icons: HICON objects holding BGRA pictures, the default application icon drawn by code,
// and DrawIconEx blending an icon into a DC.
#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

#include "base/NyxArith.h"
#include "platform/gdi/GdiClassic.h"
#include "platform/gdi/GdiClassicPaint.h"
#include "platform/gdi/GdiText.h"

namespace nyx {

namespace {

// Icons live as objects in a handle table, each holding one or more BGRA pictures, and captions
// are painted in layers of bar, icon and text. Drawing an icon looks up its handle, picks the
// picture that best fits the requested size and blends it pixel by pixel. DrawCaption collects
// text and icon through the installed window hooks and passes them to DrawCaptionTempW, which
// paints the bar first and then the rest under a saved, clipped DC state. The handle table, hooks,
// application icon and caption fonts are function-local statics built on first use.
struct IconImage {
  int32_t Width = 0;
  int32_t Height = 0;
  std::vector<uint8_t> Bgra;  // straight alpha, rows top-down
};

// BestImage takes the first picture that fits and falls back to the last, so Images must stay
// sorted from small to large.
struct IconObject {
  std::vector<IconImage> Images;  // one picture per size, smallest first
  bool Shared = false;            // system icons survive DestroyIcon
};

GdiHandleTable<IconObject, GdiKind::Icon>& Icons() {
  static GdiHandleTable<IconObject, GdiKind::Icon> table;
  return table;
}

// Shared by every caption and replaced without a lock, so the hooks belong in place before drawing
// starts.
GdiWindowInfoHooks& WindowInfo() {
  static GdiWindowInfoHooks hooks;
  return hooks;
}

// Runs before an icon is added to the table, so no icon handle exists without its kind hooks.
// Delete goes through DestroyIcon, which keeps shared icons alive on that route too.
void EnsureIconHooks() {
  static std::once_flag once;
  std::call_once(once, [] {
    GdiKindHooks hooks;
    hooks.IsLive = [](uint32_t value) { return Icons().Find(value) != nullptr; };
    hooks.Delete = [](uint32_t value) { return DestroyIcon(HICON(value)); };
    RegisterGdiKindHooks(GdiKind::Icon, hooks);
  });
}

constexpr int32_t kMaxIconSide = 256;

// Writes an opaque pixel in B, G, R, A order. There is no bounds check: x and y must lie inside
// the image and Bgra must already have its full size.
void PutPixel(IconImage& image, int32_t x, int32_t y, COLORREF color) {
  uint8_t* p = image.Bgra.data() + (static_cast<size_t>(y) * image.Width + x) * 4;
  p[0] = GetBValue(color);
  p[1] = GetGValue(color);
  p[2] = GetRValue(color);
  p[3] = 255;
}

// The default application icon: a small window with a blue title bar and a white client area,
// built for the size it is shown at so the small one stays crisp. It fills its square edge to
// edge, so whatever is drawn behind an icon never shows through.
IconImage MakeApplicationIcon(int32_t side) {
  IconImage image{side, side, std::vector<uint8_t>(static_cast<size_t>(side) * side * 4, 0)};
  const int32_t left = 0, top = 0, right = side, bottom = side;
  const int32_t titleBottom = top + std::max(3, side / 4);
  for (int32_t y = top; y < bottom; ++y) {
    for (int32_t x = left; x < right; ++x) {
      COLORREF c = RGB(255, 255, 255);
      if (x == left || y == top || x == right - 1 || y == bottom - 1) {
        c = RGB(64, 64, 64);
      } else if (y < titleBottom) {
        // Title bar: navy to light blue, as the active caption of the classic scheme.
        const int32_t t = MulDiv(x - left, 255, std::max(1, right - left - 1));
        c = RGB(static_cast<uint8_t>(MulDiv(t, 0x10, 255)), static_cast<uint8_t>(MulDiv(t, 0x84, 255)),
                static_cast<uint8_t>(0x80 + MulDiv(t, 0xD0 - 0x80, 255)));
      } else if (y == titleBottom) {
        c = RGB(192, 192, 192);
      }
      PutPixel(image, x, y, c);
    }
  }
  // A small close box at the right of the title bar.
  const int32_t box = std::max(1, (titleBottom - top) / 2);
  // For side 16, titleBottom is 4 and box is 2, so the close box covers rows 2 and 3 and columns
  // 12 and 13, clear of the dark frame at column 15.
  for (int32_t y = top + (titleBottom - top - box) / 2 + 1; y < top + (titleBottom - top - box) / 2 + 1 + box;
       ++y)
    for (int32_t x = right - 2 - box; x < right - 2; ++x) PutPixel(image, x, y, RGB(192, 192, 192));
  return image;
}

// Built once with a 16 and a 32 pixel picture. Shared must be set, because the handle is cached
// for good and a real delete would leave it dangling.
HICON ApplicationIcon() {
  static const HICON icon = [] {
    EnsureIconHooks();
    auto object = std::make_unique<IconObject>();
    object->Images.push_back(MakeApplicationIcon(16));
    object->Images.push_back(MakeApplicationIcon(32));
    object->Shared = true;
    return HICON(Icons().Add(std::move(object)));
  }();
  return icon;
}

// With pictures of 16 and 32, a request for 16 gets the first, 20 gets the 32 one scaled down, and
// 48 gets the 32 one enlarged. The result points into the icon object and is valid only as long as
// that object is.
const IconImage* BestImage(const IconObject& icon, int32_t cx, int32_t cy) {
  // The smallest picture at least as large as asked for, else the largest.
  for (const IconImage& image : icon.Images)
    if (image.Width >= cx && image.Height >= cy) return &image;
  return icon.Images.empty() ? nullptr : &icon.Images.back();
}

struct CaptionFonts {
  HFONT Caption;
  HFONT SmallCaption;
};

// The fonts are created once and reused, so later changes to the system metrics are not picked up.
// If the query fails, both handles stay null and the caption text uses the font already in the DC.
const CaptionFonts& SystemCaptionFonts() {
  static const CaptionFonts fonts = [] {
    CaptionFonts f{};
    NONCLIENTMETRICSW metrics;
    if (SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0)) {
      f.Caption = CreateFontIndirectW(&metrics.lfCaptionFont);
      f.SmallCaption = CreateFontIndirectW(&metrics.lfSmCaptionFont);
    }
    return f;
  }();
  return fonts;
}

// Linear step from a to b for t in 0..range. The difference is taken in 32 bits so it may be
// negative: a 200, b 100, t 1, range 4 gives 175.
uint8_t Mix(uint8_t a, uint8_t b, int32_t t, int32_t range) {
  return static_cast<uint8_t>(a + MulDiv(int32_t{b} - a, t, range));
}

}  // namespace

void SetGdiWindowInfoHooks(const GdiWindowInfoHooks& hooks) {
  WindowInfo() = hooks;
}

// The side limit is checked before the byte count is computed, which caps a picture at 256 * 256 *
// 4 = 262144 bytes. The pixels are copied, so the caller keeps its buffer.
HICON CreateIconFromBgra(int32_t width, int32_t height, const uint8_t* bgra) {
  if (!bgra || width <= 0 || height <= 0 || width > kMaxIconSide || height > kMaxIconSide) return HICON();
  EnsureIconHooks();
  auto object = std::make_unique<IconObject>();
  IconImage image{width, height, {}};
  image.Bgra.assign(bgra, bgra + static_cast<size_t>(width) * height * 4);
  object->Images.push_back(std::move(image));
  return HICON(Icons().Add(std::move(object)));
}

HICON LoadIconW(std::nullptr_t, int id) {
  return id == IDI_APPLICATION ? ApplicationIcon() : HICON();
}

// Destroying a shared icon reports success but leaves it in the table; an unknown handle gives
// false.
bool DestroyIcon(HICON icon) {
  const IconObject* object = Icons().Find(icon.Value);
  if (!object) return false;
  if (object->Shared) return true;
  return Icons().Remove(icon.Value) != nullptr;
}

// Reports the last, largest picture, so 32 x 32 for the application icon.
bool GetIconSize(HICON icon, SIZE* size) {
  const IconObject* object = Icons().Find(icon.Value);
  if (!object || !size || object->Images.empty()) return false;
  *size = {object->Images.back().Width, object->Images.back().Height};
  return true;
}

bool DrawIconEx(HDC dc, int32_t x, int32_t y, HICON icon, int32_t cx, int32_t cy, uint32_t /*step*/,
                HBRUSH /*flicker*/, uint32_t flags) {
  const IconObject* object = Icons().Find(icon.Value);
  if (!object || (flags & DI_NORMAL) == 0 || cx < 0 || cy < 0) return false;
  const IconImage* image = BestImage(*object, cx, cy);
  if (!image) return false;
  if (cx == 0) cx = image->Width;
  if (cy == 0) cy = image->Height;
  // Checked after zero sizes are replaced; it limits the loops below to 1024 x 1024 pixels.
  if (cx > 4 * kMaxIconSide || cy > 4 * kMaxIconSide) return false;
  ClassicPainter p(dc);
  if (!p.Valid()) return false;
  for (int32_t row = 0; row < cy; ++row) {
    // Nearest source row, with the product in 64 bits. Drawing 16 rows at 32 repeats each one:
    // rows 0 and 1 read source row 0, row 31 reads 15.
    const int32_t sy = static_cast<int32_t>(static_cast<int64_t>(row) * image->Height / cy);
    for (int32_t col = 0; col < cx; ++col) {
      const int32_t sx = static_cast<int32_t>(static_cast<int64_t>(col) * image->Width / cx);
      const uint8_t* s = image->Bgra.data() + (static_cast<size_t>(sy) * image->Width + sx) * 4;
      // Fully transparent pixels are skipped in mask mode as well, while partly transparent ones
      // become solid black there.
      if (s[3] == 0) continue;
      const POINT d = p.View().ToDevice(x + col, y + row);
      // The mask alone shows the icon's shape in black; the image blends by its alpha.
      const uint8_t alpha = (flags & DI_IMAGE) ? s[3] : uint8_t{255};
      const COLORREF color = (flags & DI_IMAGE) ? RGB(s[2], s[1], s[0]) : RGB(0, 0, 0);
      p.Span(d.X, d.Y, 1, color, &alpha);
    }
  }
  return true;
}

bool DrawIcon(HDC dc, int32_t x, int32_t y, HICON icon) {
  return DrawIconEx(dc, x, y, icon, 0, 0, 0, HBRUSH(), DI_NORMAL);
}

bool DrawCaption(GdiWindow window, HDC dc, const RECT* rect, uint32_t flags) {
  std::u16string text;
  HICON icon;
  const GdiWindowInfoHooks& hooks = WindowInfo();
  // A hook is called only for a non-null window and when its part was asked for. Empty text draws
  // nothing later on.
  if (window && hooks.Text && (flags & DC_TEXT)) text = hooks.Text(window.Value);
  if (window && hooks.SmallIcon && (flags & DC_ICON)) icon = hooks.SmallIcon(window.Value);
  return DrawCaptionTempW(window, dc, rect, HFONT(), icon, text.c_str(), flags);
}

bool DrawCaptionTempW(GdiWindow /*window*/, HDC dc, const RECT* rect, HFONT font, HICON icon,
                      const char16_t* text, uint32_t flags) {
  if (!rect) return false;
  const RECT r = *rect;
  {
    // The painter is confined to this block, so it is gone before the DC state changes and
    // DrawIconEx creates its own.
    ClassicPainter p(dc);
    if (!p.Valid()) return false;
    if (r.Right <= r.Left || r.Bottom <= r.Top) return true;
    const bool active = (flags & DC_ACTIVE) != 0;
    // DC_INBUTTON takes precedence over both the active and the gradient colours.
    if (flags & DC_INBUTTON) {
      p.Fill(r, GetSysColor(COLOR_BTNFACE));
    } else {
      const COLORREF from = GetSysColor(active ? COLOR_ACTIVECAPTION : COLOR_INACTIVECAPTION);
      const COLORREF to = (flags & DC_GRADIENT) ? GetSysColor(active ? COLOR_GRADIENTACTIVECAPTION
                                                                     : COLOR_GRADIENTINACTIVECAPTION)
                                                : from;
      // Dividing by width - 1 makes the last column exactly the end colour: 100 columns give range
      // 99 and t 0..99. The lower clamp of 1 avoids a division by zero for a one-column caption.
      const int64_t span = int64_t{r.Right} - r.Left - 1;
      const int32_t range = static_cast<int32_t>(std::clamp<int64_t>(span, 1, INT32_MAX));
      if (from == to) {
        p.Fill(r, from);
      } else {
        // Only visible columns are drawn, but t counts from r.Left, so a partial repaint matches
        // the colours around it.
        const RECT visible = p.Visible(r);
        for (int32_t x = visible.Left; x < visible.Right; ++x) {
          const int32_t t = static_cast<int32_t>(std::min<int64_t>(int64_t{x} - r.Left, range));
          p.VLine(x, r.Top, r.Bottom,
                  RGB(Mix(GetRValue(from), GetRValue(to), t, range),
                      Mix(GetGValue(from), GetGValue(to), t, range),
                      Mix(GetBValue(from), GetBValue(to), t, range)));
        }
      }
    }
  }

  // Everything below stays inside the caption rectangle.
  const int saved = SaveDC(dc);
  IntersectClipRect(dc, r.Left, r.Top, r.Right, r.Bottom);
  // Kept in 64 bits so that adding margins near the end of the coordinate range cannot overflow.
  int64_t textLeft = int64_t{r.Left} + 2;
  const int64_t height = int64_t{r.Bottom} - r.Top;
  if ((flags & DC_ICON) && !(flags & DC_SMALLCAP)) {
    // The small icon sits in a square at the caption's left end.
    const int32_t side = static_cast<int32_t>(
        std::min<int64_t>(GetSystemMetrics(SM_CXSMICON) > 0 ? GetSystemMetrics(SM_CXSMICON) : 16, height));
    // With height 18 and side 16 the offset is 1, and the text then starts at 1 + 16 + 3 = 20
    // pixels from the left edge.
    const int64_t offset = std::max<int64_t>(0, (height - side) / 2);
    // The icon is skipped if its far corner would not fit in 32 bits.
    if (r.Left + offset < INT32_MAX - side && r.Top + offset < INT32_MAX - side)
      DrawIconEx(dc, static_cast<int32_t>(r.Left + offset), static_cast<int32_t>(r.Top + offset),
                 icon ? icon : ApplicationIcon(), side, side, 0, HBRUSH(), DI_NORMAL);
    textLeft = r.Left + offset + side + 3;
  }
  if ((flags & DC_TEXT) && text && *text) {
    const HFONT captionFont =
        font ? font
             : ((flags & DC_SMALLCAP) ? SystemCaptionFonts().SmallCaption : SystemCaptionFonts().Caption);
    if (captionFont) SelectObject(dc, captionFont);
    const bool active = (flags & DC_ACTIVE) != 0;
    SetTextColor(dc, GetSysColor((flags & DC_INBUTTON) ? COLOR_BTNTEXT
                                 : active              ? COLOR_CAPTIONTEXT
                                                       : COLOR_INACTIVECAPTIONTEXT));
    SetBkMode(dc, TRANSPARENT);
    RECT textRect{static_cast<int32_t>(std::min<int64_t>(textLeft, INT32_MAX)), r.Top,
                  static_cast<int32_t>(std::max<int64_t>(int64_t{r.Right} - 2, INT32_MIN)), r.Bottom};
    // DT_NOPREFIX shows an ampersand in a title as it is, and DT_VCENTER needs DT_SINGLELINE to
    // take effect.
    DrawTextW(dc, text, -1, &textRect, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_LEFT | DT_END_ELLIPSIS);
  }
  // Undoes the clip, font, text colour and background mode together, so the caller's DC comes back
  // as it was.
  if (saved > 0) RestoreDC(dc, saved);
  return true;
}

}  // namespace nyx
