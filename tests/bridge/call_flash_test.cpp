// Calls into the movie: held back until "createComplete", then sent in order, once each, and a
// call the movie refuses dropped without touching the others. The control is a double that plays
// the movie's part in its CallFunction.
#include "bridge/call_flash.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include "bridge/invoke_xml.h"
#include "flashhost/flash_wnd.h"
#include "platform/win32/fault.h"
#include "router/call_router.h"
#include "tests/flashhost/control_doubles.h"

namespace {

using Strings = std::vector<std::u16string>;

// One request as the movie would read it, after decoding. The defaulted comparison lets whole
// lists be compared in one check, order and empty arguments included.
struct Received {
  std::u16string name;
  Strings arguments;
  bool operator==(const Received&) const = default;
};

// Wires a control double into a real site, so that calls sent through the site's context end up in
// control.requests. The movie starts out not ready; a test either sets movieReady itself or goes
// through CreateComplete().
class CallsIntoTheMovie : public ::testing::Test {
 protected:
  void SetUp() override {
    control.AddRef();  // the reference the attach would have stored
    site.control.reset(&control);
    site.context->control = site.control.get();
  }

  BridgeContext& context() { return *site.context; }
  // Takes the recorded requests apart with the bridge's own codec, so tests compare names and
  // arguments, not escaped text. ParseInvokeArguments appends, which is why each entry starts with
  // an empty list.
  std::vector<Received> received() const {
    std::vector<Received> out;
    for (const std::u16string& request : control.requests) {
      Received r{ParseInvokeName(request), {}};
      ParseInvokeArguments(request, r.arguments);
      out.push_back(r);
    }
    return out;
  }
  // Goes through the router, as the movie's own call would, so the flush and the host callback run
  // in their real order.
  std::u16string CreateComplete() { return CallRouter::Route(BuildInvokeXml(u"createComplete", {}), context()); }

