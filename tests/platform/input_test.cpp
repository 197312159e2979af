/*
 * Checks that mouse, cursor, key and accelerator calls agree on one simulated input state. The
 * tests set that state with the desktop helpers and read it back through Win32 calls, or post
 * input to a window and take it from the queue. A key message goes through TranslateMessage, which
 * posts a character message; TranslateAcceleratorW may then turn a key or character into
 * WM_COMMAND before it is dispatched. The window's log shows what arrived. Reading a button uses
 * up its "pressed since" bit, so the order of queries matters.
 */
#include "tests/platform/window_test_support.h"

namespace nubo::win32::testing {
namespace {

using Input = WindowTest;

// Swapping the buttons must not change what GetAsyncKeyState reports: with the swap on, a pressed
// physical left still reads as VK_LBUTTON, and a pressed physical right leaves VK_LBUTTON up.
TEST_F(Input, AsyncKeyStateReadsThePhysicalButtons) {
  using desktop::MouseButton;
  struct Row {
    bool swapped;
    MouseButton pressed;
    int asked;
    bool down;
  } rows[] = {
      {false, MouseButton::Left, VK_LBUTTON, true}, {false, MouseButton::Left, VK_RBUTTON, false},
      {true, MouseButton::Right, VK_RBUTTON, true}, {true, MouseButton::Right, VK_LBUTTON, false},
      {true, MouseButton::Left, VK_LBUTTON, true},  {false, MouseButton::Right, VK_RBUTTON, true},
  };
  for (const Row& row : rows) {
    // Starts each row afresh, so a button held by the row before cannot answer for this one.
    desktop::Reset();
    desktop::SetButtonsSwapped(row.swapped);
    GetAsyncKeyState(VK_LBUTTON);  // clear the "pressed since" bits
    GetAsyncKeyState(VK_RBUTTON);
    desktop::SetMouseButton(row.pressed, true);
    EXPECT_EQ(GetSystemMetrics(SM_SWAPBUTTON) != 0, row.swapped);
    EXPECT_EQ(GetAsyncKeyState(row.asked) != 0, row.down) << "swapped " << row.swapped << " asked " << row.asked;
  }
}

TEST_F(Input, APressSinceTheLastQueryCountsOnce) {
  desktop::SetMouseButton(desktop::MouseButton::Left, true);
  desktop::SetMouseButton(desktop::MouseButton::Left, false);
  // The button is up again, so only the low bit is set. This read clears it, and the next one
  // gives 0.
  EXPECT_EQ(GetAsyncKeyState(VK_LBUTTON), 1) << "up now, pressed since the last query";
  EXPECT_EQ(GetAsyncKeyState(VK_LBUTTON), 0);
  desktop::SetMouseButton(desktop::MouseButton::Left, true);
  // The mask is needed because the first read after a press may carry the low bit as well.
  EXPECT_NE(GetAsyncKeyState(VK_LBUTTON) & 0x8000, 0);
  EXPECT_NE(GetAsyncKeyState(VK_LBUTTON) & 0x8000, 0) << "still down";
  // Virtual key codes fit in one byte; values outside that range, such as -1 and 300, must read as
  // not pressed.
  EXPECT_EQ(GetAsyncKeyState(-1), 0);
  EXPECT_EQ(GetAsyncKeyState(300), 0);
}

TEST_F(Input, CursorPositionStaysOnTheScreen) {
  POINT p{};
  ASSERT_TRUE(GetCursorPos(&p));
  // The cursor starts in the middle of a 1920 by 1080 screen.
  EXPECT_EQ(p.x, 960);
  EXPECT_EQ(p.y, 540);
  struct Row {
    int x, y;
    LONG ex, ey;
  } rows[] = {{10, 20, 10, 20}, {-5, 2000, 0, 1079}, {5000, -1, 1919, 0}};
  for (const Row& row : rows) {
    SetCursorPos(row.x, row.y);
    GetCursorPos(&p);
    EXPECT_EQ(p.x, row.ex);
    EXPECT_EQ(p.y, row.ey);
  }
  // Clears the last error so that a stale code cannot pass the check below.
  SetLastError(0);
  EXPECT_FALSE(GetCursorPos(nullptr));
  EXPECT_EQ(GetLastError(), ERROR_NOACCESS);
}

TEST_F(Input, TranslateMessagePostsTheCharacterOfAKey) {
  HWND window = Create(WS_POPUP, 0, 0, 10, 10);
  struct Row {
    UINT message;
    WPARAM key;
    bool shift;
    UINT expectedMessage;  // 0: nothing posted
    WPARAM expectedChar;
  } rows[] = {
      {WM_KEYDOWN, 'A', false, WM_CHAR, 'a'},
      {WM_KEYDOWN, 'A', true, WM_CHAR, 'A'},
      {WM_KEYDOWN, '7', false, WM_CHAR, '7'},
      {WM_KEYDOWN, VK_BACK, false, WM_CHAR, 8},
      {WM_SYSKEYDOWN, VK_OEM_2, true, WM_SYSCHAR, '?'},
      {WM_SYSKEYDOWN, VK_OEM_2, false, WM_SYSCHAR, '/'},
      {WM_KEYDOWN, VK_F18, false, 0, 0},
      {WM_KEYUP, 'A', false, 0, 0},
  };
  for (const Row& row : rows) {
    // The message does not carry Shift; TranslateMessage has to take it from the key state.
    // VK_OEM_2 gives '?' with Shift and '/' without.
    desktop::SetKeyDown(VK_SHIFT, row.shift);
    MSG key{window, row.message, row.key, 1, 0, {0, 0}};
    // Non-zero says that this was a key message, not that a character was posted: F18 and the
    // key-up row post nothing and still return it.
    EXPECT_TRUE(TranslateMessage(&key)) << "key messages always answer non-zero";
    MSG out{};
    // Removing the character leaves the queue empty for the next row.
    BOOL got = PeekMessageW(&out, nullptr, 0, 0, PM_REMOVE);
    EXPECT_EQ(got != FALSE, row.expectedMessage != 0) << "key " << row.key;
    if (got) {
      EXPECT_EQ(out.hwnd, window);
      EXPECT_EQ(out.message, row.expectedMessage) << "key " << row.key;
      EXPECT_EQ(out.wParam, row.expectedChar) << "key " << row.key;
    }
  }
  MSG other{window, WM_APP, 'A', 0, 0, {0, 0}};
  EXPECT_FALSE(TranslateMessage(&other));
}

constexpr WORD kAbout = 104;
constexpr WORD kSave = 200;

// The entries without FVIRTKEY match characters, so with FALT they answer to WM_SYSCHAR; the last
// one matches the virtual key S with Ctrl held. The caller owns the table, and the count passed
// below must follow the number of entries.
HACCEL AppLikeTable() {
  ACCEL entries[] = {
      {FALT, '?', kAbout},
      {FALT, '/', kAbout},
      {FVIRTKEY | FCONTROL, 'S', kSave},
  };
  return CreateAcceleratorTableW(entries, 3);
}

// A match needs the right kind of message and exactly the entry's modifiers. '?' as WM_CHAR lacks
// Alt, S without Ctrl fails, and S as WM_SYSKEYDOWN has Alt on top of Ctrl. Key-up messages do not
// match.
TEST_F(Input, AcceleratorsTurnMatchingKeysIntoCommands) {
  HWND window = Create(WS_POPUP, 0, 0, 10, 10);
  HACCEL table = AppLikeTable();
  ASSERT_NE(table, nullptr);
  struct Row {
    UINT message;
    WPARAM key;
    bool control;
    WORD command;  // 0: not translated
  } rows[] = {
      {WM_SYSCHAR, '?', false, kAbout}, {WM_SYSCHAR, '/', false, kAbout}, {WM_CHAR, '?', false, 0},
      {WM_SYSCHAR, 'x', false, 0},      {WM_KEYDOWN, 'S', true, kSave},   {WM_KEYDOWN, 'S', false, 0},
      {WM_SYSKEYDOWN, 'S', true, 0},    {WM_KEYUP, 'S', true, 0},
  };
  for (const Row& row : rows) {
    desktop::SetKeyDown(VK_CONTROL, row.control);
    // Bit 29 of lParam says that Alt was held, as it is for the two WM_SYS messages; the low 1 is
    // the repeat count.
    LPARAM lParam = row.message == WM_SYSKEYDOWN || row.message == WM_SYSCHAR ? (LPARAM{1} << 29) | 1 : 1;
    MSG msg{window, row.message, row.key, lParam, 0, {0, 0}};
    Log().clear();
    int translated = TranslateAcceleratorW(window, table, &msg);
    EXPECT_EQ(translated != 0, row.command != 0) << "message " << row.message << " key " << row.key;
    // No message is pumped between the call and this look at the log, so the command must be sent
    // at once, not posted.
    std::vector<Recorded> commands = EntriesOf(window, WM_COMMAND);
    ASSERT_EQ(commands.size(), row.command ? 1u : 0u) << "key " << row.key;
    if (row.command) {
      // A high word of 1 marks a command that came from an accelerator; a menu would give 0.
      EXPECT_EQ(commands[0].wParam, MAKEWPARAM(row.command, 1));
      EXPECT_EQ(commands[0].lParam, 0);
    }
  }
  MSG thread{nullptr, WM_SYSCHAR, '?', 0, 0, {0, 0}};
  EXPECT_EQ(TranslateAcceleratorW(nullptr, table, &thread), 0) << "a thread message has no window";
  EXPECT_TRUE(DestroyAcceleratorTable(table));
  MSG msg{window, WM_SYSCHAR, '?', 0, 0, {0, 0}};
  SetLastError(0);
  EXPECT_EQ(TranslateAcceleratorW(window, table, &msg), 0);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_ACCEL_HANDLE);
}

// The key-down matches no entry, as the Alt entries are characters. TranslateMessage then posts
// WM_SYSCHAR with '?', which the next turn of the loop turns into kAbout.
TEST_F(Input, AltShiftSlashTypedByAUserReachesTheWindowAsACommand) {
  HWND window = Create(WS_POPUP | WS_VISIBLE, 0, 0, 10, 10);
  HACCEL table = AppLikeTable();
  desktop::SetKeyDown(VK_SHIFT, true);
  ASSERT_TRUE(desktop::PostKey(window, VK_OEM_2, true, true));
  ASSERT_TRUE(desktop::PostKey(window, VK_OEM_2, false, true));
  // WM_QUIT is handed out only once the posted messages are gone, so both key messages and the
  // character they produce are handled before the loop ends.
  PostQuitMessage(0);
  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    // A translated message must not be dispatched as well, or the window would get both the
    // command and the character.
    if (TranslateAcceleratorW(msg.hwnd, table, &msg)) continue;
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  ASSERT_EQ(EntriesOf(window, WM_COMMAND).size(), 1u);
  EXPECT_EQ(LOWORD(EntriesOf(window, WM_COMMAND)[0].wParam), kAbout);
  EXPECT_EQ(EntriesOf(window, WM_SYSKEYDOWN).size(), 1u);
  EXPECT_TRUE(EntriesOf(window, WM_SYSCHAR).empty()) << "the accelerator took the character";
}

TEST_F(Input, UserInputGoesOnlyToEnabledWindows) {
  HWND window = Create(WS_POPUP | WS_VISIBLE, 100, 100, 50, 50);
  // PostMouse takes client coordinates and also updates the input state: 5,6 in a window at
  // 100,100 puts the cursor at 105,106 and holds the left button.
  ASSERT_TRUE(desktop::PostMouse(window, WM_LBUTTONDOWN, 5, 6));
  POINT p;
  GetCursorPos(&p);
  EXPECT_EQ(p.x, 105);
  EXPECT_EQ(p.y, 106);
  EXPECT_NE(GetAsyncKeyState(VK_LBUTTON) & 0x8000, 0);
  MSG msg;
  ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(msg.message, static_cast<UINT>(WM_LBUTTONDOWN));
  EXPECT_EQ(msg.lParam, MAKELPARAM(5, 6));
  EXPECT_EQ(msg.wParam, static_cast<WPARAM>(MK_LBUTTON));

  desktop::SetButtonsSwapped(true);
  desktop::PostMouse(window, WM_LBUTTONUP, 5, 6);  // the logical left is the physical right now
  desktop::PostMouse(window, WM_LBUTTONDOWN, 5, 6);
  EXPECT_NE(GetAsyncKeyState(VK_RBUTTON) & 0x8000, 0);

  // A disabled window takes neither keys nor clicks; the helpers return false, and PostKey leaves
  // ERROR_ACCESS_DENIED.
  EnableWindow(window, FALSE);
  SetLastError(0);
  EXPECT_FALSE(desktop::PostKey(window, 'A', true));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  EXPECT_FALSE(desktop::PostMouse(window, WM_LBUTTONDOWN, 1, 1));
}

}  // namespace
}  // namespace nubo::win32::testing
