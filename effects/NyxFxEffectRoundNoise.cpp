// Stream (columns flowing down after smoothed random delays) and Plasma (a soft threshold over a
// fixed pattern built from sine and cosine tables and a banded palette).
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "base/NyxArith.h"
#include "base/NyxRandom.h"
#include "effects/NyxFxEffectKit.h"
#include "effects/NyxFxEffectRound.h"

namespace nyx {

namespace {

// ---- Stream ---------------------------------------------------------------------------------

constexpr int32_t kStreamMaxDelay = 80;
constexpr int32_t kStreamSmoothPasses = 8;

// ---- Plasma ---------------------------------------------------------------------------------

constexpr int32_t kPlasmaSize = 512;
constexpr int32_t kPlasmaMask = kPlasmaSize - 1;

struct TPlasmaTables {
  std::array<uint16_t, kPlasmaSize> SinT{};
  std::array<uint16_t, kPlasmaSize> CosT{};
  std::array<uint8_t, kPlasmaSize> Pal{};
};

TPlasmaTables BuildPlasmaTables() noexcept {
  TPlasmaTables t;
  // 2*pi as the nearest extended value; the angle, the sine and the scaling stay extended until
  // Trunc. A full +256 at the crest wraps to 0 through the mask.
  constexpr Extended kTwoPi = 6.283185307179586476925286766559005768L;
  for (int32_t i = 0; i < kPlasmaSize; ++i) {
    const Extended angle = kTwoPi * static_cast<Extended>(i) / static_cast<Extended>(kPlasmaSize);
    t.SinT[i] = static_cast<uint16_t>((Trunc(std::sin(angle) * 256.0L) + 256) & kPlasmaMask);
    t.CosT[i] = static_cast<uint16_t>((Trunc(std::cos(angle) * 256.0L) + 256) & kPlasmaMask);
  }

  // 13 control values spread over 511 entries in 16.16 fixed point. Within half a step of a
  // control value the entry snaps to it, which keeps the bands' plateaus flat.
  constexpr std::array<int32_t, 13> kControl = {255, 255, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255};
  const int32_t step = (12 << 16) / (kPlasmaSize - 1);
  int32_t acc = 0;
  for (int32_t i = 0; i < kPlasmaSize - 1; ++i) {
    const int32_t k = acc >> 16;
    const int32_t lo = kControl[k];
    const int32_t hi = kControl[k + 1];
    const int32_t f2 = acc & 0xFFFF;
    const int32_t f1 = 65536 - f2;
    int32_t value;
    if (step - f1 > f1)
      value = hi;
    else if (step - f2 > f2)
      value = lo;
    else
      value = (lo * f1 + hi * f2) >> 16;
    t.Pal[i] = static_cast<uint8_t>(value);
    acc += step;
  }
  t.Pal[kPlasmaSize - 1] = static_cast<uint8_t>(kControl[12]);
  return t;
}

const TPlasmaTables& PlasmaTables() noexcept {
  static const TPlasmaTables tables = BuildPlasmaTables();
  return tables;
}

// The pattern of a row depends on y only through b = CosT[y] (which shifted period it reads) and
// a = SinT[y] (where it starts reading): Pattern[b][j] = Pal[(SinT[j] + b) & 511], the cell
// (x, y) reading Pattern[b][(x + a) & 511]. Built once (256 KiB), so a frame is one saturating
// subtraction per cell instead of three dependent table reads.
struct TPlasmaPatterns {
  std::array<std::array<uint8_t, kPlasmaSize>, kPlasmaSize> Pattern{};
};

const TPlasmaPatterns& PlasmaPatterns() noexcept {
  static TPlasmaPatterns patterns;  // static storage: too large for a thread's stack
  [[maybe_unused]] static const bool built = [] {
    const TPlasmaTables& t = PlasmaTables();
    for (int32_t b = 0; b < kPlasmaSize; ++b)
      for (int32_t j = 0; j < kPlasmaSize; ++j) patterns.Pattern[b][j] = t.Pal[(t.SinT[j] + b) & kPlasmaMask];
    return true;
  }();
  return patterns;
}

// dst[i] = clamp(base - src[i], 0, 255) for 0 <= base <= 510: a saturating byte subtraction from
// base below 256, and 255 less the saturating excess of src over base - 255 above.
void PlasmaCells(uint8_t* dst, const uint8_t* src, int32_t n, int32_t base) noexcept {
  int32_t i = 0;
#if defined(__SSE2__)
  if (base <= 255) {
    const __m128i b = _mm_set1_epi8(static_cast<char>(base));
    for (; i + 16 <= n; i += 16) {
      const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), _mm_subs_epu8(b, s));
    }
  } else {
    const __m128i over = _mm_set1_epi8(static_cast<char>(base - 255)), all = _mm_set1_epi8(-1);
    for (; i + 16 <= n; i += 16) {
      const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), _mm_sub_epi8(all, _mm_subs_epu8(s, over)));
    }
  }
