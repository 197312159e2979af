// The message pump of the tests: the file streams' rule of the application's message loop
// (DispatchFileStreamMessage), then everything else dispatched. Waits for a condition with a
// generous time-out; a test asserts the condition, never how long it took.
#pragma once

#include <functional>

#include "filestream/file_stream_service.h"
#include "platform/win32/base.h"
#include "platform/win32/user.h"

namespace test_pump {

inline constexpr DWORD kPatience = 20000;

struct Seen {
  int actionsDone = 0;
  int workersEnded = 0;
};

// Handles every message now in the calling thread's queue.
inline void PumpPending(Seen* seen = nullptr) {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (seen && msg.hwnd == nullptr && msg.message == WM_FILE_ACTION_DONE) ++seen->actionsDone;
    if (seen && msg.hwnd == nullptr && msg.message == WM_FILE_WORKER_ENDED) ++seen->workersEnded;
    if (!DispatchFileStreamMessage(msg)) DispatchMessageW(&msg);
  }
}

// Pumps until done() holds; false when it still does not after the time-out.
inline bool PumpUntil(const std::function<bool()>& done, Seen* seen = nullptr) {
  const DWORD start = GetTickCount();
  while (true) {
    PumpPending(seen);
    if (done()) return true;
    if (GetTickCount() - start > kPatience) return false;
    Sleep(1);
  }
}

// Waits, without handling anything, until a message of this kind sits in the queue.
inline bool WaitForQueued(UINT message) {
  const DWORD start = GetTickCount();
  MSG msg;
  while (!PeekMessageW(&msg, nullptr, message, message, PM_NOREMOVE)) {
    if (GetTickCount() - start > kPatience) return false;
    Sleep(1);
  }
  return true;
}

}  // namespace test_pump
