// The registration table of the effects, in catalogue order.
#include "effects/NyxFxEffectTable.h"

#include "effects/NyxFxEffectMask.h"
#include "effects/NyxFxEffectRound.h"
#include "effects/NyxFxEffectSlide.h"

namespace nyx {
namespace {

// The registry stores one untyped pointer per effect and calls it with its kind's signature.
template <typename F>
TNyxFxProc AsProc(F* proc) noexcept {
  return reinterpret_cast<TNyxFxProc>(proc);
}

}  // namespace

std::span<const TNyxFxEffectEntry> FxEffectTable() noexcept {
  static const TNyxFxEffectEntry table[] = {
      {"SmoothDiagonal", pkFade, AsProc(FxSmoothDiagonal)},
      {"SmoothDiagonalIn", pkFade, AsProc(FxSmoothDiagonalIn)},
      {"SmoothDiagonalOut", pkFade, AsProc(FxSmoothDiagonalOut)},
      {"SmoothDown", pkFade, AsProc(FxSmoothDown)},
      {"SmoothIn", pkFade, AsProc(FxSmoothIn)},
      {"SmoothOut", pkFade, AsProc(FxSmoothOut)},
      {"SmoothCrossOut", pkFade, AsProc(FxSmoothCrossOut)},
      {"SmoothCrossIn", pkFade, AsProc(FxSmoothCrossIn)},
      {"SmoothRectIn", pkFade, AsProc(FxSmoothRectIn)},
      {"SmoothRectOut", pkFade, AsProc(FxSmoothRectOut)},
      {"SlideDiagonal", pkFade, AsProc(FxSlideDiagonal)},
      {"SlideDiagonalIn", pkFade, AsProc(FxSlideDiagonalIn)},
      {"SlideDiagonalOut", pkFade, AsProc(FxSlideDiagonalOut)},
      {"SlideDown", pkFade, AsProc(FxSlideDown)},
      {"SlideIn", pkFade, AsProc(FxSlideIn)},
      {"SlideOut", pkFade, AsProc(FxSlideOut)},
      {"SlideCrossOut", pkFade, AsProc(FxSlideCrossOut)},
      {"SlideCrossIn", pkFade, AsProc(FxSlideCrossIn)},
      {"SlideRectOut", pkFade, AsProc(FxSlideRectOut)},
      {"SlideRectIn", pkFade, AsProc(FxSlideRectIn)},
      {"Fade", pkFade, AsProc(FxFade)},
      {"FadeDiagonal", pkFade, AsProc(FxFadeDiagonal)},
      {"FadeDiagonalIn", pkFade, AsProc(FxFadeDiagonalIn)},
      {"FadeDiagonalOut", pkFade, AsProc(FxFadeDiagonalOut)},
      {"FadeDown", pkFade, AsProc(FxFadeDown)},
      {"FadeIn", pkFade, AsProc(FxFadeIn)},
      {"FadeOut", pkFade, AsProc(FxFadeOut)},
      {"FadeCrossOut", pkFade, AsProc(FxFadeCrossOut)},
      {"FadeCrossIn", pkFade, AsProc(FxFadeCrossIn)},
      {"FadeRectOut", pkFade, AsProc(FxFadeRectOut)},
      {"FadeRectIn", pkFade, AsProc(FxFadeRectIn)},
      {"Pixel", pkFade, AsProc(FxPixel)},
      {"Pixel fade", pkFade, AsProc(FxPixelFade)},
      {"Pixel line", pkFade, AsProc(FxPixelLine)},
      {"CircleSlideOut", pkFade, AsProc(FxCircleSlideOut)},
      {"CircleFadeOut", pkFade, AsProc(FxCircleFadeOut)},
      {"CircleSmoothOut", pkFade, AsProc(FxCircleSmoothOut)},
      {"CircleSlideIn", pkFade, AsProc(FxCircleSlideIn)},
      {"CircleFadeIn", pkFade, AsProc(FxCircleFadeIn)},
      {"CircleSmoothIn", pkFade, AsProc(FxCircleSmoothIn)},
      {"CircleSlide", pkFade, AsProc(FxCircleSlide)},
      {"CircleFade", pkFade, AsProc(FxCircleFade)},
      {"CircleSmooth", pkFade, AsProc(FxCircleSmooth)},
      {"DiamondSlideIn", pkFade, AsProc(FxDiamondSlideIn)},
      {"DiamondFadeIn", pkFade, AsProc(FxDiamondFadeIn)},
      {"DiamondSmoothIn", pkFade, AsProc(FxDiamondSmoothIn)},
      {"DiamondSlideOut", pkFade, AsProc(FxDiamondSlideOut)},
      {"DiamondFadeOut", pkFade, AsProc(FxDiamondFadeOut)},
      {"DiamondSmoothOut", pkFade, AsProc(FxDiamondSmoothOut)},
      {"RotateSlide", pkFade, AsProc(FxRotateSlide)},
      {"RotateFade", pkFade, AsProc(FxRotateFade)},
      {"RotateSmooth", pkFade, AsProc(FxRotateSmooth)},
      {"Stream", pkFade, AsProc(FxStream)},
      {"Plasma", pkFade, AsProc(FxPlasma)},
      {"Interlace", pkSlide, AsProc(FxInterlace)},
      {"Corner", pkSlide, AsProc(FxCorner)},
      {"Slide", pkManual, AsProc(FxSlide)},
      {"Push", pkManual, AsProc(FxPush)},
  };
  return table;
}

}  // namespace nyx
