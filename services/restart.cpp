#include "services/restart.h"

#include "platform/win32/process.h"
#include "platform/win32/text.h"
#include "services/process_state.h"

// What the movie was told was accepted is written before the process ends; a worker that never
// finishes cannot keep it from ending.
constexpr DWORD kFileWorkWaitMs = 10000;

void RestartSelf() {
  if (finishAcceptedFileWork) finishAcceptedFileWork(kFileWorkWaitMs);
  STARTUPINFOW startup = {};
  startup.cb = 68;  // the record's size on the platform the shell was written for
  PROCESS_INFORMATION process = {};
  if (!CreateProcessW(exePath.c_str(), nullptr, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process)) {
    WCHAR text[1024] = {};
    wsprintfW(text, u"CreateProcess failed!ERROR: %d", static_cast<int>(GetLastError()));
    OutputDebugStringW(text);
  }
  // The new process's handles stay open: the process ends now.
  ExitProcess(0);
}
