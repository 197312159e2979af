// COM as far as the shell and its player control use it: IUnknown, IDispatch, BSTR, VARIANT,
// apartments, and CoCreateInstance over a process-wide registry of in-process classes.
//
// Interfaces are plain abstract classes whose slots follow the platform's order (no virtual
// destructor: an interface is never deleted through its pointer; objects free themselves in Release).
// STDMETHODCALLTYPE is empty here.
//
// The registry starts with the layer's built-in classes (the DirectDraw object) and, when the
// program links the player library, the stand-in player control; both are registered on first use
// of the registry, not by static initialisers. Tests add, remove and restore classes through
// nubo::win32::RegisterClassObject / UnregisterClassObject.
//
// CoCreateInstance needs an apartment on the calling thread (CoInitialize or CoInitializeEx), as on
// the platform; without one it answers CO_E_NOTINITIALIZED.
#pragma once

#include <functional>

#include "platform/win32/base.h"

// ---- basic COM types ------------------------------------------------------------------------
typedef WCHAR OLECHAR;
typedef OLECHAR* LPOLESTR;
typedef const OLECHAR* LPCOLESTR;
typedef OLECHAR* BSTR;
typedef BSTR* LPBSTR;
typedef short VARIANT_BOOL;
typedef unsigned short VARTYPE;
typedef LONG DISPID;
typedef DWORD LCID;
typedef LONG SCODE;

#define VARIANT_TRUE (static_cast<VARIANT_BOOL>(-1))
#define VARIANT_FALSE (static_cast<VARIANT_BOOL>(0))

#ifndef DISP_E_UNKNOWNNAME
#define DISP_E_UNKNOWNNAME NUBO_HR(0x80020006u)
#endif
#ifndef DISP_E_TYPEMISMATCH
#define DISP_E_TYPEMISMATCH NUBO_HR(0x80020005u)
#endif
#ifndef CONNECT_E_CANNOTCONNECT
#define CONNECT_E_CANNOTCONNECT NUBO_HR(0x80040202u)
#endif

// The standard dispatch id of a control's ready-state change event.
#define DISPID_READYSTATECHANGE (-609)
#define DISPID_UNKNOWN (-1)

#define DISPATCH_METHOD 0x1
#define DISPATCH_PROPERTYGET 0x2
#define DISPATCH_PROPERTYPUT 0x4
#define DISPATCH_PROPERTYPUTREF 0x8

// ---- interface identifiers -------------------------------------------------------------------
inline constexpr GUID GUID_NULL = {0x00000000, 0x0000, 0x0000, {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}};
#define IID_NULL GUID_NULL
#define CLSID_NULL GUID_NULL
inline constexpr IID IID_IUnknown = {0x00000000, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
inline constexpr IID IID_IClassFactory = {0x00000001, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
inline constexpr IID IID_IDispatch = {0x00020400, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

// ---- IUnknown, IDispatch ----------------------------------------------------------------------
struct IUnknown {
  virtual HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppvObject) = 0;
  virtual ULONG STDMETHODCALLTYPE AddRef() = 0;
  virtual ULONG STDMETHODCALLTYPE Release() = 0;
};
typedef IUnknown* LPUNKNOWN;

struct IDispatch;
struct ITypeInfo;  // never handed out: GetTypeInfo answers E_NOTIMPL everywhere here

enum VARENUM : unsigned short {
  VT_EMPTY = 0,
  VT_NULL = 1,
  VT_I2 = 2,
  VT_I4 = 3,
  VT_BSTR = 8,
  VT_DISPATCH = 9,
  VT_ERROR = 10,
  VT_BOOL = 11,
  VT_UNKNOWN = 13,
};

struct VARIANT {
  VARTYPE vt;
  WORD wReserved1;
  WORD wReserved2;
  WORD wReserved3;
  union {
    LONG lVal;
    SHORT iVal;
    VARIANT_BOOL boolVal;
    SCODE scode;
    BSTR bstrVal;
    IUnknown* punkVal;
    IDispatch* pdispVal;
    void* byref;
  };
};
typedef VARIANT VARIANTARG;
typedef VARIANT* LPVARIANT;
typedef VARIANTARG* LPVARIANTARG;

// Arguments stand in reverse order: rgvarg[0] is the last one.
struct DISPPARAMS {
  VARIANTARG* rgvarg;
  DISPID* rgdispidNamedArgs;
  UINT cArgs;
  UINT cNamedArgs;
};

struct EXCEPINFO {
  WORD wCode;
  WORD wReserved;
  BSTR bstrSource;
  BSTR bstrDescription;
  BSTR bstrHelpFile;
  DWORD dwHelpContext;
  void* pvReserved;
  HRESULT(STDMETHODCALLTYPE* pfnDeferredFillIn)(EXCEPINFO*);
  SCODE scode;
};
typedef EXCEPINFO* LPEXCEPINFO;

struct IDispatch : public IUnknown {
  virtual HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* pctinfo) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT iTInfo, LCID lcid, ITypeInfo** ppTInfo) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID riid, LPOLESTR* rgszNames, UINT cNames, LCID lcid,
                                                  DISPID* rgDispId) = 0;
  virtual HRESULT STDMETHODCALLTYPE Invoke(DISPID dispIdMember, REFIID riid, LCID lcid, WORD wFlags,
                                           DISPPARAMS* pDispParams, VARIANT* pVarResult, EXCEPINFO* pExcepInfo,
                                           UINT* puArgErr) = 0;
};
typedef IDispatch* LPDISPATCH;

