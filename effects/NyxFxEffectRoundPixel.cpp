// Pixel, Pixel fade and Pixel line: cells revealed in the order in which the generator, seeded
// with the cell count, first hits them. The order is remembered per cell count so that a frame
// near 100 % does not redraw the N ln N numbers of the retry loop; it is drawn on a thread of its
// own from the first call on, ahead of the frames. The generator is then moved by jump-ahead to
// exactly where the retry loop would have left it.
#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <mutex>
#include <new>
#include <thread>
#include <utility>
#include <vector>

#if defined(__linux__)
#include <sched.h>
#endif

#include "base/NyxArith.h"
#include "base/NyxRandom.h"
#include "effects/NyxFxEffectKit.h"
#include "effects/NyxFxEffectRound.h"
#include "effects/NyxFxRevealScan.h"

namespace nyx {

namespace {

std::atomic<bool> gRevealScanSimd{true};

bool RevealScanSimd() noexcept {
  static const bool avx2 = __builtin_cpu_supports("avx2");
  return avx2 && gRevealScanSimd.load(std::memory_order_relaxed);
}

// The state after Steps advances of state = state * a + 1 (mod 2^32), by composing the affine
// map with itself in O(log Steps): f^2(s) = a^2 s + (a c + c).
uint32_t LcgAdvance(uint32_t state, uint64_t steps) noexcept {
  uint32_t accMul = 1, accAdd = 0;
  uint32_t curMul = kFxRandMultiplier, curAdd = kFxRandIncrement;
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

}  // namespace

namespace {

// Where cell a of the procedure's W x H grid lands in the map of a slot turned by Rotation, as
// the engine's turn of the procedure's map places it (the quarter turns make it H x W): the
// turned forms write each cell straight there. The builder's hits are the grid's own cells; the
// order it publishes, and so the bucket tables, hold the places.
struct TCellPlace {
  TNyxFxRotation Rotation = krNone;
  uint32_t W = 1, H = 1;
  uint64_t Reciprocal = ~uint64_t{0};  // floor((2^64 - 1) / W): a / W by a multiplication

  TCellPlace() = default;
  TCellPlace(TNyxFxRotation rotation, uint32_t w, uint32_t h) noexcept
      : Rotation(rotation), W(w), H(h), Reciprocal(~uint64_t{0} / w) {}

  bool Quarter() const noexcept { return Rotation == krRotate90 || Rotation == krRotate270; }
  // Whether the two place every cell alike (the grid's shape matters to the quarter turns only).
  bool SameAs(const TCellPlace& o) const noexcept {
    return Rotation == o.Rotation && (!Quarter() || W == o.W);
  }

  uint32_t operator()(uint32_t a) const noexcept {
    switch (Rotation) {
      case krNone:
        return a;
      case krRotate180:
        return W * H - 1 - a;
      case krRotate90:
      case krRotate270:
        break;
    }
    // The product's high half is a / W or one below it.
    uint32_t y = static_cast<uint32_t>((static_cast<unsigned __int128>(a) * Reciprocal) >> 64);
    if (uint64_t{y + 1} * W <= a) ++y;
    const uint32_t x = a - y * W;
    return Rotation == krRotate90 ? (W - 1 - x) * H + y : x * H + (H - 1 - y);
  }
};

}  // namespace

void FxScanRevealPiecePlain(const uint64_t* Hit, uint32_t Cells, uint32_t State, uint32_t Count,
                            std::vector<TFxRevealCandidate>& Out) {
  const uint64_t n = Cells;
  uint32_t s = State;
  for (uint32_t k = 0; k < Count; ++k) {
    s = kFxRandMultiplier * s + kFxRandIncrement;
    const uint32_t cell = static_cast<uint32_t>((n * s) >> 32);
    if ((Hit[cell >> 6] & (uint64_t{1} << (cell & 63))) == 0) Out.push_back({k, cell});
  }
}

void FxScanRevealPiece(const uint64_t* Hit, uint32_t Cells, uint32_t State, uint32_t Count,
                       std::vector<TFxRevealCandidate>& Out) {
  int64_t done = 0;
  if (RevealScanSimd()) done = FxScanRevealPieceAvx2(Hit, Cells, State, Count, Out);
  if (done == Count) return;
  const size_t from = Out.size();
  FxScanRevealPiecePlain(Hit, Cells, LcgAdvance(State, static_cast<uint64_t>(done)),
                         Count - static_cast<uint32_t>(done), Out);
  for (size_t k = from; k < Out.size(); ++k) Out[k].Offset += static_cast<uint32_t>(done);
}

void FxSetRevealScanSimd(bool On) noexcept {
  gRevealScanSimd.store(On, std::memory_order_relaxed);
}

namespace {

std::atomic<int32_t> gRevealScanners{0};         // 0: the default
std::atomic<uint32_t> gRevealHold{0};            // tests: builders pause from this many reveals on
std::atomic<bool> gRevealThreads{true};          // tests: false makes the callers draw the orders
std::atomic<bool> gRevealTailByFrames{false};    // tests: only waiting frames scan the tail's pieces
std::atomic<uint32_t> gRevealPiecesByFrames{0};  // tests: how many pieces frames have scanned

// The retry-until-empty sequence of one cell count. A builder, on a thread of its own, draws the
// numbers in their order and publishes the cells as they are first hit: Order[k] is the k-th
// cell revealed, at its place in the map of the order's turn, and Draws[k] how many numbers the
// first k reveals took. The builder also keeps
// Bucket[cell], the 256th of the reveal order the cell falls in (kHidden while not yet written),
// for the reveals it has published: the first count cells are then those of the buckets below
// count's own, found with one byte comparison per cell, and the first ones of count's bucket,
// taken from Order. Those bucket writes land all over the table, so they are the builder's and
// not the frames'. The builder runs ahead of the frames: the last few percent of a dissolve take
// most of the N ln N numbers, and by the time a transition reaches them they have long been drawn.
class TRevealOrder {
 public:
  static constexpr uint8_t kHidden = 255;  // above every bucket a frame compares with

