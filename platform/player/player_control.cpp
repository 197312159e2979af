// The stand-in player control.
//
// The real player control cannot be had here. This object does the least that makes the shell
// believe it has a working one: it embeds itself in place (a child window of its own inside the
// site's window), connects events through a connection point, takes the display properties and
// start-up parameters, loads movies through the movie loader, starts them from the message loop,
// raises FlashCall synchronously for each ExternalInterface.call and runs published functions for
// CallFunction. It paints the movie's canvas and hands it the user's input (player_stage.cpp); it
// asks its site for DirectDraw only because the real control does, and draws without it.
//
// Lifetime is ordinary COM: the object starts at 0, every face counts on the one counter, and the
// object frees itself when the count reaches 0. While it runs the movie or raises an event it holds
// a reference of its own, so a shell that lets go of the control inside an event finds it intact
// until the event returns.
//
// This file: creation, identity, IDispatch, IOleObject and IConnectionPointContainer. Activation and
// the window are in player_activation.cpp; the player operations and the movie in player_movie.cpp.
#include "platform/player/player_control.h"

#include "platform/player/canvas.h"
#include "platform/player/control_faults.h"
#include "platform/player/stage_picture.h"
#include "platform/win32/com.h"
#include "platform/win32/user.h"

namespace nubo::player {

PlayerControl::PlayerControl() : events_(static_cast<IConnectionPointContainer*>(this)) {}

PlayerControl::~PlayerControl() {
  StopFrameClock();
  DetachMovie();
  InPlaceDeactivate();
  if (clientSite_) clientSite_->Release();
}

HRESULT CreatePlayerControl(REFIID riid, void** ppv) {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  auto* control = new PlayerControl();
  control->AddRef();
  const HRESULT hr = control->QueryInterface(riid, ppv);
  control->Release();
  return hr;
}

void RegisterPlayerControlClass() {
  nubo::win32::RegisterClassObject(ShockwaveFlashObjects::CLSID_ShockwaveFlash, CreatePlayerControl);
}

// ==== identity: the one QueryInterface, AddRef and Release of every face ======================

HRESULT PlayerControl::QueryInterface(REFIID riid, void** ppv) {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  if (riid == IID_IUnknown || riid == IID_IDispatch || riid == ShockwaveFlashObjects::IID_IShockwaveFlash) {
    *ppv = static_cast<ShockwaveFlashObjects::IShockwaveFlash*>(this);
  } else if (riid == IID_IOleObject) {
    *ppv = static_cast<IOleObject*>(this);
  } else if (riid == IID_IOleInPlaceObject || riid == IID_IOleWindow) {
    *ppv = static_cast<IOleInPlaceObject*>(this);
  } else if (riid == IID_IRunnableObject) {
    *ppv = static_cast<IRunnableObject*>(this);
  } else if (riid == IID_IPersistStorage || riid == IID_IPersist) {
    *ppv = static_cast<IPersistStorage*>(this);
  } else if (riid == IID_IConnectionPointContainer) {
    if (FAILED(faults::Check(faults::Step::QueryConnectionPointContainer))) return E_NOINTERFACE;
    *ppv = static_cast<IConnectionPointContainer*>(this);
  } else {
    return E_NOINTERFACE;
  }
  AddRef();
  return S_OK;
}

ULONG PlayerControl::AddRef() { return ++refs_; }

ULONG PlayerControl::Release() {
  const ULONG left = --refs_;
  if (left == 0) delete this;
  return left;
}

// ==== IDispatch face: late binding is not offered; the shell calls the vtable ===================

HRESULT PlayerControl::GetTypeInfoCount(UINT* pctinfo) {
  if (!pctinfo) return E_POINTER;
  *pctinfo = 0;
  return S_OK;
}

HRESULT PlayerControl::GetTypeInfo(UINT, LCID, ITypeInfo** ppTInfo) {
  if (ppTInfo) *ppTInfo = nullptr;
  return E_NOTIMPL;
}

HRESULT PlayerControl::GetIDsOfNames(REFIID, LPOLESTR*, UINT cNames, LCID, DISPID* rgDispId) {
  for (UINT i = 0; rgDispId && i < cNames; ++i) rgDispId[i] = DISPID_UNKNOWN;
  return DISP_E_UNKNOWNNAME;
}

HRESULT PlayerControl::Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) {
  return DISP_E_MEMBERNOTFOUND;
}

// ==== IPersistStorage face: OleCreate initialises the control in the site's storage; the control
// keeps no state there and holds no reference to it ===========================================

HRESULT PlayerControl::GetClassID(CLSID* pClassID) {
  if (!pClassID) return E_POINTER;
  *pClassID = ShockwaveFlashObjects::CLSID_ShockwaveFlash;
  return S_OK;
}

HRESULT PlayerControl::IsDirty() { return S_FALSE; }
HRESULT PlayerControl::InitNew(IStorage* pStg) { return pStg ? S_OK : E_POINTER; }
HRESULT PlayerControl::Load(IStorage* pStg) { return pStg ? S_OK : E_POINTER; }
HRESULT PlayerControl::Save(IStorage* pStgSave, BOOL) { return pStgSave ? S_OK : E_POINTER; }
HRESULT PlayerControl::SaveCompleted(IStorage*) { return S_OK; }
HRESULT PlayerControl::HandsOffStorage() { return S_OK; }

// ==== IOleObject face ===========================================================================

