// The entry point run in-process as the platform runs it, with a movie written in C++ in place of
// the main module: start-up, the commands and file completions through the loop, and the ways the
// program ends.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "app/app_window.h"
#include "app/entry_point.h"
#include "app/process_state.h"
#include "app/resources.h"
#include "app/window_commands.h"
#include "environment/adapter_table.h"
#include "platform/player/test_movie.h"
#include "platform/win32/com.h"
#include "platform/win32/desktop.h"
#include "platform/win32/files.h"
#include "platform/win32/iphlpapi.h"
#include "platform/win32/paths.h"
#include "platform/win32/user.h"
#include "tests/app/app_test_support.h"
#include "tests/support/temp_folder.h"

namespace {

namespace desk = nubo::win32::desktop;
using nubo::player::MovieHost;
using nubo::player::ScopedTestMovie;
using nubo::player::Strings;
using nubo::player::TestMovie;
using Parameters = std::vector<std::pair<std::u16string, std::u16string>>;

// Calls wWinMain inside the test process, so one Run covers start-up, the message loop and the
// exit code. Where a movie plays, its OnStart callback is the test's way in while the loop is
// alive: it records state, calls out commands and has to bring about the end, or Run would not
// return. Steps that must wait for posted work run from a timer through onTick. The program's
// globals and the desktop outlive a run, so SetUp and TearDown reset them, also between the rows
// of a table.
std::function<void()> onTick;
// A timer callback gets no context pointer, so the step travels through the global; ticks that
// arrive after it was cleared do nothing.
void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD) {
  // A copy: the step may clear onTick while it runs.
  if (std::function<void()> step = onTick) step();
}

nubo::win32::AdapterFacts Adapter(const std::string& name, std::vector<BYTE> address) {
  nubo::win32::AdapterFacts facts;
  facts.name = name;
  facts.address = std::move(address);
  return facts;
}

