// Host errors become the platform's error numbers in exactly one place (errors.cpp, one table).
// Layer-internal.
#pragma once

#include "platform/win32/base.h"

namespace nubo::win32 {

DWORD Win32ErrorFromErrno(int err);

// SetLastError(Win32ErrorFromErrno(err)); returns the code it set.
DWORD SetLastErrorFromErrno(int err);

}  // namespace nubo::win32
