// The effect registry, the animation settings, the stopwatch and the slot engine, with effect
// procedures of the tests' own (the engine does not link the effects pack).
#include "engine/NyxFxEffect.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <stdexcept>
#include <vector>

#include "base/NyxRandom.h"
#include "engine/NyxFxBitmap.h"
#include "engine/NyxFxEffectCompose.h"
#include "platform/backend/headless/HeadlessBackend.h"
#include "platform/ui/Graphics.h"
#include "platform/ui/formfile/FormFile.h"
#include "platform/wnd/Wnd.h"
#include "startup/NyxStartup.h"

// The counting allocator of this test program (NyxFxAllocCounter.cpp).
extern std::atomic<long> gNyxTestAllocations;

namespace nyx {
namespace {

// ---- Test procedures ------------------------------------------------------------------------

struct Call {
  // For fade and slide procedures these are the cells of the grid they were given; OverlayManual
  // stores the pixel size of the work image here instead.
  int32_t w, h;
  uint8_t percent;
};
// The log that the recording procedures append to in order of play. Several slots write to the
// same log, so tests with two transitions give them images of different sizes and tell the entries
// apart by w.
std::vector<Call> gCalls;
uint8_t gFadeValue = 255;         // what the recording fade writes into every cell
// Resting value -1 matches no uint8_t percent, so nothing is thrown until a test sets it.
int gThrowAtPercent = -1;         // the recording fade raises once at this percent
// A plain function pointer, so the lambdas put here cannot capture; tests reach their data through
// statics or globals. A hook that re-enters the engine clears this pointer first, or the following
// frames would run it again.
void (*gDuringStep)() = nullptr;  // run inside a step

// Logs the frame before it may fail, so a frame that throws still counts in gCalls. The cells are
// filled before the hook runs, which means a nested transition started by the hook finds this
// frame's map complete.
void RecordingFade(uint8_t* map, int32_t w, int32_t h, uint8_t percent) {
  gCalls.push_back({w, h, percent});
  if (percent == gThrowAtPercent) {
    // Disarmed before the throw, so a second slot or a later transition passing the same percent
    // plays on undisturbed.
    gThrowAtPercent = -1;
    throw std::runtime_error("effect failed");
  }
  std::fill(map, map + static_cast<size_t>(w) * h, gFadeValue);
  if (gDuringStep != nullptr) gDuringStep();
}
// The first cell of the procedure's grid only.
void CornerFade(uint8_t* map, int32_t, int32_t, uint8_t) {
  // The remaining cells are left as they come, so a test that expects them dark also relies on the
  // map starting out as zeros.
  map[0] = 255;
}
// The number exists to give distinct functions: the registry refuses a procedure it already holds,
// so each table entry or late registration needs an address of its own. The body writes no cell
// and logs nothing, which keeps gCalls free for the transition under test.
template <int N>
void PlainFade(uint8_t*, int32_t, int32_t, uint8_t) {}
// Every cell is opaque and shows itself, so the whole new image is visible from the first frame
// whatever the percent. What varies between calls is the logged grid size and percent.
void IdentitySlide(TNyxFxSlideCell* cells, int32_t w, int32_t h, uint8_t percent) {
  gCalls.push_back({w, h, percent});
  for (int32_t j = 0; j < h; ++j)
    for (int32_t i = 0; i < w; ++i)
      cells[j * w + i] = {255, static_cast<int16_t>(i), static_cast<int16_t>(j)};
}
// Draws the whole new image at each frame, ignoring the percent. Blending is switched on so that
// pixels with alpha 0, such as the hidden key-coloured ones, let the old image through.
void OverlayManual(TNyxFxBitmap& work, TNyxFxBitmap& dest, const TNyxFxAnimationRec&, uint8_t percent) {
  gCalls.push_back({work.Width(), work.Height(), percent});
  dest.SetAlphaBlend(true);
  dest.Draw(work, 0, 0);
}

// The order is part of the tests: they address entries by position, for example Items(3) for Pixel
// fade, Items(4) for Plasma, Items(5) for the slide and Items(6) for the manual one. Insert new
// procedures at the end, and adjust the expected counts of 7 and 9.
const std::vector<TNyxFxRegistration>& TestTable() {
  static const std::vector<TNyxFxRegistration> table = {
      {"Recording", &RecordingFade}, {"Corner", &CornerFade},   {"Fade", &PlainFade<1>},
      {"Pixel fade", &PlainFade<2>}, {"Plasma", &PlainFade<3>}, {"Interlace", &IdentitySlide},
      {"Overlay", &OverlayManual},
  };
  return table;
}

// Planted before start-up so that a test can see that start-up replaced it.
constexpr uint32_t kSeedBeforeStartup = 0x1234567u;

// Gives each test a freshly built registry and resets the globals that steer the recording
// procedures. No window system is started here, so ticks happen when a test calls DoMultiTimer or
// StepSlot, or when PlayTransition plays them itself.
class EngineTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { InitializeNyxFxBitmap(); }
  void SetUp() override {
    gCalls.clear();
    // Room for the longest sequence played here (448 frames) and more, so push_back does not
    // allocate during a tick. ATickAllocatesNothing depends on this, and clear() keeps the
    // capacity.
    gCalls.reserve(1000);
    gFadeValue = 255;
    gThrowAtPercent = -1;
    gDuringStep = nullptr;
    // Must come before the engine's start-up, which is expected to overwrite this seed.
    FxRandSeed(kSeedBeforeStartup);
    InitializeNyxFxEffect(TestTable());
  }
  // Undoes what a test did to the registry, such as clearing it or adding a late procedure, before
  // the next SetUp builds it again.
  void TearDown() override { FinalizeNyxFxEffect(); }

  // Ticks until the slot ends; answers the number of ticks.
  static int RunToEnd(int32_t slot) {
    int ticks = 0;
    // The limit turns a slot that fails to end into a wrong tick count instead of an endless test.
    // A slot that is not busy gives 0. DoMultiTimer steps all playing slots, so other transitions
    // move on as well.
    while (SlotBusy(slot) && ticks < 100000) {
      FxMultiObject()->DoMultiTimer(nullptr);
      ++ticks;
    }
    return ticks;
  }

