// The commands of nubo-urlcache: add, list, remove and path on the layer's URL cache.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace nubo::tools {

// Exit codes: 0 done, 1 the operation failed, 2 the command line is wrong.
enum ExitCode { kExitOk = 0, kExitFailed = 1, kExitUsage = 2 };

// args: the command and its arguments, without the program name.
int RunUrlCacheTool(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace nubo::tools
