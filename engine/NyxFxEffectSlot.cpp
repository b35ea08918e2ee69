// The transition slot engine: 201 slots stepped by one shared 20 ms window-system timer, the
// four compositions of a frame, and the wait of PlayTransition inside the platform's message
// loop (it sleeps until the next message or timer instead of spinning).
#include <emmintrin.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <exception>
#include <limits>
#include <memory>
#include <thread>

#if defined(__linux__)
#include <sched.h>
#endif

#include "base/NyxArith.h"
#include "base/NyxClassApplication.h"
#include "base/NyxRandom.h"
#include "engine/NyxFxBitmap.h"
#include "engine/NyxFxEffect.h"
#include "engine/NyxFxEffectCompose.h"
#include "engine/NyxFxWorkPool.h"
#include "platform/ui/Graphics.h"
#include "platform/wnd/Wnd.h"

namespace nyx {

namespace {

// The frame of each slot kind; PrepareSlot picks one for the slot's whole play.
void StepFade(TNyxFxSlot& s, uint8_t Percent);
void StepBitmap(TNyxFxSlot& s, uint8_t Percent);
void StepSlide(TNyxFxSlot& s, uint8_t Percent);
void StepManual(TNyxFxSlot& s, uint8_t Percent);

std::array<TNyxFxSlot, kFxSlotCount> gSlots;

constexpr uintptr_t kEngineTimerId = 1;

// FxEngineTimer: a hidden window owns the 20 ms timer; its WM_TIMER runs DoMultiTimer. The
// window is made when the timer is first enabled, so the module can start before the window
// system (a test of the registry alone needs none).
struct TEngineTimer {
  HWND Window;
  bool Enabled = false;
  bool Running = false;  // the platform timer really ticks (a window system is there)

  void SetEnabled(bool Value) noexcept {
    // Enabling again retries when no window system was there the first time.
    if (Value == Enabled && (!Value || Running)) return;
    Enabled = Value;
    if (!Value) {
      if (Running && WndBackend() != nullptr && IsWindow(Window)) KillTimer(Window, kEngineTimerId);
      Running = false;
      return;
    }
    Running = false;
    if (WndBackend() == nullptr) return;
    try {
      Start();
    } catch (...) {
      // No timer: PlayTransition then plays the ticks itself.
      Running = false;
    }
  }

  void Start() {
    if (!IsWindow(Window)) {
      Window = CreateWindowEx(0, "", "NyxFxEngineTimer", 0, 0, 0, 0, 0, nullptr);
      if (!Window) return;
      SetWindowProc(Window, [](HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) -> LRESULT {
        if (msg == WM_TIMER && wParam == kEngineTimerId) {
          if (TNyxFxMultiObject* multi = FxMultiObject()) multi->DoMultiTimer(nullptr);
          return 0;
        }
        return DefWindowProc(hwnd, msg, wParam, lParam);
      });
    }
    Running = SetTimer(Window, kEngineTimerId, kFxEngineInterval) != 0;
  }

