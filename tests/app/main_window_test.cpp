// The main window: its class and creation, the commands its procedure knows, and the About box
// reached through the accelerators.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app/message_loop.h"
#include "app/resource_ids.h"
#include "app/resources.h"
#include "bridge/bridge_context.h"
#include "filestream/file_stream_service.h"
#include "tests/app/app_test_support.h"
#include "tests/app/main_window_fixture.h"
#include "tests/support/temp_folder.h"

namespace {

namespace desk = nubo::win32::desktop;

// The main window is tested on a headless desktop, either by sending it messages directly or by
// running the program's own message loop. That loop blocks the test's thread, so a timer calls
// Tick, and Tick calls the step held in onTick, which looks for dialogs, posts input and finally
// posts the quit. Steps with several stages keep their place in a state counter and return early
// until what they wait for has happened. onTick is global because a timer procedure receives no
// user pointer.
std::function<void()> onTick;
void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD) {
  // A copy: the step may clear onTick while it runs.
  if (std::function<void()> step = onTick) step();
}

class MainWindowTest : public MainWindowFixture {
 protected:
  void SetUp() override {
    RegisterAppResources(GetModuleHandleW(nullptr));
    MainWindowFixture::SetUp();
  }
  void TearDown() override {
    onTick = nullptr;
    MainWindowFixture::TearDown();
  }

  // Runs the program's loop with a 10 ms driver calling `step` until it posts the quit; a
  // generous limit of ticks ends a run that never gets there.
  int RunDriven(const std::function<void(int tick)>& step) {
    int tick = 0;
    onTick = [&] {
      // At 10 ms a tick, the limit is reached after roughly ten seconds. The exit code 99 also
      // fails the callers, which expect 0.
      if (++tick > 1000) {
        ADD_FAILURE() << "the driver never finished";
        PostQuitMessage(99);
        onTick = nullptr;
        return;
      }
      step(tick);
    };
    // With no window the id passed in is ignored, so the returned one is needed for KillTimer. The
    // timer's messages are dispatched by whichever loop is running, which keeps the steps going
    // while a dialog box runs its own.
    UINT_PTR id = SetTimer(nullptr, 0, 10, Tick);
    HACCEL accelerators = LoadAcceleratorsW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDC_NUBOCONTAINER));
    EXPECT_NE(accelerators, nullptr);
    int code = RunMessageLoop(accelerators);
    KillTimer(nullptr, id);
    // The stored lambda refers to tick and step, which end with this call.
    onTick = nullptr;
    return code;
  }

  // Dialog boxes have the system window class #32770. A null answer means none is open at the
  // moment, which the steps use to wait for closing as well as opening.
  static HWND FindDialog() {
    for (const desk::WindowInfo& w : desk::TopLevelWindows())
      if (w.className == u"#32770") return w.handle;
    return nullptr;
  }
};

TEST_F(MainWindowTest, StartsHiddenScreenSizedBorderlessWithABlackBackground) {
  auto w = Window();
  EXPECT_FALSE(w.visible);
  EXPECT_EQ(w.rect, (RECT{0, 0, 1920, 1080}));
  EXPECT_EQ(w.style, static_cast<DWORD>(WS_POPUP));
  EXPECT_EQ(w.exStyle, 0u);
  EXPECT_EQ(w.parent, nullptr);
  EXPECT_EQ(Utf8(w.className), "NUBOCONTAINER");
  EXPECT_EQ(Utf8(w.title), "NuboContainer");
  EXPECT_EQ(desk::SolidBrushColor(w.classBackground), std::optional<COLORREF>(RGB(0, 0, 0)));
  EXPECT_EQ(instanceHandle, GetModuleHandleW(nullptr));
  EXPECT_NE(reinterpret_cast<HICON>(GetClassLongPtrW(mainWindow, GCLP_HICON)), nullptr);
  EXPECT_EQ(GetClassLongW(mainWindow, GCL_STYLE), static_cast<ULONG_PTR>(CS_HREDRAW | CS_VREDRAW));
}

TEST_F(MainWindowTest, CreationFollowsTheScreenSize) {
  // The fixture's window was already made for 1920 by 1080, so a new one has to be created after
  // the size changes.
  DestroyWindow(mainWindow);
  desk::SetScreenSize(1280, 720);
  ASSERT_TRUE(CreateMainWindow(GetModuleHandleW(nullptr)));
  EXPECT_EQ(Window().rect, (RECT{0, 0, 1280, 720}));
}