  static std::vector<int> Percents() {
    std::vector<int> p;
    for (const Call& c : gCalls) p.push_back(c.percent);
    return p;
  }
};

void Make(TNyxFxBitmap& b, int32_t w, int32_t h, TNyxFxColor c) {
  b.SetSize(w, h);
  b.Clear(c);
}

// ---- Registry ---------------------------------------------------------------------------------

TEST_F(EngineTest, DisplayNamesCarryTheKindPrefix) {
  ASSERT_EQ(FxProcList->Count(), 7);
  EXPECT_EQ(FxProcList->Items(0)->Name(), "[ FADE ] - Recording");
  EXPECT_EQ(FxProcList->Items(5)->Name(), "[ SLIDE ] - Interlace");
  EXPECT_EQ(FxProcList->Items(6)->Name(), "[ MANUAL ] - Overlay");
  EXPECT_EQ(FxProcList->Items(6)->Kind(), pkManual);
  EXPECT_EQ(FxProcList->Items(5)->Proc(), TNyxFxProc(&IdentitySlide));
  // The generator no longer holds the value SetUp planted just before start-up.
  EXPECT_NE(FxRandState(), kSeedBeforeStartup) << "start-up seeds the generator from the clock";
}

TEST_F(EngineTest, GetProcsFindsDisplayAndBareNamesIgnoringCase) {
  const TNyxFxProcItem* plasma = FxProcList->Items(4);
  struct Case {
    const char* name;
    const TNyxFxProcItem* expected;
  } cases[] = {
      {"[ FADE ] - Plasma", plasma},
      {"[ fade ] - PLASMA", plasma},
      {"plasma", plasma},
      {"PIXEL FADE", FxProcList->Items(3)},
      {"[ Slide ] - interlace", FxProcList->Items(5)},
      {"interlace", FxProcList->Items(5)},
      {"[ SLIDE ] - Plasma", nullptr},  // the display name must match whole
      {kFxBitmapEffect, nullptr},
      {kFxRandomEffect, nullptr},
      {"", nullptr},
      {"Plasm", nullptr},
  };
  // A bare name is matched against the part after the kind prefix, while a name with a prefix has
  // to match as a whole: "plasma" finds entry 4, "[ SLIDE ] - Plasma" finds nothing because Plasma
  // is a fade.
  for (const Case& c : cases) EXPECT_EQ(FxProcList->GetProcs(c.name), c.expected) << c.name;
  EXPECT_EQ((*FxProcList)["plasma"], plasma);
}

TEST_F(EngineTest, RegisteringAProcedureTwiceRaisesWithTheNewName) {
  try {
    // The procedure's address is what counts as the duplicate here: the name is new, but
    // PlainFade<1> is already registered as Fade.
    RegisterFxProc("Another fade", &PlainFade<1>);
    FAIL() << "no exception";
  } catch (const ENyxProcItemError& e) {
    EXPECT_EQ(e.Message(), "Effect procedure Another fade was already registered.");
  }
  // The refused registration leaves no entry behind.
  EXPECT_EQ(FxProcList->Count(), 7);
}

TEST_F(EngineTest, EffectNamesHoldThePseudoEffectsThenTheRegistry) {
  // Two pseudo effects plus the seven procedures of the test table, so registry entry i sits at i
  // + 2.
  ASSERT_EQ(FxEffectNames->Count(), 9);
  EXPECT_EQ(FxEffectNames->Get(0), "[ RANDOM ] - Random selection");
  EXPECT_EQ(FxEffectNames->Get(1), "[ BITMAP ] - Bitmap Animation");
  for (int32_t i = 0; i < FxProcList->Count(); ++i)
    EXPECT_EQ(FxEffectNames->Get(i + 2), FxProcList->Items(i)->Name());
  // Built once: later registrations are playable but not offered.
  RegisterFxProc("Late", &PlainFade<9>);
  EXPECT_EQ(FxEffectNames->Count(), 9);
  EXPECT_NE(FxProcList->GetProcs("Late"), nullptr);
}

// ---- Settings ---------------------------------------------------------------------------------

TEST_F(EngineTest, SettingsDefaults) {
  TNyxFxAnimationRec rec(nullptr);
  EXPECT_FALSE(rec.Enabled());
  EXPECT_EQ(rec.Time(), 400);
  EXPECT_EQ(rec.Resolution(), 1);
  EXPECT_EQ(rec.TileCount(), 1);
  EXPECT_EQ(rec.Effect(), kFxRandomEffect);
  EXPECT_EQ(rec.Rotation(), krNone);
  ASSERT_NE(rec.Bitmap(), nullptr);
}

TEST_F(EngineTest, NumericSettingsAreClamped) {
  struct Case {
    // Setter and getter as member pointers, so one loop can check three settings at and beyond
    // their limits: time 50 to 9000, resolution 1 to 10, tile count 1 to 20.
    void (TNyxFxAnimationRec::*set)(int32_t) noexcept;
    int32_t (TNyxFxAnimationRec::*get)() const noexcept;
    int32_t value, expected;
  } cases[] = {
      {&TNyxFxAnimationRec::SetTime, &TNyxFxAnimationRec::Time, 0, 50},
      {&TNyxFxAnimationRec::SetTime, &TNyxFxAnimationRec::Time, 50, 50},
      {&TNyxFxAnimationRec::SetTime, &TNyxFxAnimationRec::Time, 51, 51},
      {&TNyxFxAnimationRec::SetTime, &TNyxFxAnimationRec::Time, 9001, 9000},
      {&TNyxFxAnimationRec::SetResolution, &TNyxFxAnimationRec::Resolution, 0, 1},
      {&TNyxFxAnimationRec::SetResolution, &TNyxFxAnimationRec::Resolution, 11, 10},
      {&TNyxFxAnimationRec::SetResolution, &TNyxFxAnimationRec::Resolution, 7, 7},
      {&TNyxFxAnimationRec::SetTileCount, &TNyxFxAnimationRec::TileCount, -5, 1},
      {&TNyxFxAnimationRec::SetTileCount, &TNyxFxAnimationRec::TileCount, 21, 20},
  };
  for (const Case& c : cases) {
    TNyxFxAnimationRec rec(nullptr);
    (rec.*c.set)(c.value);
    EXPECT_EQ((rec.*c.get)(), c.expected) << c.value;
  }
}

TEST_F(EngineTest, EffectSetterKeepsKnownNamesAsWrittenAndFallsBackToRandom) {
  struct Case {
    const char* value;
    const char* expected;
  } cases[] = {
      {"[ fade ] - plasma", "[ fade ] - plasma"},
      {"[ FADE ] - Plasma", "[ FADE ] - Plasma"},
      {"[ bitmap ] - bitmap animation", "[ bitmap ] - bitmap animation"},
      {"Plasma", kFxRandomEffect},
      {"", kFxRandomEffect},
      {"[ FADE ] - Late", kFxRandomEffect},
  };
  for (const Case& c : cases) {
    TNyxFxAnimationRec rec(nullptr);
    // Starts from a known effect other than the default. Without it, a setter that simply ignored
    // an unknown name would also leave the random effect and pass.
    rec.SetEffect("[ FADE ] - Fade");
    // The setter is stricter than GetProcs: the bare "Plasma" resolves in the registry but is not
    // accepted as a setting.
    rec.SetEffect(c.value);
    EXPECT_EQ(rec.Effect(), c.expected) << c.value;
  }
  TNyxFxAnimationRec rec(nullptr);
  rec.SetEffect("[ fade ] - plasma");
  // The text kept in the writer's own letter case still leads to the procedure, because the lookup
  // ignores case.
  EXPECT_EQ(FxProcList->GetProcs(rec.Effect()), FxProcList->Items(4));
}

TEST_F(EngineTest, AssignCopiesEverySettingWithoutChecks) {
  TNyxFxAnimationRec a(nullptr), b(nullptr);
  // All values differ from the defaults, so a setting that Assign left out would show.
  a.SetEnabled(true);
  a.SetTime(1234);
  a.SetResolution(4);
  a.SetTileCount(3);
  a.SetEffect("[ SLIDE ] - Interlace");
  a.SetRotation(krRotate270);
  b.Assign(&a);
  EXPECT_TRUE(b.Enabled());
  EXPECT_EQ(b.Time(), 1234);
  EXPECT_EQ(b.Resolution(), 4);
  EXPECT_EQ(b.TileCount(), 3);
  EXPECT_EQ(b.Effect(), "[ SLIDE ] - Interlace");
  EXPECT_EQ(b.Rotation(), krRotate270);
  // Each component keeps its own picture object; Assign and SetBitmap copy the content into it.
  EXPECT_NE(b.Bitmap(), a.Bitmap());
  // The picture is a copy: changing the source's afterwards leaves it.
  a.Bitmap()->SetSize(3, 2);
  EXPECT_TRUE(b.Bitmap()->Empty());
  b.SetBitmap(a.Bitmap());
  EXPECT_EQ(b.Bitmap()->Width(), 3);
  a.Bitmap()->SetSize(5, 5);
  EXPECT_EQ(b.Bitmap()->Width(), 3);
  b.SetBitmap(nullptr);
  EXPECT_TRUE(b.Bitmap()->Empty());
  TStringList notSettings;
  // Neither a foreign class nor a null source is accepted; both raise the conversion error.
  EXPECT_THROW(b.Assign(&notSettings), EConvertError);
  EXPECT_THROW(b.Assign(nullptr), EConvertError);
}

TEST_F(EngineTest, SettingsClassIsRegisteredWithItsStoredProperties) {
  const TClassInfo* info = GetClass("TNyxFxAnimationRec");
  ASSERT_NE(info, nullptr);
  struct Case {
    const char* name;
    TTypeKind kind;
    bool hasDefault;
    int64_t def;
  } cases[] = {
      {"Bitmap", tkClass, false, 0},        {"Effect", tkString, false, 0},
      {"Enabled", tkBoolean, true, 0},      {"Resolution", tkInteger, true, 1},
      {"Rotation", tkEnumeration, true, 0}, {"TileCount", tkInteger, true, 1},
      {"Time", tkInteger, true, 400},
  };
  TNyxFxAnimationRec rec(nullptr);
  for (const Case& c : cases) {
    const TPropInfo* p = info->FindProperty(c.name);
    ASSERT_NE(p, nullptr) << c.name;
    EXPECT_EQ(p->Kind, c.kind) << c.name;
    EXPECT_EQ(p->HasDefault, c.hasDefault) << c.name;
    // Effect and Bitmap have no stored default, so DefaultOrd is compared just for the ordinal
    // properties.
    if (c.hasDefault) {
      EXPECT_EQ(p->DefaultOrd, c.def) << c.name;
      EXPECT_FALSE(p->DiffersFromDefault(rec)) << c.name;
    }
  }
  // A created component through the class registry has the defaults too.
  std::unique_ptr<TComponent> made(info->CreateComponent(nullptr));
  EXPECT_EQ(static_cast<TNyxFxAnimationRec*>(made.get())->Time(), 400);
  const TPropInfo* time = info->FindProperty("Time");
  // Writing through the property information goes through the same clamping as SetTime: 20 becomes
  // 50, which differs from the default of 400.
  time->SetOrd(rec, 20);
  EXPECT_EQ(rec.Time(), 50);
  EXPECT_TRUE(time->DiffersFromDefault(rec));
}

TEST_F(EngineTest, FormFilesStoreTheSettingsThatDifferFromTheDefaults) {
  TNyxFxAnimationRec plain(nullptr);
  plain.SetName("Plain");
  // Effect is written although it has its initial value, since it is a string property without a
  // stored default. The other settings equal their defaults and the picture is empty, so they are
  // left out.
  EXPECT_EQ(WriteComponentText(&plain),
            "object Plain: TNyxFxAnimationRec\n  Effect = '[ RANDOM ] - Random selection'\nend\n");

  TNyxFxAnimationRec rec(nullptr);
  rec.SetName("Anim1");
  rec.SetEffect("[ fade ] - plasma");
  rec.SetTime(1234);
  rec.SetResolution(3);
  rec.SetTileCount(2);
  rec.SetRotation(krRotate180);
  rec.SetEnabled(true);
  TBitmap picture;
  picture.SetPixelFormat(pf32bit);
  picture.SetSize(2, 1);
  // Colours one of the two pixels, so the stored picture is not uniform and swapped or lost pixel
  // data would change the text written from the copy.
  static_cast<uint32_t*>(picture.ScanLine(0))[1] = 0xFF336699u;
  rec.SetBitmap(&picture);
  const std::string text = WriteComponentText(&rec);
  for (const char* line : {"Effect = '[ fade ] - plasma'", "Time = 1234", "Resolution = 3", "TileCount = 2",
                           "Rotation = krRotate180", "Enabled = True", "Bitmap.Data = {"})
    EXPECT_NE(text.find(line), std::string::npos) << line << " in\n" << text;
  // Reads the text into a new component without an owner, which the unique_ptr then deletes.
  std::unique_ptr<TComponent> read(CreateComponentFromText(text, nullptr));
  auto* copy = dynamic_cast<TNyxFxAnimationRec*>(read.get());
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->Effect(), "[ fade ] - plasma");
  EXPECT_EQ(copy->Time(), 1234);
  EXPECT_EQ(copy->Resolution(), 3);
  EXPECT_EQ(copy->TileCount(), 2);
  EXPECT_EQ(copy->Rotation(), krRotate180);
  EXPECT_TRUE(copy->Enabled());
  ASSERT_EQ(copy->Bitmap()->Width(), 2);
  // Writing the copy again must give the same text. That covers the picture's pixel data too, of
  // which the check above looks at the width alone.
  EXPECT_EQ(WriteComponentText(copy), text);
}

