/*
 * Start enters each timer in two maps, the registry for TimerFired and running_ for the movie, and
 * Stop clears both.
 */
#include "platform/player/script_timers.h"

#include <mutex>

#include "platform/win32/user.h"

namespace nubo::player {
namespace {

struct Registration {
  std::weak_ptr<TimerTarget> target;
  uint32_t id;
};

std::mutex& RegistryLock() {
  static std::mutex lock;
  return lock;
}

std::map<UINT_PTR, Registration>& Registry() {
  // Never deleted, so no static destructor can take the map away while timers remain.
  static auto* registry = new std::map<UINT_PTR, Registration>;
  return *registry;
}

void CALLBACK TimerFired(HWND, UINT, UINT_PTR platformId, DWORD) {
  Registration found;
  {
    std::lock_guard<std::mutex> hold(RegistryLock());
    auto it = Registry().find(platformId);
    if (it == Registry().end()) return;  // killed after its tick was queued
    // Copied so that OnTimer runs without the lock; it may call Start or Stop, which take the same
    // non-recursive mutex.
    found = it->second;
  }
  if (std::shared_ptr<TimerTarget> target = found.target.lock()) target->OnTimer(found.id);
}

}  // namespace

bool MovieTimers::Start(uint32_t id, UINT ms, std::weak_ptr<TimerTarget> target) {
  Stop(id);
  // The tick cannot precede the registration below, because this thread delivers it only when it
  // next pumps messages.
  const UINT_PTR platformId = SetTimer(NULL, 0, ms, TimerFired);
  if (platformId == 0) return false;
  {
    std::lock_guard<std::mutex> hold(RegistryLock());
    Registry()[platformId] = Registration{std::move(target), id};
  }
  running_[id] = platformId;
  return true;
}

void MovieTimers::Stop(uint32_t id) {
  auto it = running_.find(id);
  if (it == running_.end()) return;
  const UINT_PTR platformId = it->second;
  running_.erase(it);
  {
    std::lock_guard<std::mutex> hold(RegistryLock());
    Registry().erase(platformId);
  }
  KillTimer(NULL, platformId);
}

void MovieTimers::StopAll() {
  while (!running_.empty()) Stop(running_.begin()->first);
}

}  // namespace nubo::player
