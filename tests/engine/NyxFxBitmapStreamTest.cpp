// Storage of the Fx bitmap: the image stream byte for byte, bottom-up and zero sizes, a table
// of corrupt streams; PCX pictures (run-length decoding, palettes, a table of corrupt files);
// bitmap files and resources; bitmap links with their stream, drawing and mask check.
#include <gtest/gtest.h>

#include <unistd.h>
#include <climits>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "engine/NyxFxBitmap.h"
#include "platform/ui/Graphics.h"
#include "platform/ui/Resources.h"
#include "platform/ui/Streams.h"
#include "platform/ui/SysUtils.h"
#include "platform/ui/codecs/ImageCodecs.h"

namespace nyx {
namespace {

using Bytes = std::vector<uint8_t>;

// The bytes go out lowest first, so 2 becomes 02 00 00 00. The value is made unsigned before the
// shift, so a negative one yields its two's complement bytes: -2 becomes FE FF FF FF.
void PutInt32(Bytes& b, int32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i)));
}
// A colour 0x11223344 is stored as 44 33 22 11, that is blue, green, red, alpha.
void PutPixel(Bytes& b, TNyxFxColor c) {
  PutInt32(b, static_cast<int32_t>(c));
}

// An image stream with an ASCII name stored as the format stores it (N, then N bytes of the
// UTF-16 text).
Bytes ImageStream(const std::string& name, int32_t w, int32_t h, const std::vector<TNyxFxColor>& pixels) {
  Bytes b;
  // The count is the number of characters, although each character takes two bytes in UTF-16. The
  // same number then serves as the count of bytes that follow.
  PutInt32(b, static_cast<int32_t>(name.size()));
  // Even positions take the low byte of character i / 2 and odd ones its zero high byte. "Back"
  // therefore gives 42 00 61 00, and its last two characters never reach the stream.
  for (size_t i = 0; i < name.size(); ++i) b.push_back(i % 2 == 0 ? static_cast<uint8_t>(name[i / 2]) : 0);
  PutInt32(b, w);
  PutInt32(b, h);
  // The pixel count is not checked against w x h. Callers rely on that to build streams with too
  // few pixels, and to pass negative or absurd sizes.
  for (TNyxFxColor c : pixels) PutPixel(b, c);
  return b;
}

// The order is row by row from the top, so pixel (x, y) stands at index y * Width() + x. The
// expected lists in the tests are written in this order.
std::vector<TNyxFxColor> PixelsOf(const TNyxFxBitmap& b) {
  std::vector<TNyxFxColor> v;
  for (int32_t y = 0; y < b.Height(); ++y)
    for (int32_t x = 0; x < b.Width(); ++x) v.push_back(b.GetPixel(x, y));
  return v;
}

