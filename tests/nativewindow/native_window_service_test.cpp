// The native windows a movie opens, loads and closes by id, seen through the registry and the
// layer's windows; and that every container the service made is released.
#include "nativewindow/native_window_service.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "bridge/invoke_xml.h"
#include "nativewindow/window_action.h"
#include "platform/player/control_faults.h"
#include "platform/player/test_movie.h"
#include "platform/win32/com.h"
#include "platform/win32/desktop.h"
#include "platform/win32/user.h"
#include "router/call_router.h"
#include "tests/support/file_stream_pump.h"

namespace {

using nubo::player::Strings;
using nubo::win32::desktop::WindowInfo;

// The one path the fixture's loader maps to a movie. Another path, such as the none.swf used
// below, has no entry in that map, which is how a test gets a refused load.
constexpr const char16_t* kMovie = u"Z:\\movies\\window.swf";

// The native windows now on the screen: top-level host windows of the container's class.
std::vector<WindowInfo> NativeWindowsOnScreen() {
  // The class name is the only filter, so the result covers the windows of every context at once,
  // registered or not, and any other top-level window of class Static would be counted too. Tests
  // that compare counts depend on starting with none.
  std::vector<WindowInfo> found;
  for (const WindowInfo& window : nubo::win32::desktop::TopLevelWindows()) {
    if (window.className == u"Static") found.push_back(window);
  }
  return found;
}

::testing::AssertionResult IsNativeWindow(const WindowInfo& window) {
  // The size is compared exactly: a window opens at the origin, 300 wide and 200 high, and the
  // stage size checked further down follows from it.
  const RECT& r = window.rect;
  if (r.left != 0 || r.top != 0 || r.right != 300 || r.bottom != 200) {
    return ::testing::AssertionFailure() << "rect " << r.left << "," << r.top << "," << r.right << "," << r.bottom;
  }
  // A mask test: all bits of kNativeWindowStyle must be set, while further bits in the window's
  // style are allowed.
  if ((window.style & kNativeWindowStyle) != kNativeWindowStyle || !window.visible) {
    return ::testing::AssertionFailure() << "style " << std::hex << window.style;
  }
  if (window.parent != nullptr || window.owner != nullptr) return ::testing::AssertionFailure() << "not top-level";
  return ::testing::AssertionSuccess();
}

// Each test declares its contexts as locals, so they have ended, and their windows with them, by
// the time TearDown looks at the screen. The movie and its loader belong to the fixture and
// outlive those contexts.
class NativeWindows : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
    // Faults are set through free functions rather than an object of the test, so they are reset
    // on both sides of a test and cannot carry over into the next.
    nubo::player::faults::Reset();
    movie = std::make_shared<nubo::player::TestMovie>();
    plugged = std::make_unique<nubo::player::ScopedTestMovie>(nubo::player::TestMovieLoader({{kMovie, movie}}));
  }
  void TearDown() override {
    test_pump::PumpPending();
    EXPECT_TRUE(NativeWindowsOnScreen().empty()) << "a window outlived its movie's context";
    // Undone in the reverse order of SetUp: the loader goes first and COM last, after everything
    // that may still use it.
    plugged.reset();
    nubo::player::faults::Reset();
    nubo::win32::desktop::ClearCallingThread();
    CoUninitialize();
  }

  // Sends a call the way a movie does, as invoke text through the router, so building and parsing
  // the request are exercised too. In these tests the answer is "true" for success and empty for a
  // refusal.
  static std::u16string Route(BridgeContext& context, const std::u16string& name, const Strings& arguments) {
    return CallRouter::Route(BuildInvokeXml(name, arguments), context);
  }

  // The ids come in the registry's own order, not in the order of opening: after opening w1 and
  // then W1 the expected list is W1, w1.
  static std::vector<std::u16string> RegisteredIds(const BridgeContext& context) {
    std::vector<std::u16string> ids;
    // The service is made on demand, so a context that has had no call of the family has none;
    // that reads as an empty list.
    if (!context.nativeWindows) return ids;
    for (const auto& [id, container] : NativeWindowService::Of(context)->windows) ids.push_back(id);
    return ids;
  }

  std::shared_ptr<nubo::player::TestMovie> movie;
  std::unique_ptr<nubo::player::ScopedTestMovie> plugged;
};

struct Command {
  std::u16string name;
  Strings arguments;
  std::u16string answer;
};

