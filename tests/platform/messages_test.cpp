/*
 * Checks the thread message queue: the order in which posted messages and a quit come out, when a
 * post is refused, what filters take, and how sent messages differ from posted ones. Tests post
 * from the same thread or from a worker, then take messages with GetMessageW or PeekMessageW, some
 * through ExpectLoop, which compares a whole sequence. Where the window procedure matters, a test
 * sets Answerer to give its result and reads back what was logged. A thread needs a queue before
 * it can be posted to, so several tests begin with a PeekMessageW that removes nothing.
 */
#include <future>
#include <thread>

#include "tests/platform/window_test_support.h"

namespace nubo::win32::testing {
namespace {

struct Expected {
  HWND window;
  UINT message;
  WPARAM wParam;
};

// Takes messages with GetMessageW and compares them with the expected sequence; the last entry
// is the WM_QUIT that ends the loop (GetMessageW answers 0 for it).
void ExpectLoop(const std::vector<Expected>& expected, int line) {
  SCOPED_TRACE(::testing::Message() << "expected sequence at line " << line);
  for (size_t i = 0; i < expected.size(); ++i) {
    MSG msg{};
    BOOL got = GetMessageW(&msg, nullptr, 0, 0);
    // Only the last entry may give 0, so a quit that comes early or late shows at its index.
    bool last = i + 1 == expected.size();
    EXPECT_EQ(got, last ? FALSE : TRUE) << "message " << i;
    EXPECT_EQ(msg.hwnd, expected[i].window) << "message " << i;
    EXPECT_EQ(msg.message, expected[i].message) << "message " << i;
    EXPECT_EQ(msg.wParam, expected[i].wParam) << "message " << i;
  }
}

using MessageQueue = WindowTest;

TEST_F(MessageQueue, PostedMessagesComeFirstInPostingOrderThenQuit) {
  HWND window = Create(WS_POPUP, 0, 0, 10, 10);
  ASSERT_NE(window, nullptr);
  DWORD self = GetCurrentThreadId();
  PostQuitMessage(7);  // before the others, yet it comes out after every posted message
  ASSERT_TRUE(PostMessageW(window, WM_APP + 1, 1, 0));
  // A thread message has no window, so it comes out with a null hwnd, yet in one order with the
  // window messages.
  ASSERT_TRUE(PostThreadMessageW(self, WM_APP + 2, 2, 0));
  ASSERT_TRUE(PostMessageW(window, WM_USER + 3, 3, 0));
  ASSERT_TRUE(PostThreadMessageW(self, WM_APP + 4, 4, 0));
  ExpectLoop({{window, WM_APP + 1, 1},
              {nullptr, WM_APP + 2, 2},
              {window, WM_USER + 3, 3},
              {nullptr, WM_APP + 4, 4},
              {nullptr, WM_QUIT, 7}},
             __LINE__);
}

TEST_F(MessageQueue, QuitPostedToAWindowEndsTheLoopInItsTurn) {
  HWND window = Create(WS_POPUP, 0, 0, 10, 10);
  ASSERT_TRUE(PostMessageW(window, WM_APP, 0, 0));
  // Unlike PostQuitMessage, this is an ordinary post: it keeps its place and its window, and
  // GetMessageW still answers 0 for it.
  ASSERT_TRUE(PostMessageW(window, WM_QUIT, 5, 0));
  ExpectLoop({{window, WM_APP, 0}, {window, WM_QUIT, 5}}, __LINE__);
  // Nothing is left behind: the quit was taken out of the queue.
  MSG msg;
  EXPECT_FALSE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
}

TEST_F(MessageQueue, ThreadMessagesFromAWorkerArriveInPostingOrder) {
  MSG msg;
  PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE);  // makes this thread's queue
  DWORD owner = GetCurrentThreadId();
  constexpr WPARAM kCount = 200;
  std::thread worker([owner] {
    // lParam is three times wParam, for example 21 with 7, so a message that mixes values of two
    // posts shows.
    for (WPARAM i = 0; i < kCount; ++i) PostThreadMessageW(owner, WM_APP + 14, i, static_cast<LPARAM>(i * 3));
    PostThreadMessageW(owner, WM_QUIT, 0, 0);
  });
  std::vector<WPARAM> seen;
  // Ends on the 0 of WM_QUIT, the worker's last post, and also on the -1 of an error.
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    EXPECT_EQ(msg.hwnd, nullptr);
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_APP + 14));
    EXPECT_EQ(msg.lParam, static_cast<LPARAM>(msg.wParam * 3));
    seen.push_back(msg.wParam);
  }
  worker.join();
  ASSERT_EQ(seen.size(), kCount);
  for (WPARAM i = 0; i < kCount; ++i) EXPECT_EQ(seen[i], i);
}

