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

}  // namespace nyx
