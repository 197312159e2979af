// A recording site for the player control's tests: client site, windowless in-place site, service
// provider and event sink in one object. It writes down every site call the control makes, in
// order, counts references (never freeing: the test owns it), and notes any call a windowed
// control has no business making as "unexpected ...".
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/player/shockwave_flash.h"
#include "platform/win32/ddraw.h"
#include "platform/win32/ole.h"

namespace nubo::player::testing {

// Plays the host's side of the control's conversation and keeps a log that a test can inspect. A
// test picks the offered interfaces and the activation answer in SiteOptions, hands the site and
// sink to the control, then reads the log through Saw and Unexpected. Site methods mostly go
// through Record or the private Unexpected, which append to the shared call list and return the
// answer. Events arrive through Invoke, which also stores their arguments and can run a callback
// while the control is still inside the call.
struct SiteOptions {
  bool windowless = true;       // answers IID_IOleInPlaceSiteWindowless
  bool extended = true;         // answers IID_IOleInPlaceSiteEx
  bool services = true;         // answers IID_IServiceProvider
  bool eventsInterface = true;  // answers DIID__IShockwaveFlashEvents
  bool dispatch = true;         // answers IID_IDispatch
  HRESULT canActivate = S_OK;
  RECT position{0, 0, 320, 240};
};

// Each base brings its own IUnknown, so one object has several interface pointers, but a single
// AddRef and Release pair serves them all and counts into the same field.
class RecordingSite final : public IOleClientSite,
                            public IOleInPlaceSiteWindowless,
                            public IServiceProvider,
                            public ShockwaveFlashObjects::_IShockwaveFlashEvents {
 public:
  explicit RecordingSite(HWND host, SiteOptions options = {}) : host_(host), options_(options) {}

  // Events and argument complaints go into this list too, so their order relative to the site
  // calls can be checked.
  std::vector<std::string> calls;          // site calls, in order
  std::vector<std::u16string> flashCalls;  // request texts of the FlashCall events
  std::vector<long> readyStates;           // arguments of the ready-state events
  // Optional. It runs inside the event, so a test can answer or call back before the control's
  // call returns.
  std::function<void(const std::u16string&)> onFlashCall;
  // Starts at 0 because the test's own hold is not counted. A return to 0 after teardown means the
  // control released as often as it added references.
  ULONG refs = 0;

  // Compares whole entries: "GetWindow" does not match "GetWindowContext", and a complaint is
  // found only with its "unexpected " prefix.
  bool Saw(const std::string& call) const {
    for (const auto& c : calls)
      if (c == call) return true;
    return false;
  }
  // Keeps the entries that begin with the prefix, in their original order. An empty result means
  // no complaint was logged.
  std::vector<std::string> Unexpected() const {
    std::vector<std::string> out;
    for (const auto& c : calls)
      if (c.rfind("unexpected", 0) == 0) out.push_back(c);
    return out;
  }
  IOleClientSite* AsClientSite() { return this; }
  // The cast picks one base, as a direct conversion to IUnknown would be ambiguous. This pointer
  // differs from the one QueryInterface gives for IID_IUnknown, so the two must not be compared
  // for identity.
  IUnknown* AsSink() { return static_cast<ShockwaveFlashObjects::_IShockwaveFlashEvents*>(this); }

  // ---- IUnknown ----
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
    *ppv = nullptr;
    // IID_IUnknown must give the same pointer on each request, since COM compares objects by it.
    // The in-place interfaces form one inheritance chain, so the windowless pointer also serves
    // requests for the Ex and plain versions. Plain IOleInPlaceSite has no option and is offered
    // in every setup.
    if (riid == IID_IUnknown || riid == IID_IOleClientSite) {
      *ppv = static_cast<IOleClientSite*>(this);
    } else if ((riid == IID_IOleInPlaceSiteWindowless && options_.windowless) ||
               (riid == IID_IOleInPlaceSiteEx && options_.extended) || riid == IID_IOleInPlaceSite) {
      *ppv = static_cast<IOleInPlaceSiteWindowless*>(this);
    } else if (riid == IID_IServiceProvider && options_.services) {
      *ppv = static_cast<IServiceProvider*>(this);
    } else if ((riid == ShockwaveFlashObjects::DIID__IShockwaveFlashEvents && options_.eventsInterface) ||
               (riid == IID_IDispatch && options_.dispatch)) {
      *ppv = static_cast<ShockwaveFlashObjects::_IShockwaveFlashEvents*>(this);
    } else {
      return E_NOINTERFACE;
    }
    // Reached only when a pointer was handed out; a refused request leaves the count unchanged and
    // the output null.
    AddRef();
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs; }
  // The count is unsigned, so one Release too many turns 0 into the largest ULONG instead of a
  // negative number.
  ULONG STDMETHODCALLTYPE Release() override { return --refs; }

