// Embedding the control: create it through OLE with the site as its client site, let the site
// configure it before it is shown, activate it in place (which gives it its own child window in
// the host window), and subclass that window so the site sees its messages first.
#include "container/cflash_container.h"

using ShockwaveFlashObjects::IID_IShockwaveFlash;
using ShockwaveFlashObjects::IShockwaveFlash;

// The window keeps the site as its OLE-site part: the control's window goes on getting messages
// while the site is being torn down (closing the control destroys it), when the object is no
// longer a CFlashWnd1 and only the base's HandleMessage may be reached.
using SiteBase = COleContainerWnd<IShockwaveFlash>;

bool AttachControl(HWND hostWindow, CFlashWnd1& site) {
  site.hostWindow = hostWindow;

  void* object = nullptr;
  HRESULT created = OleCreate(site.clsid, IID_IOleObject, OLERENDER_NONE, nullptr, static_cast<IOleClientSite*>(&site),
                              static_cast<IStorage*>(&site), &object);
  if (FAILED(created) || !object) {
    if (created == REGDB_E_CLASSNOTREG) site.OnClassNotRegistered();
    return false;
  }
  site.oleObject.reset(static_cast<IOleObject*>(object));

  if (FAILED(OleSetContainedObject(site.oleObject.get(), TRUE))) return false;

  void* control = nullptr;
  if (FAILED(site.oleObject->QueryInterface(IID_IShockwaveFlash, &control)) || !control) return false;
  site.control.reset(static_cast<IShockwaveFlash*>(control));
  void* inPlace = nullptr;
  if (FAILED(site.oleObject->QueryInterface(IID_IOleInPlaceObject, &inPlace)) || !inPlace) return false;
  site.inPlaceObject.reset(static_cast<IOleInPlaceObject*>(inPlace));

  if (!site.OnConfigure()) return false;

  if (FAILED(
          site.oleObject->DoVerb(OLEIVERB_SHOW, nullptr, static_cast<IOleClientSite*>(&site), 0, nullptr, nullptr))) {
    return false;
  }

  void* window = nullptr;
  if (SUCCEEDED(site.oleObject->QueryInterface(IID_IOleWindow, &window)) && window) {
    const nubo::win32::com_ptr<IOleWindow> oleWindow(static_cast<IOleWindow*>(window));
    HWND controlWindow = nullptr;
    oleWindow->GetWindow(&controlWindow);
    site.controlWindow = controlWindow;
  }

  if (site.controlWindow) {
    site.previousWindowProc = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(site.controlWindow, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&ContainerWindowProc)));
    SetWindowLongPtrW(site.controlWindow, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(static_cast<SiteBase*>(&site)));
  }

  return site.OnActivated();
}

LRESULT CALLBACK ContainerWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_CREATE) {
    const CREATESTRUCTW* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create ? create->lpCreateParams : nullptr));
  }
  SiteBase* site = reinterpret_cast<SiteBase*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (!site) return DefWindowProcW(window, message, wParam, lParam);
  return site->HandleMessage(window, message, wParam, lParam);
}
