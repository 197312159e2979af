// Windows: creation, destruction, the default procedure and the per-window values.
//
// Creation: the window enters the table hidden, gets WM_NCCREATE (the default procedure stores
// the title; FALSE fails the creation) and WM_CREATE (lParam points at the CREATESTRUCTW; -1
// fails it), then WM_SIZE and WM_MOVE with its first geometry; WS_VISIBLE shows it after that.
// A top-level window that is neither popup nor child always has a caption, as on the platform.
// Child positions are in the parent's client area; top-level ones on the screen. A window made
// under HWND_MESSAGE is message-only: it gets its messages like any other, and nothing else.
//
// Destruction, as on the platform: windows owned by the window go first; then the window gets
// WM_DESTROY (its children still exist), its children are destroyed the same way, and it gets
// WM_NCDESTROY last. Its handle is then invalid for good, its timers and posted messages gone.
#include <algorithm>
#include <cstring>
#include <type_traits>

#include "platform/win32/user_state.h"

namespace nubo::win32::user {
namespace {

void DestroyTree(Guard& lock, HWND handle, bool sendDestroy) {
  std::shared_ptr<Window> window = PeekWindow(handle);
  if (!window) return;
  window->destroying = true;

  std::vector<HWND> owned;
  for (auto& [value, other] : WindowTable()) {
    if (other->owner == handle && !other->destroying) owned.push_back(other->handle);
  }
  for (HWND o : owned) DestroyTree(lock, o, true);

  LoseInput(lock, handle);
  if ((window->style & WS_VISIBLE) && window->created) ExposeParent(*window, window->rect);
  window->style &= ~WS_VISIBLE;
  if (sendDestroy) CallProcedure(lock, handle, WM_DESTROY, 0, 0);
  std::vector<HWND> children = window->children;
  for (HWND child : children) {
    std::shared_ptr<Window> kid = PeekWindow(child);
    if (kid && !kid->destroying) DestroyTree(lock, child, true);
  }
  CallProcedure(lock, handle, WM_NCDESTROY, 0, 0);

  KillWindowTimers(window->threadId, handle);
  DropPostedFor(handle);
  if (window->parent) {
    if (std::shared_ptr<Window> parent = PeekWindow(window->parent)) {
      auto& kids = parent->children;
      kids.erase(std::remove(kids.begin(), kids.end(), handle), kids.end());
    }
  }
  RemoveFromOrder(handle);
  WindowTable().erase(reinterpret_cast<uintptr_t>(handle));
  --window->cls->windowCount;
  DeleteRegion(window->region);
  window->region = nullptr;
  if (window->created && window->TopLevel()) TraceWindow("destroyed", *window);
}

void DefaultGeometry(const Window& window, int& x, int& y, int& width, int& height) {
  bool overlapped = window.TopLevel() && (window.style & WS_POPUP) == 0;
  if (x == CW_USEDEFAULT) x = y = 0;
  if (width == CW_USEDEFAULT) {
    if (overlapped) {
      width = Desktop().screen.cx * 3 / 4;
      height = Desktop().screen.cy * 3 / 4;
    } else {
      width = height = 0;
    }
  }
  width = std::max(width, 0);
  height = std::max(height, 0);
}

std::u16string TextOf(LPCWSTR text) {
  if (text == nullptr || IS_INTRESOURCE(text)) return {};
  return text;
}

int CopyText(const std::u16string& text, LPWSTR buffer, int length) {
  if (buffer == nullptr || length <= 0) return 0;
  int count = std::min<int>(static_cast<int>(text.size()), length - 1);
  std::copy(text.begin(), text.begin() + count, buffer);
  buffer[count] = 0;
  return count;
}

}  // namespace
}  // namespace nubo::win32::user

using namespace nubo::win32::user;

HMODULE WINAPI GetModuleHandleW(LPCWSTR moduleName) {
  if (moduleName == nullptr) return ProcessInstance();
  SetLastError(ERROR_MOD_NOT_FOUND);
  return nullptr;
}

