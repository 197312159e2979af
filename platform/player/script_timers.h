// The thread timers behind a movie's setTimeout and setInterval.
//
// Each script timer is one thread timer of the layer (SetTimer with no window), so it fires from
// the message loop of the thread that set it. A thread timer carries no user data, so one registry
// maps the layer's timer ids to the movie and the script's own id. The registry holds the movie
// weakly: a timer can never fire into a movie that is gone, and a movie that goes kills its timers.
// Layer-internal.
#pragma once

#include <cstdint>
#include <map>
#include <memory>

#include "platform/win32/base.h"

namespace nubo::player {

class TimerTarget {
 public:
  // The script timer `id` is due. Runs on the thread that started it, from its message loop.
  virtual void OnTimer(uint32_t id) = 0;

 protected:
  ~TimerTarget() = default;
};

// The running timers of one movie, by the script's id.
class MovieTimers {
 public:
  MovieTimers() = default;
  MovieTimers(const MovieTimers&) = delete;
  MovieTimers& operator=(const MovieTimers&) = delete;
  ~MovieTimers() { StopAll(); }

  // Starts a repeating thread timer of `ms` for the script id; false when the layer gave none.
  bool Start(uint32_t id, UINT ms, std::weak_ptr<TimerTarget> target);
  void Stop(uint32_t id);
  void StopAll();
  bool Running(uint32_t id) const { return running_.count(id) != 0; }

 private:
  std::map<uint32_t, UINT_PTR> running_;
};

}  // namespace nubo::player
