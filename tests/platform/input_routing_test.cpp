// A person's mouse and keyboard as the windows get them: expected message sequences as arrays.
#include "platform/win32/display_backend.h"
#include "tests/platform/window_test_support.h"
#include "tests/support/message_pump.h"

namespace nubo::win32::testing {
namespace {

using desktop::MouseButton;

// Input is only queued when a test makes it; the windows receive it here, so the log must not be
// examined before this has run.
void Drain() { nubo::test::PumpPending(); }

// One expected message; a field of kAny is not compared.
constexpr LONG_PTR kAny = 0x7EADBEEF;
// Both parameters default to kAny, so a row may name only the window and the message when the rest
// is of no interest.
struct Expect {
  int window;  // index into the test's windows
  UINT message;
  LONG_PTR wParam = kAny;
  LONG_PTR lParam = kAny;
};

// Leaves out creation, painting and other traffic that would upset the position-by-position
// comparison. Non-client mouse messages lie outside these ranges as well, which is why a click on
// a caption counts as no input.
bool IsInput(UINT m) {
  return (m >= WM_MOUSEFIRST && m <= WM_MOUSELAST) || (m >= WM_KEYFIRST && m <= WM_KEYLAST) || m == WM_SETFOCUS ||
         m == WM_KILLFOCUS || m == WM_CAPTURECHANGED || m == WM_MOUSELEAVE || m == WM_COMMAND;
}

// The input messages the windows got, compared with the expected ones, one line per difference.
void ExpectSequence(const std::vector<HWND>& windows, const std::vector<Expect>& expected, const char* name) {
  std::vector<Recorded> got;
  for (const Recorded& r : Log()) {
    if (IsInput(r.message)) got.push_back(r);
  }
  // The sizes must match before the loop indexes both lists. The assertion leaves only this
  // function, and the calling test goes on.
  ASSERT_EQ(got.size(), expected.size()) << name;
  for (size_t i = 0; i < got.size(); ++i) {
    const Expect& e = expected[i];
    EXPECT_EQ(got[i].window, windows[e.window]) << name << " #" << i;
    EXPECT_EQ(got[i].message, e.message) << name << " #" << i;
    if (e.wParam != kAny) {
      EXPECT_EQ(static_cast<LONG_PTR>(got[i].wParam), e.wParam) << name << " #" << i;
    }
    if (e.lParam != kAny) {
      EXPECT_EQ(got[i].lParam, e.lParam) << name << " #" << i;
    }
  }
}

// Packs x into the low and y into the high 16 bits, as mouse messages do. Negative values are kept
// as 16-bit two's complement, so a y of -60 is stored as 0xFFC4.
LONG_PTR At(int x, int y) { return MAKELPARAM(x, y); }

class InputRouting : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    WNDCLASSEXW cls{};
    cls.cbSize = sizeof(cls);
    // Without this style a window gets a second WM_LBUTTONDOWN in place of WM_LBUTTONDBLCLK.
    cls.style = CS_DBLCLKS;
    cls.lpfnWndProc = RecordingProc;
    cls.hInstance = GetModuleHandleW(nullptr);
    cls.lpszClassName = kDoubleClickClass;
    ASSERT_NE(RegisterClassExW(&cls), 0);
  }
  void TearDown() override {
    Answerer() = nullptr;  // a test's answerer may hold its locals
    desktop::ClearCallingThread();
    UnregisterClassW(kDoubleClickClass, GetModuleHandleW(nullptr));
    WindowTest::TearDown();
  }
  static constexpr const char16_t* kDoubleClickClass = u"NuboDoubleClickWindow";

  // Moves first, so that the press lands at the given point; this is why the expected sequences of
  // a click begin with WM_MOUSEMOVE. Nothing is delivered until the test drains the queue.
  void Click(int x, int y, MouseButton button = MouseButton::Left) {
    desktop::MoveMouse(x, y);
    desktop::PressButton(button);
    desktop::ReleaseButton(button);
  }
};

