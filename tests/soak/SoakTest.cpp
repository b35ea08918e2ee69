// The soak: 10 000 transitions of random effects (the pseudo-effects included), sizes from
// 1 x 1 to 640 x 480, resolutions, tile counts and rotations, on the headless screen with the
// virtual clock; every tenth one freezes and restores a panel or a whole form through the
// animation component. Resident memory after the first 1 000 and after the last may differ by
// less than 1 MiB (checked without sanitizers, whose quarantine holds freed memory on purpose;
// under LeakSanitizer the run checks for leaks instead). The figures go to standard output.
// NYX_SOAK_TRANSITIONS sets another count (at least 1 000).
#include <gtest/gtest.h>
#include <malloc.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>

#include "engine/NyxFxBitmap.h"
#include "engine/NyxFxEffect.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/Forms.h"
#include "tests/animation/AnimationTestSupport.h"

namespace nyx::test {
namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

// Resident bytes, after giving freed heap pages back so only what is held counts.
int64_t ResidentBytes() {
  malloc_trim(0);
  std::ifstream statm("/proc/self/statm");
  int64_t size = 0, resident = 0;
  statm >> size >> resident;
  return resident * sysconf(_SC_PAGESIZE);
}

class Soak : public AnimationTest {};

TEST_F(Soak, RandomTransitionsHoldNoMoreMemoryAtTheEndThanAfterTheFirstThousand) {
  int transitions = 10000;
  if (const char* count = std::getenv("NYX_SOAK_TRANSITIONS")) transitions = std::max(1000, std::atoi(count));
  const uint32_t seed = 20261220;
  std::mt19937 random(seed);
  auto between = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); };

  TBitmap threshold;  // the bitmap pseudo-effect's picture
  threshold.SetPixelFormat(pf32bit);
  threshold.SetSize(16, 16);
  for (int32_t y = 0; y < 16; ++y)
    for (int32_t x = 0; x < 16; ++x)
      static_cast<uint32_t*>(threshold.ScanLine(y))[x] = 0xFF000000u | (x * 16) * 0x010101u;

  TNyxFxAnimationRec settings(nullptr);
  TNyxFxBitmap source, dest;
  int64_t afterFirst = 0;
  int frozen = 0, frames = 0;
  for (int i = 1; i <= transitions; ++i) {
    const int32_t effects = FxEffectNames->Count();
    const std::string effect = FxEffectNames->Get(between(0, effects - 1));
    if (i % 10 == 0) {
      // Through the component: a panel of random bounds, or the whole form.
      Anim->SetEffect(effect);
      Anim->SetTime(between(50, 120));
      Anim->SetResolution(between(1, 10));
      Anim->SetTileCount(between(1, 6));
      Anim->SetRotation(static_cast<TNyxFxRotation>(between(0, 3)));
      Anim->SetBitmap(&threshold);
      TControl* control = Panel;
      if (i % 20 == 0) {
        control = Form;
      } else {
        Panel->SetBounds(between(0, 100), between(0, 80), between(1, 180), between(1, 120));
      }
      Anim->FreezeControlClient(control, control->ClientRect());
      Panel->SetColor(static_cast<TColor>(between(0, 0xFFFFFF)));
      Anim->Execute();
      frames += Anim->LastStats().Frames;
      Anim->Restore();
      Pump();
      ++frozen;
    } else {
      const int32_t w = between(1, 640), h = between(1, 480);
      source.SetSize(w, h);
      source.Clear(0xFF000000u | static_cast<uint32_t>(between(0, 0xFFFFFF)));
      dest.SetSize(w, h);
      dest.Clear(0xFF000000u | static_cast<uint32_t>(between(0, 0xFFFFFF)));
      settings.SetEffect(effect);
      settings.SetTime(between(50, 120));
      settings.SetResolution(between(1, 10));
      settings.SetTileCount(between(1, 20));
      settings.SetRotation(static_cast<TNyxFxRotation>(between(0, 3)));
      settings.SetBitmap(between(0, 1) ? &threshold : nullptr);
      TNyxFxTransitionStats stats;
      PlayTransition(nullptr, 0, 0, &source, &dest, &settings, &stats);
      frames += stats.Frames;
    }
    ASSERT_FALSE(AnySlotActive()) << "transition " << i;
    if (i == 1000) afterFirst = ResidentBytes();
  }
  const int64_t atEnd = ResidentBytes();
  EXPECT_FALSE(FxEngineTimerEnabled());
  std::printf("soak: %d transitions (%d through frozen panels and forms), %d frames, seed %u\n", transitions,
              frozen, frames, seed);
  std::printf("soak: resident memory after 1000: %.2f MiB, after %d: %.2f MiB, difference %+.3f MiB%s\n",
              afterFirst / 1048576.0, transitions, atEnd / 1048576.0, (atEnd - afterFirst) / 1048576.0,
              kSanitized ? " (sanitized build: not checked)" : "");
  if (!kSanitized) {
    EXPECT_LT(atEnd - afterFirst, int64_t{1} << 20);
  }
}

}  // namespace
}  // namespace nyx::test
