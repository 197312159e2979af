// The kernel handle table, shared by every area of the layer that hands out a HANDLE (files,
// find handles, events, threads, processes, URL-cache streams).
//
// Model: a handle is a number drawn from a counter that only grows, so a value is never given out
// twice within a process. Closing a handle removes its entry for good; every later use of that
// value finds nothing and fails with ERROR_INVALID_HANDLE, so a stale copy can never reach an
// object opened later. Entries hold shared ownership: an object stays alive while a call that
// looked it up is still running, even if another thread closes the handle meanwhile.
// Layer-internal: the shell never includes this header.
#pragma once

#include <memory>

#include "platform/win32/base.h"

namespace nubo::win32 {

class KernelObject {
 public:
  virtual ~KernelObject() = default;
  // Called once when the last handle to the object is closed; false sets the error it left.
  virtual bool OnClose() { return true; }
};

HANDLE InsertHandle(std::shared_ptr<KernelObject> object);

// The object behind a handle, or none with ERROR_INVALID_HANDLE set (also for null,
// INVALID_HANDLE_VALUE and a handle of another kind).
std::shared_ptr<KernelObject> LookupHandle(HANDLE handle);

template <class T>
std::shared_ptr<T> LookupHandleAs(HANDLE handle) {
  auto object = std::dynamic_pointer_cast<T>(LookupHandle(handle));
  if (!object) SetLastError(ERROR_INVALID_HANDLE);
  return object;
}

// Removes the entry and hands back its object (none with ERROR_INVALID_HANDLE when absent).
std::shared_ptr<KernelObject> RemoveHandle(HANDLE handle);

// Number of live entries; tests use it to check that nothing leaks.
size_t LiveHandleCount();

}  // namespace nubo::win32
