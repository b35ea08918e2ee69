// gdi-sheet [output.png]: renders the drawing layer's specimen sheet to a PNG (default
// gdi-sheet.png in the current folder), so the classic and themed looks can be inspected.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

#include "platform/gdi/Gdi.h"
#include "platform/gdi/GdiClassicSheet.h"
#include "platform/ui/codecs/ImageCodecs.h"

int main(int argc, char** argv) {
  using namespace nyx;
  const std::string output = argc > 1 ? argv[1] : "gdi-sheet.png";
  BITMAPINFO256 info{};
  info.bmiHeader.biWidth = kGdiSheetWidth;
  // A negative height asks for top-down rows, so the first row in memory is the top one and the
  // pixels can be copied in one block below.
  info.bmiHeader.biHeight = -kGdiSheetHeight;
  info.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  const HBITMAP bitmap = CreateDIBSection(HDC(), info.Info(), DIB_RGB_COLORS, &bits, nullptr, 0);
  const HDC dc = CreateCompatibleDC(HDC());
  if (!bitmap || !dc || !bits) {
    std::fprintf(stderr, "gdi-sheet: cannot create the %dx%d picture\n", kGdiSheetWidth, kGdiSheetHeight);
    return 1;
  }
  const HBITMAP old = SelectObject(dc, bitmap);
  // The result is only kept here and tested after the cleanup, so a failed drawing releases the
  // context and bitmap as well.
  const bool drawn = DrawGdiSheet(dc);
  TRawImage image;
  image.Allocate(kGdiSheetWidth, kGdiSheetHeight, 32);
  std::memcpy(image.Bits.data(), bits, image.Bits.size());  // top-down rows of the same stride
  for (size_t k = 3; k < image.Bits.size(); k += 4) image.Bits[k] = 255;  // the primitives leave alpha 0
  // The bitmap is taken out of the context before either is deleted. The pixels were copied first,
  // because bits points into memory that goes with the bitmap.
  SelectObject(dc, old);
  DeleteDC(dc);
  DeleteObject(bitmap);
  if (!drawn) {
    std::fprintf(stderr, "gdi-sheet: drawing failed\n");
    return 1;
  }
  std::vector<uint8_t> png;
  try {
    png = EncodePng(image);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "gdi-sheet: %s\n", e.what());
    return 1;
  }
  FILE* f = std::fopen(output.c_str(), "wb");
  const bool written = f != nullptr && std::fwrite(png.data(), 1, png.size(), f) == png.size();
  // fclose flushes what is still buffered, so a full disk may show only here. The null test comes
  // first to keep fclose from a null file.
  if (f == nullptr || std::fclose(f) != 0 || !written) {
    std::fprintf(stderr, "gdi-sheet: cannot write '%s': %s\n", output.c_str(), std::strerror(errno));
    return 1;
  }
  std::printf("%s\n", output.c_str());
  return 0;
}