  void Destroy() noexcept {
    SetEnabled(false);
    if (WndBackend() != nullptr && IsWindow(Window)) DestroyWindow(Window);
    Window = HWND();
  }
};

TEngineTimer gEngineTimer;
TNyxFxMultiObject* gMultiObject = nullptr;
TNyxFxFrameHook gFrameHook = nullptr;
void* gFrameHookData = nullptr;

double SteadyClockMs() noexcept {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}
TNyxFxStatsClock gStatsClock = &SteadyClockMs;

void FreeSlotBuffers(TNyxFxSlot& Slot) noexcept {
  Slot.Map.reset();
  Slot.AuxMap.reset();
  Slot.TurnedThresholds.reset();
  Slot.Cells.reset();
  Slot.RunMap.reset();
  Slot.RunMapSize = 0;
  Slot.TurnBlock.reset();
  Slot.Work.reset();
}

// A slot as at start-up: inactive, nothing allocated, nothing referenced.
void ClearSlot(TNyxFxSlot& s) noexcept {
  FreeSlotBuffers(s);
  s.Cols = s.Rows = s.MapSize = 0;
  s.Active = s.Stepping = false;
  s.ElapsedMs = 0.0f;
  s.Animation = nullptr;
  s.Dest = s.Source = nullptr;
  s.ProcItem = nullptr;
  s.Canvas = nullptr;
  s.Stats = nullptr;
  s.X = s.Y = 0;
  s.Kind = skFade;
  s.Step = nullptr;
  s.Rotation = krNone;
}

// The thresholds of the bitmap pseudo-effect: the settings' picture stretch-drawn over a picture
// of one pixel per cell (turned for the quarter turns), its blue bytes in memory order, top row
// first. An empty picture draws nothing: all thresholds are those of the blank picture.
void LoadThresholds(TNyxFxSlot& Slot, TNyxFxRotation Rotation) {
  const bool quarter = Rotation == krRotate90 || Rotation == krRotate270;
  const int32_t w = quarter ? Slot.Rows : Slot.Cols;
  const int32_t h = quarter ? Slot.Cols : Slot.Rows;
  TBitmap grid;
  grid.SetPixelFormat(pf32bit);
  grid.SetSize(w, h);
  grid.Canvas()->StretchDraw(RECT{0, 0, w, h}, Slot.Animation->Bitmap());
  for (int32_t y = 0; y < h; ++y) {
    const auto* row = static_cast<const uint32_t*>(grid.ScanLine(y));
    uint8_t* map = Slot.Map.get() + static_cast<int64_t>(y) * w;
    uint8_t* aux = Slot.AuxMap.get() + static_cast<int64_t>(y) * w;
    for (int32_t x = 0; x < w; ++x) map[x] = aux[x] = static_cast<uint8_t>(row[x] & 0xFF);
  }
}

// The frame pool for a slot whose frames are split into bands (defined below).
void StartFramePool(const TNyxFxSlot& s) noexcept;

// Fresh map memory touched once now, at slot start: its page faults and first writes would
// otherwise land in the first frame.
bool QuarterTurn(TNyxFxRotation Rotation) noexcept {
  return Rotation == krRotate90 || Rotation == krRotate270;
}

// The runs a quarter-turned frame's cell rows may take, per row on the average: past that,
// patching the map row costs more than turning the bytes.
constexpr int64_t kRunsPerRow = 16;

// Where the parts of RunMap lie: the C + 1 row starts, the runs, the stepping scratch (64-byte
// aligned from where the runs end).
int64_t RunStartsBytes(int32_t C) noexcept {
  return ((int64_t{C} + 1) * int64_t{sizeof(int32_t)} + 15) / 16 * 16;
}
int64_t RunMapBytes(int32_t C, int32_t R) noexcept {
  const int64_t runs = kRunsPerRow * C;
  return RunStartsBytes(C) + runs * int64_t{sizeof(TNyxFxFadeRun)} + 64 + FxTurnedRunsScratch(C, R, runs);
}

void TouchMap(const std::unique_ptr<uint8_t[]>& Map, int64_t Bytes) noexcept {
  if (Map) std::memset(Map.get(), 0, static_cast<size_t>(Bytes));
}

// Sets up slot n for play; false leaves it inactive with nothing allocated.
bool PrepareSlot(TNyxFxSlot& s) {
  TNyxFxAnimationRec& a = *s.Animation;
  std::string e = a.Effect();
  if (e == kFxRandomEffect && FxProcList != nullptr && FxProcList->Count() > 0) {
    const uint32_t count = static_cast<uint32_t>(FxProcList->Count());
    const uint32_t index = FxRandNext(count);
    e = FxProcList->Items(static_cast<int32_t>(std::min(index, count - 1)))->Name();
  }
  const bool bitmap = a.Effect() == kFxBitmapEffect;
  s.ProcItem = (FxProcList != nullptr && !bitmap) ? FxProcList->GetProcs(e) : nullptr;
  if (!bitmap && (s.ProcItem == nullptr || FxProcIsNull(s.ProcItem->Proc()))) return false;

  if (bitmap) {
    s.Kind = skBitmap;
    s.Step = &StepBitmap;
  } else {
    switch (s.ProcItem->Kind()) {
      case pkFade:
        s.Kind = skFade;
        s.Step = &StepFade;
        break;
      case pkSlide:
        s.Kind = skSlide;
        s.Step = &StepSlide;
        break;
      case pkManual:
        s.Kind = skManual;
        s.Step = &StepManual;
        break;
    }
  }
  s.Rotation = a.Rotation();
  const int32_t res = std::max(a.Resolution(), 1);
  const int32_t tiles = std::max(a.TileCount(), 1);
  s.Cols = s.Source->Width() / res / tiles + 1;
  s.Rows = s.Source->Height() / res / tiles + 1;
  const int64_t cells = static_cast<int64_t>(s.Cols) * s.Rows;
  const int64_t bytes = s.Kind == skSlide ? cells * int64_t{sizeof(TNyxFxSlideCell)} : cells;
  // The map sizes are 32-bit quantities; a grid beyond that cannot be played.
  if (bytes > std::numeric_limits<int32_t>::max()) return false;

  s.Work = std::make_unique<TNyxFxBitmap>();
  s.Work->SetSize(s.Source->Width(), s.Source->Height());
  if (s.Work->Empty()) return false;
  s.MapSize = static_cast<int32_t>(bytes);
  switch (s.Kind) {
    case skBitmap:
      s.Map = std::make_unique_for_overwrite<uint8_t[]>(cells);
      s.AuxMap = std::make_unique_for_overwrite<uint8_t[]>(cells);
      LoadThresholds(s, s.Rotation);
      if (s.Rotation != krNone) {
        // The thresholds never change during the play: turned once here, every frame only
        // shifts them, reading them in order.
        s.TurnedThresholds = std::make_unique_for_overwrite<uint8_t[]>(cells);
        FxTurnThresholds(s.AuxMap.get(), s.TurnedThresholds.get(), s.Cols, s.Rows, s.Rotation);
      }
      break;
    case skFade:
      s.Map = std::make_unique_for_overwrite<uint8_t[]>(cells);
      TouchMap(s.Map, cells);
      if (s.Rotation != krNone) {
        s.AuxMap = std::make_unique_for_overwrite<uint8_t[]>(cells);
        TouchMap(s.AuxMap, cells);
      }
      if (s.Rotation != krNone) {
        const int64_t block = int64_t{kFxTurnRows} * s.Cols;
        s.TurnBlock = std::make_unique_for_overwrite<uint8_t[]>(static_cast<size_t>(block));
        TouchMap(s.TurnBlock, block);
      }
      if (QuarterTurn(s.Rotation) && FxFadeRunsOf(std::get<TNyxFxFadeProc>(s.ProcItem->Proc())) != nullptr) {
        s.RunMapSize = RunMapBytes(s.Cols, s.Rows);
        s.RunMap = std::make_unique_for_overwrite<uint8_t[]>(static_cast<size_t>(s.RunMapSize));
        TouchMap(s.RunMap, s.RunMapSize);
      }
      break;
    case skSlide:
      s.Cells = std::make_unique_for_overwrite<TNyxFxSlideCell[]>(cells);
      // Every frame of a procedure without a rectangle form clears and fills the whole map: its
      // page faults come now, at slot start. The others fill it only for a frame that blends.
      if (FxSlideRectOf(std::get<TNyxFxSlideProc>(s.ProcItem->Proc())) == nullptr)
        std::memset(static_cast<void*>(s.Cells.get()), 0, static_cast<size_t>(bytes));
      break;
    case skManual:
      break;
  }
  if (s.Kind == skFade || s.Kind == skBitmap) StartFramePool(s);
  return true;
}

// The whole image onto the canvas's device context at (X, Y).
void DrawOnCanvas(const TNyxFxBitmap& Image, TCanvas& Canvas, int32_t X, int32_t Y) {
  const int32_t w = Image.Width(), h = Image.Height();
  Image.Draw(Canvas.Handle(), TRect{X, Y, X + w, Y + h}, TRect{0, 0, w, h});
}

constexpr int32_t kBandRows = 16;  // about 16 x 4 images x 7.7 KB at 1920 pixels: stays in L2

// Where a frame drawn on the canvas at (X, Y) lands when the canvas is another image and Work
// draws as a plain copy: each finished row can then go there in the compose pass itself. False
// when the draw would take another path (a DIB section, the platform, a coordinate that clamps).
bool DirectTarget(const TNyxFxSlot& s, TNyxFxBitmap* target, TNyxFxFrameTarget& out) {
  if (target == nullptr || target->Empty() || s.Work->AlphaBlend() || s.Work->Transparent()) return false;
  POINT origin{};
  GetWindowOrgEx(s.Canvas->Handle(), &origin);
  const int64_t x = int64_t{s.X} - origin.X, y = int64_t{s.Y} - origin.Y;
  const int64_t limit = std::numeric_limits<int32_t>::max() / 2;
  if (x < -limit || x > limit || y < -limit || y > limit) return false;
  out = TNyxFxFrameTarget{target->Bits(), target->Width(), target->Height(), static_cast<int32_t>(x),
                          static_cast<int32_t>(y)};
  return true;
}

// Large frames are composed in row bands on a few threads at once (rows are independent, and
// every band writes only its own rows of Work, Dest and the target), when the images are three
// distinct ones of one size, which is when the fused pass touches nothing else.
constexpr int64_t kThreadedFramePixels = 3'000'000;  // above full HD: 2560 x 1440 and larger
int32_t gFrameThreads = -1;                          // -1: the default, up to 4 by the processor
std::unique_ptr<TNyxFxWorkPool> gFramePool;

int32_t FrameThreads() noexcept {
  if (gFrameThreads >= 1) return gFrameThreads;
  // Asked once: the count is a system call, and this runs on every map frame.
  static const int32_t kDefault =
      static_cast<int32_t>(std::clamp(std::thread::hardware_concurrency(), 1u, 4u));
  return kDefault;
}

// Whether the frames of s are split into bands: a large frame, threads on, and three distinct
// images of one size.
bool BandedFrames(const TNyxFxSlot& s) noexcept {
  const TNyxFxBitmap &src = *s.Source, &work = *s.Work, &dest = *s.Dest;
  if (int64_t{work.Width()} * work.Height() < kThreadedFramePixels) return false;
  if (FrameThreads() < 2) return false;
  if (src.Bits() == work.Bits() || dest.Bits() == work.Bits() || dest.Bits() == src.Bits()) return false;
  return src.Width() == work.Width() && dest.Width() == work.Width() && src.Height() == work.Height() &&
         dest.Height() == work.Height();
}

// The pool with FrameThreads() - 1 helpers; false when it cannot be had.
bool EnsureFramePool() noexcept {
  const int32_t threads = FrameThreads();
  if (!gFramePool || gFramePool->Helpers() + 1 != threads) {
    gFramePool.reset();
    try {
      gFramePool = std::make_unique<TNyxFxWorkPool>(threads - 1);
    } catch (...) {
      return false;
    }
  }
  return true;
}

// The processors this process may run on (asked once).
int32_t UsableProcessors() noexcept {
  static const int32_t kUsable = [] {
    int32_t n = static_cast<int32_t>(std::thread::hardware_concurrency());
#if defined(__linux__)
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof(set), &set) == 0) n = CPU_COUNT(&set);
#endif
    return std::max(n, 1);
  }();
  return kUsable;
}

