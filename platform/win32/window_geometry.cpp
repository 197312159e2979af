// Geometry, visibility and Z-order.
//
// Frames: a sizing border is 8 pixels, a dialog frame 3, a thin border 1, a caption 23 (the
// values GetSystemMetrics answers); the client area is what the frame leaves, so a popup
// without border is all client. A minimised window keeps its rectangle (the headless desktop
// has no icon row) but has an empty client area, as on the platform.
// Changes send WM_MOVE (client origin changed) and then WM_SIZE (client size changed)
// synchronously, from the calling thread.
// Positions are kept within [-32768, 32767] and sizes within [0, 32767], whatever a caller asks.
// Z-order: the top-level windows form one list, front to back, in two bands: top-most windows
// always stand before the others. HWND_TOP raises within the window's band; HWND_TOPMOST and
// HWND_NOTOPMOST move it between bands; HWND_BOTTOM sends it to the back and ends top-most.
#include <algorithm>

#include "platform/win32/user_state.h"

namespace nubo::win32::user {

constexpr LONG kSizingBorder = 8;
constexpr LONG kDialogFrame = 3;
constexpr LONG kThinBorder = 1;
constexpr LONG kCaption = 23;
constexpr LONG kClientEdge = 2;
constexpr LONG kMenuBar = 19;

// The border styles are alternatives and the first match wins, while a client edge adds 2 to
// whichever applies. A sizing border with a caption gives 8, 31, 8, 8; with a client edge as well,
// 10, 33, 10, 10.
Frame NonClientFrame(DWORD style, DWORD exStyle) {
  LONG border = 0;
  if (style & WS_THICKFRAME) {
    border = kSizingBorder;
  } else if ((style & WS_DLGFRAME) || (exStyle & WS_EX_DLGMODALFRAME)) {
    border = kDialogFrame;
  } else if (style & WS_BORDER) {
    border = kThinBorder;
  }
  if (exStyle & WS_EX_CLIENTEDGE) border += kClientEdge;
  // WS_CAPTION is WS_BORDER and WS_DLGFRAME together, so both bits must be set; testing for either
  // would give every bordered window a caption.
  LONG caption = (style & WS_CAPTION) == WS_CAPTION ? kCaption : 0;
  return Frame{border, border + caption, border, border};
}

RECT ClampedRect(int x, int y, int width, int height) {
  // Position and size are clamped separately, so the right and bottom edges may pass 32767: x
  // 40000 with width 50000 gives left 32767 and right 65534.
  LONG left = std::clamp(x, -32768, 32767), top = std::clamp(y, -32768, 32767);
  return RECT{left, top, left + std::clamp(width, 0, 32767), top + std::clamp(height, 0, 32767)};
}

// Works with ClientOriginOnScreen as a recursion up the parent chain, ending at the top-level
// window, whose rectangle is already in screen coordinates. A parent no longer in the table counts
// as having its origin at 0, 0.
RECT ScreenRect(const Window& window) {
  if (window.TopLevel()) return window.rect;
  std::shared_ptr<Window> parent = PeekWindow(window.parent);
  POINT origin = parent ? ClientOriginOnScreen(*parent) : POINT{0, 0};
  return RECT{window.rect.left + origin.x, window.rect.top + origin.y, window.rect.right + origin.x,
              window.rect.bottom + origin.y};
}

// A top-level window at 100, 100 with a sizing border and caption has its client origin at 108,
// 131; a borderless child at 10, 10 inside it then starts at 118, 141.
POINT ClientOriginOnScreen(const Window& window) {
  RECT rect = ScreenRect(window);
  Frame frame = NonClientFrame(window.style, window.exStyle);
  return POINT{rect.left + frame.left, rect.top + frame.top};
}

// A 300 by 200 window with a sizing border and caption leaves 284 by 161. A window smaller than
// its frame gets 0, never a negative size.
SIZE ClientSize(const Window& window) {
  if (window.style & WS_MINIMIZE) return SIZE{0, 0};
  Frame frame = NonClientFrame(window.style, window.exStyle);
  LONG width = window.rect.right - window.rect.left - frame.left - frame.right;
  LONG height = window.rect.bottom - window.rect.top - frame.top - frame.bottom;
  return SIZE{std::max<LONG>(width, 0), std::max<LONG>(height, 0)};
}

bool VisibleOnScreen(const Window& window) {
  const Window* at = &window;
  // Owns the ancestor that the raw pointer refers to, so that it stays valid during the next
  // round.
  std::shared_ptr<Window> hold;
  while (at != nullptr) {
    if ((at->style & WS_VISIBLE) == 0) return false;
    if (at->TopLevel()) return true;
    hold = PeekWindow(at->parent);
    at = hold.get();
  }
  return true;
}

// Removing an absent handle does nothing. The placing code calls this before each insert, which
// keeps every window in the list at most once.
void RemoveFromOrder(HWND window) {
  auto& order = TopLevelOrder();
  order.erase(std::remove(order.begin(), order.end(), window), order.end());
}

namespace {

bool IsTopMost(HWND handle) {
  std::shared_ptr<Window> window = PeekWindow(handle);
  return window && (window->exStyle & WS_EX_TOPMOST) != 0;
}

// Index of the first window of the non-top-most band.
size_t BandStart() {
  auto& order = TopLevelOrder();
  size_t i = 0;
  while (i < order.size() && IsTopMost(order[i])) ++i;
  // Counts the leading top-most windows, so it is right only while that band is unbroken at the
  // front. A handle without a window ends the count too.
  return i;
}

void SetTopMost(Window& window, bool on) {
  bool was = (window.exStyle & WS_EX_TOPMOST) != 0;
  if (on) {
    window.exStyle |= WS_EX_TOPMOST;
  } else {
    window.exStyle &= ~WS_EX_TOPMOST;
  }
  if (was != on) TraceWindow(on ? "topmost" : "notopmost", window);
}

// For top-level windows only; the caller checks. Each branch sets the top-most bit to suit the
// band it inserts into, since BandStart reads the bands from those bits.
void ApplyZOrder(Window& window, HWND after) {
  HWND self = window.handle;
  auto& order = TopLevelOrder();
  if (after == HWND_TOPMOST) {
    RemoveFromOrder(self);
    SetTopMost(window, true);
    order.insert(order.begin(), self);
  } else if (after == HWND_NOTOPMOST) {
    // A window already outside the top-most band keeps its place instead of rising to the front of
    // its band.
    if ((window.exStyle & WS_EX_TOPMOST) == 0) return;
    RemoveFromOrder(self);
    SetTopMost(window, false);
    // BandStart must run after the removal, or the index could count the window's own old entry.
    order.insert(order.begin() + static_cast<long>(BandStart()), self);
  } else if (after == HWND_TOP) {
    PlaceOnTop(self);
  } else if (after == HWND_BOTTOM) {
    RemoveFromOrder(self);
    SetTopMost(window, false);
    order.push_back(self);
  } else if (after != self) {
    RemoveFromOrder(self);
    // The window joins the band of the one it follows; otherwise a normal window placed behind a
    // top-most one could split that band.
    SetTopMost(window, IsTopMost(after));
    auto at = std::find(order.begin(), order.end(), after);
    // If the given window is not in the list, as with a child window, this one goes to the back.
    order.insert(at == order.end() ? order.end() : at + 1, self);
  }
}

// Stores the rectangle and marks the paint areas before sending messages, because CallProcedure
// drops the lock and the procedure may then look at, change or destroy the window. Callers must
// look the handle up again afterwards.
void ApplyRect(Guard& lock, HWND handle, const RECT& rect) {
  std::shared_ptr<Window> window = PeekWindow(handle);
  if (!window) return;
  RECT old = window->rect;
  if (old.left == rect.left && old.top == rect.top && old.right == rect.right && old.bottom == rect.bottom) return;
  Frame frame = NonClientFrame(window->style, window->exStyle);
  // Has to be measured before the new rectangle is stored, as ClientSize reads it from the window.
  SIZE oldClient = ClientSize(*window);
  window->rect = rect;
  SIZE client = ClientSize(*window);
  bool sized = (rect.right - rect.left != old.right - old.left) || (rect.bottom - rect.top != old.bottom - old.top);
  if (sized) InvalidateWhole(*window);
  if (!window->TopLevel() && (window->style & WS_VISIBLE)) {
    // The parent shows where the child was; the child paints afresh where it is now.
    ExposeParent(*window, old);
    // A resized child was already invalidated above; this covers one that only moved.
    if (!sized) InvalidateWhole(*window);
  }
  if (window->TopLevel()) TraceWindow(sized ? "sized" : "moved", *window);
  if (rect.left != old.left || rect.top != old.top) {
    CallProcedure(lock, handle, WM_MOVE, 0, MAKELPARAM(rect.left + frame.left, rect.top + frame.top));
  }
  // Compares client sizes, not window sizes: a minimised window measures 0 by 0 before and after,
  // so resizing it sends no WM_SIZE.
  if (client.cx != oldClient.cx || client.cy != oldClient.cy) {
    WPARAM kind = (window->style & WS_MINIMIZE) ? SIZE_MINIMIZED : SIZE_RESTORED;
    CallProcedure(lock, handle, WM_SIZE, kind, MAKELPARAM(client.cx, client.cy));
  }
}

// Does nothing to a window already visible, so raise matters only on the change from hidden to
// shown.
void Show(Window& window, bool raise) {
  if (window.style & WS_VISIBLE) return;
  window.style |= WS_VISIBLE;
  InvalidateWhole(window);
  if (window.TopLevel()) {
    if (raise) PlaceOnTop(window.handle);
    TraceWindow("shown", window);
  }
}

void Hide(Window& window) {
  if ((window.style & WS_VISIBLE) == 0) return;
  // The window's rectangle is already in the parent's client coordinates, as ExposeParent expects.
  ExposeParent(window, window.rect);
  window.style &= ~WS_VISIBLE;
  if (window.TopLevel()) TraceWindow("hidden", window);
}

// Leaves the rectangle alone; the style bit by itself makes ClientSize answer 0 by 0. A window
// already minimised is only made visible, without another WM_SIZE.
void Minimize(Guard& lock, Window& window) {
  if (window.style & WS_MINIMIZE) {
    Show(window, false);
    return;
  }
  window.style |= WS_MINIMIZE | WS_VISIBLE;
  if (window.TopLevel()) TraceWindow("minimized", window);
  CallProcedure(lock, window.handle, WM_SIZE, SIZE_MINIMIZED, 0);
}

void Restore(Guard& lock, Window& window, bool raise) {
  if ((window.style & WS_MINIMIZE) == 0) {
    Show(window, raise);
    return;
  }
  // Must be cleared before ClientSize is asked below, or WM_SIZE would carry 0 by 0.
  window.style &= ~WS_MINIMIZE;
  window.style |= WS_VISIBLE;
  InvalidateWhole(window);
  if (window.TopLevel()) {
    if (raise) PlaceOnTop(window.handle);
    TraceWindow("restored", window);
  }
  SIZE client = ClientSize(window);
  CallProcedure(lock, window.handle, WM_SIZE, SIZE_RESTORED, MAKELPARAM(client.cx, client.cy));
}

}  // namespace

// Raises a window within its band and leaves its top-most bit as it is. With A and B top-most in
// the order A, B, C, D, raising D gives A, B, D, C.
void PlaceOnTop(HWND handle) {
  RemoveFromOrder(handle);
  auto& order = TopLevelOrder();
  size_t at = IsTopMost(handle) ? 0 : BandStart();
  order.insert(order.begin() + static_cast<long>(at), handle);
}

}  // namespace nubo::win32::user

