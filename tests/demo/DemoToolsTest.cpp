// The demo's tools: the animated-PNG writer read back chunk by chunk, stills read back, and the form-template
// filling with its errors.
#include <gtest/gtest.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/ui/codecs/ImageCodecs.h"
#include "tools/demo-pictures/DemoPictures.h"
#include "tools/demo-walk/Apng.h"

namespace nyx::test {
namespace {

using namespace nyx::demo;

// Checks the demo's file writers by reading back what they wrote. Recorded frames go through
// TApngWriter into a temporary file, ReadChunks splits that file into chunks, and Be32
// (big-endian, as PNG stores its numbers) and Inflate turn the chunk bytes back into numbers and
// pixel rows to compare with the frames. Stills make the same round trip through SavePngFile and
// DecodePng. The files read back carry the process id in their names, so test processes running
// side by side don't share one.
uint32_t Be32(const uint8_t* p) {
  return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}

struct TChunk {
  std::string Type;
  std::vector<uint8_t> Data;
};

// Every chunk of a PNG file, each CRC checked.
std::vector<TChunk> ReadChunks(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const uint8_t signature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  EXPECT_TRUE(bytes.size() > 8 && std::equal(signature, signature + 8, bytes.begin()));
  std::vector<TChunk> chunks;
  // A chunk takes at least 12 bytes: length, type and CRC at 4 bytes each, with the data between
  // type and CRC. An IEND without data therefore still meets the bound when it ends the file.
  for (size_t i = 8; i + 12 <= bytes.size();) {
    const uint32_t n = Be32(&bytes[i]);
    TChunk c{std::string(bytes.begin() + i + 4, bytes.begin() + i + 8),
             std::vector<uint8_t>(bytes.begin() + i + 8, bytes.begin() + i + 8 + n)};
    // The CRC covers the type and the data but not the length field, hence n + 4 bytes from i + 4.
    const uLong crc = crc32(0, &bytes[i + 4], n + 4);
    EXPECT_EQ(Be32(&bytes[i + 8 + n]), static_cast<uint32_t>(crc)) << c.Type;
    chunks.push_back(std::move(c));
    i += 12 + n;
  }
  return chunks;
}

// The RGB rows of a frame's data: filter byte 0 and three bytes a pixel.
std::vector<uint8_t> Inflate(const std::vector<uint8_t>& packed, size_t size) {
  std::vector<uint8_t> raw(size);
  // On entry length is the room in raw, on return the bytes really unpacked. Data that is too long
  // fails the first check, data that is too short the second.
  uLongf length = size;
  EXPECT_EQ(uncompress(raw.data(), &length, packed.data(), packed.size()), Z_OK);
  EXPECT_EQ(length, size);
  return raw;
}

TShot Filled(int32_t w, int32_t h, uint32_t colour) {
  TShot s;
  s.Width = w;
  s.Height = h;
  s.Pixels.assign(static_cast<size_t>(w) * h, colour);
  return s;
}

TEST(DemoTools, AnimatedPngHoldsTheChangedRectanglesInSequence) {
  TShot first = Filled(40, 30, 0x102030);
  TShot second = first;
  for (int32_t y = 5; y < 9; ++y)
    for (int32_t x = 10; x < 13; ++x) second.Pixels[y * 40 + x] = 0xFF8000;
  TApngWriter writer;
  writer.Add(first, 60);
  writer.Add(second, 60);
  writer.Add(second, 60);  // unchanged: the frame before lasts longer
  ASSERT_EQ(writer.FrameCount(), 2u);
  const std::string path = "/tmp/nyx-apng-test-" + std::to_string(getpid()) + ".apng";
  std::string error;
  ASSERT_TRUE(writer.Save(path, error)) << error;
  const std::vector<TChunk> chunks = ReadChunks(path);
  std::remove(path.c_str());

  std::vector<std::string> types;
  for (const TChunk& c : chunks) types.push_back(c.Type);
  // The first picture travels in IDAT and the second in fdAT, each after its own fcTL. The third
  // Add left no chunk of its own.
  EXPECT_EQ(types, (std::vector<std::string>{"IHDR", "acTL", "fcTL", "IDAT", "fcTL", "fdAT", "IEND"}));
  ASSERT_EQ(chunks.size(), 7u);
  EXPECT_EQ(Be32(&chunks[0].Data[0]), 40u);
  EXPECT_EQ(Be32(&chunks[0].Data[4]), 30u);
  EXPECT_EQ(Be32(&chunks[1].Data[0]), 2u);  // frames
  // Sequence numbers run over fcTL and fdAT together.
  EXPECT_EQ(Be32(&chunks[2].Data[0]), 0u);
  EXPECT_EQ(Be32(&chunks[4].Data[0]), 1u);
  EXPECT_EQ(Be32(&chunks[5].Data[0]), 2u);
  // The second frame: 3 x 4 at (10, 5), shown 120 ms.
  const std::vector<uint8_t>& fctl = chunks[4].Data;
  EXPECT_EQ(Be32(&fctl[4]), 3u);
  EXPECT_EQ(Be32(&fctl[8]), 4u);
  EXPECT_EQ(Be32(&fctl[12]), 10u);
  EXPECT_EQ(Be32(&fctl[16]), 5u);
  // The delay is a fraction of a second: 60 + 60 = 120 over a denominator of 1000.
  EXPECT_EQ((fctl[20] << 8) | fctl[21], 120);
  EXPECT_EQ((fctl[22] << 8) | fctl[23], 1000);
  // An fdAT chunk starts with its 4-byte sequence number, which is not part of the compressed
  // stream and has to be skipped. IDAT has no such prefix.
  const std::vector<uint8_t> part(chunks[5].Data.begin() + 4, chunks[5].Data.end());
  // Four rows of one filter byte and 3 x 3 colour bytes make 40 bytes, so row y starts at y * 10.
  const std::vector<uint8_t> rows = Inflate(part, 4 * (1 + 3 * 3));
  for (int32_t y = 0; y < 4; ++y) {
    EXPECT_EQ(rows[y * 10], 0);
    for (int32_t x = 0; x < 3; ++x) {
      const uint8_t* p = &rows[y * 10 + 1 + x * 3];
      EXPECT_EQ((p[0] << 16) | (p[1] << 8) | p[2], 0xFF8000);
    }
  }
  const std::vector<uint8_t> full = Inflate(chunks[3].Data, 30 * (1 + 40 * 3));
  EXPECT_EQ((full[1] << 16) | (full[2] << 8) | full[3], 0x102030);
}

TEST(DemoTools, SavingWithoutFramesOrIntoAMissingFolderFails) {
  std::string error;
  EXPECT_FALSE(TApngWriter().Save("/tmp/nyx-never.apng", error));
  EXPECT_EQ(error, "no frames recorded");
  TApngWriter writer;
  // With a frame recorded, the only thing left to fail is opening the file.
  writer.Add(Filled(2, 2, 0), 60);
  EXPECT_FALSE(writer.Save("/nonexistent-folder/x.apng", error));
  EXPECT_NE(error.find("cannot write"), std::string::npos);
}

TEST(DemoTools, StillsReadBackPixelForPixel) {
  TShot shot = Filled(5, 3, 0x102030);
  // One odd pixel at x = 4, y = 1 shows up swapped axes, a wrong row length or swapped colour
  // channels, which a single-coloured picture would hide.
  shot.Pixels[1 * 5 + 4] = 0xFF8001;
  const std::string path = "/tmp/nyx-still-test-" + std::to_string(getpid()) + ".png";
  std::string error;
  ASSERT_TRUE(SavePngFile(path, shot, error)) << error;
  std::ifstream in(path, std::ios::binary);
  const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
  std::remove(path.c_str());
  const TRawImage image = DecodePng(bytes);
  ASSERT_EQ(image.Width, 5);
  ASSERT_EQ(image.Height, 3);
  for (int32_t y = 0; y < 3; ++y)
    for (int32_t x = 0; x < 5; ++x) {
      const uint8_t* p = image.Row(y) + 4 * x;
      // The decoded bytes run blue, green, red, alpha, while a shot's pixel is 0xRRGGBB.
      EXPECT_EQ((uint32_t{p[2]} << 16) | (p[1] << 8) | p[0], shot.At(x, y)) << x << "," << y;
      EXPECT_EQ(p[3], 255);
    }
  EXPECT_FALSE(SavePngFile(path, TShot{}, error));
  EXPECT_EQ(error, "empty picture");
}

TEST(DemoTools, TemplatesAreFilledWithIndentedValuesAndRefuseUnknownNames) {
  // The lines of a value after its first take on the indentation of the line that holds the
  // placeholder: four spaces in front of "  0102" give six.
  const std::string filled =
      FillTemplate("  object A: TImage\n    Picture.Data = @P@\n  end\n", {{"P", "{\n  0102\n  0304}"}});
  EXPECT_EQ(filled, "  object A: TImage\n    Picture.Data = {\n      0102\n      0304}\n  end\n");
  EXPECT_THROW(FillTemplate("Caption = @Missing@\n", {}), std::runtime_error);
  // A name without its closing @ is an error even though a value called Open is supplied.
  EXPECT_THROW(FillTemplate("Caption = @Open\n", {{"Open", "x"}}), std::runtime_error);
  const struct {
    const char* Text;
    const char* Literal;
  } strings[] = {
      {"plain", "'plain'"}, {"it's", "'it''s'"}, {"a\r\nb", "'a'#13#10'b'"}, {"", "''"}, {"\r\n", "#13#10"}};
  // Control characters leave the quotes and become #13#10, a quote inside the text is doubled, and
  // no empty '' is left beside the codes.
  for (const auto& s : strings) EXPECT_EQ(FormString(s.Text), s.Literal) << s.Text;
  EXPECT_EQ(FormBinary({0x00, 0xAB}, "  "), "{\n    00AB}");
}

}  // namespace
}  // namespace nyx::test
