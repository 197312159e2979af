/*
 * Carries out a script's file, folder, program and sleep requests through platform calls. Paths
 * are first converted by WidePath, and an empty result ends the request there. An action returns
 * nothing on success or a numbered ScriptFailure, often translated from GetLastError by
 * FailureFromError, or by RunFailure for programs; the existence tests only answer true or false.
 * DeleteFolder also needs the host path, for lstat and the tree walk.
 */
#include "platform/scripthost/layer_script_host.h"

#include <sys/stat.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>

#include "platform/scripthost/folder_tree.h"
#include "platform/scripthost/script_text.h"
#include "platform/win32/errors.h"
#include "platform/win32/files.h"
#include "platform/win32/paths.h"
#include "platform/win32/process.h"

namespace nubo::scripthost {
namespace {

ScriptFailure FileNotFound() { return {53, "File not found"}; }
ScriptFailure PathNotFound() { return {76, "Path not found"}; }
ScriptFailure AlreadyExists() { return {58, "File already exists"}; }
ScriptFailure PermissionDenied() { return {70, "Permission denied"}; }
ScriptFailure BadName() { return {52, "Bad file name or number"}; }

// The platform's error of a failed file call, as the script's objects report it.
ScriptFailure FailureFromError(DWORD error) {
  // Several platform errors share one script number: a sharing violation and a folder that is not
  // empty both become 70. Errors not listed become 75.
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
      return FileNotFound();
    case ERROR_PATH_NOT_FOUND:
    case ERROR_DIRECTORY:
      return PathNotFound();
    case ERROR_ALREADY_EXISTS:
    case ERROR_FILE_EXISTS:
      return AlreadyExists();
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_WRITE_PROTECT:
    case ERROR_DIR_NOT_EMPTY:
      return PermissionDenied();
    case ERROR_INVALID_NAME:
    case ERROR_FILENAME_EXCED_RANGE:
      return BadName();
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return {61, "Disk full"};
    case ERROR_NOT_SAME_DEVICE:
    case ERROR_NOT_SUPPORTED:
      return {74, "Can't rename with different drive"};
    default:
      return {75, "Path/File access error"};
  }
}

// Empty text is refused here, so callers must test the result before dereferencing it.
std::optional<std::u16string> WidePath(const std::string& text) {
  if (text.empty()) return std::nullopt;
  return WideFromScriptText(text);
}

bool EndsInSeparator(const std::string& text) { return !text.empty() && (text.back() == '\\' || text.back() == '/'); }

// The last component of a path, trailing separators left out ("" for a root).
std::string LastComponent(std::string text) {
  while (EndsInSeparator(text)) text.pop_back();
  // For "C:\a\b\" the loop has left "C:\a\b"; the cut is at index 4 and the name is "b".
  size_t cut = text.find_last_of("\\/");
  std::string name = cut == std::string::npos ? text : text.substr(cut + 1);
  // With no separator left, a drive prefix is not part of the name: "C:" gives "" and "C:x" gives
  // "x".
  if (cut == std::string::npos && name.size() >= 2 && name[1] == ':') name.erase(0, 2);
  return name;
}

// Judged on the full path, where a root such as "C:\" has three characters. A path with no full
// form does not count as a root.
bool IsDriveRoot(const std::u16string& path) {
  std::optional<std::u16string> full = win32::FullWindowsPath(path);
  return full && full->size() <= 3;
}

// The program's failure in the form the shell object gives: the platform error as an HRESULT.
ScriptFailure RunFailure(DWORD error) {
  const char* text = "The program could not be started";
  if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND)
    text = "The system cannot find the file specified";
  else if (error == ERROR_ACCESS_DENIED) text = "Access is denied";
  else if (error == ERROR_BAD_EXE_FORMAT) text = "The file is not a program";
  // The HRESULT's top bit is set, so the script sees a negative number: error 2 becomes
  // 0x80070002, which is -2147024894.
  return {static_cast<int>(HRESULT_FROM_WIN32(error)), text};
}

}  // namespace

double SleepScaleFromSetting() {
  const char* setting = std::getenv("NUBO_SCRIPT_SLEEP_SCALE");
  if (!setting || !*setting) return 1.0;
  char* end = nullptr;
  double scale = std::strtod(setting, &end);
  // The whole text must be a number: "2x" leaves end at the x and is rejected. strtod also accepts
  // "inf" and "nan", hence the isfinite test.
  if (end == setting || *end != '\0' || !std::isfinite(scale) || scale < 0) return 1.0;
  return scale;
}

// The setting is read once, at construction; changing it later does not affect this host.
LayerScriptHost::LayerScriptHost() : sleepScale_(SleepScaleFromSetting()) {}

