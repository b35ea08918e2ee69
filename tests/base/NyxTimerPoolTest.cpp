// The timer pool on the headless window system with its virtual clock: intervals as multiples
// of the pool's tick, call counts, removal, and failures inside handlers.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "base/NyxClass.h"
#include "platform/backend/headless/HeadlessBackend.h"
#include "tests/support/HeadlessTest.h"

namespace nyx {
namespace {

// Builds pools with a given tick, fills them with items keyed by an identifier, and pumps the
// message loop so that handlers run inside DispatchMessage on the test's own thread. RunTicks is
// the usual driver: it counts timer messages for the pool's window, and expectations follow from
// tick counts alone, not from real time. Handlers record into locals captured by reference, so the
// exception handler, which outlives a test body, is cleared in TearDown. Later tests let handlers
// remove items, throw, or free the pool while a tick is still running.
class TimerPoolTest : public test::HeadlessTest {
 protected:
  TimerPoolTest() : HeadlessTest({320, 240}, ssWindows) {}
  void TearDown() override {
    SetNyxExceptionHandler(nullptr);
    HeadlessTest::TearDown();
  }

  // Dispatches messages until the pool's window has had `ticks` timer messages.
  static void RunTicks(TNyxTimerPool& pool, int ticks) {
    MSG msg;
    // The guard counts every message, not only ticks, so a pool that has stopped cannot keep the
    // loop going forever. Reaching 10000 ends it without a failure; the caller's expectations then
    // show the missing ticks.
    for (int seen = 0, guard = 0; seen < ticks && guard < 10000; ++guard) {
      ASSERT_TRUE(GetMessage(&msg));
      // The window is compared before the dispatch, and the pool is used again for the next
      // message, so RunTicks needs a pool that survives its handlers.
      if (msg.message == WM_TIMER && msg.hwnd == pool.TimerWindow()) ++seen;
      DispatchMessage(&msg);
    }
  }
};

// An empty result can mean that nothing was thrown, so comparing with a non-empty text also proves
// the throw. Exceptions not derived from std::exception pass through.
std::string MessageOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const std::exception& e) {
    return e.what();
  }
  return "";
}

TEST_F(TimerPoolTest, IntervalsMustBePositiveMultiplesOfTheTick) {
  std::unique_ptr<TNyxTimerPool> pool(TNyxTimerPool::CreateRunTime(nullptr, 50));
  EXPECT_EQ(pool->MinInterval(), 50);
  // One value for each way to miss: 0 is not positive, 30 is shorter than the tick, and 75 is one
  // and a half ticks.
  for (uint16_t interval : {0, 30, 75}) {
    EXPECT_EQ(MessageOf([&] { pool->AddTimer(1, interval, nullptr); }),
              "Interval not compatible with MinInterval property!")
        << interval;
  }
  EXPECT_EQ(pool->Count(), 0);

  int fired = 0;
  EXPECT_EQ(pool->AddTimer(7, 100,
                           [&](TObject* sender) {
                             EXPECT_EQ(sender, pool.get());
                             ++fired;
                           }),
            0);
  EXPECT_TRUE(pool->Active());
  // 100 / 50 = 2: the handler runs on every second tick.
  EXPECT_EQ(pool->GetTimer(7)->HitValue(), 2);
  // The counter starts at 1, so the second, fourth ... ticks fire.
  RunTicks(*pool, 1);
  EXPECT_EQ(fired, 0);
  RunTicks(*pool, 1);
  EXPECT_EQ(fired, 1);
  // These are ticks 3 to 8; 4, 6 and 8 fire, which brings the total from 1 to 4.
  RunTicks(*pool, 6);
  EXPECT_EQ(fired, 4);

  const std::string duplicate = MessageOf([&] { pool->AddTimer(7, 50, nullptr); });
  EXPECT_NE(duplicate.find('7'), std::string::npos) << duplicate;
  EXPECT_EQ(pool->Count(), 1);
}

TEST_F(TimerPoolTest, CallCountDisablesAndBlocksReenabling) {
  std::unique_ptr<TNyxTimerPool> pool(TNyxTimerPool::CreateRunTime(nullptr, 50));
  std::vector<int32_t> counters;
  pool->SetOnTimer([&](TObject* sender, uint16_t ident, int32_t counter) {
    EXPECT_EQ(sender, pool.get());
    EXPECT_EQ(ident, 3);
    counters.push_back(counter);
  });
  EXPECT_TRUE(pool->HasTimerProc());
  // Six ticks against a call count of 3: the counter is passed already raised, so the handler sees
  // 1, 2, 3 and the last three ticks pass in silence.
  pool->AddTimerExt(3, 50, 3, true, nullptr);  // no own handler: the pool's OnTimer runs
  TNyxTimerItem* item = pool->GetTimer(3);
  RunTicks(*pool, 6);
  EXPECT_EQ(counters, (std::vector<int32_t>{1, 2, 3}));
  EXPECT_FALSE(item->Enabled());
  EXPECT_EQ(pool->ActiveTimers(), 0);
  // The platform timer keeps running until the pool is cleared or emptied.
  EXPECT_TRUE(pool->Active());

  item->SetCallCount(0);
  item->SetEnabled(true);
  EXPECT_FALSE(item->Enabled());  // a call count of 0 cannot be enabled
  item->SetCallCount(2);
  item->SetEnabled(true);
  EXPECT_TRUE(item->Enabled());
  // The counter stood at 3 when the item was disabled. It has to be back at 0 here, or the new
  // limit of 2 would not give the calls numbered 1 and 2 below.
  EXPECT_EQ(item->Counter(), 0);
  RunTicks(*pool, 4);
  EXPECT_EQ(counters, (std::vector<int32_t>{1, 2, 3, 1, 2}));
}

