// Paint: invalidation, WM_PAINT and WM_ERASEBKGND, and the device contexts that draw into the
// windows' pictures.
//
// Each top-level window has one picture of its client area; a child window has none of its own
// and draws into its top-level window's picture at its place. A device context for a window is
// clipped to the window's client area, cut to the client areas of all its parents; a window
// with WS_CLIPCHILDREN does not draw over its visible children. BeginPaint clips further to the
// update rectangle.
//
// The update area of a window is one rectangle (the bounds of what was invalidated). Invalidating
// a window without WS_CLIPCHILDREN invalidates the covered parts of its visible children too, as
// the platform does, so that a parent painting over a child is followed by the child painting
// itself: WM_PAINT comes for parents before their children. A window shown, sized or restored is
// invalid as a whole, children included, with its background to erase. BeginPaint sends
// WM_ERASEBKGND first when the invalidation asked for it; DefWindowProcW answers that with the
// class's background brush, and a procedure that answers 0 gets fErase set.
#include <algorithm>

#include "platform/win32/display_backend.h"
#include "platform/win32/gdi_state.h"

namespace nubo::win32::user {
namespace {

// Where a window's client area lies in its top-level window's picture.
RECT ClientInPicture(const Window& window, const Window& top) {
  POINT origin = ClientOriginOnScreen(window);
  POINT base = ClientOriginOnScreen(top);
  SIZE size = ClientSize(window);
  LONG x = origin.x - base.x, y = origin.y - base.y;
  return RECT{x, y, x + size.cx, y + size.cy};
}

// The rectangles of the picture that a context of the window may draw into.
RectList VisibleRects(const Window& window, const Window& top, const Picture& picture) {
  RECT area = Intersect(ClientInPicture(window, top), RECT{0, 0, picture.width, picture.height});
  for (std::shared_ptr<Window> at = window.TopLevel() ? nullptr : PeekWindow(window.parent); at;
       at = at->TopLevel() ? nullptr : PeekWindow(at->parent)) {
    area = Intersect(area, ClientInPicture(*at, top));
  }
  RectList rects;
  if (!IsEmpty(area)) rects.push_back(area);
  if (window.style & WS_CLIPCHILDREN) {
    POINT base = ClientOriginOnScreen(top);
    for (HWND child : window.children) {
      std::shared_ptr<Window> kid = PeekWindow(child);
      if (kid && (kid->style & WS_VISIBLE)) rects = Subtract(rects, Offset(ScreenRect(*kid), -base.x, -base.y));
    }
  }
  return rects;
}

// A context for the window; its clip is empty when the window is not on screen.
std::shared_ptr<DeviceContext> ContextFor(Window& window) {
  auto dc = std::make_shared<DeviceContext>();
  dc->window = window.handle;
  dc->brush = GetStockObject(WHITE_BRUSH);
  dc->font = GetStockObject(SYSTEM_FONT);
  std::shared_ptr<Window> top = TopLevelOf(window);
  if (!top || !VisibleOnScreen(window)) return dc;
  dc->picture = PictureOf(*top);
  RECT client = ClientInPicture(window, *top);
  dc->origin = POINT{client.left, client.top};
  dc->clip = VisibleRects(window, *top, *dc->picture);
  return dc;
}

void Wake(const Window& window) {
  if (std::shared_ptr<ThreadQueue> queue = QueueOf(window.threadId)) queue->wake.notify_all();
}

void InvalidateArea(Window& window, RECT area, bool erase) {
  SIZE client = ClientSize(window);
  area = Intersect(area, RECT{0, 0, client.cx, client.cy});
  if (IsEmpty(area)) return;
  window.update = window.invalid ? Bounds(window.update, area) : area;
  window.invalid = true;
  window.paintDelivered = false;
  window.erase = window.erase || erase;
  Wake(window);
  if (window.style & WS_CLIPCHILDREN) return;
  POINT base = ClientOriginOnScreen(window);
  for (HWND child : window.children) {
    std::shared_ptr<Window> kid = PeekWindow(child);
    if (!kid || (kid->style & WS_VISIBLE) == 0) continue;
    POINT origin = ClientOriginOnScreen(*kid);
    InvalidateArea(*kid, Offset(area, base.x - origin.x, base.y - origin.y), erase);
  }
}

// Hands what a finished context drew to the display backend.
void Present(Guard& lock, const DeviceContext& dc) {
  if (IsEmpty(dc.touched)) return;
  std::shared_ptr<Window> window = PeekWindow(dc.window);
  std::shared_ptr<Window> top = window ? TopLevelOf(*window) : nullptr;
  if (!top) return;
  HWND handle = top->handle;
  RECT area = dc.touched;
  lock.unlock();
  display::Current().PictureChanged(handle, area);
  lock.lock();
}

// Removes a context made for the window; false when it is not one.
bool DropContext(Guard& lock, HWND window, HDC handle, bool painting) {
  auto found = GdiObjects().find(reinterpret_cast<uintptr_t>(handle));
  if (found == GdiObjects().end() || found->second.kind != GdiKind::DeviceContext) return false;
  std::shared_ptr<DeviceContext> dc = found->second.dc;
  if (dc->window != window || dc->painting != painting) return false;
  GdiObjects().erase(found);
  Present(lock, *dc);
  return true;
}

}  // namespace

std::shared_ptr<Window> TopLevelOf(const Window& window) {
  std::shared_ptr<Window> at = PeekWindow(window.handle);
  while (at && !at->TopLevel()) at = PeekWindow(at->parent);
  return at;
}

std::shared_ptr<Picture> PictureOf(Window& top) {
  SIZE size = ClientSize(top);
  // A minimised window keeps what it showed: it comes back invalid anyway.
  if (top.picture && (top.style & WS_MINIMIZE)) return top.picture;
  if (top.picture && top.picture->width == size.cx && top.picture->height == size.cy) return top.picture;
  auto fresh = std::make_shared<Picture>(size.cx, size.cy, 0);
  if (top.picture) {
    const Picture& old = *top.picture;
    int width = std::min(old.width, fresh->width);
    for (int y = 0; y < std::min(old.height, fresh->height); ++y) std::copy_n(old.Row(y), width, fresh->Row(y));
  }
  top.picture = fresh;
  return fresh;
}

void InvalidateWhole(Window& window) {
  SIZE client = ClientSize(window);
  InvalidateArea(window, RECT{0, 0, client.cx, client.cy}, true);
  for (HWND child : window.children) {
    std::shared_ptr<Window> kid = PeekWindow(child);
    if (kid && (kid->style & WS_VISIBLE)) InvalidateWhole(*kid);
  }
}

void ExposeParent(const Window& child, const RECT& rectInParent) {
  if (child.TopLevel()) return;
  std::shared_ptr<Window> parent = PeekWindow(child.parent);
  if (parent && !parent->destroying) InvalidateArea(*parent, rectInParent, true);
}

LRESULT EraseBackground(HWND window, HDC dc) {
  HBRUSH brush = nullptr;
  SIZE client{};
  {
    Guard lock(StateLock());
    std::shared_ptr<Window> target = PeekWindow(window);
    if (!target || !target->cls) return 0;
    brush = target->cls->background;
    client = ClientSize(*target);
  }
  if (brush == nullptr) return 0;
  RECT all{0, 0, client.cx, client.cy};
  FillRect(dc, &all, brush);
  return 1;
}

}  // namespace nubo::win32::user

