// Mouse and keyboard input routed as the platform routes it, from a person's actions on the
// desktop (desktop.h: MoveMouse, PressButton, PressKey ...) to the windows' queues.
//
// Mouse: a message goes to the capture window if there is one, otherwise to the deepest visible
// window under the cursor (top-level windows front to back, cut to their window regions; then
// children, the first created on top). A window that is disabled, or inside a disabled one,
// swallows it, and so does a window's frame or caption (there are no non-client messages). The position in lParam is in
// the target's client coordinates, wParam has the MK_ flags after the change. A press over a top-level window that does
// not hold the focus raises it and gives it the focus when the press is taken from the queue. A second press of the
// same button on the same window within the double-click time and 4 x 4 pixels is a WM_xBUTTONDBLCLK when the class has
// CS_DBLCLKS (the third press is a plain one again). WM_MOUSEMOVE messages not yet taken are merged into the newest
// one. TME_LEAVE posts one WM_MOUSELEAVE when the cursor leaves the window's client area. WM_MOUSEWHEEL goes to the
// focus window, with the screen position in lParam.
//
// Keyboard: messages go to the focus window. With Alt held (and Ctrl not), and for F10, they are
// WM_SYSKEYDOWN / WM_SYSKEYUP with the context bit set; bit 30 tells a key that was already down
// (a repeat), bit 31 a release. Key state is desktop state: GetAsyncKeyState, GetKeyState and
// GetCursorPos read what these calls left.
#include <algorithm>
#include <cstdlib>

#include "platform/win32/desktop.h"
#include "platform/win32/gdi_state.h"

