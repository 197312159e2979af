// The file stream service end to end: commands dispatched on the owner thread, file work on the
// worker, replies into the movie only when the owner's message loop hands the notices back.
// The movie is not ready in most tests, so each reply waits in the context's queue, in the order
// the movie would receive it.
#include "filestream/file_stream_service.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <thread>
#include <vector>

#include "bridge/bridge_context.h"
#include "bridge/invoke_xml.h"
#include "flashhost/flash_wnd.h"
#include "platform/win32/fault.h"
#include "tests/support/file_stream_pump.h"
#include "tests/support/temp_folder.h"
#include "tests/flashhost/control_doubles.h"

namespace {

using Strings = std::vector<std::u16string>;
using nubo::win32::fault::Call;
using nubo::win32::fault::Effect;

// The test thread plays the owner: it dispatches commands, then pumps its own messages so that
// replies can run. Each context is one movie with its own service and its own queue of replies.
class FileStreams : public ::testing::Test {
 protected:
  void SetUp() override { nubo::win32::fault::Reset(); }
  // The services must go before the last pump, which then takes the messages they leave in this
  // thread's queue. Left there, they would be counted by a later test.
  void TearDown() override {
    nubo::win32::fault::Reset();
    contexts.clear();
    test_pump::PumpPending();  // notices of services already gone are only released
  }

  // The vector holds pointers, so adding another context moves no earlier one and the references
  // handed out stay good until TearDown.
  BridgeContext& NewContext() {
    contexts.push_back(std::make_unique<BridgeContext>());
    return *contexts.back();
  }
  // The service is made on first use, and again if a test has reset it.
  FileStreamService& Service(BridgeContext& context) {
    if (!context.fileStreams) context.fileStreams = std::make_unique<FileStreamService>(context);
    return *FileStreamService::Of(context);
  }
  // The "true" only says that the command was taken. Whether the file work succeeded comes later,
  // in the reply.
  void Dispatch(BridgeContext& context, const std::u16string& name, Strings arguments) {
    EXPECT_EQ(Service(context).dispatch(name, std::move(arguments)), u"true");
  }
  // Pumps until the movie of this context has n replies, and gives them.
  std::vector<Strings> Replies(BridgeContext& context, size_t n) {
    // The count n covers the context's replies from its start, not those since the last call.
    // After an open, three writes and a close it is 5.
    EXPECT_TRUE(test_pump::PumpUntil([&] { return context.pendingCalls.size() >= n; }))
        << "only " << context.pendingCalls.size() << " of " << n << " replies arrived";
    return std::vector<Strings>(context.pendingCalls.begin(), context.pendingCalls.end());
  }
  // The wait matters: a key gets its handle when the open's reply runs, and a write or close
  // dispatched before that would carry none.
  void OpenAndWait(BridgeContext& context, const std::u16string& key, const std::string& name,
                   const std::u16string& mode) {
    const size_t before = context.pendingCalls.size();
    Dispatch(context, u"FileStreamOpenAsync", {key, folder.WindowsPath(name), mode});
    std::vector<Strings> replies = Replies(context, before + 1);
    ASSERT_EQ(replies.back(), (Strings{u"FileStreamOpenAsync", key, u"true"}));
  }

  // Another writer is refused: a stream still holds the file open for writing.
  bool HeldForWriting(const std::string& name) const {
    const std::u16string path = folder.WindowsPath(name);
    // This open shares everything, so a stream that refuses other writers is what makes it fail. A
    // missing file fails too and would count as held, so ask only about files that exist.
    HANDLE writer = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (writer == INVALID_HANDLE_VALUE) return true;
    CloseHandle(writer);
    return false;
  }