TEST_F(InputRouting, ClicksGoToTheDeepestWindowUnderTheCursorInItsClientCoordinates) {
  // A framed window at (100, 100): its client area starts 8 + 23 pixels in.
  HWND top = Create(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 100, 300, 200);
  // The client area of the top window starts at (108, 131) on the screen, so this child starts at
  // (118, 141). A click at (120, 145) is therefore (2, 4) for the child, and one at (200, 200) is
  // (92, 69) for the top window.
  HWND child = Create(WS_CHILD | WS_VISIBLE, 10, 10, 50, 50, top);
  // Covers the screen from (208, 141). Being hidden, it must let a click at (210, 145) through to
  // its parent, where the point is (102, 14).
  HWND hidden = Create(WS_CHILD, 100, 10, 50, 50, top);
  Drain();
  struct Row {
    const char* name;
    std::function<void()> act;
    std::vector<Expect> expected;
  } rows[] = {
      {"on the window",
       [&] { Click(200, 200); },
       {{0, WM_MOUSEMOVE, 0, At(92, 69)},
        {0, WM_LBUTTONDOWN, MK_LBUTTON, At(92, 69)},
        {0, WM_LBUTTONUP, 0, At(92, 69)}}},
      {"on the child",
       [&] { Click(120, 145); },
       {{1, WM_MOUSEMOVE, 0, At(2, 4)}, {1, WM_LBUTTONDOWN, MK_LBUTTON, At(2, 4)}, {1, WM_LBUTTONUP, 0, At(2, 4)}}},
      {"through a hidden child",
       [&] { Click(210, 145); },
       {{0, WM_MOUSEMOVE}, {0, WM_LBUTTONDOWN, MK_LBUTTON, At(102, 14)}, {0, WM_LBUTTONUP}}},
      {"right button with Shift held",
       [&] {
         // Changes the key state without a key message, since the row expects none. Shift is up
         // again before the queue is drained, so MK_SHIFT in the expected messages shows that the
         // flags are fixed when the input is made.
         desktop::SetKeyDown(VK_SHIFT, true);
         Click(200, 200, MouseButton::Right);
         desktop::SetKeyDown(VK_SHIFT, false);
       },
       {{0, WM_MOUSEMOVE, MK_SHIFT},
        {0, WM_RBUTTONDOWN, MK_RBUTTON | MK_SHIFT, At(92, 69)},
        {0, WM_RBUTTONUP, MK_SHIFT, At(92, 69)}}},
      {"middle button",
       [&] { Click(201, 200, MouseButton::Middle); },
       {{0, WM_MOUSEMOVE}, {0, WM_MBUTTONDOWN, MK_MBUTTON}, {0, WM_MBUTTONUP, 0}}},
      {"swapped buttons: the left one is the right",
       [&] {
         // Undone before the queue is drained, so the swap has to be applied at the press and
         // release themselves. It would otherwise carry over into the later rows.
         desktop::SetButtonsSwapped(true);
         Click(200, 200, MouseButton::Left);
         desktop::SetButtonsSwapped(false);
       },
       {{0, WM_MOUSEMOVE}, {0, WM_RBUTTONDOWN, MK_RBUTTON}, {0, WM_RBUTTONUP, 0}}},
      {"off every window", [&] { Click(1000, 900); }, {}},
      {"on the caption: no client messages", [&] { Click(200, 115); }, {}},
  };
  for (const Row& row : rows) {
    Log().clear();
    row.act();
    Drain();
    // The order of this list gives the meaning of the window index in the rows: 0 is the top
    // window, 1 the child and 2 the hidden child.
    ExpectSequence({top, child, hidden}, row.expected, row.name);
  }
}

