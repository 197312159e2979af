/*
 * Moves and sizes the main window and, where the size changes, fits the container to it. StartMove
 * notes where cursor and window are and starts a timer; each tick finds its record through
 * dragTimers and calls DragStep while the primary button is down. The record's fullScreen flag
 * gates most operations, and savedRect is meaningful only once full screen has been entered.
 */
#include "app/window_geometry.h"

#include "app/process_state.h"
#include "platform/win32/user.h"

namespace {

// The popup has no border, so the window's size is also its client size, and the child starts at
// 0,0 wherever the window stands.
void MoveContainer(AppWindow& record, int width, int height) {
  if (!record.container) return;
  RECT client = {0, 0, width, height};
  record.container->Move(client);
}

}  // namespace

void MaximizeToWorkArea() {
  if (appWindow == nullptr || appWindow->fullScreen) return;
  AppWindow& record = *appWindow;
  RECT area = {0, 0, 0, 0};
  // The work area leaves out the taskbar, so its origin is not 0,0 when the taskbar sits at the
  // left or top.
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0);
  int width = area.right - area.left;
  int height = area.bottom - area.top;
  MoveWindow(record.window, area.left, area.top, width, height, TRUE);
  MoveContainer(record, width, height);
}

void SetFullScreen(bool on) {
  if (appWindow == nullptr || appWindow->fullScreen == on) return;
  AppWindow& record = *appWindow;
  record.fullScreen = on;
  int x, y, width, height;
  if (on) {
    // Taken before the window grows. The check above stops a second FullScreen from overwriting it
    // with the full-screen rectangle.
    GetWindowRect(record.window, &record.savedRect);
    x = 0;
    y = 0;
    width = GetSystemMetrics(SM_CXSCREEN);
    height = GetSystemMetrics(SM_CYSCREEN);
  } else {
    // A saved rectangle of 100, 50, 900, 650 puts the window back at 100, 50 with 800 x 600.
    x = record.savedRect.left;
    y = record.savedRect.top;
    width = record.savedRect.right - record.savedRect.left;
    height = record.savedRect.bottom - record.savedRect.top;
  }
  SetWindowPos(record.window, on ? HWND_TOPMOST : HWND_NOTOPMOST, x, y, width, height, SWP_SHOWWINDOW);
  MoveContainer(record, width, height);
}

void StartMove() {
  if (appWindow == nullptr || appWindow->fullScreen) return;
  AppWindow& record = *appWindow;
  POINT cursor = {0, 0};
  GetCursorPos(&cursor);
  record.dragStartCursorX = cursor.x;
  record.dragStartCursorY = cursor.y;
  RECT rect = {0, 0, 0, 0};
  GetWindowRect(record.window, &rect);
  record.dragStartLeft = rect.left;
  record.dragStartTop = rect.top;
  // Window-less timers get a fresh id from the platform; the requested one is only a hint.
  UINT_PTR id = SetTimer(nullptr, appWindowCount, 10, DragTimerProc);
  if (id == 0) return;
  record.dragTimer = id;
  // Each timer has its own entry, so a second StartMove during a drag leaves two, and the
  // destructor finds both through the map.
  dragTimers[id] = &record;
}

void CALLBACK DragTimerProc(HWND, UINT, UINT_PTR id, DWORD) {
  auto found = dragTimers.find(id);
  // A tick queued before its timer was killed can still arrive; its id is then no longer in the
  // map.
  if (found == dragTimers.end()) return;
  AppWindow& record = *found->second;
  // GetAsyncKeyState reports the physical buttons, so swapped buttons have to be mapped here.
  int primary = GetSystemMetrics(SM_SWAPBUTTON) != 0 ? VK_RBUTTON : VK_LBUTTON;
  if (GetAsyncKeyState(primary) != 0) {
    DragStep(record);
    return;
  }
  if (record.fullScreen) return;  // keeps ticking until full screen ends
  KillTimer(nullptr, id);
  dragTimers.erase(found);
  record.dragTimer = 0;
}

void DragStep(AppWindow& record) {
  if (record.fullScreen) return;
  POINT cursor = {0, 0};
  GetCursorPos(&cursor);
  RECT rect = {0, 0, 0, 0};
  GetWindowRect(record.window, &rect);
  // Measured from the start of the drag, so a late tick loses no distance. With the cursor going
  // from 500,400 to 520,390 and the window starting at 100,50, the new corner is 120,40.
  MoveWindow(record.window, cursor.x - record.dragStartCursorX + record.dragStartLeft,
             cursor.y - record.dragStartCursorY + record.dragStartTop, rect.right - rect.left, rect.bottom - rect.top,
             TRUE);
}

void ResizeWindow(int width, int height) {
  if (appWindow == nullptr || appWindow->fullScreen) return;
  AppWindow& record = *appWindow;
  RECT rect = {0, 0, 0, 0};
  GetWindowRect(record.window, &rect);
  MoveWindow(record.window, rect.left, rect.top, width, height, TRUE);
  MoveContainer(record, width, height);
}

void CenterWindow() {
  if (appWindow == nullptr) return;
  AppWindow& record = *appWindow;
  int screenWidth = GetSystemMetrics(SM_CXSCREEN);
  int screenHeight = GetSystemMetrics(SM_CYSCREEN);
  RECT rect = {0, 0, 0, 0};
  GetWindowRect(record.window, &rect);
  // Equals half of screen width minus window width: for edges 100 and 900 on a 1920 screen, (100 +
  // 1920 - 900) / 2 = 560.
  int x = (rect.left + screenWidth - rect.right) / 2;
  int y = (rect.top + screenHeight - rect.bottom) / 2;
  SetWindowPos(record.window, HWND_TOP, x, y, 0, 0, SWP_NOSIZE);
}
