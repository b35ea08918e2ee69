// The picture codecs on plain pixel buffers: .bmp at every bit depth, RLE runs, PNG with alpha,
// JPEG, and for each reader a table of corrupt inputs with the error it gives.

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "platform/ui/Streams.h"
#include "platform/ui/SysUtils.h"
#include "platform/ui/codecs/ImageCodecs.h"
#include "tests/support/Crc32.h"

namespace nyx {
namespace {

// Drives the BMP, PNG and JPEG encoders and decoders through round trips and through inputs
// damaged on purpose. Pictures are filled by arithmetic or with random bytes, encoded to a byte
// vector, decoded again and compared, with a tolerance where the format is lossy. Damaged inputs
// are either a good file with some bytes overwritten or a header assembled by hand, and tables
// pair them with the error expected. The decoders share one process-wide pixel limit, so the tests
// that change it run in a fixture that restores the default afterwards.
TRawImage Pattern(int32_t width, int32_t height, uint16_t bits) {
  TRawImage image;
  image.Allocate(width, height, bits);
  // Indexed depths get a full table of 2^bits entries, 256 at 8 bits. The red value 255 - k
  // differs for each k, so a lost or swapped entry shows up in a comparison.
  if (bits <= 8)
    for (uint32_t k = 0; k < (1u << bits); ++k)
      image.Palette.push_back(RGBQUAD{static_cast<uint8_t>(k * 7), static_cast<uint8_t>(k * 3),
                                      static_cast<uint8_t>(255 - k), 0});
  for (int32_t y = 0; y < height; ++y)
    for (int64_t i = 0; i < TRawImage::RowStrideOf(width, bits); ++i)
      image.Row(y)[i] = static_cast<uint8_t>(y * 31 + i * 17 + 5);
  // Padding bytes beyond each row's pixels are not part of the picture; clear them so a round
  // trip can compare whole rows.
  const int64_t used = (int64_t{width} * bits + 7) / 8;
  // A row can also end inside a byte. Seven pixels at 4 bits are 28 bits: used is 4, the remainder
  // is 4 and the mask 0xF0 keeps the high nibble of the last byte. At 1 bit the mask is 0xFE,
  // because pixels fill a byte from its high end.
  for (int32_t y = 0; y < height; ++y) {
    std::memset(image.Row(y) + used, 0, static_cast<size_t>(image.RowStride() - used));
    if (bits < 8 && (width * bits) % 8)
      image.Row(y)[used - 1] &= static_cast<uint8_t>(0xFF << (8 - (width * bits) % 8));
  }
  return image;
}

// Width 7 leaves the 1-bit and 4-bit rows ending inside a byte, so the handling of partial bytes
// is covered too. At 32 bits the fourth bytes must not all be 0, or the decoder would return them
// as 255; Pattern puts 3 * 17 + 5 = 56 into the first one.
TEST(Bmp, RoundTripsEveryBitDepth) {
  for (uint16_t bits : {1, 4, 8, 24, 32}) {
    const TRawImage image = Pattern(7, 3, bits);
    const std::vector<uint8_t> file = EncodeBmp(image);
    const TRawImage back = DecodeBmp(file);
    EXPECT_EQ(back.Width, 7);
    EXPECT_EQ(back.Height, 3);
    EXPECT_EQ(back.BitCount, bits);
    // Comparing the whole buffer works because Pattern has cleared the padding bytes and the
    // unused low bits.
    EXPECT_EQ(back.Bits, image.Bits) << bits;
    EXPECT_EQ(back.Palette, image.Palette) << bits;
  }
}

TEST(Bmp, WritesABottomUpFileWithTheUsualHeader) {
  TRawImage image;
  image.Allocate(1, 2, 24);
  image.Row(0)[0] = 0x11;  // top row
  image.Row(1)[0] = 0x22;
  const std::vector<uint8_t> file = EncodeBmp(image);
  // 14 bytes of file header, 40 of info header, then two rows of 3 pixel bytes, each padded to 4.
  ASSERT_EQ(file.size(), 14u + 40u + 8u);
  EXPECT_EQ(file[0], 'B');
  EXPECT_EQ(file[10], 54);    // pixels right after the header
  // Offset 22 is the low byte of the height: 14 bytes of file header plus 8 into the info header.
  EXPECT_EQ(file[22], 2);     // positive height: bottom-up
  EXPECT_EQ(file[54], 0x22);  // the bottom row comes first
  EXPECT_EQ(file[58], 0x11);
}

// Builds the 40-byte info header that starts a DIB, with fields not set here left at 0. A negative
// height passes through the unsigned cast as two's complement, so -1 becomes FF FF FF FF, the mark
// of a top-down picture. The bit depth is stored as one byte, enough for values up to 255.
std::vector<uint8_t> DibHeader(int32_t width, int32_t height, uint16_t bits, uint32_t compression,
                               uint32_t colors) {
  std::vector<uint8_t> h(40, 0);
  auto put32 = [&](size_t at, uint32_t v) {
    // Low byte first: 16384 is 0x4000 and is stored as 00 40 00 00.
    for (int i = 0; i < 4; ++i) h[at + static_cast<size_t>(i)] = static_cast<uint8_t>(v >> (8 * i));
  };
  put32(0, 40);
  put32(4, static_cast<uint32_t>(width));
  put32(8, static_cast<uint32_t>(height));
  h[12] = 1;
  h[14] = static_cast<uint8_t>(bits);
  put32(16, compression);
  put32(32, colors);
  return h;
}

// Joins header, palette and pixel data in the order given and adds no padding, so callers must
// supply complete sections. An empty part contributes nothing.
std::vector<uint8_t> Concat(std::initializer_list<std::vector<uint8_t>> parts) {
  std::vector<uint8_t> out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

TEST(Bmp, DecodesRle8AndRle4Runs) {
  // Rows are stored bottom-up; a run repeats one index, an absolute run lists them.
  const std::vector<uint8_t> palette(2 * 4, 0);
  const std::vector<uint8_t> rle8 = {3, 7, 0, 0,        // bottom row: 7 7 7, end of line
                                     0, 3, 1, 2, 9, 0,  // top row: absolute 1 2 9 (padded)
                                     0, 1};             // end of bitmap
  // The colour table has two entries while the runs use indexes up to 9; the indexes are expected
  // back unchanged.
  const TRawImage a = DecodeDib(Concat({DibHeader(4, 2, 8, 1, 2), palette, rle8}));
  // The run covers three of the four pixels. The one that no run reaches reads as 0.
  EXPECT_EQ(std::vector<uint8_t>(a.Row(1), a.Row(1) + 4), (std::vector<uint8_t>{7, 7, 7, 0}));
  EXPECT_EQ(std::vector<uint8_t>(a.Row(0), a.Row(0) + 4), (std::vector<uint8_t>{1, 2, 9, 0}));
  // RLE4: a run alternates the two nibbles; a delta skips pixels.
  // Bottom row: 1 2; a delta (1, 1) moves to x = 3 of the top row; absolute 4 5 6 (padded).
  const std::vector<uint8_t> rle4 = {2, 0x12, 0, 2, 1, 1, 0, 3, 0x45, 0x60, 0, 1};
  const TRawImage b = DecodeDib(Concat({DibHeader(6, 2, 4, 2, 2), palette, rle4}));
  EXPECT_EQ(std::vector<uint8_t>(b.Row(1), b.Row(1) + 3), (std::vector<uint8_t>{0x12, 0x00, 0x00}));
  // Pixels 0 0 0 4 5 6 pack two to a byte as 00 04 56.
  EXPECT_EQ(std::vector<uint8_t>(b.Row(0), b.Row(0) + 3), (std::vector<uint8_t>{0x00, 0x04, 0x56}));
}

TEST(Bmp, CorruptFilesAreRefused) {
  const std::vector<uint8_t> palette(4 * 4, 0);
  // Two rows of 6 pixel bytes padded to 8 make this file 70 bytes long. The offsets patched below
  // count from the file start, so each info header field lies 14 bytes further on than in
  // DibHeader: width at 18, height at 22, planes at 26, bit depth at 28, compression at 30.
  const std::vector<uint8_t> good = EncodeBmp(Pattern(2, 2, 24));
  // Overwrites bytes in a copy, leaving good unchanged for the next row. memcpy checks no bounds,
  // so the patch must end within the file.
  auto patched = [&](size_t at, std::vector<uint8_t> bytes) {
    std::vector<uint8_t> b = good;
    std::memcpy(b.data() + at, bytes.data(), bytes.size());
    return b;
  };
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    // True sends the bytes to DecodeBmp, which expects the 14-byte file header; false sends them
    // to DecodeDib, which starts at the info header.
    bool isFile;
    const char* message;
  };
  // Several rows sit just past a boundary: 17 colours where 4 bits can index 16, 15 table bytes
  // where 4 entries need 16, a run of 3 in a row of 2 pixels. FE FF FF FF is a width of -2, and
  // 0x40 in the top byte gives a height of 2^30.
  const Case cases[] = {
      {"empty", {}, true, "Not a bitmap file"},
      {"wrong magic", patched(0, {'P'}), true, "Not a bitmap file"},
      {"cut header", std::vector<uint8_t>(good.begin(), good.begin() + 20), true, "Bitmap header truncated"},
      {"header size 41", patched(14, {41}), true, "Unsupported bitmap header"},
      {"planes 2", patched(26, {2}), true, "Bitmap planes must be 1"},
      {"16 bits", patched(28, {16}), true, "Unsupported bitmap bit depth"},
      {"width 0", patched(18, {0, 0, 0, 0}), true, "Invalid bitmap size"},
      {"negative width", patched(18, {0xFE, 0xFF, 0xFF, 0xFF}), true, "Invalid bitmap size"},
      {"huge height", patched(22, {0, 0, 0, 0x40}), true, "Invalid bitmap size"},
      {"too many pixels", patched(18, {0xFF, 0xFF, 0, 0, 0xFF, 0xFF, 0, 0}), true, "Image too large"},
      {"cut pixels", std::vector<uint8_t>(good.begin(), good.end() - 1), true, "Bitmap pixel data truncated"},
      {"offset beyond the end", patched(10, {0xFF, 0xFF, 0, 0}), true, "Bitmap pixel data truncated"},
      {"compression 7", patched(30, {7}), true, "Unsupported bitmap compression"},
      {"RLE8 on 24 bits", patched(30, {1}), true, "Unsupported bitmap compression"},
      {"colour table too large", Concat({DibHeader(2, 2, 4, 0, 17)}), false, "Bitmap colour table too large"},
      {"colour table cut", Concat({DibHeader(2, 2, 4, 0, 4), std::vector<uint8_t>(15, 0)}), false,
       "Bitmap colour table truncated"},
      {"RLE run past the row", Concat({DibHeader(2, 1, 8, 1, 4), palette, {3, 1}}), false,
       "Bitmap RLE data out of bounds"},
      {"RLE delta past the picture", Concat({DibHeader(2, 1, 8, 1, 4), palette, {0, 2, 5, 0}}), false,
       "Bitmap RLE data out of bounds"},
      {"RLE absolute run cut", Concat({DibHeader(4, 1, 8, 1, 4), palette, {0, 4, 1, 2}}), false,
       "Bitmap RLE data truncated"},
      {"RLE top-down", Concat({DibHeader(2, -1, 8, 1, 4), palette, {0, 1}}), false,
       "Unsupported bitmap compression"},
  };
  for (const Case& c : cases) {
    // A decoder that returns normally reaches ADD_FAILURE, which records the row and lets the loop
    // go on. An exception of another type is not caught here and fails the test.
    try {
      if (c.isFile)
        DecodeBmp(c.bytes);
      else
        DecodeDib(c.bytes);
      ADD_FAILURE() << c.what;
    } catch (const EInvalidGraphic& e) {
      EXPECT_EQ(e.Message(), c.message) << c.what;
    }
  }
}

TEST(Png, RoundTripKeepsAlpha) {
  TRawImage image;
  image.Allocate(3, 2, 32);
  // The alpha bytes take differing values, 63, 147 and 231 in the first row, so a decoder that
  // forced them to 0 or 255 would be noticed.
  for (size_t i = 0; i < image.Bits.size(); ++i) image.Bits[i] = static_cast<uint8_t>(i * 21);
  const TRawImage back = DecodePng(EncodePng(image));
  EXPECT_EQ(back.Width, 3);
  EXPECT_EQ(back.Height, 2);
  EXPECT_EQ(back.Bits, image.Bits);
}

// Blue, green, red rows become an RGB PNG (colour type 2) that reads back opaque.
TEST(Png, TwentyFourBitRowsWriteAnOpaqueRgbFile) {
  const TRawImage image = Pattern(5, 3, 24);
  const std::vector<uint8_t> png = EncodePng(image);
  // Stops the test before bytes 24 and 25 are read from a shorter buffer. They follow the 8-byte
  // signature, the chunk length and type, and the width and height, 4 bytes each.
  ASSERT_GT(png.size(), 26u);
  EXPECT_EQ(png[24], 8);  // bit depth
  EXPECT_EQ(png[25], 2);  // colour type RGB
  const TRawImage back = DecodePng(png);
  ASSERT_EQ(back.Width, 5);
  ASSERT_EQ(back.Height, 3);
  // The source has 3 bytes a pixel and the result 4, so pixel 4 is compared at byte 12 against
  // byte 16.
  for (int32_t y = 0; y < 3; ++y)
    for (int32_t x = 0; x < 5; ++x)
      for (int c = 0; c < 4; ++c)
        EXPECT_EQ(back.Row(y)[4 * x + c], c == 3 ? 255 : image.Row(y)[3 * x + c])
            << x << "," << y << " " << c;
  // An 8-bit picture with a palette is not accepted by the PNG encoder.
  EXPECT_THROW(EncodePng(Pattern(4, 4, 8)), EInvalidGraphic);
}

// Frames of noise (photographs, dissolves) pack as well with run lengths only, which deflate
// finds far quicker; frames of repeated patterns (text, interface pictures) need the match search.
// Both read back exactly.
TEST(Png, NoisyPicturesTakeRunLengthsAndPatternedOnesTheMatchSearch) {
  // A fixed seed gives the same pictures on each run, so the encoder's choice cannot vary between
  // runs.
  std::mt19937 rng(5);
  TRawImage noise, pattern;
  noise.Allocate(320, 48, 24);
  for (auto& b : noise.Bits) b = static_cast<uint8_t>(rng());
  // The tile is 13 pixels wide and 7 rows high. Its neighbouring bytes are as random as the noise,
  // so what sets the pattern apart is the repeat at a distance of 39 bytes, which a search for
  // runs does not see.
  uint8_t tile[7][13 * 3];
  for (auto& row : tile)
    for (auto& b : row) b = static_cast<uint8_t>(rng());
  pattern.Allocate(320, 48, 24);
  for (int32_t y = 0; y < 48; ++y)
    for (int32_t x = 0; x < 320 * 3; ++x) pattern.Row(y)[x] = tile[y % 7][x % (13 * 3)];
  EXPECT_TRUE(PngPrefersRunLengths(noise));
  EXPECT_FALSE(PngPrefersRunLengths(pattern));
  for (const TRawImage* image : {&noise, &pattern}) {
    const TRawImage back = DecodePng(EncodePng(*image));
    ASSERT_EQ(back.Width, 320);
    ASSERT_EQ(back.Height, 48);
    for (int32_t y = 0; y < 48; ++y)
      for (int32_t x = 0; x < 320; ++x)
        for (int c = 0; c < 3; ++c)
          ASSERT_EQ(back.Row(y)[4 * x + c], image->Row(y)[3 * x + c]) << x << "," << y;
  }
}

TEST(Png, CorruptDataIsRefused) {
  TRawImage image;
  image.Allocate(4, 4, 32);
  // A 4 x 4 picture is enough here, as the cases damage the signature, the header chunk or the end
  // of the file.
  const std::vector<uint8_t> good = EncodePng(image);
  std::vector<uint8_t> badCrc = good;
  badCrc[20] ^= 0xFF;  // inside the IHDR chunk, so its checksum fails
  std::vector<uint8_t> huge = good;
  huge[16] = 0x7F;  // width 2^31 - ..., refused before anything is allocated
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    const char* prefix;
  };
  // The last 20 bytes span the 12-byte IEND chunk, the 4-byte checksum before it and 4 bytes more,
  // so the cut reaches into the preceding chunk's data.
  const Case cases[] = {
      {"empty", {}, "Not a PNG image"},
      {"not a PNG", {'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0}, "Not a PNG image"},
      {"signature only", std::vector<uint8_t>(good.begin(), good.begin() + 8), "Invalid PNG image"},
      {"bad checksum", badCrc, "Invalid PNG image"},
      {"huge width", huge, "Invalid PNG image"},
      {"cut data", std::vector<uint8_t>(good.begin(), good.end() - 20), "Invalid PNG image"},
  };
  for (const Case& c : cases) {
    try {
      DecodePng(c.bytes);
      ADD_FAILURE() << c.what;
    } catch (const EInvalidGraphic& e) {
      // rfind with position 0 can match at the very start alone, so this tests for a prefix. The
      // text after it may vary.
      EXPECT_EQ(e.Message().rfind(c.prefix, 0), 0u) << c.what << ": " << e.Message();
    }
  }
}

TEST(Jpeg, RoundTripIsCloseAndOpaque) {
  TRawImage image;
  image.Allocate(16, 8, 32);
  // One flat colour keeps the loss of JPEG small, so a tolerance of 4 is enough. The fourth byte
  // goes in as 0 and must come back as 255, since JPEG stores no alpha.
  for (int32_t y = 0; y < 8; ++y)
    for (int32_t x = 0; x < 16; ++x) {
      uint8_t* p = image.Row(y) + x * 4;
      p[0] = 40;
      p[1] = 120;
      p[2] = 200;
      p[3] = 0;
    }
  const TRawImage back = DecodeJpeg(EncodeJpeg(image, 95, false));
  ASSERT_EQ(back.Width, 16);
  ASSERT_EQ(back.Height, 8);
  for (int32_t y = 0; y < 8; ++y)
    for (int32_t x = 0; x < 16; ++x) {
      const uint8_t* p = back.Row(y) + x * 4;
      EXPECT_NEAR(p[0], 40, 4);
      EXPECT_NEAR(p[1], 120, 4);
      EXPECT_NEAR(p[2], 200, 4);
      EXPECT_EQ(p[3], 255);
    }
  const TRawImage grey = DecodeJpeg(EncodeJpeg(image, 90, true));
  // Blue and red are 160 apart in the source, so near equality shows that the colour was dropped.
  EXPECT_NEAR(grey.Row(0)[0], grey.Row(0)[2], 1);
}

TEST(Jpeg, CorruptDataIsRefused) {
  TRawImage image;
  image.Allocate(32, 32, 32);
  // Noise compresses poorly, which keeps the scan long for the case that cuts the file at half its
  // size.
  for (size_t i = 0; i < image.Bits.size(); ++i) image.Bits[i] = static_cast<uint8_t>(std::rand());
  const std::vector<uint8_t> good = EncodeJpeg(image, 80, false);
  std::vector<uint8_t> huge = good;
  // The frame header (FF C0): height and width follow its length and precision.
  for (size_t i = 2; i + 8 < huge.size(); ++i)
    if (huge[i] == 0xFF && huge[i + 1] == 0xC0) {
      // Counted from the marker, bytes 2 and 3 are the length, 4 the precision, 5 and 6 the
      // height, 7 and 8 the width, high byte first. 0x7FFF is 32767.
      huge[i + 5] = 0x7F;
      huge[i + 6] = 0xFF;
      huge[i + 7] = 0x7F;
      huge[i + 8] = 0xFF;
      break;
    }
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    const char* prefix;
  };
  // 32767 x 32767 expects "Image too large", whereas 16384 x 16384 in the PictureLimit table
  // expects a message naming the limit. The tables therefore tell two size refusals apart.
  const Case cases[] = {
      {"empty", {}, "Not a JPEG image"},
      {"not a JPEG", {0x89, 'P', 'N', 'G'}, "Not a JPEG image"},
      {"header only", std::vector<uint8_t>(good.begin(), good.begin() + 4), "Invalid JPEG image"},
      {"cut scan", std::vector<uint8_t>(good.begin(), good.begin() + static_cast<ptrdiff_t>(good.size() / 2)),
       "Invalid JPEG image"},
      {"32767 x 32767", huge, "Image too large"},
  };
  for (const Case& c : cases) {
    try {
      DecodeJpeg(c.bytes);
      ADD_FAILURE() << c.what;
    } catch (const EInvalidGraphic& e) {
      EXPECT_EQ(e.Message().rfind(c.prefix, 0), 0u) << c.what << ": " << e.Message();
    }
  }
}

}  // namespace
}  // namespace nyx

