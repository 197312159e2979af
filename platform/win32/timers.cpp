// Timers: each belongs to the queue of the thread that set it and fires only from that thread's
// message calls, as a WM_TIMER generated when nothing else is waiting (messages.cpp).
//
// A thread timer (no window) always gets a fresh id from a process-wide counter; the requested
// id is ignored, as on the platform. A window timer keeps the requested id, and setting the same
// window and id again replaces it. At most one WM_TIMER of a timer is out at a time: its next
// due time is set when the message is taken. Periods below 10 ms count as 10 ms.
#include <algorithm>

#include "platform/win32/user_state.h"

namespace nubo::win32::user {
namespace {

constexpr UINT kMinimumPeriod = 10;
constexpr UINT kMaximumPeriod = 0x7FFFFFFF;
UINT_PTR g_nextThreadTimerId = 0x8001;

Timer* PickDue(ThreadQueue& queue, const MessageFilter& filter, Clock::time_point now) {
  Timer* best = nullptr;
  for (Timer& timer : queue.timers) {
    if (timer.due > now || !filter.Accepts(timer.window, WM_TIMER)) continue;
    if (best == nullptr || timer.due < best->due) best = &timer;
  }
  return best;
}

}  // namespace

bool TakeTimerMessage(ThreadQueue& queue, const MessageFilter& filter, bool remove, MSG* msg) {
  Clock::time_point now = Clock::now();
  Timer* timer = PickDue(queue, filter, now);
  if (timer == nullptr) return false;
  *msg = MSG{};
  msg->hwnd = timer->window;
  msg->message = WM_TIMER;
  msg->wParam = timer->id;
  msg->lParam = reinterpret_cast<LPARAM>(timer->proc);
  msg->time = GetTickCount();
  msg->pt = Desktop().cursor;
  if (remove) timer->due = now + std::chrono::milliseconds(timer->period);
  return true;
}

std::optional<Clock::time_point> NextTimerDue(const ThreadQueue& queue, const MessageFilter& filter) {
  std::optional<Clock::time_point> next;
  for (const Timer& timer : queue.timers) {
    if (!filter.Accepts(timer.window, WM_TIMER)) continue;
    if (!next || timer.due < *next) next = timer.due;
  }
  return next;
}

bool IsLiveTimer(const ThreadQueue& queue, HWND window, UINT_PTR id, TIMERPROC proc) {
  return std::any_of(queue.timers.begin(), queue.timers.end(),
                     [&](const Timer& t) { return t.window == window && t.id == id && t.proc == proc; });
}

void KillWindowTimers(DWORD threadId, HWND window) {
  std::shared_ptr<ThreadQueue> queue = QueueOf(threadId);
  if (!queue) return;
  auto& timers = queue->timers;
  timers.erase(std::remove_if(timers.begin(), timers.end(), [window](const Timer& t) { return t.window == window; }),
               timers.end());
}

}  // namespace nubo::win32::user

using namespace nubo::win32::user;

UINT_PTR WINAPI SetTimer(HWND window, UINT_PTR id, UINT elapse, TIMERPROC proc) {
  Guard lock(StateLock());
  elapse = std::clamp(elapse, kMinimumPeriod, kMaximumPeriod);
  std::shared_ptr<ThreadQueue> queue;
  if (window != nullptr) {
    std::shared_ptr<Window> target = LookupWindow(window);
    if (!target) return 0;
    if (target->threadId != GetCurrentThreadId()) {
      SetLastError(ERROR_ACCESS_DENIED);
      return 0;
    }
    queue = CurrentQueue();
    auto& timers = queue->timers;
    timers.erase(
        std::remove_if(timers.begin(), timers.end(), [&](const Timer& t) { return t.window == window && t.id == id; }),
        timers.end());
  } else {
    queue = CurrentQueue();
    id = g_nextThreadTimerId++;
  }
  Timer timer;
  timer.window = window;
  timer.id = id;
  timer.period = elapse;
  timer.proc = proc;
  timer.due = Clock::now() + std::chrono::milliseconds(elapse);
  queue->timers.push_back(timer);
  return id == 0 ? 1 : id;
}

BOOL WINAPI KillTimer(HWND window, UINT_PTR id) {
  Guard lock(StateLock());
  std::shared_ptr<ThreadQueue> queue;
  if (window != nullptr) {
    std::shared_ptr<Window> target = LookupWindow(window);
    if (!target) return FALSE;
    queue = QueueOf(target->threadId);
  } else {
    queue = QueueOf(GetCurrentThreadId());
  }
  if (queue) {
    auto& timers = queue->timers;
    auto found =
        std::find_if(timers.begin(), timers.end(), [&](const Timer& t) { return t.window == window && t.id == id; });
    if (found != timers.end()) {
      timers.erase(found);
      return TRUE;
    }
  }
  SetLastError(ERROR_INVALID_PARAMETER);
  return FALSE;
}
