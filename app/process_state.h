// Process-wide state of the shell: set once by start-up, read by the window commands and the main
// window. Plain variables on purpose; see entry_point.cpp for who sets what, and when. The paths
// and the update flags, which the services read too, are theirs (services/process_state.h).
#pragma once

#include <string>

#include "platform/win32/base.h"
#include "services/process_state.h"

class AppWindow;

extern HINSTANCE instanceHandle;        // the instance the entry point was given
extern std::u16string windowTitle;      // string resource 103
extern std::u16string windowClassName;  // string resource 109
extern HWND mainWindow;                 // the one top-level window
extern AppWindow* appWindow;            // the one AppWindow; null after Close
