// A script host that only records what the script asks for, one line per action, so a fuzz target
// can run any script without touching the machine.
#pragma once

#include <string>
#include <vector>

#include "platform/scripthost/vbscript.h"

class RecordingScriptHost : public nubo::scripthost::ScriptHost {
 public:
  // failEvery: every n-th action fails with "Permission denied" (0: none fails).
  explicit RecordingScriptHost(unsigned failEvery = 0) : failEvery_(failEvery) {}

  // Queries are no actions: a path "exists" when its text ends in "+".
  bool FileExists(const std::string& path) override { return !path.empty() && path.back() == '+'; }
  bool FolderExists(const std::string& path) override { return !path.empty() && path.back() == '+'; }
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

 private:
  nubo::scripthost::ActionResult Record(std::string action) {
    actions.push_back(std::move(action));
    if (failEvery_ && actions.size() % failEvery_ == 0) {
      return nubo::scripthost::ScriptFailure{70, "Permission denied"};
    }
    return std::nullopt;
  }
  unsigned failEvery_;
};
