// The start-up processor probe: CPUID present, family above 4 and the MMX feature bit. On
// processors other than x86 the answer is False and the blend table keeps its portable level.
#include "base/NyxUtils.h"

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#include <mmintrin.h>
#endif

namespace nyx {

bool ProbeCpuHasMMX() noexcept {
#if defined(__x86_64__) || defined(__i386__)
  unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
  // __get_cpuid checks that CPUID exists and that leaf 1 is below the highest leaf.
  if (__get_cpuid(1, &eax, &ebx, &ecx, &edx) == 0) return false;
  const unsigned family = (eax >> 8) & 0xF;
  return family > 4 && (edx & (1u << 23)) != 0;
#else
  return false;
#endif
}

bool CpuHasMMX() noexcept {
  // Probed once, on first use; start-up asks first, so no pixel loop ever pays for the probe.
  static const bool hasMMX = ProbeCpuHasMMX();
  return hasMMX;
}

void LeaveMMX() noexcept {
#if defined(__x86_64__) || defined(__i386__)
  if (CpuHasMMX()) _mm_empty();
#endif
}

}  // namespace nyx