// RECT is a plain C structure without a comparison of its own, so the four edges are compared
// here.
bool operator==(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

class StartUpTest : public ::testing::Test {
 protected:
  void SetUp() override {
    desk::Reset();
    RegisterAppResources(instance);
    // The order matters: the adapter with the all-zero address comes first, so tests can tell code
    // that takes the first adapter from code that skips zero addresses.
    nubo::win32::SetAdaptersForTesting(std::vector<nubo::win32::AdapterFacts>{
        Adapter("lo", {0, 0, 0, 0, 0, 0}), Adapter("eth0", {0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E})});
    adapterCount = 0;
    appWindow = nullptr;
    mainWindow = nullptr;
    updatePending = false;
    // Without the setting the platform reports 10.0, which is why the movie's os parameter is
    // expected to be "unknown".
    unsetenv("NUBO_WINVER");
  }
  void TearDown() override {
    // Cleared first, because the step may hold references to locals of a test that has already
    // returned.
    onTick = nullptr;
    // After the Close command the pointer is already null and the delete does nothing; after other
    // endings the record is still here to be freed.
    delete appWindow;
    appWindow = nullptr;
    desk::ClearCallingThread();
    nubo::win32::SetAdaptersForTesting(std::nullopt);
    adapterCount = 0;
  }

  int Run(int show = SW_SHOWDEFAULT) {
    // Names another movie on purpose: the first test expects a single load, of Kestrel.swf. The
    // array is writable because wWinMain takes a non-const pointer.
    WCHAR commandLine[] = u"--not-read C:\\elsewhere\\Other.swf";
    return wWinMain(instance, nullptr, commandLine, show);
  }

  // A 10 ms thread timer on the program's loop, calling `step` each tick.
  void Drive(std::function<void()> step) {
    onTick = std::move(step);
    // With a null window the timer belongs to the calling thread, so this must run on the thread
    // that runs the loop; it may be called before Run or from inside the movie.
    SetTimer(nullptr, 0, 10, Tick);
  }

  HINSTANCE instance = GetModuleHandleW(nullptr);
  std::shared_ptr<TestMovie> movie = std::make_shared<TestMovie>();
};

TEST_F(StartUpTest, PlaysTheMainModuleNextToTheExecutableAndEndsWithZeroOnClose) {
  struct AtStart {
    bool visible = false;
    RECT rect{};
    Parameters parameters;
    SIZE stage{};
  } atStart;
  movie->OnStart([&](MovieHost& host) {
    auto info = desk::Describe(mainWindow);
    // Taken before Close is called out, while the window, the parameters and the stage are as
    // start-up left them.
    atStart = {info && info->visible, info ? info->rect : RECT{}, host.Parameters(), host.StageSize()};
    movie->CallOut(u"createComplete");
    movie->CallOut(u"Close");
  });
  ScopedTestMovie plugged(movie);

  EXPECT_EQ(Run(), 0);

  WCHAR module[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, module, MAX_PATH);
  std::u16string expectedDir(module, std::u16string(module).rfind(u'\\') + 1);
  EXPECT_EQ(Utf8(exePath), Utf8(module));
  EXPECT_EQ(Utf8(appDir), Utf8(expectedDir));
  EXPECT_EQ(Utf8(updateDir), Utf8(expectedDir + u"update\\"));
  EXPECT_EQ(Utf8(windowTitle), "NuboContainer");
  EXPECT_EQ(Utf8(windowClassName), "NUBOCONTAINER");
  ASSERT_EQ(movie->loads().size(), 1u) << "the command line names no movie";
  EXPECT_EQ(Utf8(movie->loads()[0]), Utf8(expectedDir + u"flashModules\\Kestrel.swf"));
  EXPECT_EQ(movie->starts(), 1);

  EXPECT_TRUE(atStart.visible) << "shown before the loop runs the movie";
  EXPECT_TRUE(atStart.rect == (RECT{0, 0, 1920, 1080}));
  EXPECT_EQ(atStart.stage.cx, 1920);
  EXPECT_EQ(atStart.stage.cy, 1080);
  // Compared as a list, so the order of the parameters counts as well as their values. The address
  // is the first adapter's, although it is all zeros.
  const Parameters expected = {
      {u"applicationWidth", u"1920"}, {u"applicationHeight", u"1080"},       {u"screenWidth", u"1920"},
      {u"screenHeight", u"1080"},     {u"macAddress", u"00-00-00-00-00-00"}, {u"os", u"unknown"}};
  EXPECT_EQ(atStart.parameters, expected);

  EXPECT_EQ(appWindow, nullptr) << "Close frees the record";
  EXPECT_TRUE(IsWindow(mainWindow)) << "Close leaves the main window itself";
}

TEST_F(StartUpTest, CommandsFromTheMovieMoveTheWindowAndTheControl) {
  std::optional<RECT> rect;
  SIZE stage{};
  movie->OnStart([&](MovieHost&) {
    movie->CallOut(u"createComplete");
    // A command that is taken answers with an empty string, which is not the same as no answer at
    // all.
    EXPECT_EQ(movie->CallOut(u"Resize", {u"800", u"600"}), std::optional<std::u16string>(u""));
    movie->CallOut(u"Center");
    // The commands are only posted by the calls above, so the result is read from a later tick,
    // once the loop has run them.
    Drive([&] {
      // Makes this a single step; the running lambda survives the assignment because Tick calls a
      // copy.
      onTick = nullptr;
      rect = desk::Describe(mainWindow)->rect;
      stage = movie->host()->StageSize();
      movie->CallOut(u"Close");
    });
  });
  ScopedTestMovie plugged(movie);
  EXPECT_EQ(Run(), 0);
  ASSERT_TRUE(rect.has_value());
  // Centred on 1920 x 1080: (1920 - 800) / 2 = 560 and (1080 - 600) / 2 = 240, then 800 and 600
  // are added for the right and bottom edges.
  EXPECT_TRUE(*rect == (RECT{560, 240, 1360, 840}));
  EXPECT_EQ(stage.cx, 800);
  EXPECT_EQ(stage.cy, 600);
}

TEST_F(StartUpTest, ShowCommandOfTheEntryPointIsUsed) {
  struct Row {
    const char* label;
    int show;
    bool visible, minimized;
  };
  // A minimised window still counts as visible, and a hidden one does not keep the movie from
  // starting.
  const Row rows[] = {{"SW_SHOWDEFAULT", SW_SHOWDEFAULT, true, false},
                      {"SW_SHOWMINIMIZED", SW_SHOWMINIMIZED, true, true},
                      {"SW_HIDE", SW_HIDE, false, false}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    std::optional<desk::WindowInfo> seen;
    movie->OnStart([&](MovieHost&) {
      seen = desk::Describe(mainWindow);
      movie->CallOut(u"Close");
    });
    ScopedTestMovie plugged(movie);
    EXPECT_EQ(Run(row.show), 0);
    ASSERT_TRUE(seen.has_value());
    EXPECT_EQ(seen->visible, row.visible);
    EXPECT_EQ(seen->minimized, row.minimized);
    TearDown();
    SetUp();
  }
}

TEST_F(StartUpTest, ExitCodeIsTheFinalQuitMessagesWParam) {
  struct Row {
    const char* label;
    std::function<void()> end;
    int code;
    bool windowLeft;
  };
  // The first two endings go through the main window and take it down; the last two only end the
  // loop, so the window outlives Run.
  const Row rows[] = {
      {"WM_CLOSE to the main window", [] { PostMessageW(mainWindow, WM_CLOSE, 0, 0); }, 0, false},
      {"command 105", [] { PostMessageW(mainWindow, WM_COMMAND, 105, 0); }, 0, false},
      {"the Close command", [this] { movie->CallOut(u"Close"); }, 0, true},
      {"a quit with code 5", [] { PostQuitMessage(5); }, 5, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    movie->OnStart([&](MovieHost&) { row.end(); });
    ScopedTestMovie plugged(movie);
    EXPECT_EQ(Run(), row.code);
    // Has to be read before TearDown and SetUp reset the desktop for the next row.
    EXPECT_EQ(IsWindow(mainWindow) != FALSE, row.windowLeft);
    TearDown();
    SetUp();
  }
}

TEST_F(StartUpTest, FileCompletionsComeBackThroughTheLoop) {
  nubo::test::TempFolder folder{"nubo-app-startup"};
  std::u16string path = folder.WindowsPath("out.txt");

  std::vector<std::u16string> replies;
  // Each completion starts the next operation: open leads to write, write to close, and close to
  // the Close command that ends Run. A completion that never came would leave the loop running.
  movie->Publish(u"FileStreamOpenAsync", [&](const Strings& args) {
    replies.push_back(u"open " + args.at(0) + u" " + args.at(1));
    // The bytes travel as hexadecimal text: 68 and 69 are "h" and "i", the content read back at
    // the end.
    movie->CallOut(u"FileStreamWriteBytes", {u"k", u"6869"});
    return u"";
  });
  movie->Publish(u"FileStreamWriteBytes", [&](const Strings& args) {
    replies.push_back(u"write " + args.at(0) + u" " + args.at(1));
    movie->CallOut(u"FileStreamClose", {u"k"});
    return u"";
  });
  movie->Publish(u"FileStreamClose", [&](const Strings& args) {
    replies.push_back(u"close " + args.at(0) + u" " + args.at(1));
    movie->CallOut(u"Close");
    return u"";
  });
  movie->OnStart([&](MovieHost&) {
    movie->CallOut(u"createComplete");
    movie->CallOut(u"FileStreamOpenAsync", {u"k", path, u"write"});
  });
  ScopedTestMovie plugged(movie);
  EXPECT_EQ(Run(), 0);

  std::vector<std::string> got;
  for (const auto& r : replies) got.push_back(Utf8(r));
  EXPECT_EQ(got, (std::vector<std::string>{"open k true", "write k true", "close k true"}));
  EXPECT_EQ(folder.Read("out.txt"), "hi");
}

TEST_F(StartUpTest, WithoutAnApartmentNothingIsCreated) {
  // A thread already in the multithreaded apartment cannot be given a single-threaded one: such a
  // request fails with RPC_E_CHANGED_MODE.
  ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED)));
  ScopedTestMovie plugged(movie);
  EXPECT_EQ(Run(), 0);
  // Balances the successful CoInitializeEx above, so that later tests on this thread can choose
  // their apartment again.
  CoUninitialize();
  EXPECT_EQ(desk::FindTopLevel(u"NUBOCONTAINER"), nullptr);
  EXPECT_EQ(appWindow, nullptr);
  EXPECT_EQ(movie->starts(), 0);
}