  nubo::test::TempFolder folder{"nubo-filestream"};
  std::vector<std::unique_ptr<BridgeContext>> contexts;
};

TEST_F(FileStreams, OpenWaitThreeWritesCloseRepliesInDispatchOrder) {
  BridgeContext& movie = NewContext();
  OpenAndWait(movie, u"log", "log.bin", u"write");
  Dispatch(movie, u"FileStreamWriteBytes", {u"log", u"4142"});
  Dispatch(movie, u"FileStreamWriteBytes", {u"log", u"43"});
  Dispatch(movie, u"FileStreamWriteBytes", {u"log", u"444546"});
  Dispatch(movie, u"FileStreamClose", {u"log"});
  const std::vector<Strings> expected = {
      {u"FileStreamOpenAsync", u"log", u"true"},
      {u"FileStreamWriteBytes", u"log", u"true", u"2"},
      {u"FileStreamWriteBytes", u"log", u"true", u"1"},
      {u"FileStreamWriteBytes", u"log", u"true", u"3"},
      {u"FileStreamClose", u"log", u"true"},
  };
  EXPECT_EQ(Replies(movie, expected.size()), expected);
  EXPECT_EQ(folder.Read("log.bin"), "ABCDEF");
  // The key's entry goes when the close's reply runs, so the map is checked after the replies are
  // in.
  EXPECT_TRUE(FileStreamService::Of(movie)->streams.empty());
}

TEST_F(FileStreams, RewritingShorterWithWriteLeavesNoStaleBytes) {
  BridgeContext& movie = NewContext();
  OpenAndWait(movie, u"k", "data", u"write");
  Dispatch(movie, u"FileStreamWriteBytes", {u"k", u"313233343536"});
  Dispatch(movie, u"FileStreamClose", {u"k"});
  Replies(movie, 3);
  ASSERT_EQ(folder.Read("data"), "123456");

  OpenAndWait(movie, u"k", "data", u"write");
  // The truncation belongs to the open, not to the first write: the old "123456" is gone before
  // any new byte is sent.
  EXPECT_EQ(folder.Read("data"), "");  // empty as soon as it is opened
  Dispatch(movie, u"FileStreamWriteBytes", {u"k", u"41"});
  Dispatch(movie, u"FileStreamClose", {u"k"});
  // The queue still holds the three replies of the first round, so the second close is the sixth.
  EXPECT_EQ(Replies(movie, 6).back(), (Strings{u"FileStreamClose", u"k", u"true"}));
  EXPECT_EQ(folder.Read("data"), "A");
}

TEST_F(FileStreams, AppendWritesAfterTheContent) {
  BridgeContext& movie = NewContext();
  folder.Write("a", "xyz");
  OpenAndWait(movie, u"k", "a", u"append");
  Dispatch(movie, u"FileStreamWriteBytes", {u"k", u"0102"});
  Dispatch(movie, u"FileStreamClose", {u"k"});
  std::vector<Strings> replies = Replies(movie, 3);
  // The count is that of this write alone, 2, and leaves out the three bytes already in the file.
  EXPECT_EQ(replies[1], (Strings{u"FileStreamWriteBytes", u"k", u"true", u"2"}));
  EXPECT_EQ(folder.Read("a"), std::string("xyz\x01\x02"));
}

TEST_F(FileStreams, ReplyTable) {
  // Each row runs after an open of "k" in "write" mode has replied.
  struct Row {
    const char* what;
    std::u16string name;
    Strings arguments;
    Strings reply;  // empty: no reply
  };
  // Missing arguments act like empty ones: a write with none replies with an empty key and 0
  // bytes. A close without a stream to close replies "true", while an open without a known mode
  // replies "".
  const Row rows[] = {
      {"empty data writes nothing", u"FileStreamWriteBytes", {u"k", u""}, {u"FileStreamWriteBytes", u"k", u"", u"0"}},
      {"odd length", u"FileStreamWriteBytes", {u"k", u"ABC"}, {u"FileStreamWriteBytes", u"k", u"true", u"2"}},
      {"write without data", u"FileStreamWriteBytes", {u"k"}, {u"FileStreamWriteBytes", u"k", u"", u"0"}},
      {"write to an absent key",
       u"FileStreamWriteBytes",
       {u"other", u"41"},
       {u"FileStreamWriteBytes", u"other", u"", u"0"}},
      {"write with no arguments at all", u"FileStreamWriteBytes", {}, {u"FileStreamWriteBytes", u"", u"", u"0"}},
      {"keys are case-sensitive", u"FileStreamWriteBytes", {u"K", u"41"}, {u"FileStreamWriteBytes", u"K", u"", u"0"}},
      {"close of an absent key", u"FileStreamClose", {u"other"}, {u"FileStreamClose", u"other", u"true"}},
      {"close with no arguments", u"FileStreamClose", {}, {u"FileStreamClose", u"", u"true"}},
      {"open without a mode", u"FileStreamOpenAsync", {u"m", u"x"}, {u"FileStreamOpenAsync", u"m", u""}},
      {"open with no arguments", u"FileStreamOpenAsync", {}, {u"FileStreamOpenAsync", u"", u""}},
      {"open with a capitalised mode",
       u"FileStreamOpenAsync",
       {u"m", u"x", u"Write"},
       {u"FileStreamOpenAsync", u"m", u""}},
      {"extra arguments are ignored",
       u"FileStreamClose",
       {u"other", u"x", u"y"},
       {u"FileStreamClose", u"other", u"true"}},
      {"another File name creates nothing", u"FileStreamRead", {u"k"}, {}},
      {"the commands are case-sensitive", u"filestreamclose", {u"k"}, {}},
  };
  // Every row gets a new movie, and its last close releases the file, so that the next row can
  // open the same name for writing again.
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    BridgeContext& movie = NewContext();
    OpenAndWait(movie, u"k", "reply-table", u"write");
    Dispatch(movie, row.name, row.arguments);
    // Replies keep the order of dispatch, so once the marker's reply is in, the row's own would
    // have come before it. Two replies in all therefore prove that the row gave none, and three
    // that it gave one.
    Dispatch(movie, u"FileStreamClose", {u"k"});  // a marker that comes after the row's reply
    std::vector<Strings> replies = Replies(movie, row.reply.empty() ? 2 : 3);
    if (row.reply.empty()) {
      ASSERT_EQ(replies.size(), 2u);
    } else {
      ASSERT_EQ(replies.size(), 3u);
      EXPECT_EQ(replies[1], row.reply);
    }
    EXPECT_EQ(replies.back(), (Strings{u"FileStreamClose", u"k", u"true"}));
  }
  EXPECT_FALSE(folder.Exists("x")) << "no file is made for a failed open";
}

