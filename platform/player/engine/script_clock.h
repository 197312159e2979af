// How long the script running in one engine heap may still go on.
//
// The engine asks NuboScriptTimedOut (its execution-timeout hook, given the heap's user data, which
// is always a ScriptClock*) every few hundred thousand instructions. Once the answer is yes the
// engine throws a RangeError that no catch clause can stop, and keeps answering yes until the
// script has unwound to the entry point that started it.
// Entry points (start, a call from the shell, a timer) begin a ScriptTurn: a fresh deadline, the
// outer one restored when the turn ends, so a movie the shell calls back during its own call gets
// its own time. The time the shell spends answering the movie (HostTime) does not count.
// Layer-internal.
#pragma once

#include <chrono>

namespace nubo::player {

inline constexpr std::chrono::milliseconds kDefaultScriptTimeLimit{15000};

class ScriptClock {
 public:
  explicit ScriptClock(std::chrono::milliseconds limit) : limit_(limit) {}
  ScriptClock(const ScriptClock&) = delete;
  ScriptClock& operator=(const ScriptClock&) = delete;

  // True while a turn runs past its deadline.
  bool Expired() const;
  std::chrono::milliseconds limit() const { return limit_; }

 private:
  friend class ScriptTurn;
  friend class HostTime;
  using Clock = std::chrono::steady_clock;

  std::chrono::milliseconds limit_;
  bool armed_ = false;
  Clock::time_point due_{};
};

class ScriptTurn {
 public:
  explicit ScriptTurn(ScriptClock& clock);
  ~ScriptTurn();
  ScriptTurn(const ScriptTurn&) = delete;
  ScriptTurn& operator=(const ScriptTurn&) = delete;

 private:
  ScriptClock& clock_;
  bool wasArmed_;
  ScriptClock::Clock::time_point wasDue_;
};

// The clock stands still while the shell works for the movie; what was left of the turn is left
// when the shell answers (nothing, when the turn had run out already).
class HostTime {
 public:
  explicit HostTime(ScriptClock& clock);
  ~HostTime();
  HostTime(const HostTime&) = delete;
  HostTime& operator=(const HostTime&) = delete;

 private:
  ScriptClock& clock_;
  bool wasArmed_;
  ScriptClock::Clock::duration left_{};
};

}  // namespace nubo::player
