// The message pump of the tests: every message now in the calling thread's queue is handled as
// the program's loop handles it (translated, then dispatched), after a rule that may take it
// first. Waits for a condition with a generous time-out; a test asserts the condition, never how
// long it took.
#pragma once

#include <functional>

#include "platform/win32/base.h"
#include "platform/win32/user.h"

namespace nubo::test {

inline constexpr DWORD kPatience = 20000;

// Takes a message before the pump translates and dispatches it; true when it took it.
using MessageRule = std::function<bool(const MSG&)>;

// Handles every message now in the calling thread's queue.
inline void PumpPending(const MessageRule& rule = nullptr) {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (rule && rule(msg)) continue;
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

// Pumps until done() holds; false when it still does not after the time-out.
inline bool PumpUntil(const std::function<bool()>& done, const MessageRule& rule = nullptr) {
  const DWORD start = GetTickCount();
  while (true) {
    PumpPending(rule);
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

}  // namespace nubo::test