// The last three numbers are kept apart because they can differ: opening w1 twice leaves one
// registered id but two windows and two owned containers.
struct Sequence {
  const char* what;
  std::vector<Command> commands;
  std::vector<std::u16string> registered;  // ids in the registry afterwards
  size_t onScreen;                         // native windows on the screen afterwards
  size_t owned;                            // containers the service still holds
};

// Each row runs its commands in order against a fresh context. For the repeated id, the second
// open takes over the entry w1 and the first container stays owned without an id. Close then
// removes the second, leaving 0 ids, 1 window and 1 container, and another close answers empty
// because no id leads to the first.
TEST_F(NativeWindows, CommandSequences) {
  const std::u16string open = u"NativeWindowOpen", close = u"NativeWindowClose", load = u"NativeWindowLoadMovie";
  const Sequence sequences[] = {
      {"open shows a window under its id", {{open, {u"w1"}, u"true"}}, {u"w1"}, 1, 1},
      {"open then close removes it", {{open, {u"w1"}, u"true"}, {close, {u"w1"}, u"true"}}, {}, 0, 0},
      {"a second close finds nothing",
       {{open, {u"w1"}, u"true"}, {close, {u"w1"}, u"true"}, {close, {u"w1"}, u""}},
       {},
       0,
       0},
      {"a movie loads into an open window",
       {{open, {u"w1"}, u"true"}, {load, {u"w1", kMovie}, u"true"}},
       {u"w1"},
       1,
       1},
      {"a movie the control refuses", {{open, {u"w1"}, u"true"}, {load, {u"w1", u"Z:\\none.swf"}, u""}}, {u"w1"}, 1, 1},
      {"the same id twice leaves two windows", {{open, {u"w1"}, u"true"}, {open, {u"w1"}, u"true"}}, {u"w1"}, 2, 2},
      {"then close reaches only the second",
       {{open, {u"w1"}, u"true"}, {open, {u"w1"}, u"true"}, {close, {u"w1"}, u"true"}, {close, {u"w1"}, u""}},
       {},
       1,
       1},
      {"ids never opened", {{close, {u"w9"}, u""}, {load, {u"w9", kMovie}, u""}}, {}, 0, 0},
      {"ids differ by case",
       {{open, {u"w1"}, u"true"}, {close, {u"W1"}, u""}, {load, {u"W1", kMovie}, u""}, {open, {u"W1"}, u"true"}},
       {u"W1", u"w1"},
       2,
       2},
      {"an empty id is an id", {{open, {u""}, u"true"}, {close, {u""}, u"true"}}, {}, 0, 0},
      {"further arguments are ignored", {{open, {u"w1", u"x", u"y"}, u"true"}}, {u"w1"}, 1, 1},
      {"calls too short for their command",
       {{open, {}, u""}, {open, {u"w1"}, u"true"}, {load, {u"w1"}, u""}, {close, {}, u""}},
       {u"w1"},
       1,
       1},
      {"another name of the family does nothing", {{u"NativeWindowResize", {u"w1"}, u"true"}}, {}, 0, 0},
  };
  for (const Sequence& s : sequences) {
    SCOPED_TRACE(s.what);
    {
      // The inner block ends the context before the screen is checked again, so each row also
      // tests the clean-up of whatever its commands left open.
      BridgeContext context;
      for (const Command& c : s.commands) {
        EXPECT_EQ(Route(context, c.name, c.arguments), c.answer) << std::string(c.name.begin(), c.name.end());
      }
      // Holds for rows where every call is refused as well, such as the ids never opened. It is an
      // ASSERT because the checks after it use the service.
      ASSERT_NE(context.nativeWindows, nullptr) << "the first call of the family makes the service";
      EXPECT_EQ(&NativeWindowService::Of(context)->owner, &context);
      EXPECT_EQ(RegisteredIds(context), s.registered);
      EXPECT_EQ(NativeWindowService::Of(context)->ownedCount(), s.owned);
      const std::vector<WindowInfo> windows = NativeWindowsOnScreen();
      EXPECT_EQ(windows.size(), s.onScreen);
      for (const WindowInfo& window : windows) EXPECT_TRUE(IsNativeWindow(window));
      // Only registered containers are visited here. A window whose id was taken over is covered
      // by the loop over the screen above.
      for (const auto& [id, container] : NativeWindowService::Of(context)->windows) {
        ASSERT_NE(container->site, nullptr);
        EXPECT_TRUE(IsWindow(container->site->hostWindow));
        EXPECT_NE(container->site->controlWindow, nullptr) << "the control sits in the window";
        EXPECT_FALSE(container->site->reportRightClick);
      }
    }
    // Checked before any message is pumped: the windows must be gone as soon as the context is
    // destroyed, without help from a message loop.
    EXPECT_TRUE(NativeWindowsOnScreen().empty()) << "the context's end closes its windows";
    test_pump::PumpPending();
  }
}

