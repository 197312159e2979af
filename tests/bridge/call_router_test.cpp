// Routing of the movie's calls: which names the bridge serves, which go to the host callback, and
// that nothing thrown while serving a call escapes.
#include "router/call_router.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <vector>

#include "bridge/call_flash.h"
#include "bridge/invoke_xml.h"
#include "filestream/file_stream_service.h"
#include "tests/support/file_stream_pump.h"

namespace {

using Strings = std::vector<std::u16string>;

// The host callback's side: what it saw and what it answers.
struct Host {
  // Copies taken on entry, before the callback writes its answer, so the result seen in them is
  // the one the router passed in.
  std::vector<ExternalCall> calls;
  std::u16string answer = u"from host";
  int throwOnCall = -1;  // the index of the call that throws, or none
  bool readyWhenCalled = false;
  size_t pendingWhenCalled = 0;
  BridgeContext* context = nullptr;

  // Static, so that it fits the context's callback pointer; the Host comes back through the user
  // data. The context pointer is read without a check, so it must be set before the callback is
  // installed.
  static bool Callback(void* userData, ExternalCall& call) {
    Host& host = *static_cast<Host*>(userData);
    host.calls.push_back(call);
    // A snapshot of the context at the moment of the call; a later call overwrites it.
    host.readyWhenCalled = host.context->movieReady;
    host.pendingWhenCalled = host.context->pendingCalls.size();
    // Set before the possible throw on purpose, so a test can tell that an answer already written
    // is discarded when the callback fails.
    call.result = host.answer;
    // The index is the count less one, so throwOnCall = 0 fails the first call, whose count is 1.
    // An index is never negative, so -1 matches none.
    if (static_cast<int>(host.calls.size()) - 1 == host.throwOnCall) throw std::runtime_error("host failed");
    return true;
  }
};

class Router : public ::testing::Test {
 protected:
  void SetUp() override { host.context = &context; }
  void TearDown() override {
    context.fileStreams.reset();  // its worker posts its last notices before it ends
    test_pump::PumpPending();     // so these release every action, none is left in the queue
  }
  // Left to each test, because some of them check what the router answers when no callback is set.
  void InstallHost() {
    context.hostCallback = &Host::Callback;
    context.hostUserData = &host;
  }
  // Builds the request with the codec, so these tests speak in names and arguments and leave
  // malformed requests to the ones that call the router directly.
  std::u16string Route(const std::u16string& name, const Strings& arguments = {}) {
    return CallRouter::Route(BuildInvokeXml(name, arguments), context);
  }

