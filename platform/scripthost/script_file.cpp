/*
 * Reads a whole script file into memory and runs it against a LayerScriptHost. Failures to open or
 * read the file, or too large a size, are written to diagnostics and return 1 before anything
 * runs; otherwise the exit code is RunScript's.
 */
#include "platform/scripthost/script_file.h"

#include <fstream>
#include <iterator>

#include "platform/scripthost/layer_script_host.h"
#include "platform/scripthost/vbscript.h"
#include "platform/win32/paths.h"
#include "platform/win32/utf.h"

namespace nubo::scripthost {

std::optional<std::string> ScriptHostPath(const std::string& argument) {
  if (argument.empty()) return std::nullopt;
  if (argument[0] == '/') return argument;
  return win32::HostPathFromWindows(win32::Utf16FromUtf8(argument));
}

int RunScriptFile(const std::string& argument, std::ostream& diagnostics) {
  std::optional<std::string> path = ScriptHostPath(argument);
  std::ifstream in;
  if (path) in.open(*path, std::ios::binary);
  if (!in.is_open() || !in) {
    diagnostics << argument << ": cannot open the script file\n";
    return 1;
  }
  std::string text;
  char buffer[65536];
  // The last, partly filled block makes read fail but leaves gcount above zero, so it is still
  // appended.
  while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
    text.append(buffer, static_cast<size_t>(in.gcount()));
    if (text.size() > kMaxScriptBytes) {
      diagnostics << argument << ": the script file is too large\n";
      return 1;
    }
  }
  if (in.bad()) {
    diagnostics << argument << ": cannot read the script file\n";
    return 1;
  }
  in.close();
  LayerScriptHost host;
  return RunScript(text, host, &diagnostics, argument).exitCode;
}

}  // namespace nubo::scripthost