TEST_F(FileStreams, WriteDispatchedBeforeTheOpenRepliedCarriesNoHandle) {
  BridgeContext& movie = NewContext();
  Dispatch(movie, u"FileStreamOpenAsync", {u"k", folder.WindowsPath("early"), u"write"});
  // The handle is looked up at dispatch. The open's reply has not run yet, however far the worker
  // has got, so this write carries no handle and fails.
  Dispatch(movie, u"FileStreamWriteBytes", {u"k", u"41"});
  const std::vector<Strings> expected = {
      {u"FileStreamOpenAsync", u"k", u"true"},
      {u"FileStreamWriteBytes", u"k", u"", u"0"},
  };
  EXPECT_EQ(Replies(movie, 2), expected);
  EXPECT_EQ(folder.Read("early"), "");
}

TEST_F(FileStreams, CloseDispatchedBeforeTheOpenRepliedClosesNothing) {
  BridgeContext& movie = NewContext();
  Dispatch(movie, u"FileStreamOpenAsync", {u"k", folder.WindowsPath("early"), u"write"});
  // The close carries no handle either, which counts as closed and replies "true". The open's
  // reply enters the key first and the close's reply then removes it, so the handle is in no map
  // while the file stays open.
  Dispatch(movie, u"FileStreamClose", {u"k"});
  const std::vector<Strings> expected = {
      {u"FileStreamOpenAsync", u"k", u"true"},
      {u"FileStreamClose", u"k", u"true"},
  };
  EXPECT_EQ(Replies(movie, 2), expected);
  EXPECT_TRUE(FileStreamService::Of(movie)->streams.empty());
  EXPECT_TRUE(HeldForWriting("early")) << "kept on purpose: the open's entry is gone, its file still open";
}

// Pins: a write or close carrying a handle that an earlier close released must fail, not reach
// the file opened meanwhile.
TEST_F(FileStreams, StaleHandleReachesNoOtherFile) {
  BridgeContext& movie = NewContext();
  OpenAndWait(movie, u"k", "first", u"write");
  Dispatch(movie, u"FileStreamClose", {u"k"});
  // No replies are pumped between these commands, so "k" still maps to the handle that the first
  // close releases on the worker. The second file is opened before the stale write and close run,
  // which is when a reused handle value could reach it.
  Dispatch(movie, u"FileStreamOpenAsync", {u"k2", folder.WindowsPath("second"), u"write"});
  Dispatch(movie, u"FileStreamWriteBytes", {u"k", u"41"});  // still the closed handle
  Dispatch(movie, u"FileStreamClose", {u"k"});              // the closed handle again
  const std::vector<Strings> expected = {
      {u"FileStreamOpenAsync", u"k", u"true"},  {u"FileStreamClose", u"k", u"true"},
      {u"FileStreamOpenAsync", u"k2", u"true"}, {u"FileStreamWriteBytes", u"k", u"", u"0"},
      {u"FileStreamClose", u"k", u""},
  };
  EXPECT_EQ(Replies(movie, expected.size()), expected);
  EXPECT_EQ(folder.Read("first"), "");
  EXPECT_EQ(folder.Read("second"), "");
}

