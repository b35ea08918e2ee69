// The effect table registered through the engine's start-up: 58 items in catalogue order with
// their display names, the name list with the two pseudo-effects first, and the generator
// hooks shared with the noise effects.
#include <gtest/gtest.h>

#include "effects/NyxFxEffectKit.h"
#include "effects/NyxFxEffectTable.h"
#include "engine/NyxFxBitmap.h"
#include "engine/NyxFxEffect.h"

namespace nyx {
namespace {

class EffectRegistration : public ::testing::Test {
 protected:
  void SetUp() override {
    InitializeNyxFxBitmap();
    InitializeNyxFxEffectFrom(FxEffectTable());
  }
  void TearDown() override { FinalizeNyxFxEffect(); }
};

TEST_F(EffectRegistration, EveryRowBecomesARegistryItemInOrder) {
  const auto table = FxEffectTable();
  ASSERT_EQ(FxProcList->Count(), 58);
  for (int32_t k = 0; k < FxProcList->Count(); ++k) {
    const TNyxFxProcItem* item = FxProcList->Items(k);
    EXPECT_EQ(item->Name(), std::string(FxKindPrefix(table[k].Kind())) + table[k].Name);
    EXPECT_EQ(item->Kind(), table[k].Kind());
    EXPECT_EQ(item->Proc(), table[k].Proc);
  }
  EXPECT_EQ(FxProcList->Items(0)->Name(), "[ FADE ] - SmoothDiagonal");
  EXPECT_EQ(FxProcList->Items(54)->Name(), "[ SLIDE ] - Interlace");
  EXPECT_EQ(FxProcList->Items(57)->Name(), "[ MANUAL ] - Push");
  ASSERT_EQ(FxEffectNames->Count(), 60);
  EXPECT_EQ(FxEffectNames->Get(0), "[ RANDOM ] - Random selection");
  EXPECT_EQ(FxEffectNames->Get(1), "[ BITMAP ] - Bitmap Animation");
  EXPECT_EQ(FxEffectNames->Get(22), "[ FADE ] - Fade");
}

TEST_F(EffectRegistration, LookupsFindTheTableProcedures) {
  const TNyxFxProcItem* fadeDown = FxProcList->GetProcs("fadedown");
  ASSERT_NE(fadeDown, nullptr);
  EXPECT_EQ(fadeDown->Name(), "[ FADE ] - FadeDown");
  // Called with its kind's signature, the registered pointer is the effect itself.
  uint8_t map[10 * 10] = {};
  std::get<TNyxFxFadeProc>(fadeDown->Proc())(map, 10, 10, 50);
  EXPECT_EQ(map[5 * 10], 128);
  EXPECT_EQ(map[6 * 10], 0);
  EXPECT_EQ(FxProcList->GetProcs("[ MANUAL ] - SLIDE")->Kind(), pkManual);
}

}  // namespace
}  // namespace nyx
