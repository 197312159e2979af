// Routing of every call the movie makes: a few names the bridge serves itself or hands to a
// service it creates on first use; everything else goes to the host callback.
#pragma once

#include <string>

#include "bridge/bridge_context.h"

class CallRouter {
 public:
  // The answer text for one request of a FlashCall event. Never throws: any failure while
  // serving the call answers the empty text.
  static std::u16string Route(const std::u16string& request, BridgeContext& context);
  // The same for a request the caller gives up: a long argument takes over its storage.
  static std::u16string Route(std::u16string&& request, BridgeContext& context);
};