struct IClassFactory : public IUnknown {
  virtual HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* pUnkOuter, REFIID riid, void** ppvObject) = 0;
  virtual HRESULT STDMETHODCALLTYPE LockServer(BOOL fLock) = 0;
};

// ---- BSTR -----------------------------------------------------------------------------------
// Length-prefixed like the platform's: a 32-bit byte count stands just before the characters, and
// a terminating NUL follows them; embedded NULs are kept. A null BSTR is the empty string.
BSTR WINAPI SysAllocString(const OLECHAR* psz);
BSTR WINAPI SysAllocStringLen(const OLECHAR* strIn, UINT ui);
void WINAPI SysFreeString(BSTR bstrString);
UINT WINAPI SysStringLen(BSTR pbstr);
UINT WINAPI SysStringByteLen(BSTR bstr);

// ---- VARIANT --------------------------------------------------------------------------------
void WINAPI VariantInit(VARIANTARG* pvarg);
// Frees what the variant owns (its BSTR, its interface reference) and leaves it VT_EMPTY.
HRESULT WINAPI VariantClear(VARIANTARG* pvarg);

// ---- apartments and instances ---------------------------------------------------------------
#define COINIT_MULTITHREADED 0x0
#define COINIT_APARTMENTTHREADED 0x2
#define COINIT_DISABLE_OLE1DDE 0x4
#define COINIT_SPEED_OVER_MEMORY 0x8

#define CLSCTX_INPROC_SERVER 0x1
#define CLSCTX_INPROC_HANDLER 0x2
#define CLSCTX_LOCAL_SERVER 0x4
#define CLSCTX_REMOTE_SERVER 0x10
#define CLSCTX_INPROC (CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER)
#define CLSCTX_SERVER (CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER | CLSCTX_REMOTE_SERVER)
#define CLSCTX_ALL (CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER | CLSCTX_LOCAL_SERVER | CLSCTX_REMOTE_SERVER)

// S_OK for the thread's first call, S_FALSE for a further one of the same kind (each must be
// matched by CoUninitialize), RPC_E_CHANGED_MODE when the thread already has the other kind.
HRESULT WINAPI CoInitialize(LPVOID pvReserved);
HRESULT WINAPI CoInitializeEx(LPVOID pvReserved, DWORD dwCoInit);
void WINAPI CoUninitialize();

// Only in-process classes exist: a context without CLSCTX_INPROC_SERVER, like an unknown class,
// answers REGDB_E_CLASSNOTREG; aggregation is not offered (CLASS_E_NOAGGREGATION).
HRESULT WINAPI CoCreateInstance(REFCLSID rclsid, LPUNKNOWN pUnkOuter, DWORD dwClsContext, REFIID riid, LPVOID* ppv);

namespace nubo::win32 {

// Makes a new object of the class and queries it for riid (the object's reference then belongs to
// the caller). Called on the creating thread; answers an HRESULT like IClassFactory::CreateInstance.
using ClassFactory = std::function<HRESULT(REFIID riid, void** ppv)>;

// Registers (or replaces) the class (an empty factory removes it); UnregisterClassObject answers
// false when the class was not there.
void RegisterClassObject(REFCLSID clsid, ClassFactory factory);
bool UnregisterClassObject(REFCLSID clsid);
bool IsClassRegistered(REFCLSID clsid);

// Whether the calling thread has an apartment (a CoInitialize not yet undone).
bool ThreadHasApartment();

// A BSTR of `length` characters that are not filled (its terminator is), for a caller that writes
// every one of them at once, as the player control does with a movie's request; null where
// SysAllocStringLen would answer null. SysFreeString frees it.
BSTR AllocateBstrToFill(UINT length);

}  // namespace nubo::win32
