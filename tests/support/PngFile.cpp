// PNG reading and writing through libpng's simplified API, which converts any stored format to
// BGRA and reports errors without longjmp.
#include "tests/support/PngFile.h"

#include <png.h>

#include <cstring>
#include <filesystem>
#include <stdexcept>

namespace nyx {

namespace {

// Calculated in 64 bits, since sizes such as 65536 x 32768 x 4 do not fit in 32. Zero is accepted,
// and so is the cap itself: 16384 x 16384 x 4 is exactly 1 GiB.
bool SizeFits(int64_t width, int64_t height) {
  return width >= 0 && height >= 0 && width * height * 4 <= kMaxPngFileBytes;
}

}  // namespace

BgraImage::BgraImage(int32_t width, int32_t height) {
  // Checked before the casts below, where a negative size would turn into a huge unsigned one.
  if (!SizeFits(width, height)) throw std::length_error("picture size out of range");
  Width = width;
  Height = height;
  Pixels.assign(static_cast<size_t>(width) * static_cast<size_t>(height) * 4, 0);
}

// `firstRow` is the top row of the picture; with a negative stride the following rows lie at lower
// addresses. Only width * 4 bytes of each row are copied, so padding is dropped. The caller
// guarantees that every row can be read.
BgraImage BgraImage::FromBuffer(const void* firstRow, int32_t width, int32_t height, ptrdiff_t stride) {
  BgraImage image(width, height);
  const auto* src = static_cast<const uint8_t*>(firstRow);
  for (int32_t y = 0; y < height; ++y)
    std::memcpy(image.Row(y), src + y * stride, static_cast<size_t>(width) * 4);
  return image;
}

// Puts the stored bytes 56 34 12 80 together as 0x80123456; SetAt is the reverse. Neither checks
// the range, so x and y must lie inside the picture.
uint32_t BgraImage::At(int32_t x, int32_t y) const {
  const uint8_t* p = Row(y) + static_cast<size_t>(x) * 4;
  return (uint32_t{p[3]} << 24) | (uint32_t{p[2]} << 16) | (uint32_t{p[1]} << 8) | p[0];
}

void BgraImage::SetAt(int32_t x, int32_t y, uint32_t argb) {
  uint8_t* p = Row(y) + static_cast<size_t>(x) * 4;
  p[0] = static_cast<uint8_t>(argb);
  p[1] = static_cast<uint8_t>(argb >> 8);
  p[2] = static_cast<uint8_t>(argb >> 16);
  p[3] = static_cast<uint8_t>(argb >> 24);
}

void BgraImage::SetOpaque() {
  for (size_t i = 3; i < Pixels.size(); i += 4) Pixels[i] = 255;
}

bool LoadPng(const std::string& path, BgraImage& out, std::string& error) {
  png_image png;
  // libpng expects the structure zeroed apart from its version.
  std::memset(&png, 0, sizeof png);
  png.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&png, path.c_str())) {
    error = path + ": " + png.message;
    return false;
  }
  // The header is known here but no pixels are allocated yet, so an oversized file becomes an
  // error text instead of the constructor's exception. The begun read must be freed by hand.
  if (!SizeFits(png.width, png.height)) {
    png_image_free(&png);
    error = path + ": picture too large";
    return false;
  }
  // Set between the two read calls: it replaces the file's own format with the one wanted in
  // memory.
  png.format = PNG_FORMAT_BGRA;
  BgraImage image(static_cast<int32_t>(png.width), static_cast<int32_t>(png.height));
  if (!png_image_finish_read(&png, nullptr, image.Pixels.data(), static_cast<png_int_32>(png.width) * 4,
                             nullptr)) {
    error = path + ": " + png.message;
    png_image_free(&png);
    return false;
  }
  // The caller's picture is replaced only after the whole file was decoded.
  out = std::move(image);
  return true;
}

bool SavePng(const std::string& path, const BgraImage& image, std::string& error) {
  // The members are public, so Pixels may no longer match Width and Height; libpng would then read
  // past the buffer.
  if (image.Width <= 0 || image.Height <= 0 ||
      image.Pixels.size() != static_cast<size_t>(image.Width) * static_cast<size_t>(image.Height) * 4) {
    error = path + ": nothing to write";
    return false;
  }
  std::error_code ec;
  const std::filesystem::path parent = std::filesystem::path(path).parent_path();
  // `ec` is not looked at here, because a folder that could not be made lets the write below fail
  // and report it.
  if (!parent.empty()) std::filesystem::create_directories(parent, ec);
  png_image png;
  std::memset(&png, 0, sizeof png);
  png.version = PNG_IMAGE_VERSION;
  png.width = static_cast<png_uint_32>(image.Width);
  png.height = static_cast<png_uint_32>(image.Height);
  png.format = PNG_FORMAT_BGRA;
  // Written to a temporary name first so a failed write never leaves half a golden file.
  const std::string temporary = path + ".tmp";
  if (!png_image_write_to_file(&png, temporary.c_str(), 0, image.Pixels.data(), image.Width * 4, nullptr)) {
    error = path + ": " + png.message;
    std::filesystem::remove(temporary, ec);
    return false;
  }
  // The temporary file is in the same folder as the target, so this is a plain rename and an
  // existing picture stays until it succeeds.
  std::filesystem::rename(temporary, path, ec);
  if (ec) {
    error = path + ": " + ec.message();
    std::filesystem::remove(temporary, ec);
    return false;
  }
  return true;
}

}  // namespace nyx
