// Slide and Push: the manual effects, which draw the frame themselves from the old image (in
// Work) and the new one (Dest), turned by the animation's rotation.
#include "effects/NyxFxEffectSlide.h"

#include <algorithm>

#include "base/NyxArith.h"
#include "engine/NyxFxBitmap.h"
#include "engine/NyxFxEffect.h"
#include "engine/NyxFxEffectCompose.h"

namespace nyx {
namespace {

struct TOffset {
  int32_t X, Y;
};

// How far the new image has come in: along the width for the horizontal directions, along the
// height for the quarter turns.
int32_t Advance(const TNyxFxBitmap& Work, TNyxFxRotation Rotation, uint8_t Percent) noexcept {
  const int32_t p = Percent > 100 ? 100 : Percent;
  const bool horizontal = Rotation == krNone || Rotation == krRotate180;
  return MulDiv(horizontal ? Work.Width() : Work.Height(), p, 100);
}

// Where Dest is laid over Work: it enters from the left (krNone), the bottom (krRotate90), the
// right (krRotate180) or the top (krRotate270) edge.
TOffset DestOffset(int32_t W, int32_t H, int32_t a, TNyxFxRotation Rotation) noexcept {
  switch (Rotation) {
    case krRotate90:
      return {0, H - a};
    case krRotate180:
      return {W - a, 0};
    case krRotate270:
      return {0, a - H};
    case krNone:
    default:
      return {a - W, 0};
  }
}

void DrawDest(TNyxFxBitmap& Work, TNyxFxBitmap& Dest, int32_t a, TNyxFxRotation Rotation) {
  const TOffset at = DestOffset(Work.Width(), Work.Height(), a, Rotation);
  Dest.SetAlphaBlend(true);
  Dest.Draw(Work, at.X, at.Y);
}

bool Drawable(const TNyxFxBitmap& Work, const TNyxFxBitmap& Dest) noexcept {
  return !Work.Empty() && !Dest.Empty() && Work.Width() > 0 && Work.Height() > 0;
}

}  // namespace

void FxSlideFrame(TNyxFxBitmap& Work, TNyxFxBitmap& Dest, TNyxFxRotation Rotation, uint8_t Percent) {
  if (!Drawable(Work, Dest)) return;
  DrawDest(Work, Dest, Advance(Work, Rotation, Percent), Rotation);
}

void FxPushFrame(TNyxFxBitmap& Work, TNyxFxBitmap& Dest, TNyxFxRotation Rotation, uint8_t Percent) {
  if (!Drawable(Work, Dest)) return;
  const int32_t W = Work.Width(), H = Work.Height();
  const int32_t a = Advance(Work, Rotation, Percent);
  // The old picture moves as a whole, away from the edge the new one enters by; what passes
  // the far edge is dropped and the uncovered strip keeps its pixels until Dest covers it.
  // RowsCopy moves overlapping rows as if from an unchanged copy.
  TNyxFxColor* bits = Work.Bits();
  if ((Rotation == krNone || Rotation == krRotate180) && a > 0 && a < W) {
    // Sideways every row moves on its own and Dest covers the strip it uncovers, so the frame
    // is made band by band: a band's old pixels are still in the cache when Dest is laid over
    // them, instead of being read once more from memory after the whole picture has moved.
    constexpr int32_t kBand = 16;
    const TOffset at = DestOffset(W, H, a, Rotation);
    const int32_t dw = Dest.Width(), dh = std::min(Dest.Height(), H);
    Dest.SetAlphaBlend(true);
    for (int32_t y0 = 0; y0 < H; y0 += kBand) {
      const int32_t rows = std::min(kBand, H - y0);
      TNyxFxColor* band = bits + static_cast<int64_t>(y0) * W;
      if (Rotation == krNone) {  // right by a
        FxBlendTable.RowsCopy(band, W, band + a, W, W - a, rows);
      } else {  // left by a
        FxBlendTable.RowsCopy(band + a, W, band, W, W - a, rows);
      }
      const int32_t y1 = std::min(y0 + rows, dh);
      if (y0 < y1) Dest.Draw(Work, TRect{at.X, y0, at.X + dw, y1}, TRect{0, y0, dw, y1});
    }
    return;
  }
  switch (Rotation) {
    case krNone:  // right by a
      if (a > 0 && a < W) FxBlendTable.RowsCopy(bits, W, bits + a, W, W - a, H);
      break;
    case krRotate180:  // left by a
      if (a > 0 && a < W) FxBlendTable.RowsCopy(bits + a, W, bits, W, W - a, H);
      break;
    case krRotate90:  // up by a
      if (a > 0 && a < H) FxBlendTable.RowsCopy(bits + static_cast<int64_t>(a) * W, W, bits, W, W, H - a);
      break;
    case krRotate270:  // down by a
      if (a > 0 && a < H) FxBlendTable.RowsCopy(bits, W, bits + static_cast<int64_t>(a) * W, W, W, H - a);
      break;
  }
  DrawDest(Work, Dest, a, Rotation);
}

namespace {

// Old's rows From .. From + Count - 1 into Work's rows To .. To + Count - 1, whole rows.
void CopyRows(const TNyxFxBitmap& Old, TNyxFxBitmap& Work, int32_t From, int32_t To, int32_t Count) noexcept {
  const int32_t W = Work.Width();
  if (Count > 0)
    FxBlendTable.RowsCopy(Old.Bits() + static_cast<int64_t>(From) * W, W,
                          Work.Bits() + static_cast<int64_t>(To) * W, W, W, Count);
}

// Where Dest lies over Work rows Y0 .. Y1 - 1 for advance a, as its draw there clips it: Work
// columns X0 .. X1 - 1 of rows Y0 .. Y1 - 1 (the rows may be there while the columns are not),
// Work pixel (x, y) showing Dest's pixel (x - At.X, y - At.Y).
struct TCover {
  TOffset At{0, 0};
  int32_t X0 = 0, X1 = 0, Y0 = 0, Y1 = 0;
  bool HasRows() const noexcept { return Y0 < Y1; }
  bool Empty() const noexcept { return X0 >= X1 || Y0 >= Y1; }
};
TCover CoverOf(const TNyxFxManualBand& Band, int32_t a, int32_t Y0, int32_t Y1) noexcept {
  const TNyxFxBitmap &work = *Band.Work, &dest = *Band.Dest;
  TCover c;
  c.At = DestOffset(work.Width(), work.Height(), a, Band.Rotation);
  c.Y0 = static_cast<int32_t>(std::max<int64_t>(Y0, c.At.Y));
  c.Y1 = static_cast<int32_t>(std::min<int64_t>(Y1, int64_t{c.At.Y} + dest.Height()));
  c.X0 = std::max(c.At.X, 0);
  c.X1 = static_cast<int32_t>(std::min<int64_t>(work.Width(), int64_t{c.At.X} + dest.Width()));
  return c;
}

// Dest made ready for its rows in the cover to be read: marked for blending, as its draw leaves
// it, and those rows cleared of key alpha.
void ReadyDest(TNyxFxManualBand& Band, const TCover& Cover) {
  Band.Dest->SetAlphaBlend(true);
  if (Cover.HasRows()) Band.ClearDestTo(Cover.Y1 - Cover.At.Y);
}

// Dest laid over Work's rows in the cover, its rows there cleared of key alpha first: the same
// pixels as DrawDest's one draw, restricted to these rows.
void DrawDestRows(TNyxFxManualBand& Band, const TCover& Cover) {
  ReadyDest(Band, Cover);
  if (!Cover.HasRows()) return;
  TNyxFxBitmap& dest = *Band.Dest;
  const int32_t dw = dest.Width();
  dest.Draw(*Band.Work, TRect{Cover.At.X, Cover.Y0, Cover.At.X + dw, Cover.Y1},
            TRect{0, Cover.Y0 - Cover.At.Y, dw, Cover.Y1 - Cover.At.Y});
}

// Old's pixels from From on into Work row y, columns X .. X + Count - 1, left to right, with
// Dest (ready, see ReadyDest) laid over them in the columns Over has in that row: the same
// pixels as copying them all and drawing Dest over them, each Work pixel written once and the
// old ones under Dest read only where Dest does not hide them. Over is empty, or lies where
// From gives Old's pixel of the same place.
void CopyRowOver(const TNyxFxColor* From, TNyxFxColor* Row, int32_t X, int32_t Count, int32_t y,
                 const TCover& Over, const TNyxFxBitmap& Dest) noexcept {
  const int32_t e = X + Count;
  int32_t h0 = e, h1 = e;
  if (y >= Over.Y0 && y < Over.Y1 && !Over.Empty()) {
    h0 = std::clamp(Over.X0, X, e);
    h1 = std::clamp(Over.X1, h0, e);
  }
  FxBlendTable.CopySpan(From, Row + X, h0 - X);
  if (h1 > h0)
    FxBlendSpanOverOld(Dest.Bits() + int64_t{y - Over.At.Y} * Dest.Width() + (h0 - Over.At.X),
                       From + (h0 - X), Row + h0, h1 - h0);
  FxBlendTable.CopySpan(From + (h1 - X), Row + h1, e - h1);
}

// Whether the cover lies where Work keeps the old image's own pixels (columns Kept.X0 .. X1 - 1
// of rows Kept.Y0 .. Y1 - 1).
bool Inside(const TCover& Cover, const TCover& Kept) noexcept {
  return Cover.Empty() ||
         (Cover.X0 >= Kept.X0 && Cover.X1 <= Kept.X1 && Cover.Y0 >= Kept.Y0 && Cover.Y1 <= Kept.Y1);
}

bool BandDrawable(const TNyxFxManualBand& Band) noexcept {
  return Band.Old != nullptr && Band.Work != nullptr && Band.Dest != nullptr &&
         Drawable(*Band.Work, *Band.Dest);
}

// Work's rows from Old where Dest does not cover them, and Dest over Old where it does: every
// Work pixel written once. Sideways, where Dest covers a part of every row, the rows are copied
// whole and Dest drawn over them instead: the old image then streams in row after row without
// gaps, measured faster than leaving out the old pixels Dest hides.
void SlideRows(TNyxFxManualBand& Band, int32_t Y0, int32_t Y1) {
  if (Band.Old == nullptr || Band.Work == nullptr) return;
  if (!BandDrawable(Band)) return CopyRows(*Band.Old, *Band.Work, Y0, Y0, Y1 - Y0);
  const TCover cover = CoverOf(Band, Advance(*Band.Work, Band.Rotation, Band.Percent), Y0, Y1);
  if (Band.Rotation == krNone || Band.Rotation == krRotate180) {
    CopyRows(*Band.Old, *Band.Work, Y0, Y0, Y1 - Y0);
    return DrawDestRows(Band, cover);
  }
  ReadyDest(Band, cover);
  const int32_t W = Band.Work->Width();
  for (int32_t y = Y0; y < Y1; ++y) {
    const int64_t at = int64_t{y} * W;
    CopyRowOver(Band.Old->Bits() + at, Band.Work->Bits() + at, 0, W, y, cover, *Band.Dest);
  }
}

// The moved old picture comes straight from Old: each Work pixel is the Old pixel the move
// would have brought there (the uncovered strip keeps its own), so Work is written once; where
// Dest covers only that strip, Dest is laid over Old's pixels there in the same write.
void PushRows(TNyxFxManualBand& Band, int32_t Y0, int32_t Y1) {
  if (Band.Old == nullptr || Band.Work == nullptr) return;
  const TNyxFxBitmap& old = *Band.Old;
  TNyxFxBitmap& work = *Band.Work;
  if (!BandDrawable(Band)) return CopyRows(old, work, Y0, Y0, Y1 - Y0);
  const int32_t W = work.Width(), H = work.Height();
  const int32_t a = Advance(work, Band.Rotation, Band.Percent);
  const TCover cover = CoverOf(Band, a, Y0, Y1);
  const bool sideways = Band.Rotation == krNone || Band.Rotation == krRotate180;
  const bool moves = sideways ? a > 0 && a < W : a > 0 && a < H;
  // Where Work keeps the old pixels of its own place: all of it when nothing moves, else the
  // uncovered strip.
  TCover kept;
  kept.X0 = 0, kept.X1 = W, kept.Y0 = 0, kept.Y1 = H;
  if (moves) {
    switch (Band.Rotation) {
      case krNone:
        kept.X1 = a;
        break;
      case krRotate180:
        kept.X0 = W - a;
        break;
      case krRotate90:
        kept.Y0 = H - a;
        break;
      case krRotate270:
        kept.Y1 = a;
        break;
    }
  }
  const bool overOld = Inside(cover, kept);
  const TCover over = overOld ? cover : TCover{};
  if (overOld) ReadyDest(Band, cover);
  const TNyxFxBitmap& dest = *Band.Dest;
  const auto oldRow = [&](int32_t y) { return old.Bits() + int64_t{y} * W; };
  for (int32_t y = Y0; y < Y1; ++y) {
    TNyxFxColor* dst = work.Bits() + int64_t{y} * W;
    if (!moves) {
      CopyRowOver(oldRow(y), dst, 0, W, y, over, dest);
      continue;
    }
    switch (Band.Rotation) {
      case krNone:  // right by a
        CopyRowOver(oldRow(y), dst, 0, a, y, over, dest);
        CopyRowOver(oldRow(y), dst, a, W - a, y, over, dest);
        break;
      case krRotate180:  // left by a
        CopyRowOver(oldRow(y) + a, dst, 0, W - a, y, over, dest);
        CopyRowOver(oldRow(y) + (W - a), dst, W - a, a, y, over, dest);
        break;
      case krRotate90:  // up by a: rows above H - a come from a rows lower
        CopyRowOver(oldRow(y < H - a ? y + a : y), dst, 0, W, y, over, dest);
        break;
      case krRotate270:  // down by a: rows from a on come from a rows higher
        CopyRowOver(oldRow(y < a ? y : y - a), dst, 0, W, y, over, dest);
        break;
    }
  }
  if (!overOld) DrawDestRows(Band, cover);
}

}  // namespace

void FxSlide(TNyxFxBitmap& Work, TNyxFxBitmap& Dest, const TNyxFxAnimationRec& Animation, uint8_t Percent) {
  FxSlideFrame(Work, Dest, Animation.Rotation(), Percent);
}

void FxPush(TNyxFxBitmap& Work, TNyxFxBitmap& Dest, const TNyxFxAnimationRec& Animation, uint8_t Percent) {
  FxPushFrame(Work, Dest, Animation.Rotation(), Percent);
}

namespace {
// The engine makes these two band by band, straight from the old image.
const bool kRowsRegistered =
    FxRegisterManualRows(FxSlide, SlideRows) && FxRegisterManualRows(FxPush, PushRows);
}  // namespace

}  // namespace nyx
