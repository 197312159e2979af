// The window manager's shared state: window classes, the window table, the top-level Z-order,
// the per-thread message queues and the desktop. Layer-internal.
//
// One lock guards all of it, so a worker thread can post while the owner thread reads its queue.
// Window procedures, dialog procedures and timer procedures are never called with the lock held:
// the callers look up what they need, drop the lock, call, and take it again.
#pragma once

#include <array>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/win32/user.h"

namespace nubo::win32::user {

using Clock = std::chrono::steady_clock;
using Guard = std::unique_lock<std::mutex>;

std::mutex& StateLock();

struct WindowClass {
  std::u16string name;
  ATOM atom = 0;
  UINT style = 0;
  WNDPROC proc = nullptr;
  int classExtra = 0;
  int windowExtra = 0;
  HINSTANCE instance = nullptr;
  HICON icon = nullptr;
  HICON smallIcon = nullptr;
  HCURSOR cursor = nullptr;
  HBRUSH background = nullptr;
  bool system = false;
  int windowCount = 0;
};

struct Picture;

struct Window {
  HWND handle = nullptr;
  std::shared_ptr<WindowClass> cls;
  std::u16string title;
  DWORD style = 0;
  DWORD exStyle = 0;
  HWND parent = nullptr;  // child windows only
  HWND owner = nullptr;   // top-level windows only
  // Made under HWND_MESSAGE: it only takes messages. Never shown, no geometry, not in the Z-order
  // (so no hit testing and no FindWindowW), never traced.
  bool messageOnly = false;
  RECT rect{};  // in the parent's client coordinates; screen for top-level windows
  WNDPROC proc = nullptr;
  LONG_PTR userData = 0;
  LONG_PTR id = 0;
  HINSTANCE instance = nullptr;
  std::vector<uint8_t> extra;
  DWORD threadId = 0;
  std::vector<HWND> children;  // creation order
  bool created = false;        // WM_CREATE has succeeded
  bool destroying = false;
  // Paint: one WM_PAINT per invalidation, so a procedure that never validates cannot spin the loop.
  bool invalid = false;
  bool paintDelivered = false;
  bool erase = false;  // WM_ERASEBKGND is due with the next BeginPaint
  RECT update{};       // client coordinates
  HRGN region = nullptr;
  std::shared_ptr<Picture> picture;  // top-level windows: the client area's pixels
  HFONT font = nullptr;              // controls: what WM_SETFONT gave
  // Modal dialog state (DialogBoxParamW).
  bool dialog = false;
  bool dialogEnded = false;
  INT_PTR dialogResult = 0;

