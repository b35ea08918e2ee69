// gdi-sheet [output.png]: renders the drawing layer's specimen sheet to a PNG (default
// gdi-sheet.png in the current folder), so the classic and themed looks can be inspected.
#include <cstdio>
#include <string>

#include "platform/gdi/Gdi.h"
#include "platform/gdi/GdiClassicSheet.h"
#include "tests/support/PngFile.h"

int main(int argc, char** argv) {
  using namespace nyx;
  const std::string output = argc > 1 ? argv[1] : "gdi-sheet.png";
  BITMAPINFO256 info{};
  info.bmiHeader.biWidth = kGdiSheetWidth;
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
  const bool drawn = DrawGdiSheet(dc);
  BgraImage image = BgraImage::FromBuffer(bits, kGdiSheetWidth, kGdiSheetHeight, kGdiSheetWidth * 4);
  image.SetOpaque();  // the drawing primitives leave alpha 0
  SelectObject(dc, old);
  DeleteDC(dc);
  DeleteObject(bitmap);
  if (!drawn) {
    std::fprintf(stderr, "gdi-sheet: drawing failed\n");
    return 1;
  }
  std::string error;
  if (!SavePng(output, image, error)) {
    std::fprintf(stderr, "gdi-sheet: %s\n", error.c_str());
    return 1;
  }
  std::printf("%s\n", output.c_str());
  return 0;
}
