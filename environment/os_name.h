// The operating system's name for the movie's "os" parameter.
#pragma once

#include <string>

#include "platform/win32/version.h"

// The name for a version record (null: the version could not be read), the processor
// architecture and the server-R2 metric. Known majors with an unknown minor give the empty name;
// unknown majors give "unknown".
std::u16string OsNameFromVersion(const OSVERSIONINFOEXW* version, WORD processorArchitecture, int serverR2);

// The same for the running system, as the platform reports it.
std::u16string GetOsName();
