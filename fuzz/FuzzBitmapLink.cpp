// Bitmap link streams from arbitrary bytes over an image of fixed size: a link whose edges
// came from the stream (or stayed as they were), or EReadError; drawing and the mask check
// then stay inside the image whatever the edges say.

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
  TNyxFxBitmap image;
  image.SetSize(16, 8);
  image.Clear(0x80FF00FF);
  image.SetPixel(3, 2, 0xFF000000);
  TNyxFxBitmapLink link;
  link.SetImage(&image);
  link.SetRect(TRect{1, 1, 4, 4});
  TBytesView stream(data, static_cast<int64_t>(size));
  try {
    link.LoadFromStream(stream);
  } catch (const EReadError&) {
    return 0;
  }
  link.CheckingMasked();
  link.CheckingMasked(TRect{1, 2, 1, 2});
  TNyxFxBitmap target;
  target.SetSize(8, 8);
  link.Draw(target, -2, 3);
  // What was read writes back the same way.
  TMemoryStream again;
  link.SaveToStream(again);
  again.SetPosition(0);
  TNyxFxBitmapLink copy;
  copy.LoadFromStream(again);
  if (copy.Name() != link.Name() || copy.Left() != link.Left() || copy.Bottom() != link.Bottom())
    __builtin_trap();
  return 0;
}
