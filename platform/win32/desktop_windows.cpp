// What the desktop shows (window descriptions for tests) and the input a user gives to it.
#include "platform/win32/desktop.h"
#include "platform/win32/user_state.h"

namespace nubo::win32::desktop {
namespace {

using namespace nubo::win32::user;

// Copies window state into plain records for tests and turns simulated input into queued messages.
// The public functions each take the state lock, and the helpers here work under it; a returned
// record does not follow later changes to its window. Posted input goes through InputTarget, which
// may refuse it, and then PostInput, which queues it for the window's thread. Key, button and
// cursor state changes between those two steps, so a refused target leaves it alone but a failed
// post does not undo it.
WindowInfo Info(const Window& window) {
  WindowInfo info;
  info.handle = window.handle;
  info.className = window.cls ? window.cls->name : std::u16string();
  info.title = window.title;
  info.rect = ScreenRect(window);
  info.style = window.style;
  info.exStyle = window.exStyle;
  info.parent = window.parent;
  info.owner = window.owner;
  info.threadId = window.threadId;
  info.visible = VisibleOnScreen(window);
  info.minimized = (window.style & WS_MINIMIZE) != 0;
  info.topmost = (window.exStyle & WS_EX_TOPMOST) != 0;
  info.enabled = (window.style & WS_DISABLED) == 0;
  info.hasRegion = RegionOf(window.handle, &info.regionBox, &info.regionEllipseWidth, &info.regionEllipseHeight);
  info.classBackground = window.cls ? window.cls->background : nullptr;
  return info;
}

// Folds ASCII letters only, 'A' (65) to 'a' (97); other characters must match exactly.
bool SameClassName(const std::u16string& a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    auto fold = [](char16_t c) { return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c + 32) : c; };
    if (fold(a[i]) != fold(b[i])) return false;
  }
  return true;
}

// The window, if it can take input: live and enabled, its top-level window too.
std::shared_ptr<Window> InputTarget(HWND handle) {
  std::shared_ptr<Window> window = LookupWindow(handle);
  if (!window) return nullptr;
  // Checks every window from the target up to its top-level one, so an enabled button inside a
  // disabled panel is refused too. The top-level window ends the walk, which therefore never goes
  // on to an owner.
  for (std::shared_ptr<Window> at = window; at; at = at->TopLevel() ? nullptr : PeekWindow(at->parent)) {
    if (at->style & WS_DISABLED) {
      SetLastError(ERROR_ACCESS_DENIED);
      return nullptr;
    }
  }
  return window;
}

BOOL PostInput(const Window& window, UINT message, WPARAM wParam, LPARAM lParam) {
  // The queue belongs to the window's thread, not to the caller's.
  std::shared_ptr<ThreadQueue> queue = QueueOf(window.threadId);
  if (!queue) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  return PostInputToQueue(*queue, window.handle, message, wParam, lParam) ? TRUE : FALSE;
}

}  // namespace

std::vector<WindowInfo> TopLevelWindows() {
  Guard lock(StateLock());
  std::vector<WindowInfo> all;
  for (HWND handle : TopLevelOrder()) {
    if (std::shared_ptr<Window> window = PeekWindow(handle)) all.push_back(Info(*window));
  }
  return all;
}

std::vector<WindowInfo> ChildWindows(HWND parent) {
  Guard lock(StateLock());
  std::vector<WindowInfo> all;
  // Lists direct children only. An unknown parent gives an empty list, just like a window without
  // children.
  std::shared_ptr<Window> window = PeekWindow(parent);
  if (!window) return all;
  for (HWND child : window->children) {
    if (std::shared_ptr<Window> kid = PeekWindow(child)) all.push_back(Info(*kid));
  }
  return all;
}

std::optional<WindowInfo> Describe(HWND handle) {
  Guard lock(StateLock());
  std::shared_ptr<Window> window = PeekWindow(handle);
  if (!window) return std::nullopt;
  return Info(*window);
}

HWND FindTopLevel(std::u16string_view className) {
  Guard lock(StateLock());
  // The order runs front to back, so the first match is the frontmost one.
  for (HWND handle : TopLevelOrder()) {
    std::shared_ptr<Window> window = PeekWindow(handle);
    if (window && window->cls && SameClassName(window->cls->name, className)) return handle;
  }
  return nullptr;
}

std::optional<COLORREF> SolidBrushColor(HBRUSH brush) {
  Guard lock(StateLock());
  // Black is the colour 0, so the flag, not the colour, has to tell whether there is a solid
  // brush.
  bool found = false;
  COLORREF color = BrushColor(brush, &found);
  if (!found) return std::nullopt;
  return color;
}

