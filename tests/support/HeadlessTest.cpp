/*
 * Starts the program on a virtual screen for each test and drives its messages and clock. SetUp
 * must come first, because PumpFor works through the Display it sets. PumpFor alternates small
 * clock steps with Pump, so due timers are dispatched without real waiting.
 */
#include "tests/support/HeadlessTest.h"

#include "platform/ui/Forms.h"
#include "platform/wnd/Wnd.h"

namespace nyx::test {

void HeadlessTest::SetUp() {
  FStartup = std::make_unique<TNyxStartup>(FSize, FLast);
  Display = FStartup->Headless();
}

void HeadlessTest::TearDown() {
  // Cleared before the start-up object it was obtained from is destroyed.
  Display = nullptr;
  FStartup.reset();
}

void HeadlessTest::Pump() {
  if (Application) {
    Application->ProcessMessages();
    return;
  }
  MSG msg;
  // The guard ends the loop after 10000 messages even if handlers keep posting new ones.
  for (int guard = 0; guard < 10000 && PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE); ++guard) {
    TranslateMessage(&msg);
    DispatchMessage(&msg);
  }
}

void HeadlessTest::PumpFor(int32_t Milliseconds) {
  // Step by the smallest timer period so no tick is skipped.
  for (int32_t left = Milliseconds; left > 0; left -= 10) {
    // 25 ms runs as steps of 10, 10 and 5, each turned into nanoseconds.
    Display->AdvanceClock(static_cast<int64_t>(left < 10 ? left : 10) * 1'000'000);
    Pump();
  }
}

COLORREF HeadlessTest::ScreenPixel(int32_t X, int32_t Y) {
  HDC dc = GetDC(nullptr);
  const COLORREF c = GetPixel(dc, X, Y);
  ReleaseDC(nullptr, dc);
  return c;
}

COLORREF HeadlessTest::Desktop(int32_t X, int32_t Y) {
  const uint32_t p = HeadlessBackend::DesktopPixel(X, Y);
  return RGB(static_cast<uint8_t>(p >> 16), static_cast<uint8_t>(p >> 8), static_cast<uint8_t>(p));
}

}  // namespace nyx::test
