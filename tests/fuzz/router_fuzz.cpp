// Any request text through the call router with a real context: a file stream service working in
// a temporary folder and a host callback. Each input must be answered without a crash, a leak or
// a hang, and the next call of the same context must still be routed normally.
//
// The fuzzer must not reach outside its folder or end the process, so before routing, a call that
// names a path gets a path inside the folder instead (picked by the text it had), and "Restart" is
// not routed. Everything else goes in as the fuzzer wrote it. After each input the harness drains
// the file work (a close of a key of its own comes back last), closes what the input left open, and
// releases every notice, so one input leaves nothing behind for the next.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "bridge/bridge_context.h"
#include "bridge/invoke_xml.h"
#include "filestream/file_stream_service.h"
#include "platform/win32/files.h"
#include "platform/win32/paths.h"
#include "platform/win32/user.h"
#include "router/call_router.h"
#include "services/process_state.h"
#include "tests/fuzz/fuzz_check.h"
#include "tests/fuzz/fuzz_text.h"
#include "tests/support/temp_folder.h"

namespace {

const std::u16string kSentinelKey = u"\x01harness";

// The URL cache and the application folder of every run.
struct Folder {
  Folder() {
    temp.MakeFolder("cache");
    temp.MakeFolder("app/flashModules");
    setenv("NUBO_URLCACHE_DIR", temp.Host("cache").c_str(), 1);
    windows = temp.WindowsPath() + u"\\";
    appDir = windows + u"app\\";
    exePath = appDir + u"nubocontainer.exe";
    updateDir = appDir + u"update\\";
  }
  nubo::test::TempFolder temp{"nubo-fuzz-router"};
  std::u16string windows;  // with a trailing backslash
};

const Folder& TheFolder() {
  static const Folder folder;  // removed once, at exit
  return folder;
}

// A path in the folder standing for the one the fuzzer wrote; a few names, so files get reused.
std::u16string Confined(const std::u16string& path, const char16_t* stem) {
  unsigned hash = 0;
  for (char16_t unit : path) hash = hash * 31 + unit;
  return TheFolder().windows + stem + static_cast<char16_t>(u'0' + hash % 8);
}

std::u16string Confine(const std::u16string& request) {
  const std::u16string name = ParseInvokeName(request);
  std::vector<std::u16string> arguments;
  ParseInvokeArguments(request, arguments);
  if (name == u"Restart") return BuildInvokeXml(u"NotRestart", arguments);
  const bool filePath = name.rfind(u"File", 0) == 0;
  const bool copyPath = name == u"CopyFileFromBrowserBuffer" || name.rfind(u"NativeWindow", 0) == 0;
  if ((!filePath && !copyPath) || arguments.size() < 2) return request;
  arguments[1] = Confined(arguments[1], filePath ? u"f" : u"d");
  if (copyPath) arguments[1] += u"\\x";
  return BuildInvokeXml(name, arguments);
}

struct Host {
  std::vector<ExternalCall> calls;
};

bool RecordCall(void* userData, ExternalCall& call) {
  static_cast<Host*>(userData)->calls.push_back(call);
  call.result = u"host:" + call.name;
  return true;
}

// Dispatches the calling thread's messages (the file notices go to their services' windows) until
// done() holds; a hang is the fuzzer's time-out.
void PumpUntil(const std::function<bool()>& done) {
  MSG msg;
  while (!done() && GetMessageW(&msg, nullptr, 0, 0) > 0) {
    if (!DispatchFileStreamMessage(msg)) DispatchMessageW(&msg);
  }
}

// Handles what is in the queue now.
void PumpPending() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (!DispatchFileStreamMessage(msg)) DispatchMessageW(&msg);
  }
}

// The harness's own close has replied into the movie's held-back calls.
bool SentinelReplied(const BridgeContext& context) {
  for (const std::vector<std::u16string>& call : context.pendingCalls) {
    if (call.size() >= 2 && call[0] == u"FileStreamClose" && call[1] == kSentinelKey) return true;
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TheFolder();
  const std::u16string request = Confine(fuzz_text::Utf16(data, size));

  Host host;
  {
    BridgeContext context;
    context.hostCallback = &RecordCall;
    context.hostUserData = &host;

    const std::u16string answer = CallRouter::Route(request, context);
    const std::u16string name = ParseInvokeName(request);
    if (name.rfind(u"File", 0) == 0) {
      FUZZ_CHECK(answer == u"true", "a file call answered %s", fuzz_text::Dump(answer).c_str());
    }

    // The next call is routed normally.
    host.calls.clear();
    const std::vector<std::u16string> probeArguments = {u"a<b", u"", u"&amp;"};
    const std::u16string probeAnswer = CallRouter::Route(BuildInvokeXml(u"probe", probeArguments), context);
    FUZZ_CHECK(host.calls.size() == 1 && host.calls[0].name == u"probe" && host.calls[0].arguments == probeArguments,
               "the call after %s did not reach the host whole", fuzz_text::Dump(request).c_str());
    FUZZ_CHECK(probeAnswer == u"host:probe", "the call after it answered %s", fuzz_text::Dump(probeAnswer).c_str());

    if (context.fileStreams) {
      // Actions run and reply in order: once the harness's own close is back, so is everything else.
      // Held back (even after a "createComplete"), its reply stays where the harness sees it.
      context.movieReady = false;
      CallRouter::Route(BuildInvokeXml(u"FileStreamClose", std::vector<std::u16string>{kSentinelKey}), context);
      PumpUntil([&context] { return SentinelReplied(context); });
      for (auto& [key, handle] : FileStreamService::Of(context)->streams) {
        if (handle && handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
      }
    }
  }
  PumpPending();  // the worker's last thread message
  return 0;
}
