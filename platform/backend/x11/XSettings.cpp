// The X settings property: byte order (0 least significant byte first, 1 most), three unused
// bytes, the serial and the entry count (32 bits each), then per entry a type byte (0 integer,
// 1 string, 2 colour), an unused byte, the 16-bit name length, the name padded to 4 bytes, the
// 32-bit serial of its last change and the value: 32 bits, a 32-bit length with the bytes padded
// to 4, or four 16-bit channels. Every length is checked against what is left before use.
#include "platform/backend/x11/XSettings.h"

namespace nyx {

namespace {

class TReader {
 public:
  TReader(std::span<const uint8_t> data, bool bigEndian) : FData(data), FBig(bigEndian) {}
  bool Skip(size_t n) noexcept {
    if (n > FData.size() - FAt) return false;
    FAt += n;
    return true;
  }
  bool Read16(uint32_t& v) noexcept { return Read(2, v); }
  bool Read32(uint32_t& v) noexcept { return Read(4, v); }
  bool Bytes(size_t n, std::string_view& out) noexcept {
    if (n > FData.size() - FAt) return false;
    out = std::string_view(reinterpret_cast<const char*>(FData.data() + FAt), n);
    FAt += n;
    return true;
  }

 private:
  bool Read(size_t n, uint32_t& v) noexcept {
    if (n > FData.size() - FAt) return false;
    v = 0;
    for (size_t i = 0; i < n; ++i) {
      const uint32_t byte = FData[FAt + (FBig ? i : n - 1 - i)];
      v = v << 8 | byte;
    }
    FAt += n;
    return true;
  }
  std::span<const uint8_t> FData;
  bool FBig;
  size_t FAt = 0;
};

constexpr size_t Padded(size_t n) noexcept {
  return (n + 3) & ~size_t{3};
}

}  // namespace

std::optional<int32_t> FindXSettingsInt(std::span<const uint8_t> Data, std::string_view Name) noexcept {
  if (Data.empty() || Data[0] > 1) return std::nullopt;
  TReader r(Data, Data[0] == 1);
  uint32_t serial = 0, count = 0;
  if (!r.Skip(4) || !r.Read32(serial) || !r.Read32(count)) return std::nullopt;
  // The count is only trusted as far as the data goes: each entry takes 12 bytes at least.
  for (uint32_t i = 0; i < count; ++i) {
    std::string_view head, name;
    uint32_t nameLength = 0, changed = 0;
    if (!r.Bytes(2, head) || !r.Read16(nameLength) || !r.Bytes(nameLength, name) ||
        !r.Skip(Padded(nameLength) - nameLength) || !r.Read32(changed))
      return std::nullopt;
    const uint8_t type = static_cast<uint8_t>(head[0]);
    uint32_t value = 0;
    switch (type) {
      case 0:
        if (!r.Read32(value)) return std::nullopt;
        if (name == Name) return static_cast<int32_t>(value);
        break;
      case 1: {
        uint32_t length = 0;
        if (!r.Read32(length) || length > Data.size() || !r.Skip(Padded(length))) return std::nullopt;
        break;
      }
      case 2:
        if (!r.Skip(8)) return std::nullopt;
        break;
      default:
        return std::nullopt;
    }
    if (name == Name) return std::nullopt;  // there, but not an integer
  }
  return std::nullopt;
}

}  // namespace nyx
