// The X11 calls the SDL display makes itself, kept apart: Xlib's macros clash with the layer's names.
#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>

#include <mutex>

namespace nubo::win32::display {

void* X11DisplayOf(SDL_Window* window, unsigned long* xWindow) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return nullptr;
  *xWindow = info.info.x11.window;
  return info.info.x11.display;
}

namespace {

// A connection of its own, so any thread may use it (SDL's connection belongs to its thread).
struct Connection {
  std::mutex lock;
  Display* x11 = XOpenDisplay(nullptr);
};

Connection& Own() {
  static auto* connection = new Connection;
  return *connection;
}

}  // namespace

// Wakes the display thread with an event on its helper window. SDL's own wake-up (SDL_PushEvent
// from another thread) may write to a window the display thread is destroying at that moment.
bool X11Wake(unsigned long xWindow) {
  Connection& c = Own();
  std::lock_guard<std::mutex> guard(c.lock);
  if (c.x11 == nullptr) return false;
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = xWindow;
  event.xclient.format = 32;
  event.xclient.message_type = XInternAtom(c.x11, "_NUBO_WAKE", False);
  XSendEvent(c.x11, xWindow, False, NoEventMask, &event);
  XFlush(c.x11);
  return true;
}

bool X11PointerOnScreen(int* x, int* y) {
  Connection& c = Own();
  std::lock_guard<std::mutex> guard(c.lock);
  Display* x11 = c.x11;
  if (x11 == nullptr) return false;
  ::Window root, child;
  int wx = 0, wy = 0;
  unsigned int mask = 0;
  return XQueryPointer(x11, DefaultRootWindow(x11), &root, &child, x, y, &wx, &wy, &mask) != 0;
}

}  // namespace nubo::win32::display
