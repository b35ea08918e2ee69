// Animated output of render: every frame the engine shows is copied with the virtual-clock tick
// it appeared at; a frame is emitted once the next one replaces it, so its delay is the time it
// really stood on the screen.
#include "tools/nyxfx/NyxFxAnimated.h"

#include <fcntl.h>
#include <gif_lib.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <unordered_map>

#include "engine/NyxFxBitmap.h"
#include "platform/wnd/Wnd.h"
#include "tools/demo-walk/Apng.h"

namespace nyx {

// ---- GIF --------------------------------------------------------------------------------------

namespace {

// A frame of at most 256 colours (flat pictures, most slide frames) keeps them exactly.
bool ExactPalette(const uint32_t* Pixels, size_t Count, GifByteType* Index, GifColorType* Palette) {
  // Gives each new colour the next palette index in order of appearance. On false, Index and
  // Palette are only partly filled and the caller has to build both another way.
  std::unordered_map<uint32_t, GifByteType> seen;
  seen.reserve(512);
  uint32_t last = 0xFFFFFFFFu;  // no colour: the top byte is cleared below
  GifByteType lastIndex = 0;
  for (size_t i = 0; i < Count; ++i) {
    const uint32_t c = Pixels[i] & 0xFFFFFF;
    // Neighbouring pixels mostly share their colour.
    if (c != last) {
      const auto found = seen.find(c);
      if (found != seen.end()) {
        lastIndex = found->second;
      } else {
        // Tested only for a colour not seen before, so exactly 256 colours pass and the 257th
        // fails. Indices therefore stay within 0 to 255 and fit a byte.
        if (seen.size() == 256) return false;
        lastIndex = static_cast<GifByteType>(seen.size());
        seen.emplace(c, lastIndex);
        Palette[lastIndex] = GifColorType{static_cast<GifByteType>(c >> 16), static_cast<GifByteType>(c >> 8),
                                          static_cast<GifByteType>(c)};
      }
      last = c;
    }
    Index[i] = lastIndex;
  }
  return true;
}

}  // namespace

// Nothing is thrown for a file error: Fail records it, Add then refuses frames and Close returns
// false. Frames go to the .part file, and the final name appears only when Close renames it.
TNyxFxGifWriter::TNyxFxGifWriter(std::string Path, int32_t Width, int32_t Height)
    : FPath(std::move(Path)), FPart(FPath + ".part"), FWidth(Width), FHeight(Height) {
  // Opened here rather than by giflib, which would make the file readable by its owner only.
  const int fd = ::open(FPart.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) {
    Fail("cannot write '" + FPath + "': " + std::strerror(errno));
    return;
  }
  int error = 0;
  GifFileType* gif = EGifOpenFileHandle(fd, &error);
  if (gif == nullptr) {
    ::close(fd);
    Fail(std::string("cannot write '") + FPath + "': " + GifErrorString(error));
    return;
  }
  // From here on giflib owns the descriptor, and EGifCloseFile closes it.
  FFile = gif;
  // The delay and loop extensions belong to GIF89a, so the version is set before the header is
  // written.
  EGifSetGifVersion(gif, true);
  static const unsigned char kLoop[3] = {1, 0, 0};  // plays on and on
  if (EGifPutScreenDesc(gif, Width, Height, 8, 0, nullptr) == GIF_ERROR ||
      EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE) == GIF_ERROR ||
      EGifPutExtensionBlock(gif, 11, "NETSCAPE2.0") == GIF_ERROR ||
      EGifPutExtensionBlock(gif, 3, kLoop) == GIF_ERROR || EGifPutExtensionTrailer(gif) == GIF_ERROR)
    Fail(std::string("cannot write '") + FPath + "': " + GifErrorString(gif->Error));
}

TNyxFxGifWriter::~TNyxFxGifWriter() {
  if (FFile != nullptr) {
    int error = 0;
    EGifCloseFile(static_cast<GifFileType*>(FFile), &error);
    FFile = nullptr;
  }
  if (!FError.empty()) std::remove(FPart.c_str());
}

