// The container facade against the stand-in control: its windows, loading, closing, calls into the
// movie and the host callback, and the failure paths of the attach.
#include "container/cflash_container.h"

#include <gtest/gtest.h>

#include "platform/player/player_control.h"
#include "platform/win32/ddraw.h"
#include "router/call_router.h"
#include "tests/container/container_fixture.h"

namespace {

using nubo::player::Strings;
using nubo::player::faults::Step;

TEST_F(ContainerTest, CreateWindowedPlacesHostAndControlWindows) {
  HWND host = CreateIn(RECT{10, 20, 110, 220});
  ASSERT_NE(host, nullptr);
  CFlashWnd1& site = *made().site;
  EXPECT_EQ(site.hostWindow, host);
  EXPECT_EQ(GetParent(host), parent);
  ExpectRect(WindowRect(host), 10, 20, 110, 220);  // the parent lies at the screen's origin
  ASSERT_NE(site.controlWindow, nullptr);
  EXPECT_EQ(GetParent(site.controlWindow), host);
  ExpectRect(WindowRect(site.controlWindow), 10, 20, 110, 220);  // (0, 0) inside the host
  EXPECT_EQ(site.context->control, site.control.get());
  EXPECT_EQ(site.requestHandler, static_cast<RequestHandler>(&CallRouter::Route))
      << "the container installed its handler";
  EXPECT_FALSE(site.context->movieReady);
  EXPECT_EQ(GetWindowLongPtrW(site.controlWindow, GWLP_WNDPROC), reinterpret_cast<LONG_PTR>(&ContainerWindowProc));
  EXPECT_EQ(GetWindowLongPtrW(site.controlWindow, GWLP_USERDATA), reinterpret_cast<LONG_PTR>(&site));
  EXPECT_NE(site.adviseCookie, 0u);
  long colour = -1;
  ASSERT_EQ(site.control->get_BackgroundColor(&colour), S_OK);
  EXPECT_EQ(colour, 0) << "the container's colour is the one that stays";
  BSTR mode = nullptr;
  ASSERT_EQ(site.control->get_WMode(&mode), S_OK);
  EXPECT_EQ(std::u16string(mode, SysStringLen(mode)), u"direct");
  SysFreeString(mode);
}

// Pins: the attach shows the control with OLEIVERB_SHOW and tells the layer it is embedded.
TEST_F(ContainerTest, AttachShowsTheControlAndMarksItContained) {
  ASSERT_NE(CreateIn(RECT{0, 0, 100, 100}), nullptr);
  auto* control = dynamic_cast<nubo::player::PlayerControl*>(made().site->oleObject.get());
  ASSERT_NE(control, nullptr);
  EXPECT_EQ(control->activationVerb(), std::optional<LONG>(OLEIVERB_SHOW));
  EXPECT_TRUE(control->contained());
}

// Pins: the control window stays at (0, 0) inside the moved host instead of taking its offset.
TEST_F(ContainerTest, MoveMovesBothWindowsAndTheStage) {
  ASSERT_NE(CreateIn(RECT{10, 20, 110, 220}), nullptr);
  Play();
  container->Move(RECT{5, 6, 205, 106});
  CFlashWnd1& site = *made().site;
  ExpectRect(WindowRect(site.hostWindow), 5, 6, 205, 106);
  ExpectRect(WindowRect(site.controlWindow), 5, 6, 205, 106);  // at (0, 0) in the moved host
  // The stage takes the size of the rectangle, not its corners: 205 - 5 = 200 wide and 106 - 6 =
  // 100 high.
  SIZE stage = movie->host()->StageSize();
  EXPECT_EQ(stage.cx, 200);
  EXPECT_EQ(stage.cy, 100);
}

// The plugged loader knows kMoviePath alone, so the missing path is refused and leaves no entry in
// loads(). The fault then refuses a path that was accepted a moment before, which shows that the
// control's answer decides the result.
TEST_F(ContainerTest, LoadMovieAcceptedAndRefused) {
  ASSERT_NE(CreateIn(RECT{0, 0, 100, 100}), nullptr);
  EXPECT_FALSE(container->LoadMovie(u"Z:\\movies\\missing.swf"));
  EXPECT_TRUE(container->LoadMovie(kMoviePath));
  EXPECT_EQ(movie->loads(), (std::vector<std::u16string>{kMoviePath}));
  nubo::player::faults::Fail(Step::LoadMovie);
  EXPECT_FALSE(container->LoadMovie(kMoviePath));
  EXPECT_FALSE(made().site->context->movieReady);
}

// Make() creates the container without a window, so its site is still null. Each operation must
// cope with that, and none may create the site as a side effect, which the last line checks.
TEST_F(ContainerTest, OperationsBeforeCreateWindowedDoNothing) {
  CFlashContainer& fresh = Make();
  EXPECT_FALSE(fresh.LoadMovie(kMoviePath));
  EXPECT_FALSE(fresh.CloseWindow());
  fresh.Move(RECT{0, 0, 10, 10});
  fresh.SetFlashVars(u"a=1");
  fresh.CallMovie(ExternalCall{u"f", {}, {}});
  fresh.SetHostCallback(nullptr, nullptr);
  EXPECT_EQ(fresh.site, nullptr);
}

TEST_F(ContainerTest, CloseWindowTrueOnceThenFalse) {
  HWND host = CreateIn(RECT{0, 0, 100, 100});
  ASSERT_NE(host, nullptr);
  // Read before the close, because the site sets its controlWindow to null when the window goes.
  HWND control = made().site->controlWindow;
  EXPECT_TRUE(container->CloseWindow());
  EXPECT_FALSE(IsWindow(host));
  EXPECT_FALSE(IsWindow(control));
  EXPECT_EQ(made().site->controlWindow, nullptr) << "the site saw the window go";
  EXPECT_FALSE(container->CloseWindow());
}

TEST_F(ContainerTest, DeletingContainersGivesEverythingBack) {
  // Counts are compared with this start value, so objects alive before the test do not matter.
  const long directDraws = nubo::win32::LiveDirectDrawObjects();
  delete CreateFlashContainer(&CallRouter::Route);  // never made a site: nothing but freeing
  HWND host = CreateIn(RECT{0, 0, 100, 100});
  ASSERT_NE(host, nullptr);
  EXPECT_EQ(nubo::win32::LiveDirectDrawObjects(), directDraws + 1) << "the control asked its site for one";
  container.reset();  // with its windows still there
  EXPECT_EQ(nubo::win32::LiveDirectDrawObjects(), directDraws);
  EXPECT_TRUE(IsWindow(host)) << "the container does not destroy its host window";
  // The test must end this window itself, for the container has left it. Its messages now arrive
  // with the container gone.
  DestroyWindow(host);
  ASSERT_NE(CreateIn(RECT{0, 0, 100, 100}), nullptr);
  EXPECT_TRUE(container->CloseWindow());
  container.reset();  // after its windows went
  EXPECT_EQ(nubo::win32::LiveDirectDrawObjects(), directDraws);
}

// Stores each call before writing the answer, so the stored copy holds the call as it arrived. The
// data pointer tells one Host from another, though both use the same function.
struct Host {
  std::vector<ExternalCall> calls;
  std::u16string answer;
  static bool Callback(void* data, ExternalCall& call) {
    Host* host = static_cast<Host*>(data);
    host->calls.push_back(call);
    call.result = host->answer;
    return true;
  }
};

TEST_F(ContainerTest, SetHostCallbackTwiceKeepsTheSecond) {
  ASSERT_NE(CreateIn(RECT{0, 0, 100, 100}), nullptr);
  Host first{{}, u"first"};
  Host second{{}, u"second"};
  container->SetHostCallback(&first, &Host::Callback);
  container->SetHostCallback(&second, &Host::Callback);
  Play();
  // The answer and the empty first list together show that the second registration replaces the
  // first, data pointer included, instead of adding to it.
  EXPECT_EQ(movie->CallOut(u"Ask", {u"x"}), std::optional<std::u16string>(u"second"));
  EXPECT_TRUE(first.calls.empty());
  ASSERT_EQ(second.calls.size(), 1u);
  EXPECT_EQ(second.calls[0].arguments, Strings{u"x"});
}

// A started movie is not yet a ready one: calls wait until the movie itself calls createComplete.
// The two held calls then run in the order they were made, and the third goes straight through
// after them.
TEST_F(ContainerTest, CallMovieHeldBackUntilCreateComplete) {
  ASSERT_NE(CreateIn(RECT{0, 0, 100, 100}), nullptr);
  movie->Publish(u"show", [](const Strings& args) { return u"shown " + args.at(0); });
  Play();
  container->CallMovie(ExternalCall{u"show", {u"one"}, u"ignored"});
  container->CallMovie(ExternalCall{u"show", {u"two"}, {}});
  EXPECT_TRUE(movie->invocations().empty());
  movie->CallOut(u"createComplete");
  container->CallMovie(ExternalCall{u"show", {u"three"}, {}});
  const std::vector<nubo::player::TestMovie::Call> expected = {
      {u"show", {u"one"}}, {u"show", {u"two"}}, {u"show", {u"three"}}};
  EXPECT_EQ(movie->invocations(), expected);
}

TEST_F(ContainerTest, FlashVarsReachTheMovieAndFailuresAreSwallowed) {
  ASSERT_NE(CreateIn(RECT{0, 0, 100, 100}), nullptr);
  container->SetFlashVars(u"width=800");
  container->SetFlashVars(u"os=Windows 10");
  // Refuses the third put. SetFlashVars reports nothing to its caller, so the loss shows only in
  // the movie's parameters, which keep the first two pairs in the order they were set.
  nubo::player::faults::Fail(Step::PutFlashVars);
  container->SetFlashVars(u"lost=1");
  nubo::player::faults::Reset();
  Play();
  const auto& parameters = movie->host()->Parameters();
  const std::vector<std::pair<std::u16string, std::u16string>> expected = {{u"width", u"800"}, {u"os", u"Windows 10"}};
  EXPECT_EQ(parameters, expected);
}

TEST_F(ContainerTest, RightClickReportedToTheReadyMovie) {
  ASSERT_NE(CreateIn(RECT{0, 0, 100, 100}), nullptr);
  movie->Publish(u"rightMouseClick", [](const Strings&) { return u""; });
  Play();
  HWND control = made().site->controlWindow;
  // Down and up make one report, not two. It is held until createComplete like a call through
  // CallMovie, then passes the client position as text: 10 and 20 become "10" and "20".
  SendMessageW(control, WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(10, 20));
  SendMessageW(control, WM_RBUTTONUP, 0, MAKELPARAM(10, 20));
  EXPECT_TRUE(movie->invocations().empty());
  movie->CallOut(u"createComplete");
  EXPECT_EQ(movie->invocations(), (std::vector<nubo::player::TestMovie::Call>{{u"rightMouseClick", {u"10", u"20"}}}));
}

// One row of the table below: the step to refuse and what must be left behind afterwards. The two
// flags vary separately: with activation refused, the control is stored though the host is
// removed.
struct AttachFailure {
  const char* what;
  Step step;           // Step::kCount: the control class is not registered
  bool hostKept;       // a raised error leaves the windows; a failed attach removes the host
  bool controlStored;  // the attach got as far as storing the control's interface
};

// The container's own black background, its background call after the site's, refused: no
// window is answered, as for the steps before it.
TEST_F(ContainerTest, ARefusedBlackBackgroundGivesNoWindow) {
  // The count 2 lets the first put through and refuses from the second on, so the attach itself
  // succeeds and the refusal hits the container's own step.
  nubo::player::faults::FailFrom(Step::PutBackgroundColor, 2);
  EXPECT_EQ(CreateIn(RECT{0, 0, 100, 100}), nullptr);
  EXPECT_TRUE(IsWindow(made().site->hostWindow)) << "a raised error leaves the windows";
  EXPECT_TRUE(container->CloseWindow());
}

TEST_F(ContainerTest, FailedAttachGivesNoWindow) {
  const AttachFailure cases[] = {
      {"class not registered", Step::kCount, false, false},
      {"no connection-point container", Step::QueryConnectionPointContainer, false, true},
      {"no connection point", Step::FindConnectionPoint, false, true},
      {"advise refused", Step::Advise, false, true},
      {"activation refused", Step::Activate, false, true},
      {"version refused", Step::FlashVersion, true, true},
      {"window mode refused", Step::PutWMode, true, true},
      {"background colour refused", Step::PutBackgroundColor, true, true},
  };
  for (const AttachFailure& c : cases) {
    SCOPED_TRACE(c.what);
    // Without this the fault of the round before could stay set and stop the attach at an earlier
    // step than the one under test.
    nubo::player::faults::Reset();
    if (c.step == Step::kCount) {
      nubo::player::faults::UnregisterControlClass();
    } else {
      nubo::player::faults::Fail(c.step);
    }
    EXPECT_EQ(CreateIn(RECT{0, 0, 100, 100}), nullptr);
    CFlashWnd1& site = *made().site;
    // Accepts a cleared handle and one whose window has gone as the same outcome, no host.
    EXPECT_EQ(site.hostWindow != nullptr && IsWindow(site.hostWindow), c.hostKept);
    EXPECT_EQ(site.control.get() != nullptr, c.controlStored);
    EXPECT_EQ(site.controlWindow, nullptr) << "the control was never activated";
    EXPECT_EQ(site.context->control, nullptr);
    if (!c.controlStored) {
      EXPECT_FALSE(container->LoadMovie(kMoviePath));
    }
    container->Move(RECT{0, 0, 50, 50});
    container->CallMovie(ExternalCall{u"f", {}, {}});
    // A host that was kept is still there to close, so true is expected; where the attach removed
    // it, nothing is left and the answer is false.
    EXPECT_EQ(container->CloseWindow(), c.hostKept);
    container.reset();  // deleting afterwards is safe
  }
}

}  // namespace