TEST_F(StartUpTest, WithoutItsWindowTheProgramEndsWithZero) {
  // Replaces what SetUp registered with an empty table; the next SetUp registers the real one
  // again.
  nubo::win32::RegisterResources(instance, nubo::win32::ResourceTable{});  // no class name
  ScopedTestMovie plugged(movie);
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(desk::FindTopLevel(u"NUBOCONTAINER"), nullptr);
  EXPECT_EQ(appWindow, nullptr);
  EXPECT_EQ(movie->starts(), 0);
}

TEST_F(StartUpTest, MissingMainModuleLeavesAnEmptyWindowRunning) {
  // The script runtime plays the module; there is none next to the test executable.
  bool visible = false;
  size_t children = 0;
  int ticks = 0;
  // No test movie is plugged in here, so there is no OnStart to work from. The timer is set before
  // Run and starts to fire once the loop runs.
  Drive([&] {
    // The first two ticks only pass time; the third looks at the window and closes it.
    if (++ticks < 3) return;  // let the refused load settle
    onTick = nullptr;
    auto info = desk::Describe(mainWindow);
    visible = info && info->visible;
    children = desk::ChildWindows(mainWindow).size();
    PostMessageW(mainWindow, WM_CLOSE, 0, 0);
  });
  EXPECT_EQ(Run(), 0);
  EXPECT_TRUE(visible);
  EXPECT_GE(children, 1u) << "the container's window is there, with nothing playing";
}

TEST_F(StartUpTest, AddressQuerySkipsTheZeroAdapterThatTheParameterCarries) {
  std::optional<std::u16string> answer;
  std::u16string parameter;
  movie->OnStart([&](MovieHost& host) {
    for (const auto& [name, value] : host.Parameters())
      if (name == u"macAddress") parameter = value;
    // The query answers with the second adapter in lower-case hexadecimal, so byte 0x1A reads
    // "1a".
    answer = movie->CallOut(u"GetAdapterInfo");
    movie->CallOut(u"Close");
  });
  ScopedTestMovie plugged(movie);
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(Utf8(parameter), "00-00-00-00-00-00");
  ASSERT_TRUE(answer.has_value());
  EXPECT_EQ(Utf8(*answer), "00-1a-2b-3c-4d-5e");
}

}  // namespace