TEST(FxBitmapStream, SaveWritesNameSizeAndPixels) {
  TNyxFxBitmap b;
  b.SetName("Back");
  b.SetSize(2, 1);
  b.SetPixel(0, 0, 0x11223344);
  b.SetPixel(1, 0, 0x55667788);
  TMemoryStream s;
  b.SaveToStream(s);
  // In order: count 4, the four name bytes 42 00 61 00, width 2, height 1, then two pixels of four
  // bytes each, 24 bytes in all.
  const Bytes expected = {0x04, 0, 0, 0, 0x42, 0,    0x61, 0,    0x02, 0,    0,    0,
                          0x01, 0, 0, 0, 0x44, 0x33, 0x22, 0x11, 0x88, 0x77, 0x66, 0x55};
  EXPECT_EQ(s.Bytes(), expected);

  // Saving leaves the position behind the last byte, so the stream must be rewound before it can
  // be read back.
  s.SetPosition(0);
  TNyxFxBitmap c;
  c.LoadFromStream(s);
  EXPECT_EQ(c.Width(), 2);
  EXPECT_EQ(c.Height(), 1);
  EXPECT_EQ(PixelsOf(c), (std::vector<TNyxFxColor>{0x11223344, 0x55667788}));
  // Only half the name's bytes are stored: four characters, B and a, then two zeros.
  EXPECT_EQ(c.Name(), std::string("Ba\0\0", 4));
  // The load must stop exactly behind the last pixel, so that whatever a caller stored after the
  // image can be read next.
  EXPECT_EQ(s.Position(), s.Size());

  TNyxFxBitmap empty;
  TMemoryStream e;
  empty.SaveToStream(e);
  // An image without name and size still writes its three 32-bit fields: name count, width and
  // height, all 0.
  EXPECT_EQ(e.Bytes(), (Bytes{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
}

TEST(FxBitmapStream, BottomUpAndZeroSizes) {
  // The two rows differ only in the lowest byte, which is enough to tell kept, reversed and
  // replaced rows apart.
  const TNyxFxColor r0 = 0xFF000001, r1 = 0xFF000002;
  struct Case {
    const char* what;
    int32_t w, h;
    std::vector<TNyxFxColor> pixels;
    // The expected size differs from the stored one whenever a stored dimension is 0 or negative:
    // height -2 gives 2 rows, and a zero keeps the 1 x 2 image.
    int32_t expectW, expectH;
    std::vector<TNyxFxColor> expect;  // on a 1 x 2 image holding r0 above r1 beforehand
  } cases[] = {
      {"height -2 stores the rows from the bottom", 1, -2, {r0, r1}, 1, 2, {r1, r0}},
      {"width 0 leaves size and pixels", 0, 2, {}, 1, 2, {r0, r1}},
      {"height 0 reverses the existing rows", 1, 0, {}, 1, 2, {r1, r0}},
      {"width and height 0", 0, 0, {}, 1, 2, {r1, r0}},
      {"a new size gets the stored pixels", 2, 1, {r1, r0}, 2, 1, {r1, r0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TNyxFxBitmap b;
    b.SetSize(1, 2);
    b.SetPixel(0, 0, r0);
    b.SetPixel(0, 1, r1);
    // The flag is set before the load so that a loader resetting it would fail the check below.
    b.SetAlphaBlend(true);
    const Bytes bytes = ImageStream("N", c.w, c.h, c.pixels);
    TBytesView s(bytes.data(), static_cast<int64_t>(bytes.size()));
    b.LoadFromStream(s);
    EXPECT_EQ(b.Width(), c.expectW);
    EXPECT_EQ(b.Height(), c.expectH);
    EXPECT_EQ(PixelsOf(b), c.expect);
    // A name of one character survives the halved storage, since its single stored byte is the low
    // byte of that character.
    EXPECT_EQ(b.Name(), "N");
    EXPECT_TRUE(b.AlphaBlend());  // flags are not stored and not touched
    // The zero-size cases must also consume their whole header: 4 bytes of count, 1 of name and 8
    // of size, 13 in all.
    EXPECT_EQ(s.Position(), s.Size());
  }
}

// The size in the stream equals the current one, so missing pixels are tolerated and the old ones
// stay. With a different size the same shortage is refused, as the table of corrupt streams shows.
TEST(FxBitmapStream, ShortStreamAtTheSameSizeKeepsTheRest) {
  TNyxFxBitmap b;
  b.SetSize(2, 1);
  b.SetPixel(0, 0, 0xAAAAAAAA);
  b.SetPixel(1, 0, 0xBBBBBBBB);
  Bytes bytes = ImageStream("", 2, 1, {0x01020304});
  bytes.push_back(0x99);  // one byte of the second pixel
  TBytesView s(bytes.data(), static_cast<int64_t>(bytes.size()));
  b.LoadFromStream(s);
  EXPECT_EQ(b.GetPixel(0, 0), 0x01020304u);
  // The single extra byte lands in the lowest byte of the second pixel, its blue part. The other
  // three bytes keep their BB, so data are taken byte by byte and not in whole pixels.
  EXPECT_EQ(b.GetPixel(1, 0), 0xBBBBBB99u);
}

// Refused streams raise EReadError and leave the image, its name and the position alone.
TEST(FxBitmapStream, CorruptStreamsAreRefusedAndLoseNothing) {
  Bytes badName;
  // The count announces 1000 name bytes and nothing follows it.
  PutInt32(badName, 1000);
  struct Case {
    const char* what;
    Bytes bytes;
  } cases[] = {
      {"empty stream", {}},
      {"name count cut short", {4, 0, 0}},
      {"name longer than the stream", badName},
      {"no height",
       [] {
         Bytes b = ImageStream("", 1, 1, {});
         // With an empty name the stream is 12 bytes long. Dropping two leaves the width whole and
         // the height half there.
         b.resize(b.size() - 2);
         return b;
       }()},
      {"negative width", ImageStream("", -1, 1, {0})},
      {"height INT_MIN", ImageStream("", 1, INT32_MIN, {})},
      {"over the size cap", ImageStream("", 65536, 65536, {})},
      {"over the cap bottom-up", ImageStream("", 40000, -40000, {})},
      {"new size the stream cannot hold", ImageStream("", 100, 100, {1, 2, 3})},
      {"width x height wraps 32 bits", ImageStream("", 65536, 32768, {})},
      {"four times width x height leaves 64 bits", ImageStream("", 0x746F0000, 0x6776732D, {})},
  };
  // Each round starts from a fresh image with a known name, size, colour and handle, so any trace
  // of a partial load shows up. For instance, 65536 x 32768 is 2^31, which turns negative in a
  // signed 32-bit product and must not slip past the size check that way.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TNyxFxBitmap b;
    b.SetName("Keep");
    b.SetSize(3, 2);
    b.Clear(0xFF102030);
    const HDC dc = b.DC();
    TBytesView s(c.bytes.data(), static_cast<int64_t>(c.bytes.size()));
    EXPECT_THROW(b.LoadFromStream(s), EReadError);
    // Most of these streams can only be refused after part of the header was read, so the loader
    // has to put the position back itself.
    EXPECT_EQ(s.Position(), 0);
    EXPECT_EQ(b.Name(), "Keep");
    // Comparing the handle can also reveal a load that rebuilt the image and then restored its
    // pixels.
    EXPECT_EQ(b.DC(), dc);
    EXPECT_EQ(PixelsOf(b), std::vector<TNyxFxColor>(6, 0xFF102030));
  }
}

// ---- PCX ----------------------------------------------------------------------------------

struct Pcx {
  // The defaults describe a run-length encoded picture with 8 bits per pixel in one plane, so a
  // test sets only what it is about.
  uint8_t manufacturer = 10, version = 5, encoding = 1;
  // Both bounds are inclusive: the width is xmax - xmin + 1, and all zeros mean a picture of 1 x 1
  // pixel.
  uint16_t xmin = 0, ymin = 0, xmax = 0, ymax = 0;
  uint8_t planes = 1, bitsPerPixel = 8;
  // This is the length of one plane's row, so a stored row takes planes * bytesPerLine bytes. It
  // is not derived from the width, and tests set it shorter or longer on purpose.
  uint16_t bytesPerLine = 0;
  Bytes data;
  bool palette = true;  // a marker and 768 bytes, entry i = (i, 255 - i, i / 2)

  // The result is a header of 128 bytes, the data as given, and optionally the palette block of 1
  // + 768 bytes. Nothing is checked for consistency, which lets the tests build contradictory
  // pictures.
  Bytes Build() const {
    Bytes b(128, 0);
    b[0] = manufacturer;
    b[1] = version;
    b[2] = encoding;
    b[3] = bitsPerPixel;
    // Header words are stored low byte first, at an even offset from the start of the file.
    auto put16 = [&](size_t at, uint16_t v) {
      b[at] = static_cast<uint8_t>(v);
      b[at + 1] = static_cast<uint8_t>(v >> 8);
    };
    put16(4, xmin);
    put16(6, ymin);
    put16(8, xmax);
    put16(10, ymax);
    b[65] = planes;
    put16(66, bytesPerLine);
    // The data are appended as they are, so with encoding 1 the test has to supply them already
    // run-length encoded.
    for (uint8_t v : data) b.push_back(v);
    if (palette) {
      b.push_back(12);
      for (int i = 0; i < 256; ++i) {
        b.push_back(static_cast<uint8_t>(i));
        b.push_back(static_cast<uint8_t>(255 - i));
        b.push_back(static_cast<uint8_t>(i / 2));
      }
    }
    return b;
  }
};

// This must match the palette that Build() writes. Entry 7 is (7, 248, 3) and gives 0xFF07F803.
// The red part is the index itself, so no two entries share a colour.
TNyxFxColor PaletteColor(int i) {
  return 0xFF000000u | static_cast<uint32_t>(i) << 16 | static_cast<uint32_t>(255 - i) << 8 |
         static_cast<uint32_t>(i / 2);
}

// Loads a PCX picture and answers its pixels as palette indices of the test palette (-1 for a
// colour outside it).
std::vector<int> LoadIndices(const Bytes& bytes, TNyxFxBitmap& b) {
  TBytesView s(bytes.data(), static_cast<int64_t>(bytes.size()));
  b.LoadFromPcxStream(s);
  std::vector<int> out;
  for (TNyxFxColor c : PixelsOf(b)) {
    // Since every palette colour is unique, at most one index matches and the search may run to
    // the end. A colour outside the palette keeps -1, which no expectation contains.
    int index = -1;
    for (int i = 0; i < 256; ++i)
      if (PaletteColor(i) == c) index = i;
    out.push_back(index);
  }
  return out;
}

// In encoded data a byte with both top bits set is a run: its low six bits are the count and the
// next byte is the value. Other bytes stand for themselves. So FF 04 asks for 63 fours, of which a
// 2 pixel picture keeps two.
TEST(FxBitmapPcx, DecodesRunsLiteralsAndRawData) {
  struct Case {
    const char* what;
    uint8_t encoding;
    uint16_t xmax, ymax, bytesPerLine;
    Bytes data;
    // Row y starts at y * bytesPerLine, even if that is less than the width. With width 3 and 1
    // byte per line, the raw bytes 1, 2, 3, 12 give the rows 1 2 3 and 2 3 12. Encoded data are
    // decoded only up to bytesPerLine * height, here 2 bytes, so the rows become 1 2 0 and 2 0 0.
    std::vector<int> expect;
  } cases[] = {
      {"run C3 07 gives 07 07 07", 1, 2, 0, 3, {0xC3, 0x07}, {7, 7, 7}},
      {"literals and a run crossing rows", 1, 1, 1, 2, {0x05, 0xC3, 0x09}, {5, 9, 9, 9}},
      {"a run longer than the space left is cut", 1, 1, 0, 2, {0xFF, 0x04}, {4, 4}},
      {"C0 writes nothing and takes two bytes", 1, 1, 0, 2, {0xC0, 0x33, 0x06, 0x08}, {6, 8}},
      // Everything after the header is data, so the palette's marker (12) and first byte follow.
      {"the data run on into the palette block", 1, 2, 0, 3, {0x05}, {5, 12, 0}},
      {"a run byte takes the marker as its value", 1, 2, 0, 3, {0x03, 0xC2}, {3, 12, 12}},
      {"bytes per line beyond the width are skipped",
       1,
       1,
       1,
       3,
       {0x01, 0x02, 0x63, 0x03, 0x04, 0x63},
       {1, 2, 3, 4}},
      {"raw data are taken as they are", 0, 1, 1, 2, {0xC1, 0x02, 0x03, 0x04}, {0xC1, 2, 3, 4}},
      {"raw rows shorter than the width overlap", 0, 2, 1, 1, {0x01, 0x02, 0x03}, {1, 2, 3, 2, 3, 12}},
      {"encoded rows shorter than the width overlap", 1, 2, 1, 1, {0x01, 0x02, 0x03}, {1, 2, 0, 2, 0, 0}},
      {"bytes per line 0 reads zeros", 1, 1, 1, 0, {0x05, 0x06}, {0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Pcx p;
    p.encoding = c.encoding;
    p.xmax = c.xmax;
    p.ymax = c.ymax;
    p.bytesPerLine = c.bytesPerLine;
    p.data = c.data;
    TNyxFxBitmap b;
    // The palette block stays switched on, because the colours are needed to recover the indices
    // and some cases read on into it.
    EXPECT_EQ(LoadIndices(p.Build(), b), c.expect);
    EXPECT_EQ(b.Width(), c.xmax + 1);
    EXPECT_EQ(b.Height(), c.ymax + 1);
  }
}

TEST(FxBitmapPcx, SizeFromTheBoundsAndOpaquePixels) {
  Pcx p;
  p.xmin = 0;
  p.xmax = 9;
  p.ymin = 0;
  p.ymax = 4;
  p.bytesPerLine = 10;
  p.data = {0xFF, 0x80, 0xFF, 0x81};  // 63 + 63 bytes; the buffer holds 50
  TNyxFxBitmap b;
  const std::vector<int> indices = LoadIndices(p.Build(), b);
  EXPECT_EQ(b.Width(), 10);
  EXPECT_EQ(b.Height(), 5);
  // The first run alone covers all 50 pixels, so the value 0x81 of the second run must not appear
  // anywhere.
  EXPECT_EQ(indices, std::vector<int>(50, 0x80));
  for (TNyxFxColor c : PixelsOf(b)) EXPECT_EQ(c >> 24, 255u);
  EXPECT_FALSE(b.AlphaBlend());

  // Offset bounds: Xmin 3..Xmax 5 is three pixels wide, two planes double the stored row.
  Pcx q;
  q.xmin = 3;
  q.xmax = 5;
  q.ymin = 7;
  q.ymax = 7;
  q.planes = 2;
  q.bytesPerLine = 3;
  q.encoding = 0;
  q.data = {1, 2, 3, 4, 5, 6};
  TNyxFxBitmap c;
  // Only the first plane, 1 2 3, supplies indices; the bytes 4 5 6 of the second plane are passed
  // over.
  EXPECT_EQ(LoadIndices(q.Build(), c), (std::vector<int>{1, 2, 3}));
}

TEST(FxBitmapPcx, ThreePlanesGiveTrueColourAndOtherDepthsAreRefused) {
  // 2 x 2 pixels, raw rows of red, green and blue planes of 2 bytes each.
  Pcx p;
  p.xmax = 1;
  p.ymax = 1;
  p.planes = 3;
  p.bytesPerLine = 2;
  p.encoding = 0;
  // Row 0 is red 10 11, green 20 21, blue 30 31. Pixel (0, 0) takes the first byte of each plane
  // and becomes 0xFF102030, pixel (1, 0) the second and becomes 0xFF112131.
  p.data = {0x10, 0x11, 0x20, 0x21, 0x30, 0x31, 0x40, 0x41, 0x50, 0x51, 0x60, 0x61};
  TNyxFxBitmap b;
  const Bytes bytes = p.Build();
  TBytesView view(bytes.data(), static_cast<int64_t>(bytes.size()));
  b.LoadFromPcxStream(view);
  EXPECT_EQ(PixelsOf(b), (std::vector<TNyxFxColor>{0xFF102030u, 0xFF112131u, 0xFF405060u, 0xFF415161u}));

  for (uint8_t bits : {1, 2, 4}) {
    Pcx q;
    q.xmax = 7;
    q.bitsPerPixel = bits;
    // One bit per pixel is paired with four planes, the other depths with one, so the message is
    // checked with differing plane counts.
    q.planes = bits == 1 ? 4 : 1;
    q.bytesPerLine = 1;
    q.data = {0xFF};
    const Bytes qb = q.Build();
    TBytesView qs(qb.data(), static_cast<int64_t>(qb.size()));
    TNyxFxBitmap c;
    // The exception is caught by hand because EXPECT_THROW checks only its type, and here the text
    // matters too.
    try {
      c.LoadFromPcxStream(qs);
      // Reached only if nothing was raised. The cast to int prints the depth as a number and not
      // as a character.
      ADD_FAILURE() << int{bits};
    } catch (const EReadError& e) {
      EXPECT_EQ(e.Message(),
                Format("PCX pictures of %d bits per pixel in %d planes are not supported", bits, q.planes));
    }
    EXPECT_TRUE(c.Empty());
  }
}

TEST(FxBitmapPcx, A128ByteFileCannotClaimAHugePicture) {
  Pcx p;
  // 16384 x 16384 is 268435456 pixels, four times the limit. The message proves that the size was
  // the ground for refusal and not the absent data.
  p.xmax = 16383;
  p.ymax = 16383;
  p.bytesPerLine = 16384;
  p.palette = false;
  const Bytes bytes = p.Build();
  ASSERT_EQ(bytes.size(), 128u);
  TBytesView s(bytes.data(), static_cast<int64_t>(bytes.size()));
  TNyxFxBitmap b;
  try {
    b.LoadFromPcxStream(s);
    ADD_FAILURE();
  } catch (const EReadError& e) {
    EXPECT_EQ(e.Message(), "Picture of 16384 x 16384 pixels is larger than the limit of 67108864 pixels");
  }
}

TEST(FxBitmapPcx, VersionThreeTakesTheDefaultPalette) {
  Pcx p;
  p.version = 3;
  p.xmax = 2;
  p.bytesPerLine = 3;
  p.encoding = 0;
  // The indices are the first and the last of the 16 default colours, and one far behind them.
  p.data = {0, 15, 200};
  // No palette block follows, so the colours cannot come from the file.
  p.palette = false;
  const Bytes bytes = p.Build();
  TBytesView s(bytes.data(), static_cast<int64_t>(bytes.size()));
  TNyxFxBitmap b;
  b.LoadFromPcxStream(s);
  const RGBQUAD& white = SystemPalette16()[15];
  EXPECT_EQ(b.GetPixel(0, 0), 0xFF000000u | SystemPalette16()[0].rgbRed << 16 |
                                  SystemPalette16()[0].rgbGreen << 8 | SystemPalette16()[0].rgbBlue);
  EXPECT_EQ(b.GetPixel(1, 0), 0xFF000000u | white.rgbRed << 16 | white.rgbGreen << 8 | white.rgbBlue);
  EXPECT_EQ(b.GetPixel(2, 0), 0xFF000000u);  // beyond the 16 colours: black
}

TEST(FxBitmapPcx, ShortPaletteEntriesAreBlack) {
  // 128 + 4 bytes: the palette's last 132 bytes exist (the header and the data), the rest is
  // black; index 255 is the last three bytes of the stream.
  Pcx p;
  p.xmax = 3;
  p.bytesPerLine = 4;
  p.encoding = 0;
  p.data = {0, 1, 254, 255};
  // No marker byte precedes the entries here, yet the palette is still read from the stream's end.
  // Of the 768 bytes wanted 132 exist, enough for 44 entries, so 212 is the first index that is
  // backed by bytes.
  p.palette = false;
  const Bytes bytes = p.Build();
  TBytesView s(bytes.data(), static_cast<int64_t>(bytes.size()));
  TNyxFxBitmap b;
  b.LoadFromPcxStream(s);
  EXPECT_EQ(b.GetPixel(0, 0), 0xFF000000u);
  EXPECT_EQ(b.GetPixel(1, 0), 0xFF000000u);
  // Entry 255 = the bytes 1 (red), 254 (green), 255 (blue) at the stream's end.
  EXPECT_EQ(b.GetPixel(3, 0), 0xFF01FEFFu);
}

// Another manufacturer byte loads nothing quietly; the other corrupt pictures raise EReadError.
// Either way the image stays as it was.
TEST(FxBitmapPcx, CorruptPicturesLeaveTheImage) {
  // Starts from a sound 2 x 2 picture and applies one change, so each case is refused for that
  // change alone.
  auto with = [](auto change) {
    Pcx p;
    p.xmax = 1;
    p.ymax = 1;
    p.bytesPerLine = 2;
    p.data = {1, 2, 3, 4};
    change(p);
    return p.Build();
  };
  struct Case {
    const char* what;
    Bytes bytes;
    // The first byte is judged before the header's length: three bytes starting with 0 are ignored
    // quietly, while a stream without even a first byte raises.
    bool raises;
  } cases[] = {
      {"first byte 0", with([](Pcx& p) { p.manufacturer = 0; }), false},
      {"first byte 0 in a short stream", Bytes{0, 5, 1}, false},
      {"empty stream", Bytes{}, true},
      {"header cut at 127 bytes",
       [&] {
         Bytes b = with([](Pcx&) {});
         b.resize(127);
         return b;
       }(),
       true},
      {"Xmax below Xmin", with([](Pcx& p) { p.xmin = 5, p.xmax = 1; }), true},
      {"Ymax below Ymin", with([](Pcx& p) { p.ymin = 9, p.ymax = 0; }), true},
      {"65536 x 65536 pixels", with([](Pcx& p) { p.xmax = 65535, p.ymax = 65535; }), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TNyxFxBitmap b;
    b.SetSize(2, 1);
    b.Clear(0x12345678);
    TBytesView s(c.bytes.data(), static_cast<int64_t>(c.bytes.size()));
    if (c.raises)
      EXPECT_THROW(b.LoadFromPcxStream(s), EReadError);
    else
      EXPECT_NO_THROW(b.LoadFromPcxStream(s));
    EXPECT_EQ(b.Width(), 2);
    // Two values also confirm the height of 1, since the 2 x 2 picture would have given four. The
    // width check alone could not tell them apart.
    EXPECT_EQ(PixelsOf(b), std::vector<TNyxFxColor>(2, 0x12345678));
  }
}

TEST(FxBitmapPcx, HugeRowsWithLittleDataStayCheap) {
  // 1 x 60000 pixels of 16 MB stored rows: only what the data can hold is decoded.
  Pcx p;
  p.xmax = 0;
  p.ymax = 59999;
  p.planes = 255;
  // A stored row takes 255 * 65535 = 16711425 bytes, so 60000 of them come to about 10^12 bytes.
  // Decoding into a buffer of that size is out of the question.
  p.bytesPerLine = 65535;
  p.data = {0xC5, 0x02};
  TNyxFxBitmap b;
  const std::vector<int> indices = LoadIndices(p.Build(), b);
  ASSERT_EQ(indices.size(), 60000u);
  EXPECT_EQ(indices[0], 2);
  // Pixel 1 lies in the second row, 16711425 bytes into the decoded data. The run of five twos and
  // the palette block behind it end long before that, so it reads as 0.
  EXPECT_EQ(indices[1], 0);
}

// ---- files and resources ------------------------------------------------------------------

std::string TempPath(const std::string& name) {
  // The process id keeps test processes that run at the same time from using each other's files.
  return testing::TempDir() + "nyxfx-" + std::to_string(getpid()) + "-" + name;
}

TEST(FxBitmapFiles, SaveToBitmapFileDrawsInTheImagesMode) {
  TNyxFxBitmap b;
  b.SetSize(3, 2);
  for (int32_t y = 0; y < 2; ++y)
    for (int32_t x = 0; x < 3; ++x) b.SetPixel(x, y, 0xFF000000u | static_cast<uint32_t>(40 * x + 100 * y));
  const std::string path = TempPath("save.bmp");
  b.SaveToBitmapFile(path);
  TBitmap read;
  read.LoadFromFile(path);
  // The file is removed before the first ASSERT, which would leave the test and the file behind.
  std::remove(path.c_str());
  ASSERT_EQ(read.Width(), 3);
  ASSERT_EQ(read.Height(), 2);
  TNyxFxBitmap back;
  back.Assign(&read);
  for (int32_t y = 0; y < 2; ++y)
    for (int32_t x = 0; x < 3; ++x) EXPECT_EQ(back.GetPixel(x, y), b.GetPixel(x, y)) << x << "," << y;
  EXPECT_THROW(b.SaveToBitmapFile("/nonexistent-dir/x.bmp"), Exception);
}

// A bitmap resource: a .bmp without its file header.
Bytes DibResource(int32_t w, int32_t h, uint16_t bitCount, uint8_t alpha) {
  TRawImage image;
  image.Allocate(w, h, bitCount);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      // Pixels are laid out blue, green, red and, at 32 bits, alpha. The byte offset works for
      // depths of 24 and 32 bits only.
      uint8_t* p = image.Row(y) + x * (bitCount / 8);
      p[0] = static_cast<uint8_t>(10 + x);
      p[1] = static_cast<uint8_t>(20 + y);
      p[2] = 30;
      if (bitCount == 32) p[3] = alpha;
    }
  const Bytes file = EncodeBmp(image);
  // The file header is 14 bytes long; what remains begins with the size field of the bitmap
  // header.
  return Bytes(file.begin() + 14, file.end());
}

TEST(FxBitmapFiles, LoadFromResourceOfAModuleFileOrTheProgram) {
  const std::string path = TempPath("res.nyxres");
  {
    // The inner block closes the file stream before the container is opened for loading. TINY
    // claims a header of 40 bytes but holds 5 in all, and SMALLHDR claims a header of only 4.
    TFileStream f(path, fmCreate);
    WriteResourceContainer(f, {TResourceEntry{RT_BITMAP, "ALPHA", DibResource(2, 2, 32, 128)},
                               TResourceEntry{RT_BITMAP, "PLAIN", DibResource(3, 1, 24, 0)},
                               TResourceEntry{RT_BITMAP, "TINY", Bytes{40, 0, 0, 0, 1}},
                               TResourceEntry{RT_BITMAP, "SMALLHDR", Bytes{4, 0, 0, 0, 1, 2, 3}}});
  }
  TNyxFxBitmap b;
  // The name is given in lower case although the entry is ALPHA, so the lookup must ignore case.
  b.LoadFromResource(path, "alpha");
  ASSERT_EQ(b.Width(), 2);
  // At x = 1, y = 0 the bytes are blue 11, green 20, red 30 and alpha 128, which read as
  // 0x801E140B.
  EXPECT_EQ(b.GetPixel(1, 0), 0x801E140Bu);
  EXPECT_TRUE(b.AlphaBlend());

  b.LoadFromResource(path, "PLAIN");
  ASSERT_EQ(b.Width(), 3);
  // A 24-bit bitmap has no alpha, so the pixel must come out opaque. Blue is 10 + 2 = 0x0C.
  EXPECT_EQ(b.GetPixel(2, 0), 0xFF1E140Cu);

  // A header size beyond the resource, or below a bitmap header's, is refused before reading.
  EXPECT_THROW(b.LoadFromResource(path, "TINY"), EReadError);
  EXPECT_THROW(b.LoadFromResource(path, "SMALLHDR"), EReadError);
  // The width of PLAIN is still there, so the two refused resources did not touch the image.
  EXPECT_EQ(b.Width(), 3);
  EXPECT_THROW(b.LoadFromResource(path, "MISSING"), EResNotFound);
  std::remove(path.c_str());

  // Without the file, the program's own resources answer.
  AddProgramResource(RT_BITMAP, "FXDRAWPROG", DibResource(1, 1, 24, 0));
  b.LoadFromResource("/nonexistent/none.nyxres", "FXDRAWPROG");
  EXPECT_EQ(b.Width(), 1);
  EXPECT_EQ(b.GetPixel(0, 0), 0xFF1E140Au);
  // The entry was registered for the whole program, so it is taken out again to keep it from later
  // tests.
  RemoveProgramResource(RT_BITMAP, "FXDRAWPROG");
}

// ---- bitmap links -------------------------------------------------------------------------

TEST(FxBitmapLink, GetBitmapLinkFromRectAndText) {
  TNyxFxBitmap b;
  b.SetName("Sheet");
  struct Case {
    const char* text;
    // Text that does not hold four numbers gives an empty rectangle. "1,2,3" is dropped as a whole
    // and its three readable numbers are not used.
    TRect expect;
  } cases[] = {{"10,20,30,40", {10, 20, 30, 40}}, {"x", {0, 0, 0, 0}}, {"1,2,3", {0, 0, 0, 0}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const auto link = b.GetBitmapLink(std::string(c.text));
    EXPECT_EQ(link->Rect(), c.expect);
    EXPECT_EQ(link->Name(), "Sheet");
    EXPECT_EQ(link->Image(), &b);
  }
  EXPECT_EQ(b.GetBitmapLink(TRect{1, 2, 3, 4})->Rect(), (TRect{1, 2, 3, 4}));
}

TEST(FxBitmapLink, AssignedAndAssign) {
  TNyxFxBitmap b;
  struct Case {
    bool image;
    TRect r;
    // The results follow the sign of width * height in 32 bits. (10, 10, 5, 5) gives -5 * -5 = 25
    // and counts as assigned, (0, 10, 5, 5) gives -25 and does not, and 65536 * 65536 wraps to 0.
    bool assigned;
  } cases[] = {
      {false, {0, 0, 5, 5}, false}, {true, {0, 0, 0, 5}, false},  {true, {0, 0, 5, 5}, true},
      {true, {10, 10, 5, 5}, true}, {true, {0, 10, 5, 5}, false}, {true, {0, 0, 65536, 65536}, false},
  };
  for (const Case& c : cases) {
    TNyxFxBitmapLink link;
    link.SetImage(c.image ? &b : nullptr);
    link.SetRect(c.r);
    EXPECT_EQ(link.Assigned(), c.assigned)
        << c.r.Left << "," << c.r.Top << "," << c.r.Right << "," << c.r.Bottom;
  }

  TNyxFxBitmapLink a;
  a.SetImage(&b);
  a.SetRect(TRect{1, 2, 3, 4});
  a.SetName("L");
  a.SetMasked(true);
  a.SetMaskedAngles(true);
  TNyxFxBitmapLink c;
  c.Assign(&a);
  EXPECT_EQ(c.Image(), &b);
  EXPECT_EQ(c.Rect(), a.Rect());
  EXPECT_EQ(c.Name(), "L");
  EXPECT_TRUE(c.Masked());
  EXPECT_TRUE(c.MaskedAngles());
  // This flag was never set on the source, which shows that the three flags are copied separately.
  EXPECT_FALSE(c.MaskedBorder());
  // A bitmap is not a link, so assigning from one is refused as an impossible conversion.
  EXPECT_THROW(c.Assign(&b), EConvertError);
}

TEST(FxBitmapLink, DrawsOntoTheGivenBitmapOnly) {
  TNyxFxBitmap sheet;
  sheet.SetSize(4, 4);
  // The low byte numbers the pixels from 0 to 15, so each drawn pixel tells where it came from.
  for (int32_t y = 0; y < 4; ++y)
    for (int32_t x = 0; x < 4; ++x) sheet.SetPixel(x, y, 0xFF000000u | static_cast<uint32_t>(y * 4 + x));
  // Right and bottom are exclusive: the link covers the pixels 5, 6, 9 and 10. Drawn at (1, 0),
  // they fill the two right columns of the target's upper two rows.
  const auto link = sheet.GetBitmapLink(TRect{1, 1, 3, 3});
  TNyxFxBitmap target;
  target.SetSize(3, 3);
  link->Draw(target, 1, 0);
  EXPECT_EQ(PixelsOf(target),
            (std::vector<TNyxFxColor>{0, 0xFF000005, 0xFF000006, 0, 0xFF000009, 0xFF00000A, 0, 0, 0}));
  // Had the link drawn onto its own sheet, pixel 5 would now stand here.
  EXPECT_EQ(sheet.GetPixel(1, 0), 0xFF000001u);

  // (10, 10, 5, 5) is "assigned" but draws nothing; neither does a link whose image is empty.
  TNyxFxBitmap clean;
  clean.SetSize(3, 3);
  link->SetRect(TRect{10, 10, 5, 5});
  link->Draw(clean, 0, 0);
  TNyxFxBitmap empty;
  TNyxFxBitmapLink none;
  none.SetImage(&empty);
  none.SetRect(TRect{0, 0, 2, 2});
  none.Draw(clean, 0, 0);
  EXPECT_EQ(PixelsOf(clean), std::vector<TNyxFxColor>(9, 0));

  // The canvas form: onto another image's DC.
  TNyxFxBitmap viaDc;
  viaDc.SetSize(2, 2);
  // The canvas is declared after the image whose DC it uses, so it is destroyed first, while that
  // image still exists.
  TCanvas canvas;
  canvas.SetHandle(viaDc.DC());
  link->SetRect(TRect{2, 2, 4, 4});
  link->Draw(&canvas, 0, 0);
  EXPECT_EQ(PixelsOf(viaDc), (std::vector<TNyxFxColor>{0xFF00000A, 0xFF00000B, 0xFF00000E, 0xFF00000F}));
}

TEST(FxBitmapLink, StreamRoundTripAndShortStreams) {
  TNyxFxBitmapLink a;
  a.SetName("Ab");
  a.SetRect(TRect{-1, 2, 300, 0x7FFFFFFF});
  TMemoryStream s;
  a.SaveToStream(s);
  // The name follows the halved storage of the image stream: count 2, then two bytes, which hold
  // just the letter A. Left, Top, Right and Bottom follow as 32-bit values.
  Bytes expected = {2, 0, 0, 0, 'A', 0};
  PutInt32(expected, -1);
  PutInt32(expected, 2);
  PutInt32(expected, 300);
  PutInt32(expected, 0x7FFFFFFF);
  EXPECT_EQ(s.Bytes(), expected);

  TNyxFxBitmap image;
  TNyxFxBitmapLink b;
  // Image and flags are not part of the stream, so they are set before the load to show that it
  // leaves them alone.
  b.SetImage(&image);
  b.SetMasked(true);
  s.SetPosition(0);
  b.LoadFromStream(s);
  EXPECT_EQ(b.Rect(), a.Rect());
  EXPECT_EQ(b.Name(), std::string("A\0", 2));
  EXPECT_EQ(b.Image(), &image);
  EXPECT_TRUE(b.Masked());

  // Cut after Top: Right and Bottom keep their values.
  const Bytes cut(expected.begin(), expected.begin() + 6 + 8 + 2);
  TBytesView v(cut.data(), static_cast<int64_t>(cut.size()));
  TNyxFxBitmapLink c;
  c.SetRect(TRect{7, 7, 7, 7});
  c.LoadFromStream(v);
  EXPECT_EQ(c.Rect(), (TRect{-1, 2, 7, 7}));
}

TEST(FxBitmapLink, CheckingMaskedRegions) {
  struct Case {
    const char* what;
    TRect margin;
    int32_t x, y;
    TNyxFxColor value;
    // Positions are judged relative to the link's corner at (100, 100). With margins of 4 in a 20
    // x 20 rectangle, (118, 101) is (18, 1): right of 16 and above 4, hence a corner. (110, 101)
    // is (10, 1), the top band.
    bool masked, border, angles;
  } cases[] = {
      {"opaque rectangle", {0, 0, 0, 0}, -1, -1, 0, false, false, false},
      {"alpha 200 without margins", {0, 0, 0, 0}, 105, 107, 0xC8000000, true, false, false},
      {"the reserved value", {0, 0, 0, 0}, 105, 107, 0x33333333, false, false, false},
      {"the key with alpha 0", {0, 0, 0, 0}, 119, 119, 0x007F007F, true, false, false},
      {"top-right corner", {4, 4, 4, 4}, 118, 101, 0, false, false, true},
      {"centre", {4, 4, 4, 4}, 110, 110, 0, true, false, false},
      {"top band", {4, 4, 4, 4}, 110, 101, 0, false, true, false},
      {"left band", {4, 4, 4, 4}, 100, 110, 0, false, true, false},
      {"bottom-left corner", {4, 4, 4, 4}, 103, 116, 0, false, false, true},
      {"bottom rows only as bands", {0, 0, 0, 4}, 110, 117, 0, false, true, false},
      {"above the bottom rows", {0, 0, 0, 4}, 110, 110, 0, true, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TNyxFxBitmap b;
    b.SetSize(130, 130);
    b.Clear(0xFF808080);
    // An x of -1 marks the case in which no pixel is changed.
    if (c.x >= 0) b.SetPixel(c.x, c.y, c.value);
    const auto link = b.GetBitmapLink(TRect{100, 100, 120, 120});
    // The flag starts out wrong in most cases, so a check that only adds flags and never clears
    // them would fail.
    link->SetMaskedBorder(true);  // every flag is recomputed
    // Cases without margins go through the form that takes no argument.
    if (c.margin == TRect{0, 0, 0, 0})
      link->CheckingMasked();
    else
      link->CheckingMasked(c.margin);
    EXPECT_EQ(link->Masked(), c.masked);
    EXPECT_EQ(link->MaskedBorder(), c.border);
    EXPECT_EQ(link->MaskedAngles(), c.angles);
  }

  // A rectangle reaching outside the image reads zeros there, which are masked.
  TNyxFxBitmap small;
  small.SetSize(2, 2);
  small.Clear(0xFF000000);
  // Column 2 lies outside the 2 x 2 image, and the opaque black inside cannot set the flag.
  const auto outside = small.GetBitmapLink(TRect{0, 0, 3, 2});
  outside->CheckingMasked();
  EXPECT_TRUE(outside->Masked());
}

// The definition pixel by pixel: every pixel of the rectangle, the nine regions tested on
// each masked one.
void MaskedByDefinition(const TNyxFxBitmap& image, const TRect& r, const TRect& m, bool flags[3]) {
  flags[0] = flags[1] = flags[2] = false;
  const int32_t w = r.Right - r.Left, h = r.Bottom - r.Top;
  const bool noMargins = m == TRect{0, 0, 0, 0};
  auto in = [](int32_t px, int32_t py, int32_t l, int32_t t, int32_t rr, int32_t b) {
    return px >= l && px < rr && py >= t && py < b;
  };
  for (int32_t x = r.Left; x < r.Right; ++x)
    for (int32_t y = r.Top; y < r.Bottom; ++y) {
      const TNyxFxColor c = image.GetPixel(x, y);
      // Skipped are opaque pixels and the reserved value, although the alpha of the latter is only
      // 0x33. Outside the image the colour is 0, which counts as masked.
      if (c == 0x33333333 || (c >> 24) == 255) continue;
      if (noMargins) {
        flags[0] = true;
        continue;
      }
      const int32_t px = x - r.Left, py = y - r.Top;
      // mr and mb are where the right column and the bottom row of regions begin. With margins
      // larger than the rectangle they can lie before ml and mt, or below 0: width 3 and right
      // margin 6 give mr = -3. Regions then overlap, so one pixel may set several flags and the
      // tests must not exclude each other.
      const int32_t ml = m.Left, mt = m.Top, mr = w - m.Right, mb = h - m.Bottom;
      flags[2] |= in(px, py, 0, 0, ml, mt) || in(px, py, mr, 0, w, mt) || in(px, py, mr, mb, w, h) ||
                  in(px, py, 0, mb, ml, h);
      flags[1] |= in(px, py, ml, 0, mr, mt) || in(px, py, ml, mb, mr, h) || in(px, py, 0, mt, ml, mb) ||
                  in(px, py, mr, mt, w, mb);
      flags[0] |= in(px, py, ml, mt, mr, mb);
    }
}

TEST(FxBitmapLink, CheckingMaskedMatchesItsDefinitionOnRandomCases) {
  // The fixed seed makes the sequence repeatable, so the round number printed on failure leads
  // back to the same case.
  std::mt19937 random(1305);
  auto pick = [&](int32_t lo, int32_t hi) { return std::uniform_int_distribution<int32_t>(lo, hi)(random); };
  for (int round = 0; round < 400; ++round) {
    TNyxFxBitmap b;
    b.SetSize(pick(1, 12), pick(1, 12));
    b.Clear(0xFF000000);
    // Up to three pixels are changed, half of them on average to a masked value and half to the
    // reserved one. With so few, many rounds leave some flags false.
    for (int k = pick(0, 3); k > 0; --k)
      b.SetPixel(pick(0, b.Width() - 1), pick(0, b.Height() - 1), pick(0, 1) ? 0x80000000 : 0x33333333);
    // The ranges let rectangles stick out of the image on all sides, and also turn out empty or
    // inverted.
    const TRect r{pick(-3, 8), pick(-3, 8), pick(-3, 15), pick(-3, 15)};
    // About a quarter of the rounds use no margins; the others may include margins of -1 and
    // margins larger than the rectangle.
    const TRect m =
        pick(0, 3) == 0 ? TRect{0, 0, 0, 0} : TRect{pick(-1, 6), pick(-1, 6), pick(-1, 6), pick(-1, 6)};
    TNyxFxBitmapLink link;
    link.SetImage(&b);
    link.SetRect(r);
    link.CheckingMasked(m);
    bool expect[3];
    MaskedByDefinition(b, r, m, expect);
    ASSERT_EQ(link.Masked(), expect[0]) << round;
    ASSERT_EQ(link.MaskedBorder(), expect[1]) << round;
    ASSERT_EQ(link.MaskedAngles(), expect[2]) << round;
  }
}

TEST(FxBitmapLink, HugeRectanglesAreJudgedByTheirPartInsideTheImage) {
  TNyxFxBitmap b;
  b.SetSize(8, 8);
  b.Clear(0xFF000000);
  TNyxFxBitmapLink link;
  link.SetImage(&b);
  // The sides are 2000000000 long, which still fits 32 bits, but visiting 4 * 10^18 pixels one by
  // one would never end.
  link.SetRect(TRect{-1000000000, -1000000000, 1000000000, 1000000000});
  link.CheckingMasked(TRect{4, 4, 4, 4});
  // The image itself is opaque, so all three flags come from the zeros read around it, in the
  // centre, the bands and the corners.
  EXPECT_TRUE(link.Masked());
  EXPECT_TRUE(link.MaskedBorder());
  EXPECT_TRUE(link.MaskedAngles());
  // Bands wider than the image around an opaque centre that covers it.
  link.SetRect(TRect{-1000000000, -1000000000, 1000000008, 1000000008});
  // The sides are now 2000000008 long. With margins of 1000000000 the centre is 8 x 8 and falls
  // exactly on the opaque image, so only bands and corners reach outside.
  link.CheckingMasked(TRect{1000000000, 1000000000, 1000000000, 1000000000});
  EXPECT_FALSE(link.Masked());
  EXPECT_TRUE(link.MaskedAngles());
}

}  // namespace
}  // namespace nyx
