// PNG through libpng: any PNG in, straight-alpha BGRA out; BGRA in, RGBA PNG out, or BGR in, RGB
// PNG out, encoded once. The header is read and the size checked before the pixels are
// allocated.

#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <utility>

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
  try {
    if (png.width == 0 || png.height == 0 || png.width > kMaxImageSide || png.height > kMaxImageSide)
      throw EInvalidGraphic("Image too large");
    TRawImage::CheckSize(static_cast<int32_t>(png.width), static_cast<int32_t>(png.height), 32);
  } catch (...) {
    png_image_free(&png);
    throw;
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

namespace {

// Where the encoder's bytes go. Kept on the heap and only reached through a pointer set before
// libpng's error jump, so nothing the jump skips over has changed; a failed append is noted and
// reported after the pass (no exception may cross libpng).
struct TPngSink {
  std::vector<uint8_t> Bytes;
  bool Failed = false;
};

void AppendToSink(png_structp png, png_bytep data, png_size_t length) {
  auto* sink = static_cast<TPngSink*>(png_get_io_ptr(png));
  if (sink->Failed) return;
  try {
    sink->Bytes.insert(sink->Bytes.end(), data, data + length);
  } catch (...) {
    sink->Failed = true;
  }
}

void NoFlush(png_structp) {}

// Deflated bytes of rows Y0 .. Y0 + Count - 1 after the Sub filter, as the encoder would write
// them with the given strategy at the default level; 0 when zlib fails.
size_t DeflatedSubRows(const TRawImage& image, int32_t Y0, int32_t Count, int Strategy) {
  const int32_t bpp = image.BitCount / 8;
  const size_t rowBytes = static_cast<size_t>(image.Width) * bpp;
  std::vector<uint8_t> filtered(static_cast<size_t>(Count) * (1 + rowBytes));
  uint8_t* out = filtered.data();
  for (int32_t y = Y0; y < Y0 + Count; ++y) {
    const uint8_t* row = image.Row(y);
    *out++ = PNG_FILTER_VALUE_SUB;
    for (size_t i = 0; i < rowBytes; ++i)
      *out++ = static_cast<uint8_t>(row[i] - (i >= size_t(bpp) ? row[i - bpp] : 0));
  }
  z_stream z{};
  if (deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15, 8, Strategy) != Z_OK) return 0;
  std::vector<uint8_t> packed(deflateBound(&z, static_cast<uLong>(filtered.size())));
  z.next_in = filtered.data();
  z.avail_in = static_cast<uInt>(filtered.size());
  z.next_out = packed.data();
  z.avail_out = static_cast<uInt>(packed.size());
  const int status = deflate(&z, Z_FINISH);
  const size_t size = status == Z_STREAM_END ? z.total_out : 0;
  deflateEnd(&z);
  return size;
}

}  // namespace

// Three bands of eight rows (top, middle, bottom) deflated both ways: run lengths only are taken
// when they pack the samples within 2 % of the filtered strategy. On photographic or noisy
// frames the filtered strategy's match search costs up to ten times the run lengths' time for
// files no smaller; on interface pictures (text, repeated patterns) it packs far better.
bool PngPrefersRunLengths(const TRawImage& image) {
  if (image.Width <= 0 || image.Height <= 0) return false;
  const int32_t rows = std::min<int32_t>(8, image.Height);
  size_t runs = 0, filtered = 0;
  for (const int32_t y : {0, (image.Height - rows) / 2, image.Height - rows}) {
    runs += DeflatedSubRows(image, y, rows, Z_RLE);
    filtered += DeflatedSubRows(image, y, rows, Z_FILTERED);
  }
  return runs != 0 && filtered != 0 && runs * 100 <= filtered * 102;
}

namespace {}  // namespace

// One pass straight into memory (sizing the output first would encode everything twice), with
// the one cheap Sub filter instead of the adaptive search over all five, which cost most of the
// time; the default deflate level keeps the files within a few percent of the adaptive ones, and
// pictures whose samples pack as well with run lengths only take that far quicker strategy.
std::vector<uint8_t> EncodePng(const TRawImage& image) {
  if ((image.BitCount != 32 && image.BitCount != 24) || image.Width <= 0 || image.Height <= 0)
    throw EInvalidGraphic("Cannot write this image as PNG");
  const auto sink = std::make_unique<TPngSink>();
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
  if (png == nullptr || info == nullptr) {
    png_destroy_write_struct(png != nullptr ? &png : nullptr, nullptr);
    throw EInvalidGraphic("Cannot write PNG image: out of memory");
  }
  const size_t stride = image.RowStride();
  if (setjmp(png_jmpbuf(png)) != 0) {
    png_destroy_write_struct(&png, &info);
    throw EInvalidGraphic("Cannot write PNG image");
  }
  png_set_write_fn(png, sink.get(), &AppendToSink, &NoFlush);
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_SUB);
  if (PngPrefersRunLengths(image)) png_set_compression_strategy(png, Z_RLE);
  png_set_IHDR(png, info, static_cast<png_uint_32>(image.Width), static_cast<png_uint_32>(image.Height), 8,
               image.BitCount == 32 ? PNG_COLOR_TYPE_RGBA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  png_set_bgr(png);  // the rows are blue, green, red (, alpha)
  for (int32_t y = 0; y < image.Height; ++y)
    png_write_row(png, const_cast<png_bytep>(image.Bits.data() + static_cast<size_t>(y) * stride));
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  if (sink->Failed) throw EInvalidGraphic("Cannot write PNG image: out of memory");
  return std::move(sink->Bytes);
}

}  // namespace nyx