  TRevealOrder(uint32_t cells, const TCellPlace& place) : FCells(cells), FPlace(place), FState(cells) {}

  ~TRevealOrder() {
    FStop.store(true, std::memory_order_relaxed);
    if (FBuilder.joinable()) FBuilder.join();
  }

  TRevealOrder(const TRevealOrder&) = delete;
  TRevealOrder& operator=(const TRevealOrder&) = delete;

  uint32_t Cells() const noexcept { return FCells; }
  // Where the bucket tables hold each cell.
  const TCellPlace& Place() const noexcept { return FPlace; }

  // Starts the builder, which makes the tables first; without a thread the callers make them
  // and draw the numbers themselves.
  void Start() noexcept {
    if (!gRevealThreads.load(std::memory_order_relaxed)) {
      FThreadless = true;
      return;
    }
    try {
      FBuilder = std::thread([this] {
        if (Allocate()) {
          Build(FCells);
        } else {
          Fail();
        }
      });
    } catch (...) {
      FThreadless = true;
    }
  }

  bool Threadless() const noexcept { return FThreadless; }
  uint32_t Published() const noexcept { return FPublished.load(std::memory_order_acquire); }

  // How many of the first count reveals (count at least 1) a frame takes from the order: all of
  // them once they are published. While fewer are and the retry loop gets from there to count in
  // few draws, those published (0: none yet, the tables perhaps not even made): the frame draws
  // the rest itself rather than wait for the builder, which may still be waiting to be scheduled
  // or setting up its tables. Otherwise the frame waits for them; 0 when they never come.
  uint32_t Take(uint32_t count) noexcept {
    if (!FThreadless) {
      if (count > FAsked.load(std::memory_order_relaxed)) FAsked.store(count, std::memory_order_relaxed);
      const uint32_t published = FPublished.load(std::memory_order_acquire);
      if (published >= count) return count;
      if (FewDraws(published, count)) return published;
    }
    return RevealUpTo(count) ? count : 0;
  }

  // Waits until the first count (at least 1) reveals are published, and so the tables made.
  // False when they never will be (no memory for the tables, or a draw count beyond 32 bits,
  // which no grid a transition can have reaches): the caller then reads plainly.
  bool RevealUpTo(uint32_t count) noexcept {
    if (count > FAsked.load(std::memory_order_relaxed)) FAsked.store(count, std::memory_order_relaxed);
    if (FThreadless && !FFailed.load(std::memory_order_relaxed)) {
      if (!FOrder && !Allocate()) {
        Fail();
      } else {
        Build(count);
      }
    }
    // A frame that would wait scans pieces of the tail's open round itself, so the wait becomes
    // shared work (under load the builder and its scanners may be kept from their processors).
    uint32_t published = FPublished.load(std::memory_order_acquire);
    while (published < count && !FFailed.load(std::memory_order_acquire)) {
      const uint32_t seen = FSignal.load(std::memory_order_acquire);
      if (ScanPieces(true) == 0) {
        published = FPublished.load(std::memory_order_acquire);
        if (published >= count || FFailed.load(std::memory_order_acquire)) break;
        FSignal.wait(seen, std::memory_order_acquire);
      }
      published = FPublished.load(std::memory_order_acquire);
    }
    return published >= count;
  }

  // Whether the retry loop goes from From reveals to To in few draws: about N ln((N - From) /
  // (N - To)) of them, at most a sixteenth of the cells or a millisecond's worth.
  bool FewDraws(uint32_t From, uint32_t To) const noexcept {
    if (To >= FCells) return false;
    const double n = FCells;
    const double expected = n * std::log1p(static_cast<double>(To - From) / static_cast<double>(FCells - To));
    return expected <= std::max(n / 16, static_cast<double>(kFrameDraws));
  }

  // The bucket of reveal position k: floor(256 k / N), rising with k.
  uint32_t BucketOf(uint32_t k) const noexcept { return static_cast<uint32_t>((uint64_t{k} << 8) / FCells); }
  // The first position of bucket b: ceil(b N / 256).
  uint32_t FirstOfBucket(uint32_t b) const noexcept {
    return static_cast<uint32_t>((uint64_t{b} * FCells + 255) >> 8);
  }

  // The first count reveals as a frame reads them (after Open(count, view), count < N): every
  // cell whose Bucket is below Below, then Order[From .. count). Bucket is null (From 0) while
  // the tables are not set up or hold no whole bucket below count's. The table read is not
  // written while the view lives.
  struct TView {
    const uint8_t* Bucket = nullptr;
    uint8_t Below = 0;
    uint32_t From = 0;
    std::atomic<uint32_t>* Held = nullptr;
    TView() = default;
    TView(const TView&) = delete;
    TView& operator=(const TView&) = delete;
    ~TView() {
      if (Held != nullptr) Held->fetch_sub(1, std::memory_order_release);
    }
  };
  void Open(uint32_t count, TView& view) noexcept {
    if (!FRankReady.load(std::memory_order_acquire)) return;
    uint32_t side;
    for (;;) {
      side = FReadable.load();
      FReaders[side].fetch_add(1);
      if (FReadable.load() == side) break;  // else the builder may be writing it: the other one
      FReaders[side].fetch_sub(1, std::memory_order_release);
    }
    view.Held = &FReaders[side];
    // The buckets are written up to Written, which may lag behind count.
    const uint32_t b = BucketOf(std::min(count, FWritten[side].load(std::memory_order_relaxed)));
    if (b == 0) return;
    view.Bucket = FRank.get() + size_t{side} * FCells;
    view.Below = static_cast<uint8_t>(b);  // b < 256: count < N
    view.From = FirstOfBucket(b);
  }

  const uint32_t* Order() const noexcept { return FOrder.get(); }
  uint64_t DrawsFor(uint32_t count) const noexcept {
    const uint32_t wideFrom = FWideFrom.load(std::memory_order_relaxed);
    if (count >= wideFrom) return FDrawWide[count - wideFrom];
    return uint64_t{FDrawBase[count >> 6]} + FDrawOffset[count];
  }

