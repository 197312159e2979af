// Replacement model: the bytes go to a fresh temporary file in the destination's folder (the same
// volume), and only when it is whole does one replacing rename put it in place. So the destination
// always holds the old bytes or the new ones, never a mixture and never nothing. A copy killed part
// way leaves its temporary file behind; the next replacement in the folder deletes every such file
// that nobody holds open: a copy still writing holds its file without sharing, so the sweep's own
// open fails and the file stays.
#include "services/module_replacement.h"

#include "platform/win32/files.h"

namespace {

std::u16string FolderOf(const std::u16string& path) {
  const size_t slash = path.rfind(u'\\');
  return slash == std::u16string::npos ? std::u16string(u".") : path.substr(0, slash);
}

// A fresh name in the folder; GetTempFileNameW creates the file to claim it.
bool ClaimTemporaryName(const std::u16string& folder, const WCHAR* prefix, std::u16string* name) {
  WCHAR buffer[MAX_PATH] = {};
  if (GetTempFileNameW(folder.c_str(), prefix, 0, buffer) == 0) return false;
  *name = buffer;
  return true;
}

bool WriteWhole(const std::u16string& path, const BYTE* bytes, DWORD size) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  const BYTE* position = bytes;
  DWORD remaining = size;
  bool ok = true;
  while (ok && remaining > 0) {
    DWORD written = 0;
    ok = WriteFile(file, position, remaining, &written, nullptr) && written > 0;
    position += written;
    remaining -= written;
  }
  ok = ok && FlushFileBuffers(file);
  return CloseHandle(file) && ok;
}

bool PutInPlace(const std::u16string& fresh, const std::u16string& destination) {
  return MoveFileExW(fresh.c_str(), destination.c_str(), MOVEFILE_REPLACE_EXISTING) != FALSE;
}

constexpr const WCHAR* kTemporaryPrefix = u"nbn";

// Deletes the folder's temporary files of earlier replacements that no one holds. The sweep's own
// handle shares only deleting, so no writer can take the file between the check and the delete.
void SweepTemporaries(const std::u16string& folder) {
  WIN32_FIND_DATAW found = {};
  HANDLE find = FindFirstFileW((folder + u"\\" + kTemporaryPrefix + u"*.tmp").c_str(), &found);
  if (find == INVALID_HANDLE_VALUE) return;
  do {
    if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
    const std::u16string path = folder + u"\\" + found.cFileName;
    HANDLE held = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_DELETE, nullptr, OPEN_EXISTING, 0, nullptr);
    if (held == INVALID_HANDLE_VALUE) continue;
    DeleteFileW(path.c_str());
    CloseHandle(held);
  } while (FindNextFileW(find, &found));
  FindClose(find);
}

}  // namespace

bool ReplaceFileWithBytes(const std::u16string& destination, const BYTE* bytes, DWORD size) {
  const std::u16string folder = FolderOf(destination);
  SweepTemporaries(folder);
  std::u16string fresh;
  if (!ClaimTemporaryName(folder, kTemporaryPrefix, &fresh)) return false;
  if (WriteWhole(fresh, bytes, size) && PutInPlace(fresh, destination)) return true;
  DeleteFileW(fresh.c_str());
  return false;
}
