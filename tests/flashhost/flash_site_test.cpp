// The Flash site: configuring the control, answering FlashCall, ignoring the other events,
// reporting right-clicks, and the one DirectDraw object it hands out.
#include "flashhost/flash_wnd.h"

#include <gtest/gtest.h>

#include <memory>

#include "bridge/call_flash.h"
#include "bridge/invoke_xml.h"
#include "flashhost/com_error.h"
#include "router/call_router.h"
#include "tests/flashhost/control_doubles.h"
#include "tests/flashhost/site_windows.h"

namespace {

using Strings = std::vector<std::u16string>;
using ShockwaveFlashObjects::DISPID_FLASHCALL;

// Puts one site together with one set of doubles. Attach gives the site its control, Raise plays
// the control sending an event, and AnswerWith plays the host behind the router. Tests then read
// the outcome from set, hostCalls and the site's own fields.
class FlashSite : public ::testing::Test {
 protected:
  // S_FALSE, returned when the thread has already initialised COM, passes as well and needs the
  // same matching CoUninitialize.
  void SetUp() override { ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr))); }
  void TearDown() override {
    // The site holds COM references, so it is destroyed while COM is still initialised.
    site.reset();
    CoUninitialize();
  }
  void Attach(bool reportRightClick) {
    site = std::make_unique<CFlashWnd1>(reportRightClick);
    // The double starts with no references, and reset takes over the one added here without adding
    // its own. Leaving this out would drive the count below zero when the site lets go.
    set.control.AddRef();
    site->control.reset(&set.control);
    // The context gets the bare pointer; no further reference is counted for it here.
    site->context->control = site->control.get();
    site->requestHandler = &CallRouter::Route;  // as the container installs it
  }
  // Raises an event on the sink face with one string argument.
  HRESULT Raise(DISPID id, const std::u16string& argument) {
    VARIANT arg;
    VariantInit(&arg);
    arg.vt = VT_BSTR;
    // The argument owns this string until VariantClear below frees it, so it stays valid for the
    // whole of Invoke.
    arg.bstrVal = SysAllocStringLen(argument.data(), static_cast<UINT>(argument.size()));
    DISPPARAMS params{&arg, nullptr, 1, 0};
    VARIANT result;
    VariantInit(&result);
    // The site has several COM faces; the cast picks the one the control would call its events on.
    auto* sink = static_cast<ShockwaveFlashObjects::_IShockwaveFlashEvents*>(site.get());
    HRESULT hr = sink->Invoke(id, IID_NULL, 0, DISPATCH_METHOD, &params, &result, nullptr, nullptr);
    EXPECT_EQ(result.vt, VT_EMPTY) << "the result is never written";
    VariantClear(&arg);
    return hr;
  }
  void AnswerWith(const std::u16string& answer) {
    hostAnswer = answer;
    site->context->hostUserData = this;
    // The lambda captures nothing, so it converts to a plain function pointer, and the fixture
    // travels through hostUserData instead. The answer is read at call time, so a later AnswerWith
    // replaces it for later calls.
    site->context->hostCallback = [](void* self, ExternalCall& call) {
      auto* test = static_cast<FlashSite*>(self);
      // Copied before the result is filled in, so hostCalls keeps the call as it arrived.
      test->hostCalls.push_back(call);
      call.result = test->hostAnswer;
      return true;
    };
  }

  // Declared before site and therefore destroyed after it: the site releases into these doubles
  // and their log.
  doubles::ControlSet set;
  std::unique_ptr<CFlashWnd1> site;
  std::u16string hostAnswer;
  std::vector<ExternalCall> hostCalls;
};

