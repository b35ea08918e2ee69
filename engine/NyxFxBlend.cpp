// The portable pixel routines of the blend table. The table itself, with these as its defaults,
// and the start-up selection of its blending level are in NyxFxBitmapDraw.cpp.
#include <cstdlib>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "base/NyxUtils.h"
#include "engine/NyxFxBitmap.h"
#include "engine/NyxFxBitmapBlend.h"
#if defined(__SSE2__)
#include "engine/NyxFxBlendKernels.h"
#endif

namespace nyx {

namespace {

constexpr TNyxFxColor kAlphaMask = 0xFF000000u;
constexpr TNyxFxColor kColorMask = 0x00FFFFFFu;

}  // namespace

TNyxFxColor FxBlendPixelScalar(TNyxFxColor Top, TNyxFxColor Bottom) noexcept {
  const uint32_t a = Top >> 24;
  if (a == 255) return Top;
  if (a == 0) return Bottom;
  const uint32_t na = 255 - a;
  // Red and blue share one multiply: each 16-bit product stays below 65 536, so no carry
  // crosses into the other channel.
  const uint32_t rb = (((Top & 0x00FF00FFu) * a + (Bottom & 0x00FF00FFu) * na) >> 8) & 0x00FF00FFu;
  const uint32_t g = (((Top & 0x0000FF00u) * a + (Bottom & 0x0000FF00u) * na) >> 8) & 0x0000FF00u;
  return kAlphaMask | rb | g;
}

void FxBlendSpanScalar(const TNyxFxColor* Src, TNyxFxColor* Dst, int32_t Count) noexcept {
  for (int32_t i = 0; i < Count; ++i) {
    const TNyxFxColor s = Src[i];
    const uint32_t a = s >> 24;
    if (a == 0) continue;
    Dst[i] = a == 255 ? s : FxBlendPixelScalar(s, Dst[i]);
  }
}

TNyxFxColor FxBlendPixelLanes(TNyxFxColor Top, TNyxFxColor Bottom) noexcept {
  const uint32_t a = Top >> 24;
  TNyxFxColor result = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    const uint32_t t = (Top >> shift) & 0xFF;
    const uint32_t b = (Bottom >> shift) & 0xFF;
    result |= ((b * (256 - a) + t * a) >> 8) << shift;
  }
  return result;
}

void FxBlendSpanLanes(const TNyxFxColor* Src, TNyxFxColor* Dst, int32_t Count) noexcept {
  for (int32_t i = 0; i < Count; ++i) {
    const TNyxFxColor s = Src[i];
    const uint32_t a = s >> 24;
    if (a == 0) continue;
    Dst[i] = a == 255 ? s : FxBlendPixelLanes(s, Dst[i]);
  }
}

void FxKeySpan(const TNyxFxColor* Src, TNyxFxColor* Dst, int32_t Count) noexcept {
  // Written as a select so the compiler can vectorise it; a key pixel stores Dst's own value.
  for (int32_t i = 0; i < Count; ++i) {
    const TNyxFxColor s = Src[i];
    Dst[i] = (s & kColorMask) == kNyxFxKeyColor ? Dst[i] : (s | kAlphaMask);
  }
}

namespace {

// Copies runs that do not overlap, 64 bytes a step in 16-byte moves. The library's memmove
// switches to a string move for runs of a few KiB, and that runs several times slower when the
// target lies a few bytes past the source modulo 4 KiB, which is where two images of one size
// allocated one after the other land.
void CopyDisjoint(const TNyxFxColor* Src, TNyxFxColor* Dst, int32_t Count) noexcept {
  int32_t i = 0;
#if defined(__SSE2__)
  for (; i + 16 <= Count; i += 16) {
    // The source a page ahead: the processor's own fetching starts again at every page of a
    // row copied from memory (an address only, never read).
    FxPrefetchAhead(Src + i, 4096);
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(Src + i));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(Src + i + 4));
    const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(Src + i + 8));
    const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(Src + i + 12));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(Dst + i), a);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(Dst + i + 4), b);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(Dst + i + 8), c);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(Dst + i + 12), d);
  }
#endif
  std::memcpy(Dst + i, Src + i, static_cast<size_t>(Count - i) * sizeof(TNyxFxColor));
}

}  // namespace

void FxCopySpan(const TNyxFxColor* Src, TNyxFxColor* Dst, int32_t Count) noexcept {
  if (Count <= 0 || Src == Dst) return;
  const auto s = reinterpret_cast<uintptr_t>(Src);
  const auto d = reinterpret_cast<uintptr_t>(Dst);
  const uintptr_t bytes = static_cast<uintptr_t>(Count) * sizeof(TNyxFxColor);
  if (d < s + bytes && s < d + bytes) {  // a move within one run
    std::memmove(Dst, Src, static_cast<size_t>(bytes));
    return;
  }
  CopyDisjoint(Src, Dst, Count);
}

void FxFillSpan(TNyxFxColor* Dst, int32_t Count, TNyxFxColor Value) noexcept {
  for (int32_t i = 0; i < Count; ++i) Dst[i] = Value;
}

void FxFillBlock(TNyxFxColor* Bits, int32_t Width, int32_t X1, int32_t Y1, int32_t X2, int32_t Y2,
                 TNyxFxColor Value) noexcept {
  if (X2 < X1 || Y2 < Y1) return;
  for (int32_t y = Y1; y <= Y2; ++y)
    FxFillSpan(Bits + static_cast<int64_t>(y) * Width + X1, X2 - X1 + 1, Value);
}

void FxSetAlphaSpan(TNyxFxColor* Dst, int32_t Count, uint8_t Alpha) noexcept {
  const TNyxFxColor a = static_cast<TNyxFxColor>(Alpha) << 24;
  for (int32_t i = 0; i < Count; ++i) Dst[i] = (Dst[i] & kColorMask) | a;
}

void FxSetAlphaBlock(TNyxFxColor* Bits, int32_t Width, int32_t X1, int32_t Y1, int32_t X2, int32_t Y2,
                     uint8_t Alpha) noexcept {
  if (X2 < X1 || Y2 < Y1) return;
  for (int32_t y = Y1; y <= Y2; ++y)
    FxSetAlphaSpan(Bits + static_cast<int64_t>(y) * Width + X1, X2 - X1 + 1, Alpha);
}

void FxClearKeyAlpha(TNyxFxColor* Dst, int32_t Count, TNyxFxColor Key) noexcept {
  const TNyxFxColor key = Key & kColorMask;
  for (int32_t i = 0; i < Count; ++i) {
    const TNyxFxColor d = Dst[i];
    Dst[i] = (d & kColorMask) == key ? (d & kColorMask) : d;
  }
}

}  // namespace nyx
