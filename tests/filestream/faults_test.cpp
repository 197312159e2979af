// The file streams when the layer fails under them: a disk that fills up part-way, opens that
// fail, a worker or an event that cannot be made, notices that cannot be posted. Every case goes
// the whole road from the router, reads the replies where the movie would get them, and ends with
// the layer's handle count where it started.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "bridge/bridge_context.h"
#include "bridge/invoke_xml.h"
#include "filestream/file_stream_service.h"
#include "platform/win32/fault.h"
#include "platform/win32/files.h"
#include "platform/win32/handles.h"
#include "router/call_router.h"
#include "tests/support/file_stream_pump.h"
#include "tests/support/temp_folder.h"

namespace {

using Strings = std::vector<std::u16string>;
using nubo::win32::fault::Call;
using nubo::win32::fault::Effect;

class FileStreamFaults : public ::testing::Test {
 protected:
  void SetUp() override {
    nubo::win32::fault::Reset();
    handlesAtStart = nubo::win32::LiveHandleCount();
  }
  void TearDown() override {
    nubo::win32::fault::Reset();
    context.reset();
    test_pump::PumpPending();
    EXPECT_EQ(nubo::win32::LiveHandleCount(), handlesAtStart) << "a handle was left open";
  }

  void Route(const std::u16string& name, const Strings& arguments) {
    EXPECT_EQ(CallRouter::Route(BuildInvokeXml(name, arguments), *context), u"true") << "dispatch of a file call";
  }
  // Pumps until the movie has n replies in all, and gives the n-th.
  Strings Reply(size_t n) {
    EXPECT_TRUE(test_pump::PumpUntil([&] { return context->pendingCalls.size() >= n; }))
        << "only " << context->pendingCalls.size() << " of " << n << " replies arrived";
    return context->pendingCalls.size() >= n ? context->pendingCalls[n - 1] : Strings{};
  }
  void OpenAndWait(const std::u16string& key, const std::string& name) {
    Route(u"FileStreamOpenAsync", {key, folder.WindowsPath(name), u"write"});
    ASSERT_EQ(Reply(context->pendingCalls.size() + 1), (Strings{u"FileStreamOpenAsync", key, u"true"}));
  }
  // The layer can open the file for writing again: nothing holds it any more.
  bool Reopenable(const std::string& name) {
    HANDLE file = CreateFileW(folder.WindowsPath(name).c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    CloseHandle(file);
    return true;
  }

  nubo::test::TempFolder folder{"nubo-filestream"};
  std::unique_ptr<BridgeContext> context = std::make_unique<BridgeContext>();
  size_t handlesAtStart = 0;
};

std::u16string Hex(const std::string& bytes) {
  static const char16_t kDigits[] = u"0123456789ABCDEF";
  std::u16string hex;
  for (unsigned char byte : bytes) {
    hex.push_back(kDigits[byte >> 4]);
    hex.push_back(kDigits[byte & 15]);
  }
  return hex;
}

struct DiskCase {
  const char* what;
  std::vector<std::string> writes;  // dispatched back to back on one stream
  unsigned nth;                     // the WriteFile call at which the disk fills
  unsigned shorts;                  // calls from there on that still write half their bytes
  std::vector<Strings> replies;     // [flag, count] of each write
  std::string inFile;               // what reached the file
};

TEST_F(FileStreamFaults, DiskFillingPartWayRepliesTheBytesThatReachedTheFile) {
  const DiskCase cases[] = {
      {"the only call comes up short, then the disk is full", {"abcdefgh"}, 1, 1, {{u"", u"4"}}, "abcd"},
      {"two short calls, then the disk is full", {"abcdefgh"}, 1, 2, {{u"", u"6"}}, "abcdef"},
      {"a three-byte write gets one byte in", {"xyz"}, 1, 1, {{u"", u"1"}}, "x"},
      {"the disk fills in the second write, the third gets nothing",
       {"12", "345678", "90"},
       2,
       1,
       {{u"true", u"2"}, {u"", u"3"}, {u"", u"0"}},
       "12345"},
      {"full when the second write starts", {"abcd", "efgh"}, 2, 0, {{u"true", u"4"}, {u"", u"0"}}, "abcd"},
      {"full from the first call", {"ab"}, 1, 0, {{u"", u"0"}}, ""},
  };
  int n = 0;
  for (const DiskCase& c : cases) {
    SCOPED_TRACE(c.what);
    const std::u16string key = std::u16string(u"k").append(1, static_cast<char16_t>(u'0' + n));
    const std::string name = "disk" + std::to_string(n++);
    OpenAndWait(key, name);
    if (c.shorts > 0) {
      nubo::win32::fault::ArmShortThenFail(Call::WriteFile, c.nth, c.shorts, ERROR_DISK_FULL);
    } else {
      nubo::win32::fault::ArmFromNth(Call::WriteFile, c.nth, ERROR_DISK_FULL);
    }
    const size_t before = context->pendingCalls.size();
    for (const std::string& bytes : c.writes) Route(u"FileStreamWriteBytes", {key, Hex(bytes)});
    for (size_t i = 0; i < c.replies.size(); ++i) {
      EXPECT_EQ(Reply(before + i + 1), (Strings{u"FileStreamWriteBytes", key, c.replies[i][0], c.replies[i][1]}));
    }
    // Once there is room again, the next write goes on right after what reached the file.
    nubo::win32::fault::Reset();
    Route(u"FileStreamWriteBytes", {key, u"21"});
    Route(u"FileStreamClose", {key});
    EXPECT_EQ(Reply(before + c.replies.size() + 1), (Strings{u"FileStreamWriteBytes", key, u"true", u"1"}));
    EXPECT_EQ(Reply(before + c.replies.size() + 2), (Strings{u"FileStreamClose", key, u"true"}));
    EXPECT_EQ(folder.Read(name), c.inFile + "!");
  }
}

TEST_F(FileStreamFaults, FailedOpenRepliesEmptyAndLaterWritesToItFail) {
  const DWORD errors[] = {ERROR_ACCESS_DENIED, ERROR_DISK_FULL, ERROR_TOO_MANY_OPEN_FILES, ERROR_SHARING_VIOLATION};
  int n = 0;
  for (const std::u16string mode : {u"write", u"append"}) {
    for (DWORD error : errors) {
      SCOPED_TRACE(testing::Message() << "error " << error);
      const std::string later = "later" + std::to_string(n++);
      context = std::make_unique<BridgeContext>();
      nubo::win32::fault::Arm(Call::CreateFile, 1, Effect::Fail, error);
      Route(u"FileStreamOpenAsync", {u"k", folder.WindowsPath("never"), mode});
      EXPECT_EQ(Reply(1), (Strings{u"FileStreamOpenAsync", u"k", u""}));
      Route(u"FileStreamWriteBytes", {u"k", u"4142"});
      EXPECT_EQ(Reply(2), (Strings{u"FileStreamWriteBytes", u"k", u"", u"0"}));
      EXPECT_FALSE(folder.Exists("never")) << "a failed open made the file";

      // The key can be opened again, and then it writes.
      Route(u"FileStreamOpenAsync", {u"k", folder.WindowsPath(later), mode});
      EXPECT_EQ(Reply(3), (Strings{u"FileStreamOpenAsync", u"k", u"true"}));
      Route(u"FileStreamWriteBytes", {u"k", u"4142"});
      Route(u"FileStreamClose", {u"k"});
      EXPECT_EQ(Reply(4), (Strings{u"FileStreamWriteBytes", u"k", u"true", u"2"}));
      EXPECT_EQ(Reply(5), (Strings{u"FileStreamClose", u"k", u"true"}));
      EXPECT_EQ(folder.Read(later), "AB");
    }
  }
}

TEST_F(FileStreamFaults, ServiceWithoutItsWorkerOrEventAnswersTrueAndNeverReplies) {
  for (Call refused : {Call::CreateEvent, Call::BeginThread}) {
    SCOPED_TRACE(refused == Call::CreateEvent ? "no event" : "no worker");
    context = std::make_unique<BridgeContext>();
    nubo::win32::fault::Arm(refused, 1, Effect::Fail, ERROR_NOT_ENOUGH_MEMORY);
    Route(u"FileStreamOpenAsync", {u"k", folder.WindowsPath("never"), u"write"});
    Route(u"FileStreamWriteBytes", {u"k", u"41"});
    Route(u"FileStreamClose", {u"k"});
    Route(u"FileNoSuchCommand", {});
    ASSERT_NE(context->fileStreams, nullptr);
    test_pump::Seen seen;
    test_pump::PumpPending(&seen);
    context.reset();  // releases the three actions no worker ran
    test_pump::PumpPending(&seen);
    EXPECT_EQ(seen.notices, 0);
    EXPECT_EQ(seen.workersEnded, 0);
    EXPECT_FALSE(folder.Exists("never"));
    EXPECT_EQ(nubo::win32::LiveHandleCount(), handlesAtStart) << "the event or the thread was left open";
    nubo::win32::fault::Reset();
  }
}

TEST_F(FileStreamFaults, ARefusedNoticeLosesNoReply) {
  // The open's notice is refused; the reply of the next command carries the open's along.
  context = std::make_unique<BridgeContext>();
  nubo::win32::fault::Arm(Call::PostMessage, 1, Effect::Fail, ERROR_INVALID_WINDOW_HANDLE);
  Route(u"FileStreamOpenAsync", {u"k", folder.WindowsPath("refused"), u"write"});
  const DWORD start = GetTickCount();
  while (!folder.Exists("refused") && GetTickCount() - start < test_pump::kPatience) Sleep(1);
  Route(u"FileStreamWriteBytes", {u"other", u"41"});
  EXPECT_EQ(Reply(1), (Strings{u"FileStreamOpenAsync", u"k", u"true"}));
  EXPECT_EQ(Reply(2), (Strings{u"FileStreamWriteBytes", u"other", u"", u"0"}));
  Route(u"FileStreamWriteBytes", {u"k", u"41"});
  Route(u"FileStreamClose", {u"k"});
  EXPECT_EQ(Reply(4), (Strings{u"FileStreamClose", u"k", u"true"}));
  EXPECT_EQ(folder.Read("refused"), "A");
  context.reset();
  EXPECT_EQ(nubo::win32::LiveHandleCount(), handlesAtStart);
}

TEST_F(FileStreamFaults, EveryNoticeRefusedMeansNoReplyAndTheServiceReleasesTheActions) {
  context = std::make_unique<BridgeContext>();
  nubo::win32::fault::ArmFromNth(Call::PostMessage, 1, ERROR_INVALID_WINDOW_HANDLE);
  Route(u"FileStreamOpenAsync", {u"k", folder.WindowsPath("never-told"), u"write"});
  Route(u"FileStreamWriteBytes", {u"k", u"41"});
  context->fileStreams.reset();  // the worker has run both when this returns
  test_pump::PumpPending();
  nubo::win32::fault::Reset();
  EXPECT_TRUE(context->pendingCalls.empty());
  EXPECT_TRUE(folder.Exists("never-told"));
  // Kept on purpose: the open's file stays open, as for every open whose reply has not run when
  // its service goes.
  EXPECT_EQ(nubo::win32::LiveHandleCount(), handlesAtStart + 1);
  EXPECT_FALSE(Reopenable("never-told"));
  ++handlesAtStart;  // out of reach; the process ending closes it
}

}  // namespace
