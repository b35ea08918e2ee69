// The straight-edged mask effects and Fade: rows, diagonals, crosses and rectangles in the
// Slide, Fade and Smooth profiles. Each has the fade-procedure signature and is a pure function
// of (W, H, Percent).
#pragma once

#include <cstdint>

namespace nyx {

// Gives a set of mask effects one common signature, so a caller can hold any of them in the same
// function pointer and swap one for another. The same ten shapes recur under the Smooth, Slide and
// Fade prefixes, and FxFade stands alone without a shape. The caller supplies Map and gets no
// status back. No call relies on an earlier one, so frames may be requested in any order.
void FxSmoothDiagonal(uint8_t* Map, int32_t W, int32_t H, uint8_t Percent) noexcept;
void FxSmoothDiagonalIn(uint8_t* Map, int32_t W, int32_t H, uint8_t Percent) noexcept;
void FxSmoothDiagonalOut(uint8_t* Map, int32_t W, int32_t H, uint8_t Percent) noexcept;
void FxSmoothDown(uint8_t* Map, int32_t W, int32_t H, uint8_t Percent) noexcept;
void FxSmoothIn(uint8_t* Map, int32_t W, int32_t H, uint8_t Percent) noexcept;
void FxSmoothOut(uint8_t* Map, int32_t W, int32_t H, uint8_t Percent) noexcept;
void FxSmoothCrossOut(uint8_t* Map, int32_t W, int32_t H, uint8_t Percent) noexcept;
void FxSmoothCrossIn(uint8_t* Map, int32_t W, int32_t H, uint8_t Percent) noexcept;
void FxSmoothRectIn(uint8_t* Map, int32_t W, int32_t H, uint8_t Percent) noexcept;
void FxSmoothRectOut(uint8_t* Map, int32_t W, int32_t H, uint8_t Percent) noexcept;
// An exception leaving a noexcept function ends the program through std::terminate, so a body that
// allocates must handle std::bad_alloc itself, unlike FxStream and FxPixelLine, which may throw.
void FxSlideDiagonal(uint8_t* Map, int32_t W, int32_t H, uint8_t Percent) noexcept;
void FxSlideDiagonalIn(uint8_t* Map, int32_t W, int32_t H, uint8_t Percent) noexcept;
void FxSlideDiagonalOut(uint8_t* Map, int32_t W, int32_t H, uint8_t Percent) noexcept;
void FxSlideDown(uint8_t* Map, int32_t W, int32_t H, uint8_t Percent) noexcept;
void FxSlideIn(uint8_t* Map, int32_t W, int32_t H, uint8_t Percent) noexcept;
void FxSlideOut(uint8_t* Map, int32_t W, int32_t H, uint8_t Percent) noexcept;
void FxSlideCrossOut(uint8_t* Map, int32_t W, int32_t H, uint8_t Percent) noexcept;
void FxSlideCrossIn(uint8_t* Map, int32_t W, int32_t H, uint8_t Percent) noexcept;
// RectOut comes before RectIn here, the reverse of the Smooth group; with identical signatures, a
// table filled in the wrong order still compiles.
void FxSlideRectOut(uint8_t* Map, int32_t W, int32_t H, uint8_t Percent) noexcept;
void FxSlideRectIn(uint8_t* Map, int32_t W, int32_t H, uint8_t Percent) noexcept;
// Percent holds 8 bits, so a wider argument wraps before the call: 256 arrives as 0 and 300 as 44.
void FxFade(uint8_t* Map, int32_t W, int32_t H, uint8_t Percent) noexcept;
void FxFadeDiagonal(uint8_t* Map, int32_t W, int32_t H, uint8_t Percent) noexcept;
void FxFadeDiagonalIn(uint8_t* Map, int32_t W, int32_t H, uint8_t Percent) noexcept;
void FxFadeDiagonalOut(uint8_t* Map, int32_t W, int32_t H, uint8_t Percent) noexcept;
void FxFadeDown(uint8_t* Map, int32_t W, int32_t H, uint8_t Percent) noexcept;
void FxFadeIn(uint8_t* Map, int32_t W, int32_t H, uint8_t Percent) noexcept;
void FxFadeOut(uint8_t* Map, int32_t W, int32_t H, uint8_t Percent) noexcept;
void FxFadeCrossOut(uint8_t* Map, int32_t W, int32_t H, uint8_t Percent) noexcept;
void FxFadeCrossIn(uint8_t* Map, int32_t W, int32_t H, uint8_t Percent) noexcept;
void FxFadeRectOut(uint8_t* Map, int32_t W, int32_t H, uint8_t Percent) noexcept;
void FxFadeRectIn(uint8_t* Map, int32_t W, int32_t H, uint8_t Percent) noexcept;

}  // namespace nyx
