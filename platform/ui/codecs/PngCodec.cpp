// PNG through libpng's simplified interface: any PNG in, straight-alpha BGRA out; BGRA in,
// RGBA PNG out. The header is read and the size checked before the pixels are allocated.

#include <png.h>

#include <cstring>
#include <string>

#include "platform/ui/SysUtils.h"
#include "platform/ui/codecs/ImageCodecs.h"

namespace nyx {

TRawImage DecodePng(std::span<const uint8_t> bytes) {
  if (bytes.size() < 8 || png_sig_cmp(bytes.data(), 0, 8) != 0) throw EInvalidGraphic("Not a PNG image");
  png_image png;
  std::memset(&png, 0, sizeof png);
  png.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&png, bytes.data(), bytes.size()))
    throw EInvalidGraphic(std::string("Invalid PNG image: ") + png.message);
  if (png.width == 0 || png.height == 0 || png.width > kMaxImageSide || png.height > kMaxImageSide) {
    png_image_free(&png);
    throw EInvalidGraphic("Image too large");
  }
  if (const std::string error = PictureSizeError(png.width, png.height); !error.empty()) {
    png_image_free(&png);
    throw EInvalidGraphic(error);
  }
  // Deflate packs at most 1032 bytes into one: the filtered rows the header promises must fit
  // the file at that ratio, or the data cannot be there (checked before allocating for them).
  if (bytes.size() >= 29) {
    static constexpr int kChannels[7] = {1, 0, 3, 1, 2, 0, 4};
    const uint8_t depth = bytes[24], colourType = bytes[25];
    const int channels = colourType < 7 ? kChannels[colourType] : 0;
    const int64_t rowBytes = (int64_t{png.width} * channels * depth + 7) / 8;
    const int64_t filtered = int64_t{png.height} * (1 + rowBytes);
    if (channels > 0 && filtered > 1032 * static_cast<int64_t>(bytes.size()) + 1024) {
      png_image_free(&png);
      throw EInvalidGraphic("Invalid PNG image: the file is too short for its picture size");
    }
  }
  png.format = PNG_FORMAT_BGRA;
  TRawImage image;
  try {
    image.Allocate(static_cast<int32_t>(png.width), static_cast<int32_t>(png.height), 32);
  } catch (...) {
    png_image_free(&png);
    throw;
  }
  if (!png_image_finish_read(&png, nullptr, image.Bits.data(), static_cast<png_int_32>(image.RowStride()),
                             nullptr)) {
    const std::string message = png.message;
    png_image_free(&png);
    throw EInvalidGraphic("Invalid PNG image: " + message);
  }
  png_image_free(&png);
  return image;
}

std::vector<uint8_t> EncodePng(const TRawImage& image) {
  if (image.BitCount != 32 || image.Width <= 0 || image.Height <= 0)
    throw EInvalidGraphic("Cannot write this image as PNG");
  png_image png;
  std::memset(&png, 0, sizeof png);
  png.version = PNG_IMAGE_VERSION;
  png.width = static_cast<png_uint_32>(image.Width);
  png.height = static_cast<png_uint_32>(image.Height);
  png.format = PNG_FORMAT_BGRA;
  png_alloc_size_t size = 0;
  const auto stride = static_cast<png_int_32>(image.RowStride());
  if (!png_image_write_to_memory(&png, nullptr, &size, 0, image.Bits.data(), stride, nullptr))
    throw EInvalidGraphic(std::string("Cannot write PNG image: ") + png.message);
  std::vector<uint8_t> out(size);
  if (!png_image_write_to_memory(&png, out.data(), &size, 0, image.Bits.data(), stride, nullptr))
    throw EInvalidGraphic(std::string("Cannot write PNG image: ") + png.message);
  out.resize(size);
  return out;
}

}  // namespace nyx
