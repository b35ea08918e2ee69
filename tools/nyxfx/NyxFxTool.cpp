// nyxfx: the command-line window onto the effects: the accepted effect names, the opacity map
// or slide cells an effect produces at a percent, and a transition rendered frame by frame to
// PNG files through the slot engine on the headless display with its virtual clock, and pictures
// converted between the registered formats, PCX and the image stream.
#include <stdlib.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <exception>
#include <filesystem>
#include <iostream>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

#include "base/NyxUtils.h"
#include "effects/NyxFxEffectKit.h"
#include "effects/NyxFxEffectTable.h"
#include "engine/NyxFxBitmap.h"
#include "engine/NyxFxEffect.h"
#include "platform/ui/Graphics.h"
#include "platform/ui/codecs/ImageCodecs.h"
#include "platform/wnd/Wnd.h"
#include "startup/NyxStartup.h"
#include "tools/nyxfx/NyxFxAnimated.h"
#include "tools/nyxfx/NyxFxConvert.h"
#include "tools/nyxfx/NyxFxGallery.h"
#include "tools/nyxfx/NyxFxHelp.h"

namespace nyx {
namespace {

// Main picks one verb from argv[1] and hands the remaining words to its runner. For map, cells and
// render, Split sorts those words, the runner checks their ranges, and then TNyxStartup is
// constructed before the effect tables are read. Rendering is the long path: PlayTransition draws
// on one screen bitmap, the tap passes each frame to FrameWriter, and its workers fill a temporary
// folder that takes the output's place after the last frame is written. Failures travel as
// exceptions to Main, which prints one message and returns status 2.
constexpr int kExitError = 2;
// The largest W or H of a grid. At 4096 x 4096 a map holds 16,777,216 bytes, and its hex text is
// twice that plus a newline per row.
constexpr int32_t kMaxGrid = 4096;

// The limits named here are plain text. A change to kMaxGrid or to the percent range in ParseGrid
// has to be repeated here by hand.
constexpr const char* kUsage =
    "usage: nyxfx effects\n"
    "       nyxfx map NAME W H P [--pgm FILE]\n"
    "       nyxfx cells NAME W H P\n"
    "       nyxfx render OLD NEW --effect NAME [--time MS] [--resolution N] [--tiles N]\n"
    "                    [--rotation 0|90|180|270] [--bitmap PICTURE] [--threads N]\n"
    "                    [--easing linear|ease-in|ease-out|ease-in-out|X1,Y1,X2,Y2] [--stats]\n"
    "                    [--out DIR [--force]] [--apng FILE] [--gif FILE] [--fps N]\n"
    "       nyxfx gallery --out FILE.png [--cell WxH] [--percents P,P,...]\n"
    "       nyxfx convert IN OUT\n"
    "       nyxfx help [COMMAND] | --help | --version\n"
    "W and H run from 1 to 4096, P from 0 to 100. render and convert take --max-pixels N:\n"
    "no picture read may have more than N pixels (default 67108864, 64 megapixels).\n"
    "render writes into a new folder and moves it to DIR at the end; a DIR that is not empty\n"
    "is refused unless --force is given, which replaces its frames.\n";

// An argument error: one line, then the usage, on standard error.
struct ArgumentError {
  // Holds the bare text: ReportArgumentError adds the "nyxfx: " prefix and the line end. The
  // struct does not derive from std::exception, so it needs a catch clause of its own.
  std::string Message;
};
// Any other failure: one line.
struct RunError {
  // This type does not derive from std::exception either. Code that must stop it, such as
  // FrameWriter::Encode on a worker thread, has to name it in a separate catch clause.
  std::string Message;
};

// The message goes in as a %s argument, so a percent sign in a file name or in the user's text is
// printed as it stands. The result becomes the process's exit status.
int ReportArgumentError(const std::string& message) {
  std::fprintf(stderr, "nyxfx: %s\n%s", message.c_str(), kUsage);
  return kExitError;
}

// Accepts a whole decimal number and nothing else. from_chars skips no spaces and takes no plus
// sign, so " 5" and "+5" give nullopt, while "-5" gives -5 and is left to the caller's range
// check.
std::optional<int32_t> ParseInt(std::string_view text) {
  int32_t value = 0;
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, value);
  // Three ways to fail: no digits or a value beyond 32 bits sets ec, and trailing text leaves ptr
  // short of the end, as "12x" does by stopping at the x.
  if (ec != std::errc() || ptr != end || text.empty()) return std::nullopt;
  return value;
}

// Both bounds are included. Bad syntax and a value out of range give the same message, which
// quotes the text as typed.
int32_t RangedInt(std::string_view what, std::string_view text, int32_t lo, int32_t hi) {
  const auto v = ParseInt(text);
  if (!v || *v < lo || *v > hi)
    throw ArgumentError{std::string(what) + " must be an integer from " + std::to_string(lo) + " to " +
                        std::to_string(hi) + ", not '" + std::string(text) + "'"};
  return *v;
}

// Positional arguments, --name value options and --name flags (which take no value).
struct Arguments {
  // In the order given. Each runner checks the count itself, as Split accepts any number.
  std::vector<std::string> Positional;
  // Keyed by the name without its two dashes. Values stay unparsed text until the runner reads
  // them.
  std::map<std::string, std::string> Options;
  std::vector<std::string> Flags;
};

// Reads the words from index first on, which is 2 for the verbs here, past the program name and
// the verb. Options and positionals may be mixed in any order. The first bad word throws, so a
// caller never sees a half-filled result.
Arguments Split(int argc, char** argv, int first, std::initializer_list<std::string_view> known,
                std::initializer_list<std::string_view> flags = {}) {
  Arguments a;
  for (int i = first; i < argc; ++i) {
    const std::string_view arg = argv[i];
    // Flags are tested before options because they must not swallow the next word: in "--stats
    // old.png" the picture stays a positional. A lone "--" or a word with a single dash is no
    // option here and falls through to the positionals.
    if (arg.size() > 2 && arg.substr(0, 2) == "--" &&
        std::find(flags.begin(), flags.end(), arg.substr(2)) != flags.end()) {
      if (std::find(a.Flags.begin(), a.Flags.end(), arg.substr(2)) != a.Flags.end())
        throw ArgumentError{"option '" + std::string(arg) + "' given twice"};
      a.Flags.emplace_back(arg.substr(2));
    } else if (arg.size() > 2 && arg.substr(0, 2) == "--") {
      bool ok = false;
      for (std::string_view k : known) ok = ok || k == arg.substr(2);
      if (!ok) throw ArgumentError{"unknown option '" + std::string(arg) + "'"};
      // The next word is the value whatever it looks like, even when it begins with two dashes.
      // Only the end of the command line counts as a missing value.
      if (i + 1 >= argc) throw ArgumentError{"option '" + std::string(arg) + "' needs a value"};
      // emplace leaves an existing entry alone and reports false, which is how a repeated option
      // is noticed without a separate lookup.
      if (!a.Options.emplace(std::string(arg.substr(2)), argv[i + 1]).second)
        throw ArgumentError{"option '" + std::string(arg) + "' given twice"};
      // Steps over the value just used, so the loop does not read it again as a word of its own.
      ++i;
    } else {
      a.Positional.emplace_back(arg);
    }
  }
  return a;
}

// --max-pixels N: the one pixel limit of every picture reader.
void ApplyMaxPixels(const Arguments& a) {
  // Without the option the readers' limit stays untouched. Callers run this before they load any
  // picture, since the limit has no effect on one already read.
  const auto it = a.Options.find("max-pixels");
  if (it == a.Options.end()) return;
  const std::string& text = it->second;
  int64_t value = 0;
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, value);
  // The product is formed in 64 bits, and the value is parsed as 64 bits to match. A picture
  // within the side limit can never have more pixels than this, so a larger number would mean
  // nothing.
  constexpr int64_t kLargest = int64_t{kMaxImageSide} * kMaxImageSide;
  if (text.empty() || ec != std::errc() || ptr != end || value < 1 || value > kLargest)
    throw ArgumentError{"--max-pixels must be an integer from 1 to " + std::to_string(kLargest) + ", not '" +
                        text + "'"};
  SetMaxPicturePixels(value);
}

