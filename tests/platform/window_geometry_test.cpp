/*
 * Checks how windows are placed, sized, stacked and shown, both through the rectangles the calls
 * report and through the messages the window procedure records. The tests create windows with the
 * shared fixture, act on them, then read the log back per window; it is cleared first where
 * creation's own messages would get in the way. Several tables are sequences: each step starts
 * from the state the step before left, so their rows cannot be reordered or dropped on their own.
 */
#include <limits>

#include "tests/platform/window_test_support.h"

namespace nubo::win32::testing {
namespace {

using WindowGeometry = WindowTest;

// WM_MOVE and WM_SIZE carry client values, not window values. The overlapped row shows it with a
// frame of 8 and a caption of 23: the client area starts at 10 + 8 = 18 and 20 + 8 + 23 = 51, and
// measures 300 - 16 = 284 by 200 - 16 - 23 = 161. A popup has no frame, so its numbers pass
// through unchanged.
TEST_F(WindowGeometry, MoveWindowSendsMoveAndSizeForWhatChanged) {
  NUBO_LAYER_ONLY(
      "a move sends the messages the shell handles (WM_MOVE, WM_SIZE), not the whole WM_WINDOWPOS* and WM_NCCALCSIZE "
      "sequence");
  struct Row {
    const char* what;
    DWORD style;
    RECT to;  // x, y, width, height
    std::vector<UINT> messages;
    LPARAM move, size;  // lParams expected for WM_MOVE / WM_SIZE
  } rows[] = {
      {"popup moved and sized",
       WS_POPUP,
       {10, 20, 300, 200},
       {WM_MOVE, WM_SIZE},
       MAKELPARAM(10, 20),
       MAKELPARAM(300, 200)},
      {"popup moved only", WS_POPUP, {10, 20, 100, 100}, {WM_MOVE}, MAKELPARAM(10, 20), 0},
      {"popup sized only", WS_POPUP, {0, 0, 640, 480}, {WM_SIZE}, 0, MAKELPARAM(640, 480)},
      {"popup unchanged", WS_POPUP, {0, 0, 100, 100}, {}, 0, 0},
      {"overlapped: client values",
       WS_OVERLAPPEDWINDOW,
       {10, 20, 300, 200},
       {WM_MOVE, WM_SIZE},
       MAKELPARAM(18, 51),
       MAKELPARAM(284, 161)},
  };
  for (const Row& row : rows) {
    HWND window = Create(row.style, 0, 0, 100, 100);
    // Creation sends its own WM_SIZE and WM_MOVE, which would otherwise be counted as the move's.
    Log().clear();
    ASSERT_TRUE(MoveWindow(window, row.to.left, row.to.top, row.to.right, row.to.bottom, TRUE));
    EXPECT_EQ(MessagesOf(window), row.messages) << row.what;
    // The list above already settles whether the message came; the guard only keeps [0] off an
    // empty vector in the rows that expect none.
    if (!EntriesOf(window, WM_MOVE).empty()) {
      EXPECT_EQ(EntriesOf(window, WM_MOVE)[0].lParam, row.move) << row.what;
    }
    if (!EntriesOf(window, WM_SIZE).empty()) {
      EXPECT_EQ(EntriesOf(window, WM_SIZE)[0].lParam, row.size) << row.what;
      EXPECT_EQ(EntriesOf(window, WM_SIZE)[0].wParam, static_cast<WPARAM>(SIZE_RESTORED)) << row.what;
    }
    // The row stores a width and a height in right and bottom, so they are added to the corner
    // here: {10, 20, 300, 200} becomes (10,20)-(310,220).
    RECT expected{row.to.left, row.to.top, row.to.left + row.to.right, row.to.top + row.to.bottom};
    EXPECT_EQ(WindowRectOf(window), expected) << row.what;
    DestroyWindow(window);
  }
}

// The differences from 300 x 200 give the frame per side: 8 for the sizing border, 3 for a caption
// without one, 1 for a thin border and 2 for a client edge. A caption takes 23 more from the
// height, as in 200 - 6 - 23 = 171.
TEST_F(WindowGeometry, ClientAreaIsWhatTheFrameLeaves) {
  NUBO_LAYER_ONLY("the frame is the headless desktop's fixed metrics; the platform's follow its theme");
  struct Row {
    const char* what;
    DWORD style;
    DWORD exStyle;
    LONG width, height;  // of the client area of a 300 x 200 window
  } rows[] = {
      {"popup without frame", WS_POPUP, 0, 300, 200},
      {"overlapped with caption and sizing border", WS_OVERLAPPEDWINDOW, 0, 284, 161},
      {"overlapped without any frame style still has a caption", WS_OVERLAPPED, 0, 294, 171},
      {"popup with thin border", WS_POPUP | WS_BORDER, 0, 298, 198},
      {"popup with caption", WS_POPUP | WS_CAPTION, 0, 294, 171},
      {"popup with client edge", WS_POPUP, WS_EX_CLIENTEDGE, 296, 196},
  };
  for (const Row& row : rows) {
    HWND window = Create(row.style, 0, 0, 300, 200, nullptr, row.exStyle);
    RECT client{};
    ASSERT_TRUE(GetClientRect(window, &client)) << row.what;
    EXPECT_EQ(client, (RECT{0, 0, row.width, row.height})) << row.what;
    RECT outer = client;
    // The way back: growing the client area by the frame must give the 300 x 200 window again. The
    // style is read from the window rather than from the row, so the sum uses the style the window
    // really holds.
    AdjustWindowRectEx(&outer, static_cast<DWORD>(GetWindowLongW(window, GWL_STYLE)), FALSE, row.exStyle);
    EXPECT_EQ(outer.right - outer.left, 300) << row.what;
    EXPECT_EQ(outer.bottom - outer.top, 200) << row.what;
    DestroyWindow(window);
  }
}

TEST_F(WindowGeometry, ChildPositionsAreInTheParentsClientArea) {
  NUBO_LAYER_ONLY("the frame is the headless desktop's fixed metrics; the platform's follow its theme");
  HWND parent = Create(WS_OVERLAPPEDWINDOW, 100, 50, 400, 300);
  HWND child = Create(WS_CHILD | WS_VISIBLE, 10, 20, 100, 200, parent);
  // The child's corner is the parent's corner plus the frame plus its own offset: 100 + 8 + 10 =
  // 118 and 50 + 8 + 23 + 20 = 101.
  EXPECT_EQ(WindowRectOf(child), (RECT{118, 101, 218, 301}));  // frame 8, caption 23
  POINT p{0, 0};
  ClientToScreen(child, &p);
  EXPECT_EQ(p.x, 118);
  EXPECT_EQ(p.y, 101);
  // Going from the screen into the parent's client area must undo the sum above and give the
  // child's own 10, 20 back.
  ScreenToClient(parent, &p);
  EXPECT_EQ(p.x, 10);
  EXPECT_EQ(p.y, 20);

  Log().clear();
  MoveWindow(parent, 0, 0, 400, 300, TRUE);
  EXPECT_TRUE(MessagesOf(child).empty()) << "a child does not move within its parent";
  // On the screen the child follows its parent, to 0 + 8 + 10 = 18 and 0 + 31 + 20 = 51, although
  // it was sent no message.
  EXPECT_EQ(WindowRectOf(child), (RECT{18, 51, 118, 251}));
  MoveWindow(child, 0, 0, 50, 50, TRUE);
  EXPECT_EQ(EntriesOf(child, WM_MOVE).back().lParam, MAKELPARAM(0, 0)) << "parent-client coordinates";
}

// The top-level windows from front to back, as the expected lists below read them.
std::vector<HWND> Order() { return nubo::test::TopLevelWindows(); }

TEST_F(WindowGeometry, TopMostWindowsStayInABandAboveTheOthers) {
  NUBO_WINE_GAP("the stacking order is the X window manager's, read back through EnumWindows");
  HWND a = Create(WS_POPUP | WS_VISIBLE, 0, 0, 10, 10);
  HWND b = Create(WS_POPUP | WS_VISIBLE, 0, 0, 10, 10);
  HWND c = Create(WS_POPUP | WS_VISIBLE, 0, 0, 10, 10);
  ASSERT_EQ(Order(), (std::vector<HWND>{c, b, a})) << "new windows open in front";
  // Each step gives the whole order and the set of top-most windows after it, starting from c, b,
  // a. In the second step b asks for the top but lands behind a, which is top-most; in the sixth c
  // goes to the bottom and loses its top-most style with the move.
  struct Step {
    HWND window;
    HWND after;
    std::vector<HWND> order;
    std::vector<HWND> topmost;
  } steps[] = {
      {a, HWND_TOPMOST, {a, c, b}, {a}},    {b, HWND_TOP, {a, b, c}, {a}},  // raised only to the top of its own band
      {c, HWND_TOPMOST, {c, a, b}, {c, a}}, {a, HWND_NOTOPMOST, {c, a, b}, {c}},  // first of the normal band
      {b, HWND_TOP, {c, b, a}, {c}},        {c, HWND_BOTTOM, {b, a, c}, {}},      // the bottom ends top-most
      {a, HWND_NOTOPMOST, {b, a, c}, {}},                                         // no effect on a normal window
  };
  int index = 0;
  for (const Step& step : steps) {
    // The four zeros are ignored, since both the move and the size are flagged off; only the
    // stacking changes.
    ASSERT_TRUE(SetWindowPos(step.window, step.after, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE)) << index;
    EXPECT_EQ(Order(), step.order) << "step " << index;
    for (HWND w : {a, b, c}) {
      bool expected = std::find(step.topmost.begin(), step.topmost.end(), w) != step.topmost.end();
      EXPECT_EQ((GetWindowLongW(w, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0, expected) << "step " << index;
    }
    ++index;
  }
  // After the steps no window is top-most, so c is raised again to give the new window a band to
  // stay below.
  SetWindowPos(c, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  HWND d = Create(WS_POPUP | WS_VISIBLE, 0, 0, 10, 10);
  EXPECT_EQ(Order().front(), c) << "a new normal window opens below the top-most band";
  EXPECT_EQ(Order()[1], d);
}

// Each call passes zeros for the part its flags keep, so a flag that was ignored would show up as
// a window at 0, 0 or without a size. With SWP_NOSIZE the 300 x 200 window moves to
// (50,60)-(350,260).
TEST_F(WindowGeometry, SetWindowPosKeepsWhatItsFlagsKeep) {
  HWND window = Create(WS_POPUP, 10, 20, 300, 200);
  SetWindowPos(window, HWND_TOP, 50, 60, 0, 0, SWP_NOSIZE);
  EXPECT_EQ(WindowRectOf(window), (RECT{50, 60, 350, 260}));
  SetWindowPos(window, HWND_TOP, 0, 0, 100, 100, SWP_NOMOVE);
  EXPECT_EQ(WindowRectOf(window), (RECT{50, 60, 150, 160}));
  EXPECT_FALSE(IsWindowVisible(window));
  SetWindowPos(window, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW);
  EXPECT_TRUE(IsWindowVisible(window));
  EXPECT_EQ(WindowRectOf(window), (RECT{50, 60, 150, 160}));
  SetWindowPos(window, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_HIDEWINDOW);
  EXPECT_FALSE(IsWindowVisible(window));
  SetLastError(0);
  // The window itself is valid here and the handle to insert after is not, which has to fail the
  // call just the same.
  EXPECT_FALSE(
      SetWindowPos(window, reinterpret_cast<HWND>(static_cast<uintptr_t>(0x999)), 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
}

TEST_F(WindowGeometry, ShowWindowCommandsChangeVisibilityAndMinimisedState) {
  NUBO_LAYER_ONLY("ShowWindow sends the messages the shell handles, not the whole activation sequence");
  HWND window = Create(WS_POPUP, 0, 0, 300, 200);
  struct Step {
    int command;
    BOOL returned;  // whether it was visible before
    bool visible, minimized;
    std::vector<UINT> messages;
    WPARAM sizeKind;
    LPARAM sizeParam;
  } steps[] = {
      // Showing activates the window, which takes the focus; hiding it gives the focus up.
      {SW_SHOW, FALSE, true, false, {WM_SETFOCUS}, 0, 0},
      {SW_MINIMIZE, TRUE, true, true, {WM_SIZE}, SIZE_MINIMIZED, 0},
      {SW_RESTORE, TRUE, true, false, {WM_SIZE}, SIZE_RESTORED, MAKELPARAM(300, 200)},
      {SW_HIDE, TRUE, false, false, {WM_KILLFOCUS}, 0, 0},
      {SW_SHOWMINIMIZED, FALSE, true, true, {WM_SIZE}, SIZE_MINIMIZED, 0},
      {SW_SHOWNORMAL, TRUE, true, false, {WM_SIZE, WM_SETFOCUS}, SIZE_RESTORED, MAKELPARAM(300, 200)},
      {SW_SHOWDEFAULT, TRUE, true, false, {}, 0, 0},
  };
  int index = 0;
  for (const Step& step : steps) {
    Log().clear();
    EXPECT_EQ(ShowWindow(window, step.command), step.returned) << "step " << index;
    EXPECT_EQ(IsWindowVisible(window) != FALSE, step.visible) << "step " << index;
    EXPECT_EQ(IsIconic(window) != FALSE, step.minimized) << "step " << index;
    // WM_PAINT is left out of the comparison; the steps fix the size and focus messages only.
    EXPECT_EQ(MessagesOf(window, {WM_PAINT}), step.messages) << "step " << index;
    if (!EntriesOf(window, WM_SIZE).empty()) {
      EXPECT_EQ(EntriesOf(window, WM_SIZE)[0].wParam, step.sizeKind) << "step " << index;
      EXPECT_EQ(EntriesOf(window, WM_SIZE)[0].lParam, step.sizeParam) << "step " << index;
    }
    ++index;
  }
  ShowWindow(window, SW_MINIMIZE);
  // Filled with ones so that the zeros expected below must have been written by the call.
  RECT client{1, 1, 1, 1};
  GetClientRect(window, &client);
  EXPECT_EQ(client, (RECT{0, 0, 0, 0})) << "a minimised window has no client area";
  EXPECT_EQ(WindowRectOf(window), (RECT{0, 0, 300, 200})) << "but keeps its place";
  SetLastError(0);
  EXPECT_FALSE(ShowWindow(window, 42));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

// The child carries WS_VISIBLE from the start, yet counts as visible only while its parent is
// shown too. Hiding the child afterwards works on its own state and leaves the parent alone.
TEST_F(WindowGeometry, AChildIsVisibleOnlyWithItsParent) {
  HWND parent = Create(WS_POPUP, 0, 0, 100, 100);
  HWND child = Create(WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, parent);
  EXPECT_FALSE(IsWindowVisible(child));
  ShowWindow(parent, SW_SHOW);
  EXPECT_TRUE(IsWindowVisible(child));
  ShowWindow(child, SW_HIDE);
  EXPECT_FALSE(IsWindowVisible(child));
}

TEST_F(WindowGeometry, NegativeSizesBecomeEmpty) {
  HWND window = Create(WS_POPUP, 0, 0, 100, 100);
  // Both extents fall to 0 rather than moving the right or bottom edge before the corner, so the
  // rectangle is (5,5)-(5,5).
  MoveWindow(window, 5, 5, -20, -1, TRUE);
  EXPECT_EQ(WindowRectOf(window), (RECT{5, 5, 5, 5}));
  RECT client;
  GetClientRect(window, &client);
  EXPECT_EQ(client, (RECT{0, 0, 0, 0}));
}

// "Resize" 2147483647 x 2147483647 made the layer add the width to the position in int: a signed
// overflow and a rectangle turned inside out.
TEST_F(WindowGeometry, UntrustedPositionsAndSizesAreClampedToTheMessageRange) {
  NUBO_LAYER_ONLY(
      "positions and sizes are clamped so WM_MOVE and WM_SIZE never carry cut values; the platform does not clamp");
  // Both messages pack their two values into 16 bits each, so positions are held to -32768..32767
  // and sizes to 0..32767. An edge may still lie beyond that: a corner at 32767 with a width of
  // 32767 ends at 65534. In the row at the limits -32768 + 32767 gives a right edge of -1.
  constexpr int kMax = std::numeric_limits<int>::max(), kMin = std::numeric_limits<int>::min();
  struct Row {
    const char* what;
    int x, y, width, height;
    RECT rect;
  } rows[] = {
      {"largest size at a position", 10, 20, kMax, kMax, {10, 20, 10 + 32767, 20 + 32767}},
      {"largest position and size", kMax, kMax, kMax, kMax, {32767, 32767, 65534, 65534}},
      {"smallest position, negative size", kMin + 1, kMin + 1, kMin + 1, -1, {-32768, -32768, -32768, -32768}},
      {"at the limits", -32768, 32767, 32767, 0, {-32768, 32767, -1, 32767}},
      {"just past them", -32769, 32768, 32768, 1, {-32768, 32767, -1, 32768}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    HWND moved = Create(WS_POPUP, 0, 0, 100, 100);
    ASSERT_TRUE(MoveWindow(moved, row.x, row.y, row.width, row.height, TRUE));
    EXPECT_EQ(WindowRectOf(moved), row.rect);
    RECT client;
    GetClientRect(moved, &client);
    EXPECT_EQ(client, (RECT{0, 0, row.rect.right - row.rect.left, row.rect.bottom - row.rect.top}));
    // Creation has to clamp the same way as moving, so the same row is tried through both.
    HWND created = Create(WS_POPUP, row.x, row.y, row.width, row.height);
    EXPECT_EQ(WindowRectOf(created), row.rect);
    // (kMin itself is CW_USEDEFAULT to CreateWindowExW.)
    // A child at the far corner of a far parent still has a screen position that adds up.
    HWND child =
        CreateWindowExW(0, kTestClass, u"", WS_CHILD, kMax, kMax, kMax, kMax, created, nullptr, nullptr, nullptr);
    ASSERT_NE(child, nullptr);
    POINT origin{0, 0};
    ClientToScreen(child, &origin);
    // The parent is a popup without a frame, so the child's clamped offset of 32767 is added
    // straight to the parent's left edge.
    EXPECT_EQ(origin.x, row.rect.left + 32767);
    // SetWindowPos clamps as well: the width kMax becomes 32767 and the height kMin becomes 0,
    // which puts the bottom on the top.
    SetWindowPos(moved, HWND_TOP, 0, 0, kMax, kMin, SWP_NOMOVE);
    EXPECT_EQ(WindowRectOf(moved), (RECT{row.rect.left, row.rect.top, row.rect.left + 32767, row.rect.top}));
    DestroyWindow(moved);
    DestroyWindow(created);
  }
}

}  // namespace
}  // namespace nubo::win32::testing
