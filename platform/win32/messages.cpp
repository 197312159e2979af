// Message queues: one per thread, made by the thread's first window or message call.
//
// What GetMessageW/PeekMessageW hand out, in this order:
//   1. messages sent from other threads are run first (their senders wait for the result);
//   2. posted messages, in posting order (PostMessageW, PostThreadMessageW; a posted WM_QUIT is
//      one of them and ends the loop when it comes out);
//   3. mouse and keyboard input, in the order it came (input_routing.cpp); taking a press
//      activates its window;
//   4. WM_QUIT from PostQuitMessage, once every posted and input message has been taken;
//   5. WM_PAINT for a visible window of the thread that is invalid (once per invalidation);
//   6. WM_TIMER for a due timer (timers.cpp).
// GetMessageW blocks until one of them is there; posting from any thread wakes it. While it has
// nothing to hand out, the thread's input script (input_script.h) runs its next line.
// Sending to a window of the calling thread calls its procedure at once; sending to another
// thread's window waits until that thread has run it, running messages sent to the caller
// meanwhile so that two threads sending to each other cannot deadlock.
#include <algorithm>

#include "platform/win32/display_backend.h"
#include "platform/win32/fault.h"
#include "platform/win32/input_script.h"
#include "platform/win32/user_state.h"

namespace nubo::win32::user {

bool MessageFilter::Accepts(HWND target, UINT message) const {
  if (window == reinterpret_cast<HWND>(static_cast<LONG_PTR>(-1))) {
    if (target != nullptr) return false;
  } else if (window != nullptr && target != window) {
    return false;
  }
  if (min == 0 && max == 0) return true;
  return message >= min && message <= max;
}

namespace {

void RunSentMessages(Guard& lock, ThreadQueue& queue) {
  while (!queue.sent.empty()) {
    std::shared_ptr<SentMessage> item = queue.sent.front();
    queue.sent.pop_front();
    LRESULT result = CallProcedure(lock, item->window, item->message, item->wParam, item->lParam);
    item->result = result;
    item->done = true;
    item->sender->wake.notify_all();
  }
}

bool TakePaintMessage(ThreadQueue& queue, const MessageFilter& filter, bool remove, MSG* msg) {
  for (auto& [value, window] : WindowTable()) {
    if (window->threadId != queue.threadId || !window->invalid || window->paintDelivered) continue;
    if (!VisibleOnScreen(*window) || !filter.Accepts(window->handle, WM_PAINT)) continue;
    *msg = MSG{};
    msg->hwnd = window->handle;
    msg->message = WM_PAINT;
    msg->time = GetTickCount();
    msg->pt = Desktop().cursor;
    if (remove) window->paintDelivered = true;
    return true;
  }
  return false;
}

bool TakeMessage(ThreadQueue& queue, const MessageFilter& filter, bool remove, MSG* msg, HWND* activate) {
  for (auto it = queue.posted.begin(); it != queue.posted.end(); ++it) {
    if (it->message != WM_QUIT && !filter.Accepts(it->hwnd, it->message)) continue;
    *msg = *it;
    if (remove) queue.posted.erase(it);
    return true;
  }
  for (auto it = queue.input.begin(); it != queue.input.end(); ++it) {
    if (!filter.Accepts(it->msg.hwnd, it->msg.message)) continue;
    *msg = it->msg;
    if (remove) {
      *activate = it->activate;
      queue.keys = it->keys;
      queue.input.erase(it);
    }
    return true;
  }
  if (queue.quit) {
    *msg = MSG{};
    msg->message = WM_QUIT;
    msg->wParam = static_cast<WPARAM>(queue.quitCode);
    msg->time = GetTickCount();
    msg->pt = Desktop().cursor;
    if (remove) queue.quit = false;
    return true;
  }
  if (TakePaintMessage(queue, filter, remove, msg)) return true;
  return TakeTimerMessage(queue, filter, remove, msg);
}

// The window filter must be none, -1 (thread messages only) or a live window.
bool FilterWindowIsValid(HWND window) {
  if (window == nullptr || window == reinterpret_cast<HWND>(static_cast<LONG_PTR>(-1))) return true;
  return LookupWindow(window) != nullptr;
}

void WaitForWork(Guard& lock, ThreadQueue& queue, const MessageFilter& filter,
                 std::optional<Clock::time_point> also = std::nullopt) {
  if (!queue.sent.empty()) return;
  std::optional<Clock::time_point> due = NextTimerDue(queue, filter);
  if (also && (!due || *also < *due)) due = also;
  if (due) {
    queue.wake.wait_until(lock, *due);
  } else {
    queue.wake.wait(lock);
  }
}

}  // namespace
}  // namespace nubo::win32::user

