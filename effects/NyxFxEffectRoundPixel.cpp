// Pixel, Pixel fade and Pixel line: cells revealed in the order in which the generator, seeded
// with the cell count, first hits them. The order is remembered per cell count so that a frame
// near 100 % does not redraw the N ln N numbers of the retry loop; the generator is then moved
// by jump-ahead to exactly where the retry loop would have left it.
#include <array>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <mutex>
#include <new>
#include <vector>

#include "base/NyxArith.h"
#include "effects/NyxFxEffectKit.h"
#include "effects/NyxFxEffectRound.h"

namespace nyx {

namespace {

constexpr uint32_t kLcgMultiplier = 134775813u;
constexpr uint32_t kLcgIncrement = 1u;

// The state after Steps advances of state = state * a + 1 (mod 2^32), by composing the affine
// map with itself in O(log Steps): f^2(s) = a^2 s + (a c + c).
uint32_t LcgAdvance(uint32_t state, uint64_t steps) noexcept {
  uint32_t accMul = 1, accAdd = 0;
  uint32_t curMul = kLcgMultiplier, curAdd = kLcgIncrement;
  while (steps != 0) {
    if (steps & 1) {
      accMul *= curMul;
      accAdd = accAdd * curMul + curAdd;
    }
    curAdd = (curMul + 1) * curAdd;
    curMul *= curMul;
    steps >>= 1;
  }
  return accMul * state + accAdd;
}

// The retry-until-empty sequence of one cell count, revealed as far as any call has needed it.
// Rank[cell] is the position at which the cell is first hit (kHidden while not yet reached);
// Draws[k] is how many numbers the first k reveals took.
class TRevealOrder {
 public:
  static constexpr uint32_t kHidden = std::numeric_limits<uint32_t>::max();

  explicit TRevealOrder(uint32_t cells) : FCells(cells), FRank(cells, kHidden), FDraws(1, 0), FState(cells) {}

  uint32_t Cells() const noexcept { return FCells; }
  const uint32_t* Ranks() const noexcept { return FRank.data(); }
  uint64_t DrawsFor(uint32_t count) const noexcept { return FDraws[count]; }

  // Returns false when the draw count no longer fits the 32-bit table (never for grids a
  // transition can have); the caller then falls back to the plain reading.
  bool RevealUpTo(uint32_t count) {
    if (count <= FRevealed) return true;
    uint32_t state = FState;
    uint64_t draws = FDraws.back();
    while (FRevealed < count) {
      state = state * kLcgMultiplier + kLcgIncrement;
      ++draws;
      const uint32_t cell = static_cast<uint32_t>((static_cast<uint64_t>(FCells) * state) >> 32);
      if (FRank[cell] == kHidden) {
        if (draws > std::numeric_limits<uint32_t>::max()) return false;
        FRank[cell] = FRevealed++;
        FDraws.push_back(static_cast<uint32_t>(draws));
      }
    }
    FState = state;
    return true;
  }

 private:
  uint32_t FCells;
  std::vector<uint32_t> FRank;
  std::vector<uint32_t> FDraws;
  uint32_t FState;  // after the last reveal
  uint32_t FRevealed = 0;
};

// A few orders are kept: a tiled or rotated transition meets up to four distinct tile sizes.
// An order costs 8 bytes a cell; the budget (64 MiB, a 3840 x 2160 grid fits) bounds what is
// kept, and beyond it the plain reading runs instead (same maps, just slower).
constexpr size_t kCachedOrders = 4;
constexpr uint64_t kCachedCellBudget = uint64_t{8} << 20;

class TRevealCache {
 public:
  // The order for a cell count, revealed up to count, or nullptr when it cannot be kept.
  TRevealOrder* Acquire(uint32_t cells, uint32_t count) noexcept {
    if (cells > kCachedCellBudget) return nullptr;
    try {
      size_t slot = Find(cells);
      if (slot == kCachedOrders) slot = Make(cells);
      Touch(slot);
      if (!FOrders[slot]->RevealUpTo(count)) {
        FOrders[slot].reset();
        return nullptr;
      }
      return FOrders[slot].get();
    } catch (const std::bad_alloc&) {
      for (auto& order : FOrders)
        if (order && order->Cells() == cells) order.reset();
      return nullptr;
    }
  }

  std::mutex& Lock() noexcept { return FLock; }

