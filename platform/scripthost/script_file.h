// Running a script file, as the script host's executable does: the file named on its command
// line is read whole (so the script may delete itself) and run against the layer.
#pragma once

#include <optional>
#include <ostream>
#include <string>

namespace nubo::scripthost {

// A script file larger than this is refused rather than read.
inline constexpr size_t kMaxScriptBytes = 16u << 20;

// The host path of the file argument: a path beginning with "/" is a host path; anything else
// is a Windows path (drive, rooted or relative), mapped by the layer. None when it cannot be.
std::optional<std::string> ScriptHostPath(const std::string& argument);

// Reads and runs the script; errors go to diagnostics. The exit code: 0 when the script ran to
// its end, 1 when it stopped at an error or could not be read.
int RunScriptFile(const std::string& argument, std::ostream& diagnostics);

}  // namespace nubo::scripthost