HRESULT PlayerControl::SetClientSite(IOleClientSite* pClientSite) {
  if (pClientSite) pClientSite->AddRef();
  IOleClientSite* old = clientSite_;
  clientSite_ = pClientSite;
  if (old) old->Release();
  return S_OK;
}

HRESULT PlayerControl::GetClientSite(IOleClientSite** ppClientSite) {
  if (!ppClientSite) return E_POINTER;
  *ppClientSite = clientSite_;
  if (clientSite_) clientSite_->AddRef();
  return S_OK;
}

HRESULT PlayerControl::SetHostNames(LPCOLESTR, LPCOLESTR) { return S_OK; }

HRESULT PlayerControl::Close(DWORD) {
  // Nothing is ever dirty, so every save option closes alike: stop the movie, leave the site.
  AddRef();
  DetachMovie();
  started_ = false;
  startWhenActive_ = false;
  playing_ = false;
  ++loadGeneration_;  // a start already posted finds nothing to start
  InPlaceDeactivate();
  SetClientSite(nullptr);
  Release();
  return S_OK;
}

HRESULT PlayerControl::SetMoniker(DWORD, IMoniker*) { return E_NOTIMPL; }

HRESULT PlayerControl::GetMoniker(DWORD, DWORD, IMoniker** ppmk) {
  if (ppmk) *ppmk = nullptr;
  return E_NOTIMPL;
}

HRESULT PlayerControl::InitFromData(IDataObject*, BOOL, DWORD) { return E_NOTIMPL; }

HRESULT PlayerControl::GetClipboardData(DWORD, IDataObject** ppDataObject) {
  if (ppDataObject) *ppDataObject = nullptr;
  return E_NOTIMPL;
}

HRESULT PlayerControl::DoVerb(LONG iVerb, LPMSG, IOleClientSite* pActiveSite, LONG, HWND, LPCRECT) {
  switch (iVerb) {
    case OLEIVERB_PRIMARY:
    case OLEIVERB_SHOW:
    case OLEIVERB_UIACTIVATE:
    case OLEIVERB_INPLACEACTIVATE: {
      if (!activationVerb_) activationVerb_ = iVerb;
      HRESULT hr = ActivateInPlace(pActiveSite ? pActiveSite : clientSite_);
      if (SUCCEEDED(hr) && iVerb != OLEIVERB_INPLACEACTIVATE) TakeFocusOnActivation();
      return hr;
    }
    case OLEIVERB_HIDE:
      if (window_) ShowWindow(window_, SW_HIDE);
      return S_OK;
    default:
      return E_NOTIMPL;
  }
}

HRESULT PlayerControl::GetRunningClass(CLSID* lpClsid) {
  if (!lpClsid) return E_INVALIDARG;
  *lpClsid = ShockwaveFlashObjects::CLSID_ShockwaveFlash;
  return S_OK;
}

HRESULT PlayerControl::EnumVerbs(IEnumOLEVERB** ppEnumOleVerb) {
  if (ppEnumOleVerb) *ppEnumOleVerb = nullptr;
  return E_NOTIMPL;
}

HRESULT PlayerControl::Update() { return S_OK; }

HRESULT PlayerControl::IsUpToDate() { return S_OK; }

HRESULT PlayerControl::GetUserClassID(CLSID* pClsid) {
  if (!pClsid) return E_POINTER;
  *pClsid = ShockwaveFlashObjects::CLSID_ShockwaveFlash;
  return S_OK;
}

HRESULT PlayerControl::GetUserType(DWORD, LPOLESTR* pszUserType) {
  if (pszUserType) *pszUserType = nullptr;
  return E_NOTIMPL;
}

HRESULT PlayerControl::SetExtent(DWORD, SIZEL* psizel) {
  if (!psizel) return E_INVALIDARG;
  extent_ = *psizel;
  return S_OK;
}

HRESULT PlayerControl::GetExtent(DWORD, SIZEL* psizel) {
  if (!psizel) return E_INVALIDARG;
  *psizel = extent_;
  return S_OK;
}

HRESULT PlayerControl::Advise(IAdviseSink*, DWORD* pdwConnection) {
  if (pdwConnection) *pdwConnection = 0;
  return E_NOTIMPL;
}

HRESULT PlayerControl::Unadvise(DWORD) { return E_NOTIMPL; }

HRESULT PlayerControl::EnumAdvise(IEnumSTATDATA** ppenumAdvise) {
  if (ppenumAdvise) *ppenumAdvise = nullptr;
  return E_NOTIMPL;
}

HRESULT PlayerControl::GetMiscStatus(DWORD, DWORD* pdwStatus) {
  if (!pdwStatus) return E_POINTER;
  *pdwStatus = 0;
  return S_OK;
}

HRESULT PlayerControl::SetColorScheme(LOGPALETTE*) { return E_NOTIMPL; }

// ==== IConnectionPointContainer face: one connection point, for the events ======================

HRESULT PlayerControl::EnumConnectionPoints(IEnumConnectionPoints** ppEnum) {
  if (ppEnum) *ppEnum = nullptr;
  return E_NOTIMPL;
}

HRESULT PlayerControl::FindConnectionPoint(REFIID riid, IConnectionPoint** ppCP) {
  if (!ppCP) return E_POINTER;
  *ppCP = nullptr;
  if (HRESULT hr = faults::Check(faults::Step::FindConnectionPoint); FAILED(hr)) return hr;
  if (riid != ShockwaveFlashObjects::DIID__IShockwaveFlashEvents) return CONNECT_E_NOCONNECTION;
  events_.AddRef();
  *ppCP = &events_;
  return S_OK;
}

}  // namespace nubo::player
