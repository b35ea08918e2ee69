// JPEG through libjpeg-turbo. The library reports errors by calling back; the callback
// jumps back here (no C++ object lives in the frames it skips) and the error becomes an
// exception. Warnings about corrupt data count as errors, so a damaged file is refused.

// jpeglib.h needs size_t and FILE declared before it.
#include <csetjmp>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <jpeglib.h>

#include "platform/ui/SysUtils.h"
#include "platform/ui/codecs/ImageCodecs.h"

namespace nyx {

namespace {

struct TJpegError {
  jpeg_error_mgr Manager;
  std::jmp_buf Jump;
  char Message[JMSG_LENGTH_MAX];
};

void ErrorExit(j_common_ptr info) {
  auto* error = reinterpret_cast<TJpegError*>(info->err);
  (*info->err->format_message)(info, error->Message);
  std::longjmp(error->Jump, 1);
}

void EmitMessage(j_common_ptr info, int level) {
  if (level < 0) ErrorExit(info);  // a warning: the data are damaged
}

}  // namespace

TRawImage DecodeJpeg(std::span<const uint8_t> bytes) {
  if (bytes.size() < 3 || bytes[0] != 0xFF || bytes[1] != 0xD8) throw EInvalidGraphic("Not a JPEG image");
  TRawImage image;
  jpeg_decompress_struct info;
  TJpegError error;
  info.err = jpeg_std_error(&error.Manager);
  error.Manager.error_exit = ErrorExit;
  error.Manager.emit_message = EmitMessage;
  error.Message[0] = '\0';
  const char* failure = nullptr;
  if (setjmp(error.Jump)) {
    jpeg_destroy_decompress(&info);
    throw EInvalidGraphic(std::string("Invalid JPEG image: ") + error.Message);
  }
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, bytes.data(), static_cast<unsigned long>(bytes.size()));
  jpeg_read_header(&info, TRUE);
  if (info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK) {
    failure = "Unsupported JPEG colour space";
  } else if (info.image_width == 0 || info.image_height == 0 || info.image_width > kMaxImageSide ||
             info.image_height > kMaxImageSide) {
    failure = "Image too large";
  }
  if (failure) {
    jpeg_destroy_decompress(&info);
    throw EInvalidGraphic(failure);
  }
  try {
    TRawImage::CheckSize(static_cast<int32_t>(info.image_width), static_cast<int32_t>(info.image_height), 32);
  } catch (...) {
    jpeg_destroy_decompress(&info);
    throw;
  }
  // Huffman data spend at least two bits on every 8 x 8 block of the first component when
  // sequential, and one (its DC difference in the first scan) when progressive: a file shorter
  // than that cannot hold its picture. (Arithmetic coding can be denser; the pixel limit bounds
  // it.)
  const int64_t pixelsPerByte = info.progressive_mode ? 512 : 256;
  if (!failure && !info.arith_code &&
      int64_t{info.image_width} * info.image_height >
          pixelsPerByte * static_cast<int64_t>(bytes.size()) + 65536)
    failure = "Invalid JPEG image: the file is too short for its picture size";
  if (failure) {
    jpeg_destroy_decompress(&info);
    throw EInvalidGraphic(failure);
  }
  info.out_color_space = JCS_EXT_BGRA;
  jpeg_start_decompress(&info);
  // Allocating here cannot throw past libjpeg: the size was checked above, and an allocation
  // failure ends in this frame.
  try {
    image.Allocate(static_cast<int32_t>(info.output_width), static_cast<int32_t>(info.output_height), 32);
  } catch (...) {
    jpeg_destroy_decompress(&info);
    throw;
  }
  while (info.output_scanline < info.output_height) {
    JSAMPROW row = image.Row(static_cast<int32_t>(info.output_scanline));
    jpeg_read_scanlines(&info, &row, 1);
  }
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  // The alpha bytes libjpeg writes are 255 already; JPEG has no transparency.
  return image;
}

std::vector<uint8_t> EncodeJpeg(const TRawImage& image, int quality, bool grayscale) {
  if ((image.BitCount != 32 && image.BitCount != 24) || image.Width <= 0 || image.Height <= 0)
    throw EInvalidGraphic("Cannot write this image as JPEG");
  jpeg_compress_struct info;
  TJpegError error;
  info.err = jpeg_std_error(&error.Manager);
  error.Manager.error_exit = ErrorExit;
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  if (setjmp(error.Jump)) {
    jpeg_destroy_compress(&info);
    std::free(buffer);
    throw EInvalidGraphic(std::string("Cannot write JPEG image: ") + error.Message);
  }
  jpeg_create_compress(&info);
  jpeg_mem_dest(&info, &buffer, &size);
  info.image_width = static_cast<JDIMENSION>(image.Width);
  info.image_height = static_cast<JDIMENSION>(image.Height);
  info.input_components = image.BitCount / 8;
  info.in_color_space = image.BitCount == 32 ? JCS_EXT_BGRX : JCS_EXT_BGR;
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, quality < 1 ? 1 : quality > 100 ? 100 : quality, TRUE);
  if (grayscale) jpeg_set_colorspace(&info, JCS_GRAYSCALE);
  jpeg_start_compress(&info, TRUE);
  while (info.next_scanline < info.image_height) {
    JSAMPROW row = const_cast<JSAMPROW>(image.Row(static_cast<int32_t>(info.next_scanline)));
    jpeg_write_scanlines(&info, &row, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  std::vector<uint8_t> out(buffer, buffer + size);
  std::free(buffer);
  return out;
}

}  // namespace nyx
