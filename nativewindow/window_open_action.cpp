#include "nativewindow/native_window_service.h"
#include "nativewindow/window_action.h"
#include "platform/win32/user.h"

static_assert(kNativeWindowStyle == static_cast<DWORD>(WS_OVERLAPPEDWINDOW | WS_VISIBLE | WS_CLIPCHILDREN));

void CWindowOpenAction::execute() {
  container = std::make_unique<CFlashContainer>(service.handler);
  created = container->CreateWindowed(nullptr, RECT{0, 0, 300, 200}, kNativeWindowStyle, false);
}

void CWindowOpenAction::commit() {
  if (!container) return;
  if (created) {
    service.Register(id, std::move(container));
    return;
  }
  // A control that refused a setting after the host window was made leaves that window on the
  // screen; nothing could ever reach it, so it goes with its container.
  container->CloseWindow();
  container.reset();
}