// A turned frame's helper needs a processor of its own besides the caller's and those of the
// rest of the program (a procedure's own threads: Pixel's reveal order takes all but two for its
// tail): with fewer, a helper descheduled in the middle of its part holds the frame up by a time
// slice (measured: single frames of 15-30 ms on three processors).
constexpr int32_t kSharedTurnProcessors = 8;

// Starting threads takes milliseconds: done when the slot starts, not inside its first frame.
void StartFramePool(const TNyxFxSlot& s) noexcept {
  // A turned fade slot's frames share their turn with a helper (SharesTurn).
  if (BandedFrames(s) || (s.Kind == skFade && s.Rotation != krNone && FrameThreads() >= 2 &&
                          UsableProcessors() >= kSharedTurnProcessors))
    EnsureFramePool();
}

// Whether a turned frame composed on one thread has a helper turn its map meanwhile: threads on,
// processors enough, the pool already running at the frame threads' count (started with the
// slot: starting threads inside a frame would cost more than the turn) and a map of at most
// kMostBlocks blocks.
bool SharesTurn(const TNyxFxSlot& s) noexcept {
  const int32_t threads = FrameThreads();
  return threads >= 2 && UsableProcessors() >= kSharedTurnProcessors && gFramePool &&
         gFramePool->Helpers() >= 1 && gFramePool->Helpers() + 1 == threads &&
         s.Rows <= TNyxFxSharedTurn::kMostBlocks * kFxTurnRows;
}

// The two parts of such a frame: the calling thread composes (turning the blocks nobody has
// taken yet), a helper turns blocks. A part taken by the caller composes, one taken by a helper
// turns, so the composition never leaves the caller's thread.
struct TSharedTurnJob {
  TNyxFxSlot* Slot = nullptr;
  TNyxFxSharedTurn* Shared = nullptr;
  int32_t S = 1, T = 1, Rows = 0;
  const TNyxFxFrameTarget* Target = nullptr;
  std::thread::id Caller;
  std::atomic<bool> Composed{false};

  void Compose() noexcept {
    FxComposeSharedTurnRows(*Slot->Source, *Slot->Work, *Slot->Dest, *Shared, S, T, 0, Rows, Target);
  }
  static void Run(void* Context, int32_t) noexcept {
    auto& job = *static_cast<TSharedTurnJob*>(Context);
    if (std::this_thread::get_id() == job.Caller) {
      if (!job.Composed.exchange(true)) job.Compose();
    } else {
      while (job.Shared->TurnOne()) {
      }
    }
  }
};

struct TBandJob {
  TNyxFxSlot* Slot;
  int32_t S, T, Rows, Parts;
  const TNyxFxFrameTarget* Target;
  const TNyxFxTurnedMap* Turned;  // null: the frame's map is Map's rows
  TNyxFxMapRows Map;
  static void Run(void* Context, int32_t Part) noexcept {
    const auto& job = *static_cast<const TBandJob*>(Context);
    const TNyxFxSlot& s = *job.Slot;
    const int32_t y0 = static_cast<int32_t>(int64_t{job.Rows} * Part / job.Parts);
    const int32_t y1 = static_cast<int32_t>(int64_t{job.Rows} * (Part + 1) / job.Parts);
    if (job.Turned != nullptr) {
      // Each band turns its map rows into its own part of Map.
      uint8_t* scratch = s.Map.get() + int64_t{Part} * kFxTurnRows * s.Cols;
      FxComposeTurnedMapRows(*s.Source, *s.Work, *s.Dest, *job.Turned, scratch, s.Cols, s.Rows, job.S, job.T,
                             y0, y1, job.Target);
    } else {
      FxComposeMapRows(*s.Source, *s.Work, *s.Dest, job.Map, s.Cols, s.Rows, job.S, job.T, y0, y1,
                       job.Target);
    }
  }
};

