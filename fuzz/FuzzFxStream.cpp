// Image streams and link streams from arbitrary bytes: either an image of the stored size (or
// the one it had) or EReadError with the image and the stream position untouched.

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
  TBytesView stream(data, static_cast<int64_t>(size));
  TNyxFxBitmap image;
  image.SetSize(2, 3);
  image.Clear(0xFF010203);
  try {
    image.LoadFromStream(stream);
    // Whatever was loaded is a consistent surface the drawing core can use.
    if (!image.Empty() && (image.Width() <= 0 || image.Height() <= 0)) __builtin_trap();
    image.FlipHorz();
  } catch (const EReadError&) {
    if (stream.Position() != 0 || image.Width() != 2 || image.Height() != 3 ||
        image.GetPixel(1, 2) != 0xFF010203)
      __builtin_trap();
  }
  stream.SetPosition(0);
  TNyxFxBitmapLink link;
  link.SetImage(&image);
  try {
    link.LoadFromStream(stream);
    link.CheckingMasked(TRect{1, 1, 1, 1});
  } catch (const EReadError&) {
  }
  return 0;
}