TEST_F(FlashSite, ConstructionPicksTheControlClassAndAnEmptyContext) {
  // Built without Attach, so the values checked are those the constructor leaves.
  CFlashWnd1 made(true);
  EXPECT_TRUE(made.clsid == ShockwaveFlashObjects::CLSID_ShockwaveFlash);
  EXPECT_TRUE(made.reportRightClick);
  ASSERT_NE(made.context, nullptr);
  EXPECT_EQ(made.context->control, nullptr);
  EXPECT_EQ(made.requestHandler, nullptr) << "the container installs it";
  EXPECT_FALSE(made.context->movieReady);
  EXPECT_EQ(made.context->hostCallback, nullptr);
  EXPECT_EQ(made.refCount, 0);
  EXPECT_EQ(made.adviseCookie, 0u);
  EXPECT_EQ(made.directDraw.get(), nullptr);
}

TEST_F(FlashSite, ConfigureConnectsEventsThenSetsTheDisplayProperties) {
  Attach(false);
  EXPECT_TRUE(site->OnConfigure());
  // The whole log is compared, so this fixes the order and also rules out extra calls or early
  // releases. The events are connected before the first property is set.
  const doubles::Log expected = {
      "control.FlashVersion",
      "control.QueryInterface(IConnectionPointContainer)",
      "connectionPoints.FindConnectionPoint",
      "connectionPoint.Advise",
      "control.put_WMode(direct)",
      "control.put_Scale(showAll)",
      "control.put_BackgroundColor(8821927)",
      "control.put_EmbedMovie(0)",
  };
  EXPECT_EQ(set.log, expected);
  EXPECT_EQ(site->connectionPoints.get(), &set.points);
  EXPECT_EQ(site->connectionPoint.get(), &set.point);
  EXPECT_EQ(site->adviseCookie, 7u);
  // Naming the events face first settles which of the site's IUnknown bases the stored pointer is
  // compared with.
  EXPECT_EQ(set.point.sink, static_cast<ShockwaveFlashObjects::_IShockwaveFlashEvents*>(site.get()));
}

TEST_F(FlashSite, RefusedEventConnectionFailsTheConfiguration) {
  struct Case {
    const char* what;
    int step;  // 0: no container, 1: no connection point, 2: advise refused
  } cases[] = {{"no connection-point container", 0}, {"no connection point", 1}, {"advise refused", 2}};
  // Each case breaks the chain one step later: the control has no container, the container finds
  // no point, the point refuses the sink. A new set per case keeps counts and logs apart.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    doubles::ControlSet local;
    local.control.points = c.step == 0 ? nullptr : &local.points;
    local.points.findResult = c.step == 1 ? CONNECT_E_NOCONNECTION : S_OK;
    local.point.adviseResult = c.step == 2 ? CONNECT_E_CANNOTCONNECT : S_OK;
    auto configured = std::make_unique<CFlashWnd1>(false);
    local.control.AddRef();
    configured->control.reset(&local.control);
    EXPECT_FALSE(configured->OnConfigure());
    EXPECT_EQ(configured->adviseCookie, 0u);
    // A site without events must not go on to the display properties. The version query may still
    // be in the log, since it comes before the connection.
    for (const std::string& entry : local.log) EXPECT_EQ(entry.find("put_"), std::string::npos) << entry;
    configured.reset();
    // Whatever the site had acquired before the failing step must be given back; in the last case
    // that includes a point whose Advise was refused.
    EXPECT_EQ(local.control.refs, 0);
    EXPECT_EQ(local.points.refs, 0);
    EXPECT_EQ(local.point.refs, 0);
  }
}

TEST_F(FlashSite, FailingPropertyCallIsRaisedWithItsResult) {
  for (const char* failing : {"FlashVersion", "put_WMode", "put_Scale", "put_BackgroundColor", "put_EmbedMovie"}) {
    SCOPED_TRACE(failing);
    doubles::ControlSet local;
    // Matched as a prefix of the logged call, so the names need no arguments.
    local.control.failing = failing;
    CFlashWnd1 configured(false);
    local.control.AddRef();
    configured.control.reset(&local.control);
    try {
      configured.OnConfigure();
      // Reached when OnConfigure returns normally, whether with true or false: a failed property
      // call has to surface as an exception.
      ADD_FAILURE() << "no exception";
    } catch (const ComError& error) {
      EXPECT_EQ(error.result, E_FAIL);
    }
    ASSERT_FALSE(local.log.empty());
    // Read while the configured site is still alive; its destructor would add Release entries
    // after the failing call.
    EXPECT_EQ(local.log.back().rfind(std::string("control.") + failing, 0), 0u) << "nothing runs after the failure";
  }
}

