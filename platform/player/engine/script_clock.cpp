/*
 * Turns and host pauses save the clock's state when they start and put it back when they end, so
 * they must nest and end in reverse order.
 */
#include "platform/player/engine/script_clock.h"

namespace nubo::player {

bool ScriptClock::Expired() const { return armed_ && Clock::now() >= due_; }

ScriptTurn::ScriptTurn(ScriptClock& clock) : clock_(clock), wasArmed_(clock.armed_), wasDue_(clock.due_) {
  clock_.armed_ = true;
  clock_.due_ = ScriptClock::Clock::now() + clock_.limit_;
}

ScriptTurn::~ScriptTurn() {
  clock_.armed_ = wasArmed_;
  clock_.due_ = wasDue_;
}

HostTime::HostTime(ScriptClock& clock) : clock_(clock), wasArmed_(clock.armed_) {
  // Kept as a remainder, not a deadline: with 4 s left, due_ becomes 4 s after the pause ends, and
  // a negative remainder leaves the turn expired.
  if (wasArmed_) left_ = clock_.due_ - ScriptClock::Clock::now();
  clock_.armed_ = false;
}

HostTime::~HostTime() {
  clock_.armed_ = wasArmed_;
  if (wasArmed_) clock_.due_ = ScriptClock::Clock::now() + left_;
}

}  // namespace nubo::player

extern "C" int NuboScriptTimedOut(void* udata) {
  return udata && static_cast<const nubo::player::ScriptClock*>(udata)->Expired() ? 1 : 0;
}
