// The container side of the in-place embedding of a control: one object with four faces (client
// site, windowless in-place site, in-place frame, storage) that the control talks to while it
// lives in a child window of the shell. The site subclasses that child window, so the shell sees
// its messages first.
//
// Identity and counting: every face shares the one QueryInterface/AddRef/Release below. The count
// never frees the object: whoever made the site deletes it, and the teardown gives back every
// reference the site holds.
#pragma once

#include "platform/win32/com.h"
#include "platform/win32/holders.h"
#include "platform/win32/ole.h"
#include "platform/win32/user.h"

template <class T>
class COleContainerWnd : public IOleClientSite,
                         public IOleInPlaceSiteWindowless,
                         public IOleInPlaceFrame,
                         public IStorage {
 public:
  // ---- IUnknown, shared by every face -------------------------------------------------------
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppvObject) override {
    if (!ppvObject) return E_POINTER;
    void* face = nullptr;
    if (riid == IID_IUnknown) {
      face = static_cast<IOleClientSite*>(this);
    } else if (riid == IID_IOleInPlaceSite || riid == IID_IOleInPlaceSiteEx || riid == IID_IOleInPlaceSiteWindowless) {
      face = static_cast<IOleInPlaceSiteWindowless*>(this);
    } else if (riid == IID_IOleInPlaceFrame) {
      face = static_cast<IOleInPlaceFrame*>(this);
    } else if (riid == IID_IStorage) {
      face = static_cast<IStorage*>(this);
    }
    // The client site, the window and the UI window are deliberately not offered by identifier.
    *ppvObject = face;
    if (!face) return E_NOINTERFACE;
    AddRef();
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(++refCount); }
  ULONG STDMETHODCALLTYPE Release() override { return static_cast<ULONG>(--refCount); }

  // ---- IOleClientSite face ----------------------------------------------------------------------
  HRESULT STDMETHODCALLTYPE SaveObject() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetMoniker(DWORD, DWORD, IMoniker**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetContainer(IOleContainer** ppContainer) override {
    if (ppContainer) *ppContainer = nullptr;
    return E_NOINTERFACE;
  }
  HRESULT STDMETHODCALLTYPE ShowObject() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE OnShowWindow(BOOL) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE RequestNewObjectLayout() override { return E_NOTIMPL; }

  // ---- the template's own operations --------------------------------------------------------------
  // Gives back every reference the site holds, the control's own first and the embedded object
  // last. Each holder holds its reference or none, so a half-done attach leaks nothing either.
  virtual ~COleContainerWnd() {
    control.reset();
    if (connectionPoint && adviseCookie != 0) connectionPoint->Unadvise(adviseCookie);
    connectionPoint.reset();
    connectionPoints.reset();
    if (oleObject) oleObject->Close(OLECLOSE_NOSAVE);
    inPlaceObject.reset();
    oleObject.reset();
    // After WM_NCDESTROY the window is gone and is left alone.
    if (controlWindow) SetWindowLongPtrW(controlWindow, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(previousWindowProc));
  }

  // The control window's messages, after ContainerWindowProc has found the site.
  virtual LRESULT HandleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCDESTROY) {
      controlWindow = nullptr;
    } else if (message == WM_SIZE) {
      // The control fits itself to the new client area; its own procedure never sees the size.
      RECT client = {0, 0, 0, 0};
      GetClientRect(window, &client);
      if (inPlaceObject) inPlaceObject->SetObjectRects(&client, &client);
      return 0;
    }
    return CallWindowProcW(previousWindowProc, window, message, wParam, lParam);
  }
  virtual void OnClassNotRegistered() {}
  virtual bool OnConfigure() { return true; }
  virtual bool OnActivated() { return true; }
  // With the signatures of IDispatch, so a subclass that is also an event sink serves both.
  virtual HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT*) { return E_NOTIMPL; }
  virtual HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) { return E_NOTIMPL; }
  virtual HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) { return E_NOTIMPL; }
  virtual HRESULT STDMETHODCALLTYPE Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) {
    return S_OK;
  }

  // ---- IOleWindow, for the in-place-site face and the frame face alike -----------------------------
  HRESULT STDMETHODCALLTYPE GetWindow(HWND* phwnd) override {
    if (!phwnd) return E_POINTER;
    *phwnd = hostWindow;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }

  // ---- IOleInPlaceSiteWindowless face (with IOleInPlaceSiteEx and IOleInPlaceSite) ----------------
  HRESULT STDMETHODCALLTYPE CanInPlaceActivate() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE OnInPlaceActivate() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE OnUIActivate() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE GetWindowContext(IOleInPlaceFrame** ppFrame, IOleInPlaceUIWindow** ppDoc,
                                             LPRECT lprcPosRect, LPRECT lprcClipRect,
                                             LPOLEINPLACEFRAMEINFO lpFrameInfo) override {
    // The frame is handed out without a reference: the site outlives the control's use of it.
    if (ppFrame) *ppFrame = static_cast<IOleInPlaceFrame*>(this);
    if (ppDoc) *ppDoc = nullptr;
    RECT client = {0, 0, 0, 0};
    GetClientRect(hostWindow, &client);
    if (lprcPosRect) *lprcPosRect = client;
    if (lprcClipRect) *lprcClipRect = client;
    if (lpFrameInfo) {
      lpFrameInfo->fMDIApp = FALSE;
      lpFrameInfo->hwndFrame = hostWindow;
      lpFrameInfo->haccel = nullptr;
      lpFrameInfo->cAccelEntries = 0;
    }
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Scroll(SIZE) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE OnUIDeactivate(BOOL) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE OnInPlaceDeactivate() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE DiscardUndoState() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE DeactivateAndUndo() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE OnPosRectChange(LPCRECT) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE OnInPlaceActivateEx(BOOL* pfNoRedraw, DWORD) override {
    if (pfNoRedraw) *pfNoRedraw = FALSE;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE OnInPlaceDeactivateEx(BOOL) override { return S_FALSE; }
  HRESULT STDMETHODCALLTYPE RequestUIActivate() override { return S_FALSE; }
  HRESULT STDMETHODCALLTYPE CanWindowlessActivate() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE GetCapture() override { return S_FALSE; }
  HRESULT STDMETHODCALLTYPE SetCapture(BOOL) override { return S_FALSE; }
  HRESULT STDMETHODCALLTYPE GetFocus() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE SetFocus(BOOL) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE GetDC(LPCRECT, DWORD, HDC*) override { return S_FALSE; }  // no device context
  HRESULT STDMETHODCALLTYPE ReleaseDC(HDC) override { return S_FALSE; }
  HRESULT STDMETHODCALLTYPE InvalidateRect(LPCRECT, BOOL) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE InvalidateRgn(HRGN, BOOL) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE ScrollRect(INT, INT, LPCRECT, LPCRECT) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE AdjustRect(LPRECT) override { return S_FALSE; }
  HRESULT STDMETHODCALLTYPE OnDefWindowMessage(UINT, WPARAM, LPARAM, LRESULT*) override { return S_FALSE; }

  // ---- IOleInPlaceFrame face (with IOleInPlaceUIWindow) ---------------------------------------------
  HRESULT STDMETHODCALLTYPE GetBorder(LPRECT) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE RequestBorderSpace(LPCBORDERWIDTHS) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE SetBorderSpace(LPCBORDERWIDTHS) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE SetActiveObject(IOleInPlaceActiveObject*, LPCOLESTR) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE InsertMenus(HMENU, LPOLEMENUGROUPWIDTHS) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE SetMenu(HMENU, HOLEMENU, HWND) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE RemoveMenus(HMENU) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE SetStatusText(LPCOLESTR) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE EnableModeless(BOOL) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE TranslateAccelerator(LPMSG, WORD) override { return E_NOTIMPL; }

  // ---- IStorage face: only passed to OleCreate; nothing can be stored in it ----------------------
  HRESULT STDMETHODCALLTYPE CreateStream(const OLECHAR*, DWORD, DWORD, DWORD, IStream**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE OpenStream(const OLECHAR*, void*, DWORD, DWORD, IStream**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE CreateStorage(const OLECHAR*, DWORD, DWORD, DWORD, IStorage**) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE OpenStorage(const OLECHAR*, IStorage*, DWORD, SNB, DWORD, IStorage**) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE CopyTo(DWORD, const IID*, SNB, IStorage*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE MoveElementTo(const OLECHAR*, IStorage*, const OLECHAR*, DWORD) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE Commit(DWORD) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Revert() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE EnumElements(DWORD, void*, DWORD, IEnumSTATSTG**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE DestroyElement(const OLECHAR*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE RenameElement(const OLECHAR*, const OLECHAR*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE SetElementTimes(const OLECHAR*, const FILETIME*, const FILETIME*,
                                            const FILETIME*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE SetClass(REFCLSID) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE SetStateBits(DWORD, DWORD) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Stat(STATSTG*, DWORD) override { return E_NOTIMPL; }

  // ---- state; every interface field holds one reference, or none -------------------------------------
  CLSID clsid = GUID_NULL;
  nubo::win32::com_ptr<T> control;
  nubo::win32::com_ptr<IOleObject> oleObject;
  nubo::win32::com_ptr<IOleInPlaceObject> inPlaceObject;
  nubo::win32::com_ptr<IConnectionPointContainer> connectionPoints;
  nubo::win32::com_ptr<IConnectionPoint> connectionPoint;
  WNDPROC previousWindowProc = nullptr;
  HWND controlWindow = nullptr;  // none until attached, none again after WM_NCDESTROY
  HWND hostWindow = nullptr;
  DWORD adviseCookie = 0;
  LONG refCount = 0;
};
