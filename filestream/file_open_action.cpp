// Opening a stream. The mode decides the open parameters:
//   "read"   GENERIC_READ,  share read, OPEN_EXISTING
//   "write"  GENERIC_WRITE, share read, CREATE_ALWAYS (an existing file starts empty, so a
//            shorter rewrite leaves no stale bytes behind)
//   "append" GENERIC_WRITE, share read, OPEN_ALWAYS, then to the end of the file
// Modes are compared exactly; any other text opens nothing and the open counts as failed.
#include <utility>

#include "bridge/call_flash.h"
#include "filestream/file_action.h"
#include "filestream/file_stream_service.h"
#include "platform/win32/files.h"

namespace {

struct OpenMode {
  std::u16string_view name;
  DWORD access;
  DWORD disposition;
  bool toEnd;
};

constexpr OpenMode kModes[] = {
    {u"read", GENERIC_READ, OPEN_EXISTING, false},
    {u"write", GENERIC_WRITE, CREATE_ALWAYS, false},
    {u"append", GENERIC_WRITE, OPEN_ALWAYS, true},
};

}  // namespace

CFileOpenAction::CFileOpenAction(FileStreamService* service, std::u16string key, std::u16string path,
                                 std::u16string mode)
    : CFileAction(service), path(std::move(path)), key(std::move(key)), mode(std::move(mode)) {}

void CFileOpenAction::execute() {
  handle = INVALID_HANDLE_VALUE;
  for (const OpenMode& m : kModes) {
    if (mode != m.name) continue;
    // The platform takes the name only up to a NUL: "a\0b.txt" would open "a". Refused instead.
    if (path.find(u'\0') != std::u16string::npos) {
      SetLastError(ERROR_INVALID_NAME);
      return;
    }
    handle =
        CreateFileW(path.c_str(), m.access, FILE_SHARE_READ, nullptr, m.disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle != INVALID_HANDLE_VALUE && m.toEnd) SetFilePointer(handle, 0, nullptr, FILE_END);
    return;
  }
}

void CFileOpenAction::reply() {
  // An earlier stream under the same key is replaced, not closed.
  service->streams[key] = handle;
  std::u16string arguments[] = {key, handle != INVALID_HANDLE_VALUE ? u"true" : u""};
  CallFlash(service->owner, u"FileStreamOpenAsync", arguments);
}
