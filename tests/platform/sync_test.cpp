/*
 * Checks events, threads and critical sections, mostly by letting real threads meet at them. Each
 * thread routine gets a pointer to a small struct that the test also uses, so a test waits for the
 * thread to end before it relies on the results or lets the struct go. Waits with a zero timeout
 * only ask for the current state, while waits for something that must happen have a long limit, so
 * a lost wake-up fails the test instead of hanging it. The tests for refused calls set a marker as
 * the last error first, to prove that the call set its own.
 */
#include "platform/win32/sync.h"

#include <gtest/gtest.h>

#include <atomic>

#include "tests/platform/kernel_fixture.h"

namespace nubo::win32::kernel_test {
namespace {

// Long enough for anything that is going to happen; only reached when something is broken.
constexpr DWORD kGenerous = 20000;

using Events = KernelTest;
using Threads = KernelTest;
using CriticalSections = KernelTest;

// A kind of event and its starting state, with the results of two waits made before anything
// signals it.
struct EventCase {
  const char* name;
  BOOL manual;
  BOOL initial;
  DWORD firstWait;
  DWORD secondWait;
};

TEST_F(Events, ManualEventsStaySetAndAutomaticOnesReleaseOneWait) {
  const EventCase cases[] = {
      {"manual, set", TRUE, TRUE, WAIT_OBJECT_0, WAIT_OBJECT_0},
      {"manual, clear", TRUE, FALSE, WAIT_TIMEOUT, WAIT_TIMEOUT},
      {"automatic, set", FALSE, TRUE, WAIT_OBJECT_0, WAIT_TIMEOUT},
      {"automatic, clear", FALSE, FALSE, WAIT_TIMEOUT, WAIT_TIMEOUT},
  };
  for (const EventCase& c : cases) {
    SCOPED_TRACE(c.name);
    HANDLE event = CreateEventW(nullptr, c.manual, c.initial, nullptr);
    ASSERT_NE(event, nullptr);
    // The zero timeout makes this a question about the present state. On an automatic event a
    // successful wait also clears it, which is why the second result can differ from the first.
    EXPECT_EQ(WaitForSingleObject(event, 0), c.firstWait);
    EXPECT_EQ(WaitForSingleObject(event, 0), c.secondWait);
    EXPECT_TRUE(SetEvent(event));
    EXPECT_TRUE(SetEvent(event));  // setting a set event adds nothing
    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_OBJECT_0);
    // Signals are not counted: after two SetEvent calls an automatic event still releases one
    // wait, so this second wait times out. A manual event stays set through both.
    EXPECT_EQ(WaitForSingleObject(event, 0), c.manual ? WAIT_OBJECT_0 : WAIT_TIMEOUT);
    // Set again first, because the waits above have cleared an automatic event and the reset would
    // otherwise have nothing to undo.
    EXPECT_TRUE(SetEvent(event));
    EXPECT_TRUE(ResetEvent(event));
    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_TIMEOUT);
    EXPECT_TRUE(CloseHandle(event));
  }
}

// Shared by the test and the thread it starts: the test signals ping and the thread answers with
// pong. It lives on the test's stack, so the thread must have ended before the test returns.
struct PingPong {
  HANDLE ping;
  HANDLE pong;
  std::atomic<int> rounds{0};
};

unsigned __stdcall Answer(void* raw) {
  auto* game = static_cast<PingPong*>(raw);
  // Runs exactly as many rounds as the test's loop, so the thread ends by itself after the last
  // one. A failed wait shows up as exit code 1.
  for (int i = 0; i < 100; ++i) {
    if (WaitForSingleObject(game->ping, INFINITE) != WAIT_OBJECT_0) return 1;
    // Counted before pong is signalled, so the test finds this round already included when its
    // wait returns.
    game->rounds.fetch_add(1);
    SetEvent(game->pong);
  }
  return 0;
}

TEST_F(Events, AnEventWakesAThreadWaitingWithoutTimeOut) {
  PingPong game;
  // Both events are automatic and start clear, so each signal lets one wait through and no round
  // can begin early.
  game.ping = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  game.pong = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  unsigned id = 0;
  auto thread = reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, &Answer, &game, 0, &id));
  ASSERT_NE(thread, nullptr);
  for (int i = 1; i <= 100; ++i) {
    ASSERT_TRUE(SetEvent(game.ping));
    ASSERT_EQ(WaitForSingleObject(game.pong, kGenerous), WAIT_OBJECT_0);
    // After round i the thread must have passed exactly i waits. If a ping stayed set after
    // releasing the thread, the count could run ahead of i.
    ASSERT_EQ(game.rounds.load(), i) << "one signal released more than one wait";
  }
  EXPECT_EQ(WaitForSingleObject(thread, kGenerous), WAIT_OBJECT_0);
  // Starts at a value the thread does not return, so a call that left it unwritten would be
  // noticed.
  DWORD code = 99;
  EXPECT_TRUE(GetExitCodeThread(thread, &code));
  EXPECT_EQ(code, 0u);
  for (HANDLE h : {thread, game.ping, game.pong}) EXPECT_TRUE(CloseHandle(h));
}