// The whole turned map, for the paths that read it whole: in Map, or where its rows already lie.
TNyxFxMapRows MakeWholeMap(TNyxFxSlot& s, const TNyxFxTurnedMap& Turned) noexcept {
  return FxMakeTurnedMap(Turned, s.Map.get(), s.Cols, s.Rows);
}

// Composes rows 0 .. Rows - 1 in bands on the frame pool; false (nothing done) when the frame is
// small, threads are off, or the images do not allow it.
bool ComposeMapRowsThreaded(TNyxFxSlot& s, int32_t S, int32_t T, int32_t Rows,
                            const TNyxFxFrameTarget* Target, const TNyxFxTurnedMap* Turned,
                            TNyxFxMapRows Map) noexcept {
  const TNyxFxBitmap& dest = *s.Dest;
  if (!BandedFrames(s) || !EnsureFramePool()) return false;
  // What each band would set at its end, set once before they start.
  if (!dest.AlphaBlend()) s.Dest->SetAlphaBlend(true);
  TBandJob job{&s, S, T, Rows, 4 * (gFramePool->Helpers() + 1), Target, Turned, Map};
  if (Turned != nullptr && int64_t{job.Parts} * kFxTurnRows > s.Rows) {
    // Too few map rows for a buffer per band: the map is made whole first.
    job.Map = MakeWholeMap(s, *Turned);
    job.Turned = nullptr;
  }
  gFramePool->Run(job.Parts, &TBandJob::Run, &job);
  return true;
}

// Steps 3 to 5 of the map compositions and the draw onto the canvas, band by band: rows are
// independent, so each band drawn right after it is composed gives the same canvas as drawing
// the whole frame afterwards, unless the canvas is one of the slot's own images. A canvas that is
// another image gets each row in the compose pass itself. Turned, the frame's map is the one
// Turned stands for: on the band pool each band makes its own map rows, a block at a time inside
// the pass (so the turn is shared out too; Map holds the blocks); on one thread it is made whole
// first, right after the procedure wrote its source, which is then still in the cache (blocks
// inside the pass read it back from memory, measured slower), or by a helper of the pool block
// by block while this thread composes (SharesTurn).
void ComposeAndShowMapFrame(TNyxFxSlot& s, const TNyxFxTurnedMap* Turned) {
  const int32_t S = std::max(s.Animation->Resolution(), 1), T = std::max(s.Animation->TileCount(), 1);
  TNyxFxMapRows map{s.Map.get(), s.Cols};
  // Unturned (the bitmap pseudo-effect's shifted thresholds), the map's source is read straight
  // along: its rows are made inside the pass on one thread too, and the whole map is never
  // written and read back.
  const bool straight = Turned != nullptr && Turned->Rotation == krNone;
  TNyxFxBitmap* target = s.Canvas != nullptr ? FindBitmapByDC(s.Canvas->Handle()) : nullptr;
  const bool banded = s.Canvas != nullptr && target != s.Source && target != s.Dest && target != s.Work.get();
  const int32_t w = s.Work->Width(), h = s.Work->Height();
  const int32_t rows = std::max(h, s.Dest->Height());
  if (Turned != nullptr && !straight && (!BandedFrames(s) || !EnsureFramePool())) {
    if (FxTurnedMapShortcut(*Turned, s.Map.get(), s.Cols, s.Rows, map)) {
      Turned = nullptr;
    } else if (SharesTurn(s)) {
      // A helper turns the map block by block while this thread composes the rows whose blocks
      // are done; a canvas that is not an image gets the whole frame afterwards.
      TNyxFxSharedTurn shared;
      shared.Turned = Turned;
      shared.Map = s.Map.get();
      shared.Own = s.TurnBlock.get();
      shared.C = s.Cols;
      shared.R = s.Rows;
      TNyxFxFrameTarget direct;
      const bool toTarget = banded && DirectTarget(s, target, direct);
      TSharedTurnJob job;
      job.Slot = &s;
      job.Shared = &shared;
      job.S = S;
      job.T = T;
      job.Rows = rows;
      job.Target = toTarget ? &direct : nullptr;
      job.Caller = std::this_thread::get_id();
      gFramePool->Run(2, &TSharedTurnJob::Run, &job);
      if (!job.Composed.load()) job.Compose();  // the helpers took both parts: the map is whole
      if (s.Canvas != nullptr && !toTarget) DrawOnCanvas(*s.Work, *s.Canvas, s.X, s.Y);
      return;
    } else {
      map = MakeWholeMap(s, *Turned);
      Turned = nullptr;
    }
  }
  const auto whole = [&](const TNyxFxFrameTarget* to) {
    if (straight) {
      FxComposeTurnedMapRows(*s.Source, *s.Work, *s.Dest, *Turned, s.Map.get(), s.Cols, s.Rows, S, T, 0, rows,
                             to);
      return;
    }
    if (Turned != nullptr) map = MakeWholeMap(s, *Turned);  // the pool declined the frame after all
    FxComposeMapRows(*s.Source, *s.Work, *s.Dest, map, s.Cols, s.Rows, S, T, 0, rows, to);
  };
  if (!banded) {
    if (!ComposeMapRowsThreaded(s, S, T, rows, nullptr, Turned, map)) whole(nullptr);
    if (s.Canvas != nullptr) DrawOnCanvas(*s.Work, *s.Canvas, s.X, s.Y);
    return;
  }
  TNyxFxFrameTarget direct;
  if (DirectTarget(s, target, direct)) {
    if (!ComposeMapRowsThreaded(s, S, T, rows, &direct, Turned, map)) whole(&direct);
    return;
  }
  if (ComposeMapRowsThreaded(s, S, T, rows, nullptr, Turned, map)) {
    // The window-system draw stays on this thread, once for the whole frame.
    DrawOnCanvas(*s.Work, *s.Canvas, s.X, s.Y);
    return;
  }
  if (Turned != nullptr) map = MakeWholeMap(s, *Turned);
  const HDC dc = s.Canvas->Handle();
  for (int32_t y0 = 0; y0 < rows; y0 += kBandRows) {
    const int32_t y1 = std::min(y0 + kBandRows, rows);
    FxComposeMapRows(*s.Source, *s.Work, *s.Dest, map, s.Cols, s.Rows, S, T, y0, y1);
    if (y0 < h) {
      const int32_t e = std::min(y1, h);
      s.Work->Draw(dc, TRect{s.X, s.Y + y0, s.X + w, s.Y + e}, TRect{0, y0, w, e});
    }
  }
}

