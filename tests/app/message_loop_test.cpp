// The process's message loop: the F18 remap, the exit code, and accelerators going to the window
// the key message was for.
#include <gtest/gtest.h>

#include <vector>

#include "app/message_loop.h"
#include "filestream/file_stream_service.h"
#include "platform/win32/desktop.h"
#include "platform/win32/user.h"

namespace {

namespace desk = nubo::win32::desktop;

// RunMessageLoop is tested with a probe window that records what reaches it. Each test queues its
// messages first, ends with a quit and only then runs the loop, which returns on the same thread
// when the quit comes out. The global seen then holds the messages as delivered, ready to compare
// with those posted. ProbeProc records only key, command, probe and file-completion messages, so
// window housekeeping does not disturb the comparison.
constexpr UINT WM_PROBE = WM_APP + 1;

struct Seen {
  UINT message;
  WPARAM wParam;
  bool operator==(const Seen&) const = default;
};
std::vector<Seen> seen;

LRESULT CALLBACK ProbeProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_KEYDOWN:
    case WM_KEYUP:
    case WM_SYSKEYDOWN:
    case WM_SYSKEYUP:
    case WM_COMMAND:
    case WM_PROBE:
    case WM_FILE_ACTION_DONE:
      seen.push_back({message, wParam});
      return 0;
    default:
      return DefWindowProcW(window, message, wParam, lParam);
  }
}

class MessageLoopTest : public ::testing::Test {
 protected:
  void SetUp() override {
    desk::Reset();
    seen.clear();
    WNDCLASSEXW probeClass = {};
    probeClass.cbSize = sizeof(probeClass);
    probeClass.lpfnWndProc = ProbeProc;
    probeClass.hInstance = GetModuleHandleW(nullptr);
    probeClass.lpszClassName = u"LoopProbe";
    RegisterClassExW(&probeClass);
    probe = CreateWindowExW(0, u"LoopProbe", u"probe", WS_POPUP | WS_VISIBLE, 0, 0, 100, 100, nullptr, nullptr,
                            GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(probe, nullptr);
  }
  void TearDown() override { desk::ClearCallingThread(); }

  HWND probe = nullptr;
};

TEST_F(MessageLoopTest, F18KeyDownAndUpBecomeBackspaceAndNothingElseChanges) {
  struct Row {
    UINT message;
    WPARAM posted;
    WPARAM delivered;
  };
  // VK_F18 is 0x81, so 0x80 tests the key code just below it. The system key messages and WM_PROBE
  // carry the F18 value too, which shows that the remap depends on the message as well as on
  // wParam.
  const Row rows[] = {
      {WM_KEYDOWN, VK_F18, VK_BACK},
      {WM_KEYUP, VK_F18, VK_BACK},
      {WM_SYSKEYDOWN, VK_F18, VK_F18},
      {WM_SYSKEYUP, VK_F18, VK_F18},
      {WM_KEYDOWN, 0x80, 0x80},
      {WM_KEYDOWN, 0x41, 0x41},
      {WM_KEYUP, VK_BACK, VK_BACK},
      {WM_PROBE, VK_F18, VK_F18},
      // Only a thread message is a file completion; one for a window is the window's own.
      {WM_FILE_ACTION_DONE, 0, 0},
  };
  // All rows are queued before the loop runs once, so the comparison checks the order of delivery
  // along with the values.
  std::vector<Seen> expected;
  for (const Row& row : rows) {
    ASSERT_TRUE(PostMessageW(probe, row.message, row.posted, 0));
    expected.push_back({row.message, row.delivered});
  }
  PostQuitMessage(0);
  EXPECT_EQ(RunMessageLoop(nullptr), 0);
  EXPECT_EQ(seen, expected);
}

TEST_F(MessageLoopTest, F18FromTheKeyboardReachesTheWindowAsBackspace) {
  ASSERT_TRUE(desk::PostKey(probe, VK_F18, true));
  ASSERT_TRUE(desk::PostKey(probe, VK_F18, false));
  // With Alt held the key arrives as WM_SYSKEYDOWN, which the loop does not remap.
  ASSERT_TRUE(desk::PostKey(probe, VK_F18, true, /*alt=*/true));
  PostQuitMessage(0);
  RunMessageLoop(nullptr);
  const std::vector<Seen> expected = {{WM_KEYDOWN, VK_BACK}, {WM_KEYUP, VK_BACK}, {WM_SYSKEYDOWN, VK_F18}};
  std::vector<Seen> keys;
  for (const Seen& s : seen)
    if (s.message != WM_SYSKEYUP) keys.push_back(s);
  EXPECT_EQ(keys, expected);
}

TEST_F(MessageLoopTest, ExitCodeIsTheQuitMessagesWParam) {
  struct Row {
    const char* label;
    bool postToWindow;
    WPARAM code;
  };
  const Row rows[] = {
      {"PostQuitMessage(0)", false, 0},
      {"PostQuitMessage(3)", false, 3},
      {"WM_QUIT posted to a window, 0", true, 0},
      {"WM_QUIT posted to a window, 7", true, 7},
  };
  for (const Row& row : rows) {
    seen.clear();
    PostMessageW(probe, WM_PROBE, 1, 0);
    if (row.postToWindow) {
      // A quit posted this way is an ordinary queued message for a window, yet it must end the
      // loop just as PostQuitMessage does, with its wParam as the exit code.
      PostMessageW(probe, WM_QUIT, row.code, 0);
    } else {
      PostQuitMessage(static_cast<int>(row.code));
    }
    EXPECT_EQ(RunMessageLoop(nullptr), static_cast<int>(row.code)) << row.label;
    EXPECT_EQ(seen, (std::vector<Seen>{{WM_PROBE, 1}})) << row.label << ": what was queued first still ran";
  }
}

TEST_F(MessageLoopTest, AcceleratorCommandGoesToTheKeyMessagesOwnWindow) {
  ACCEL entries[] = {{FALT, u'?', 104}};
  HACCEL table = CreateAcceleratorTableW(entries, 1);
  ASSERT_NE(table, nullptr);
  ASSERT_TRUE(desk::PostChar(probe, u'?', /*alt=*/true));
  ASSERT_TRUE(desk::PostChar(probe, u'?', /*alt=*/false));  // no Alt: no command
  PostQuitMessage(0);
  RunMessageLoop(table);
  std::vector<Seen> commands;
  for (const Seen& s : seen)
    if (s.message == WM_COMMAND) commands.push_back(s);
  // Two characters were posted but only the one with Alt gives a command. The high word of 1 marks
  // a command that comes from an accelerator, and 104 is the id from the table entry.
  EXPECT_EQ(commands, (std::vector<Seen>{{WM_COMMAND, MAKEWPARAM(104, 1)}}));
  DestroyAcceleratorTable(table);
}

}  // namespace