namespace nyx {
namespace {

// ---- Small files that claim huge pictures, and the process-wide pixel limit ------------------

// A valid PNG whose header now claims Width x Height (checksum mended), data left as they were.
std::vector<uint8_t> PngClaiming(uint32_t width, uint32_t height) {
  TRawImage image;
  image.Allocate(4, 4, 32);
  std::vector<uint8_t> png = EncodePng(image);
  // PNG stores numbers high byte first: 16384 becomes 00 00 40 00. Width is at 16 and height at
  // 20.
  for (int i = 0; i < 4; ++i) {
    png[16 + static_cast<size_t>(i)] = static_cast<uint8_t>(width >> (24 - 8 * i));
    png[20 + static_cast<size_t>(i)] = static_cast<uint8_t>(height >> (24 - 8 * i));
  }
  // The checksum leaves out the chunk length at bytes 8 to 11. Without a matching value the file
  // would fail as corrupt before its claimed size mattered.
  const uint32_t crc = testsupport::Crc32(0, png.data() + 12, 17);  // chunk type and the 13 bytes of IHDR
  // The checksum follows the chunk data: 8 + 4 + 4 + 13 = 29.
  for (int i = 0; i < 4; ++i) png[29 + static_cast<size_t>(i)] = static_cast<uint8_t>(crc >> (24 - 8 * i));
  return png;
}

// Rewrites the size in the first sequential frame header and leaves the compressed data of the 16
// x 16 picture as it was. JPEG segments carry no checksum, so nothing else needs mending. 8000 is
// 0x1F40, stored as 1F 40.
std::vector<uint8_t> JpegClaiming(uint16_t width, uint16_t height) {
  TRawImage image;
  image.Allocate(16, 16, 32);
  std::vector<uint8_t> jpeg = EncodeJpeg(image, 80, false);
  for (size_t i = 2; i + 8 < jpeg.size(); ++i)
    if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xC0) {
      jpeg[i + 5] = static_cast<uint8_t>(height >> 8);
      jpeg[i + 6] = static_cast<uint8_t>(height);
      jpeg[i + 7] = static_cast<uint8_t>(width >> 8);
      jpeg[i + 8] = static_cast<uint8_t>(width);
      break;
    }
  return jpeg;
}

// The progressive seed of the fuzz corpus (the encoder here writes sequential files only).
std::vector<uint8_t> ProgressiveJpegClaiming(uint16_t width, uint16_t height) {
  TMemoryStream file;
  // The path is relative, so the test must run from the directory that holds fuzz.
  file.LoadFromFile("fuzz/corpus/jpeg/progressive.jpg");
  std::vector<uint8_t> jpeg = file.Bytes();
  // FF C2 marks a progressive frame where FF C0 marks a baseline one; the fields after it are laid
  // out alike.
  for (size_t i = 2; i + 8 < jpeg.size(); ++i)
    if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xC2) {
      jpeg[i + 5] = static_cast<uint8_t>(height >> 8);
      jpeg[i + 6] = static_cast<uint8_t>(height);
      jpeg[i + 7] = static_cast<uint8_t>(width >> 8);
      jpeg[i + 8] = static_cast<uint8_t>(width);
      return jpeg;
    }
  // Reached when the loop finds no marker. ADD_FAILURE does not return from the function, so it
  // can be used in one that has a result.
  ADD_FAILURE() << "no progressive frame header";
  return jpeg;
}

