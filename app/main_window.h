// The program's one top-level window: a borderless popup, created hidden and as large as the
// screen; everything that moves or sizes it arrives as WM_WINDOW_COMMAND.
#pragma once

#include "platform/win32/base.h"

void RegisterMainWindowClass(HINSTANCE instance);
bool CreateMainWindow(HINSTANCE instance);
LRESULT CALLBACK MainWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK AboutDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
