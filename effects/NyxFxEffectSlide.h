// The displacement effects (Interlace, Corner: which new-image cell each cell shows) and the
// manual effects (Slide, Push: they draw the frame themselves from the old and the new image).
#pragma once

#include <cstdint>

#include "engine/NyxFxEffectProc.h"

namespace nyx {

// Even rows enter from the left, odd rows from the right; Percent 0 writes nothing.
void FxInterlace(TNyxFxSlideCell* Cells, int32_t W, int32_t H, uint8_t Percent) noexcept;
// The new image's bottom-right block grows from the top-left corner; Percent 0 writes nothing.
void FxCorner(TNyxFxSlideCell* Cells, int32_t W, int32_t H, uint8_t Percent) noexcept;
// Their rectangle forms (TNyxFxSlideRectProc), registered with the engine for them.
void FxInterlaceRect(TNyxFxSlideCell* Out, int64_t Stride, int32_t W, int32_t H, int32_t X0, int32_t X1,
                     int32_t Y0, int32_t Y1, uint8_t Percent) noexcept;
void FxCornerRect(TNyxFxSlideCell* Out, int64_t Stride, int32_t W, int32_t H, int32_t X0, int32_t X1,
                  int32_t Y0, int32_t Y1, uint8_t Percent) noexcept;
// Their run forms (TNyxFxSlideRunsProc): one or two runs per row where every index of the row fits
// a record, -1 elsewhere.
int32_t FxInterlaceRuns(TNyxFxSlideRun* Runs, int32_t Max, int32_t W, int32_t H, int32_t Y,
                        uint8_t Percent) noexcept;
int32_t FxCornerRuns(TNyxFxSlideRun* Runs, int32_t Max, int32_t W, int32_t H, int32_t Y,
                     uint8_t Percent) noexcept;

// The frames of Slide and Push for a rotation: Work holds the old image and receives the frame,
// Dest is the new image (its key pixels already transparent). Slide lays Dest over Work, coming
// in from the left (krNone), bottom (krRotate90), right (krRotate180) or top (krRotate270) edge;
// Push first moves the old picture out through the opposite edge.
void FxSlideFrame(TNyxFxBitmap& Work, TNyxFxBitmap& Dest, TNyxFxRotation Rotation, uint8_t Percent);
void FxPushFrame(TNyxFxBitmap& Work, TNyxFxBitmap& Dest, TNyxFxRotation Rotation, uint8_t Percent);

// The registered manual effects: the frames above with the animation's Rotation.
void FxSlide(TNyxFxBitmap& Work, TNyxFxBitmap& Dest, const TNyxFxAnimationRec& Animation, uint8_t Percent);
void FxPush(TNyxFxBitmap& Work, TNyxFxBitmap& Dest, const TNyxFxAnimationRec& Animation, uint8_t Percent);

}  // namespace nyx