// ---- Stopwatch --------------------------------------------------------------------------------

TEST_F(EngineTest, StopwatchStartsAtZeroAndEmptyStopwatchReadsZero) {
  TNyxFxTimer fresh;
  EXPECT_EQ(fresh.Elapsed(), 0);
  EXPECT_GT(fresh.GetFrequency(), 0);
  std::unique_ptr<TNyxFxTimer> none;
  // Stopping a stopwatch that was never started is allowed: it reads 0 and leaves the pointer
  // empty.
  EXPECT_EQ(FxStopStopwatch(none), 0.0f);
  EXPECT_EQ(none, nullptr);
  std::unique_ptr<TNyxFxTimer> watch;
  FxStartStopwatch(watch);
  ASSERT_NE(watch, nullptr);
  // Zero is accepted because the two calls may fall within one step of the clock.
  EXPECT_GE(FxStopStopwatch(watch), 0.0f);
}

// ---- Percent and play time ------------------------------------------------------------------

TEST_F(EngineTest, PercentUsesTheSinglePrecisionPlayTime) {
  // 0.01 + 20 in single precision lies just above 20.01: 34.5000004 rounds to 35 (a double
  // 20.01 gives exactly 34.5 and rounds to even, 34).
  EXPECT_EQ(FxSlotPercent(0.01f + 20.0f, 58), 35);
  EXPECT_EQ(FxSlotPercent(10.0f, 400), 2);     // 2.5 rounds to even
  EXPECT_EQ(FxSlotPercent(14.0f, 400), 4);     // 3.5 rounds to even
  // 9000 ms of a 50 ms transition would be 18000 %; the cap also keeps the result within the
  // uint8_t that procedures receive.
  EXPECT_EQ(FxSlotPercent(9000.0f, 50), 100);  // capped
}

TEST_F(EngineTest, PercentSequencesForShortDefaultAndLongTimes) {
  TNyxFxBitmap source, dest;
  Make(source, 8, 4, 0xFF000000u);
  Make(dest, 8, 4, 0xFFFFFFFFu);
  TNyxFxAnimationRec rec(nullptr);
  rec.SetEffect("[ FADE ] - Recording");

  rec.SetTime(400);
  // A tick counts as 20 ms, so 400 ms take 20 ticks in steps of 5 %.
  EXPECT_EQ(RunToEnd(StartSlot(nullptr, 0, 0, &source, &dest, &rec)), 20);
  std::vector<int> expected;
  for (int p = 5; p <= 100; p += 5) expected.push_back(p);
  EXPECT_EQ(Percents(), expected);

  gCalls.clear();
  rec.SetTime(50);
  // 20, 40 and 60 ms of 50 ms give 40, 80 and 120 %, the last one capped to 100.
  EXPECT_EQ(RunToEnd(StartSlot(nullptr, 0, 0, &source, &dest, &rec)), 3);
  EXPECT_EQ(Percents(), (std::vector<int>{40, 80, 100}));

  gCalls.clear();
  rec.SetTime(9000);
  // A slot ends when the rounded percent reaches 100, which can be before its full time: tick 448
  // is at 8960 ms, 99.56 %, rounded to 100, while tick 447 at 8940 ms is 99.33 % and still shows
  // 99. The play time of 9000 ms would have been 450 ticks.
  EXPECT_EQ(RunToEnd(StartSlot(nullptr, 0, 0, &source, &dest, &rec)), 448);
  const auto p = Percents();
  ASSERT_EQ(p.size(), 448u);
  // 20 ms and 40 ms of 9000 ms are 0.22 % and 0.44 %, so the first two frames both round to 0.
  EXPECT_EQ(p[0], 0);
  EXPECT_EQ(p[1], 0);
  EXPECT_EQ(p[446], 99);
  EXPECT_EQ(p[447], 100);
}