// Puts a 14-byte file header before a DIB. Apart from the two magic bytes it stays 0, including
// the pixel offset at byte 10.
std::vector<uint8_t> BmpFile(const std::vector<uint8_t>& dib) {
  std::vector<uint8_t> file(14 + dib.size(), 0);
  file[0] = 'B';
  file[1] = 'M';
  std::copy(dib.begin(), dib.end(), file.begin() + 14);
  return file;
}

class PictureLimit : public ::testing::Test {
 protected:
  // The limit outlives a test, so a value such as 199 would make later tests refuse their
  // pictures. TearDown also runs after a failed assertion.
  void TearDown() override { SetMaxPicturePixels(0); }
};

TEST_F(PictureLimit, SmallFilesClaimingHugePicturesAreRefusedBeforeAllocating) {
  EXPECT_EQ(MaxPicturePixels(), kDefaultMaxPicturePixels);
  const std::vector<uint8_t> palette(256 * 4, 0);
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    // A function pointer lets one table cover three decoders; the byte vector converts to the span
    // they take.
    TRawImage (*decode)(std::span<const uint8_t>);
    const char* message;
  };
  // 16384 x 16384 is 268435456 pixels, four times the limit. The cases keep pointers into this
  // string, so it must outlive them.
  const std::string limit = "Picture of 16384 x 16384 pixels is larger than the limit of 67108864 pixels";
  // The 8000 x 8000 rows claim 64000000 pixels, just under the limit. They pass that check and
  // must be refused because the file is too short for such a picture.
  const Case cases[] = {
      {"60-byte RLE bitmap", BmpFile(Concat({DibHeader(16384, 16384, 8, 1, 1), {0, 0, 0, 0}, {0, 1}})),
       &DecodeBmp, limit.c_str()},
      {"uncompressed bitmap without its rows",
       BmpFile(Concat({DibHeader(8000, 8000, 8, 0, 1), {0, 0, 0, 0}})), &DecodeBmp,
       "Bitmap pixel data truncated"},
      {"PNG of 16384 x 16384", PngClaiming(16384, 16384), &DecodePng, limit.c_str()},
      {"PNG too short for 8000 x 8000", PngClaiming(8000, 8000), &DecodePng,
       "Invalid PNG image: the file is too short for its picture size"},
      {"JPEG of 16384 x 16384", JpegClaiming(16384, 16384), &DecodeJpeg, limit.c_str()},
      {"JPEG too short for 8000 x 8000", JpegClaiming(8000, 8000), &DecodeJpeg,
       "Invalid JPEG image: the file is too short for its picture size"},
      {"progressive JPEG too short for 8000 x 8000", ProgressiveJpegClaiming(8000, 8000), &DecodeJpeg,
       "Invalid JPEG image: the file is too short for its picture size"},
  };
  for (const Case& c : cases) {
    try {
      c.decode(c.bytes);
      ADD_FAILURE() << c.what;
    } catch (const EInvalidGraphic& e) {
      EXPECT_EQ(e.Message(), c.message) << c.what;
    }
  }
}