BOOL PostKey(HWND handle, int virtualKey, bool down, bool alt) {
  if (virtualKey < 0 || virtualKey > 255) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  Guard lock(StateLock());
  std::shared_ptr<Window> window = InputTarget(handle);
  if (!window) return FALSE;
  SetKeyState(virtualKey, down);
  // The Alt key itself counts as a system key, even when the caller leaves alt false.
  bool system = alt || virtualKey == VK_MENU;
  UINT message = system ? (down ? WM_SYSKEYDOWN : WM_SYSKEYUP) : (down ? WM_KEYDOWN : WM_KEYUP);
  // The low word is a repeat count of 1. Bit 29 says Alt is held, bit 30 that the key was down
  // before, and bit 31 that it is being released: a plain release gives 0xC0000001 in the low 32
  // bits, one with Alt 0xE0000001.
  LPARAM lParam = 1;
  if (alt) lParam |= LPARAM{1} << 29;
  if (!down) lParam |= (LPARAM{1} << 30) | (LPARAM{1} << 31);
  return PostInput(*window, message, static_cast<WPARAM>(virtualKey), lParam);
}

BOOL PostChar(HWND handle, WCHAR character, bool alt) {
  Guard lock(StateLock());
  std::shared_ptr<Window> window = InputTarget(handle);
  if (!window) return FALSE;
  // Carries the same repeat count and Alt bit as PostKey, but no key state changes here.
  LPARAM lParam = 1 | (alt ? LPARAM{1} << 29 : 0);
  return PostInput(*window, alt ? WM_SYSCHAR : WM_CHAR, character, lParam);
}

BOOL PostMouse(HWND handle, UINT message, int clientX, int clientY) {
  if (message < WM_MOUSEFIRST || message > WM_MOUSELAST) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  Guard lock(StateLock());
  std::shared_ptr<Window> window = InputTarget(handle);
  if (!window) return FALSE;
  DesktopState& desk = Desktop();
  POINT origin = ClientOriginOnScreen(*window);
  // Client to screen: with the client origin at (100, 50), client point (10, 5) puts the cursor at
  // (110, 55).
  desk.cursor = POINT{origin.x + clientX, origin.y + clientY};
  // Button messages name the logical button while the key state holds the physical one. With
  // swapped buttons, WM_LBUTTONDOWN therefore marks VK_RBUTTON as down.
  int primary = desk.swapped ? VK_RBUTTON : VK_LBUTTON;
  int secondary = desk.swapped ? VK_LBUTTON : VK_RBUTTON;
  switch (message) {
    case WM_LBUTTONDOWN:
      SetKeyState(primary, true);
      break;
    case WM_LBUTTONUP:
      SetKeyState(primary, false);
      break;
    case WM_RBUTTONDOWN:
      SetKeyState(secondary, true);
      break;
    case WM_RBUTTONUP:
      SetKeyState(secondary, false);
      break;
    case WM_MBUTTONDOWN:
      SetKeyState(VK_MBUTTON, true);
      break;
    case WM_MBUTTONUP:
      SetKeyState(VK_MBUTTON, false);
      break;
    default:
      break;
  }
  // The flags are taken after the switch, so that they follow the button change just made.
  // MAKELPARAM keeps 16 bits of each coordinate: -1 travels as 0xFFFF and has to be read back as
  // signed.
  return PostInput(*window, message, MouseKeyFlags(), MAKELPARAM(clientX, clientY));
}

void ClearCallingThread() {
  // Handles are gathered first and destroyed after the lock is released, because DestroyWindow
  // runs window procedures and changes the table being walked.
  std::vector<HWND> mine;
  {
    Guard lock(StateLock());
    DWORD self = GetCurrentThreadId();
    for (auto& [value, window] : WindowTable()) {
      // Top-level windows are enough, since children are destroyed with their parent.
      if (window->threadId == self && window->TopLevel()) mine.push_back(window->handle);
    }
  }
  for (HWND window : mine) DestroyWindow(window);
  Guard lock(StateLock());
  // Emptied last, so that whatever the window procedures posted while being destroyed goes too,
  // including a quit request from a WM_DESTROY handler.
  if (std::shared_ptr<ThreadQueue> queue = QueueOf(GetCurrentThreadId())) {
    queue->posted.clear();
    queue->input.clear();
    queue->timers.clear();
    queue->quit = false;
  }
}

}  // namespace nubo::win32::desktop
