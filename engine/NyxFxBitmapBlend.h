// The variants behind the blend table's entries, visible to the table's start-up code, the tests
// that compare the portable and SIMD levels pixel for pixel, and the benchmarks.
// Program code never calls these directly; it goes through FxBlendTable.
#pragma once

#include <cstdint>

namespace nyx {

using TNyxFxColor = uint32_t;

// Portable level: colour channels weighted by alpha and 255 - alpha, result alpha 255.
TNyxFxColor FxBlendPixelScalar(TNyxFxColor Top, TNyxFxColor Bottom) noexcept;
void FxBlendSpanScalar(const TNyxFxColor* Src, TNyxFxColor* Dst, int32_t Count) noexcept;

// The 16-bit-lane formula (all four channels weighted by alpha and 256 - alpha), written portably.
// It is the tail loop of the SIMD spans and the reference the SIMD code is tested against.
TNyxFxColor FxBlendPixelLanes(TNyxFxColor Top, TNyxFxColor Bottom) noexcept;
void FxBlendSpanLanes(const TNyxFxColor* Src, TNyxFxColor* Dst, int32_t Count) noexcept;

// SSE2 level (the processor probe's MMX level); every x86-64 processor has it.
TNyxFxColor FxBlendPixelSse2(TNyxFxColor Top, TNyxFxColor Bottom) noexcept;
void FxBlendSpanSse2(const TNyxFxColor* Src, TNyxFxColor* Dst, int32_t Count) noexcept;

// AVX2 span, same integers as the SSE2 one; only installed when the processor reports AVX2.
void FxBlendSpanAvx2(const TNyxFxColor* Src, TNyxFxColor* Dst, int32_t Count) noexcept;

// Which level a build and processor offer, and which one start-up chose.
enum class TNyxFxBlendLevel : uint8_t { blScalar, blSse2, blAvx2 };
// The gate of the SSE2 level: CpuHasMMX and the SSE2 feature bit.
bool FxCpuHasSse2() noexcept;
bool FxCpuHasAvx2() noexcept;
TNyxFxBlendLevel FxBlendLevel() noexcept;
const char* FxBlendLevelName(TNyxFxBlendLevel Level) noexcept;

}  // namespace nyx
