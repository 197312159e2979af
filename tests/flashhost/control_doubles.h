// COM doubles for the player control's faces, each a separate object so a test can tell which
// face the site touches: every call is written to one shared log, references are counted per
// face, and a call a test did not expect fails the test.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/player/shockwave_flash.h"

namespace doubles {

using Log = std::vector<std::string>;

// Log entries are byte strings, so each UTF-16 unit from 128 up becomes one '?'; a surrogate pair
// gives two.
inline std::string Narrow(const std::u16string& text) {
  std::string out;
  for (char16_t c : text) out.push_back(c < 128 ? static_cast<char>(c) : '?');
  return out;
}
// A null BSTR is a valid empty string and reads as one here. The length comes from SysStringLen,
// so embedded null characters survive where a scan for the terminator would stop early.
inline std::u16string Text(BSTR text) { return text ? std::u16string(text, SysStringLen(text)) : std::u16string(); }

// Expands to two statements, the second a return, so it has to stand in a braced body and end it.
// ADD_FAILURE marks the test as failed without stopping it; the calling code gets E_NOTIMPL and
// carries on.
#define DOUBLE_UNEXPECTED(name)                \
  ADD_FAILURE() << "unexpected call " << name; \
  return E_NOTIMPL

// Counting and logging shared by every face.
template <class I>
class Face : public I {
 public:
  Face(const char* name, Log& log) : name(name), log(log) {}
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    // IUnknown is the one interface answered here. Asking for the face's own interface gives
    // E_NOINTERFACE and a null pointer, so a face that must offer more overrides this method, as
    // ControlDouble does.
    if (riid == IID_IUnknown) {
      *ppv = static_cast<I*>(this);
      AddRef();
      return S_OK;
    }
    return E_NOINTERFACE;
  }
  // AddRef leaves no log entry, unlike Release, so an expected log lists the references given back
  // but not those taken.
  ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(++refs); }
  // Reaching zero deletes nothing. A double can therefore be a plain member or local, and a test
  // can still read refs and the log after the last release.
  ULONG STDMETHODCALLTYPE Release() override {
    log.push_back(name + ".Release");
    return static_cast<ULONG>(--refs);
  }
  std::string name;
  // Held by reference and written to on Release, so the log has to outlive whatever still holds a
  // reference to this face.
  Log& log;
  // Starts at 0, not at 1 as a newly created COM object would. A test that hands a double to an
  // owning pointer calls AddRef first; a count below 0 means one release too many.
  long refs = 0;
};

