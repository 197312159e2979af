// The record that ties the main window to the container of the main movie, and the drag timers
// that point back at it.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "container/flash_container.h"
#include "platform/win32/base.h"

class AppWindow {
 public:
  explicit AppWindow(const std::u16string& modulePath);
  // Deletes the container; also stops this record's drag timers, so a tick after Close never
  // reaches a freed record.
  ~AppWindow();
  AppWindow(const AppWindow&) = delete;
  AppWindow& operator=(const AppWindow&) = delete;

  HWND window;
  UINT_PTR dragTimer = 0;  // the running drag timer, 0 when none
  std::u16string modulePath;
  std::unique_ptr<IFlashContainer> container;
  INT cornerRadius = 0;  // no rounded region: nothing sets another value
  LONG dragStartLeft = 0;
  LONG dragStartTop = 0;
  LONG dragStartCursorX = 0;
  LONG dragStartCursorY = 0;
  bool fullScreen = false;
  RECT savedRect = {0, 0, 0, 0};  // window rectangle when full screen was entered
};

// Counts the records ever made; the drag timer asks for this number as its id.
extern UINT_PTR appWindowCount;

// Timer id -> the record whose drag it drives; an entry lives as long as its timer.
extern std::map<UINT_PTR, AppWindow*> dragTimers;