TEST_F(EngineTest, CellGridFollowsResolutionTilesAndRotation) {
  // The grid is width / resolution / tiles + 1 by height / resolution / tiles + 1 with
  // whole-number division, swapped for quarter turns. For 100 x 50 at resolution 3 with 2 tiles:
  // 100 / 3 = 33, 33 / 2 = 16, plus 1 gives 17; 50 / 3 = 16, 16 / 2 = 8, plus 1 gives 9. The added
  // cell keeps the grid at 1 x 1 even when the division gives 0, as with resolution 10 and 20
  // tiles.
  struct Case {
    int32_t res, tiles;
    TNyxFxRotation rot;
    int32_t w, h;  // the grid the procedure is given
  } cases[] = {
      {1, 1, krNone, 101, 51},    {3, 2, krNone, 17, 9},      {1, 1, krRotate90, 51, 101},
      {3, 2, krRotate270, 9, 17}, {3, 2, krRotate180, 17, 9}, {10, 20, krNone, 1, 1},
  };
  TNyxFxBitmap source, dest;
  Make(source, 100, 50, 0xFF000000u);
  Make(dest, 100, 50, 0xFFFFFFFFu);
  for (const Case& c : cases) {
    gCalls.clear();
    TNyxFxAnimationRec rec(nullptr);
    rec.SetEffect("[ FADE ] - Recording");
    rec.SetTime(50);
    rec.SetResolution(c.res);
    rec.SetTileCount(c.tiles);
    rec.SetRotation(c.rot);
    const int32_t slot = StartSlot(nullptr, 0, 0, &source, &dest, &rec);
    ASSERT_TRUE(SlotBusy(slot));
    const TNyxFxSlot& s = FxSlots()[slot];
    // The number of cells is the same before and after a quarter turn, so one size serves both the
    // procedure's grid and the turned map.
    EXPECT_EQ(s.MapSize, c.w * c.h);
    // An unturned fade writes straight into its map; a second buffer exists when the procedure's
    // grid has to be turned into it.
    EXPECT_EQ(s.AuxMap != nullptr, c.rot != krNone);
    RunToEnd(slot);
    ASSERT_FALSE(gCalls.empty());
    EXPECT_EQ(gCalls[0].w, c.w);
    EXPECT_EQ(gCalls[0].h, c.h);
  }
}

TEST_F(EngineTest, FadeFramesShowTheRotatedPatternInEveryTile) {
  // The corner effect lights the first cell of its grid; turned, it lands in another corner of
  // each of the 3 x 3 tiles (each S * Cols pixels wide).
  struct Case {
    TNyxFxRotation rot;
    int32_t cx, cy;  // lit cell of the C x R grid
  };
  // Three tiles of 5 x 4 cells span 15 x 12 pixels, more than the 12 x 9 image, so the last column
  // and row of tiles are cut off at the edge. Unrotated, the lit pixels are at x = 0, 5, 10 and y
  // = 0, 4, 8.
  const int32_t W = 12, H = 9, T = 3;
  const int32_t C = W / T + 1, R = H / T + 1;  // 5 x 4 cells of 1 pixel
  const Case cases[] = {
      {krNone, 0, 0}, {krRotate90, 0, R - 1}, {krRotate180, C - 1, R - 1}, {krRotate270, C - 1, 0}};
  for (const Case& c : cases) {
    TNyxFxBitmap source, dest, screen;
    Make(source, W, H, 0xFF000000u);
    Make(dest, W, H, 0xFFFFFFFFu);
    TNyxFxAnimationRec rec(nullptr);
    rec.SetEffect("[ FADE ] - Corner");
    // The shortest time puts the first frame at 40 %, so the slot still plays and keeps its Work
    // image while the pixels are compared.
    rec.SetTime(50);
    rec.SetTileCount(T);
    rec.SetRotation(c.rot);
    const int32_t slot = StartSlot(nullptr, 0, 0, &source, &dest, &rec);
    StepSlot(slot);  // the first frame; Work holds it
    const TNyxFxBitmap& work = *FxSlots()[slot].Work;
    for (int32_t y = 0; y < H; ++y)
      for (int32_t x = 0; x < W; ++x) {
        // Cells are one pixel in size here, so the remainders by C and R give the cell within a
        // tile directly.
        const bool lit = x % C == c.cx && y % R == c.cy;
        EXPECT_EQ(work.GetPixel(x, y), lit ? 0xFFFFFFFFu : 0xFF000000u)
            << "rotation " << static_cast<int>(c.rot) << " at " << x << "," << y;
      }
    RunToEnd(slot);
  }
}

TEST_F(EngineTest, KeyColourStaysInvisibleThroughFadeBitmapAndManual) {
  for (const char* effect : {"[ FADE ] - Recording", kFxBitmapEffect, "[ MANUAL ] - Overlay"}) {
    TNyxFxBitmap source, dest;
    Make(source, 6, 4, 0xFF112233u);
    Make(dest, 6, 4, 0xFFFFFFFFu);
    // A pixel of the key colour in the new image: it counts as transparent, so the old colour has
    // to stay visible at this place during all three kinds of effect.
    dest.SetPixel(2, 1, 0xFF7F007Fu);
    TNyxFxAnimationRec rec(nullptr);
    rec.SetEffect(effect);
    rec.SetTime(100);
    const int32_t slot = StartSlot(nullptr, 0, 0, &source, &dest, &rec);
    ASSERT_TRUE(SlotBusy(slot)) << effect;
    while (SlotBusy(slot)) {
      // Fetched before the step and read after it only if the slot is still busy, because the last
      // frame ends the slot and its buffers are not to be relied on after that.
      TNyxFxBitmap* work = FxSlots()[slot].Work.get();
      StepSlot(slot);
      if (SlotBusy(slot)) {
        EXPECT_EQ(work->GetPixel(2, 1), 0xFF112233u) << effect;
      }
    }
  }
}

TEST_F(EngineTest, SlideAndManualKindsRunToTheNewImage) {
  for (const char* effect : {"[ SLIDE ] - Interlace", "[ MANUAL ] - Overlay"}) {
    gCalls.clear();
    TNyxFxBitmap source, dest, screen;
    Make(source, 7, 5, 0xFF000000u);
    Make(dest, 7, 5, 0xFF808080u);
    Make(screen, 9, 7, 0);
    TNyxFxAnimationRec rec(nullptr);
    rec.SetEffect(effect);
    rec.SetTime(50);
    // For the 7 x 5 image the map is 8 x 6 cells; the quarter turn swaps this, so the slide
    // procedure is given a grid 6 wide. The manual procedure works on the image itself and sees
    // its width of 7.
    rec.SetRotation(krRotate90);
    const int32_t slot = StartSlot(nullptr, 0, 0, &source, &dest, &rec);
    EXPECT_EQ(RunToEnd(slot), 3) << effect;
    EXPECT_EQ(Percents(), (std::vector<int>{40, 80, 100})) << effect;
    // Manual procedures get the image; slide procedures the turned grid.
    EXPECT_EQ(gCalls[0].w, effect[2] == 'S' ? 6 : 7) << effect;
  }
}