bool LayerScriptHost::FileExists(const std::string& path) {
  std::optional<std::u16string> wide = WidePath(path);
  if (!wide) return false;
  const DWORD attributes = GetFileAttributesW(wide->c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool LayerScriptHost::FolderExists(const std::string& path) {
  std::optional<std::u16string> wide = WidePath(path);
  if (!wide) return false;
  const DWORD attributes = GetFileAttributesW(wide->c_str());
  // INVALID_FILE_ATTRIBUTES has every bit set, the directory bit too, so without the first test a
  // missing path would pass as a folder.
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

ActionResult LayerScriptHost::DeleteFile(const std::string& path) {
  std::optional<std::u16string> wide = WidePath(path);
  if (!wide) return BadName();
  DWORD attributes = GetFileAttributesW(wide->c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    DWORD error = GetLastError();
    return error == ERROR_PATH_NOT_FOUND ? PathNotFound() : FileNotFound();
  }
  if (attributes & FILE_ATTRIBUTE_DIRECTORY) return FileNotFound();
  if (!DeleteFileW(wide->c_str())) return FailureFromError(GetLastError());
  return std::nullopt;
}

ActionResult LayerScriptHost::DeleteFolder(const std::string& path) {
  std::optional<std::u16string> wide = WidePath(path);
  if (!wide) return BadName();
  std::optional<std::string> host = win32::HostPathFromWindows(*wide);
  if (!host) return FailureFromError(GetLastError());
  struct stat st;
  // lstat describes the entry itself, so a link is recognised before anything is emptied.
  if (lstat(host->c_str(), &st) != 0) return PathNotFound();
  if (S_ISLNK(st.st_mode)) {
    // A link to a folder goes as a link; its target stays.
    struct stat target;
    // stat follows the link: one that dangles or leads to a file is reported as a missing path and
    // left in place.
    if (stat(host->c_str(), &target) != 0 || !S_ISDIR(target.st_mode)) return PathNotFound();
    if (!DeleteFileW(wide->c_str())) return FailureFromError(GetLastError());
    return std::nullopt;
  }
  if (!S_ISDIR(st.st_mode)) return PathNotFound();
  // This must come before the walk, which would already have emptied the root by the time
  // RemoveDirectoryW could refuse it.
  if (IsDriveRoot(*wide) || *host == "/") return PermissionDenied();
  if (int err = RemoveFolderContents(*host)) return FailureFromError(win32::Win32ErrorFromErrno(err));
  // RemoveDirectoryW takes only an empty folder, hence the order. An entry added since the walk
  // makes it fail, with the contents already gone.
  if (!RemoveDirectoryW(wide->c_str())) return FailureFromError(GetLastError());
  return std::nullopt;
}

ActionResult LayerScriptHost::MoveFile(const std::string& source, const std::string& destination) {
  return Move(source, destination, false);
}

ActionResult LayerScriptHost::MoveFolder(const std::string& source, const std::string& destination) {
  return Move(source, destination, true);
}

ActionResult LayerScriptHost::Move(const std::string& source, const std::string& destination, bool folder) {
  ScriptFailure missing = folder ? PathNotFound() : FileNotFound();
  std::optional<std::u16string> from = WidePath(source);
  // The destination is converted here only to validate it, which lets the lookup below dereference
  // its conversion untested.
  if (!from || !WidePath(destination)) return BadName();
  DWORD attributes = GetFileAttributesW(from->c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return missing;
  if (((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) != folder) return missing;

  std::string target = destination;
  // Moving "C:\a.txt" to "C:\out\" makes the target "C:\out\a.txt", provided "C:\out\" is an
  // existing folder.
  if (EndsInSeparator(destination)) {
    DWORD into = GetFileAttributesW(WidePath(destination)->c_str());
    if (into == INVALID_FILE_ATTRIBUTES || !(into & FILE_ATTRIBUTE_DIRECTORY)) return PathNotFound();
    std::string name = LastComponent(source);
    // A source such as "C:\" has no last component, so there is no name to give the target.
    if (name.empty()) return missing;
    target += name;
  }
  std::optional<std::u16string> to = WidePath(target);
  // Any existing target, file or folder, is refused before the move is tried.
  if (GetFileAttributesW(to->c_str()) != INVALID_FILE_ATTRIBUTES) return AlreadyExists();
  if (!MoveFileW(from->c_str(), to->c_str())) return FailureFromError(GetLastError());
  return std::nullopt;
}

ActionResult LayerScriptHost::Run(const std::string& program) {
  std::optional<std::u16string> wide = WidePath(program);
  if (!wide) return RunFailure(ERROR_FILE_NOT_FOUND);
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process = {};
  // The text is passed as the application name with a null command line, so spaces in it do not
  // split it into arguments.
  if (!CreateProcessW(wide->c_str(), nullptr, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
    return RunFailure(GetLastError());
  // Closing the handles does not stop the program; keeping them would leak two on each run.
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return std::nullopt;
}

void LayerScriptHost::Sleep(uint32_t milliseconds) {
  // With a factor of 0.25, 1500 ms becomes 375, while 3 ms becomes 0.75, floors to 0 and skips the
  // wait.
  double scaled = std::floor(static_cast<double>(milliseconds) * sleepScale_);
  // The language's longest sleep, whatever the factor.
  if (scaled > 2147483647.0) scaled = 2147483647.0;
  // The leading :: selects the platform call; a plain Sleep would call this method again.
  if (scaled >= 1.0) ::Sleep(static_cast<DWORD>(scaled));
}

}  // namespace nubo::scripthost
