// Queue model. dispatch (owner thread) appends under the lock and then signals the wake event,
// which resets manually. The worker waits on the event, resets it, and then drains the queue one
// action at a time, taking each under the lock and running it outside. Because the reset comes
// before the drain and every append is followed by a signal, no wake-up is lost.
//
// Hand-back model. The worker appends each finished action to the completed list under the lock,
// and posts one notice to the service's message-only window only when that list goes from empty
// to non-empty (no notice on its way since the owner last took it; a notice that could not be
// posted is owed by the next append). On the notice the owner thread takes the whole list and runs
// the replies in order. So the notices never
// fill the owner's queue however fast actions finish, and, going to a window, they are dispatched
// by every loop the owner thread runs, modal ones included (a thread message would be lost there).
// Replies reach the movie in dispatch order. The lock is held for one list operation or one flag
// access at a time, never while an action runs, a notice is posted or the event is signalled.
//
// Every live service is listed, so a process that ends at once (Restart) can wait until each
// worker has run what its service accepted.
//
// Lifetime of an action: dispatch → pending → execute (worker) → completed → delivering → reply
// (owner) → destroyed. Whatever the service still holds when it is destroyed goes without a reply;
// a reply may destroy the service itself, which ends the delivery.
#include "filestream/file_stream_service.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <utility>

#include "filestream/file_action.h"
#include "platform/win32/user.h"

namespace {

constexpr const char16_t* kNoticeClass = u"NuboFileStreamNotices";

std::u16string Argument(std::vector<std::u16string>& arguments, size_t index) {
  // A missing argument counts as empty text, so the movie still gets a reply.
  return index < arguments.size() ? std::move(arguments[index]) : std::u16string();
}

// Holds a critical section for one scope.
class Locked {
 public:
  explicit Locked(CRITICAL_SECTION& section) : section(section) { EnterCriticalSection(&section); }
  ~Locked() { LeaveCriticalSection(&section); }
  Locked(const Locked&) = delete;
  Locked& operator=(const Locked&) = delete;

 private:
  CRITICAL_SECTION& section;
};

std::mutex liveServicesLock;
std::vector<FileStreamService*> liveServices;  // guarded by liveServicesLock

HANDLE StreamHandle(const std::map<std::u16string, HANDLE>& streams, const std::u16string& key) {
  auto it = streams.find(key);
  return it == streams.end() ? nullptr : it->second;
}

}  // namespace

FileStreamService::FileStreamService(BridgeContext& owner) : owner(owner), ownerThreadId(GetCurrentThreadId()) {
  InitializeCriticalSection(&lock);
  wakeEvent.reset(CreateEventW(nullptr, TRUE, TRUE, nullptr));
  WNDCLASSEXW cls = {};
  cls.cbSize = sizeof(cls);
  cls.lpfnWndProc = &FileStreamService::NoticeWindowProc;
  cls.hInstance = GetModuleHandleW(nullptr);
  cls.lpszClassName = kNoticeClass;
  RegisterClassExW(&cls);  // once per process; later services find it registered
  noticeWindow = CreateWindowExW(0, kNoticeClass, nullptr, 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                 GetModuleHandleW(nullptr), nullptr);
  if (noticeWindow) SetWindowLongPtrW(noticeWindow, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  // Without the window no reply could come back: the worker is not started, as without the event.
  if (wakeEvent && noticeWindow) {
    uintptr_t thread = _beginthreadex(nullptr, 0, &FileStreamService::WorkerMain, this, 0, nullptr);
    worker.reset(reinterpret_cast<HANDLE>(thread));
  }
  std::lock_guard<std::mutex> listed(liveServicesLock);
  liveServices.push_back(this);
}

FileStreamService::~FileStreamService() {
  {
    std::lock_guard<std::mutex> listed(liveServicesLock);
    liveServices.erase(std::remove(liveServices.begin(), liveServices.end(), this), liveServices.end());
  }
  {
    Locked hold(lock);
    stopRequested = true;
  }
  if (wakeEvent) SetEvent(wakeEvent.get());
  if (worker) WaitForSingleObject(worker.get(), INFINITE);
  worker.reset();
  wakeEvent.reset();
  if (noticeWindow) {
    // Its notices still queued go with it.
    SetWindowLongPtrW(noticeWindow, GWLP_USERDATA, 0);
    DestroyWindow(noticeWindow);
  }
  DeleteCriticalSection(&lock);
  streams.clear();  // open files stay open until the process ends
  // Actions no worker ran, and finished ones whose replies have not run, get no reply.
  pending.clear();
  completed.clear();
  delivering.clear();
}

std::u16string FileStreamService::dispatch(const std::u16string& name, std::vector<std::u16string> arguments) {
  std::unique_ptr<CFileAction> action;
  if (name == u"FileStreamOpenAsync") {
    std::u16string key = Argument(arguments, 0);
    std::u16string path = Argument(arguments, 1);
    action = std::make_unique<CFileOpenAction>(this, std::move(key), std::move(path), Argument(arguments, 2));
  } else if (name == u"FileStreamWriteBytes") {
    std::u16string key = Argument(arguments, 0);
    HANDLE handle = StreamHandle(streams, key);  // fixed now, not when the write runs
    action = std::make_unique<CFileWriteBytesAction>(this, std::move(key), handle, Argument(arguments, 1));
  } else if (name == u"FileStreamClose") {
    std::u16string key = Argument(arguments, 0);
    HANDLE handle = StreamHandle(streams, key);
    action = std::make_unique<CFileCloseAction>(this, std::move(key), handle);
  }
  if (action) {
    {
      Locked hold(lock);
      pending.push_back(std::move(action));
    }
    if (wakeEvent) SetEvent(wakeEvent.get());
  }
  return u"true";
}

bool DispatchFileStreamMessage(const MSG& msg) {
  // The notices go to the services' windows and are dispatched like any window's message; a
  // thread message of either number is no service's to act on.
  if (msg.hwnd != nullptr) return false;
  return msg.message == WM_FILE_ACTION_DONE || msg.message == WM_FILE_WORKER_ENDED;
}

LRESULT CALLBACK FileStreamService::NoticeWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message != WM_FILE_ACTION_DONE) return DefWindowProcW(window, message, wParam, lParam);
  auto* service = reinterpret_cast<FileStreamService*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (service) {
    try {
      service->DeliverCompleted();
    } catch (...) {
      // Out of memory in a reply: the actions not yet replied to wait for the next notice.
    }
  }
  return 0;
}

