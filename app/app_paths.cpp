/*
 * Cuts the executable's path into process-wide strings; the movie path is built from them, so
 * SetProcessPaths must run before MainModulePath.
 */
#include "app/app_paths.h"

#include "app/process_state.h"

void SetProcessPaths(const std::u16string& modulePath) {
  exePath = modulePath;
  size_t cut = modulePath.rfind(u'\\');
  appDir = cut == std::u16string::npos ? std::u16string() : modulePath.substr(0, cut + 1);
  updateDir = appDir + u"update\\";
}

std::u16string MainModulePath() { return appDir + u"flashModules\\Kestrel.swf"; }
