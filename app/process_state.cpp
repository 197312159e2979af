#include "app/process_state.h"

std::u16string exePath;
std::u16string appDir;
std::u16string updateDir;
HINSTANCE instanceHandle = nullptr;
std::u16string windowTitle;
std::u16string windowClassName;
HWND mainWindow = nullptr;
AppWindow* appWindow = nullptr;
bool updatePending = false;
bool restartAfterUpdate = false;