#ifndef _WIN32  // the layer's fault switch
TEST_F(Events, NamedAndArmedEventsAreNotCreated) {
  SetLastError(kMarker);
  // The name is the only unusual argument, and this comes before the fault is armed, so the
  // refusal can be due to nothing else.
  ExpectFailure(CreateEventW(nullptr, TRUE, TRUE, u"shared"), nullptr, ERROR_NOT_SUPPORTED);
  fault::Arm(fault::Call::CreateEvent, 1, fault::Effect::Fail, ERROR_NOT_ENOUGH_MEMORY);
  SetLastError(kMarker);
  ExpectFailure(CreateEventW(nullptr, TRUE, TRUE, nullptr), nullptr, ERROR_NOT_ENOUGH_MEMORY);
}
#endif

// What the waiting thread and the test share. The id needs no atomic, because it is written before
// the thread ends and read only after the test has waited for that end.
struct Gate {
  HANDLE open;
  DWORD seenId = 0;
};

unsigned __stdcall WaitAtGate(void* raw) {
  auto* gate = static_cast<Gate*>(raw);
  gate->seenId = GetCurrentThreadId();
  WaitForSingleObject(gate->open, INFINITE);
  return 42;
}

TEST_F(Threads, AThreadReportsItsIdAndEndsWithItsExitCode) {
  Gate gate;
  // Starts clear, so the thread cannot end before the test has seen it active. Without the gate
  // the checks for STILL_ACTIVE and WAIT_TIMEOUT would be a race.
  gate.open = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  unsigned id = 0;
  auto thread = reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, &WaitAtGate, &gate, 0, &id));
  ASSERT_NE(thread, nullptr);
  EXPECT_NE(id, 0u);
  EXPECT_NE(id, GetCurrentThreadId());
  DWORD code = 0;
  EXPECT_TRUE(GetExitCodeThread(thread, &code));
  EXPECT_EQ(code, STILL_ACTIVE);
  EXPECT_EQ(WaitForSingleObject(thread, 0), WAIT_TIMEOUT);
  SetEvent(gate.open);
  ASSERT_EQ(WaitForSingleObject(thread, kGenerous), WAIT_OBJECT_0);
  EXPECT_EQ(gate.seenId, id) << "the id handed out is not the thread's own";
  EXPECT_TRUE(GetExitCodeThread(thread, &code));
  EXPECT_EQ(code, 42u);
  EXPECT_EQ(WaitForSingleObject(thread, 0), WAIT_OBJECT_0) << "an ended thread stays signalled";
  EXPECT_TRUE(CloseHandle(thread));
  EXPECT_TRUE(CloseHandle(gate.open));
}

// The value is read through the pointer and returned as the exit code: 21 comes back as 42.
DWORD WINAPI Doubles(LPVOID raw) { return *static_cast<DWORD*>(raw) * 2; }

TEST_F(Threads, CreateThreadRunsItsRoutineToo) {
  // The input stays on the test's stack, which is sound because the test waits for the thread
  // before leaving.
  DWORD input = 21, id = 0;
  HANDLE thread = CreateThread(nullptr, 256 * 1024, &Doubles, &input, 0, &id);
  ASSERT_NE(thread, nullptr);
  EXPECT_NE(id, 0u);
  ASSERT_EQ(WaitForSingleObject(thread, kGenerous), WAIT_OBJECT_0);
  DWORD code = 0;
  EXPECT_TRUE(GetExitCodeThread(thread, &code));
  EXPECT_EQ(code, 42u);
  EXPECT_TRUE(CloseHandle(thread));
}

std::atomic<int> g_started{0};
// Its only uses are in the block for builds without _WIN32, so elsewhere it would draw an unused
// function warning.
[[maybe_unused]] unsigned __stdcall CountsStart(void*) {
  g_started.fetch_add(1);
  return 0;
}

