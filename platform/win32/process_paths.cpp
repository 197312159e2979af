// The running executable's path and the current directory, in the mapped Windows form.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>

#include "platform/win32/errors.h"
#include "platform/win32/files.h"
#include "platform/win32/files_internal.h"
#include "platform/win32/paths.h"
#include "platform/win32/user.h"

using namespace nubo::win32;

// The two getters read a host path from the kernel, trim it to its real length and convert it to
// the Windows form; SetCurrentDirectoryW converts the other way and moves the whole process, all
// threads included. On a short buffer this getter truncates, while GetCurrentDirectoryW writes
// nothing and returns the size needed.
DWORD WINAPI GetModuleFileNameW(HMODULE hModule, LPWSTR lpFilename, DWORD nSize) {
  // The program is the only module: NULL and the process's own instance both name it.
  if (hModule && hModule != GetModuleHandleW(nullptr)) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return 0;
  }
  if (!lpFilename && nSize > 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::string host(4096, '\0');
  ssize_t length = readlink("/proc/self/exe", host.data(), host.size());
  if (length < 0) {
    SetLastErrorFromErrno(errno);
    return 0;
  }
  // readlink writes no terminator, so its count is the only mark of where the path ends.
  host.resize(static_cast<size_t>(length));
  std::u16string path = WindowsPathFromHost(host);
  // Strictly less, to leave room for the terminator: a path of 10 units fits nSize 11, while nSize
  // 10 gets 9 units and a zero, and returns 10.
  if (path.size() < nSize) {
    std::copy(path.begin(), path.end(), lpFilename);
    lpFilename[path.size()] = 0;
    SetLastError(ERROR_SUCCESS);
    return static_cast<DWORD>(path.size());
  }
  // Too small: as much as fits, terminated, and the buffer's size as the count.
  if (nSize > 0) {
    std::copy(path.begin(), path.begin() + (nSize - 1), lpFilename);
    lpFilename[nSize - 1] = 0;
  }
  SetLastError(ERROR_INSUFFICIENT_BUFFER);
  return nSize;
}

DWORD WINAPI GetCurrentDirectoryW(DWORD nBufferLength, LPWSTR lpBuffer) {
  std::string host(4096, '\0');
  if (!getcwd(host.data(), host.size())) {
    SetLastErrorFromErrno(errno);
    return 0;
  }
  host.resize(host.find('\0'));
  std::u16string path = WindowsPathFromHost(host);
  auto length = static_cast<DWORD>(path.size());
  // The two results count differently: for 10 units, a buffer of 10 returns 11 (terminator
  // included), a buffer of 11 returns 10.
  if (!lpBuffer || nBufferLength <= length) return length + 1;
  std::copy(path.begin(), path.end(), lpBuffer);
  lpBuffer[length] = 0;
  return length;
}

BOOL WINAPI SetCurrentDirectoryW(LPCWSTR lpPathName) {
  auto host = HostPathFromWindows(lpPathName);
  if (!host) return FALSE;
  struct stat st;
  // Checked before chdir so that a plain file gives ERROR_DIRECTORY rather than a translated
  // errno.
  if (stat(host->c_str(), &st) != 0) {
    SetLastErrorForPath(errno, *host);
    return FALSE;
  }
  if (!S_ISDIR(st.st_mode)) {
    SetLastError(ERROR_DIRECTORY);
    return FALSE;
  }
  if (chdir(host->c_str()) != 0) {
    SetLastErrorFromErrno(errno);
    return FALSE;
  }
  return TRUE;
}
