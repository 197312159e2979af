// The player control's interfaces and identifiers, as the shell uses them.
//
// IShockwaveFlash carries only the operations the shell and the stand-in use, not the type
// library's full list; its slot order is the order below, which stays fixed (new methods are only
// ever added at the end). _IShockwaveFlashEvents is a dispatch interface: its events arrive through
// IDispatch::Invoke with the dispatch ids below.
#pragma once

#include "platform/win32/com.h"
#include "platform/win32/ole.h"

namespace ShockwaveFlashObjects {

inline constexpr CLSID CLSID_ShockwaveFlash = {
    0xD27CDB6E, 0xAE6D, 0x11CF, {0x96, 0xB8, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};
inline constexpr IID IID_IShockwaveFlash = {
    0xD27CDB6C, 0xAE6D, 0x11CF, {0x96, 0xB8, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};
inline constexpr IID DIID__IShockwaveFlashEvents = {
    0xD27CDB6D, 0xAE6D, 0x11CF, {0x96, 0xB8, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};

// Event dispatch ids. The ready-state change uses the standard DISPID_READYSTATECHANGE (-609),
// with the new state (VT_I4) as its one argument.
inline constexpr DISPID DISPID_FSCOMMAND = 150;
inline constexpr DISPID DISPID_FLASHCALL = 197;  // one VT_BSTR argument: the request text
inline constexpr DISPID DISPID_ONPROGRESS = 1958;

// The site derives its service-provider face from this name, as from the control's type library.
using IServiceProvider = ::IServiceProvider;

struct IShockwaveFlash : public IDispatch {
  virtual HRESULT STDMETHODCALLTYPE get_ReadyState(long* pVal) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_TotalFrames(long* pVal) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_Playing(VARIANT_BOOL* pVal) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_Playing(VARIANT_BOOL pVal) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_BackgroundColor(long* pVal) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_BackgroundColor(long pVal) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_Movie(BSTR* pVal) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_Movie(BSTR pVal) = 0;
  virtual HRESULT STDMETHODCALLTYPE Play() = 0;
  virtual HRESULT STDMETHODCALLTYPE Stop() = 0;
  virtual HRESULT STDMETHODCALLTYPE IsPlaying(VARIANT_BOOL* Playing) = 0;
  virtual HRESULT STDMETHODCALLTYPE PercentLoaded(long* percent) = 0;
  virtual HRESULT STDMETHODCALLTYPE FlashVersion(long* version) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_WMode(BSTR* pVal) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_WMode(BSTR pVal) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_Scale(BSTR* pVal) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_Scale(BSTR pVal) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_EmbedMovie(VARIANT_BOOL* pVal) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_EmbedMovie(VARIANT_BOOL pVal) = 0;
  virtual HRESULT STDMETHODCALLTYPE LoadMovie(int layer, BSTR url) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_FlashVars(BSTR* pVal) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_FlashVars(BSTR pVal) = 0;
  virtual HRESULT STDMETHODCALLTYPE CallFunction(BSTR request, BSTR* response) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetReturnValue(BSTR returnValue) = 0;
};

// The event sink's interface: IDispatch only; the site implements Invoke.
struct _IShockwaveFlashEvents : public IDispatch {};

}  // namespace ShockwaveFlashObjects
