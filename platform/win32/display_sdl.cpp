// The SDL2 display: each visible top-level window of the layer is one window on the person's
// desktop (X11 or Wayland), its picture is presented there, and the person's pointer, keys and
// window-manager actions come back as the layer's input and window messages.
//
// SDL's video calls all run on one display thread that sleeps in SDL_WaitEvent: the X connection
// and the layer's requests (an SDL user event pushed by any thread) wake it, so an idle shell uses
// no CPU. The layer's own threads never wait for it: window changes and changed picture areas are
// recorded under this backend's lock, and what the window manager does is posted to the window's
// queue (kPlaceMessage, kActivateMessage, WM_SYSCOMMAND), so the window's own thread applies it.
// Pictures are copied once, by the display thread straight into each window's surface, under the
// window manager's lock (drawing holds it) taken before this backend's; only that copy, about a
// millisecond for a full 1920 x 1080 picture, can hold up a drawing thread.
// A hidden helper window stays open: SDL 2.26 only blocks in the X connection while a window exists.
#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/win32/desktop.h"
#include "platform/win32/display_backend.h"
#include "platform/win32/picture.h"
#include "platform/win32/user_state.h"
#include "platform/win32/utf.h"

namespace nubo::win32::display {

// display_x11.cpp
void* X11DisplayOf(SDL_Window* window, unsigned long* xWindow);
bool X11Wake(unsigned long xWindow);
bool X11PointerOnScreen(int* x, int* y);

namespace {

using nubo::win32::desktop::MouseButton;

// A US-layout key from SDL's key symbol; 0 for keys the layer has no name for.
int VirtualKeyOf(SDL_Keycode key) {
  if (key >= SDLK_a && key <= SDLK_z) return 'A' + static_cast<int>(key - SDLK_a);
  if (key >= SDLK_0 && key <= SDLK_9) return '0' + static_cast<int>(key - SDLK_0);
  if (key >= SDLK_F1 && key <= SDLK_F12) return VK_F1 + static_cast<int>(key - SDLK_F1);
  switch (key) {
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
      return VK_RETURN;
    case SDLK_ESCAPE:
      return VK_ESCAPE;
    case SDLK_TAB:
      return VK_TAB;
    case SDLK_BACKSPACE:
      return VK_BACK;
    case SDLK_SPACE:
      return VK_SPACE;
    case SDLK_LEFT:
      return VK_LEFT;
    case SDLK_RIGHT:
      return VK_RIGHT;
    case SDLK_UP:
      return VK_UP;
    case SDLK_DOWN:
      return VK_DOWN;
    case SDLK_HOME:
      return VK_HOME;
    case SDLK_END:
      return VK_END;
    case SDLK_PAGEUP:
      return VK_PRIOR;
    case SDLK_PAGEDOWN:
      return VK_NEXT;
    case SDLK_INSERT:
      return VK_INSERT;
    case SDLK_DELETE:
      return VK_DELETE;
    case SDLK_LSHIFT:
    case SDLK_RSHIFT:
      return VK_SHIFT;
    case SDLK_LCTRL:
    case SDLK_RCTRL:
      return VK_CONTROL;
    case SDLK_LALT:
    case SDLK_RALT:
      return VK_MENU;
    case SDLK_SEMICOLON:
      return VK_OEM_1;
    case SDLK_SLASH:
      return VK_OEM_2;
    case SDLK_BACKQUOTE:
      return VK_OEM_3;
    case SDLK_LEFTBRACKET:
      return VK_OEM_4;
    case SDLK_BACKSLASH:
      return VK_OEM_5;
    case SDLK_RIGHTBRACKET:
      return VK_OEM_6;
    case SDLK_QUOTE:
      return VK_OEM_7;
    case SDLK_EQUALS:
      return VK_OEM_PLUS;
    case SDLK_COMMA:
      return VK_OEM_COMMA;
    case SDLK_MINUS:
      return VK_OEM_MINUS;
    case SDLK_PERIOD:
      return VK_OEM_PERIOD;
    default:
      return 0;
  }
}

// One layer window on the desktop, as the display thread keeps it.
struct Shown {
  SDL_Window* window = nullptr;
  WindowState state;
  // What this side asked for and the window manager has not reported back yet: its report of
  // them is an echo, not the person's doing.
  std::deque<SDL_Point> sentPositions;
  std::deque<SDL_Point> sentSizes;
  // The window surface last drawn into: a new one (the window made or sized) holds nothing yet.
  SDL_Surface* surface = nullptr;
  int surfaceWidth = 0;
  int surfaceHeight = 0;
};

constexpr RECT kWhole{0, 0, 1 << 20, 1 << 20};

// Copies a part of a layer picture into a window surface.
void CopyPicture(const user::Picture& picture, SDL_Surface* surface, const RECT& cut) {
  const size_t rowBytes = static_cast<size_t>(cut.right - cut.left) * sizeof(uint32_t);
  if (surface->format->format == SDL_PIXELFORMAT_RGB888) {  // the layer's own 0x00RRGGBB
    for (LONG y = cut.top; y < cut.bottom; ++y) {
      std::memcpy(static_cast<uint8_t*>(surface->pixels) + static_cast<size_t>(y) * surface->pitch +
                      static_cast<size_t>(cut.left) * sizeof(uint32_t),
                  picture.Row(y) + cut.left, rowBytes);
    }
    return;
  }
  SDL_Surface* from = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint32_t*>(picture.pixels.data()), picture.width,
                                                         picture.height, 32, picture.width * 4, SDL_PIXELFORMAT_RGB888);
  if (!from) return;
  SDL_Rect area{static_cast<int>(cut.left), static_cast<int>(cut.top), static_cast<int>(cut.right - cut.left),
                static_cast<int>(cut.bottom - cut.top)};
  SDL_Rect target = area;
  SDL_BlitSurface(from, &area, surface, &target);
  SDL_FreeSurface(from);
}

class SdlBackend : public Backend {
 public:
  const char* Name() const override { return "sdl"; }

