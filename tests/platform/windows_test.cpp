/*
 * Checks the life of a window: registering its class, creating it, subclassing it, the values
 * stored with it, and its destruction by call, by message or with its thread. Most tests read the
 * shared log to see which messages arrived and in what order, and some install an Answerer to make
 * the window procedure reply in a chosen way. Failure tests clear the last error first, since many
 * of these calls return a value that could also mean success.
 */
#include <functional>
#include <thread>

#include "tests/platform/window_test_support.h"

namespace nubo::win32::testing {
namespace {

using WindowLifecycle = WindowTest;

TEST_F(WindowLifecycle, CreationSendsItsMessagesWithTheCreationParameter) {
  NUBO_LAYER_ONLY("creation sends the messages the shell handles, not the whole sequence (WM_NCCALCSIZE, activation)");
  int marker = 0;
  void* seenParam = nullptr;
  bool visibleDuringCreate = true;
  // The lambda holds references to locals of this test. TearDown clears the Answerer before it
  // does anything else, so no later clean-up message can reach them.
  Answerer() = [&](HWND window, UINT message, WPARAM, LPARAM lParam) -> std::optional<LRESULT> {
    if (message == WM_CREATE) {
      // For WM_CREATE lParam points to the creation record; the parameter is copied out here,
      // while the message is being handled.
      seenParam = reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams;
      visibleDuringCreate = IsWindowVisible(window) != FALSE;
    }
    return std::nullopt;
  };
  // Called directly because the fixture's Create always passes a null creation parameter.
  HWND window = CreateWindowExW(0, kTestClass, u"Title", WS_POPUP | WS_VISIBLE, 10, 20, 300, 200, nullptr, nullptr,
                                GetModuleHandleW(nullptr), &marker);
  ASSERT_NE(window, nullptr);
  // Shown at creation, the window is activated and takes the focus last.
  EXPECT_EQ(MessagesOf(window), (std::vector<UINT>{WM_NCCREATE, WM_CREATE, WM_SIZE, WM_MOVE, WM_SETFOCUS}));
  EXPECT_EQ(seenParam, &marker);
  EXPECT_FALSE(visibleDuringCreate) << "WS_VISIBLE takes effect after WM_CREATE";
  EXPECT_TRUE(IsWindowVisible(window));
  EXPECT_EQ(EntriesOf(window, WM_SIZE)[0].lParam, MAKELPARAM(300, 200));
  EXPECT_EQ(EntriesOf(window, WM_MOVE)[0].lParam, MAKELPARAM(10, 20));
  WCHAR title[16] = {};
  // The returned length leaves out the terminator: "Title" gives 5.
  EXPECT_EQ(GetWindowTextW(window, title, 16), 5);
  EXPECT_EQ(std::u16string(title), u"Title");
}

// How far creation got decides what is undone. Refusing WM_NCCREATE with FALSE brings only
// WM_NCDESTROY, while refusing WM_CREATE with -1 brings WM_DESTROY before it. Either way the
// caller gets null and no window stays behind.
TEST_F(WindowLifecycle, AFailedCreationMessageDestroysTheNewWindow) {
  NUBO_LAYER_ONLY("creation sends the messages the shell handles, not WM_NCCALCSIZE");
  struct Row {
    UINT failing;
    LRESULT answer;
    std::vector<UINT> expected;
  } rows[] = {
      {WM_NCCREATE, FALSE, {WM_NCCREATE, WM_NCDESTROY}},
      {WM_CREATE, -1, {WM_NCCREATE, WM_CREATE, WM_DESTROY, WM_NCDESTROY}},
  };
  for (const Row& row : rows) {
    Log().clear();
    Answerer() = [&row](HWND, UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
      if (message == row.failing) return row.answer;
      return std::nullopt;
    };
    EXPECT_EQ(Create(WS_POPUP, 0, 0, 10, 10), nullptr) << row.failing;
    ASSERT_FALSE(Log().empty());
    // The failed call returns no handle, so the one that was attempted is taken from the first
    // message in the log.
    HWND attempted = Log().front().window;
    EXPECT_EQ(MessagesOf(attempted), row.expected) << row.failing;
    EXPECT_FALSE(IsWindow(attempted));
  }
  EXPECT_TRUE(nubo::test::TopLevelWindows().empty());
}

TEST_F(WindowLifecycle, CreationFailsForBadClassOrParent) {
  NUBO_WINE_GAP("an unknown class answers ERROR_CLASS_DOES_NOT_EXIST, not ERROR_CANNOT_FIND_WND_CLASS");
  // A handle that was once valid, so the last row tests a stale parent rather than an invented
  // number.
  HWND gone = Create(WS_POPUP, 0, 0, 10, 10);
  DestroyWindow(gone);
  struct Row {
    const char16_t* cls;
    DWORD style;
    HWND parent;
    DWORD error;
  } rows[] = {
      {u"NoSuchClass", WS_POPUP, nullptr, ERROR_CANNOT_FIND_WND_CLASS},
      {kTestClass, WS_CHILD, nullptr, ERROR_TLW_WITH_WSCHILD},
      {kTestClass, WS_CHILD, gone, ERROR_INVALID_WINDOW_HANDLE},
  };
  for (const Row& row : rows) {
    SetLastError(0);
    EXPECT_EQ(CreateWindowExW(0, row.cls, u"", row.style, 0, 0, 1, 1, row.parent, nullptr, nullptr, nullptr), nullptr);
    EXPECT_EQ(GetLastError(), row.error);
  }
}

// Class names compare without case, but a window reports its class as it was registered: asking
// for nubotestWINDOW still answers the 14 characters of NuboTestWindow.
TEST_F(WindowLifecycle, ClassesAreFoundWithoutRegardToCaseAndRegisteredOnce) {
  EXPECT_NE(Create(WS_POPUP, 0, 0, 1, 1), nullptr);
  HWND lower = CreateWindowExW(0, u"nubotestWINDOW", u"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(lower, nullptr);
  WCHAR name[32];
  EXPECT_EQ(GetClassNameW(lower, name, 32), 14);
  EXPECT_EQ(std::u16string(name), kTestClass);

  WNDCLASSEXW again{};
  again.cbSize = sizeof(again);
  again.lpfnWndProc = DefWindowProcW;
  // The same name in capitals must collide with the fixture's class.
  again.lpszClassName = u"NUBOTESTWINDOW";
  SetLastError(0);
  EXPECT_EQ(RegisterClassExW(&again), 0);
  EXPECT_EQ(GetLastError(), ERROR_CLASS_ALREADY_EXISTS);
  SetLastError(0);
  // The two windows made above are still open, and a class cannot go while it has windows.
  EXPECT_FALSE(UnregisterClassW(kTestClass, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_CLASS_HAS_WINDOWS);

  // Only the structure's own size is taken: 48 is its size in a 32-bit program, refused here as
  // the 64-bit platform refuses it.
  again.lpszClassName = u"NuboTestSized";
  for (UINT size : {0u, 12u, 48u, static_cast<UINT>(sizeof(again) + 4)}) {
    again.cbSize = size;
    SetLastError(0);
    EXPECT_EQ(RegisterClassExW(&again), 0) << size;
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER) << size;
  }
  // The same record with the right size is accepted, which shows that the size alone caused the
  // refusals above. The class has no windows, so it can be removed at once.
  again.cbSize = sizeof(again);
  EXPECT_NE(RegisterClassExW(&again), 0);
  EXPECT_TRUE(UnregisterClassW(u"NuboTestSized", nullptr));
}

// The class is not registered by the test or the fixture. The close message is sent, not posted,
// so the window is already gone when the call returns.
TEST_F(WindowLifecycle, StaticIsASystemClassThatClosesLikeAnyWindow) {
  HWND host =
      CreateWindowExW(0, u"Static", u"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
  ASSERT_NE(host, nullptr);
  EXPECT_NE(GetWindowLongPtrW(host, GWLP_WNDPROC), 0);
  SendMessageW(host, WM_CLOSE, 0, 0);
  EXPECT_FALSE(IsWindow(host)) << "the default WM_CLOSE destroys the window";
}

// The subclass sees each message first and passes it on, except WM_SIZE, which it keeps.
std::vector<UINT>& SubclassLog() {
  static std::vector<UINT> log;
  return log;
}
// A window procedure is a plain function and cannot capture anything, so the procedure to pass
// messages on to is kept here. It has to be set before the subclassed window gets its next
// message.
WNDPROC g_previous = nullptr;

LRESULT CALLBACK Subclass(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  SubclassLog().push_back(message);
  if (message == WM_SIZE) return 0;
  return CallWindowProcW(g_previous, window, message, wParam, lParam);
}

TEST_F(WindowLifecycle, ASubclassSeesMessagesFirstAndCallWindowProcPassesThemOn) {
  NUBO_LAYER_ONLY("a move sends the messages the shell handles, not the whole WM_WINDOWPOS* sequence");
  HWND window = Create(WS_POPUP, 0, 0, 100, 100);
  SubclassLog().clear();
  // The call returns the procedure it replaces. Nothing is sent to the window between the exchange
  // and the assignment, so Subclass does not run with a null g_previous.
  g_previous = reinterpret_cast<WNDPROC>(SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(Subclass)));
  EXPECT_EQ(g_previous, &RecordingProc);
  Log().clear();
  Answerer() = [](HWND, UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
    if (message == WM_APP) return 7;
    return std::nullopt;
  };
  // The 7 comes from the Answerer, through RecordingProc and CallWindowProcW, and back out of
  // Subclass: the result has to survive the whole chain.
  EXPECT_EQ(SendMessageW(window, WM_APP, 0, 0), 7);
  MoveWindow(window, 5, 5, 50, 50, TRUE);
  EXPECT_EQ(SubclassLog(), (std::vector<UINT>{WM_APP, WM_MOVE, WM_SIZE}));
  EXPECT_EQ(MessagesOf(window), (std::vector<UINT>{WM_APP, WM_MOVE})) << "WM_SIZE stayed in the subclass";
  SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(g_previous));
  EXPECT_EQ(reinterpret_cast<WNDPROC>(GetWindowLongPtrW(window, GWLP_WNDPROC)), &RecordingProc);
}

// The setter returns the previous value, so a 0 may mean either failure or a slot that held 0.
// Clearing the last error before the call and reading it afterwards tells the two apart.
TEST_F(WindowLifecycle, WindowLongsHoldWholePointers) {
  HWND window = Create(WS_POPUP | WS_VISIBLE, 0, 0, 10, 10);
  static int object;
  SetLastError(0);
  EXPECT_EQ(SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&object)), 0);
  EXPECT_EQ(GetLastError(), 0u) << "a previous value of 0 is not an error";
  EXPECT_EQ(reinterpret_cast<int*>(GetWindowLongPtrW(window, GWLP_USERDATA)), &object);
  EXPECT_EQ(reinterpret_cast<int*>(SetWindowLongPtrW(window, GWLP_USERDATA, 0)), &object);
  SetLastError(0);
  // The fixture's class asks for no extra bytes, so any index from 0 up is out of range.
  EXPECT_EQ(GetWindowLongW(window, 4), 0) << "no extra bytes in this class";
  EXPECT_EQ(GetLastError(), ERROR_INVALID_INDEX);
}

