// Stream strings from arbitrary bytes: N characters and the position 4 + N bytes further, or
// EReadError with the string and the position as they were.

#include <cstddef>
#include <cstdint>
#include <string>

#include "base/NyxClass.h"
#include "platform/ui/Streams.h"
#include "platform/ui/SysUtils.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace nyx;
  TBytesView stream(data, static_cast<int64_t>(size));
  // Start inside the bytes when the first says so, so the position check means something.
  const int64_t start = size > 0 ? data[0] % 4 : 0;
  stream.SetPosition(std::min<int64_t>(start, static_cast<int64_t>(size)));
  const int64_t before = stream.Position();
  std::string text = "unchanged";
  try {
    ReadStreamString(stream, text);
  } catch (const EReadError&) {
    if (text != "unchanged" || stream.Position() != before) __builtin_trap();
    return 0;
  }
  const int64_t count = static_cast<int64_t>(data[before]) | static_cast<int64_t>(data[before + 1]) << 8 |
                        static_cast<int64_t>(data[before + 2]) << 16 |
                        static_cast<int64_t>(data[before + 3]) << 24;
  if (stream.Position() != before + 4 + count) __builtin_trap();
  // Whatever was read can be written again.
  TMemoryStream out;
  WriteStreamString(out, text);
  return 0;
}