namespace nubo::win32::user {
namespace {

constexpr int kDoubleClickBox = 4;

bool AcceptsInput(const Window& window) {
  for (std::shared_ptr<Window> at = PeekWindow(window.handle); at;
       at = at->TopLevel() ? nullptr : PeekWindow(at->parent)) {
    if (at->style & WS_DISABLED) return false;
  }
  return true;
}

bool InRegion(const Window& window, POINT screen) {
  RECT box{};
  int ew = 0, eh = 0;
  if (!RegionOf(window.handle, &box, &ew, &eh)) return true;
  RECT rect = ScreenRect(window);
  double x = screen.x - rect.left + 0.5, y = screen.y - rect.top + 0.5;
  if (x < box.left || y < box.top || x >= box.right || y >= box.bottom) return false;
  double rx = ew / 2.0, ry = eh / 2.0;
  if (rx <= 0 || ry <= 0) return true;
  // Inside a corner's square, the point must be inside the corner's ellipse.
  double cx = x < box.left + rx ? box.left + rx : x > box.right - rx ? box.right - rx : x;
  double cy = y < box.top + ry ? box.top + ry : y > box.bottom - ry ? box.bottom - ry : y;
  double dx = (x - cx) / rx, dy = (y - cy) / ry;
  return dx * dx + dy * dy <= 1.0;
}

bool Inside(const RECT& r, POINT p) { return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom; }

std::shared_ptr<Window> DeepestAt(std::shared_ptr<Window> window, POINT screen) {
  for (;;) {
    std::shared_ptr<Window> hit;
    for (HWND child : window->children) {
      std::shared_ptr<Window> kid = PeekWindow(child);
      if (kid && (kid->style & WS_VISIBLE) && Inside(ScreenRect(*kid), screen)) {
        hit = kid;
        break;
      }
    }
    if (!hit) return window;
    window = hit;
  }
}

std::shared_ptr<Window> WindowAt(POINT screen) {
  for (HWND handle : TopLevelOrder()) {
    std::shared_ptr<Window> top = PeekWindow(handle);
    if (!top || !VisibleOnScreen(*top) || (top->style & WS_MINIMIZE)) continue;
    if (!Inside(ScreenRect(*top), screen) || !InRegion(*top, screen)) continue;
    return DeepestAt(top, screen);
  }
  return nullptr;
}

bool InClient(const Window& window, POINT screen) {
  POINT origin = ClientOriginOnScreen(window);
  SIZE size = ClientSize(window);
  return Inside(RECT{origin.x, origin.y, origin.x + size.cx, origin.y + size.cy}, screen);
}

void Post(const Window& window, UINT message, WPARAM wParam, LPARAM lParam, HWND activate = nullptr) {
  if (std::shared_ptr<ThreadQueue> queue = QueueOf(window.threadId)) {
    PostInputToQueue(*queue, window.handle, message, wParam, lParam, activate);
  }
}

}  // namespace

void SetKeyState(int key, bool down) {
  DesktopState& desk = Desktop();
  if (down && !desk.keyDown[key]) {
    desk.pressedSinceQuery[key] = true;
    desk.toggled[key] = !desk.toggled[key];
  }
  desk.keyDown[key] = down;
}

WPARAM MouseKeyFlags() {
  const DesktopState& desk = Desktop();
  int primary = desk.swapped ? VK_RBUTTON : VK_LBUTTON;
  int secondary = desk.swapped ? VK_LBUTTON : VK_RBUTTON;
  WPARAM keys = 0;
  if (desk.keyDown[primary]) keys |= MK_LBUTTON;
  if (desk.keyDown[secondary]) keys |= MK_RBUTTON;
  if (desk.keyDown[VK_MBUTTON]) keys |= MK_MBUTTON;
  if (desk.keyDown[VK_SHIFT]) keys |= MK_SHIFT;
  if (desk.keyDown[VK_CONTROL]) keys |= MK_CONTROL;
  return keys;
}

namespace {

LPARAM ClientPosition(const Window& window, POINT screen) {
  POINT origin = ClientOriginOnScreen(window);
  return MAKELPARAM(screen.x - origin.x, screen.y - origin.y);
}

// The mouse's target: the capture window, or what is under the cursor.
std::shared_ptr<Window> MouseTarget() {
  DesktopState& desk = Desktop();
  if (desk.capture) {
    if (std::shared_ptr<Window> captured = PeekWindow(desk.capture)) return captured;
    desk.capture = nullptr;
  }
  // A window's frame and caption take no client messages (the headless desktop has no
  // non-client input).
  std::shared_ptr<Window> under = WindowAt(desk.cursor);
  return under && InClient(*under, desk.cursor) ? under : nullptr;
}

void CheckLeave() {
  DesktopState& desk = Desktop();
  if (!desk.tracking) return;
  std::shared_ptr<Window> tracked = PeekWindow(desk.tracking);
  std::shared_ptr<Window> under = WindowAt(desk.cursor);
  if (tracked && under == tracked && InClient(*tracked, desk.cursor)) return;
  desk.tracking = nullptr;
  if (tracked) Post(*tracked, WM_MOUSELEAVE, 0, 0);
}

UINT ButtonMessage(int logical, bool down) {
  switch (logical) {
    case 0:
      return down ? WM_LBUTTONDOWN : WM_LBUTTONUP;
    case 1:
      return down ? WM_RBUTTONDOWN : WM_RBUTTONUP;
    default:
      return down ? WM_MBUTTONDOWN : WM_MBUTTONUP;
  }
}

// A press becomes a double click by the platform's rule (see the top of the file).
UINT PressMessage(const Window& target, UINT down) {
  DesktopState& desk = Desktop();
  DesktopState::Click& last = desk.lastClick;
  DWORD now = GetTickCount();
  bool second = last.window == target.handle && last.message == down && now - last.time <= desk.doubleClickTime &&
                std::abs(desk.cursor.x - last.at.x) <= kDoubleClickBox / 2 &&
                std::abs(desk.cursor.y - last.at.y) <= kDoubleClickBox / 2;
  if (second && target.cls && (target.cls->style & CS_DBLCLKS)) {
    last = DesktopState::Click{};
    return down + (WM_LBUTTONDBLCLK - WM_LBUTTONDOWN);
  }
  last = DesktopState::Click{target.handle, down, now, desk.cursor};
  return down;
}

std::shared_ptr<Window> FocusTarget() {
  DesktopState& desk = Desktop();
  std::shared_ptr<Window> focus = PeekWindow(desk.focus);
  if (!focus) {
    desk.focus = nullptr;
    return nullptr;
  }
  return AcceptsInput(*focus) ? focus : nullptr;
}

void KeyEvent(int key, bool down) {
  if (key <= 0 || key > 255) return;
  Guard lock(StateLock());
  DesktopState& desk = Desktop();
  bool wasDown = desk.keyDown[key];
  bool altBefore = desk.keyDown[VK_MENU];
  SetKeyState(key, down);
  bool alt = down ? desk.keyDown[VK_MENU] : altBefore;
  bool system = (alt && !desk.keyDown[VK_CONTROL]) || key == VK_F10;
  std::shared_ptr<Window> target = FocusTarget();
  if (!target) return;
  UINT message = system ? (down ? WM_SYSKEYDOWN : WM_SYSKEYUP) : (down ? WM_KEYDOWN : WM_KEYUP);
  LPARAM lParam = 1;
  if (system && alt) lParam |= LPARAM{1} << 29;
  if (wasDown) lParam |= LPARAM{1} << 30;
  if (!down) lParam |= LPARAM{1} << 31;
  Post(*target, message, static_cast<WPARAM>(key), lParam);
}

void ButtonEvent(desktop::MouseButton button, bool down) {
  Guard lock(StateLock());
  DesktopState& desk = Desktop();
  int physical = button == desktop::MouseButton::Left    ? VK_LBUTTON
                 : button == desktop::MouseButton::Right ? VK_RBUTTON
                                                         : VK_MBUTTON;
  if (desk.keyDown[physical] == down) return;  // no change, no message
  SetKeyState(physical, down);
  int logical = physical == VK_MBUTTON ? 2 : ((physical == VK_LBUTTON) != desk.swapped ? 0 : 1);
  std::shared_ptr<Window> target = MouseTarget();
  if (!target || !AcceptsInput(*target)) return;
  UINT message = ButtonMessage(logical, down);
  HWND activate = nullptr;
  if (down) {
    message = PressMessage(*target, message);
    if (std::shared_ptr<Window> top = TopLevelOf(*target)) activate = top->handle;
  }
  Post(*target, message, MouseKeyFlags(), ClientPosition(*target, desk.cursor), activate);
}

}  // namespace

bool Contains(HWND ancestor, HWND window) {
  if (ancestor == nullptr) return false;
  for (std::shared_ptr<Window> at = PeekWindow(window); at; at = at->TopLevel() ? nullptr : PeekWindow(at->parent)) {
    if (at->handle == ancestor) return true;
  }
  return false;
}

void MoveFocus(Guard& lock, HWND to) {
  DesktopState& desk = Desktop();
  HWND old = desk.focus;
  if (old == to) return;
  desk.focus = to;
  DWORD self = GetCurrentThreadId();
  std::shared_ptr<Window> losing = PeekWindow(old);
  if (losing && losing->threadId == self) CallProcedure(lock, old, WM_KILLFOCUS, reinterpret_cast<WPARAM>(to), 0);
  std::shared_ptr<Window> gaining = PeekWindow(to);
  if (gaining && gaining->threadId == self && Desktop().focus == to) {
    CallProcedure(lock, to, WM_SETFOCUS, reinterpret_cast<WPARAM>(old), 0);
  }
}

void LoseInput(Guard& lock, HWND window) {
  DesktopState& desk = Desktop();
  if (Contains(window, desk.capture)) desk.capture = nullptr;
  if (Contains(window, desk.tracking)) desk.tracking = nullptr;
  if (desk.lastClick.window && Contains(window, desk.lastClick.window)) desk.lastClick = DesktopState::Click{};
  if (!Contains(window, desk.focus)) return;
  std::shared_ptr<Window> gone = PeekWindow(window);
  HWND next = nullptr;
  auto usable = [&](HWND candidate) {
    std::shared_ptr<Window> w = PeekWindow(candidate);
    return w && !w->destroying && VisibleOnScreen(*w) && AcceptsInput(*w) && !Contains(window, candidate);
  };
  if (gone && !gone->TopLevel()) {
    if (usable(gone->parent)) next = gone->parent;
  } else if (gone && usable(gone->owner)) {
    next = gone->owner;
  } else {
    for (HWND top : TopLevelOrder()) {
      if (usable(top)) {
        next = top;
        break;
      }
    }
  }
  MoveFocus(lock, next);
}

void ActivateByPress(Guard& lock, HWND topLevel) {
  std::shared_ptr<Window> top = PeekWindow(topLevel);
  if (!top || Contains(topLevel, Desktop().focus)) return;
  PlaceOnTop(topLevel);
  MoveFocus(lock, topLevel);
}

void Activate(Guard& lock, HWND window) {
  std::shared_ptr<Window> target = PeekWindow(window);
  if (!target || !target->TopLevel() || !VisibleOnScreen(*target) || (target->style & WS_MINIMIZE)) return;
  if (!AcceptsInput(*target) || Contains(window, Desktop().focus)) return;
  MoveFocus(lock, window);
}

}  // namespace nubo::win32::user