#endif
  for (; i < n; ++i) dst[i] = static_cast<uint8_t>(std::clamp(base - int32_t{src[i]}, 0, 255));
}

}  // namespace

void FxStream(uint8_t* Map, int32_t W, int32_t H, uint8_t Percent) {
  if (Map == nullptr || W < 1 || H < 1) return;
  const int32_t p = Percent > 100 ? 100 : Percent;

  // The draws happen at every percent, p = 0 included, so the generator ends in the same place.
  FxRandSeed(static_cast<uint32_t>(W) * static_cast<uint32_t>(H));
  std::vector<int32_t> q(static_cast<size_t>(W));
  for (int32_t x = 0; x < W; ++x) q[x] = -static_cast<int32_t>(FxRandNext(kStreamMaxDelay));

  // In-place passes: q[x - 1] is already smoothed when q[x] is computed. Pass k leaves the first
  // and last k columns alone, so narrow grids simply skip the passes without inner columns.
  for (int32_t k = 1; k <= kStreamSmoothPasses; ++k) {
    for (int32_t x = k; x <= W - 1 - k; ++x) q[x] = Div(q[x - 1] + 2 * q[x] + q[x + 1], 4);
  }

  // After s steps a column whose start is q[x] has filled rows 0..s - 1 + q[x].
  const int32_t s = MulDiv(H + kStreamMaxDelay - 1, p, 100) + 1;
  std::vector<int32_t> last(static_cast<size_t>(W));
  int32_t deepest = -1;
  for (int32_t x = 0; x < W; ++x) {
    last[x] = std::min(H - 1, s - 1 + q[x]);
    deepest = std::max(deepest, last[x]);
  }
  // The depths change slowly from column to column, so in blocks of columns most rows are wholly
  // filled (at or above the block's shallowest column) or wholly left (below its deepest); only
  // the rows between are read cell by cell.
  constexpr int32_t kBlock = 64;
  const int32_t blocks = (W + kBlock - 1) / kBlock;
  std::vector<int32_t> shallowest(static_cast<size_t>(blocks)), deepestOf(static_cast<size_t>(blocks));
  for (int32_t b = 0; b < blocks; ++b) {
    const auto from = last.begin() + b * kBlock, to = last.begin() + std::min(W, (b + 1) * kBlock);
    shallowest[b] = *std::min_element(from, to);
    deepestOf[b] = *std::max_element(from, to);
  }
  for (int32_t y = 0; y <= deepest; ++y) {
    uint8_t* row = Map + static_cast<size_t>(y) * static_cast<size_t>(W);
    for (int32_t b = 0; b < blocks; ++b) {
      if (y > deepestOf[b]) continue;
      const int32_t x0 = b * kBlock, x1 = std::min(W, x0 + kBlock);
      if (y <= shallowest[b]) {
        std::memset(row + x0, 255, static_cast<size_t>(x1 - x0));
        continue;
      }
      for (int32_t x = x0; x < x1; ++x) row[x] = y <= last[x] ? uint8_t{255} : row[x];
    }
  }
}

void FxPlasma(uint8_t* Map, int32_t W, int32_t H, uint8_t Percent) noexcept {
  if (Map == nullptr || W < 1 || H < 1) return;
  const int32_t p = Percent > 100 ? 100 : Percent;
  const TPlasmaTables& t = PlasmaTables();
  const TPlasmaPatterns& patterns = PlasmaPatterns();
  const int32_t base = MulDiv(2 * p, 255, 100);
  for (int32_t y = 0; y < H; ++y) {
    const uint8_t* pattern = patterns.Pattern[t.CosT[y & kPlasmaMask]].data();
    uint8_t* row = Map + static_cast<size_t>(y) * static_cast<size_t>(W);
    // The row reads the period from a on, wrapping round to 0 every 512 cells.
    int32_t j = t.SinT[y & kPlasmaMask];
    for (int32_t x = 0; x < W;) {
      const int32_t n = std::min(W - x, kPlasmaSize - j);
      PlasmaCells(row + x, pattern + j, n, base);
      x += n;
      j = 0;
    }
  }
}

}  // namespace nyx