  // Declaration order matters: members are destroyed in reverse, so the site lets go of its
  // control while the double and the log it writes to are still alive.
  doubles::Log log;
  doubles::ControlDouble control{log};
  CFlashWnd1 site{false};
};

TEST_F(CallsIntoTheMovie, HeldBackUntilCreateCompleteThenSentInOrder) {
  CallFlash(context(), u"FileStreamOpenAsync", Strings{u"k", u"true"});
  CallFlash(context(), u"FileStreamClose", Strings{u"k", u""});
  EXPECT_TRUE(control.requests.empty());
  EXPECT_EQ(context().pendingCalls.size(), 2u);

  // The host sees the call only after the flush: everything reached the movie before the answer.
  size_t deliveredBeforeHost = 99;
  // The callback receives nothing but the user data pointer, and the lambda captures nothing, so
  // both pointers it needs travel in this struct.
  struct Probe {
    doubles::ControlDouble* control;
    size_t* delivered;
  } probe{&control, &deliveredBeforeHost};
  context().hostUserData = &probe;
  context().hostCallback = [](void* data, ExternalCall&) {
    Probe* p = static_cast<Probe*>(data);
    *p->delivered = p->control->requests.size();
    return true;
  };
  CreateComplete();
  // The count started at 99, so a host that was never called fails this check just as a flush that
  // came too late would.
  EXPECT_EQ(deliveredBeforeHost, 2u);
  const std::vector<Received> expected = {{u"FileStreamOpenAsync", {u"k", u"true"}}, {u"FileStreamClose", {u"k", u""}}};
  EXPECT_EQ(received(), expected);
  EXPECT_TRUE(context().movieReady);
  EXPECT_TRUE(context().pendingCalls.empty());

  CallFlash(context(), u"rightMouseClick", Strings{u"10", u"20"});
  ASSERT_EQ(control.requests.size(), 3u) << "a ready movie is called at once";
  EXPECT_EQ(received().back(), (Received{u"rightMouseClick", {u"10", u"20"}}));
}

// The arguments element is written even when it has nothing to hold.
TEST_F(CallsIntoTheMovie, CallWithoutArgumentsSendsAnEmptyArgumentList) {
  context().movieReady = true;
  CallFlash(context(), u"ping", Strings{});
  ASSERT_EQ(control.requests.size(), 1u);
  EXPECT_EQ(control.requests[0], u"<invoke name=\"ping\" returntype=\"xml\"><arguments></arguments></invoke>");
}

// Compared after decoding: the ampersand and angle brackets must be escaped on the way out and
// come back as they were, while backslashes and quotes survive too.
TEST_F(CallsIntoTheMovie, ArgumentsWithMarkupReachTheMovieUnchanged) {
  context().movieReady = true;
  CallFlash(context(), u"save", Strings{u"C:\\a&b\\<c>.txt", u"\"quoted\""});
  EXPECT_EQ(received(), (std::vector<Received>{{u"save", {u"C:\\a&b\\<c>.txt", u"\"quoted\""}}}));
}

TEST_F(CallsIntoTheMovie, RefusedCallIsDroppedAndLaterCallsArrive) {
  // The double answers E_FAIL for one name alone, once during the flush and once for a call sent
  // directly, so both ways into the movie are covered.
  control.onCall = [](const std::u16string& request, std::u16string*) {
    return ParseInvokeName(request) == u"unpublished" ? E_FAIL : S_OK;
  };
  CallFlash(context(), u"first", Strings{});
  CallFlash(context(), u"unpublished", Strings{u"x"});
  CallFlash(context(), u"third", Strings{});
  CreateComplete();
  CallFlash(context(), u"unpublished", Strings{});
  CallFlash(context(), u"fifth", Strings{});
  std::vector<std::u16string> names;
  for (const Received& r : received()) names.push_back(r.name);
  // Refused calls are in this list because the double records a request whatever it answers. Each
  // refused name appears once per call made, which shows that it is not tried again.
  EXPECT_EQ(names, (std::vector<std::u16string>{u"first", u"unpublished", u"third", u"unpublished", u"fifth"}));
  EXPECT_TRUE(context().pendingCalls.empty()) << "a dropped call is not queued again";
}

TEST_F(CallsIntoTheMovie, ExceptionFromTheMovieDropsOnlyThatCall) {
  control.onCall = [](const std::u16string& request, std::u16string*) -> HRESULT {
    if (ParseInvokeName(request) == u"boom") throw std::runtime_error("movie failed");
    return S_OK;
  };
  context().movieReady = true;
  CallFlash(context(), u"boom", Strings{});
  CallFlash(context(), u"after", Strings{});
  // Both requests were recorded and control came back here, so the exception stayed inside
  // CallFlash and the next call went out as usual.
  EXPECT_EQ(control.requests.size(), 2u);
}

// Pins: a nested "createComplete" from inside a flushed call must not send that call a second time.
TEST_F(CallsIntoTheMovie, NestedFlushSendsEveryCallOnceInOrder) {
  // The nested flush works only if an entry leaves the queue before it is sent. While "first" is
  // being served the queue holds second and third, and duringFirst joins behind them. The nested
  // createComplete sends those three, and the outer flush then finds nothing left. Were "first"
  // still queued, the nested flush would send it again and enter this handler once more.
  control.onCall = [this](const std::u16string& request, std::u16string*) {
    if (ParseInvokeName(request) == u"first") {
      CallFlash(context(), u"duringFirst", Strings{});  // the movie is not ready yet: joins the queue
      CreateComplete();
    }
    return S_OK;
  };
  CallFlash(context(), u"first", Strings{});
  CallFlash(context(), u"second", Strings{});
  CallFlash(context(), u"third", Strings{});
  CreateComplete();
  std::vector<std::u16string> names;
  for (const Received& r : received()) names.push_back(r.name);
  EXPECT_EQ(names, (std::vector<std::u16string>{u"first", u"second", u"third", u"duringFirst"}));
  EXPECT_TRUE(context().movieReady);
  EXPECT_TRUE(context().pendingCalls.empty());
}

// A repeated createComplete is harmless: the movie stays ready and nothing is sent.
TEST_F(CallsIntoTheMovie, CreateCompleteWithAnEmptyQueueOnlyMakesTheMovieReady) {
  CreateComplete();
  EXPECT_TRUE(context().movieReady);
  CreateComplete();
  EXPECT_TRUE(context().movieReady);
  EXPECT_TRUE(control.requests.empty());
}

TEST_F(CallsIntoTheMovie, ContextWithoutSiteDropsTheCalls) {
  // This context has no control. A direct call simply returns, and a flush still empties the queue
  // and marks the movie ready. The fixture's control belongs to another context and must see
  // nothing.
  BridgeContext lonely;
  CallFlashNow(lonely, u"nowhere", Strings{u"a"});
  QueueCall(lonely, u"held", Strings{u"b"});
  FlushPendingCalls(lonely);
  EXPECT_TRUE(lonely.pendingCalls.empty());
  EXPECT_TRUE(lonely.movieReady);
  EXPECT_TRUE(control.requests.empty());
}

// Pins the flush's out-of-memory rule: a call whose request cannot be built stays at the front.
TEST_F(CallsIntoTheMovie, AFlushThatRunsOutOfMemoryKeepsTheCallItCouldNotBuild) {
  namespace fault = nubo::win32::fault;
  QueueCall(context(), u"first", Strings{u"a"});
  QueueCall(context(), u"second", Strings{});
  // The failure strikes while the first request is being built, before anything has reached the
  // movie, so both entries must still be queued afterwards.
  fault::Arm(fault::Call::SysAllocString, 1, fault::Effect::Fail);
  EXPECT_THROW(FlushPendingCalls(context()), std::bad_alloc);
  fault::Reset();
  EXPECT_EQ(context().pendingCalls.size(), 2u);
  // Ready is set only by a flush that gets to its end. Set any earlier, a new call would go out
  // ahead of the two still waiting.
  EXPECT_FALSE(context().movieReady);
  EXPECT_TRUE(control.requests.empty());

  // With the fault disarmed the same queue goes out in its first order, nothing lost and nothing
  // sent twice.
  FlushPendingCalls(context());
  EXPECT_EQ(received(), (std::vector<Received>{{u"first", {u"a"}}, {u"second", {}}}));
  EXPECT_TRUE(context().movieReady);
}

// An entry is one flat list: element 0 is the name and the rest are the arguments, so a call with
// two arguments takes three strings. An empty argument keeps its place.
TEST_F(CallsIntoTheMovie, QueueEntriesHoldTheNameThenTheArguments) {
  QueueCall(context(), u"f", Strings{u"a", u""});
  ASSERT_EQ(context().pendingCalls.size(), 1u);
  EXPECT_EQ(context().pendingCalls.front(), (Strings{u"f", u"a", u""}));
}

}  // namespace
