// DirectDraw as far as the shell touches it: the IDirectDraw4 interface and a registered DirectDraw
// class. Nothing here draws; the object exists because the shell creates one at start-up and its site
// hands one to the player control on request. Initialize succeeds; every other method answers
// DDERR_UNSUPPORTED without touching its arguments.
#pragma once

#include "platform/win32/com.h"

#define DD_OK S_OK
#define DDERR_GENERIC E_FAIL
#define DDERR_UNSUPPORTED E_NOTIMPL
#define DDERR_INVALIDPARAMS E_INVALIDARG

inline constexpr CLSID CLSID_DirectDraw = {
    0xD7B70EE0, 0x4340, 0x11CF, {0xB0, 0x63, 0x00, 0x20, 0xAF, 0xC2, 0xCD, 0x35}};
inline constexpr IID IID_IDirectDraw3 = {0x618F8AD4, 0x8B7A, 0x11D0, {0x8F, 0xCC, 0x00, 0xC0, 0x4F, 0xD9, 0x18, 0x9D}};
inline constexpr IID IID_IDirectDraw4 = {0x9C59509A, 0x39BD, 0x11D1, {0x8C, 0x4A, 0x00, 0xC0, 0x4F, 0xD9, 0x30, 0xC5}};

// Only passed by pointer.
struct DDSURFACEDESC2;
struct DDCAPS;
struct DDSCAPS2;
struct DDDEVICEIDENTIFIER;
struct PALETTEENTRY;
struct IDirectDrawClipper;
struct IDirectDrawPalette;
struct IDirectDrawSurface4;
typedef DDSURFACEDESC2* LPDDSURFACEDESC2;
typedef DDCAPS* LPDDCAPS;
typedef DDSCAPS2* LPDDSCAPS2;
typedef DDDEVICEIDENTIFIER* LPDDDEVICEIDENTIFIER;
typedef PALETTEENTRY* LPPALETTEENTRY;
typedef IDirectDrawClipper* LPDIRECTDRAWCLIPPER;
typedef IDirectDrawPalette* LPDIRECTDRAWPALETTE;
typedef IDirectDrawSurface4* LPDIRECTDRAWSURFACE4;
typedef HRESULT(CALLBACK* LPDDENUMMODESCALLBACK2)(LPDDSURFACEDESC2, LPVOID);
typedef HRESULT(CALLBACK* LPDDENUMSURFACESCALLBACK2)(LPDIRECTDRAWSURFACE4, LPDDSURFACEDESC2, LPVOID);

struct IDirectDraw4 : public IUnknown {
  virtual HRESULT STDMETHODCALLTYPE Compact() = 0;
  virtual HRESULT STDMETHODCALLTYPE CreateClipper(DWORD dwFlags, LPDIRECTDRAWCLIPPER* lplpDDClipper,
                                                  IUnknown* pUnkOuter) = 0;
  virtual HRESULT STDMETHODCALLTYPE CreatePalette(DWORD dwFlags, LPPALETTEENTRY lpDDColorArray,
                                                  LPDIRECTDRAWPALETTE* lplpDDPalette, IUnknown* pUnkOuter) = 0;
  virtual HRESULT STDMETHODCALLTYPE CreateSurface(LPDDSURFACEDESC2 lpDDSurfaceDesc2,
                                                  LPDIRECTDRAWSURFACE4* lplpDDSurface, IUnknown* pUnkOuter) = 0;
  virtual HRESULT STDMETHODCALLTYPE DuplicateSurface(LPDIRECTDRAWSURFACE4 lpDDSurface,
                                                     LPDIRECTDRAWSURFACE4* lplpDupDDSurface) = 0;
  virtual HRESULT STDMETHODCALLTYPE EnumDisplayModes(DWORD dwFlags, LPDDSURFACEDESC2 lpDDSurfaceDesc2, LPVOID lpContext,
                                                     LPDDENUMMODESCALLBACK2 lpEnumModesCallback) = 0;
  virtual HRESULT STDMETHODCALLTYPE EnumSurfaces(DWORD dwFlags, LPDDSURFACEDESC2 lpDDSD2, LPVOID lpContext,
                                                 LPDDENUMSURFACESCALLBACK2 lpEnumSurfacesCallback) = 0;
  virtual HRESULT STDMETHODCALLTYPE FlipToGDISurface() = 0;
  virtual HRESULT STDMETHODCALLTYPE GetCaps(LPDDCAPS lpDDDriverCaps, LPDDCAPS lpDDHELCaps) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetDisplayMode(LPDDSURFACEDESC2 lpDDSurfaceDesc2) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetFourCCCodes(LPDWORD lpNumCodes, LPDWORD lpCodes) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetGDISurface(LPDIRECTDRAWSURFACE4* lplpGDIDDSSurface) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetMonitorFrequency(LPDWORD lpdwFrequency) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetScanLine(LPDWORD lpdwScanLine) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetVerticalBlankStatus(LPBOOL lpbIsInVB) = 0;
  virtual HRESULT STDMETHODCALLTYPE Initialize(GUID* lpGUID) = 0;
  virtual HRESULT STDMETHODCALLTYPE RestoreDisplayMode() = 0;
  virtual HRESULT STDMETHODCALLTYPE SetCooperativeLevel(HWND hWnd, DWORD dwFlags) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetDisplayMode(DWORD dwWidth, DWORD dwHeight, DWORD dwBPP, DWORD dwRefreshRate,
                                                   DWORD dwFlags) = 0;
  virtual HRESULT STDMETHODCALLTYPE WaitForVerticalBlank(DWORD dwFlags, HANDLE hEvent) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetAvailableVidMem(LPDDSCAPS2 lpDDSCaps2, LPDWORD lpdwTotal, LPDWORD lpdwFree) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetSurfaceFromDC(HDC hdc, LPDIRECTDRAWSURFACE4* lpDDS) = 0;
  virtual HRESULT STDMETHODCALLTYPE RestoreAllSurfaces() = 0;
  virtual HRESULT STDMETHODCALLTYPE TestCooperativeLevel() = 0;
  virtual HRESULT STDMETHODCALLTYPE GetDeviceIdentifier(LPDDDEVICEIDENTIFIER lpdddi, DWORD dwFlags) = 0;
};
typedef IDirectDraw4* LPDIRECTDRAW4;

namespace nubo::win32 {

// Puts the DirectDraw class into the COM registry (the registry does this itself on first use;
// tests call it to restore the class after unregistering it).
void RegisterDirectDrawClass();

// Live DirectDraw objects in the process; tests use it to check that references are given back.
long LiveDirectDrawObjects();

}  // namespace nubo::win32
