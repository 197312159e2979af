// The bridge state of one hosted movie. The Flash site makes it when it is constructed and
// destroys it with itself; everything the router and the calls into the movie keep lives here.
// The bridge sits below everything it serves, so it holds the control by its interface and the
// services through IContextService; the router, which knows them, makes them.
#pragma once

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "bridge/external_call.h"
#include "platform/player/shockwave_flash.h"

// A service that one movie's calls create on first use and that lives as long as its context.
class IContextService {
 public:
  virtual ~IContextService() = default;
  // The answer of one call of the service's family.
  virtual std::u16string dispatch(const std::u16string& name, std::vector<std::u16string> arguments) = 0;
};

struct BridgeContext {
  BridgeContext();
  ~BridgeContext();  // destroys both services; held-back calls are discarded unsent
  BridgeContext(const BridgeContext&) = delete;
  BridgeContext& operator=(const BridgeContext&) = delete;

  // The site's control, set by the container once attached; not owned (the site holds it).
  ShockwaveFlashObjects::IShockwaveFlash* control = nullptr;
  std::unique_ptr<IContextService> fileStreams;  // made on the first "File..." call
  // Made on the first "NativeWindow..." call; owns the movie's native windows, which go with it.
  std::unique_ptr<IContextService> nativeWindows;
  HostCallback hostCallback = nullptr;
  void* hostUserData = nullptr;
  // Calls into the movie held back until it is ready: the function name, then its arguments.
  std::deque<std::vector<std::u16string>> pendingCalls;
  bool movieReady = false;  // set by the first "createComplete"; nothing sets it back
};
