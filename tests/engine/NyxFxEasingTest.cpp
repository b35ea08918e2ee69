// Easing curves: fixed points and monotony of every curve, the text form and its errors, the
// percent sequence of a 400 ms fade through each curve, and the settings' form-file text with
// and without a curve.
#include "engine/NyxFxEasing.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/NyxFxBitmap.h"
#include "engine/NyxFxEffect.h"
#include "platform/ui/formfile/FormFile.h"

namespace nyx {
namespace {

std::vector<int> gPercents;

void RecordPercent(uint8_t* map, int32_t w, int32_t h, uint8_t percent) {
  gPercents.push_back(percent);
  std::fill(map, map + static_cast<size_t>(w) * h, percent == 100 ? 255 : 0);
}

const std::vector<TNyxFxRegistration>& EasingTable() {
  static const std::vector<TNyxFxRegistration> table = {{"Fade", &RecordPercent}};
  return table;
}

class EasingTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { InitializeNyxFxBitmap(); }
  void SetUp() override {
    gPercents.clear();
    InitializeNyxFxEffect(EasingTable());
  }
  void TearDown() override { FinalizeNyxFxEffect(); }
};

struct NamedCurve {
  const char* text;
  TNyxFxEasing easing;
};
const NamedCurve kCurves[] = {
    {"linear", {}},
    {"ease-in", {ekEaseIn}},
    {"ease-out", {ekEaseOut}},
    {"ease-in-out", {ekEaseInOut}},
    {"0.25,0.1,0.25,1", FxCubicBezier(0.25, 0.1, 0.25, 1)},
    {"0.42,0,0.58,1", FxCubicBezier(0.42, 0, 0.58, 1)},
};

TEST(Easing, EveryCurveRunsFromZeroToOneWithoutGoingBack) {
  for (const NamedCurve& c : kCurves) {
    EXPECT_EQ(FxEase(c.easing, 0), 0.0) << c.text;
    EXPECT_NEAR(FxEase(c.easing, 1), 1.0, 1e-12) << c.text;
    // Outside the transition's time the curve holds its ends.
    EXPECT_EQ(FxEase(c.easing, -0.5), FxEase(c.easing, 0)) << c.text;
    EXPECT_EQ(FxEase(c.easing, 1.5), FxEase(c.easing, 1)) << c.text;
    double previous = 0;
    for (int i = 1; i <= 1000; ++i) {
      const double y = FxEase(c.easing, i / 1000.0);
      ASSERT_GE(y, previous) << c.text << " at " << i;
      previous = y;
    }
  }
  // The cubic curves' shape: in below the line, out above, in-out through the middle.
  for (double t : {0.1, 0.3, 0.7, 0.9}) {
    EXPECT_NEAR(FxEase({ekEaseIn}, t), t * t * t, 1e-15);
    EXPECT_LT(FxEase({ekEaseIn}, t), t);
    EXPECT_GT(FxEase({ekEaseOut}, t), t);
    EXPECT_NEAR(FxEase({ekEaseInOut}, t) + FxEase({ekEaseInOut}, 1 - t), 1.0, 1e-15);
  }
  EXPECT_EQ(FxEase({ekEaseInOut}, 0.5), 0.5);
  // Control points on the diagonal give the line itself.
  for (double t : {0.05, 0.5, 0.95}) EXPECT_NEAR(FxEase(FxCubicBezier(0.3, 0.3, 0.7, 0.7), t), t, 1e-12);
  // An overshooting curve is held within 0..1.
  const TNyxFxEasing back = FxCubicBezier(0.3, -0.8, 0.7, 1.8);
  for (int i = 0; i <= 100; ++i) {
    EXPECT_GE(FxEase(back, i / 100.0), 0.0);
    EXPECT_LE(FxEase(back, i / 100.0), 1.0);
  }
}

TEST(Easing, TextFormReadsNamesAndNumbersAndRefusesTheRest) {
  for (const NamedCurve& c : kCurves) {
    EXPECT_EQ(FxEasingFromText(c.text), c.easing) << c.text;
    EXPECT_EQ(FxEasingToText(c.easing), c.text);
  }
  EXPECT_EQ(FxEasingFromText(" Ease-In-Out "), TNyxFxEasing{ekEaseInOut});
  EXPECT_EQ(FxEasingFromText("0.1, 0.2 ,0.3,0.4"), FxCubicBezier(0.1, 0.2, 0.3, 0.4));
  // x beyond 0..1 is clamped; y may leave it.
  EXPECT_EQ(FxEasingFromText("-0.5,-2,1.5,3"), (TNyxFxEasing{ekCubicBezier, 0, -2, 1, 3}));
  // The shortest exact text reads back to the same numbers.
  const TNyxFxEasing odd = FxCubicBezier(1.0 / 3, 0.1, 2.0 / 3, 0.9);
  EXPECT_EQ(FxEasingFromText(FxEasingToText(odd)), odd);

  for (const char* bad : {"", "fast", "0.1,0.2,0.3", "0.1,0.2,0.3,0.4,0.5", "0.1,,0.3,0.4", "a,b,c,d",
                          "0.1,0.2,0.3,0.4x", "0.1,0.2,0.3,nan", "0.1,0.2,0.3,inf", "ease-in,0,1,1"}) {
    try {
      FxEasingFromText(bad);
      ADD_FAILURE() << "accepted '" << bad << "'";
    } catch (const EConvertError& e) {
      EXPECT_EQ(e.Message(), "'" + std::string(bad) +
                                 "' is not an easing: use linear, ease-in, ease-out, ease-in-out or four "
                                 "numbers x1,y1,x2,y2");
    }
  }
}

TEST_F(EasingTest, A400msFadeThroughEachCurveKeepsItsLastFrameAtTheSameTick) {
  struct Case {
    const char* text;
    std::vector<int> percents;
  } cases[] = {
      {"linear", {5, 10, 15, 20, 25, 30, 35, 40, 45, 50, 55, 60, 65, 70, 75, 80, 85, 90, 95, 100}},
      {"ease-in", {0, 0, 0, 1, 2, 3, 4, 6, 9, 13, 17, 22, 27, 34, 42, 51, 61, 73, 86, 100}},
      // Frames before the last stop at 99: 100 belongs to the last frame alone.
      {"ease-out", {14, 27, 39, 49, 58, 66, 73, 78, 83, 88, 91, 94, 96, 97, 98, 99, 99, 99, 99, 100}},
      {"ease-in-out", {0, 0, 1, 3, 6, 11, 17, 26, 36, 50, 64, 74, 83, 89, 94, 97, 99, 99, 99, 100}},
      {"0.25,0.1,0.25,1", {3, 9, 19, 30, 41, 51, 60, 68, 75, 80, 85, 89, 92, 94, 96, 98, 99, 99, 99, 100}},
  };
  TNyxFxBitmap source, dest;
  source.SetSize(8, 4);
  dest.SetSize(8, 4);
  dest.Clear(0xFFFFFFFFu);
  for (const Case& c : cases) {
    TNyxFxAnimationRec rec(nullptr);
    rec.SetEffect("[ FADE ] - Fade");
    rec.SetEasing(FxEasingFromText(c.text));
    gPercents.clear();
    const int32_t slot = StartSlot(nullptr, 0, 0, &source, &dest, &rec);
    int ticks = 0;
    while (SlotBusy(slot) && ticks < 1000) {
      FxMultiObject()->DoMultiTimer(nullptr);
      ++ticks;
    }
    EXPECT_EQ(ticks, 20) << c.text;
    EXPECT_EQ(gPercents, c.percents) << c.text;
  }
}

TEST_F(EasingTest, FormFilesCarryACurveOnlyWhenItIsNotLinear) {
  TNyxFxAnimationRec plain(nullptr);
  plain.SetName("Plain");
  const std::string plainText = WriteComponentText(&plain);
  EXPECT_EQ(plainText, "object Plain: TNyxFxAnimationRec\n  Effect = '[ RANDOM ] - Random selection'\nend\n");
  std::unique_ptr<TComponent> readPlain(CreateComponentFromText(plainText, nullptr));
  EXPECT_TRUE(static_cast<TNyxFxAnimationRec*>(readPlain.get())->Easing().IsLinear());

  for (const char* text : {"ease-out", "0.25,0.1,0.25,1"}) {
    TNyxFxAnimationRec rec(nullptr);
    rec.SetName("Eased");
    rec.SetEasing(FxEasingFromText(text));
    const std::string written = WriteComponentText(&rec);
    EXPECT_NE(written.find("Easing = '" + std::string(text) + "'"), std::string::npos) << written;
    std::unique_ptr<TComponent> read(CreateComponentFromText(written, nullptr));
    auto* copy = static_cast<TNyxFxAnimationRec*>(read.get());
    EXPECT_EQ(copy->Easing(), rec.Easing()) << text;
    EXPECT_EQ(WriteComponentText(copy), written);
    // Assign takes the curve over.
    TNyxFxAnimationRec assigned(nullptr);
    assigned.Assign(&rec);
    EXPECT_EQ(assigned.Easing(), rec.Easing());
  }

  // A bad curve in a file is refused with the reason, and nothing is made.
  try {
    std::unique_ptr<TComponent> bad(
        CreateComponentFromText("object Bad: TNyxFxAnimationRec\n  Easing = '0.1,0.2'\nend\n", nullptr));
    ADD_FAILURE() << "a bad curve was read";
  } catch (const EParserError& e) {
    EXPECT_NE(e.Message().find("'0.1,0.2' is not an easing"), std::string::npos) << e.Message();
  }
}

}  // namespace
}  // namespace nyx
