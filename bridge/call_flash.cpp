// Calls into the movie wait in the context's queue until the movie has called "createComplete".
// The flush sends them front to back. An entry leaves the queue just before it is sent, so a
// movie that calls "createComplete" again from inside one of them runs a nested flush over the
// rest, and no call is sent twice; calls made meanwhile still find the movie not ready and join
// the back of the queue, behind everything held back before them.
#include "bridge/call_flash.h"

#include "bridge/bstr_text.h"
#include "bridge/invoke_xml.h"

namespace {

void SendRequest(BridgeContext& context, const Bstr& request) {
  try {
    if (!context.control) return;
    BSTR response = nullptr;
    context.control->CallFunction(request.get(), &response);
    SysFreeString(response);  // the movie's answer is not used; a refused call is dropped
  } catch (...) {
    // Anything thrown while the movie runs drops the call as well.
  }
}

}  // namespace

void CallFlashNow(BridgeContext& context, const std::u16string& name, std::span<const std::u16string> arguments) {
  Bstr request(BuildInvokeXml(name, arguments));
  SendRequest(context, request);
}

void QueueCall(BridgeContext& context, const std::u16string& name, std::span<const std::u16string> arguments) {
  std::vector<std::u16string> entry;
  entry.reserve(arguments.size() + 1);
  entry.push_back(name);
  entry.insert(entry.end(), arguments.begin(), arguments.end());
  context.pendingCalls.push_back(std::move(entry));
}

void CallFlash(BridgeContext& context, const std::u16string& name, std::span<const std::u16string> arguments) {
  if (context.movieReady) {
    CallFlashNow(context, name, arguments);
  } else {
    QueueCall(context, name, arguments);
  }
}

void FlushPendingCalls(BridgeContext& context) {
  while (!context.pendingCalls.empty()) {
    const std::vector<std::u16string>& front = context.pendingCalls.front();
    // Built while the entry is still queued: running out of memory here leaves it at the front.
    Bstr request(BuildInvokeXml(front[0], std::span<const std::u16string>(front).subspan(1)));
    context.pendingCalls.pop_front();
    SendRequest(context, request);
  }
  context.movieReady = true;
}
