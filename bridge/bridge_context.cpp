#include "bridge/bridge_context.h"

#include "filestream/file_stream_service.h"
#include "nativewindow/native_window_service.h"

BridgeContext::BridgeContext() = default;

BridgeContext::~BridgeContext() {
  // The service goes first: its queued actions reply through this context.
  fileStreams.reset();
  // Closes and releases the windows this movie opened.
  nativeWindows.reset();
}
