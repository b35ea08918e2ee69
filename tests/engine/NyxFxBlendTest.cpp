// The blend routines: the examples of both blending variants, the key, copy, fill and alpha
// routines, and a seeded random comparison of every SIMD level with the formulas over widths
// 0..67, unaligned starts and pixel data heavy in alpha 0, alpha 255 and key pixels.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "engine/NyxFxBitmap.h"
#include "engine/NyxFxBitmapBlend.h"

namespace nyx {
namespace {

// The formulas, channel by channel, written independently of the routines under test.
TNyxFxColor Channel(TNyxFxColor c, int shift) {
  // Shift 0 is blue, 8 green, 16 red and 24 alpha.
  return (c >> shift) & 0xFF;
}

// The weights a and 255 - a add up to 255 but the sum is divided by 256, so results run slightly
// dark: white over white at alpha 254 gives (255 * 254 + 255 * 1) / 256 = 254. The early returns
// matter for the same reason, as opaque white would otherwise come out as 254. For the alphas
// between, the result's alpha is fixed at 255.
TNyxFxColor ScalarFormula(TNyxFxColor top, TNyxFxColor bottom) {
  const uint32_t a = top >> 24;
  if (a == 255) return top;
  if (a == 0) return bottom;
  TNyxFxColor r = 0xFF000000u;
  for (int shift = 0; shift < 24; shift += 8)
    r |= ((Channel(top, shift) * a + Channel(bottom, shift) * (255 - a)) / 256) << shift;
  return r;
}

// Here the weights add up to 256 and the alpha byte is blended like a colour: 0x80 over 0xFF gives
// (255 * 128 + 128 * 128) / 256 = 191, or 0xBF. At alpha 255 the bottom still has weight 1, so
// white over 0 gives 254. A sum is at most 255 * 256, so no channel runs into the next.
TNyxFxColor LanesFormula(TNyxFxColor top, TNyxFxColor bottom) {
  const uint32_t a = top >> 24;
  TNyxFxColor r = 0;
  for (int shift = 0; shift < 32; shift += 8)
    r |= ((Channel(bottom, shift) * (256 - a) + Channel(top, shift) * a) / 256) << shift;
  return r;
}

// Spans take the 0 and 255 shortcuts in both variants, unlike the single lanes pixel: 0xFFFFFFFF
// over 0 stays 0xFFFFFFFF in a span, where FxBlendPixelLanes gives 0xFEFEFEFE.
TNyxFxColor SpanFormula(TNyxFxColor s, TNyxFxColor d, bool lanes) {
  const uint32_t a = s >> 24;
  if (a == 0) return d;
  if (a == 255) return s;
  return lanes ? LanesFormula(s, d) : ScalarFormula(s, d);
}

using PixelProc = TNyxFxColor (*)(TNyxFxColor, TNyxFxColor) noexcept;
using SpanProc = void (*)(const TNyxFxColor*, TNyxFxColor*, int32_t) noexcept;

// lanes picks the formula the routine is compared with; available tells whether this machine may
// run it.
struct SpanVariant {
  const char* name;
  SpanProc span;
  bool lanes;
  bool available;
};

// AVX2 is the one entry that depends on the probe. Loops have to check available first, as running
// those instructions on a processor without them ends the program.
std::vector<SpanVariant> SpanVariants() {
  return {{"scalar", FxBlendSpanScalar, false, true},
          {"lanes", FxBlendSpanLanes, true, true},
          {"sse2", FxBlendSpanSse2, true, true},
          {"avx2", FxBlendSpanAvx2, true, FxCpuHasAvx2()}};
}

struct PixelCase {
  TNyxFxColor top, bottom, scalar, lanes;
};

TEST(FxBlend, PixelExamplesOfBothVariants) {
  const PixelCase cases[] = {
      {0x80FFFFFF, 0xFF000000, 0xFF7F7F7F, 0xBF7F7F7F},
      {0xFEFFFFFF, 0xFFFFFFFF, 0xFFFEFEFE, 0xFEFFFFFF},
      // Alpha 255: scalar gives Top; the lanes give (Bottom + 255 * Top) div 256.
      {0xFF102030, 0xFF102030, 0xFF102030, 0xFF102030},
      {0xFFFFFFFF, 0x00000000, 0xFFFFFFFF, 0xFEFEFEFE},
      // Alpha 0: both give Bottom.
      {0x00FFFFFF, 0x12345678, 0x12345678, 0x12345678},
  };
  for (const PixelCase& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.top << " over " << c.bottom);
    EXPECT_EQ(FxBlendPixelScalar(c.top, c.bottom), c.scalar);
    EXPECT_EQ(FxBlendPixelLanes(c.top, c.bottom), c.lanes);
    // SSE2 is held to the lanes column, as it computes the same formula.
    EXPECT_EQ(FxBlendPixelSse2(c.top, c.bottom), c.lanes);
  }
}

TEST(FxBlend, PixelVariantsMatchFormulasOnEveryAlpha) {
  std::mt19937 rng(12);
  for (uint32_t a = 0; a < 256; ++a) {
    for (int k = 0; k < 64; ++k) {
      const TNyxFxColor top = (a << 24) | (rng() & 0xFFFFFF);
      // The first two bottoms for an alpha are 0 and full white, extremes that random values would
      // hardly hit; the other 62 are random.
      const TNyxFxColor bottom = k < 2 ? (k == 0 ? 0u : 0xFFFFFFFFu) : rng();
      ASSERT_EQ(FxBlendPixelScalar(top, bottom), ScalarFormula(top, bottom))
          << std::hex << top << " " << bottom;
      ASSERT_EQ(FxBlendPixelLanes(top, bottom), LanesFormula(top, bottom))
          << std::hex << top << " " << bottom;
      ASSERT_EQ(FxBlendPixelSse2(top, bottom), LanesFormula(top, bottom)) << std::hex << top << " " << bottom;
    }
  }
}

// Pixels with a third at alpha 0, a third at 255, some key pixels and the rest random; runs of
// equal alpha so that whole SIMD groups take the 0 and 255 shortcuts too.
TNyxFxColor HeavyPixel(std::mt19937& rng) {
  // Kinds 0 to 2 give alpha 0, 3 to 5 give 255, and the last two a random alpha. About one colour
  // in five is the key, whatever the alpha.
  const uint32_t kind = rng() % 8;
  const TNyxFxColor colour = (rng() % 5 == 0) ? kNyxFxKeyColor : (rng() & 0xFFFFFF);
  switch (kind) {
    case 0:
    case 1:
    case 2:
      return colour;
    case 3:
    case 4:
    case 5:
      return 0xFF000000u | colour;
    default:
      return (rng() << 24) | colour;
  }
}

std::vector<TNyxFxColor> HeavyRun(std::mt19937& rng, size_t n) {
  std::vector<TNyxFxColor> v(n);
  size_t i = 0;
  while (i < n) {
    // Runs of 1 to 12 pixels share one alpha, so a SIMD group can be uniform or mixed. The first
    // pixel keeps its colour and the later ones get new colours, unless it is the key, which then
    // fills the run.
    const size_t run = 1 + rng() % 12;
    const TNyxFxColor p = HeavyPixel(rng);
    for (size_t k = 0; k < run && i < n; ++k, ++i)
      v[i] = (p & 0xFF000000u) | ((k == 0 || (p & 0xFFFFFF) == kNyxFxKeyColor ? p : rng()) & 0xFFFFFF);
  }
  return v;
}

TEST(FxBlend, SpanVariantsMatchFormulasOverWidthsAndOffsets) {
  std::mt19937 rng(20261220);
  for (const SpanVariant& v : SpanVariants()) {
    if (!v.available) continue;
    SCOPED_TRACE(v.name);
    // Up to 67 covers several groups of eight with each possible remainder, and width 0 as well.
    for (int32_t width = 0; width <= 67; ++width) {
      for (int32_t offset = 0; offset < 8; ++offset) {
        // Exactly sized heap blocks, so ASan catches any read or write past the run.
        std::vector<TNyxFxColor> src = HeavyRun(rng, static_cast<size_t>(offset + width));
        // Eight pixels are 32 bytes, so the offsets pass through each pixel position within an
        // AVX2 vector. The target run starts one pixel further into its block than the source run,
        // so the two start at different offsets.
        std::vector<TNyxFxColor> dst = HeavyRun(rng, static_cast<size_t>(offset + width + 1));
        std::vector<TNyxFxColor> want = dst;
        for (int32_t i = 0; i < width; ++i)
          want[offset + 1 + i] = SpanFormula(src[offset + i], dst[offset + 1 + i], v.lanes);
        v.span(src.data() + offset, dst.data() + offset + 1, width);
        // The entire target is compared, so a write before the start of the run fails too.
        ASSERT_EQ(dst, want) << "width " << width << " offset " << offset;
      }
    }
  }
}

// Every alpha with every pair of top and bottom channel values: the SIMD spans lean on modular
// arithmetic that holds for all of them, so all of them are checked. Three colour channels carry
// three pairs a pixel; the bottom's alpha runs over 0..255 too.
TEST(FxBlend, SimdSpansMatchTheLanesFormulaOnEveryChannelPair) {
  // 65536 pairs at three a pixel need 21846 pixels. The last one has two channels to spare, which
  // the modulo below fills with pairs 0 and 1.
  constexpr uint32_t kPairs = 256 * 256, kPixels = (kPairs + 2) / 3;
  for (const SpanVariant& v : SpanVariants()) {
    if (!v.available || !v.lanes) continue;
    SCOPED_TRACE(v.name);
    std::vector<TNyxFxColor> src(kPixels), dst(kPixels), want(kPixels);
    for (uint32_t a = 0; a < 256; ++a) {
      for (uint32_t i = 0; i < kPixels; ++i) {
        TNyxFxColor top = a << 24, bottom = (i & 0xFF) << 24;
        for (uint32_t c = 0; c < 3; ++c) {
          // The high byte goes to the top and the low one to the bottom: pair 0x80FF is top 128
          // over bottom 255.
          const uint32_t pair = (3 * i + c) % kPairs;
          top |= (pair >> 8) << (8 * c);
          bottom |= (pair & 0xFF) << (8 * c);
        }
        // The span overwrites dst, so the arrays are filled again for each alpha.
        src[i] = top;
        dst[i] = bottom;
        want[i] = SpanFormula(top, bottom, true);
      }
      v.span(src.data(), dst.data(), static_cast<int32_t>(kPixels));
      ASSERT_EQ(dst, want) << "alpha " << a;
    }
  }
}

TEST(FxBlend, SpanInPlaceAndNegativeCount) {
  for (const SpanVariant& v : SpanVariants()) {
    if (!v.available) continue;
    SCOPED_TRACE(v.name);
    std::vector<TNyxFxColor> run = {0x00123456, 0xFF654321, 0x80FFFFFF, 0x7F000000, 0xFF7F007F,
                                    0x01010101, 0xFE808080, 0x00000000, 0xFFFFFFFF};
    std::vector<TNyxFxColor> want = run;
    // Each pixel is blended over itself. By the lanes formula that changes nothing; by the scalar
    // one 0x80FFFFFF becomes 0xFFFEFEFE.
    for (TNyxFxColor& p : want) p = SpanFormula(p, p, v.lanes);
    // Nine pixels make a group of eight and a remainder of one, with source and target at the same
    // address.
    v.span(run.data(), run.data(), static_cast<int32_t>(run.size()));
    EXPECT_EQ(run, want);
    std::vector<TNyxFxColor> untouched = run;
    // A negative count has to act like 0; taken as unsigned it would run far past the array.
    v.span(want.data(), run.data(), -3);
    EXPECT_EQ(run, untouched);
  }
}

TEST(FxBlend, ScalarAndLanesAgreeOnZeroAndOpaque) {
  const TNyxFxColor src[] = {0x00FFFFFF, 0xFF000000, 0x00000000, 0xFFFFFFFF};
  std::vector<TNyxFxColor> a = {0x11223344, 0x55667788, 0x99AABBCC, 0x00000000};
  std::vector<TNyxFxColor> b = a;
  // The span variants differ just for alphas between 0 and 255, so with these sources the scalar
  // and SSE2 results must be identical.
  FxBlendSpanScalar(src, a.data(), 4);
  FxBlendSpanSse2(src, b.data(), 4);
  EXPECT_EQ(a, b);
  EXPECT_EQ(a, (std::vector<TNyxFxColor>{0x11223344, 0xFF000000, 0x99AABBCC, 0xFFFFFFFF}));
}

TEST(FxBlend, InstalledTableFollowsTheProbe) {
  const TNyxFxBlendLevel level = FxBlendLevel();
  const bool scalar = level == TNyxFxBlendLevel::blScalar;
  // Whatever level start-up chose, the table's entries give that level's integers.
  EXPECT_EQ(FxBlendTable.BlendPixel(0x80FFFFFF, 0xFF000000), scalar ? 0xFF7F7F7Fu : 0xBF7F7F7Fu);
  TNyxFxColor d = 0xFF000000;
  const TNyxFxColor s = 0x80FFFFFF;
  FxBlendTable.BlendSpan(&s, &d, 1);
  EXPECT_EQ(d, scalar ? 0xFF7F7F7Fu : 0xBF7F7F7Fu);
  if (level == TNyxFxBlendLevel::blAvx2) {
    EXPECT_TRUE(FxCpuHasAvx2());
  }
  // NYXFX_BLEND can force a level, so the expected one depends on it; otherwise the probe decides.
  const char* forced = std::getenv("NYXFX_BLEND");
  if (forced != nullptr && std::string(forced) == "scalar") {
    EXPECT_EQ(level, TNyxFxBlendLevel::blScalar);
  } else if (forced != nullptr && std::string(forced) == "sse2") {
    EXPECT_EQ(level, TNyxFxBlendLevel::blSse2);
  } else {
    EXPECT_EQ(level, FxCpuHasAvx2() ? TNyxFxBlendLevel::blAvx2 : TNyxFxBlendLevel::blSse2);
  }
}

// A value the override does not know is refused on standard error, and the probe's level stays.
TEST(FxBlend, UnknownBlendOverrideIsRefusedWithAMessage) {
  const char* saved = std::getenv("NYXFX_BLEND");
  // Copied because setenv may invalidate the pointer from getenv. From then on saved serves just
  // as a sign that the variable was set.
  const std::string keep = saved ? saved : "";
  // The level due from the processor alone, worked out without the variable.
  const TNyxFxBlendLevel probed = !FxCpuHasSse2()  ? TNyxFxBlendLevel::blScalar
                                  : FxCpuHasAvx2() ? TNyxFxBlendLevel::blAvx2
                                                   : TNyxFxBlendLevel::blSse2;
  struct Case {
    const char* Value;
    bool Refused;
  };
  // Names must match exactly: upper case or a trailing space is refused.
  const Case cases[] = {{"sse3", true}, {"SCALAR", true}, {"scalar ", true}, {"", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Value);
    setenv("NYXFX_BLEND", c.Value, 1);
    // Capture has to start before the table is installed, since the message is written during that
    // call.
    testing::internal::CaptureStderr();
    FxInstallBlendTable();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(FxBlendLevel(), probed);
    if (c.Refused) {
      EXPECT_NE(err.find("NYXFX_BLEND must be scalar or sse2, not \"" + std::string(c.Value) + "\""),
                std::string::npos)
          << err;
    } else {
      EXPECT_EQ(err, "");
    }
  }
  // Environment and table outlive this test, so both are restored. The variable goes first,
  // because FxInstallBlendTable reads it.
  if (saved)
    setenv("NYXFX_BLEND", keep.c_str(), 1);
  else
    unsetenv("NYXFX_BLEND");
  FxInstallBlendTable();
}

TEST(FxBlend, KeySpan) {
  // Two key pixels with different alphas, and at the end two colours that miss the key by one in
  // the blue byte. Key pixels leave the target as it was; the others arrive with alpha 255.
  const TNyxFxColor src[] = {0x007F007F, 0xFF7F007F, 0x00010203, 0x007F0080, 0x807F007E};
  std::vector<TNyxFxColor> dst(5, 0x11111111);
  FxBlendTable.KeySpan(src, dst.data(), 5);
  EXPECT_EQ(dst, (std::vector<TNyxFxColor>{0x11111111, 0x11111111, 0xFF010203, 0xFF7F0080, 0xFF7F007E}));
}

TEST(FxBlend, ClearKeyAlpha) {
  // A match loses its alpha and keeps its colour, whatever its alpha was; the pixel one off in
  // blue stays as it is.
  std::vector<TNyxFxColor> run = {0xFF7F007F, 0xFF7F0080, 0x807F007F, 0x12345678};
  FxBlendTable.ClearKeyAlpha(run.data(), 4, 0x007F007F);
  EXPECT_EQ(run, (std::vector<TNyxFxColor>{0x007F007F, 0xFF7F0080, 0x007F007F, 0x12345678}));
  // Only the key's colour bytes count.
  std::vector<TNyxFxColor> other = {0xFF010203};
  FxBlendTable.ClearKeyAlpha(other.data(), 1, 0xAA010203);
  EXPECT_EQ(other[0], 0x00010203u);
}

TEST(FxBlend, CopySpanMovesOverlappingRuns) {
  std::vector<TNyxFxColor> run = {1, 2, 3, 4, 5, 6};
  // Source and target share four pixels. Copying forward one by one would spread the first 1 over
  // the whole run; in the next call, copying backward would spread the last 5.
  FxBlendTable.CopySpan(run.data(), run.data() + 1, 5);
  EXPECT_EQ(run, (std::vector<TNyxFxColor>{1, 1, 2, 3, 4, 5}));
  FxBlendTable.CopySpan(run.data() + 1, run.data(), 5);
  EXPECT_EQ(run, (std::vector<TNyxFxColor>{1, 2, 3, 4, 5, 5}));
  FxBlendTable.CopySpan(run.data(), run.data(), 6);
  FxBlendTable.CopySpan(run.data() + 3, run.data(), 0);
  EXPECT_EQ(run, (std::vector<TNyxFxColor>{1, 2, 3, 4, 5, 5}));
}

// Separate runs at every small distance past a multiple of 4 KiB (where the copy loads ahead)
// and a few others, for counts around the 16-pixel blocks.
TEST(FxBlend, CopySpanAtEveryRelativeOffset) {
  std::vector<TNyxFxColor> memory(4096);
  for (int32_t gap = 0; gap < 40; ++gap) {
    for (const int32_t count : {0, 1, 15, 16, 31, 32, 33, 47, 48, 63, 64, 100, 1000}) {
      // The odd factor gives each index a different value, so a pixel taken from the wrong place
      // shows.
      for (size_t i = 0; i < memory.size(); ++i) memory[i] = static_cast<TNyxFxColor>(i * 2654435761u);
      const std::vector<TNyxFxColor> before = memory;
      // 1024 pixels are 4 KiB. Gaps below 20 lie past one such step and the rest past two: gap 25
      // puts the target at 3 + 2048 + 25 = 2076. The source ends by 1003, before the nearest
      // target at 1027, and the furthest write ends at 3090, inside the array.
      const int32_t src = 3, dst = 3 + 1024 * (1 + gap / 20) + gap;
      FxBlendTable.CopySpan(memory.data() + src, memory.data() + dst, count);
      for (int32_t i = 0; i < static_cast<int32_t>(memory.size()); ++i) {
        const bool written = i >= dst && i < dst + count;
        ASSERT_EQ(memory[static_cast<size_t>(i)],
                  written ? before[static_cast<size_t>(src + i - dst)] : before[static_cast<size_t>(i)])
            << "gap " << gap << " count " << count << " at " << i;
      }
    }
  }
}

TEST(FxBlend, FillAndAlphaRoutines) {
  std::vector<TNyxFxColor> bits(6 * 6, 0x01020304);
  // After the stride come left, top, right and bottom, the last two inclusive, unlike TRect: 3, 4,
  // 3, 4 is one pixel.
  FxBlendTable.FillBlock(bits.data(), 6, 3, 4, 3, 4, 0xAABBCCDD);
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 6; ++x)
      EXPECT_EQ(bits[y * 6 + x], (x == 3 && y == 4) ? 0xAABBCCDDu : 0x01020304u) << x << "," << y;
  std::vector<TNyxFxColor> before = bits;
  // With inclusive edges a block is empty when right is below left or bottom below top, so neither
  // call may write.
  FxBlendTable.FillBlock(bits.data(), 6, 3, 0, 2, 5, 0);
  FxBlendTable.SetAlphaBlock(bits.data(), 6, 0, 3, 5, 2, 0);
  EXPECT_EQ(bits, before);

  FxBlendTable.SetAlphaBlock(bits.data(), 6, 1, 1, 2, 2, 0x7E);
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 6; ++x) {
      const bool inside = x >= 1 && x <= 2 && y >= 1 && y <= 2;
      EXPECT_EQ(bits[y * 6 + x], inside ? 0x7E020304u : before[y * 6 + x]) << x << "," << y;
    }

  std::vector<TNyxFxColor> run(4, 0x11223344);
  FxBlendTable.SetAlphaSpan(run.data() + 1, 1, 0xFF);
  EXPECT_EQ(run, (std::vector<TNyxFxColor>{0x11223344, 0xFF223344, 0x11223344, 0x11223344}));
  FxBlendTable.FillSpan(run.data(), 3, 0x80FF0000);
  FxBlendTable.FillSpan(run.data(), -1, 0);
  EXPECT_EQ(run, (std::vector<TNyxFxColor>{0x80FF0000, 0x80FF0000, 0x80FF0000, 0x11223344}));
}

}  // namespace
}  // namespace nyx
