// Threads: a detached host thread runs the start routine and then finishes the thread's task
// state, which signals the handle and fixes the exit code. The creator learns the new thread's
// id (drawn by the thread itself from GetCurrentThreadId) before the call returns.
#include <limits.h>
#include <pthread.h>

#include <cerrno>
#include <functional>
#include <future>

#include "platform/win32/errors.h"
#include "platform/win32/fault.h"
#include "platform/win32/kernel_objects.h"
#include "platform/win32/sync.h"

namespace nubo::win32 {
namespace {

// What the creator hands to the new thread. The state is shared with the ThreadObject behind the
// handle, so it lasts until both have let go of it.
struct ThreadStart {
  std::shared_ptr<TaskState> state;
  std::function<DWORD()> body;
  std::promise<DWORD> id;
};

void* ThreadMain(void* raw) {
  // Ownership passes here; once the thread has been created, the creator must not touch start
  // again.
  std::unique_ptr<ThreadStart> start(static_cast<ThreadStart*>(raw));
  // Comes before the body, as the creator blocks until it has the id.
  start->id.set_value(GetCurrentThreadId());
  DWORD code = start->body();
  // Runs after the body has returned, so a waiter woken by the handle finds the routine's work
  // done.
  start->state->Finish(code);
  return nullptr;
}

// The handle and id of a started thread, or none with the last error set.
HANDLE StartThread(size_t stackSize, std::function<DWORD()> body, DWORD flags, DWORD* id) {
  if (fault::Hit hit = fault::Check(fault::Call::BeginThread); hit.fire) {
    SetLastError(hit.error);
    return nullptr;
  }
  if (flags & CREATE_SUSPENDED) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return nullptr;
  }
  auto state = std::make_shared<TaskState>();
  auto* start = new ThreadStart{state, std::move(body), {}};
  // Taken before the thread exists, since a running thread may delete start at any moment. The
  // future keeps the value reachable on its own.
  std::future<DWORD> newId = start->id.get_future();

  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
  // 0 keeps the host's default size. Otherwise the size is raised to the minimum if needed and
  // rounded up to 64 KiB: 100000 becomes 131072.
  if (stackSize > 0) {
    size_t minimum = static_cast<size_t>(PTHREAD_STACK_MIN);
    size_t size = stackSize < minimum ? minimum : stackSize;
    pthread_attr_setstacksize(&attr, (size + 0xFFFF) & ~static_cast<size_t>(0xFFFF));
  }
  pthread_t thread;
  int err = pthread_create(&thread, &attr, ThreadMain, start);
  pthread_attr_destroy(&attr);
  if (err != 0) {
    // No thread was created, so start is still owned here.
    delete start;
    SetLastErrorFromErrno(err);
    return nullptr;
  }
  // Waits for the thread to report, not for its body to end; the body may already be running when
  // the id is stored.
  DWORD threadId = newId.get();
  if (id) *id = threadId;
  SetLastError(ERROR_SUCCESS);
  return InsertHandle(std::make_shared<ThreadObject>(std::move(state)));
}

}  // namespace
}  // namespace nubo::win32

using namespace nubo::win32;

uintptr_t _beginthreadex(void*, unsigned stack_size, unsigned(__stdcall* start_address)(void*), void* arglist,
                         unsigned initflag, unsigned* thrdaddr) {
  if (!start_address) {
    errno = EINVAL;
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  DWORD id = 0;
  HANDLE handle = StartThread(
      stack_size, [start_address, arglist] { return static_cast<DWORD>(start_address(arglist)); }, initflag, &id);
  if (!handle) {
    // A request for a suspended start counts as a bad argument, EINVAL; other failures are
    // reported as EAGAIN.
    errno = GetLastError() == ERROR_NOT_SUPPORTED ? EINVAL : EAGAIN;
    return 0;
  }
  if (thrdaddr) *thrdaddr = id;
  return reinterpret_cast<uintptr_t>(handle);
}

HANDLE WINAPI CreateThread(LPSECURITY_ATTRIBUTES, SIZE_T dwStackSize, LPTHREAD_START_ROUTINE lpStartAddress,
                           LPVOID lpParameter, DWORD dwCreationFlags, LPDWORD lpThreadId) {
  if (!lpStartAddress) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return StartThread(
      dwStackSize, [lpStartAddress, lpParameter] { return lpStartAddress(lpParameter); }, dwCreationFlags, lpThreadId);
}

BOOL WINAPI GetExitCodeThread(HANDLE hThread, LPDWORD lpExitCode) {
  auto thread = LookupHandleAs<ThreadObject>(hThread);
  if (!thread) return FALSE;
  // Checked after the handle, so a bad handle is noticed first.
  if (!lpExitCode) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  *lpExitCode = thread->ExitCode();
  return TRUE;
}