TEST_F(FlashSite, FlashCallAnswersAreWrappedAndEscaped) {
  // The text "true" stays a string and does not become a boolean element. The characters <, > and
  // & are escaped, while double quotes pass through unchanged.
  const struct {
    std::u16string answer;
    std::u16string value;
  } cases[] = {
      {u"true", u"<string>true</string>"},
      {u"", u"<string></string>"},
      {u"a<b", u"<string>a&lt;b</string>"},
      {u"x&y>z \"q\"", u"<string>x&amp;y&gt;z \"q\"</string>"},
      {u"00-1A-2B-3C-4D-5E", u"<string>00-1A-2B-3C-4D-5E</string>"},
  };
  Attach(false);
  for (const auto& c : cases) {
    AnswerWith(c.answer);
    // The argument holds an ampersand so that the request makes the whole trip: the host must see
    // a&b again, not its escaped form.
    EXPECT_EQ(Raise(DISPID_FLASHCALL, BuildInvokeXml(u"Ask", Strings{u"a&b"})), S_OK);
    ASSERT_FALSE(set.control.returnValues.empty());
    EXPECT_EQ(set.control.returnValues.back(), c.value);
  }
  ASSERT_EQ(hostCalls.size(), std::size(cases));
  EXPECT_EQ(hostCalls[0].name, u"Ask");
  EXPECT_EQ(hostCalls[0].arguments, Strings{u"a&b"});
}

TEST_F(FlashSite, WithoutARequestHandlerEveryCallAnswersTheEmptyText) {
  Attach(false);
  site->requestHandler = nullptr;
  // The host would answer "true", so a call that reached it would show in the returned value as
  // well as in hostCalls.
  AnswerWith(u"true");
  EXPECT_EQ(Raise(DISPID_FLASHCALL, BuildInvokeXml(u"Ask", Strings{})), S_OK);
  EXPECT_EQ(set.control.returnValues, std::vector<std::u16string>{u"<string></string>"});
  EXPECT_TRUE(hostCalls.empty()) << "nothing routed the call";
}

// Regression: a FlashCall whose argument was no string was skipped, so the movie's call was never
// answered.
TEST_F(FlashSite, AFlashCallWhoseArgumentIsNoStringIsAnEmptyRequestAndAnswered) {
  Attach(false);
  AnswerWith(u"");  // as the shell answers a call without a name
  for (VARTYPE type : {VT_EMPTY, VT_I4, VT_BOOL}) {
    SCOPED_TRACE(type);
    VARIANT arg;
    VariantInit(&arg);
    // Setting the type tag is enough here, and as none of these types owns memory there is nothing
    // to clear.
    arg.vt = type;
    DISPPARAMS params{&arg, nullptr, 1, 0};
    auto* sink = static_cast<ShockwaveFlashObjects::_IShockwaveFlashEvents*>(site.get());
    // The result pointer is null this time, so the sink must cope with a caller that wants no
    // result.
    EXPECT_EQ(sink->Invoke(DISPID_FLASHCALL, IID_NULL, 0, DISPATCH_METHOD, &params, nullptr, nullptr, nullptr), S_OK);
  }
  EXPECT_EQ(set.control.returnValues, std::vector<std::u16string>(3, u"<string></string>"));
  ASSERT_EQ(hostCalls.size(), 3u) << "the router takes an empty request like any other";
  for (const ExternalCall& call : hostCalls) {
    EXPECT_EQ(call.name, u"");
    EXPECT_TRUE(call.arguments.empty());
  }
}