// The family is recognised by the exact, case-sensitive prefix NativeWindow; other names must not
// create the service as a side effect.
TEST_F(NativeWindows, TheServiceIsMadeOnceAndOnlyForItsFamily) {
  BridgeContext context;
  Route(context, u"Native", {u"w1"});
  Route(context, u"nativeWindowOpen", {u"w1"});
  EXPECT_EQ(context.nativeWindows, nullptr) << "neither a short nor a lower-case name is of the family";
  EXPECT_TRUE(NativeWindowsOnScreen().empty());
  EXPECT_EQ(Route(context, u"NativeWindowOpen", {u"w1"}), u"true");
  // Compared by address: a second service would start with an empty registry, and w1 could no
  // longer be reached.
  NativeWindowService* made = NativeWindowService::Of(context);
  EXPECT_EQ(Route(context, u"NativeWindowOpen", {u"w2"}), u"true");
  EXPECT_EQ(NativeWindowService::Of(context), made);
}

TEST_F(NativeWindows, TheLoadedMovieStartsInTheWindowWithAContextOfItsOwn) {
  BridgeContext context;
  ASSERT_EQ(Route(context, u"NativeWindowOpen", {u"w1"}), u"true");
  ASSERT_EQ(Route(context, u"NativeWindowLoadMovie", {u"w1", kMovie}), u"true");
  // The load answers before the movie runs. Starting takes messages on this thread, so the test
  // has to pump until the start is counted.
  ASSERT_TRUE(test_pump::PumpUntil([&] { return movie->starts() == 1; })) << "the movie did not start";
  EXPECT_EQ(movie->loads(), Strings{kMovie});
  CFlashContainer* container = NativeWindowService::Of(context)->windows.at(u"w1");
  // The movie's own calls go through the context of its container's site, not through the one that
  // opened the window.
  EXPECT_NE(container->site->context.get(), &context);
  // The movie in the window has no host callback: what no row serves answers empty.
  EXPECT_EQ(movie->CallOut(u"Resize", {u"1", u"2"}), std::optional<std::u16string>(u""));
  const SIZE stage = movie->host()->StageSize();
  EXPECT_EQ(stage.cx, 300) << "the control fills the window";
  EXPECT_EQ(stage.cy, 200);
}

// Ids are looked up in the calling context's registry only, so two movies may both use w1 without
// seeing or closing each other's window.
TEST_F(NativeWindows, TwoMoviesKeepTheirIdsApart) {
  BridgeContext first;
  BridgeContext second;
  ASSERT_EQ(Route(first, u"NativeWindowOpen", {u"w1"}), u"true");
  HWND firstWindow = NativeWindowService::Of(first)->windows.at(u"w1")->site->hostWindow;
  EXPECT_EQ(Route(second, u"NativeWindowClose", {u"w1"}), u"") << "the other movie's window is out of reach";
  EXPECT_EQ(Route(second, u"NativeWindowLoadMovie", {u"w1", kMovie}), u"");
  EXPECT_TRUE(IsWindow(firstWindow));
  ASSERT_EQ(Route(second, u"NativeWindowOpen", {u"w1"}), u"true");
  HWND secondWindow = NativeWindowService::Of(second)->windows.at(u"w1")->site->hostWindow;
  EXPECT_NE(secondWindow, firstWindow);
  EXPECT_EQ(Route(first, u"NativeWindowClose", {u"w1"}), u"true");
  EXPECT_FALSE(IsWindow(firstWindow));
  EXPECT_TRUE(IsWindow(secondWindow));
  EXPECT_EQ(NativeWindowsOnScreen().size(), 1u);
}

// Also a regression: loading a movie into it answered "true", though nothing would ever play.
TEST_F(NativeWindows, AWindowTheUserClosedStaysRegisteredAndLoadsNothing) {
  BridgeContext context;
  ASSERT_EQ(Route(context, u"NativeWindowOpen", {u"w1"}), u"true");
  HWND window = NativeWindowService::Of(context)->windows.at(u"w1")->site->hostWindow;
  // Closes the window behind the service's back, with no NativeWindowClose call, so the registry
  // is not told.
  SendMessageW(window, WM_CLOSE, 0, 0);  // the close box
  test_pump::PumpPending();
  ASSERT_FALSE(IsWindow(window));
  EXPECT_EQ(Route(context, u"NativeWindowLoadMovie", {u"w1", kMovie}), u"");
  test_pump::PumpPending();
  EXPECT_TRUE(movie->loads().empty()) << "the control was asked to load";
  // The id is still found, but its window no longer exists, so closing answers empty and leaves
  // the entry in place. An empty answer therefore does not prove that an id is unregistered.
  EXPECT_EQ(Route(context, u"NativeWindowClose", {u"w1"}), u"");
  EXPECT_EQ(RegisteredIds(context), Strings{u"w1"});
}