 private:
  static constexpr uint32_t kPublishEvery = 16384;
  static constexpr uint32_t kFrameDraws = 1u << 18;  // about a millisecond of the retry loop
  static constexpr size_t kSlack = 4;                // the walk writes up to a batch past the last reveal

  bool Allocate() noexcept {
    try {
      FOrder = std::make_unique_for_overwrite<uint32_t[]>(static_cast<size_t>(FCells) + kSlack);
      FDrawBase = std::make_unique_for_overwrite<uint32_t[]>(static_cast<size_t>(FCells >> 6) + 1);
      FDrawOffset = std::make_unique_for_overwrite<uint16_t[]>(static_cast<size_t>(FCells) + 1);
      FStage = std::make_unique_for_overwrite<uint32_t[]>(kPublishEvery + 8);
      FHit.assign((static_cast<size_t>(FCells) + 63) / 64, 0);
    } catch (...) {
      return false;
    }
    FDrawBase[0] = 0;
    FDrawOffset[0] = 0;
    return true;
  }

  // Draws[k] (k from 0 up, one after the other) into its two bytes: a 32-bit base per 64 reveals
  // and a 16-bit offset from it, until a block of 64 spans more draws than that (near the end,
  // where one reveal takes about N draws); from there on 32 bits each, in a table made then.
  // False without memory for that table.
  bool PutDraws(uint32_t k, uint32_t v) noexcept {
    if (k >= FWideFromOwn) {
      FDrawWide[k - FWideFromOwn] = v;
      return true;
    }
    if ((k & 63) == 0) {
      FDrawBase[k >> 6] = v;
      FDrawOffset[k] = 0;
      return true;
    }
    const uint32_t offset = v - FDrawBase[k >> 6];
    if (offset <= std::numeric_limits<uint16_t>::max()) {
      FDrawOffset[k] = static_cast<uint16_t>(offset);
      return true;
    }
    try {
      FDrawWide = std::make_unique_for_overwrite<uint32_t[]>(size_t{FCells} + 1 - k);
    } catch (...) {
      return false;
    }
    FDrawWide[0] = v;
    FWideFromOwn = k;
    FWideFrom.store(k, std::memory_order_relaxed);  // read only for counts published after it
    return true;
  }

  void Fail() noexcept {
    FFailed.store(true, std::memory_order_release);
    Signal();
  }

  // Wakes the frames waiting for reveals: something was published, failed, or a round opened.
  void Signal() noexcept {
    FSignal.fetch_add(1, std::memory_order_release);
    FSignal.notify_all();
  }

  void Publish(uint32_t revealed) noexcept {
    FPublished.store(revealed, std::memory_order_release);
    Signal();
  }

  // The two bucket tables, all hidden, set up Chunk bytes at a time so that publishing goes on
  // between the pieces (the whole fill of fresh memory takes as long as several frames). Ready
  // once both are; without memory the frames keep reading Order.
  static constexpr uint32_t kRankChunk = 1u << 19;
  void SetUpRanks(uint64_t Chunk) noexcept {
    if (FRankFailed || FRankReady.load(std::memory_order_relaxed)) return;
    const uint64_t bytes = 2 * uint64_t{FCells};
    try {
      if (!FRank) FRank = std::make_unique_for_overwrite<uint8_t[]>(bytes);
    } catch (...) {
      FRankFailed = true;
      return;
    }
    const uint64_t n = std::min(Chunk, bytes - FRankFilled);
    std::fill_n(FRank.get() + FRankFilled, n, kHidden);
    FRankFilled += n;
    if (FRankFilled == bytes) FRankReady.store(true, std::memory_order_release);
  }

  // Brings the bucket table frames do not read up to the published reveals, once no frame holds
  // it any more, and makes it the one they read; the other follows at a later publish. Neither
  // side waits for the other, except the builder at the end (Wait) for the last one.
  void WriteBuckets(bool Wait) noexcept {
    if (!FRankReady.load(std::memory_order_relaxed)) return;
    const uint32_t* order = FOrder.get();
    for (;;) {
      const uint32_t readable = FReadable.load(std::memory_order_relaxed);  // the builder's to set
      const uint32_t other = 1 - readable;
      const uint32_t done = FWritten[other].load(std::memory_order_relaxed);
      const uint32_t current = FWritten[readable].load(std::memory_order_relaxed);
      if (done == FRevealed && current == FRevealed) return;
      // The writes land all over the table: a few thousand of them fetch most of its lines from
      // memory, an eighth of the cells fills each line many times over. So while the frames are
      // far behind the table they read, the other one waits for that many.
      if (!Wait && FRevealed - done < FCells / 8 &&
          uint64_t{current} >= uint64_t{FAsked.load(std::memory_order_relaxed)} + FCells / 8)
        return;
      if (FReaders[other].load() != 0) {
        if (!Wait || FStop.load(std::memory_order_relaxed)) return;
        std::this_thread::yield();  // a frame reads the table that was readable before
        continue;
      }
      uint8_t* bucket = FRank.get() + size_t{other} * FCells;
      uint32_t from = done;
      // Far behind the readable table, this one is first made its copy: one pass through both
      // costs less than the same bucket writes scattered over it again.
      if (current - done >= FCells / 64) {
        std::memcpy(bucket, FRank.get() + size_t{readable} * FCells, FCells);
        from = current;
      }
      for (uint32_t k = from; k < FRevealed;) {
        const uint32_t b = BucketOf(k);
        const uint32_t stop = std::min(FRevealed, FirstOfBucket(b + 1));
        for (; k < stop; ++k) bucket[order[k]] = static_cast<uint8_t>(b);
      }
      FWritten[other].store(FRevealed, std::memory_order_relaxed);
      FReadable.store(other);
      if (!Wait) return;
    }
  }