TEST_F(FileStreams, FailedOpenLeavesTheFailureValueUnderTheKey) {
  BridgeContext& movie = NewContext();
  Dispatch(movie, u"FileStreamOpenAsync", {u"k", folder.WindowsPath("missing"), u"read"});
  Replies(movie, 1);
  // A failed open leaves an entry as well, holding the failure value, so "k" differs here from a
  // key that was never opened.
  ASSERT_EQ(FileStreamService::Of(movie)->streams.count(u"k"), 1u);
  EXPECT_EQ(FileStreamService::Of(movie)->streams.at(u"k"), INVALID_HANDLE_VALUE);
  // Both commands carry the failure value. The close replies "", where a close of an absent key
  // replies "true", but its reply removes the entry all the same.
  Dispatch(movie, u"FileStreamWriteBytes", {u"k", u"41"});
  Dispatch(movie, u"FileStreamClose", {u"k"});
  const std::vector<Strings> expected = {
      {u"FileStreamOpenAsync", u"k", u""},
      {u"FileStreamWriteBytes", u"k", u"", u"0"},
      {u"FileStreamClose", u"k", u""},
  };
  EXPECT_EQ(Replies(movie, 3), expected);
  EXPECT_TRUE(FileStreamService::Of(movie)->streams.empty());
}

TEST_F(FileStreams, ReopeningAKeyReplacesItsStream) {
  BridgeContext& movie = NewContext();
  OpenAndWait(movie, u"k", "one", u"write");
  OpenAndWait(movie, u"k", "two", u"write");
  Dispatch(movie, u"FileStreamWriteBytes", {u"k", u"41"});
  Dispatch(movie, u"FileStreamClose", {u"k"});
  // Two opens, one write and one close. The write and the close go to the second stream, since its
  // handle replaced the first under "k".
  Replies(movie, 4);
  EXPECT_EQ(folder.Read("one"), "");
  EXPECT_EQ(folder.Read("two"), "A");
  EXPECT_TRUE(HeldForWriting("one")) << "kept on purpose: the replaced stream is not closed";
  EXPECT_FALSE(HeldForWriting("two"));
}

// The map from key to handle belongs to one service, so the same key in two movies names two
// files, and a close in one leaves the other's stream alone.
TEST_F(FileStreams, TwoMoviesWithTheSameKeyHaveTwoStreams) {
  BridgeContext& first = NewContext();
  BridgeContext& second = NewContext();
  OpenAndWait(first, u"k", "first", u"write");
  OpenAndWait(second, u"k", "second", u"write");
  Dispatch(first, u"FileStreamWriteBytes", {u"k", u"31"});
  Dispatch(second, u"FileStreamWriteBytes", {u"k", u"32"});
  Dispatch(first, u"FileStreamClose", {u"k"});
  Dispatch(second, u"FileStreamClose", {u"k"});
  EXPECT_EQ(Replies(first, 3)[2], (Strings{u"FileStreamClose", u"k", u"true"}));
  EXPECT_EQ(Replies(second, 3)[2], (Strings{u"FileStreamClose", u"k", u"true"}));
  EXPECT_EQ(folder.Read("first"), "1");
  EXPECT_EQ(folder.Read("second"), "2");
}

