// One call between the movie and the shell, and the host callback that serves the calls the
// router does not serve itself.
#pragma once

#include <string>
#include <vector>

struct ExternalCall {
  std::u16string name;
  std::vector<std::u16string> arguments;  // in order, empty ones kept
  std::u16string result;                  // empty when made; set by whoever serves the call
};

// May fill in call.result; the router ignores the returned flag.
typedef bool (*HostCallback)(void* userData, ExternalCall& call);