using namespace nubo::win32::user;

HDC WINAPI BeginPaint(HWND window, LPPAINTSTRUCT paint) {
  Guard lock(StateLock());
  std::shared_ptr<Window> target = LookupWindow(window);
  if (!target) return nullptr;
  if (paint == nullptr) {
    SetLastError(ERROR_NOACCESS);
    return nullptr;
  }
  *paint = PAINTSTRUCT{};
  std::shared_ptr<DeviceContext> dc = ContextFor(*target);
  dc->painting = true;
  RECT update = target->invalid ? target->update : RECT{0, 0, 0, 0};
  dc->clip = ClipTo(dc->clip, Offset(update, dc->origin.x, dc->origin.y));
  bool erase = target->invalid && target->erase;
  target->invalid = false;
  target->erase = false;
  target->paintDelivered = false;
  HDC handle = NewDC(dc);
  paint->hdc = handle;
  paint->rcPaint = update;
  if (erase) paint->fErase = CallProcedure(lock, window, WM_ERASEBKGND, reinterpret_cast<WPARAM>(handle), 0) == 0;
  return handle;
}

BOOL WINAPI EndPaint(HWND window, const PAINTSTRUCT* paint) {
  Guard lock(StateLock());
  if (paint != nullptr) DropContext(lock, window, paint->hdc, true);
  return TRUE;
}

HDC WINAPI GetDC(HWND window) {
  Guard lock(StateLock());
  if (window == nullptr) {
    // The screen: measuring works, drawing lands nowhere.
    auto dc = std::make_shared<DeviceContext>();
    dc->brush = GetStockObject(WHITE_BRUSH);
    dc->font = GetStockObject(SYSTEM_FONT);
    return NewDC(dc);
  }
  std::shared_ptr<Window> target = LookupWindow(window);
  if (!target) return nullptr;
  return NewDC(ContextFor(*target));
}

int WINAPI ReleaseDC(HWND window, HDC dc) {
  Guard lock(StateLock());
  return DropContext(lock, window, dc, false) ? 1 : 0;
}

BOOL WINAPI InvalidateRect(HWND window, const RECT* rect, BOOL erase) {
  Guard lock(StateLock());
  std::vector<std::shared_ptr<Window>> targets;
  if (window == nullptr) {
    // Every window, as the platform does for a null window.
    for (HWND top : TopLevelOrder()) {
      if (std::shared_ptr<Window> each = PeekWindow(top)) targets.push_back(each);
    }
  } else {
    std::shared_ptr<Window> target = LookupWindow(window);
    if (!target) return FALSE;
    targets.push_back(target);
  }
  for (auto& target : targets) {
    SIZE client = ClientSize(*target);
    InvalidateArea(*target, rect ? *rect : RECT{0, 0, client.cx, client.cy}, erase != FALSE);
  }
  return TRUE;
}

BOOL WINAPI GetUpdateRect(HWND window, LPRECT rect, BOOL) {
  Guard lock(StateLock());
  std::shared_ptr<Window> target = LookupWindow(window);
  if (!target) return FALSE;
  if (rect) *rect = target->invalid ? target->update : RECT{0, 0, 0, 0};
  return target->invalid ? TRUE : FALSE;
}

BOOL WINAPI UpdateWindow(HWND window) {
  Guard lock(StateLock());
  std::shared_ptr<Window> target = LookupWindow(window);
  if (!target) return FALSE;
  if (target->invalid && VisibleOnScreen(*target)) {
    target->paintDelivered = true;
    CallProcedure(lock, window, WM_PAINT, 0, 0);
  }
  return TRUE;
}
