// The conventions are inline; this unit keeps nyx_base a real library for the layers that will
// add their code beside it, and checks at build time what the formulas rely on.
#include "base/NyxArith.h"

namespace nyx {
static_assert(kExtendedHas64BitMantissa, "the formulas need an x87 extended type");
static_assert(MulDiv(50, 9, 100) == 5 && MulDiv(-7, 1, 2) == -4);
}  // namespace nyx
