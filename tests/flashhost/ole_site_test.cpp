// The OLE site: its faces and their identity, a count that never frees, the window context it
// gives the control, the subclassed control window, and the order of its teardown.
#include "flashhost/ole_container_wnd.h"

#include <gtest/gtest.h>

#include <memory>

#include "flashhost/flash_wnd.h"
#include "tests/flashhost/control_doubles.h"
#include "tests/flashhost/site_windows.h"

namespace {

using ShockwaveFlashObjects::DIID__IShockwaveFlashEvents;

// Drives a CFlashWnd1 directly through its COM faces and checks pointers, results, reference
// counts, window messages and the order of release calls. The table tests need only a bare site.
// The window tests add SiteWindows, whose previous procedure records the messages that reach it,
// and the teardown tests add a doubles::ControlSet, whose log records calls on the objects the
// site holds. These helpers are declared before the site so that they outlive it, because its
// destructor may still use them. FaceOf names a base subobject of the site, or None for a refusal,
// and Expected turns it into the address to compare with.
enum class FaceOf { None, ClientSite, InPlaceSite, Frame, Storage, EventSink, ServiceProvider };

// With several base classes, each static_cast can shift the pointer to a different subobject. The
// result is compared as a raw void*, so the cast here must name the very interface that
// QueryInterface is expected to answer with; converting &site straight to void* could give another
// address.
void* Expected(CFlashWnd1& site, FaceOf face) {
  switch (face) {
    case FaceOf::ClientSite:
      return static_cast<IOleClientSite*>(&site);
    case FaceOf::InPlaceSite:
      return static_cast<IOleInPlaceSiteWindowless*>(&site);
    case FaceOf::Frame:
      return static_cast<IOleInPlaceFrame*>(&site);
    case FaceOf::Storage:
      return static_cast<IStorage*>(&site);
    case FaceOf::EventSink:
      return static_cast<ShockwaveFlashObjects::_IShockwaveFlashEvents*>(&site);
    case FaceOf::ServiceProvider:
      return static_cast<ShockwaveFlashObjects::IServiceProvider*>(&site);
    // None has no address: it leaves the switch and yields nullptr.
    case FaceOf::None:
      break;
  }
  return nullptr;
}

struct QueryCase {
  const char* what;
  IID iid;
  FaceOf face;
};

TEST(OleSite, QueryInterfaceTable) {
  // The three in-place identifiers share one face because the windowless interface derives from
  // the Ex one, which derives from the plain one, so a single pointer serves them all. The None
  // rows fix what is refused, even interfaces that the site's faces derive from, such as
  // IOleWindow.
  const QueryCase cases[] = {
      {"IUnknown is the client-site face", IID_IUnknown, FaceOf::ClientSite},
      {"in-place site", IID_IOleInPlaceSite, FaceOf::InPlaceSite},
      {"in-place site ex", IID_IOleInPlaceSiteEx, FaceOf::InPlaceSite},
      {"windowless in-place site", IID_IOleInPlaceSiteWindowless, FaceOf::InPlaceSite},
      {"frame", IID_IOleInPlaceFrame, FaceOf::Frame},
      {"storage", IID_IStorage, FaceOf::Storage},
      {"event sink of the Flash site", DIID__IShockwaveFlashEvents, FaceOf::EventSink},
      {"service provider of the Flash site", IID_IServiceProvider, FaceOf::ServiceProvider},
      {"the client site is not offered by its identifier", IID_IOleClientSite, FaceOf::None},
      {"nor is the window", IID_IOleWindow, FaceOf::None},
      {"nor the UI window", IID_IOleInPlaceUIWindow, FaceOf::None},
      {"nor plain IDispatch", IID_IDispatch, FaceOf::None},
      {"nor the control's own interface", ShockwaveFlashObjects::IID_IShockwaveFlash, FaceOf::None},
      {"nor the connection-point container", IID_IConnectionPointContainer, FaceOf::None},
  };
  for (const QueryCase& c : cases) {
    SCOPED_TRACE(c.what);
    // A new site for each row starts the count at 0, so the row can expect exactly 1 after a
    // success and 0 after a refusal.
    CFlashWnd1 site(false);
    void* out = reinterpret_cast<void*>(0x1);  // must be overwritten either way
    HRESULT result = site.QueryInterface(c.iid, &out);
    if (c.face == FaceOf::None) {
      EXPECT_EQ(result, E_NOINTERFACE);
      EXPECT_EQ(out, nullptr);
      EXPECT_EQ(site.refCount, 0);
    } else {
      EXPECT_EQ(result, S_OK);
      EXPECT_EQ(out, Expected(site, c.face));
      EXPECT_EQ(site.refCount, 1);
    }
  }
}

// Queries start from three different faces and must reach the same subobjects as a query on the
// site itself. The count is shared too: three successful queries make 3, AddRef through the
// storage face gives 4, and Release through the event sink gives 3.
TEST(OleSite, EveryFaceAnswersForTheSameObject) {
  CFlashWnd1 site(false);
  void* fromFrame = nullptr;
  void* fromSink = nullptr;
  void* fromServices = nullptr;
  static_cast<IOleInPlaceFrame*>(&site)->QueryInterface(IID_IStorage, &fromFrame);
  static_cast<ShockwaveFlashObjects::_IShockwaveFlashEvents*>(&site)->QueryInterface(IID_IOleInPlaceSite, &fromSink);
  static_cast<ShockwaveFlashObjects::IServiceProvider*>(&site)->QueryInterface(IID_IUnknown, &fromServices);
  EXPECT_EQ(fromFrame, Expected(site, FaceOf::Storage));
  EXPECT_EQ(fromSink, Expected(site, FaceOf::InPlaceSite));
  EXPECT_EQ(fromServices, Expected(site, FaceOf::ClientSite));
  EXPECT_EQ(site.refCount, 3);
  EXPECT_EQ(static_cast<IStorage*>(&site)->AddRef(), 4u);
  EXPECT_EQ(static_cast<ShockwaveFlashObjects::_IShockwaveFlashEvents*>(&site)->Release(), 3u);
  // A null out pointer is answered with E_POINTER instead of being written through.
  EXPECT_EQ(site.QueryInterface(IID_IUnknown, nullptr), E_POINTER);
}

TEST(OleSite, CountingNeverFreesTheObject) {
  // The unique_ptr is the sole owner. If Release deleted the object at zero, the calls below would
  // use freed memory and the unique_ptr would delete it a second time.
  auto site = std::make_unique<CFlashWnd1>(false);
  IOleClientSite* client = site.get();
  EXPECT_EQ(client->AddRef(), 1u);
  EXPECT_EQ(client->Release(), 0u);
  // Release returns an unsigned value, so the cast is needed to read the count below zero as -1.
  EXPECT_EQ(static_cast<LONG>(client->Release()), -1);
  EXPECT_EQ(static_cast<LONG>(client->Release()), -2);
  // Still alive and usable.
  void* out = nullptr;
  EXPECT_EQ(client->QueryInterface(IID_IStorage, &out), S_OK);
  // The query still adds its reference to a negative count: -2 becomes -1.
  EXPECT_EQ(site->refCount, -1);
}

TEST(OleSite, FixedAnswers) {
  CFlashWnd1 site(false);
  IOleClientSite* client = &site;
  IOleInPlaceSiteWindowless* inPlace = &site;
  IOleInPlaceFrame* frame = &site;
  IStorage* storage = &site;
  // A non-null start value shows that GetContainer clears the pointer even though it reports
  // failure.
  IOleContainer* container = reinterpret_cast<IOleContainer*>(0x1);
  HDC dc = nullptr;
  RECT rect{1, 2, 3, 4};
  // Starts as TRUE so that the FALSE checked below can only come from OnInPlaceActivateEx; the
  // second call passes null for it and must still succeed.
  BOOL noRedraw = TRUE;
  // The calls run in row order while this array is being initialised, and the loop afterwards only
  // compares the stored results. The checks after the loop therefore see the state left by the
  // whole set of calls.
  const struct {
    const char* what;
    HRESULT result;
    HRESULT expected;
  } cases[] = {
      {"SaveObject", client->SaveObject(), E_NOTIMPL},
      {"GetMoniker", client->GetMoniker(0, 0, nullptr), E_NOTIMPL},
      {"GetContainer", client->GetContainer(&container), E_NOINTERFACE},
      {"ShowObject", client->ShowObject(), S_OK},
      {"OnShowWindow", client->OnShowWindow(TRUE), E_NOTIMPL},
      {"RequestNewObjectLayout", client->RequestNewObjectLayout(), E_NOTIMPL},
      {"ContextSensitiveHelp", inPlace->ContextSensitiveHelp(TRUE), E_NOTIMPL},
      {"CanInPlaceActivate", inPlace->CanInPlaceActivate(), S_OK},
      {"OnInPlaceActivate", inPlace->OnInPlaceActivate(), S_OK},
      {"OnUIActivate", inPlace->OnUIActivate(), S_OK},
      {"Scroll", inPlace->Scroll(SIZE{1, 1}), E_NOTIMPL},
      {"OnUIDeactivate", inPlace->OnUIDeactivate(FALSE), S_OK},
      {"OnInPlaceDeactivate", inPlace->OnInPlaceDeactivate(), S_OK},
      {"DiscardUndoState", inPlace->DiscardUndoState(), E_NOTIMPL},
      {"DeactivateAndUndo", inPlace->DeactivateAndUndo(), E_NOTIMPL},
      {"OnPosRectChange", inPlace->OnPosRectChange(&rect), S_OK},
      {"OnInPlaceActivateEx", inPlace->OnInPlaceActivateEx(&noRedraw, ACTIVATE_WINDOWLESS), S_OK},
      {"OnInPlaceActivateEx without flag", inPlace->OnInPlaceActivateEx(nullptr, 0), S_OK},
      {"OnInPlaceDeactivateEx", inPlace->OnInPlaceDeactivateEx(TRUE), S_FALSE},
      {"RequestUIActivate", inPlace->RequestUIActivate(), S_FALSE},
      {"CanWindowlessActivate", inPlace->CanWindowlessActivate(), S_OK},
      {"GetCapture", inPlace->GetCapture(), S_FALSE},
      {"SetCapture", inPlace->SetCapture(TRUE), S_FALSE},
      {"GetFocus", inPlace->GetFocus(), S_OK},
      {"SetFocus", inPlace->SetFocus(TRUE), S_OK},
      {"GetDC", inPlace->GetDC(&rect, 0, &dc), S_FALSE},
      {"ReleaseDC", inPlace->ReleaseDC(nullptr), S_FALSE},
      {"InvalidateRect", inPlace->InvalidateRect(&rect, TRUE), S_OK},
      {"InvalidateRgn", inPlace->InvalidateRgn(nullptr, TRUE), S_OK},
      {"ScrollRect", inPlace->ScrollRect(1, 1, &rect, &rect), E_NOTIMPL},
      {"AdjustRect", inPlace->AdjustRect(&rect), S_FALSE},
      {"OnDefWindowMessage", inPlace->OnDefWindowMessage(0, 0, 0, nullptr), S_FALSE},
      {"GetBorder", frame->GetBorder(&rect), E_NOTIMPL},
      {"RequestBorderSpace", frame->RequestBorderSpace(&rect), E_NOTIMPL},
      {"SetBorderSpace", frame->SetBorderSpace(&rect), E_NOTIMPL},
      {"SetActiveObject", frame->SetActiveObject(nullptr, nullptr), S_OK},
      {"InsertMenus", frame->InsertMenus(nullptr, nullptr), E_NOTIMPL},
      {"SetMenu", frame->SetMenu(nullptr, nullptr, nullptr), S_OK},
      {"RemoveMenus", frame->RemoveMenus(nullptr), E_NOTIMPL},
      {"SetStatusText", frame->SetStatusText(u"x"), S_OK},
      {"EnableModeless", frame->EnableModeless(TRUE), S_OK},
      {"TranslateAccelerator", frame->TranslateAccelerator(nullptr, 0), E_NOTIMPL},
      {"CreateStream", storage->CreateStream(u"s", 0, 0, 0, nullptr), E_NOTIMPL},
      {"OpenStream", storage->OpenStream(u"s", nullptr, 0, 0, nullptr), E_NOTIMPL},
      {"CreateStorage", storage->CreateStorage(u"s", 0, 0, 0, nullptr), E_NOTIMPL},
      {"OpenStorage", storage->OpenStorage(u"s", nullptr, 0, nullptr, 0, nullptr), E_NOTIMPL},
      {"CopyTo", storage->CopyTo(0, nullptr, nullptr, nullptr), E_NOTIMPL},
      {"MoveElementTo", storage->MoveElementTo(u"s", nullptr, u"t", 0), E_NOTIMPL},
      {"Commit", storage->Commit(0), E_NOTIMPL},
      {"Revert", storage->Revert(), E_NOTIMPL},
      {"EnumElements", storage->EnumElements(0, nullptr, 0, nullptr), E_NOTIMPL},
      {"DestroyElement", storage->DestroyElement(u"s"), E_NOTIMPL},
      {"RenameElement", storage->RenameElement(u"s", u"t"), E_NOTIMPL},
      {"SetElementTimes", storage->SetElementTimes(u"s", nullptr, nullptr, nullptr), E_NOTIMPL},
      {"SetClass", storage->SetClass(GUID_NULL), S_OK},
      {"SetStateBits", storage->SetStateBits(0, 0), E_NOTIMPL},
      {"Stat", storage->Stat(nullptr, 0), E_NOTIMPL},
  };
  for (const auto& c : cases) EXPECT_EQ(c.result, c.expected) << c.what;
  EXPECT_EQ(container, nullptr);
  EXPECT_EQ(noRedraw, FALSE);
  EXPECT_EQ(dc, nullptr) << "no device context is handed out";
  // None of the calls above may leave a reference behind, SetActiveObject and GetContainer
  // included.
  EXPECT_EQ(site.refCount, 0);
}

// The in-place site and the frame each inherit GetWindow along their own path, so the casts call
// it through both and expect the same host handle.
TEST(OleSite, GetWindowAnswersTheHostWindowOnBothFaces) {
  SiteWindows windows(640, 480);
  CFlashWnd1 site(false);
  site.hostWindow = windows.host;
  HWND fromSite = nullptr;
  HWND fromFrame = nullptr;
  EXPECT_EQ(static_cast<IOleInPlaceSiteWindowless*>(&site)->GetWindow(&fromSite), S_OK);
  EXPECT_EQ(static_cast<IOleInPlaceFrame*>(&site)->GetWindow(&fromFrame), S_OK);
  EXPECT_EQ(fromSite, windows.host);
  EXPECT_EQ(fromFrame, windows.host);
}

TEST(OleSite, GetWindowContextOnA640By480Host) {
  SiteWindows windows(640, 480);
  CFlashWnd1 site(false);
  site.hostWindow = windows.host;
  IOleInPlaceFrame* frame = nullptr;
  // The outputs start with values the site must replace: a non-null document, rectangles of -1, an
  // MDI flag of TRUE and 9 accelerator entries. An output left unwritten would fail its check.
  IOleInPlaceUIWindow* document = reinterpret_cast<IOleInPlaceUIWindow*>(0x1);
  RECT position{-1, -1, -1, -1};
  RECT clip{-1, -1, -1, -1};
  OLEINPLACEFRAMEINFO info{};
  info.cb = 12345;
  info.fMDIApp = TRUE;
  info.cAccelEntries = 9;
  ASSERT_EQ(site.GetWindowContext(&frame, &document, &position, &clip, &info), S_OK);
  EXPECT_EQ(frame, static_cast<IOleInPlaceFrame*>(&site));
  EXPECT_EQ(document, nullptr);
  // The host is a popup without border or caption, so its client area is the full 640 by 480, and
  // both rectangles must cover it from the origin.
  for (const RECT& r : {position, clip}) {
    EXPECT_EQ(r.left, 0);
    EXPECT_EQ(r.top, 0);
    EXPECT_EQ(r.right, 640);
    EXPECT_EQ(r.bottom, 480);
  }
  EXPECT_EQ(info.cb, 12345u) << "left as the caller set it";
  EXPECT_EQ(info.fMDIApp, FALSE);
  EXPECT_EQ(info.hwndFrame, windows.host);
  EXPECT_EQ(info.haccel, nullptr);
  EXPECT_EQ(info.cAccelEntries, 0u);
  // A caller that releases this frame takes the count to -1, which does not free the site.
  EXPECT_EQ(site.refCount, 0) << "the frame is handed out without a reference";
}

TEST(OleSite, SizeGoesToTheInPlaceObjectAndNotToTheControl) {
  SiteWindows windows(300, 200);
  doubles::ControlSet set;
  auto site = std::make_unique<CFlashWnd1>(false);
  windows.Subclass(*site);
  // The site's pointer takes over this reference without adding one, so the count must be raised
  // first to balance the Release at teardown.
  set.inPlaceObject.AddRef();
  site->inPlaceObject.reset(&set.inPlaceObject);

  // An answer of 0 with nothing recorded by the previous procedure means the site handled WM_SIZE
  // itself.
  EXPECT_EQ(SendMessageW(windows.control, WM_SIZE, SIZE_RESTORED, MAKELPARAM(300, 200)), 0);
  EXPECT_FALSE(SiteWindows::Saw(WM_SIZE));
  // Reading back() of an empty log is undefined, so the test stops here if nothing was logged.
  ASSERT_FALSE(set.log.empty());
  EXPECT_EQ(set.log.back(), "inPlaceObject.SetObjectRects(0,0,300,200)(0,0,300,200)");

  // Resizing the window reports its new client area.
  MoveWindow(windows.control, 0, 0, 320, 240, TRUE);
  // MoveWindow returns after the size message has been handled, so the log can be read at once.
  // The child has no border, so 320 by 240 is also its client area.
  EXPECT_EQ(set.log.back(), "inPlaceObject.SetObjectRects(0,0,320,240)(0,0,320,240)");
  EXPECT_FALSE(SiteWindows::Saw(WM_SIZE));

  // Other messages are passed on, and the previous procedure's return value must come back
  // unchanged: kPreviousAnswer is returned for WM_MOVE.
  EXPECT_EQ(SendMessageW(windows.control, WM_MOVE, 0, MAKELPARAM(5, 6)), SiteWindows::kPreviousAnswer);
  EXPECT_TRUE(SiteWindows::Saw(WM_MOVE));
}

// Whether WM_SIZE is kept from the previous procedure does not depend on there being an in-place
// object to tell; the answer is still 0.
TEST(OleSite, SizeWithoutAnInPlaceObjectIsSwallowed) {
  SiteWindows windows(300, 200);
  CFlashWnd1 site(false);
  windows.Subclass(site);
  EXPECT_EQ(SendMessageW(windows.control, WM_SIZE, SIZE_RESTORED, MAKELPARAM(300, 200)), 0);
  EXPECT_FALSE(SiteWindows::Saw(WM_SIZE));
}

TEST(OleSite, DeletingTheSiteEndsTheSubclass) {
  SiteWindows windows(300, 200);
  auto site = std::make_unique<CFlashWnd1>(false);
  windows.Subclass(*site);
  // Copied out before the site is deleted, since the comparison below needs it afterwards.
  const LONG_PTR previous = reinterpret_cast<LONG_PTR>(site->previousWindowProc);
  ASSERT_NE(previous, 0);
  site.reset();
  EXPECT_EQ(GetWindowLongPtrW(windows.control, GWLP_WNDPROC), previous);
  // While subclassed, this message would not reach the previous procedure, so seeing it recorded
  // proves the restored procedure is really in use.
  SendMessageW(windows.control, WM_SIZE, 0, MAKELPARAM(1, 1));
  EXPECT_TRUE(SiteWindows::Saw(WM_SIZE)) << "the control's own procedure is back";
}

TEST(OleSite, NcDestroyEndsTheSubclassAndTheWindowIsLeftAlone) {
  SiteWindows windows(300, 200);
  auto site = std::make_unique<CFlashWnd1>(false);
  windows.Subclass(*site);
  DestroyWindow(windows.control);
  // DestroyWindow delivers WM_NCDESTROY before it returns, so the site has already dropped its
  // handle here.
  EXPECT_EQ(site->controlWindow, nullptr);
  EXPECT_TRUE(SiteWindows::Saw(WM_NCDESTROY)) << "passed on to the previous procedure";
  // A marker set just before the deletion: a window call on the dead handle would fail and replace
  // it with its own error code.
  SetLastError(0xC0FFEE);
  site.reset();
  EXPECT_EQ(GetLastError(), 0xC0FFEEu) << "no window call was made on the destroyed window";
}

// The connection point must still be held when Unadvise is called, and the embedded object is
// closed before the in-place and OLE pointers are released.
TEST(OleSite, TeardownReleasesInOrder) {
  doubles::ControlSet set;
  auto site = std::make_unique<CFlashWnd1>(false);
  for (IUnknown* held :
       std::initializer_list<IUnknown*>{&set.control, &set.oleObject, &set.inPlaceObject, &set.points, &set.point}) {
    // One reference per object, matching the single Release each gets, so the counts end at 0.
    held->AddRef();
  }
  site->control.reset(&set.control);
  site->oleObject.reset(&set.oleObject);
  site->inPlaceObject.reset(&set.inPlaceObject);
  site->connectionPoints.reset(&set.points);
  site->connectionPoint.reset(&set.point);
  // A non-zero cookie marks a live connection, and the same 7 must appear in the Unadvise entry.
  site->adviseCookie = 7;
  site.reset();
  const doubles::Log expected = {
      "control.Release",    "connectionPoint.Unadvise(7)", "connectionPoint.Release", "connectionPoints.Release",
      "oleObject.Close(1)", "inPlaceObject.Release",       "oleObject.Release",
  };
  // Comparing the whole log catches a missing, extra or misplaced call alike.
  EXPECT_EQ(set.log, expected);
  for (long refs : {set.control.refs, set.oleObject.refs, set.inPlaceObject.refs, set.points.refs, set.point.refs}) {
    EXPECT_EQ(refs, 0);
  }
}

// With no cookie set, the connection point is released without Unadvise. The members left empty
// add no entries, and the remaining calls keep the order of the full teardown.
TEST(OleSite, TeardownWithoutCookieSkipsUnadvise) {
  doubles::ControlSet set;
  auto site = std::make_unique<CFlashWnd1>(false);
  set.control.AddRef();
  set.oleObject.AddRef();
  set.point.AddRef();
  site->control.reset(&set.control);
  site->oleObject.reset(&set.oleObject);
  site->connectionPoint.reset(&set.point);
  site.reset();
  const doubles::Log expected = {"control.Release", "connectionPoint.Release", "oleObject.Close(1)",
                                 "oleObject.Release"};
  EXPECT_EQ(set.log, expected);
}

// Pins: an attach that stopped after OleCreate must not leak the embedded object.
TEST(OleSite, TeardownAfterAHalfAttachReleasesTheEmbeddedObject) {
  doubles::ControlSet set;
  auto site = std::make_unique<CFlashWnd1>(false);
  set.oleObject.AddRef();
  site->oleObject.reset(&set.oleObject);
  site.reset();
  // The extra parentheses keep the macro from splitting its arguments at the comma inside the
  // braces.
  EXPECT_EQ(set.log, (doubles::Log{"oleObject.Close(1)", "oleObject.Release"}));
  EXPECT_EQ(set.oleObject.refs, 0);
}

}  // namespace