// Every verb runs on a headless screen of the usual desktop size: the tool never shows a window,
// and on the virtual clock a 9-second transition takes no 9 seconds.
constexpr TNyxHeadlessScreen kToolScreen{1280, 1024};

// One checked request for map or cells. W and H are from 1 to kMaxGrid and P is from 0 to 100, so
// the runners size their buffers without testing again.
struct GridArgs {
  std::string Name;
  int32_t W, H;
  uint8_t P;
};

// The verb is used in the message about the count. The percent fits a uint8_t because RangedInt
// has already held it to 100.
GridArgs ParseGrid(const Arguments& a, std::string_view verb) {
  if (a.Positional.size() != 4)
    throw ArgumentError{std::string(verb) + " takes NAME W H P (" + std::to_string(a.Positional.size()) +
                        " given)"};
  return {a.Positional[0], RangedInt("W", a.Positional[1], 1, kMaxGrid),
          RangedInt("H", a.Positional[2], 1, kMaxGrid),
          static_cast<uint8_t>(RangedInt("P", a.Positional[3], 0, 100))};
}

// Returns a reference to the table's own entry, so nothing is copied and the caller frees nothing.
// Callers construct TNyxStartup first.
const TNyxFxProcItem& FindEffect(const std::string& name, TNyxFxProcKind kind) {
  const TNyxFxProcItem* item = FxProcList->GetProcs(name);
  if (item == nullptr) throw RunError{"unknown effect '" + name + "'"};
  // The kind has to be settled here: both callers next take the procedure out with std::get for
  // one exact type, which throws if the entry holds the other type.
  if (item->Kind() != kind)
    throw RunError{"effect '" + item->Name() + "' is not a " +
                   std::string(kind == pkFade ? "fade" : "slide") + "-kind effect"};
  return *item;
}