using namespace nubo::win32::user;

namespace nubo::win32::desktop {

void MoveMouse(int x, int y) {
  Guard lock(StateLock());
  DesktopState& desk = Desktop();
  POINT to{std::clamp<LONG>(x, 0, std::max<LONG>(desk.screen.cx - 1, 0)),
           std::clamp<LONG>(y, 0, std::max<LONG>(desk.screen.cy - 1, 0))};
  if (to.x == desk.cursor.x && to.y == desk.cursor.y) return;
  desk.cursor = to;
  CheckLeave();
  std::shared_ptr<Window> target = MouseTarget();
  if (target && AcceptsInput(*target)) Post(*target, WM_MOUSEMOVE, MouseKeyFlags(), ClientPosition(*target, to));
}

void PressButton(MouseButton button) { ButtonEvent(button, true); }
void ReleaseButton(MouseButton button) { ButtonEvent(button, false); }

void TurnWheel(int delta) {
  Guard lock(StateLock());
  std::shared_ptr<Window> target = FocusTarget();
  if (!target) return;
  DesktopState& desk = Desktop();
  WPARAM wParam = MAKEWPARAM(MouseKeyFlags(), static_cast<WORD>(static_cast<short>(std::clamp(delta, -32768, 32767))));
  Post(*target, WM_MOUSEWHEEL, wParam, MAKELPARAM(desk.cursor.x, desk.cursor.y));
}

void PressKey(int virtualKey) { KeyEvent(virtualKey, true); }
void ReleaseKey(int virtualKey) { KeyEvent(virtualKey, false); }

}  // namespace nubo::win32::desktop