// The runs of a quarter-turned frame's cell rows from the procedure's run form, set up in
// RunMap for the map rows to step along: the scratch, or null when the form leaves a row to the
// procedure, the runs do not hold or they take more than kRunsPerRow a row.
void* RunsOfFrame(TNyxFxSlot& s, TNyxFxFadeRunsProc Runs, uint8_t Percent) noexcept {
  const int32_t C = s.Cols, R = s.Rows;
  const int64_t max = kRunsPerRow * C;
  if (s.RunMap == nullptr || s.RunMapSize < RunMapBytes(C, R) || max > std::numeric_limits<int32_t>::max())
    return nullptr;
  uint8_t* base = s.RunMap.get();
  auto* rowStarts = reinterpret_cast<int32_t*>(base);
  auto* runs = reinterpret_cast<TNyxFxFadeRun*>(base + RunStartsBytes(C));
  const int32_t rows = Runs(runs, rowStarts, static_cast<int32_t>(max), R, C, 0, C, Percent);
  if (rows != C || !FxFadeRunsHold(runs, rowStarts, C, R)) return nullptr;
  const auto used = reinterpret_cast<uintptr_t>(runs + rowStarts[C]);
  void* scratch = base + ((used + 63) / 64 * 64 - reinterpret_cast<uintptr_t>(base));
  FxPrepareTurnedRuns(TNyxFxTurnedRuns{runs, rowStarts, s.Rotation}, scratch, C, R);
  return scratch;
}

// A quarter-turned fade frame whose map rows step along its runs (one thread), shown as
// ComposeAndShowMapFrame shows its frames.
void ComposeAndShowRunFrame(TNyxFxSlot& s, void* Scratch) {
  const int32_t S = std::max(s.Animation->Resolution(), 1), T = std::max(s.Animation->TileCount(), 1);
  const auto compose = [&](int32_t y0, int32_t y1, const TNyxFxFrameTarget* to) {
    FxComposeTurnedRunRows(*s.Source, *s.Work, *s.Dest, Scratch, s.Cols, s.Rows, S, T, y0, y1, to);
  };
  TNyxFxBitmap* target = s.Canvas != nullptr ? FindBitmapByDC(s.Canvas->Handle()) : nullptr;
  const bool banded = s.Canvas != nullptr && target != s.Source && target != s.Dest && target != s.Work.get();
  const int32_t w = s.Work->Width(), h = s.Work->Height();
  const int32_t rows = std::max(h, s.Dest->Height());
  if (!banded) {
    compose(0, rows, nullptr);
    if (s.Canvas != nullptr) DrawOnCanvas(*s.Work, *s.Canvas, s.X, s.Y);
    return;
  }
  TNyxFxFrameTarget direct;
  if (DirectTarget(s, target, direct)) {
    compose(0, rows, &direct);
    return;
  }
  const HDC dc = s.Canvas->Handle();
  for (int32_t y0 = 0; y0 < rows; y0 += kBandRows) {
    const int32_t y1 = std::min(y0 + kBandRows, rows);
    compose(y0, y1, nullptr);
    if (y0 < h) {
      const int32_t e = std::min(y1, h);
      s.Work->Draw(dc, TRect{s.X, s.Y + y0, s.X + w, s.Y + e}, TRect{0, y0, w, e});
    }
  }
}

// The map kinds: the old image reaches Work inside the fused pass, and each band of the frame
// goes onto the canvas while it is still in the cache. A turned procedure writes AuxMap.
void StepFade(TNyxFxSlot& s, uint8_t Percent) {
  const TNyxFxFadeProc proc = std::get<TNyxFxFadeProc>(s.ProcItem->Proc());
  const int32_t C = s.Cols, R = s.Rows;
  const size_t size = static_cast<size_t>(C) * static_cast<size_t>(R);
  if (s.Rotation == krNone) {
    std::memset(s.Map.get(), 0, size);
    proc(s.Map.get(), C, R, Percent);
    ComposeAndShowMapFrame(s, nullptr);
    return;
  }
  // Quarter turns from a run form step one map row along the runs: nothing is turned, and
  // neither AuxMap nor Map is written whole. Large frames on the band pool turn the bytes.
  if (const TNyxFxFadeRunsProc runs = FxFadeRunsOf(proc);
      runs != nullptr && QuarterTurn(s.Rotation) && !BandedFrames(s)) {
    if (void* scratch = RunsOfFrame(s, runs, Percent)) {
      ComposeAndShowRunFrame(s, scratch);
      return;
    }
  }
  std::memset(s.AuxMap.get(), 0, size);
  if (QuarterTurn(s.Rotation)) {
    proc(s.AuxMap.get(), R, C, Percent);
  } else {
    proc(s.AuxMap.get(), C, R, Percent);
  }
  const TNyxFxTurnedMap turned{s.AuxMap.get(), s.Rotation};
  ComposeAndShowMapFrame(s, &turned);
}

// The thresholds shifted by the percent, from their copy turned at start when the slot turns.
void StepBitmap(TNyxFxSlot& s, uint8_t Percent) {
  const TNyxFxTurnedMap thresholds = s.TurnedThresholds != nullptr
                                         ? TNyxFxTurnedMap{s.TurnedThresholds.get(), krNone, true, Percent}
                                         : TNyxFxTurnedMap{s.AuxMap.get(), s.Rotation, true, Percent};
  ComposeAndShowMapFrame(s, &thresholds);
}

// The old image reaches Work inside the slide composition's pass over the rows. A procedure with
// a rectangle form writes its records band by band inside that pass; the whole map is filled
// only for the others, or when a record blends.
void StepSlide(TNyxFxSlot& s, uint8_t Percent) {
  const int32_t C = s.Cols, R = s.Rows;
  const int32_t S = std::max(s.Animation->Resolution(), 1), T = std::max(s.Animation->TileCount(), 1);
  const TNyxFxSlideProc proc = std::get<TNyxFxSlideProc>(s.ProcItem->Proc());
  TNyxFxBitmap* target = s.Canvas != nullptr ? FindBitmapByDC(s.Canvas->Handle()) : nullptr;
  TNyxFxFrameTarget direct;
  const bool directOk = target != nullptr && target != s.Source && target != s.Dest &&
                        target != s.Work.get() && DirectTarget(s, target, direct);
  if (const TNyxFxSlideRectProc rect = FxSlideRectOf(proc);
      rect != nullptr && FxComposeSlideBands(*s.Work, *s.Dest, rect, Percent, C, R, S, T, s.Rotation,
                                             *s.Source, directOk ? &direct : nullptr, FxSlideRunsOf(proc))) {
    if (s.Canvas != nullptr && !directOk) DrawOnCanvas(*s.Work, *s.Canvas, s.X, s.Y);
    return;
  }
  std::memset(static_cast<void*>(s.Cells.get()), 0,
              static_cast<size_t>(C) * static_cast<size_t>(R) * sizeof(TNyxFxSlideCell));
  if (QuarterTurn(s.Rotation)) {
    proc(s.Cells.get(), R, C, Percent);
  } else {
    proc(s.Cells.get(), C, R, Percent);
  }
  // A canvas that is another image gets each row in the composition's pass. Not for quarter
  // turns from the whole map: their records are read a record row apart, and the canvas rows
  // written in the same pass push them out of the cache (measured slower).
  const bool fused = directOk && !QuarterTurn(s.Rotation);
  FxComposeSlideFrame(*s.Work, *s.Dest, s.Cells.get(), C, R, S, T, s.Rotation, s.Source,
                      fused ? &direct : nullptr);
  if (s.Canvas != nullptr && !fused) DrawOnCanvas(*s.Work, *s.Canvas, s.X, s.Y);
}