int RunEffects() {
  TNyxStartup startup(kToolScreen);
  for (int32_t i = 0; i < FxEffectNames->Count(); ++i) std::printf("%s\n", FxEffectNames->Get(i).c_str());
  return 0;
}

// Writes a binary grey map: a short text header with size and maximum 255, then one byte per cell,
// row by row. The map must hold w * h bytes. A file that fails midway is left on disk.
void WritePgm(const std::string& file, const std::vector<uint8_t>& map, int32_t w, int32_t h) {
  FILE* f = std::fopen(file.c_str(), "wb");
  if (f == nullptr) throw RunError{"cannot write '" + file + "': " + std::strerror(errno)};
  std::fprintf(f, "P5\n%d %d\n255\n", w, h);
  // fwrite may just fill the stream's buffer, so fflush is needed to bring out a write error such
  // as a full disk while errno still tells the cause.
  bool ok = std::fwrite(map.data(), 1, map.size(), f) == map.size() && std::fflush(f) == 0;
  int error = ok ? 0 : errno;
  // The file is closed even after a failed write. A close error is recorded only when nothing
  // failed earlier, so the first cause is the one reported.
  if (std::fclose(f) != 0 && ok) {
    ok = false;
    error = errno;
  }
  // errno may be 0 after a short write. EIO then stands in, so that the message does not end in
  // "Success".
  if (!ok) throw RunError{"cannot write '" + file + "': " + std::strerror(error != 0 ? error : EIO)};
}

int RunMap(int argc, char** argv) {
  const Arguments a = Split(argc, argv, 2, {"pgm"});
  const GridArgs g = ParseGrid(a, "map");
  TNyxStartup startup(kToolScreen);
  const TNyxFxProcItem& item = FindEffect(g.Name, pkFade);
  // One opacity byte per cell, row by row, starting at 0. The cast to size_t comes before the
  // multiplication so that the product is not formed in 32 bits.
  std::vector<uint8_t> map(static_cast<size_t>(g.W) * g.H, 0);
  std::get<TNyxFxFadeProc>(item.Proc())(map.data(), g.W, g.H, g.P);
  if (auto pgm = a.Options.find("pgm"); pgm != a.Options.end()) {
    WritePgm(pgm->second, map, g.W, g.H);
    return 0;
  }
  // One row's text, allocated once and overwritten for each row. Every cell takes exactly two
  // digits, so no character of the previous row survives.
  std::string line(static_cast<size_t>(g.W) * 2, '0');
  static constexpr char kHex[] = "0123456789abcdef";
  for (int32_t y = 0; y < g.H; ++y) {
    for (int32_t x = 0; x < g.W; ++x) {
      // The high half of the byte comes first: 163 is 0xa3, so v >> 4 gives 10 for "a" and v & 15
      // gives 3 for "3".
      const uint8_t v = map[static_cast<size_t>(y) * g.W + x];
      line[2 * x] = kHex[v >> 4];
      line[2 * x + 1] = kHex[v & 15];
    }
    std::printf("%s\n", line.c_str());
  }
  return 0;
}

int RunCells(int argc, char** argv) {
  const Arguments a = Split(argc, argv, 2, {});
  const GridArgs g = ParseGrid(a, "cells");
  TNyxStartup startup(kToolScreen);
  const TNyxFxProcItem& item = FindEffect(g.Name, pkSlide);
  // Slide effects fill a cell record instead of a byte. The grid is laid out row by row and zeroed
  // before the procedure runs.
  std::vector<TNyxFxSlideCell> cells(static_cast<size_t>(g.W) * g.H, TNyxFxSlideCell{0, 0, 0});
  std::get<TNyxFxSlideProc>(item.Proc())(cells.data(), g.W, g.H, g.P);
  // One line per cell: alpha, column, row. The mask keeps the low 8 bits and makes the value
  // unsigned to match %u. The cell's own position is not printed; it follows from the line number
  // and W.
  for (const TNyxFxSlideCell& c : cells) std::printf("%u %d %d\n", c.Alpha & 0xFFu, c.Col, c.Row);
  return 0;
}

// ---- render -----------------------------------------------------------------------------------