  // Draws until Target cells are revealed (all of them on the builder thread), publishing as it
  // goes. Four consecutive states come from one with the powers of the step, so the chain of
  // multiplications does not bound the pace; the draws are still examined in their order.
  void Build(uint32_t Target) noexcept {
    const uint32_t a1 = kFxRandMultiplier, c1 = kFxRandIncrement;
    const uint32_t a2 = a1 * a1, c2 = a1 * c1 + c1;
    const uint32_t a3 = a2 * a1, c3 = c2 * a1 + c1;
    const uint32_t a4 = a3 * a1, c4 = c3 * a1 + c1;
    const uint64_t n = FCells;
    uint64_t* hit = FHit.data();
    uint32_t* order = FOrder.get();
    uint32_t* stage = FStage.get();
    uint32_t state = FState;
    uint64_t drawn = FDrawn;
    uint32_t revealed = FRevealed;
    while (revealed < Target) {
      if (Target == FCells && !FThreadless && InTail(revealed)) {
        FState = state;
        FDrawn = drawn;
        FRevealed = revealed;
        BuildTail();
        break;
      }
      if (drawn + 4 > std::numeric_limits<uint32_t>::max()) {
        Fail();
        return;
      }
      const uint32_t batchStart = revealed;
      const uint32_t batchEnd =
          static_cast<uint32_t>(std::min<uint64_t>(Target, uint64_t{revealed} + kPublishEvery));
      // Also a bounded number of draws per batch, so a stop request is seen soon near the end.
      const uint64_t drawLimit =
          std::min<uint64_t>(std::numeric_limits<uint32_t>::max() - 4, drawn + (uint64_t{1} << 21));
      while (revealed < batchEnd && drawn <= drawLimit) {
        const uint32_t s[4] = {a1 * state + c1, a2 * state + c2, a3 * state + c3, a4 * state + c4};
        // Without a branch: early on every other draw reveals, no pattern a predictor could
        // learn. The slots past the last reveal are written and then written again.
        for (int k = 0; k < 4; ++k) {
          const uint32_t cell = static_cast<uint32_t>((n * s[k]) >> 32);
          const uint64_t bit = uint64_t{1} << (cell & 63);
          uint64_t& word = hit[cell >> 6];
          const uint64_t was = word;
          word = was | bit;
          order[revealed] = cell;
          stage[revealed + 1 - batchStart] = static_cast<uint32_t>(drawn + k + 1);
          revealed += (was & bit) == 0 ? 1u : 0u;
        }
        state = s[3];
        drawn += 4;
        // Draws past the last reveal change nothing: every cell is then hit.
        if (revealed == FCells) break;
      }
      for (uint32_t k = batchStart + 1; k <= revealed; ++k) {
        if (!PutDraws(k, stage[k - batchStart])) {
          Fail();
          return;
        }
      }
      if (FPlace.Rotation != krNone)
        for (uint32_t k = batchStart; k < revealed; ++k) order[k] = FPlace(order[k]);
      FState = state;
      FDrawn = drawn;
      FRevealed = revealed;
      Publish(revealed);
      // A piece of the rank table between batches: the early frames read Order meanwhile.
      if (!FThreadless) SetUpRanks(kRankChunk);
      WriteBuckets(false);
      for (uint32_t hold; !FThreadless && (hold = gRevealHold.load()) != 0 && revealed >= hold &&
                          !FStop.load(std::memory_order_relaxed);)
        std::this_thread::yield();
      if (FStop.load(std::memory_order_relaxed)) return;
    }
    if (!FStop.load(std::memory_order_relaxed)) {
      SetUpRanks(2 * uint64_t{FCells});  // what is left of it
      WriteBuckets(true);
    }
  }

  // The tail: once all but a sixteenth of the cells are revealed, nearly every draw hits a cell
  // already hit, and the last ones take most of the N ln N draws. The draws are then examined in
  // rounds, each split into consecutive pieces scanned on several threads at once, every piece
  // starting from its state reached by jump-ahead. A piece keeps the draws whose cell was not hit
  // when the round began (the hit set stays unchanged while the pieces run); the builder then
  // takes those candidates in draw order and reveals each cell the first time it comes up, as the
  // sequential walk does: the same order, the same draw counts.
  static constexpr uint32_t kTailMinCells = 1u << 16;  // below that the walk alone is quick
  static constexpr uint32_t kTailScanners = 4;
  static constexpr uint32_t kTailPiece = 1u << 21;  // the most draws per piece: a few milliseconds

  bool InTail(uint32_t revealed) const noexcept {
    return FCells >= kTailMinCells && uint64_t{FCells - revealed} * 16 <= FCells;
  }

  // Two scanners fewer than the processors this process may run on, so that the frames and the
  // rest of the program keep theirs (a preempted frame is a late one), but two from three
  // processors on: the frame at 100 % waits for the tail's end, which one scanner alone does not
  // reach ahead of frames played back to back. One means the walk alone.
  static uint32_t TailScanners() noexcept {
    const int32_t chosen = gRevealScanners.load(std::memory_order_relaxed);
    if (chosen > 0) return std::min(static_cast<uint32_t>(chosen), kTailScanners);
    uint32_t usable = std::thread::hardware_concurrency();
#if defined(__linux__)
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof(set), &set) == 0) usable = static_cast<uint32_t>(CPU_COUNT(&set));
#endif
    return std::clamp(usable > 2 ? std::max(usable - 2, 2u) : 1u, 1u, kTailScanners);
  }

  // A round is split into pieces that any of the builder, its scanners and a frame waiting for
  // the order takes as it comes (FClaim), so a preempted scanner holds up no more than its piece.
  static constexpr uint32_t kPiecesPerScanner = 4;
  static constexpr uint32_t kMaxPieces = kTailScanners * kPiecesPerScanner;

  // Claims pieces of the open round and scans them until none is left unclaimed; how many it
  // scanned. The round's parameters are read only once a piece is claimed: the round cannot end
  // before that piece is done.
  uint32_t ScanPieces(bool Frame) noexcept {
    uint32_t scanned = 0;
    uint64_t claim = FClaim.load(std::memory_order_acquire);
    for (;;) {
      const uint32_t next = static_cast<uint32_t>(claim & 0xFFFF);
      const uint32_t pieces = static_cast<uint32_t>((claim >> 16) & 0xFFFF);
      if (next >= pieces) return scanned;
      if (!FClaim.compare_exchange_weak(claim, claim + 1, std::memory_order_acq_rel,
                                        std::memory_order_acquire))
        continue;
      ScanPiece(next);
      ++scanned;
      if (Frame) gRevealPiecesByFrames.fetch_add(1, std::memory_order_relaxed);
      claim = FClaim.load(std::memory_order_acquire);
    }
  }