using namespace nubo::win32::user;

// Works in a fixed order: Z-order, then rectangle with its messages, then showing or hiding. If
// both show and hide are asked for, show wins.
BOOL WINAPI SetWindowPos(HWND window, HWND insertAfter, int x, int y, int cx, int cy, UINT flags) {
  Guard lock(StateLock());
  std::shared_ptr<Window> target = LookupWindow(window);
  if (!target) return FALSE;
  if (target->messageOnly) return TRUE;  // nothing to place
  bool special = insertAfter == HWND_TOP || insertAfter == HWND_BOTTOM || insertAfter == HWND_TOPMOST ||
                 insertAfter == HWND_NOTOPMOST;
  // Checked before anything changes, so a bad handle leaves the window as it was. This holds for
  // child windows too, though their Z-order is not touched.
  if ((flags & SWP_NOZORDER) == 0 && !special && !LookupWindow(insertAfter)) return FALSE;

  if ((flags & SWP_NOZORDER) == 0 && target->TopLevel()) ApplyZOrder(*target, insertAfter);
  RECT old = target->rect;
  // A flag that keeps the position or the size feeds the old values back in, so one path serves
  // moving, sizing and both.
  RECT rect =
      ClampedRect((flags & SWP_NOMOVE) ? old.left : x, (flags & SWP_NOMOVE) ? old.top : y,
                  (flags & SWP_NOSIZE) ? old.right - old.left : cx, (flags & SWP_NOSIZE) ? old.bottom - old.top : cy);
  ApplyRect(lock, window, rect);
  // WM_MOVE or WM_SIZE may have destroyed the window; the placing itself was done, so the answer
  // is still TRUE.
  target = PeekWindow(window);
  if (!target) return TRUE;
  if (flags & SWP_SHOWWINDOW) {
    // Not raised, because insertAfter has already settled the Z-order.
    Show(*target, false);
  } else if (flags & SWP_HIDEWINDOW) {
    LoseInput(lock, window);
    target = PeekWindow(window);
    if (!target) return TRUE;
    Hide(*target);
  }
  return TRUE;
}