// Count pixels from Src to Dst with stores that bypass the cache: the canvas of a large frame is
// not read again by this tick, and a plain store would first read every line it writes.
void StreamSpan(const TNyxFxColor* Src, TNyxFxColor* Dst, int32_t Count) noexcept {
  int32_t i = 0;
  for (; i < Count && (reinterpret_cast<uintptr_t>(Dst + i) & 15) != 0; ++i) Dst[i] = Src[i];
  for (; i + 8 <= Count; i += 8) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(Src + i));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(Src + i + 4));
    _mm_stream_si128(reinterpret_cast<__m128i*>(Dst + i), a);
    _mm_stream_si128(reinterpret_cast<__m128i*>(Dst + i + 4), b);
  }
  for (; i < Count; ++i) Dst[i] = Src[i];
}

// From this many pixels a frame's canvas rows are streamed (a frame of 4 MB and more: beyond
// what the caches keep of a tick that also streams the old, the new and the Work image).
constexpr int64_t kStreamedCanvasPixels = 1'000'000;

// Rows [Y0, Y1) of Work into the target, as an unscaled copy-mode draw of Work puts them there;
// Stream: through StreamSpan (the caller fences once the frame is done).
void ShowRowsOnTarget(const TNyxFxBitmap& Work, const TNyxFxFrameTarget& Target, int32_t Y0, int32_t Y1,
                      bool Stream) noexcept {
  const int32_t w = Work.Width();
  const int64_t first = std::max<int64_t>(0, -int64_t{Target.X});
  const int64_t end = std::min<int64_t>(w, int64_t{Target.Width} - Target.X);
  if (first >= end) return;
  for (int32_t y = Y0; y < Y1; ++y) {
    const int64_t ty = int64_t{y} + Target.Y;
    if (ty < 0 || ty >= Target.Height) continue;
    const TNyxFxColor* from = Work.Bits() + int64_t{y} * w + first;
    TNyxFxColor* to = Target.Bits + ty * Target.Width + (first + Target.X);
    const auto count = static_cast<int32_t>(end - first);
    if (Stream) {
      StreamSpan(from, to, count);
    } else {
      FxBlendTable.CopySpan(from, to, count);
    }
  }
}

// The band form's frame: each band of Work made from the old image itself (no whole copy of it
// into Work first), Dest's key alpha cleared just before the band reads those rows, and the band
// shown on the canvas while it is in the cache. False (nothing done) where the images do not
// allow it: an old image that is not drawn as a plain copy of Work's size, images shared
// between the roles, or a canvas that is one of them.
bool StepManualBands(TNyxFxSlot& s, TNyxFxManualRowsProc Rows, uint8_t Percent) {
  const TNyxFxBitmap &src = *s.Source, &work = *s.Work, &dest = *s.Dest;
  if (Rows == nullptr || src.AlphaBlend() || src.Transparent() || dest.Empty() || src.Empty()) return false;
  if (src.Width() != work.Width() || src.Height() != work.Height()) return false;
  if (src.Bits() == work.Bits() || dest.Bits() == work.Bits() || dest.Bits() == src.Bits()) return false;
  TNyxFxBitmap* target = s.Canvas != nullptr ? FindBitmapByDC(s.Canvas->Handle()) : nullptr;
  if (target != nullptr && (target == s.Source || target == s.Dest || target == s.Work.get())) return false;
  TNyxFxFrameTarget direct;
  const bool directOk = target != nullptr && DirectTarget(s, target, direct);
  const HDC dc = s.Canvas != nullptr ? s.Canvas->Handle() : HDC();
  TNyxFxManualBand band{s.Source, s.Work.get(), s.Dest, s.Animation->Rotation(), Percent};
  const int32_t w = work.Width(), h = work.Height();
  const bool stream = directOk && int64_t{w} * h >= kStreamedCanvasPixels;
  for (int32_t y0 = 0; y0 < h; y0 += kBandRows) {
    const int32_t y1 = std::min(y0 + kBandRows, h);
    Rows(band, y0, y1);
    if (directOk) {
      ShowRowsOnTarget(work, direct, y0, y1, stream);
    } else if (s.Canvas != nullptr) {
      work.Draw(dc, TRect{s.X, s.Y + y0, s.X + w, s.Y + y1}, TRect{0, y0, w, y1});
    }
  }
  if (stream) _mm_sfence();  // the streamed rows are seen before the tick returns
  band.ClearDestTo(dest.Height());
  return true;
}

void StepManual(TNyxFxSlot& s, uint8_t Percent) {
  const TNyxFxManualProc proc = std::get<TNyxFxManualProc>(s.ProcItem->Proc());
  if (StepManualBands(s, FxManualRowsOf(proc), Percent)) return;
  s.Source->Draw(*s.Work, 0, 0);
  FxClearKeyAlphaImage(*s.Dest);
  proc(*s.Work, *s.Dest, *s.Animation, Percent);
  if (s.Canvas != nullptr) DrawOnCanvas(*s.Work, *s.Canvas, s.X, s.Y);
}

}  // namespace

void TNyxFxManualBand::ClearDestTo(int32_t Row) noexcept {
  if (Dest == nullptr || Dest->Empty()) return;
  const int32_t end = std::min(Row, Dest->Height());
  for (; DestCleared < end; ++DestCleared) {
    TNyxFxColor* row = Dest->Bits() + int64_t{DestCleared} * Dest->Width();
    if (FxRowHasKeyAlpha(row, Dest->Width())) FxBlendTable.ClearKeyAlpha(row, Dest->Width(), kFxKeyColor);
  }
}

