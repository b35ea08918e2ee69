// Picture file codecs on a plain pixel buffer: .bmp (our own reader and writer), PNG (libpng)
// and JPEG (libjpeg-turbo). Every decoder checks sizes in 64 bits against kMaxImageBytes
// before it allocates and refuses corrupt data with EInvalidGraphic and a short fixed text.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/gdi/Gdi.h"

namespace nyx {

// No decoder produces more pixel memory than this, nor a side beyond kMaxImageSide.
inline constexpr int64_t kMaxImageBytes = kGdiMaxBitmapBytes;
inline constexpr int32_t kMaxImageSide = 65535;

// The most pixels any picture reader of the process (these decoders, PCX, the image stream)
// makes a picture of: a small file cannot claim a huge picture. 64 megapixels unless a program
// (nyxfx --max-pixels) sets another value; 0 or less restores the default.
inline constexpr int64_t kDefaultMaxPicturePixels = int64_t{64} * 1024 * 1024;
int64_t MaxPicturePixels() noexcept;
void SetMaxPicturePixels(int64_t Pixels) noexcept;
// The text of the refusal, or empty when Width x Height pixels are within the limit.
std::string PictureSizeError(int64_t Width, int64_t Height);

// Rows top-down, each RowStride() bytes (the platform's 4-byte row alignment). 1, 4 and 8 bits
// index Palette; 24 bits are blue, green, red; 32 bits blue, green, red, alpha.
struct TRawImage {
  int32_t Width = 0;
  int32_t Height = 0;
  uint16_t BitCount = 32;
  std::vector<RGBQUAD> Palette;
  std::vector<uint8_t> Bits;

  int64_t RowStride() const { return RowStrideOf(Width, BitCount); }
  static int64_t RowStrideOf(int32_t width, uint16_t bitCount) {
    return ((static_cast<int64_t>(width) * bitCount + 31) / 32) * 4;
  }
  uint8_t* Row(int32_t y) { return Bits.data() + y * RowStride(); }
  const uint8_t* Row(int32_t y) const { return Bits.data() + y * RowStride(); }
  // Allocates zeroed rows; raises EInvalidGraphic "Image too large" beyond the byte limits and
  // the PictureSizeError text beyond the pixel limit.
  void Allocate(int32_t width, int32_t height, uint16_t bitCount);
  // The checks of Allocate without allocating.
  static void CheckSize(int32_t width, int32_t height, uint16_t bitCount);
};

// A .bmp file: BITMAPFILEHEADER, then as DecodeDib.
TRawImage DecodeBmp(std::span<const uint8_t> bytes);
// A bitmap header (core, info or v4/v5), its colour table and its pixels, as a bitmap resource
// holds it: 1, 4, 8, 24 or 32 bits, uncompressed, RLE8, RLE4 or 32-bit bit fields.
TRawImage DecodeDib(std::span<const uint8_t> bytes);
// Uncompressed, bottom-up, with a 40-byte header; any of the bit counts above.
std::vector<uint8_t> EncodeBmp(const TRawImage& image);

// 32-bit blue, green, red, alpha (straight alpha).
TRawImage DecodePng(std::span<const uint8_t> bytes);
// 32 bits in, RGBA PNG out; 24 bits (blue, green, red) in, RGB PNG out. One pass, Sub filter.
std::vector<uint8_t> EncodePng(const TRawImage& image);
// Whether EncodePng deflates the picture with run lengths only (see there).
bool PngPrefersRunLengths(const TRawImage& image);

// 32-bit blue, green, red with alpha 255; grey and colour JPEGs.
TRawImage DecodeJpeg(std::span<const uint8_t> bytes);
std::vector<uint8_t> EncodeJpeg(const TRawImage& image, int quality, bool grayscale);  // 24 or 32 bits in

}  // namespace nyx
