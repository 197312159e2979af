// Any folder paths and entry names through the update script builder, and the script it makes run
// by the stand-in script host against a file system in memory: every entry the script handles ends
// up installed (the new copy in the application folder, none left in the update folder or aside),
// every other item is untouched, and every inserted text arrives whole as one string argument. A
// name that could end its literal would show as a failed line or as an item the entries never
// named.
//
// Input: NUL-separated pieces: the application folder, the script path, the executable path (the
// restart lines when not empty), then one entry per piece; an entry beginning with U+0001 is a
// folder, one beginning with U+0002 has an old copy already installed (the marks are not part of
// its name).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/scripthost/script_text.h"
#include "platform/scripthost/vbscript.h"
#include "platform/win32/files.h"
#include "services/update_script_text.h"
#include "tests/fuzz/fuzz_check.h"
#include "tests/fuzz/fuzz_text.h"
#include "tests/support/script_file_system.h"

namespace {

// A text as the script host hands it on: the script's own conversion of its units.
std::string HostText(const std::u16string& text) {
  return nubo::scripthost::ScriptTextFromFile(nubo::scripthost::UnicodeScriptFile(text));
}

using Items = std::map<std::string, std::optional<std::string>>;

std::string Listed(const Items& items) {
  std::string out;
  for (const auto& [path, bytes] : items) out += path + (bytes ? " = " + *bytes : " (folder)") + "\n";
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
  // A folder of its own, so the script's last line deletes nothing the update holds.
  paths.scriptPath = u"T:\\" + pieces[1];
  paths.exePath = pieces[2];
  const bool restart = !paths.exePath.empty();
  // The script is a file of the temporary folder: never the application folder or one holding it.
  auto lower = [](std::u16string text) {
    for (char16_t& c : text) c = c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c;
    return text;
  };
  if (lower(paths.appDir).rfind(lower(paths.scriptPath) + u'\\', 0) == 0) return 0;

  const std::string app = HostText(paths.appDir), update = HostText(paths.updateDir);
  nubo::test::ScriptFileSystem host;
  host.Folder(app.substr(0, app.size() - 1));
  host.Folder(update.substr(0, update.size() - 1));
  const std::string script = HostText(paths.scriptPath);
  host.File(script, "script");

  std::vector<UpdateEntry> entries;
  std::set<std::u16string> names;
  Items expected;
  for (size_t i = 3; i < pieces.size(); ++i) {
    UpdateEntry entry{pieces[i], 0};
    bool installed = false;
    for (bool marked = true; marked && !entry.name.empty();) {
      marked = entry.name[0] == u'\x01' || entry.name[0] == u'\x02';
      if (entry.name[0] == u'\x01') entry.attributes |= FILE_ATTRIBUTE_DIRECTORY;
      if (entry.name[0] == u'\x02') installed = true;
      if (marked) entry.name.erase(0, 1);
    }
    // A listing names each entry once, and never with a separator in it.
    if (entry.name.empty() || !names.insert(entry.name).second) continue;
    if (entry.name.find_first_of(u"\\/") != std::u16string::npos) continue;
    entries.push_back(entry);
    const bool folder = entry.attributes & FILE_ATTRIBUTE_DIRECTORY;
    const std::string name = HostText(entry.name);
    auto place = [&](const std::string& at, const std::string& bytes) {
      if (!folder) return void(host.File(at, bytes));
      host.Folder(at);
      host.File(at + "\\inner", bytes);
    };
    place(update + name, "new " + name);
    // Installed copies never take the update folder's own place or an aside copy's name.
    const std::u16string lowerName = lower(entry.name);
    const std::u16string aside = kAsideSuffix;
    const bool asideName = lowerName.size() >= aside.size() &&
                           lowerName.compare(lowerName.size() - aside.size(), aside.size(), aside) == 0;
    if (installed && lowerName != u"update" && !asideName) place(app + name, "old " + name);
  }
  expected = host.items;
  for (const UpdateEntry& entry : entries) {
    if (!UpdateScriptHandles(paths, entry)) continue;
    const std::string name = HostText(entry.name);
    for (const std::string& at : {app + name, update + name}) {
      for (auto it = expected.lower_bound(at); it != expected.end() && it->first.compare(0, at.size(), at) == 0;)
        it = (it->first.size() == at.size() || it->first[at.size()] == '\\') ? expected.erase(it) : std::next(it);
    }
    if (entry.attributes & FILE_ATTRIBUTE_DIRECTORY) {
      expected[app + name] = std::nullopt;
      expected[app + name + "\\inner"] = "new " + name;
    } else {
      expected[app + name] = "new " + name;
    }
  }
  if (ScriptString(paths.scriptPath)) expected.erase(script);

  const std::string text = UpdateScriptText(paths, entries, restart);
  const nubo::scripthost::ScriptResult result = nubo::scripthost::RunScript(text, host);
  FUZZ_CHECK(result.errorCount == 0, "the script has %zu failing lines, first on line %zu", result.errorCount,
             result.errors.empty() ? size_t{0} : result.errors[0].line);
  FUZZ_CHECK(host.items == expected, "the script left:\n%sinstead of:\n%s", Listed(host.items).c_str(),
             Listed(expected).c_str());
  const bool ran = std::count(host.actions.begin(), host.actions.end(), "Run " + HostText(paths.exePath)) == 1;
  FUZZ_CHECK(ran == (restart && ScriptString(paths.exePath).has_value()), "restart lines: %d", ran ? 1 : 0);
  return 0;
}