using namespace nubo::win32::user;

BOOL WINAPI GetMessageW(LPMSG msg, HWND window, UINT filterMin, UINT filterMax) {
  if (msg == nullptr) {
    SetLastError(ERROR_NOACCESS);
    return -1;
  }
  Guard lock(StateLock());
  if (!FilterWindowIsValid(window)) return -1;
  std::shared_ptr<ThreadQueue> queue = CurrentQueue();
  MessageFilter filter{window, filterMin, filterMax};
  bool polled = false;
  std::optional<Clock::time_point> displayDue;
  for (;;) {
    RunSentMessages(lock, *queue);
    HWND activate = nullptr;
    if (TakeMessage(*queue, filter, true, msg, &activate)) {
      if (activate) ActivateByPress(lock, activate);
      return msg->message == WM_QUIT ? FALSE : TRUE;
    }
    // Nothing to hand out: an input script's next line comes now, or wakes the loop when due.
    std::optional<Clock::time_point> scriptDue;
    if (RunInputScriptLine(lock, *queue, &scriptDue)) continue;
    // A display backend reads its own events before the loop sleeps (the headless one has none);
    // what they gave is looked for once more before the wait.
    nubo::win32::display::Backend& backend = nubo::win32::display::Current();
    if (backend.HasEvents() && !polled) {
      lock.unlock();
      displayDue = backend.Poll();
      lock.lock();
      polled = true;
      continue;
    }
    if (displayDue && (!scriptDue || *displayDue < *scriptDue)) scriptDue = displayDue;
    WaitForWork(lock, *queue, filter, scriptDue);
    polled = false;
  }
}

BOOL WINAPI PeekMessageW(LPMSG msg, HWND window, UINT filterMin, UINT filterMax, UINT removeFlags) {
  if (msg == nullptr) {
    SetLastError(ERROR_NOACCESS);
    return FALSE;
  }
  Guard lock(StateLock());
  if (!FilterWindowIsValid(window)) return FALSE;
  std::shared_ptr<ThreadQueue> queue = CurrentQueue();
  RunSentMessages(lock, *queue);
  MessageFilter filter{window, filterMin, filterMax};
  HWND activate = nullptr;
  if (!TakeMessage(*queue, filter, (removeFlags & PM_REMOVE) != 0, msg, &activate)) return FALSE;
  if (activate) ActivateByPress(lock, activate);
  return TRUE;
}

BOOL WINAPI WaitMessage() {
  Guard lock(StateLock());
  std::shared_ptr<ThreadQueue> queue = CurrentQueue();
  MessageFilter all;
  for (;;) {
    RunSentMessages(lock, *queue);
    MSG probe;
    HWND unused = nullptr;
    if (TakeMessage(*queue, all, false, &probe, &unused)) return TRUE;
    WaitForWork(lock, *queue, all);
  }
}

BOOL WINAPI PostMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (window != nullptr) {
    nubo::win32::fault::Hit hit = nubo::win32::fault::Check(nubo::win32::fault::Call::PostMessage);
    if (hit.fire) {
      SetLastError(hit.error);
      return FALSE;
    }
  }
  Guard lock(StateLock());
  if (window == nullptr) {
    // As on the platform: a message to no window is a thread message to the caller.
    return PostToQueue(*CurrentQueue(), nullptr, message, wParam, lParam) ? TRUE : FALSE;
  }
  std::shared_ptr<Window> target = LookupWindow(window);
  if (!target) return FALSE;
  std::shared_ptr<ThreadQueue> queue = QueueOf(target->threadId);
  if (!queue) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  return PostToQueueAndUnlock(lock, *queue, window, message, wParam, lParam) ? TRUE : FALSE;
}

