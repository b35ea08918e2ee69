// The one table of every registered effect in catalogue order: display name without the kind
// prefix, kind, and the procedure to call with that kind's signature. The start-up sequence
// registers from it; the effect names and the designer's list follow the same order.
#pragma once

#include <span>

#include "engine/NyxFxEffectProc.h"

namespace nyx {

struct TNyxFxEffectEntry {
  const char* Name;
  TNyxFxProcKind Kind;
  TNyxFxProc Proc;
};

// The rows in catalogue order, built on the first call and valid for the life of the process.
std::span<const TNyxFxEffectEntry> FxEffectTable() noexcept;

}  // namespace nyx