HWND WINAPI CreateWindowExW(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, int x, int y, int width,
                            int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param) {
  Guard lock(StateLock());
  std::shared_ptr<WindowClass> cls = LookupClass(className);
  if (!cls) return nullptr;
  const bool messageOnly = parent == HWND_MESSAGE;
  if (messageOnly) {
    parent = nullptr;
    style &= ~(WS_CHILD | WS_VISIBLE);
    x = y = width = height = 0;
  }
  std::shared_ptr<Window> parentWindow;
  if (parent != nullptr) {
    parentWindow = LookupWindow(parent);
    if (!parentWindow) return nullptr;
  }
  bool child = (style & WS_CHILD) != 0;
  if (child && !parentWindow) {
    SetLastError(ERROR_TLW_WITH_WSCHILD);
    return nullptr;
  }
  if (!child && !messageOnly && (style & WS_POPUP) == 0) style |= WS_CAPTION | WS_CLIPSIBLINGS;
  // The platform's quota of window handles per process: a movie that multiplies its windows
  // meets it instead of exhausting memory.
  if (WindowTable().size() >= kMaxWindowsPerProcess) {
    SetLastError(ERROR_NO_MORE_USER_HANDLES);
    return nullptr;
  }
  CurrentQueue();

  auto window = std::make_shared<Window>();
  window->handle = NewWindowHandle();
  window->cls = cls;
  window->style = style & ~(WS_VISIBLE | WS_MINIMIZE);
  window->exStyle = exStyle;
  window->messageOnly = messageOnly;
  if (child) {
    window->parent = parent;
    window->id = reinterpret_cast<LONG_PTR>(menu);
  } else {
    window->owner = parent;
  }
  DefaultGeometry(*window, x, y, width, height);
  window->rect = ClampedRect(x, y, width, height);
  window->proc = cls->proc;
  window->instance = instance;
  window->extra.assign(static_cast<size_t>(cls->windowExtra), 0);
  window->threadId = GetCurrentThreadId();
  HWND handle = window->handle;
  WindowTable()[reinterpret_cast<uintptr_t>(handle)] = window;
  ++cls->windowCount;
  if (child) {
    parentWindow->children.push_back(handle);
  } else if (!messageOnly) {
    PlaceOnTop(handle);
  }

  CREATESTRUCTW create{param,      instance,  menu,   parent, height, width, y, x, static_cast<LONG>(style),
                       windowName, className, exStyle};
  if (CallProcedure(lock, handle, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&create)) == FALSE) {
    DestroyTree(lock, handle, false);
    return nullptr;
  }
  if (!PeekWindow(handle)) return nullptr;
  if (CallProcedure(lock, handle, WM_CREATE, 0, reinterpret_cast<LPARAM>(&create)) == -1) {
    DestroyTree(lock, handle, true);
    return nullptr;
  }
  if (!PeekWindow(handle)) return nullptr;
  window->created = true;
  SIZE client = ClientSize(*window);
  Frame frame = NonClientFrame(window->style, window->exStyle);
  CallProcedure(lock, handle, WM_SIZE, SIZE_RESTORED, MAKELPARAM(client.cx, client.cy));
  CallProcedure(lock, handle, WM_MOVE, 0, MAKELPARAM(window->rect.left + frame.left, window->rect.top + frame.top));
  if (!PeekWindow(handle)) return nullptr;
  if (style & WS_VISIBLE) {
    window->style |= WS_VISIBLE;
    InvalidateWhole(*window);
  }
  if (window->TopLevel()) TraceWindow("created", *window);
  // A top-level window made visible is activated, as ShowWindow would.
  if (style & WS_VISIBLE) Activate(lock, handle);
  return PeekWindow(handle) ? handle : nullptr;
}

BOOL WINAPI DestroyWindow(HWND window) {
  Guard lock(StateLock());
  std::shared_ptr<Window> target = LookupWindow(window);
  if (!target) return FALSE;
  if (target->threadId != GetCurrentThreadId()) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  if (!target->destroying) DestroyTree(lock, window, true);
  return TRUE;
}

BOOL WINAPI IsWindow(HWND window) {
  Guard lock(StateLock());
  return PeekWindow(window) ? TRUE : FALSE;
}

