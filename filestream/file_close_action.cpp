#include <utility>

#include "bridge/call_flash.h"
#include "filestream/file_action.h"
#include "filestream/file_stream_service.h"
#include "platform/win32/files.h"

CFileCloseAction::CFileCloseAction(FileStreamService* service, std::u16string key, HANDLE handle)
    : CFileAction(service), key(std::move(key)), handle(handle) {}

void CFileCloseAction::execute() {
  // A handle that is none fails here and stays none; so does a handle an earlier close released.
  if (CloseHandle(handle)) handle = nullptr;
}

void CFileCloseAction::reply() {
  service->streams.erase(key);
  std::u16string arguments[] = {key, handle == nullptr ? u"true" : u""};
  CallFlash(service->owner, u"FileStreamClose", arguments);
}