void LoadPicture(const std::string& file, TPicture& picture) {
  // Any reader error is turned into a RunError that names the file, since the reader's own text
  // need not.
  try {
    picture.LoadFromFile(file);
  } catch (const std::exception& e) {
    throw RunError{"cannot read '" + file + "': " + e.what()};
  }
  // A load that returns normally may still leave no graphic or an empty one. Callers pass
  // Graphic() on without a test, so this check is what lets them.
  if (picture.Graphic() == nullptr || picture.Graphic()->Empty())
    throw RunError{"cannot read '" + file + "': no picture in it"};
}

void LoadImage(const std::string& file, TNyxFxBitmap& image) {
  TPicture picture;
  LoadPicture(file, picture);
  // Through a 32-bit platform bitmap, whatever the file's format.
  TBitmap bitmap;
  // The conversion to 32 bits has to come before the row copy below, which takes four bytes for
  // each pixel.
  try {
    bitmap.Assign(picture.Graphic());
    bitmap.SetPixelFormat(pf32bit);
  } catch (const std::exception& e) {
    throw RunError{"cannot read '" + file + "': " + e.what()};
  }
  image.SetSize(bitmap.Width(), bitmap.Height());
  if (image.Empty()) throw RunError{"cannot read '" + file + "': empty picture"};
  // Rows are copied one at a time through both scan-line accessors, so the copy does not depend on
  // the two bitmaps storing or padding their rows alike.
  for (int32_t y = 0; y < image.Height(); ++y)
    std::memcpy(image.GetScanLine(y), bitmap.ScanLine(y), static_cast<size_t>(image.Width()) * 4);
  // As the animation component does: both images fully opaque, copied, not blended.
  image.SetAlpha(255);
  image.SetAlphaBlend(false);
  image.SetTransparent(false);
}

// Writes Width x Height pixels (rows top-down, no padding) as an 8-bit RGB PNG through the
// product's one encoder (one pass, the cheap Sub filter, the default deflate level). Shown is the
// name given in messages.
void WritePng(const std::string& file, const std::string& shown, const TNyxFxColor* pixels, int32_t width,
              int32_t height) {
  // The encoded picture is built whole in memory before the file is opened, so an encoding failure
  // leaves no empty file behind.
  std::vector<uint8_t> png;
  try {
    TRawImage image;
    image.Allocate(width, height, 24);
    for (int32_t y = 0; y < height; ++y) {
      const TNyxFxColor* src = pixels + static_cast<size_t>(y) * static_cast<size_t>(width);
      uint8_t* row = image.Row(y);
      for (int32_t x = 0; x < width; ++x) {
        // The lowest byte of a colour is written first: 0x00332211 becomes the bytes 11 22 33. The
        // top byte is dropped, since a 24-bit image has no alpha.
        row[3 * x] = static_cast<uint8_t>(src[x]);
        row[3 * x + 1] = static_cast<uint8_t>(src[x] >> 8);
        row[3 * x + 2] = static_cast<uint8_t>(src[x] >> 16);
      }
    }
    png = EncodePng(image);
  } catch (const std::exception& e) {
    throw RunError{"cannot write '" + shown + "': " + e.what()};
  }
  FILE* f = std::fopen(file.c_str(), "wb");
  if (f == nullptr) throw RunError{"cannot write '" + shown + "': " + std::strerror(errno)};
  const bool written = std::fwrite(png.data(), 1, png.size(), f) == png.size();
  // Saved before fclose, which may change errno. The message below uses this value if the write
  // failed and the current errno if just the close did.
  const int writeErrno = errno;
  if (std::fclose(f) != 0 || !written)
    throw RunError{"cannot write '" + shown + "': " + std::strerror(written ? errno : writeErrno)};
}

// The frames go to PNG files on a few threads while the transition plays on: each frame is
// copied when it is shown, queued (a few at most, so memory stays bounded) and encoded by the
// next free worker. Without workers (one thread asked for, or none could start) the frame is
// written at once. The first failure in frame order is the one reported.
class FrameWriter {
 public:
  // Dir: the folder the frames go to; Shown: the one named in messages.
  FrameWriter(std::filesystem::path dir, std::filesystem::path shown, const TNyxFxBitmap& screen,
              int32_t threads)
      : FDir(std::move(dir)), FShown(std::move(shown)), FScreen(screen) {
    // One thread asked for starts no worker, as a single helper is not used. The members are all
    // initialised before this body runs, so a worker can take the lock at once.
    for (int32_t k = 0; k < threads && threads > 1; ++k) {
      try {
        FWorkers.emplace_back([this] { Work(); });
      } catch (const std::system_error&) {
        break;  // fewer workers, or the frames are written here
      }
    }
  }
  // Joins the workers before the members they use are destroyed. After Finish this finds no
  // threads left and does nothing.
  ~FrameWriter() { Stop(); }

