// The one start-up sequence of a program or a test: the modules' start-ups in the order they
// depend on each other, and their shut-downs in reverse.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/backend/WndBackend.h"
#include "platform/backend/chooser/BackendChooser.h"

namespace nyx {

class HeadlessBackend;

// The floors of the sequence, bottom up. A start-up runs every module up to and including the
// floor it is given; a layer's tests start only what they stand on.
enum class TNyxStartupStage : uint8_t {
  ssWindows,    // the window system on its backend
  ssForms,      // the platform's application object and screen
  ssBase,       // processor probe and optional entries, the base library's application object
  ssEngine,     // blend routines, the effect registry with every effect, slots and timer
  ssCapture,    // the grabbers
  ssAnimation,  // the animation component
  ssAll         // and every module above it
};
using enum TNyxStartupStage;

// A headless virtual screen of this size, on the virtual clock.
struct TNyxHeadlessScreen {
  int32_t Width = 640;
  int32_t Height = 480;
};

// Starts the modules in its constructor and stops them in its destructor. One at a time per
// process: a second one while the first lives raises std::logic_error. When a module's start-up
// raises, the modules already started are stopped again before the exception leaves.
class TNyxStartup {
 public:
  // A program: the backend NYX_BACKEND names (x11 when DISPLAY is set, else headless). Inline,
  // so only programs link the chooser.
  TNyxStartup() : TNyxStartup(CreateBackendFromEnvironment()) {}
  explicit TNyxStartup(std::unique_ptr<IWndBackend> Backend, TNyxStartupStage Last = ssAll);
  // Tests and off-screen tools: a headless screen on the virtual clock.
  explicit TNyxStartup(TNyxHeadlessScreen Screen, TNyxStartupStage Last = ssAll);
  ~TNyxStartup();
  TNyxStartup(const TNyxStartup&) = delete;
  TNyxStartup& operator=(const TNyxStartup&) = delete;

  TNyxStartupStage Last() const noexcept { return FLast; }
  // The headless backend this start-up made, or nil.
  HeadlessBackend* Headless() const noexcept { return FHeadless; }
  // Whether a start-up is running in this process.
  static bool Running() noexcept;

 private:
  void Start(std::unique_ptr<IWndBackend> Backend);
  void Stop() noexcept;
  TNyxStartupStage FLast;
  HeadlessBackend* FHeadless = nullptr;
  int32_t FStarted = 0;  // modules of the list started
};

}  // namespace nyx
