// Helpers shared by the end-to-end tests: running the message loop against a real X server,
// which answers in its own time.
#pragma once

#include <chrono>
#include <functional>

#include "platform/wnd/Wnd.h"

namespace nyx::test {

// Dispatches messages and presents until `done` answers true or `ms` milliseconds of real time
// have passed; answers `done()` at the end.
inline bool PumpUntil(const std::function<bool()>& done, int ms = 3000) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  MSG msg;
  while (std::chrono::steady_clock::now() < end) {
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessage(&msg);
    }
    FlushWindows();
    if (done()) return true;
    WaitMessage(20);
  }
  return done();
}

}  // namespace nyx::test