  // A plain function for the tap to call. Data must be the FrameWriter that was given to Install
  // beside it.
  static void OnFrame(int32_t /*Slot*/, uint8_t Percent, void* Data) {
    static_cast<FrameWriter*>(Data)->Add(Percent);
  }

  // Waits for every frame; returns the first failure in frame order, or "".
  std::string Finish() {
    Stop();
    for (const Frame& f : FDone)
      if (!f.Error.empty()) return f.Error;
    return {};
  }

  // Counts frames shown, whether or not their files were written. It takes no lock, so call it
  // from the playing thread or after Finish.
  size_t Count() const noexcept { return FDone.size(); }

  // "frame-NNNN.png P" of every frame, in order (after Finish).
  std::vector<std::string> Lines() const {
    std::vector<std::string> lines;
    for (const Frame& f : FDone) lines.push_back(f.Name + " " + std::to_string(f.Percent));
    return lines;
  }

 private:
  struct Frame {
    std::string Name;
    int Percent = 0;
    std::string Error;
  };
  // Owns its copy of the pixels, because the transition draws the next frame over the screen while
  // this one waits. Index points into FDone.
  struct Job {
    size_t Index;
    std::vector<TNyxFxColor> Pixels;
  };

  // Runs on the playing thread, the one place where FDone grows. That is why the size can be read
  // for the name before the lock is taken: with 11 frames stored, the next is frame-0012.png.
  void Add(uint8_t Percent) {
    char name[32];
    std::snprintf(name, sizeof name, "frame-%04zu.png", FDone.size() + 1);
    const int32_t w = FScreen.Width(), h = FScreen.Height();
    std::vector<TNyxFxColor> pixels(static_cast<size_t>(w) * static_cast<size_t>(h));
    for (int32_t y = 0; y < h; ++y)
      std::memcpy(pixels.data() + static_cast<size_t>(y) * w, FScreen.GetScanLine(y),
                  static_cast<size_t>(w) * 4);
    std::unique_lock<std::mutex> lock(FLock);
    // The record is added before the job is queued, so a worker finds its name there and the order
    // of FDone is the order of showing, whichever worker finishes first.
    FDone.push_back(Frame{name, Percent, {}});
    const size_t index = FDone.size() - 1;
    if (FWorkers.empty()) {
      // Encode takes the same mutex, which is not recursive, so it must be released before the
      // call.
      lock.unlock();
      Encode(index, pixels);
      return;
    }
    // Holds the transition back when the disk or the encoder is slower. With 4 workers at most 8
    // frames wait in the queue, beside the one each worker is encoding.
    FRoom.wait(lock, [&] { return FQueue.size() < 2 * FWorkers.size(); });
    FQueue.push_back(Job{index, std::move(pixels)});
    FReady.notify_one();
  }

  // The lock is held just to fetch the name and to store the result, not while encoding, or the
  // workers would take turns instead of running side by side.
  void Encode(size_t Index, const std::vector<TNyxFxColor>& Pixels) {
    std::string name, error;
    {
      std::lock_guard<std::mutex> lock(FLock);
      name = FDone[Index].Name;
    }
    try {
      WritePng((FDir / name).string(), (FShown / name).string(), Pixels.data(), FScreen.Width(),
               FScreen.Height());
    } catch (const RunError& e) {
      // Errors are kept as text instead of thrown on, as an exception that leaves a worker's
      // function ends the whole process.
      error = e.Message;
    } catch (const std::exception& e) {
      error = "cannot write '" + (FShown / name).string() + "': " + e.what();
    }
    std::lock_guard<std::mutex> lock(FLock);
    FDone[Index].Error = std::move(error);
  }

  void Work() {
    for (;;) {
      std::unique_lock<std::mutex> lock(FLock);
      FReady.wait(lock, [&] { return FStopping || !FQueue.empty(); });
      // Tests the queue and not FStopping, so frames still waiting when Stop is called are written
      // before the worker leaves.
      if (FQueue.empty()) return;
      Job job = std::move(FQueue.front());
      FQueue.pop_front();
      // A place is free as soon as the job is taken, so the playing thread can go on while this
      // frame is being encoded.
      FRoom.notify_one();
      lock.unlock();
      Encode(job.Index, job.Pixels);
    }
  }

  void Stop() {
    {
      // The flag is set under the lock so that a worker cannot miss it between testing its
      // condition and going to sleep.
      std::lock_guard<std::mutex> lock(FLock);
      FStopping = true;
    }
    FReady.notify_all();
    for (std::thread& t : FWorkers) t.join();
    // Joined threads must not be joined again, and Stop runs twice in a normal render: from Finish
    // and from the destructor.
    FWorkers.clear();
  }

