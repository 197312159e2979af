// The stand-in player control as the shell's site sees it: faces and counting, embedding in place,
// events, the player operations, and movies written in C++.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/player/control_faults.h"
#include "platform/player/movie_link.h"
#include "platform/player/player_control.h"
#include "platform/player/shockwave_flash.h"
#include "platform/player/test_movie.h"
#include "platform/win32/ddraw.h"
#include "platform/win32/user.h"
#include "tests/player/player_site_double.h"
#include "tests/support/message_pump.h"

namespace nubo::player {
namespace {

using ShockwaveFlashObjects::CLSID_ShockwaveFlash;
using ShockwaveFlashObjects::DIID__IShockwaveFlashEvents;
using ShockwaveFlashObjects::IID_IShockwaveFlash;
using ShockwaveFlashObjects::IShockwaveFlash;
using testing::RecordingSite;
using testing::SiteOptions;
using Calls = std::vector<std::string>;

// A BSTR for the length of one statement or one scope.
class Bstr {
 public:
  // The length is passed in UTF-16 units, not bytes, and the text is copied. Empty text still
  // gives a real zero-length BSTR rather than null.
  explicit Bstr(const std::u16string& text) : value_(SysAllocStringLen(text.data(), static_cast<UINT>(text.size()))) {}
  ~Bstr() { SysFreeString(value_); }
  // A copy would share the one allocation, and both destructors would then free it.
  Bstr(const Bstr&) = delete;
  Bstr& operator=(const Bstr&) = delete;
  // This lends the pointer without giving it away. A Bstr written inside a call's argument list
  // lives until the end of that full statement, so the callee can read it throughout the call.
  operator BSTR() const { return value_; }

 private:
  BSTR value_;
};

// Takes over a BSTR that a getter handed out: the text is copied and the BSTR freed, so it must
// not be used again. Null reads as empty text. The length comes from the BSTR itself, so a zero
// character inside the text would not cut it short.
std::u16string Take(BSTR s) {
  std::u16string text = s ? std::u16string(s, SysStringLen(s)) : std::u16string();
  SysFreeString(s);
  return text;
}

// Thread timers come due on their own clock, so a test waits (generously) for what they do rather
// than assuming one pass is enough.
void Pump() { nubo::test::PumpPending(); }
using nubo::test::PumpUntil;

// The result carries the reference that QueryInterface added, so the caller must release it. T has
// to match iid, since the cast from void* is unchecked; IUnknown also works, because each COM
// interface starts with its three methods. A failed query is only an EXPECT, so the test goes on
// with whatever the object left in out.
template <class T>
T* Query(IUnknown* object, REFIID iid) {
  void* out = nullptr;
  EXPECT_EQ(object->QueryInterface(iid, &out), S_OK);
  return static_cast<T*>(out);
}

// GetClassNameW returns the number of characters copied, at most 63 here because the terminator
// takes one place. Zero means failure and gives empty text.
std::u16string ClassOf(HWND window) {
  WCHAR name[64] = {};
  int n = GetClassNameW(window, name, 64);
  return std::u16string(name, n > 0 ? n : 0);
}

// Owns one host window, one movie and, after Create, one control with its recording site. Tests
// move through Create, Connect and Activate in steps, or take them all at once with Play. TearDown
// undoes whatever was reached and then checks the site, so a test that leaks a reference fails
// even when its own checks pass.
class PlayerControlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // S_OK and not just success: CoInitialize answers S_FALSE when the thread is already
    // initialised, which would mean an earlier test did not balance its call.
    ASSERT_EQ(CoInitialize(nullptr), S_OK);
    // Armed refusals outlive a fixture object, so they are cleared before and after each test. A
    // test that stops at an ASSERT then cannot pass its refusal on to the next.
    faults::Reset();
    // A popup without border or caption has its client area at its window corner. A child placed
    // at (10, 20) therefore appears on screen at (110, 70), which the position checks rely on.
    host_ = CreateWindowExW(0, u"Static", u"host", WS_POPUP | WS_VISIBLE, 100, 50, 640, 480, nullptr, nullptr,
                            GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(host_, nullptr);
    // Shared with the loader, so tests can still ask about starts, calls and host after the
    // control has let its movie go.
    movie_ = std::make_shared<TestMovie>();
  }

  void TearDown() override {
    // The control goes first, while its host window, the message loop and COM are all still there
    // for it to close with.
    ReleaseControl();
    SetMovieLoaderForTesting(nullptr);
    faults::Reset();
    // A test may have destroyed the host itself.
    if (IsWindow(host_)) DestroyWindow(host_);
    // Closing leaves work for the loop, such as freeing a movie, so the loop runs and retired
    // movies are collected before COM shuts down.
    Pump();
    CollectRetiredMovies();
    CoUninitialize();
    // Tests that make the control directly with CoCreateInstance have no site. The count is read
    // last, once everything that could still hold a reference has gone.
    if (site_) {
      EXPECT_EQ(site_->refs, 0u) << "the control kept references to its site";
      EXPECT_EQ(site_->Unexpected(), Calls{});
    }
  }

  // OleCreate with a recording site, as the shell's attach does; the control is in ole_ and flash_.
  void Create(SiteOptions options = {}) {
    // Assigning a new site destroys the previous one. A test that calls Create more than once must
    // call ReleaseControl in between, or the old control would point at a dead site.
    site_ = std::make_unique<RecordingSite>(host_, options);
    // OLERENDER_NONE asks for no cached picture, so no format is needed. Passing the client site
    // makes OleCreate hand it to the control before returning.
    ASSERT_EQ(OleCreate(CLSID_ShockwaveFlash, IID_IOleObject, OLERENDER_NONE, nullptr, site_->AsClientSite(), nullptr,
                        reinterpret_cast<void**>(&ole_)),
              S_OK);
    // Each query adds a reference of its own, so the fixture now holds three on the one object,
    // and ReleaseControl gives back each of them.
    flash_ = Query<IShockwaveFlash>(ole_, IID_IShockwaveFlash);
    inPlace_ = Query<IOleInPlaceObject>(ole_, IID_IOleInPlaceObject);
  }

  // No position rectangle is passed, so the place of the window comes from the site's
  // GetWindowContext.
  HRESULT Activate() { return ole_->DoVerb(OLEIVERB_SHOW, nullptr, site_->AsClientSite(), 0, nullptr, nullptr); }