TEST_F(FlashSite, FailingSetReturnValueIsSwallowed) {
  Attach(false);
  set.control.failing = "SetReturnValue";
  AnswerWith(u"true");
  EXPECT_EQ(Raise(DISPID_FLASHCALL, BuildInvokeXml(u"Ask", Strings{})), S_OK);
  // The double records the value before failing, so a size of 1 shows that the answer was tried
  // once and not repeated.
  EXPECT_EQ(set.control.returnValues.size(), 1u);
}

TEST_F(FlashSite, OtherEventsChangeNothing) {
  Attach(false);
  AnswerWith(u"true");
  for (DISPID id : {DISPID_READYSTATECHANGE, ShockwaveFlashObjects::DISPID_FSCOMMAND,
                    ShockwaveFlashObjects::DISPID_ONPROGRESS, 0, 196, 198}) {
    SCOPED_TRACE(id);
    // The payload is the createComplete call, which would mark the movie ready if it came as a
    // FlashCall. An event taken for one would therefore show in movieReady or in the returned
    // values.
    EXPECT_EQ(Raise(id, BuildInvokeXml(u"createComplete", Strings{})), S_OK);
  }
  EXPECT_TRUE(hostCalls.empty());
  EXPECT_TRUE(set.control.returnValues.empty());
  EXPECT_FALSE(site->context->movieReady);
  // A FlashCall without its argument is ignored too.
  DISPPARAMS none{nullptr, nullptr, 0, 0};
  EXPECT_EQ(site->Invoke(DISPID_FLASHCALL, IID_NULL, 0, DISPATCH_METHOD, &none, nullptr, nullptr, nullptr), S_OK);
  // Null parameters count as a missing argument too, and must not be dereferenced.
  EXPECT_EQ(site->Invoke(DISPID_FLASHCALL, IID_NULL, 0, DISPATCH_METHOD, nullptr, nullptr, nullptr, nullptr), S_OK);
  EXPECT_TRUE(hostCalls.empty());
}

TEST_F(FlashSite, SinkTypeInformationIsNotOffered) {
  Attach(false);
  auto* sink = static_cast<ShockwaveFlashObjects::_IShockwaveFlashEvents*>(site.get());
  UINT count = 5;
  EXPECT_EQ(sink->GetTypeInfoCount(&count), E_NOTIMPL);
  // Null out pointers are passed here and in the next call, so both methods must return without
  // writing through them.
  EXPECT_EQ(sink->GetTypeInfo(0, 0, nullptr), E_NOTIMPL);
  EXPECT_EQ(sink->GetIDsOfNames(IID_NULL, nullptr, 0, 0, nullptr), E_NOTIMPL);
}

// One row of the right-click table. reachesControl settles two checks: whether the previous window
// procedure saw the message, and whether its answer or 0 comes back.
struct ClickCase {
  const char* what;
  bool report;
  UINT message;
  LPARAM lParam;
  bool reachesControl;
  Strings reported;  // empty: nothing reported
};