  BridgeContext context;
  Host host;
};

// One routed call and who must see it. The answer tells the two sides apart: "true" comes from the
// file streams and "from host" from the callback.
struct RouteCase {
  const char* what;
  std::u16string name;
  Strings arguments;
  bool toHost;         // the host callback sees the call
  bool toFileStreams;  // the file stream service is made and serves it
  std::u16string answer;
};

// Every row runs through each of the three ways to hand over a request, since all must route
// alike. The near misses matter most: "File" is a prefix rule and case-sensitive, while the other
// names must match to their last letter.
TEST_F(Router, Table) {
  const RouteCase cases[] = {
      {"a file command goes to the file streams", u"FileStreamOpenAsync", {u"k"}, false, true, u"true"},
      {"so does any name beginning with File", u"FileSomethingElse", {}, false, true, u"true"},
      {"the prefix alone is enough", u"File", {}, false, true, u"true"},
      {"three characters do not match the prefix", u"Fil", {}, true, false, u"from host"},
      {"the prefix is case-sensitive", u"fileStreamOpenAsync", {}, true, false, u"from host"},
      {"File inside the name is no prefix", u"OpenFile", {}, true, false, u"from host"},
      {"an unmatched name goes to the host", u"Resize", {u"800", u"600"}, true, false, u"from host"},
      // The rows other than the two families match the whole name.
      {"GetAdapterInfo is no prefix", u"GetAdapterInfoEx", {}, true, false, u"from host"},
      {"isExistsCacheFile is no prefix", u"isExistsCacheFiles", {u"u"}, true, false, u"from host"},
      {"removeFileFromBrowserCache is no prefix", u"removeFileFromBrowserCacheAll", {}, true, false, u"from host"},
      {"a click name matches no row", u"clickButton", {u"x"}, true, false, u"from host"},
      {"createComplete goes on to the host", u"createComplete", {}, true, false, u"from host"},
      {"a lower-case createComplete is just another name", u"createcomplete", {}, true, false, u"from host"},
      {"empty arguments are kept", u"Anything", {u"", u"a", u""}, true, false, u"from host"},
      {"a long argument comes whole", u"Anything", {u"k", std::u16string(5000, u'f'), u"x"}, true, false, u"from host"},
  };
  // The request given up, kept by the caller, or read where it lies (the site's event text).
  const std::function<std::u16string(const std::u16string&, BridgeContext&)> forms[] = {
      [](const std::u16string& request, BridgeContext& to) { return CallRouter::Route(std::u16string(request), to); },
      [](const std::u16string& request, BridgeContext& to) { return CallRouter::Route(request, to); },
      [](const std::u16string& request, BridgeContext& to) {
        // This form gets a pointer and a length, so the text is read from the caller's storage
        // without a string being handed over.
        return CallRouter::Route(request.data(), request.size(), to);
      },
  };
  for (const auto& form : forms) {
    for (const RouteCase& c : cases) {
      SCOPED_TRACE(c.what);
      // A new context and host for each row: a file stream service or a ready flag left by an
      // earlier row would spoil the checks below.
      BridgeContext fresh;
      Host seen;
      seen.context = &fresh;
      fresh.hostCallback = &Host::Callback;
      fresh.hostUserData = &seen;
      EXPECT_EQ(form(BuildInvokeXml(c.name, c.arguments), fresh), c.answer);
      // The service is made on demand, so the pointer stays null on rows that no file command
      // reaches.
      EXPECT_EQ(fresh.fileStreams != nullptr, c.toFileStreams);
      // A fatal check, because calls[0] is read next and would not exist if the host had been
      // passed over.
      ASSERT_EQ(seen.calls.size(), c.toHost ? 1u : 0u);
      if (c.toHost) {
        EXPECT_EQ(seen.calls[0].name, c.name);
        EXPECT_EQ(seen.calls[0].arguments, c.arguments);
        EXPECT_EQ(seen.calls[0].result, u"") << "the record is made with an empty result";
      }
      EXPECT_EQ(fresh.movieReady, c.name == u"createComplete");
    }
  }
  test_pump::PumpPending();
}

// No callback is installed here. Unmatched names answer empty, yet createComplete still makes the
// movie ready and file commands are still served, so neither depends on a host.
TEST_F(Router, WithoutAHostUnmatchedNamesAnswerEmpty) {
  EXPECT_EQ(Route(u"Resize", {u"1", u"2"}), u"");
  EXPECT_EQ(Route(u"createComplete"), u"");
  EXPECT_TRUE(context.movieReady);
  EXPECT_EQ(Route(u"FileStreamClose", {u"k"}), u"true");
}

// A request without a quoted name parses to an empty name, which matches no row and so falls
// through to the host with its arguments intact. A wholly empty request takes the same path.
TEST_F(Router, RequestWithoutANameGoesToTheHostWithAnEmptyName) {
  InstallHost();
  EXPECT_EQ(CallRouter::Route(u"<invoke><arguments><string>a</string></arguments></invoke>", context), u"from host");
  ASSERT_EQ(host.calls.size(), 1u);
  EXPECT_EQ(host.calls[0].name, u"");
  EXPECT_EQ(host.calls[0].arguments, Strings{u"a"});
  EXPECT_EQ(CallRouter::Route(u"", context), u"from host");
  EXPECT_EQ(host.calls.size(), 2u);
}

// Even a file name that is no known command makes the service. The second call must find that same
// object, since its open streams would be lost with a replacement.
TEST_F(Router, TheFileStreamServiceIsMadeOnceAndKept) {
  InstallHost();
  EXPECT_EQ(Route(u"FileNothing"), u"true");
  FileStreamService* made = FileStreamService::Of(context);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(Route(u"FileStreamClose", {u"k"}), u"true");
  EXPECT_EQ(FileStreamService::Of(context), made);
  EXPECT_TRUE(host.calls.empty());
}

TEST_F(Router, ThrowingHostAnswersEmptyAndTheNextCallIsRoutedNormally) {
  InstallHost();
  host.throwOnCall = 0;
  EXPECT_EQ(Route(u"Resize"), u"") << "the result set before the throw is not answered";
  EXPECT_EQ(Route(u"Resize"), u"from host");
  EXPECT_EQ(host.calls.size(), 2u);
}

// An int is not a std::exception, so a handler for that type alone would let it escape. bad_alloc
// is tried on createComplete to show that the ready flag survives the failure.
TEST_F(Router, OtherThrownThingsAreCaughtToo) {
  context.hostCallback = [](void*, ExternalCall&) -> bool { throw 42; };
  EXPECT_EQ(Route(u"Resize"), u"");
  context.hostCallback = [](void*, ExternalCall&) -> bool { throw std::bad_alloc(); };
  EXPECT_EQ(Route(u"createComplete"), u"");
  EXPECT_TRUE(context.movieReady) << "the flush ran before the callback failed";
}

// The two zero-and-true checks read the snapshot taken inside the callback, not the state after
// the route. No control is attached, so the flush drops both calls, but it must still have emptied
// the queue by then.
TEST_F(Router, CreateCompleteFlushesBeforeTheHostSeesIt) {
  InstallHost();
  QueueCall(context, u"FileStreamOpenAsync", Strings{u"k", u"true"});
  QueueCall(context, u"rightMouseClick", Strings{u"1", u"2"});
  EXPECT_EQ(Route(u"createComplete"), u"from host");
  EXPECT_TRUE(host.readyWhenCalled);
  EXPECT_EQ(host.pendingWhenCalled, 0u);
}

// The name is matched with its case, so this one is an ordinary host call and the queued entry
// goes on waiting.
TEST_F(Router, LowerCaseCreateCompleteFlushesNothing) {
  InstallHost();
  QueueCall(context, u"f", Strings{});
  Route(u"createcomplete");
  EXPECT_FALSE(context.movieReady);
  EXPECT_EQ(context.pendingCalls.size(), 1u);
}

}  // namespace
