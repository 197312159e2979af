// The text of the update script: 8-bit, one byte per character, every line ending in CR LF.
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

// The script's string literal for the text: in double quotes, each quote inside doubled. None when
// the text holds a character the one-byte encoding cannot write (beyond U+00FF) or a line end.
std::optional<std::string> ScriptString(const std::u16string& text);

// The whole script for the entries of updateDir in listing order. Entries whose names begin with
// "." are skipped; so is an entry whose lines cannot be written (see ScriptString), or whose name
// holds a path separator and so would name some other file. Its old file stays.
std::string UpdateScriptText(const UpdateScriptPaths& paths, const std::vector<UpdateEntry>& entries,
                             bool restartAfterUpdate);