// Accepts a sink and hands out the fixed cookie 7, which a test can look for in the site and again
// in the Unadvise entry of the log.
class ConnectionPointDouble : public Face<IConnectionPoint> {
 public:
  explicit ConnectionPointDouble(Log& log) : Face("connectionPoint", log) {}
  HRESULT STDMETHODCALLTYPE GetConnectionInterface(IID*) override { DOUBLE_UNEXPECTED("GetConnectionInterface"); }
  HRESULT STDMETHODCALLTYPE GetConnectionPointContainer(IConnectionPointContainer**) override {
    DOUBLE_UNEXPECTED("GetConnectionPointContainer");
  }
  HRESULT STDMETHODCALLTYPE Advise(IUnknown* sinkObject, DWORD* cookie) override {
    log.push_back("connectionPoint.Advise");
    // The attempt is already in the log at this point. A refused call leaves both sink and cookie
    // as they were.
    if (FAILED(adviseResult)) return adviseResult;
    // Kept without AddRef, so the double does not prolong the sink's life; it serves to compare
    // addresses while the site exists.
    sink = sinkObject;
    *cookie = 7;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Unadvise(DWORD cookie) override {
    // The cookie goes into the log unchecked, so a test sees a wrong one in the text. The sink
    // pointer is not cleared.
    log.push_back("connectionPoint.Unadvise(" + std::to_string(cookie) + ")");
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE EnumConnections(IEnumConnections**) override { DOUBLE_UNEXPECTED("EnumConnections"); }
  // Set to a failure code to make Advise refuse the connection.
  HRESULT adviseResult = S_OK;
  IUnknown* sink = nullptr;
};

class ConnectionPointsDouble : public Face<IConnectionPointContainer> {
 public:
  ConnectionPointsDouble(Log& log, ConnectionPointDouble& point) : Face("connectionPoints", log), point(point) {}
  HRESULT STDMETHODCALLTYPE EnumConnectionPoints(IEnumConnectionPoints**) override {
    DOUBLE_UNEXPECTED("EnumConnectionPoints");
  }
  HRESULT STDMETHODCALLTYPE FindConnectionPoint(REFIID riid, IConnectionPoint** found) override {
    log.push_back("connectionPoints.FindConnectionPoint");
    // A wrong interface id fails the test, but the call still goes on to answer as configured.
    EXPECT_TRUE(riid == ShockwaveFlashObjects::DIID__IShockwaveFlashEvents);
    *found = nullptr;
    if (FAILED(findResult)) return findResult;
    // The pointer handed out carries a reference that the caller must release, as COM requires of
    // out parameters. The failure path above takes none and leaves the out pointer null.
    point.AddRef();
    *found = &point;
    return S_OK;
  }
  ConnectionPointDouble& point;
  HRESULT findResult = S_OK;
};

// Records calls in two ways: property calls, LoadMovie and the container query go to the shared
// log in order, while CallFunction and SetReturnValue fill their own vectors and do not show up in
// the log.
class ControlDouble : public Face<ShockwaveFlashObjects::IShockwaveFlash> {
 public:
  // Without a container the control behaves like one that offers no events: the query below fails.
  explicit ControlDouble(Log& log, IConnectionPointContainer* points = nullptr)
      : Face("control", log), points(points) {}

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
    // Handled before the base class, which would turn this interface down. The query is logged
    // even when it fails, and a null points gives E_NOINTERFACE together with a null out pointer.
    if (riid == IID_IConnectionPointContainer) {
      log.push_back("control.QueryInterface(IConnectionPointContainer)");
      *ppv = points;
      if (!points) return E_NOINTERFACE;
      // The reference is counted on the container face, not on the control, so a test can check
      // the two separately.
      points->AddRef();
      return S_OK;
    }
    return Face::QueryInterface(riid, ppv);
  }

  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT*) override { DOUBLE_UNEXPECTED("GetTypeInfoCount"); }
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { DOUBLE_UNEXPECTED("GetTypeInfo"); }
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override {
    DOUBLE_UNEXPECTED("GetIDsOfNames");
  }
  HRESULT STDMETHODCALLTYPE Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
    DOUBLE_UNEXPECTED("Invoke");
  }
  HRESULT STDMETHODCALLTYPE get_ReadyState(long*) override { DOUBLE_UNEXPECTED("get_ReadyState"); }
  HRESULT STDMETHODCALLTYPE get_TotalFrames(long*) override { DOUBLE_UNEXPECTED("get_TotalFrames"); }
  HRESULT STDMETHODCALLTYPE get_Playing(VARIANT_BOOL*) override { DOUBLE_UNEXPECTED("get_Playing"); }
  HRESULT STDMETHODCALLTYPE put_Playing(VARIANT_BOOL) override { DOUBLE_UNEXPECTED("put_Playing"); }
  HRESULT STDMETHODCALLTYPE get_BackgroundColor(long*) override { DOUBLE_UNEXPECTED("get_BackgroundColor"); }
  HRESULT STDMETHODCALLTYPE put_BackgroundColor(long colour) override {
    // The colour is logged in decimal, so expected entries have to spell it that way too.
    return Logged("put_BackgroundColor(" + std::to_string(colour) + ")");
  }
  HRESULT STDMETHODCALLTYPE get_Movie(BSTR*) override { DOUBLE_UNEXPECTED("get_Movie"); }
  HRESULT STDMETHODCALLTYPE put_Movie(BSTR) override { DOUBLE_UNEXPECTED("put_Movie"); }
  HRESULT STDMETHODCALLTYPE Play() override { DOUBLE_UNEXPECTED("Play"); }
  HRESULT STDMETHODCALLTYPE Stop() override { DOUBLE_UNEXPECTED("Stop"); }
  HRESULT STDMETHODCALLTYPE IsPlaying(VARIANT_BOOL*) override { DOUBLE_UNEXPECTED("IsPlaying"); }
  HRESULT STDMETHODCALLTYPE PercentLoaded(long*) override { DOUBLE_UNEXPECTED("PercentLoaded"); }
  // The version is written before the result is chosen, so the caller's variable is set even when
  // this call is made to fail.
  HRESULT STDMETHODCALLTYPE FlashVersion(long* version) override {
    *version = 0x0A000000;
    return Logged("FlashVersion");
  }
  HRESULT STDMETHODCALLTYPE get_WMode(BSTR*) override { DOUBLE_UNEXPECTED("get_WMode"); }
  HRESULT STDMETHODCALLTYPE put_WMode(BSTR mode) override { return Logged("put_WMode(" + Narrow(Text(mode)) + ")"); }
  HRESULT STDMETHODCALLTYPE get_Scale(BSTR*) override { DOUBLE_UNEXPECTED("get_Scale"); }
  HRESULT STDMETHODCALLTYPE put_Scale(BSTR scale) override { return Logged("put_Scale(" + Narrow(Text(scale)) + ")"); }
  HRESULT STDMETHODCALLTYPE get_EmbedMovie(VARIANT_BOOL*) override { DOUBLE_UNEXPECTED("get_EmbedMovie"); }
  HRESULT STDMETHODCALLTYPE put_EmbedMovie(VARIANT_BOOL embed) override {
    // VARIANT_TRUE is -1, so switching embedding on would be logged as put_EmbedMovie(-1) and
    // switching it off as put_EmbedMovie(0).
    return Logged("put_EmbedMovie(" + std::to_string(embed) + ")");
  }
  HRESULT STDMETHODCALLTYPE LoadMovie(int layer, BSTR url) override {
    return Logged("LoadMovie(" + std::to_string(layer) + "," + Narrow(Text(url)) + ")");
  }
  HRESULT STDMETHODCALLTYPE get_FlashVars(BSTR*) override { DOUBLE_UNEXPECTED("get_FlashVars"); }
  HRESULT STDMETHODCALLTYPE put_FlashVars(BSTR vars) override {
    return Logged("put_FlashVars(" + Narrow(Text(vars)) + ")");
  }
  HRESULT STDMETHODCALLTYPE CallFunction(BSTR request, BSTR* response) override {
    // Request and thread are recorded before onCall runs, so the callback already finds its own
    // call in the lists, and nested calls appear in the order they began.
    requests.push_back(Text(request));
    callThreads.push_back(GetCurrentThreadId());
    std::u16string answer;
    // With no callback set, the call succeeds with an empty answer. On success the response is a
    // new BSTR that the caller has to free; on failure it is null.
    HRESULT result = onCall ? onCall(Text(request), &answer) : S_OK;
    *response = SUCCEEDED(result) ? SysAllocStringLen(answer.data(), static_cast<UINT>(answer.size())) : nullptr;
    return result;
  }
  HRESULT STDMETHODCALLTYPE SetReturnValue(BSTR value) override {
    // The value is recorded before the result is chosen, so a refused answer can still be
    // inspected. The name is compared whole here, not as a prefix as in Logged.
    returnValues.push_back(Text(value));
    return failing == "SetReturnValue" ? E_FAIL : S_OK;
  }

  // Every logged property call answers this for the one call named in `failing`.
  HRESULT Logged(const std::string& call) {
    log.push_back("control." + call);
    // rfind from position 0 tests for a prefix: "put_WMode" matches "put_WMode(direct)" whatever
    // the argument. An empty name is a prefix of any text, so without the second test each logged
    // call would fail by default.
    return call.rfind(failing, 0) == 0 && !failing.empty() ? E_FAIL : S_OK;
  }

  IConnectionPointContainer* points;
  std::string failing;
  // Runs synchronously on the thread that called CallFunction, so it can call back into the site
  // while that call is still open.
  std::function<HRESULT(const std::u16string& request, std::u16string* answer)> onCall;
  std::vector<std::u16string> requests;
  // Runs parallel to requests: the same index gives the thread that made that request.
  std::vector<DWORD> callThreads;
  std::vector<std::u16string> returnValues;
};

