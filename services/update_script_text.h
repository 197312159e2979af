// The text of the update script: every line ending in CR LF, one byte per character when every
// text in it fits (U+0000..U+00FF), else UTF-16 little-endian after a byte-order mark, which the
// script host reads as a Unicode script.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/win32/base.h"

struct UpdateEntry {
  std::u16string name;
  DWORD attributes = 0;  // FILE_ATTRIBUTE_DIRECTORY marks a folder, whatever else is set
};

struct UpdateScriptPaths {
  std::u16string appDir;     // ends with a backslash
  std::u16string updateDir;  // ends with a backslash
  std::u16string scriptPath;
  std::u16string exePath;  // started again when restartAfterUpdate is set
};

// While an entry is replaced, its old copy waits next to it under its name and this ending.
inline constexpr char16_t kAsideSuffix[] = u".nubo-aside";

// The script's string literal for the text: in double quotes, each quote inside doubled. None when
// the text holds a line end, which would end the script's line.
std::optional<std::u16string> ScriptString(const std::u16string& text);

// Whether the script replaces the entry. It does not for a name beginning with "." or ending in
// kAsideSuffix, a name holding a path separator or a line end (it would name some other file), a
// name whose target is updateDir itself, or paths too long for the platform.
bool UpdateScriptHandles(const UpdateScriptPaths& paths, const UpdateEntry& entry);

// The script's bytes for the entries of updateDir in listing order: the entries it handles, each
// replaced so that one whole copy of it is in place at every moment (see the .cpp).
std::string UpdateScriptText(const UpdateScriptPaths& paths, const std::vector<UpdateEntry>& entries,
                             bool restartAfterUpdate);