#ifndef _WIN32  // the layer's fault switch
TEST_F(Threads, RefusedStartsRunNothing) {
  g_started = 0;
  // The fault is armed anew before each of the two calls meant to fail by it. The later refusals
  // come from their own arguments.
  fault::Arm(fault::Call::BeginThread, 1, fault::Effect::Fail, ERROR_NOT_ENOUGH_MEMORY);
  SetLastError(kMarker);
  ExpectFailure(_beginthreadex(nullptr, 0, &CountsStart, nullptr, 0, nullptr), uintptr_t{0}, ERROR_NOT_ENOUGH_MEMORY);
  fault::Arm(fault::Call::BeginThread, 1, fault::Effect::Fail, ERROR_NOT_ENOUGH_MEMORY);
  SetLastError(kMarker);
  // The same switch stops CreateThread too. Doubles would read through a null pointer here if it
  // were run.
  ExpectFailure(CreateThread(nullptr, 0, &Doubles, nullptr, 0, nullptr), nullptr, ERROR_NOT_ENOUGH_MEMORY);
  SetLastError(kMarker);
  ExpectFailure(_beginthreadex(nullptr, 0, &CountsStart, nullptr, CREATE_SUSPENDED, nullptr), uintptr_t{0},
                ERROR_NOT_SUPPORTED);
  SetLastError(kMarker);
  ExpectFailure(_beginthreadex(nullptr, 0, nullptr, nullptr, 0, nullptr), uintptr_t{0}, ERROR_INVALID_PARAMETER);
  // None of the refused calls may have started the routine before reporting failure.
  EXPECT_EQ(g_started.load(), 0);
  DWORD code = 0;
  SetLastError(kMarker);
  ExpectFailure(GetExitCodeThread(nullptr, &code), FALSE, ERROR_INVALID_HANDLE);
}
#endif

// The lock and the value it guards. Each thread gets a pointer to the same instance.
struct Counter {
  CRITICAL_SECTION lock;
  long value = 0;  // deliberately not atomic: only the lock keeps it right
};

unsigned __stdcall AddMany(void* raw) {
  auto* counter = static_cast<Counter*>(raw);
  for (int i = 0; i < 20000; ++i) {
    EnterCriticalSection(&counter->lock);
    EnterCriticalSection(&counter->lock);  // recursive entry by the owner
    // The read and the write are separate steps, so without exclusion two threads could both see 5
    // and both store 6, losing one addition.
    long seen = counter->value;
    counter->value = seen + 1;
    LeaveCriticalSection(&counter->lock);
    // Each entry needs its own leave. With only one, the section would stay held and the other
    // threads could not get in.
    LeaveCriticalSection(&counter->lock);
  }
  return 0;
}

TEST_F(CriticalSections, ExcludeOtherThreadsAndLetTheOwnerReenter) {
  Counter counter;
  InitializeCriticalSection(&counter.lock);
  HANDLE threads[4];
  for (HANDLE& t : threads) {
    t = reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, &AddMany, &counter, 0, nullptr));
    ASSERT_NE(t, nullptr);
  }
  for (HANDLE t : threads) {
    EXPECT_EQ(WaitForSingleObject(t, kGenerous), WAIT_OBJECT_0);
    CloseHandle(t);
  }
  // Four threads adding 20,000 each must give exactly 80,000, and a single lost update makes it
  // less.
  EXPECT_EQ(counter.value, 4 * 20000);
  // Deleted only after the threads have been waited for, since none may still be using the
  // section.
  DeleteCriticalSection(&counter.lock);
}

// Carries the section to the trying thread and the result back. It starts as TRUE, so a FALSE must
// come from the attempt itself.
struct TryResult {
  CRITICAL_SECTION* lock;
  BOOL entered = TRUE;
};

unsigned __stdcall TryOnce(void* raw) {
  auto* attempt = static_cast<TryResult*>(raw);
  attempt->entered = TryEnterCriticalSection(attempt->lock);
  // A successful attempt is undone by the thread that made it, or the section would remain owned
  // by a thread that has ended.
  if (attempt->entered) LeaveCriticalSection(attempt->lock);
  return 0;
}

// Tells whether the section is free. The attempt needs a different thread because the owner's own
// attempt would succeed as a re-entry.
BOOL TryFromAnotherThread(CRITICAL_SECTION* lock) {
  TryResult attempt{lock};
  auto t = reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, &TryOnce, &attempt, 0, nullptr));
  // The struct is on this function's stack, so the thread has to finish before the result is read
  // and the function returns.
  EXPECT_EQ(WaitForSingleObject(t, kGenerous), WAIT_OBJECT_0);
  CloseHandle(t);
  return attempt.entered;
}

TEST_F(CriticalSections, StayHeldUntilLeftAsOftenAsEntered) {
  CRITICAL_SECTION lock;
  InitializeCriticalSection(&lock);
  EnterCriticalSection(&lock);
  EnterCriticalSection(&lock);
  LeaveCriticalSection(&lock);
  // Two entries and one leave make the owner still hold the section once, so another thread is
  // turned away. Only the second leave frees it.
  EXPECT_FALSE(TryFromAnotherThread(&lock));
  LeaveCriticalSection(&lock);
  EXPECT_TRUE(TryFromAnotherThread(&lock));
  DeleteCriticalSection(&lock);
}

TEST_F(CriticalSections, ANullSectionIsIgnored) {
  NUBO_LAYER_ONLY("a null section is ignored rather than dereferenced; the platform faults");
  EnterCriticalSection(nullptr);
  LeaveCriticalSection(nullptr);
  // The other two calls return nothing, but this one has to answer, and FALSE keeps a caller from
  // believing that it holds a section.
  EXPECT_FALSE(TryEnterCriticalSection(nullptr));
}

}  // namespace
}  // namespace nubo::win32::kernel_test
