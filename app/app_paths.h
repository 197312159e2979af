// The fixed file layout next to the executable.
#pragma once

#include <string>

// exePath = modulePath; appDir = modulePath up to and including its last backslash (empty when
// it has none); updateDir = appDir + "update\".
void SetProcessPaths(const std::u16string& modulePath);

// appDir + "flashModules\Kestrel.swf": the main movie, never taken from the command line.
std::u16string MainModulePath();
