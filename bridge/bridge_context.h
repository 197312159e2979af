// The bridge state of one hosted movie. The Flash site makes it when it is constructed and
// destroys it with itself; everything the router and the calls into the movie keep lives here.
#pragma once

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "bridge/external_call.h"

class CFlashWnd1;
class FileStreamService;
class NativeWindowService;

struct BridgeContext {
  BridgeContext();
  ~BridgeContext();  // destroys both services; held-back calls are discarded unsent
  BridgeContext(const BridgeContext&) = delete;
  BridgeContext& operator=(const BridgeContext&) = delete;

  CFlashWnd1* site = nullptr;                      // set by the container once attached
  std::unique_ptr<FileStreamService> fileStreams;  // made on the first "File..." call
  // Made on the first "NativeWindow..." call; owns the movie's native windows, which go with it.
  std::unique_ptr<NativeWindowService> nativeWindows;
  HostCallback hostCallback = nullptr;
  void* hostUserData = nullptr;
  // Calls into the movie held back until it is ready: the function name, then its arguments.
  std::deque<std::vector<std::u16string>> pendingCalls;
  bool movieReady = false;  // set by the first "createComplete"; nothing sets it back
};
