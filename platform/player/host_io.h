// What the stand-in player needs of the host beyond the desktop API: reading a movie file whole,
// and writing a trace line where the movie's author reads it. One implementation per platform
// (host_io_posix.cpp here, platform/windows/player/host_io.cpp for the Windows build).
#pragma once

#include <string>

#include "platform/win32/base.h"

namespace nubo::player {

// The bytes of the regular file at a Windows path, its file name (UTF-8) and the host form of its
// folder (where the movie's relative names resolve), or the failure as an HRESULT (the last error
// set as the platform's open call sets it).
HRESULT ReadMovieFile(const std::u16string& path, std::string* bytes, std::string* fileName, std::string* folder);

// One line and its end on the process's standard output, flushed at once.
void WriteTraceLine(const std::string& utf8Line);

}  // namespace nubo::player
