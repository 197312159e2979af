/*
 * Converts path text between UTF-16 and UTF-8 without checking that the path exists.
 */
#include "platform/win32/paths.h"

#include "platform/win32/utf.h"

namespace nubo::win32 {

std::optional<std::string> HostPathFromWindows(const std::u16string& path) {
  if (path.empty()) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return std::nullopt;
  }
  return Utf8FromUtf16(path);
}

// Null is caught here because a u16string cannot be built from it; empty text fails in the other
// overload.
std::optional<std::string> HostPathFromWindows(const WCHAR* path) {
  if (!path) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return std::nullopt;
  }
  return HostPathFromWindows(std::u16string(path));
}

std::u16string WindowsPathFromHost(const std::string& hostPath) { return Utf16FromUtf8(hostPath); }

}  // namespace nubo::win32
