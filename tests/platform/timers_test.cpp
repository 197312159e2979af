/*
 * Runs timers of 10 and 30 ms through the thread's message loop and checks who receives a tick,
 * with which id, and that ticks stop after KillTimer. Timer procedures get no context argument, so
 * they leave their results in shared state that SetUp clears and the pump conditions read. A
 * typical test sets a timer, pumps messages until enough ticks are recorded, then kills it. A
 * timer without a window gets an id made by the call, while a window timer keeps the id asked for.
 */
#include <thread>

#include "tests/platform/window_test_support.h"

namespace nubo::win32::testing {
namespace {

struct Tick {
  HWND window;
  UINT message;
  UINT_PTR id;
};

// Shared by the procedure and the tests; the procedure appends while DispatchMessageW runs on the
// test's own thread, so no lock is needed.
std::vector<Tick>& Ticks() {
  static std::vector<Tick> ticks;
  return ticks;
}
int g_witnessTicks = 0;

void CALLBACK CountingProc(HWND window, UINT message, UINT_PTR id, DWORD) { Ticks().push_back({window, message, id}); }
void CALLBACK WitnessProc(HWND, UINT, UINT_PTR, DWORD) { ++g_witnessTicks; }
void CALLBACK NeverProc(HWND, UINT, UINT_PTR, DWORD) { ADD_FAILURE() << "a procedure of no live timer ran"; }

// Runs the loop until the condition holds; every message is dispatched.
template <class Condition>
void PumpUntil(Condition done) {
  MSG msg;
  // The condition is tested before GetMessageW, which blocks: once it holds, no further message is
  // taken. Without a live timer or another message source the loop would wait for ever. It also
  // ends on WM_QUIT or an error, so callers still check what they waited for.
  while (!done() && GetMessageW(&msg, nullptr, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

class ThreadTimers : public WindowTest {
 protected:
  // The records are static and outlive a test, so ticks of an earlier one would satisfy a pump
  // condition at once.
  void SetUp() override {
    WindowTest::SetUp();
    Ticks().clear();
    g_witnessTicks = 0;
  }
};

TEST_F(ThreadTimers, ATimerFiresItsProcedureFromTheLoopUntilKilled) {
  // The id to use from here on is the returned one, not the 1 passed in.
  UINT_PTR id = SetTimer(nullptr, 1, 10, CountingProc);
  ASSERT_NE(id, 0u);
  PumpUntil([] { return Ticks().size() >= 3; });
  for (const Tick& tick : Ticks()) {
    EXPECT_EQ(tick.window, nullptr);
    EXPECT_EQ(tick.message, static_cast<UINT>(WM_TIMER));
    EXPECT_EQ(tick.id, id);
  }
  ASSERT_TRUE(KillTimer(nullptr, id));
  // Taken after the kill, so the later comparison covers what happens while the witness timer
  // runs.
  size_t ticksAtKill = Ticks().size();
  // A slower timer ticks three times: the killed one, three times as fast, would have fired.
  UINT_PTR witness = SetTimer(nullptr, 0, 30, WitnessProc);
  PumpUntil([] { return g_witnessTicks >= 3; });
  EXPECT_EQ(Ticks().size(), ticksAtKill);
  KillTimer(nullptr, witness);
  SetLastError(0);
  EXPECT_FALSE(KillTimer(nullptr, id)) << "already killed";
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST_F(ThreadTimers, TheRequestedIdIsIgnoredAndEveryTimerGetsItsOwn) {
  // Without a window, asking for the same id twice gives two timers; the second call does not
  // replace the first.
  UINT_PTR first = SetTimer(nullptr, 5, 10, CountingProc);
  UINT_PTR second = SetTimer(nullptr, 5, 10, CountingProc);
  EXPECT_NE(first, 0u);
  EXPECT_NE(second, 0u);
  EXPECT_NE(first, second);
  EXPECT_TRUE(KillTimer(nullptr, first));
  EXPECT_TRUE(KillTimer(nullptr, second));
}

TEST_F(ThreadTimers, TheTimerMessageCarriesTheProcedureAndComesAfterPostedMessages) {
  NUBO_WINE_GAP("WM_TIMER carries a handle of its own in lParam, not the TIMERPROC");
  UINT_PTR id = SetTimer(nullptr, 0, 10, CountingProc);
  MSG msg{};
  // Wait until the timer is due, without taking anything.
  while (!PeekMessageW(&msg, nullptr, WM_TIMER, WM_TIMER, PM_NOREMOVE)) WaitMessage();
  // Posted once the timer is already due, and still delivered before it: WM_TIMER is produced when
  // no posted message is waiting.
  PostThreadMessageW(GetCurrentThreadId(), WM_APP, 0, 0);
  ASSERT_TRUE(GetMessageW(&msg, nullptr, 0, 0));
  EXPECT_EQ(msg.message, static_cast<UINT>(WM_APP)) << "posted messages first";
  ASSERT_TRUE(GetMessageW(&msg, nullptr, 0, 0));
  EXPECT_EQ(msg.message, static_cast<UINT>(WM_TIMER));
  EXPECT_EQ(msg.hwnd, nullptr);
  EXPECT_EQ(msg.wParam, id);
  EXPECT_EQ(msg.lParam, reinterpret_cast<LPARAM>(&CountingProc));
  DispatchMessageW(&msg);
  EXPECT_EQ(Ticks().size(), 1u);
  KillTimer(nullptr, id);
}

TEST_F(ThreadTimers, OnlyALiveTimersOwnProcedureIsCalled) {
  NUBO_WINE_GAP("DispatchMessageW calls the procedure of a WM_TIMER that no live timer has");
  // A posted WM_TIMER naming a procedure is not a timer.
  MSG msg{nullptr, WM_TIMER, 77, reinterpret_cast<LPARAM>(&NeverProc), 0, {0, 0}};
  // The message names a procedure but no timer has id 77, so dispatching it must do nothing;
  // NeverProc reports a failure if it runs.
  EXPECT_EQ(DispatchMessageW(&msg), 0);
  // A timer message taken before KillTimer is not run after it.
  UINT_PTR id = SetTimer(nullptr, 0, 10, CountingProc);
  // Takes the timer message out of the queue without dispatching it. It still carries the id and
  // procedure after the kill, so dispatch has to check that the timer is alive.
  do {
    ASSERT_TRUE(GetMessageW(&msg, nullptr, 0, 0));
  } while (msg.message != WM_TIMER);
  KillTimer(nullptr, id);
  DispatchMessageW(&msg);
  EXPECT_TRUE(Ticks().empty());
}

TEST_F(ThreadTimers, AThreadTimerBelongsToTheThreadThatSetIt) {
  UINT_PTR id = SetTimer(nullptr, 0, 10, CountingProc);
  // Starts as TRUE so that FALSE can only come from the other thread's call.
  BOOL killed = TRUE;
  std::thread other([&] { killed = KillTimer(nullptr, id); });
  other.join();
  EXPECT_FALSE(killed);
  EXPECT_TRUE(KillTimer(nullptr, id));
}

TEST_F(ThreadTimers, AWindowTimerKeepsItsIdAndGoesToTheWindow) {
  HWND window = Create(WS_POPUP, 0, 0, 10, 10);
  EXPECT_EQ(SetTimer(window, 42, 10, nullptr), 42u);
  // With a null procedure the tick goes to the window, whose record of received messages is read
  // here.
  PumpUntil([window] { return !EntriesOf(window, WM_TIMER).empty(); });
  EXPECT_EQ(EntriesOf(window, WM_TIMER)[0].wParam, 42u);
  EXPECT_TRUE(KillTimer(window, 42));
  EXPECT_FALSE(KillTimer(window, 42));
}

TEST_F(ThreadTimers, ADestroyedWindowsTimerIsGoneWithIt) {
  NUBO_WINE_GAP("KillTimer on a destroyed window answers ERROR_INVALID_HANDLE");
  HWND window = Create(WS_POPUP, 0, 0, 10, 10);
  SetTimer(window, 43, 10, nullptr);
  DestroyWindow(window);
  // The error names the window, not the timer: a killed timer without a window gives
  // ERROR_INVALID_PARAMETER instead.
  SetLastError(0);
  EXPECT_FALSE(KillTimer(window, 43));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
}

TEST_F(ThreadTimers, AWindowTimerWithAProcedureCallsIt) {
  HWND window = Create(WS_POPUP, 0, 0, 10, 10);
  SetTimer(window, 9, 10, CountingProc);
  PumpUntil([] { return !Ticks().empty(); });
  // Even with a procedure, a window timer keeps its id and passes its window along.
  EXPECT_EQ(Ticks()[0].window, window);
  EXPECT_EQ(Ticks()[0].id, 9u);
  EXPECT_TRUE(EntriesOf(window, WM_TIMER).empty()) << "the procedure takes it, not the window";
}

}  // namespace
}  // namespace nubo::win32::testing
