// The desktop's X settings property from arbitrary bytes: an integer or nothing, never a read
// past the end.
#include <cstddef>
#include <cstdint>
#include <span>

#include "platform/backend/x11/XSettings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::span<const uint8_t> bytes(data, size);
  (void)nyx::FindXSettingsInt(bytes, "Gtk/EnableAnimations");
  (void)nyx::FindXSettingsInt(bytes, "");
  return 0;
}
