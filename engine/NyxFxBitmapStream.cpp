// Persistent forms of the Fx bitmap: its own image stream (name, size, raw pixels), a bitmap
// file through the platform bitmap, bitmap resources of module files, 8-bit PCX pictures, and
// the bitmap links handed out for rectangles of an image.
#include <algorithm>
#include <climits>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "base/NyxClass.h"
#include "engine/NyxFxBitmap.h"
#include "platform/ui/Graphics.h"
#include "platform/ui/Resources.h"
#include "platform/ui/Streams.h"
#include "platform/ui/SysUtils.h"

namespace nyx {

namespace {

int32_t LoadInt32(const uint8_t* p) noexcept {
  return static_cast<int32_t>(uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 |
                              uint32_t{p[3]} << 24);
}

uint16_t LoadUInt16(const uint8_t* p) noexcept {
  return static_cast<uint16_t>(p[0] | p[1] << 8);
}

}  // namespace

// ---- image stream -------------------------------------------------------------------------

void TNyxFxBitmap::SaveToStream(TStream& Stream) const {
  WriteStreamString(Stream, FName);
  Stream.WriteInt32(FWidth);
  Stream.WriteInt32(FHeight);
  if (!Empty()) Stream.WriteBuffer(FBits, int64_t{4} * FWidth * FHeight);
}

void TNyxFxBitmap::LoadFromStream(TStream& Stream) {
  const int64_t start = Stream.Position();
  // Everything is checked before the image changes, so a refused stream loses nothing.
  auto refuse = [&](const std::string& message) {
    Stream.SetPosition(start);
    throw EReadError(message);
  };
  std::string name;
  try {
    ReadStreamString(Stream, name);
  } catch (const EReadError& e) {
    refuse(e.Message());  // a count cut short leaves the position past what was read
  }
  uint8_t size[8];
  if (Stream.Read(size, 8) != 8) refuse("Image stream ends before its width and height");
  const int32_t w = LoadInt32(size), h = LoadInt32(size + 4);
  if (w < 0) refuse(Format("Image stream has a negative width (%d)", w));
  if (h == INT32_MIN) refuse(Format("Image stream has an invalid height (%d)", h));
  const bool bottomUp = h <= 0;
  const int32_t rows = bottomUp ? -h : h;
  // Both sides are below 2^31 here, so their product fits 64 bits; four times it may not.
  const int64_t pixels = int64_t{w} * rows;
  if (pixels > kNyxFxMaxBitmapBytes / 4)
    refuse(Format("Image stream of %d x %d pixels is too large", w, rows));
  if (const std::string error = PictureSizeError(w, rows); !error.empty()) refuse(error);
  const int64_t bytes = 4 * pixels;
  const bool resizes = w > 0 && rows > 0 && (w != FWidth || rows != FHeight);
  if (resizes && Stream.Remaining() < bytes)
    refuse(Format("Image stream of %d x %d pixels holds only %lld bytes of them", w, rows,
                  static_cast<long long>(std::max<int64_t>(Stream.Remaining(), 0))));

  SetSize(w, rows);
  FName = name;
  // Pixels are read only when the image now has exactly the stored size; a short stream leaves
  // the pixels it does not hold as they were.
  if (FWidth == w && FHeight == rows && bytes > 0) Stream.Read(FBits, bytes);
  if (bottomUp) FlipHorz();
}

// ---- bitmap file and resources ------------------------------------------------------------

void TNyxFxBitmap::SaveToBitmapFile(const std::string& AFileName) const {
  TBitmap bitmap;
  bitmap.SetSize(FWidth, FHeight);
  Draw(bitmap.Canvas(), 0, 0);
  bitmap.SaveToFile(AFileName);
}

void TNyxFxBitmap::LoadFromResource(const std::string& ResFileName, const std::string& ResName) {
  struct TModule {
    HMODULE Handle;
    ~TModule() {
      if (Handle) FreeResourceModule(Handle);
    }
  } module{LoadLibraryEx(ResFileName, LOAD_LIBRARY_AS_DATAFILE)};
  const HMODULE source = module.Handle ? module.Handle : HInstance();

  TResourceStream stream(source, ResName, RT_BITMAP);
  uint8_t sizeBytes[4];
  const int64_t got = stream.Read(sizeBytes, 4);
  const int64_t headerSize = got == 4 ? static_cast<uint32_t>(LoadInt32(sizeBytes)) : 0;
  // The header size comes from the resource: it must be a bitmap header's and fit the resource
  // before the rest of the header is read.
  if (got != 4 || headerSize < 12 || headerSize > stream.Size())
    throw EReadError(Format("Bitmap resource %s has an invalid header size", ResName.c_str()));
  std::vector<uint8_t> header(static_cast<size_t>(headerSize));
  std::memcpy(header.data(), sizeBytes, 4);
  stream.ReadBuffer(header.data() + 4, headerSize - 4);
  // The 12-byte core header has no bit count at offset 14 and no 32-bit form.
  const uint16_t bitCount = headerSize >= 16 ? LoadUInt16(header.data() + 14) : 0;

  TBitmap bitmap;
  if (bitCount == 32) {
    bitmap.LoadFromResourceName(source, ResName);
  } else if (const HBITMAP handle = LoadBitmapW(source, ResName)) {
    bitmap.SetHandle(handle);
  } else {
    bitmap.LoadFromResourceName(source, ResName);
  }
  Assign(&bitmap);
}

// ---- PCX ----------------------------------------------------------------------------------

namespace {

constexpr int32_t kPcxHeaderSize = 128;
constexpr int32_t kPcxPaletteSize = 768;

// The picture data as one run of bytes at increasing offsets: run-length decoded (a byte of 192
// or more repeats the next byte by its low six bits) or taken as they are, never beyond Total
// bytes; offsets past the decoded data read as 0. Rows are produced straight from it, so no
// buffer of the stored rows' size is ever allocated.
class TPcxReader {
 public:
  TPcxReader(const std::vector<uint8_t>& data, bool encoded, int64_t total)
      : FData(data), FEncoded(encoded), FTotal(total) {}