TEST_F(TimerPoolTest, ItemSettersFollowTheirRules) {
  std::unique_ptr<TNyxTimerPool> pool(TNyxTimerPool::CreateRunTime(nullptr, 50));
  pool->AddTimer(1, 200, nullptr);
  TNyxTimerItem* item = pool->GetTimer(1);
  EXPECT_EQ(item->CallCount(), -1);
  // A negative count is not kept as given: -7 reads back as -1, the value AddTimer starts with.
  item->SetCallCount(-7);
  EXPECT_EQ(item->CallCount(), -1);
  item->SetInterval(120);  // not a multiple: ignored
  EXPECT_EQ(item->Interval(), 200);
  EXPECT_EQ(item->HitValue(), 4);
  item->SetInterval(0);  // the pool's tick
  EXPECT_EQ(item->Interval(), 50);
  EXPECT_EQ(item->HitValue(), 1);

  EXPECT_EQ(MessageOf([] { TNyxTimerItem item(nullptr, nullptr, 1); }),
            "TNyxTimerItem: Invalid Owner or List");
}

TEST_F(TimerPoolTest, SlowPoolsNeverGiveAZeroHitValue) {
  std::unique_ptr<TNyxTimerPool> pool(TNyxTimerPool::CreateRunTime(nullptr, 2000));
  TList list;
  // Built directly on a separate list, so the hit value is seen before any interval is set.
  // Declared last, it is destroyed before the list and the pool it was given.
  TNyxTimerItem fresh(pool.get(), &list, 9);
  EXPECT_EQ(fresh.HitValue(), 1);
  int fired = 0;
  pool->AddTimer(2, 4000, [&](TObject*) { ++fired; });
  EXPECT_EQ(pool->GetTimer(2)->HitValue(), 2);
  RunTicks(*pool, 4);
  EXPECT_EQ(fired, 2);
}

TEST_F(TimerPoolTest, RemovingTheLastItemStopsThePlatformTimer) {
  std::unique_ptr<TNyxTimerPool> pool(TNyxTimerPool::CreateRunTime(nullptr, 50));
  pool->AddTimer(1, 50, nullptr);
  pool->AddTimer(2, 100, nullptr);
  EXPECT_EQ(pool->IndexOf(2), 1);
  pool->RemoveTimer(1);
  // Removal closes the gap, so positions shift while identifiers stay; an index must not be kept
  // across a removal.
  EXPECT_EQ(pool->IndexOf(2), 0);
  EXPECT_EQ(pool->IndexOf(1), -1);
  EXPECT_TRUE(pool->Active());
  pool->RemoveTimer(42);  // nothing there
  pool->RemoveTimer(2);
  EXPECT_EQ(pool->Count(), 0);
  EXPECT_FALSE(pool->Active());
  // Asks the window system itself: there is no timer left to kill, so Active is not merely a
  // cleared flag.
  EXPECT_FALSE(KillTimer(pool->TimerWindow(), 1));

  pool->AddTimer(5, 50, nullptr);
  pool->ClearTimers();
  EXPECT_EQ(pool->Count(), 0);
  EXPECT_FALSE(pool->Active());
}

TEST_F(TimerPoolTest, AFailingHandlerIsReportedAndThePoolGoesOn) {
  std::unique_ptr<TNyxTimerPool> pool(TNyxTimerPool::CreateRunTime(nullptr, 50));
  std::vector<std::string> reported;
  SetNyxExceptionHandler([&](const std::exception& e) { reported.push_back(e.what()); });
  int calls = 0;
  pool->AddTimer(1, 50, [&](TObject*) {
    // Only the first call throws; three calls in three ticks show that a failure does not disable
    // the item.
    if (++calls == 1) throw std::runtime_error("handler failed");
  });
  RunTicks(*pool, 3);
  EXPECT_EQ(calls, 3);
  EXPECT_EQ(reported, (std::vector<std::string>{"handler failed"}));
}

// ---- Changes a handler makes to its own pool during a tick ---------------------------------

