// Mask regions of fuzzed pictures: byte 0 picks the picture format (bitmap, PNG, JPEG), bytes 1
// and 2 the region's size, byte 3 the key colour and the mode, the rest is the picture file.
// The picture is refused, or its region lies inside the size asked for.

#include <cstddef>
#include <cstdint>
#include <memory>

#include "base/NyxClass.h"
#include "platform/gdi/Gdi.h"
#include "platform/ui/Graphics.h"
#include "platform/ui/Streams.h"
#include "platform/ui/SysUtils.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace nyx;
  if (size < 4) return 0;
  std::unique_ptr<TGraphic> graphic;
  switch (data[0] % 3) {
    case 0:
      graphic = std::make_unique<TBitmap>();
      break;
    case 1:
      graphic = std::make_unique<TPngImage>();
      break;
    default:
      graphic = std::make_unique<TJPEGImage>();
      break;
  }
  TBytesView stream(data + 4, static_cast<int64_t>(size - 4));
  try {
    graphic->LoadFromStream(stream);
  } catch (const Exception&) {
    return 0;
  }
  TPicture picture;
  picture.SetGraphic(graphic.get());
  const int32_t width = data[1] % 65, height = data[2] % 65;
  const TColor keys[4] = {clBlack, clWhite, static_cast<TColor>(0x7F007F), clRed};
  HRGN region = RegionFromPicture(&picture, width, height, keys[data[3] % 4], (data[3] & 4) != 0);
  if (!region) return 0;
  RECT box{};
  if (GetRgnBox(region, &box) != NULLREGION &&
      (box.Left < 0 || box.Top < 0 || box.Right > width || box.Bottom > height))
    __builtin_trap();
  DeleteObject(region);
  return 0;
}
