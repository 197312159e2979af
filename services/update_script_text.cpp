// The script waits a second for the program to end, then replaces each entry of the update folder
// as one step that can be undone, so that the program's own copy is never lost, whether a second
// script runs at the same time or this one is killed part way:
//   1. an aside copy left by a run that was killed is removed when the entry is in place, else put
//      back;
//   2. only while the new copy is still in the update folder: wait 300 ms, move the old copy
//      aside, move the new one in, and only then delete the aside copy; when the move in fails,
//      move the aside copy back.
// Err is cleared before the steps and checked after each (errors are skipped, On Error Resume
// Next). A folder is moved as a whole. The last line deletes the script itself. Every text put into
// the script goes inside a string literal with its quotes doubled, so no name can end the literal
// and add script of its own.
#include "services/update_script_text.h"

#include <algorithm>

#include "platform/win32/files.h"

namespace {

constexpr const char16_t* kLineEnd = u"\r\n";

void Line(std::u16string& script, const std::u16string& text) {
  script += text;
  script += kLineEnd;
}

// The script calls for a file entry or a folder entry.
struct EntryCalls {
  const char16_t* exists;
  const char16_t* move;
  const char16_t* remove;
};
constexpr EntryCalls kFileCalls{u"fso.FileExists", u"fso.MoveFile ", u"fso.DeleteFile "};
constexpr EntryCalls kFolderCalls{u"fso.FolderExists", u"fso.MoveFolder ", u"fso.DeleteFolder "};

bool EqualsIgnoringAsciiCase(const std::u16string& a, const std::u16string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

bool EndsWith(const std::u16string& text, const std::u16string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

std::u16string EntryLines(const UpdateScriptPaths& paths, const UpdateEntry& entry) {
  const EntryCalls& call = (entry.attributes & FILE_ATTRIBUTE_DIRECTORY) ? kFolderCalls : kFileCalls;
  const std::u16string old = *ScriptString(paths.appDir + entry.name);
  const std::u16string aside = *ScriptString(paths.appDir + entry.name + kAsideSuffix);
  const std::u16string fresh = *ScriptString(paths.updateDir + entry.name);
  const std::u16string into = *ScriptString(paths.appDir);
  const std::u16string exists = std::u16string(call.exists) + u"(";
  std::u16string lines;
  Line(lines, u"If " + exists + aside + u") Then");
  Line(lines, u"  If " + exists + old + u") Then");
  Line(lines, u"    " + std::u16string(call.remove) + aside);
  Line(lines, u"  Else");
  Line(lines, u"    " + std::u16string(call.move) + aside + u"," + old);
  Line(lines, u"  End If");
  Line(lines, u"End If");
  Line(lines, u"If " + exists + fresh + u") Then");
  Line(lines, u"  wscript.sleep 300");
  Line(lines, u"  Err.Clear");
  Line(lines, u"  If " + exists + old + u") Then");
  Line(lines, u"    " + std::u16string(call.move) + old + u"," + aside);
  Line(lines, u"  End If");
  Line(lines, u"  If Err.Number = 0 Then");
  Line(lines, u"    " + std::u16string(call.move) + fresh + u"," + into);
  Line(lines, u"    If Err.Number = 0 Then");
  Line(lines, u"      If " + exists + aside + u") Then");
  Line(lines, u"        " + std::u16string(call.remove) + aside);
  Line(lines, u"      End If");
  Line(lines, u"    ElseIf " + exists + aside + u") Then");
  Line(lines, u"      " + std::u16string(call.move) + aside + u"," + old);
  Line(lines, u"    End If");
  Line(lines, u"  End If");
  Line(lines, u"End If");
  return lines;
}

// One byte per unit when every unit fits, else the byte-order mark and the units little-endian.
std::string Encoded(const std::u16string& script) {
  bool narrow = true;
  for (char16_t unit : script) narrow = narrow && unit <= 0xFF;
  std::string bytes;
  if (narrow) {
    for (char16_t unit : script) bytes.push_back(static_cast<char>(static_cast<unsigned char>(unit)));
    return bytes;
  }
  bytes = "\xFF\xFE";
  for (char16_t unit : script) {
    bytes.push_back(static_cast<char>(unit & 0xFF));
    bytes.push_back(static_cast<char>(unit >> 8));
  }
  return bytes;
}

}  // namespace

std::optional<std::u16string> ScriptString(const std::u16string& text) {
  std::u16string literal = u"\"";
  for (char16_t unit : text) {
    if (unit == u'\r' || unit == u'\n') return std::nullopt;
    if (unit == u'"') literal += u'"';
    literal += unit;
  }
  literal += u'"';
  return literal;
}

bool UpdateScriptHandles(const UpdateScriptPaths& paths, const UpdateEntry& entry) {
  const std::u16string& name = entry.name;
  if (name.empty() || name[0] == u'.' || EndsWith(name, kAsideSuffix)) return false;
  if (name.find_first_of(u"\\/\r\n", 0, 4) != std::u16string::npos || name.find(u'\0') != std::u16string::npos)
    return false;
  if (!ScriptString(paths.appDir) || !ScriptString(paths.updateDir)) return false;
  // A folder "update" inside the update folder would be moved over the update folder itself.
  if (EqualsIgnoringAsciiCase(paths.appDir + name + u"\\", paths.updateDir)) return false;
  const size_t longest = std::max(paths.appDir.size() + name.size() + std::char_traits<char16_t>::length(kAsideSuffix),
                                  paths.updateDir.size() + name.size());
  return longest < MAX_PATH;
}

std::string UpdateScriptText(const UpdateScriptPaths& paths, const std::vector<UpdateEntry>& entries,
                             bool restartAfterUpdate) {
  std::u16string script;
  Line(script, u"On Error Resume Next");
  Line(script, u"wscript.sleep 1000");
  Line(script, u"dim fso");
  Line(script, u"set fso = CreateObject(\"Scripting.FileSystemObject\")");
  for (const UpdateEntry& entry : entries) {
    if (UpdateScriptHandles(paths, entry)) script += EntryLines(paths, entry);
  }
  if (restartAfterUpdate) {
    if (auto program = ScriptString(paths.exePath)) {
      Line(script, u"Dim objws");
      Line(script, u"Set objws=WScript.CreateObject(\"wscript.shell\")");
      Line(script, u"objws.run " + *program);
    }
  }
  if (auto self = ScriptString(paths.scriptPath)) Line(script, u"fso.DeleteFile " + *self);
  return Encoded(script);
}
