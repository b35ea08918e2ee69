// The round, rotating and noise mask effects: the circle routine, the centred and corner
// circles, the diamonds, the rotating hand, the random-cell dissolves, Stream and Plasma.
// Every procedure has the fade signature and is a pure function of (W, H, Percent).
#pragma once

#include <cstdint>

namespace nyx {

// Writes Value into the cells of a midpoint circle outline of the given radius around
// (CX, CY) that lie inside the W x H map. Each plotted cell is doubled one column outward so
// rings of consecutive radii leave no gaps; radius 0 writes (CX - 1, CY), (CX, CY), (CX + 1, CY).
void DrawMapCircle(uint8_t* Map, int32_t W, int32_t H, int32_t CX, int32_t CY, int32_t Radius,
                   uint8_t Value) noexcept;

// The rings of radii First..Last around (CX, CY), drawn in that order with Values[r - First]:
// the same map as DrawMapCircle for each radius in turn, computed row by row in one pass
// when (CX, CY) lies inside the grid.
void DrawMapRings(uint8_t* Map, int32_t W, int32_t H, int32_t CX, int32_t CY, int32_t First, int32_t Last,
                  const uint8_t* Values) noexcept;

// Random cells. The generator is reseeded from W * H and left exactly where the draws of a
// plain retry-until-empty reading would leave it. Pixel line raises std::bad_alloc when its
// temporary mask cannot be had; Stream likewise for its column arrays.
void FxPixel(uint8_t* Map, int32_t W, int32_t H, uint8_t Percent) noexcept;
void FxPixelFade(uint8_t* Map, int32_t W, int32_t H, uint8_t Percent) noexcept;
void FxPixelLine(uint8_t* Map, int32_t W, int32_t H, uint8_t Percent);
// Forgets the reveal orders remembered so far: the next call on any grid starts as the first one
// of a process does (for measuring that call).
void FxForgetPixelOrders() noexcept;
// How many threads scan the last sixteenth of a reveal order's draws: 0 or less restores the
// default (two fewer than the processors the process may run on, at least 2 from three on and
// at most 4), 1 leaves it to the builder alone (scanning with AVX2, else walking). Same maps and
// generator state either way.
void FxSetRevealScanners(int32_t Count) noexcept;
// For tests: whether orders made from now on are drawn on a builder thread (the default) or by
// the frames that need them, as where no thread can be started.
void FxSetRevealThreads(bool On) noexcept;
// For tests: the builders of reveal orders pause once they have published at least Reveals
// reveals, until this is called with 0; and how many reveals the orders of a cell count (any
// turn) have published.
void FxHoldRevealBuilders(uint32_t Reveals) noexcept;
uint32_t FxRevealsPublished(uint32_t Cells) noexcept;
// For tests: whether the pieces of the tail of orders reaching it from now on are left to the
// frames that wait for the order (the builder only gathers what they found), and how many
// pieces frames have scanned so far in this process.
void FxLeaveRevealTailToFrames(bool On) noexcept;
uint32_t FxRevealPiecesScannedByFrames() noexcept;

// Circles around the centre, closing in toward it, and from the bottom-left corner.
void FxCircleSlideOut(uint8_t* Map, int32_t W, int32_t H, uint8_t Percent) noexcept;
void FxCircleFadeOut(uint8_t* Map, int32_t W, int32_t H, uint8_t Percent) noexcept;
void FxCircleSmoothOut(uint8_t* Map, int32_t W, int32_t H, uint8_t Percent) noexcept;
void FxCircleSlideIn(uint8_t* Map, int32_t W, int32_t H, uint8_t Percent) noexcept;
void FxCircleFadeIn(uint8_t* Map, int32_t W, int32_t H, uint8_t Percent) noexcept;
void FxCircleSmoothIn(uint8_t* Map, int32_t W, int32_t H, uint8_t Percent) noexcept;
void FxCircleSlide(uint8_t* Map, int32_t W, int32_t H, uint8_t Percent) noexcept;
void FxCircleFade(uint8_t* Map, int32_t W, int32_t H, uint8_t Percent) noexcept;
void FxCircleSmooth(uint8_t* Map, int32_t W, int32_t H, uint8_t Percent) noexcept;

// Diamonds with the grid's proportions.
void FxDiamondSlideIn(uint8_t* Map, int32_t W, int32_t H, uint8_t Percent) noexcept;
void FxDiamondFadeIn(uint8_t* Map, int32_t W, int32_t H, uint8_t Percent) noexcept;
void FxDiamondSmoothIn(uint8_t* Map, int32_t W, int32_t H, uint8_t Percent) noexcept;
void FxDiamondSlideOut(uint8_t* Map, int32_t W, int32_t H, uint8_t Percent) noexcept;
void FxDiamondFadeOut(uint8_t* Map, int32_t W, int32_t H, uint8_t Percent) noexcept;
void FxDiamondSmoothOut(uint8_t* Map, int32_t W, int32_t H, uint8_t Percent) noexcept;

// A hand pivoting on the bottom-left cell.
void FxRotateSlide(uint8_t* Map, int32_t W, int32_t H, uint8_t Percent) noexcept;
void FxRotateFade(uint8_t* Map, int32_t W, int32_t H, uint8_t Percent) noexcept;
void FxRotateSmooth(uint8_t* Map, int32_t W, int32_t H, uint8_t Percent) noexcept;

// Columns flowing down with staggered delays, and a soft threshold over a plasma pattern.
void FxStream(uint8_t* Map, int32_t W, int32_t H, uint8_t Percent);
void FxPlasma(uint8_t* Map, int32_t W, int32_t H, uint8_t Percent) noexcept;

}  // namespace nyx
