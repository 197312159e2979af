// Windows paths onto the host file system, the way a compatibility layer maps them.
//
// Model: "Z:\" is the host root, so Z:\opt\app\x is /opt/app/x. Both separators are accepted and
// a run of separators counts as one (so "\\x" is "\x", and the listing form "dir\\*" names "*" in
// dir). A path without a drive resolves against the current directory; "\x" (rooted, no drive) is
// taken on Z:. "." and ".." are resolved by the text, as the platform does, before the host sees
// the path; ".." never climbs above a drive's root. Other drive letters (C:\ ...) map onto folders
// of their own under the layer's drive root (setting NUBO_DRIVE_ROOT, default $XDG_DATA_HOME or
// ~/.local/share, then nubo/drives), one lower-case folder per letter, made when first used, so a
// shell that names C:\data works unchanged. "C:x" (drive-relative) resolves against the current
// directory when that lies on C:, else against C:\. Names are case-sensitive (the host's); the
// absolute Windows form may hold at most MAX_PATH - 1 characters. Every call of the layer that
// takes or gives a path goes through these functions.
// A host name may hold what a platform name cannot (" * : < > | ? \ and controls anywhere, a dot
// or space at its end): each such character is given out as the private-use character U+F000 +
// its code and taken back from it, as compatibility layers do, so every name the layer gives out
// (listing, module path, current directory) names its file again. A host name that itself holds
// one of those private-use characters in such a place is therefore out of reach.
// Layer-internal (tests may use it).
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/win32/base.h"

namespace nubo::win32 {

// The host path for a Windows path, or none (ERROR_PATH_NOT_FOUND / ERROR_INVALID_NAME /
// ERROR_FILENAME_EXCED_RANGE set) for a null, empty, over-long or malformed path.
std::optional<std::string> HostPathFromWindows(const WCHAR* path);
std::optional<std::string> HostPathFromWindows(const std::u16string& path);

// The absolute, normalised Windows form of a path ("C:\a\b", a root as "C:\"), or none with the
// same errors as above.
std::optional<std::u16string> FullWindowsPath(const std::u16string& path);

// The Windows form (Z:\..., or the drive whose folder holds it) of an absolute host path.
std::u16string WindowsPathFromHost(const std::string& hostPath);

// One name, each way: a host name (UTF-8) as the layer gives it out, and the host name of one
// component of a Windows path (none when it cannot be encoded).
std::u16string WindowsNameFromHost(std::string_view hostName);
std::optional<std::string> HostNameFromWindows(std::u16string_view name);

}  // namespace nubo::win32
