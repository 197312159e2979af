// Routing of every call the movie makes: a few names the router serves itself or hands to a
// service it creates on first use; everything else goes to the host callback. The router is the
// top of the bridge: it knows every service it routes to, and nothing below it knows the router.
#pragma once

#include <cstddef>
#include <string>

#include "bridge/bridge_context.h"

class CallRouter {
 public:
  // The answer text for one request of a FlashCall event. Never throws: any failure while serving
  // the call answers the empty text. A long argument takes over the request's storage.
  static std::u16string Route(std::u16string&& request, BridgeContext& context);
  // The same for a request the caller keeps: what the call keeps is copied out of it.
  static std::u16string Route(const std::u16string& request, BridgeContext& context);
  // The same for text the caller holds while the call lasts (the event's own BSTR); the
  // RequestHandler the site runs.
  static std::u16string Route(const char16_t* request, size_t length, BridgeContext& context);
};
