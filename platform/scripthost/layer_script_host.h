// The script's objects acting for real: files, folders and programs through the layer, on the
// Windows paths of the script (mapped as platform/win32/paths.h describes).
//
// Model: each text of the script (UTF-8, see vbscript.h) becomes its UTF-16 units before the
// path is mapped. A path holding a NUL is a bad name.
//   FileExists / whether a file / a folder is there (a link counts as what it leads to); false
//   FolderExists for a bad name.
//   DeleteFile   a file (not a folder); a missing one is "File not found".
//   DeleteFolder a folder and everything in it. Links are never followed: a link inside is
//                removed as a link, and a link to a folder named as the folder is removed itself.
//                A drive root is never deleted.
//   MoveFile /   the source must be a file / a folder; a destination ending in a backslash (or
//   MoveFolder   slash) is an existing folder to move into under the source's name; the target
//                must not exist ("File already exists").
//   Run          starts the executable named by the text (no command line, no shell), not waiting.
//   Sleep        waits the time scaled by the setting NUBO_SCRIPT_SLEEP_SCALE (a non-negative
//                decimal factor, default 1; 0 makes every sleep instant, as tests want). A setting
//                that is not such a number counts as 1.
#pragma once

#include "platform/scripthost/vbscript.h"

namespace nubo::scripthost {

class LayerScriptHost : public ScriptHost {
 public:
  LayerScriptHost();  // sleep scale from the setting
  explicit LayerScriptHost(double sleepScale) : sleepScale_(sleepScale) {}

  bool FileExists(const std::string& path) override;
  bool FolderExists(const std::string& path) override;
  ActionResult DeleteFile(const std::string& path) override;
  ActionResult DeleteFolder(const std::string& path) override;
  ActionResult MoveFile(const std::string& source, const std::string& destination) override;
  ActionResult MoveFolder(const std::string& source, const std::string& destination) override;
  ActionResult Run(const std::string& program) override;
  void Sleep(uint32_t milliseconds) override;

 private:
  ActionResult Move(const std::string& source, const std::string& destination, bool folder);
  double sleepScale_;
};

// The factor of NUBO_SCRIPT_SLEEP_SCALE (1 when unset or unreadable).
double SleepScaleFromSetting();

}  // namespace nubo::scripthost
