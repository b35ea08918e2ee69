// Pixel, Pixel fade and Pixel line against a literal retry-until-empty reading: the same maps
// and the generator left in the same state, whatever order frames and grids come in; the known
// cells, the rounding of the counts in extended precision, and Pixel line's last frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <random>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

#include "base/NyxArith.h"
#include "base/NyxRandom.h"
#include "effects/NyxFxEffectKit.h"
#include "effects/NyxFxRevealScan.h"
#include "engine/NyxFxEffectCompose.h"
#include "tests/effects/RoundEffects.h"

namespace nyx {
namespace {

using roundtest::RunEffect;

enum class TPixelKind { Pixel, PixelFade, PixelLine };

// The three effects read straight from their rules, the retry loop drawing every number.
std::vector<uint8_t> LiteralPixel(TPixelKind kind, int32_t w, int32_t h, uint8_t p) {
  const int32_t n = w * h;
  std::vector<uint8_t> map(n, 0);
  if (p == 0) return map;
  FxRandSeed(static_cast<uint32_t>(n));
  const Extended fraction = static_cast<Extended>(p) / 100;
  const int64_t count = kind == TPixelKind::Pixel ? RoundHalfEven(fraction * n)
                                                  : RoundHalfEven(static_cast<Extended>(p * n) / 100);
  const uint8_t value = kind == TPixelKind::Pixel ? 255 : static_cast<uint8_t>(RoundHalfEven(fraction * 255));
  std::vector<uint8_t> mask(n, 0);
  for (int64_t k = 0; k < count; ++k) {
    uint32_t i;
    do i = FxRandNext(static_cast<uint32_t>(n));
    while (mask[i] != 0);
    mask[i] = value;
  }
  if (kind != TPixelKind::PixelLine) return mask;
  const int64_t last = RoundHalfEven(fraction * (2 * w - 1));
  const double o = static_cast<double>(w * 0.1L / p);
  for (int32_t i = 0; i <= last && i < w; ++i) {
    for (int32_t j = 0; j < h; ++j) {
      int64_t u = RoundHalfEven(2 * p - i * static_cast<Extended>(o));
      if (u < 0) u = 0;
      int64_t v = RoundHalfEven(static_cast<Extended>(u) / 100 * 255);
      if (v > 255) v = 255;
      if (mask[j * w + i] != 0) map[j * w + i] = static_cast<uint8_t>(v);
    }
  }
  return map;
}

TNyxFxFadeProc ProcOf(TPixelKind kind) {
  return kind == TPixelKind::Pixel ? FxPixel : kind == TPixelKind::PixelFade ? FxPixelFade : FxPixelLine;
}

TEST(RoundPixel, KnownCellsOnTenByTen) {
  const auto pixel = RunEffect(FxPixel, 10, 10, 5);
  const auto fade = RunEffect(FxPixelFade, 10, 10, 5);
  std::vector<uint8_t> expectedPixel(100, 0), expectedFade(100, 0);
  for (int cell : {1, 13, 14, 23, 99}) {
    expectedPixel[cell] = 255;
    expectedFade[cell] = 13;
  }
  EXPECT_EQ(pixel, expectedPixel);
  EXPECT_EQ(fade, expectedFade);
}

// Frames come in any order and grids alternate, so the remembered orders are built, extended
// and read back at lower counts; each frame must equal the literal reading and leave the
// generator where the literal reading leaves it.
TEST(RoundPixel, MatchesTheRetryLoopAndItsGeneratorState) {
  const std::pair<int32_t, int32_t> grids[] = {{10, 10},  {37, 23}, {64, 1},  {1, 50},
                                               {120, 80}, {23, 37}, {318, 1}, {7, 3}};
  const uint8_t percents[] = {1, 5, 37, 38, 60, 99, 100, 50, 2, 100, 13};
  for (TPixelKind kind : {TPixelKind::Pixel, TPixelKind::PixelFade, TPixelKind::PixelLine}) {
    for (uint8_t p : percents) {
      for (auto [w, h] : grids) {
        const auto expected = LiteralPixel(kind, w, h, p);
        const uint32_t expectedState = FxRandState();
        FxRandSeed(12345);  // the effect must reseed, not continue
        const auto actual = RunEffect(ProcOf(kind), w, h, p);
        ASSERT_EQ(FxRandState(), expectedState) << w << "x" << h << " p " << int(p);
        if (kind == TPixelKind::PixelLine && p == 100) {
          EXPECT_TRUE(std::all_of(actual.begin(), actual.end(), [](uint8_t c) { return c == 255; }));
        } else {
          ASSERT_EQ(actual, expected) << int(kind) << " " << w << "x" << h << " p " << int(p);
        }
      }
    }
  }
}

// A cold grid large enough that the order is still being drawn while the first frames are read
// (they take the cells from the published reveals, later frames from the rank table), frames in
// the order of a transition and then backwards: the same maps and generator state throughout.
TEST(RoundPixel, OrderDrawnAheadMatchesTheRetryLoop) {
  for (TPixelKind kind : {TPixelKind::Pixel, TPixelKind::PixelFade, TPixelKind::PixelLine}) {
    FxForgetPixelOrders();
    std::vector<uint8_t> percents;
    for (int p = 1; p <= 100; p += 9) percents.push_back(static_cast<uint8_t>(p));
    percents.push_back(99);
    percents.push_back(100);
    for (int p = 95; p >= 1; p -= 13) percents.push_back(static_cast<uint8_t>(p));
    for (uint8_t p : percents) {
      const auto expected = LiteralPixel(kind, 601, 401, p);
      const uint32_t expectedState = FxRandState();
      FxRandSeed(777);
      const auto actual = RunEffect(ProcOf(kind), 601, 401, p);
      ASSERT_EQ(FxRandState(), expectedState) << int(kind) << " p " << int(p);
      if (kind == TPixelKind::PixelLine && p == 100) continue;  // whole, checked elsewhere
      ASSERT_TRUE(actual == expected) << int(kind) << " p " << int(p);
    }
  }
}

// The turned forms the engine composes from, against the literal reading of the grid the turn
// gives the procedure, turned as the engine turns a procedure's map: every turn, the map written
// whole over whatever it held, the generator where the literal reading leaves it (untouched at
// p = 0). Cold grids read while their order is drawn (with the bucket tables of each turn), small
// ones, and all four turns and the plain procedure reading one grid size in turn.
TEST(RoundPixel, TurnedFormsGiveTheTurnedMapsOfTheRetryLoop) {
  struct TExpected {
    std::vector<uint8_t> Map;
    uint32_t State;
  };
  std::map<std::tuple<int, int32_t, int32_t, int>, TExpected> literal;  // kind, W, H, p
  const auto expectedOf = [&](TPixelKind kind, int32_t w, int32_t h, uint8_t p) -> const TExpected& {
    auto [at, fresh] = literal.try_emplace({static_cast<int>(kind), w, h, p});
    if (fresh) {
      FxRandSeed(31337);
      at->second.Map = LiteralPixel(kind, w, h, p);
      at->second.State = FxRandState();
      // The last frame shows the new image whole (see PixelLineLastFrameIsWholeOnWideGrids).
      if (kind == TPixelKind::PixelLine && p == 100)
        std::fill(at->second.Map.begin(), at->second.Map.end(), 255);
    }
    return at->second;
  };
  const uint8_t percents[] = {0, 2, 4, 9, 20, 38, 50, 63, 80, 94, 96, 98, 99, 100, 50, 1, 97};
  for (TPixelKind kind : {TPixelKind::Pixel, TPixelKind::PixelFade, TPixelKind::PixelLine}) {
    const TNyxFxFadeTurnedProc turned = FxFadeTurnedOf(ProcOf(kind));
    ASSERT_NE(turned, nullptr);
    for (auto [C, R] : {std::pair{601, 401}, std::pair{257, 256}, std::pair{37, 23}, std::pair{1, 50},
                        std::pair{64, 1}, std::pair{7, 3}}) {
      FxForgetPixelOrders();
      for (uint8_t p : percents) {
        // All four turns of one frame in turn, then the plain procedure on the unturned grid.
        for (int r = 0; r < 4; ++r) {
          const auto rotation = static_cast<TNyxFxRotation>(r);
          const bool quarter = rotation == krRotate90 || rotation == krRotate270;
          const int32_t w = quarter ? R : C, h = quarter ? C : R;
          const TExpected& e = expectedOf(kind, w, h, p);
          std::vector<uint8_t> want(e.Map.size());
          FxTurnFadeMap(e.Map.data(), want.data(), C, R, rotation);
          std::vector<uint8_t> got(want.size(), 0xA5);
          FxRandSeed(4711);
          const uint32_t untouched = FxRandState();
          turned(got.data(), C, R, rotation, p);
          const std::string what = std::to_string(static_cast<int>(kind)) + " " + std::to_string(C) + "x" +
                                   std::to_string(R) + " turn " + std::to_string(r) + " p " +
                                   std::to_string(p);
          ASSERT_EQ(FxRandState(), p == 0 ? untouched : e.State) << what;
          ASSERT_TRUE(got == want) << what;
        }
        const TExpected& e = expectedOf(kind, C, R, p);
        FxRandSeed(4711);
        const auto plain = RunEffect(ProcOf(kind), C, R, p);
        if (p != 0) {
          ASSERT_EQ(FxRandState(), e.State) << int(kind) << " plain p " << int(p);
        }
        ASSERT_TRUE(plain == e.Map) << int(kind) << " plain p " << int(p);
      }
    }
  }
}

// Frames asking for more reveals than the builder has published (started by the 0 % frame, held
// after its first batch):
// where the retry loop gets there in few draws, a frame takes the published ones from the order
// (its bucket tables not set up yet) and draws the rest itself, without waiting. The same maps and
// generator state as the literal reading, unturned and turned; then the builder goes on.
TEST(RoundPixel, FramesAheadOfTheBuilderDrawTheRestThemselves) {
  constexpr int32_t C = 601, R = 401;
  constexpr uint32_t cells = C * R;
  for (TPixelKind kind : {TPixelKind::Pixel, TPixelKind::PixelFade, TPixelKind::PixelLine}) {
    for (TNyxFxRotation rotation : {krNone, krRotate90}) {
      const int32_t w = rotation == krNone ? C : R, h = rotation == krNone ? R : C;
      const auto check = [&](uint8_t p) {
        const auto literal = LiteralPixel(kind, w, h, p);
        const uint32_t expectedState = FxRandState();
        std::vector<uint8_t> expected(literal.size()), actual(literal.size(), 0x5A);
        FxTurnFadeMap(literal.data(), expected.data(), C, R, rotation);
        if (kind == TPixelKind::PixelLine && p == 100) std::fill(expected.begin(), expected.end(), 255);
        FxRandSeed(1);
        FxFadeTurnedOf(ProcOf(kind))(actual.data(), C, R, rotation, p);
        ASSERT_EQ(FxRandState(), expectedState) << int(kind) << " turn " << int(rotation) << " p " << int(p);
        ASSERT_TRUE(actual == expected) << int(kind) << " turn " << int(rotation) << " p " << int(p);
      };
      FxForgetPixelOrders();
      FxHoldRevealBuilders(1);
      // The 0 % frame a slot starts with writes zeros, draws nothing and starts the builder.
      std::vector<uint8_t> start(cells, 0x77);
      FxRandSeed(5);
      const uint32_t before = FxRandState();
      FxFadeTurnedOf(ProcOf(kind))(start.data(), C, R, rotation, 0);
      ASSERT_EQ(FxRandState(), before);
      ASSERT_TRUE(std::all_of(start.begin(), start.end(), [](uint8_t c) { return c == 0; }));
      while (FxRevealsPublished(cells) == 0) std::this_thread::yield();
      check(1);
      const uint32_t held = FxRevealsPublished(cells);
      for (uint8_t p : {2, 9, 20, 35}) {
        check(p);
        if (HasFatalFailure()) break;
      }
      // The frames beyond what the builder held drew their own last cells.
      EXPECT_EQ(FxRevealsPublished(cells), held);
      EXPECT_LT(held, static_cast<uint32_t>(cells * 35 / 100));
      FxHoldRevealBuilders(0);
      if (HasFatalFailure()) return;
      for (uint8_t p : {60, 97, 100}) check(p);
    }
  }
}

// Without a builder thread (as where none can be started) the frames draw the order themselves,
// as far as each needs it: frames forwards, jumping and backwards, plain and turned, the same
// maps and generator state as the literal reading.
TEST(RoundPixel, OrdersDrawnWithoutAThreadMatchTheRetryLoop) {
  FxSetRevealThreads(false);
  for (TPixelKind kind : {TPixelKind::Pixel, TPixelKind::PixelFade, TPixelKind::PixelLine}) {
    FxForgetPixelOrders();
    for (int p : {1, 4, 30, 31, 90, 100, 50, 2, 99, 100}) {
      const auto percent = static_cast<uint8_t>(p);
      for (TNyxFxRotation rotation : {krNone, krRotate270}) {
        const int32_t C = 331, R = 199;
        const int32_t w = rotation == krNone ? C : R, h = rotation == krNone ? R : C;
        const auto literal = LiteralPixel(kind, w, h, percent);
        const uint32_t expectedState = FxRandState();
        std::vector<uint8_t> expected(literal.size()), actual(literal.size(), 0x3C);
        FxTurnFadeMap(literal.data(), expected.data(), C, R, rotation);
        if (kind == TPixelKind::PixelLine && p == 100) std::fill(expected.begin(), expected.end(), 255);
        FxRandSeed(2);
        FxFadeTurnedOf(ProcOf(kind))(actual.data(), C, R, rotation, percent);
        ASSERT_EQ(FxRandState(), expectedState) << int(kind) << " turn " << int(rotation) << " p " << p;
        ASSERT_TRUE(actual == expected) << int(kind) << " turn " << int(rotation) << " p " << p;
      }
      // The frames draw no further than they need (a builder thread draws on to the end).
      if (p == 4) {
        EXPECT_LT(FxRevealsPublished(331 * 199), 331u * 199u / 20u);
      }
    }
  }
  FxSetRevealThreads(true);
}

// Frames that jump far ahead of the last one right after a cold start, back to back: the bucket
// table they read may then hold fewer reveals than they need (the builder fills it in large
// steps while the frames are far behind it), and the rest comes from the order. Several cold
// starts, since where the builder stands when a frame asks depends on the threads' timing.
TEST(RoundPixel, FramesJumpingAheadOfTheBucketTablesMatchTheRetryLoop) {
  constexpr int32_t w = 719, h = 601;
  const int percents[] = {1, 55, 2, 90, 30, 97, 99, 60, 100, 96};
  for (TPixelKind kind : {TPixelKind::Pixel, TPixelKind::PixelFade, TPixelKind::PixelLine}) {
    std::vector<std::vector<uint8_t>> expected;
    std::vector<uint32_t> expectedState;
    for (int p : percents) {
      expected.push_back(LiteralPixel(kind, w, h, static_cast<uint8_t>(p)));
      expectedState.push_back(FxRandState());
    }
    for (int start = 0; start < 3; ++start) {
      FxForgetPixelOrders();
      std::vector<std::vector<uint8_t>> actual;
      std::vector<uint32_t> actualState;
      for (int p : percents) {
        actual.push_back(RunEffect(ProcOf(kind), w, h, static_cast<uint8_t>(p)));
        actualState.push_back(FxRandState());
      }
      for (size_t i = 0; i < std::size(percents); ++i) {
        ASSERT_EQ(actualState[i], expectedState[i]) << int(kind) << " p " << percents[i];
        if (kind == TPixelKind::PixelLine && percents[i] == 100) continue;  // whole, checked elsewhere
        ASSERT_TRUE(actual[i] == expected[i]) << int(kind) << " p " << percents[i];
      }
    }
  }
}

// Past fifteen sixteenths of the cells the order is drawn in rounds of pieces scanned on several
// threads from jump-ahead states (four, three, two, or one: the builder scanning alone with
// AVX2, or walking without it): grids just above and well above the size where that starts, odd
// and uneven, cold, at every percent in a transition's order (p = 0 draws nothing), with the
// AVX2 scan and without.
TEST(RoundPixel, OrderDrawnInParallelPiecesMatchesTheRetryLoopAtEveryPercent) {
  for (auto [w, h, scanners, simd] :
       {std::tuple{257, 256, 4, true}, std::tuple{331, 199, 3, false}, std::tuple{1021, 67, 2, true},
        std::tuple{299, 301, 1, true}, std::tuple{299, 301, 1, false}, std::tuple{263, 263, 2, false}}) {
    FxSetRevealScanners(scanners);
    FxSetRevealScanSimd(simd);
    FxForgetPixelOrders();
    for (int p = 1; p <= 100; ++p) {
      const auto percent = static_cast<uint8_t>(p);
      const auto expected = LiteralPixel(TPixelKind::Pixel, w, h, percent);
      const uint32_t expectedState = FxRandState();
      FxRandSeed(4242);
      const auto actual = RunEffect(FxPixel, w, h, percent);
      ASSERT_EQ(FxRandState(), expectedState) << w << "x" << h << " p " << p;
      ASSERT_TRUE(actual == expected) << w << "x" << h << " p " << p;
    }
  }
  FxSetRevealScanners(0);
  FxSetRevealScanSimd(true);
}

// The AVX2 scan against the portable one on random hit sets (from almost empty to almost full),
// grid sizes, states and lengths (multiples of 32 and not): the same candidates in the same order.
TEST(RoundPixel, SimdScanFindsTheCandidatesOfThePortableScan) {
  if (!__builtin_cpu_supports("avx2")) GTEST_SKIP() << "no AVX2";
  std::mt19937 rng(2207);
  const uint32_t gridCells[] = {1, 7, 33, 64, 65, 4099, 65536, 299 * 301, 1920 * 1080, 4096 * 2048};
  for (uint32_t cells : gridCells) {
    for (uint32_t fill : {0u, 50u, 97u, 100u}) {  // percent of cells hit
      std::vector<uint64_t> hit((cells + 63) / 64, 0);
      for (uint32_t c = 0; c < cells; ++c)
        if (rng() % 100 < fill) hit[c >> 6] |= uint64_t{1} << (c & 63);
      for (uint32_t count : {0u, 5u, 32u, 95u, 4096u, 100003u}) {
        const uint32_t state = static_cast<uint32_t>(rng());
        std::vector<TFxRevealCandidate> plain, simd, mixed;
        FxScanRevealPiecePlain(hit.data(), cells, state, count, plain);
        const int64_t done = FxScanRevealPieceAvx2(hit.data(), cells, state, count, simd);
        ASSERT_EQ(done, count / 32 * 32);
        FxScanRevealPiece(hit.data(), cells, state, count, mixed);
        std::vector<TFxRevealCandidate> head;
        for (const TFxRevealCandidate& c : plain)
          if (c.Offset < done) head.push_back(c);
        const auto same = [](const std::vector<TFxRevealCandidate>& a,
                             const std::vector<TFxRevealCandidate>& b) {
          return a.size() == b.size() &&
                 std::equal(a.begin(), a.end(), b.begin(), [](const auto& x, const auto& y) {
                   return x.Offset == y.Offset && x.Cell == y.Cell;
                 });
        };
        ASSERT_TRUE(same(head, simd)) << cells << " cells, " << fill << "% hit, " << count << " draws";
        ASSERT_TRUE(same(plain, mixed)) << cells << " cells, " << fill << "% hit, " << count << " draws";
      }
    }
  }
}

// A grid whose last sixteenth takes many rounds (about 14 million draws).
TEST(RoundPixel, OrderDrawnInManyRoundsMatchesTheRetryLoop) {
  FxSetRevealScanners(4);
  FxForgetPixelOrders();
  for (int p : {50, 94, 97, 99, 100}) {
    const auto percent = static_cast<uint8_t>(p);
    const auto expected = LiteralPixel(TPixelKind::PixelFade, 1021, 1023, percent);
    const uint32_t expectedState = FxRandState();
    const auto actual = RunEffect(FxPixelFade, 1021, 1023, percent);
    ASSERT_EQ(FxRandState(), expectedState) << "p " << p;
    ASSERT_TRUE(actual == expected) << "p " << p;
  }
  FxSetRevealScanners(0);
}

// A frame that would wait for the tail scans pieces of its rounds itself. Left to the frames
// alone (the builder only gathers what they found), the frames reaching into the tail, plain and
// turned, one after the other and jumping straight to 100 %, must still read the retry loop.
TEST(RoundPixel, FramesScanningTheTailThemselvesMatchTheRetryLoop) {
  FxLeaveRevealTailToFrames(true);
  for (auto [C, R, rotation, scanners, percents] :
       {std::tuple{331, 199, krNone, 2, std::vector<int>{1, 50, 94, 95, 96, 97, 98, 99, 100}},
        std::tuple{257, 263, krRotate90, 1, std::vector<int>{1, 100, 99}},
        std::tuple{1021, 1023, krRotate180, 4, std::vector<int>{1, 97, 100}}}) {
    FxSetRevealScanners(scanners);
    FxForgetPixelOrders();
    const uint32_t before = FxRevealPiecesScannedByFrames();
    const int32_t w = rotation == krRotate90 ? R : C, h = rotation == krRotate90 ? C : R;
    for (TPixelKind kind : {TPixelKind::Pixel, TPixelKind::PixelFade}) {
      for (int p : percents) {
        const auto percent = static_cast<uint8_t>(p);
        const auto literal = LiteralPixel(kind, w, h, percent);
        const uint32_t expectedState = FxRandState();
        std::vector<uint8_t> expected(literal.size()), actual(literal.size(), 0x6B);
        FxTurnFadeMap(literal.data(), expected.data(), C, R, rotation);
        FxRandSeed(77);
        FxFadeTurnedOf(ProcOf(kind))(actual.data(), C, R, rotation, percent);
        ASSERT_EQ(FxRandState(), expectedState) << C << "x" << R << " kind " << int(kind) << " p " << p;
        ASSERT_TRUE(actual == expected) << C << "x" << R << " kind " << int(kind) << " p " << p;
      }
    }
    // The tail was there to scan only for the frames.
    EXPECT_GT(FxRevealPiecesScannedByFrames(), before) << C << "x" << R;
  }
  FxLeaveRevealTailToFrames(false);
  FxSetRevealScanners(0);
  FxForgetPixelOrders();
}

// Above the remembered-order budget the plain retry loop runs.
TEST(RoundPixel, HugeGridsUseThePlainReading) {
  const auto expected = LiteralPixel(TPixelKind::Pixel, 4097, 4097, 1);
  const uint32_t expectedState = FxRandState();
  const auto actual = RunEffect(FxPixel, 4097, 4097, 1);
  EXPECT_EQ(FxRandState(), expectedState);
  EXPECT_TRUE(actual == expected);
}

TEST(RoundPixel, EachFrameKeepsThePreviousFramesCells) {
  for (auto [w, h] : {std::pair{10, 10}, std::pair{33, 17}, std::pair{1, 9}}) {
    for (TNyxFxFadeProc proc : {FxPixel, FxPixelFade}) {
      auto previous = RunEffect(proc, w, h, 1);
      for (int p = 2; p <= 100; ++p) {
        const auto next = RunEffect(proc, w, h, static_cast<uint8_t>(p));
        for (size_t k = 0; k < next.size(); ++k) ASSERT_TRUE(previous[k] == 0 || next[k] != 0) << p;
        previous = next;
      }
    }
  }
  const auto at37 = RunEffect(FxPixel, 40, 40, 37);
  const auto at38 = RunEffect(FxPixel, 40, 40, 38);
  for (size_t k = 0; k < at37.size(); ++k) {
    if (at37[k] != 0) {
      EXPECT_EQ(at38[k], 255) << k;
    }
  }
}

// Pixel rounds p / 100 x N with p / 100 in extended; Pixel fade rounds the exact p x N / 100.
// These grids sit where the two, and plain doubles, part ways.
TEST(RoundPixel, CountsRoundInExtendedPrecision) {
  struct TCase {
    TNyxFxFadeProc Proc;
    int32_t W, H;
    uint8_t P;
    long Cells;
  };
  const TCase cases[] = {
      {FxPixel, 10, 5, 59, 29},      {FxPixelFade, 10, 5, 59, 30}, {FxPixel, 9, 5, 70, 32},
      {FxPixel, 19, 5, 30, 29},      {FxPixelFade, 19, 5, 30, 28}, {FxPixel, 15, 10, 7, 10},
      {FxPixelFade, 10, 10, 50, 50}, {FxPixel, 1, 1, 49, 0},       {FxPixel, 1, 1, 51, 1},
  };
  for (const auto& c : cases) {
    const auto map = RunEffect(c.Proc, c.W, c.H, c.P);
    EXPECT_EQ(std::count_if(map.begin(), map.end(), [](uint8_t v) { return v != 0; }), c.Cells)
        << c.W << "x" << c.H << " p " << int(c.P);
  }
}

// The column step o = (W x 0.1) / p is formed in extended and stored as a double: on 16 columns
// at p = 16, column 5 rounds 31.4999... down to 31 percent (79), where doubles would give 82.
TEST(RoundPixel, PixelLineColumnRampPrecision) {
  const auto map = RunEffect(FxPixelLine, 16, 40, 16);
  int marked = 0;
  for (int32_t j = 0; j < 40; ++j) {
    const uint8_t v = map[j * 16 + 5];
    EXPECT_TRUE(v == 0 || v == 79) << int(v);
    marked += v == 79;
  }
  EXPECT_GT(marked, 0);
  // Columns past h = Round(0.16 x 31) = 5 stay 0 even where marked.
  for (int32_t j = 0; j < 40; ++j)
    for (int32_t i = 6; i < 16; ++i) EXPECT_EQ(map[j * 16 + i], 0);
}

// The ramp alone leaves the far columns of wide grids short of 255 in the last frame (252 in
// the last column of 318 x 1); the effect shows the new image everywhere instead.
TEST(RoundPixel, PixelLineLastFrameIsWholeOnWideGrids) {
  const auto literal = LiteralPixel(TPixelKind::PixelLine, 318, 1, 100);
  EXPECT_EQ(literal[317], 252);
  for (int32_t w : {317, 318, 319, 1000, 2000}) {
    const auto map = RunEffect(FxPixelLine, w, 2, 100);
    EXPECT_TRUE(std::all_of(map.begin(), map.end(), [](uint8_t c) { return c == 255; })) << w;
  }
  // One percent below, the ramp is unchanged.
  EXPECT_EQ(RunEffect(FxPixelLine, 318, 1, 99), LiteralPixel(TPixelKind::PixelLine, 318, 1, 99));
}

}  // namespace
}  // namespace nyx
