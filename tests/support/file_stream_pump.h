// The tests' message pump with the file streams' rule of the application's message loop
// (DispatchFileStreamMessage) in front, counting the services' notices as they pass.
#pragma once

#include <functional>

#include "filestream/file_stream_service.h"
#include "tests/support/message_pump.h"

namespace test_pump {

using nubo::test::kPatience;
using nubo::test::WaitForQueued;

struct Seen {
  int notices = 0;  // WM_FILE_ACTION_DONE, to any window
  int workersEnded = 0;
};

inline nubo::test::MessageRule FileStreams(Seen* seen) {
  return [seen](const MSG& msg) {
    if (seen && msg.message == WM_FILE_ACTION_DONE) ++seen->notices;
    if (seen && msg.hwnd == nullptr && msg.message == WM_FILE_WORKER_ENDED) ++seen->workersEnded;
    return DispatchFileStreamMessage(msg);
  };
}

// Handles every message now in the calling thread's queue.
inline void PumpPending(Seen* seen = nullptr) { nubo::test::PumpPending(FileStreams(seen)); }

// Pumps until done() holds; false when it still does not after the time-out.
inline bool PumpUntil(const std::function<bool()>& done, Seen* seen = nullptr) {
  return nubo::test::PumpUntil(done, FileStreams(seen));
}

}  // namespace test_pump
