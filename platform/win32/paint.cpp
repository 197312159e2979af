// The GDI objects the shell makes (solid brushes, rounded regions, stock objects) and paint.
//
// Nothing is drawn on the headless desktop; what is kept is what can be observed: a brush's
// colour, a region's shape and which window owns it, and each window's invalid area.
// GDI handles come from their own never-reused counter. A region given to SetWindowRgn belongs
// to the window from then on: DeleteObject refuses it, and the window deletes it when it gets
// another region or is destroyed.
#include <algorithm>
#include <cstdlib>

#include "platform/win32/user_state.h"

namespace nubo::win32::user {
namespace {

enum class GdiKind { Brush, Region, DeviceContext };

struct GdiObject {
  GdiKind kind = GdiKind::Brush;
  COLORREF color = 0;
  RECT box{};
  int ellipseWidth = 0;
  int ellipseHeight = 0;
  HWND owner = nullptr;  // regions handed to a window; device contexts of BeginPaint
};

std::map<uintptr_t, GdiObject>& Objects() {
  static auto* objects = new std::map<uintptr_t, GdiObject>;
  return *objects;
}

uintptr_t g_nextGdi = 0x30010;
constexpr uintptr_t kStockBase = 0x2F000;
constexpr int kStockCount = 6;

uintptr_t NewGdi(const GdiObject& object) {
  uintptr_t value = g_nextGdi;
  g_nextGdi += 2;
  Objects()[value] = object;
  return value;
}

bool IsStock(HGDIOBJ object) {
  auto value = reinterpret_cast<uintptr_t>(object);
  return value >= kStockBase && value < kStockBase + kStockCount;
}

}  // namespace

void InvalidateWhole(Window& window) {
  SIZE client = ClientSize(window);
  window.invalid = true;
  window.paintDelivered = false;
  window.update = RECT{0, 0, client.cx, client.cy};
  if (std::shared_ptr<ThreadQueue> queue = QueueOf(window.threadId)) queue->wake.notify_all();
}

void DeleteRegion(HRGN region) {
  if (region != nullptr) Objects().erase(reinterpret_cast<uintptr_t>(region));
}

// Tests read a window's region through the desktop API.
bool RegionOf(HWND window, RECT* box, int* ellipseWidth, int* ellipseHeight) {
  std::shared_ptr<Window> target = PeekWindow(window);
  if (!target || target->region == nullptr) return false;
  auto found = Objects().find(reinterpret_cast<uintptr_t>(target->region));
  if (found == Objects().end()) return false;
  *box = found->second.box;
  *ellipseWidth = found->second.ellipseWidth;
  *ellipseHeight = found->second.ellipseHeight;
  return true;
}

COLORREF BrushColor(HBRUSH brush, bool* found) {
  auto it = Objects().find(reinterpret_cast<uintptr_t>(brush));
  *found = it != Objects().end() && it->second.kind == GdiKind::Brush;
  return *found ? it->second.color : 0;
}

}  // namespace nubo::win32::user

using namespace nubo::win32::user;

HBRUSH WINAPI CreateSolidBrush(COLORREF color) {
  Guard lock(StateLock());
  GdiObject brush;
  brush.kind = GdiKind::Brush;
  brush.color = color & 0x00FFFFFF;
  return reinterpret_cast<HBRUSH>(NewGdi(brush));
}

HGDIOBJ WINAPI GetStockObject(int index) {
  if (index < 0 || index >= kStockCount) return nullptr;
  return reinterpret_cast<HGDIOBJ>(kStockBase + static_cast<uintptr_t>(index));
}

