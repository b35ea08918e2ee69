// The in-memory display. Presented pixels are kept per surface and composed only when the screen
// is read, which is what tests and screen captures need; nothing is drawn anywhere else.
#include "platform/backend/headless/HeadlessBackend.h"

#include <algorithm>
#include <chrono>
#include <cstring>

namespace nyx {

namespace {

// At least one pixel remains per side: 0 or a negative size becomes 1, and 20000 becomes 16384.
int32_t ClampSide(int32_t v) {
  return std::clamp(v, 1, HeadlessBackend::kMaxScreenSide);
}

// Rectangles that are apart or only touch give the all-zero rectangle rather than one with
// negative sides. {0,0,10,10} and {5,5,20,8} give {5,5,10,8}.
BackendRect Intersect(const BackendRect& a, const BackendRect& b) {
  BackendRect r{std::max(a.Left, b.Left), std::max(a.Top, b.Top), std::min(a.Right, b.Right),
                std::min(a.Bottom, b.Bottom)};
  if (r.IsEmpty()) return {};
  return r;
}

// Surfaces larger than this are refused pixels: 64-bit size computed before allocating.
constexpr int64_t kMaxSurfacePixels = int64_t(16384) * 16384;

// Negative sides count as 0. A surface over the limit also gets 0, so its Pixels stay empty, and
// Present and ReadScreen then skip it.
size_t PixelCount(const BackendRect& r) {
  const int64_t n = int64_t(std::max(r.Width(), 0)) * std::max(r.Height(), 0);
  return n > kMaxSurfacePixels ? 0 : static_cast<size_t>(n);
}

}  // namespace

HeadlessBackend::HeadlessBackend(int32_t width, int32_t height)
    : width_(ClampSide(width)), height_(ClampSide(height)) {}

void HeadlessBackend::SetScreenSize(int32_t width, int32_t height) {
  width_ = ClampSide(width);
  height_ = ClampSide(height);
}

// Switching on from off restarts time at 0; switching on again while it already runs keeps the
// time reached.
void HeadlessBackend::SetVirtualClock(bool on) {
  if (on && !virtualClock_) virtualNow_ = 0;
  virtualClock_ = on;
}

void HeadlessBackend::AdvanceClock(int64_t nanoseconds) {
  // Zero and negative steps are dropped so that virtual time cannot run backwards.
  if (nanoseconds > 0) virtualNow_ += nanoseconds;
}

// Virtual time counts from 0 and real time from the steady clock's own epoch, so readings from
// both sides of a switch cannot be compared.
int64_t HeadlessBackend::NowNanoseconds() {
  if (virtualClock_) return virtualNow_;
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

std::optional<int32_t> HeadlessBackend::DesktopIntSetting(std::string_view name) {
  // The map's std::less<> comparator lets a string_view be looked up without building a
  // std::string.
  const auto it = desktopSettings_.find(name);
  return it == desktopSettings_.end() ? std::nullopt : std::optional<int32_t>(it->second);
}

void HeadlessBackend::SetDesktopIntSetting(const std::string& name, std::optional<int32_t> value) {
  if (value) {
    desktopSettings_[name] = *value;
  } else {
    desktopSettings_.erase(name);
  }
}

bool HeadlessBackend::JumpClockTo(int64_t nanoseconds) {
  if (!virtualClock_) return false;
  // A target already passed leaves the time alone but still answers true, so the caller does not
  // start a real wait.
  virtualNow_ = std::max(virtualNow_, nanoseconds);
  return true;
}

// All synthetic input ends up here. The queue is changed under the mutex that WaitEvents also
// takes, and events leave in the order they were pushed.
void HeadlessBackend::Push(BackendEvent event) {
  std::lock_guard<std::mutex> lock(mutex_);
  events_.push_back(std::move(event));
  wakeup_.notify_all();
}

void HeadlessBackend::MouseMove(int32_t x, int32_t y, uint32_t modifiers) {
  BackendEvent e;
  e.Kind = BackendEventKind::MouseMove;
  e.X = x;
  e.Y = y;
  e.Modifiers = modifiers;
  Push(std::move(e));
}

void HeadlessBackend::MouseButton(int32_t x, int32_t y, int32_t button, bool down, uint32_t modifiers) {
  BackendEvent e;
  e.Kind = down ? BackendEventKind::ButtonDown : BackendEventKind::ButtonUp;
  e.X = x;
  e.Y = y;
  e.Button = button;
  e.Modifiers = modifiers;
  Push(std::move(e));
}

void HeadlessBackend::Click(int32_t x, int32_t y, int32_t button) {
  MouseMove(x, y);
  MouseButton(x, y, button, true);
  MouseButton(x, y, button, false);
}

void HeadlessBackend::Wheel(int32_t x, int32_t y, int32_t notches, uint32_t modifiers) {
  BackendEvent e;
  e.Kind = BackendEventKind::Wheel;
  e.X = x;
  e.Y = y;
  e.Button = notches;
  e.Modifiers = modifiers;
  Push(std::move(e));
}

void HeadlessBackend::Key(uint32_t keySym, bool down, const std::string& text, uint32_t modifiers) {
  BackendEvent e;
  e.Kind = down ? BackendEventKind::KeyDown : BackendEventKind::KeyUp;
  // The target is the surface focused when the key is queued, not when it is read; it is 0 when
  // nothing has the focus.
  e.Surface = focused_;
  e.KeySym = keySym;
  e.Modifiers = modifiers;
  if (down) e.Text = text;
  Push(std::move(e));
}

void HeadlessBackend::TypeKey(uint32_t keySym, const std::string& text, uint32_t modifiers) {
  Key(keySym, true, text, modifiers);
  Key(keySym, false, {}, modifiers);
}

void HeadlessBackend::RequestClose(SurfaceId id) {
  BackendEvent e;
  e.Kind = BackendEventKind::Close;
  e.Surface = id;
  Push(std::move(e));
}

// The pointer survives the creation and removal of other surfaces, since map nodes do not move,
// but not the destruction of this one.
HeadlessBackend::Surface* HeadlessBackend::Find(SurfaceId id) {
  auto it = surfaces_.find(id);
  return it == surfaces_.end() ? nullptr : &it->second;
}

const HeadlessBackend::Surface* HeadlessBackend::Find(SurfaceId id) const {
  auto it = surfaces_.find(id);
  return it == surfaces_.end() ? nullptr : &it->second;
}

bool HeadlessBackend::IsSurfaceVisible(SurfaceId id) const {
  const Surface* s = Find(id);
  return s && s->Visible;
}

std::optional<BackendRect> HeadlessBackend::SurfaceBounds(SurfaceId id) const {
  const Surface* s = Find(id);
  if (!s) return std::nullopt;
  return s->Bounds;
}

std::string HeadlessBackend::SurfaceTitle(SurfaceId id) const {
  const Surface* s = Find(id);
  return s ? s->Title : std::string();
}

// An unknown id answers Managed like a real form does; SurfaceBounds is the query that tells
// whether an id exists.
SurfaceKind HeadlessBackend::KindOf(SurfaceId id) const {
  const Surface* s = Find(id);
  return s ? s->Kind : SurfaceKind::Managed;
}

bool HeadlessBackend::HasShape(SurfaceId id) const {
  const Surface* s = Find(id);
  return s && s->Shaped;
}

SurfaceId HeadlessBackend::CreateSurface(SurfaceKind kind, const BackendRect& bounds) {
  // Ids count up from 1 instead of filling the gaps of destroyed surfaces, which leaves 0 free to
  // mean no surface.
  const SurfaceId id = nextId_++;
  Surface& s = surfaces_[id];
  s.Kind = kind;
  s.Bounds = bounds;
  // Opaque black until the first Present. The buffer is either empty or exactly width times
  // height, because rows are found by multiplying with the width.
  s.Pixels.assign(PixelCount(bounds), 0xFF000000u);
  stacking_.insert(stacking_.begin(), id);
  return id;
}

// The id has to leave the map, the stacking and the focus together; a stale focus would address
// later keys to a dead surface.
void HeadlessBackend::DestroySurface(SurfaceId id) {
  surfaces_.erase(id);
  std::erase(stacking_, id);
  if (focused_ == id) focused_ = 0;
}

void HeadlessBackend::SetSurfaceBounds(SurfaceId id, const BackendRect& bounds) {
  Surface* s = Find(id);
  if (!s) return;
  // A pure move keeps the buffer. Going from 100x50 to 120x40 copies 40 rows of 100 pixels, and
  // the 20 new columns stay black.
  if (s->Bounds.Width() != bounds.Width() || s->Bounds.Height() != bounds.Height()) {
    // Keep what was presented at the top-left, like a resized window before its next paint.
    std::vector<uint32_t> pixels(PixelCount(bounds), 0xFF000000u);
    const int32_t w = std::min(s->Bounds.Width(), bounds.Width());
    const int32_t h = std::min(s->Bounds.Height(), bounds.Height());
    if (!s->Pixels.empty() && !pixels.empty()) {
      for (int32_t y = 0; y < h; ++y)
        std::memcpy(&pixels[size_t(y) * bounds.Width()], &s->Pixels[size_t(y) * s->Bounds.Width()],
                    size_t(std::max(w, 0)) * 4);
    }
    s->Pixels = std::move(pixels);
  }
  // Set last, because the copy above still needs the old width as the row stride of the old
  // pixels.
  s->Bounds = bounds;
}

void HeadlessBackend::SetSurfaceVisible(SurfaceId id, bool visible) {
  if (Surface* s = Find(id)) s->Visible = visible;
}

// Unknown ids and repeats in topFirst are dropped. With 3, 2, 1 stacked, a request of 1, 9, 1
// where 9 does not exist gives 1, 3, 2.
void HeadlessBackend::StackSurfaces(const std::vector<SurfaceId>& topFirst) {
  std::vector<SurfaceId> order;
  for (SurfaceId id : topFirst)
    if (Find(id) && std::find(order.begin(), order.end(), id) == order.end()) order.push_back(id);
  // Surfaces the caller left out keep their relative order below the named ones.
  for (SurfaceId id : stacking_)
    if (std::find(order.begin(), order.end(), id) == order.end()) order.push_back(id);
  stacking_ = std::move(order);
}

void HeadlessBackend::SetSurfaceShape(SurfaceId id, const std::vector<BackendRect>* rects) {
  Surface* s = Find(id);
  if (!s) return;
  // Shaped is kept apart from Shape because an empty list hides the whole surface, while nullptr
  // shows its full rectangle.
  s->Shaped = rects != nullptr;
  s->Shape = rects ? *rects : std::vector<BackendRect>{};
}

void HeadlessBackend::SetSurfaceTitle(SurfaceId id, const std::string& utf8) {
  if (Surface* s = Find(id)) s->Title = utf8;
}

// Only records where later Key calls go; no FocusIn or FocusOut is queued.
void HeadlessBackend::FocusSurface(SurfaceId id) {
  if (Find(id)) focused_ = id;
}

void HeadlessBackend::Present(SurfaceId id, const uint32_t* pixels, int32_t width, int32_t height,
                              int32_t strideBytes, const BackendRect& area) {
  Surface* s = Find(id);
  if (!s || !pixels || s->Pixels.empty()) return;
  // Clipped to the caller's buffer and to the surface, since the two sizes may differ; the copy
  // below relies on this to stay inside both.
  const BackendRect r = Intersect(
      area, BackendRect{0, 0, std::min(width, s->Bounds.Width()), std::min(height, s->Bounds.Height())});
  if (r.IsEmpty()) return;
  const auto* src = reinterpret_cast<const uint8_t*>(pixels);
  for (int32_t y = r.Top; y < r.Bottom; ++y)
    std::memcpy(&s->Pixels[size_t(y) * s->Bounds.Width() + r.Left],
                src + int64_t(y) * strideBytes + r.Left * 4, size_t(r.Width()) * 4);
  // Refused and fully clipped calls return earlier and are not counted.
  ++presentCount_;
}

// Fills the area with the desktop pattern first, black beyond the screen, then paints the visible
// surfaces over it. A screen pixel is found in a surface's buffer by subtracting the surface's
// Left and Top.
bool HeadlessBackend::ReadScreen(const BackendRect& area, uint32_t* dst, int32_t dstStrideBytes) {
  if (!dst || area.IsEmpty()) return false;
  // dst begins at the area's top row, so with area.Top 100 the screen row 103 is the fourth row of
  // dst.
  auto row = [&](int32_t y) {
    return reinterpret_cast<uint32_t*>(reinterpret_cast<uint8_t*>(dst) +
                                       int64_t(y - area.Top) * dstStrideBytes);
  };
  const BackendRect screen{0, 0, width_, height_};
  for (int32_t y = area.Top; y < area.Bottom; ++y) {
    uint32_t* out = row(y);
    const bool onScreen = y >= 0 && y < height_;
    for (int32_t x = area.Left; x < area.Right; ++x)
      out[x - area.Left] = onScreen && x >= 0 && x < width_ ? DesktopPixel(x, y) : 0xFF000000u;
  }
  const BackendRect visibleArea = Intersect(area, screen);
  if (visibleArea.IsEmpty()) return true;
  // Bottom-most first, so that surfaces above paint over those below.
  for (auto it = stacking_.rbegin(); it != stacking_.rend(); ++it) {
    const Surface* s = Find(*it);
    if (!s || !s->Visible || s->Pixels.empty()) continue;
    const BackendRect whole{0, 0, s->Bounds.Width(), s->Bounds.Height()};
    const std::vector<BackendRect> all{whole};
    const std::vector<BackendRect>& parts = s->Shaped ? s->Shape : all;
    for (const BackendRect& part : parts) {
      // Shape rectangles are relative to the surface and may reach past it. Clipping them before
      // the shift to screen coordinates keeps src inside Pixels.
      const BackendRect local = Intersect(part, whole);
      const BackendRect onScreen =
          Intersect(BackendRect{local.Left + s->Bounds.Left, local.Top + s->Bounds.Top,
                                local.Right + s->Bounds.Left, local.Bottom + s->Bounds.Top},
                    visibleArea);
      if (onScreen.IsEmpty()) continue;
      for (int32_t y = onScreen.Top; y < onScreen.Bottom; ++y) {
        const uint32_t* src =
            &s->Pixels[size_t(y - s->Bounds.Top) * s->Bounds.Width() + (onScreen.Left - s->Bounds.Left)];
        uint32_t* out = row(y) + (onScreen.Left - area.Left);
        // Alpha is forced to 255, so whatever a program left in the top byte does not show in a
        // capture.
        for (int32_t i = 0; i < onScreen.Width(); ++i) out[i] = src[i] | 0xFF000000u;
      }
    }
  }
  return true;
}

// The lock is held from the empty check to the end of the drain, except while wait_for sleeps, so
// no event or Wake can slip in unnoticed.
bool HeadlessBackend::WaitEvents(int32_t timeoutMs, std::vector<BackendEvent>& out) {
  std::unique_lock<std::mutex> lock(mutex_);
  if (events_.empty() && !woken_) {
    // A timeout of 250 adds 250,000,000 ns; a negative one returns at once and leaves the time
    // alone.
    if (virtualClock_) {
      // Nothing can arrive while the program waits on a virtual clock: jump to the deadline.
      if (timeoutMs > 0) virtualNow_ += int64_t(timeoutMs) * 1000000;
    } else if (timeoutMs != 0) {
      // Nothing else injects input while the one thread waits, so an endless wait is capped.
      const int32_t ms = timeoutMs < 0 ? 10 : timeoutMs;
      wakeup_.wait_for(lock, std::chrono::milliseconds(ms), [&] { return !events_.empty() || woken_; });
    }
  }
  // One call uses up the flag: several Wake calls before it count as one, and an earlier Wake
  // makes this wait return without sleeping.
  woken_ = false;
  const bool any = !events_.empty();
  while (!events_.empty()) {
    out.push_back(std::move(events_.front()));
    events_.pop_front();
  }
  return any;
}

// The flag is needed besides the notification, which would be lost if nobody were waiting at that
// moment.
void HeadlessBackend::Wake() {
  std::lock_guard<std::mutex> lock(mutex_);
  woken_ = true;
  wakeup_.notify_all();
}

std::unique_ptr<HeadlessBackend> CreateHeadlessBackend(int32_t width, int32_t height) {
  return std::make_unique<HeadlessBackend>(width, height);
}

}  // namespace nyx
