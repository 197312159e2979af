// Waiting, generously, for what another thread or process does: a test asserts that it happened,
// never how long it took.
#pragma once

#include <chrono>
#include <functional>
#include <thread>

namespace nubo::test {

// True once done() holds; false when it still does not after the limit.
inline bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(60)) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

}  // namespace nubo::test
