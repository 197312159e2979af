#include "flashhost/flash_wnd.h"

#include <utility>

#include "bridge/bstr_text.h"
#include "bridge/call_flash.h"
#include "bridge/xml_text.h"
#include "flashhost/com_error.h"

using ShockwaveFlashObjects::CLSID_ShockwaveFlash;
using ShockwaveFlashObjects::DIID__IShockwaveFlashEvents;
using ShockwaveFlashObjects::DISPID_FLASHCALL;

CFlashWnd1::CFlashWnd1(bool reportRightClick)
    : reportRightClick(reportRightClick), context(std::make_unique<BridgeContext>()) {
  clsid = CLSID_ShockwaveFlash;
}

CFlashWnd1::~CFlashWnd1() {
  directDraw.reset();
  // The context goes before the control: its file stream service finishes its queued work first.
  context.reset();
}

HRESULT STDMETHODCALLTYPE CFlashWnd1::QueryInterface(REFIID riid, void** ppvObject) {
  HRESULT result = COleContainerWnd::QueryInterface(riid, ppvObject);
  if (result != E_NOINTERFACE) return result;
  void* face = nullptr;
  if (riid == DIID__IShockwaveFlashEvents) {
    face = static_cast<ShockwaveFlashObjects::_IShockwaveFlashEvents*>(this);
  } else if (riid == IID_IServiceProvider) {
    face = static_cast<ShockwaveFlashObjects::IServiceProvider*>(this);
  }
  *ppvObject = face;
  if (!face) return E_NOINTERFACE;
  AddRef();
  return S_OK;
}

ULONG STDMETHODCALLTYPE CFlashWnd1::AddRef() { return COleContainerWnd::AddRef(); }
ULONG STDMETHODCALLTYPE CFlashWnd1::Release() { return COleContainerWnd::Release(); }

bool CFlashWnd1::OnConfigure() {
  long version = 0;
  ThrowIfFailed(control->FlashVersion(&version));

  if (FAILED(control->QueryInterface(IID_IConnectionPointContainer, connectionPoints.put_void())) ||
      !connectionPoints) {
    connectionPoints.release();  // a failed call hands out no reference, whatever it left
    return false;
  }
  if (FAILED(connectionPoints->FindConnectionPoint(DIID__IShockwaveFlashEvents, connectionPoint.put())) ||
      !connectionPoint) {
    connectionPoint.release();
    return false;
  }
  DWORD cookie = 0;
  if (FAILED(connectionPoint->Advise(static_cast<ShockwaveFlashObjects::_IShockwaveFlashEvents*>(this), &cookie))) {
    return false;
  }
  adviseCookie = cookie;

  ThrowIfFailed(control->put_WMode(Bstr(u"direct").get()));
  ThrowIfFailed(control->put_Scale(Bstr(u"showAll").get()));
  ThrowIfFailed(control->put_BackgroundColor(0x869CA7));
  ThrowIfFailed(control->put_EmbedMovie(VARIANT_FALSE));
  return true;
}

HRESULT STDMETHODCALLTYPE CFlashWnd1::GetTypeInfoCount(UINT*) { return E_NOTIMPL; }
HRESULT STDMETHODCALLTYPE CFlashWnd1::GetTypeInfo(UINT, LCID, ITypeInfo**) { return E_NOTIMPL; }
HRESULT STDMETHODCALLTYPE CFlashWnd1::GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) { return E_NOTIMPL; }

HRESULT STDMETHODCALLTYPE CFlashWnd1::Invoke(DISPID dispIdMember, REFIID, LCID, WORD, DISPPARAMS* pDispParams, VARIANT*,
                                             EXCEPINFO*, UINT*) {
  // FlashCall is the only event the shell serves; the ready-state change and the rest pass by.
  if (dispIdMember == DISPID_FLASHCALL && pDispParams && pDispParams->cArgs > 0 && pDispParams->rgvarg) {
    // The one argument stands last in rgvarg, which holds the arguments in reverse order. Only a
    // string is read as the request: any other variant holds no text pointer to follow, and is
    // an empty request, which the movie's call still gets an answer to.
    const VARIANT& argument = pDispParams->rgvarg[pDispParams->cArgs - 1];
    try {
      // The router reads the event's own text: what it keeps, it copies out.
      const BSTR text = argument.vt == VT_BSTR ? argument.bstrVal : nullptr;
      OnFlashCall(text ? std::u16string_view(text, SysStringLen(text)) : std::u16string_view());
    } catch (...) {
      // Out of memory answering: the movie's call gets no answer.
    }
  }
  return S_OK;
}

void CFlashWnd1::OnFlashCall(std::u16string_view request) {
  std::u16string answer = requestHandler ? requestHandler(request.data(), request.size(), *context) : std::u16string();
  // The control parses the answer as XML, so its special characters are escaped.
  std::u16string value = u"<string>";
  AppendXmlEscaped(value, answer, false);
  value += u"</string>";
  if (control) control->SetReturnValue(Bstr(value).get());
}

LRESULT CFlashWnd1::HandleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (reportRightClick && (message == WM_RBUTTONDOWN || message == WM_RBUTTONUP)) {
    if (message == WM_RBUTTONUP) {
      std::u16string position[] = {DecimalText(LOWORD(lParam)), DecimalText(HIWORD(lParam))};
      try {
        CallFlash(*context, u"rightMouseClick", position);
      } catch (...) {
        // A report that cannot be queued is lost, like a call the control refuses.
      }
    }
    return 0;  // the control never sees the right button, so it shows no menu of its own
  }
  return COleContainerWnd::HandleMessage(window, message, wParam, lParam);
}

HRESULT STDMETHODCALLTYPE CFlashWnd1::QueryService(REFGUID guidService, REFIID, void** ppvObject) {
  if (guidService != IID_IDirectDraw3) return E_NOINTERFACE;
  if (!ppvObject) return E_POINTER;
  if (!directDraw) {
    void* created = nullptr;
    if (FAILED(CoCreateInstance(CLSID_DirectDraw, nullptr, CLSCTX_INPROC_SERVER, IID_IDirectDraw4, &created)) ||
        !created) {
      return E_NOINTERFACE;  // nothing kept: the next request tries again
    }
    directDraw.reset(static_cast<IDirectDraw4*>(created));
  }
  *ppvObject = directDraw.get();
  directDraw->AddRef();
  return S_OK;
}