BOOL WINAPI PostThreadMessageW(DWORD threadId, UINT message, WPARAM wParam, LPARAM lParam) {
  nubo::win32::fault::Hit hit = nubo::win32::fault::Check(nubo::win32::fault::Call::PostThreadMessage);
  if (hit.fire) {
    SetLastError(hit.error);
    return FALSE;
  }
  Guard lock(StateLock());
  std::shared_ptr<ThreadQueue> queue = QueueOf(threadId);
  if (!queue) {
    SetLastError(ERROR_INVALID_THREAD_ID);
    return FALSE;
  }
  return PostToQueueAndUnlock(lock, *queue, nullptr, message, wParam, lParam) ? TRUE : FALSE;
}

void WINAPI PostQuitMessage(int exitCode) {
  Guard lock(StateLock());
  std::shared_ptr<ThreadQueue> queue = CurrentQueue();
  queue->quit = true;
  queue->quitCode = exitCode;
  queue->wake.notify_all();
}

LRESULT WINAPI SendMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  Guard lock(StateLock());
  std::shared_ptr<Window> target = LookupWindow(window);
  if (!target) return 0;
  if (target->threadId == GetCurrentThreadId()) {
    return CallProcedure(lock, window, message, wParam, lParam);
  }
  std::shared_ptr<ThreadQueue> owner = QueueOf(target->threadId);
  if (!owner) return 0;
  std::shared_ptr<ThreadQueue> mine = CurrentQueue();
  auto item = std::make_shared<SentMessage>();
  item->window = window;
  item->message = message;
  item->wParam = wParam;
  item->lParam = lParam;
  item->sender = mine;
  owner->sent.push_back(item);
  owner->wake.notify_all();
  while (!item->done) {
    RunSentMessages(lock, *mine);
    if (item->done) break;
    mine->wake.wait(lock);
  }
  return item->result;
}

LRESULT WINAPI DispatchMessageW(const MSG* msg) {
  if (msg == nullptr) {
    SetLastError(ERROR_NOACCESS);
    return 0;
  }
  Guard lock(StateLock());
  if (msg->message == WM_TIMER && msg->lParam != 0) {
    // Only a live timer's own procedure is called: a posted WM_TIMER with a made-up lParam must
    // not become a jump to an arbitrary address.
    auto proc = reinterpret_cast<TIMERPROC>(msg->lParam);
    std::shared_ptr<ThreadQueue> queue = CurrentQueue();
    if (!IsLiveTimer(*queue, msg->hwnd, msg->wParam, proc)) return 0;
    lock.unlock();
    proc(msg->hwnd, WM_TIMER, msg->wParam, GetTickCount());
    return 0;
  }
  if (msg->hwnd == nullptr) return 0;
  std::shared_ptr<Window> target = LookupWindow(msg->hwnd);
  if (!target) return 0;
  if (target->threadId != GetCurrentThreadId()) {
    SetLastError(ERROR_WINDOW_OF_OTHER_THREAD);
    return 0;
  }
  if (msg->message == nubo::win32::display::kPlaceMessage && target->TopLevel()) {
    // The desktop's window manager moved or sized the window: its client area is given.
    Frame frame = NonClientFrame(target->style, target->exStyle);
    int x = static_cast<int16_t>(LOWORD(msg->wParam)) - frame.left;
    int y = static_cast<int16_t>(HIWORD(msg->wParam)) - frame.top;
    int cx = LOWORD(msg->lParam) + frame.left + frame.right;
    int cy = HIWORD(msg->lParam) + frame.top + frame.bottom;
    if (target->style & WS_MINIMIZE) return 0;
    lock.unlock();
    SetWindowPos(msg->hwnd, nullptr, x, y, cx, cy, SWP_NOZORDER | SWP_NOACTIVATE);
    return 0;
  }
  if (msg->message == nubo::win32::display::kActivateMessage && target->TopLevel()) {
    PlaceOnTop(msg->hwnd);
    Activate(lock, msg->hwnd);
    return 0;
  }
  return CallProcedure(lock, msg->hwnd, msg->message, msg->wParam, msg->lParam);
}