TEST_F(WindowLifecycle, ATopLevelStyleIsKeptAsGiven) {
  NUBO_LAYER_ONLY("a top-level window's style is kept as given; the platform adds WS_CLIPSIBLINGS");
  HWND window = Create(WS_POPUP | WS_VISIBLE, 0, 0, 10, 10);
  // WS_POPUP is the top bit, which makes the returned LONG negative; both sides are cast to DWORD
  // to compare the bits.
  EXPECT_EQ(static_cast<DWORD>(GetWindowLongW(window, GWL_STYLE)), static_cast<DWORD>(WS_POPUP | WS_VISIBLE));
}

// Pins: the 32-bit forms handed out (and took) a cut window procedure, where a 64-bit system
// refuses the pointer indexes (as Wine does).
TEST_F(WindowLifecycle, The32BitFormsRefuseThePointerIndexes) {
  HWND window = Create(WS_POPUP, 0, 0, 10, 10);
  // Kept to show at the end that the refused writes of 1 did not reach the procedure.
  const LONG_PTR proc = GetWindowLongPtrW(window, GWLP_WNDPROC);
  for (int index : {GWLP_WNDPROC, GWLP_HINSTANCE}) {
    SCOPED_TRACE(index);
    SetLastError(0);
    EXPECT_EQ(GetWindowLongW(window, index), 0);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_INDEX);
    SetLastError(0);
    EXPECT_EQ(SetWindowLongW(window, index, 1), 0);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_INDEX);
  }
  EXPECT_EQ(GetWindowLongPtrW(window, GWLP_WNDPROC), proc) << "the procedure is untouched";
  // GWLP_USERDATA is the index that both forms accept: a small value set through the 32-bit form
  // reads back whole through the pointer form.
  EXPECT_EQ(SetWindowLongW(window, GWLP_USERDATA, 0x1234), 0);
  EXPECT_EQ(GetWindowLongPtrW(window, GWLP_USERDATA), 0x1234) << "the user data stays reachable";
}