  bool TopLevel() const { return parent == nullptr; }
};

struct Timer {
  HWND window = nullptr;  // none for thread timers
  UINT_PTR id = 0;
  UINT period = 0;
  TIMERPROC proc = nullptr;
  Clock::time_point due;
};

struct ThreadQueue;

// A message sent to a window of another thread: the owner runs it inside its own message calls.
struct SentMessage {
  HWND window = nullptr;
  UINT message = 0;
  WPARAM wParam = 0;
  LPARAM lParam = 0;
  LRESULT result = 0;
  bool done = false;
  std::shared_ptr<ThreadQueue> sender;
};

struct ThreadQueue {
  DWORD threadId = 0;
  std::condition_variable wake;
  std::deque<MSG> posted;
  // Mouse and keyboard messages: taken after posted messages, as on the platform, so the WM_CHAR
  // that TranslateMessage posts comes before the next key's messages.
  struct Input {
    MSG msg;
    HWND activate = nullptr;  // a press: the top-level window to activate when it is taken
    std::array<uint8_t, 256> keys{};
  };
  std::deque<Input> input;
  // The key state as of the last input message taken (GetKeyState): 0x80 down, 0x01 toggled.
  std::array<uint8_t, 256> keys{};
  bool quit = false;
  int quitCode = 0;
  std::deque<std::shared_ptr<SentMessage>> sent;
  std::vector<Timer> timers;
};

// The platform's bound on the posted messages one queue holds.
constexpr size_t kPostedMessageLimit = 10000;

// ---- everything below: call with StateLock() held -----------------------------------------------

std::map<uintptr_t, std::shared_ptr<Window>>& WindowTable();
// CreateWindowExW refuses windows beyond this many (ERROR_NO_MORE_USER_HANDLES).
constexpr size_t kMaxWindowsPerProcess = 10000;
// Top-level windows, front to back; the top-most band first.
std::vector<HWND>& TopLevelOrder();

// The window behind a handle, or none with ERROR_INVALID_WINDOW_HANDLE set.
std::shared_ptr<Window> LookupWindow(HWND window);
// The same without touching the last error (for re-checks after a procedure has run).
std::shared_ptr<Window> PeekWindow(HWND window);
// The instance GetModuleHandleW(NULL) answers; resources registered under NULL land there too.
HINSTANCE ProcessInstance();
HWND NewWindowHandle();

std::shared_ptr<WindowClass> LookupClass(LPCWSTR nameOrAtom);
void RegisterSystemClasses();

// The calling thread's queue, made on first use (and released when the thread ends).
std::shared_ptr<ThreadQueue> CurrentQueue();
std::shared_ptr<ThreadQueue> QueueOf(DWORD threadId);
// False (ERROR_NOT_ENOUGH_QUOTA) when the queue is full.
bool PostToQueue(ThreadQueue& queue, HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// The same from a caller that is done with the lock: it lets go of it before waking the queue's
// thread, which would otherwise wake only to wait for the lock (a reply from a file worker is two
// such hand-offs). The caller keeps the queue alive.
bool PostToQueueAndUnlock(Guard& lock, ThreadQueue& queue, HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Queues an input message (false when the queue is full); a WM_MOUSEMOVE not yet taken is merged
// into the newest one.
bool PostInputToQueue(ThreadQueue& queue, HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                      HWND activate = nullptr);
// Posted messages for a window that is going away (WM_QUIT stays: it still ends the loop).
void DropPostedFor(HWND window);

// Calls the window's current procedure on this thread, dropping the lock around the call.
LRESULT CallProcedure(Guard& lock, HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Windows of a thread that has ended: removed without messages (no procedure can run any more).
void ForgetThreadWindows(DWORD threadId);

// Timers (timers.cpp).
struct MessageFilter {
  HWND window = nullptr;  // none: any; (HWND)-1: thread messages only
  UINT min = 0;
  UINT max = 0;
  bool Accepts(HWND target, UINT message) const;
};
bool TakeTimerMessage(ThreadQueue& queue, const MessageFilter& filter, bool remove, MSG* msg);
std::optional<Clock::time_point> NextTimerDue(const ThreadQueue& queue, const MessageFilter& filter);
bool IsLiveTimer(const ThreadQueue& queue, HWND window, UINT_PTR id, TIMERPROC proc);
void KillWindowTimers(DWORD threadId, HWND window);

// Geometry (window_geometry.cpp).
struct Frame {
  LONG left, top, right, bottom;
};
Frame NonClientFrame(DWORD style, DWORD exStyle);
// A window's rectangle from untrusted numbers: the position clamped to [-32768, 32767] and the
// size to [0, 32767], the range the platform's window messages carry, so no sum overflows.
RECT ClampedRect(int x, int y, int width, int height);
RECT ScreenRect(const Window& window);
POINT ClientOriginOnScreen(const Window& window);
SIZE ClientSize(const Window& window);
bool VisibleOnScreen(const Window& window);
void PlaceOnTop(HWND window);
void RemoveFromOrder(HWND window);

// Paint (paint.cpp, gdi_objects.cpp).
// The window and everything in it is to be painted afresh, background first.
void InvalidateWhole(Window& window);
// What a child covered (its rectangle in the parent's client coordinates) shows the parent again.
void ExposeParent(const Window& child, const RECT& rectInParent);
// The top-level window's picture, made or fitted to its client size.
std::shared_ptr<Picture> PictureOf(Window& topLevel);
std::shared_ptr<Window> TopLevelOf(const Window& window);
void DeleteRegion(HRGN region);
bool RegionOf(HWND window, RECT* box, int* ellipseWidth, int* ellipseHeight);
COLORREF BrushColor(HBRUSH brush, bool* found);
// DefWindowProcW's WM_ERASEBKGND: the class background over the client area; takes the lock.
LRESULT EraseBackground(HWND window, HDC dc);

// Accelerator tables (input.cpp).
HACCEL NewAcceleratorTable(std::vector<ACCEL> entries);
bool AcceleratorTableExists(HACCEL table);

// Dialog procedure (dialogs.cpp) and the controls' procedures (controls.cpp).
LRESULT CALLBACK DialogWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK StaticWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK ButtonWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Desktop (desktop.cpp).
struct DesktopState {
  SIZE screen{};
  RECT workArea{};
  POINT cursor{};
  bool swapped = false;
  bool serverR2 = false;
  bool keyDown[256] = {};
  bool pressedSinceQuery[256] = {};
  bool toggled[256] = {};
  // Input routing (input_routing.cpp).
  HWND capture = nullptr;
  HWND focus = nullptr;
  HWND tracking = nullptr;  // TrackMouseEvent(TME_LEAVE)
  UINT doubleClickTime = 500;
  struct Click {
    HWND window = nullptr;
    UINT message = 0;
    DWORD time = 0;
    POINT at{};
  } lastClick;
};
DesktopState& Desktop();
void ResetDesktopState();
// The desktop's key state in the form a queue keeps it.
std::array<uint8_t, 256> KeySnapshot();
// Every queue's key state becomes the desktop's (a setting changed it outside any input).
void PublishKeyState();

// Input routing (input_routing.cpp).
// The window is going away or out of sight: the focus moves on (to the parent, the owner or the
// frontmost other window), the capture and mouse tracking end.
void LoseInput(Guard& lock, HWND window);
// A top-level window shown by an activating command takes the focus unless it already holds it.
void Activate(Guard& lock, HWND window);
// A press is taken: its top-level window comes to the front and takes the focus unless it holds it.
void ActivateByPress(Guard& lock, HWND topLevel);
// Keyboard focus moved with WM_KILLFOCUS and WM_SETFOCUS.
void MoveFocus(Guard& lock, HWND to);
bool Contains(HWND ancestor, HWND window);
// A key or physical button goes down or up (a press also flips the key's toggle).
void SetKeyState(int key, bool down);
// The MK_ flags of the logical buttons and Shift and Ctrl as they are now.
WPARAM MouseKeyFlags();

// Trace (window_trace.cpp): one line per visible change of a top-level window.
void TraceWindow(const char* event, const Window& window);
// Back to NUBO_WINDOW_TRACE (takes its own lock; call without StateLock()).
void ResetWindowTrace();

}  // namespace nubo::win32::user