void FileStreamService::DeliverCompleted() {
  {
    Locked hold(lock);
    noticeQueued = false;
    // A reply may run a loop that delivers the next notice; those replies queue behind these.
    while (!completed.empty()) {
      delivering.push_back(std::move(completed.front()));
      completed.pop_front();
    }
  }
  const std::weak_ptr<char> living = alive;
  while (!delivering.empty()) {
    const std::unique_ptr<CFileAction> action = std::move(delivering.front());
    delivering.pop_front();
    action->reply();
    if (living.expired()) return;  // the reply destroyed this service, and the rest with it
  }
}

bool FileStreamService::FinishAllAcceptedWork(DWORD milliseconds) {
  const DWORD start = GetTickCount();
  std::lock_guard<std::mutex> listed(liveServicesLock);
  for (FileStreamService* service : liveServices) {
    Locked hold(service->lock);
    service->ending = true;
  }
  for (FileStreamService* service : liveServices) {
    while (!service->AllAcceptedWorkDone()) {
      if (GetTickCount() - start >= milliseconds) return false;
      Sleep(1);
    }
  }
  return true;
}

bool FileStreamService::AllAcceptedWorkDone() {
  if (!worker) return true;  // nothing will ever run them
  Locked hold(lock);
  return pending.empty() && !running;
}

unsigned __stdcall FileStreamService::WorkerMain(void* service) {
  static_cast<FileStreamService*>(service)->RunWorker();
  return 0;
}

std::unique_ptr<CFileAction> FileStreamService::TakeFront() {
  Locked hold(lock);
  if (pending.empty()) return nullptr;
  std::unique_ptr<CFileAction> action = std::move(pending.front());
  pending.pop_front();
  running = true;
  return action;
}

void FileStreamService::Finished(std::unique_ptr<CFileAction> action) {
  bool first = false;
  try {
    Locked hold(lock);
    completed.push_back(std::move(action));
    first = !noticeQueued;
    noticeQueued = true;
  } catch (...) {
    // No room to hand it back: without its reply an open's handle never reaches the stream table,
    // so nothing could ever write through it or close it; it would only keep the file held.
    if (auto* open = dynamic_cast<CFileOpenAction*>(action.get()); open && open->handle != INVALID_HANDLE_VALUE) {
      CloseHandle(open->handle);
    }
    return;
  }
  if (first && !PostNotice()) {
    // The action waits in the list for the next notice, or goes with the service.
    Locked hold(lock);
    noticeQueued = false;
  }
}

// A full queue is a passing state while the owner thread runs: the notice waits until the owner
// drains it, so a busy movie loses no reply. A service being destroyed (its owner then waits for
// this thread and pumps nothing), or a process ending at once, gives up.
bool FileStreamService::PostNotice() {
  while (!PostMessageW(noticeWindow, WM_FILE_ACTION_DONE, 0, 0)) {
    if (GetLastError() != ERROR_NOT_ENOUGH_QUOTA) return false;
    {
      Locked hold(lock);
      if (stopRequested || ending) return false;
    }
    Sleep(1);
  }
  return true;
}

void FileStreamService::RunWorker() {
  while (true) {
    WaitForSingleObject(wakeEvent.get(), INFINITE);
    ResetEvent(wakeEvent.get());
    for (std::unique_ptr<CFileAction> action = TakeFront(); action; action = TakeFront()) {
      try {
        action->execute();
      } catch (...) {
        // Out of memory for the decoded bytes: the action replies with what it has, a failure.
      }
      {
        Locked hold(lock);
        running = false;
      }
      Finished(std::move(action));
    }
    bool stop;
    {
      Locked hold(lock);
      stop = stopRequested;
    }
    if (stop) break;
  }
  PostThreadMessageW(ownerThreadId, WM_FILE_WORKER_ENDED, reinterpret_cast<WPARAM>(this), 0);
}
