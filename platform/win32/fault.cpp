#include "platform/win32/fault.h"

#include <atomic>
#include <mutex>

namespace nubo::win32::fault {
namespace {

struct Slot {
  unsigned countdown = 0;  // calls left before the fault fires; 0 = not armed
  bool sticky = false;
  unsigned shortsLeft = 0;  // short calls still to come before every call fails
  Effect effect = Effect::Fail;
  DWORD error = 0;
};

std::mutex g_mutex;
Slot g_slots[static_cast<int>(Call::kCount)];
// Fast path: nothing armed, no lock taken by the layer's hot calls.
std::atomic<int> g_armed{0};

}  // namespace

void Arm(Call call, unsigned nth, Effect effect, DWORD error) {
  std::lock_guard<std::mutex> lock(g_mutex);
  Slot& slot = g_slots[static_cast<int>(call)];
  if (slot.countdown == 0 && nth > 0) g_armed.fetch_add(1);
  slot = Slot{nth, false, 0, effect, error};
  if (nth == 0) slot.countdown = 0;
}

void ArmFromNth(Call call, unsigned nth, DWORD error) {
  std::lock_guard<std::mutex> lock(g_mutex);
  Slot& slot = g_slots[static_cast<int>(call)];
  if (slot.countdown == 0) g_armed.fetch_add(1);
  slot = Slot{nth == 0 ? 1 : nth, true, 0, Effect::Fail, error};
}

void ArmShortThenFail(Call call, unsigned nth, unsigned shortCalls, DWORD error) {
  std::lock_guard<std::mutex> lock(g_mutex);
  Slot& slot = g_slots[static_cast<int>(call)];
  if (slot.countdown == 0) g_armed.fetch_add(1);
  slot = Slot{nth == 0 ? 1 : nth, false, shortCalls == 0 ? 1 : shortCalls, Effect::Short, error};
}

void Reset() {
  std::lock_guard<std::mutex> lock(g_mutex);
  for (Slot& slot : g_slots) slot = Slot{};
  g_armed.store(0);
}

Hit Check(Call call) {
  if (g_armed.load(std::memory_order_acquire) == 0) return {};
  std::lock_guard<std::mutex> lock(g_mutex);
  Slot& slot = g_slots[static_cast<int>(call)];
  if (slot.countdown == 0) return {};
  if (slot.countdown > 1) {
    --slot.countdown;
    return {};
  }
  Hit hit{true, slot.effect, slot.error};
  if (slot.shortsLeft > 1) {
    --slot.shortsLeft;  // the next call comes up short as well
  } else if (slot.shortsLeft == 1) {
    slot = Slot{1, true, 0, Effect::Fail, slot.error};
  } else if (!slot.sticky) {
    slot.countdown = 0;
    g_armed.fetch_sub(1);
  }
  return hit;
}

}  // namespace nubo::win32::fault
