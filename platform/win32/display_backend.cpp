// The display backend in use; the headless one presents nothing.
#include "platform/win32/display_backend.h"

#include <atomic>
#include <mutex>
#include <vector>

namespace nubo::win32::display {
namespace {

class HeadlessBackend : public Backend {
 public:
  const char* Name() const override { return "headless"; }
  void PictureChanged(HWND, const RECT&) override {}
};

std::atomic<Backend*>& Slot() {
  static std::atomic<Backend*> slot{new HeadlessBackend};
  return slot;
}

}  // namespace

Backend& Current() { return *Slot().load(); }

// The replaced backend is kept alive, and held: another thread may still be inside it.
void Install(std::unique_ptr<Backend> backend) {
  if (!backend) return;
  static std::mutex retiring;
  static std::vector<std::unique_ptr<Backend>>* retired = new std::vector<std::unique_ptr<Backend>>;
  std::lock_guard<std::mutex> lock(retiring);
  retired->emplace_back(Slot().exchange(backend.release()));
}

}  // namespace nubo::win32::display
