// Calls from the movie that the router passes on become window commands: the host callback only
// posts them, and the main window runs them later from the message loop, after the movie's call
// has returned.
#pragma once

#include <string>

#include "bridge/external_call.h"
#include "platform/win32/base.h"

enum class WindowCommand : int {
  Close = 1,
  Minimize = 2,
  Maximize = 3,
  FullScreen = 4,
  Restore = 5,
  StartMove = 6,
  TopMost = 7,
  Normal = 8,
  Center = 9,
  Resize = 10,
  Restart = 11,
  Other = 12,
};

// Private messages of the main window (WM_USER based).
constexpr UINT WM_SHOW_RESTART_TIPS = 0x0400 + 1;
// wParam: the WindowCommand code; lParam: for Resize a heap copy of the ExternalCall, owned by the
// message and deleted by its handler; otherwise 0.
constexpr UINT WM_WINDOW_COMMAND = 0x0400 + 97;

// Exact, case-sensitive match against the command names; anything else is Other.
WindowCommand WindowCommandFromName(const std::u16string& name);

// The HostCallback of the main movie; userData is the AppWindow. Leaves the result empty.
bool OnHostCall(void* userData, ExternalCall& call);

// Runs one posted command (the main window's WM_WINDOW_COMMAND); always true.
bool ExecuteWindowCommand(WPARAM code, LPARAM call);

// A decimal integer the way the movie's numbers are read: leading blanks skipped, an optional
// sign, digits up to the first other character; 0 without digits, clamped to the int range.
int ParseDecimal(const std::u16string& text);
