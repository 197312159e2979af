// Replacement model: the bytes go to a fresh temporary file in the destination's folder (the same
// volume), and only when it is whole does one replacing rename put it in place. So the destination
// always holds the old bytes or the new ones, never a mixture and never nothing.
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

}  // namespace

bool ReplaceFileWithBytes(const std::u16string& destination, const BYTE* bytes, DWORD size) {
  std::u16string fresh;
  if (!ClaimTemporaryName(FolderOf(destination), u"nbn", &fresh)) return false;
  if (WriteWhole(fresh, bytes, size) && PutInPlace(fresh, destination)) return true;
  DeleteFileW(fresh.c_str());
  return false;
}
