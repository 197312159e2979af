// The control's connection point for _IShockwaveFlashEvents.
//
// A small object of its own (its QueryInterface answers IUnknown and IConnectionPoint with its own
// identity) whose AddRef and Release are the control's, so it lives exactly as long as the control.
// Sinks are held with one reference each, under cookies counted from 1 that are never reused.
// Events go to every sink in the order of advising, synchronously, through IDispatch::Invoke.
#pragma once

#include <map>

#include "platform/win32/ole.h"

namespace nubo::player {

class EventConnectionPoint final : public IConnectionPoint {
 public:
  explicit EventConnectionPoint(IConnectionPointContainer* owner) : owner_(owner) {}
  ~EventConnectionPoint();
  EventConnectionPoint(const EventConnectionPoint&) = delete;
  EventConnectionPoint& operator=(const EventConnectionPoint&) = delete;

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override;
  ULONG STDMETHODCALLTYPE AddRef() override { return owner_->AddRef(); }
  ULONG STDMETHODCALLTYPE Release() override { return owner_->Release(); }

  HRESULT STDMETHODCALLTYPE GetConnectionInterface(IID* pIID) override;
  HRESULT STDMETHODCALLTYPE GetConnectionPointContainer(IConnectionPointContainer** ppCPC) override;
  HRESULT STDMETHODCALLTYPE Advise(IUnknown* pUnkSink, DWORD* pdwCookie) override;
  HRESULT STDMETHODCALLTYPE Unadvise(DWORD dwCookie) override;
  HRESULT STDMETHODCALLTYPE EnumConnections(IEnumConnections** ppEnum) override;

  // Raises one event on every connected sink. args in the order the event declares them; each
  // variant stays owned by the caller.
  void Raise(DISPID dispid, VARIANTARG* args, UINT count);

  size_t ConnectionCount() const { return sinks_.size(); }

 private:
  IConnectionPointContainer* owner_;
  std::map<DWORD, IDispatch*> sinks_;
  DWORD nextCookie_ = 1;
};

}  // namespace nubo::player
