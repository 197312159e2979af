// The DirectDraw object: a COM object with IDirectDraw4 whose Initialize succeeds and that does
// nothing else. Counted like any COM object; it frees itself on its last Release.
#include <atomic>

#include "platform/win32/ddraw.h"

namespace {

// Raised by the constructor and lowered by the destructor; atomic because objects may be made and
// released on different threads.
std::atomic<long> gLiveObjects{0};

class DirectDrawObject final : public IDirectDraw4 {
 public:
  DirectDrawObject() { ++gLiveObjects; }
  ~DirectDrawObject() { --gLiveObjects; }

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
    if (!ppv) return E_POINTER;
    // Only these two ids are known. A request for IID_IDirectDraw3 gets E_NOINTERFACE and a null
    // pointer.
    if (riid == IID_IUnknown || riid == IID_IDirectDraw4) {
      *ppv = static_cast<IDirectDraw4*>(this);
      // The pointer handed out carries its own reference, which the caller gives back with
      // Release.
      AddRef();
      return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
  ULONG STDMETHODCALLTYPE Release() override {
    // The new count is kept in a local because the object may be gone after the delete, when
    // reading refs_ would touch freed memory. The atomic decrement lets just one thread see zero.
    const ULONG left = --refs_;
    if (left == 0) delete this;
    return left;
  }

  // The GUID is ignored and no state is kept, so repeated calls succeed as well.
  HRESULT STDMETHODCALLTYPE Initialize(GUID*) override { return DD_OK; }

  // From here on out parameters keep whatever the caller had in them, so the result must be
  // checked before they are read.
  HRESULT STDMETHODCALLTYPE Compact() override { return DDERR_UNSUPPORTED; }
  HRESULT STDMETHODCALLTYPE CreateClipper(DWORD, LPDIRECTDRAWCLIPPER*, IUnknown*) override { return DDERR_UNSUPPORTED; }
  HRESULT STDMETHODCALLTYPE CreatePalette(DWORD, LPPALETTEENTRY, LPDIRECTDRAWPALETTE*, IUnknown*) override {
    return DDERR_UNSUPPORTED;
  }
  HRESULT STDMETHODCALLTYPE CreateSurface(LPDDSURFACEDESC2, LPDIRECTDRAWSURFACE4*, IUnknown*) override {
    return DDERR_UNSUPPORTED;
  }
  HRESULT STDMETHODCALLTYPE DuplicateSurface(LPDIRECTDRAWSURFACE4, LPDIRECTDRAWSURFACE4*) override {
    return DDERR_UNSUPPORTED;
  }
  HRESULT STDMETHODCALLTYPE EnumDisplayModes(DWORD, LPDDSURFACEDESC2, LPVOID, LPDDENUMMODESCALLBACK2) override {
    return DDERR_UNSUPPORTED;
  }
  HRESULT STDMETHODCALLTYPE EnumSurfaces(DWORD, LPDDSURFACEDESC2, LPVOID, LPDDENUMSURFACESCALLBACK2) override {
    return DDERR_UNSUPPORTED;
  }
  HRESULT STDMETHODCALLTYPE FlipToGDISurface() override { return DDERR_UNSUPPORTED; }
  HRESULT STDMETHODCALLTYPE GetCaps(LPDDCAPS, LPDDCAPS) override { return DDERR_UNSUPPORTED; }
  HRESULT STDMETHODCALLTYPE GetDisplayMode(LPDDSURFACEDESC2) override { return DDERR_UNSUPPORTED; }
  HRESULT STDMETHODCALLTYPE GetFourCCCodes(LPDWORD, LPDWORD) override { return DDERR_UNSUPPORTED; }
  HRESULT STDMETHODCALLTYPE GetGDISurface(LPDIRECTDRAWSURFACE4*) override { return DDERR_UNSUPPORTED; }
  HRESULT STDMETHODCALLTYPE GetMonitorFrequency(LPDWORD) override { return DDERR_UNSUPPORTED; }
  HRESULT STDMETHODCALLTYPE GetScanLine(LPDWORD) override { return DDERR_UNSUPPORTED; }
  HRESULT STDMETHODCALLTYPE GetVerticalBlankStatus(LPBOOL) override { return DDERR_UNSUPPORTED; }
  HRESULT STDMETHODCALLTYPE RestoreDisplayMode() override { return DDERR_UNSUPPORTED; }
  HRESULT STDMETHODCALLTYPE SetCooperativeLevel(HWND, DWORD) override { return DDERR_UNSUPPORTED; }
  HRESULT STDMETHODCALLTYPE SetDisplayMode(DWORD, DWORD, DWORD, DWORD, DWORD) override { return DDERR_UNSUPPORTED; }
  HRESULT STDMETHODCALLTYPE WaitForVerticalBlank(DWORD, HANDLE) override { return DDERR_UNSUPPORTED; }
  HRESULT STDMETHODCALLTYPE GetAvailableVidMem(LPDDSCAPS2, LPDWORD, LPDWORD) override { return DDERR_UNSUPPORTED; }
  HRESULT STDMETHODCALLTYPE GetSurfaceFromDC(HDC, LPDIRECTDRAWSURFACE4*) override { return DDERR_UNSUPPORTED; }
  HRESULT STDMETHODCALLTYPE RestoreAllSurfaces() override { return DDERR_UNSUPPORTED; }
  HRESULT STDMETHODCALLTYPE TestCooperativeLevel() override { return DDERR_UNSUPPORTED; }
  HRESULT STDMETHODCALLTYPE GetDeviceIdentifier(LPDDDEVICEIDENTIFIER, DWORD) override { return DDERR_UNSUPPORTED; }

 private:
  // Starts at zero, so whoever constructs the object must take the first reference, as
  // CreateDirectDraw does.
  std::atomic<ULONG> refs_{0};
};

// Holds a temporary reference around the query, so one path serves both outcomes. On success the
// count goes 1, 2, 1 and the caller owns what is left; for an unknown id it goes 1, 0 and the
// final Release deletes the object. A failed new throws, which CoCreateInstance turns into
// E_OUTOFMEMORY.
HRESULT CreateDirectDraw(REFIID riid, void** ppv) {
  auto* object = new DirectDrawObject();
  object->AddRef();
  const HRESULT hr = object->QueryInterface(riid, ppv);
  object->Release();
  return hr;
}

}  // namespace

// On first use of the registry this runs with its lock already held, so RegisterClassObject locks
// a second time; that works because the mutex is recursive and the built-ins flag is already set.
// Calling it again just replaces the entry.
void nubo::win32::RegisterDirectDrawClass() { RegisterClassObject(CLSID_DirectDraw, CreateDirectDraw); }

long nubo::win32::LiveDirectDrawObjects() { return gLiveObjects.load(); }