TEST_F(MainWindowTest, CreationFailsWithoutItsClass) {
  HWND before = mainWindow;
  windowClassName = u"NO SUCH CLASS";
  EXPECT_FALSE(CreateMainWindow(GetModuleHandleW(nullptr)));
  EXPECT_EQ(mainWindow, before) << "a failed creation leaves the handle alone";
}

TEST_F(MainWindowTest, CloseDestroysTheWindowAndEndsTheLoopWithZero) {
  struct Row {
    const char* label;
    UINT message;
    WPARAM wParam;
  };
  const Row rows[] = {{"WM_CLOSE", WM_CLOSE, 0}, {"command 105", WM_COMMAND, IDM_EXIT}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    AppWindow* record = appWindow;
    PostMessageW(mainWindow, row.message, row.wParam, 0);
    EXPECT_EQ(RunMessageLoop(nullptr), 0);
    EXPECT_FALSE(IsWindow(mainWindow));
    EXPECT_EQ(appWindow, record) << "the record is left to process exit";
    EXPECT_FALSE(log.destroyed);
    // Each row uses up its window, so the fixture is rebuilt by hand. The log is cleared after
    // TearDown, because deleting the record destroys the fake and sets log.destroyed, which the
    // next row expects to be false.
    TearDown();
    log = ContainerLog();
    SetUp();
  }
}

TEST_F(MainWindowTest, UnknownCommandsAndPaintLeaveTheWindowAlone) {
  ShowWindow(mainWindow, SW_SHOW);
  SendMessageW(mainWindow, WM_COMMAND, 4242, 0);
  InvalidateRect(mainWindow, nullptr, TRUE);
  UpdateWindow(mainWindow);
  EXPECT_EQ(SendMessageW(mainWindow, WM_SHOW_RESTART_TIPS, 0, 0), 0);
  EXPECT_TRUE(IsWindow(mainWindow));
  // Pump counts the quit messages it takes out, so zero shows that nothing above asked the program
  // to end.
  EXPECT_EQ(Pump(), 0);
}

TEST_F(MainWindowTest, AltQuestionMarkAndAltSlashOpenTheAboutBox) {
  ShowWindow(mainWindow, SW_SHOW);
  struct Seen {
    std::u16string caption;
    HWND owner;
    std::vector<std::u16string> texts;
    std::vector<int> ids;
  };
  std::vector<Seen> dialogs;
  // State 0 waits for the first box and 1 for it to close, after which Alt+/ is posted. State 2
  // waits for the second box and 3 for that one to close before quitting, so a complete run ends
  // at 4.
  int state = 0;
  ASSERT_TRUE(desk::PostChar(mainWindow, u'?', /*alt=*/true));
  int code = RunDriven([&](int) {
    HWND dialog = FindDialog();
    switch (state) {
      case 0:
      case 2:
        if (!dialog) return;
        {
          auto info = desk::Describe(dialog);
          Seen seen{info->title, info->owner, {}, {}};
          for (const desk::WindowInfo& child : desk::ChildWindows(dialog)) {
            seen.texts.push_back(child.title);
            seen.ids.push_back(GetDlgCtrlID(child.handle));
          }
          dialogs.push_back(seen);
        }
        // OK the first time, Cancel the second.
        PostMessageW(dialog, WM_COMMAND, state == 0 ? IDOK : IDCANCEL, 0);
        // Moving on at once keeps a later tick from recording the same box again while it is still
        // closing.
        ++state;
        return;
      case 1:
        if (dialog) return;
        desk::PostChar(mainWindow, u'/', /*alt=*/true);
        ++state;
        return;
      case 3:
        if (dialog) return;
        ++state;
        PostQuitMessage(0);
        return;
    }
  });
  EXPECT_EQ(code, 0);
  EXPECT_EQ(state, 4);
  ASSERT_EQ(dialogs.size(), 2u);
  for (const Seen& seen : dialogs) {
    EXPECT_EQ(Utf8(seen.caption), "关于 NuboContainer");
    EXPECT_EQ(seen.owner, mainWindow);
    std::vector<std::string> texts;
    for (const std::u16string& t : seen.texts) texts.push_back(Utf8(t));
    EXPECT_EQ(texts, (std::vector<std::string>{"", "NuboContainer，1.0 版", "A desktop shell for one movie", "确定"}));
    ASSERT_EQ(seen.ids.size(), 4u);
    EXPECT_EQ(seen.ids[3], IDOK);
  }
  EXPECT_TRUE(IsWindow(mainWindow)) << "closing the About box leaves the main window";
}

