// Process-wide state of the shell: set once by start-up, read by the window commands, the main
// window and the restart/update services. Plain variables on purpose; see entry_point.cpp for who
// sets what, and when.
#pragma once

#include <string>

#include "platform/win32/base.h"

class AppWindow;

extern std::u16string exePath;          // full path of the executable (Windows form)
extern std::u16string appDir;           // exePath cut after its last backslash (keeps it)
extern std::u16string updateDir;        // appDir + "update\"
extern HINSTANCE instanceHandle;        // the instance the entry point was given
extern std::u16string windowTitle;      // string resource 103
extern std::u16string windowClassName;  // string resource 109
extern HWND mainWindow;                 // the one top-level window
extern AppWindow* appWindow;            // the one AppWindow; null after Close
extern bool updatePending;              // run the update script when the loop ends
extern bool restartAfterUpdate;         // the update script starts the program again