  std::filesystem::path FDir, FShown;
  const TNyxFxBitmap& FScreen;
  std::vector<std::thread> FWorkers;
  std::mutex FLock;
  std::condition_variable FReady, FRoom;
  std::deque<Job> FQueue;
  std::deque<Frame> FDone;  // every frame shown so far, in order
  bool FStopping = false;
};

// A new folder beside the output folder, made by mkdtemp; removed with what it holds unless
// it was moved into place.
struct RenderFolder {
  // Empty means nothing to remove, either because no folder was asked for or because it now stands
  // under its final name.
  std::filesystem::path Path;
  ~RenderFolder() {
    std::error_code ec;
    if (!Path.empty()) std::filesystem::remove_all(Path, ec);
  }
};

// The frame number of "frame-NNNN.png", or 0.
int FrameNumber(const std::string& name) {
  // The shortest name accepted is "frame-0001.png", which has 14 characters. Of these 6 are the
  // prefix and 4 the ending, so size - 10 leaves the digits. Longer numbers pass too. Names of any
  // other form give 0, which the clean-up after --force leaves alone.
  if (name.size() < 14 || name.rfind("frame-", 0) != 0 || name.substr(name.size() - 4) != ".png") return 0;
  const auto v = ParseInt(std::string_view(name).substr(6, name.size() - 10));
  return v && *v > 0 ? *v : 0;
}

// Returns quarter turns, 0 to 3, which RunRender casts to TNyxFxRotation.
int32_t RotationArg(std::string_view text) {
  if (text == "0") return 0;
  if (text == "90") return 1;
  if (text == "180") return 2;
  if (text == "270") return 3;
  throw ArgumentError{"rotation must be 0, 90, 180 or 270, not '" + std::string(text) + "'"};
}