namespace {

constinit TNyxFxFormTable<TNyxFxManualProc, TNyxFxManualRowsProc, 8> gManualRows;

}  // namespace

bool FxRegisterManualRows(TNyxFxManualProc Proc, TNyxFxManualRowsProc Rows) noexcept {
  return gManualRows.Register(Proc, Rows);
}

TNyxFxManualRowsProc FxManualRowsOf(TNyxFxManualProc Proc) noexcept {
  return gManualRows.Of(Proc);
}

TNyxFxSlot::TNyxFxSlot() = default;
TNyxFxSlot::~TNyxFxSlot() = default;

std::array<TNyxFxSlot, kFxSlotCount>& FxSlots() noexcept {
  return gSlots;
}

TNyxFxMultiObject* FxMultiObject() noexcept {
  return gMultiObject;
}

bool FxEngineTimerEnabled() noexcept {
  return gEngineTimer.Enabled;
}
bool FxEngineTimerRunning() noexcept {
  return gEngineTimer.Running;
}

void FxSetFrameThreads(int32_t Count) noexcept {
  gFrameThreads = Count < 1 ? -1 : std::min(Count, 16);
}

int32_t FxFrameThreads() noexcept {
  return FrameThreads();
}

void FxSetFrameHook(TNyxFxFrameHook Hook, void* Data) noexcept {
  gFrameHook = Hook;
  gFrameHookData = Data;
}

void FxSetStatsClock(TNyxFxStatsClock Clock) noexcept {
  gStatsClock = Clock != nullptr ? Clock : &SteadyClockMs;
}

int32_t FindFreeSlot() noexcept {
  for (int32_t i = 0; i < kFxSlotCount; ++i)
    if (!gSlots[i].Active) return i;
  return -1;
}

bool SlotBusy(int32_t Slot) noexcept {
  return Slot >= 0 && Slot < kFxSlotCount && gSlots[Slot].Active;
}

bool SlotBusy(int32_t Slot, uint32_t Generation) noexcept {
  return SlotBusy(Slot) && gSlots[Slot].Generation == Generation;
}

uint32_t SlotGeneration(int32_t Slot) noexcept {
  return Slot >= 0 && Slot < kFxSlotCount ? gSlots[Slot].Generation : 0;
}

bool AnySlotActive() noexcept {
  return std::any_of(gSlots.begin(), gSlots.end(), [](const TNyxFxSlot& s) { return s.Active; });
}

int32_t StartSlot(TCanvas* Canvas, int32_t X, int32_t Y, TNyxFxBitmap* Source, TNyxFxBitmap* Dest,
                  TNyxFxAnimationRec* Animation) noexcept {
  const int32_t n = FindFreeSlot();
  if (n < 0) return -1;
  TNyxFxSlot& s = gSlots[n];
  s.Source = Source;
  s.Dest = Dest;
  s.Animation = Animation;
  s.Stats = nullptr;
  if (Source == nullptr || Dest == nullptr || Animation == nullptr) return n;
  if (Source->Empty() || Dest->Empty()) return n;
  bool ready = false;
  try {
    ready = PrepareSlot(s);
  } catch (...) {
    // Out of memory or a failing surface: nothing plays, the caller shows the new image.
    ready = false;
  }
  if (!ready) {
    FreeSlotBuffers(s);
    return n;
  }
  s.ElapsedMs = 0.01f;
  ++s.Generation;
  s.Active = true;
  s.Stepping = false;
  s.Canvas = Canvas;
  s.X = X;
  s.Y = Y;
  gEngineTimer.SetEnabled(AnySlotActive());
  return n;
}

void StopSlot(int32_t Slot) noexcept {
  if (Slot < 0 || Slot >= kFxSlotCount) return;
  TNyxFxSlot& s = gSlots[Slot];
  if (s.Dest == nullptr || s.Source == nullptr || !s.Work || !s.Active) return;
  FreeSlotBuffers(s);
  s.Active = false;
  s.Stats = nullptr;
  gEngineTimer.SetEnabled(AnySlotActive());
}

uint8_t FxSlotPercent(float ElapsedMs, int32_t Time) noexcept {
  // The single-precision time is widened, as the formula's intermediate is extended.
  const Extended value = static_cast<Extended>(ElapsedMs) / static_cast<Extended>(std::max(Time, 1)) * 100;
  const int64_t percent = RoundHalfEven(value);
  return static_cast<uint8_t>(std::clamp<int64_t>(percent, 0, 100));
}

void StepSlot(int32_t Slot) {
  if (Slot < 0 || Slot >= kFxSlotCount) return;
  TNyxFxSlot& s = gSlots[Slot];
  if (s.Dest == nullptr || s.Source == nullptr || !s.Work || !s.Active) return;
  s.ElapsedMs += kFxTickMs;
  if (s.Stepping) return;
  s.Stepping = true;
  // A hook or procedure may end this transition and start another in the same slot (through a
  // nested message loop): the flag and the last-frame stop then belong to the new one.
  const uint32_t generation = s.Generation;
  struct SteppingGuard {
    TNyxFxSlot& Slot;
    uint32_t Generation;
    ~SteppingGuard() {
      if (Slot.Generation == Generation) Slot.Stepping = false;
    }
  } guard{s, generation};
  const double frameStart = s.Stats != nullptr ? gStatsClock() : 0.0;

  try {
    const uint8_t percent = FxEasedPercent(s.Animation->Easing(), s.ElapsedMs, s.Animation->Time());
    s.Step(s, percent);
    if (s.Stats != nullptr && s.Generation == generation) {
      const double ms = gStatsClock() - frameStart;
      ++s.Stats->Frames;
      if (ms > kFxTickMs) ++s.Stats->LateFrames;
      s.Stats->WorstFrameMs = std::max(s.Stats->WorstFrameMs, ms);
    }
    if (gFrameHook != nullptr) gFrameHook(Slot, percent, gFrameHookData);
    if (percent >= 100 && s.Generation == generation) StopSlot(Slot);
  } catch (...) {
    // The caller's images may be gone once the exception has left: the slot ends with it.
    if (s.Generation == generation) StopSlot(Slot);
    throw;
  }
}

const TClassInfo& TNyxFxMultiObject::StaticClass() {
  static const TClassInfo info = DefineClass<TNyxFxMultiObject, TObject>("TNyxFxMultiObject");
  return info;
}