// Pins: the 32-bit forms read and wrote the extra bytes 8 at a time, so a 4-byte slot at the end
// was refused and setting one slot cleared the next.
TEST_F(WindowLifecycle, The32BitFormsReachFourExtraBytesAndThePointerFormsEight) {
  WNDCLASSEXW cls{};
  cls.cbSize = sizeof(cls);
  cls.lpfnWndProc = DefWindowProcW;
  // Eight extra bytes make two 4-byte slots, at 0 and 4, or one 8-byte slot at 0.
  cls.cbWndExtra = 8;
  cls.hInstance = GetModuleHandleW(nullptr);
  cls.lpszClassName = u"NuboTestExtra";
  ASSERT_NE(RegisterClassExW(&cls), 0);
  HWND window = CreateWindowExW(0, u"NuboTestExtra", u"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                GetModuleHandleW(nullptr), nullptr);
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(SetWindowLongW(window, 0, 0x11111111), 0);
  EXPECT_EQ(SetWindowLongW(window, 4, 0x22222222), 0) << "the last four bytes";
  // Returns the old 0x11111111 and stores FFFFFFFF. The slot at 4 must keep its 0x22222222, which
  // an 8-byte write would have replaced.
  EXPECT_EQ(SetWindowLongW(window, 0, -1), 0x11111111);
  EXPECT_EQ(GetWindowLongW(window, 4), 0x22222222) << "the slot after the one set";
  // Both slots read as one value: on a little-endian machine the slot at 0 is the low half and the
  // slot at 4 the high half.
  EXPECT_EQ(static_cast<ULONG_PTR>(GetWindowLongPtrW(window, 0)), 0x22222222FFFFFFFFull);
  SetLastError(0);
  EXPECT_EQ(GetWindowLongPtrW(window, 4), 0) << "eight bytes from 4 run past the end";
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_INDEX));
  SetLastError(0);
  // Four bytes from 5 would end at 9, one past the 8 there are.
  EXPECT_EQ(GetWindowLongW(window, 5), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_INDEX));
  // The window goes before its class, since a class with open windows cannot be unregistered.
  EXPECT_TRUE(DestroyWindow(window));
  EXPECT_TRUE(UnregisterClassW(u"NuboTestExtra", GetModuleHandleW(nullptr)));
}

