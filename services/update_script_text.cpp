// The script waits a second for the program to end, then for each entry of the update folder
// deletes the old file or folder of that name next to the executable, waits 300 ms and moves the
// new one in (a folder as a whole; the destination ends with a backslash, so the name is kept).
// Errors inside the script are skipped, and its last line deletes the script itself. Every text
// put into the script goes inside a string literal with its quotes doubled, so no name can end the
// literal and add script of its own.
#include "services/update_script_text.h"

#include "platform/win32/files.h"

namespace {

constexpr const char* kLineEnd = "\r\n";

void Line(std::string& script, const std::string& text) {
  script += text;
  script += kLineEnd;
}

// The lines of one entry, or none when one of them cannot be written.
std::optional<std::string> EntryLines(const UpdateScriptPaths& paths, const UpdateEntry& entry) {
  // No name at all would name the application folder itself.
  if (entry.name.empty() || entry.name.find_first_of(u"\\/") != std::u16string::npos) return std::nullopt;
  auto old = ScriptString(paths.appDir + entry.name);
  auto fresh = ScriptString(paths.updateDir + entry.name);
  auto into = ScriptString(paths.appDir);
  if (!old || !fresh || !into) return std::nullopt;
  const bool folder = (entry.attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  std::string lines;
  Line(lines, (folder ? "fso.DeleteFolder " : "fso.DeleteFile ") + *old);
  Line(lines, "wscript.sleep 300");
  Line(lines, (folder ? "fso.MoveFolder " : "fso.MoveFile ") + *fresh + "," + *into);
  return lines;
}

}  // namespace

std::optional<std::string> ScriptString(const std::u16string& text) {
  std::string literal = "\"";
  for (char16_t unit : text) {
    if (unit > 0xFF || unit == u'\r' || unit == u'\n') return std::nullopt;
    if (unit == u'"') literal += '"';
    literal += static_cast<char>(static_cast<unsigned char>(unit));
  }
  literal += '"';
  return literal;
}

std::string UpdateScriptText(const UpdateScriptPaths& paths, const std::vector<UpdateEntry>& entries,
                             bool restartAfterUpdate) {
  std::string script;
  Line(script, "On Error Resume Next");
  Line(script, "wscript.sleep 1000");
  Line(script, "dim fso");
  Line(script, "set fso = CreateObject(\"Scripting.FileSystemObject\")");
  for (const UpdateEntry& entry : entries) {
    if (!entry.name.empty() && entry.name[0] == u'.') continue;
    if (auto lines = EntryLines(paths, entry)) script += *lines;
  }
  if (restartAfterUpdate) {
    if (auto program = ScriptString(paths.exePath)) {
      Line(script, "Dim objws");
      Line(script, "Set objws=WScript.CreateObject(\"wscript.shell\")");
      Line(script, "objws.run " + *program);
    }
  }
  if (auto self = ScriptString(paths.scriptPath)) Line(script, "fso.DeleteFile " + *self);
  return script;
}
