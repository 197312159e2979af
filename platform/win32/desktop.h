// The headless desktop: its settings, the input a user would give, and what is on screen.
// Used by tests and by the program's own run on the headless desktop; the shell never calls it.
//
// Defaults: a 1920 x 1080 primary screen whose work area leaves a 40-pixel band at the bottom,
// the cursor in the middle of the screen, every key and button up, buttons not swapped.
// The environment variable NUBO_DESKTOP gives another screen: "1280x720", or with a work area
// "1280x720,workarea=0,0,1280,680" (left, top, right, bottom); a value that does not parse, or a
// work area outside the screen, is ignored.
//
// The window trace (environment variable NUBO_WINDOW_TRACE, or SetWindowTraceFile) gets one JSON
// object per line for every visible change of a top-level window, flushed line by line:
//   {"event":"moved","window":131088,"class":"NUBOCONTAINER","title":"NuboContainer",
//    "x":0,"y":0,"width":800,"height":600,"visible":true,"minimized":false,"topmost":false}
// Events: "created" (the state after creation, shown or not), "shown", "hidden", "moved" (the
// position changed, not the size), "sized" (the size changed, the position may have too),
// "minimized", "restored", "topmost", "notopmost", "destroyed". "window" is the window's handle
// value, stable for the life of the window; x, y, width and height are the window rectangle on
// the screen after the change.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/win32/user.h"

namespace nubo::win32::desktop {

struct Screen {
  SIZE size{};
  RECT workArea{};
};

// The NUBO_DESKTOP form above; none when the text does not parse.
std::optional<Screen> ParseScreenSetting(std::string_view text);

// Back to the defaults (with NUBO_DESKTOP applied); the trace goes back to NUBO_WINDOW_TRACE.
void Reset();
// The work area becomes the default one for that size.
void SetScreenSize(int width, int height);
void SetWorkArea(const RECT& area);
void SetCursorPosition(int x, int y);
// The adapter's and the monitor's names that EnumDisplayDevicesW gives (kept across Reset).
void SetDisplayNames(const std::u16string& adapter, const std::u16string& monitor);

// Physical buttons: with swapped buttons, Right is the primary one.
enum class MouseButton { Left, Right, Middle };
void SetMouseButton(MouseButton button, bool down);
void SetButtonsSwapped(bool swapped);
void SetKeyDown(int virtualKey, bool down);
// What GetSystemMetrics(SM_SERVERR2) answers (0 by default).
void SetServerR2(bool serverR2);

// Input as a user gives it, posted to the window's queue like the platform's input: each returns
// FALSE (ERROR_INVALID_WINDOW_HANDLE, or ERROR_ACCESS_DENIED for a disabled window) when the
// window cannot take it. PostKey sets the key's state and sends WM_SYSKEYDOWN/UP when alt is set.
BOOL PostKey(HWND window, int virtualKey, bool down, bool alt = false);
BOOL PostChar(HWND window, WCHAR character, bool alt = false);
// A mouse message at a client position: the cursor moves there and a button message sets the
// logical button's state (the physical one, given the swap).
BOOL PostMouse(HWND window, UINT message, int clientX, int clientY);

// ---- a person's input, routed as the platform routes it (input_routing.cpp) ---------------------
// Messages are posted to the target windows' queues; the state (cursor, buttons, keys) changes at once.
// The cursor moves to the screen point (kept on the screen).
void MoveMouse(int x, int y);
// A physical button at the cursor; with swapped buttons Left gives the right-button messages.
void PressButton(MouseButton button);
void ReleaseButton(MouseButton button);
// Wheel turns in WHEEL_DELTA units, positive away from the user; to the focus window.
void TurnWheel(int delta);
// A key goes down or up, for the focus window.
void PressKey(int virtualKey);
void ReleaseKey(int virtualKey);

struct WindowInfo {
  HWND handle = nullptr;
  std::u16string className;
  std::u16string title;
  RECT rect{};  // on the screen
  DWORD style = 0;
  DWORD exStyle = 0;
  HWND parent = nullptr;
  HWND owner = nullptr;
  DWORD threadId = 0;
  bool visible = false;
  bool minimized = false;
  bool topmost = false;
  bool enabled = true;
  bool hasRegion = false;
  RECT regionBox{};
  int regionEllipseWidth = 0;
  int regionEllipseHeight = 0;
  HBRUSH classBackground = nullptr;
};

// Top-level windows, front to back (the top-most band first).
std::vector<WindowInfo> TopLevelWindows();
std::vector<WindowInfo> ChildWindows(HWND parent);
std::optional<WindowInfo> Describe(HWND window);
// The frontmost top-level window of that class (case-insensitive), or none.
HWND FindTopLevel(std::u16string_view className);

// The colour of a brush made by CreateSolidBrush; none for anything else.
std::optional<COLORREF> SolidBrushColor(HBRUSH brush);

// ---- pictures ---------------------------------------------------------------------------------
struct Pixels {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> rgb;  // 0x00RRGGBB, rows top-down
  // The pixel at (x, y); 0 outside.
  uint32_t At(int x, int y) const;
};

// The window's client area as it shows in its top-level window's picture (a child's part cut
// out of it, whatever covers it); none for a window that does not exist.
std::optional<Pixels> WindowPixels(HWND window);
// The screen as a person would see it: the desktop's background, then every visible top-level
// window that is not minimised, back to front (so top-most ones are above), each with its frame
// and caption, cut to its window region.
Pixels ScreenPixels();
// ScreenPixels as a PNG host file; false (with the reason on standard error) when it cannot be
// written.
bool CaptureScreen(const std::string& hostPath);

// Sends the trace to this host file from now on (appending); an empty path stops it.
void SetWindowTraceFile(const std::string& hostPath);

// Destroys the calling thread's windows (with their messages), kills its timers and empties its
// queue: a clean thread for the next test.
void ClearCallingThread();

}  // namespace nubo::win32::desktop