TEST_F(WindowLifecycle, ClassBackgroundCanBeReplaced) {
  HWND window = Create(WS_POPUP, 0, 0, 10, 10);
  HBRUSH black = CreateSolidBrush(RGB(0, 0, 0));
  // The fixture registers its class without a background brush, so the previous value is 0. The
  // brush belongs to the class, not to this one window.
  EXPECT_EQ(SetClassLongPtrW(window, GCLP_HBRBACKGROUND, reinterpret_cast<ULONG_PTR>(black)), 0u);
  EXPECT_EQ(reinterpret_cast<HBRUSH>(GetClassLongPtrW(window, GCLP_HBRBACKGROUND)), black);
  EXPECT_EQ(nubo::test::SolidBrushColor(black), std::optional<COLORREF>(0));
  SetLastError(0);
  // 12345 is no named class value and lies past any extra bytes of this class, which has none.
  EXPECT_EQ(SetClassLongW(window, 12345, 0), 0u);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_INDEX);
}

// WM_DESTROY reaches a window before its children, and WM_NCDESTROY only after all of them are
// gone. The children go in the order they were created, and the subtree of first is finished
// before second begins.
TEST_F(WindowLifecycle, DestroyWindowGoesThroughTheTreeInThePlatformsOrder) {
  NUBO_LAYER_ONLY("destruction sends the messages the shell handles, not the hiding and deactivation before them");
  HWND parent = Create(WS_POPUP | WS_VISIBLE, 0, 0, 100, 100);
  HWND first = Create(WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, parent);
  HWND grandchild = Create(WS_CHILD, 0, 0, 5, 5, first);
  HWND second = Create(WS_CHILD, 20, 0, 10, 10, parent);
  Log().clear();
  ASSERT_TRUE(DestroyWindow(parent));
  // The log is flattened to pairs of window and message, because the order across the four windows
  // matters and not just the order within each.
  std::vector<std::pair<HWND, UINT>> seen;
  for (const Recorded& r : Log()) seen.emplace_back(r.window, r.message);
  // The focus goes first (the parent had it since it was shown), then the tree.
  std::vector<std::pair<HWND, UINT>> expected = {
      {parent, WM_KILLFOCUS},   {parent, WM_DESTROY},       {first, WM_DESTROY},
      {grandchild, WM_DESTROY}, {grandchild, WM_NCDESTROY}, {first, WM_NCDESTROY},
      {second, WM_DESTROY},     {second, WM_NCDESTROY},     {parent, WM_NCDESTROY},
  };
  EXPECT_EQ(seen, expected);
  for (HWND gone : {parent, first, grandchild, second}) EXPECT_FALSE(IsWindow(gone));
  HWND next = Create(WS_POPUP, 0, 0, 1, 1);
  for (HWND gone : {parent, first, grandchild, second}) EXPECT_NE(next, gone) << "handles are never reused";
}