  // Opens the display on the display thread; false with the reason when it cannot.
  bool Open(std::string* reason) {
    std::unique_lock<std::mutex> guard(lock_);
    thread_ = std::thread([this] { Run(); });
    opened_.wait(guard, [this] { return openDone_; });
    if (!openOk_) {
      *reason = openError_;
      guard.unlock();
      thread_.join();
      return false;
    }
    // The thread lives until the process exits; it must be gone before the libraries' own
    // finalisers tear down the X library under it.
    static SdlBackend* running = nullptr;
    running = this;
    std::atexit([] { running->Stop(); });
    return true;
  }

  void Stop() {
    stopping_ = true;
    Wake();
    if (thread_.joinable()) thread_.join();
  }

  void WindowChanged(const WindowState& state) override {
    {
      std::lock_guard<std::mutex> guard(lock_);
      changes_.push_back(state);
    }
    Wake();
  }

  bool PointerOnScreen(POINT* at) override {
    int x = 0, y = 0;
    if (!x11_ || !X11PointerOnScreen(&x, &y)) return false;
    *at = POINT{x, y};
    return true;
  }

  uint64_t WaitForPresent(uint64_t seen, std::chrono::steady_clock::time_point until) override {
    std::unique_lock<std::mutex> guard(lock_);
    presented_.wait_until(guard, until, [&] { return presentCount_ > seen; });
    return presentCount_;
  }

  // Only noted here: the display thread copies the picture straight into the window's surface.
  void PictureChanged(HWND window, const RECT& area) override {
    if (user::IsEmpty(area)) return;
    {
      std::lock_guard<std::mutex> guard(lock_);
      RECT& dirty = dirty_[window];
      dirty = user::IsEmpty(dirty) ? area : user::Bounds(dirty, area);
    }
    Wake();
  }

 private:
  void Wake() {
    if (x11_ && X11Wake(helperX11_)) return;
    SDL_Event event{};
    event.type = wakeEvent_;
    SDL_PushEvent(&event);
  }