HWND WINAPI SetCapture(HWND window) {
  Guard lock(StateLock());
  if (window != nullptr && !LookupWindow(window)) return nullptr;
  DesktopState& desk = Desktop();
  HWND old = desk.capture;
  desk.capture = window;
  if (old && old != window) CallProcedure(lock, old, WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(window));
  return old;
}

BOOL WINAPI ReleaseCapture() {
  Guard lock(StateLock());
  DesktopState& desk = Desktop();
  HWND old = desk.capture;
  desk.capture = nullptr;
  if (old) CallProcedure(lock, old, WM_CAPTURECHANGED, 0, 0);
  return TRUE;
}

HWND WINAPI GetCapture() {
  Guard lock(StateLock());
  HWND capture = Desktop().capture;
  return PeekWindow(capture) ? capture : nullptr;
}

BOOL WINAPI TrackMouseEvent(LPTRACKMOUSEEVENT track) {
  if (track == nullptr || track->cbSize != sizeof(TRACKMOUSEEVENT)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  Guard lock(StateLock());
  DesktopState& desk = Desktop();
  if (track->dwFlags & TME_QUERY) {
    track->dwFlags = desk.tracking ? TME_LEAVE : 0;
    track->hwndTrack = desk.tracking;
    track->dwHoverTime = 0;
    return TRUE;
  }
  // Hover and non-client tracking are not offered.
  if (track->dwFlags & ~(TME_LEAVE | TME_CANCEL)) {
    SetLastError(1004u);  // ERROR_INVALID_FLAGS
    return FALSE;
  }
  std::shared_ptr<Window> window = LookupWindow(track->hwndTrack);
  if (!window) return FALSE;
  if ((track->dwFlags & TME_LEAVE) == 0) return TRUE;
  if (track->dwFlags & TME_CANCEL) {
    if (desk.tracking == track->hwndTrack) desk.tracking = nullptr;
    return TRUE;
  }
  if (WindowAt(desk.cursor) != window || !InClient(*window, desk.cursor)) {
    // Already outside: the platform answers at once.
    Post(*window, WM_MOUSELEAVE, 0, 0);
    return TRUE;
  }
  desk.tracking = track->hwndTrack;
  return TRUE;
}

HWND WINAPI SetFocus(HWND window) {
  Guard lock(StateLock());
  DesktopState& desk = Desktop();
  if (window != nullptr) {
    std::shared_ptr<Window> target = LookupWindow(window);
    if (!target) return nullptr;
    for (std::shared_ptr<Window> at = target; at; at = at->TopLevel() ? nullptr : PeekWindow(at->parent)) {
      if (at->style & (WS_DISABLED | WS_MINIMIZE)) return nullptr;
    }
  }
  HWND old = PeekWindow(desk.focus) ? desk.focus : nullptr;
  MoveFocus(lock, window);
  return old;
}

HWND WINAPI GetFocus() {
  Guard lock(StateLock());
  HWND focus = Desktop().focus;
  return PeekWindow(focus) ? focus : nullptr;
}

HWND WINAPI WindowFromPoint(POINT point) {
  Guard lock(StateLock());
  std::shared_ptr<Window> window = WindowAt(point);
  return window ? window->handle : nullptr;
}

UINT WINAPI GetDoubleClickTime() {
  Guard lock(StateLock());
  return Desktop().doubleClickTime;
}

BOOL WINAPI SetDoubleClickTime(UINT milliseconds) {
  Guard lock(StateLock());
  Desktop().doubleClickTime = milliseconds == 0 ? 500 : milliseconds;
  return TRUE;
}