TEST_F(FlashSite, RightClickTable) {
  // MAKELPARAM puts x in the low word and y in the high word. Both are reported unsigned: a high
  // word of 0xFFFF comes out as 65535, not -1. With reporting on, the press is swallowed silently
  // and the release sends the report.
  const ClickCase cases[] = {
      {"press, reporting on", true, WM_RBUTTONDOWN, MAKELPARAM(10, 20), false, {}},
      {"release, reporting on", true, WM_RBUTTONUP, MAKELPARAM(10, 20), false, {u"10", u"20"}},
      {"y of -1 reads as 65535", true, WM_RBUTTONUP, MAKELPARAM(3, 0xFFFF), false, {u"3", u"65535"}},
      {"x of -1 reads as 65535", true, WM_RBUTTONUP, MAKELPARAM(0xFFFF, 0), false, {u"65535", u"0"}},
      {"double-click is passed on", true, WM_RBUTTONDBLCLK, MAKELPARAM(10, 20), true, {}},
      {"press, reporting off", false, WM_RBUTTONDOWN, MAKELPARAM(10, 20), true, {}},
      {"release, reporting off", false, WM_RBUTTONUP, MAKELPARAM(10, 20), true, {}},
      {"double-click, reporting off", false, WM_RBUTTONDBLCLK, MAKELPARAM(10, 20), true, {}},
  };
  for (const ClickCase& c : cases) {
    SCOPED_TRACE(c.what);
    SiteWindows windows(300, 200);
    Attach(c.report);
    // Marked ready by hand so that a click is reported at once; otherwise it would be held back
    // and the table would find no request.
    site->context->movieReady = true;
    windows.Subclass(*site);
    LRESULT result = SendMessageW(windows.control, c.message, MK_RBUTTON, c.lParam);
    EXPECT_EQ(SiteWindows::Saw(c.message), c.reachesControl);
    EXPECT_EQ(result, c.reachesControl ? SiteWindows::kPreviousAnswer : 0);
    if (c.reported.empty()) {
      EXPECT_TRUE(set.control.requests.empty());
    } else {
      ASSERT_EQ(set.control.requests.size(), 1u);
      // The coordinates travel as decimal strings, x before y.
      EXPECT_EQ(set.control.requests[0], BuildInvokeXml(u"rightMouseClick", c.reported));
    }
    // Destroyed while the windows it subclassed still exist; left alone, it would last until the
    // next Attach, after they are gone. The requests are cleared because the set of doubles is
    // shared by all rows.
    site.reset();
    set.control.requests.clear();
  }
}

// Pins the procedure's WM_CREATE branch: a window made with it as its class procedure and the site as
// its creation parameter hands its messages to that site from its first message on.
TEST_F(FlashSite, AWindowMadeWithTheContainerProcedureFindsItsSiteFromItsCreationParameters) {
  // A class name can be registered once per process, so the static keeps a repeated run of this
  // test from failing on the second registration.
  static const bool registered = [] {
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof(windowClass);
    windowClass.lpfnWndProc = &ContainerWindowProc;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = u"NuboTestContainerProcedure";
    return RegisterClassExW(&windowClass) != 0;
  }();
  ASSERT_TRUE(registered);
  SiteWindows windows(300, 200);
  Attach(true);
  site->context->movieReady = true;
  // Subclass is not called in this test, so the procedure that takes the unhandled messages is set
  // by hand.
  site->previousWindowProc = &SiteWindows::Previous;
  // The creation parameter travels as void*, which loses the type. The pointer is converted to the
  // container base first because with several bases its address may differ from that of the site,
  // and the stored value is compared with this one.
  COleContainerWnd<ShockwaveFlashObjects::IShockwaveFlash>* base = site.get();
  HWND made = CreateWindowExW(0, u"NuboTestContainerProcedure", u"", WS_CHILD | WS_VISIBLE, 0, 0, 300, 200,
                              windows.host, nullptr, GetModuleHandleW(nullptr), base);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(GetWindowLongPtrW(made, GWLP_USERDATA), reinterpret_cast<LONG_PTR>(base));

  // Creating the window has already sent messages, so the list is emptied to make the checks below
  // cover the messages sent from here on.
  SiteWindows::Seen().clear();
  EXPECT_EQ(SendMessageW(made, WM_RBUTTONUP, 0, MAKELPARAM(7, 8)), 0);
  ASSERT_EQ(set.control.requests.size(), 1u);
  EXPECT_EQ(set.control.requests[0], BuildInvokeXml(u"rightMouseClick", Strings{u"7", u"8"}));
  EXPECT_EQ(SendMessageW(made, WM_MOVE, 0, 0), SiteWindows::kPreviousAnswer) << "other messages go on";
  EXPECT_FALSE(SiteWindows::Saw(WM_RBUTTONUP));
  DestroyWindow(made);
}

