// Regression pins for the straight-edged mask effects: CRC32 of the maps of every percent
// 0..100, per effect and grid. Taken once from the implementation after it agreed with the
// values the rules list (EffectMaskTest); a change here means a map changed somewhere.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "effects/NyxFxEffectTable.h"
#include "tests/support/Crc32.h"

namespace nyx {
namespace {

constexpr int kGrids[][2] = {{1, 1},   {2, 2},   {3, 7},   {20, 2}, {38, 26},
                             {13, 40}, {101, 3}, {151, 2}, {64, 48}};
constexpr size_t kGridCount = std::size(kGrids);

struct Golden {
  const char* name;
  uint32_t crc[kGridCount];
};

// clang-format off
const Golden kGolden[] = {
{"SmoothDiagonal", {0x68B02614, 0xBBFC9414, 0x21F52600, 0x94A2CC0A, 0x6E50EAD4, 0xCACD0E79, 0x2322E9E3, 0xE54660A0, 0x6E5AC920}},
{"SmoothDiagonalIn", {0x68B02614, 0x47AD5CD2, 0x1346A7E7, 0x30835A61, 0x0E926F51, 0xD510F217, 0xD33B9770, 0xA47FD69B, 0x3B32AFF1}},
{"SmoothDiagonalOut", {0x68B02614, 0x26DE45E0, 0xCA2E2BB5, 0x42A62B6A, 0x5ECFE3B3, 0x5B240770, 0xA6D074A2, 0x4F6DB27C, 0x548A54CD}},
{"SmoothDown", {0x68B02614, 0x496C5649, 0x7804EB2F, 0x633797DC, 0x6FDBD88D, 0x4D7ABC4A, 0x69B0B789, 0xFF4AEAA1, 0x4361DA32}},
{"SmoothIn", {0x68B02614, 0xB356E355, 0x88AF315A, 0x91D288E4, 0xCD284AA9, 0xE0C62B1E, 0x1CF5A555, 0x96889518, 0xC4085D8A}},
{"SmoothOut", {0x68B02614, 0x8F5948F3, 0xA3B88038, 0xF9B77457, 0x9B393366, 0x64F48162, 0x758EA188, 0xD6CA676C, 0x1ECA347F}},
{"SmoothCrossOut", {0x18B9ABEB, 0x4BC2659C, 0xDE4F00D9, 0xFF33033C, 0x63FDBCAE, 0xE7AE7232, 0xEB50D667, 0xDBE95BB3, 0x06D59503}},
{"SmoothCrossIn", {0x09CF8304, 0xF628E6F8, 0xD7D41DB9, 0xBF981F8A, 0x4B1E5745, 0xC7394943, 0x4543B72E, 0x0574D04C, 0x7C85428C}},
{"SmoothRectIn", {0xC7A07E3B, 0x91DE994A, 0x1ECAE7E1, 0x82E33F35, 0xF01B301A, 0x6C81BD07, 0x54C26AA5, 0xB1B39A71, 0xD1386128}},
{"SmoothRectOut", {0x68B02614, 0xF6F58AA7, 0x932B29AC, 0xD9C3CCB2, 0x1E5622C5, 0x292DA695, 0x23A18F5A, 0xBE00169E, 0x3FC9238F}},
{"SlideDiagonal", {0x33700CAE, 0x0B1C200F, 0x7850534F, 0x27E55D8C, 0xA091F5F3, 0x9B73AA99, 0xB119CE2F, 0x1054E5C3, 0xE46C0DE5}},
{"SlideDiagonalIn", {0x33700CAE, 0xE0ED97D4, 0x54CE3043, 0xBA8CA17C, 0xA299F1F4, 0x4931B8D2, 0x7039A049, 0x1425B8DA, 0x95B46E1C}},
{"SlideDiagonalOut", {0x33700CAE, 0x8DB5CE4C, 0x03D16A9D, 0xE1D0A0E7, 0x0E12F894, 0x9632A811, 0x186B065E, 0xAD4F73A1, 0x72EAB3EB}},
{"SlideDown", {0x33700CAE, 0xD0AACDD1, 0x963F783C, 0x6D0496DA, 0xEBA92198, 0xEF5D45F8, 0xAEF6C52E, 0x8721CBB3, 0xD2B92E0F}},
{"SlideIn", {0x33700CAE, 0x94ECD171, 0x4EF3D476, 0x6D20FAEE, 0xE018AF31, 0x2180A1AB, 0x7DD16E7A, 0xCB72DCF7, 0x149486A4}},
{"SlideOut", {0x33700CAE, 0x2EEA7591, 0x84EBDBC7, 0x045C0FF4, 0x179A6939, 0xCFEDFB28, 0x48BD59E6, 0x19810F86, 0xA68EF9F8}},
{"SlideCrossOut", {0x33700CAE, 0xABDCF576, 0x24330D57, 0x285F8B3E, 0xC8D877DC, 0x5905B20F, 0x4621841F, 0x14C289EC, 0xD2657C20}},
{"SlideCrossIn", {0x8428A368, 0x53BFEAE6, 0xE8B193DF, 0x83712483, 0xD7BD6352, 0xF8FEC906, 0x595BD14A, 0xE9638373, 0x1F9B5001}},
{"SlideRectOut", {0x33700CAE, 0xD6BB025A, 0xF6405616, 0x8CF41BA3, 0x24B18318, 0xB8099430, 0x55437BA8, 0xE8D7C180, 0xBD9E0940}},
{"SlideRectIn", {0x8428A368, 0x1B1C2D63, 0xAE35EFF5, 0x457DAD4A, 0x2402D705, 0x3150F774, 0x6DB3A7C7, 0x8F2E2C3F, 0x5AB1B86E}},
{"Fade", {0x188BF68C, 0x1BC05881, 0x20D74427, 0xC15340EE, 0x64E1C358, 0xFE4F2505, 0x21974874, 0x7D46F203, 0x214A481C}},
{"FadeDiagonal", {0xCC55C0B5, 0x9E9E9B2E, 0x3269EAEA, 0x7ADB8FCF, 0x90F67932, 0xACB519D2, 0xDB8AE48F, 0x62A2F997, 0x349C36E4}},
{"FadeDiagonalIn", {0xCC55C0B5, 0x3442A17F, 0x6F6114E9, 0xB7520723, 0x521935E1, 0xCB414AE1, 0x29C2C299, 0x71E5D314, 0xAA79E5A7}},
{"FadeDiagonalOut", {0xCC55C0B5, 0xF5A7F7FC, 0x09FDC018, 0x4D4DFB66, 0xA06DD39A, 0x3494D49E, 0x5F375BE1, 0x0164B77B, 0xA07282CB}},
{"FadeDown", {0xCC55C0B5, 0x87E724E2, 0xF7B08D2C, 0x880DC182, 0x42B70A91, 0x83FC2582, 0xEEEB443C, 0x9229E981, 0xFBC370CE}},
{"FadeIn", {0xCC55C0B5, 0xC1FE4629, 0x93113216, 0xC4D07328, 0x49F5F58E, 0x2764AF47, 0x63223615, 0xDCD87C19, 0xFC89B176}},
{"FadeOut", {0xCC55C0B5, 0x4A4C0EC1, 0x2D95BA79, 0x381B5839, 0xD8021DBB, 0xF876249C, 0xE7EBCD80, 0xC9D5739A, 0x70797873}},
{"FadeCrossOut", {0xCC55C0B5, 0x8F59DA1F, 0x9EB79C62, 0xEB4092A7, 0x0DBD78B5, 0x980091B5, 0x4E8E1CDD, 0xD98BD111, 0xE793E157}},
{"FadeCrossIn", {0x8428A368, 0x9E09DEDF, 0x330BC7F7, 0x089FD47C, 0x0B855ADB, 0x71C0D5B3, 0x2A72E24E, 0x0A3B92B7, 0x8615B412}},
{"FadeRectOut", {0xCC55C0B5, 0x2A0ABD9C, 0xCE011391, 0xDD896D49, 0x358482CD, 0xD694A33D, 0xD51C718F, 0x1DFFFDE1, 0x2D4D7B45}},
{"FadeRectIn", {0x8428A368, 0x28095A5F, 0x30BF7C5C, 0x1A2DB7DC, 0xD5DB9ABC, 0x20413C01, 0x1F6E91F2, 0x8FD178CC, 0xE83BE2C7}},
};
// clang-format on

uint32_t MapsCrc(TNyxFxFadeProc proc, int w, int h) {
  uint32_t crc = 0;
  std::vector<uint8_t> map(static_cast<size_t>(w * h));
  for (int p = 0; p <= 100; ++p) {
    std::fill(map.begin(), map.end(), 0);
    proc(map.data(), w, h, static_cast<uint8_t>(p));
    crc = testsupport::Crc32(crc, map.data(), map.size());
  }
  return crc;
}

const Golden* FindGolden(std::string_view name) {
  for (const Golden& g : kGolden)
    if (name == g.name) return &g;
  return nullptr;
}

// Every straight effect of the table has its pins, and every pin names one of them.
TEST(EffectGolden, MapsOfEveryPercentMatchTheirChecksums) {
  size_t pinned = 0;
  for (const TNyxFxEffectEntry& e : FxEffectTable()) {
    if (e.Family != efStraight) continue;
    const Golden* g = FindGolden(e.Name);
    if (g == nullptr) {
      ADD_FAILURE() << e.Name << " has no checksums";
      continue;
    }
    ++pinned;
    std::string actualRow = std::string("{\"") + e.Name + "\", {";
    bool same = true;
    for (size_t k = 0; k < kGridCount; ++k) {
      const uint32_t crc = MapsCrc(e.FadeProc(), kGrids[k][0], kGrids[k][1]);
      char hex[16];
      std::snprintf(hex, sizeof hex, "0x%08X", crc);
      actualRow += std::string(k ? ", " : "") + hex;
      if (crc != g->crc[k]) {
        same = false;
        ADD_FAILURE() << e.Name << " on " << kGrids[k][0] << "x" << kGrids[k][1] << " gives " << hex;
      }
    }
    if (!same) std::printf("%s}},\n", actualRow.c_str());
  }
  EXPECT_EQ(pinned, std::size(kGolden)) << "checksums of an effect the table does not hold";
  EXPECT_EQ(pinned, 31u);
}

}  // namespace
}  // namespace nyx