TEST_F(EngineTest, RandomSelectionDrawsFromTheRegistry) {
  TNyxFxBitmap source, dest;
  Make(source, 4, 4, 0xFF000000u);
  Make(dest, 4, 4, 0xFFFFFFFFu);
  TNyxFxAnimationRec rec(nullptr);
  ASSERT_EQ(rec.Effect(), kFxRandomEffect);
  // The choice is the process-wide generator's next draw over the registry, whatever it lands on.
  const uint32_t count = static_cast<uint32_t>(FxProcList->Count());
  std::vector<bool> chosen(count, false);
  for (uint32_t seed = 0; seed < 200; ++seed) {
    // Seeded twice with the same value: first to learn which entry the next draw picks, then so
    // that StartSlot makes that very draw. StartSlot must therefore draw the effect before it
    // takes any other number from the generator.
    FxRandSeed(seed);
    const uint32_t expected = FxRandNext(count);
    FxRandSeed(seed);
    const int32_t slot = StartSlot(nullptr, 0, 0, &source, &dest, &rec);
    ASSERT_TRUE(SlotBusy(slot)) << seed;
    EXPECT_EQ(FxSlots()[slot].ProcItem, FxProcList->Items(static_cast<int32_t>(expected))) << seed;
    const bool slide = FxProcList->Items(static_cast<int32_t>(expected))->Kind() == pkSlide;
    EXPECT_EQ(FxSlots()[slot].Kind == skSlide, slide) << seed;
    chosen[expected] = true;
    RunToEnd(slot);
  }
  // The seeds are fixed, so whether these 200 draws reach all seven entries does not change from
  // run to run.
  EXPECT_EQ(std::count(chosen.begin(), chosen.end(), true), count) << "every effect can be chosen";
}

TEST_F(EngineTest, SlotsThatCannotPlayStayInactive) {
  TNyxFxBitmap source, dest, empty;
  Make(source, 4, 4, 0xFF000000u);
  Make(dest, 4, 4, 0xFFFFFFFFu);
  // Valid settings, so that in the first four cases an image that is empty or absent is the reason
  // for not playing.
  TNyxFxAnimationRec ok(nullptr);
  ok.SetEffect("[ FADE ] - Fade");
  struct Case {
    TNyxFxBitmap *s, *d;
    TNyxFxAnimationRec* a;
  } cases[] = {{&source, &empty, &ok},
               {&empty, &dest, &ok},
               {nullptr, &dest, &ok},
               {&source, nullptr, &ok},
               {&source, &dest, nullptr}};
  for (const Case& c : cases) {
    const int32_t slot = StartSlot(nullptr, 0, 0, c.s, c.d, c.a);
    // A start that cannot play still answers the free slot it looked at; -1 is kept for the case
    // that no slot is free. The caller has to ask SlotBusy to learn whether anything plays.
    EXPECT_EQ(slot, 0);
    EXPECT_FALSE(SlotBusy(slot));
    EXPECT_FALSE(FxEngineTimerEnabled());
    EXPECT_FALSE(FxSlots()[slot].Work);
  }
  // PlayTransition returns at once for them.
  PlayTransition(nullptr, 0, 0, &source, &empty, &ok);
  EXPECT_FALSE(AnySlotActive());
  EXPECT_TRUE(gCalls.empty());
}

TEST_F(EngineTest, UnregisteredEffectNamePlaysNothing) {
  TNyxFxBitmap source, dest;
  Make(source, 4, 4, 0xFF000000u);
  Make(dest, 4, 4, 0xFFFFFFFFu);
  TNyxFxAnimationRec rec(nullptr);
  rec.SetEffect("[ FADE ] - Recording");
  // Cleared after SetEffect, because the setter would replace a name it cannot find by the random
  // effect.
  FxProcList->Clear();  // the name no longer resolves
  const int32_t slot = StartSlot(nullptr, 0, 0, &source, &dest, &rec);
  EXPECT_EQ(slot, 0);
  EXPECT_FALSE(SlotBusy(slot));
  // Random selection over an empty registry plays nothing either.
  rec.SetEffect(kFxRandomEffect);
  EXPECT_FALSE(SlotBusy(StartSlot(nullptr, 0, 0, &source, &dest, &rec)));
}

TEST_F(EngineTest, The202ndTransitionPlaysNothingAndTheTimerFollowsTheSlots) {
  TNyxFxBitmap source, dest;
  Make(source, 2, 2, 0xFF000000u);
  Make(dest, 2, 2, 0xFFFFFFFFu);
  TNyxFxAnimationRec rec(nullptr);
  rec.SetEffect("[ FADE ] - Fade");
  rec.SetTime(9000);
  EXPECT_FALSE(FxEngineTimerEnabled());
  // The lowest free slot is taken first, so the answers count up from 0.
  for (int32_t i = 0; i < kFxSlotCount; ++i) ASSERT_EQ(StartSlot(nullptr, 0, 0, &source, &dest, &rec), i);
  EXPECT_TRUE(FxEngineTimerEnabled());
  EXPECT_EQ(FindFreeSlot(), -1);
  EXPECT_EQ(StartSlot(nullptr, 0, 0, &source, &dest, &rec), -1);
  PlayTransition(nullptr, 0, 0, &source, &dest, &rec);  // returns at once
  // The index -1 is a valid question and reads as not busy, so the answer of a failed start can be
  // passed on without a check.
  EXPECT_FALSE(SlotBusy(-1));
  // All but the last slot: one transition still playing is enough to keep the timer enabled.
  for (int32_t i = 0; i < kFxSlotCount - 1; ++i) StopSlot(i);
  EXPECT_TRUE(FxEngineTimerEnabled());
  StopSlot(kFxSlotCount - 1);
  EXPECT_FALSE(FxEngineTimerEnabled());
  EXPECT_FALSE(AnySlotActive());
  // Enabled again by the next start.
  const int32_t slot = StartSlot(nullptr, 0, 0, &source, &dest, &rec);
  EXPECT_EQ(slot, 0);
  EXPECT_TRUE(FxEngineTimerEnabled());
  StopSlot(slot);
  // Stopping index -1 does nothing, in line with SlotBusy(-1).
  StopSlot(-1);
  EXPECT_FALSE(FxEngineTimerEnabled());
}

TEST_F(EngineTest, SlotKeepsItsKindAndRotationWhenSettingsChange) {
  TNyxFxBitmap source, dest;
  Make(source, 6, 6, 0xFF000000u);
  Make(dest, 6, 6, 0xFFFFFFFFu);
  TNyxFxAnimationRec rec(nullptr);
  rec.SetEffect("[ FADE ] - Recording");
  rec.SetTime(100);
  const int32_t slot = StartSlot(nullptr, 0, 0, &source, &dest, &rec);
  StepSlot(slot);
  rec.SetEffect("[ SLIDE ] - Interlace");
  rec.SetRotation(krRotate90);
  rec.SetResolution(3);  // read at every frame: the grid stays, the cells grow
  // The step before the change and these four make the five frames of a 100 ms transition.
  EXPECT_EQ(RunToEnd(slot), 4);
  // The 6 x 6 image gave 6 + 1 = 7 cells each way at the start; a grid computed anew with
  // resolution 3 would be 3 x 3. The slide procedure logs as well, but the kind checked below
  // shows that the fade went on.
  for (const Call& c : gCalls) {
    EXPECT_EQ(c.w, 7);
    EXPECT_EQ(c.h, 7);
  }
  EXPECT_EQ(FxSlots()[slot].Kind, skFade);
}

TEST_F(EngineTest, AFrameThatRaisesEndsItsSlotAndTheOthersKeepTheirTick) {
  TNyxFxBitmap source, dest, source2, dest2;
  Make(source, 4, 4, 0xFF000000u);
  Make(dest, 4, 4, 0xFFFFFFFFu);
  Make(source2, 8, 8, 0xFF000000u);
  Make(dest2, 8, 8, 0xFFFFFFFFu);
  TNyxFxAnimationRec rec(nullptr), other(nullptr);
  rec.SetEffect("[ FADE ] - Recording");
  rec.SetTime(50);
  other.SetEffect("[ FADE ] - Recording");
  other.SetTime(100);
  // The first tick is 40 % for the 50 ms transition and 20 % for the 100 ms one, so the lower slot
  // fails before the second one is reached.
  gThrowAtPercent = 40;
  const int32_t slot = StartSlot(nullptr, 0, 0, &source, &dest, &rec);
  const int32_t second = StartSlot(nullptr, 0, 0, &source2, &dest2, &other);
  // The exception comes out of DoMultiTimer after the pass has gone through the remaining slots; a
  // caller sees it once the other transitions have had their frame.
  EXPECT_THROW(FxMultiObject()->DoMultiTimer(nullptr), std::runtime_error);
  // The failing slot is over, its buffers freed; the other one had its frame in the same pass.
  EXPECT_FALSE(SlotBusy(slot));
  EXPECT_FALSE(FxSlots()[slot].Stepping);
  EXPECT_FALSE(FxSlots()[slot].Work);
  EXPECT_FALSE(FxSlots()[slot].Map);
  EXPECT_TRUE(SlotBusy(second));
  EXPECT_TRUE(FxEngineTimerEnabled());
  // One frame was played in the failing pass, which leaves four of the five.
  EXPECT_EQ(RunToEnd(second), 4);
  EXPECT_FALSE(FxEngineTimerEnabled());
  std::vector<int> first, rest;
  // Told apart by grid width: 4 pixels give 5 cells, 8 pixels give 9.
  for (const Call& c : gCalls) (c.w == 5 ? first : rest).push_back(c.percent);
  EXPECT_EQ(first, (std::vector<int>{40}));
  EXPECT_EQ(rest, (std::vector<int>{20, 40, 60, 80, 100}));
}

