// The window-system test fixture: a fresh headless screen with the virtual clock for every
// test, and a recording window procedure.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/backend/headless/HeadlessBackend.h"
#include "platform/gdi/Gdi.h"
#include "platform/wnd/Wnd.h"
#include "tests/support/HeadlessTest.h"

namespace nyx::test {

struct Recorded {
  HWND Window;
  UINT Message;
  WPARAM WParam;
  LPARAM LParam;
  UINT PosFlags;  // WM_WINDOWPOSCHANGING/CHANGED: the record's flags
};

// The window system alone, on a 640 x 480 screen.
class WndTest : public HeadlessTest {
 protected:
  WndTest() : HeadlessTest({640, 480}, ssWindows) {}
  void SetUp() override {
    HeadlessTest::SetUp();
    Screen = Display;
  }
  void TearDown() override {
    Handler = nullptr;  // it may refer to the test body's locals
    Screen = nullptr;
    HeadlessTest::TearDown();
  }

  // A window whose procedure records every message, then lets `handler` (when set) answer
  // before the default procedure.
  HWND Make(uint32_t style, int32_t x, int32_t y, int32_t w, int32_t h, HWND parent = nullptr,
            uint32_t exStyle = 0, const std::string& cls = "TestWindow") {
    HWND hwnd = CreateWindowEx(exStyle, cls, "", style, x, y, w, h, parent);
    if (hwnd)
      SetWindowProc(hwnd, [this](HWND h, UINT m, WPARAM wp, LPARAM lp) { return Proc(h, m, wp, lp); });
    return hwnd;
  }

  LRESULT Proc(HWND h, UINT m, WPARAM wp, LPARAM lp) {
    UINT flags = 0;
    if (m == WM_WINDOWPOSCHANGING || m == WM_WINDOWPOSCHANGED)
      flags = reinterpret_cast<WINDOWPOS*>(lp)->flags;
    Log.push_back({h, m, wp, lp, flags});
    if (Handler) {
      LRESULT result = 0;
      if (Handler(h, m, wp, lp, &result)) return result;
    }
    return DefWindowProc(h, m, wp, lp);
  }

  std::vector<UINT> Messages(HWND h, std::initializer_list<UINT> only = {}) const {
    std::vector<UINT> out;
    for (const Recorded& r : Log) {
      if (r.Window != h) continue;
      if (only.size() && std::find(only.begin(), only.end(), r.Message) == only.end()) continue;
      out.push_back(r.Message);
    }
    return out;
  }

  HeadlessBackend* Screen = nullptr;
  std::vector<Recorded> Log;
  std::function<bool(HWND, UINT, WPARAM, LPARAM, LRESULT*)> Handler;
};

}  // namespace nyx::test