TEST_F(InputRouting, DoubleClicksNeedTheClassStyleTheSameSpotAndTheTime) {
  // Used by the row without CS_DBLCLKS, which clicks at (50, 50). The other window starts at x =
  // 200, which leaves a gap between the two.
  HWND plain = Create(WS_POPUP | WS_VISIBLE, 0, 0, 100, 100);
  HWND doubles = CreateWindowExW(0, kDoubleClickClass, u"", WS_POPUP | WS_VISIBLE, 200, 0, 100, 100, nullptr, nullptr,
                                 GetModuleHandleW(nullptr), nullptr);
  Drain();
  struct Row {
    const char* name;
    std::function<void()> act;
    std::vector<UINT> expected;
  } rows[] = {
      {"two clicks, CS_DBLCLKS",
       [&] {
         Click(250, 50);
         Click(250, 50);
       },
       {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_LBUTTONUP}},
      {"a third click starts again",
       [&] {
         // The double click uses up both presses, so the third is a plain press that could only
         // begin a new pair.
         Click(250, 50);
         Click(250, 50);
         Click(250, 50);
       },
       {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_LBUTTONUP, WM_LBUTTONDOWN, WM_LBUTTONUP}},
      {"right double click",
       [&] {
         Click(250, 50, MouseButton::Right);
         Click(250, 50, MouseButton::Right);
       },
       {WM_RBUTTONDOWN, WM_RBUTTONUP, WM_RBUTTONDBLCLK, WM_RBUTTONUP}},
      {"moved more than two pixels",
       [&] {
         Click(250, 50);
         // Three pixels to the side, the smallest distance beyond the two that are still accepted.
         Click(253, 50);
       },
       {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDOWN, WM_LBUTTONUP}},
      {"another button",
       [&] {
         Click(250, 50);
         Click(250, 50, MouseButton::Right);
       },
       {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_RBUTTONDOWN, WM_RBUTTONUP}},
      {"no CS_DBLCLKS",
       [&] {
         Click(50, 50);
         Click(50, 50);
       },
       {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDOWN, WM_LBUTTONUP}},
      {"too slow",
       [&] {
         // With a limit of one millisecond, the sleep of 30 puts the second click well outside it.
         // Setting 0 afterwards restores the default, which is checked as 500 at the end of the
         // test.
         SetDoubleClickTime(1);
         Click(250, 50);
         Sleep(30);
         Click(250, 50);
         SetDoubleClickTime(0);
       },
       {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDOWN, WM_LBUTTONUP}},
  };
  for (const Row& row : rows) {
    desktop::MoveMouse(150, 150);  // between the windows: forgets the last click
    // A click that hits neither window becomes the last one remembered, so the first click of a
    // row cannot pair up with the final click of the row before.
    Click(150, 150);
    Log().clear();
    row.act();
    Drain();
    std::vector<UINT> got;
    for (const Recorded& r : Log()) {
      // The range begins just after WM_MOUSEMOVE, so the moves that Click makes are left out and
      // only button messages are compared.
      if (r.message >= WM_LBUTTONDOWN && r.message <= WM_MBUTTONDBLCLK) got.push_back(r.message);
    }
    EXPECT_EQ(got, row.expected) << row.name;
  }
  EXPECT_EQ(GetDoubleClickTime(), 500u);
  (void)plain;
  (void)doubles;
}

