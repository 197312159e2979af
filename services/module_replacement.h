// Writing a file that a program depends on without ever leaving it half-written.
#pragma once

#include <string>

#include "platform/win32/base.h"

// Writes the bytes to a new file beside destination and, only once every byte is written, puts it
// in destination's place. False on any failure, with destination as it was and the new file gone.
bool ReplaceFileWithBytes(const std::u16string& destination, const BYTE* bytes, DWORD size);
