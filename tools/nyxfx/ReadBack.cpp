// nyxfx-readback FILE [X,Y | ink:X,Y,W,H]...: what the tests check of nyxfx's pictures, read
// with the libraries (not with nyxfx's own writers). Prints
//   <png|apng|gif> WxH frames N delays D1,D2,... (milliseconds)
//   first X,Y RRGGBB | first ink N     (the first frame: the default image of a PNG)
//   last X,Y RRGGBB                    (the last frame; GIF only)
// "ink" counts the pixels of a rectangle whose three channels are all below 0x80.
#include <gif_lib.h>
#include <png.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// Decodes one picture file and answers each query about its pixels on standard output. main looks
// at the first three bytes and calls ReadGif or ReadPng. Each turns its pixels into Picture values
// of one packed colour per pixel, prints the summary line and passes the frames to Query.
// Unreadable files give status 1 and missing arguments status 2.
struct Picture {
  int W = 0, H = 0;
  std::vector<uint32_t> Rgb;  // 0xRRGGBB
  uint32_t At(int x, int y) const { return Rgb[static_cast<size_t>(y) * W + x]; }
};

// Reads a number stored highest byte first, as PNG chunk lengths are: 00 00 00 1A gives 26. The
// bytes are widened to unsigned before the shift, so a high first byte does not reach a sign bit.
uint32_t Be32(const unsigned char* p) {
  return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3];
}

void Query(const char* which, const Picture& p, const std::vector<std::string>& points) {
  for (const std::string& q : points) {
    int x = 0, y = 0, w = 0, h = 0;
    // Four converted numbers are required, so an incomplete rectangle falls through to the
    // "outside" line.
    if (std::sscanf(q.c_str(), "ink:%d,%d,%d,%d", &x, &y, &w, &h) == 4) {
      int n = 0;
      // The rectangle is cut off at the right and bottom edges: on a picture 10 wide, x 8 with
      // width 5 tests columns 8 and 9.
      for (int yy = y; yy < y + h && yy < p.H; ++yy)
        for (int xx = x; xx < x + w && xx < p.W; ++xx) {
          const uint32_t c = p.At(xx, yy);
          // Adds 1 or 0. 7f7f7f counts as ink, while 7f7f80 does not, as one channel reaches the
          // limit.
          n += (c >> 16 & 255) < 0x80 && (c >> 8 & 255) < 0x80 && (c & 255) < 0x80;
        }
      std::printf("%s ink %d\n", which, n);
    } else if (std::sscanf(q.c_str(), "%d,%d", &x, &y) == 2 && x >= 0 && y >= 0 && x < p.W && y < p.H) {
      std::printf("%s %d,%d %06x\n", which, x, y, p.At(x, y));
    } else {
      std::printf("%s %s outside\n", which, q.c_str());
    }
  }
}

int ReadPng(const char* file, const std::vector<std::string>& points) {
  std::ifstream in(file, std::ios::binary);
  const std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), {});
  int frames = 0;
  std::string delays;
  bool animated = false;
  // The chunks are walked by hand for the animation data, starting after the 8-byte signature.
  // Each chunk is its length, type, data and checksum, so 12 bytes plus the data.
  for (size_t at = 8; at + 12 <= bytes.size();) {
    const uint32_t length = Be32(&bytes[at]);
    const std::string type(bytes.begin() + at + 4, bytes.begin() + at + 8);
    // A chunk that claims more bytes than the file has ends the walk before its data is read.
    if (at + 12 + length > bytes.size()) break;
    const unsigned char* data = &bytes[at + 8];
    if (type == "acTL") animated = true;
    if (type == "fcTL" && length >= 26) {
      ++frames;
      // The delay is a fraction of a second in two 16-bit numbers: 1 over 25 gives 1000 / 25 = 40
      // milliseconds. A denominator of 0 counts as 100.
      const unsigned num = data[20] << 8 | data[21], den = data[22] << 8 | data[23];
      if (!delays.empty()) delays += ',';
      delays += std::to_string(num * 1000 / (den == 0 ? 100 : den));
    }
    at += 12 + length;
  }
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, file)) {
    std::printf("unreadable: %s\n", image.message);
    return 1;
  }
  image.format = PNG_FORMAT_RGB;
  // The format must be set before this line, since the size is computed from it: three bytes per
  // pixel.
  std::vector<unsigned char> rgb(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) {
    std::printf("unreadable: %s\n", image.message);
    return 1;
  }
  Picture p;
  p.W = static_cast<int>(image.width);
  p.H = static_cast<int>(image.height);
  for (size_t i = 0; i + 2 < rgb.size(); i += 3)
    p.Rgb.push_back(uint32_t{rgb[i]} << 16 | rgb[i + 1] << 8 | rgb[i + 2]);
  std::printf("%s %dx%d frames %d delays %s\n", animated ? "apng" : "png", p.W, p.H, animated ? frames : 1,
              animated ? delays.c_str() : "-");
  Query("first", p, points);
  return 0;
}