  void ScanPiece(uint32_t k) noexcept {
    bool ok = true;
    try {
      FFound[k].clear();
      FxScanRevealPiece(FHit.data(), FCells, LcgAdvance(FRoundState, uint64_t{FRoundPiece} * k), FRoundPiece,
                        FFound[k]);
    } catch (...) {
      ok = false;  // out of memory for the candidates: the builder scans it again
    }
    FPieceOk[k] = ok;
    if (FPiecesDone.fetch_add(1, std::memory_order_acq_rel) + 1 == FRoundPieces) FPiecesDone.notify_all();
  }

  void BuildTail() noexcept {
    BuildTailRounds();
    // The candidates' room is not needed once the rounds are over: no piece is left to claim.
    for (auto& f : FFound) std::vector<TFxRevealCandidate>().swap(f);
  }

  void BuildTailRounds() noexcept {
    uint32_t scanners = TailScanners();
    // One scanner gains over the walk only with the AVX2 scan (three to four times the pace).
    if (scanners < 2) scanners = RevealScanSimd() ? 1 : 0;
    try {
      for (auto& f : FFound) f.reserve(kTailPiece / kPiecesPerScanner / 16);
    } catch (...) {
      scanners = 0;  // the walk goes on alone
    }
    const bool byFrames = gRevealTailByFrames.load(std::memory_order_relaxed);
    const uint64_t n = FCells;
    uint64_t* hit = FHit.data();
    uint32_t* order = FOrder.get();
    uint64_t roundId = FClaim.load(std::memory_order_relaxed) >> 32;
    while (FRevealed < FCells && scanners > 0) {
      // A candidate whose cell an earlier piece of the round reveals is examined for nothing, so
      // a round is short while many cells are left: about N / 64 candidates each.
      const uint64_t left = FCells - FRevealed;
      const uint32_t pieces = scanners * kPiecesPerScanner;
      const uint32_t piece = static_cast<uint32_t>(
          std::clamp<uint64_t>(n * n / (64 * left) / pieces, 1u << 14, kTailPiece / kPiecesPerScanner) &
          ~uint64_t{31});
      const uint64_t round = uint64_t{piece} * pieces;
      if (FDrawn + round > std::numeric_limits<uint32_t>::max()) break;  // the walk ends it
      FRoundState = FState;
      FRoundPiece = piece;
      FRoundPieces = pieces;
      FPiecesDone.store(0, std::memory_order_relaxed);
      FClaim.store((++roundId << 32) | (uint64_t{pieces} << 16), std::memory_order_release);
      Signal();
      std::vector<std::thread> helpers;
      if (!byFrames) {
        for (uint32_t k = 1; k < scanners; ++k) {
          try {
            helpers.emplace_back([this] { ScanPieces(false); });
          } catch (...) {
            break;  // the others take its pieces
          }
        }
        ScanPieces(false);
      } else {
        // Tests: the frames scan the round; a stop request leaves it to the builder.
        while (FPiecesDone.load(std::memory_order_acquire) != pieces) {
          if (FStop.load(std::memory_order_relaxed)) ScanPieces(false);
          std::this_thread::yield();
        }
      }
      for (uint32_t done; (done = FPiecesDone.load(std::memory_order_acquire)) != pieces;)
        FPiecesDone.wait(done, std::memory_order_acquire);
      for (std::thread& t : helpers) t.join();
      bool ok = true;
      for (uint32_t k = 0; k < pieces && ok; ++k) {
        if (FPieceOk[k]) continue;
        try {
          FFound[k].clear();
          FxScanRevealPiece(hit, FCells, LcgAdvance(FState, uint64_t{piece} * k), piece, FFound[k]);
        } catch (...) {
          ok = false;
        }
      }
      if (!ok) break;  // out of memory: the walk goes on from the round's start
      for (uint32_t k = 0; k < pieces && FRevealed < FCells; ++k) {
        const uint64_t first = FDrawn + uint64_t{piece} * k;
        for (const TFxRevealCandidate& c : FFound[k]) {
          const uint64_t bit = uint64_t{1} << (c.Cell & 63);
          uint64_t& word = hit[c.Cell >> 6];
          if ((word & bit) != 0) continue;
          word |= bit;
          order[FRevealed] = FPlace(c.Cell);
          if (!PutDraws(FRevealed + 1, static_cast<uint32_t>(first + c.Offset + 1))) {
            Fail();
            return;
          }
          ++FRevealed;
          if (FRevealed == FCells) break;
        }
      }
      FState = LcgAdvance(FState, round);
      FDrawn += round;
      Publish(FRevealed);
      WriteBuckets(false);
      if (FStop.load(std::memory_order_relaxed)) return;
    }
    if (FRevealed < FCells) WalkRest();
  }

  // The sequential walk from where the tail stopped, to the last cell.
  void WalkRest() noexcept {
    const uint64_t n = FCells;
    uint64_t* hit = FHit.data();
    while (FRevealed < FCells) {
      if (FDrawn + 1 > std::numeric_limits<uint32_t>::max()) {
        Fail();
        return;
      }
      const uint64_t stop =
          std::min<uint64_t>(std::numeric_limits<uint32_t>::max(), FDrawn + (uint64_t{1} << 21));
      while (FRevealed < FCells && FDrawn < stop) {
        FState = kFxRandMultiplier * FState + kFxRandIncrement;
        ++FDrawn;
        const uint32_t cell = static_cast<uint32_t>((n * FState) >> 32);
        const uint64_t bit = uint64_t{1} << (cell & 63);
        uint64_t& word = hit[cell >> 6];
        if ((word & bit) == 0) {
          word |= bit;
          FOrder[FRevealed] = FPlace(cell);
          if (!PutDraws(FRevealed + 1, static_cast<uint32_t>(FDrawn))) {
            Fail();
            return;
          }
          ++FRevealed;
        }
      }
      Publish(FRevealed);
      WriteBuckets(false);
      if (FStop.load(std::memory_order_relaxed)) return;
    }
  }