BOOL WINAPI MoveWindow(HWND window, int x, int y, int width, int height, BOOL repaint) {
  // The null insertAfter is ignored because SWP_NOZORDER is set.
  return SetWindowPos(window, nullptr, x, y, width, height,
                      SWP_NOZORDER | SWP_NOACTIVATE | (repaint ? 0 : SWP_NOREDRAW));
}

BOOL WINAPI GetWindowRect(HWND window, LPRECT rect) {
  Guard lock(StateLock());
  std::shared_ptr<Window> target = LookupWindow(window);
  if (!target) return FALSE;
  if (rect == nullptr) {
    SetLastError(ERROR_NOACCESS);
    return FALSE;
  }
  *rect = ScreenRect(*target);
  return TRUE;
}

BOOL WINAPI GetClientRect(HWND window, LPRECT rect) {
  Guard lock(StateLock());
  std::shared_ptr<Window> target = LookupWindow(window);
  if (!target) return FALSE;
  if (rect == nullptr) {
    SetLastError(ERROR_NOACCESS);
    return FALSE;
  }
  // The client rectangle starts at 0, 0 by definition, so right and bottom are its size; a
  // minimised window answers an empty one.
  SIZE client = ClientSize(*target);
  *rect = RECT{0, 0, client.cx, client.cy};
  return TRUE;
}

