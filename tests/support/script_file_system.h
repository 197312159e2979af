// A file system in memory that the update script can run against: paths are the script's texts
// (UTF-8), compared exactly; a folder holds the paths below it ("<folder>\..."). The actions keep
// the file system object's rules that the script relies on (a move never replaces, a destination
// ending in a backslash is a folder to move into), and each is recorded, so a test can check
// both what the script did and where every file ended up.
#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/scripthost/vbscript.h"

namespace nubo::test {

class ScriptFileSystem : public nubo::scripthost::ScriptHost {
 public:
  using ActionResult = nubo::scripthost::ActionResult;

  std::map<std::string, std::optional<std::string>> items;  // path -> bytes; none for a folder
  std::vector<std::string> actions;                         // "MoveFile a -> b", "Sleep 300" ...
  std::set<std::string> failing;                            // recorded actions that fail (70)

  void File(const std::string& path, const std::string& bytes) { items[path] = bytes; }
  void Folder(const std::string& path) { items[path] = std::nullopt; }

  bool FileExists(const std::string& path) override {
    auto it = items.find(path);
    return it != items.end() && it->second.has_value();
  }
  bool FolderExists(const std::string& path) override {
    auto it = items.find(path);
    return it != items.end() && !it->second.has_value();
  }
  ActionResult DeleteFile(const std::string& path) override {
    if (auto refused = Record("DeleteFile " + path)) return refused;
    if (!FileExists(path)) return nubo::scripthost::ScriptFailure{53, "File not found"};
    items.erase(path);
    return std::nullopt;
  }
  ActionResult DeleteFolder(const std::string& path) override {
    if (auto refused = Record("DeleteFolder " + path)) return refused;
    if (!FolderExists(path)) return nubo::scripthost::ScriptFailure{76, "Path not found"};
    for (const std::string& item : Below(path)) items.erase(item);
    return std::nullopt;
  }
  ActionResult MoveFile(const std::string& from, const std::string& to) override {
    if (auto refused = Record("MoveFile " + from + " -> " + to)) return refused;
    if (!FileExists(from)) return nubo::scripthost::ScriptFailure{53, "File not found"};
    return Move(from, to);
  }
  ActionResult MoveFolder(const std::string& from, const std::string& to) override {
    if (auto refused = Record("MoveFolder " + from + " -> " + to)) return refused;
    if (!FolderExists(from)) return nubo::scripthost::ScriptFailure{76, "Path not found"};
    return Move(from, to);
  }
  ActionResult Run(const std::string& program) override { return Record("Run " + program); }
  void Sleep(uint32_t milliseconds) override { actions.push_back("Sleep " + std::to_string(milliseconds)); }

 private:
  ActionResult Record(const std::string& action) {
    actions.push_back(action);
    if (failing.count(action)) return nubo::scripthost::ScriptFailure{70, "Permission denied"};
    return std::nullopt;
  }

  // The path and everything below it.
  std::vector<std::string> Below(const std::string& path) const {
    std::vector<std::string> found;
    for (auto it = items.lower_bound(path); it != items.end(); ++it) {
      if (it->first == path || it->first.compare(0, path.size() + 1, path + "\\") == 0) found.push_back(it->first);
      else if (it->first.compare(0, path.size(), path) != 0) break;
    }
    return found;
  }

  ActionResult Move(const std::string& from, const std::string& to) {
    std::string target = to;
    if (!to.empty() && to.back() == '\\') {
      if (!FolderExists(to.substr(0, to.size() - 1))) return nubo::scripthost::ScriptFailure{76, "Path not found"};
      target += from.substr(from.find_last_of('\\') + 1);
    }
    if (items.count(target)) return nubo::scripthost::ScriptFailure{58, "File already exists"};
    std::map<std::string, std::optional<std::string>> moved;
    for (const std::string& item : Below(from)) {
      moved[target + item.substr(from.size())] = items[item];
      items.erase(item);
    }
    items.insert(moved.begin(), moved.end());
    return std::nullopt;
  }
};

}  // namespace nubo::test
