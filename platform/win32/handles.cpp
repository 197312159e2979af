/*
 * Maps handle numbers to shared objects in one process-wide table behind one mutex. InsertHandle
 * adds an entry, LookupHandle copies its pointer, and RemoveHandle takes it out. None of them
 * calls OnClose.
 */
#include "platform/win32/handles.h"

#include <mutex>
#include <unordered_map>

namespace nubo::win32 {
namespace {

struct HandleTable {
  std::mutex mutex;
  std::unordered_map<uintptr_t, std::shared_ptr<KernelObject>> entries;
  // Multiples of 4 from 0x1000, as the platform's handles look; never reused.
  uintptr_t next = 0x1000;
};

HandleTable& Table() {
  static auto* table = new HandleTable;  // outlives static destructors of other objects
  return *table;
}

bool IsReservedValue(HANDLE handle) { return handle == nullptr || handle == INVALID_HANDLE_VALUE; }

}  // namespace

// The object must not be null: a null one would still get a number, and LookupHandle would then
// return null without setting an error.
HANDLE InsertHandle(std::shared_ptr<KernelObject> object) {
  HandleTable& table = Table();
  std::lock_guard<std::mutex> lock(table.mutex);
  uintptr_t value = table.next;
  table.next += 4;
  table.entries.emplace(value, std::move(object));
  return reinterpret_cast<HANDLE>(value);
}

std::shared_ptr<KernelObject> LookupHandle(HANDLE handle) {
  if (!IsReservedValue(handle)) {
    HandleTable& table = Table();
    std::lock_guard<std::mutex> lock(table.mutex);
    auto it = table.entries.find(reinterpret_cast<uintptr_t>(handle));
    // The copy is made before the lock is released, so a concurrent RemoveHandle cannot free the
    // object first.
    if (it != table.entries.end()) return it->second;
  }
  SetLastError(ERROR_INVALID_HANDLE);
  return nullptr;
}

std::shared_ptr<KernelObject> RemoveHandle(HANDLE handle) {
  if (!IsReservedValue(handle)) {
    HandleTable& table = Table();
    std::lock_guard<std::mutex> lock(table.mutex);
    auto it = table.entries.find(reinterpret_cast<uintptr_t>(handle));
    if (it != table.entries.end()) {
      // Moved out before the erase, so a last reference dies with the caller, after the unlock,
      // and its destructor may use the table without deadlock.
      auto object = std::move(it->second);
      table.entries.erase(it);
      return object;
    }
  }
  SetLastError(ERROR_INVALID_HANDLE);
  return nullptr;
}

size_t LiveHandleCount() {
  HandleTable& table = Table();
  std::lock_guard<std::mutex> lock(table.mutex);
  // Counts handles, so an object inserted twice counts twice.
  return table.entries.size();
}

}  // namespace nubo::win32
