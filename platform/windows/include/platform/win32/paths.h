// Windows build: a Windows path is the platform's own path, so its "host" form is the same path
// in UTF-8 (support/paths.cpp); none for a null or empty path (ERROR_PATH_NOT_FOUND).
#pragma once

#include <optional>
#include <string>

#include "platform/win32/base.h"

namespace nubo::win32 {

std::optional<std::string> HostPathFromWindows(const WCHAR* path);
std::optional<std::string> HostPathFromWindows(const std::u16string& path);
// And back: the same path in UTF-16.
std::u16string WindowsPathFromHost(const std::string& hostPath);

}  // namespace nubo::win32
