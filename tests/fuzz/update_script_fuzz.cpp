// Any folder paths and entry names through the update script builder, and the script it makes run
// by the stand-in script host against a recording host: the script must do exactly the steps of
// the entries it keeps, with every inserted text arriving whole as one string argument. A name
// that could end its literal would show as a failed line or as an action the entries never asked
// for.
//
// Input: NUL-separated pieces: the application folder, the script path, the executable path (the
// restart lines when not empty), then one entry per piece; an entry beginning with U+0001 is a
// folder (the mark is not part of its name).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/scripthost/vbscript.h"
#include "platform/win32/files.h"
#include "services/update_script_text.h"
#include "tests/fuzz/fuzz_check.h"
#include "tests/fuzz/fuzz_text.h"
#include "tests/fuzz/recording_script_host.h"

namespace {

// What the script host receives for a text the script can hold: its units as bytes.
bool Writable(const std::u16string& text, std::string* bytes) {
  bytes->clear();
  for (char16_t unit : text) {
    if (unit > 0xFF || unit == u'\r' || unit == u'\n') return false;
    bytes->push_back(static_cast<char>(static_cast<unsigned char>(unit)));
  }
  return true;
}

std::string Joined(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& line : lines) out += line + "\n";
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<std::u16string> pieces = fuzz_text::Pieces(data, size);
  pieces.resize(std::max<size_t>(pieces.size(), 3));
  UpdateScriptPaths paths;
  paths.appDir = pieces[0];
  if (paths.appDir.empty() || paths.appDir.back() != u'\\') paths.appDir += u'\\';
  paths.updateDir = paths.appDir + u"update\\";
  paths.scriptPath = pieces[1];
  paths.exePath = pieces[2];
  const bool restart = !paths.exePath.empty();
  std::vector<UpdateEntry> entries;
  for (size_t i = 3; i < pieces.size(); ++i) {
    UpdateEntry entry;
    entry.name = pieces[i];
    if (!entry.name.empty() && entry.name[0] == u'\x01') {
      entry.name.erase(0, 1);
      entry.attributes = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_ARCHIVE;
    }
    entries.push_back(entry);
  }

  const std::string script = UpdateScriptText(paths, entries, restart);

  std::vector<std::string> expected = {"Sleep 1000"};
  std::string appDir, updateDir;
  const bool dirsWritable = Writable(paths.appDir, &appDir) && Writable(paths.updateDir, &updateDir);
  for (const UpdateEntry& entry : entries) {
    std::string name;
    if (entry.name.empty() || entry.name[0] == u'.' || !dirsWritable || !Writable(entry.name, &name)) continue;
    if (name.find_first_of("\\/") != std::string::npos) continue;  // would name some other file
    const bool folder = entry.attributes & FILE_ATTRIBUTE_DIRECTORY;
    expected.push_back((folder ? "DeleteFolder " : "DeleteFile ") + appDir + name);
    expected.push_back("Sleep 300");
    expected.push_back((folder ? "MoveFolder " : "MoveFile ") + updateDir + name + " -> " + appDir);
  }
  std::string bytes;
  if (restart && Writable(paths.exePath, &bytes)) expected.push_back("Run " + bytes);
  if (Writable(paths.scriptPath, &bytes)) expected.push_back("DeleteFile " + bytes);

  RecordingScriptHost host;
  const nubo::scripthost::ScriptResult result = nubo::scripthost::RunScript(script, host);
  FUZZ_CHECK(result.errorCount == 0, "the script has %zu failing lines, first on line %zu:\n%s", result.errorCount,
             result.errors.empty() ? size_t{0} : result.errors[0].line, script.c_str());
  FUZZ_CHECK(host.actions == expected, "the script did:\n%sinstead of:\n%s", Joined(host.actions).c_str(),
             Joined(expected).c_str());
  return 0;
}