  void Forget() noexcept {
    std::lock_guard<std::mutex> guard(FLock);
    for (auto& order : FOrders) order.reset();
  }

 private:
  size_t Find(uint32_t cells) const noexcept {
    for (size_t i = 0; i < kCachedOrders; ++i)
      if (FOrders[i] && FOrders[i]->Cells() == cells) return i;
    return kCachedOrders;
  }

  // Evicts least recently used orders until the new one fits the budget and a slot is free.
  size_t Make(uint32_t cells) {
    auto held = [&] {
      uint64_t total = 0;
      for (const auto& order : FOrders)
        if (order) total += order->Cells();
      return total;
    };
    for (;;) {
      size_t freeSlot = kCachedOrders;
      for (size_t i = 0; i < kCachedOrders; ++i)
        if (!FOrders[i]) freeSlot = i;
      if (freeSlot != kCachedOrders && held() + cells <= kCachedCellBudget) {
        FOrders[freeSlot] = std::make_unique<TRevealOrder>(cells);
        return freeSlot;
      }
      size_t oldest = kCachedOrders;
      for (size_t i = 0; i < kCachedOrders; ++i)
        if (FOrders[i] && (oldest == kCachedOrders || FUsed[i] < FUsed[oldest])) oldest = i;
      FOrders[oldest].reset();
    }
  }

  void Touch(size_t slot) noexcept { FUsed[slot] = ++FClock; }