  // Leaves the connection point in point_ for later use. The caller must store the returned cookie
  // in cookie_, because ReleaseControl unadvises only when that field is not zero.
  DWORD Connect() {
    auto* container = Query<IConnectionPointContainer>(ole_, IID_IConnectionPointContainer);
    EXPECT_EQ(container->FindConnectionPoint(DIID__IShockwaveFlashEvents, &point_), S_OK);
    container->Release();
    DWORD cookie = 0;
    EXPECT_EQ(point_->Advise(site_->AsSink(), &cookie), S_OK);
    return cookie;
  }

  // Creates, connects, activates, loads the test movie and lets the loop start it.
  void Play() {
    Create();
    cookie_ = Connect();
    ASSERT_EQ(Activate(), S_OK);
    // With an empty table and a movie given as fallback, the loader answers any path with movie_.
    SetMovieLoaderForTesting(TestMovieLoader({}, movie_));
    ASSERT_EQ(flash_->LoadMovie(0, Bstr(u"Z:\\movies\\test.swf")), S_OK);
    // LoadMovie only prepares the movie; the start happens in this pass through the loop. A failed
    // ASSERT here ends Play but not the test that called it.
    Pump();
    ASSERT_EQ(movie_->starts(), 1);
    ASSERT_NE(movie_->host(), nullptr);
  }

  // Null stands for "no window": GetWindow fails both before activation and after the window has
  // been destroyed.
  HWND ControlWindow() {
    HWND window = nullptr;
    return SUCCEEDED(inPlace_->GetWindow(&window)) ? window : nullptr;
  }

  // The shell's teardown order: control, connection, close, in-place object, object.
  void ReleaseControl() {
    // Each pointer is cleared once released, so a second call does nothing. TearDown depends on
    // this, because several tests release the control themselves, one of them from inside a
    // FlashCall.
    if (flash_) flash_->Release();
    flash_ = nullptr;
    if (point_) {
      // Unadvise needs the connection point, so it comes before the point's own release.
      if (cookie_) point_->Unadvise(cookie_);
      point_->Release();
    }
    point_ = nullptr;
    cookie_ = 0;
    // Close runs while ole_ and inPlace_ still hold references, so the control cannot be destroyed
    // in the middle of its own Close.
    if (ole_) ole_->Close(OLECLOSE_NOSAVE);
    if (inPlace_) inPlace_->Release();
    inPlace_ = nullptr;
    if (ole_) ole_->Release();
    ole_ = nullptr;
  }

