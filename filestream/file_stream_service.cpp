// Queue model. dispatch (owner thread) appends under the lock and then signals the wake event,
// which resets manually. The worker waits on the event, resets it, and then drains the queue one
// action at a time, taking each under the lock and running it outside; it posts a notice for each
// finished action in that order. Because the reset comes before the drain and every append is
// followed by a signal, no wake-up is lost. A thread's queue keeps the posting order, so replies
// reach the movie in dispatch order. The lock is held for one queue operation or one flag access
// at a time, never while an action runs, a notice is posted or the event is signalled.
//
// Every live service is listed, so a process that ends at once (Restart) can wait until each
// worker has run what its service accepted.
//
// Lifetime of an action: dispatch → pending → execute (worker) → notice → completeAction (owner)
// → destroyed. The service remembers every action whose reply has not run; when it is destroyed
// first, those still on their way lose their service, and completeAction only releases them.
#include "filestream/file_stream_service.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <utility>

#include "filestream/file_action.h"
#include "platform/win32/user.h"

namespace {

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
  // A thread gets its message queue with its first message call; without one the worker's
  // notices could not be posted, so make sure of it before the worker can finish anything.
  MSG unused;
  PeekMessageW(&unused, nullptr, WM_USER, WM_USER, PM_NOREMOVE);
  InitializeCriticalSection(&lock);
  wakeEvent.reset(CreateEventW(nullptr, TRUE, TRUE, nullptr));
  if (wakeEvent) {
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
  DeleteCriticalSection(&lock);
  streams.clear();  // open files stay open until the process ends
  // Actions no worker ran, and those whose notice was lost, get no reply.
  for (const auto& action : pending) outstanding.erase(action.get());
  pending.clear();
  for (const auto& action : undelivered) outstanding.erase(action.get());
  undelivered.clear();
  for (CFileAction* action : outstanding) action->service = nullptr;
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
    CFileAction* queued = action.get();
    outstanding.insert(queued);
    try {
      Locked hold(lock);
      pending.push_back(std::move(action));
    } catch (...) {
      outstanding.erase(queued);
      throw;
    }
    if (wakeEvent) SetEvent(wakeEvent.get());
  }
  return u"true";
}

bool DispatchFileStreamMessage(const MSG& msg) {
  if (msg.hwnd != nullptr) return false;  // a window's message of the same number is the window's own
  if (msg.message == WM_FILE_ACTION_DONE) {
    FileStreamService::completeAction(reinterpret_cast<CFileAction*>(msg.wParam));
    return true;
  }
  return msg.message == WM_FILE_WORKER_ENDED;
}

void FileStreamService::completeAction(CFileAction* notice) {
  const std::unique_ptr<CFileAction> action(notice);
  if (!action) return;
  if (FileStreamService* service = action->service) {
    // Forgotten before the reply runs: the movie may destroy this service from inside its reply.
    service->outstanding.erase(action.get());
    action->reply();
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

// A full queue is a passing state while the owner thread runs: the notice waits until the owner
// drains it, so a busy movie loses no reply. Any other refusal (the owner thread is gone), or a
// service being destroyed (its owner then waits for this thread and pumps nothing), drops it.
bool FileStreamService::PostNotice(std::unique_ptr<CFileAction>& action) {
  while (!PostThreadMessageW(ownerThreadId, WM_FILE_ACTION_DONE, reinterpret_cast<WPARAM>(action.get()), 0)) {
    if (GetLastError() != ERROR_NOT_ENOUGH_QUOTA) return false;
    {
      Locked hold(lock);
      if (stopRequested || ending) return false;
    }
    Sleep(1);
  }
  action.release();  // the notice owns it now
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
      if (!PostNotice(action)) {
        // Without its reply an open's handle never reaches the stream table, so nothing could
        // ever write through it or close it: it would only keep the file held.
        if (auto* open = dynamic_cast<CFileOpenAction*>(action.get()); open && open->handle != INVALID_HANDLE_VALUE) {
          CloseHandle(open->handle);
          open->handle = INVALID_HANDLE_VALUE;
        }
        Locked hold(lock);
        undelivered.push_back(std::move(action));  // released with the service, without a reply
      }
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
