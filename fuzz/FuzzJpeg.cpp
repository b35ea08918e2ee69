// JPEG pictures from arbitrary bytes: a picture within the limits, or EInvalidGraphic.

#include <cstddef>
#include <cstdint>
#include <span>

#include "platform/ui/SysUtils.h"
#include "platform/ui/codecs/ImageCodecs.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace nyx;
  const std::span<const uint8_t> bytes(data, size);
  try {
    const TRawImage image = DecodeJpeg(bytes);
    if (static_cast<int64_t>(image.Bits.size()) != image.RowStride() * image.Height) __builtin_trap();
  } catch (const EInvalidGraphic&) {
  }
  return 0;
}