  void Run() {
    // The pictures are blitted by the window system itself (XShm on X11): a GL renderer behind the
    // window surface would make SDL re-create every window once, with a new X window.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    // SIGINT and SIGTERM keep ending the program: SDL would turn them into an event no one reads.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // The click that activates a window reaches it, as on the platform (SDL drops it otherwise).
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    // Only the person's desktop: SDL would otherwise settle for a console or off-screen driver.
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    SDL_SetHint(SDL_HINT_VIDEODRIVER, wayland && *wayland ? "wayland,x11" : "x11");
    bool ok = SDL_Init(SDL_INIT_VIDEO) == 0;
    if (ok) {
      wakeEvent_ = SDL_RegisterEvents(1);
      helper_ = SDL_CreateWindow("nubo", 0, 0, 1, 1, SDL_WINDOW_HIDDEN | SDL_WINDOW_BORDERLESS);
      ok = wakeEvent_ != static_cast<Uint32>(-1) && helper_ != nullptr;
    }
    if (ok) {
      unsigned long xWindow = 0;
      void* x11 = X11DisplayOf(helper_, &xWindow);
      helperX11_ = xWindow;
      x11_ = x11;
      // Every X event ends SDL_WaitEvent, the wake-up included.
      if (x11) SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
    }
    {
      std::lock_guard<std::mutex> guard(lock_);
      openDone_ = true;
      openOk_ = ok;
      if (!ok) openError_ = SDL_GetError();
    }
    opened_.notify_all();
    if (!ok) {
      SDL_Quit();
      return;
    }
    ReadScreen();
    SDL_Event event;
    while (!stopping_ && SDL_WaitEvent(&event)) {
      do {
        Handle(event);
      } while (SDL_PollEvent(&event));
      if (stopping_) break;
      ApplyChanges();
      PresentStaged();
    }
  }

  void ReadScreen() {
    SDL_Rect bounds, usable;
    if (SDL_GetDisplayBounds(0, &bounds) != 0) return;
    if (SDL_GetDisplayUsableBounds(0, &usable) != 0) usable = bounds;
    desktop::SetScreenSize(bounds.w, bounds.h);
    desktop::SetWorkArea(RECT{usable.x, usable.y, usable.x + usable.w, usable.y + usable.h});
    const char* name = SDL_GetDisplayName(0);
    std::string adapter = std::string("SDL ") + SDL_GetCurrentVideoDriver();
    desktop::SetDisplayNames(Utf16FromUtf8(adapter), Utf16FromUtf8(name ? name : "Display"));
  }

  Shown* ShownOf(Uint32 windowId) {
    auto found = byId_.find(windowId);
    if (found == byId_.end()) return nullptr;
    auto at = shown_.find(found->second);
    return at == shown_.end() ? nullptr : &at->second;
  }

  static void Post(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    PostMessageW(window, message, wParam, lParam);
  }

  static bool Matches(std::deque<SDL_Point>& sent, int x, int y) {
    auto at = std::find_if(sent.begin(), sent.end(), [&](const SDL_Point& p) { return p.x == x && p.y == y; });
    if (at == sent.end()) return false;
    sent.erase(sent.begin(), at + 1);
    return true;
  }

  void PlaceFromDesktop(Shown& shown) {
    int x = 0, y = 0, w = 0, h = 0;
    SDL_GetWindowPosition(shown.window, &x, &y);
    SDL_GetWindowSize(shown.window, &w, &h);
    Post(shown.state.handle, kPlaceMessage, MAKELONG(static_cast<int16_t>(x), static_cast<int16_t>(y)), MAKELONG(w, h));
  }

  static void Remember(std::deque<SDL_Point>& sent, LONG a, LONG b) {
    sent.push_back(SDL_Point{static_cast<int>(a), static_cast<int>(b)});
    if (sent.size() > 64) sent.pop_front();
  }

  static void Resend(Shown& shown) {
    const WindowState& s = shown.state;
    if (s.minimized) return;
    int x = 0, y = 0, w = 0, h = 0;
    SDL_GetWindowPosition(shown.window, &x, &y);
    SDL_GetWindowSize(shown.window, &w, &h);
    if (w != s.size.cx || h != s.size.cy) {
      Remember(shown.sentSizes, s.size.cx, s.size.cy);
      SDL_SetWindowSize(shown.window, std::max<int>(s.size.cx, 1), std::max<int>(s.size.cy, 1));
    }
    if (x != s.client.x || y != s.client.y) {
      Remember(shown.sentPositions, s.client.x, s.client.y);
      SDL_SetWindowPosition(shown.window, s.client.x, s.client.y);
    }
  }