  const uint32_t FCells;
  const TCellPlace FPlace;
  std::unique_ptr<uint32_t[]> FOrder;
  // Draws[k]: FDrawBase[k / 64] + FDrawOffset[k], or FDrawWide[k - FWideFrom] from FWideFrom on.
  std::unique_ptr<uint32_t[]> FDrawBase;
  std::unique_ptr<uint16_t[]> FDrawOffset;
  std::unique_ptr<uint32_t[]> FDrawWide;
  std::atomic<uint32_t> FWideFrom{std::numeric_limits<uint32_t>::max()};
  uint32_t FWideFromOwn = std::numeric_limits<uint32_t>::max();  // the builder's copy
  std::unique_ptr<uint32_t[]> FStage;  // Draws of a batch of the walk, before they are packed
  // The builder's own: which cells were hit, where the generator stands.
  std::vector<uint64_t> FHit;
  uint32_t FState;
  uint64_t FDrawn = 0;
  uint32_t FRevealed = 0;
  // Order[0 .. Published) and Draws[0 .. Published] are final.
  std::atomic<uint32_t> FPublished{0};
  std::atomic<bool> FFailed{false};
  std::atomic<bool> FStop{false};
  // The bucket tables: set up and written by the builder, read by frames; indexed by place.
  std::unique_ptr<uint8_t[]> FRank;  // two tables of N bytes
  std::atomic<bool> FRankReady{false};
  uint64_t FRankFilled = 0;  // the builder's, until ready
  bool FRankFailed = false;
  std::atomic<uint32_t> FReadable{0};               // the table frames read
  std::array<std::atomic<uint32_t>, 2> FReaders{};  // the frames holding each
  std::array<std::atomic<uint32_t>, 2> FWritten{};  // Order[0 .. Written) have their buckets there
  std::atomic<uint32_t> FAsked{0};                  // the largest count a frame waited for
  std::atomic<uint32_t> FSignal{0};                 // bumped by Signal
  // The tail's open round: FClaim is the round's number (high half), its piece count (bits 16 to
  // 31) and the next piece to claim (low 16 bits); the rest is set before the round opens.
  std::atomic<uint64_t> FClaim{0};
  uint32_t FRoundState = 0, FRoundPiece = 0, FRoundPieces = 0;
  std::atomic<uint32_t> FPiecesDone{0};
  std::array<std::vector<TFxRevealCandidate>, kMaxPieces> FFound;
  std::array<bool, kMaxPieces> FPieceOk{};
  bool FThreadless = false;
  std::thread FBuilder;
};

// A few orders are kept: a tiled or rotated transition meets up to four distinct tile sizes, and
// each turn of a grid has bucket tables of its own.
// An order costs about 8.2 bytes a cell (the order 4, the draw counts 2, the two bucket tables 2,
// the hit bitmap 1/8); the budget (about 66 MiB, a 3840 x 2160 grid fits) bounds what is kept,
// and beyond it the plain reading runs instead (same maps, just slower).
constexpr size_t kCachedOrders = 4;
constexpr uint64_t kCachedCellBudget = uint64_t{8} << 20;

class TRevealCache {
 public:
  // The order for a cell count with its bucket tables placed as Place says, and in Taken how many
  // of the first count reveals a frame takes from it (TRevealOrder::Take); nullptr when it cannot
  // be kept or gives none.
  TRevealOrder* Acquire(uint32_t cells, uint32_t count, const TCellPlace& place, uint32_t& Taken) noexcept {
    // No reveals (the plain reading only seeds), or a grid too large to keep.
    if (count == 0 || cells > kCachedCellBudget) return nullptr;
    try {
      size_t slot = Find(cells, place);
      if (slot == kCachedOrders) {
        // The first call on a cell count reads plainly: its draws cost less than making the
        // order's tables and their first pages would, and the builder started here gets going
        // meanwhile, tables and all.
        slot = Make(cells, place);
        Touch(slot);
        FOrders[slot]->Start();
        return nullptr;
      }
      Touch(slot);
      // An order that failed stays, so that the calls beyond what it holds read plainly at once.
      Taken = FOrders[slot]->Take(count);
      return Taken != 0 ? FOrders[slot].get() : nullptr;
    } catch (const std::bad_alloc&) {
      for (auto& order : FOrders)
        if (order && order->Cells() == cells) order.reset();
      return nullptr;
    }
  }

  std::mutex& Lock() noexcept { return FLock; }

  // Starts the order of a cell count and turn if there is none yet, so that it is under way before
  // the first frame asks for it.
  void Prepare(uint32_t cells, const TCellPlace& place) noexcept {
    if (cells == 0 || cells > kCachedCellBudget) return;
    std::lock_guard<std::mutex> guard(FLock);
    try {
      size_t slot = Find(cells, place);
      if (slot == kCachedOrders) {
        slot = Make(cells, place);
        FOrders[slot]->Start();
      }
      Touch(slot);
    } catch (const std::bad_alloc&) {
    }
  }

  uint32_t Published(uint32_t cells) noexcept {
    std::lock_guard<std::mutex> guard(FLock);
    uint32_t most = 0;
    for (const auto& order : FOrders)
      if (order && order->Cells() == cells) most = std::max(most, order->Published());
    return most;
  }

  void Forget() noexcept {
    std::lock_guard<std::mutex> guard(FLock);
    for (auto& order : FOrders) order.reset();
  }

 private:
  size_t Find(uint32_t cells, const TCellPlace& place) const noexcept {
    for (size_t i = 0; i < kCachedOrders; ++i)
      if (FOrders[i] && FOrders[i]->Cells() == cells && FOrders[i]->Place().SameAs(place)) return i;
    return kCachedOrders;
  }