// Without WS_CHILD the window given as parent becomes the owner. An owned window is a top-level
// window of its own but does not outlive its owner.
TEST_F(WindowLifecycle, OwnedWindowsGoBeforeTheirOwner) {
  HWND owner = Create(WS_POPUP, 0, 0, 100, 100);
  HWND owned = Create(WS_POPUP, 0, 0, 10, 10, owner);
  EXPECT_EQ(GetParent(owned), owner) << "a popup answers its owner";
  Log().clear();
  DestroyWindow(owner);
  EXPECT_EQ(MessagesOf(owned), (std::vector<UINT>{WM_DESTROY, WM_NCDESTROY}));
  // The first entry belongs to the owned window, so it was destroyed before the owner heard of its
  // own end.
  ASSERT_EQ(Log().front().window, owned);
  EXPECT_FALSE(IsWindow(owned));
}

TEST_F(WindowLifecycle, DefaultCloseDestroysTheWindow) {
  HWND window = Create(WS_POPUP, 0, 0, 10, 10);
  Log().clear();
  // Posting only queues the message; the window lives until the loop below takes it out and
  // dispatches it. The default procedure then destroys the window inside that dispatch.
  PostMessageW(window, WM_CLOSE, 0, 0);
  MSG msg;
  ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
  DispatchMessageW(&msg);
  EXPECT_EQ(MessagesOf(window), (std::vector<UINT>{WM_CLOSE, WM_DESTROY, WM_NCDESTROY}));
  EXPECT_FALSE(IsWindow(window));
}

