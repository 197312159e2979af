/*
 * Loads a movie into the container found by id, if any.
 */
#include "nativewindow/native_window_service.h"
#include "nativewindow/window_action.h"

void CWindowLoadMovieAction::execute() {
  if (CFlashContainer* container = service.Find(id)) loaded = container->LoadMovie(path);
}