void TNyxFxMultiObject::DoMultiTimer(TObject* /*Sender*/) {
  // A tick inside a tick (a step that waits in the message loop) measures with a stopwatch of
  // its own, so it does not restart the outer one.
  std::unique_ptr<TNyxFxTimer> nested;
  std::unique_ptr<TNyxFxTimer>& watch = FDepth == 0 ? FStopwatch : nested;
  struct DepthGuard {
    int32_t& Depth;
    ~DepthGuard() { --Depth; }
  } depth{++FDepth};
  FxStartStopwatch(watch);
  // A step that raises must not starve the other slots of their tick or lose the correction;
  // the first exception is passed on once the pass is complete.
  std::exception_ptr failure;
  for (int32_t n = 0; n < kFxSlotCount; ++n) {
    try {
      StepSlot(n);
    } catch (...) {
      if (!failure) failure = std::current_exception();
    }
  }
  // Seconds added to a millisecond counter: far below a millisecond per tick, so the play time
  // is set by the tick count alone.
  const float seconds = FxStopStopwatch(watch);
  for (TNyxFxSlot& s : gSlots) s.ElapsedMs += seconds;
  if (failure) std::rethrow_exception(failure);
}

namespace {

constexpr int32_t kReducedMotionMs = 150;

// The reduced form of a transition: the plain Fade (when one is registered) over at most
// 150 ms, same cells, no turn and no curve. The program's settings stay as they are.
std::unique_ptr<TNyxFxAnimationRec> ReducedMotion(const TNyxFxAnimationRec& Animation) {
  auto reduced = std::make_unique<TNyxFxAnimationRec>(nullptr);
  const TNyxFxProcItem* fade = FxProcList != nullptr ? FxProcList->GetProcs("Fade") : nullptr;
  reduced->SetEffect(fade != nullptr && fade->Kind() == pkFade ? fade->Name() : Animation.Effect());
  reduced->SetTime(std::min(Animation.Time(), kReducedMotionMs));
  reduced->SetResolution(Animation.Resolution());
  reduced->SetTileCount(Animation.TileCount());
  return reduced;
}

}  // namespace

void PlayTransition(TCanvas* Canvas, int32_t X, int32_t Y, TNyxFxBitmap* Source, TNyxFxBitmap* Dest,
                    TNyxFxAnimationRec* Animation, TNyxFxTransitionStats* Stats) {
  const double started = Stats != nullptr ? gStatsClock() : 0.0;
  if (Stats != nullptr) *Stats = TNyxFxTransitionStats();
  std::unique_ptr<TNyxFxAnimationRec> reduced;
  switch (NyxMotionPolicyInForce()) {
    case mpNone:
      // The new look at once, as when nothing can be played.
      if (Canvas != nullptr && Dest != nullptr && !Dest->Empty()) DrawOnCanvas(*Dest, *Canvas, X, Y);
      return;
    case mpReduced:
      if (Animation != nullptr) Animation = (reduced = ReducedMotion(*Animation)).get();
      break;
    case mpFull:
    case mpFollowDesktop:
      break;
  }
  const int32_t n = StartSlot(Canvas, X, Y, Source, Dest, Animation);
  // The wait is for this transition, not for whatever takes the slot after it.
  const uint32_t generation = SlotGeneration(n);
  if (SlotBusy(n, generation)) gSlots[n].Stats = Stats;
  // The whole play counts once the wait is over, however it ends.
  struct TotalTime {
    TNyxFxTransitionStats* Stats;
    double Started;
    ~TotalTime() {
      if (Stats != nullptr && Stats->Frames > 0) Stats->TotalMs = gStatsClock() - Started;
    }
  } total{Stats, started};
  bool quit = false;
  int32_t quitCode = 0;
  try {
    while (SlotBusy(n, generation)) {
      if (!gEngineTimer.Running) {
        // No window system to deliver ticks: play the ticks here so the caller still returns.
        if (gMultiObject != nullptr) {
          gMultiObject->DoMultiTimer(nullptr);
        } else {
          StepSlot(n);
        }
        continue;
      }
      MSG msg;
      bool dispatched = false;
      while (SlotBusy(n, generation) && PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
        dispatched = true;
        if (msg.message == WM_QUIT) {
          // Kept for the outer loop: this wait ends with its slot, not with the program.
          quit = true;
          quitCode = static_cast<int32_t>(msg.wParam);
          continue;
        }
        TranslateMessage(&msg);
        DispatchMessage(&msg);
      }
      if (SlotBusy(n, generation) && !dispatched) WaitMessage(-1);
    }
  } catch (...) {
    // Whatever raised (another slot's frame, a handler run by the wait), the caller's images
    // go with the stack: this transition must not be stepped again.
    if (SlotBusy(n, generation)) StopSlot(n);
    if (quit) PostQuitMessage(quitCode);
    throw;
  }
  if (quit) PostQuitMessage(quitCode);
}

// ---- Start-up and shut-down -------------------------------------------------------------------

void InitializeNyxFxEffect(std::span<const TNyxFxRegistration> Effects) {
  RegisterClass(TNyxFxAnimationRec::StaticClass());
  FxRandomize();
  for (TNyxFxSlot& s : gSlots) ClearSlot(s);
  if (gMultiObject == nullptr) gMultiObject = new TNyxFxMultiObject();
  gEngineTimer.Destroy();
  if (FxProcList == nullptr) FxProcList = new TNyxFxProcList();
  for (const TNyxFxRegistration& e : Effects) RegisterFxProc(e.Name, e.Proc);
  delete FxEffectNames;
  FxEffectNames = new TStringList();
  FxEffectNames->Add(kFxRandomEffect);
  FxEffectNames->Add(kFxBitmapEffect);
  for (int32_t i = 0; i < FxProcList->Count(); ++i) FxEffectNames->Add(FxProcList->Items(i)->Name());
}

void FinalizeNyxFxEffect() noexcept {
  gEngineTimer.Destroy();
  gFramePool.reset();  // the helper threads end here, not at process exit
  // Slots still playing are not stepped again; their frame images go now, while the image
  // module that registered their surfaces still runs.
  for (TNyxFxSlot& s : gSlots) {
    FreeSlotBuffers(s);
    s.Active = false;
    s.Stepping = false;
  }
  delete gMultiObject;
  gMultiObject = nullptr;
  delete FxEffectNames;
  FxEffectNames = nullptr;
  delete FxProcList;
  FxProcList = nullptr;
}

}  // namespace nyx