// Every call on a destroyed window fails with ERROR_INVALID_WINDOW_HANDLE: the calls Wine answers
// otherwise (`wineDiffers`), or the others.
void ExpectCallsOnADestroyedWindowFail(HWND gone, bool wineDiffers) {
  // Targets for the calls that write a result or text; the lambdas refer to them, so they have to
  // outlive the loop.
  RECT rect;
  PAINTSTRUCT paint;
  WCHAR text[4];
  struct Row {
    const char* call;
    std::function<bool()> failed;  // true when the call gave the platform's failure value
    bool wineDiffers = false;
  } rows[] = {
      {"DestroyWindow", [&] { return !DestroyWindow(gone); }, true},
      {"GetWindowRect", [&] { return !GetWindowRect(gone, &rect); }},
      {"GetClientRect", [&] { return !GetClientRect(gone, &rect); }},
      {"MoveWindow", [&] { return !MoveWindow(gone, 0, 0, 1, 1, TRUE); }},
      {"SetWindowPos", [&] { return !SetWindowPos(gone, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOSIZE); }},
      {"ShowWindow", [&] { return !ShowWindow(gone, SW_SHOW); }},
      {"UpdateWindow", [&] { return !UpdateWindow(gone); }, true},
      {"InvalidateRect", [&] { return !InvalidateRect(gone, nullptr, TRUE); }},
      {"BeginPaint", [&] { return BeginPaint(gone, &paint) == nullptr; }},
      {"SetWindowLongPtrW", [&] { return SetWindowLongPtrW(gone, GWLP_USERDATA, 1) == 0; }},
      {"GetWindowLongPtrW", [&] { return GetWindowLongPtrW(gone, GWLP_WNDPROC) == 0; }, true},
      {"SetWindowLongW", [&] { return SetWindowLongW(gone, GWL_ID, 1) == 0; }},
      {"GetWindowLongW", [&] { return GetWindowLongW(gone, GWL_STYLE) == 0; }},
      {"SetClassLongPtrW", [&] { return SetClassLongPtrW(gone, GCLP_HBRBACKGROUND, 0) == 0; }},
      {"SetClassLongW", [&] { return SetClassLongW(gone, GCL_STYLE, 0) == 0; }},
      {"SetTimer", [&] { return SetTimer(gone, 1, 10, nullptr) == 0; }, true},
      {"KillTimer", [&] { return !KillTimer(gone, 1); }, true},
      {"SetWindowRgn", [&] { return SetWindowRgn(gone, nullptr, FALSE) == 0; }},
      {"EnableWindow", [&] { return !EnableWindow(gone, TRUE); }},
      {"GetParent", [&] { return GetParent(gone) == nullptr; }},
      {"SetWindowTextW", [&] { return !SetWindowTextW(gone, u"x"); }},
      {"GetWindowTextW", [&] { return GetWindowTextW(gone, text, 4) == 0; }},
      {"EndDialog", [&] { return !EndDialog(gone, 1); }},
      {"ClientToScreen",
       [&] {
         POINT p{0, 0};
         return !ClientToScreen(gone, &p);
       }},
  };
  for (const Row& row : rows) {
    if (row.wineDiffers != wineDiffers) continue;
    // Cleared for each row, so that an error left by the row before cannot pass for this one's.
    // For some calls the return value proves little by itself: ShowWindow also gives FALSE for a
    // live window that was hidden.
    SetLastError(0);
    EXPECT_TRUE(row.failed()) << row.call;
    EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE) << row.call;
  }
  // These two only answer yes or no, so no last error is expected of them and they stay outside
  // the table.
  EXPECT_FALSE(IsWindow(gone));
  EXPECT_FALSE(IsWindowVisible(gone));
}

