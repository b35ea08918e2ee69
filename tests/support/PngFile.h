// 32-bit pictures for tests and tools: a plain BGRA pixel buffer (the layout of a 32-bit DIB
// section, top-down) with PNG reading and writing. No test framework needed here, so tools
// can use it too.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace nyx {

struct BgraImage {
  int32_t Width = 0;
  int32_t Height = 0;
  std::vector<uint8_t> Pixels;  // Width * Height * 4 bytes: blue, green, red, alpha; rows top-down

  BgraImage() = default;
  BgraImage(int32_t width, int32_t height);  // zero-filled; throws std::length_error over the cap

  // Copies a pixel buffer with any row stride (negative for bottom-up rows in memory).
  static BgraImage FromBuffer(const void* firstRow, int32_t width, int32_t height, ptrdiff_t stride);

  uint8_t* Row(int32_t y) { return Pixels.data() + static_cast<size_t>(y) * Width * 4; }
  const uint8_t* Row(int32_t y) const { return Pixels.data() + static_cast<size_t>(y) * Width * 4; }
  uint32_t At(int32_t x, int32_t y) const;  // 0xAARRGGBB
  void SetAt(int32_t x, int32_t y, uint32_t argb);
  void SetOpaque();  // alpha 255 everywhere
};

// The largest picture these helpers allocate: 1 GiB of pixels.
inline constexpr int64_t kMaxPngFileBytes = int64_t{1} << 30;

// Both answer false with a short reason in `error` and leave `out`/the file untouched on failure.
bool LoadPng(const std::string& path, BgraImage& out, std::string& error);
bool SavePng(const std::string& path, const BgraImage& image, std::string& error);

}  // namespace nyx