BOOL WINAPI ShowWindow(HWND window, int command) {
  Guard lock(StateLock());
  std::shared_ptr<Window> target = LookupWindow(window);
  if (!target) return FALSE;
  if (target->messageOnly) return FALSE;  // never visible
  // Read before the command runs, because the return value tells the earlier visibility, not
  // success.
  bool wasVisible = (target->style & WS_VISIBLE) != 0;
  switch (command) {
    case SW_HIDE:
      LoseInput(lock, window);
      Hide(*target);
      break;
    case SW_SHOWMINIMIZED:
    case SW_MINIMIZE:
    case SW_SHOWMINNOACTIVE:
    case SW_FORCEMINIMIZE:
      Minimize(lock, *target);
      break;
    case SW_SHOWNORMAL:
    case SW_SHOWMAXIMIZED:  // maximised placement is not kept: shown as it is
    case SW_RESTORE:
    case SW_SHOWDEFAULT:
      Restore(lock, *target, true);
      break;
    // Brings a minimised window back to its normal state, whereas SW_SHOWNA and SW_SHOW leave it
    // minimised.
    case SW_SHOWNOACTIVATE:
      Restore(lock, *target, false);
      break;
    case SW_SHOW:
      Show(*target, true);
      break;
    case SW_SHOWNA:
      Show(*target, false);
      break;
    // Returns before the activation below, so an unknown command changes nothing on the window.
    default:
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
  }
  if (command == SW_SHOWNORMAL || command == SW_SHOWMAXIMIZED || command == SW_RESTORE || command == SW_SHOW ||
      command == SW_SHOWDEFAULT) {
    Activate(lock, window);
  }
  return wasVisible ? TRUE : FALSE;
}

