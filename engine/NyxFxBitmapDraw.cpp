// The drawing core of the Fx bitmap: image to image in the copy, alpha and key modes, unscaled
// (one span call per row) or scaled with the exact nearest-neighbour column and row tables, and
// image to device context (another image, a bottom-up 32-bit DIB section, or the platform).
#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <new>
#include <vector>

#include "base/NyxArith.h"
#include "base/NyxUtils.h"
#include "engine/NyxFxBitmap.h"
#include "engine/NyxFxBitmapBlend.h"
#include "platform/ui/Graphics.h"
#include "platform/ui/SysUtils.h"

namespace nyx {

namespace {

enum class TDrawMode : uint8_t { dmCopy, dmAlpha, dmKey };

// Runs LeaveMMX when a draw ends, however it ends.
struct TLeaveMMXOnExit {
  TLeaveMMXOnExit() = default;
  TLeaveMMXOnExit(const TLeaveMMXOnExit&) = delete;
  TLeaveMMXOnExit& operator=(const TLeaveMMXOnExit&) = delete;
  ~TLeaveMMXOnExit() { LeaveMMX(); }
};

struct TSourceView {
  const TNyxFxColor* Bits;
  int32_t Width;
  int32_t Height;
  const TNyxFxColor* Row(int64_t y) const noexcept { return Bits + y * Width; }
};

// A target whose rows may be stored from the bottom (a DIB section with a positive height).
struct TTargetView {
  TNyxFxColor* Bits;
  int32_t Width;
  int32_t Height;
  bool BottomUp;
  TNyxFxColor* Row(int64_t y) const noexcept { return Bits + (BottomUp ? Height - 1 - y : y) * Width; }
  int32_t Stride() const noexcept { return BottomUp ? -Width : Width; }
};

TFxSpanProc SpanOf(TDrawMode mode) noexcept {
  switch (mode) {
    case TDrawMode::dmCopy:
      return FxBlendTable.CopySpan;
    case TDrawMode::dmAlpha:
      return FxBlendTable.BlendSpan;
    case TDrawMode::dmKey:
      return FxBlendTable.KeySpan;
  }
  return FxBlendTable.CopySpan;
}

TFxRowsProc RowsOf(TDrawMode mode) noexcept {
  switch (mode) {
    case TDrawMode::dmCopy:
      return FxBlendTable.RowsCopy;
    case TDrawMode::dmAlpha:
      return FxBlendTable.RowsAlpha;
    case TDrawMode::dmKey:
      return FxBlendTable.RowsKey;
  }
  return FxBlendTable.RowsCopy;
}

int32_t Clamp32(int64_t v) noexcept {
  return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

// DstRect moved by minus a DC's window origin: device pixels from logical coordinates.
TRect ToDevice(const TRect& r, const POINT& origin) noexcept {
  return TRect{Clamp32(int64_t{r.Left} - origin.X), Clamp32(int64_t{r.Top} - origin.Y),
               Clamp32(int64_t{r.Right} - origin.X), Clamp32(int64_t{r.Bottom} - origin.Y)};
}

// One entry of a column or row table: Base + Offset * K evaluated in extended precision, then
// truncated (image targets) or rounded halves-to-even (device surfaces). Kept inside the
// source: with a single-precision K the product may overshoot the last index on huge sources.
int32_t MapIndex(int32_t base, int64_t offset, float k, bool nearest, int32_t last) noexcept {
  const Extended v = static_cast<Extended>(base) + static_cast<Extended>(offset) * static_cast<Extended>(k);
  const int64_t index = nearest ? RoundHalfEven(v) : Trunc(v);
  return static_cast<int32_t>(std::clamp<int64_t>(index, base, last));
}

// (sw - 1) / (dw - 1), divided in extended precision and stored as single precision.
float ScaleFactor(int64_t s, int64_t d) noexcept {
  return static_cast<float>(static_cast<Extended>(s - 1) / static_cast<Extended>(d - 1));
}

void DrawCore(TDrawMode mode, TSourceView src, const TTargetView& dst, const TRect& DstRect, TRect SrcRect,
              bool nearest) {
  const TLeaveMMXOnExit leave;
  const TRect r{std::max(DstRect.Left, 0), std::max(DstRect.Top, 0), std::min(DstRect.Right, dst.Width),
                std::min(DstRect.Bottom, dst.Height)};
  if (RectIsEmpty(r)) return;
  if (SrcRect.Left < 0 || SrcRect.Top < 0 || SrcRect.Right > src.Width || SrcRect.Bottom > src.Height) return;
  // An empty or inverted source would pass the test above and then index outside the source.
  if (RectIsEmpty(SrcRect)) return;
  const int64_t sw = RectWidth(SrcRect), sh = RectHeight(SrcRect);
  const int64_t dw = int64_t{DstRect.Right} - DstRect.Left, dh = int64_t{DstRect.Bottom} - DstRect.Top;
  const int32_t width = RectWidth(r);

  if (sw == dw && sh == dh) {
    const TNyxFxColor* s = src.Row(SrcRect.Top + (int64_t{r.Top} - DstRect.Top)) + SrcRect.Left +
                           (int64_t{r.Left} - DstRect.Left);
    RowsOf(mode)(s, src.Width, dst.Row(r.Top) + r.Left, dst.Stride(), width, RectHeight(r));
    return;
  }

  try {
    // A scaled draw of an image onto itself reads from a copy of its source rectangle, so the
    // result is that of drawing from the picture as it was before the draw.
    std::vector<TNyxFxColor> copy;
    if (src.Bits == dst.Bits) {
      copy.resize(static_cast<size_t>(sw) * static_cast<size_t>(sh));
      for (int64_t y = 0; y < sh; ++y)
        std::memcpy(copy.data() + y * sw, src.Row(SrcRect.Top + y) + SrcRect.Left,
                    static_cast<size_t>(sw) * sizeof(TNyxFxColor));
      src = TSourceView{copy.data(), static_cast<int32_t>(sw), static_cast<int32_t>(sh)};
      SrcRect = TRect{0, 0, static_cast<int32_t>(sw), static_cast<int32_t>(sh)};
    }

    std::vector<int32_t> columns(static_cast<size_t>(width));
    if (dw < 2) {
      std::fill(columns.begin(), columns.end(), Div(SrcRect.Left + SrcRect.Right - 1, 2));
    } else {
      const float kx = ScaleFactor(sw, dw);
      for (int32_t i = 0; i < width; ++i)
        columns[static_cast<size_t>(i)] =
            MapIndex(SrcRect.Left, int64_t{i} + r.Left - DstRect.Left, kx, nearest, SrcRect.Right - 1);
    }
    const float ky = dh < 2 ? 0.0f : ScaleFactor(sh, dh);
    auto sourceRow = [&](int32_t y) {
      if (dh < 2) return Div(SrcRect.Top + SrcRect.Bottom - 1, 2);
      return MapIndex(SrcRect.Top, int64_t{y} - DstRect.Top, ky, nearest, SrcRect.Bottom - 1);
    };

    if (mode == TDrawMode::dmCopy) {
      int32_t previous = -1;
      for (int32_t y = r.Top; y < r.Bottom; ++y) {
        const int32_t sy = sourceRow(y);
        TNyxFxColor* d = dst.Row(y) + r.Left;
        if (y > r.Top && sy == previous) {
          FxBlendTable.CopySpan(dst.Row(y - 1) + r.Left, d, width);
        } else {
          const TNyxFxColor* s = src.Row(sy);
          for (int32_t i = 0; i < width; ++i) d[i] = s[columns[static_cast<size_t>(i)]];
        }
        previous = sy;
      }
      return;
    }

    const TFxSpanProc span = SpanOf(mode);
    std::vector<TNyxFxColor> scratch(static_cast<size_t>(width));
    int32_t gathered = -1;
    for (int32_t y = r.Top; y < r.Bottom; ++y) {
      LeaveMMX();  // the row's floating-point step follows the previous row's SIMD span
      const int32_t sy = sourceRow(y);
      if (sy != gathered) {
        const TNyxFxColor* s = src.Row(sy);
        for (int32_t i = 0; i < width; ++i)
          scratch[static_cast<size_t>(i)] = s[columns[static_cast<size_t>(i)]];
        gathered = sy;
      }
      span(scratch.data(), dst.Row(y) + r.Left, width);
    }
  } catch (const std::bad_alloc&) {
    // Drawing raises nothing of its own: without memory for the tables nothing is drawn.
  }
}

TSourceView SourceOf(const TNyxFxBitmap& b) noexcept {
  return TSourceView{b.Bits(), b.Width(), b.Height()};
}
TTargetView TargetOf(const TNyxFxBitmap& b) noexcept {
  return TTargetView{b.Bits(), b.Width(), b.Height(), false};
}

// Entries 17 to 19. Rows of one image that overlap are walked so that every source row is read
// before it is overwritten; within one row, a span routine that does not accept overlapping
// runs works through a small stack copy, in the direction of the move.
template <TDrawMode Mode>
void DrawRows(const TNyxFxColor* Src, int32_t SrcStride, TNyxFxColor* Dst, int32_t DstStride, int32_t Width,
              int32_t Rows) noexcept {
  if (Width <= 0 || Rows <= 0) return;
  const TFxSpanProc span = SpanOf(Mode);
  const auto s = reinterpret_cast<uintptr_t>(Src);
  const auto d = reinterpret_cast<uintptr_t>(Dst);
  const bool sameImage =
      SrcStride == DstStride && SrcStride > 0 &&
      std::max(s, d) - std::min(s, d) < static_cast<uintptr_t>(Rows) * SrcStride * sizeof(TNyxFxColor);
  const bool upward = sameImage && d > s;
  for (int32_t k = 0; k < Rows; ++k) {
    const int64_t row = upward ? Rows - 1 - k : k;
    const TNyxFxColor* sr = Src + row * SrcStride;
    TNyxFxColor* dr = Dst + row * DstStride;
    const bool rowOverlaps = Mode != TDrawMode::dmCopy && sr != dr && sr < dr + Width && dr < sr + Width;
    if (!rowOverlaps) {
      span(sr, dr, Width);
      continue;
    }
    constexpr int32_t kChunk = 256;
    TNyxFxColor buffer[kChunk];
    const bool backward = dr > sr;
    for (int32_t done = 0; done < Width; done += kChunk) {
      const int32_t n = std::min(kChunk, Width - done);
      const int32_t at = backward ? Width - done - n : done;
      std::memcpy(buffer, sr + at, static_cast<size_t>(n) * sizeof(TNyxFxColor));
      span(buffer, dr + at, n);
    }
  }
}

template <TDrawMode Mode>
void DrawBitmap(const TNyxFxBitmap& Source, TNyxFxBitmap& Target, const TRect& DstRect,
                const TRect& SrcRect) {
  DrawCore(Mode, SourceOf(Source), TargetOf(Target), DstRect, SrcRect, false);
}

template <TDrawMode Mode>
void DrawDib(const TNyxFxBitmap& Source, const TNyxFxDibInfo& Target, const TRect& DstRect,
             const TRect& SrcRect) {
  DrawCore(Mode, SourceOf(Source), TTargetView{Target.Bits, Target.Width, Target.Height, true}, DstRect,
           SrcRect, true);
}

TNyxFxDibInfo GetDibOfDC(HDC DC) noexcept {
  const HGDIOBJ selected = GetCurrentObject(DC, OBJ_BITMAP);
  DIBSECTION ds{};
  if (!selected || GetObject(selected, sizeof(ds), &ds) != static_cast<int>(sizeof(ds)) ||
      ds.dsBm.bmBits == nullptr)
    return TNyxFxDibInfo{};
  return TNyxFxDibInfo{static_cast<TNyxFxColor*>(ds.dsBm.bmBits), ds.dsBmih.biWidth, ds.dsBmih.biHeight,
                       ds.dsBmih.biBitCount};
}

void DrawDCCopy(const TNyxFxBitmap& Source, HDC DC, const TRect& DstRect, const TRect& SrcRect) {
  SetStretchBltMode(DC, COLORONCOLOR);
  StretchBlt(DC, DstRect.Left, DstRect.Top, RectWidth(DstRect), RectHeight(DstRect), Source.DC(),
             SrcRect.Left, SrcRect.Top, RectWidth(SrcRect), RectHeight(SrcRect), SRCCOPY);
}

// The DC's pixels under DstRect go into a temporary image, the source is blended onto it and
// the result goes back.
void DrawDCAlpha(const TNyxFxBitmap& Source, HDC DC, const TRect& DstRect, const TRect& SrcRect) {
  const int32_t dw = RectWidth(DstRect), dh = RectHeight(DstRect);
  if (dw <= 0 || dh <= 0) return;
  try {
    TNyxFxBitmap temp;
    temp.SetSize(dw, dh);
    BitBlt(temp.DC(), 0, 0, dw, dh, DC, DstRect.Left, DstRect.Top, SRCCOPY);
    FxBlendTable.DrawAlpha(Source, temp, TRect{0, 0, dw, dh}, SrcRect);
    BitBlt(DC, DstRect.Left, DstRect.Top, dw, dh, temp.DC(), 0, 0, SRCCOPY);
  } catch (const std::exception&) {
    // No temporary image: like any failing platform call, the draw leaves the DC as it is.
  }
}

void DrawDCKey(const TNyxFxBitmap& Source, HDC DC, const TRect& DstRect, const TRect& SrcRect) {
  TransparentCopy(DC, DstRect.Left, DstRect.Top, RectWidth(DstRect), RectHeight(DstRect), Source.DC(),
                  SrcRect.Left, SrcRect.Top, RectWidth(SrcRect), RectHeight(SrcRect), kNyxFxKeyColor);
}

}  // namespace

// ---- The blend table and its installer ------------------------------------------------------

// The portable defaults: every entry works from the moment the program is loaded, and start-up
// only raises the two blending entries to the processor's level.
constinit TNyxFxBlendTable FxBlendTable = {
    .BlendPixel = FxBlendPixelScalar,
    .BlendSpan = FxBlendSpanScalar,
    .KeySpan = FxKeySpan,
    .CopySpan = FxCopySpan,
    .FillSpan = FxFillSpan,
    .FillBlock = FxFillBlock,
    .SetAlphaSpan = FxSetAlphaSpan,
    .SetAlphaBlock = FxSetAlphaBlock,
    .ClearKeyAlpha = FxClearKeyAlpha,
    .DrawDCCopy = DrawDCCopy,
    .DrawDCAlpha = DrawDCAlpha,
    .DrawDCKey = DrawDCKey,
    .GetDib = GetDibOfDC,
    .DrawDibCopy = DrawDib<TDrawMode::dmCopy>,
    .DrawDibAlpha = DrawDib<TDrawMode::dmAlpha>,
    .DrawDibKey = DrawDib<TDrawMode::dmKey>,
    .RowsCopy = DrawRows<TDrawMode::dmCopy>,
    .RowsAlpha = DrawRows<TDrawMode::dmAlpha>,
    .RowsKey = DrawRows<TDrawMode::dmKey>,
    .DrawCopy = DrawBitmap<TDrawMode::dmCopy>,
    .DrawAlpha = DrawBitmap<TDrawMode::dmAlpha>,
    .DrawKey = DrawBitmap<TDrawMode::dmKey>,
};

namespace {

TNyxFxBlendLevel gBlendLevel = TNyxFxBlendLevel::blScalar;

// NYXFX_BLEND lowers the level for tests and comparisons; a value it does not know is refused
// with a message (the probe's level stays), so a mistyped setting is never silently ignored.
TNyxFxBlendLevel ChooseBlendLevel() noexcept {
  if (!FxCpuHasSse2()) return TNyxFxBlendLevel::blScalar;
  const TNyxFxBlendLevel best = FxCpuHasAvx2() ? TNyxFxBlendLevel::blAvx2 : TNyxFxBlendLevel::blSse2;
  const char* forced = std::getenv("NYXFX_BLEND");
  if (forced == nullptr || *forced == '\0') return best;
  if (std::strcmp(forced, "scalar") == 0) return TNyxFxBlendLevel::blScalar;
  if (std::strcmp(forced, "sse2") == 0) return TNyxFxBlendLevel::blSse2;
  std::fprintf(stderr, "nyx: NYXFX_BLEND must be scalar or sse2, not \"%s\"; blending at the %s level\n",
               forced, FxBlendLevelName(best));
  return best;
}

}  // namespace

bool FxCpuHasSse2() noexcept {
#if defined(__x86_64__) || defined(__i386__)
  // The processor probe's MMX answer, and the SSE2 feature the lane routines are written in.
  return CpuHasMMX() && __builtin_cpu_supports("sse2");
#else
  return false;
#endif
}

bool FxCpuHasAvx2() noexcept {
#if defined(__x86_64__) || defined(__i386__)
  // The builtin also checks that the operating system saves the AVX registers.
  return __builtin_cpu_supports("avx2");
#else
  return false;
#endif
}

TNyxFxBlendLevel FxBlendLevel() noexcept {
  return gBlendLevel;
}

const char* FxBlendLevelName(TNyxFxBlendLevel Level) noexcept {
  switch (Level) {
    case TNyxFxBlendLevel::blScalar:
      return "scalar";
    case TNyxFxBlendLevel::blSse2:
      return "sse2";
    case TNyxFxBlendLevel::blAvx2:
      return "avx2";
  }
  return "unknown";
}

void FxInstallBlendTable() noexcept {
  gBlendLevel = ChooseBlendLevel();
  switch (gBlendLevel) {
    case TNyxFxBlendLevel::blScalar:
      FxBlendTable.BlendPixel = FxBlendPixelScalar;
      FxBlendTable.BlendSpan = FxBlendSpanScalar;
      break;
    case TNyxFxBlendLevel::blSse2:
      FxBlendTable.BlendPixel = FxBlendPixelSse2;
      FxBlendTable.BlendSpan = FxBlendSpanSse2;
      break;
    case TNyxFxBlendLevel::blAvx2:
      FxBlendTable.BlendPixel = FxBlendPixelSse2;
      FxBlendTable.BlendSpan = FxBlendSpanAvx2;
      break;
  }
}

// ---- Drawing ------------------------------------------------------------------------------------

void TNyxFxBitmap::Draw(TNyxFxBitmap& Bitmap, const TRect& DstRect, const TRect& SrcRect) const {
  const TFxDrawBitmapProc draw = FAlphaBlend    ? FxBlendTable.DrawAlpha
                                 : FTransparent ? FxBlendTable.DrawKey
                                                : FxBlendTable.DrawCopy;
  draw(*this, Bitmap, DstRect, SrcRect);
}

void TNyxFxBitmap::Draw(TNyxFxBitmap& Bitmap, int32_t X, int32_t Y) const {
  Draw(Bitmap, TRect{X, Y, Clamp32(int64_t{X} + FWidth), Clamp32(int64_t{Y} + FHeight)},
       TRect{0, 0, FWidth, FHeight});
}

// Where a draw onto a DC lands, found once per call (per Tile call for tiling): another image,
// a bottom-up 32-bit DIB section, or the platform.
struct TNyxFxBitmap::TDCTarget {
  TNyxFxBitmap* Image = nullptr;
  TNyxFxDibInfo Dib{};
  POINT Origin{};
};

TNyxFxBitmap::TDCTarget TNyxFxBitmap::ResolveDC(HDC DC) {
  TDCTarget t;
  t.Image = FindBitmapByDC(DC);
  if (t.Image == nullptr) {
    const TNyxFxDibInfo dib = FxBlendTable.GetDib(DC);
    if (dib.Bits != nullptr && dib.BitsPerPixel == 32 && dib.Height > 0 && dib.Width > 0) t.Dib = dib;
  }
  if (t.Image != nullptr || t.Dib.Bits != nullptr) GetWindowOrgEx(DC, &t.Origin);
  return t;
}

void TNyxFxBitmap::DrawOnDC(HDC DC, const TDCTarget& t, const TRect& DstRect, const TRect& SrcRect) const {
  if (t.Image != nullptr) {
    Draw(*t.Image, ToDevice(DstRect, t.Origin), SrcRect);
    return;
  }
  if (t.Dib.Bits != nullptr) {
    const TFxDrawDibProc draw = FAlphaBlend    ? FxBlendTable.DrawDibAlpha
                                : FTransparent ? FxBlendTable.DrawDibKey
                                               : FxBlendTable.DrawDibCopy;
    draw(*this, t.Dib, ToDevice(DstRect, t.Origin), SrcRect);
    return;
  }
  const TFxDrawDCProc draw = FAlphaBlend    ? FxBlendTable.DrawDCAlpha
                             : FTransparent ? FxBlendTable.DrawDCKey
                                            : FxBlendTable.DrawDCCopy;
  draw(*this, DC, DstRect, SrcRect);
}

void TNyxFxBitmap::Draw(HDC DC, const TRect& DstRect, const TRect& SrcRect) const {
  const TDCTarget target = ResolveDC(DC);
  DrawOnDC(DC, target, DstRect, SrcRect);
}

// ---- the other forms ----------------------------------------------------------------------

namespace {

// (X, Y) with the size of R, clamped where X + width would leave 32 bits.
TRect PlacedAt(int32_t X, int32_t Y, int32_t width, int32_t height) noexcept {
  return TRect{X, Y, Clamp32(int64_t{X} + width), Clamp32(int64_t{Y} + height)};
}

}  // namespace

void TNyxFxBitmap::Draw(HDC DC, int32_t X, int32_t Y) const {
  Draw(DC, PlacedAt(X, Y, FWidth, FHeight), TRect{0, 0, FWidth, FHeight});
}

void TNyxFxBitmap::Draw(HDC DC, int32_t X, int32_t Y, const TRect& SrcRect) const {
  Draw(DC, PlacedAt(X, Y, RectWidth(SrcRect), RectHeight(SrcRect)), SrcRect);
}

void TNyxFxBitmap::Draw(HDC DC, const TRect& DstRect) const {
  Draw(DC, DstRect, TRect{0, 0, FWidth, FHeight});
}

void TNyxFxBitmap::Draw(TCanvas* Canvas, int32_t X, int32_t Y, const TRect& SrcRect) const {
  if (Canvas != nullptr) Draw(Canvas->Handle(), X, Y, SrcRect);
}

void TNyxFxBitmap::Draw(TCanvas* Canvas, const TRect& DstRect) const {
  if (Canvas != nullptr) Draw(Canvas->Handle(), DstRect);
}

void TNyxFxBitmap::Draw(TCanvas* Canvas, const TRect& DstRect, const TRect& SrcRect) const {
  if (Canvas != nullptr) Draw(Canvas->Handle(), DstRect, SrcRect);
}

void TNyxFxBitmap::Draw(TNyxFxBitmap& Bitmap, int32_t X, int32_t Y, const TRect& SrcRect) const {
  Draw(Bitmap, PlacedAt(X, Y, RectWidth(SrcRect), RectHeight(SrcRect)), SrcRect);
}

void TNyxFxBitmap::Draw(TNyxFxBitmap& Bitmap, const TRect& DstRect) const {
  Draw(Bitmap, DstRect, TRect{0, 0, FWidth, FHeight});
}

// ---- tiling -------------------------------------------------------------------------------

namespace {

// Visits the tiles of SrcRect over DstRect, columns outer and rows inner, each column ending
// at its first empty tile; Skip decides which tiles are left out (a skipped tile goes on to the
// next row). Every tile is handed to Draw with the source part of its own size, so no tile
// scales. Coordinates are computed in 64 bits, so huge rectangles cannot wrap.
template <typename TSkip, typename TDraw>
void ForEachTile(const TRect& DstRect, const TRect& SrcRect, TSkip&& Skip, TDraw&& Draw) {
  const int64_t w = int64_t{SrcRect.Right} - SrcRect.Left, h = int64_t{SrcRect.Bottom} - SrcRect.Top;
  if (w == 0 || h == 0) return;
  const int64_t dw = int64_t{DstRect.Right} - DstRect.Left, dh = int64_t{DstRect.Bottom} - DstRect.Top;
  const int64_t nx = dw / w + (dw % w != 0 ? 1 : 0), ny = dh / h + (dh % h != 0 ? 1 : 0);
  if (nx < 0) return;
  // An inverted source makes tiles that move backwards and never meet DstRect after the first;
  // the loops still end at the first empty tile of each column.
  for (int64_t c = 0; c <= nx; ++c) {
    for (int64_t r = 0; r <= ny; ++r) {
      const int64_t left = DstRect.Left + c * w, top = DstRect.Top + r * h;
      const TRect tile{Clamp32(std::max<int64_t>(left, DstRect.Left)),
                       Clamp32(std::max<int64_t>(top, DstRect.Top)),
                       Clamp32(std::min<int64_t>(left + w, DstRect.Right)),
                       Clamp32(std::min<int64_t>(top + h, DstRect.Bottom))};
      if (RectIsEmpty(tile)) break;
      if (Skip(tile)) continue;
      const bool whole = RectWidth(tile) == w && RectHeight(tile) == h;
      Draw(tile, whole ? SrcRect
                       : TRect{SrcRect.Left, SrcRect.Top, Clamp32(int64_t{SrcRect.Left} + RectWidth(tile)),
                               Clamp32(int64_t{SrcRect.Top} + RectHeight(tile))});
    }
  }
}

constexpr auto kNoSkip = [](const TRect&) { return false; };

// A tile is drawn when the clip is empty or the tile meets it.
auto OutsideClip(const TRect& DstClip) {
  return [DstClip](const TRect& tile) {
    if (RectIsEmpty(DstClip)) return false;
    return std::max(tile.Left, DstClip.Left) >= std::min(tile.Right, DstClip.Right) ||
           std::max(tile.Top, DstClip.Top) >= std::min(tile.Bottom, DstClip.Bottom);
  };
}

}  // namespace

void TNyxFxBitmap::Tile(HDC DC, const TRect& DstRect, const TRect& SrcRect) const {
  // The DC's image or DIB section is looked up once for all tiles.
  const TDCTarget target = ResolveDC(DC);
  ForEachTile(DstRect, SrcRect, kNoSkip,
              [&](const TRect& tile, const TRect& part) { DrawOnDC(DC, target, tile, part); });
}

void TNyxFxBitmap::Tile(TCanvas* Canvas, const TRect& DstRect, const TRect& SrcRect) const {
  if (Canvas != nullptr) Tile(Canvas->Handle(), DstRect, SrcRect);
}

void TNyxFxBitmap::Tile(TNyxFxBitmap& Bitmap, const TRect& DstRect, const TRect& SrcRect) const {
  ForEachTile(DstRect, SrcRect, kNoSkip,
              [&](const TRect& tile, const TRect& part) { Draw(Bitmap, tile, part); });
}

void TNyxFxBitmap::TileClip(HDC DC, const TRect& DstRect, const TRect& DstClip, const TRect& SrcRect) const {
  ForEachTile(DstRect, SrcRect, OutsideClip(DstClip),
              [&](const TRect& tile, const TRect& part) { Draw(DC, tile, part); });
}

void TNyxFxBitmap::TileClip(TCanvas* Canvas, const TRect& DstRect, const TRect& DstClip,
                            const TRect& SrcRect) const {
  if (Canvas != nullptr) TileClip(Canvas->Handle(), DstRect, DstClip, SrcRect);
}

void TNyxFxBitmap::TileClip(TNyxFxBitmap& Bitmap, const TRect& DstRect, const TRect& DstClip,
                            const TRect& SrcRect) const {
  ForEachTile(DstRect, SrcRect, OutsideClip(DstClip),
              [&](const TRect& tile, const TRect& part) { Draw(Bitmap, tile, part); });
}

}  // namespace nyx