  // Bytes from the current offset on; those the data no longer hold become 0.
  void Take(uint8_t* dst, int64_t count) {
    int64_t i = 0;
    while (i < count && FOffset < FTotal) {
      if (!FEncoded) {
        if (FIn >= FData.size()) break;
        const int64_t n = std::min({count - i, FTotal - FOffset, static_cast<int64_t>(FData.size() - FIn)});
        std::memcpy(dst + i, FData.data() + FIn, static_cast<size_t>(n));
        FIn += static_cast<size_t>(n);
        FOffset += n;
        i += n;
        continue;
      }
      if (!Refill()) break;
      const int64_t n = std::min({count - i, FTotal - FOffset, FRunLeft});
      std::memset(dst + i, FRunValue, static_cast<size_t>(n));
      FRunLeft -= n;
      FOffset += n;
      i += n;
    }
    std::memset(dst + i, 0, static_cast<size_t>(count - i));
    FOffset += count - i;
  }

  // Moves to a later offset, decoding what lies between.
  void SkipTo(int64_t offset) {
    while (FOffset < offset && FOffset < FTotal) {
      if (!FEncoded) {
        const int64_t n = std::min({offset - FOffset, FTotal - FOffset,
                                    static_cast<int64_t>(FData.size() - std::min(FIn, FData.size()))});
        if (n == 0) break;
        FIn += static_cast<size_t>(n);
        FOffset += n;
        continue;
      }
      if (!Refill()) break;
      const int64_t n = std::min({offset - FOffset, FTotal - FOffset, FRunLeft});
      FRunLeft -= n;
      FOffset += n;
    }
    FOffset = std::max(FOffset, offset);
  }

  int64_t Offset() const noexcept { return FOffset; }

 private:
  // A literal counts as a run of one; a run of count 0 writes nothing.
  bool Refill() {
    while (FRunLeft == 0) {
      if (FIn >= FData.size()) return false;
      const uint8_t b = FData[FIn++];
      if (b < 192) {
        FRunValue = b;
        FRunLeft = 1;
        break;
      }
      if (FIn >= FData.size()) return false;
      FRunValue = FData[FIn++];
      FRunLeft = b & 63;
    }
    return true;
  }