// Posts to a thread as its queue comes and goes; the last error of each refusal, when asked.
void PostAsTheQueueComesAndGoes(bool checkErrors) {
  // The promises fix the order across the two threads: the id is known, a post is refused, the
  // queue is made, a post is taken, the thread ends, a post is refused again. Without them the
  // first post could meet a queue already there.
  std::promise<DWORD> idPromise;
  std::promise<void> madeQueue, mayMakeQueue, mayEnd;
  std::thread other([&] {
    idPromise.set_value(GetCurrentThreadId());
    mayMakeQueue.get_future().wait();
    MSG msg;
    PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE);
    madeQueue.set_value();
    mayEnd.get_future().wait();
  });
  DWORD id = idPromise.get_future().get();

  SetLastError(0xBEEF);
  EXPECT_FALSE(PostThreadMessageW(id, WM_APP, 0, 0));
  if (checkErrors) {
    EXPECT_EQ(GetLastError(), ERROR_INVALID_THREAD_ID);
  }

  mayMakeQueue.set_value();
  madeQueue.get_future().wait();
  EXPECT_TRUE(PostThreadMessageW(id, WM_APP, 0, 0));

  mayEnd.set_value();
  // Only after the join has the thread surely ended, so only then must a post to its id fail.
  other.join();
  SetLastError(0xBEEF);
  EXPECT_FALSE(PostThreadMessageW(id, WM_APP, 0, 0)) << "the ended thread's queue is released";
  if (checkErrors) {
    EXPECT_EQ(GetLastError(), ERROR_INVALID_THREAD_ID);
  }

  SetLastError(0xBEEF);
  EXPECT_FALSE(PostThreadMessageW(0xFFFFFF00u, WM_APP, 0, 0));
  if (checkErrors) {
    EXPECT_EQ(GetLastError(), ERROR_INVALID_THREAD_ID);
  }
}

// Checks only whether the posts succeed, so this part still runs where the test of the error codes
// is skipped.
TEST_F(MessageQueue, AThreadHasAQueueFromItsFirstMessageCallUntilItEnds) { PostAsTheQueueComesAndGoes(false); }

TEST_F(MessageQueue, APostToAThreadWithoutAQueueSaysTheThreadIdIsInvalid) {
  NUBO_WINE_GAP(
      "PostThreadMessageW to a thread without a queue answers ERROR_INVALID_PARAMETER, not ERROR_INVALID_THREAD_ID");
  PostAsTheQueueComesAndGoes(true);
}

#ifndef _WIN32  // the layer's fault switch
TEST_F(MessageQueue, ArmedFaultMakesPostThreadMessageFailOnce) {
  MSG msg;
  PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE);
  // The next post fails with the given error and the one after it succeeds; wParam 1 and 2 tell
  // them apart.
  fault::Arm(fault::Call::PostThreadMessage, 1, fault::Effect::Fail, ERROR_NOT_ENOUGH_QUOTA);
  SetLastError(0);
  EXPECT_FALSE(PostThreadMessageW(GetCurrentThreadId(), WM_APP, 1, 0));
  EXPECT_EQ(GetLastError(), ERROR_NOT_ENOUGH_QUOTA);
  EXPECT_FALSE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) << "the failed post queued nothing";
  EXPECT_TRUE(PostThreadMessageW(GetCurrentThreadId(), WM_APP, 2, 0));
  ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(msg.wParam, 2u);
  fault::Reset();
}
#endif

