// PCX pictures from arbitrary bytes: an opaque image of the header's size, nothing for another
// manufacturer byte, or EReadError; the image is left as it was whenever nothing is loaded.

#include <cstddef>
#include <cstdint>

#include "engine/NyxFxBitmap.h"
#include "platform/ui/Streams.h"
#include "platform/ui/SysUtils.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace nyx;
  static const bool initialized = [] {
    InitializeNyxFxBitmap();
    return true;
  }();
  (void)initialized;
  // Pictures the reader accepts may reach 1 GiB; beyond 4 million pixels the fuzzer would
  // spend its time filling memory instead of exploring the decoder.
  if (size >= 12) {
    const int64_t w = int64_t{data[8] | data[9] << 8} - (data[4] | data[5] << 8) + 1;
    const int64_t h = int64_t{data[10] | data[11] << 8} - (data[6] | data[7] << 8) + 1;
    if (w * h > (int64_t{1} << 22)) return 0;
  }
  TBytesView stream(data, static_cast<int64_t>(size));
  TNyxFxBitmap image;
  image.SetSize(1, 1);
  image.SetPixel(0, 0, 0x12345678);
  try {
    image.LoadFromPcxStream(stream);
  } catch (const EReadError&) {
    if (image.Width() != 1 || image.GetPixel(0, 0) != 0x12345678) __builtin_trap();
    return 0;
  }
  const bool loaded = size >= 1 && (data[0] == 10 || data[0] == 205);
  if (!loaded && image.GetPixel(0, 0) != 0x12345678) __builtin_trap();
  if (loaded)
    for (int32_t y = 0; y < image.Height(); ++y)
      for (int32_t x = 0; x < image.Width(); ++x)
        if ((image.GetPixel(x, y) >> 24) != 255) __builtin_trap();
  return 0;
}
