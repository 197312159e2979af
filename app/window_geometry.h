// Placement of the main window: work area, full screen, dragging, centring and resizing. Each
// operation works on `appWindow` and does nothing once it is gone.
//
// State: Windowed <-> FullScreen. While full screen, Maximize, StartMove, Resize, TopMost, Normal,
// Minimize and drag steps are ignored; Center, Restore and Close still act. A drag is a 10 ms
// thread timer that moves the window by the cursor's displacement since StartMove, and ends
// itself on the first tick that finds the primary button up while windowed.
#pragma once

#include "app/app_window.h"
#include "platform/win32/base.h"

void MaximizeToWorkArea();
void SetFullScreen(bool on);
void StartMove();
void CALLBACK DragTimerProc(HWND window, UINT message, UINT_PTR id, DWORD time);
void DragStep(AppWindow& record);
void ResizeWindow(int width, int height);
void CenterWindow();