BOOL WINAPI IsWindowVisible(HWND window) {
  Guard lock(StateLock());
  // PeekWindow leaves the last error alone, so an invalid handle simply answers FALSE.
  std::shared_ptr<Window> target = PeekWindow(window);
  // Every ancestor must be visible too: a child with WS_VISIBLE inside a hidden parent answers
  // FALSE.
  return (target && VisibleOnScreen(*target)) ? TRUE : FALSE;
}

BOOL WINAPI IsIconic(HWND window) {
  Guard lock(StateLock());
  std::shared_ptr<Window> target = PeekWindow(window);
  // Looks at the window's own bit only; a child of a minimised window does not count as minimised.
  return (target && (target->style & WS_MINIMIZE)) ? TRUE : FALSE;
}

BOOL WINAPI ClientToScreen(HWND window, LPPOINT point) {
  Guard lock(StateLock());
  std::shared_ptr<Window> target = LookupWindow(window);
  if (!target || point == nullptr) return FALSE;
  // With the client origin at 108, 131, the client point 5, 5 becomes 113, 136 on the screen.
  POINT origin = ClientOriginOnScreen(*target);
  point->x += origin.x;
  point->y += origin.y;
  return TRUE;
}

BOOL WINAPI ScreenToClient(HWND window, LPPOINT point) {
  Guard lock(StateLock());
  std::shared_ptr<Window> target = LookupWindow(window);
  if (!target || point == nullptr) return FALSE;
  // Subtracts the same origin that ClientToScreen adds, so the two undo each other while the
  // window stays put.
  POINT origin = ClientOriginOnScreen(*target);
  point->x -= origin.x;
  point->y -= origin.y;
  return TRUE;
}

BOOL WINAPI AdjustWindowRectEx(LPRECT rect, DWORD style, BOOL menu, DWORD exStyle) {
  if (rect == nullptr) {
    SetLastError(ERROR_NOACCESS);
    return FALSE;
  }
  // The reverse of ClientSize, from the same frame: a 284 by 161 client area with a sizing border
  // and caption grows to 300 by 200. No lock is needed, as only the caller's values are used.
  Frame frame = NonClientFrame(style, exStyle);
  rect->left -= frame.left;
  // A menu bar lies above the client area, so only the top edge moves further out, by 19.
  rect->top -= frame.top + (menu ? kMenuBar : 0);
  rect->right += frame.right;
  rect->bottom += frame.bottom;
  return TRUE;
}