TEST_F(EngineTest, ASlotSteppedFromInsideItsOwnStepOnlyAdvancesItsTime) {
  TNyxFxBitmap source, dest;
  Make(source, 4, 4, 0xFF000000u);
  Make(dest, 4, 4, 0xFFFFFFFFu);
  TNyxFxAnimationRec rec(nullptr);
  rec.SetEffect("[ FADE ] - Recording");
  rec.SetTime(400);
  // Static because the hook is a plain function pointer and its lambda cannot capture a local.
  static int32_t sSlot = -1;
  sSlot = StartSlot(nullptr, 0, 0, &source, &dest, &rec);
  gDuringStep = [] {
    gDuringStep = nullptr;
    StepSlot(sSlot);  // guarded: no second composition, 20 ms more
  };
  StepSlot(sSlot);
  EXPECT_EQ(gCalls.size(), 1u);
  StepSlot(sSlot);
  // The first frame is at 20 ms, 5 %. The nested call adds 20 ms without a frame, so the next step
  // is at 60 ms of 400, which is 15 %; 10 % is skipped.
  EXPECT_EQ(Percents(), (std::vector<int>{5, 15}));
  RunToEnd(sSlot);
}

TEST_F(EngineTest, BitmapPseudoEffectFollowsTheThresholdPicture) {
  // White thresholds change everything by 50 %, black ones start at 50 % and end at 100 %.
  struct Case {
    uint32_t pixel;
    // The value 0 in at95 is a marker, not a colour: it says that the frame lies between the two
    // images and is checked by inequality. At 50 % the shift is 510 * 50 / 100 - 255 = 0, so white
    // stays 255 and shows the new image, black stays 0 and shows the old one.
    TNyxFxColor at50, at95;  // frame colours (old black, new white)
  } cases[] = {{0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu}, {0xFF000000u, 0xFF000000u, 0}};
  for (const Case& c : cases) {
    TBitmap picture;
    picture.SetPixelFormat(pf32bit);
    picture.SetSize(3, 2);
    // A uniform picture, so that scaling to the cell grid and the quarter turn cannot affect the
    // value at the pixel checked.
    for (int32_t y = 0; y < 2; ++y)
      for (int32_t x = 0; x < 3; ++x) static_cast<uint32_t*>(picture.ScanLine(y))[x] = c.pixel;
    TNyxFxBitmap source, dest;
    Make(source, 8, 6, 0xFF000000u);
    Make(dest, 8, 6, 0xFFFFFFFFu);
    TNyxFxAnimationRec rec(nullptr);
    rec.SetEffect(kFxBitmapEffect);
    rec.SetBitmap(&picture);
    rec.SetRotation(krRotate90);
    const int32_t slot = StartSlot(nullptr, 0, 0, &source, &dest, &rec);
    ASSERT_TRUE(SlotBusy(slot));
    EXPECT_EQ(FxSlots()[slot].Kind, skBitmap);
    EXPECT_EQ(FxSlots()[slot].ProcItem, nullptr);
    const TNyxFxBitmap& work = *FxSlots()[slot].Work;
    // With the default 400 ms a step is 5 %, which makes step 10 the 50 % frame and step 19 the 95
    // % one. The slot is still active throughout this loop, so the reference to its Work image
    // stays usable.
    for (int tick = 1; tick <= 19; ++tick) {
      StepSlot(slot);
      if (tick == 10) {
        EXPECT_EQ(work.GetPixel(3, 3), c.at50) << std::hex << c.pixel;
      } else if (tick == 19 && c.at95 != 0) {
        EXPECT_EQ(work.GetPixel(3, 3), c.at95) << std::hex << c.pixel;
      } else if (tick == 19) {
        // Black at 95 %: 230 of 255, between the two images.
        EXPECT_NE(work.GetPixel(3, 3), 0xFF000000u);
        EXPECT_NE(work.GetPixel(3, 3), 0xFFFFFFFFu);
      }
    }
    StepSlot(slot);
    EXPECT_FALSE(SlotBusy(slot));
  }
}

TEST_F(EngineTest, AnEmptyThresholdPictureChangesAllCellsTogether) {
  TNyxFxBitmap source, dest;
  Make(source, 5, 5, 0xFF000000u);
  Make(dest, 5, 5, 0xFFFFFFFFu);
  TNyxFxAnimationRec rec(nullptr);
  rec.SetEffect(kFxBitmapEffect);
  const int32_t slot = StartSlot(nullptr, 0, 0, &source, &dest, &rec);
  ASSERT_TRUE(SlotBusy(slot));
  const TNyxFxSlot& s = FxSlots()[slot];
  // The thresholds of a bitmap transition are kept in AuxMap, here without any rotation. Equal
  // values in all cells mean that no cell changes ahead of another.
  for (int32_t k = 1; k < s.MapSize; ++k) EXPECT_EQ(s.AuxMap[k], s.AuxMap[0]);
  RunToEnd(slot);
}

TEST_F(EngineTest, ATickAllocatesNothing) {
  TNyxFxBitmap source, dest, screen;
  Make(source, 64, 32, 0xFF000000u);
  Make(dest, 64, 32, 0xFFFFFFFFu);
  Make(screen, 64, 32, 0);
  TCanvas canvas;
  canvas.SetHandle(screen.DC());
  TNyxFxAnimationRec fade(nullptr), slide(nullptr), bitmap(nullptr);
  fade.SetEffect("[ FADE ] - Recording");
  slide.SetEffect("[ SLIDE ] - Interlace");
  bitmap.SetEffect(kFxBitmapEffect);
  // One slot of each map-driven kind at the same time. The quarter turn brings the second buffer
  // and the turning of the maps into the measured ticks, and the canvas the output to the screen.
  for (TNyxFxAnimationRec* rec : {&fade, &slide, &bitmap}) {
    rec->SetTime(400);
    rec->SetRotation(krRotate90);
    ASSERT_TRUE(SlotBusy(StartSlot(&canvas, 0, 0, &source, &dest, rec)));
  }
  FxMultiObject()->DoMultiTimer(nullptr);  // the first tick makes the stopwatch
  const long before = gNyxTestAllocations.load();
  // With the tick before, this is 11 of the 20 frames, so no slot starts or ends inside the
  // measured stretch, where buffers may be made or freed.
  for (int i = 0; i < 10; ++i) FxMultiObject()->DoMultiTimer(nullptr);
  EXPECT_EQ(gNyxTestAllocations.load() - before, 0);
  while (AnySlotActive()) FxMultiObject()->DoMultiTimer(nullptr);
  EXPECT_EQ(screen.GetPixel(10, 10), 0xFFFFFFFFu);
  // Takes the canvas off the bitmap's device context before both objects go out of scope.
  canvas.SetHandle(HDC());
}

