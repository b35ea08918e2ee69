// The one headless test fixture: a virtual screen of the fixture's size on the virtual clock,
// the program's start-up sequence up to the floor the tests stand on, and the helpers every
// layer's tests share. The fixtures of the layers derive from it.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

#include "platform/backend/headless/HeadlessBackend.h"
#include "platform/gdi/Gdi.h"
#include "startup/NyxStartup.h"

namespace nyx::test {

class HeadlessTest : public ::testing::Test {
 protected:
  explicit HeadlessTest(TNyxHeadlessScreen Size = {640, 480}, TNyxStartupStage Last = ssAll)
      : FSize(Size), FLast(Last) {}

  // Derived fixtures call these first and last.
  void SetUp() override;
  void TearDown() override;

  // Dispatches everything waiting, paints included, through the application when the forms
  // are started. Timers only fire when their time has come, so the virtual clock stands still.
  void Pump();
  // Lets the virtual clock run Milliseconds further, dispatching what falls due meanwhile.
  void PumpFor(int32_t Milliseconds);
  // The composed screen at (X, Y), read back through the screen DC.
  static COLORREF ScreenPixel(int32_t X, int32_t Y);
  // The desktop behind every window at (X, Y).
  static COLORREF Desktop(int32_t X, int32_t Y);

  TNyxHeadlessScreen ScreenSize() const noexcept { return FSize; }
  TNyxStartup* Startup() const noexcept { return FStartup.get(); }

  // The virtual screen; nil outside SetUp/TearDown.
  HeadlessBackend* Display = nullptr;

 private:
  TNyxHeadlessScreen FSize;
  TNyxStartupStage FLast;
  std::unique_ptr<TNyxStartup> FStartup;
};

}  // namespace nyx::test