TEST_F(MessageQueue, PeekLeavesOrTakesAndFiltersByRangeAndWindow) {
  HWND a = Create(WS_POPUP, 0, 0, 10, 10);
  HWND b = Create(WS_POPUP, 0, 0, 10, 10);
  PostMessageW(a, WM_APP + 1, 0, 0);
  PostMessageW(b, WM_APP + 2, 0, 0);
  PostThreadMessageW(GetCurrentThreadId(), WM_APP + 3, 0, 0);
  PostMessageW(a, WM_APP + 4, 0, 0);
  MSG msg{};

  ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE));
  EXPECT_EQ(msg.message, static_cast<UINT>(WM_APP + 1));
  ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE));
  EXPECT_EQ(msg.message, static_cast<UINT>(WM_APP + 1)) << "PM_NOREMOVE left it in place";

  // The rows run in order on one queue, and each match is taken out. The first three take WM_APP +
  // 2, + 3 and + 4, so the fourth finds nothing for window a in its range: + 1 lies below it and +
  // 4 is gone. The fifth takes + 1 and the last finds the queue empty. A window of -1 selects
  // thread messages, and a range of 0 to 0 filters nothing.
  struct Row {
    HWND window;
    UINT min, max;
    UINT expected;  // 0: nothing
  } rows[] = {
      {b, 0, 0, WM_APP + 2},
      {reinterpret_cast<HWND>(static_cast<LONG_PTR>(-1)), 0, 0, WM_APP + 3},
      {nullptr, WM_APP + 4, WM_APP + 4, WM_APP + 4},
      {a, WM_APP + 2, WM_APP + 9, 0},
      {nullptr, 0, 0, WM_APP + 1},
      {nullptr, 0, 0, 0},
  };
  for (const Row& row : rows) {
    BOOL got = PeekMessageW(&msg, row.window, row.min, row.max, PM_REMOVE);
    EXPECT_EQ(got != FALSE, row.expected != 0) << "expected " << row.expected;
    if (got) {
      EXPECT_EQ(msg.message, row.expected);
    }
  }
}

TEST_F(MessageQueue, SendMessageCallsTheProcedureAndAnswersItsResult) {
  HWND window = Create(WS_POPUP, 0, 0, 10, 10);
  Answerer() = [](HWND, UINT message, WPARAM wParam, LPARAM) -> std::optional<LRESULT> {
    if (message == WM_APP) return static_cast<LRESULT>(wParam * 2);
    return std::nullopt;
  };
  // Drops what creating the window may have logged, so that WM_APP alone is left to compare.
  Log().clear();
  EXPECT_EQ(SendMessageW(window, WM_APP, 21, 0), 42);
  ASSERT_EQ(MessagesOf(window), std::vector<UINT>{WM_APP});
  MSG msg;
  EXPECT_FALSE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) << "a sent message is not queued";
}

TEST_F(MessageQueue, SendFromAnotherThreadRunsOnTheOwnerThread) {
  HWND window = Create(WS_POPUP, 0, 0, 10, 10);
  DWORD owner = GetCurrentThreadId();
  DWORD ranOn = 0;
  Answerer() = [&ranOn](HWND, UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
    if (message != WM_APP + 5) return std::nullopt;
    ranOn = GetCurrentThreadId();
    return 99;
  };
  LRESULT answer = 0;
  std::thread worker([&] {
    // SendMessageW returns only once the owner has handled the message, so the post after it comes
    // later and gives GetMessageW something to return.
    answer = SendMessageW(window, WM_APP + 5, 0, 0);
    PostMessageW(window, WM_APP + 6, 0, 0);
  });
  MSG msg;
  ASSERT_EQ(GetMessageW(&msg, nullptr, 0, 0), TRUE);  // runs the sent message while waiting
  worker.join();
  EXPECT_EQ(msg.message, static_cast<UINT>(WM_APP + 6));
  EXPECT_EQ(ranOn, owner);
  EXPECT_EQ(answer, 99);
}

