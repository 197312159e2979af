// The routing table is tried top to bottom and the first row whose test matches the name decides.
// Names are compared exactly, code unit by code unit; the prefix rows stand before every exact row,
// so every "File..." name goes to its service. A row either answers the call itself or, after its
// own action, lets the call go on to the host callback, as does every name no row matches.
#include "router/call_router.h"

#include <string_view>
#include <utility>
#include <vector>

#include "bridge/call_flash.h"
#include "bridge/invoke_xml.h"
#include "environment/adapter_table.h"
#include "filestream/file_stream_service.h"
#include "nativewindow/native_window_service.h"
#include "services/browser_cache.h"
#include "services/restart.h"

namespace {

using Arguments = std::vector<std::u16string>;

enum class Test { BeginsWith, Equals };

// Serves the call; true when the call goes on to the host callback afterwards.
using Action = bool (*)(BridgeContext& context, const std::u16string& name, Arguments& arguments,
                        std::u16string& answer);

struct Row {
  Test test;
  std::u16string_view text;
  Action action;
};

bool ServeFileStream(BridgeContext& context, const std::u16string& name, Arguments& arguments, std::u16string& answer) {
  if (!context.fileStreams) context.fileStreams = std::make_unique<FileStreamService>(context);
  answer = context.fileStreams->dispatch(name, std::move(arguments));
  return false;
}

bool ServeNativeWindow(BridgeContext& context, const std::u16string& name, Arguments& arguments,
                       std::u16string& answer) {
  // The movies in its windows are routed here too.
  const RequestHandler router = &CallRouter::Route;
  if (!context.nativeWindows) context.nativeWindows = std::make_unique<NativeWindowService>(context, router);
  answer = context.nativeWindows->dispatch(name, std::move(arguments));
  return false;
}

// "true" only when the main module was replaced: a failure is never reported as success.
bool CopyFromBrowserBuffer(BridgeContext&, const std::u16string&, Arguments& arguments, std::u16string& answer) {
  if (arguments.size() == 2 && CopyCacheEntryToMainModule(arguments[0], arguments[1])) answer = u"true";
  return false;
}

bool AdapterAddress(BridgeContext&, const std::u16string&, Arguments&, std::u16string& answer) {
  answer = FirstAdapterAddress();
  return false;
}

bool Restart(BridgeContext&, const std::u16string&, Arguments&, std::u16string&) { RestartSelf(); }

bool RemoveFromBrowserCache(BridgeContext&, const std::u16string&, Arguments& arguments, std::u16string&) {
  if (arguments.empty()) return true;
  for (const std::u16string& url : SplitCacheUrlList(arguments[0])) RemoveCacheEntry(url);
  return true;
}

bool CreateComplete(BridgeContext& context, const std::u16string&, Arguments&, std::u16string&) {
  FlushPendingCalls(context);
  return true;
}

bool CacheFileExists(BridgeContext&, const std::u16string&, Arguments& arguments, std::u16string& answer) {
  answer = !arguments.empty() && IsCacheEntryPresent(arguments[0]) ? u"true" : u"false";
  return false;
}

constexpr Row kRows[] = {
    {Test::BeginsWith, u"File", ServeFileStream},
    {Test::BeginsWith, u"NativeWindow", ServeNativeWindow},
    {Test::Equals, u"CopyFileFromBrowserBuffer", CopyFromBrowserBuffer},
    {Test::Equals, u"GetAdapterInfo", AdapterAddress},
    {Test::Equals, u"Restart", Restart},
    {Test::Equals, u"removeFileFromBrowserCache", RemoveFromBrowserCache},
    {Test::Equals, u"createComplete", CreateComplete},
    {Test::Equals, u"isExistsCacheFile", CacheFileExists},
};

bool Matches(const Row& row, std::u16string_view name) {
  if (row.test == Test::Equals) return name == row.text;
  return name.size() >= row.text.size() && name.substr(0, row.text.size()) == row.text;
}

std::u16string CallHost(BridgeContext& context, const std::u16string& name, Arguments&& arguments) {
  if (!context.hostCallback) return std::u16string();
  ExternalCall call{name, std::move(arguments), std::u16string()};
  context.hostCallback(context.hostUserData, call);
  return std::move(call.result);
}

std::u16string Serve(BridgeContext& context, const std::u16string& name, Arguments& arguments) {
  for (const Row& row : kRows) {
    if (!Matches(row, name)) continue;
    std::u16string answer;
    if (!row.action(context, name, arguments, answer)) return answer;
    break;
  }
  return CallHost(context, name, std::move(arguments));
}

std::u16string RouteText(std::u16string_view request, BridgeContext& context) {
  try {
    std::u16string name = ParseInvokeName(request);
    Arguments arguments;
    ParseInvokeArguments(request, arguments);
    return Serve(context, name, arguments);
  } catch (...) {
    return std::u16string();
  }
}

}  // namespace

std::u16string CallRouter::Route(const std::u16string& request, BridgeContext& context) {
  return RouteText(request, context);
}

std::u16string CallRouter::Route(const char16_t* request, size_t length, BridgeContext& context) {
  return RouteText(std::u16string_view(request, length), context);
}

std::u16string CallRouter::Route(std::u16string&& request, BridgeContext& context) {
  try {
    std::u16string name = ParseInvokeName(request);
    Arguments arguments;
    ParseInvokeArguments(std::move(request), arguments);
    return Serve(context, name, arguments);
  } catch (...) {
    return std::u16string();
  }
}
