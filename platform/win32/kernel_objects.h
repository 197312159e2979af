// The kinds of kernel object the areas share: waitable objects with a signal, the tasks (threads
// and processes) that end once with an exit code, and objects that only their own call may
// close. Layer-internal.
#pragma once

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>

#include "platform/win32/handles.h"
#include "platform/win32/objects.h"

namespace nubo::win32 {

// The signalled state of an event, thread or process. A manual signal stays set until reset; an
// automatic one is consumed by the one wait that it releases.
class Signal {
 public:
  Signal(bool manualReset, bool initialState) : manual_(manualReset), set_(initialState) {}
  void Set();
  void Reset();
  // True when signalled within the time (INFINITE: no limit), false on time-out.
  bool Wait(DWORD milliseconds);

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  const bool manual_;
  bool set_;
};

class WaitableObject : public KernelObject {
 public:
  virtual Signal& GetSignal() = 0;
};

// What a thread or process leaves: signalled for good once it has ended, with its exit code.
struct TaskState {
  Signal ended{true, false};
  std::atomic<DWORD> exitCode{STILL_ACTIVE};
  void Finish(DWORD code) {
    exitCode.store(code);
    ended.Set();
  }
};

class TaskObject : public WaitableObject {
 public:
  explicit TaskObject(std::shared_ptr<TaskState> state) : state_(std::move(state)) {}
  Signal& GetSignal() override { return state_->ended; }
  DWORD ExitCode() const { return state_->exitCode.load(); }
  const std::shared_ptr<TaskState>& State() const { return state_; }

 private:
  std::shared_ptr<TaskState> state_;
};

class ThreadObject : public TaskObject {
  using TaskObject::TaskObject;
};

class ProcessObject : public TaskObject {
  using TaskObject::TaskObject;
};

// Find handles and the like: CloseHandle refuses them, their own closing call removes them.
class PrivateHandleObject : public KernelObject {};

}  // namespace nubo::win32
