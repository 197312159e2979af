// In-place activation of the stand-in control and its own window.
//
// Activation goes the way a windowed control's does: find the site's in-place interface (the
// windowless one, the extended one or the plain one, in that order of preference), ask
// CanInPlaceActivate, announce OnInPlaceActivateEx (or OnInPlaceActivate), read the host window
// (GetWindow) and the position (GetWindowContext), create the control's child window there, and
// ask the site's service provider for DirectDraw. Deactivation destroys the window and tells the
// site OnInPlaceDeactivate.
//
// The site subclasses the control's window and keeps its own pointer in the window's user data,
// so the window procedure finds its control through a table of its own, not the window longs.
#include <map>
#include <mutex>

#include "platform/player/canvas.h"
#include "platform/player/control_faults.h"
#include "platform/player/player_control.h"
#include "platform/win32/ddraw.h"
#include "platform/win32/user.h"

namespace nubo::player {
namespace {

// Posted to the control's own window by LoadMovie; wParam is the load it belongs to.
constexpr UINT kStartMovieMessage = WM_USER + 0x100;
// Posted when the stage took a new size: the movie's "resize" listeners run from the loop, not
// inside the site's own resizing.
constexpr UINT kStageResizedMessage = WM_USER + 0x101;

std::mutex gWindowsLock;
std::map<HWND, PlayerControl*>& Windows() {
  static auto* windows = new std::map<HWND, PlayerControl*>();
  return *windows;
}

PlayerControl* ControlOf(HWND window) {
  std::lock_guard<std::mutex> guard(gWindowsLock);
  auto it = Windows().find(window);
  return it == Windows().end() ? nullptr : it->second;
}

// The top-level window a window sits in.
HWND TopLevelOf(HWND window) {
  while (window && (GetWindowLongPtrW(window, GWL_STYLE) & WS_CHILD) != 0) {
    HWND parent = GetParent(window);
    if (!parent) break;
    window = parent;
  }
  return window;
}

LRESULT CALLBACK StageWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCCREATE || message == WM_CREATE) {
    auto* create = reinterpret_cast<CREATESTRUCTW*>(lParam);
    if (create && create->lpCreateParams) {
      std::lock_guard<std::mutex> guard(gWindowsLock);
      Windows()[window] = static_cast<PlayerControl*>(create->lpCreateParams);
    }
  }
  PlayerControl* control = ControlOf(window);
  switch (message) {
    case kStartMovieMessage:
      if (control) control->OnStartMessage(wParam);
      return 0;
    case WM_SIZE:
      if (control) control->OnStageSized(LOWORD(lParam), HIWORD(lParam));
      return 0;
    case kStageResizedMessage:
      if (control) control->OnResized();
      return 0;
    case WM_PAINT:
      if (control) {
        control->OnPaint();
        return 0;
      }
      break;
    case WM_ERASEBKGND:
      return 1;  // the paint covers the whole stage
    case WM_TIMER:
      if (wParam == kFrameTimerId && control) {
        control->OnFrameTick();
        return 0;
      }
      break;
    case WM_COMMAND:
      // The stage has no commands: an accelerator the program translated while the stage had the
      // keyboard is the program's, and goes to the window the program made.
      if (HWND top = TopLevelOf(window); top && top != window) return SendMessageW(top, message, wParam, lParam);
      return 0;
    case WM_NCDESTROY: {
      {
        std::lock_guard<std::mutex> guard(gWindowsLock);
        Windows().erase(window);
      }
      if (control) control->OnWindowGone();
      break;
    }
    default:
      // The user's input becomes the movie's events; system keys still reach the default
      // handling after (Alt+F4 and the like).
      if (control && control->OnInput(message, wParam, lParam) && message != WM_SYSKEYDOWN && message != WM_SYSKEYUP) {
        return 0;
      }
      break;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

bool EnsureStageClass(HINSTANCE instance) {
  WNDCLASSEXW windowClass{};
  windowClass.cbSize = sizeof(windowClass);
  windowClass.style = CS_DBLCLKS;
  windowClass.lpfnWndProc = StageWindowProc;
  windowClass.hInstance = instance;
  windowClass.lpszClassName = kStageWindowClass;
  if (RegisterClassExW(&windowClass) != 0) return true;
  return GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

// The site's most capable in-place interface, as IOleInPlaceSite; *extended when it has the Ex face.
IOleInPlaceSite* QueryInPlaceSite(IOleClientSite* site, IOleInPlaceSiteEx** extended) {
  *extended = nullptr;
  void* found = nullptr;
  if (SUCCEEDED(site->QueryInterface(IID_IOleInPlaceSiteWindowless, &found)) && found) {
    *extended = static_cast<IOleInPlaceSiteWindowless*>(found);
    return *extended;
  }
  found = nullptr;
  if (SUCCEEDED(site->QueryInterface(IID_IOleInPlaceSiteEx, &found)) && found) {
    *extended = static_cast<IOleInPlaceSiteEx*>(found);
    return *extended;
  }
  found = nullptr;
  if (SUCCEEDED(site->QueryInterface(IID_IOleInPlaceSite, &found)) && found) {
    return static_cast<IOleInPlaceSite*>(found);
  }
  return nullptr;
}

HRESULT LastErrorResult() {
  const DWORD error = GetLastError();
  return error ? HRESULT_FROM_WIN32(error) : E_FAIL;
}

LONG Width(const RECT& r) { return r.right > r.left ? r.right - r.left : 0; }
LONG Height(const RECT& r) { return r.bottom > r.top ? r.bottom - r.top : 0; }

}  // namespace

HRESULT PlayerControl::ActivateInPlace(IOleClientSite* site) {
  if (HRESULT hr = faults::Check(faults::Step::Activate); FAILED(hr)) return hr;
  if (window_) {
    ShowWindow(window_, SW_SHOW);
    return S_OK;
  }
  if (!site) return E_UNEXPECTED;

  IOleInPlaceSiteEx* extended = nullptr;
  IOleInPlaceSite* inPlace = QueryInPlaceSite(site, &extended);
  if (!inPlace) return E_NOINTERFACE;
  if (inPlace->CanInPlaceActivate() != S_OK) {
    inPlace->Release();
    return E_FAIL;
  }
  BOOL noRedraw = FALSE;
  HRESULT hr = extended ? extended->OnInPlaceActivateEx(&noRedraw, 0) : inPlace->OnInPlaceActivate();
  if (FAILED(hr)) {
    inPlace->Release();
    return hr;
  }
  auto fail = [&](HRESULT why) {
    inPlace->OnInPlaceDeactivate();
    inPlace->Release();
    return why;
  };

  HWND host = nullptr;
  hr = inPlace->GetWindow(&host);
  if (FAILED(hr) || !host) return fail(FAILED(hr) ? hr : E_FAIL);

  IOleInPlaceFrame* frame = nullptr;
  IOleInPlaceUIWindow* document = nullptr;
  RECT position{}, clip{};
  OLEINPLACEFRAMEINFO frameInfo{};
  frameInfo.cb = sizeof(frameInfo);
  hr = inPlace->GetWindowContext(&frame, &document, &position, &clip, &frameInfo);
  // The frame and document come with a reference each; a windowed control with no menus or
  // borders of its own has no use for them.
  if (frame) frame->Release();
  if (document) document->Release();
  if (FAILED(hr)) return fail(hr);

  HINSTANCE instance = GetModuleHandleW(nullptr);
  if (!EnsureStageClass(instance)) return fail(LastErrorResult());
  HWND window = CreateWindowExW(0, kStageWindowClass, u"", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, position.left,
                                position.top, Width(position), Height(position), host, nullptr, instance, this);
  if (!window) return fail(LastErrorResult());
  window_ = window;
  inPlaceSite_ = inPlace;
  stage_ = {Width(position), Height(position)};

  RequestDirectDraw(site);
  if (startWhenActive_) {
    startWhenActive_ = false;
    ScheduleStart();
  }
  return S_OK;
}

void PlayerControl::TakeFocusOnActivation() {
  if (!window_) return;
  // The focus nowhere or on a window the stage sits in (its host, its top-level window): the keys
  // are the movie's from the start, with no click needed first.
  HWND focus = GetFocus();
  HWND at = window_;
  while (focus && at != focus && at != TopLevelOf(at)) at = GetParent(at);
  if (!focus || at == focus) SetFocus(window_);
}

void PlayerControl::RequestDirectDraw(IOleClientSite* site) {
  void* found = nullptr;
  if (FAILED(site->QueryInterface(IID_IServiceProvider, &found)) || !found) return;
  auto* services = static_cast<IServiceProvider*>(found);
  void* directDraw = nullptr;
  if (SUCCEEDED(services->QueryService(IID_IDirectDraw3, IID_IDirectDraw4, &directDraw)) && directDraw) {
    // Nothing is drawn here: give the object straight back.
    static_cast<IUnknown*>(directDraw)->Release();
  }
  services->Release();
}

HRESULT PlayerControl::InPlaceDeactivate() {
  StopFrameClock();
  if (window_) {
    HWND window = window_;
    {
      std::lock_guard<std::mutex> guard(gWindowsLock);
      Windows().erase(window);
    }
    window_ = nullptr;
    DestroyWindow(window);
  }
  if (inPlaceSite_) {
    IOleInPlaceSite* site = inPlaceSite_;
    inPlaceSite_ = nullptr;
    site->OnInPlaceDeactivate();
    site->Release();
  }
  return S_OK;
}

HRESULT PlayerControl::UIDeactivate() { return S_OK; }

HRESULT PlayerControl::ReactivateAndUndo() { return E_NOTIMPL; }

HRESULT PlayerControl::GetWindow(HWND* phwnd) {
  if (!phwnd) return E_POINTER;
  *phwnd = window_;
  return window_ ? S_OK : E_FAIL;
}

HRESULT PlayerControl::ContextSensitiveHelp(BOOL) { return E_NOTIMPL; }

HRESULT PlayerControl::SetObjectRects(LPCRECT lprcPosRect, LPCRECT) {
  if (!lprcPosRect) return E_INVALIDARG;
  const RECT position = *lprcPosRect;
  stage_ = {Width(position), Height(position)};
  NoteStageSize();
  // Moving the window makes the site see WM_SIZE, and the site answers it with SetObjectRects:
  // the nested call only records the size.
  if (window_ && !inSetObjectRects_) {
    inSetObjectRects_ = true;
    MoveWindow(window_, position.left, position.top, Width(position), Height(position), TRUE);
    inSetObjectRects_ = false;
  }
  return S_OK;
}

void PlayerControl::OnStageSized(LONG width, LONG height) {
  stage_ = {width, height};
  NoteStageSize();
}

void PlayerControl::NoteStageSize() {
  // The canvas takes the new size at once (cleared, its state reset); the listeners hear later.
  if (canvas_ && (canvas_->width() != stage_.cx || canvas_->height() != stage_.cy)) {
    canvas_->Resize(stage_.cx, stage_.cy);
    if (window_) InvalidateRect(window_, nullptr, FALSE);
  }
  const bool changed = stage_.cx != announced_.cx || stage_.cy != announced_.cy;
  if (changed && started_ && window_ && !resizePosted_) {
    resizePosted_ = PostMessageW(window_, kStageResizedMessage, 0, 0) != FALSE;
  }
}

void PlayerControl::OnWindowGone() {
  // The host window went (and took this one with it): the control is no longer in place.
  window_ = nullptr;
  frameClock_ = false;  // its timer went with it
  tracking_ = false;
  if (inPlaceSite_) {
    IOleInPlaceSite* site = inPlaceSite_;
    inPlaceSite_ = nullptr;
    site->OnInPlaceDeactivate();
    site->Release();
  }
}

HRESULT PlayerControl::ScheduleStart() {
  if (!window_) {
    startWhenActive_ = true;
    return S_OK;
  }
  return PostMessageW(window_, kStartMovieMessage, loadGeneration_, 0) ? S_OK : LastErrorResult();
}

}  // namespace nubo::player
