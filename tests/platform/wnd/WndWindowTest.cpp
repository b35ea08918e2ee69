// Windows: creation, frames from the styles, the show/hide message sequence, z-order with
// topmost windows, destruction order, subclassing and the queue.
#include <algorithm>

#include "tests/platform/wnd/WndTestSupport.h"

namespace nyx::test {
namespace {

// The window is made without WS_VISIBLE, so it starts hidden and ShowWindow has a real change to
// make. Log is emptied before each of the three steps, so each check sees only the messages its
// own call caused.
TEST_F(WndTest, ShowSendsShowWindowThenPositionPairWithShowFlag) {
  HWND w = Make(WS_POPUP, 10, 10, 100, 80);
  Log.clear();
  ShowWindow(w, SW_SHOW);
  const auto seq = Messages(w, {WM_SHOWWINDOW, WM_WINDOWPOSCHANGING, WM_WINDOWPOSCHANGED, WM_ACTIVATE});
  // WM_ACTIVATE lands inside the position pair: the window is activated after the change is
  // announced but before it is reported as done. Messages filters by kind but keeps arrival order,
  // so this comparison checks the order too.
  ASSERT_EQ(seq, (std::vector<UINT>{WM_SHOWWINDOW, WM_WINDOWPOSCHANGING, WM_ACTIVATE, WM_WINDOWPOSCHANGED}));
  for (const Recorded& r : Log) {
    if (r.Window == w && (r.Message == WM_WINDOWPOSCHANGING || r.Message == WM_WINDOWPOSCHANGED)) {
      // PosFlags was copied by Proc while the message was being handled; the WINDOWPOS behind the
      // logged LParam may be gone by now and must not be read here.
      EXPECT_TRUE(r.PosFlags & SWP_SHOWWINDOW);
    }
  }
  EXPECT_TRUE(IsWindowVisible(w));

  // Showing a shown window again is no showing: no SWP_SHOWWINDOW reaches the window.
  Log.clear();
  // The NOMOVE, NOSIZE and NOZORDER flags make the null and the zeros irrelevant, which leaves
  // SWP_SHOWWINDOW as the only request.
  SetWindowPos(w, nullptr, 0, 0, 0, 0, SWP_SHOWWINDOW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER);
  for (const Recorded& r : Log) {
    if (r.Message == WM_WINDOWPOSCHANGING) {
      EXPECT_FALSE(r.PosFlags & SWP_SHOWWINDOW);
    }
  }

  Log.clear();
  ShowWindow(w, SW_HIDE);
  EXPECT_EQ(Messages(w, {WM_SHOWWINDOW, WM_WINDOWPOSCHANGING, WM_WINDOWPOSCHANGED}),
            (std::vector<UINT>{WM_SHOWWINDOW, WM_WINDOWPOSCHANGING, WM_WINDOWPOSCHANGED}));
  // This reads the first message of any kind since the clear, so hiding must begin with
  // WM_SHOWWINDOW, whose wParam is 0 when a window is being hidden.
  EXPECT_EQ(Log.front().WParam, 0u);
  for (const Recorded& r : Log) {
    if (r.Message == WM_WINDOWPOSCHANGED) {
      EXPECT_TRUE(r.PosFlags & SWP_HIDEWINDOW);
    }
  }
  EXPECT_FALSE(IsWindowVisible(w));
  // A hidden window keeps its surface in the stacking list; only the surface's visibility changes.
  EXPECT_FALSE(Screen->IsSurfaceVisible(Screen->Stacking().front()));
}

TEST_F(WndTest, PositionChangingHandlerCanRewriteTheRecord) {
  HWND w = Make(WS_POPUP | WS_VISIBLE, 10, 10, 100, 80);
  Handler = [](HWND, UINT m, WPARAM, LPARAM lp, LRESULT*) {
    if (m == WM_WINDOWPOSCHANGING) {
      auto* pos = reinterpret_cast<WINDOWPOS*>(lp);
      pos->x = 200;
      pos->cx = 50;
    }
    // False lets Proc pass the message on to DefWindowProc. The edits still count, because they
    // were made in the caller's record that lp points to.
    return false;
  };
  Log.clear();
  MoveWindow(w, 30, 40, 120, 90, true);
  RECT r;
  GetWindowRect(w, &r);
  // The handler's x 200 and width 50 win, giving 200 to 250; y 40 and height 90 come unchanged
  // from MoveWindow, giving 40 to 130.
  EXPECT_EQ(r, (RECT{200, 40, 250, 130}));
  EXPECT_EQ(Messages(w, {WM_WINDOWPOSCHANGED, WM_SIZE, WM_MOVE}),
            (std::vector<UINT>{WM_WINDOWPOSCHANGED, WM_SIZE, WM_MOVE}));
  ASSERT_TRUE(Screen->SurfaceBounds(Screen->Stacking().front()).has_value());
  // The backend surface has to follow the rewritten record as well, not the numbers passed to
  // MoveWindow.
  EXPECT_EQ(*Screen->SurfaceBounds(Screen->Stacking().front()), (BackendRect{200, 40, 250, 130}));
}

struct FrameCase {
  const char* Name;
  uint32_t Style;
  uint32_t ExStyle;
  int32_t Left, Top, Right, Bottom;  // client inset from each side, from the metrics
};

// Expected insets are built from the system metrics rather than fixed pixels, so the table states
// which metric applies to which side and survives a change of their values.
TEST_F(WndTest, ClientAreaFollowsTheStylesWithClassicMetrics) {
  const int32_t b = GetSystemMetrics(SM_CXBORDER), d = GetSystemMetrics(SM_CXDLGFRAME),
                f = GetSystemMetrics(SM_CXFRAME), cap = GetSystemMetrics(SM_CYCAPTION),
                small = GetSystemMetrics(SM_CYSMCAPTION), e = GetSystemMetrics(SM_CXEDGE),
                vs = GetSystemMetrics(SM_CXVSCROLL), hs = GetSystemMetrics(SM_CYHSCROLL);
  // With a caption height of zero, the caption rows could not tell a missing caption from a
  // present one.
  ASSERT_GT(cap, 0);
  // Scroll bars take space only on the right and bottom, in addition to the edge: that row leaves
  // a client width of 200 - e - (e + vs).
  const FrameCase cases[] = {
      {"popup", WS_POPUP, 0, 0, 0, 0, 0},
      {"border", WS_POPUP | WS_BORDER, 0, b, b, b, b},
      {"caption", WS_CAPTION | WS_SYSMENU, 0, d, d + cap, d, d},
      {"sizeable", WS_OVERLAPPEDWINDOW, 0, f, f + cap, f, f},
      {"tool window", WS_CAPTION, WS_EX_TOOLWINDOW, d, d + small, d, d},
      {"client edge", WS_POPUP, WS_EX_CLIENTEDGE, e, e, e, e},
      {"edge and scroll bars", WS_POPUP | WS_VSCROLL | WS_HSCROLL, WS_EX_CLIENTEDGE, e, e, e + vs, e + hs},
      {"modal dialog frame", WS_POPUP, WS_EX_DLGMODALFRAME, d, d, d, d},
  };
  for (const FrameCase& c : cases) {
    SCOPED_TRACE(c.Name);
    HWND w = CreateWindowEx(c.ExStyle, "Frame", "", c.Style, 0, 0, 200, 150, nullptr);
    const POINT o = GetClientOffset(w);
    RECT client;
    GetClientRect(w, &client);
    EXPECT_EQ(o.X, c.Left);
    EXPECT_EQ(o.Y, c.Top);
    // A client rectangle starts at 0, 0, so Right and Bottom are the client width and height.
    EXPECT_EQ(client.Right, 200 - c.Left - c.Right);
    EXPECT_EQ(client.Bottom, 150 - c.Top - c.Bottom);
    DestroyWindow(w);
  }
}

TEST_F(WndTest, ChildCoordinatesMapThroughParentClientAreas) {
  HWND top = Make(WS_CAPTION | WS_VISIBLE, 100, 50, 300, 200);
  HWND child = Make(WS_CHILD | WS_VISIBLE | WS_BORDER, 20, 30, 100, 80, top);
  const POINT o = GetClientOffset(top);
  POINT p{0, 0};
  ClientToScreen(child, &p);
  // The child's 20, 30 counts from the parent's client origin, hence the added o. The final 1 is
  // the child's own WS_BORDER, which its client area starts inside.
  EXPECT_EQ(p, (POINT{100 + o.X + 20 + 1, 50 + o.Y + 30 + 1}));
  ScreenToClient(child, &p);
  EXPECT_EQ(p, (POINT{0, 0}));
  RECT r;
  GetWindowRect(child, &r);
  // The window rectangle includes the border, so there is no extra 1 here; 120 is 20 + width 100,
  // and 110 is 30 + height 80.
  EXPECT_EQ(r, (RECT{100 + o.X + 20, 50 + o.Y + 30, 100 + o.X + 120, 50 + o.Y + 110}));
  EXPECT_EQ(WindowFromPoint(POINT{r.Left + 5, r.Top + 5}), child);
  EXPECT_EQ(WindowFromPoint(POINT{r.Right + 5, r.Top + 5}), top);
  EXPECT_EQ(GetParent(child), top);
  EXPECT_TRUE(IsChild(top, child));
}

TEST_F(WndTest, TopmostWindowsStayAboveOthers) {
  HWND topmost = Make(WS_POPUP | WS_VISIBLE, 0, 0, 50, 50, nullptr, WS_EX_TOPMOST);
  HWND a = Make(WS_POPUP | WS_VISIBLE, 0, 0, 50, 50);
  HWND b = Make(WS_POPUP | WS_VISIBLE, 0, 0, 50, 50);
  auto order = [] {
    std::vector<HWND> v;
    for (size_t i = 0; i < GetTopWindowCount(); ++i) v.push_back(GetTopWindowAt(i));
    return v;
  };
  // The later windows a and b go below the topmost one, and the newer b goes above a.
  EXPECT_EQ(order(), (std::vector<HWND>{topmost, b, a}));
  // HWND_TOP raises a only to the top of the ordinary windows, not past the topmost one.
  SetWindowPos(a, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  EXPECT_EQ(order(), (std::vector<HWND>{topmost, a, b}));
  SetWindowPos(b, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  EXPECT_EQ(order(), (std::vector<HWND>{b, topmost, a}));
  EXPECT_TRUE(GetWindowLong(b, GWL_EXSTYLE) & WS_EX_TOPMOST);
  // Losing topmost status puts b at the head of the ordinary windows, above a, not back in its
  // earlier place.
  SetWindowPos(b, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  EXPECT_EQ(order(), (std::vector<HWND>{topmost, b, a}));
  SetWindowPos(b, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  EXPECT_EQ(order(), (std::vector<HWND>{topmost, a, b}));
  // The display stacks the surfaces the same way.
  ASSERT_EQ(Screen->Stacking().size(), 3u);
  // Stacking lists the top surface first: 1 is topmost, 2 is a and 3 is b, which matches the last
  // order checked.
  EXPECT_EQ(Screen->Stacking(), (std::vector<SurfaceId>{1, 2, 3}));  // surfaces numbered in creation order
  // Only the topmost window shows where all three overlap.
  EXPECT_EQ(WindowFromPoint(POINT{10, 10}), topmost);
}

TEST_F(WndTest, OwnedWindowsStayAboveTheirOwner) {
  HWND main = Make(WS_POPUP | WS_VISIBLE, 0, 0, 50, 50);
  // For a popup the parent argument names an owner, so dialog is a top-level window of its own,
  // and GetParent answers with the owner.
  HWND dialog = Make(WS_POPUP | WS_VISIBLE, 0, 0, 50, 50, main);
  HWND other = Make(WS_POPUP | WS_VISIBLE, 0, 0, 50, 50);
  EXPECT_EQ(GetParent(dialog), main);
  EXPECT_EQ(GetWindow(dialog, GW_OWNER), main);
  // Until now other was in front. Raising main must carry dialog along, giving dialog, main,
  // other.
  BringWindowToTop(main);
  EXPECT_EQ(GetWindow(main, GW_HWNDFIRST), dialog);
  EXPECT_EQ(GetWindow(dialog, GW_HWNDNEXT), main);
  EXPECT_EQ(GetWindow(main, GW_HWNDNEXT), other);
  EXPECT_EQ(GetWindow(other, GW_HWNDPREV), main);
  EXPECT_FALSE(GetWindow(other, GW_HWNDNEXT));
  // Destroying the owner takes the owned window along.
  DestroyWindow(main);
  EXPECT_FALSE(IsWindow(dialog));
  EXPECT_TRUE(IsWindow(other));
}

TEST_F(WndTest, DestroyTellsChildrenBeforeParentAndForgetsHandles) {
  HWND top = Make(WS_POPUP | WS_VISIBLE, 0, 0, 100, 100);
  HWND child = Make(WS_CHILD | WS_VISIBLE, 0, 0, 50, 50, top);
  HWND grandchild = Make(WS_CHILD | WS_VISIBLE, 0, 0, 20, 20, child);
  // The timer and the posted message give the destruction something to clean up; both are looked
  // for again below.
  SetTimer(child, 7, 100);
  PostMessage(grandchild, WM_USER, 0, 0);
  Log.clear();
  EXPECT_TRUE(DestroyWindow(top));
  std::vector<HWND> destroyed;
  for (const Recorded& r : Log)
    if (r.Message == WM_DESTROY) destroyed.push_back(r.Window);
  EXPECT_EQ(destroyed, (std::vector<HWND>{grandchild, child, top}));
  EXPECT_FALSE(IsWindow(top));
  EXPECT_FALSE(IsWindow(grandchild));
  EXPECT_FALSE(KillTimer(child, 7));
  MSG msg;
  EXPECT_FALSE(PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(Screen->SurfaceCount(), 0u);
  // The handle is already forgotten, so a second destruction reports failure.
  EXPECT_FALSE(DestroyWindow(top));
}

TEST_F(WndTest, SubclassingChainsToThePreviousProcedure) {
  HWND w = Make(WS_POPUP, 0, 0, 10, 10);
  std::vector<std::string> calls;
  // Declared before the hook because the hook captures it by reference; SetWindowProc fills it in
  // with the procedure that Make installed.
  WndProc previous;
  previous = SetWindowProc(w, [&](HWND h, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
    if (m == WM_USER + 1) {
      calls.push_back("hook");
      // Re-entrant: a message sent from inside a handler is handled before we go on.
      SendMessage(h, WM_USER + 2, 0, 0);
    }
    return CallWindowProc(previous, h, m, wp, lp);
  });
  Handler = [&](HWND, UINT m, WPARAM, LPARAM, LRESULT* result) {
    if (m == WM_USER + 1) {
      calls.push_back("original");
      *result = 42;
      // True makes Proc return *result at once, without calling DefWindowProc.
      return true;
    }
    if (m == WM_USER + 2) calls.push_back("nested");
    return false;
  };
  EXPECT_EQ(SendMessage(w, WM_USER + 1, 0, 0), 42);
  // The nested send runs through the hook and Handler before the hook goes on to the previous
  // procedure, so "nested" comes before "original".
  EXPECT_EQ(calls, (std::vector<std::string>{"hook", "nested", "original"}));
  DestroyWindow(w);  // the hook refers to this test's locals
}

TEST_F(WndTest, PostedMessagesComeInOrderAndPeekCanLeaveThem) {
  HWND w = Make(WS_POPUP, 0, 0, 10, 10);
  PostMessage(w, 0xB1B0, 1, 2);
  PostMessage(w, WM_USER, 3, 4);
  MSG msg;
  // The filter skips the earlier message, and PM_NOREMOVE leaves the match queued, so the next two
  // reads still get both in posting order.
  ASSERT_TRUE(PeekMessage(&msg, nullptr, WM_USER, WM_USER, PM_NOREMOVE));
  EXPECT_EQ(msg.wParam, 3u);
  ASSERT_TRUE(PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(msg.message, 0xB1B0u);
  EXPECT_EQ(msg.lParam, 2);
  ASSERT_TRUE(GetMessage(&msg));
  EXPECT_EQ(msg.message, WM_USER);
  EXPECT_FALSE(PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE));
  PostQuitMessage(3);
  // GetMessage returns false for the quit message, and the exit code arrives in wParam.
  EXPECT_FALSE(GetMessage(&msg));
  EXPECT_EQ(msg.wParam, 3u);
  EXPECT_FALSE(PostMessage(HWND(0x7FFFFFu), WM_USER, 0, 0));
}

TEST_F(WndTest, WindowTextIsTheSurfaceTitle) {
  HWND w = Make(WS_CAPTION, 0, 0, 100, 50);
  EXPECT_TRUE(SetWindowText(w, "Über Nyx"));
  EXPECT_EQ(GetWindowText(w), "Über Nyx");
  EXPECT_EQ(Screen->SurfaceTitle(Screen->Stacking().front()), "Über Nyx");
  char small[4];
  // Four bytes hold three of text and the terminator. "Ü" takes two bytes in UTF-8, so only "b"
  // still fits, and the result 3 leaves out the terminator.
  EXPECT_EQ(SendMessage(w, WM_GETTEXT, sizeof small, reinterpret_cast<LPARAM>(small)), 3);
  // The literal is split because "b" is a hex digit and would otherwise be read as part of the
  // \x9C escape.
  EXPECT_STREQ(small,
               "\xC3\x9C"
               "b");
}

TEST_F(WndTest, CreationCanBeRefusedByTheProcedure) {
  WNDCLASS cls;
  cls.lpszClassName = "Refuser";
  cls.lpfnWndProc = [](HWND h, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
    if (m == WM_CREATE) return -1;
    return DefWindowProc(h, m, wp, lp);
  };
  ASSERT_TRUE(RegisterClass(cls));
  // The class was registered as "Refuser"; the lower-case name must still find it, or its
  // procedure would not be there to refuse.
  EXPECT_FALSE(CreateWindowEx(0, "refuser", "", WS_POPUP, 0, 0, 10, 10, nullptr));
  // A refused creation must leave no entry among the top-level windows.
  EXPECT_EQ(GetTopWindowCount(), 0u);
  EXPECT_FALSE(CreateWindowEx(0, "x", "", WS_CHILD, 0, 0, 10, 10, nullptr));  // a child needs a parent
}

}  // namespace
}  // namespace nyx::test
