// OleCreate over the COM registry, and OleSetContainedObject.
//
// The objects made here are in-process controls that keep nothing in storage, so OleCreate does
// the two steps that matter for them: create the class, give it its client site. The render option
// and format are accepted and not used; nothing is cached or drawn on the object's behalf.
#include "platform/win32/ole.h"

HRESULT WINAPI OleCreate(REFCLSID rclsid, REFIID riid, DWORD renderopt, LPFORMATETC, LPOLECLIENTSITE pClientSite,
                         LPSTORAGE, LPVOID* ppvObj) {
  if (!ppvObj) return E_INVALIDARG;
  *ppvObj = nullptr;
  if (renderopt > OLERENDER_ASIS) return E_INVALIDARG;

  IOleObject* object = nullptr;
  HRESULT hr = CoCreateInstance(rclsid, nullptr, CLSCTX_INPROC_SERVER, IID_IOleObject, reinterpret_cast<void**>(&object));
  if (FAILED(hr)) return hr;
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

HRESULT WINAPI OleSetContainedObject(LPUNKNOWN pUnknown, BOOL) { return pUnknown ? S_OK : E_INVALIDARG; }
