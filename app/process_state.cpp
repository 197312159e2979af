/*
 * Holds the shell's shared variables, null or empty until start-up fills them.
 */
#include "app/process_state.h"

HINSTANCE instanceHandle = nullptr;
std::u16string windowTitle;
std::u16string windowClassName;
HWND mainWindow = nullptr;
AppWindow* appWindow = nullptr;