  // A modifier released while another program held the keyboard (the window manager's Alt+F4)
  // never came as a key-up: the keyboard's state as the window gets it back is what counts.
  static void ReleaseLostModifiers() {
    SDL_Keymod mods = SDL_GetModState();
    const std::pair<int, int> keys[] = {{VK_SHIFT, KMOD_SHIFT}, {VK_CONTROL, KMOD_CTRL}, {VK_MENU, KMOD_ALT}};
    for (const auto& [key, mod] : keys) {
      if ((mods & mod) == 0 && (GetAsyncKeyState(key) & 0x8000) != 0) desktop::ReleaseKey(key);
    }
  }

  void HandleWindowEvent(const SDL_WindowEvent& e) {
    Shown* shown = ShownOf(e.windowID);
    if (!shown) return;
    HWND handle = shown->state.handle;
    switch (e.event) {
      case SDL_WINDOWEVENT_MOVED:
        if (!Matches(shown->sentPositions, e.data1, e.data2) && !shown->state.minimized) PlaceFromDesktop(*shown);
        break;
      case SDL_WINDOWEVENT_SIZE_CHANGED:
        if (!Matches(shown->sentSizes, e.data1, e.data2) && !shown->state.minimized) PlaceFromDesktop(*shown);
        break;
      case SDL_WINDOWEVENT_SHOWN:
        // A window manager placing a window as it maps it may have overridden the position asked for.
        Resend(*shown);
        break;
      case SDL_WINDOWEVENT_MINIMIZED:
        if (!shown->state.minimized) Post(handle, WM_SYSCOMMAND, SC_MINIMIZE, 0);
        break;
      case SDL_WINDOWEVENT_RESTORED:
      case SDL_WINDOWEVENT_MAXIMIZED:
        // Out of the icon, the layer puts back its own rectangle (and the desktop's window follows).
        if (shown->state.minimized) {
          Post(handle, WM_SYSCOMMAND, SC_RESTORE, 0);
        } else {
          PlaceFromDesktop(*shown);
        }
        break;
      case SDL_WINDOWEVENT_CLOSE:
        Post(handle, WM_SYSCOMMAND, SC_CLOSE, 0);
        break;
      case SDL_WINDOWEVENT_FOCUS_GAINED:
        ReleaseLostModifiers();
        Post(handle, kActivateMessage, 0, 0);
        break;
      case SDL_WINDOWEVENT_EXPOSED: {
        // The layer keeps every picture, its children's drawing in it: what was exposed is shown
        // again from it at once. The window is told as well, though an invalidation does not reach
        // the children of a WS_CLIPCHILDREN window (a native window's movie stayed unpainted).
        {
          std::lock_guard<std::mutex> guard(lock_);
          dirty_[handle] = kWhole;
        }
        InvalidateRect(handle, nullptr, FALSE);
        break;
      }
      default:
        break;
    }
  }

  // Where the pointer is on the screen. On X11 the server is asked: SDL 2.26 answers a cached
  // position there that does not follow pointer moves made while a button is held.
  void FollowPointer() const {
    int x = 0, y = 0;
    if (!x11_ || !X11PointerOnScreen(&x, &y)) SDL_GetGlobalMouseState(&x, &y);
    desktop::MoveMouse(x, y);
  }

  static std::optional<MouseButton> ButtonOf(Uint8 button) {
    switch (button) {
      case SDL_BUTTON_LEFT:
        return MouseButton::Left;
      case SDL_BUTTON_RIGHT:
        return MouseButton::Right;
      case SDL_BUTTON_MIDDLE:
        return MouseButton::Middle;
      default:
        return std::nullopt;
    }
  }