int RunRender(int argc, char** argv) {
  const Arguments a = Split(argc, argv, 2,
                            {"effect", "time", "resolution", "tiles", "rotation", "bitmap", "easing",
                             "threads", "out", "max-pixels", "apng", "gif", "fps"},
                            {"stats", "force"});
  const auto flag = [&](const char* name) {
    return std::find(a.Flags.begin(), a.Flags.end(), name) != a.Flags.end();
  };
  const bool wantStats = flag("stats");
  const bool force = flag("force");
  if (a.Positional.size() != 2)
    throw ArgumentError{"render takes OLD and NEW (" + std::to_string(a.Positional.size()) + " given)"};
  // Gives a pointer into the argument map, which stays valid throughout RunRender, or null when
  // the option was not given.
  const auto option = [&](const char* name) -> const std::string* {
    const auto it = a.Options.find(name);
    return it == a.Options.end() ? nullptr : &it->second;
  };
  if (option("effect") == nullptr) throw ArgumentError{"render needs --effect NAME"};
  const bool toFolder = option("out") != nullptr;
  if (!toFolder && !option("apng") && !option("gif"))
    throw ArgumentError{"render needs --out DIR, --apng FILE or --gif FILE"};
  // 0 stands for no --fps here, and is also what the tap receives then.
  const int32_t fps = option("fps") ? TNyxFxRenderTap::ParseFps(*option("fps")) : 0;
  if (fps != 0 && !option("apng") && !option("gif"))
    throw ArgumentError{"--fps needs --apng FILE or --gif FILE"};
  const int32_t time = option("time") ? RangedInt("--time", *option("time"), 50, 9000) : 400;
  const int32_t resolution =
      option("resolution") ? RangedInt("--resolution", *option("resolution"), 1, 10) : 1;
  const int32_t tiles = option("tiles") ? RangedInt("--tiles", *option("tiles"), 1, 20) : 1;
  const int32_t rotation = option("rotation") ? RotationArg(*option("rotation")) : 0;
  // hardware_concurrency may return 0 when the count is unknown, so the clamp gives at least 1. A
  // machine with 16 threads gets 4.
  const int32_t threads = option("threads")
                              ? RangedInt("--threads", *option("threads"), 1, 16)
                              : static_cast<int32_t>(std::clamp(std::thread::hardware_concurrency(), 1u, 4u));
  ApplyMaxPixels(a);
  TNyxFxEasing easing;
  if (const std::string* text = option("easing")) {
    try {
      easing = FxEasingFromText(*text);
    } catch (const EConvertError& e) {
      throw ArgumentError{e.Message()};
    }
  }

  TNyxStartup startup(kToolScreen);
  std::string effect = *option("effect");
  // These two names bypass the table lookup. For the others the name is replaced by the table's
  // own spelling.
  if (effect != kFxRandomEffect && effect != kFxBitmapEffect) {
    const TNyxFxProcItem* item = FxProcList->GetProcs(effect);
    if (item == nullptr) throw RunError{"unknown effect '" + effect + "'"};
    effect = item->Name();
  }
  TNyxFxBitmap oldImage, newImage;
  LoadImage(a.Positional[0], oldImage);
  LoadImage(a.Positional[1], newImage);
  // One canvas, sized from the old picture, serves both images, so a difference in size is refused
  // before anything is created on disk.
  if (oldImage.Width() != newImage.Width() || oldImage.Height() != newImage.Height())
    throw RunError{"'" + a.Positional[0] + "' is " + std::to_string(oldImage.Width()) + "x" +
                   std::to_string(oldImage.Height()) + " but '" + a.Positional[1] + "' is " +
                   std::to_string(newImage.Width()) + "x" + std::to_string(newImage.Height())};
  TNyxFxAnimationRec settings(nullptr);
  settings.SetEffect(effect);
  settings.SetTime(time);
  settings.SetResolution(resolution);
  settings.SetTileCount(tiles);
  settings.SetRotation(static_cast<TNyxFxRotation>(rotation));
  settings.SetEasing(easing);
  if (const std::string* bitmap = option("bitmap")) {
    TPicture picture;
    LoadPicture(*bitmap, picture);
    TBitmap threshold;
    threshold.Assign(picture.Graphic());
    settings.SetBitmap(&threshold);
  }

  namespace fs = std::filesystem;
  fs::path dir = fs::path(toFolder ? *option("out") : ".").lexically_normal();
  // A path typed with a final slash has an empty last part: "a/out/" becomes "a/out", so that the
  // folder's name can be used for the temporary one below.
  if (dir.filename().empty()) dir = dir.parent_path();
  std::error_code ec;
  const fs::file_status status = fs::status(dir, ec);
  const bool exists = fs::exists(status);
  if (exists && !fs::is_directory(status))
    throw RunError{"cannot write '" + dir.string() + "': Not a directory"};
  const bool empty = !exists || fs::is_empty(dir, ec);
  if (toFolder && !empty && !force)
    throw RunError{"'" + dir.string() + "' is not empty: give --force to replace the frames in it"};
  const fs::path parent = dir.has_parent_path() ? dir.parent_path() : fs::path(".");
  fs::create_directories(parent, ec);
  if (ec) throw RunError{"cannot create '" + parent.string() + "': " + ec.message()};
  // The temporary folder is a sibling of the output, such as ".out.XXXXXX" beside "out", to keep
  // the later renames within one directory tree. mkdtemp replaces the six X characters in this
  // string in place.
  std::string pattern = (parent / ("." + dir.filename().string() + ".XXXXXX")).string();
  if (toFolder && ::mkdtemp(pattern.data()) == nullptr)
    throw RunError{"cannot write '" + dir.string() + "': " + std::strerror(errno)};
  // Declared before the writer, so it is destroyed after it: on an exception the workers are
  // joined first and then their folder is removed.
  RenderFolder fresh;
  if (toFolder) fresh.Path = pattern;

  // The off-screen canvas: an image's surface, drawn on through its device context.
  TNyxFxBitmap screen;
  screen.SetSize(oldImage.Width(), oldImage.Height());
  // The canvas starts out showing the old picture, which the transition then replaces step by
  // step.
  oldImage.Draw(screen, 0, 0);
  TCanvas canvas;
  canvas.SetHandle(screen.DC());
  FrameWriter writer(fresh.Path, dir, screen, threads);
  // The tap passes every frame on to the folder's writer, keeps it for the animated pictures
  // and shows the progress of a long render.
  TNyxFxRenderTap tap(screen, option("apng") ? *option("apng") : "", option("gif") ? *option("gif") : "",
                      fps);
  // Without a folder the tap gets no callback, so the writer receives no frames and Finish below
  // has nothing to report.
  tap.Install(toFolder ? &FrameWriter::OnFrame : nullptr, &writer);
  TNyxFxTransitionStats stats;
  PlayTransition(&canvas, 0, 0, &oldImage, &newImage, &settings, &stats);
  tap.Uninstall();
  canvas.SetHandle(HDC());
  // Comes after Uninstall, when no more frames can arrive. A failed frame stops the run here,
  // before the animated files are saved or the output folder is touched.
  const std::string error = writer.Finish();
  if (!error.empty()) throw RunError{error};
  if (tap.Frames() == 0) throw RunError{"the transition could not be played"};
  try {
    tap.Save();
  } catch (const std::runtime_error& e) {
    throw RunError{e.what()};
  }
  if (!toFolder) {
    if (wantStats)
      std::printf("{\"frames\":%d,\"late_frames\":%d,\"worst_frame_ms\":%.3f,\"total_ms\":%.3f}\n",
                  stats.Frames, stats.LateFrames, stats.WorstFrameMs, stats.TotalMs);
    return 0;
  }

  // Every frame is written: the new folder takes the output's place, or with --force its
  // frames replace those of an earlier render, and frames numbered beyond them go.
  auto moveFailed = [&](const std::error_code& e) {
    return RunError{"cannot write '" + dir.string() + "': " + e.message()};
  };
  if (empty) {
    // The empty folder is taken away to free its name for the rename. Any trouble here shows in
    // the rename, whose error code is the one tested.
    if (exists) fs::remove(dir, ec);
    fs::rename(fresh.Path, dir, ec);
    if (ec) throw moveFailed(ec);
    // The path has moved, so the guard must forget it.
    fresh.Path.clear();
  } else {
    // The names are rebuilt by the same pattern as in FrameWriter::Add, and the two must stay
    // alike. The guard removes the temporary folder afterwards.
    for (size_t n = 1; n <= writer.Count(); ++n) {
      char name[32];
      std::snprintf(name, sizeof name, "frame-%04zu.png", n);
      fs::rename(fresh.Path / name, dir / name, ec);
      if (ec) throw moveFailed(ec);
    }
    // After a render of 20 frames, an older frame-0021.png is removed. Files with other names
    // count as frame 0 and stay.
    for (const fs::directory_entry& e : fs::directory_iterator(dir, ec))
      if (static_cast<size_t>(FrameNumber(e.path().filename().string())) > writer.Count())
        fs::remove(e.path(), ec);
  }
  for (const std::string& line : writer.Lines()) std::printf("%s\n", line.c_str());
  // Frame work is measured in real time; the play itself runs on the virtual clock.
  if (wantStats)
    std::printf("{\"frames\":%d,\"late_frames\":%d,\"worst_frame_ms\":%.3f,\"total_ms\":%.3f}\n",
                stats.Frames, stats.LateFrames, stats.WorstFrameMs, stats.TotalMs);
  return 0;
}

