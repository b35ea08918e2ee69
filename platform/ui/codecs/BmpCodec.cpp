// The .bmp reader and writer: file header, the three header generations, colour tables,
// uncompressed rows, RLE8/RLE4 runs and 32-bit bit fields, every size checked before use.

#include <atomic>
#include <cstring>
#include <new>

#include "platform/ui/SysUtils.h"
#include "platform/ui/codecs/ImageCodecs.h"

namespace nyx {

namespace {

// Turns .bmp files and bare bitmap headers with their pixels into a top-down TRawImage, and writes
// such images back as uncompressed files. Both decoding entry points end in one routine, which
// reads the header, then the masks or colour table, then checks sizes, allocates and fills the
// rows. Run-length data take a separate path that writes single indices into the zeroed buffer.
// Refusals are raised as EInvalidGraphic. The size checks and allocation of TRawImage live here
// too, along with the process-wide pixel limit they consult.
constexpr uint32_t kBiRgb = 0;
constexpr uint32_t kBiRle8 = 1;
constexpr uint32_t kBiRle4 = 2;
constexpr uint32_t kBiBitfields = 3;
constexpr size_t kFileHeaderSize = 14;

// Being noreturn, it lets the header branch that refuses an unknown size leave width, height and
// the other locals unassigned.
[[noreturn]] void Bad(const char* message) {
  throw EInvalidGraphic(message);
}

// Little-endian and without a bounds check: the caller must have proved that at + 1 lies inside
// the span.
uint16_t Get16(std::span<const uint8_t> b, size_t at) {
  return static_cast<uint16_t>(b[at] | b[at + 1] << 8);
}
// Each byte is widened to uint32_t first, so a top byte of 0x80 or more is not shifted into the
// sign of an int. Callers check the bounds, here at + 3.
uint32_t Get32(std::span<const uint8_t> b, size_t at) {
  return uint32_t{b[at]} | uint32_t{b[at + 1]} << 8 | uint32_t{b[at + 2]} << 16 | uint32_t{b[at + 3]} << 24;
}
void Put16(std::vector<uint8_t>& out, uint16_t v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}
void Put32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// Handles 8-bit and 4-bit rows only. At 4 bits the even x is the high nibble: x = 5 changes the
// low nibble of byte 2 and keeps pixel 4 in the high one.
void SetIndex(TRawImage& image, int32_t x, int32_t y, uint8_t index) {
  uint8_t* row = image.Row(y);
  if (image.BitCount == 8) {
    row[x] = index;
  } else {
    uint8_t& b = row[x / 2];
    b = (x & 1) ? static_cast<uint8_t>((b & 0xF0) | (index & 0x0F))
                : static_cast<uint8_t>((b & 0x0F) | index << 4);
  }
}

// RLE8/RLE4: rows bottom-up; escapes 0 0 end of line, 0 1 end of bitmap, 0 2 dx dy delta,
// 0 n absolute run (padded to 16 bits). Running out of input ends the picture (the rest stays
// 0, as encoders that omit the final escape expect); writing outside the picture is corrupt.
void DecodeRle(std::span<const uint8_t> data, TRawImage& image, bool rle4) {
  const int32_t width = image.Width;
  const int32_t height = image.Height;
  int32_t x = 0;
  int32_t row = 0;  // counted from the bottom
  size_t i = 0;
  auto put = [&](uint8_t index) {
    // A run does not wrap at the right edge. After the last pixel x equals width, and the data
    // must move to another row before the next pixel.
    if (x >= width || row >= height) Bad("Bitmap RLE data out of bounds");
    SetIndex(image, x, height - 1 - row, index);
    ++x;
  };
  // Codes come in pairs, so a single leftover byte ends the picture quietly.
  while (i + 1 < data.size()) {
    const uint8_t count = data[i];
    const uint8_t value = data[i + 1];
    i += 2;
    if (count > 0) {
      // An RLE4 run alternates the two nibbles, high first: 05 12 writes 1, 2, 1, 2, 1.
      for (int k = 0; k < count; ++k) put(rle4 ? ((k & 1) ? (value & 0x0F) : (value >> 4)) : value);
      continue;
    }
    if (value == 0) {
      x = 0;
      ++row;
    } else if (value == 1) {
      return;
    } else if (value == 2) {
      if (i + 1 >= data.size()) return;
      x += data[i];
      row += data[i + 1];
      i += 2;
      // Landing exactly on width or height is allowed, because the position only matters once a
      // pixel is written there. The check also keeps repeated deltas from growing x without bound.
      if (x > width || row > height) Bad("Bitmap RLE data out of bounds");
    } else {
      // Five RLE4 pixels take (5 + 1) / 2 = 3 bytes, and the padding below then advances i by 4.
      const size_t bytes = rle4 ? (value + 1u) / 2u : value;
      if (data.size() - i < bytes) Bad("Bitmap RLE data truncated");
      for (int k = 0; k < value; ++k) {
        const uint8_t b = data[i + (rle4 ? static_cast<size_t>(k / 2) : static_cast<size_t>(k))];
        put(rle4 ? ((k & 1) ? (b & 0x0F) : (b >> 4)) : b);
      }
      // This may step one byte past the end when the final pad byte is absent; the loop condition
      // then stops before another read.
      i += (bytes + 1) & ~size_t{1};
    }
  }
}

// bytes starts at the bitmap header, not the file header. pixelsGiven tells an explicit but empty
// pixel span from none at all; without it the pixels are taken from right after the masks or
// colour table.
TRawImage DecodeDibAt(std::span<const uint8_t> bytes, std::span<const uint8_t> pixels, bool pixelsGiven) {
  if (bytes.size() < 12) Bad("Bitmap header truncated");
  const uint32_t headerSize = Get32(bytes, 0);
  int64_t width, height;
  uint16_t planes, bitCount;
  uint32_t compression = kBiRgb;
  uint32_t colorsUsed = 0;
  size_t entrySize = 4;
  if (headerSize == 12) {
    width = Get16(bytes, 4);
    // The 12-byte header has 16-bit sides and three-byte colour entries. Width is read unsigned
    // and height signed, so a negative height means top-down here as well.
    height = static_cast<int16_t>(Get16(bytes, 6));
    planes = Get16(bytes, 8);
    bitCount = Get16(bytes, 10);
    entrySize = 3;
  } else if (headerSize == 40 || headerSize == 52 || headerSize == 56 || headerSize == 108 ||
             headerSize == 124) {
    if (bytes.size() < headerSize) Bad("Bitmap header truncated");
    width = static_cast<int32_t>(Get32(bytes, 4));
    height = static_cast<int32_t>(Get32(bytes, 8));
    planes = Get16(bytes, 12);
    bitCount = Get16(bytes, 14);
    compression = Get32(bytes, 16);
    colorsUsed = Get32(bytes, 32);
  } else {
    Bad("Unsupported bitmap header");
  }
  if (planes != 1) Bad("Bitmap planes must be 1");
  if (bitCount != 1 && bitCount != 4 && bitCount != 8 && bitCount != 24 && bitCount != 32)
    Bad("Unsupported bitmap bit depth");
  const bool topDown = height < 0;
  // Height is held in 64 bits, so negating -2147483648 does not overflow; the side check then
  // refuses it.
  if (topDown) height = -height;
  if (width <= 0 || height <= 0 || width > kMaxImageSide || height > kMaxImageSide)
    Bad("Invalid bitmap size");
  if (compression == kBiRle8 && bitCount != 8) Bad("Unsupported bitmap compression");
  if (compression == kBiRle4 && bitCount != 4) Bad("Unsupported bitmap compression");
  if (compression == kBiBitfields && bitCount != 32) Bad("Unsupported bitmap compression");
  if (compression > kBiBitfields) Bad("Unsupported bitmap compression");
  // DecodeRle counts rows from the bottom, so run-length data are accepted only with a positive
  // height.
  if ((compression == kBiRle8 || compression == kBiRle4) && topDown) Bad("Unsupported bitmap compression");

  // From here on, at is the offset in bytes of the next unread part: masks, then colour table,
  // then pixels.
  size_t at = headerSize;
  // 32-bit bit fields: the masks follow a 40-byte header; later headers hold them inside.
  uint32_t masks[4] = {0x00FF0000u, 0x0000FF00u, 0x000000FFu, 0xFF000000u};
  if (compression == kBiBitfields) {
    if (headerSize == 40) {
      if (bytes.size() - at < 12) Bad("Bitmap header truncated");
      for (int k = 0; k < 3; ++k) masks[k] = Get32(bytes, at + 4 * static_cast<size_t>(k));
      masks[3] = 0;
      at += 12;
    } else {
      for (int k = 0; k < 3; ++k) masks[k] = Get32(bytes, 40 + 4 * static_cast<size_t>(k));
      // The alpha mask sits at offsets 52 to 55, which a 52-byte header does not reach.
      masks[3] = headerSize >= 56 ? Get32(bytes, 52) : 0;
    }
    // Only byte-aligned masks occur in practice; anything else is refused, not guessed.
    for (int k = 0; k < 4; ++k)
      if (masks[k] != 0 && masks[k] != 0xFFu && masks[k] != 0xFF00u && masks[k] != 0xFF0000u &&
          masks[k] != 0xFF000000u)
        Bad("Unsupported bitmap compression");
  }

  TRawImage image;
  if (bitCount <= 8) {
    const uint32_t maxColors = 1u << bitCount;
    if (colorsUsed > maxColors) Bad("Bitmap colour table too large");
    const uint32_t colors = colorsUsed == 0 ? maxColors : colorsUsed;
    // Dividing the bytes left avoids multiplying a count from the file. The subtraction cannot
    // wrap, since the header was already checked to be present. The palette gets maxColors entries
    // whatever the count, so any index the pixels can hold has an entry.
    if ((bytes.size() - at) / entrySize < colors) Bad("Bitmap colour table truncated");
    // Indices beyond a short table read as black.
    image.Palette.assign(maxColors, RGBQUAD{});
    for (uint32_t k = 0; k < colors; ++k) {
      const size_t e = at + k * entrySize;
      image.Palette[k] = RGBQUAD{bytes[e], bytes[e + 1], bytes[e + 2], 0};
    }
    at += colors * entrySize;
  }
  if (!pixelsGiven) pixels = at <= bytes.size() ? bytes.subspan(at) : std::span<const uint8_t>();

  const bool rle = compression == kBiRle8 || compression == kBiRle4;
  // Uncompressed rows must all be there before the picture is made.
  const int64_t stride = TRawImage::RowStrideOf(static_cast<int32_t>(width), bitCount);
  // Repeats what Allocate checks, so an oversized picture is reported as such before its pixel
  // data are measured.
  TRawImage::CheckSize(static_cast<int32_t>(width), static_cast<int32_t>(height), bitCount);
  if (!rle && static_cast<int64_t>(pixels.size()) < stride * height) Bad("Bitmap pixel data truncated");
  image.Allocate(static_cast<int32_t>(width), static_cast<int32_t>(height), bitCount);
  if (rle) {
    DecodeRle(pixels, image, compression == kBiRle4);
    return image;
  }
  for (int64_t y = 0; y < height; ++y) {
    const uint8_t* src = pixels.data() + y * stride;
    uint8_t* dst = image.Row(static_cast<int32_t>(topDown ? y : height - 1 - y));
    if (compression != kBiBitfields) {
      // File rows and image rows share the same 4-byte alignment, so a row is copied whole,
      // padding included.
      std::memcpy(dst, src, static_cast<size_t>(stride));
      continue;
    }
    for (int64_t x = 0; x < width; ++x) {
      const uint32_t v = Get32(pixels, static_cast<size_t>(y * stride + x * 4));
      auto channel = [&](uint32_t mask) -> uint8_t {
        if (mask == 0) return 0;
        int shift = 0;
        while (((mask >> shift) & 1u) == 0) ++shift;
        // The mask is one whole byte, so the shifted value fits 8 bits: mask 0xFF00 on 0x00123400
        // gives 0x34.
        return static_cast<uint8_t>((v & mask) >> shift);
      };
      // Masks are stored red, green, blue, while the image wants blue first, hence the reversed
      // indices.
      dst[x * 4 + 0] = channel(masks[2]);
      dst[x * 4 + 1] = channel(masks[1]);
      dst[x * 4 + 2] = channel(masks[0]);
      // Without an alpha mask the picture has no alpha: opaque.
      dst[x * 4 + 3] = masks[3] ? channel(masks[3]) : 0xFF;
    }
  }
  if (bitCount == 32 && compression == kBiRgb) {
    // The fourth byte of plain 32-bit rows is reserved; most writers leave it 0. A picture whose
    // fourth bytes are all 0 is opaque, as image tools show it; one that uses them keeps them.
    bool anyAlpha = false;
    for (int64_t y = 0; y < height && !anyAlpha; ++y) {
      const uint8_t* row = image.Row(static_cast<int32_t>(y));
      for (int64_t x = 0; x < width; ++x)
        if (row[x * 4 + 3] != 0) {
          anyAlpha = true;
          break;
        }
    }
    if (!anyAlpha)
      for (int64_t y = 0; y < height; ++y) {
        uint8_t* row = image.Row(static_cast<int32_t>(y));
        for (int64_t x = 0; x < width; ++x) row[x * 4 + 3] = 0xFF;
      }
  }
  return image;
}

}  // namespace

namespace {
std::atomic<int64_t> gMaxPicturePixels{kDefaultMaxPicturePixels};
}  // namespace

// Relaxed order is enough because the limit is a single number that guards no other data.
int64_t MaxPicturePixels() noexcept {
  return gMaxPicturePixels.load(std::memory_order_relaxed);
}

void SetMaxPicturePixels(int64_t Pixels) noexcept {
  gMaxPicturePixels.store(Pixels > 0 ? Pixels : kDefaultMaxPicturePixels, std::memory_order_relaxed);
}

std::string PictureSizeError(int64_t Width, int64_t Height) {
  const int64_t limit = MaxPicturePixels();
  if (Width <= 0 || Height <= 0 || Width > limit || Height > limit || Width * Height <= limit) return {};
  return Format("Picture of %lld x %lld pixels is larger than the limit of %lld pixels",
                static_cast<long long>(Width), static_cast<long long>(Height), static_cast<long long>(limit));
}

void TRawImage::CheckSize(int32_t width, int32_t height, uint16_t bitCount) {
  if (width < 0 || height < 0 || width > kMaxImageSide || height > kMaxImageSide)
    throw EInvalidGraphic("Image too large");
  // With both sides at most 65535, the product stays well within 64 bits. This is why the side
  // check comes first.
  if (RowStrideOf(width, bitCount) * height > kMaxImageBytes) throw EInvalidGraphic("Image too large");
  if (const std::string error = PictureSizeError(width, height); !error.empty()) throw EInvalidGraphic(error);
}

void TRawImage::Allocate(int32_t width, int32_t height, uint16_t bitCount) {
  CheckSize(width, height, bitCount);
  const int64_t bytes = RowStrideOf(width, bitCount) * height;
  try {
    // The zero fill matters: pixels that run-length data skip or never reach keep index 0.
    Bits.assign(static_cast<size_t>(bytes), 0);
  } catch (const std::bad_alloc&) {
    // A reader reports its own error, never the standard library's.
    throw EInvalidGraphic("Not enough memory for the picture");
  }
  // The dimensions change only once the buffer exists. Palette is not touched, since DecodeDibAt
  // fills it before calling this.
  Width = width;
  Height = height;
  BitCount = bitCount;
}

TRawImage DecodeDib(std::span<const uint8_t> bytes) {
  return DecodeDibAt(bytes, {}, false);
}

TRawImage DecodeBmp(std::span<const uint8_t> bytes) {
  if (bytes.size() < 2 || bytes[0] != 'B' || bytes[1] != 'M') Bad("Not a bitmap file");
  if (bytes.size() < kFileHeaderSize + 12) Bad("Bitmap header truncated");
  const uint32_t offBits = Get32(bytes, 10);
  const std::span<const uint8_t> dib = bytes.subspan(kFileHeaderSize);
  // A zero offset means "right after the colour table", as some writers leave it.
  if (offBits == 0) return DecodeDibAt(dib, {}, false);
  // The offset counts from the start of the file, not from the header that follows it, and 26 is
  // the smallest end of any header read here.
  if (offBits < kFileHeaderSize + 12 || offBits > bytes.size()) Bad("Bitmap pixel data truncated");
  return DecodeDibAt(dib, bytes.subspan(offBits), true);
}

std::vector<uint8_t> EncodeBmp(const TRawImage& image) {
  const uint16_t bits = image.BitCount;
  if (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32) Bad("Unsupported bitmap bit depth");
  const uint32_t colors = bits <= 8 ? (1u << bits) : 0;
  const int64_t stride = image.RowStride();
  const int64_t pixelBytes = stride * image.Height;
  // The pixels start after both headers and a full table of four-byte entries: 54 for 24 or 32
  // bits, 54 + 1024 = 1078 for 8 bits.
  const int64_t offBits = 14 + 40 + 4 * int64_t{colors};
  // File size and offset are 32-bit fields, so a larger total is refused before the casts below
  // could cut it. A 3 x 2 picture at 24 bits has 12-byte rows and totals 54 + 24 = 78.
  if (offBits + pixelBytes > 0xFFFFFFFFLL) Bad("Image too large");
  std::vector<uint8_t> out;
  out.reserve(static_cast<size_t>(offBits + pixelBytes));
  out.push_back('B');
  out.push_back('M');
  Put32(out, static_cast<uint32_t>(offBits + pixelBytes));
  Put32(out, 0);
  Put32(out, static_cast<uint32_t>(offBits));
  Put32(out, 40);
  Put32(out, static_cast<uint32_t>(image.Width));
  Put32(out, static_cast<uint32_t>(image.Height));
  Put16(out, 1);
  Put16(out, bits);
  Put32(out, kBiRgb);
  Put32(out, static_cast<uint32_t>(pixelBytes));
  Put32(out, 3780);  // 96 dpi
  Put32(out, 3780);
  Put32(out, colors);
  Put32(out, 0);
  for (uint32_t k = 0; k < colors; ++k) {
    // The header promises a full table, so a shorter palette is filled up with black to keep the
    // pixel offset true.
    const RGBQUAD c = k < image.Palette.size() ? image.Palette[k] : RGBQUAD{};
    out.insert(out.end(), {c.rgbBlue, c.rgbGreen, c.rgbRed, 0});
  }
  // The positive height written above means bottom-up, so the last image row goes out first, with
  // its alignment padding.
  for (int32_t y = image.Height - 1; y >= 0; --y) {
    const uint8_t* row = image.Row(y);
    out.insert(out.end(), row, row + stride);
  }
  return out;
}

}  // namespace nyx