bool TNyxFxGifWriter::Fail(const std::string& Why) {
  // The first error is kept, since later ones are often just its consequences. The constant false
  // lets callers return the call directly.
  if (FError.empty()) FError = Why;
  return false;
}

bool TNyxFxGifWriter::Add(const uint32_t* Pixels, uint32_t DelayMs) {
  if (!FError.empty() || FFile == nullptr) return false;
  auto* gif = static_cast<GifFileType*>(FFile);
  // Hundredths on the running total: 20 ms ticks become 2, and 30 ms ones alternate 3 and 3.
  FElapsedMs += DelayMs;
  // Rounding the total instead of each delay keeps errors from adding up. Frames of 25 ms end at
  // 3, 5, 8 and 10 hundredths, so their delays are 3, 2, 3 and 2.
  const uint64_t until = (FElapsedMs + 5) / 10;
  // The GIF delay field has 16 bits. Time beyond the limit is not lost: FWrittenCs grows only by
  // what was written, so the next frame takes up the rest.
  const int cs = static_cast<int>(std::min<uint64_t>(until - FWrittenCs, 65535));
  FWrittenCs += static_cast<uint64_t>(cs);
  GraphicsControlBlock gcb{};
  gcb.DisposalMode = DISPOSE_DO_NOT;
  gcb.UserInputFlag = false;
  gcb.DelayTime = cs;
  gcb.TransparentColor = NO_TRANSPARENT_COLOR;
  GifByteType extension[4];
  const size_t length = EGifGCBToExtension(&gcb, extension);

  const size_t count = static_cast<size_t>(FWidth) * static_cast<size_t>(FHeight);
  std::vector<GifByteType> red(count), green(count), blue(count), index(count);
  for (size_t i = 0; i < count; ++i) {
    red[i] = static_cast<GifByteType>(Pixels[i] >> 16);
    green[i] = static_cast<GifByteType>(Pixels[i] >> 8);
    blue[i] = static_cast<GifByteType>(Pixels[i]);
  }
  GifColorType palette[256] = {};
  if (!ExactPalette(Pixels, count, index.data(), palette)) {
    int colours = 256;
    if (GifQuantizeBuffer(static_cast<unsigned>(FWidth), static_cast<unsigned>(FHeight), &colours, red.data(),
                          green.data(), blue.data(), index.data(), palette) == GIF_ERROR)
      return Fail("cannot write '" + FPath + "': the frame could not be reduced to 256 colours");
    // The cut keeps 5 bits a channel; each entry becomes the mean of the pixels it stands for.
    uint64_t sum[256][3] = {}, n[256] = {};
    for (size_t i = 0; i < count; ++i) {
      sum[index[i]][0] += red[i];
      sum[index[i]][1] += green[i];
      sum[index[i]][2] += blue[i];
      ++n[index[i]];
    }
    // Adding half the count rounds to the nearest value: 10, 10 and 12 sum to 32, and (32 + 1) / 3
    // gives 11 where plain division gives 10. Entries without pixels are skipped, which also
    // avoids dividing by zero.
    for (int k = 0; k < 256; ++k)
      if (n[k] != 0)
        palette[k] = GifColorType{static_cast<GifByteType>((sum[k][0] + n[k] / 2) / n[k]),
                                  static_cast<GifByteType>((sum[k][1] + n[k] / 2) / n[k]),
                                  static_cast<GifByteType>((sum[k][2] + n[k] / 2) / n[k])};
  }
  // A GIF colour table's size must be a power of two, so all 256 entries are written even when the
  // frame uses fewer.
  ColorMapObject* map = GifMakeMapObject(256, palette);
  if (map == nullptr) return Fail("cannot write '" + FPath + "': out of memory");
  bool ok = EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(length), extension) != GIF_ERROR &&
            EGifPutImageDesc(gif, 0, 0, FWidth, FHeight, false, map) != GIF_ERROR;
  for (int32_t y = 0; ok && y < FHeight; ++y)
    ok = EGifPutLine(gif, index.data() + static_cast<size_t>(y) * FWidth, FWidth) != GIF_ERROR;
  // giflib made its own copy in EGifPutImageDesc, so this one is freed on success and failure
  // alike.
  GifFreeMapObject(map);
  if (!ok) return Fail(std::string("cannot write '") + FPath + "': " + GifErrorString(gif->Error));
  return true;
}

