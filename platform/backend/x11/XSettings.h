// The X settings a desktop publishes for its programs: the property the owner of the
// _XSETTINGS_S<screen> selection keeps, a byte-order mark, a serial and a list of typed entries.
// Reading it needs no display, so it is tested and fuzzed on its own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace nyx {

// The integer entry called Name in the property's bytes; nullopt when there is none, when the
// entry holds a string or a colour, or when the bytes are malformed up to it (a truncated
// entry, a length beyond the data, an unknown type, an unknown byte order).
std::optional<int32_t> FindXSettingsInt(std::span<const uint8_t> Data, std::string_view Name) noexcept;

}  // namespace nyx