int ReadGif(const char* file, const std::vector<std::string>& points) {
  int error = 0;
  GifFileType* gif = DGifOpenFileName(file, &error);
  // DGifSlurp reads the whole file into memory, so the images and their extensions can be indexed
  // below.
  if (gif == nullptr || DGifSlurp(gif) == GIF_ERROR) {
    std::printf("unreadable: %s\n", GifErrorString(gif ? gif->Error : error));
    return 1;
  }
  std::string delays;
  std::vector<Picture> frames;
  for (int i = 0; i < gif->ImageCount; ++i) {
    // Zeroed first, so an image without a control block reports a delay of 0. GIF counts in
    // hundredths of a second, so 4 becomes 40 milliseconds.
    GraphicsControlBlock gcb{};
    DGifSavedExtensionToGCB(gif, i, &gcb);
    if (!delays.empty()) delays += ',';
    delays += std::to_string(gcb.DelayTime * 10);
    const SavedImage& s = gif->SavedImages[i];
    // An image's own colour table goes before the one shared by the file.
    const ColorMapObject* map = s.ImageDesc.ColorMap ? s.ImageDesc.ColorMap : gif->SColorMap;
    Picture p;
    p.W = gif->SWidth;
    p.H = gif->SHeight;
    // Each frame starts from a black canvas of the full screen size and gets just its own pixels,
    // shifted by the image's offset. Earlier frames are not carried over.
    p.Rgb.assign(static_cast<size_t>(p.W) * p.H, 0);
    for (int y = 0; y < s.ImageDesc.Height; ++y)
      for (int x = 0; x < s.ImageDesc.Width; ++x) {
        const GifColorType c = map->Colors[s.RasterBits[y * s.ImageDesc.Width + x]];
        p.Rgb[static_cast<size_t>(y + s.ImageDesc.Top) * p.W + x + s.ImageDesc.Left] =
            uint32_t{c.Red} << 16 | c.Green << 8 | c.Blue;
      }
    frames.push_back(std::move(p));
  }
  std::printf("gif %dx%d frames %d delays %s\n", gif->SWidth, gif->SHeight, gif->ImageCount, delays.c_str());
  if (!frames.empty()) {
    Query("first", frames.front(), points);
    Query("last", frames.back(), points);
  }
  DGifCloseFile(gif, &error);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: nyxfx-readback FILE [X,Y | ink:X,Y,W,H]...\n");
    return 2;
  }
  const std::vector<std::string> points(argv + 2, argv + argc);
  std::ifstream in(argv[1], std::ios::binary);
  // Zeroed, so a file shorter than three bytes does not match "GIF" and goes to the PNG reader,
  // which reports it as unreadable.
  char magic[4] = {};
  in.read(magic, 4);
  if (std::string(magic, 3) == "GIF") return ReadGif(argv[1], points);
  return ReadPng(argv[1], points);
}