// Close is the one call this face accepts; the others fail the test.
class OleObjectDouble : public Face<IOleObject> {
 public:
  explicit OleObjectDouble(Log& log) : Face("oleObject", log) {}
  HRESULT STDMETHODCALLTYPE SetClientSite(IOleClientSite*) override { DOUBLE_UNEXPECTED("SetClientSite"); }
  HRESULT STDMETHODCALLTYPE GetClientSite(IOleClientSite**) override { DOUBLE_UNEXPECTED("GetClientSite"); }
  HRESULT STDMETHODCALLTYPE SetHostNames(LPCOLESTR, LPCOLESTR) override { DOUBLE_UNEXPECTED("SetHostNames"); }
  HRESULT STDMETHODCALLTYPE Close(DWORD option) override {
    // The option is logged as a number, so OLECLOSE_NOSAVE reads oleObject.Close(1).
    log.push_back("oleObject.Close(" + std::to_string(option) + ")");
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE SetMoniker(DWORD, IMoniker*) override { DOUBLE_UNEXPECTED("SetMoniker"); }
  HRESULT STDMETHODCALLTYPE GetMoniker(DWORD, DWORD, IMoniker**) override { DOUBLE_UNEXPECTED("GetMoniker"); }
  HRESULT STDMETHODCALLTYPE InitFromData(IDataObject*, BOOL, DWORD) override { DOUBLE_UNEXPECTED("InitFromData"); }
  HRESULT STDMETHODCALLTYPE GetClipboardData(DWORD, IDataObject**) override { DOUBLE_UNEXPECTED("GetClipboardData"); }
  HRESULT STDMETHODCALLTYPE DoVerb(LONG, LPMSG, IOleClientSite*, LONG, HWND, LPCRECT) override {
    DOUBLE_UNEXPECTED("DoVerb");
  }
  HRESULT STDMETHODCALLTYPE EnumVerbs(IEnumOLEVERB**) override { DOUBLE_UNEXPECTED("EnumVerbs"); }
  HRESULT STDMETHODCALLTYPE Update() override { DOUBLE_UNEXPECTED("Update"); }
  HRESULT STDMETHODCALLTYPE IsUpToDate() override { DOUBLE_UNEXPECTED("IsUpToDate"); }
  HRESULT STDMETHODCALLTYPE GetUserClassID(CLSID*) override { DOUBLE_UNEXPECTED("GetUserClassID"); }
  HRESULT STDMETHODCALLTYPE GetUserType(DWORD, LPOLESTR*) override { DOUBLE_UNEXPECTED("GetUserType"); }
  HRESULT STDMETHODCALLTYPE SetExtent(DWORD, SIZEL*) override { DOUBLE_UNEXPECTED("SetExtent"); }
  HRESULT STDMETHODCALLTYPE GetExtent(DWORD, SIZEL*) override { DOUBLE_UNEXPECTED("GetExtent"); }
  HRESULT STDMETHODCALLTYPE Advise(IAdviseSink*, DWORD*) override { DOUBLE_UNEXPECTED("Advise"); }
  HRESULT STDMETHODCALLTYPE Unadvise(DWORD) override { DOUBLE_UNEXPECTED("Unadvise"); }
  HRESULT STDMETHODCALLTYPE EnumAdvise(IEnumSTATDATA**) override { DOUBLE_UNEXPECTED("EnumAdvise"); }
  HRESULT STDMETHODCALLTYPE GetMiscStatus(DWORD, DWORD*) override { DOUBLE_UNEXPECTED("GetMiscStatus"); }
  HRESULT STDMETHODCALLTYPE SetColorScheme(LOGPALETTE*) override { DOUBLE_UNEXPECTED("SetColorScheme"); }
};

class InPlaceObjectDouble : public Face<IOleInPlaceObject> {
 public:
  explicit InPlaceObjectDouble(Log& log) : Face("inPlaceObject", log) {}
  HRESULT STDMETHODCALLTYPE GetWindow(HWND*) override { DOUBLE_UNEXPECTED("GetWindow"); }
  HRESULT STDMETHODCALLTYPE ContextSensitiveHelp(BOOL) override { DOUBLE_UNEXPECTED("ContextSensitiveHelp"); }
  HRESULT STDMETHODCALLTYPE InPlaceDeactivate() override { DOUBLE_UNEXPECTED("InPlaceDeactivate"); }
  HRESULT STDMETHODCALLTYPE UIDeactivate() override { DOUBLE_UNEXPECTED("UIDeactivate"); }
  // Logs position and clip one after the other with no separator, in the order left, top, right,
  // bottom. Two equal rectangles of 300 by 200 at the origin give
  // SetObjectRects(0,0,300,200)(0,0,300,200); a null pointer gives "none".
  HRESULT STDMETHODCALLTYPE SetObjectRects(LPCRECT position, LPCRECT clip) override {
    auto text = [](LPCRECT r) {
      return r ? "(" + std::to_string(r->left) + "," + std::to_string(r->top) + "," + std::to_string(r->right) + "," +
                     std::to_string(r->bottom) + ")"
               : std::string("none");
    };
    log.push_back("inPlaceObject.SetObjectRects" + text(position) + text(clip));
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE ReactivateAndUndo() override { DOUBLE_UNEXPECTED("ReactivateAndUndo"); }
};

#undef DOUBLE_UNEXPECTED

// A whole control as the site holds it after an attach: one reference in each field.
struct ControlSet {
  // Members are built in declaration order and each later one takes a reference or pointer to an
  // earlier one, so the log comes first, then point, points and control. A copied set would still
  // point into the original.
  Log log;
  ConnectionPointDouble point{log};
  ConnectionPointsDouble points{log, point};
  ControlDouble control{log, &points};
  OleObjectDouble oleObject{log};
  InPlaceObjectDouble inPlaceObject{log};
};

}  // namespace doubles
