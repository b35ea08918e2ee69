// Slide and Push: the manual effects, which draw the frame themselves from the old image (in
// Work) and the new one (Dest), turned by the animation's rotation.
#include "effects/NyxFxEffectSlide.h"

#include <algorithm>

#include "base/NyxArith.h"
#include "engine/NyxFxBitmap.h"
#include "engine/NyxFxEffect.h"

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

// Dest laid over Work rows Y0 .. Y1 - 1 at its place for advance a, its rows there cleared of
// key alpha first: the same pixels as DrawDest's one draw, restricted to these rows.
void DrawDestRows(TNyxFxManualBand& Band, int32_t a, int32_t Y0, int32_t Y1) {
  TNyxFxBitmap &work = *Band.Work, &dest = *Band.Dest;
  const TOffset at = DestOffset(work.Width(), work.Height(), a, Band.Rotation);
  const int64_t r0 = std::max<int64_t>(Y0, at.Y);
  const int64_t r1 = std::min<int64_t>(Y1, int64_t{at.Y} + dest.Height());
  dest.SetAlphaBlend(true);
  if (r0 >= r1) return;
  const int32_t s0 = static_cast<int32_t>(r0 - at.Y), s1 = static_cast<int32_t>(r1 - at.Y);
  Band.ClearDestTo(s1);
  const int32_t dw = dest.Width();
  dest.Draw(work, TRect{at.X, static_cast<int32_t>(r0), at.X + dw, static_cast<int32_t>(r1)},
            TRect{0, s0, dw, s1});
}

bool BandDrawable(const TNyxFxManualBand& Band) noexcept {
  return Band.Old != nullptr && Band.Work != nullptr && Band.Dest != nullptr &&
         Drawable(*Band.Work, *Band.Dest);
}

void SlideRows(TNyxFxManualBand& Band, int32_t Y0, int32_t Y1) {
  if (Band.Old == nullptr || Band.Work == nullptr) return;
  CopyRows(*Band.Old, *Band.Work, Y0, Y0, Y1 - Y0);
  if (!BandDrawable(Band)) return;
  DrawDestRows(Band, Advance(*Band.Work, Band.Rotation, Band.Percent), Y0, Y1);
}

// The moved old picture comes straight from Old: each Work pixel is the Old pixel the move
// would have brought there (the uncovered strip keeps its own), so Work is written once.
void PushRows(TNyxFxManualBand& Band, int32_t Y0, int32_t Y1) {
  if (Band.Old == nullptr || Band.Work == nullptr) return;
  const TNyxFxBitmap& old = *Band.Old;
  TNyxFxBitmap& work = *Band.Work;
  if (!BandDrawable(Band)) return CopyRows(old, work, Y0, Y0, Y1 - Y0);
  const int32_t W = work.Width(), H = work.Height();
  const int32_t a = Advance(work, Band.Rotation, Band.Percent);
  const int32_t rows = Y1 - Y0;
  const TNyxFxColor* src = old.Bits() + static_cast<int64_t>(Y0) * W;
  TNyxFxColor* dst = work.Bits() + static_cast<int64_t>(Y0) * W;
  switch (Band.Rotation) {
    case krNone:  // right by a
      if (a > 0 && a < W) {
        FxBlendTable.RowsCopy(src, W, dst, W, a, rows);
        FxBlendTable.RowsCopy(src, W, dst + a, W, W - a, rows);
      } else {
        CopyRows(old, work, Y0, Y0, rows);
      }
      break;
    case krRotate180:  // left by a
      if (a > 0 && a < W) {
        FxBlendTable.RowsCopy(src + a, W, dst, W, W - a, rows);
        FxBlendTable.RowsCopy(src + (W - a), W, dst + (W - a), W, a, rows);
      } else {
        CopyRows(old, work, Y0, Y0, rows);
      }
      break;
    case krRotate90: {  // up by a: rows above H - a come from a rows lower
      const int32_t moved = (a > 0 && a < H) ? std::clamp(H - a - Y0, 0, rows) : 0;
      CopyRows(old, work, Y0 + a, Y0, moved);
      CopyRows(old, work, Y0 + moved, Y0 + moved, rows - moved);
      break;
    }
    case krRotate270: {  // down by a: rows from a on come from a rows higher
      const int32_t kept = (a > 0 && a < H) ? std::clamp(a - Y0, 0, rows) : rows;
      CopyRows(old, work, Y0, Y0, kept);
      CopyRows(old, work, Y0 + kept - a, Y0 + kept, rows - kept);
      break;
    }
  }
  DrawDestRows(Band, a, Y0, Y1);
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
