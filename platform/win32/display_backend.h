// The seam between the window manager and what shows its windows to a person.
//
// The window manager keeps every window's state and each top-level window's picture itself; a
// display backend only presents them and feeds a person's input back through the desktop's
// input calls (desktop.h). The headless backend, the default, presents nothing: its pictures are
// read through the desktop API and written out by the input script's "capture".
// Backends are called on the thread that changed the window, without the window manager's lock.
#pragma once

#include <chrono>
#include <memory>
#include <optional>

#include "platform/win32/user.h"

namespace nubo::win32::display {

class Backend {
 public:
  virtual ~Backend() = default;
  virtual const char* Name() const = 0;
  // A top-level window's picture changed inside the area (client coordinates of that window).
  virtual void PictureChanged(HWND window, const RECT& area) = 0;
  // A backend with events of its own: GetMessageW calls Poll before it waits, without the window
  // manager's lock; the backend reads its events there (feeding input through desktop.h) and
  // answers when it wants to be called again (none: only when something else wakes the loop).
  // A backend that can wake a waiting loop itself posts to the thread (PostThreadMessageW).
  virtual bool HasEvents() const { return false; }
  virtual std::optional<std::chrono::steady_clock::time_point> Poll() { return std::nullopt; }
};

// The backend in use (headless until another is installed).
Backend& Current();
void Install(std::unique_ptr<Backend> backend);

}  // namespace nubo::win32::display
