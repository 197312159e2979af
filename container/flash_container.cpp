#include "bridge/bstr_text.h"
#include "bridge/call_flash.h"
#include "container/cflash_container.h"
#include "flashhost/com_error.h"
#include "platform/win32/user.h"

IFlashContainer* CreateFlashContainer(RequestHandler handler) { return new CFlashContainer(handler); }

CFlashContainer::~CFlashContainer() = default;  // the site's teardown releases the control

HWND CFlashContainer::CreateWindowed(HWND parent, const RECT& rect, DWORD style, bool reportRightClick) {
  site = std::make_unique<CFlashWnd1>(reportRightClick);
  site->requestHandler = handler;
  const int width = rect.right - rect.left;
  const int height = rect.bottom - rect.top;
  try {
    HWND host = CreateWindowExW(0, u"Static", u"", style, rect.left, rect.top, width, height, parent, nullptr,
                                GetModuleHandleW(nullptr), nullptr);
    if (!host) return nullptr;
    if (!AttachControl(host, *site)) {
      // Without the interfaces the attach would have stored nothing more can be done; the host
      // window goes, and the site stays for the destructor.
      DestroyWindow(host);
      site->hostWindow = nullptr;
      return nullptr;
    }
    site->context->control = site->control.get();
    ThrowIfFailed(site->control->put_BackgroundColor(0));
    MoveWindow(site->controlWindow, 0, 0, width, height, TRUE);
    return host;
  } catch (...) {
    return nullptr;  // an error result of a control call; the host window and the site stay
  }
}

void CFlashContainer::Move(const RECT& rect) {
  if (!site) return;
  const int width = rect.right - rect.left;
  const int height = rect.bottom - rect.top;
  MoveWindow(site->hostWindow, rect.left, rect.top, width, height, TRUE);
  // The control's window is placed inside the host, so it stays at the host's origin.
  MoveWindow(site->controlWindow, 0, 0, width, height, TRUE);
}

bool CFlashContainer::LoadMovie(const std::u16string& path) {
  // A container whose host window is gone (the user closed it) would play nothing.
  if (!site || !site->control || !IsWindow(site->hostWindow)) return false;
  try {
    return SUCCEEDED(site->control->LoadMovie(0, Bstr(path).get()));
  } catch (...) {
    return false;
  }
}

bool CFlashContainer::CloseWindow() {
  if (!site || !site->hostWindow) return false;
  return DestroyWindow(site->hostWindow) != FALSE;
}

void CFlashContainer::CallMovie(const ExternalCall& call) {
  if (!site) return;
  CallFlash(*site->context, call.name, call.arguments);
}

void CFlashContainer::SetFlashVars(const std::u16string& text) {
  if (!site || !site->control) return;
  try {
    site->control->put_FlashVars(Bstr(text).get());
  } catch (...) {
  }
}

void CFlashContainer::SetHostCallback(void* userData, HostCallback callback) {
  if (!site) return;
  site->context->hostCallback = callback;
  site->context->hostUserData = userData;
}