TEST_F(EngineTest, WithoutAWindowSystemPlayTransitionPlaysTheTicksItself) {
  TNyxFxBitmap source, dest;
  Make(source, 4, 4, 0xFF000000u);
  Make(dest, 4, 4, 0xFFFFFFFFu);
  TNyxFxAnimationRec rec(nullptr);
  rec.SetEffect("[ FADE ] - Recording");
  rec.SetTime(50);
  // No message loop is there to deliver timer ticks, so the call has to step the slot itself until
  // it ends. The frames are the same as with a running timer.
  PlayTransition(nullptr, 0, 0, &source, &dest, &rec);
  EXPECT_FALSE(FxEngineTimerRunning());
  EXPECT_EQ(Percents(), (std::vector<int>{40, 80, 100}));
}

// ---- Playing through the window system ----------------------------------------------------

class PlayTest : public EngineTest {
 protected:
  // The window system only: the engine's own start-up registers the recording effects.
  void SetUp() override {
    // The window system has to be up before the engine starts, and TearDown goes the other way
    // round: the engine is finalized while the window system still exists.
    FStartup = std::make_unique<TNyxStartup>(TNyxHeadlessScreen{1280, 1024}, ssWindows);
    EngineTest::SetUp();
  }
  void TearDown() override {
    EngineTest::TearDown();
    FStartup.reset();
  }
  std::unique_ptr<TNyxStartup> FStartup;
};

TEST_F(PlayTest, PlayTransitionWaitsForTheLastFrameOnTheCanvas) {
  TNyxFxBitmap source, dest, screen;
  Make(source, 16, 8, 0xFF000000u);
  Make(dest, 16, 8, 0xFFFFFFFFu);
  Make(screen, 20, 10, 0xFF123456u);
  TCanvas canvas;
  canvas.SetHandle(screen.DC());
  TNyxFxAnimationRec rec(nullptr);
  rec.SetEffect("[ FADE ] - Recording");
  PlayTransition(&canvas, 2, 1, &source, &dest, &rec);
  canvas.SetHandle(HDC());
  EXPECT_EQ(gCalls.size(), 20u);
  EXPECT_FALSE(AnySlotActive());
  EXPECT_FALSE(FxEngineTimerEnabled());
  // The 16 x 8 image drawn at (2, 1) covers x = 2 to 17 and y = 1 to 8. The checks take its two
  // opposite corners, then the pixels just left and right of it, which must keep the background.
  EXPECT_EQ(screen.GetPixel(2, 1), 0xFFFFFFFFu);
  EXPECT_EQ(screen.GetPixel(17, 8), 0xFFFFFFFFu);
  EXPECT_EQ(screen.GetPixel(1, 1), 0xFF123456u);
  EXPECT_EQ(screen.GetPixel(18, 1), 0xFF123456u);
}

// What a handler or hook needs to start the inner transition. The pointers are borrowed from the
// running test, which outlives the inner play; Done tells that the inner PlayTransition returned.
struct Nested {
  TNyxFxBitmap* Source;
  TNyxFxBitmap* Dest;
  TNyxFxAnimationRec* Settings;
  bool Done = false;
};
Nested* gNested = nullptr;
constexpr UINT kStartNested = WM_APP + 7;

