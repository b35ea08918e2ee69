// Animated PNG chunks by hand over zlib: signature, IHDR, acTL, then fcTL + IDAT for the first frame and
// fcTL + fdAT for the others, IEND. Every frame is RGB, blended by replacement (APNG_BLEND_OP_SOURCE)
// and left in place (APNG_DISPOSE_OP_NONE), so a partial frame updates its rectangle only.
#include "tools/demo-walk/Apng.h"

#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <fstream>

#include "platform/ui/SysUtils.h"
#include "platform/ui/codecs/ImageCodecs.h"

namespace nyx::demo {

namespace {

// Most significant byte first, the order PNG uses for its integers: 320 goes out as 00 00 01 40.
void Put32(std::vector<uint8_t>& out, uint32_t v) {
  for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<uint8_t>(v >> s));
}
void Put16(std::vector<uint8_t>& out, uint16_t v) {
  out.push_back(static_cast<uint8_t>(v >> 8));
  out.push_back(static_cast<uint8_t>(v));
}

// Appends one chunk: length, four type letters, data, CRC. The length counts the data alone while
// the CRC covers type and data, so start is taken after the length has been written.
void Chunk(std::vector<uint8_t>& out, const char* type, const std::vector<uint8_t>& data) {
  Put32(out, static_cast<uint32_t>(data.size()));
  const size_t start = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), data.begin(), data.end());
  const uLong crc = crc32(0, out.data() + start, static_cast<uInt>(out.size() - start));
  Put32(out, static_cast<uint32_t>(crc));
}

// Filter type 0 on every row: the recordings are flat areas that zlib packs well as they are.
std::vector<uint8_t> Deflate(const TShot& shot) {
  // Each row takes one filter byte and three bytes per pixel, so a 2 x 3 shot gives 3 * (1 + 6) =
  // 21 bytes. The top byte of a pixel is dropped.
  std::vector<uint8_t> raw;
  raw.reserve(static_cast<size_t>(shot.Height) * (1 + 3 * shot.Width));
  for (int32_t y = 0; y < shot.Height; ++y) {
    raw.push_back(0);
    for (int32_t x = 0; x < shot.Width; ++x) {
      const uint32_t p = shot.At(x, y);
      raw.push_back(static_cast<uint8_t>(p >> 16));
      raw.push_back(static_cast<uint8_t>(p >> 8));
      raw.push_back(static_cast<uint8_t>(p));
    }
  }
  // compressBound gives the worst case, so the buffer cannot be too small. compress2 then sets
  // size to the length really used, and the resize cuts the rest off. A zlib stream is never
  // empty, which lets Save take an empty result as failure.
  uLongf size = compressBound(static_cast<uLong>(raw.size()));
  std::vector<uint8_t> packed(size);
  if (compress2(packed.data(), &size, raw.data(), static_cast<uLong>(raw.size()), 6) != Z_OK) return {};
  packed.resize(size);
  return packed;
}

std::vector<uint8_t> Header(int32_t w, int32_t h) {
  std::vector<uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<uint8_t> ihdr;
  Put32(ihdr, static_cast<uint32_t>(w));
  Put32(ihdr, static_cast<uint32_t>(h));
  ihdr.insert(ihdr.end(), {8, 2, 0, 0, 0});  // 8 bits, RGB, deflate, adaptive filters, no interlace
  Chunk(out, "IHDR", ihdr);
  return out;
}

bool WriteAll(const std::string& path, const std::vector<uint8_t>& bytes, std::string& error) {
  // The inner block closes the stream, and so flushes it, before the rename moves the file to its
  // final name.
  const std::string part = path + ".part";
  {
    std::ofstream out(part, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) {
      error = "cannot write " + part;
      return false;
    }
  }
  if (std::rename(part.c_str(), path.c_str()) != 0) {
    error = "cannot write " + path;
    return false;
  }
  return true;
}

}  // namespace

// The result is always w x h. Positions outside the source keep the 0 they were filled with, so a
// rectangle may reach over the edge.
TShot TShot::Crop(int32_t x, int32_t y, int32_t w, int32_t h) const {
  TShot out;
  out.Width = w;
  out.Height = h;
  out.Pixels.assign(static_cast<size_t>(w) * h, 0);
  for (int32_t row = 0; row < h; ++row)
    for (int32_t col = 0; col < w; ++col) {
      const int32_t sx = x + col, sy = y + row;
      if (sx >= 0 && sy >= 0 && sx < Width && sy < Height)
        out.Pixels[static_cast<size_t>(row) * w + col] = At(sx, sy);
    }
  return out;
}