  // ---- IOleClientSite ----
  HRESULT STDMETHODCALLTYPE SaveObject() override { return Unexpected("SaveObject"); }
  HRESULT STDMETHODCALLTYPE GetMoniker(DWORD, DWORD, IMoniker**) override { return Unexpected("GetMoniker"); }
  HRESULT STDMETHODCALLTYPE GetContainer(IOleContainer** out) override {
    *out = nullptr;
    // Having no container is an ordinary answer here, so the request is neither logged nor counted
    // as unexpected.
    return E_NOINTERFACE;
  }
  HRESULT STDMETHODCALLTYPE ShowObject() override { return Record("ShowObject", S_OK); }
  HRESULT STDMETHODCALLTYPE OnShowWindow(BOOL) override { return Record("OnShowWindow", S_OK); }
  HRESULT STDMETHODCALLTYPE RequestNewObjectLayout() override { return Unexpected("RequestNewObjectLayout"); }

  // ---- IOleWindow ----
  HRESULT STDMETHODCALLTYPE GetWindow(HWND* out) override {
    *out = host_;
    return Record("GetWindow", S_OK);
  }
  HRESULT STDMETHODCALLTYPE ContextSensitiveHelp(BOOL) override { return Unexpected("ContextSensitiveHelp"); }

  // ---- IOleInPlaceSite ----
  HRESULT STDMETHODCALLTYPE CanInPlaceActivate() override { return Record("CanInPlaceActivate", options_.canActivate); }
  HRESULT STDMETHODCALLTYPE OnInPlaceActivate() override { return Record("OnInPlaceActivate", S_OK); }
  HRESULT STDMETHODCALLTYPE OnUIActivate() override { return Record("OnUIActivate", S_OK); }
  // Succeeds with null frame and document pointers, so the caller must check them before use. The
  // clip equals the position, which by default is 320 by 240 at the origin, so nothing is cut off.
  HRESULT STDMETHODCALLTYPE GetWindowContext(IOleInPlaceFrame** frame, IOleInPlaceUIWindow** document, LPRECT position,
                                             LPRECT clip, LPOLEINPLACEFRAMEINFO info) override {
    // Like the shell's site: no frame of its own is handed out here, only the geometry.
    *frame = nullptr;
    *document = nullptr;
    *position = options_.position;
    *clip = options_.position;
    // The caller has to fill in the structure size before the call. A wrong size is logged, but
    // the call still succeeds, so the test run continues and the complaint shows in the list.
    if (info->cb != sizeof(OLEINPLACEFRAMEINFO)) calls.push_back("unexpected frame info size");
    info->fMDIApp = FALSE;
    info->hwndFrame = host_;
    info->haccel = nullptr;
    info->cAccelEntries = 0;
    return Record("GetWindowContext", S_OK);
  }
  HRESULT STDMETHODCALLTYPE Scroll(SIZE) override { return Unexpected("Scroll"); }
  HRESULT STDMETHODCALLTYPE OnUIDeactivate(BOOL) override { return Record("OnUIDeactivate", S_OK); }
  HRESULT STDMETHODCALLTYPE OnInPlaceDeactivate() override { return Record("OnInPlaceDeactivate", S_OK); }
  HRESULT STDMETHODCALLTYPE DiscardUndoState() override { return Unexpected("DiscardUndoState"); }
  HRESULT STDMETHODCALLTYPE DeactivateAndUndo() override { return Unexpected("DeactivateAndUndo"); }
  HRESULT STDMETHODCALLTYPE OnPosRectChange(LPCRECT) override { return Record("OnPosRectChange", S_OK); }

  // ---- IOleInPlaceSiteEx ----
  HRESULT STDMETHODCALLTYPE OnInPlaceActivateEx(BOOL* noRedraw, DWORD flags) override {
    // Offering the windowless interface does not permit its use: activation with this flag logs
    // the complaint first and then the normal OnInPlaceActivateEx entry.
    if (flags & ACTIVATE_WINDOWLESS) calls.push_back("unexpected windowless activation");
    // The output pointer may be null. FALSE tells the control that it still has to redraw itself
    // on activation.
    if (noRedraw) *noRedraw = FALSE;
    return Record("OnInPlaceActivateEx", S_OK);
  }
  HRESULT STDMETHODCALLTYPE OnInPlaceDeactivateEx(BOOL) override { return Record("OnInPlaceDeactivateEx", S_OK); }
  HRESULT STDMETHODCALLTYPE RequestUIActivate() override { return Record("RequestUIActivate", S_OK); }