int Main(int argc, char** argv) {
  try {
    // With at least two words given, argv[1] can be read here and argv + 2 is a valid start for
    // the gallery's list, even if that list is empty.
    if (argc < 2) throw ArgumentError{"no command given"};
    const std::string_view verb = argv[1];
    if (verb == "--help" || verb == "-h" || verb == "help") {
      if (argc > 3) throw ArgumentError{"help takes one COMMAND at most"};
      // An empty page name asks for the overview, so plain "help" and "--help" take the same path
      // as a named page.
      const std::string page = argc == 3 ? argv[2] : "";
      if (!PrintNyxFxHelp(page)) throw ArgumentError{"no help for unknown command '" + page + "'"};
      return 0;
    }
    if (verb == "--version") {
      if (argc != 2) throw ArgumentError{"--version takes no arguments"};
      PrintNyxFxVersion();
      return 0;
    }
    if (verb == "gallery") {
      // The gallery parses its own arguments, so here the startup precedes the checks. Its option
      // errors arrive below as TNyxFxOptionError.
      TNyxStartup startup(kToolScreen);
      return RunNyxFxGallery(std::vector<std::string>(argv + 2, argv + argc));
    }
    if (verb == "effects") {
      if (argc != 2) throw ArgumentError{"effects takes no arguments"};
      return RunEffects();
    }
    if (verb == "map") return RunMap(argc, argv);
    if (verb == "cells") return RunCells(argc, argv);
    if (verb == "render") return RunRender(argc, argv);
    if (verb == "convert") {
      const Arguments a = Split(argc, argv, 2, {"max-pixels"});
      if (a.Positional.size() != 2) throw ArgumentError{"convert needs IN and OUT"};
      // Set before the conversion starts, so that it applies to the picture read there.
      ApplyMaxPixels(a);
      TNyxStartup startup(kToolScreen);
      return RunNyxFxConvert(a.Positional, std::cout, std::cerr);
    }
    throw ArgumentError{"unknown command '" + std::string(verb) + "'"};
  } catch (const ArgumentError& e) {
    return ReportArgumentError(e.Message);
  } catch (const TNyxFxOptionError& e) {
    return ReportArgumentError(e.Message);
  } catch (const RunError& e) {
    std::fprintf(stderr, "nyxfx: %s\n", e.Message.c_str());
    return kExitError;
  } catch (const std::exception& e) {
    // Catches what the library or the system throws without being wrapped in a RunError. The usage
    // text is left out, as the command line was not at fault.
    std::fprintf(stderr, "nyxfx: %s\n", e.what());
    return kExitError;
  }
}

}  // namespace
}  // namespace nyx

int main(int argc, char** argv) {
  return nyx::Main(argc, argv);
}
