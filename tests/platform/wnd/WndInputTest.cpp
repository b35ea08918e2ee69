// Input, focus, capture, modal blocking, timers on the virtual clock, scroll-bar information,
// caption dragging and the shell opener.
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include "tests/platform/wnd/WndTestSupport.h"

namespace nyx::test {
namespace {

// The child's client origin on the screen is its parent's position plus its own, 50 + 20 = 70 on
// both axes. A click at (80, 90) must therefore arrive with LParam (10, 20), and the parent must
// get neither button message.
TEST_F(WndTest, ClicksReachTheWindowUnderThePointerInClientCoordinates) {
  HWND top = Make(WS_POPUP | WS_VISIBLE, 50, 50, 200, 200);
  HWND child = Make(WS_CHILD | WS_VISIBLE, 20, 20, 50, 50, top);
  Pump();
  // Creating and showing the windows has already logged messages, so the log is emptied after the
  // pump and holds just what the click causes.
  Log.clear();
  Screen->Click(80, 90);
  Pump();
  std::vector<Recorded> buttons;
  for (const Recorded& r : Log)
    if (r.Message == WM_LBUTTONDOWN || r.Message == WM_LBUTTONUP) buttons.push_back(r);
  ASSERT_EQ(buttons.size(), 2u);
  EXPECT_EQ(buttons[0].Window, child);
  EXPECT_EQ(buttons[0].Message, WM_LBUTTONDOWN);
  EXPECT_EQ(GetXLParam(buttons[0].LParam), 10);
  EXPECT_EQ(GetYLParam(buttons[0].LParam), 20);
  EXPECT_TRUE(buttons[0].WParam & MK_LBUTTON);
  EXPECT_EQ(buttons[1].Message, WM_LBUTTONUP);

  // With the capture, the pointer's messages go to the capturing window wherever it is.
  SetCapture(child);
  // The position check below reads Log.back(), so it counts on the mouse move being the last
  // message recorded. Clearing here also keeps the earlier click out of the count.
  Log.clear();
  // (240, 240) is still inside the parent, which ends at 250, but well outside the child, which
  // spans 70 to 120. Without the capture the parent would get this move.
  Screen->MouseMove(240, 240);
  Pump();
  ASSERT_EQ(Messages(child, {WM_MOUSEMOVE}).size(), 1u);
  EXPECT_EQ(GetXLParam(Log.back().LParam), 240 - 70);
  ReleaseCapture();
  EXPECT_EQ(Messages(child, {WM_CAPTURECHANGED}).size(), 1u);
}

// Two presses make a double click when they follow each other in one window whose class has
// CS_DBLCLKS. The first half alternates between two windows, so even the one with the style sees
// two plain presses.
TEST_F(WndTest, DoubleClicksNeedTheClassStyle) {
  WNDCLASS cls;
  cls.lpszClassName = "Dbl";
  cls.style = CS_DBLCLKS;
  RegisterClass(cls);
  HWND plain = Make(WS_POPUP | WS_VISIBLE, 0, 0, 50, 50);
  HWND dbl = Make(WS_POPUP | WS_VISIBLE, 100, 0, 50, 50, nullptr, 0, "Dbl");
  // The clicks run plain, dbl, plain, dbl. Each press has a press in the other window just before
  // it, so no pair can form.
  for (int i = 0; i < 2; ++i) {
    Screen->Click(10, 10);
    Screen->Click(110, 10);
  }
  Pump();
  EXPECT_EQ(Messages(plain, {WM_LBUTTONDOWN, WM_LBUTTONDBLCLK}),
            (std::vector<UINT>{WM_LBUTTONDOWN, WM_LBUTTONDOWN}));
  EXPECT_EQ(Messages(dbl, {WM_LBUTTONDOWN, WM_LBUTTONDBLCLK}),
            (std::vector<UINT>{WM_LBUTTONDOWN, WM_LBUTTONDOWN}));
  // The loop ended with a click in dbl, so without this one the next press there could pair with
  // it and shift the expected sequence.
  Screen->Click(10, 10);  // a click elsewhere in between: the next two start afresh
  Pump();
  Log.clear();
  Screen->Click(110, 10);
  Screen->Click(110, 10);
  Pump();
  // The second press arrives as WM_LBUTTONDBLCLK in place of WM_LBUTTONDOWN, not in addition to
  // it, so two clicks still give two entries.
  EXPECT_EQ(Messages(dbl, {WM_LBUTTONDOWN, WM_LBUTTONDBLCLK}),
            (std::vector<UINT>{WM_LBUTTONDOWN, WM_LBUTTONDBLCLK}));
}

// Follows keys from the display to the focused window. A key symbol that has a virtual key gives
// WM_KEYDOWN and WM_KEYUP, and its text gives one WM_CHAR per code point between them.
TEST_F(WndTest, KeysGoToTheFocusWithCharacters) {
  HWND top = Make(WS_POPUP | WS_VISIBLE, 0, 0, 100, 100);
  HWND edit = Make(WS_CHILD | WS_VISIBLE, 0, 0, 50, 20, top);
  EXPECT_EQ(GetActiveWindow(), top);
  EXPECT_EQ(GetFocus(), top);
  Log.clear();
  SetFocus(edit);
  // There is no pump between SetFocus and these checks, so both focus messages have to be sent
  // during the call and not queued.
  EXPECT_EQ(Messages(top, {WM_KILLFOCUS}).size(), 1u);
  EXPECT_EQ(Messages(edit, {WM_SETFOCUS}).size(), 1u);
  Log.clear();
  Screen->TypeKey('a', "a");
  Screen->TypeKey(0xff0d);  // Return, no text from the display
  Screen->TypeKey(0x20ac, "\xE2\x82\xAC");
  Pump();
  std::vector<std::pair<UINT, WPARAM>> keys;
  for (const Recorded& r : Log)
    if (r.Window == edit && (r.Message == WM_KEYDOWN || r.Message == WM_KEYUP || r.Message == WM_CHAR))
      keys.push_back({r.Message, r.WParam});
  // The symbol 'a' maps to the virtual key 'A' while the character keeps its case. Return yields
  // '\r' although the display sent no text. The last key has no virtual key here, so its three
  // UTF-8 bytes produce a lone WM_CHAR of 0x20AC with no key down or up around it.
  const std::vector<std::pair<UINT, WPARAM>> expected{
      {WM_KEYDOWN, 'A'}, {WM_CHAR, 'a'},        {WM_KEYUP, 'A'},   {WM_KEYDOWN, VK_RETURN},
      {WM_CHAR, '\r'},   {WM_KEYUP, VK_RETURN}, {WM_CHAR, 0x20ac},
  };
  EXPECT_EQ(keys, expected);

  // Typed text the display sends with a bad sequence: one U+FFFD for it, the rest as it came.
  Log.clear();
  // F0 9F 98 starts a four-byte sequence that 'b' cuts short, so those three bytes become a single
  // U+FFFD and 'b' survives. The complete sequence after it arrives as one WM_CHAR of 0x1F600, not
  // as two surrogates. The literal is split in two because \x98 followed directly by b would be
  // read as one longer hex escape.
  Screen->TypeKey(0,
                  "a\xF0\x9F\x98"
                  "b\xF0\x9F\x98\x80");
  Pump();
  std::vector<WPARAM> chars;
  for (const Recorded& r : Log)
    if (r.Window == edit && r.Message == WM_CHAR) chars.push_back(r.WParam);
  EXPECT_EQ(chars, (std::vector<WPARAM>{'a', 0xFFFD, 'b', 0x1F600}));

  // The wheel goes to the focus, whatever lies under the pointer.
  Log.clear();
  // The point (90, 90) lies in the parent but outside the 50 by 20 edit window. Two notches
  // towards the user arrive as one message whose delta is -2 * WHEEL_DELTA.
  Screen->Wheel(90, 90, -2);
  Pump();
  ASSERT_EQ(Messages(edit, {WM_MOUSEWHEEL}).size(), 1u);
  for (const Recorded& r : Log) {
    if (r.Message == WM_MOUSEWHEEL && r.Window == edit) {
      EXPECT_EQ(GetWheelDelta(r.WParam), -2 * WHEEL_DELTA);
    }
  }
}

// Checks three ways of blocking input to a window: disabling it, running a modal loop for another
// window, and setting the modal state by itself. After each one, the test lifts the block and
// relies on input reaching the window again.
TEST_F(WndTest, DisabledWindowsAndWindowsOutsideTheModalOneGetNoInput) {
  HWND main = Make(WS_POPUP | WS_VISIBLE, 0, 0, 100, 100);
  HWND dialog = Make(WS_POPUP | WS_VISIBLE, 200, 0, 100, 100, main);
  Pump();
  EnableWindow(main, false);
  Log.clear();
  Screen->Click(10, 10);
  Pump();
  EXPECT_TRUE(Messages(main, {WM_LBUTTONDOWN, WM_LBUTTONUP}).empty());
  EnableWindow(main, true);

  // Returning false leaves the message to its normal handling, so the handler merely adds the call
  // that ends the modal loop.
  Handler = [&](HWND h, UINT m, WPARAM, LPARAM, LRESULT*) {
    if (h == dialog && m == WM_LBUTTONUP) EndModal(dialog);
    return false;
  };
  // Both clicks are queued before the loop starts, because RunModalLoop does not return until
  // EndModal is called. The second click is what triggers that call.
  Log.clear();
  Screen->Click(10, 10);   // dropped: the dialog is modal
  Screen->Click(210, 10);  // reaches the dialog, which ends the loop
  RunModalLoop(dialog);
  EXPECT_TRUE(Messages(main, {WM_LBUTTONDOWN, WM_LBUTTONUP}).empty());
  EXPECT_EQ(Messages(dialog, {WM_LBUTTONDOWN, WM_LBUTTONUP}),
            (std::vector<UINT>{WM_LBUTTONDOWN, WM_LBUTTONUP}));
  // The modal window must be cleared once the loop has returned, otherwise the next click on main
  // would be dropped too.
  EXPECT_FALSE(GetModalWindow());
  Screen->Click(10, 10);
  Pump();
  EXPECT_EQ(Messages(main, {WM_LBUTTONDOWN}).size(), 1u);

  // A caller's own loop gets the same blocking from the modal state alone.
  BeginModalState(dialog);
  EXPECT_EQ(GetModalWindow(), dialog);
  Log.clear();
  Screen->Click(10, 10);
  Pump();
  EXPECT_TRUE(Messages(main, {WM_LBUTTONDOWN}).empty());
  // Begin and end have to be paired. The state set by BeginModalState would otherwise go on
  // blocking main after the caller's own loop is done.
  EndModalState(dialog);
  Screen->Click(10, 10);
  Pump();
  EXPECT_EQ(Messages(main, {WM_LBUTTONDOWN}).size(), 1u);
}

// The window is hidden, which does not matter to its timers. GetMessage moves the virtual clock to
// the next due time when the queue is empty, so each tick is seen at its exact millisecond and the
// test needs no tolerance.
TEST_F(WndTest, TimersTickOnTheVirtualClockWithoutSleeping) {
  HWND w = Make(WS_POPUP, 0, 0, 10, 10);
  int64_t start = 0, frequency = 0;
  QueryPerformanceFrequency(&frequency);
  EXPECT_EQ(frequency, 1000000000);
  QueryPerformanceCounter(&start);
  ASSERT_EQ(SetTimer(w, 1, 20), 1u);
  ASSERT_EQ(SetTimer(w, 2, 50), 2u);
  std::vector<std::pair<WPARAM, int64_t>> ticks;
  MSG msg;
  while (ticks.size() < 7 && GetMessage(&msg)) {
    if (msg.message == WM_TIMER) {
      int64_t now = 0;
      QueryPerformanceCounter(&now);
      // The counter runs in nanoseconds, as the frequency of 1000000000 shows, so dividing by
      // 1000000 gives milliseconds since the timers were set.
      ticks.push_back({msg.wParam, (now - start) / 1000000});
    }
    DispatchMessage(&msg);
  }
  // Timer 1 fires at each multiple of 20 and timer 2 at each multiple of 50. Both are due at 100,
  // where timer 1 comes first. These are the seven ticks at which the loop stops.
  const std::vector<std::pair<WPARAM, int64_t>> expected{{1, 20}, {1, 40},  {2, 50}, {1, 60},
                                                         {1, 80}, {1, 100}, {2, 100}};
  EXPECT_EQ(ticks, expected);
  EXPECT_TRUE(KillTimer(w, 1));
  // The first call removed the timer, so a second one finds nothing to kill and returns false.
  EXPECT_FALSE(KillTimer(w, 1));
  // SetTimer returns the timer's id on success, so 0 reports failure, here because the handle does
  // not belong to a window.
  EXPECT_EQ(SetTimer(HWND(0x7FFFFFu), 1, 10), 0u);
}

// A PeekMessage loop does two jobs: emptying the queue, which must end, and polling, which must
// let time pass. The first empty answer ends a drain, and the next call after it moves the clock
// on to the due timer.
TEST_F(WndTest, PollingLoopAdvancesTheVirtualClockButDrainingEnds) {
  HWND w = Make(WS_POPUP, 0, 0, 10, 10);
  SetTimer(w, 1, 20);
  MSG msg;
  // Draining what waits ends although a timer runs.
  int drained = 0;
  while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) ++drained;
  EXPECT_EQ(drained, 0);
  // Polling again gets the timer at once: the clock jumped instead of the caller spinning.
  ASSERT_TRUE(PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(msg.message, WM_TIMER);
  int64_t now = 0;
  QueryPerformanceCounter(&now);
  // The counter reads exactly 20 ms, so the clock started this test at zero and jumped just once,
  // to the timer's due time.
  EXPECT_EQ(now, 20000000);
}

TEST_F(WndTest, ScrollBarInformationDescribesBarThumbAndStates) {
  HWND w = Make(WS_POPUP | WS_VISIBLE | WS_VSCROLL, 100, 50, 120, 200, nullptr, WS_EX_CLIENTEDGE);
  SCROLLINFO si;
  si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
  si.nMin = 0;
  si.nMax = 99;
  si.nPage = 10;
  si.nPos = 200;  // clamped to the last page
  // The highest position is nMax - nPage + 1 = 99 - 10 + 1 = 90, which leaves the last full page
  // in view. SetScrollInfo returns the position after clamping, not the 200 that was asked for.
  EXPECT_EQ(SetScrollInfo(w, SB_VERT, &si, true), 90);
  SCROLLINFO got;
  got.fMask = SIF_ALL;
  ASSERT_TRUE(GetScrollInfo(w, SB_VERT, &got));
  EXPECT_EQ(got.nPos, 90);
  EXPECT_EQ(got.nPage, 10u);

  // The function is looked up by library and entry name and comes back untyped, so the cast has to
  // match the real signature exactly. A mismatch would compile and then fail at the call.
  auto entry = reinterpret_cast<bool (*)(HWND, int32_t, SCROLLBARINFO*)>(
      FindOptionalEntry("user32", "GetScrollBarInfo"));
  ASSERT_NE(entry, nullptr);
  SCROLLBARINFO info;
  ASSERT_TRUE(entry(w, OBJID_VSCROLL, &info));
  const int32_t e = GetSystemMetrics(SM_CXEDGE), vs = GetSystemMetrics(SM_CXVSCROLL),
                arrow = GetSystemMetrics(SM_CYVSCROLL);
  EXPECT_EQ(info.cbSize, 60u);
  // The bar is in screen coordinates. The window's right edge is 100 + 120 and its bottom 50 +
  // 200, and the client edge of width e lies outside the bar on the top, right and bottom.
  EXPECT_EQ(info.rcScrollBar, (RECT{100 + 120 - e - vs, 50 + e, 100 + 120 - e, 50 + 200 - e}));
  EXPECT_EQ(info.dxyLineButton, arrow);
  // The track is the bar's length without its two arrows. The thumb takes the share of it that a
  // page has of the range, 10 of the 100 positions from 0 to 99, which is a tenth.
  const int32_t track = (200 - 2 * e) - 2 * arrow;
  const int32_t thumb = track * 10 / 100;
  // Thumb positions are measured from the bar's own top, so the end of the track is the bar's
  // length less one arrow.
  EXPECT_EQ(info.xyThumbBottom, (200 - 2 * e) - arrow);  // at the end: pos is the last page
  EXPECT_EQ(info.xyThumbBottom - info.xyThumbTop, thumb);
  // Entry 0 describes the bar as a whole, entry 1 the up arrow and entry 4 the area between the
  // thumb and the down arrow.
  EXPECT_EQ(info.rgstate[0], 0u);
  EXPECT_EQ(info.rgstate[4], STATE_SYSTEM_INVISIBLE);  // no page area after the thumb

  // Asking about a bar that the window lacks still succeeds. Its absence is reported through the
  // state and not through the return value.
  ASSERT_TRUE(GetScrollBarInfo(w, OBJID_HSCROLL, &info));
  EXPECT_EQ(info.rgstate[0], STATE_SYSTEM_INVISIBLE);
  EnableScrollBar(w, SB_VERT, ESB_DISABLE_BOTH);
  ASSERT_TRUE(GetScrollBarInfo(w, OBJID_VSCROLL, &info));
  EXPECT_EQ(info.rgstate[0], STATE_SYSTEM_UNAVAILABLE);
  EXPECT_EQ(info.rgstate[1], STATE_SYSTEM_UNAVAILABLE);
  EXPECT_FALSE(GetScrollBarInfo(w, -4, &info));

  // The value starts at 7 so that reading 0 afterwards proves the call wrote to it.
  int32_t prop = 7;
  EXPECT_TRUE(FlatSB_GetScrollProp(w, WSB_PROP_VSTYLE, &prop));
  EXPECT_EQ(prop, 0);

  // ShowScrollBar adds a bar to the frame; the client area gives up its height.
  RECT withoutH, withH;
  GetClientRect(w, &withoutH);
  EXPECT_TRUE(ShowScrollBar(w, SB_HORZ, true));
  GetClientRect(w, &withH);
  EXPECT_EQ(withoutH.Bottom - withH.Bottom, GetSystemMetrics(SM_CYHSCROLL));
  ASSERT_TRUE(GetScrollBarInfo(w, OBJID_HSCROLL, &info));
  EXPECT_EQ(info.rgstate[0], 0u);
  ShowScrollBar(w, SB_HORZ, false);

  // The bar goes when its range no longer needs it, and the client area grows back.
  RECT before, after;
  GetClientRect(w, &before);
  // The mask leaves out the position. With nMax at 5 there are six positions, fewer than the page
  // of 10, so nothing is left to scroll and the bar's width goes back to the client area.
  si.fMask = SIF_RANGE | SIF_PAGE;
  si.nMax = 5;
  SetScrollInfo(w, SB_VERT, &si, true);
  GetClientRect(w, &after);
  EXPECT_EQ(after.Right - before.Right, vs);
}

// The window sits at the screen's origin without a frame, and nothing in the test answers
// WM_VSCROLL. The position therefore stays at 0 between the clicks, and the geometry read once at
// the start remains valid for them all.
TEST_F(WndTest, ClicksAndDragsOnTheBarScroll) {
  HWND w = Make(WS_POPUP | WS_VISIBLE | WS_VSCROLL, 0, 0, 100, 200);
  SCROLLINFO si;
  si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
  si.nMax = 99;
  si.nPage = 10;
  si.nPos = 0;
  SetScrollInfo(w, SB_VERT, &si, true);
  Pump();
  SCROLLBARINFO info;
  GetScrollBarInfo(w, OBJID_VSCROLL, &info);
  const int32_t x = (info.rcScrollBar.Left + info.rcScrollBar.Right) / 2;
  Log.clear();
  Screen->Click(x, info.rcScrollBar.Top + 2);                          // up arrow
  Screen->Click(x, info.rcScrollBar.Bottom - 2);                       // down arrow
  Screen->Click(x, info.rcScrollBar.Bottom - info.dxyLineButton - 2);  // page below the thumb
  // Drag the thumb to the bottom.
  const int32_t thumbY = info.rcScrollBar.Top + (info.xyThumbTop + info.xyThumbBottom) / 2;
  Screen->MouseMove(x, thumbY);
  Screen->MouseButton(x, thumbY, kButtonLeft, true);
  // The pointer ends 50 pixels below the bar, so the tracked position has to stop at the maximum,
  // 99 - 10 + 1 = 90.
  Screen->MouseMove(x, info.rcScrollBar.Bottom + 50);
  Screen->MouseButton(x, info.rcScrollBar.Bottom + 50, kButtonLeft, false);
  Pump();
  std::vector<std::pair<uint16_t, uint16_t>> codes;
  // SB_ENDSCROLL is left out so that the list holds just the actions themselves. The high word
  // carries the thumb's position for the two thumb codes.
  for (const Recorded& r : Log)
    if (r.Message == WM_VSCROLL && LoWord(r.WParam) != SB_ENDSCROLL)
      codes.push_back({LoWord(r.WParam), HiWord(r.WParam)});
  // The press on the thumb reports a first SB_THUMBTRACK at 0, before any movement. The drag then
  // tracks to 90, and the release confirms it with SB_THUMBPOSITION.
  const std::vector<std::pair<uint16_t, uint16_t>> expected{{SB_LINEUP, 0},      {SB_LINEDOWN, 0},
                                                            {SB_PAGEDOWN, 0},    {SB_THUMBTRACK, 0},
                                                            {SB_THUMBTRACK, 90}, {SB_THUMBPOSITION, 90}};
  EXPECT_EQ(codes, expected);
}

TEST_F(WndTest, AHeldArrowRepeatsUntilReleased) {
  HWND w = Make(WS_POPUP | WS_VISIBLE | WS_VSCROLL, 0, 0, 100, 200);
  SCROLLINFO si;
  si.fMask = SIF_RANGE | SIF_PAGE;
  si.nMax = 99;
  si.nPage = 10;
  SetScrollInfo(w, SB_VERT, &si, true);
  Pump();
  SCROLLBARINFO info;
  GetScrollBarInfo(w, OBJID_VSCROLL, &info);
  // Four pixels in from the bar's left and bottom edges falls on the down arrow.
  const int32_t x = info.rcScrollBar.Left + 4, y = info.rcScrollBar.Bottom - 4;
  auto count = [&](WPARAM code) {
    size_t n = 0;
    for (const Recorded& r : Log) n += r.Message == WM_VSCROLL && LoWord(r.WParam) == code;
    return n;
  };
  Log.clear();
  Screen->MouseMove(x, y);
  // The press scrolls one line at once. Later lines come from the clock, which the test moves by
  // hand to land on either side of each deadline.
  Screen->MouseButton(x, y, kButtonLeft, true);
  Pump();
  EXPECT_EQ(count(SB_LINEDOWN), 1u);
  Screen->AdvanceClock(399'000'000);
  Pump();
  EXPECT_EQ(count(SB_LINEDOWN), 1u);  // not before the repeat delay
  // 399 ms plus this 1 ms makes the 400 ms repeat delay, so the second line arrives now. After
  // that a line follows 50 ms later.
  Screen->AdvanceClock(1'000'000);
  Pump();
  EXPECT_EQ(count(SB_LINEDOWN), 2u);
  Screen->AdvanceClock(50'000'000);
  Pump();
  EXPECT_EQ(count(SB_LINEDOWN), 3u);
  EXPECT_EQ(count(SB_ENDSCROLL), 0u);
  Screen->MouseButton(x, y, kButtonLeft, false);
  Pump();
  // Half a second would be enough for many repeats, so an unchanged count shows that the release
  // stopped them.
  Screen->AdvanceClock(500'000'000);
  Pump();
  EXPECT_EQ(count(SB_LINEDOWN), 3u);
  EXPECT_EQ(count(SB_ENDSCROLL), 1u);
}

// The press takes hold at (150, y) and the pointer moves by (30, 40). The window has to follow by
// the same amount, from {100, 100, 300, 200} to {130, 140, 330, 240}, with its size unchanged.
TEST_F(WndTest, DraggingTheCaptionMovesTheWindowAndCloseButtonCloses) {
  HWND w = Make(WS_CAPTION | WS_SYSMENU | WS_VISIBLE, 100, 100, 200, 100);
  Pump();
  const int32_t y = 100 + GetSystemMetrics(SM_CXDLGFRAME) + 5;
  Screen->MouseMove(150, y);
  Screen->MouseButton(150, y, kButtonLeft, true);
  Pump();
  Screen->MouseMove(180, y + 40);
  Screen->MouseButton(180, y + 40, kButtonLeft, false);
  Pump();
  RECT r;
  GetWindowRect(w, &r);
  EXPECT_EQ(r, (RECT{130, 140, 330, 240}));
  EXPECT_EQ(SendMessage(w, WM_NCHITTEST, 0, MakeLParam(150, y + 40)), HTCAPTION);
  // The close button sits at the right end of the caption.
  const int32_t cx = 330 - GetSystemMetrics(SM_CXDLGFRAME) - 6,
                cy = 140 + GetSystemMetrics(SM_CXDLGFRAME) + 6;
  EXPECT_EQ(SendMessage(w, WM_NCHITTEST, 0, MakeLParam(cx, cy)), HTCLOSE);
  // No handler is set, so the close request gets its default treatment, which destroys the window.
  Screen->Click(cx, cy);
  Pump();
  EXPECT_FALSE(IsWindow(w));
}

TEST_F(WndTest, DraggingASizingBorderResizes) {
  HWND w = Make(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 100, 300, 200);
  Pump();
  const int32_t f = GetSystemMetrics(SM_CXFRAME);
  // The cases share one window and run in order, each starting from the rectangle the one before
  // left behind. Dragging the right edge by 40 turns 400 into 440, which the later rows build on.
  // Right and bottom edges are exclusive, hence the - 1 to hit the last pixel. Reordering or
  // removing a row means recomputing those after it.
  struct Case {
    int32_t X, Y;
    LRESULT Hit;
    int32_t DX, DY;
    RECT After;
  } cases[] = {
      {400 - 1, 200, HTRIGHT, 40, 0, {100, 100, 440, 300}},
      {100 + 200, 300 - 1, HTBOTTOM, 0, -30, {100, 100, 440, 270}},
      {100, 100, HTTOPLEFT, -10, -20, {90, 80, 440, 270}},
      // Shrinking stops at the smallest tracking size.
      {440 - 1, 200, HTRIGHT, -1000, 0, {90, 80, 90 + GetSystemMetrics(SM_CXMINTRACK), 270}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SendMessage(w, WM_NCHITTEST, 0, MakeLParam(c.X, c.Y)), c.Hit) << c.X << "," << c.Y;
    Screen->MouseMove(c.X, c.Y);
    Screen->MouseButton(c.X, c.Y, kButtonLeft, true);
    Screen->MouseMove(c.X + c.DX, c.Y + c.DY);
    Screen->MouseButton(c.X + c.DX, c.Y + c.DY, kButtonLeft, false);
    Pump();
    RECT r;
    GetWindowRect(w, &r);
    EXPECT_EQ(r, c.After) << c.Hit;
  }
  // Five pixels inside the sizing border, measured from the final corner at (90, 80), the caption
  // begins.
  EXPECT_EQ(SendMessage(w, WM_NCHITTEST, 0, MakeLParam(90 + f + 5, 80 + f + 5)), HTCAPTION);
}

TEST_F(WndTest, MaximiseFillsTheScreenAndRestoreBringsTheBoundsBack) {
  HWND w = Make(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 100, 300, 200);
  Pump();
  // The maximise button: one caption button left of the close button.
  const int32_t f = GetSystemMetrics(SM_CXFRAME), bw = GetSystemMetrics(SM_CXSIZE);
  // Counting back from the right edge at 400, this skips the frame and the whole close button,
  // then goes half a button further to reach the middle of the maximise button.
  const int32_t x = 400 - f - bw - bw / 2, y = 100 + f + GetSystemMetrics(SM_CYCAPTION) / 2;
  ASSERT_EQ(SendMessage(w, WM_NCHITTEST, 0, MakeLParam(x, y)), HTMAXBUTTON);
  Log.clear();
  Screen->Click(x, y);
  Pump();
  RECT r;
  GetWindowRect(w, &r);
  EXPECT_EQ(r, (RECT{0, 0, 640, 480}));
  EXPECT_TRUE(GetWindowLong(w, GWL_STYLE) & WS_MAXIMIZE);
  // WM_SIZE may be logged more than once, so the loop looks for one with SIZE_MAXIMIZED instead of
  // expecting a fixed place in the log.
  bool maximisedSize = false;
  for (const Recorded& m : Log)
    maximisedSize = maximisedSize || (m.Message == WM_SIZE && m.WParam == SIZE_MAXIMIZED);
  EXPECT_TRUE(maximisedSize);
  // The expected rectangle is the one from before the click, so maximising must have kept it
  // somewhere other than the current bounds.
  ShowWindow(w, SW_RESTORE);
  GetWindowRect(w, &r);
  EXPECT_EQ(r, (RECT{100, 100, 400, 300}));
  EXPECT_FALSE(GetWindowLong(w, GWL_STYLE) & WS_MAXIMIZE);
}

TEST_F(WndTest, DisplayCloseRequestAndAltF4BecomeWmClose) {
  HWND w = Make(WS_CAPTION | WS_VISIBLE, 0, 0, 100, 100);
  HWND child = Make(WS_CHILD | WS_VISIBLE, 0, 0, 20, 20, w);
  Handler = [](HWND, UINT m, WPARAM, LPARAM, LRESULT*) { return m == WM_CLOSE; };  // refuse to close
  // The window is the one top-level window here, so its surface is at the front of the stacking
  // list.
  Screen->RequestClose(Screen->Stacking().front());
  Pump();
  EXPECT_EQ(Messages(w, {WM_CLOSE}).size(), 1u);
  // The focus is on the child, so Alt+F4 reaches it first as WM_SYSKEYDOWN. The resulting WM_CLOSE
  // goes to the top-level window instead. The log is not cleared in between, so the count there
  // rises from 1 to 2.
  SetFocus(child);
  Screen->TypeKey(0xffc1, "", kModAlt);  // F4
  Pump();
  EXPECT_EQ(Messages(child, {WM_SYSKEYDOWN}).size(), 1u);
  EXPECT_EQ(Messages(w, {WM_CLOSE}).size(), 2u);
  EXPECT_TRUE(IsWindow(w));
  // With the refusing handler gone, the same key press now runs through to the default close and
  // destroys the window.
  Handler = nullptr;
  Screen->TypeKey(0xffc1, "", kModAlt);
  Pump();
  EXPECT_FALSE(IsWindow(w));
}

class ShellTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the X characters in place, so this has to be a writable array and not a
    // pointer to a literal.
    char pattern[] = "/tmp/nyx-shell-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    Dir = pattern;
  }
  void TearDown() override {
    // The environment belongs to the whole process, so the variable is removed before other tests
    // run. The files go before the directory because rmdir refuses one that is not empty. Removing
    // a file that a test did not create simply fails without effect.
    unsetenv("NYX_OPENER");
    std::remove((Dir + "/args").c_str());
    std::remove((Dir + "/opener").c_str());
    rmdir(Dir.c_str());
  }
  std::string Dir;
};

