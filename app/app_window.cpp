/*
 * Ties a record's life to its drag timers, which the destructor stops before it deletes the
 * container.
 */
#include "app/app_window.h"

#include "app/process_state.h"
#include "platform/win32/user.h"

UINT_PTR appWindowCount = 0;
std::map<UINT_PTR, AppWindow*> dragTimers;

AppWindow::AppWindow(const std::u16string& path) : window(mainWindow), modulePath(path) { ++appWindowCount; }

AppWindow::~AppWindow() {
  for (auto it = dragTimers.begin(); it != dragTimers.end();) {
    if (it->second == this) {
      KillTimer(nullptr, it->first);
      // erase returns the following entry, so the loop goes on without touching the removed one.
      it = dragTimers.erase(it);
    } else {
      ++it;
    }
  }
  container.reset();
}
