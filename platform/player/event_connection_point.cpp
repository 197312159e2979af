/*
 * Hands the control's events to the sinks that Advise has stored, in cookie order. Advise keeps
 * the reference QueryInterface gave it, and Unadvise or the destructor gives it back. Sink code
 * may call back into this object from Release or Invoke, so neither is called while sinks_ is
 * being walked or changed.
 */
#include "platform/player/event_connection_point.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "platform/player/control_faults.h"
#include "platform/player/shockwave_flash.h"

namespace nubo::player {

EventConnectionPoint::~EventConnectionPoint() {
  // Moved to a local first, so a sink that calls Unadvise from its Release cannot erase from the
  // map this loop walks.
  auto sinks = std::move(sinks_);
  for (auto& [cookie, sink] : sinks) sink->Release();
}

HRESULT EventConnectionPoint::QueryInterface(REFIID riid, void** ppv) {
  if (!ppv) return E_POINTER;
  if (riid == IID_IUnknown || riid == IID_IConnectionPoint) {
    *ppv = static_cast<IConnectionPoint*>(this);
    AddRef();
    return S_OK;
  }
  *ppv = nullptr;
  return E_NOINTERFACE;
}

HRESULT EventConnectionPoint::GetConnectionInterface(IID* pIID) {
  if (!pIID) return E_POINTER;
  *pIID = ShockwaveFlashObjects::DIID__IShockwaveFlashEvents;
  return S_OK;
}

HRESULT EventConnectionPoint::GetConnectionPointContainer(IConnectionPointContainer** ppCPC) {
  if (!ppCPC) return E_POINTER;
  owner_->AddRef();
  *ppCPC = owner_;
  return S_OK;
}

HRESULT EventConnectionPoint::Advise(IUnknown* pUnkSink, DWORD* pdwCookie) {
  if (!pdwCookie) return E_POINTER;
  *pdwCookie = 0;
  if (!pUnkSink) return E_POINTER;
  if (HRESULT hr = faults::Check(faults::Step::Advise); FAILED(hr)) return hr;
  // The sink answers the events interface or plain IDispatch; either way events reach its Invoke.
  void* sink = nullptr;
  if (FAILED(pUnkSink->QueryInterface(ShockwaveFlashObjects::DIID__IShockwaveFlashEvents, &sink)) || !sink) {
    sink = nullptr;
    if (FAILED(pUnkSink->QueryInterface(IID_IDispatch, &sink)) || !sink) return CONNECT_E_CANNOTCONNECT;
  }
  const DWORD cookie = nextCookie_++;
  // No AddRef here: the successful QueryInterface already counted the reference stored in the map.
  sinks_[cookie] = static_cast<IDispatch*>(sink);
  *pdwCookie = cookie;
  return S_OK;
}

HRESULT EventConnectionPoint::Unadvise(DWORD dwCookie) {
  auto it = sinks_.find(dwCookie);
  if (it == sinks_.end()) return CONNECT_E_NOCONNECTION;
  IDispatch* sink = it->second;
  sinks_.erase(it);
  sink->Release();
  return S_OK;
}

HRESULT EventConnectionPoint::EnumConnections(IEnumConnections** ppEnum) {
  if (ppEnum) *ppEnum = nullptr;
  return E_NOTIMPL;
}

void EventConnectionPoint::Raise(DISPID dispid, VARIANTARG* args, UINT count) {
  // A sink may unadvise (or advise another) while it handles the event: work on a counted copy.
  std::vector<IDispatch*> sinks;
  for (auto& [cookie, sink] : sinks_) {
    sink->AddRef();
    sinks.push_back(sink);
  }
  // DISPPARAMS holds the arguments last first.
  std::vector<VARIANTARG> reversed(args, args + count);
  // These are shallow copies that are not cleared here, so strings and objects inside them are not
  // freed twice; arguments (a, b) arrive with b at index 0 and a at index 1.
  std::reverse(reversed.begin(), reversed.end());
  for (IDispatch* sink : sinks) {
    DISPPARAMS params{reversed.empty() ? nullptr : reversed.data(), nullptr, count, 0};
    // The result is dropped, so one sink's failure does not stop the rest; a sink that an earlier
    // one disconnects during this loop still gets the event.
    sink->Invoke(dispid, IID_NULL, 0, DISPATCH_METHOD, &params, nullptr, nullptr, nullptr);
    sink->Release();
  }
}

}  // namespace nubo::player
