// The registration table of the effects, in catalogue order.
#include "effects/NyxFxEffectTable.h"

#include "effects/NyxFxEffectMask.h"
#include "effects/NyxFxEffectRound.h"
#include "effects/NyxFxEffectSlide.h"

namespace nyx {

// Lists the effects as constant rows and hands them out as a view, so callers share one table and
// copy nothing. The procedure's type settles a row's kind when it is stored in Proc, while Family
// and the two flags are set by hand and must match what the procedure does. A flag left out of a
// row is false: the circle slides and fades, Stream and Plasma set RunsAtZero, but the smooth
// circles do not, and only the three Pixel rows set RandomCells. Row order is part of the result,
// so a row put in the middle shifts the position of those after it.
std::span<const TNyxFxEffectEntry> FxEffectTable() noexcept {
  // Each procedure's type names its kind: a procedure of the wrong signature does not compile.
  static const TNyxFxEffectEntry table[] = {
      {.Name = "SmoothDiagonal", .Proc = FxSmoothDiagonal, .Family = efStraight},
      {.Name = "SmoothDiagonalIn", .Proc = FxSmoothDiagonalIn, .Family = efStraight},
      {.Name = "SmoothDiagonalOut", .Proc = FxSmoothDiagonalOut, .Family = efStraight},
      {.Name = "SmoothDown", .Proc = FxSmoothDown, .Family = efStraight},
      {.Name = "SmoothIn", .Proc = FxSmoothIn, .Family = efStraight},
      {.Name = "SmoothOut", .Proc = FxSmoothOut, .Family = efStraight},
      {.Name = "SmoothCrossOut", .Proc = FxSmoothCrossOut, .Family = efStraight},
      {.Name = "SmoothCrossIn", .Proc = FxSmoothCrossIn, .Family = efStraight},
      {.Name = "SmoothRectIn", .Proc = FxSmoothRectIn, .Family = efStraight},
      {.Name = "SmoothRectOut", .Proc = FxSmoothRectOut, .Family = efStraight},
      {.Name = "SlideDiagonal", .Proc = FxSlideDiagonal, .Family = efStraight},
      {.Name = "SlideDiagonalIn", .Proc = FxSlideDiagonalIn, .Family = efStraight},
      {.Name = "SlideDiagonalOut", .Proc = FxSlideDiagonalOut, .Family = efStraight},
      {.Name = "SlideDown", .Proc = FxSlideDown, .Family = efStraight},
      {.Name = "SlideIn", .Proc = FxSlideIn, .Family = efStraight},
      {.Name = "SlideOut", .Proc = FxSlideOut, .Family = efStraight},
      {.Name = "SlideCrossOut", .Proc = FxSlideCrossOut, .Family = efStraight},
      {.Name = "SlideCrossIn", .Proc = FxSlideCrossIn, .Family = efStraight},
      {.Name = "SlideRectOut", .Proc = FxSlideRectOut, .Family = efStraight},
      {.Name = "SlideRectIn", .Proc = FxSlideRectIn, .Family = efStraight},
      {.Name = "Fade", .Proc = FxFade, .Family = efStraight},
      {.Name = "FadeDiagonal", .Proc = FxFadeDiagonal, .Family = efStraight},
      {.Name = "FadeDiagonalIn", .Proc = FxFadeDiagonalIn, .Family = efStraight},
      {.Name = "FadeDiagonalOut", .Proc = FxFadeDiagonalOut, .Family = efStraight},
      {.Name = "FadeDown", .Proc = FxFadeDown, .Family = efStraight},
      {.Name = "FadeIn", .Proc = FxFadeIn, .Family = efStraight},
      {.Name = "FadeOut", .Proc = FxFadeOut, .Family = efStraight},
      {.Name = "FadeCrossOut", .Proc = FxFadeCrossOut, .Family = efStraight},
      {.Name = "FadeCrossIn", .Proc = FxFadeCrossIn, .Family = efStraight},
      {.Name = "FadeRectOut", .Proc = FxFadeRectOut, .Family = efStraight},
      {.Name = "FadeRectIn", .Proc = FxFadeRectIn, .Family = efStraight},
      {.Name = "Pixel", .Proc = FxPixel, .Family = efRound, .RandomCells = true},
      {.Name = "Pixel fade", .Proc = FxPixelFade, .Family = efRound, .RandomCells = true},
      {.Name = "Pixel line", .Proc = FxPixelLine, .Family = efRound, .RandomCells = true},
      {.Name = "CircleSlideOut", .Proc = FxCircleSlideOut, .Family = efRound, .RunsAtZero = true},
      {.Name = "CircleFadeOut", .Proc = FxCircleFadeOut, .Family = efRound, .RunsAtZero = true},
      {.Name = "CircleSmoothOut", .Proc = FxCircleSmoothOut, .Family = efRound},
      {.Name = "CircleSlideIn", .Proc = FxCircleSlideIn, .Family = efRound, .RunsAtZero = true},
      {.Name = "CircleFadeIn", .Proc = FxCircleFadeIn, .Family = efRound, .RunsAtZero = true},
      {.Name = "CircleSmoothIn", .Proc = FxCircleSmoothIn, .Family = efRound},
      {.Name = "CircleSlide", .Proc = FxCircleSlide, .Family = efRound, .RunsAtZero = true},
      {.Name = "CircleFade", .Proc = FxCircleFade, .Family = efRound, .RunsAtZero = true},
      {.Name = "CircleSmooth", .Proc = FxCircleSmooth, .Family = efRound},
      {.Name = "DiamondSlideIn", .Proc = FxDiamondSlideIn, .Family = efRound},
      {.Name = "DiamondFadeIn", .Proc = FxDiamondFadeIn, .Family = efRound},
      {.Name = "DiamondSmoothIn", .Proc = FxDiamondSmoothIn, .Family = efRound},
      {.Name = "DiamondSlideOut", .Proc = FxDiamondSlideOut, .Family = efRound},
      {.Name = "DiamondFadeOut", .Proc = FxDiamondFadeOut, .Family = efRound},
      {.Name = "DiamondSmoothOut", .Proc = FxDiamondSmoothOut, .Family = efRound},
      {.Name = "RotateSlide", .Proc = FxRotateSlide, .Family = efRound},
      {.Name = "RotateFade", .Proc = FxRotateFade, .Family = efRound},
      {.Name = "RotateSmooth", .Proc = FxRotateSmooth, .Family = efRound},
      {.Name = "Stream", .Proc = FxStream, .Family = efRound, .RunsAtZero = true},
      {.Name = "Plasma", .Proc = FxPlasma, .Family = efRound, .RunsAtZero = true},
      {.Name = "Interlace", .Proc = FxInterlace, .Family = efDisplacement},
      {.Name = "Corner", .Proc = FxCorner, .Family = efDisplacement},
      {.Name = "Slide", .Proc = FxSlide, .Family = efManual},
      {.Name = "Push", .Proc = FxPush, .Family = efManual},
  };
  // The array turns into a span that carries its own length, so a new row needs no count kept in
  // step elsewhere. The span only points at the rows: it stays valid after the return because the
  // table is static, and with a plain local array it would dangle. Later calls skip the
  // initialisation and give the same addresses, so a caller may keep a pointer to a row or to its
  // Name. The rows are const, so nobody can change an effect's procedure or flags through the
  // view.
  return table;
}

}  // namespace nyx