LRESULT WINAPI DefWindowProcW(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_NCCREATE: {
      auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
      Guard lock(StateLock());
      std::shared_ptr<Window> target = LookupWindow(window);
      if (!target) return FALSE;
      if (create != nullptr) target->title = TextOf(create->lpszName);
      return TRUE;
    }
    case WM_CLOSE:
      DestroyWindow(window);
      return 0;
    case WM_PAINT: {
      PAINTSTRUCT paint;
      if (BeginPaint(window, &paint)) EndPaint(window, &paint);
      return 0;
    }
    case WM_ERASEBKGND:
      return EraseBackground(window, reinterpret_cast<HDC>(wParam));
    case WM_SETTEXT:
      return SetWindowTextW(window, reinterpret_cast<LPCWSTR>(lParam));
    case WM_GETTEXT:
      return GetWindowTextW(window, reinterpret_cast<LPWSTR>(lParam), static_cast<int>(wParam));
    case WM_GETTEXTLENGTH:
      return GetWindowTextLengthW(window);
    case WM_SYSCOMMAND:
      switch (wParam & 0xFFF0) {
        case SC_CLOSE:
          SendMessageW(window, WM_CLOSE, 0, 0);
          break;
        case SC_MINIMIZE:
          ShowWindow(window, SW_MINIMIZE);
          break;
        case SC_RESTORE:
          ShowWindow(window, SW_RESTORE);
          break;
      }
      return 0;
    default:
      return 0;
  }
}

LRESULT WINAPI CallWindowProcW(WNDPROC proc, HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (proc == nullptr) return 0;
  return proc(window, message, wParam, lParam);
}

namespace {

// Reads one per-window value and, when a replacement is given, stores it; false for an index
// the window does not have. The extra bytes are read and written `width` at a time: 4 by the
// 32-bit forms, 8 by the pointer forms, as on the platform.
bool WindowField(Window& window, int index, size_t width, LONG_PTR* value, const LONG_PTR* replacement) {
  switch (index) {
    case GWLP_WNDPROC:
      *value = reinterpret_cast<LONG_PTR>(window.proc);
      if (replacement) window.proc = reinterpret_cast<WNDPROC>(*replacement);
      return true;
    case GWLP_USERDATA:
      *value = window.userData;
      if (replacement) window.userData = *replacement;
      return true;
    case GWLP_HINSTANCE:
      *value = reinterpret_cast<LONG_PTR>(window.instance);
      if (replacement) window.instance = reinterpret_cast<HINSTANCE>(*replacement);
      return true;
    case GWLP_ID:
      *value = window.id;
      if (replacement) window.id = *replacement;
      return true;
    case GWL_STYLE:
      *value = static_cast<LONG_PTR>(static_cast<LONG>(window.style));
      if (replacement) window.style = static_cast<DWORD>(*replacement);
      return true;
    case GWL_EXSTYLE:
      *value = static_cast<LONG_PTR>(static_cast<LONG>(window.exStyle));
      // Top-most is a Z-order state: only SetWindowPos changes it.
      if (replacement)
        window.exStyle = (static_cast<DWORD>(*replacement) & ~WS_EX_TOPMOST) | (window.exStyle & WS_EX_TOPMOST);
      return true;
    default: {
      if (index < 0 || static_cast<size_t>(index) + width > window.extra.size()) return false;
      unsigned char* at = window.extra.data() + index;
      if (width == sizeof(LONG)) {
        LONG old;
        std::memcpy(&old, at, sizeof old);
        *value = old;
        if (replacement) {
          const LONG narrow = static_cast<LONG>(*replacement);
          std::memcpy(at, &narrow, sizeof narrow);
        }
        return true;
      }
      std::memcpy(value, at, sizeof(LONG_PTR));
      if (replacement) std::memcpy(at, replacement, sizeof(LONG_PTR));
      return true;
    }
  }
}

LONG_PTR AccessWindow(HWND window, int index, size_t width, const LONG_PTR* replacement) {
  Guard lock(StateLock());
  std::shared_ptr<Window> target = LookupWindow(window);
  if (!target) return 0;
  LONG_PTR value = 0;
  if (!WindowField(*target, index, width, &value, replacement)) {
    SetLastError(ERROR_INVALID_INDEX);
    return 0;
  }
  return value;
}

}  // namespace

LONG_PTR WINAPI GetWindowLongPtrW(HWND window, int index) {
  return AccessWindow(window, index, sizeof(LONG_PTR), nullptr);
}
LONG_PTR WINAPI SetWindowLongPtrW(HWND window, int index, LONG_PTR value) {
  return AccessWindow(window, index, sizeof(LONG_PTR), &value);
}
namespace {

// As on a 64-bit system, the 32-bit forms refuse the window procedure and the instance, which are
// pointers; the user data, also pointer-sized, stays reachable through them.
bool RefusedBy32BitForms(int index) {
  if (index != GWLP_WNDPROC && index != GWLP_HINSTANCE) return false;
  SetLastError(ERROR_INVALID_INDEX);
  return true;
}

}  // namespace