  // Evicts least recently used orders until the new one fits the budget and a slot is free.
  size_t Make(uint32_t cells, const TCellPlace& place) {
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
        FOrders[freeSlot] = std::make_unique<TRevealOrder>(cells, place);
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

// The plain retry loop: draw until an unmarked cell turns up, mark it, count times. Cell i is at
// marks[place(i)] (value is not 0).
void PlainReveal(uint8_t* marks, uint32_t cells, uint32_t count, uint8_t value,
                 const TCellPlace& place) noexcept {
  FxRandSeed(cells);
  for (uint32_t k = 0; k < count; ++k) {
    uint32_t i;
    do {
      i = FxRandNext(cells);
    } while (marks[place(i)] != 0);
    marks[place(i)] = value;
  }
}

// Map[i] = Value where Bucket[i] < Below. The compiler vectorises this plain loop (measured
// faster than a hand-written SSE2 one, 0.048 against 0.076 ms on a warm full-HD grid).
void WriteBucketsBelow(uint8_t* Map, const uint8_t* Bucket, uint32_t Cells, uint8_t Below,
                       uint8_t Value) noexcept {
  for (uint32_t i = 0; i < Cells; ++i) Map[i] = Bucket[i] < Below ? Value : Map[i];
}

// The same writing every cell: Value or 0, whatever Map held.
void WriteBucketsBelowWhole(uint8_t* Map, const uint8_t* Bucket, uint32_t Cells, uint8_t Below,
                            uint8_t Value) noexcept {
  for (uint32_t i = 0; i < Cells; ++i) Map[i] = Bucket[i] < Below ? Value : uint8_t{0};
}

// Writes value into every cell among the first count of the reveal order, at its place, and
// leaves the generator where the retry loop would have; Whole also writes 0 into the others (Map
// holds anything), else they keep what they hold. Returns false, having written nothing, when the
// order is not available.
bool CachedReveal(uint8_t* Map, uint32_t cells, uint32_t count, uint8_t value, const TCellPlace& place,
                  bool Whole) noexcept {
  TRevealCache& cache = RevealCache();
  std::lock_guard<std::mutex> guard(cache.Lock());
  uint32_t taken = 0;
  TRevealOrder* order = cache.Acquire(cells, count, place, taken);
  if (order == nullptr) return false;
  const uint32_t* revealed = order->Order();
  if (taken == cells) {
    std::fill_n(Map, cells, value);
  } else {
    TRevealOrder::TView view;
    order->Open(taken, view);
    if (view.Bucket != nullptr) {
      (Whole ? WriteBucketsBelowWhole : WriteBucketsBelow)(Map, view.Bucket, cells, view.Below, value);
    } else if (Whole) {
      std::memset(Map, 0, cells);
    }
    for (uint32_t k = view.From; k < taken; ++k) Map[revealed[k]] = value;
  }
  FxRandSeed(LcgAdvance(cells, order->DrawsFor(taken)));
  // The reveals not published yet, as the retry loop goes on from there (the revealed cells are
  // exactly those not 0).
  for (uint32_t k = taken; k < count; ++k) {
    uint32_t i;
    do {
      i = place(FxRandNext(cells));
    } while (Map[i] != 0);
    Map[i] = value;
  }
  return true;
}

// Pixel and Pixel fade differ only in how the count and the value are rounded. Whole: as in
// CachedReveal.
void RevealCells(uint8_t* Map, int32_t W, int32_t H, uint32_t count, uint8_t value, const TCellPlace& place,
                 bool Whole) noexcept {
  const uint32_t cells = static_cast<uint32_t>(W) * static_cast<uint32_t>(H);
  if (CachedReveal(Map, cells, count, value, place, Whole)) return;
  if (Whole) std::memset(Map, 0, cells);
  PlainReveal(Map, cells, count, value, place);
}

bool GridFits(int32_t W, int32_t H) noexcept {
  return static_cast<uint64_t>(W) * static_cast<uint64_t>(H) <= std::numeric_limits<uint32_t>::max();
}

// The bodies write the map of the W x H grid (the grid fits 32 bits) at the cells' places; with
// Whole every cell, else the marked ones only.
void PixelBody(uint8_t* Map, int32_t W, int32_t H, uint8_t p, const TCellPlace& place, bool Whole) noexcept {
  const int64_t cells = static_cast<int64_t>(W) * H;
  RevealCells(Map, W, H, static_cast<uint32_t>(ScaleByPercent(p, cells)), 255, place, Whole);
}

void PixelFadeBody(uint8_t* Map, int32_t W, int32_t H, uint8_t p, const TCellPlace& place,
                   bool Whole) noexcept {
  const int64_t cells = static_cast<int64_t>(W) * H;
  const uint8_t value = static_cast<uint8_t>(ScaleByPercent(p, 255));
  RevealCells(Map, W, H, static_cast<uint32_t>(PercentOfCount(p, cells)), value, place, Whole);
}

template <void (*Body)(uint8_t*, int32_t, int32_t, uint8_t, const TCellPlace&, bool)>
void PlainBody(uint8_t* Map, int32_t W, int32_t H, uint8_t p) noexcept {
  if (GridFits(W, H)) Body(Map, W, H, p, TCellPlace{}, false);
}

// At 0 % nothing is drawn, which is where a slot starts: the order its frames will read is
// started then, so that its builder is under way before the first frame.
void PrepareReveals(int32_t W, int32_t H, TNyxFxRotation Rotation) noexcept {
  RevealCache().Prepare(static_cast<uint32_t>(W) * static_cast<uint32_t>(H),
                        TCellPlace(Rotation, static_cast<uint32_t>(W), static_cast<uint32_t>(H)));
}

// The turned form of a body: the procedure's grid is R x C for the quarter turns. It raises what
// the body may raise (Pixel line's column values are allocated).
template <auto Body>
void TurnedBody(uint8_t* Map, int32_t C, int32_t R, TNyxFxRotation Rotation,
                uint8_t Percent) noexcept(noexcept(Body(nullptr, 0, 0, 0, std::declval<const TCellPlace&>(),
                                                        true))) {
  if (Map == nullptr || C < 1 || R < 1) return;
  const bool quarter = Rotation == krRotate90 || Rotation == krRotate270;
  const int32_t W = quarter ? R : C, H = quarter ? C : R;
  if (Percent == 0 || !GridFits(W, H)) {
    std::memset(Map, 0, static_cast<size_t>(C) * static_cast<size_t>(R));
    if (Percent == 0 && GridFits(W, H)) PrepareReveals(W, H, Rotation);
    return;
  }
  Body(Map, W, H, Percent > 100 ? uint8_t{100} : Percent,
       TCellPlace(Rotation, static_cast<uint32_t>(W), static_cast<uint32_t>(H)), true);
}

// The value of column i: the ramp falls by o percent per column from 2p at the left edge.
// o is a stored double; the product and the difference are formed in extended.
uint8_t PixelLineColumnValue(uint8_t p, double o, int32_t i) noexcept {
  int64_t u = RoundExt(static_cast<Extended>(2 * p) - static_cast<Extended>(i) * static_cast<Extended>(o));
  if (u < 0) u = 0;
  const int64_t v = RoundExt(static_cast<Extended>(u) / 100.0L * 255.0L);
  return v > 255 ? uint8_t{255} : static_cast<uint8_t>(v);
}

// The W x H grid's map (the grid fits 32 bits) at the cells' places, every cell written whatever
// Whole says: the revealed cells are marked as Pixel fade's count of them, 255, and then each
// mark takes its column's value.
void PixelLineBody(uint8_t* Map, int32_t W, int32_t H, uint8_t p, const TCellPlace& place, bool /*Whole*/) {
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

  RevealCells(Map, W, H, count, 255, place, true);
  // A mark (255) and its column's value give that value, no mark (0) gives 0; the columns past
  // the last one are 0 marked or not. Turned by a quarter, a map row is one grid column.
  const uint8_t* value = columnValue.data();
  const auto rowAt = [&](int32_t j, int32_t width) {
    return Map + static_cast<size_t>(j) * static_cast<size_t>(width);
  };
  switch (place.Rotation) {
    case krNone:
      for (int32_t j = 0; j < H; ++j) {
        uint8_t* row = rowAt(j, W);
        for (int32_t i = 0; i <= lastColumn; ++i) row[i] &= value[i];
        std::memset(row + lastColumn + 1, 0, static_cast<size_t>(W - 1 - lastColumn));
      }
      break;
    case krRotate180:  // map column x is grid column W - 1 - x
      for (int32_t j = 0; j < H; ++j) {
        uint8_t* row = rowAt(j, W);
        std::memset(row, 0, static_cast<size_t>(W - 1 - lastColumn));
        for (int32_t i = W - 1 - lastColumn; i < W; ++i) row[i] &= value[W - 1 - i];
      }
      break;
    case krRotate90:  // map row y is grid column W - 1 - y
      std::memset(Map, 0, static_cast<size_t>(W - 1 - lastColumn) * static_cast<size_t>(H));
      for (int32_t y = W - 1 - lastColumn; y < W; ++y) {
        uint8_t* row = rowAt(y, H);
        const uint8_t v = value[W - 1 - y];
        for (int32_t i = 0; i < H; ++i) row[i] &= v;
      }
      break;
    case krRotate270:  // map row y is grid column y
      for (int32_t y = 0; y <= lastColumn; ++y) {
        uint8_t* row = rowAt(y, H);
        const uint8_t v = value[y];
        for (int32_t i = 0; i < H; ++i) row[i] &= v;
      }
      std::memset(rowAt(lastColumn + 1, H), 0,
                  static_cast<size_t>(W - 1 - lastColumn) * static_cast<size_t>(H));
      break;
  }
}

}  // namespace

void FxPixel(uint8_t* Map, int32_t W, int32_t H, uint8_t Percent) noexcept {
  FxFadeEffect<PlainBody<PixelBody>>(Map, W, H, Percent);
}

void FxPixelFade(uint8_t* Map, int32_t W, int32_t H, uint8_t Percent) noexcept {
  FxFadeEffect<PlainBody<PixelFadeBody>>(Map, W, H, Percent);
}

void FxForgetPixelOrders() noexcept {
  RevealCache().Forget();
}

void FxSetRevealThreads(bool On) noexcept {
  gRevealThreads.store(On, std::memory_order_relaxed);
}

void FxHoldRevealBuilders(uint32_t Reveals) noexcept {
  gRevealHold.store(Reveals);
}

uint32_t FxRevealsPublished(uint32_t Cells) noexcept {
  return RevealCache().Published(Cells);
}

void FxLeaveRevealTailToFrames(bool On) noexcept {
  gRevealTailByFrames.store(On, std::memory_order_relaxed);
}

uint32_t FxRevealPiecesScannedByFrames() noexcept {
  return gRevealPiecesByFrames.load(std::memory_order_relaxed);
}

void FxSetRevealScanners(int32_t Count) noexcept {
  gRevealScanners.store(Count > 0 ? Count : 0, std::memory_order_relaxed);
}

void FxPixelLine(uint8_t* Map, int32_t W, int32_t H, uint8_t Percent) {
  if (Map == nullptr || W < 1 || H < 1 || Percent == 0 || !GridFits(W, H)) return;
  PixelLineBody(Map, W, H, Percent > 100 ? uint8_t{100} : Percent, TCellPlace{}, true);
}

namespace {
// A turned slot composes the map these write straight into their turned places, which saves it
// clearing a map, turning it and reading it back; unturned, they save the clearing.
const bool kTurnedRegistered = FxRegisterFadeTurned(FxPixel, TurnedBody<PixelBody>) &&
                               FxRegisterFadeTurned(FxPixelFade, TurnedBody<PixelFadeBody>) &&
                               FxRegisterFadeTurned(FxPixelLine, TurnedBody<PixelLineBody>);
}  // namespace

}  // namespace nyx
