// The movie's file commands, served without letting the movie's thread wait for the disk: dispatch
// queues an action and answers "true" at once, the service's worker thread runs the actions in
// order, and each finished action comes back to the owner thread as a thread message, whose
// handling runs the action's reply into the movie.
#pragma once

#include <deque>
#include <map>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "bridge/bridge_context.h"
#include "platform/win32/base.h"
#include "platform/win32/holders.h"
#include "platform/win32/sync.h"
#include "platform/win32/user.h"

class CFileAction;

// Thread messages posted to the owner thread (no target window), in the application's range.
// WM_FILE_ACTION_DONE: wParam is the finished action; hand it to FileStreamService::completeAction.
// WM_FILE_WORKER_ENDED: wParam is the service; the worker has left its loop. Nothing to do.
inline constexpr UINT WM_FILE_ACTION_DONE = 0x840E;
inline constexpr UINT WM_FILE_WORKER_ENDED = 0x840F;

// The file streams' rule of the owner thread's message loop, applied before anything else: a
// finished action goes back to FileStreamService::completeAction, a worker's end needs nothing.
// True when the message was one of them, and so is handled.
bool DispatchFileStreamMessage(const MSG& msg);

class FileStreamService : public IContextService {
 public:
  explicit FileStreamService(BridgeContext& owner);
  // Waits for the worker, which first runs every queued action. Files still open stay open;
  // notices still on their way are released without a reply when they arrive.
  ~FileStreamService() override;
  FileStreamService(const FileStreamService&) = delete;
  FileStreamService& operator=(const FileStreamService&) = delete;

  // The service the router made for the context, or none yet.
  static FileStreamService* Of(const BridgeContext& context) {
    return static_cast<FileStreamService*>(context.fileStreams.get());
  }

  // "true" for every name; the outcome of a command reaches the movie through its reply only.
  std::u16string dispatch(const std::u16string& name, std::vector<std::u16string> arguments) override;

  // For each WM_FILE_ACTION_DONE, on the owner thread: takes the action over from the notice,
  // runs its reply, unless its service is gone, and destroys it.
  static void completeAction(CFileAction* action);

  // For a process about to end at once: waits until the worker of every live service has run each
  // action accepted so far; false when the time ran out first. From then on a notice that cannot
  // be posted at once is dropped, since no reply will run.
  static bool FinishAllAcceptedWork(DWORD milliseconds);

  BridgeContext& owner;
  std::map<std::u16string, HANDLE> streams;  // owner thread only

 private:
  static unsigned __stdcall WorkerMain(void* service);
  void RunWorker();
  // Hands the action over to a notice; it stays the caller's when none could be posted.
  bool PostNotice(std::unique_ptr<CFileAction>& action);
  std::unique_ptr<CFileAction> TakeFront();
  bool AllAcceptedWorkDone();

  nubo::win32::unique_handle worker;     // none when the thread did not start
  nubo::win32::unique_handle wakeEvent;  // manual reset, made signalled
  DWORD ownerThreadId;
  std::deque<std::unique_ptr<CFileAction>> pending;  // guarded by lock
  CRITICAL_SECTION lock;
  bool stopRequested = false;  // guarded by lock
  bool ending = false;         // the process ends at once; guarded by lock
  bool running = false;        // the worker runs an action it took; guarded by lock
  // Actions dispatched whose reply has not run yet (owner thread only), so the destructor can
  // mark the notices still on their way.
  // Not owned: each is owned by the queue, the worker, a notice or the undelivered list.
  std::unordered_set<CFileAction*> outstanding;
  std::vector<std::unique_ptr<CFileAction>> undelivered;  // notices that could not be posted; guarded by lock
};