  void Handle(const SDL_Event& event) {
    switch (event.type) {
      case SDL_WINDOWEVENT:
        HandleWindowEvent(event.window);
        break;
      case SDL_MOUSEMOTION:
        FollowPointer();
        break;
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP:
        if (std::optional<MouseButton> button = ButtonOf(event.button.button)) {
          FollowPointer();
          if (event.type == SDL_MOUSEBUTTONDOWN) {
            desktop::PressButton(*button);
          } else {
            desktop::ReleaseButton(*button);
          }
        }
        break;
      case SDL_MOUSEWHEEL:
        if (event.wheel.y != 0) desktop::TurnWheel(event.wheel.y * WHEEL_DELTA);
        break;
      case SDL_KEYDOWN:
      case SDL_KEYUP:
        if (int key = VirtualKeyOf(event.key.keysym.sym)) {
          if (event.type == SDL_KEYDOWN) {
            desktop::PressKey(key);
          } else {
            desktop::ReleaseKey(key);
          }
        }
        break;
      case SDL_DISPLAYEVENT:
        ReadScreen();
        break;
      default:
        break;
    }
  }

  void Create(Shown& shown) {
    const WindowState& s = shown.state;
    Uint32 flags = SDL_WINDOW_HIDDEN;
    if (!s.framed) flags |= SDL_WINDOW_BORDERLESS;
    if (s.topmost) flags |= SDL_WINDOW_ALWAYS_ON_TOP;
    if (s.framed) flags |= SDL_WINDOW_RESIZABLE;
    shown.window = SDL_CreateWindow(s.title.c_str(), s.client.x, s.client.y, std::max<int>(s.size.cx, 1),
                                    std::max<int>(s.size.cy, 1), flags);
    if (!shown.window) {
      std::fprintf(stderr, "display: a window could not be made: %s\n", SDL_GetError());
      return;
    }
    byId_[SDL_GetWindowID(shown.window)] = s.handle;
    if (s.owner) {
      auto owner = shown_.find(s.owner);
      if (owner != shown_.end() && owner->second.window) SDL_SetWindowModalFor(shown.window, owner->second.window);
    }
  }

  // Brings the desktop's window to the layer's state.
  void Apply(const WindowState& next) {
    if (next.destroyed) {
      auto found = shown_.find(next.handle);
      if (found != shown_.end()) {
        if (found->second.window) {
          byId_.erase(SDL_GetWindowID(found->second.window));
          SDL_DestroyWindow(found->second.window);
        }
        shown_.erase(found);
      }
      std::lock_guard<std::mutex> guard(lock_);
      dirty_.erase(next.handle);
      return;
    }
    Shown& shown = shown_[next.handle];
    WindowState was = shown.state;
    bool fresh = shown.window == nullptr;
    shown.state = next;
    if (fresh) {
      if (!next.visible) return;  // made when first shown
      Create(shown);
      if (!shown.window) return;
      SDL_ShowWindow(shown.window);
      if (next.minimized) SDL_MinimizeWindow(shown.window);
      std::lock_guard<std::mutex> guard(lock_);
      dirty_[next.handle] = kWhole;
      return;
    }
    SDL_Window* w = shown.window;
    if (next.title != was.title) SDL_SetWindowTitle(w, next.title.c_str());
    if (next.topmost != was.topmost) SDL_SetWindowAlwaysOnTop(w, next.topmost ? SDL_TRUE : SDL_FALSE);
    // A minimised window's client area is empty in the layer: the desktop's window keeps its size
    // for the restore (it was made 1 x 1 once, and the restore reported that back as the person's).
    const bool placed = !next.minimized && !was.minimized;
    if (was.minimized && !next.minimized) Resend(shown);
    if (placed && (next.size.cx != was.size.cx || next.size.cy != was.size.cy)) {
      Remember(shown.sentSizes, next.size.cx, next.size.cy);
      SDL_SetWindowSize(w, std::max<int>(next.size.cx, 1), std::max<int>(next.size.cy, 1));
    }
    if (placed && (next.client.x != was.client.x || next.client.y != was.client.y)) {
      Remember(shown.sentPositions, next.client.x, next.client.y);
      SDL_SetWindowPosition(w, next.client.x, next.client.y);
    }
    if (next.visible != was.visible) {
      if (next.visible) {
        SDL_ShowWindow(w);
      } else {
        SDL_HideWindow(w);
      }
    }
    if (next.minimized && !was.minimized) SDL_MinimizeWindow(w);
    if (!next.minimized && was.minimized && next.visible) SDL_RestoreWindow(w);
  }

  void ApplyChanges() {
    std::deque<WindowState> changes;
    {
      std::lock_guard<std::mutex> guard(lock_);
      changes.swap(changes_);
    }
    for (const WindowState& next : changes) Apply(next);
  }