TEST_F(ShellTest, OpenerGetsTheAddressAsOneArgumentWithoutAShell) {
  const std::string script = Dir + "/opener";
  {
    // The inner scope closes the stream before the script is run. Otherwise its text might still
    // be buffered, and a file open for writing may be refused for execution.
    std::ofstream out(script);
    // The script records how many arguments it got and the first one. It writes to a temporary
    // name and then renames it, so the polling below sees either no file or a complete one.
    out << "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$1\" > \"$(dirname \"$0\")/args.tmp\"\nmv \"$(dirname "
           "\"$0\")/args.tmp\" "
           "\"$(dirname \"$0\")/args\"\n";
  }
  chmod(script.c_str(), 0755);
  setenv("NYX_OPENER", script.c_str(), 1);
  // A shell would split this at the spaces and the semicolon and expand $HOME and the backticks.
  // An argument count of 1 and an unchanged text show that none of that happened.
  const std::string url = "https://shop.example/buy?a=1&b=2; rm -rf $HOME `x` 'q'";
  const ShellResult result = ShellExecute(nullptr, "open", url);
  EXPECT_TRUE(result.Ok) << result.Error;
  std::string text;
  // The opener runs as a separate process and may finish after ShellExecute returns, so the test
  // waits for its output for up to 200 times 10 ms, about two seconds.
  for (int i = 0; i < 200 && text.empty(); ++i) {
    std::ifstream in(Dir + "/args");
    std::stringstream ss;
    ss << in.rdbuf();
    text = ss.str();
    if (text.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_EQ(text, "1\n" + url + "\n");
}

TEST_F(ShellTest, FailuresAreReportedNotThrown) {
  // The path points into the fresh directory, where no such file exists, so starting the program
  // itself fails and the error has to name it.
  setenv("NYX_OPENER", (Dir + "/missing-opener").c_str(), 1);
  ShellResult r = ShellExecute(nullptr, "open", "https://example.org/");
  EXPECT_FALSE(r.Ok);
  EXPECT_NE(r.Error.find("missing-opener"), std::string::npos);
  // The standard command false starts normally and exits with status 1, which covers an opener
  // that runs but reports failure.
  setenv("NYX_OPENER", "false", 1);
  r = ShellExecute(nullptr, "open", "https://example.org/");
  EXPECT_FALSE(r.Ok);
  EXPECT_NE(r.Error.find("exit status 1"), std::string::npos);
  EXPECT_FALSE(ShellExecute(nullptr, "print", "x").Ok);
  EXPECT_FALSE(ShellExecute(nullptr, "open", "").Ok);
}

}  // namespace
}  // namespace nyx::test