TEST_F(FileStreams, RepliesComeOnlyThroughTheOwnersMessageLoop) {
  BridgeContext& movie = NewContext();
  Dispatch(movie, u"FileStreamOpenAsync", {u"k", folder.WindowsPath("f"), u"write"});
  // This waits for the notice to be queued without handing it on, so the file work is known to be
  // done while the reply has still not run.
  ASSERT_TRUE(test_pump::WaitForQueued(0x840E)) << "WM_FILE_ACTION_DONE is WM_APP + 0x40E";
  EXPECT_TRUE(movie.pendingCalls.empty()) << "the reply ran before the loop handed its notice back";
  EXPECT_TRUE(FileStreamService::Of(movie)->streams.empty());
  test_pump::Seen seen;
  test_pump::PumpPending(&seen);
  // Handing back the one notice runs the reply, which both queues the call for the movie and
  // enters the handle under its key.
  EXPECT_EQ(seen.notices, 1);
  EXPECT_EQ(movie.pendingCalls.size(), 1u);
  EXPECT_EQ(FileStreamService::Of(movie)->streams.count(u"k"), 1u);
}

TEST_F(FileStreams, ReadyMovieIsCalledOnTheOwnerThread) {
  doubles::Log log;
  doubles::ControlDouble control(log);
  CFlashWnd1 site(false);
  // The site's pointer gets a reference of its own to give back. The control is a local declared
  // before the site, so it is destroyed after the site that points to it.
  control.AddRef();
  site.control.reset(&control);
  // With a control set and the movie marked ready, the reply is called straight into the control
  // instead of waiting in pendingCalls.
  site.context->control = site.control.get();
  site.context->movieReady = true;
  Service(*site.context).dispatch(u"FileStreamOpenAsync", {u"k", folder.WindowsPath("f"), u"append"});
  ASSERT_TRUE(test_pump::PumpUntil([&] { return !control.requests.empty(); }));
  ASSERT_EQ(control.requests.size(), 1u);
  EXPECT_EQ(control.requests[0], BuildInvokeXml(u"FileStreamOpenAsync", Strings{u"k", u"true"}));
  EXPECT_EQ(control.callThreads[0], GetCurrentThreadId());
}

TEST_F(FileStreams, DestructionRunsQueuedActionsAndTheirNoticesGetNoReply) {
  BridgeContext& movie = NewContext();
  OpenAndWait(movie, u"k", "late", u"write");
  Dispatch(movie, u"FileStreamWriteBytes", {u"k", u"41"});
  Dispatch(movie, u"FileStreamWriteBytes", {u"k", u"42"});
  Dispatch(movie, u"FileStreamOpenAsync", {u"k2", folder.WindowsPath("opened"), u"write"});
  // Two writes and an open may still be waiting when the service goes. Its end must let the worker
  // run them, not drop them: both bytes reach "late" and "opened" is created.
  movie.fileStreams.reset();  // with actions still queued
  EXPECT_TRUE(test_pump::WaitForQueued(0x840F)) << "WM_FILE_WORKER_ENDED is WM_APP + 0x40F";
  EXPECT_EQ(folder.Read("late"), "AB");
  EXPECT_TRUE(folder.Exists("opened"));
  test_pump::Seen seen;
  test_pump::PumpPending(&seen);
  EXPECT_EQ(seen.notices, 0) << "the notices went with the service's window";
  // The worker's end is told by a message to the thread, not to the service's window, so it is
  // still in the queue after that window is gone.
  EXPECT_EQ(seen.workersEnded, 1);
  EXPECT_EQ(movie.pendingCalls.size(), 1u) << "only the first open replied";
}

TEST_F(FileStreams, FileStaysOpenAfterDestruction) {
  BridgeContext& movie = NewContext();
  OpenAndWait(movie, u"k", "held", u"write");
  movie.fileStreams.reset();
  // The stream's file is still held for writing: another writer is refused.
  const std::u16string path = folder.WindowsPath("held");
  // The service's end closes no stream that the movie left open, so a second writer is refused
  // just as it was while the service lived.
  HANDLE writer = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  EXPECT_EQ(writer, INVALID_HANDLE_VALUE);
}