TEST_F(WindowLifecycle, EveryCallOnADestroyedWindowFailsWithTheWindowHandleError) {
  HWND gone = Create(WS_POPUP, 0, 0, 10, 10);
  DestroyWindow(gone);
  ExpectCallsOnADestroyedWindowFail(gone, false);
}

// Runs the rows marked as different under Wine, so that the gap does not hide the rest of the
// table.
TEST_F(WindowLifecycle, TheOtherCallsOnADestroyedWindowFailWithTheWindowHandleErrorToo) {
  NUBO_WINE_GAP(
      "UpdateWindow on a destroyed window succeeds; DestroyWindow and GetWindowLongPtrW answer ERROR_ACCESS_DENIED, "
      "SetTimer and KillTimer ERROR_INVALID_HANDLE");
  HWND gone = Create(WS_POPUP, 0, 0, 10, 10);
  DestroyWindow(gone);
  ExpectCallsOnADestroyedWindowFail(gone, true);
}

TEST_F(WindowLifecycle, OnlyTheOwningThreadDestroysAWindow) {
  HWND window = Create(WS_POPUP, 0, 0, 10, 10);
  BOOL destroyed = TRUE;
  DWORD error = 0;
  // The last error is kept per thread, so it has to be read inside the thread that made the call.
  // The variables start with values opposite to the expected ones, and join makes the writes
  // visible here.
  std::thread other([&] {
    destroyed = DestroyWindow(window);
    error = GetLastError();
  });
  other.join();
  EXPECT_FALSE(destroyed);
  EXPECT_EQ(error, ERROR_ACCESS_DENIED);
  EXPECT_TRUE(IsWindow(window));
}

// A window belongs to the thread that created it and goes when that thread ends, without a call to
// DestroyWindow.
TEST_F(WindowLifecycle, WindowsOfAnEndedThreadAreGone) {
  HWND made = nullptr;
  // The window's messages are recorded on the other thread in the same unlocked log, which works
  // because this thread does nothing but wait in join.
  std::thread other([&] { made = Create(WS_POPUP | WS_VISIBLE, 0, 0, 10, 10); });
  other.join();
  ASSERT_NE(made, nullptr);
  EXPECT_FALSE(IsWindow(made));
#ifndef _WIN32
  EXPECT_FALSE(desktop::Describe(made).has_value());
#endif
}

TEST_F(WindowLifecycle, TextIsCutToTheBuffer) {
  HWND window = Create(WS_POPUP, 0, 0, 10, 10, nullptr, 0, u"NuboContainer");
  // Room for four characters and the terminator: "NuboContainer" is cut to "Nubo", and 4 is
  // returned. The length call still reports all 13.
  WCHAR small[5];
  EXPECT_EQ(GetWindowTextW(window, small, 5), 4);
  EXPECT_EQ(std::u16string(small), u"Nubo");
  EXPECT_EQ(GetWindowTextLengthW(window), 13);
  ASSERT_TRUE(SetWindowTextW(window, u"Other"));
  // The search goes by the current title; the null class name in the next call matches any class,
  // so the old title is really gone.
  EXPECT_EQ(FindWindowW(kTestClass, u"Other"), window);
  EXPECT_EQ(FindWindowW(nullptr, u"NuboContainer"), nullptr);
}