// Regression: the file reply's notice, a thread message, was taken by the About box's own loop and
// lost, and the opened file never reached the movie's streams.
TEST_F(MainWindowTest, AFileReplyArrivingWhileTheAboutBoxIsOpenReachesTheMovie) {
  ShowWindow(mainWindow, SW_SHOW);
  nubo::test::TempFolder folder{"nubo-about"};
  BridgeContext movie;
  movie.fileStreams = std::make_unique<FileStreamService>(movie);
  ASSERT_TRUE(desk::PostChar(mainWindow, u'?', /*alt=*/true));
  int state = 0;
  bool dialogOpenAtReply = false;
  int code = RunDriven([&](int) {
    HWND dialog = FindDialog();
    switch (state) {
      case 0:
        if (!dialog) return;
        // The request goes out only once the box is open, so that its reply arrives while the
        // box's own loop is fetching messages.
        movie.fileStreams->dispatch(u"FileStreamOpenAsync", {u"k", folder.WindowsPath("f"), u"write"});
        ++state;
        return;
      case 1:
        if (movie.pendingCalls.empty()) return;
        // Notes whether the box was still open when the reply came through. Had it closed earlier,
        // the main loop could have delivered the reply and the test would prove nothing about the
        // dialog.
        dialogOpenAtReply = dialog != nullptr;
        if (dialog) PostMessageW(dialog, WM_COMMAND, IDOK, 0);
        ++state;
        return;
      case 2:
        if (dialog) return;
        ++state;
        PostQuitMessage(0);
        return;
    }
  });
  EXPECT_EQ(code, 0);
  EXPECT_TRUE(dialogOpenAtReply);
  ASSERT_EQ(movie.pendingCalls.size(), 1u);
  EXPECT_EQ(movie.pendingCalls.front(), (std::vector<std::u16string>{u"FileStreamOpenAsync", u"k", u"true"}));
  EXPECT_EQ(FileStreamService::Of(movie)->streams.count(u"k"), 1u);
}

TEST_F(MainWindowTest, AboutBoxOnlyForAltAndTheTwoCharacters) {
  ShowWindow(mainWindow, SW_SHOW);
  desk::PostChar(mainWindow, u'?', /*alt=*/false);
  desk::PostChar(mainWindow, u'/', /*alt=*/false);
  desk::PostChar(mainWindow, u'a', /*alt=*/true);
  bool sawDialog = false;
  int code = RunDriven([&](int tick) {
    // A box that opens by mistake is noted and closed, so the run can still end and fail on
    // sawDialog.
    if (FindDialog()) {
      sawDialog = true;
      PostMessageW(FindDialog(), WM_COMMAND, IDOK, 0);
    }
    // The keys were queued before the loop started, so three ticks leave time for a box to appear.
    if (tick >= 3) PostQuitMessage(0);
  });
  EXPECT_EQ(code, 0);
  EXPECT_FALSE(sawDialog);
}

TEST(AboutDialogProc, AnswersAsADialogProcedure) {
  struct Row {
    UINT message;
    WPARAM wParam;
    // TRUE reports the message as handled, and FALSE leaves it to the dialog's default handling.
    // On Windows that default turns WM_CLOSE into an IDCANCEL command, so the procedure need not
    // handle it.
    INT_PTR expected;
  };
  // Outside a dialog box EndDialog fails, which the procedure does not look at.
  const Row rows[] = {
      {WM_INITDIALOG, 0, TRUE},     {WM_COMMAND, IDOK, TRUE},
      {WM_COMMAND, IDCANCEL, TRUE}, {WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), TRUE},
      {WM_COMMAND, 3, FALSE},       {WM_PAINT, 0, FALSE},
      {WM_CLOSE, 0, FALSE},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(AboutDialogProc(nullptr, row.message, row.wParam, 0), row.expected) << row.message;
  }
}

}  // namespace
