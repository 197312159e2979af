#include "bridge/bridge_context.h"

#include "filestream/file_stream_service.h"

BridgeContext::BridgeContext() = default;

BridgeContext::~BridgeContext() {
  // The service goes first: its queued actions reply through this context.
  fileStreams.reset();
}