TEST_F(PlayTest, ATransitionStartedFromAHandlerWhileAnotherPlaysBothFinish) {
  TNyxFxBitmap source, dest, source2, dest2;
  Make(source, 8, 8, 0xFF000000u);
  Make(dest, 8, 8, 0xFFFFFFFFu);
  Make(source2, 4, 4, 0xFF000000u);
  Make(dest2, 4, 4, 0xFFFFFFFFu);
  TNyxFxAnimationRec outer(nullptr), inner(nullptr);
  outer.SetEffect("[ FADE ] - Recording");
  outer.SetTime(400);
  inner.SetEffect("[ SLIDE ] - Interlace");
  inner.SetTime(100);
  Nested nested{&source2, &dest2, &inner};
  gNested = &nested;
  HWND window = CreateWindowEx(0, "", "handler", 0, 0, 0, 10, 10, nullptr);
  ASSERT_TRUE(window);
  SetWindowProc(window, [](HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) -> LRESULT {
    if (msg == kStartNested) {
      // Slot 0 plays; this one takes slot 1 and is stepped by the same ticks.
      PlayTransition(nullptr, 0, 0, gNested->Source, gNested->Dest, gNested->Settings);
      gNested->Done = true;
      EXPECT_TRUE(SlotBusy(0));
      return 0;
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
  });
  // Posted before the outer transition starts, so the message is dispatched from within the wait
  // of the PlayTransition below, when slot 0 is already taken.
  PostMessage(window, kStartNested);
  PlayTransition(nullptr, 0, 0, &source, &dest, &outer);
  EXPECT_TRUE(nested.Done);
  EXPECT_FALSE(AnySlotActive());
  // The outer fade saw all its 20 frames, the inner slide its 5.
  std::vector<int> fade, slide;
  // The outer image of 8 pixels gives a grid 9 wide, the inner one of 4 pixels a grid 5 wide.
  for (const Call& c : gCalls) (c.w == 9 ? fade : slide).push_back(c.percent);
  EXPECT_EQ(fade.size(), 20u);
  EXPECT_EQ(slide, (std::vector<int>{20, 40, 60, 80, 100}));
  DestroyWindow(window);
  gNested = nullptr;
}

TEST_F(PlayTest, ATransitionStartedInsideAStepPlaysWhileTheOuterSlotOnlyAdvances) {
  TNyxFxBitmap source, dest, source2, dest2;
  Make(source, 8, 8, 0xFF000000u);
  Make(dest, 8, 8, 0xFFFFFFFFu);
  Make(source2, 4, 4, 0xFF000000u);
  Make(dest2, 4, 4, 0xFFFFFFFFu);
  TNyxFxAnimationRec outer(nullptr), inner(nullptr);
  outer.SetEffect("[ FADE ] - Recording");
  inner.SetEffect("[ SLIDE ] - Interlace");
  inner.SetTime(100);
  static Nested sNested{};
  sNested = Nested{&source2, &dest2, &inner};
  gNested = &sNested;
  // Clears itself first; otherwise the outer fade's later frames would start the inner transition
  // again.
  gDuringStep = [] {
    gDuringStep = nullptr;
    PlayTransition(nullptr, 0, 0, gNested->Source, gNested->Dest, gNested->Settings);
    gNested->Done = true;
  };
  PlayTransition(nullptr, 0, 0, &source, &dest, &outer);
  EXPECT_TRUE(sNested.Done);
  EXPECT_FALSE(AnySlotActive());
  // The outer slot's first frame (5 %) waits for the inner one's five ticks, which only move
  // the outer play time on: its next frame is at 35 %.
  std::vector<int> fade, slide;
  for (const Call& c : gCalls) (c.w == 9 ? fade : slide).push_back(c.percent);
  // In play time: the outer frame at 20 ms is 5 %, the five inner ticks add 100 ms without a
  // frame, and the next frame comes at 140 ms of 400, which is 35 %.
  std::vector<int> expected{5};
  for (int p = 35; p <= 100; p += 5) expected.push_back(p);
  EXPECT_EQ(fade, expected);
  EXPECT_EQ(slide, (std::vector<int>{20, 40, 60, 80, 100}));
  gNested = nullptr;
}

TEST_F(PlayTest, AFrameThatRaisesEndsTheTransitionBeforePlayTransitionUnwinds) {
  TNyxFxAnimationRec rec(nullptr);
  rec.SetEffect("[ FADE ] - Recording");
  // 50 % is the tenth frame of the default 400 ms, so the failure comes in the middle of the wait
  // and not at its start.
  gThrowAtPercent = 50;
  {
    TNyxFxBitmap source, dest;
    Make(source, 4, 4, 0xFF000000u);
    Make(dest, 4, 4, 0xFFFFFFFFu);
    EXPECT_THROW(PlayTransition(nullptr, 0, 0, &source, &dest, &rec), std::runtime_error);
  }
  // The images are gone: nothing may step them again.
  EXPECT_FALSE(AnySlotActive());
  EXPECT_FALSE(FxEngineTimerEnabled());
  EXPECT_FALSE(FxEngineTimerRunning());
  EXPECT_FALSE(FxSlots()[0].Work);
  const size_t frames = gCalls.size();
  // A further tick must find no slot to step, since a slot left active would draw from images that
  // no longer exist.
  FxMultiObject()->DoMultiTimer(nullptr);
  EXPECT_EQ(gCalls.size(), frames);
  // The slot is free for the next transition, which plays to its end.
  TNyxFxBitmap source, dest;
  Make(source, 4, 4, 0xFF000000u);
  Make(dest, 4, 4, 0xFFFFFFFFu);
  PlayTransition(nullptr, 0, 0, &source, &dest, &rec);
  // The recording fade throws once and then disarms itself, so the second play has all its 20
  // frames.
  EXPECT_EQ(gCalls.size(), frames + 20);
  EXPECT_FALSE(AnySlotActive());
}

TEST_F(PlayTest, AFailureUnwindingANestedWaitEndsTheNestedTransitionToo) {
  TNyxFxAnimationRec outer(nullptr), inner(nullptr);
  outer.SetEffect("[ FADE ] - Recording");
  inner.SetEffect("[ FADE ] - Fade");
  // Far longer than the outer 400 ms, so the inner transition is still waiting in slot 1 when the
  // outer one fails at its tenth frame.
  inner.SetTime(4000);
  static TNyxFxAnimationRec* sInner = nullptr;
  sInner = &inner;
  HWND window = CreateWindowEx(0, "", "handler", 0, 0, 0, 10, 10, nullptr);
  ASSERT_TRUE(window);
  SetWindowProc(window, [](HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) -> LRESULT {
    if (msg == kStartNested) {
      // The outer slot's frame raises while this wait runs the ticks; the images here die
      // with this frame of the stack.
      TNyxFxBitmap source, dest;
      Make(source, 6, 6, 0xFF000000u);
      Make(dest, 6, 6, 0xFFFFFFFFu);
      // The outer slot's exception leaves through this call. Slot 1 refers to the two images
      // above, so it has to be stopped before they are destroyed by the unwinding.
      PlayTransition(nullptr, 0, 0, &source, &dest, sInner);
      return 0;
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
  });
  gThrowAtPercent = 50;
  PostMessage(window, kStartNested);
  {
    TNyxFxBitmap source, dest;
    Make(source, 4, 4, 0xFF000000u);
    Make(dest, 4, 4, 0xFFFFFFFFu);
    EXPECT_THROW(PlayTransition(nullptr, 0, 0, &source, &dest, &outer), std::runtime_error);
  }
  EXPECT_FALSE(SlotBusy(0));
  // Slot 1 did not fail itself; it is over because the exception passed through the wait that had
  // started it.
  EXPECT_FALSE(SlotBusy(1));
  EXPECT_FALSE(FxEngineTimerEnabled());
  DestroyWindow(window);
  sInner = nullptr;
}

// A transition that ends while a later frame of the same tick starts another one in its slot.
struct Retake {
  TNyxFxBitmap* Source;
  TNyxFxBitmap* Dest;
  TNyxFxAnimationRec* Helper;
  TNyxFxAnimationRec* Later;
  // Both indexes stay at -1 until the hook has started the transition, which also makes the hook
  // start each one once.
  int32_t HelperSlot = -1;
  int32_t LaterSlot = -1;
};

TEST_F(PlayTest, PlayTransitionWaitsForItsOwnTransitionNotForItsSlot) {
  TNyxFxBitmap source, dest;
  Make(source, 4, 4, 0xFF000000u);
  Make(dest, 4, 4, 0xFFFFFFFFu);
  TNyxFxAnimationRec rec(nullptr), helper(nullptr), later(nullptr);
  rec.SetEffect("[ FADE ] - Recording");
  rec.SetTime(100);
  helper.SetEffect("[ FADE ] - Fade");
  helper.SetTime(4000);
  later.SetEffect("[ FADE ] - Fade");
  later.SetTime(4000);
  Retake retake{&source, &dest, &helper, &later};
  // The first frame of slot 0 starts the helper in slot 1. At the fifth tick slot 0 reaches 100 %
  // and is freed, then slot 1 has its frame in the same pass; the hook now finds slot 0 free and
  // starts the later transition there. When the pass is over, slot 0 is busy again, though not
  // with the transition being waited for.
  FxSetFrameHook(
      [](int32_t slot, uint8_t, void* data) {
        auto& r = *static_cast<Retake*>(data);
        if (slot == 0 && r.HelperSlot < 0) {
          r.HelperSlot = StartSlot(nullptr, 0, 0, r.Source, r.Dest, r.Helper);  // slot 1
        } else if (slot == r.HelperSlot && !SlotBusy(0) && r.LaterSlot < 0) {
          r.LaterSlot = StartSlot(nullptr, 0, 0, r.Source, r.Dest, r.Later);  // slot 0 again
        }
      },
      &retake);
  PlayTransition(nullptr, 0, 0, &source, &dest, &rec);
  // Removed before the remaining ticks below, so the hook no longer runs with a pointer to this
  // test's local data.
  FxSetFrameHook(nullptr, nullptr);
  // Five frames of the 100 ms recording fade; the helper and the later one use a procedure that
  // logs nothing.
  EXPECT_EQ(gCalls.size(), 5u);
  EXPECT_EQ(retake.HelperSlot, 1);
  EXPECT_EQ(retake.LaterSlot, 0);
  // The later transition still plays: the wait ended with the first one's last frame.
  EXPECT_TRUE(SlotBusy(0));
  // Plays the rest out before the images are destroyed. The ticks drive slot 1 too, and the helper
  // started earlier with the same time, so it is over by the end of this call.
  RunToEnd(0);
  RunToEnd(1);
}

TEST_F(PlayTest, AQuitRequestDuringATransitionIsKeptForTheOuterLoop) {
  TNyxFxBitmap source, dest;
  Make(source, 4, 4, 0xFF000000u);
  Make(dest, 4, 4, 0xFFFFFFFFu);
  TNyxFxAnimationRec rec(nullptr);
  rec.SetEffect("[ FADE ] - Recording");
  // Asked for before the transition begins, so the wait meets the quit message while it still has
  // all its frames to play.
  PostQuitMessage(3);
  PlayTransition(nullptr, 0, 0, &source, &dest, &rec);
  EXPECT_EQ(gCalls.size(), 20u);  // played to its end
  MSG msg;
  // The wait may take the quit message from the queue but has to put it back with its exit code,
  // here 3, or the outer loop would not learn that the program should end.
  ASSERT_TRUE(PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(msg.message, WM_QUIT);
  EXPECT_EQ(msg.wParam, 3u);
}

TEST_F(PlayTest, TheEngineTimerRunsOnlyWhileASlotPlays) {
  TNyxFxBitmap source, dest;
  Make(source, 4, 4, 0xFF000000u);
  Make(dest, 4, 4, 0xFFFFFFFFu);
  TNyxFxAnimationRec rec(nullptr);
  rec.SetEffect("[ FADE ] - Fade");
  const int32_t slot = StartSlot(nullptr, 0, 0, &source, &dest, &rec);
  EXPECT_TRUE(FxEngineTimerEnabled());
  // Enabled follows the slots even without a window system; Running tells that a timer is really
  // ticking, which also needs the window system this fixture provides.
  EXPECT_TRUE(FxEngineTimerRunning());
  StopSlot(slot);
  EXPECT_FALSE(FxEngineTimerRunning());
  PlayTransition(nullptr, 0, 0, &source, &dest, &rec);
  EXPECT_FALSE(FxEngineTimerRunning());
  EXPECT_FALSE(AnySlotActive());
}

}  // namespace
}  // namespace nyx