struct CreateFailure {
  const char* what;
  nubo::player::faults::Step step;  // kCount: the control's class is not registered
};

TEST_F(NativeWindows, AWindowThatCannotBeMadeLeavesNothing) {
  const CreateFailure cases[] = {
      {"class not registered", nubo::player::faults::Step::kCount},
      {"activation refused", nubo::player::faults::Step::Activate},
      // The host window exists when this refusal comes; it must not stay on the screen.
      {"background colour refused", nubo::player::faults::Step::PutBackgroundColor},
  };
  for (const CreateFailure& c : cases) {
    SCOPED_TRACE(c.what);
    // Clears the previous case's fault first. Otherwise the class unregistered by the first case
    // would make the later ones fail before reaching their own step.
    nubo::player::faults::Reset();
    if (c.step == nubo::player::faults::Step::kCount) {
      nubo::player::faults::UnregisterControlClass();
    } else {
      nubo::player::faults::Fail(c.step);
    }
    // The count is not tied to one context, so the tests compare it with a starting value instead
    // of expecting zero.
    const long directDraws = nubo::win32::LiveDirectDrawObjects();
    BridgeContext context;
    EXPECT_EQ(Route(context, u"NativeWindowOpen", {u"w1"}), u"");
    EXPECT_TRUE(RegisteredIds(context).empty());
    // The service itself exists although its first open failed; only the container it made for
    // that open must be gone.
    EXPECT_EQ(NativeWindowService::Of(context)->ownedCount(), 0u) << "the container was released";
    EXPECT_TRUE(NativeWindowsOnScreen().empty());
    EXPECT_EQ(nubo::win32::LiveDirectDrawObjects(), directDraws) << "the site's DirectDraw object went with it";
    test_pump::PumpPending();
  }
}

TEST_F(NativeWindows, ClosingReleasesTheContainerAndItsSite) {
  const long directDraws = nubo::win32::LiveDirectDrawObjects();
  BridgeContext context;
  ASSERT_EQ(Route(context, u"NativeWindowOpen", {u"w1"}), u"true");
  EXPECT_EQ(nubo::win32::LiveDirectDrawObjects(), directDraws + 1) << "the control asked its site for one";
  // The context is still alive here, so the counts below show that closing itself releases the
  // container and its DirectDraw object, not the context's end.
  ASSERT_EQ(Route(context, u"NativeWindowClose", {u"w1"}), u"true");
  EXPECT_EQ(NativeWindowService::Of(context)->ownedCount(), 0u);
  EXPECT_EQ(nubo::win32::LiveDirectDrawObjects(), directDraws);
}

// Ownership is nested: the outer container's site holds the inner movie's context, and that
// context's service holds the inner window. Closing outer ends the chain from the top, which is
// why both windows disappear with one call.
TEST_F(NativeWindows, TheWindowsAMovieInAWindowOpenedGoWithIt) {
  BridgeContext context;
  ASSERT_EQ(Route(context, u"NativeWindowOpen", {u"outer"}), u"true");
  ASSERT_EQ(Route(context, u"NativeWindowLoadMovie", {u"outer", kMovie}), u"true");
  ASSERT_TRUE(test_pump::PumpUntil([&] { return movie->starts() == 1; }));
  EXPECT_EQ(movie->CallOut(u"NativeWindowOpen", {u"inner"}), std::optional<std::u16string>(u"true"));
  EXPECT_EQ(RegisteredIds(context), Strings{u"outer"}) << "the inner window is the inner movie's";
  ASSERT_EQ(NativeWindowsOnScreen().size(), 2u);
  // The outer movie cannot close the inner window by id, since that id is in the registry of the
  // other context. The refusal must also leave the window open for the next step to remove.
  EXPECT_EQ(Route(context, u"NativeWindowClose", {u"inner"}), u"");
  ASSERT_EQ(Route(context, u"NativeWindowClose", {u"outer"}), u"true");
  EXPECT_TRUE(NativeWindowsOnScreen().empty());
}

}  // namespace