  const std::vector<uint8_t>& FData;
  bool FEncoded;
  int64_t FTotal;
  size_t FIn = 0;
  int64_t FOffset = 0;
  int64_t FRunLeft = 0;
  uint8_t FRunValue = 0;
};

}  // namespace

void TNyxFxBitmap::LoadFromPcxStream(TStream& Stream) {
  uint8_t header[kPcxHeaderSize];
  const int64_t got = Stream.Read(header, kPcxHeaderSize);
  if (got >= 1 && header[0] != 10 && header[0] != 205) return;
  if (got < kPcxHeaderSize) throw EReadError("PCX header is incomplete");

  const int32_t width = int32_t{LoadUInt16(header + 8)} - LoadUInt16(header + 4) + 1;
  const int32_t height = int32_t{LoadUInt16(header + 10)} - LoadUInt16(header + 6) + 1;
  if (width <= 0 || height <= 0)
    throw EReadError(Format("PCX picture has a maximum below its minimum (%d x %d)", width, height));
  if (int64_t{4} * width * height > kNyxFxMaxBitmapBytes)
    throw EReadError(Format("PCX picture of %d x %d pixels is too large", width, height));
  if (const std::string error = PictureSizeError(width, height); !error.empty()) throw EReadError(error);
  // One byte per pixel in one or more planes (the first gives the palette index), or three
  // planes of red, green and blue; 1, 2 and 4 bits per pixel are not read.
  const int bitsPerPixel = header[3];
  if (bitsPerPixel != 8)
    throw EReadError(
        Format("PCX pictures of %d bits per pixel in %d planes are not supported", bitsPerPixel, header[65]));
  const bool trueColour = header[65] == 3;
  const int64_t lineBytes = int64_t{header[65]} * LoadUInt16(header + 66);
  const int64_t remaining = std::max<int64_t>(Stream.Remaining(), 0);
  if (remaining > kMaxStreamAllocation) throw EReadError("PCX picture data are too large");

  std::vector<RGBQUAD> palette(256);
  if (header[1] == 3) {
    const std::vector<RGBQUAD>& system = SystemPalette16();
    std::copy(system.begin(), system.end(), palette.begin());
  } else {
    // The palette is the stream's last 768 bytes; those a short stream lacks stay black.
    const int64_t here = Stream.Position();
    const int64_t size = Stream.Size();
    const int64_t first = std::max<int64_t>(size - kPcxPaletteSize, 0);
    uint8_t bytes[kPcxPaletteSize] = {};
    const int64_t missing = kPcxPaletteSize - (size - first);
    Stream.SetPosition(first);
    Stream.Read(bytes + missing, size - first);
    Stream.SetPosition(here);
    for (int32_t i = 0; i < 256; ++i)
      palette[static_cast<size_t>(i)] = RGBQUAD{bytes[3 * i + 2], bytes[3 * i + 1], bytes[3 * i], 0};
  }

  std::vector<uint8_t> data(static_cast<size_t>(remaining));
  data.resize(static_cast<size_t>(std::max<int64_t>(Stream.Read(data.data(), remaining), 0)));

  const bool encoded = header[2] == 1;
  if (trueColour) {
    // Each stored row holds the red, then the green, then the blue plane.
    const int64_t planeBytes = LoadUInt16(header + 66);
    TPcxReader reader(data, encoded,
                      encoded ? int64_t{height} * lineBytes : static_cast<int64_t>(data.size()));
    TBitmap bitmap;
    bitmap.SetPixelFormat(pf32bit);
    bitmap.SetSize(width, height);
    std::vector<uint8_t> planes(static_cast<size_t>(3 * width));
    for (int32_t y = 0; y < height; ++y) {
      for (int plane = 0; plane < 3; ++plane) {
        const int64_t at = int64_t{y} * lineBytes + plane * planeBytes;
        reader.SkipTo(at);
        // Planes shorter than the width leave the rest of the plane 0.
        std::fill(planes.begin() + plane * width, planes.begin() + (plane + 1) * width, uint8_t{0});
        if (reader.Offset() == at)
          reader.Take(planes.data() + plane * width, std::min<int64_t>(planeBytes, width));
      }
      auto* row = static_cast<uint8_t*>(bitmap.ScanLine(y));
      for (int32_t x = 0; x < width; ++x) {
        row[4 * x] = planes[static_cast<size_t>(2 * width + x)];
        row[4 * x + 1] = planes[static_cast<size_t>(width + x)];
        row[4 * x + 2] = planes[static_cast<size_t>(x)];
        row[4 * x + 3] = 0xFF;
      }
    }
    Assign(&bitmap);
    return;
  }

  TBitmap bitmap;
  bitmap.SetPixelFormat(pf8bit);
  bitmap.SetPalette(palette);
  bitmap.SetSize(width, height);
  // Row y is the width bytes at offset y x lineBytes of the decoded data. With rows shorter
  // than the picture is wide they overlap, and the shared bytes come from the row above.
  // Decoded data fill height x lineBytes bytes; raw data are the buffer as they stand.
  TPcxReader reader(data, encoded, encoded ? int64_t{height} * lineBytes : static_cast<int64_t>(data.size()));
  for (int32_t y = 0; y < height; ++y) {
    auto* row = static_cast<uint8_t*>(bitmap.ScanLine(y));
    const int64_t at = int64_t{y} * lineBytes;
    int64_t shared = 0;
    if (y > 0 && reader.Offset() > at) {
      shared = std::min<int64_t>(reader.Offset() - at, width);
      std::memcpy(row, static_cast<const uint8_t*>(bitmap.ScanLine(y - 1)) + lineBytes,
                  static_cast<size_t>(shared));
    } else {
      reader.SkipTo(at);
    }
    reader.Take(row + shared, width - shared);
  }
  Assign(&bitmap);
}

// ---- bitmap links -------------------------------------------------------------------------

std::unique_ptr<TNyxFxBitmapLink> TNyxFxBitmap::GetBitmapLink(const TRect& Rect) {
  auto link = std::make_unique<TNyxFxBitmapLink>();
  link->SetImage(this);
  link->SetName(FName);
  link->SetRect(Rect);
  return link;
}

std::unique_ptr<TNyxFxBitmapLink> TNyxFxBitmap::GetBitmapLink(const std::string& Rect) {
  return GetBitmapLink(StrToRect(Rect));
}

}  // namespace nyx
