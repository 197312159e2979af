#include "bridge/bridge_context.h"

BridgeContext::BridgeContext() = default;

BridgeContext::~BridgeContext() {
  // The file streams go first: their queued actions reply through this context.
  fileStreams.reset();
  // Closes and releases the windows this movie opened.
  nativeWindows.reset();
}
