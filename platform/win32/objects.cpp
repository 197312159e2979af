/*
 * Lets threads wait on signals and closes handles. A signal is one flag under a mutex: setting it
 * wakes waiters, and a wait ends when the flag is up or the time runs out. The handle functions
 * look the object up first and then act on it or its signal.
 */
#include <chrono>

#include "platform/win32/kernel_objects.h"

namespace nubo::win32 {

void Signal::Set() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    set_ = true;
  }
  if (manual_) {
    changed_.notify_all();
  } else {
    changed_.notify_one();
  }
}

void Signal::Reset() {
  std::lock_guard<std::mutex> lock(mutex_);
  set_ = false;
}

bool Signal::Wait(DWORD milliseconds) {
  std::unique_lock<std::mutex> lock(mutex_);
  auto isSet = [this] { return set_; };
  if (milliseconds == INFINITE) {
    changed_.wait(lock, isSet);
  } else if (!changed_.wait_for(lock, std::chrono::milliseconds(milliseconds), isSet)) {
    return false;
  }
  // Still under the lock, so of several waiters just one gets through for each auto-reset signal.
  if (!manual_) set_ = false;
  return true;
}

}  // namespace nubo::win32

using nubo::win32::LookupHandle;
using nubo::win32::LookupHandleAs;

BOOL WINAPI CloseHandle(HANDLE hObject) {
  auto object = LookupHandle(hObject);
  if (!object) return FALSE;
  // Tested before removal, so a refused handle stays usable.
  if (std::dynamic_pointer_cast<nubo::win32::PrivateHandleObject>(object)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  // Whoever removes the entry closes the object; a racing second close finds nothing.
  if (!nubo::win32::RemoveHandle(hObject)) return FALSE;
  return object->OnClose() ? TRUE : FALSE;
}

DWORD WINAPI WaitForSingleObject(HANDLE hHandle, DWORD dwMilliseconds) {
  auto object = LookupHandleAs<nubo::win32::WaitableObject>(hHandle);
  if (!object) return WAIT_FAILED;
  return object->GetSignal().Wait(dwMilliseconds) ? WAIT_OBJECT_0 : WAIT_TIMEOUT;
}