// Stills go through the library's PNG encoder; only the animated chunks are written here.
bool SavePngFile(const std::string& path, const TShot& shot, std::string& error) {
  if (shot.Width <= 0 || shot.Height <= 0) {
    error = "empty picture";
    return false;
  }
  std::vector<uint8_t> png;
  // An exception from the image code becomes the error text, so callers have one way of failure to
  // handle.
  try {
    TRawImage image;
    image.Allocate(shot.Width, shot.Height, 24);
    for (int32_t y = 0; y < shot.Height; ++y) {
      uint8_t* row = image.Row(y);
      for (int32_t x = 0; x < shot.Width; ++x) {
        const uint32_t p = shot.At(x, y);
        // Blue comes first in a 24-bit row here, the reverse of the order Deflate writes.
        row[3 * x] = static_cast<uint8_t>(p);
        row[3 * x + 1] = static_cast<uint8_t>(p >> 8);
        row[3 * x + 2] = static_cast<uint8_t>(p >> 16);
      }
    }
    png = EncodePng(image);
  } catch (const std::exception& e) {
    error = e.what();
    return false;
  }
  return WriteAll(path, png, error);
}

void TApngWriter::Add(const TShot& frame, uint32_t delayMs) {
  if (FFrames.empty()) {
    // The first frame is kept whole at 0, 0, because Save takes the canvas size from it.
    FFrames.push_back(TFrame{0, 0, frame, delayMs});
    FLast = frame;
    return;
  }
  // The bounds start inside out, so the first differing pixel sets all four, and right stays -1 if
  // none differs. Changes at (10, 5) and (14, 7) give left 10, top 5 and a part of 5 x 3. FLast is
  // read at the new frame's coordinates, hence the need for equal sizes.
  int32_t left = frame.Width, top = frame.Height, right = -1, bottom = -1;
  for (int32_t y = 0; y < frame.Height; ++y)
    for (int32_t x = 0; x < frame.Width; ++x)
      if (frame.At(x, y) != FLast.At(x, y)) {
        left = std::min(left, x);
        right = std::max(right, x);
        top = std::min(top, y);
        bottom = std::max(bottom, y);
      }
  if (right < 0) {
    FFrames.back().DelayMs += delayMs;
    return;
  }
  FFrames.push_back(TFrame{left, top, frame.Crop(left, top, right - left + 1, bottom - top + 1), delayMs});
  // The whole frame is kept, not the cropped part, since the next comparison needs every pixel of
  // the canvas.
  FLast = frame;
}

bool TApngWriter::Save(const std::string& path, std::string& error) const {
  if (FFrames.empty()) {
    error = "no frames recorded";
    return false;
  }
  const TShot& first = FFrames.front().Part;
  std::vector<uint8_t> out = Header(first.Width, first.Height);
  std::vector<uint8_t> actl;
  // Counts the stored frames, with repeats already merged by Add, and so matches the number of
  // fcTL chunks below.
  Put32(actl, static_cast<uint32_t>(FFrames.size()));
  Put32(actl, 0);  // plays on and on
  Chunk(out, "acTL", actl);
  // fcTL and fdAT share this one counter, and IDAT carries no number. Three frames give fcTL 0,
  // IDAT, fcTL 1, fdAT 2, fcTL 3, fdAT 4.
  uint32_t sequence = 0;
  for (size_t i = 0; i < FFrames.size(); ++i) {
    const TFrame& f = FFrames[i];
    std::vector<uint8_t> fctl;
    Put32(fctl, sequence++);
    Put32(fctl, static_cast<uint32_t>(f.Part.Width));
    Put32(fctl, static_cast<uint32_t>(f.Part.Height));
    Put32(fctl, static_cast<uint32_t>(f.X));
    Put32(fctl, static_cast<uint32_t>(f.Y));
    // The delay is a 16-bit fraction over 1000, thus milliseconds. Merged repeats can exceed that
    // range: 70000 is written as 65535 instead of wrapping to 4464.
    Put16(fctl, static_cast<uint16_t>(std::min<uint32_t>(f.DelayMs, 65535)));
    Put16(fctl, 1000);
    fctl.push_back(0);  // dispose: none
    fctl.push_back(0);  // blend: source
    Chunk(out, "fcTL", fctl);
    std::vector<uint8_t> packed = Deflate(f.Part);
    if (packed.empty()) {
      error = "compression failed";
      return false;
    }
    // The first frame goes into the ordinary IDAT, so a viewer that knows nothing of animation
    // still shows it as a plain PNG.
    if (i == 0) {
      Chunk(out, "IDAT", packed);
    } else {
      std::vector<uint8_t> fdat;
      Put32(fdat, sequence++);
      fdat.insert(fdat.end(), packed.begin(), packed.end());
      Chunk(out, "fdAT", fdat);
    }
  }
  Chunk(out, "IEND", {});
  return WriteAll(path, out, error);
}

}  // namespace nyx::demo