bool TNyxFxGifWriter::Close() {
  if (FFile == nullptr) return Fail("cannot write '" + FPath + "'");
  int error = 0;
  const int status = EGifCloseFile(static_cast<GifFileType*>(FFile), &error);
  // Cleared whatever the status, so the destructor does not close the handle a second time.
  FFile = nullptr;
  if (!FError.empty()) return false;
  if (status == GIF_ERROR) return Fail(std::string("cannot write '") + FPath + "': " + GifErrorString(error));
  // Reached only after the file was closed without error, so an existing file at FPath is replaced
  // by a finished one or left alone.
  if (std::rename(FPart.c_str(), FPath.c_str()) != 0)
    return Fail("cannot write '" + FPath + "': " + std::strerror(errno));
  return true;
}

// ---- The tap ----------------------------------------------------------------------------------

struct TNyxFxRenderTap::TOutputs {
  demo::TApngWriter Apng;
  // Null until Install creates it, and still null afterwards when no GIF path was given.
  std::unique_ptr<TNyxFxGifWriter> Gif;
};

TNyxFxRenderTap::TNyxFxRenderTap(const TNyxFxBitmap& Screen, std::string Apng, std::string Gif, int32_t Fps)
    : FScreen(Screen), FApng(std::move(Apng)), FGif(std::move(Gif)), FFps(Fps), FOut(new TOutputs) {}

TNyxFxRenderTap::~TNyxFxRenderTap() {
  Uninstall();
}

int32_t TNyxFxRenderTap::ParseFps(const std::string& Text) {
  int32_t value = 0;
  const auto [ptr, ec] = std::from_chars(Text.data(), Text.data() + Text.size(), value);
  // Comparing ptr with the end rejects trailing text such as "25x". 0 is refused too; in FFps it
  // means that frames keep their own times instead of being sampled.
  if (Text.empty() || ec != std::errc() || ptr != Text.data() + Text.size() || value < 1 || value > 100)
    throw TNyxFxOptionError{"--fps must be an integer from 1 to 100, not '" + Text + "'"};
  return value;
}

void TNyxFxRenderTap::Install(TNyxFxFrameHook Next, void* NextData) {
  FNext = Next;
  FNextData = NextData;
  FTerminal = ::isatty(STDERR_FILENO) == 1;
  FWallStart = std::chrono::steady_clock::now();
  FStartTime = FPrevTime = GetTickCount();
  // The picture already on the screen becomes the first pending frame, so the time until the first
  // hook call is recorded too.
  if (WantsPicture()) {
    FPrev.resize(static_cast<size_t>(FScreen.Width()) * static_cast<size_t>(FScreen.Height()));
    for (int32_t y = 0; y < FScreen.Height(); ++y)
      std::memcpy(FPrev.data() + static_cast<size_t>(y) * FScreen.Width(), FScreen.GetScanLine(y),
                  static_cast<size_t>(FScreen.Width()) * 4);
    if (!FGif.empty()) FOut->Gif = std::make_unique<TNyxFxGifWriter>(FGif, FScreen.Width(), FScreen.Height());
  }
  // Set last, because OnFrame may run from now on and needs FPrev, the start times and the GIF
  // writer in place.
  FxSetFrameHook(&TNyxFxRenderTap::OnFrame, this);
}

void TNyxFxRenderTap::Uninstall() {
  // Clears the engine's hook without putting Next back. Running this again, as the destructor
  // does, changes nothing further.
  FxSetFrameHook(nullptr, nullptr);
  FNext = nullptr;
  FNextData = nullptr;
  if (FProgressShown) {
    std::fputc('\n', stderr);
    FProgressShown = false;
  }
}

