// A small animated-PNG writer: frames of 32-bit pixels, each stored as the rectangle that
// changed since the frame before, so a recording of mostly still windows stays small.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace nyx::demo {

// Pixels 0xAARRGGBB row by row, top-down (the layout of an X image at depth 24).
struct TShot {
  int32_t Width = 0, Height = 0;
  std::vector<uint32_t> Pixels;
  uint32_t At(int32_t x, int32_t y) const { return Pixels[static_cast<size_t>(y) * Width + x]; }
  TShot Crop(int32_t x, int32_t y, int32_t w, int32_t h) const;
};

// Writes a PNG (RGB) of the picture; answers false with the reason in error.
bool SavePngFile(const std::string& path, const TShot& shot, std::string& error);

class TApngWriter {
 public:
  // Frames must all have the canvas size. A frame equal to the one before only lengthens it.
  void Add(const TShot& frame, uint32_t delayMs);
  size_t FrameCount() const { return FFrames.size(); }
  // Writes the file (written beside and renamed); false with the reason in error.
  bool Save(const std::string& path, std::string& error) const;

 private:
  struct TFrame {
    int32_t X, Y;
    TShot Part;
    uint32_t DelayMs;
  };
  TShot FLast;
  std::vector<TFrame> FFrames;
};

}  // namespace nyx::demo