TEST_F(MessageQueue, BadOrDestroyedWindowsGetTheFailureValueAndError) {
  HWND gone = Create(WS_POPUP, 0, 0, 10, 10);
  ASSERT_TRUE(DestroyWindow(gone));
  HWND neverMade = reinterpret_cast<HWND>(static_cast<uintptr_t>(0x1234));
  // One handle was valid once and the other is made up; both must fail alike.
  for (HWND bad : {gone, neverMade}) {
    SetLastError(0);
    EXPECT_FALSE(PostMessageW(bad, WM_APP, 0, 0));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
    SetLastError(0);
    EXPECT_EQ(SendMessageW(bad, WM_APP, 0, 0), 0);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
    MSG msg{bad, WM_APP, 0, 0, 0, {0, 0}};
    SetLastError(0);
    EXPECT_EQ(DispatchMessageW(&msg), 0);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
    SetLastError(0);
    // The failure value is -1, not 0, so a loop that only tests for nonzero would run on.
    EXPECT_EQ(GetMessageW(&msg, bad, 0, 0), -1);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
  }
}

TEST_F(MessageQueue, DestroyingAWindowDropsItsPostedMessagesButNotAQuit) {
  NUBO_LAYER_ONLY(
      "a destroyed window's posted messages are dropped; Wine hands them out, the documentation does not say");
  HWND kept = Create(WS_POPUP, 0, 0, 10, 10);
  HWND gone = Create(WS_POPUP, 0, 0, 10, 10);
  PostMessageW(gone, WM_APP + 1, 0, 0);
  PostMessageW(kept, WM_APP + 2, 0, 0);
  PostMessageW(gone, WM_QUIT, 3, 0);
  DestroyWindow(gone);
  // The first message posted to gone is dropped, while its quit stays in its place and keeps the
  // destroyed window's handle.
  ExpectLoop({{kept, WM_APP + 2, 0}, {gone, WM_QUIT, 3}}, __LINE__);
}

TEST_F(MessageQueue, AFullQueueRefusesFurtherPosts) {
  NUBO_WINE_GAP("no limit of 10,000 posted messages per queue");
  DWORD self = GetCurrentThreadId();
  MSG msg;
  PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE);
  // The bound of 20000 ends the loop even where no post is refused.
  int accepted = 0;
  while (accepted < 20000 && PostThreadMessageW(self, WM_APP, 0, 0)) ++accepted;
  EXPECT_EQ(accepted, 10000);
  EXPECT_EQ(GetLastError(), ERROR_NOT_ENOUGH_QUOTA);
  ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
  EXPECT_TRUE(PostThreadMessageW(self, WM_APP, 0, 0)) << "room again after one is taken";
}

TEST_F(MessageQueue, DispatchHandsAWindowMessageToItsProcedure) {
  HWND window = Create(WS_POPUP, 0, 0, 10, 10);
  Answerer() = [](HWND, UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
    if (message == WM_APP) return 17;
    return std::nullopt;
  };
  PostMessageW(window, WM_APP, 4, 8);
  MSG msg;
  ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
  // Cleared after the message is taken, so the single entry found below comes from
  // DispatchMessageW.
  Log().clear();
  EXPECT_EQ(DispatchMessageW(&msg), 17);
  ASSERT_EQ(EntriesOf(window, WM_APP).size(), 1u);
  EXPECT_EQ(EntriesOf(window, WM_APP)[0].wParam, 4u);
  EXPECT_EQ(EntriesOf(window, WM_APP)[0].lParam, 8);
}

}  // namespace
}  // namespace nubo::win32::testing
