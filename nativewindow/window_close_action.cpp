/*
 * Closes the window registered under an id, and releases it only once closed.
 */
#include "nativewindow/native_window_service.h"
#include "nativewindow/window_action.h"

void CWindowCloseAction::execute() {
  if (CFlashContainer* container = service.Find(id)) closed = container->CloseWindow();
}

void CWindowCloseAction::commit() {
  if (closed) service.Release(id);
}