TEST_F(FlashSite, RightClickBeforeCreateCompleteIsHeldBack) {
  SiteWindows windows(300, 200);
  Attach(true);
  windows.Subclass(*site);
  // movieReady is still false as constructed, so the click is kept instead of being sent to a
  // movie that cannot take it yet.
  SendMessageW(windows.control, WM_RBUTTONUP, 0, MAKELPARAM(7, 8));
  EXPECT_TRUE(set.control.requests.empty());
  // createComplete arrives like any other FlashCall and lets the kept click go, once and with its
  // original coordinates. No host callback is installed, so the release does not depend on one.
  EXPECT_EQ(Raise(DISPID_FLASHCALL, BuildInvokeXml(u"createComplete", Strings{})), S_OK);
  ASSERT_EQ(set.control.requests.size(), 1u);
  EXPECT_EQ(set.control.requests[0], BuildInvokeXml(u"rightMouseClick", Strings{u"7", u"8"}));
}

TEST_F(FlashSite, QueryServiceHandsOutOneDirectDrawObject) {
  Attach(false);
  // The count covers more than this test, so later checks compare against this starting value
  // instead of fixed numbers.
  const long before = nubo::win32::LiveDirectDrawObjects();
  auto* services = static_cast<ShockwaveFlashObjects::IServiceProvider*>(site.get());
  void* first = nullptr;
  void* second = nullptr;
  // The two calls ask for different interfaces and must still get the same pointer, with the
  // object created once.
  ASSERT_EQ(services->QueryService(IID_IDirectDraw3, IID_IUnknown, &first), S_OK);
  ASSERT_EQ(services->QueryService(IID_IDirectDraw3, IID_IDirectDraw4, &second), S_OK);
  EXPECT_NE(first, nullptr);
  EXPECT_EQ(first, second);
  EXPECT_EQ(first, site->directDraw.get());
  EXPECT_EQ(nubo::win32::LiveDirectDrawObjects(), before + 1);

  // A recognisable non-null value: it shows that a refused request leaves the pointer alone
  // instead of setting it to null.
  void* other = reinterpret_cast<void*>(0x1);
  for (const IID& service : {IID_IDirectDraw4, IID_IUnknown, IID_IServiceProvider}) {
    EXPECT_EQ(services->QueryService(service, IID_IDirectDraw4, &other), E_NOINTERFACE);
    EXPECT_EQ(other, reinterpret_cast<void*>(0x1)) << "out is left untouched";
  }

  // Both requests handed out a reference of their own, so both are released, even though the
  // pointers are equal.
  static_cast<IUnknown*>(first)->Release();
  static_cast<IUnknown*>(second)->Release();
  EXPECT_EQ(nubo::win32::LiveDirectDrawObjects(), before + 1) << "the site keeps its own reference";
  site.reset();
  EXPECT_EQ(nubo::win32::LiveDirectDrawObjects(), before) << "the teardown gives it back";
}

TEST_F(FlashSite, FailedDirectDrawCreationIsRetriedOnTheNextRequest) {
  Attach(false);
  auto* services = static_cast<ShockwaveFlashObjects::IServiceProvider*>(site.get());
  // With the class unregistered, creation has to fail. The assertion makes sure it really was
  // registered before.
  ASSERT_TRUE(nubo::win32::UnregisterClassObject(CLSID_DirectDraw));
  void* out = nullptr;
  EXPECT_EQ(services->QueryService(IID_IDirectDraw3, IID_IDirectDraw4, &out), E_NOINTERFACE);
  // A failed attempt leaves the field empty, which is what lets the next request try again.
  EXPECT_EQ(site->directDraw.get(), nullptr);
  // Also puts the class back for the tests that run after this one.
  nubo::win32::RegisterDirectDrawClass();
  ASSERT_EQ(services->QueryService(IID_IDirectDraw3, IID_IDirectDraw4, &out), S_OK);
  EXPECT_NE(out, nullptr);
  static_cast<IUnknown*>(out)->Release();
}

}  // namespace