  std::mutex FLock;
  std::array<std::unique_ptr<TRevealOrder>, kCachedOrders> FOrders;
  std::array<uint64_t, kCachedOrders> FUsed{};
  uint64_t FClock = 0;
};

TRevealCache& RevealCache() {
  static TRevealCache cache;
  return cache;
}

int64_t RoundExt(Extended x) noexcept {
  return RoundHalfEven(x);
}

// Round(p / 100 x n) with p / 100 formed first, in extended.
int64_t ScaleByPercent(uint8_t p, int64_t n) noexcept {
  return RoundExt(static_cast<Extended>(p) / 100.0L * static_cast<Extended>(n));
}

// Round(p * n / 100) with the integer product first.
int64_t PercentOfCount(uint8_t p, int64_t n) noexcept {
  return RoundExt(static_cast<Extended>(static_cast<int64_t>(p) * n) / 100.0L);
}

// The plain retry loop: draw until an unmarked cell turns up, mark it, count times.
void PlainReveal(uint8_t* marks, uint32_t cells, uint32_t count, uint8_t value) noexcept {
  FxRandSeed(cells);
  for (uint32_t k = 0; k < count; ++k) {
    uint32_t i;
    do {
      i = FxRandNext(cells);
    } while (marks[i] != 0);
    marks[i] = value;
  }
}

// Writes value into every cell among the first count of the reveal order and leaves the
// generator where the retry loop would have. Returns false when the order is not available.
bool CachedReveal(uint8_t* Map, uint32_t cells, uint32_t count, uint8_t value) noexcept {
  TRevealCache& cache = RevealCache();
  std::lock_guard<std::mutex> guard(cache.Lock());
  TRevealOrder* order = cache.Acquire(cells, count);
  if (order == nullptr) return false;
  const uint32_t* rank = order->Ranks();
  for (uint32_t i = 0; i < cells; ++i) Map[i] = rank[i] < count ? value : Map[i];
  FxRandSeed(LcgAdvance(cells, order->DrawsFor(count)));
  return true;
}

// Pixel and Pixel fade differ only in how the count and the value are rounded.
void RevealCells(uint8_t* Map, int32_t W, int32_t H, uint32_t count, uint8_t value) noexcept {
  const uint32_t cells = static_cast<uint32_t>(W) * static_cast<uint32_t>(H);
  if (!CachedReveal(Map, cells, count, value)) PlainReveal(Map, cells, count, value);
}

bool GridFits(int32_t W, int32_t H) noexcept {
  return static_cast<uint64_t>(W) * static_cast<uint64_t>(H) <= std::numeric_limits<uint32_t>::max();
}

void PixelBody(uint8_t* Map, int32_t W, int32_t H, uint8_t p) noexcept {
  if (!GridFits(W, H)) return;
  const int64_t cells = static_cast<int64_t>(W) * H;
  RevealCells(Map, W, H, static_cast<uint32_t>(ScaleByPercent(p, cells)), 255);
}

void PixelFadeBody(uint8_t* Map, int32_t W, int32_t H, uint8_t p) noexcept {
  if (!GridFits(W, H)) return;
  const int64_t cells = static_cast<int64_t>(W) * H;
  const uint8_t value = static_cast<uint8_t>(ScaleByPercent(p, 255));
  RevealCells(Map, W, H, static_cast<uint32_t>(PercentOfCount(p, cells)), value);
}

// The value of column i: the ramp falls by o percent per column from 2p at the left edge.
// o is a stored double; the product and the difference are formed in extended.
uint8_t PixelLineColumnValue(uint8_t p, double o, int32_t i) noexcept {
  int64_t u = RoundExt(static_cast<Extended>(2 * p) - static_cast<Extended>(i) * static_cast<Extended>(o));
  if (u < 0) u = 0;
  const int64_t v = RoundExt(static_cast<Extended>(u) / 100.0L * 255.0L);
  return v > 255 ? uint8_t{255} : static_cast<uint8_t>(v);
}

void PixelLineBody(uint8_t* Map, int32_t W, int32_t H, uint8_t p) {
  if (!GridFits(W, H)) return;
  const uint32_t cells = static_cast<uint32_t>(W) * static_cast<uint32_t>(H);
  const uint32_t count = static_cast<uint32_t>(PercentOfCount(p, static_cast<int64_t>(cells)));
  const int64_t h = ScaleByPercent(p, 2 * static_cast<int64_t>(W) - 1);
  const double o = static_cast<double>(static_cast<Extended>(W) * 0.1L / static_cast<Extended>(p));
  const int32_t lastColumn = static_cast<int32_t>(h < W - 1 ? h : W - 1);

  // The ramp alone would leave the far columns of wide grids (318 columns and more) short of
  // 255 in the last frame; the last frame shows the new image whole. The draws still happen
  // so the generator ends where it always does.
  const bool lastFrame = p >= 100;
  std::vector<uint8_t> columnValue(static_cast<size_t>(lastColumn) + 1);
  for (int32_t i = 0; i <= lastColumn; ++i) columnValue[i] = lastFrame ? 255 : PixelLineColumnValue(p, o, i);

  // Masks rather than branches: the marks are random, half of them near p = 50.
  auto writeMarked = [&](auto isMarked) {
    const uint8_t* value = columnValue.data();
    for (int32_t j = 0; j < H; ++j) {
      const size_t rowStart = static_cast<size_t>(j) * static_cast<size_t>(W);
      uint8_t* row = Map + rowStart;
      for (int32_t i = 0; i <= lastColumn; ++i) {
        const auto keep = static_cast<uint8_t>(isMarked(rowStart + static_cast<size_t>(i)) - 1);
        row[i] = static_cast<uint8_t>((row[i] & keep) | (value[i] & ~keep));
      }
    }
  };

  {
    TRevealCache& cache = RevealCache();
    std::lock_guard<std::mutex> guard(cache.Lock());
    if (TRevealOrder* order = cache.Acquire(cells, count)) {
      const uint32_t* rank = order->Ranks();
      writeMarked([&](size_t cell) { return static_cast<uint8_t>(rank[cell] < count); });
      FxRandSeed(LcgAdvance(cells, order->DrawsFor(count)));
      return;
    }
  }
  std::vector<uint8_t> mask(cells, 0);
  PlainReveal(mask.data(), cells, count, 1);
  writeMarked([&](size_t cell) { return static_cast<uint8_t>(mask[cell] != 0); });
}

}  // namespace

void FxPixel(uint8_t* Map, int32_t W, int32_t H, uint8_t Percent) noexcept {
  FxFadeEffect<PixelBody>(Map, W, H, Percent);
}

void FxPixelFade(uint8_t* Map, int32_t W, int32_t H, uint8_t Percent) noexcept {
  FxFadeEffect<PixelFadeBody>(Map, W, H, Percent);
}

void FxForgetPixelOrders() noexcept {
  RevealCache().Forget();
}

void FxPixelLine(uint8_t* Map, int32_t W, int32_t H, uint8_t Percent) {
  if (Map == nullptr || W < 1 || H < 1 || Percent == 0) return;
  PixelLineBody(Map, W, H, Percent > 100 ? uint8_t{100} : Percent);
}

}  // namespace nyx
