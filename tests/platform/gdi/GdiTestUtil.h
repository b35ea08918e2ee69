// Small fixtures for the drawing-layer tests: a memory DC with a DIB section of a chosen format
// selected, freed at the end of the test, and pixel accessors on its memory.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/gdi/Gdi.h"

namespace nyx::test {

struct Canvas {
  HDC Dc;
  HBITMAP Bitmap;
  HBITMAP Old;
  uint8_t* Bits = nullptr;
  int32_t Width = 0, Height = 0, Bpp = 0, Stride = 0;
  bool TopDown = true;

  // height > 0 stores rows bottom-up, as the platform does.
  Canvas(int32_t width, int32_t height, int32_t bpp, const std::vector<RGBQUAD>& colors = {}) {
    BITMAPINFO256 info{};
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = height;
    info.bmiHeader.biBitCount = static_cast<uint16_t>(bpp);
    info.bmiHeader.biClrUsed = static_cast<uint32_t>(colors.size());
    for (size_t i = 0; i < colors.size() && i < 256; ++i) info.bmiColors[i] = colors[i];
    void* bits = nullptr;
    Bitmap = CreateDIBSection(HDC(), info.Info(), DIB_RGB_COLORS, &bits, nullptr, 0);
    Dc = CreateCompatibleDC(HDC());
    Old = SelectObject(Dc, Bitmap);
    Bits = static_cast<uint8_t*>(bits);
    Width = width;
    Height = height < 0 ? -height : height;
    TopDown = height < 0;
    Bpp = bpp;
    Stride = (width * bpp + 31) / 32 * 4;
  }
  ~Canvas() {
    SelectObject(Dc, Old);
    DeleteDC(Dc);
    DeleteObject(Bitmap);
  }
  Canvas(const Canvas&) = delete;
  Canvas& operator=(const Canvas&) = delete;

  uint8_t* Row(int32_t y) const { return Bits + static_cast<size_t>(TopDown ? y : Height - 1 - y) * Stride; }
  uint32_t Px(int32_t x, int32_t y) const {  // 32-bit canvases: BGRA as a word
    uint32_t v;
    std::memcpy(&v, Row(y) + x * 4, 4);
    return v;
  }
  void SetPx(int32_t x, int32_t y, uint32_t v) { std::memcpy(Row(y) + x * 4, &v, 4); }
  void Fill(uint32_t v) {
    for (int32_t y = 0; y < Height; ++y)
      for (int32_t x = 0; x < Width; ++x) SetPx(x, y, v);
  }
  int Bit(int32_t x, int32_t y) const { return (Row(y)[x >> 3] >> (7 - (x & 7))) & 1; }
};

}  // namespace nyx::test