TEST_F(PictureLimit, TheLimitIsSharedAndCanBeRaised) {
  TRawImage image = Pattern(20, 10, 24);
  const std::vector<uint8_t> bmp = EncodeBmp(image);
  // The picture has 20 x 10 = 200 pixels, so 199 refuses it and 200 accepts it: the limit itself
  // is still allowed.
  SetMaxPicturePixels(199);
  EXPECT_THROW(DecodeBmp(bmp), EInvalidGraphic);
  EXPECT_THROW(DecodePng(EncodePng(Pattern(20, 10, 32))), EInvalidGraphic);
  SetMaxPicturePixels(200);
  EXPECT_EQ(DecodeBmp(bmp).Width, 20);
  SetMaxPicturePixels(0);  // back to the default
  EXPECT_EQ(MaxPicturePixels(), kDefaultMaxPicturePixels);
}

TEST(Bmp, ThirtyTwoBitPicturesWithoutAlphaAreOpaque) {
  // Two pixels per row, one row: blue, green, red, fourth byte.
  auto decode = [](uint32_t compression, std::vector<uint8_t> extra, std::vector<uint8_t> pixels) {
    return DecodeDib(Concat({DibHeader(2, 1, 32, compression, 0), extra, pixels}));
  };
  // Red, green and blue masks of 4 bytes each, low byte first, so red is 0x00FF0000. They follow
  // the 40-byte header when the compression is 3, and none covers the fourth byte.
  const std::vector<uint8_t> masks = {0, 0, 0xFF, 0, 0, 0xFF, 0, 0, 0xFF, 0, 0, 0};
  struct Case {
    const char* what;
    TRawImage image;
    std::vector<uint8_t> alpha;
  };
  // The choice is made for the whole picture: a single fourth byte of 9 keeps the other pixel's 0,
  // while all zeros turn into 255. With masks, the stored 7 is ignored because no mask claims it.
  const Case cases[] = {
      {"plain rows, fourth bytes all 0", decode(0, {}, {1, 2, 3, 0, 4, 5, 6, 0}), {255, 255}},
      {"plain rows that use the fourth byte", decode(0, {}, {1, 2, 3, 0, 4, 5, 6, 9}), {0, 9}},
      {"bit fields without an alpha mask", decode(3, masks, {1, 2, 3, 7, 4, 5, 6, 0}), {255, 255}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.image.Row(0)[0], 1) << c.what;
    EXPECT_EQ((std::vector<uint8_t>{c.image.Row(0)[3], c.image.Row(0)[7]}), c.alpha) << c.what;
  }
}

}  // namespace
}  // namespace nyx
