// Dragging the main window: after StartMove the window follows the cursor, tick by tick, while the
// primary button is down, and the drag ends itself on the first tick that finds it up.
#include <gtest/gtest.h>

#include <functional>

#include "tests/app/main_window_fixture.h"

namespace {

using nubo::win32::desktop::MouseButton;
namespace desk = nubo::win32::desktop;

constexpr RECT kStart = {100, 50, 740, 530};
constexpr RECT kScreen = {0, 0, 1920, 1080};

int ticks = 0;
void CALLBACK CountTick(HWND, UINT, UINT_PTR, DWORD) { ++ticks; }

class DragTest : public MainWindowFixture {
 protected:
  void SetUp() override {
    MainWindowFixture::SetUp();
    Place(kStart);
    ShowWindow(mainWindow, SW_SHOW);
    desk::SetCursorPosition(500, 500);
  }

  // Pumps the loop until `done` holds; false after a generous time-out.
  bool PumpUntil(const std::function<bool()>& done) {
    DWORD deadline = GetTickCount() + 10000;
    while (!done()) {
      if (static_cast<int32_t>(GetTickCount() - deadline) > 0) return false;
      Pump();
      Sleep(1);
    }
    return true;
  }

  // Lets the drag timer run a few more ticks: a timer of our own with the same period fires
  // three times.
  void LetTicksPass() {
    ticks = 0;
    UINT_PTR id = SetTimer(nullptr, 0, 10, CountTick);
    ASSERT_NE(id, 0u);
    EXPECT_TRUE(PumpUntil([] { return ticks >= 3; }));
    KillTimer(nullptr, id);
  }

  bool WindowAt(LONG left, LONG top) {
    RECT r = Window().rect;
    return r.left == left && r.top == top;
  }

  void StartDrag() {
    Call(u"StartMove");
    Pump();
  }
};

TEST_F(DragTest, WindowFollowsTheCursorUntilTheButtonIsReleased) {
  desk::SetMouseButton(MouseButton::Left, true);
  StartDrag();
  ASSERT_EQ(dragTimers.size(), 1u);
  EXPECT_EQ(dragTimers.begin()->second, appWindow);
  EXPECT_EQ(appWindow->dragTimer, dragTimers.begin()->first);

  desk::SetCursorPosition(530, 480);
  EXPECT_TRUE(PumpUntil([&] { return WindowAt(130, 30); })) << Window().rect;
  desk::SetCursorPosition(400, 600);
  EXPECT_TRUE(PumpUntil([&] { return WindowAt(0, 150); })) << Window().rect;
  EXPECT_EQ(Window().rect, (RECT{0, 150, 640, 630})) << "the size stays";
  EXPECT_TRUE(log.moves.empty()) << "the container keeps its size";

  desk::SetMouseButton(MouseButton::Left, false);
  EXPECT_TRUE(PumpUntil([] { return dragTimers.empty(); }));
  EXPECT_EQ(appWindow->dragTimer, 0u);
  desk::SetCursorPosition(900, 900);
  LetTicksPass();
  EXPECT_EQ(Window().rect, (RECT{0, 150, 640, 630})) << "no step after the drag ended";
}

TEST_F(DragTest, SwappedButtonsWatchTheRightButton) {
  desk::SetButtonsSwapped(true);
  desk::SetMouseButton(MouseButton::Right, true);
  StartDrag();
  desk::SetCursorPosition(510, 520);
  EXPECT_TRUE(PumpUntil([&] { return WindowAt(110, 70); })) << Window().rect;

  // The left button is the secondary one now: holding it does not keep the drag going.
  desk::SetMouseButton(MouseButton::Left, true);
  desk::SetMouseButton(MouseButton::Right, false);
  EXPECT_TRUE(PumpUntil([] { return dragTimers.empty(); }));
  EXPECT_TRUE(WindowAt(110, 70));
}

TEST_F(DragTest, SecondaryButtonAloneDoesNotDrag) {
  desk::SetMouseButton(MouseButton::Right, true);
  StartDrag();
  desk::SetCursorPosition(600, 600);
  EXPECT_TRUE(PumpUntil([] { return dragTimers.empty(); }));
  EXPECT_EQ(Window().rect, kStart);
}

TEST_F(DragTest, FullScreenHoldsTheDragUntilItEnds) {
  desk::SetMouseButton(MouseButton::Left, true);
  StartDrag();
  Call(u"FullScreen");
  Pump();
  desk::SetCursorPosition(700, 700);
  LetTicksPass();
  EXPECT_EQ(Window().rect, kScreen) << "no drag steps while full screen";

  desk::SetMouseButton(MouseButton::Left, false);
  LetTicksPass();
  EXPECT_EQ(dragTimers.size(), 1u) << "the timer keeps ticking while full screen";

  Call(u"Restore");
  Pump();
  EXPECT_TRUE(PumpUntil([] { return dragTimers.empty(); }));
  EXPECT_EQ(Window().rect, kStart);
}

TEST_F(DragTest, StartMoveIsIgnoredWhileFullScreen) {
  desk::SetMouseButton(MouseButton::Left, true);
  Call(u"FullScreen");
  Call(u"StartMove");
  Pump();
  EXPECT_TRUE(dragTimers.empty());
  EXPECT_EQ(appWindow->dragTimer, 0u);
}

TEST_F(DragTest, SecondStartMoveRunsASecondTimerFromTheNewStart) {
  desk::SetMouseButton(MouseButton::Left, true);
  StartDrag();
  desk::SetCursorPosition(520, 500);
  ASSERT_TRUE(PumpUntil([&] { return WindowAt(120, 50); }));
  StartDrag();  // start position is now (120, 50) under the cursor at (520, 500)
  EXPECT_EQ(dragTimers.size(), 2u);
  desk::SetCursorPosition(530, 510);
  EXPECT_TRUE(PumpUntil([&] { return WindowAt(130, 60); })) << Window().rect;
  desk::SetMouseButton(MouseButton::Left, false);
  EXPECT_TRUE(PumpUntil([] { return dragTimers.empty(); }));
}

// Regression: a drag timer outliving its record after Close reached freed memory on its next tick.
TEST_F(DragTest, CloseDuringADragStopsItsTimer) {
  desk::SetMouseButton(MouseButton::Left, true);
  StartDrag();
  ASSERT_EQ(dragTimers.size(), 1u);
  Call(u"Close");
  Pump();
  EXPECT_EQ(appWindow, nullptr);
  EXPECT_TRUE(dragTimers.empty());
  desk::SetCursorPosition(800, 800);
  LetTicksPass();
  EXPECT_EQ(Window().rect, kStart);
}

}  // namespace