  // Copies what changed from each window's picture into its surface and shows only that part. The
  // pictures are read under the window manager's lock (drawing holds it), taken before this side's.
  void PresentStaged() {
    struct Due {
      SDL_Window* window;
      SDL_Rect area;
    };
    std::vector<Due> due;
    {
      user::Guard state(user::StateLock());
      std::lock_guard<std::mutex> guard(lock_);
      for (auto at = dirty_.begin(); at != dirty_.end();) {
        auto found = shown_.find(at->first);
        // A window not on the desktop yet keeps what changed for when it is.
        if (found == shown_.end() || !found->second.window || !found->second.state.visible) {
          ++at;
          continue;
        }
        Shown& shown = found->second;
        RECT want = at->second;
        at = dirty_.erase(at);
        std::shared_ptr<user::Window> top = user::PeekWindow(shown.state.handle);
        SDL_Surface* surface = SDL_GetWindowSurface(shown.window);
        if (!top || !top->picture || !surface) continue;
        if (surface != shown.surface || surface->w != shown.surfaceWidth || surface->h != shown.surfaceHeight) {
          shown.surface = surface;
          shown.surfaceWidth = surface->w;
          shown.surfaceHeight = surface->h;
          want = kWhole;
        }
        const user::Picture& picture = *top->picture;
        RECT cut = user::Intersect(
            want, RECT{0, 0, std::min(picture.width, surface->w), std::min(picture.height, surface->h)});
        if (user::IsEmpty(cut)) continue;
        CopyPicture(picture, surface, cut);
        due.push_back(
            {shown.window, SDL_Rect{static_cast<int>(cut.left), static_cast<int>(cut.top),
                                    static_cast<int>(cut.right - cut.left), static_cast<int>(cut.bottom - cut.top)}});
      }
    }
    if (due.empty()) return;
    uint64_t presented = 0;
    for (const Due& d : due) {
      if (SDL_UpdateWindowSurfaceRects(d.window, &d.area, 1) == 0) ++presented;
    }
    {
      std::lock_guard<std::mutex> guard(lock_);
      presentCount_ += presented;
    }
    presented_.notify_all();
  }

  std::mutex lock_;
  std::condition_variable opened_;
  std::condition_variable presented_;
  uint64_t presentCount_ = 0;
  bool openDone_ = false;
  bool openOk_ = false;
  std::string openError_;
  std::deque<WindowState> changes_;
  std::map<HWND, RECT> dirty_;  // what changed in each window's picture since it was presented
  std::thread thread_;
  std::atomic<bool> stopping_{false};
  Uint32 wakeEvent_ = 0;
  // The display thread's own.
  SDL_Window* helper_ = nullptr;
  std::atomic<void*> x11_{nullptr};
  std::atomic<unsigned long> helperX11_{0};
  std::map<HWND, Shown> shown_;
  std::map<Uint32, HWND> byId_;
};

}  // namespace

bool StartFromEnvironment() {
  const char* setting = std::getenv("NUBO_DISPLAY");
  std::string choice = setting ? setting : "";
  const char* x11 = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  bool named = (x11 && *x11) || (wayland && *wayland);
  if (choice == "headless" || (choice.empty() && !named)) return true;
  if (!choice.empty() && choice != "sdl") {
    std::fprintf(stderr, "NUBO_DISPLAY=%s is neither headless nor sdl\n", choice.c_str());
    return false;
  }
  std::string where = wayland && *wayland ? std::string("Wayland display ") + wayland
                      : x11 && *x11       ? std::string("X display ") + x11
                                          : std::string("no display named (DISPLAY and WAYLAND_DISPLAY unset)");
  auto backend = std::make_unique<SdlBackend>();
  std::string reason;
  if (backend->Open(&reason)) {
    Install(std::move(backend));
    return true;
  }
  if (choice == "sdl") {
    std::fprintf(stderr, "The desktop cannot be opened on the %s: %s\n", where.c_str(), reason.c_str());
    return false;
  }
  std::fprintf(stderr, "The %s cannot be opened (%s): running on the headless desktop\n", where.c_str(),
               reason.c_str());
  return true;
}

}  // namespace nubo::win32::display
