// Resource containers from arbitrary bytes: entries that lie inside the bytes, or EReadError.

#include <cstddef>
#include <cstdint>
#include <span>

#include "platform/ui/Resources.h"
#include "platform/ui/SysUtils.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace nyx;
  try {
    size_t total = 0;
    for (const TResourceEntry& e : ReadResourceContainer(std::span<const uint8_t>(data, size)))
      total += e.Data.size();
    if (total > size) __builtin_trap();
  } catch (const EReadError&) {
  }
  return 0;
}
