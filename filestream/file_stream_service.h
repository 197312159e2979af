// The movie's file commands, served without letting the movie's thread wait for the disk: dispatch
// queues an action and answers "true" at once, the service's worker thread runs the actions in
// order and hands each finished one back through the completed list, and a notice to the
// service's message-only window has the owner thread run the replies into the movie.
#pragma once

#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bridge/bridge_context.h"
#include "platform/win32/base.h"
#include "platform/win32/holders.h"
#include "platform/win32/sync.h"
#include "platform/win32/user.h"

class CFileAction;

// Messages of the service, in the application's range.
// WM_FILE_ACTION_DONE: posted to the service's notice window when its completed list stops being
//   empty (wParam and lParam 0); the window's procedure runs the replies of every finished action.
// WM_FILE_WORKER_ENDED: a thread message, wParam the service; the worker has left its loop.
//   Nothing to do.
inline constexpr UINT WM_FILE_ACTION_DONE = 0x840E;
inline constexpr UINT WM_FILE_WORKER_ENDED = 0x840F;

// The file streams' rule of the owner thread's message loop, applied before anything else: their
// thread messages (a worker's end) need nothing; the notices go to the services' own windows and
// are dispatched like any other. True when the message was handled here.
bool DispatchFileStreamMessage(const MSG& msg);

class FileStreamService : public IContextService {
 public:
  explicit FileStreamService(BridgeContext& owner);
  // Waits for the worker, which first runs every queued action. Files still open stay open;
  // finished actions whose replies have not run are released without a reply.
  ~FileStreamService() override;
  FileStreamService(const FileStreamService&) = delete;
  FileStreamService& operator=(const FileStreamService&) = delete;

  // The service the router made for the context, or none yet.
  static FileStreamService* Of(const BridgeContext& context) {
    return static_cast<FileStreamService*>(context.fileStreams.get());
  }

  // "true" for every name; the outcome of a command reaches the movie through its reply only.
  std::u16string dispatch(const std::u16string& name, std::vector<std::u16string> arguments) override;

  // For a process about to end at once: waits until the worker of every live service has run each
  // action accepted so far; false when the time ran out first. From then on a notice that cannot
  // be posted at once is dropped, since no reply will run.
  static bool FinishAllAcceptedWork(DWORD milliseconds);

  BridgeContext& owner;
  std::map<std::u16string, HANDLE> streams;  // owner thread only

 private:
  static unsigned __stdcall WorkerMain(void* service);
  static LRESULT CALLBACK NoticeWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  void RunWorker();
  void Finished(std::unique_ptr<CFileAction> action);
  bool PostNotice();
  std::unique_ptr<CFileAction> TakeFront();
  bool AllAcceptedWorkDone();
  // On the notice, on the owner thread: the replies of every finished action, in order.
  void DeliverCompleted();

  nubo::win32::unique_handle worker;     // none when the thread did not start
  nubo::win32::unique_handle wakeEvent;  // manual reset, made signalled
  DWORD ownerThreadId;
  HWND noticeWindow = nullptr;                         // message-only, on the owner thread; none when it cannot be made
  std::deque<std::unique_ptr<CFileAction>> pending;    // guarded by lock
  std::deque<std::unique_ptr<CFileAction>> completed;  // guarded by lock
  CRITICAL_SECTION lock;
  bool stopRequested = false;  // guarded by lock
  bool ending = false;         // the process ends at once; guarded by lock
  bool running = false;        // the worker runs an action it took; guarded by lock
  // A notice is on its way and the owner has not taken the list since; guarded by lock.
  bool noticeQueued = false;
  // Finished actions taken from `completed` whose replies have not run yet (owner thread only).
  std::deque<std::unique_ptr<CFileAction>> delivering;
  // Expires with the service, so a delivery can tell that a reply destroyed it.
  std::shared_ptr<char> alive = std::make_shared<char>();
};
