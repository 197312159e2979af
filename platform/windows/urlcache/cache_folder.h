// The folder of the platform's URL cache, in UTF-8; empty when the system names none. Apart
// because the shell-folder headers it needs are read with the platform's own wchar_t.
#pragma once

#include <string>

namespace nubo::win32 {

std::string InternetCacheFolder();

}  // namespace nubo::win32
