// OleCreate over the COM registry, and OleSetContainedObject.
//
// OleCreate takes the platform's steps for an in-process object: create the class, initialise it
// in the given storage through its IPersistStorage (an object without that face cannot be
// embedded, E_NOINTERFACE), then give it its client site. A null storage, which the platform does
// not accept, skips the storage step here so that tests can embed objects without one. The
// render option and format are accepted and not used; nothing is cached or drawn on the object's
// behalf.
#include "platform/win32/ole.h"

HRESULT WINAPI OleCreate(REFCLSID rclsid, REFIID riid, DWORD renderopt, LPFORMATETC, LPOLECLIENTSITE pClientSite,
                         LPSTORAGE pStg, LPVOID* ppvObj) {
  if (!ppvObj) return E_INVALIDARG;
  *ppvObj = nullptr;
  if (renderopt > OLERENDER_ASIS) return E_INVALIDARG;

  IOleObject* object = nullptr;
  HRESULT hr =
      CoCreateInstance(rclsid, nullptr, CLSCTX_INPROC_SERVER, IID_IOleObject, reinterpret_cast<void**>(&object));
  if (FAILED(hr)) return hr;
  if (pStg) {
    IPersistStorage* persist = nullptr;
    hr = object->QueryInterface(IID_IPersistStorage, reinterpret_cast<void**>(&persist));
    if (SUCCEEDED(hr)) {
      hr = persist->InitNew(pStg);
      persist->Release();
    }
    if (FAILED(hr)) {
      object->Release();
      return hr;
    }
  }
  if (pClientSite) {
    hr = object->SetClientSite(pClientSite);
    if (FAILED(hr)) {
      object->Release();
      return hr;
    }
  }
  hr = object->QueryInterface(riid, ppvObj);
  if (FAILED(hr)) {
    // The object has the site: take it back before letting the object go.
    if (pClientSite) object->SetClientSite(nullptr);
    *ppvObj = nullptr;
  }
  object->Release();
  return hr;
}

HRESULT WINAPI OleSetContainedObject(LPUNKNOWN pUnknown, BOOL fContained) {
  if (!pUnknown) return E_INVALIDARG;
  IRunnableObject* runnable = nullptr;
  if (FAILED(pUnknown->QueryInterface(IID_IRunnableObject, reinterpret_cast<void**>(&runnable))) || !runnable) {
    return S_OK;
  }
  const HRESULT hr = runnable->SetContainedObject(fContained);
  runnable->Release();
  return hr;
}
