// The in-memory display: a virtual screen composed from the top-level back buffers in stacking
// order through their shapes over a desktop pattern, synthetic mouse and keyboard input, and an
// optional virtual clock that jumps to the next due timer instead of sleeping.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/backend/WndBackend.h"

namespace nyx {

class HeadlessBackend final : public IWndBackend {
 public:
  static constexpr int32_t kDefaultWidth = 1280;
  static constexpr int32_t kDefaultHeight = 1024;
  static constexpr int32_t kMaxScreenSide = 16384;

  explicit HeadlessBackend(int32_t width = kDefaultWidth, int32_t height = kDefaultHeight);

  // The desktop behind every window: an 8x8 checker in two blues, so tests can tell it apart.
  static uint32_t DesktopPixel(int32_t x, int32_t y) {
    return ((x >> 3) ^ (y >> 3)) & 1 ? 0xFF3A6EA5u : 0xFF2F5F96u;
  }

  // Sizes are clamped to 1..kMaxScreenSide.
  void SetScreenSize(int32_t width, int32_t height);

  // With the virtual clock on, waiting never sleeps: the clock jumps by the timeout instead.
  void SetVirtualClock(bool on);
  bool VirtualClock() const { return virtualClock_; }
  void AdvanceClock(int64_t nanoseconds);

  // Synthetic input, in screen coordinates.
  void MouseMove(int32_t x, int32_t y, uint32_t modifiers = 0);
  void MouseButton(int32_t x, int32_t y, int32_t button, bool down, uint32_t modifiers = 0);
  void Click(int32_t x, int32_t y, int32_t button = kButtonLeft);
  void Wheel(int32_t x, int32_t y, int32_t notches, uint32_t modifiers = 0);
  void Key(uint32_t keySym, bool down, const std::string& text = {}, uint32_t modifiers = 0);
  void TypeKey(uint32_t keySym, const std::string& text = {}, uint32_t modifiers = 0);
  void RequestClose(SurfaceId id);

  // What a test may ask of the display.
  std::vector<SurfaceId> Stacking() const { return stacking_; }
  bool IsSurfaceVisible(SurfaceId id) const;
  std::optional<BackendRect> SurfaceBounds(SurfaceId id) const;
  std::string SurfaceTitle(SurfaceId id) const;
  SurfaceKind KindOf(SurfaceId id) const;
  bool HasShape(SurfaceId id) const;
  SurfaceId FocusedSurface() const { return focused_; }
  size_t SurfaceCount() const { return surfaces_.size(); }
  uint64_t PresentCount() const { return presentCount_; }

  // IWndBackend
  const char* Name() const override { return "headless"; }
  int32_t ScreenWidth() const override { return width_; }
  int32_t ScreenHeight() const override { return height_; }
  SurfaceId CreateSurface(SurfaceKind kind, const BackendRect& bounds) override;
  void DestroySurface(SurfaceId id) override;
  void SetSurfaceBounds(SurfaceId id, const BackendRect& bounds) override;
  void SetSurfaceVisible(SurfaceId id, bool visible) override;
  void StackSurfaces(const std::vector<SurfaceId>& topFirst) override;
  void SetSurfaceShape(SurfaceId id, const std::vector<BackendRect>* rects) override;
  void SetSurfaceTitle(SurfaceId id, const std::string& utf8) override;
  void FocusSurface(SurfaceId id) override;
  void Present(SurfaceId id, const uint32_t* pixels, int32_t width, int32_t height, int32_t strideBytes,
               const BackendRect& area) override;
  bool ReadScreen(const BackendRect& area, uint32_t* dst, int32_t dstStrideBytes) override;
  bool WaitEvents(int32_t timeoutMs, std::vector<BackendEvent>& out) override;
  void Wake() override;
  int64_t NowNanoseconds() override;
  bool JumpClockTo(int64_t nanoseconds) override;
  // The virtual desktop's settings: none until a test publishes one (nullopt withdraws it).
  std::optional<int32_t> DesktopIntSetting(std::string_view name) override;
  void SetDesktopIntSetting(const std::string& name, std::optional<int32_t> value);

 private:
  struct Surface {
    SurfaceKind Kind = SurfaceKind::Managed;
    BackendRect Bounds;
    bool Visible = false;
    bool Shaped = false;
    std::vector<BackendRect> Shape;
    std::string Title;
    std::vector<uint32_t> Pixels;  // Bounds.Width() x Bounds.Height(), what was presented
  };
  Surface* Find(SurfaceId id);
  const Surface* Find(SurfaceId id) const;
  void Push(BackendEvent event);

  int32_t width_;
  int32_t height_;
  std::map<std::string, int32_t, std::less<>> desktopSettings_;
  bool virtualClock_ = false;
  int64_t virtualNow_ = 0;
  SurfaceId nextId_ = 1;
  SurfaceId focused_ = 0;
  uint64_t presentCount_ = 0;
  std::map<SurfaceId, Surface> surfaces_;
  std::vector<SurfaceId> stacking_;  // topmost first
  std::mutex mutex_;                 // guards events_ and woken_: Wake may come from any thread
  std::condition_variable wakeup_;
  std::deque<BackendEvent> events_;
  bool woken_ = false;
};

std::unique_ptr<HeadlessBackend> CreateHeadlessBackend(int32_t width = HeadlessBackend::kDefaultWidth,
                                                       int32_t height = HeadlessBackend::kDefaultHeight);

}  // namespace nyx