TEST_F(FileStreams, ANoticeThatCannotBePostedIsCarriedByTheNextOne) {
  BridgeContext& movie = NewContext();
  OpenAndWait(movie, u"k", "f", u"write");
  // Armed only after the open has replied. Armed earlier, the fault would hit the notice of the
  // open and the wait for it would stall.
  nubo::win32::fault::Arm(Call::PostMessage, 1, Effect::Fail);
  Dispatch(movie, u"FileStreamWriteBytes", {u"k", u"41"});
  // Waits on the file, not on a reply, since the notice of this write is the one refused. Only
  // then is the second write sent, whose notice has to bring both replies.
  ASSERT_TRUE(test_pump::PumpUntil([&] { return folder.Read("f") == "A"; }));
  Dispatch(movie, u"FileStreamWriteBytes", {u"k", u"42"});
  const std::vector<Strings> replies = Replies(movie, 3);
  EXPECT_EQ(replies[1], (Strings{u"FileStreamWriteBytes", u"k", u"true", u"1"}));
  EXPECT_EQ(replies[2], (Strings{u"FileStreamWriteBytes", u"k", u"true", u"1"}));
  EXPECT_EQ(folder.Read("f"), "AB");
}

// Regression: each finished action posted a notice of its own, so a burst of commands kept the
// owner's queue full and the messages posted meanwhile (a window command, WM_QUIT) were refused.
TEST_F(FileStreams, ABurstOfFinishedActionsPostsOneNoticeAndLeavesTheQueueFree) {
  BridgeContext& movie = NewContext();
  OpenAndWait(movie, u"k", "burst", u"write");
  constexpr size_t kWrites = 20000;  // twice what one queue holds
  // Each write adds one byte, so the size of the file tells below how many writes the worker has
  // finished without a message being pumped.
  for (size_t i = 0; i < kWrites; ++i) Dispatch(movie, u"FileStreamWriteBytes", {u"k", u"41"});
  Dispatch(movie, u"FileStreamClose", {u"k"});
  // Nothing pumped meanwhile: the replies wait in the completed list behind one notice.
  const DWORD start = GetTickCount();
  while (folder.Read("burst").size() < kWrites && GetTickCount() - start < test_pump::kPatience) Sleep(5);
  ASSERT_EQ(folder.Read("burst").size(), kWrites);
  // An ordinary message must still find room in the queue after all the writes have finished.
  EXPECT_TRUE(PostThreadMessageW(GetCurrentThreadId(), WM_APP + 5, 0, 0)) << "the queue is full";
  test_pump::Seen seen;
  // The open, 20000 writes and the close make 20002 replies, though at most two notices carry
  // those that come after the open.
  ASSERT_TRUE(test_pump::PumpUntil([&] { return movie.pendingCalls.size() >= kWrites + 2; }, &seen));
  EXPECT_GE(seen.notices, 1);
  EXPECT_LE(seen.notices, 2) << "one for the writes, perhaps one more for the close";
  const std::vector<Strings> replies(movie.pendingCalls.begin(), movie.pendingCalls.end());
  ASSERT_EQ(replies.size(), kWrites + 2);
  // Index 0 is the open's reply, so the writes take 1 to kWrites and the close comes last.
  for (size_t i = 1; i <= kWrites; ++i) {
    ASSERT_EQ(replies[i], (Strings{u"FileStreamWriteBytes", u"k", u"true", u"1"})) << i;
  }
  EXPECT_EQ(replies.back(), (Strings{u"FileStreamClose", u"k", u"true"}));
}

// A loop of the kind dialogs and menus run: it takes every message and has no window to give a
// thread message to.
void RunModalLoopUntil(const std::function<bool()>& done) {
  const DWORD start = GetTickCount();
  MSG msg;
  // The time limit lets a reply that fails to come end in a failed check by the caller instead of
  // a hang.
  while (!done() && GetTickCount() - start < test_pump::kPatience) {
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      // A message without a window is taken off the queue and dropped here, so a notice posted to
      // the thread would be lost in this loop.
      if (msg.hwnd != nullptr) DispatchMessageW(&msg);
    }
    Sleep(1);
  }
}

TEST_F(FileStreams, RepliesReachTheMovieThroughAModalLoop) {
  BridgeContext& movie = NewContext();
  Dispatch(movie, u"FileStreamOpenAsync", {u"k", folder.WindowsPath("modal"), u"write"});
  Dispatch(movie, u"FileStreamWriteBytes", {u"k", u"41"});
  // The notices are addressed to the service's window, so DispatchMessageW delivers them even
  // though this loop knows nothing of file streams.
  RunModalLoopUntil([&] { return movie.pendingCalls.size() == 2; });
  const std::vector<Strings> expected = {{u"FileStreamOpenAsync", u"k", u"true"},
                                         {u"FileStreamWriteBytes", u"k", u"", u"0"}};
  EXPECT_EQ(std::vector<Strings>(movie.pendingCalls.begin(), movie.pendingCalls.end()), expected);
  EXPECT_EQ(FileStreamService::Of(movie)->streams.count(u"k"), 1u);
}

