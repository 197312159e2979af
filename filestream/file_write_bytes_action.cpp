// Writing bytes sent as hexadecimal text. The decoded bytes go to WriteFile in one piece; only a
// short write leads to a further call with the rest, and the first failing call ends the write.
#include <utility>

#include "bridge/bstr_text.h"
#include "bridge/call_flash.h"
#include "filestream/file_action.h"
#include "filestream/file_stream_service.h"
#include "filestream/hex_bytes.h"
#include "platform/win32/files.h"

CFileWriteBytesAction::CFileWriteBytesAction(FileStreamService* service, std::u16string key, HANDLE handle,
                                             std::u16string data)
    : CFileAction(service), key(std::move(key)), handle(handle), data(std::move(data)) {}

void CFileWriteBytesAction::execute() {
  const std::span<const BYTE> bytes = decodeHexBytesInPlace(data);  // data is not read again
  const size_t n = bytes.size();
  while (written < n) {
    DWORD done = 0;
    const size_t rest = n - written;
    const DWORD count = rest > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<DWORD>(rest);
    succeeded = WriteFile(handle, bytes.data() + written, count, &done, nullptr) == TRUE;
    if (!succeeded) break;
    written += done;
    if (done == 0) {
      // A call that reports success and writes nothing would repeat for ever.
      succeeded = false;
      break;
    }
  }
  // A finished write waits for its reply holding none of its text, however large it was.
  std::u16string().swap(data);
}

void CFileWriteBytesAction::reply() {
  std::u16string arguments[] = {key, succeeded ? u"true" : u"", DecimalText(written)};
  CallFlash(service->owner, u"FileStreamWriteBytes", arguments);
}