TEST_F(InputRouting, TheCaptureWindowGetsTheMouseWhereverTheCursorIs) {
  HWND top = Create(WS_POPUP | WS_VISIBLE, 100, 100, 200, 200);
  HWND child = Create(WS_CHILD | WS_VISIBLE, 10, 10, 50, 50, top);
  HWND other = Create(WS_POPUP | WS_VISIBLE, 600, 100, 100, 100);
  Drain();
  // Takes the focus from the window shown last before the log is cleared; the press on the child
  // would otherwise add focus messages to the expected sequence.
  SetFocus(top);
  // The capture is taken and released inside the child's own message handling, as a control would
  // do it. Everything is captured by reference, so the function must not outlive this test's
  // locals.
  Answerer() = [&](HWND window, UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
    if (window == child && message == WM_LBUTTONDOWN) SetCapture(child);
    if (window == child && message == WM_LBUTTONUP) ReleaseCapture();
    return std::nullopt;
  };
  Log().clear();
  desktop::MoveMouse(120, 120);
  desktop::PressButton(MouseButton::Left);
  // The press has to be delivered here, because it is the child's handler that takes the capture;
  // only then may the cursor leave the child.
  Drain();
  EXPECT_EQ(GetCapture(), child);
  desktop::MoveMouse(650, 150);  // over the other window
  desktop::MoveMouse(700, 50);   // over nothing
  desktop::ReleaseButton(MouseButton::Left);
  Drain();
  EXPECT_EQ(GetCapture(), nullptr);
  // The child's client area starts at (110, 110), so the last position (700, 50) becomes (590,
  // -60): coordinates outside the window, and negative ones too, are passed on unclamped.
  ExpectSequence({top, child, other},
                 {{1, WM_MOUSEMOVE, 0, At(10, 10)},
                  {1, WM_LBUTTONDOWN, MK_LBUTTON, At(10, 10)},
                  {1, WM_MOUSEMOVE, MK_LBUTTON, At(590, -60)},  // the two moves merged into the newest
                  {1, WM_LBUTTONUP, 0, At(590, -60)},
                  {1, WM_CAPTURECHANGED, 0, 0}},
                 "captured press and release");
  Log().clear();
  // SetCapture returns the previous holder: nobody at first, then the top window. Only the window
  // that loses the capture to another is told; destroying the last holder adds no message to the
  // expected list.
  EXPECT_EQ(SetCapture(top), nullptr);
  EXPECT_EQ(SetCapture(other), top);
  DestroyWindow(other);
  EXPECT_EQ(GetCapture(), nullptr) << "the capture ends with its window";
  ExpectSequence({top, child}, {{0, WM_CAPTURECHANGED, 0, kAny}}, "capture taken away");
}

TEST_F(InputRouting, APressMovesTheFocusToItsWindowAndRaisesIt) {
  HWND first = Create(WS_POPUP | WS_VISIBLE, 0, 0, 200, 200);
  HWND second = Create(WS_POPUP | WS_VISIBLE, 100, 100, 200, 200);
  Drain();
  EXPECT_EQ(GetFocus(), second) << "shown last";
  Log().clear();
  Click(50, 50);
  Drain();
  EXPECT_EQ(GetFocus(), first);
  EXPECT_EQ(desktop::TopLevelWindows().front().handle, first) << "raised";
  // The loser is told before the winner, each with the other's handle, and both before the button
  // message, so a handler for the press already finds the focus in place.
  ExpectSequence({first, second},
                 {{0, WM_MOUSEMOVE},
                  {1, WM_KILLFOCUS, reinterpret_cast<LONG_PTR>(first), 0},
                  {0, WM_SETFOCUS, reinterpret_cast<LONG_PTR>(second), 0},
                  {0, WM_LBUTTONDOWN},
                  {0, WM_LBUTTONUP}},
                 "focus follows the press");
  Log().clear();
  // The point lies in both windows, since the second one starts at (100, 100). It reaches the
  // first only because the earlier press raised that one, and with the focus already there no
  // focus messages follow.
  Click(150, 150);  // the overlap: the first window is in front now
  Drain();
  EXPECT_EQ(GetFocus(), first);
  ExpectSequence({first, second}, {{0, WM_MOUSEMOVE}, {0, WM_LBUTTONDOWN}, {0, WM_LBUTTONUP}}, "in front already");
}