TEST_F(FileStreams, AFullOwnerQueueDelaysANoticeInsteadOfLosingIt) {
  // Regression: a burst of writes could fill the owner's queue, and the notice refused then was
  // dropped, so the movie never got that reply.
  BridgeContext& movie = NewContext();
  OpenAndWait(movie, u"k", "f", u"write");
  // Here the second write follows without a wait, so the refused notice may stand for one finished
  // write or for both. Either way both replies must arrive, in order.
  nubo::win32::fault::Arm(Call::PostMessage, 1, Effect::Fail, ERROR_NOT_ENOUGH_QUOTA);
  Dispatch(movie, u"FileStreamWriteBytes", {u"k", u"41"});
  Dispatch(movie, u"FileStreamWriteBytes", {u"k", u"42"});
  std::vector<Strings> replies = Replies(movie, 3);
  EXPECT_EQ(replies[1], (Strings{u"FileStreamWriteBytes", u"k", u"true", u"1"}));
  EXPECT_EQ(replies[2], (Strings{u"FileStreamWriteBytes", u"k", u"true", u"1"}));
  EXPECT_EQ(folder.Read("f"), "AB");
}

TEST_F(FileStreams, WithoutAWorkerCommandsAreAcceptedAndNothingRuns) {
  for (Call refused : {Call::CreateEvent, Call::BeginThread}) {
    SCOPED_TRACE(static_cast<int>(refused));
    BridgeContext& movie = NewContext();
    // The service needs both its event and its thread. With either one refused it still accepts
    // commands, but the open is not carried out and no file appears.
    nubo::win32::fault::Arm(refused, 1, Effect::Fail);
    Dispatch(movie, u"FileStreamOpenAsync", {u"k", folder.WindowsPath("never"), u"write"});
    // The service must also end cleanly without a worker to wait for. With no worker there is
    // neither a notice nor an end message to pump.
    movie.fileStreams.reset();
    test_pump::Seen seen;
    test_pump::PumpPending(&seen);
    EXPECT_EQ(seen.notices, 0);
    EXPECT_EQ(seen.workersEnded, 0);
    EXPECT_FALSE(folder.Exists("never"));
    EXPECT_TRUE(movie.pendingCalls.empty());
    // Puts the layer back before the next round arms its own fault.
    nubo::win32::fault::Reset();
  }
}

// Pins: notices to an owner thread that had made no message call yet were lost.
TEST_F(FileStreams, OwnerThreadWithoutAMessageQueueYetGetsItsNotices) {
  test_pump::Seen seen;
  const std::u16string path = folder.WindowsPath("fresh");
  size_t replies = 0;
  // A new thread has no message queue until it first makes a message call. The service is made,
  // used and destroyed on it, so this thread is the owner that the notice must reach.
  std::thread owner([&] {
    BridgeContext movie;
    movie.fileStreams = std::make_unique<FileStreamService>(movie);
    movie.fileStreams->dispatch(u"FileStreamOpenAsync", {u"k", path, u"write"});
    test_pump::PumpUntil([&] { return !movie.pendingCalls.empty(); }, &seen);
    // The count is copied out because the movie ends with the thread. It is checked after join(),
    // when the other thread can no longer write it.
    replies = movie.pendingCalls.size();
  });
  owner.join();
  EXPECT_EQ(seen.notices, 1);
  EXPECT_EQ(replies, 1u);
}

