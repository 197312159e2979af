// Events and critical sections. An event is a Signal (kernel_objects.h); a critical section is a
// recursive mutex living inside the caller's CRITICAL_SECTION.
#include "platform/win32/sync.h"

#include <mutex>
#include <new>

#include "platform/win32/fault.h"
#include "platform/win32/kernel_objects.h"

namespace nubo::win32 {
namespace {

// Adapts a Signal to the handle table, so that the calls below reach the same state through the
// handle.
class EventObject : public WaitableObject {
 public:
  EventObject(bool manualReset, bool initialState) : signal_(manualReset, initialState) {}
  Signal& GetSignal() override { return signal_; }

 private:
  Signal signal_;
};

// The mutex is built in place inside the caller's bytes, so a library whose mutex is larger or
// more strictly aligned must fail to compile here.
static_assert(sizeof(std::recursive_mutex) <= sizeof(CRITICAL_SECTION::opaque));
static_assert(alignof(std::recursive_mutex) <= alignof(CRITICAL_SECTION));

// Valid only between initialization and deletion of the section; outside that span no mutex lives
// in these bytes.
std::recursive_mutex* MutexOf(LPCRITICAL_SECTION section) {
  return std::launder(reinterpret_cast<std::recursive_mutex*>(section->opaque));
}

}  // namespace
}  // namespace nubo::win32

using namespace nubo::win32;

HANDLE WINAPI CreateEventW(LPSECURITY_ATTRIBUTES, BOOL bManualReset, BOOL bInitialState, LPCWSTR lpName) {
  fault::Hit hit = fault::Check(fault::Call::CreateEvent);
  if (hit.fire) {
    SetLastError(hit.error);
    return nullptr;
  }
  if (lpName) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return nullptr;
  }
  SetLastError(ERROR_SUCCESS);
  return InsertHandle(std::make_shared<EventObject>(bManualReset != FALSE, bInitialState != FALSE));
}

BOOL WINAPI SetEvent(HANDLE hEvent) {
  auto event = LookupHandleAs<EventObject>(hEvent);
  if (!event) return FALSE;
  event->GetSignal().Set();
  return TRUE;
}

BOOL WINAPI ResetEvent(HANDLE hEvent) {
  auto event = LookupHandleAs<EventObject>(hEvent);
  if (!event) return FALSE;
  event->GetSignal().Reset();
  return TRUE;
}

// A null section is ignored rather than dereferenced.
void WINAPI InitializeCriticalSection(LPCRITICAL_SECTION lpCriticalSection) {
  if (lpCriticalSection) new (lpCriticalSection->opaque) std::recursive_mutex();
}

void WINAPI EnterCriticalSection(LPCRITICAL_SECTION lpCriticalSection) {
  if (lpCriticalSection) MutexOf(lpCriticalSection)->lock();
}

void WINAPI LeaveCriticalSection(LPCRITICAL_SECTION lpCriticalSection) {
  // The caller must own the mutex. Each unlock undoes one lock, and other threads can enter only
  // after the last.
  if (lpCriticalSection) MutexOf(lpCriticalSection)->unlock();
}

BOOL WINAPI TryEnterCriticalSection(LPCRITICAL_SECTION lpCriticalSection) {
  // Succeeds for the owner too, adding a level that needs its own leave; a null section gives
  // FALSE.
  return lpCriticalSection && MutexOf(lpCriticalSection)->try_lock() ? TRUE : FALSE;
}

void WINAPI DeleteCriticalSection(LPCRITICAL_SECTION lpCriticalSection) {
  // Ends the mutex but frees no memory, which stays the caller's. No thread may hold the section
  // at this point.
  if (lpCriticalSection) MutexOf(lpCriticalSection)->~recursive_mutex();
}
