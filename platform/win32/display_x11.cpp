// The X11 calls the SDL display makes itself, kept apart: Xlib's macros clash with the layer's names.
#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>

#include <mutex>

namespace nubo::win32::display {

void* X11DisplayOf(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return nullptr;
  return info.info.x11.display;
}

// A connection of its own, so any thread may ask (SDL's connection belongs to its thread).
bool X11PointerOnScreen(int* x, int* y) {
  static std::mutex lock;
  static Display* x11 = XOpenDisplay(nullptr);
  std::lock_guard<std::mutex> guard(lock);
  if (x11 == nullptr) return false;
  ::Window root, child;
  int wx = 0, wy = 0;
  unsigned int mask = 0;
  return XQueryPointer(x11, DefaultRootWindow(x11), &root, &child, x, y, &wx, &wy, &mask) != 0;
}

}  // namespace nubo::win32::display
