// Replacement model: the bytes go to a fresh temporary file in the destination's folder (the same
// volume, so the moves below are renames). When it is whole, the old file is renamed aside to a
// second temporary name, the new file is renamed into its place, and the old one is deleted. If
// the second rename fails the old file is renamed back. So at every failure the destination holds
// the old bytes or, once the new file is in place, the new bytes; never a mixture.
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
  const DWORD attributes = GetFileAttributesW(destination.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return MoveFileW(fresh.c_str(), destination.c_str());
  if (attributes & FILE_ATTRIBUTE_DIRECTORY) return false;

  std::u16string aside;
  if (!ClaimTemporaryName(FolderOf(destination), u"nbo", &aside)) return false;
  DeleteFileW(aside.c_str());
  if (!MoveFileW(destination.c_str(), aside.c_str())) return false;
  if (!MoveFileW(fresh.c_str(), destination.c_str())) {
    MoveFileW(aside.c_str(), destination.c_str());
    return false;
  }
  DeleteFileW(aside.c_str());
  return true;
}

}  // namespace

bool ReplaceFileWithBytes(const std::u16string& destination, const BYTE* bytes, DWORD size) {
  std::u16string fresh;
  if (!ClaimTemporaryName(FolderOf(destination), u"nbn", &fresh)) return false;
  if (WriteWhole(fresh, bytes, size) && PutInPlace(fresh, destination)) return true;
  DeleteFileW(fresh.c_str());
  return false;
}