  // ---- IOleInPlaceSiteWindowless: a windowed control uses none of these ----
  HRESULT STDMETHODCALLTYPE CanWindowlessActivate() override { return Unexpected("CanWindowlessActivate"); }
  HRESULT STDMETHODCALLTYPE GetCapture() override { return Unexpected("GetCapture"); }
  HRESULT STDMETHODCALLTYPE SetCapture(BOOL) override { return Unexpected("SetCapture"); }
  HRESULT STDMETHODCALLTYPE GetFocus() override { return Unexpected("GetFocus"); }
  HRESULT STDMETHODCALLTYPE SetFocus(BOOL) override { return Unexpected("SetFocus"); }
  HRESULT STDMETHODCALLTYPE GetDC(LPCRECT, DWORD, HDC*) override { return Unexpected("GetDC"); }
  HRESULT STDMETHODCALLTYPE ReleaseDC(HDC) override { return Unexpected("ReleaseDC"); }
  HRESULT STDMETHODCALLTYPE InvalidateRect(LPCRECT, BOOL) override { return Unexpected("InvalidateRect"); }
  HRESULT STDMETHODCALLTYPE InvalidateRgn(HRGN, BOOL) override { return Unexpected("InvalidateRgn"); }
  HRESULT STDMETHODCALLTYPE ScrollRect(INT, INT, LPCRECT, LPCRECT) override { return Unexpected("ScrollRect"); }
  HRESULT STDMETHODCALLTYPE AdjustRect(LPRECT) override { return Unexpected("AdjustRect"); }
  HRESULT STDMETHODCALLTYPE OnDefWindowMessage(UINT, WPARAM, LPARAM, LRESULT*) override {
    return Unexpected("OnDefWindowMessage");
  }

  // ---- IServiceProvider: hands out a real DirectDraw object, as the shell's site does ----
  HRESULT STDMETHODCALLTYPE QueryService(REFGUID service, REFIID riid, void** ppv) override {
    // Logged before the check, so a wrong request leaves two entries: this one and the complaint.
    calls.push_back("QueryService");
    // The service is named by the DirectDraw3 identifier while the interface asked for is
    // DirectDraw4. Just this pair is accepted.
    if (service != IID_IDirectDraw3 || riid != IID_IDirectDraw4) {
      calls.push_back("unexpected service request");
      return E_NOINTERFACE;
    }
    return CoCreateInstance(CLSID_DirectDraw, nullptr, CLSCTX_INPROC_SERVER, IID_IDirectDraw4, ppv);
  }

  // ---- the event sink ----
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT*) override { return Unexpected("GetTypeInfoCount"); }
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return Unexpected("GetTypeInfo"); }
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override {
    return Unexpected("GetIDsOfNames");
  }
  HRESULT STDMETHODCALLTYPE Invoke(DISPID dispid, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT*, EXCEPINFO*,
                                   UINT*) override {
    if (dispid == ShockwaveFlashObjects::DISPID_FLASHCALL) {
      // The variant type is checked before the union is read, because bstrVal means something only
      // for VT_BSTR. A malformed event is logged and still answered with S_OK.
      if (!params || params->cArgs != 1 || params->rgvarg[0].vt != VT_BSTR) {
        calls.push_back("unexpected FlashCall arguments");
        return S_OK;
      }
      BSTR text = params->rgvarg[0].bstrVal;
      // The length comes from the BSTR itself, so embedded zero characters survive. The copy is
      // needed because the argument belongs to the caller and may be gone after the event.
      std::u16string request(text, SysStringLen(text));
      flashCalls.push_back(request);
      calls.push_back("FlashCall");
      // Runs after both records are made, so whatever the callback causes is logged behind this
      // "FlashCall" entry.
      if (onFlashCall) onFlashCall(request);
    } else if (dispid == DISPID_READYSTATECHANGE) {
      if (!params || params->cArgs != 1 || params->rgvarg[0].vt != VT_I4) {
        calls.push_back("unexpected ready-state arguments");
        return S_OK;
      }
      readyStates.push_back(params->rgvarg[0].lVal);
      calls.push_back("ReadyStateChange");
    } else {
      // Other events are accepted and logged by number, not flagged: an event with id 7 would
      // appear as "event 7".
      calls.push_back("event " + std::to_string(dispid));
    }
    return S_OK;
  }

 private:
  HRESULT Record(const char* name, HRESULT answer) {
    calls.push_back(name);
    return answer;
  }
  // Besides logging, it returns a failure, so the control also meets a site that does not support
  // the call.
  HRESULT Unexpected(const char* name) {
    calls.push_back(std::string("unexpected ") + name);
    return E_NOTIMPL;
  }

  // Borrowed from the test, given out as both the site window and the frame window, and not
  // destroyed here.
  HWND host_;
  SiteOptions options_;
};

}  // namespace nubo::player::testing
