// The script language of the stand-in script host, as far as the program's own scripts use it.
//
// Model: the text is read line by line and each line is one statement, run as soon as it is
// parsed, so an error belongs to exactly one line. The statements understood are
//   On Error Resume Next | On Error GoTo 0
//   Dim a[, b ...]
//   Set x = CreateObject("progid") | Set x = WScript.CreateObject("progid") | Set x = y | Nothing
//   object.Method [argument[, argument ...]]
//   If condition Then | ElseIf condition Then | Else | End If     (blocks, nested)
//   If condition Then statement [Else statement]                 (on one line)
// with the objects WScript (Sleep), Scripting.FileSystemObject (DeleteFile, DeleteFolder,
// MoveFile, MoveFolder, FileExists, FolderExists), WScript.Shell (Run) and Err (Number,
// Description, Clear). Expressions are string literals ("" stands for one quote), decimal
// numbers, True/False, variables, object.Member or object.Member(arguments), parentheses, the
// comparisons = <> < > <= >=, and Not, And, Or. Keywords, names, methods and program ids are
// case-insensitive. Empty lines do nothing; any other line is an error.
// An error is reported with its line number; under On Error Resume Next the script goes on with
// the next statement and Err holds the error until Err.Clear or the next On Error. As on the
// platform, an error in an If condition goes on inside the block it opens. Lines inside a branch
// that does not run are only read for their If/ElseIf/Else/End If.
//
// The text is the script file's bytes: UTF-16 little-endian when it begins with the byte-order
// mark FF FE (a Unicode script), else one byte per character (U+0000..U+00FF). Lines end with
// CR LF, LF or CR. What the objects do is left to a ScriptHost, which gets every text as UTF-8
// (a lone surrogate of a Unicode script written as its own three bytes), so the language can be
// run against the file system or against a recording double. Any text is safe to run: memory
// stays proportional to the text, nesting is bounded, and nothing but the host acts.
#pragma once

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace nubo::scripthost {

// A runtime error in the language's own numbering (53 file not found, 76 path not found, ...).
struct ScriptFailure {
  int number = 0;
  std::string description;
};
// None means the action succeeded.
using ActionResult = std::optional<ScriptFailure>;

// What the script's objects do. Paths and program names are the script's text, in UTF-8.
class ScriptHost {
 public:
  virtual ~ScriptHost() = default;
  // Whether a file (not a folder) / a folder (not a file) of that path exists; false for a
  // path that cannot be.
  virtual bool FileExists(const std::string& path) = 0;
  virtual bool FolderExists(const std::string& path) = 0;
  virtual ActionResult DeleteFile(const std::string& path) = 0;
  virtual ActionResult DeleteFolder(const std::string& path) = 0;
  // A destination ending in a backslash names the folder to move into, keeping the name.
  virtual ActionResult MoveFile(const std::string& source, const std::string& destination) = 0;
  virtual ActionResult MoveFolder(const std::string& source, const std::string& destination) = 0;
  // Starts the program without waiting for it; the text is the executable, not a command line.
  virtual ActionResult Run(const std::string& program) = 0;
  virtual void Sleep(uint32_t milliseconds) = 0;
};

struct ScriptError {
  size_t line = 0;  // 1-based
  int number = 0;
  std::string description;
  bool skipped = false;  // passed over by On Error Resume Next
};

struct ScriptResult {
  int exitCode = 0;                 // 0: ran to the end; 1: stopped at an error
  size_t errorCount = 0;            // every error, also past the kept ones
  std::vector<ScriptError> errors;  // the first kMaxKeptErrors of them
  static constexpr size_t kMaxKeptErrors = 100;
};

// Runs the script text against the host. Each error is also written to diagnostics (when given)
// as "<scriptName>(<line>): <description> (<number>)".
ScriptResult RunScript(std::string_view text, ScriptHost& host, std::ostream* diagnostics = nullptr,
                       std::string_view scriptName = "script");

}  // namespace nubo::scripthost
