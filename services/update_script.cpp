// The update step at exit. The script goes into the temporary folder under a name the platform
// picks (prefix "vlox", the temporary extension, then ".vbs"); it is created new, never opened
// over a file that is already there, and started only once it is written whole: a script cut
// short could set an old copy aside and never move the new one in.
#include "services/update_script.h"

#include <vector>

#include "platform/win32/files.h"
#include "platform/win32/shellapi.h"
#include "platform/win32/user.h"
#include "services/process_state.h"
#include "services/update_script_text.h"

namespace {

// A name in the temporary folder that no file holds yet, the ".vbs" file created under it.
HANDLE CreateScriptFile(std::u16string* scriptPath) {
  WCHAR folder[MAX_PATH] = {};
  const DWORD length = GetTempPathW(MAX_PATH, folder);
  if (length == 0 || length >= MAX_PATH) return INVALID_HANDLE_VALUE;
  for (int attempt = 0; attempt < 4; ++attempt) {
    WCHAR name[MAX_PATH] = {};
    if (GetTempFileNameW(folder, u"vlox", 0, name) == 0) return INVALID_HANDLE_VALUE;
    DeleteFileW(name);
    *scriptPath = std::u16string(name) + u".vbs";
    if (scriptPath->size() >= MAX_PATH) return INVALID_HANDLE_VALUE;
    HANDLE file =
        CreateFileW(scriptPath->c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE || GetLastError() != ERROR_FILE_EXISTS) return file;
  }
  return INVALID_HANDLE_VALUE;
}

bool WriteAll(HANDLE file, const std::string& text) {
  const char* position = text.data();
  DWORD remaining = static_cast<DWORD>(text.size());
  while (remaining > 0) {
    DWORD written = 0;
    if (!WriteFile(file, position, remaining, &written, nullptr) || written == 0) return false;
    position += written;
    remaining -= written;
  }
  return FlushFileBuffers(file) != FALSE;
}

// Every entry of updateDir in the platform's listing order; none when it cannot be listed.
std::vector<UpdateEntry> ListUpdateFolder() {
  std::vector<UpdateEntry> entries;
  WIN32_FIND_DATAW found = {};
  HANDLE find = FindFirstFileW((updateDir + u"\\*").c_str(), &found);
  if (find == INVALID_HANDLE_VALUE) return entries;
  do {
    entries.push_back(UpdateEntry{found.cFileName, found.dwFileAttributes});
  } while (FindNextFileW(find, &found));
  FindClose(find);
  return entries;
}

}  // namespace

void WriteAndRunUpdateScript() {
  const bool restart = restartAfterUpdate;
  std::u16string scriptPath;
  HANDLE file = CreateScriptFile(&scriptPath);
  if (file == INVALID_HANDLE_VALUE) return;
  const std::string text =
      UpdateScriptText(UpdateScriptPaths{appDir, updateDir, scriptPath, exePath}, ListUpdateFolder(), restart);
  const bool written = WriteAll(file, text);
  if (!CloseHandle(file) || !written) {
    DeleteFileW(scriptPath.c_str());
    return;
  }
  ShellExecuteW(nullptr, u"open", scriptPath.c_str(), u"", u"", SW_SHOW);
}

bool UpdateIsPending() {
  if (updatePending) return true;
  const UpdateScriptPaths paths{appDir, updateDir, std::u16string(), exePath};
  for (const UpdateEntry& entry : ListUpdateFolder()) {
    if (UpdateScriptHandles(paths, entry)) updatePending = true;
  }
  return updatePending;
}
