// A script host that only records what the script asks for, one text per action ("DeleteFile p",
// "MoveFile s -> d", "Run p", "Sleep 300"), so any script runs without touching the machine. An
// action fails when its text is listed in failOn (53, "File not found"), or when it is the
// failEvery-th action recorded (70, "Permission denied"). Queries are no actions: a path exists
// when it is listed in files or folders, or when it ends in existsMark (when one is set).
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/scripthost/vbscript.h"

namespace nubo::test {

class RecordingScriptHost : public nubo::scripthost::ScriptHost {
 public:
  explicit RecordingScriptHost(unsigned failEvery = 0) : failEvery_(failEvery) {}

  bool FileExists(const std::string& path) override { return Exists(files, path); }
  bool FolderExists(const std::string& path) override { return Exists(folders, path); }
  nubo::scripthost::ActionResult DeleteFile(const std::string& path) override { return Record("DeleteFile " + path); }
  nubo::scripthost::ActionResult DeleteFolder(const std::string& path) override {
    return Record("DeleteFolder " + path);
  }
  nubo::scripthost::ActionResult MoveFile(const std::string& source, const std::string& destination) override {
    return Record("MoveFile " + source + " -> " + destination);
  }
  nubo::scripthost::ActionResult MoveFolder(const std::string& source, const std::string& destination) override {
    return Record("MoveFolder " + source + " -> " + destination);
  }
  nubo::scripthost::ActionResult Run(const std::string& program) override { return Record("Run " + program); }
  void Sleep(uint32_t milliseconds) override { actions.push_back("Sleep " + std::to_string(milliseconds)); }

  std::vector<std::string> actions;
  std::vector<std::string> failOn;
  std::vector<std::string> files, folders;
  char existsMark = 0;

 private:
  bool Exists(const std::vector<std::string>& listed, const std::string& path) const {
    if (existsMark != 0 && !path.empty() && path.back() == existsMark) return true;
    return std::find(listed.begin(), listed.end(), path) != listed.end();
  }
  nubo::scripthost::ActionResult Record(std::string action) {
    actions.push_back(std::move(action));
    for (const std::string& failing : failOn) {
      if (failing == actions.back()) return nubo::scripthost::ScriptFailure{53, "File not found"};
    }
    if (failEvery_ && actions.size() % failEvery_ == 0) {
      return nubo::scripthost::ScriptFailure{70, "Permission denied"};
    }
    return std::nullopt;
  }
  unsigned failEvery_;
};

}  // namespace nubo::test
