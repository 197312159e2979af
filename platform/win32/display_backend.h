// The seam between the window manager and what shows its windows to a person.
//
// The window manager keeps every window's state and each top-level window's picture itself; a
// display backend only presents them and feeds a person's input back through the desktop's
// input calls (desktop.h). The headless backend, the default, presents nothing: its pictures are
// read through the desktop API and written out by the input script's "capture".
// Backends are called on the thread that changed the window, without the window manager's lock.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/win32/user.h"

namespace nubo::win32::display {

// A top-level window as the window manager has it after a visible change.
struct WindowState {
  HWND handle = nullptr;
  HWND owner = nullptr;
  std::string title;    // UTF-8
  POINT client{};       // the client area's origin on the screen
  SIZE size{};          // the client area's size
  bool framed = false;  // the platform draws a caption (the desktop's window manager frames it)
  bool visible = false;
  bool minimized = false;
  bool topmost = false;
  bool destroyed = false;
};

class Backend {
 public:
  virtual ~Backend() = default;
  virtual const char* Name() const = 0;
  // A top-level window's picture changed inside the area (client coordinates of that window).
  virtual void PictureChanged(HWND window, const RECT& area) = 0;
  // A top-level window was created, shown, hidden, moved, sized, minimised, restored, made
  // top-most or not, or destroyed. Called with the window manager's lock held: only record it.
  virtual void WindowChanged(const WindowState&) {}
  // Where the person's pointer is on the screen now (GetCursorPos asks); false when the backend
  // cannot tell, and the desktop's last known position stands.
  virtual bool PointerOnScreen(POINT*) { return false; }
  // A backend with events of its own: GetMessageW calls Poll before it waits, without the window
  // manager's lock; the backend reads its events there (feeding input through desktop.h) and
  // answers when it wants to be called again (none: only when something else wakes the loop).
  // A backend that can wake a waiting loop itself posts to the thread (PostThreadMessageW).
  virtual bool HasEvents() const { return false; }
  virtual std::optional<std::chrono::steady_clock::time_point> Poll() { return std::nullopt; }
  // How many pictures the backend has put on the desktop (one per window and presentation), for a
  // benchmark that waits for its frame: answers once the count is past `seen`, or at `until`.
  virtual uint64_t WaitForPresent(uint64_t seen, std::chrono::steady_clock::time_point) { return seen; }
};

// The backend in use (headless until another is installed).
Backend& Current();
void Install(std::unique_ptr<Backend> backend);

// Picks the backend from NUBO_DISPLAY ("headless" or "sdl"; by default sdl when DISPLAY or
// WAYLAND_DISPLAY is set). False when sdl was asked for and cannot open (the reason is on
// standard error); a default that cannot open falls back to headless and says so in one line.
bool StartFromEnvironment();

// Messages the display posts to a window so that the window manager's changes run on the
// window's own thread: the client area's new origin (wParam: x, y) and size (lParam: cx, cy),
// and the desktop's activation of the window.
constexpr UINT kPlaceMessage = 0x03F1;
constexpr UINT kActivateMessage = 0x03F2;

}  // namespace nubo::win32::display