void TNyxFxRenderTap::OnFrame(int32_t Slot, uint8_t Percent, void* Data) {
  auto& tap = *static_cast<TNyxFxRenderTap*>(Data);
  // The chained hook runs before Record, so any change it makes to the clock or the screen is
  // included in what Record reads.
  if (tap.FNext != nullptr) tap.FNext(Slot, Percent, tap.FNextData);
  tap.Record(Percent);
}

void TNyxFxRenderTap::Record(uint8_t Percent) {
  ++FFrames;
  const auto wall = std::chrono::steady_clock::now();
  // After the first second, ten times a second at most, and always at the last frame.
  if (FTerminal && wall - FWallStart > std::chrono::seconds(1) &&
      (wall - FLastProgress > std::chrono::milliseconds(100) || Percent == 100)) {
    FLastProgress = wall;
    std::fprintf(stderr, "\rnyxfx: frame %d, %u%%", FFrames, static_cast<unsigned>(Percent));
    std::fflush(stderr);
    FProgressShown = true;
  }
  if (!WantsPicture()) return;
  const uint32_t now = GetTickCount();
  // Must come before the copy below: it emits the old picture in FPrev, whose end is known only
  // now.
  Shown(now);
  for (int32_t y = 0; y < FScreen.Height(); ++y)
    std::memcpy(FPrev.data() + static_cast<size_t>(y) * FScreen.Width(), FScreen.GetScanLine(y),
                static_cast<size_t>(FScreen.Width()) * 4);
  FPrevTime = now;
}

// The picture in FPrev stood on the screen from FPrevTime until Until.
void TNyxFxRenderTap::Shown(uint32_t Until) {
  if (FFps == 0) {
    // A frame replaced within the same tick was never seen.
    if (Until > FPrevTime) Emit(FPrev, Until - FPrevTime);
    return;
  }
  const double step = 1000.0 / FFps;
  const uint32_t end = Until - FStartTime;
  // Samples lie at multiples of step from FStartTime, and FGridDone counts those already used. At
  // 25 fps step is 40: a first frame standing until 100 takes samples 0, 40 and 80 and lasts 120
  // ms. One replaced at 110 is dropped, and the next, standing until 130, takes sample 120.
  uint64_t k = FGridDone;
  while (static_cast<double>(k) * step < end) ++k;
  if (k == FGridDone) return;  // dropped: no sample fell while it stood
  const auto at = [&](uint64_t n) {
    return static_cast<uint32_t>(std::llround(static_cast<double>(n) * step));
  };
  // Taking the difference of rounded grid times prevents drift: at 30 fps the grid reads 33, 67,
  // 100, so the delays are 33, 34 and 33.
  Emit(FPrev, at(k) - at(FGridDone));
  FGridDone = k;
}

void TNyxFxRenderTap::Emit(const std::vector<uint32_t>& Pixels, uint32_t DelayMs) {
  if (!FApng.empty()) {
    demo::TShot shot;
    shot.Width = FScreen.Width();
    shot.Height = FScreen.Height();
    shot.Pixels = Pixels;
    FOut->Apng.Add(shot, DelayMs);
  }
  // The result is not needed here, because the writer remembers its first error and Close reports
  // it in Save.
  if (FOut->Gif) FOut->Gif->Add(Pixels.data(), DelayMs);
}

void TNyxFxRenderTap::Save(uint32_t HoldMs) {
  if (!WantsPicture()) return;
  // The last picture has no successor to end it, so HoldMs supplies its time. With FFps 0 and
  // HoldMs 0 it is not emitted. Call this once, after the last frame: a finished GIF writer cannot
  // be closed again.
  Shown(FPrevTime + HoldMs);
  if (!FApng.empty()) {
    std::string error;
    if (!FOut->Apng.Save(FApng, error)) throw std::runtime_error(error);
  }
  if (FOut->Gif && !FOut->Gif->Close()) throw std::runtime_error(FOut->Gif->Error());
}

}  // namespace nyx