BOOL WINAPI DeleteObject(HGDIOBJ object) {
  if (IsStock(object)) return TRUE;
  Guard lock(StateLock());
  auto found = Objects().find(reinterpret_cast<uintptr_t>(object));
  if (found == Objects().end() || found->second.owner != nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  Objects().erase(found);
  return TRUE;
}

HRGN WINAPI CreateRoundRectRgn(int left, int top, int right, int bottom, int ellipseWidth,
                               int ellipseHeight) {
  Guard lock(StateLock());
  GdiObject region;
  region.kind = GdiKind::Region;
  region.box = RECT{std::min(left, right), std::min(top, bottom), std::max(left, right),
                    std::max(top, bottom)};
  region.ellipseWidth = std::abs(ellipseWidth);
  region.ellipseHeight = std::abs(ellipseHeight);
  return reinterpret_cast<HRGN>(NewGdi(region));
}

int WINAPI SetWindowRgn(HWND window, HRGN region, BOOL) {
  Guard lock(StateLock());
  std::shared_ptr<Window> target = LookupWindow(window);
  if (!target) return 0;
  if (region != nullptr) {
    auto found = Objects().find(reinterpret_cast<uintptr_t>(region));
    if (found == Objects().end() || found->second.kind != GdiKind::Region ||
        (found->second.owner != nullptr && found->second.owner != window)) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return 0;
    }
    found->second.owner = window;
  }
  if (target->region != region) DeleteRegion(target->region);
  target->region = region;
  return 1;
}

HDC WINAPI BeginPaint(HWND window, LPPAINTSTRUCT paint) {
  Guard lock(StateLock());
  std::shared_ptr<Window> target = LookupWindow(window);
  if (!target) return nullptr;
  if (paint == nullptr) {
    SetLastError(ERROR_NOACCESS);
    return nullptr;
  }
  *paint = PAINTSTRUCT{};
  GdiObject context;
  context.kind = GdiKind::DeviceContext;
  context.owner = window;
  paint->hdc = reinterpret_cast<HDC>(NewGdi(context));
  paint->rcPaint = target->invalid ? target->update : RECT{0, 0, 0, 0};
  paint->fErase = FALSE;
  target->invalid = false;
  target->paintDelivered = false;
  return paint->hdc;
}

BOOL WINAPI EndPaint(HWND window, const PAINTSTRUCT* paint) {
  Guard lock(StateLock());
  if (paint != nullptr) {
    auto found = Objects().find(reinterpret_cast<uintptr_t>(paint->hdc));
    if (found != Objects().end() && found->second.kind == GdiKind::DeviceContext &&
        found->second.owner == window) {
      Objects().erase(found);
    }
  }
  return TRUE;
}

BOOL WINAPI InvalidateRect(HWND window, const RECT* rect, BOOL) {
  Guard lock(StateLock());
  std::vector<std::shared_ptr<Window>> targets;
  if (window == nullptr) {
    for (auto& [value, each] : WindowTable()) targets.push_back(each);
  } else {
    std::shared_ptr<Window> target = LookupWindow(window);
    if (!target) return FALSE;
    targets.push_back(target);
  }
  for (auto& target : targets) {
    SIZE client = ClientSize(*target);
    RECT area = rect ? *rect : RECT{0, 0, client.cx, client.cy};
    area = RECT{std::max<LONG>(area.left, 0), std::max<LONG>(area.top, 0),
                std::min<LONG>(area.right, client.cx), std::min<LONG>(area.bottom, client.cy)};
    if (area.left >= area.right || area.top >= area.bottom) continue;
    if (target->invalid) {
      RECT& u = target->update;
      area = RECT{std::min(u.left, area.left), std::min(u.top, area.top), std::max(u.right, area.right),
                  std::max(u.bottom, area.bottom)};
    }
    target->invalid = true;
    target->paintDelivered = false;
    target->update = area;
    if (std::shared_ptr<ThreadQueue> queue = QueueOf(target->threadId)) queue->wake.notify_all();
  }
  return TRUE;
}

BOOL WINAPI ValidateRect(HWND window, const RECT* rect) {
  Guard lock(StateLock());
  std::shared_ptr<Window> target = LookupWindow(window);
  if (!target) return FALSE;
  const RECT& u = target->update;
  bool covers = rect == nullptr ||
                (rect->left <= u.left && rect->top <= u.top && rect->right >= u.right && rect->bottom >= u.bottom);
  if (covers) {
    target->invalid = false;
    target->paintDelivered = false;
  }
  return TRUE;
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