LONG WINAPI GetWindowLongW(HWND window, int index) {
  if (RefusedBy32BitForms(index)) return 0;
  return static_cast<LONG>(AccessWindow(window, index, sizeof(LONG), nullptr));
}
LONG WINAPI SetWindowLongW(HWND window, int index, LONG value) {
  if (RefusedBy32BitForms(index)) return 0;
  const LONG_PTR wide = value;
  return static_cast<LONG>(AccessWindow(window, index, sizeof(LONG), &wide));
}

HWND WINAPI GetParent(HWND window) {
  Guard lock(StateLock());
  std::shared_ptr<Window> target = LookupWindow(window);
  if (!target) return nullptr;
  if (target->parent) return target->parent;
  // A popup answers its owner, as on the platform; an overlapped window answers none.
  return (target->style & WS_POPUP) ? target->owner : nullptr;
}

DWORD WINAPI GetWindowThreadProcessId(HWND window, LPDWORD processId) {
  Guard lock(StateLock());
  std::shared_ptr<Window> target = LookupWindow(window);
  if (!target) return 0;
  if (processId) *processId = GetCurrentProcessId();
  return target->threadId;
}

int WINAPI GetWindowTextW(HWND window, LPWSTR buffer, int bufferLength) {
  Guard lock(StateLock());
  std::shared_ptr<Window> target = LookupWindow(window);
  if (!target) {
    if (buffer && bufferLength > 0) buffer[0] = 0;
    return 0;
  }
  return CopyText(target->title, buffer, bufferLength);
}

int WINAPI GetWindowTextLengthW(HWND window) {
  Guard lock(StateLock());
  std::shared_ptr<Window> target = LookupWindow(window);
  return target ? static_cast<int>(target->title.size()) : 0;
}

BOOL WINAPI SetWindowTextW(HWND window, LPCWSTR text) {
  Guard lock(StateLock());
  std::shared_ptr<Window> target = LookupWindow(window);
  if (!target) return FALSE;
  target->title = TextOf(text);
  return TRUE;
}

BOOL WINAPI EnableWindow(HWND window, BOOL enable) {
  Guard lock(StateLock());
  std::shared_ptr<Window> target = LookupWindow(window);
  if (!target) return FALSE;
  bool wasDisabled = (target->style & WS_DISABLED) != 0;
  if (enable) {
    target->style &= ~WS_DISABLED;
  } else {
    target->style |= WS_DISABLED;
  }
  // A window that is disabled loses the keyboard focus, as on the platform.
  if (!enable && Contains(window, Desktop().focus)) MoveFocus(lock, nullptr);
  if (wasDisabled == (enable != FALSE)) CallProcedure(lock, window, WM_ENABLE, enable ? TRUE : FALSE, 0);
  return wasDisabled ? TRUE : FALSE;
}

BOOL WINAPI IsWindowEnabled(HWND window) {
  Guard lock(StateLock());
  std::shared_ptr<Window> target = LookupWindow(window);
  return (target && (target->style & WS_DISABLED) == 0) ? TRUE : FALSE;
}

HWND WINAPI GetDlgItem(HWND dialog, int id) {
  Guard lock(StateLock());
  std::shared_ptr<Window> target = LookupWindow(dialog);
  if (!target) return nullptr;
  for (HWND child : target->children) {
    std::shared_ptr<Window> kid = PeekWindow(child);
    if (kid && kid->id == id) return child;
  }
  SetLastError(1421u);  // ERROR_CONTROL_ID_NOT_FOUND
  return nullptr;
}

int WINAPI GetDlgCtrlID(HWND window) {
  Guard lock(StateLock());
  std::shared_ptr<Window> target = LookupWindow(window);
  if (!target || target->TopLevel()) return 0;
  return static_cast<int>(target->id);
}

HWND WINAPI FindWindowW(LPCWSTR className, LPCWSTR windowName) {
  Guard lock(StateLock());
  std::shared_ptr<WindowClass> cls;
  if (className != nullptr) {
    cls = LookupClass(className);
    if (!cls) return nullptr;
  }
  for (HWND handle : TopLevelOrder()) {
    std::shared_ptr<Window> window = PeekWindow(handle);
    if (!window || (cls && window->cls != cls)) continue;
    if (windowName != nullptr && window->title != windowName) continue;
    return handle;
  }
  return nullptr;
}