// Restart ends the process at once: every service's accepted work must be done first, without
// the owner thread pumping a single notice.
TEST_F(FileStreams, FinishAllAcceptedWorkWaitsForTheWorkOfEveryService) {
  BridgeContext& first = NewContext();
  BridgeContext& second = NewContext();
  OpenAndWait(first, u"a", "a.bin", u"write");
  OpenAndWait(second, u"b", "b.bin", u"write");
  const size_t size = size_t{8} << 20;
  std::u16string hex;
  hex.reserve(2 * size);
  // Each step adds the two digits of one byte, A5 at even places and 5A at odd ones. The size is
  // even, so the file must end in A5 5A, which a write cut short would not show at the full size.
  for (size_t i = 0; i < size; ++i) hex += i % 2 ? u"5a" : u"a5";
  Dispatch(first, u"FileStreamWriteBytes", {u"a", std::move(hex)});
  Dispatch(first, u"FileStreamClose", {u"a"});
  Dispatch(second, u"FileStreamWriteBytes", {u"b", u"4142"});

  // Nothing is pumped between the dispatches and this call, so the files below are complete
  // because of this wait alone. The 8 MiB write gives the first worker enough to do that returning
  // too early would show.
  EXPECT_TRUE(FileStreamService::FinishAllAcceptedWork(10000));
  const std::string a = folder.Read("a.bin");
  ASSERT_EQ(a.size(), size);
  EXPECT_EQ(a.substr(size - 2), "\xa5\x5a");
  EXPECT_EQ(folder.Read("b.bin"), "AB");
}

TEST_F(FileStreams, FinishAllAcceptedWorkGivesUpOnAWorkerThatCannotFinish) {
  BridgeContext& movie = NewContext();
  // A pipe that no one reads: a write larger than its buffer keeps the worker waiting.
  ASSERT_EQ(mkfifo(folder.HostPath("pipe").c_str(), 0600), 0);
  // The reading end is opened first and without blocking: this open returns at once with no writer
  // there, and the stream's open then finds a reader and need not wait for one.
  const int reader = open(folder.HostPath("pipe").c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  OpenAndWait(movie, u"p", "pipe", u"append");
  const size_t size = size_t{1} << 20;
  // Two digits to a byte make this a write of 1 MiB.
  Dispatch(movie, u"FileStreamWriteBytes", {u"p", std::u16string(2 * size, u'7')});
  const DWORD start = GetTickCount();
  EXPECT_FALSE(FileStreamService::FinishAllAcceptedWork(200));
  const DWORD waited = GetTickCount() - start;
  // The lower bound shows that the call used its whole 200 ms before giving up. The upper one is
  // wide, to leave room for a slow machine.
  EXPECT_GE(waited, 200u);
  EXPECT_LT(waited, 5000u);
  // Once the pipe is read, the write ends and the service can go.
  size_t read = 0;
  char buffer[65536];
  const DWORD deadline = GetTickCount() + 30000;
  // The pipe does not block, so a read that finds it empty returns at once with no bytes, and the
  // loop sleeps a little and tries again until the whole 1 MiB is through or the time is up.
  while (read < size && GetTickCount() < deadline) {
    const ssize_t got = ::read(reader, buffer, sizeof buffer);
    if (got > 0) read += static_cast<size_t>(got);
    else Sleep(1);
  }
  EXPECT_EQ(read, size);
  // The same call now succeeds, so giving up earlier did no harm to the service. It comes before
  // the reader is closed, because a write into a pipe without a reader fails.
  EXPECT_TRUE(FileStreamService::FinishAllAcceptedWork(10000));
  close(reader);
}

// The rule the message loop and the tests' pump share: only the services' own thread messages
// are taken; a window's message of the same number is the window's.
TEST(FileStreamMessages, OnlyTheServicesThreadMessagesAreTaken) {
  // A real window, so that the cases with a handle differ from the thread messages in nothing but
  // that handle.
  HWND window =
      CreateWindowExW(0, u"Static", u"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
  ASSERT_NE(window, nullptr);
  const struct {
    HWND hwnd;
    UINT message;
    bool taken;
  } cases[] = {
      {nullptr, WM_FILE_ACTION_DONE, true},  // no service's: their notices go to their windows
      {nullptr, WM_FILE_WORKER_ENDED, true}, {window, WM_FILE_ACTION_DONE, false},
      {window, WM_FILE_WORKER_ENDED, false}, {nullptr, WM_APP, false},
  };
  // Only the window handle and the message number are filled in. The same number is taken with a
  // null window and refused with a real one, and another number is refused even for the thread.
  for (const auto& c : cases) {
    MSG msg = {};
    msg.hwnd = c.hwnd;
    msg.message = c.message;
    EXPECT_EQ(DispatchFileStreamMessage(msg), c.taken) << std::hex << c.message << (c.hwnd ? " for a window" : "");
  }
  DestroyWindow(window);
}

}  // namespace
