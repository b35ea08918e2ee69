// Helpers shared by the end-to-end tests: running the message loop against a real X server,
// which answers in its own time.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "platform/ui/Controls.h"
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

// Clicks the middle of a control through the X server.
inline void ClickOn(const TControl& control) {
  const POINT p = control.ClientToScreen(POINT{control.Width() / 2, control.Height() / 2});
  const std::string cmd = "xdotool mousemove " + std::to_string(p.X) + " " + std::to_string(p.Y) + " click 1";
  EXPECT_EQ(std::system(cmd.c_str()), 0) << "xdotool is needed for the e2e tests";
}

// The root window's pixels in a rectangle of the screen as another program sees them, as
// 0x00RRGGBB rows; empty when the screenshot could not be taken.
inline std::vector<uint32_t> RootPixels(POINT at, int32_t width, int32_t height) {
  FlushWindows();
  const std::string file = "/tmp/nyx-e2e-" + std::to_string(getpid()) + ".rgb";
  const std::string cmd = "import -window root -crop " + std::to_string(width) + "x" +
                          std::to_string(height) + "+" + std::to_string(at.X) + "+" + std::to_string(at.Y) +
                          " -depth 8 rgb:" + file + " 2>/dev/null";
  std::vector<uint32_t> pixels;
  if (std::system(cmd.c_str()) != 0) return pixels;
  std::ifstream in(file, std::ios::binary);
  const std::vector<unsigned char> rgb((std::istreambuf_iterator<char>(in)),
                                       std::istreambuf_iterator<char>());
  std::remove(file.c_str());
  for (size_t i = 0; i + 2 < rgb.size(); i += 3)
    pixels.push_back(static_cast<uint32_t>(rgb[i]) << 16 | static_cast<uint32_t>(rgb[i + 1]) << 8 |
                     rgb[i + 2]);
  return pixels;
}

}  // namespace nyx::test
