// The window table, window handles and the per-thread queues.
//
// Window handles come from a counter that only grows, like kernel handles: a destroyed window's
// value is never given out again, so a stale handle fails with ERROR_INVALID_WINDOW_HANDLE.
// A thread's queue is made by its first window or message call and released when the thread
// ends; its windows go with it (without messages, as no procedure of it can run any more).
#include <algorithm>

#include "platform/win32/user_state.h"

namespace nubo::win32::user {
namespace {

// StateLock guards everything here, the contents of the windows and queues included. Shared
// pointers let a caller keep using a window or queue that has already left its map.
struct State {
  std::mutex lock;
  std::map<uintptr_t, std::shared_ptr<Window>> windows;
  std::vector<HWND> order;
  std::map<DWORD, std::shared_ptr<ThreadQueue>> queues;
  uintptr_t nextHandle = 0x20010;
};

// Never destroyed: threads that end during process exit still release their queues here.
State& S() {
  // The language makes this initialisation safe when several threads get here first at once.
  static State* state = new State;
  return *state;
}

// Takes the lock itself, so it must not run on a thread that already holds it: std::mutex is not
// recursive.
void ReleaseQueue(DWORD threadId) {
  Guard lock(StateLock());
  auto found = S().queues.find(threadId);
  if (found == S().queues.end()) return;
  // This copy keeps the queue alive once its map entry is erased, for the clean-up below.
  std::shared_ptr<ThreadQueue> queue = found->second;
  S().queues.erase(found);
  // Senders waiting on this thread get 0, as for a window that went away.
  for (auto& sent : queue->sent) {
    // Set before the wake-up and under the lock, so a sender that wakes finds its call finished.
    // Each sender waits on its own queue's condition, not on this one.
    sent->done = true;
    sent->sender->wake.notify_all();
  }
  queue->sent.clear();
  queue->posted.clear();
  queue->input.clear();
  queue->timers.clear();
  ForgetThreadWindows(threadId);
}

// Its destructor runs at thread exit. An id of 0 means that the thread never made a queue.
struct QueueReleaser {
  DWORD threadId = 0;
  ~QueueReleaser() {
    if (threadId != 0) ReleaseQueue(threadId);
  }
};

}  // namespace

std::mutex& StateLock() { return S().lock; }

std::map<uintptr_t, std::shared_ptr<Window>>& WindowTable() { return S().windows; }
std::vector<HWND>& TopLevelOrder() { return S().order; }

// Needs StateLock held, and sets the last error on a miss. PeekWindow is the quiet form, for code
// where a missing window is no failure of the caller's.
std::shared_ptr<Window> LookupWindow(HWND window) {
  auto found = S().windows.find(reinterpret_cast<uintptr_t>(window));
  if (found == S().windows.end()) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  return found->second;
}

std::shared_ptr<Window> PeekWindow(HWND window) {
  auto found = S().windows.find(reinterpret_cast<uintptr_t>(window));
  return found == S().windows.end() ? nullptr : found->second;
}

HINSTANCE ProcessInstance() { return reinterpret_cast<HINSTANCE>(static_cast<uintptr_t>(0x400000)); }

HWND NewWindowHandle() {
  uintptr_t value = S().nextHandle;
  S().nextHandle += 2;
  return reinterpret_cast<HWND>(value);
}

std::shared_ptr<ThreadQueue> CurrentQueue() {
  // Constructed on a thread's first call and destroyed when that thread ends, which is what
  // triggers ReleaseQueue.
  thread_local QueueReleaser releaser;
  DWORD threadId = GetCurrentThreadId();
  auto& slot = S().queues[threadId];
  if (!slot) {
    slot = std::make_shared<ThreadQueue>();
    slot->threadId = threadId;
    // Starts from the keys as they are now, because PublishKeyState reaches only queues that
    // already exist.
    slot->keys = KeySnapshot();
    releaser.threadId = threadId;
  }
  return slot;
}

std::shared_ptr<ThreadQueue> QueueOf(DWORD threadId) {
  auto found = S().queues.find(threadId);
  return found == S().queues.end() ? nullptr : found->second;
}

namespace {

// A message with the time and cursor position of now.
MSG Stamped(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  MSG msg{};
  msg.hwnd = window;
  msg.message = message;
  msg.wParam = wParam;
  msg.lParam = lParam;
  msg.time = GetTickCount();
  msg.pt = Desktop().cursor;
  return msg;
}

}  // namespace

namespace {

bool Enqueue(ThreadQueue& queue, HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (queue.posted.size() >= kPostedMessageLimit) {
    SetLastError(ERROR_NOT_ENOUGH_QUOTA);
    return false;
  }
  queue.posted.push_back(Stamped(window, message, wParam, lParam));
  return true;
}

}  // namespace

bool PostToQueue(ThreadQueue& queue, HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (!Enqueue(queue, window, message, wParam, lParam)) return false;
  queue.wake.notify_all();
  return true;
}

// Unlocks before waking, so the woken thread doesn't run straight into a held lock. The lock is
// released on failure too, and as the queue is still used afterwards, the caller must hold a
// shared pointer to it.
bool PostToQueueAndUnlock(Guard& lock, ThreadQueue& queue, HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  const bool posted = Enqueue(queue, window, message, wParam, lParam);
  lock.unlock();
  if (posted) queue.wake.notify_all();
  return posted;
}

std::array<uint8_t, 256> KeySnapshot() {
  const DesktopState& desk = Desktop();
  std::array<uint8_t, 256> keys{};
  // The layout is GetKeyState's: a key held down and toggled on gives 0x81, one released but still
  // on gives 0x01.
  for (size_t i = 0; i < keys.size(); ++i) keys[i] = (desk.keyDown[i] ? 0x80 : 0) | (desk.toggled[i] ? 0x01 : 0);
  return keys;
}

void PublishKeyState() {
  std::array<uint8_t, 256> keys = KeySnapshot();
  for (auto& [threadId, queue] : S().queues) queue->keys = keys;
}

// Only the newest entry can be merged, so move, click, move stays three entries and the click
// keeps its place. A merge takes the new position and keys but keeps the older entry's activate
// window, adds nothing towards the limit and needs no wake-up, as the first move already gave one.
bool PostInputToQueue(ThreadQueue& queue, HWND window, UINT message, WPARAM wParam, LPARAM lParam, HWND activate) {
  MSG msg = Stamped(window, message, wParam, lParam);
  if (message == WM_MOUSEMOVE && !queue.input.empty()) {
    ThreadQueue::Input& last = queue.input.back();
    if (last.msg.message == WM_MOUSEMOVE && last.msg.hwnd == window) {
      last.msg = msg;
      last.keys = KeySnapshot();
      return true;
    }
  }
  if (queue.input.size() >= kPostedMessageLimit) {
    SetLastError(ERROR_NOT_ENOUGH_QUOTA);
    return false;
  }
  queue.input.push_back(ThreadQueue::Input{msg, activate, KeySnapshot()});
  queue.wake.notify_all();
  return true;
}

void DropPostedFor(HWND window) {
  for (auto& [threadId, queue] : S().queues) {
    auto& posted = queue->posted;
    posted.erase(std::remove_if(posted.begin(), posted.end(),
                                [window](const MSG& m) { return m.hwnd == window && m.message != WM_QUIT; }),
                 posted.end());
    auto& input = queue->input;
    input.erase(std::remove_if(input.begin(), input.end(),
                               [window](const ThreadQueue::Input& i) { return i.msg.hwnd == window; }),
                input.end());
  }
}

// Enter with the lock held; it is released during the call so that the procedure can use this API
// itself. The window may be changed or gone on return, so callers must look it up again. Without a
// window or procedure the answer is 0.
LRESULT CallProcedure(Guard& lock, HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  std::shared_ptr<Window> target = PeekWindow(window);
  if (!target || target->proc == nullptr) return 0;
  WNDPROC proc = target->proc;
  lock.unlock();
  LRESULT result = proc(window, message, wParam, lParam);
  lock.lock();
  return result;
}

// Collects first and erases afterwards, since erasing inside the loop over the map would
// invalidate its iterator.
void ForgetThreadWindows(DWORD threadId) {
  std::vector<std::shared_ptr<Window>> gone;
  for (auto& [value, window] : S().windows) {
    if (window->threadId == threadId) gone.push_back(window);
  }
  for (auto& window : gone) {
    if (window->TopLevel()) TraceWindow("destroyed", *window);
    S().windows.erase(reinterpret_cast<uintptr_t>(window->handle));
    RemoveFromOrder(window->handle);
    if (window->cls) --window->cls->windowCount;
    DeleteRegion(window->region);
    // Others may still hold a pointer to this window, so the deleted region must not stay
    // reachable through it.
    window->region = nullptr;
  }
  // Surviving parents on other threads may still list the erased windows as children, so handles
  // no longer in the table are dropped.
  for (auto& [value, window] : S().windows) {
    auto& kids = window->children;
    kids.erase(std::remove_if(kids.begin(), kids.end(),
                              [](HWND kid) { return !S().windows.count(reinterpret_cast<uintptr_t>(kid)); }),
               kids.end());
  }
}

}  // namespace nubo::win32::user
