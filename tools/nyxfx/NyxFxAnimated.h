// The frames of a render as one animated picture (APNG, GIF) with the times the transition
// really showed them, optionally resampled to a steady rate, and the progress line of a long
// render on a terminal.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/NyxFxEffect.h"

namespace nyx {

class TNyxFxBitmap;

// An argument of the new options that cannot be used; reported with the usage.
struct TNyxFxOptionError {
  std::string Message;
};

// Writes 32-bit pixels (0xAARRGGBB, rows top-down) as an animated GIF: a palette of its own for
// every frame (median cut), looping, delays in hundredths rounded on the running total so the
// length stays true. Written beside the file and renamed at Close.
class TNyxFxGifWriter {
 public:
  TNyxFxGifWriter(std::string Path, int32_t Width, int32_t Height);
  ~TNyxFxGifWriter();
  // False with Error set once something failed; later calls do nothing.
  bool Add(const uint32_t* Pixels, uint32_t DelayMs);
  bool Close();
  const std::string& Error() const noexcept { return FError; }

 private:
  bool Fail(const std::string& Why);
  std::string FPath, FPart, FError;
  int32_t FWidth, FHeight;
  void* FFile = nullptr;  // GifFileType
  uint64_t FElapsedMs = 0;
  uint64_t FWrittenCs = 0;
};

// One animated output of a render, fed by the engine's frame hook.
class TNyxFxRenderTap {
 public:
  // Apng / Gif: output files ("" = none); Fps: 0 keeps the frame times, else 1..100.
  TNyxFxRenderTap(const TNyxFxBitmap& Screen, std::string Apng, std::string Gif, int32_t Fps);
  ~TNyxFxRenderTap();
  bool WantsPicture() const noexcept { return !FApng.empty() || !FGif.empty(); }

  // Installs itself as the frame hook, passing every frame on to Next (may be nil) first.
  // Records the screen as it is now (the old picture) at the current tick.
  void Install(TNyxFxFrameHook Next, void* NextData);
  // Takes the hook out and ends the progress line.
  void Uninstall();
  // Writes the pictures (the last frame held HoldMs); throws std::runtime_error with the reason.
  void Save(uint32_t HoldMs = 1000);
  int32_t Frames() const noexcept { return FFrames; }

  // Parses --fps: an integer 1..100.
  static int32_t ParseFps(const std::string& Text);

 private:
  static void OnFrame(int32_t Slot, uint8_t Percent, void* Data);
  void Record(uint8_t Percent);
  void Emit(const std::vector<uint32_t>& Pixels, uint32_t DelayMs);
  void Shown(uint32_t Until);

  const TNyxFxBitmap& FScreen;
  std::string FApng, FGif;
  int32_t FFps;
  TNyxFxFrameHook FNext = nullptr;
  void* FNextData = nullptr;
  std::vector<uint32_t> FPrev;  // the picture on screen since FPrevTime
  uint32_t FStartTime = 0, FPrevTime = 0;
  uint64_t FGridDone = 0;  // resampling: the samples taken so far
  int32_t FFrames = 0;
  struct TOutputs;
  std::unique_ptr<TOutputs> FOut;
  // Progress on a terminal.
  bool FTerminal = false, FProgressShown = false;
  std::chrono::steady_clock::time_point FWallStart, FLastProgress;
};

}  // namespace nyx