// A movie whose windows each opened two more made 22,646 windows until memory ran out; the
// platform stops a process at 10,000.
TEST_F(WindowLifecycle, WindowsBeyondTenThousandInAProcessAreRefused) {
  NUBO_WINE_GAP("no quota of 10,000 windows per process");
  std::vector<HWND> windows;

  // One try more than the quota, so the loop also ends where no quota exists. All later windows
  // are owned by the first, so owned windows are shown to count.
  for (int i = 0; i < 10001; ++i) {
    // A value that no check expects, so the error read after a refusal must come from that
    // creation.
    SetLastError(0xC0FFEE);
    HWND window = Create(WS_POPUP, 0, 0, 10, 10, windows.empty() ? nullptr : windows.front());
    if (window == nullptr) {
      EXPECT_EQ(GetLastError(), ERROR_NO_MORE_USER_HANDLES);
      break;
    }
    windows.push_back(window);
  }
  EXPECT_EQ(windows.size(), 10000u) << "no other window was open when the test began";
  SetLastError(0xC0FFEE);
  HWND refused = Create(WS_CHILD, 0, 0, 10, 10, windows.front());
  EXPECT_EQ(refused, nullptr) << "children count too";
  EXPECT_EQ(GetLastError(), ERROR_NO_MORE_USER_HANDLES);
  // A closed window makes room for one more.
  ASSERT_TRUE(DestroyWindow(windows.back()));
  windows.pop_back();
  // This one has no owner and takes the place that was just freed; it joins the list to be
  // destroyed with the others.
  HWND again = Create(WS_POPUP, 0, 0, 10, 10);
  EXPECT_NE(again, nullptr);
  if (again) windows.push_back(again);
  // Backwards, so that the first window goes last. It owns most of the others, and destroying it
  // first would take them along and leave the loop with dead handles.
  for (auto it = windows.rbegin(); it != windows.rend(); ++it) DestroyWindow(*it);
}

// HWND_MESSAGE as the parent makes a window that exists only to take messages. The visible style
// and the place given here have no effect, and the marker is not reported back as a parent.
TEST_F(WindowLifecycle, AMessageOnlyWindowTakesMessagesAndIsNeverSeen) {
  NUBO_LAYER_ONLY("a message-only window has no place and is never shown; the platform keeps its rectangle");
  HWND window = Create(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 20, 300, 200, HWND_MESSAGE);
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(GetParent(window), nullptr);
  EXPECT_FALSE(IsWindowVisible(window));
  // WindowRectOf starts from -1 in each field, so these zeros were written by the call and not
  // left over.
  EXPECT_EQ(WindowRectOf(window), (RECT{0, 0, 0, 0}));
  // Neither shown nor placed by any call.
  EXPECT_FALSE(ShowWindow(window, SW_SHOW));
  // Moving and placing succeed although they change nothing; the checks after them show that the
  // window still has no place.
  EXPECT_TRUE(MoveWindow(window, 5, 5, 50, 50, TRUE));
  EXPECT_TRUE(SetWindowPos(window, HWND_TOPMOST, 1, 1, 9, 9, SWP_SHOWWINDOW));
  EXPECT_FALSE(IsWindowVisible(window));
  EXPECT_EQ(WindowRectOf(window), (RECT{0, 0, 0, 0}));
  // Not among the top-level windows.
  EXPECT_EQ(FindWindowW(kTestClass, nullptr), nullptr);
#ifndef _WIN32
  EXPECT_EQ(desktop::FindTopLevel(kTestClass), nullptr);
#endif
  EXPECT_TRUE(nubo::test::TopLevelWindows().empty());
  // Its messages reach it, posted or sent.
  Log().clear();
  ASSERT_TRUE(PostMessageW(window, WM_APP + 1, 7, 8));
  MSG msg;
  // With a null window this takes any message of the thread, so the handle is checked to be sure
  // it is the posted one.
  ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(msg.hwnd, window);
  DispatchMessageW(&msg);
  EXPECT_EQ(SendMessageW(window, WM_APP + 2, 0, 0), 0);
  // The posted message comes first because it was dispatched before the second one was sent.
  EXPECT_EQ(MessagesOf(window), (std::vector<UINT>{WM_APP + 1, WM_APP + 2}));
  EXPECT_TRUE(DestroyWindow(window));
  EXPECT_FALSE(IsWindow(window));
}

}  // namespace
}  // namespace nubo::win32::testing
