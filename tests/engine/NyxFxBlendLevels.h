// Running a composition test at every blending level the blend table can hold.
#pragma once

#include "engine/NyxFxBitmap.h"
#include "engine/NyxFxBitmapBlend.h"

namespace nyx {

// Runs the body once at the installed blending level and once with each portable one in the table.
template <typename F>
void AtEveryLevel(F body) {
  body("installed");
  const TNyxFxBlendTable saved = FxBlendTable;
  FxBlendTable.BlendPixel = FxBlendPixelScalar;
  FxBlendTable.BlendSpan = FxBlendSpanScalar;
  body("scalar");
  FxBlendTable.BlendPixel = FxBlendPixelLanes;
  FxBlendTable.BlendSpan = FxBlendSpanLanes;
  body("lanes");
  FxBlendTable = saved;
}

}  // namespace nyx