TEST_F(InputRouting, FocusMovesWithItsMessagesAndLeavesWindowsThatGo) {
  HWND top = Create(WS_POPUP | WS_VISIBLE, 0, 0, 200, 200);
  HWND a = Create(WS_CHILD | WS_VISIBLE, 0, 0, 50, 50, top);
  HWND b = Create(WS_CHILD | WS_VISIBLE, 60, 0, 50, 50, top);
  Drain();
  Log().clear();
  // SetFocus returns the window that had the focus before, which is the top window since it was
  // shown last.
  EXPECT_EQ(SetFocus(a), top);
  EXPECT_EQ(SetFocus(b), a);
  EXPECT_EQ(SetFocus(b), b) << "no change, no messages";
  EXPECT_EQ(GetFocus(), b);
  DestroyWindow(b);
  EXPECT_EQ(GetFocus(), top) << "the parent of a destroyed focus window takes it";
  EnableWindow(a, FALSE);
  EXPECT_EQ(SetFocus(a), nullptr) << "a disabled window cannot take it";
  EXPECT_EQ(GetFocus(), top);
  SetLastError(0);
  // A handle value that belongs to no window. The call must report this and leave the focus where
  // it was, unlike SetFocus(nullptr), which takes the focus away.
  EXPECT_EQ(SetFocus(reinterpret_cast<HWND>(static_cast<uintptr_t>(0x999))), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
  EXPECT_EQ(GetFocus(), top);
  EnableWindow(top, FALSE);
  EXPECT_EQ(GetFocus(), nullptr) << "disabling the focus window takes the focus away";
  // Only four changes leave messages: top to a, a to b, b back to top when b is destroyed, and top
  // to nothing. The repeated call and the two refused ones add none. In the last entry the 0
  // stands for no new focus window.
  ExpectSequence({top, a, b},
                 {{0, WM_KILLFOCUS, reinterpret_cast<LONG_PTR>(a)},
                  {1, WM_SETFOCUS, reinterpret_cast<LONG_PTR>(top)},
                  {1, WM_KILLFOCUS, reinterpret_cast<LONG_PTR>(b)},
                  {2, WM_SETFOCUS, reinterpret_cast<LONG_PTR>(a)},
                  {2, WM_KILLFOCUS, reinterpret_cast<LONG_PTR>(top)},
                  {0, WM_SETFOCUS, reinterpret_cast<LONG_PTR>(b)},
                  {0, WM_KILLFOCUS, 0}},
                 "focus moves");
}

// A top-level window that gets the focus back keeps it itself, as the platform's default
// activation does; handing it on to a child is the program's own business (its WM_SETFOCUS).
TEST_F(InputRouting, ATopLevelWindowGettingTheFocusBackKeepsItItself) {
  // The ways in which the focus leaves the second window. All but the last destroy it; the last
  // keeps it open and only activates the first one.
  enum class Away { OwnedWindowCloses, ModalBoxEnds, OtherWindowCloses, DesktopActivates };
  const struct {
    const char* name;
    Away away;
  } rows[] = {
      {"an owned window closes", Away::OwnedWindowCloses},
      {"a modal box ends (its owner was disabled)", Away::ModalBoxEnds},
      {"another top-level window closes", Away::OtherWindowCloses},
      {"the desktop's window manager activates it", Away::DesktopActivates},
  };
  for (const auto& row : rows) {
    HWND top = Create(WS_POPUP | WS_VISIBLE, 0, 0, 200, 200);
    HWND child = Create(WS_CHILD | WS_VISIBLE, 10, 10, 50, 50, top);
    // The child has the focus before it goes away, so a return to the top window can be told from
    // a return to whatever had it last.
    SetFocus(child);
    if (row.away == Away::ModalBoxEnds) EnableWindow(top, FALSE);
    HWND owner = row.away == Away::OwnedWindowCloses || row.away == Away::ModalBoxEnds ? top : nullptr;
    HWND other = Create(WS_POPUP | WS_VISIBLE, 300, 0, 100, 100, owner);
    Drain();
    ASSERT_EQ(GetFocus(), other) << row.name << ": shown last";
    // The owner is enabled before the box is destroyed, as a modal loop does, because a disabled
    // window could not take the focus when the box goes.
    if (row.away == Away::ModalBoxEnds) EnableWindow(top, TRUE);
    if (row.away == Away::DesktopActivates) {
      PostMessageW(top, display::kActivateMessage, 0, 0);
    } else {
      DestroyWindow(other);
    }
    Drain();
    EXPECT_EQ(GetFocus(), top) << row.name;
    DestroyWindow(top);
    // Still needed after DesktopActivates, where the second window has no owner and was not
    // destroyed above.
    if (IsWindow(other)) DestroyWindow(other);
  }
}

TEST_F(InputRouting, KeysGoToTheFocusWindowWithThePlatformsFlags) {
  HWND top = Create(WS_POPUP | WS_VISIBLE, 0, 0, 100, 100);
  HWND child = Create(WS_CHILD | WS_VISIBLE, 0, 0, 50, 50, top);
  Drain();
  SetFocus(child);
  // Bits of lParam in a key message: the low word is the repeat count of 1, bit 30 says that the
  // key was down before, and bit 31 marks a release. The last one is shifted as LONG_PTR because
  // it does not fit a signed int.
  constexpr LONG_PTR kDown = 1, kAgain = 1 | (1 << 30), kUp = 1 | (1 << 30) | (LONG_PTR{1} << 31);
  // Bit 29, set while Alt is held. The F10 row has system messages without it, since F10 is a
  // system key by itself.
  constexpr LONG_PTR kAlt = 1 << 29;
  struct Row {
    const char* name;
    // Key codes are positive, so the sign is free to tell a release from a press: {'A', -'A'} is
    // one full stroke.
    std::vector<int> keys;  // positive: press, negative: release
    // The character messages come from translating the key presses in the pump. 'A' gives 'a'
    // unless Shift is down, and with Ctrl held 'X' (0x58) gives the control character 0x18.
    std::vector<Expect> expected;
  } rows[] = {
      {"a letter", {'A', -'A'}, {{1, WM_KEYDOWN, 'A', kDown}, {1, WM_CHAR, 'a'}, {1, WM_KEYUP, 'A', kUp}}},
      {"shift and a letter",
       {VK_SHIFT, 'A', -'A', -VK_SHIFT},
       {{1, WM_KEYDOWN, VK_SHIFT, kDown},
        {1, WM_KEYDOWN, 'A', kDown},
        {1, WM_CHAR, 'A'},
        {1, WM_KEYUP, 'A', kUp},
        {1, WM_KEYUP, VK_SHIFT, kUp}}},
      {"held down: a repeat",
       {'B', 'B', -'B'},
       {{1, WM_KEYDOWN, 'B', kDown},
        {1, WM_CHAR, 'b'},
        {1, WM_KEYDOWN, 'B', kAgain},
        {1, WM_CHAR, 'b'},
        {1, WM_KEYUP, 'B', kUp}}},
      {"alt and a key",
       {VK_MENU, 'X', -'X', -VK_MENU},
       {{1, WM_SYSKEYDOWN, VK_MENU, kDown | kAlt},
        {1, WM_SYSKEYDOWN, 'X', kDown | kAlt},
        {1, WM_SYSCHAR, 'x', kDown | kAlt},
        {1, WM_SYSKEYUP, 'X', kUp | kAlt},
        {1, WM_SYSKEYUP, VK_MENU, kUp | kAlt}}},
      {"ctrl and alt: plain key messages",
       {VK_CONTROL, VK_MENU, 'X', -'X', -VK_MENU, -VK_CONTROL},
       {{1, WM_KEYDOWN, VK_CONTROL},
        {1, WM_KEYDOWN, VK_MENU},
        {1, WM_KEYDOWN, 'X'},
        {1, WM_CHAR, 0x18},
        {1, WM_KEYUP, 'X'},
        {1, WM_KEYUP, VK_MENU},
        {1, WM_KEYUP, VK_CONTROL}}},
      {"F10 is a system key", {VK_F10, -VK_F10}, {{1, WM_SYSKEYDOWN, VK_F10, kDown}, {1, WM_SYSKEYUP, VK_F10, kUp}}},
  };
  for (const Row& row : rows) {
    Log().clear();
    // The whole row is queued before anything is delivered. Shift is already up again by then, so
    // the capital 'A' is right only if the key state follows the messages one by one.
    for (int key : row.keys) {
      if (key > 0) desktop::PressKey(key);
      else desktop::ReleaseKey(-key);
    }
    Drain();
    ExpectSequence({top, child}, row.expected, row.name);
  }
  desktop::PressKey(VK_CAPITAL);
  desktop::ReleaseKey(VK_CAPITAL);
  EXPECT_EQ(GetKeyState(VK_CAPITAL), 0) << "the thread has not taken the keys yet";
  Drain();
  // The low bit is the toggle and the high bit says that the key is down, so a result of 1 means
  // on and released.
  EXPECT_EQ(GetKeyState(VK_CAPITAL), 1) << "toggled on, up";
  desktop::PressKey(VK_CAPITAL);
  EXPECT_NE(GetAsyncKeyState(VK_CAPITAL) & 0x8000, 0) << "the asynchronous state is there at once";
  Drain();
  // The result is a signed 16-bit value that turns negative while the key is down; the mask
  // removes the sign extension before it is compared with 0x8000.
  EXPECT_EQ(GetKeyState(VK_CAPITAL) & 0xFFFF, 0x8000) << "down, toggled off";
  // Leaves Caps Lock off and up, as it was before the first press.
  desktop::ReleaseKey(VK_CAPITAL);
  Drain();
  SetFocus(nullptr);
  Log().clear();
  desktop::PressKey('Q');
  desktop::ReleaseKey('Q');
  Drain();
  ExpectSequence({top, child}, {}, "no focus: the keys go nowhere");
}

TEST_F(InputRouting, TheWheelGoesToTheFocusWindowWithTheScreenPosition) {
  HWND top = Create(WS_POPUP | WS_VISIBLE, 100, 100, 100, 100);
  HWND other = Create(WS_POPUP | WS_VISIBLE, 500, 100, 100, 100);
  Drain();
  SetFocus(top);
  desktop::MoveMouse(550, 150);  // over the other window: the wheel still goes to the focus
  Drain();
  Log().clear();
  desktop::TurnWheel(-WHEEL_DELTA);
  desktop::TurnWheel(2 * WHEEL_DELTA);
  Drain();
  // The turn is in the high word of wParam, with no key flags below it. The position stays in
  // screen coordinates: relative to the top window it would be (450, 50). Turns in opposite
  // directions arrive as two messages and are not added up.
  ExpectSequence({top, other},
                 {{0, WM_MOUSEWHEEL, static_cast<LONG_PTR>(MAKEWPARAM(0, static_cast<WORD>(-120))), At(550, 150)},
                  {0, WM_MOUSEWHEEL, static_cast<LONG_PTR>(MAKEWPARAM(0, 240)), At(550, 150)}},
                 "wheel");
  // The macro must read the word as signed; taken as unsigned, -120 would come out as 65416.
  EXPECT_EQ(GET_WHEEL_DELTA_WPARAM(EntriesOf(top, WM_MOUSEWHEEL)[0].wParam), -120);
}

TEST_F(InputRouting, TrackedWindowsHearOnceThatTheCursorLeft) {
  HWND top = Create(WS_POPUP | WS_VISIBLE, 0, 0, 200, 200);
  HWND child = Create(WS_CHILD | WS_VISIBLE, 50, 50, 50, 50, top);
  Drain();
  // Not drained yet, so this move merges with the next one inside the child, and the sequence
  // below has a single WM_MOUSEMOVE ahead of the leave message.
  desktop::MoveMouse(60, 60);
  TRACKMOUSEEVENT track{sizeof(track), TME_LEAVE, child, HOVER_DEFAULT};
  ASSERT_TRUE(TrackMouseEvent(&track));
  // A query fills in the window being tracked and leaves the request in place, so the leave
  // message still comes.
  TRACKMOUSEEVENT query{sizeof(query), TME_QUERY, nullptr, 0};
  ASSERT_TRUE(TrackMouseEvent(&query));
  EXPECT_EQ(query.hwndTrack, child);
  Log().clear();
  desktop::MoveMouse(70, 70);    // still inside
  desktop::MoveMouse(150, 150);  // out, onto the parent
  desktop::MoveMouse(70, 70);    // back: no longer tracked
  desktop::MoveMouse(10, 10);
  Drain();
  // The child is left twice, but one request is good for one WM_MOUSELEAVE, so the second exit
  // adds only the parent's move. Moves for different windows are not merged.
  ExpectSequence({top, child},
                 {{1, WM_MOUSEMOVE}, {1, WM_MOUSELEAVE, 0, 0}, {0, WM_MOUSEMOVE}, {1, WM_MOUSEMOVE}, {0, WM_MOUSEMOVE}},
                 "leave once");
  Log().clear();
  ASSERT_TRUE(TrackMouseEvent(&track));  // the cursor is not over it: answered at once
  Drain();
  ExpectSequence({top, child}, {{1, WM_MOUSELEAVE}}, "already outside");
  track.dwFlags = TME_HOVER;
  SetLastError(0);
  EXPECT_FALSE(TrackMouseEvent(&track)) << "hover tracking is not offered";
  track.cbSize = 0;
  EXPECT_FALSE(TrackMouseEvent(&track));
}

TEST_F(InputRouting, DisabledWindowsSwallowTheMouse) {
  HWND top = Create(WS_POPUP | WS_VISIBLE, 0, 0, 200, 200);
  HWND child = Create(WS_CHILD | WS_VISIBLE, 0, 0, 100, 100, top);
  Drain();
  EnableWindow(child, FALSE);
  Log().clear();
  // Over the disabled child the move, press and release all vanish; they are not handed to the
  // parent, though it is enabled.
  Click(50, 50);
  Click(150, 150);
  Drain();
  ExpectSequence({top, child}, {{0, WM_MOUSEMOVE}, {0, WM_LBUTTONDOWN}, {0, WM_LBUTTONUP}}, "only the enabled part");
  EnableWindow(top, FALSE);
  // Cleared after the window is disabled, because losing the focus that way sends WM_KILLFOCUS.
  Log().clear();
  Click(160, 160);
  Drain();
  ExpectSequence({top, child}, {}, "a disabled top-level window");
}

TEST_F(InputRouting, AButtonClicksOnlyWhenReleasedOverIt) {
  HWND top = Create(WS_POPUP | WS_VISIBLE, 0, 0, 300, 200);
  // For a child window the menu argument carries the control's id, here IDOK, which comes back in
  // the low word of WM_COMMAND. The button covers (10, 10) to (90, 40).
  HWND button =
      CreateWindowExW(0, u"Button", u"OK", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, 10, 10, 80, 30, top,
                      reinterpret_cast<HMENU>(static_cast<INT_PTR>(IDOK)), GetModuleHandleW(nullptr), nullptr);
  Drain();
  Log().clear();
  desktop::MoveMouse(20, 20);
  desktop::PressButton(MouseButton::Left);
  // Delivers the press, so that the button can take the capture and the focus before the cursor
  // moves away.
  Drain();
  EXPECT_EQ(GetCapture(), button);
  EXPECT_EQ(GetFocus(), button);
  // Outside the button but still within its parent. The capture sends the release to the button
  // all the same, which gives the capture up without reporting a click.
  desktop::MoveMouse(200, 150);
  desktop::ReleaseButton(MouseButton::Left);
  Drain();
  EXPECT_EQ(GetCapture(), nullptr);
  EXPECT_TRUE(EntriesOf(top, WM_COMMAND).empty()) << "released outside";
  Click(30, 30);
  Drain();
  // The count since the log was cleared is exactly one, so the abandoned press did not add a late
  // command. It must hold before the first entry is read below.
  ASSERT_EQ(EntriesOf(top, WM_COMMAND).size(), 1u);
  EXPECT_EQ(EntriesOf(top, WM_COMMAND)[0].wParam, MAKEWPARAM(IDOK, BN_CLICKED));
  EXPECT_EQ(EntriesOf(top, WM_COMMAND)[0].lParam, reinterpret_cast<LPARAM>(button));
}

}  // namespace
}  // namespace nubo::win32::testing