TEST_F(TimerPoolTest, AHandlerThatRemovesItsOwnTimerFinishesOnItsOwnState) {
  std::unique_ptr<TNyxTimerPool> pool(TNyxTimerPool::CreateRunTime(nullptr, 50));
  std::vector<int> seen;
  // Captured state large enough to live on the heap with the function object.
  const std::vector<int> payload(64, 7);
  TNyxTimerPool* p = pool.get();
  pool->AddTimer(1, 50, [p, payload, &seen](TObject*) {
    // The payload is read after the item is gone, so the pool must keep the function object alive
    // until the call returns.
    p->RemoveTimer(1);
    seen.push_back(payload.back() + static_cast<int>(payload.size()));
  });
  pool->AddTimer(2, 50, [&seen](TObject*) { seen.push_back(2); });
  RunTicks(*pool, 2);
  // 71 is 7 + 64 from the first tick. The second item runs in that tick as well, and alone in the
  // next.
  EXPECT_EQ(seen, (std::vector<int>{71, 2, 2}));
  EXPECT_EQ(pool->Count(), 1);
}

TEST_F(TimerPoolTest, AHandlerThatFreesThePoolEndsTheTickAndTheLoopGoesOn) {
  // A raw pointer, because the handler deletes the pool; an owning pointer would free it a second
  // time.
  auto* pool = TNyxTimerPool::CreateRunTime(nullptr, 50);
  int later = 0;
  bool freed = false;
  pool->AddTimer(1, 50, [&](TObject* sender) {
    delete static_cast<TNyxTimerPool*>(sender);
    // Writes through the closure's captured reference after the pool is gone, so the running
    // closure must outlive the pool.
    freed = true;
  });
  pool->AddTimer(2, 50, [&](TObject*) { ++later; });
  // Read now, as the pool cannot be asked once its handler has run.
  const HWND window = pool->TimerWindow();
  MSG msg;
  while (!freed && GetMessage(&msg)) DispatchMessage(&msg);
  EXPECT_EQ(later, 0);  // its item went with the pool
  EXPECT_FALSE(IsWindow(window));
  // The loop carries on without the pool's timer.
  HWND other = CreateWindowEx(0, "", "other", 0, 0, 0, 1, 1, nullptr);
  ASSERT_TRUE(SetTimer(other, 9, 50));
  ASSERT_TRUE(GetMessage(&msg));
  // A timer message left over from the freed pool would turn up here in place of this one.
  EXPECT_EQ(msg.hwnd, other);
  DestroyWindow(other);
}

TEST_F(TimerPoolTest, RemovingAnEarlierItemDuringATickLetsTheNextOneFire) {
  std::unique_ptr<TNyxTimerPool> pool(TNyxTimerPool::CreateRunTime(nullptr, 50));
  std::vector<int> fired;
  TNyxTimerPool* p = pool.get();
  pool->AddTimer(1, 50, [&](TObject*) { fired.push_back(1); });
  pool->AddTimer(2, 50, [&, p](TObject*) {
    fired.push_back(2);
    // Item 3 moves from index 2 to 1 while index 1 is running, so simply stepping to index 2 would
    // skip it. In the second tick the removal finds nothing, which leaves 2, 3.
    p->RemoveTimer(1);
  });
  pool->AddTimer(3, 50, [&](TObject*) { fired.push_back(3); });
  RunTicks(*pool, 2);
  EXPECT_EQ(fired, (std::vector<int>{1, 2, 3, 2, 3}));
}

TEST_F(TimerPoolTest, AFailingHandlerDoesNotEndTheTickForTheItemsAfterIt) {
  std::unique_ptr<TNyxTimerPool> pool(TNyxTimerPool::CreateRunTime(nullptr, 50));
  std::vector<std::string> reported;
  SetNyxExceptionHandler([&](const std::exception& e) { reported.push_back(e.what()); });
  std::vector<int> fired;
  pool->AddTimer(1, 50, [&](TObject*) {
    fired.push_back(1);
    throw std::runtime_error("first failed");
  });
  pool->AddTimer(2, 50, [&](TObject*) {
    fired.push_back(2);
    // Being the second failure of its tick, this one is never reported, but it must not stop item
    // 3 either.
    throw 42;  // not a standard exception
  });
  pool->AddTimer(3, 50, [&](TObject*) { fired.push_back(3); });
  RunTicks(*pool, 2);
  EXPECT_EQ(fired, (std::vector<int>{1, 2, 3, 1, 2, 3}));
  // The first failure of each tick is reported once the tick is over.
  EXPECT_EQ(reported, (std::vector<std::string>{"first failed", "first failed"}));
  EXPECT_EQ(pool->GetTimer(3)->Counter(), 2);
}

TEST_F(TimerPoolTest, MinIntervalIsWrittenOnlyWhileLoadingOrDesigning) {
  TNyxTimerPool pool(nullptr);
  EXPECT_EQ(pool.MinInterval(), 1000);
  // Ignored without an exception: the pool is neither loading nor designing yet.
  pool.SetMinInterval(100);
  EXPECT_EQ(pool.MinInterval(), 1000);
  pool.SetDesigning(true);
  pool.SetMinInterval(100);
  EXPECT_EQ(pool.MinInterval(), 100);
  // In a designer the pool never starts its platform timer.
  pool.AddTimer(1, 100, nullptr);
  EXPECT_FALSE(pool.Active());
  const TPropInfo* prop = TNyxTimerPool::StaticClass().FindProperty("MinInterval");
  ASSERT_NE(prop, nullptr);
  EXPECT_TRUE(prop->DiffersFromDefault(pool));
}

}  // namespace
}  // namespace nyx
