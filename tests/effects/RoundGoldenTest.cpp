// Regression pins for the round, rotating and noise effects: CRC32 of the maps of every percent
// 0..100 per effect and grid (transposed grids included, as rotated transitions hand them),
// with the generator state after each call folded in. Taken from the implementation once it
// agreed with the literal readings and hand-drawn cases of the other Round tests.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "base/NyxRandom.h"
#include "effects/NyxFxEffectKit.h"
#include "effects/NyxFxEffectTable.h"
#include "tests/support/Crc32.h"

namespace nyx {
namespace {

// Runs each round effect of the table over a fixed set of grids and compares one checksum per
// effect and grid with a stored row. The test looks the row up by effect name, has the effect's
// procedure run at every percent for each grid, and collects the results as text in the form of a
// table row. Failures don't stop the sweep, so one run reports every changed effect.
constexpr int kGrids[][2] = {{1, 1},   {2, 2},   {3, 7},   {7, 3},   {20, 10}, {38, 26},
                             {26, 38}, {13, 40}, {101, 3}, {151, 2}, {64, 48}, {9, 1}};
// Sizes the checksum array of a row and bounds the grid loop, so a new grid widens every row at
// once.
constexpr size_t kGridCount = std::size(kGrids);

// A checksum belongs to the grid at the same index: Crc[2] is the 3x7 map, Crc[3] the 7x3 one.
// Reordering the grids therefore invalidates the rows. A row with too few values still compiles,
// as the rest are filled with zero, and shows up as mismatches.
struct TGolden {
  const char* Name;
  uint32_t Crc[kGridCount];
};

// clang-format off
const TGolden kGolden[] = {
{"Pixel", {0x2243E082, 0x32FCE6C4, 0xD0423C5F, 0xD0423C5F, 0x73591342, 0x7790694C, 0x7790694C, 0x8825BA75, 0x0E1B44EB, 0x62D04A23, 0x40D00F8B, 0x342231C5}},
{"Pixel fade", {0xEF519842, 0x592A15C3, 0x9679347B, 0x9679347B, 0x7210D41C, 0x3FA23A67, 0x3FA23A67, 0x9AA8179C, 0x327A32C5, 0x68ECD19F, 0x66F981DF, 0x14000589}},
{"Pixel line", {0x2243E082, 0x43D393FB, 0x53967DEA, 0x0152A6F5, 0x7A21B832, 0x496F884C, 0x13B741FC, 0x0CB6F4D3, 0x84E2E219, 0x5305BEBA, 0x38D21AEF, 0xF8902C4E}},
{"CircleSlideOut", {0xE37D3F5B, 0xD61F78FC, 0x5B7A4299, 0xF2B6C6CF, 0x03C6DCC0, 0x857B9BA5, 0x398762A8, 0x7E4A9B2C, 0x5CC727D7, 0x3221120C, 0x99D79DE1, 0x2A2A41F3}},
{"CircleFadeOut", {0xD831F400, 0x74ABE56A, 0xE52524E2, 0x17A929B2, 0x80D1F544, 0xE8907BA9, 0xEA3B5098, 0xEA63D450, 0x94116D71, 0xA2763014, 0x0D47FD12, 0x361EC630}},
{"CircleSmoothOut", {0xA67CA64D, 0xEE7F1276, 0xFF95F08C, 0xFC48C1FC, 0x60D29B60, 0xA99336F4, 0x0DBBD862, 0xCA61A1E6, 0xA49E07D3, 0x12D84249, 0x45D8BE97, 0x261A2B6B}},
{"CircleSlideIn", {0xE37D3F5B, 0xD20AD6E6, 0xC88D6CAE, 0xC012F902, 0xDF93B21C, 0x4569EC63, 0xEEF4971B, 0xF5A19120, 0x9BFCC59F, 0xE579E9F7, 0x3CDC55AF, 0xDB203B16}},
{"CircleFadeIn", {0xD831F400, 0x72C9E90D, 0x8AF944F7, 0xE8DFE98F, 0xF7CC472F, 0x7917B73F, 0x4BD9BAD6, 0x66DB2A92, 0xE14855DA, 0x3770550E, 0xD9EF1048, 0x8EFB01B5}},
{"CircleSmoothIn", {0x2E7CF3C7, 0x81A49033, 0x51C62479, 0xB6394862, 0x744669CC, 0x85E748AB, 0x26AF98C0, 0x55FCD64E, 0x4146B443, 0x52237624, 0x03A198EF, 0xD3371B46}},
{"CircleSlide", {0xE37D3F5B, 0x53A077E9, 0x369A7A41, 0xBB336707, 0xF11E99BE, 0x57EC7F56, 0x582FAD5E, 0x7AA5266E, 0x2E597D5E, 0x6E092C8D, 0xC89BD033, 0x9062CA7B}},
{"CircleFade", {0xD831F400, 0xB21EA297, 0x616B6F09, 0xF9B5813C, 0x0BF55920, 0x26815790, 0x55BF9F55, 0x959AA2F4, 0x97D99A02, 0xE5317744, 0x007E8B99, 0xD60ACEF4}},
{"CircleSmooth", {0xA67CA64D, 0xBCC83F48, 0x8A7B1A9B, 0xED0E9A4B, 0xFD8BA0A5, 0x28442983, 0x86F3E1A0, 0x25DBE134, 0x4788EF04, 0x7CDD7E2F, 0x73906430, 0x474A83D0}},
{"DiamondSlideIn", {0xE86515F3, 0x7D70A953, 0x267E5C18, 0x95A484AA, 0x4E849FF7, 0x84A922F1, 0x1E35604E, 0xF8B923E5, 0xF8163111, 0xB6D801F2, 0x250B6843, 0xEDC308BD}},
{"DiamondFadeIn", {0xE86515F3, 0xA10311AA, 0x0EEA5113, 0x20CE0CC4, 0x308CCA55, 0x4451F13D, 0x2ABF8AA8, 0x9B220192, 0x5E8CD309, 0xEB1A0ACF, 0x24F3442F, 0xEB829628}},
{"DiamondSmoothIn", {0x2E7CF3C7, 0x3447A48A, 0xBDA23512, 0x80B80C30, 0x97FAB12D, 0xB09426E8, 0xBF07BA5E, 0xBC4665FA, 0x9D8C770F, 0x84D1316C, 0x642EE7A6, 0x1D6336BB}},
{"DiamondSlideOut", {0x70BBA58B, 0x76DE5897, 0x56364ABB, 0x886C0778, 0xC678C012, 0x601072A6, 0x728B36EF, 0x58784EDE, 0x57575A94, 0x5C722E50, 0xFFCCC012, 0xA1738CB4}},
{"DiamondFadeOut", {0xD831F400, 0x919BC5AF, 0xE85D3B74, 0x2B4682C4, 0x924D4989, 0xA3873864, 0x44D712CB, 0x8D7D7FAD, 0x8EFC3DC0, 0x7408DABE, 0xD03EF481, 0x634FAFCB}},
{"DiamondSmoothOut", {0xA67CA64D, 0x3DD10D05, 0x6656401C, 0x04050BE2, 0x179E71F2, 0xCCD954DF, 0x36C8938C, 0x960FD2EE, 0x6FDAA59D, 0xAB3E55B2, 0xBBA28C25, 0x090FDA17}},
{"RotateSlide", {0x70BBA58B, 0x67F7BF49, 0x93B576C1, 0x72C2959D, 0x0A003305, 0x53FFA609, 0x7AD0DA15, 0x075891FB, 0x21DC3D35, 0x8BC10CBF, 0x4928819B, 0x2DDEF2A7}},
{"RotateFade", {0xD831F400, 0x459F03F8, 0xA819402F, 0xF8BC9410, 0xA5DE6C81, 0xC743133D, 0xAD6467BA, 0x0576130D, 0x8FF5712B, 0xEEEBF6A8, 0xEF814DF0, 0x8770B277}},
{"RotateSmooth", {0x4E1CF0D2, 0x9066D775, 0xE793F698, 0x2B45684C, 0x8EE941EA, 0xC59EA705, 0x66FF0516, 0x5844E3D3, 0x06F1C84E, 0xBDB0FB6B, 0x272ACE53, 0x9EAB602B}},
{"Stream", {0xCDB6AC78, 0x66DCE216, 0xE3F171F8, 0x908BF9A4, 0xD7F2D095, 0x8E818F15, 0x7D90C16D, 0x7F129336, 0x28351990, 0x8B260555, 0xE1F180B8, 0x3BD5A342}},
{"Plasma", {0xA67CA64D, 0x1B94F144, 0x34CA9AE7, 0xFE35BF89, 0x46A7F312, 0xB7D8D3AA, 0x71990657, 0x523DADA3, 0x686A27F3, 0xB97BC26E, 0x958E5403, 0x1F804C1A}},
};
// clang-format on

uint32_t MapsCrc(TNyxFxFadeProc proc, int w, int h) {
  // One running checksum covers all 101 frames, so it tells that some percent changed but not
  // which. Width and height are not folded in, only the cells in memory order, which is how
  // "Pixel" can have the same 0xD0423C5F for 3x7 and 7x3.
  uint32_t crc = 0;
  std::vector<uint8_t> map(static_cast<size_t>(w * h));
  for (int p = 0; p <= 100; ++p) {
    // The buffer is shared by all percents, so cells an effect leaves unwritten would otherwise
    // carry over from the previous frame.
    std::fill(map.begin(), map.end(), 0);
    // Seeding before each call makes a frame independent of the percents and effects run before
    // it.
    FxRandSeed(0x5EED);
    proc(map.data(), w, h, static_cast<uint8_t>(p));
    crc = testsupport::Crc32(crc, map.data(), map.size());
    // The state after the call also pins how an effect leaves the generator, even where the map is
    // unchanged. Its bytes go in as they lie in memory, so the pins depend on the byte order of
    // the machine.
    const uint32_t state = FxRandState();
    crc = testsupport::Crc32(crc, reinterpret_cast<const uint8_t*>(&state), sizeof state);
  }
  return crc;
}

// Compares the text of the names, not the pointers, and returns the first match or null. The
// result points into the static table and stays valid.
const TGolden* FindGolden(std::string_view name) {
  for (const TGolden& g : kGolden)
    if (name == g.Name) return &g;
  return nullptr;
}

// Every round effect of the table has its pins, and every pin names one of them.
TEST(RoundGolden, MapsOfEveryPercentMatchTheirChecksums) {
  size_t pinned = 0;
  for (const TNyxFxEffectEntry& e : FxEffectTable()) {
    if (e.Family != efRound) continue;
    const TGolden* g = FindGolden(e.Name);
    if (g == nullptr) {
      ADD_FAILURE() << e.Name << " has no checksums";
      continue;
    }
    ++pinned;
    // Built for every effect, since a mismatch may come only at the last grid and the printed row
    // must hold all its values.
    std::string actualRow = std::string("{\"") + e.Name + "\", {";
    bool same = true;
    for (size_t k = 0; k < kGridCount; ++k) {
      const uint32_t crc = MapsCrc(e.FadeProc(), kGrids[k][0], kGrids[k][1]);
      char hex[16];
      // Eight padded digits keep leading zeros, as in 0x007E8B99; with prefix and terminator that
      // takes 11 of the 16 bytes.
      std::snprintf(hex, sizeof hex, "0x%08X", crc);
      actualRow += std::string(k ? ", " : "") + hex;
      if (crc != g->Crc[k]) {
        same = false;
        ADD_FAILURE() << e.Name << " on " << kGrids[k][0] << "x" << kGrids[k][1] << " gives " << hex;
      }
    }
    if (!same) std::printf("%s}},\n", actualRow.c_str());
  }
  // A pin whose effect is gone or renamed is never looked up, so pinned falls short of the row
  // count.
  EXPECT_EQ(pinned, std::size(kGolden)) << "checksums of an effect the table does not hold";
  // The fixed number also catches an effect and its row being removed together, which would leave
  // the check above equal.
  EXPECT_EQ(pinned, 23u);
}

}  // namespace
}  // namespace nyx
