// The one table of every registered effect in catalogue order: display name without the kind
// prefix, the procedure (whose type gives the kind), and the facts the tests and benchmarks sweep
// by. The start-up sequence registers from it; the effect names, the designer's list, the tests
// and the benchmarks all follow it.
#pragma once

#include <span>

#include "engine/NyxFxEffectProc.h"

namespace nyx {

// The groups the effects are written, tested and measured in.
enum class TNyxFxEffectFamily : uint8_t {
  efStraight,      // rows, diagonals, crosses, rectangles and Fade (NyxFxEffectMask.h)
  efRound,         // circles, diamonds, the hand, random cells, Stream, Plasma (NyxFxEffectRound.h)
  efDisplacement,  // slide-kind: Interlace, Corner (NyxFxEffectSlide.h)
  efManual,        // manual-kind: Slide, Push (NyxFxEffectSlide.h)
};
using enum TNyxFxEffectFamily;

struct TNyxFxEffectEntry {
  const char* Name = nullptr;
  TNyxFxProc Proc;
  TNyxFxEffectFamily Family = efStraight;
  // A map effect that runs its normal steps at p = 0 (the others leave the map empty there).
  bool RunsAtZero = false;
  // Reveals cells in a random order: its dearest frame is the last one.
  bool RandomCells = false;

  TNyxFxProcKind Kind() const noexcept { return FxProcKindOf(Proc); }
  // The procedure with its kind's signature; nullptr for another kind.
  TNyxFxFadeProc FadeProc() const noexcept { return Get<TNyxFxFadeProc>(); }
  TNyxFxSlideProc SlideProc() const noexcept { return Get<TNyxFxSlideProc>(); }
  TNyxFxManualProc ManualProc() const noexcept { return Get<TNyxFxManualProc>(); }

 private:
  template <typename P>
  P Get() const noexcept {
    const P* p = std::get_if<P>(&Proc);
    return p != nullptr ? *p : nullptr;
  }
};

// The rows in catalogue order, built on the first call and valid for the life of the process.
std::span<const TNyxFxEffectEntry> FxEffectTable() noexcept;

}  // namespace nyx