  HWND host_ = nullptr;
  std::unique_ptr<RecordingSite> site_;
  std::shared_ptr<TestMovie> movie_;
  IOleObject* ole_ = nullptr;
  IShockwaveFlash* flash_ = nullptr;
  IOleInPlaceObject* inPlace_ = nullptr;
  IConnectionPoint* point_ = nullptr;
  // Zero can mean "not connected" because the control hands out cookies from 1.
  DWORD cookie_ = 0;
};

// ---- faces and counting ----------------------------------------------------------------------------

TEST_F(PlayerControlTest, EveryFaceAnswersWithOneIdentityAndOneCount) {
  IUnknown* identity = nullptr;
  ASSERT_EQ(CoCreateInstance(CLSID_ShockwaveFlash, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown,
                             reinterpret_cast<void**>(&identity)),
            S_OK);
  const IID faces[] = {IID_IUnknown,       IID_IDispatch,         IID_IShockwaveFlash,           IID_IOleObject,
                       IID_IOleWindow,     IID_IOleInPlaceObject, IID_IConnectionPointContainer, IID_IPersist,
                       IID_IPersistStorage};
  // The single reference that CoCreateInstance returned. Each pass of the loop must bring the
  // count back to it.
  const ULONG base = 1;
  for (const IID& iid : faces) {
    // The count runs 1 for identity, 2 with face, 3 with back, and 4 after the extra AddRef, which
    // is base + 3. The four steps down end at 1 again.
    IUnknown* face = Query<IUnknown>(identity, iid);
    ASSERT_NE(face, nullptr);
    // COM compares objects by their IUnknown pointer, so asking any face for IUnknown has to give
    // the very same address.
    IUnknown* back = Query<IUnknown>(face, IID_IUnknown);
    EXPECT_EQ(back, identity);
    // One count for every face: what one face adds, another takes away.
    EXPECT_EQ(face->AddRef(), base + 3);
    EXPECT_EQ(identity->Release(), base + 2);
    EXPECT_EQ(back->Release(), base + 1);
    EXPECT_EQ(face->Release(), base);
  }
  // IDispatch and IShockwaveFlash share a face, as do IOleWindow and IOleInPlaceObject.
  IUnknown* dispatch = Query<IUnknown>(identity, IID_IDispatch);
  IUnknown* flash = Query<IUnknown>(identity, IID_IShockwaveFlash);
  EXPECT_EQ(dispatch, flash);
  IUnknown* window = Query<IUnknown>(identity, IID_IOleWindow);
  IUnknown* inPlace = Query<IUnknown>(identity, IID_IOleInPlaceObject);
  EXPECT_EQ(window, inPlace);
  // Four queries raised the count from 1 to 5. These four releases bring it back to 1, and the
  // last one through identity frees the object.
  for (IUnknown* face : {dispatch, flash, window, inPlace}) face->Release();
  EXPECT_EQ(identity->Release(), 0u);
}

// Pins: OleCreate with the site's storage failed (E_NOINTERFACE) on the platform, whose OleCreate
// initialises the object through IPersistStorage.
TEST_F(PlayerControlTest, ThePersistFaceTakesAStorageAndNamesTheControlsClass) {
  IPersistStorage* persist = nullptr;
  ASSERT_EQ(CoCreateInstance(CLSID_ShockwaveFlash, nullptr, CLSCTX_INPROC_SERVER, IID_IPersistStorage,
                             reinterpret_cast<void**>(&persist)),
            S_OK);
  // Only the address matters: InitNew gets a pointer to a plain int, so this test holds only while
  // InitNew calls no method on the storage.
  static int storage;
  EXPECT_EQ(persist->InitNew(reinterpret_cast<IStorage*>(&storage)), S_OK);
  EXPECT_EQ(persist->InitNew(nullptr), E_POINTER);
  CLSID clsid = {};
  EXPECT_EQ(persist->GetClassID(&clsid), S_OK);
  EXPECT_EQ(clsid, CLSID_ShockwaveFlash);
  // S_FALSE is the answer "not changed"; S_OK would tell a container that there is something to
  // save.
  EXPECT_EQ(persist->IsDirty(), S_FALSE);
  EXPECT_EQ(persist->Release(), 0u);
}

TEST_F(PlayerControlTest, InterfacesItDoesNotHaveAreRefusedWithNone) {
  IUnknown* identity = nullptr;
  ASSERT_EQ(
      CoCreateInstance(CLSID_ShockwaveFlash, nullptr, CLSCTX_ALL, IID_IUnknown, reinterpret_cast<void**>(&identity)),
      S_OK);
  // The list includes interfaces that belong to the other side, such as the client site and the
  // event sink. The connection point is also refused here, as it is reached through
  // FindConnectionPoint and not by querying the control.
  for (const IID& iid : {IID_IOleClientSite, IID_IStorage, IID_IOleInPlaceSite, IID_IConnectionPoint,
                         DIID__IShockwaveFlashEvents, IID_IDirectDraw4}) {
    // Starts as a non-null value so the check below proves that a refusal clears the pointer.
    void* out = reinterpret_cast<void*>(0x1);
    EXPECT_EQ(identity->QueryInterface(iid, &out), E_NOINTERFACE);
    EXPECT_EQ(out, nullptr);
  }
  // Reaching zero on the first release shows that no refused query added a reference.
  EXPECT_EQ(identity->Release(), 0u);
}

TEST_F(PlayerControlTest, TheLastReleaseFreesTheControlAndLetsItsSinkGo) {
  Create();
  cookie_ = Connect();
  // The site counts its client-site and sink references together, so a zero at the end covers
  // both.
  EXPECT_GT(site_->refs, 0u);
  // Let go without unadvising or closing: the freed control must release the sink and the site.
  point_->Release();
  point_ = nullptr;
  // With the pointers and the cookie cleared, TearDown's ReleaseControl has nothing left to do.
  cookie_ = 0;
  flash_->Release();
  flash_ = nullptr;
  inPlace_->Release();
  inPlace_ = nullptr;
  // Zero proves that ole_ held the last reference, and so that Create and Connect released each
  // temporary face they used.
  EXPECT_EQ(ole_->Release(), 0u);
  ole_ = nullptr;
  EXPECT_EQ(site_->refs, 0u);
}

// ---- OLE embedding ---------------------------------------------------------------------------------

TEST_F(PlayerControlTest, OleCreateGivesTheControlItsClientSite) {
  Create();
  IOleClientSite* site = nullptr;
  ASSERT_EQ(ole_->GetClientSite(&site), S_OK);
  EXPECT_EQ(site, site_->AsClientSite());
  // GetClientSite adds a reference for the caller. Without this release TearDown would report the
  // site as still held.
  site->Release();
  EXPECT_EQ(OleSetContainedObject(ole_, TRUE), S_OK);
  CLSID clsid{};
  EXPECT_EQ(ole_->GetUserClassID(&clsid), S_OK);
  EXPECT_EQ(clsid, CLSID_ShockwaveFlash);
  EXPECT_EQ(ControlWindow(), nullptr);  // no window before activation
}

TEST_F(PlayerControlTest, AnUnregisteredControlClassIsRefused) {
  faults::UnregisterControlClass();
  // A site of its own rather than the fixture's, since Create asserts success and this first
  // OleCreate has to fail.
  RecordingSite site(host_);
  void* out = reinterpret_cast<void*>(0x1);
  EXPECT_EQ(OleCreate(CLSID_ShockwaveFlash, IID_IOleObject, OLERENDER_NONE, nullptr, &site, nullptr, &out),
            REGDB_E_CLASSNOTREG);
  EXPECT_EQ(out, nullptr);
  faults::RegisterControlClass();
  // The same site is used again after the class is back, which shows that the refusal spoiled
  // neither the site nor later creation.
  ASSERT_EQ(OleCreate(CLSID_ShockwaveFlash, IID_IOleObject, OLERENDER_NONE, nullptr, &site, nullptr, &out), S_OK);
  static_cast<IUnknown*>(out)->Release();
  EXPECT_EQ(site.refs, 0u);
}

TEST_F(PlayerControlTest, ActivationWalksTheSiteAndCreatesAChildOfTheHostWindow) {
  // The expected list is compared as a whole, so the order of the site calls counts as much as
  // their presence.
  struct Row {
    const char* what;
    SiteOptions options;
    Calls expected;
  };
  SiteOptions windowless;
  SiteOptions extendedOnly;
  extendedOnly.windowless = false;
  SiteOptions plain;
  // Without the extended interface the control must fall back to plain OnInPlaceActivate. A
  // windowless site takes the same path as an extended one: the control still asks for a window
  // and creates a child.
  plain.windowless = plain.extended = false;
  SiteOptions noServices;
  // A site that offers no services just loses the QueryService call; activation must still
  // succeed.
  noServices.services = false;
  const Row rows[] = {
      {"windowless site",
       windowless,
       {"CanInPlaceActivate", "OnInPlaceActivateEx", "GetWindow", "GetWindowContext", "QueryService"}},
      {"extended site",
       extendedOnly,
       {"CanInPlaceActivate", "OnInPlaceActivateEx", "GetWindow", "GetWindowContext", "QueryService"}},
      {"plain site",
       plain,
       {"CanInPlaceActivate", "OnInPlaceActivate", "GetWindow", "GetWindowContext", "QueryService"}},
      {"site without services",
       noServices,
       {"CanInPlaceActivate", "OnInPlaceActivateEx", "GetWindow", "GetWindowContext"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    SiteOptions options = row.options;
    // Left, top, right and bottom: a window 100 wide and 200 high, which lands at screen position
    // (110, 70) under the host at (100, 50).
    options.position = {10, 20, 110, 220};
    Create(options);
    // The count is compared with its value before activation and not with zero, so objects alive
    // for other reasons do not disturb the check.
    const long directDrawBefore = nubo::win32::LiveDirectDrawObjects();
    ASSERT_EQ(Activate(), S_OK);
    EXPECT_EQ(site_->calls, row.expected);
    EXPECT_EQ(nubo::win32::LiveDirectDrawObjects(), directDrawBefore) << "the DirectDraw object was kept";

    HWND window = ControlWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(GetParent(window), host_);
    EXPECT_EQ(ClassOf(window), kStageWindowClass);
    EXPECT_TRUE(IsWindowVisible(window));
    RECT rect{};
    ASSERT_TRUE(GetWindowRect(window, &rect));
    EXPECT_EQ(rect.left, 100 + 10);
    EXPECT_EQ(rect.top, 50 + 20);
    EXPECT_EQ(rect.right - rect.left, 100);
    EXPECT_EQ(rect.bottom - rect.top, 200);

    // A second DoVerb keeps the same window and asks the site nothing more.
    const size_t callsSoFar = site_->calls.size();
    ASSERT_EQ(Activate(), S_OK);
    EXPECT_EQ(ControlWindow(), window);
    EXPECT_EQ(site_->calls.size(), callsSoFar);

    // Each row needs its own control. Releasing here lets the checks below see the teardown calls,
    // and lets the next Create overwrite the fixture's pointers without leaking.
    ReleaseControl();
    EXPECT_FALSE(IsWindow(window));
    EXPECT_EQ(site_->calls.back(), "OnInPlaceDeactivate");
    EXPECT_EQ(site_->refs, 0u);
    EXPECT_EQ(site_->Unexpected(), Calls{});
  }
}

TEST_F(PlayerControlTest, ASiteThatRefusesInPlaceActivationGetsNoWindow) {
  SiteOptions options;
  // S_FALSE passes the SUCCEEDED test, so the control has to compare the answer with S_OK to
  // notice this refusal.
  options.canActivate = S_FALSE;
  Create(options);
  EXPECT_TRUE(FAILED(Activate()));
  EXPECT_EQ(site_->calls, Calls{"CanInPlaceActivate"});
  EXPECT_EQ(ControlWindow(), nullptr);
}

TEST_F(PlayerControlTest, HideAndShowVerbsKeepTheWindow) {
  Create();
  ASSERT_EQ(Activate(), S_OK);
  HWND window = ControlWindow();
  // Hiding is not deactivation: the window handle stays valid, and the next show verb must bring
  // back that same window.
  EXPECT_EQ(ole_->DoVerb(OLEIVERB_HIDE, nullptr, site_->AsClientSite(), 0, nullptr, nullptr), S_OK);
  EXPECT_TRUE(IsWindow(window));
  EXPECT_FALSE(IsWindowVisible(window));
  ASSERT_EQ(Activate(), S_OK);
  EXPECT_EQ(ControlWindow(), window);
  EXPECT_TRUE(IsWindowVisible(window));
  EXPECT_EQ(ole_->DoVerb(OLEIVERB_OPEN, nullptr, site_->AsClientSite(), 0, nullptr, nullptr), E_NOTIMPL);
}

TEST_F(PlayerControlTest, SetObjectRectsSizesTheWindowAndTheStage) {
  Play();
  HWND window = ControlWindow();
  // The rectangle is in the host's client coordinates, so its corner at (0, 0) means (100, 50) on
  // screen.
  RECT rect{0, 0, 800, 600};
  ASSERT_EQ(inPlace_->SetObjectRects(&rect, &rect), S_OK);
  RECT client{};
  ASSERT_TRUE(GetClientRect(window, &client));
  EXPECT_EQ(client.right, 800);
  EXPECT_EQ(client.bottom, 600);
  RECT screen{};
  ASSERT_TRUE(GetWindowRect(window, &screen));
  EXPECT_EQ(screen.left, 100);  // at the host's client origin
  EXPECT_EQ(movie_->host()->StageSize().cx, 800);
  EXPECT_EQ(movie_->host()->StageSize().cy, 600);
  EXPECT_EQ(inPlace_->SetObjectRects(nullptr, &rect), E_INVALIDARG);
}

TEST_F(PlayerControlTest, MovingTheWindowDirectlyAlsoSizesTheStage) {
  Play();
  // This bypasses SetObjectRects, so the new size has to reach the stage through the window
  // itself. No Pump follows, which means the stage must be right by the time MoveWindow returns.
  ASSERT_TRUE(MoveWindow(ControlWindow(), 0, 0, 300, 100, TRUE));
  EXPECT_EQ(movie_->host()->StageSize().cx, 300);
  EXPECT_EQ(movie_->host()->StageSize().cy, 100);
}

TEST_F(PlayerControlTest, DestroyingTheHostWindowTakesTheControlWindowWithIt) {
  Create();
  ASSERT_EQ(Activate(), S_OK);
  HWND window = ControlWindow();
  // Windows destroys child windows with their parent, so the control learns of this from its own
  // window. It must forget the handle and tell the site, although nobody called Close.
  ASSERT_TRUE(DestroyWindow(host_));
  EXPECT_FALSE(IsWindow(window));
  EXPECT_EQ(ControlWindow(), nullptr);
  EXPECT_TRUE(site_->Saw("OnInPlaceDeactivate"));
  // Closing and releasing afterwards is still safe (TearDown).
}

// ---- connection points -------------------------------------------------------------------------------

TEST_F(PlayerControlTest, AdviseHandsOutCookiesFromOneAndUnadviseTakesThemBack) {
  Create();
  auto* container = Query<IConnectionPointContainer>(ole_, IID_IConnectionPointContainer);
  IConnectionPoint* point = nullptr;
  ASSERT_EQ(container->FindConnectionPoint(DIID__IShockwaveFlashEvents, &point), S_OK);

  IID iid{};
  EXPECT_EQ(point->GetConnectionInterface(&iid), S_OK);
  EXPECT_EQ(iid, DIID__IShockwaveFlashEvents);
  IConnectionPointContainer* back = nullptr;
  ASSERT_EQ(point->GetConnectionPointContainer(&back), S_OK);
  EXPECT_EQ(back, container);
  back->Release();

  // The client site already holds references at this point, so the checks below are relative to
  // this count.
  const ULONG before = site_->refs;
  DWORD first = 0, second = 0;
  ASSERT_EQ(point->Advise(site_->AsSink(), &first), S_OK);
  ASSERT_EQ(point->Advise(site_->AsSink(), &second), S_OK);
  EXPECT_EQ(first, 1u);
  EXPECT_EQ(second, 2u);
  // One reference per connection, even though both connections lead to the same sink.
  EXPECT_EQ(site_->refs, before + 2);
  EXPECT_EQ(point->Unadvise(first), S_OK);
  EXPECT_EQ(site_->refs, before + 1);
  // A cookie is good for one Unadvise. A used one and one never handed out get the same answer,
  // and neither changes the count.
  EXPECT_EQ(point->Unadvise(first), CONNECT_E_NOCONNECTION);
  EXPECT_EQ(point->Unadvise(77), CONNECT_E_NOCONNECTION);
  DWORD third = 0;
  ASSERT_EQ(point->Advise(site_->AsSink(), &third), S_OK);
  EXPECT_EQ(third, 3u);  // cookies are never reused
  EXPECT_EQ(point->Unadvise(second), S_OK);
  EXPECT_EQ(point->Unadvise(third), S_OK);
  EXPECT_EQ(site_->refs, before);

  IConnectionPoint* other = reinterpret_cast<IConnectionPoint*>(0x1);
  // A sink may be reached through IDispatch, but a connection point is found only by the events
  // interface.
  EXPECT_EQ(container->FindConnectionPoint(IID_IDispatch, &other), CONNECT_E_NOCONNECTION);
  EXPECT_EQ(other, nullptr);
  point->Release();
  container->Release();
}

TEST_F(PlayerControlTest, ASinkIsTakenThroughTheEventsInterfaceOrIDispatch) {
  struct Row {
    const char* what;
    bool eventsInterface;
    bool dispatch;
    HRESULT expected;
  };
  const Row rows[] = {
      {"events interface only", true, false, S_OK},
      {"IDispatch only", false, true, S_OK},
      {"neither", false, false, CONNECT_E_CANNOTCONNECT},
  };
  Create();
  auto* container = Query<IConnectionPointContainer>(ole_, IID_IConnectionPointContainer);
  // Kept in point_ so that ReleaseControl lets it go. The fixture's cookie_ stays zero because
  // each row takes back its own connection.
  ASSERT_EQ(container->FindConnectionPoint(DIID__IShockwaveFlashEvents, &point_), S_OK);
  container->Release();
  for (const Row& row : rows) {
    SiteOptions options;
    options.eventsInterface = row.eventsInterface;
    options.dispatch = row.dispatch;
    RecordingSite sink(host_, options);
    // A value no Advise here would give, so a failed Advise is seen to reset it to zero.
    DWORD cookie = 99;
    EXPECT_EQ(point_->Advise(sink.AsSink(), &cookie), row.expected) << row.what;
    if (SUCCEEDED(row.expected)) {
      EXPECT_EQ(point_->Unadvise(cookie), S_OK);
    } else {
      EXPECT_EQ(cookie, 0u) << row.what;
    }
    // The sink is local to this pass of the loop, so no reference may outlive it, whether it was
    // accepted or refused.
    EXPECT_EQ(sink.refs, 0u) << row.what;
  }
  DWORD cookie = 0;
  // A missing sink is a bad argument, which is reported differently from a sink that has no usable
  // interface.
  EXPECT_EQ(point_->Advise(nullptr, &cookie), E_POINTER);
}

// ---- calls out of the movie: FlashCall -----------------------------------------------------------------

TEST_F(PlayerControlTest, FlashCallCarriesTheEscapedRequestAndSetReturnValueAnswersIt) {
  Play();
  // The handler runs inside CallOut, while the movie waits. That is the only time SetReturnValue
  // has a call to answer.
  site_->onFlashCall = [this](const std::u16string&) {
    EXPECT_EQ(flash_->SetReturnValue(Bstr(u"<string>ok &amp; &lt;done&gt;</string>")), S_OK);
  };
  // The function name tests quotes, the first two arguments test ampersands and angle brackets,
  // and the empty third must still arrive as an empty string element. The answer goes the other
  // way: "ok &amp; &lt;done&gt;" reaches the movie as "ok & <done>".
  std::optional<std::u16string> answer = movie_->CallOut(u"Save\"As", {u"a&b", u"<x>", u""});
  ASSERT_EQ(site_->flashCalls.size(), 1u);
  EXPECT_EQ(site_->flashCalls[0],
            u"<invoke name=\"Save&quot;As\" returntype=\"xml\"><arguments><string>a&amp;b</string>"
            u"<string>&lt;x&gt;</string><string></string></arguments></invoke>");
  EXPECT_EQ(answer, u"ok & <done>");
}

TEST_F(PlayerControlTest, ACallTheShellDoesNotAnswerGetsNone) {
  Play();
  struct Row {
    const char* what;
    std::function<void()> shell;
    std::optional<std::u16string> answer;
  };
  // "No answer" and "an empty answer" must stay distinct: nothing set, or a refused value, gives
  // nullopt, while an empty string element gives an empty text.
  const Row rows[] = {
      {"no return value", [] {}, std::nullopt},
      {"a value that is not an answer form", [this] { EXPECT_EQ(flash_->SetReturnValue(Bstr(u"true")), E_INVALIDARG); },
       std::nullopt},
      {"an empty string", [this] { EXPECT_EQ(flash_->SetReturnValue(Bstr(u"<string></string>")), S_OK); }, u""},
      {"the last value wins",
       [this] {
         flash_->SetReturnValue(Bstr(u"<string>first</string>"));
         flash_->SetReturnValue(Bstr(u"<string>second</string>"));
       },
       u"second"},
  };
  for (const Row& row : rows) {
    site_->onFlashCall = [&](const std::u16string&) { row.shell(); };
    EXPECT_EQ(movie_->CallOut(u"f"), row.answer) << row.what;
  }
}

TEST_F(PlayerControlTest, SetReturnValueOutsideAFlashCallFails) {
  Play();
  // With no call waiting there is no place to keep a value, so it is refused rather than saved for
  // later.
  EXPECT_EQ(flash_->SetReturnValue(Bstr(u"<string>x</string>")), E_FAIL);
  site_->onFlashCall = nullptr;
  EXPECT_EQ(movie_->CallOut(u"f"), std::nullopt) << "a value given before the call must not leak into it";
}

TEST_F(PlayerControlTest, NestedCallsKeepOneReturnValuePerLevel) {
  Play();
  // Runs inside the shell's CallFunction and calls out again, so two outgoing calls are waiting at
  // once.
  movie_->Publish(u"inner", [this](const Strings&) {
    auto reply = movie_->CallOut(u"deeper");
    return u"inner saw " + reply.value_or(u"none");
  });
  // Entered twice. The movie calls "outer", this handler calls "inner", and "inner" calls
  // "deeper", which enters here again and is answered "deep". Control then unwinds: "inner"
  // returns "inner saw deep", and only then is "outer" answered. With one shared slot for answers,
  // the levels could overwrite each other.
  site_->onFlashCall = [this](const std::u16string& request) {
    if (request.find(u"name=\"deeper\"") != std::u16string::npos) {
      flash_->SetReturnValue(Bstr(u"<string>deep</string>"));
      return;
    }
    // The shell calls into the movie while the movie's outer call is still waiting.
    BSTR response = nullptr;
    EXPECT_EQ(flash_->CallFunction(Bstr(u"<invoke name=\"inner\" returntype=\"xml\"><arguments></arguments></invoke>"),
                                   &response),
              S_OK);
    EXPECT_EQ(Take(response), u"<string>inner saw deep</string>");
    flash_->SetReturnValue(Bstr(u"<string>outer</string>"));
  };
  EXPECT_EQ(movie_->CallOut(u"outer"), u"outer");
  // Only "outer" and "deeper" leave the movie; "inner" goes into it and is not a FlashCall.
  EXPECT_EQ(site_->flashCalls.size(), 2u);
}

TEST_F(PlayerControlTest, TheShellMayLetGoOfTheControlInsideAFlashCall) {
  Play();
  site_->onFlashCall = [this](const std::u16string&) {
    flash_->SetReturnValue(Bstr(u"<string>bye</string>"));
    ReleaseControl();  // every reference the shell held, and Close
  };
  // The answer was given before the control was let go, and it must still reach the movie once the
  // handler returns.
  EXPECT_EQ(movie_->CallOut(u"Close"), u"bye");
  EXPECT_EQ(site_->refs, 0u);
  // The movie may still run its own code after the call: its host answers, though nothing listens.
  ASSERT_NE(movie_->host(), nullptr);
  EXPECT_EQ(movie_->CallOut(u"after"), std::nullopt);
  // Still one: the call made after the release ended in the host and did not reach the site.
  EXPECT_EQ(site_->flashCalls.size(), 1u);
  EXPECT_TRUE(PumpUntil([&] { return movie_->host() == nullptr; })) << "the movie is freed from the loop";
}

// Regression: the movie that made the call was destroyed under its own running code when the shell
// loaded another movie from inside the FlashCall.
TEST_F(PlayerControlTest, AMovieReplacedInsideItsOwnCallLivesUntilTheLoopFreesIt) {
  Play();
  // A second movie, loaded by its own path, so that the start of the new one and the end of the
  // old one can be told apart.
  auto next = std::make_shared<TestMovie>();
  SetMovieLoaderForTesting(TestMovieLoader({{u"Z:\\next.swf", next}}));
  site_->onFlashCall = [this](const std::u16string&) { EXPECT_EQ(flash_->LoadMovie(0, Bstr(u"Z:\\next.swf")), S_OK); };
  EXPECT_EQ(movie_->CallOut(u"LoadNext"), std::nullopt);
  EXPECT_EQ(movie_->liveInstances(), 1) << "freed while its call was running";
  EXPECT_EQ(movie_->CallOut(u"again"), std::nullopt) << "a replaced movie no longer reaches the shell";
  EXPECT_EQ(site_->flashCalls.size(), 1u);
  // Both effects come later from the loop. They are awaited together because the test does not
  // depend on which comes first.
  EXPECT_TRUE(PumpUntil([&] { return movie_->liveInstances() == 0 && next->starts() == 1; }));
}

// ---- calls into the movie: CallFunction --------------------------------------------------------------

TEST_F(PlayerControlTest, CallFunctionRunsAPublishedFunction) {
  Play();
  // The brackets make an empty argument visible in the result, and the added markup characters
  // show that the response is escaped.
  movie_->Publish(u"echo", [](const Strings& args) {
    std::u16string out;
    for (const auto& a : args) out += u"[" + a + u"]";
    return out + u"<&>";
  });
  BSTR response = nullptr;
  ASSERT_EQ(flash_->CallFunction(Bstr(u"<invoke name=\"echo\" returntype=\"xml\"><arguments><string>a&amp;b</string>"
                                      u"<string></string><string>&#x41;&lt;</string></arguments></invoke>"),
                                 &response),
            S_OK);
  // The arguments decode to "a&b", an empty text and "A<", since &#x41; is the letter A. The
  // function returns "[a&b][][A<]<&>", and each special character in that is escaped again on the
  // way out.
  EXPECT_EQ(Take(response), u"<string>[a&amp;b][][A&lt;]&lt;&amp;&gt;</string>");
  EXPECT_EQ(movie_->invocations().back(), (TestMovie::Call{u"echo", {u"a&b", u"", u"A<"}}));
  // The response is optional.
  EXPECT_EQ(
      flash_->CallFunction(Bstr(u"<invoke name=\"echo\" returntype=\"xml\"><arguments></arguments></invoke>"), nullptr),
      S_OK);
}

TEST_F(PlayerControlTest, CallFunctionFailsWhenNothingCanAnswer) {
  Play();
  // The exception must stop at the control and come back as a failure code, since C++ exceptions
  // may not cross a COM call.
  movie_->Publish(u"broken", [](const Strings&) -> std::u16string { throw std::runtime_error("boom"); });
  struct Row {
    const char* what;
    std::u16string request;
  };
  const Row rows[] = {
      {"unpublished", u"<invoke name=\"missing\" returntype=\"xml\"><arguments></arguments></invoke>"},
      {"throwing", u"<invoke name=\"broken\" returntype=\"xml\"><arguments></arguments></invoke>"},
      {"not an invoke text", u"missing"},
  };
  for (const Row& row : rows) {
    // Starts non-null to show that a failed call clears it; a caller that frees the response
    // afterwards would otherwise free a stray pointer.
    BSTR response = reinterpret_cast<BSTR>(0x1);
    EXPECT_EQ(flash_->CallFunction(Bstr(row.request), &response), E_FAIL) << row.what;
    EXPECT_EQ(response, nullptr) << row.what;
  }
}

TEST_F(PlayerControlTest, CallFunctionBeforeTheMovieStartsFails) {
  Create();
  ASSERT_EQ(Activate(), S_OK);
  movie_->Publish(u"early", [](const Strings&) { return std::u16string(u"x"); });
  SetMovieLoaderForTesting(TestMovieLoader({}, movie_));
  // No Pump follows on purpose: the movie is loaded but not started, and its published function
  // must stay out of reach.
  ASSERT_EQ(flash_->LoadMovie(0, Bstr(u"Z:\\m.swf")), S_OK);
  BSTR response = nullptr;
  EXPECT_EQ(flash_->CallFunction(Bstr(u"<invoke name=\"early\" returntype=\"xml\"><arguments></arguments></invoke>"),
                                 &response),
            E_FAIL);
  EXPECT_TRUE(movie_->invocations().empty());
}

// ---- loading and starting movies ---------------------------------------------------------------------

TEST_F(PlayerControlTest, TheMovieStartsFromTheLoopAfterLoadMovieAndTheFlashVars) {
  Create();
  cookie_ = Connect();
  ASSERT_EQ(Activate(), S_OK);
  std::vector<std::pair<std::u16string, std::u16string>> seenAtStart;
  // Runs during the start itself, so it shows which parameters the movie can already read and
  // whether it can call out from its very first code.
  movie_->OnStart([&](MovieHost& host) {
    seenAtStart = host.Parameters();
    host.CallExternal(u"createComplete", {});
  });
  SetMovieLoaderForTesting(TestMovieLoader({{u"Z:\\app\\main.swf", movie_}}));
  ASSERT_EQ(flash_->LoadMovie(0, Bstr(u"Z:\\app\\main.swf")), S_OK);
  EXPECT_EQ(movie_->starts(), 0) << "started inside LoadMovie";
  // The shell hands over its parameters after LoadMovie, one call each.
  EXPECT_EQ(flash_->put_FlashVars(Bstr(u"width=800")), S_OK);
  // A second put adds to the first instead of replacing it. The movie sees three decoded pairs,
  // with "Windows%2010" read as "Windows 10", while get_FlashVars returns both texts undecoded and
  // joined with an ampersand.
  EXPECT_EQ(flash_->put_FlashVars(Bstr(u"os=Windows%2010&mac=00-11")), S_OK);
  long state = -1;
  EXPECT_EQ(flash_->get_ReadyState(&state), S_OK);
  EXPECT_EQ(state, 0);
  EXPECT_EQ(movie_->starts(), 0);

  Pump();
  EXPECT_EQ(movie_->starts(), 1);
  EXPECT_EQ(seenAtStart, (FlashVarPairs{{u"width", u"800"}, {u"os", u"Windows 10"}, {u"mac", u"00-11"}}));
  EXPECT_EQ(movie_->loads(), std::vector<std::u16string>{u"Z:\\app\\main.swf"});
  // Exactly one change is reported, straight to 4, with no steps in between.
  EXPECT_EQ(site_->readyStates, std::vector<long>{4});
  // The ready-state change comes before the movie's first call.
  EXPECT_EQ((Calls{site_->calls.end() - 2, site_->calls.end()}), (Calls{"ReadyStateChange", "FlashCall"}));
  EXPECT_EQ(flash_->get_ReadyState(&state), S_OK);
  EXPECT_EQ(state, 4);
  BSTR path = nullptr;
  EXPECT_EQ(flash_->get_Movie(&path), S_OK);
  EXPECT_EQ(Take(path), u"Z:\\app\\main.swf");
  BSTR vars = nullptr;
  EXPECT_EQ(flash_->get_FlashVars(&vars), S_OK);
  EXPECT_EQ(Take(vars), u"width=800&os=Windows%2010&mac=00-11");

  Pump();
  EXPECT_EQ(movie_->starts(), 1) << "a movie starts once";
}

TEST_F(PlayerControlTest, AMovieLoadedBeforeActivationStartsOnceActive) {
  Create();
  SetMovieLoaderForTesting(TestMovieLoader({}, movie_));
  ASSERT_EQ(flash_->LoadMovie(0, Bstr(u"Z:\\m.swf")), S_OK);
  // A pass through the loop is not enough while the control has no window; the movie has to stay
  // waiting.
  Pump();
  EXPECT_EQ(movie_->starts(), 0);
  ASSERT_EQ(Activate(), S_OK);
  // Activation makes the start possible but does not perform it, so the movie never runs inside
  // the shell's DoVerb call.
  EXPECT_EQ(movie_->starts(), 0);
  Pump();
  EXPECT_EQ(movie_->starts(), 1);
}

TEST_F(PlayerControlTest, ALaterLoadReplacesAMovieNotYetStarted) {
  Create();
  ASSERT_EQ(Activate(), S_OK);
  auto first = std::make_shared<TestMovie>();
  SetMovieLoaderForTesting(TestMovieLoader({{u"Z:\\a.swf", first}, {u"Z:\\b.swf", movie_}}));
  // Both loads happen before the loop runs, so the first movie is dropped without ever having
  // started.
  ASSERT_EQ(flash_->LoadMovie(0, Bstr(u"Z:\\a.swf")), S_OK);
  ASSERT_EQ(flash_->LoadMovie(0, Bstr(u"Z:\\b.swf")), S_OK);
  Pump();
  EXPECT_EQ(first->starts(), 0);
  EXPECT_EQ(movie_->starts(), 1);
}

TEST_F(PlayerControlTest, ARefusedMovieAnswersTheLoadersFailure) {
  Create();
  ASSERT_EQ(Activate(), S_OK);
  struct Row {
    const char* what;
    MovieLoader loader;
    std::u16string path;
    int layer;
    HRESULT expected;
  };
  // The Win32 error 2 wrapped as a COM failure code, 0x80070002.
  const HRESULT notFound = HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
  // A loader's own code is passed on, and a loader that sets none gives E_FAIL. The null loader
  // brings back the normal script runtime. In the last two rows the loader would accept any path,
  // so those refusals come from the control itself.
  const Row rows[] = {
      {"unknown path", TestMovieLoader({{u"Z:\\ok.swf", movie_}}), u"Z:\\other.swf", 0, notFound},
      {"a loader's own code", TestMovieLoader({}, nullptr, E_ACCESSDENIED), u"Z:\\x.swf", 0, E_ACCESSDENIED},
      {"a loader that gives no code", [](const std::u16string&, HRESULT*) { return std::unique_ptr<Movie>(); },
       u"Z:\\x.swf", 0, E_FAIL},
      {"the script runtime, missing file", nullptr, u"Z:\\no\\such\\movie.swf", 0, notFound},
      {"empty path", TestMovieLoader({}, movie_), u"", 0, E_INVALIDARG},
      {"another layer", TestMovieLoader({}, movie_), u"Z:\\x.swf", 1, E_NOTIMPL},
  };
  for (const Row& row : rows) {
    SetMovieLoaderForTesting(row.loader);
    EXPECT_EQ(flash_->LoadMovie(row.layer, Bstr(row.path)), row.expected) << row.what;
  }
  // Gives the loop a chance to start anything a refused load might have left waiting.
  Pump();
  EXPECT_EQ(movie_->starts(), 0);
  long total = -1;
  EXPECT_EQ(flash_->get_TotalFrames(&total), S_OK);
  EXPECT_EQ(total, 0);
}

TEST_F(PlayerControlTest, CloseStopsTheMovie) {
  Play();
  HWND window = ControlWindow();
  EXPECT_EQ(ole_->Close(OLECLOSE_NOSAVE), S_OK);
  EXPECT_FALSE(IsWindow(window));
  // The movie object may still be running code after Close, so its calls must end quietly without
  // reaching the site.
  EXPECT_EQ(movie_->CallOut(u"f"), std::nullopt);
  EXPECT_TRUE(site_->flashCalls.empty());
  EXPECT_TRUE(PumpUntil([&] { return movie_->host() == nullptr; }));
  // Close also gives up the client site. The getter still succeeds and reports null.
  IOleClientSite* site = reinterpret_cast<IOleClientSite*>(0x1);
  EXPECT_EQ(ole_->GetClientSite(&site), S_OK);
  EXPECT_EQ(site, nullptr);
  BSTR response = nullptr;
  // flash_ is still a valid reference after Close; the control just has no movie to ask any more.
  EXPECT_EQ(
      flash_->CallFunction(Bstr(u"<invoke name=\"f\" returntype=\"xml\"><arguments></arguments></invoke>"), &response),
      E_FAIL);
}

// ---- properties ----------------------------------------------------------------------------------------

TEST_F(PlayerControlTest, PropertiesAreStoredAndAnswered) {
  Create();
  long version = 0;
  EXPECT_EQ(flash_->FlashVersion(&version), S_OK);
  EXPECT_EQ(version, 0x000B0000);
  EXPECT_EQ(flash_->put_WMode(Bstr(u"direct")), S_OK);
  EXPECT_EQ(flash_->put_Scale(Bstr(u"showAll")), S_OK);
  EXPECT_EQ(flash_->put_BackgroundColor(0x869CA7), S_OK);
  // The second value replaces the first. Zero is a real colour and must be stored as one, not
  // taken for "not set".
  EXPECT_EQ(flash_->put_BackgroundColor(0), S_OK);
  EXPECT_EQ(flash_->put_EmbedMovie(VARIANT_FALSE), S_OK);
  BSTR text = nullptr;
  EXPECT_EQ(flash_->get_WMode(&text), S_OK);
  // Take frees the text, so the same variable can receive the next getter's BSTR without a leak.
  EXPECT_EQ(Take(text), u"direct");
  EXPECT_EQ(flash_->get_Scale(&text), S_OK);
  EXPECT_EQ(Take(text), u"showAll");
  long color = -1;
  EXPECT_EQ(flash_->get_BackgroundColor(&color), S_OK);
  EXPECT_EQ(color, 0);
  VARIANT_BOOL embed = VARIANT_TRUE;
  EXPECT_EQ(flash_->get_EmbedMovie(&embed), S_OK);
  EXPECT_EQ(embed, VARIANT_FALSE);
  EXPECT_EQ(flash_->FlashVersion(nullptr), E_POINTER);
}

// ---- refusals tests can ask for ------------------------------------------------------------------------

TEST_F(PlayerControlTest, ArmedPropertyStepsFailWithTheirCode) {
  Create();
  // The call is kept as a function because each row runs it twice: once armed, when it must give
  // the armed code, and once after Reset, when it must succeed.
  struct Row {
    faults::Step step;
    std::function<HRESULT()> call;
  };
  long version = 0;
  // Order matters at the end: LoadMovie succeeds before Activate does, so one movie is waiting
  // when the control becomes active, and the Pump below starts it.
  const Row rows[] = {
      {faults::Step::FlashVersion, [&] { return flash_->FlashVersion(&version); }},
      {faults::Step::PutWMode, [&] { return flash_->put_WMode(Bstr(u"direct")); }},
      {faults::Step::PutScale, [&] { return flash_->put_Scale(Bstr(u"showAll")); }},
      {faults::Step::PutBackgroundColor, [&] { return flash_->put_BackgroundColor(0); }},
      {faults::Step::PutEmbedMovie, [&] { return flash_->put_EmbedMovie(VARIANT_FALSE); }},
      {faults::Step::PutFlashVars, [&] { return flash_->put_FlashVars(Bstr(u"a=1")); }},
      {faults::Step::LoadMovie, [&] { return flash_->LoadMovie(0, Bstr(u"Z:\\m.swf")); }},
      {faults::Step::Activate, [&] { return Activate(); }},
  };
  SetMovieLoaderForTesting(TestMovieLoader({}, movie_));
  for (const Row& row : rows) {
    faults::Fail(row.step, E_ACCESSDENIED);
    EXPECT_EQ(row.call(), E_ACCESSDENIED) << static_cast<int>(row.step);
    faults::Reset();
    EXPECT_EQ(row.call(), S_OK) << static_cast<int>(row.step);
  }
  // The refused LoadMovie left nothing behind; the successful one starts.
  Pump();
  EXPECT_EQ(movie_->starts(), 1);
}

TEST_F(PlayerControlTest, ArmedConnectionStepsRefuseTheEventConnection) {
  Create();
  // No code is given, so the step fails with the answer that fits it: E_NOINTERFACE for this
  // query, CONNECT_E_NOCONNECTION for the search further down.
  faults::Fail(faults::Step::QueryConnectionPointContainer);
  void* out = reinterpret_cast<void*>(0x1);
  EXPECT_EQ(ole_->QueryInterface(IID_IConnectionPointContainer, &out), E_NOINTERFACE);
  EXPECT_EQ(out, nullptr);
  faults::Reset();

  // Queried only after the Reset, because the armed step would have refused this very query.
  auto* container = Query<IConnectionPointContainer>(ole_, IID_IConnectionPointContainer);
  faults::Fail(faults::Step::FindConnectionPoint);
  IConnectionPoint* point = reinterpret_cast<IConnectionPoint*>(0x1);
  EXPECT_EQ(container->FindConnectionPoint(DIID__IShockwaveFlashEvents, &point), CONNECT_E_NOCONNECTION);
  EXPECT_EQ(point, nullptr);
  faults::Reset();

  ASSERT_EQ(container->FindConnectionPoint(DIID__IShockwaveFlashEvents, &point), S_OK);
  faults::Fail(faults::Step::Advise, E_OUTOFMEMORY);
  DWORD cookie = 5;
  EXPECT_EQ(point->Advise(site_->AsSink(), &cookie), E_OUTOFMEMORY);
  // A refused Advise must not leave an old number behind that could be taken for a live
  // connection.
  EXPECT_EQ(cookie, 0u);
  point->Release();
  container->Release();
}

TEST_F(PlayerControlTest, ArmedMovieCallsFail) {
  Play();
  // The function exists and would answer, so the failure below can only come from the armed step.
  movie_->Publish(u"f", [](const Strings&) { return std::u16string(u"x"); });
  faults::Fail(faults::Step::CallFunction, E_UNEXPECTED);
  BSTR response = nullptr;
  EXPECT_EQ(
      flash_->CallFunction(Bstr(u"<invoke name=\"f\" returntype=\"xml\"><arguments></arguments></invoke>"), &response),
      E_UNEXPECTED);
  faults::Fail(faults::Step::SetReturnValue, E_UNEXPECTED);
  site_->onFlashCall = [this](const std::u16string&) {
    EXPECT_EQ(flash_->SetReturnValue(Bstr(u"<string>x</string>")), E_UNEXPECTED);
  };
  // A refused SetReturnValue leaves no partial answer: the movie gets none, as if the shell had
  // said nothing.
  EXPECT_EQ(movie_->CallOut(u"g"), std::nullopt);
}

}  // namespace
}  // namespace nubo::player
