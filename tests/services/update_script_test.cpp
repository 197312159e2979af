// The text of the update script (lines, order, quoting, what is left out), the script file that
// the update step writes and opens, and when an update counts as pending.
#include "services/update_script.h"

#include <gtest/gtest.h>

#include "platform/scripthost/vbscript.h"
#include "platform/win32/kernel.h"
#include "services/update_script_text.h"
#include "tests/services/services_fixture.h"

namespace {

using namespace services_test;

constexpr DWORD kFile = FILE_ATTRIBUTE_ARCHIVE;
constexpr DWORD kFolder = FILE_ATTRIBUTE_DIRECTORY;

const std::string kHeader =
    "On Error Resume Next\r\n"
    "wscript.sleep 1000\r\n"
    "dim fso\r\n"
    "set fso = CreateObject(\"Scripting.FileSystemObject\")\r\n";

const UpdateScriptPaths kPaths{u"C:\\app\\", u"C:\\app\\update\\", u"C:\\Temp\\vlox1A.tmp.vbs",
                               u"C:\\app\\nubocontainer.exe"};
const std::string kLast = "fso.DeleteFile \"C:\\Temp\\vlox1A.tmp.vbs\"\r\n";

std::string FileLines(const std::string& name) {
  return "fso.DeleteFile \"C:\\app\\" + name + "\"\r\nwscript.sleep 300\r\n" + "fso.MoveFile \"C:\\app\\update\\" +
         name + "\",\"C:\\app\\\"\r\n";
}
std::string FolderLines(const std::string& name) {
  return "fso.DeleteFolder \"C:\\app\\" + name + "\"\r\nwscript.sleep 300\r\n" + "fso.MoveFolder \"C:\\app\\update\\" +
         name + "\",\"C:\\app\\\"\r\n";
}

// Every action the script host would take for a script, as "Action path [destination]".
class RecordingHost : public nubo::scripthost::ScriptHost {
 public:
  std::vector<std::string> actions;
  nubo::scripthost::ActionResult DeleteFile(const std::string& path) override { return Note("DeleteFile " + path); }
  nubo::scripthost::ActionResult DeleteFolder(const std::string& path) override {
    return Note("DeleteFolder " + path);
  }
  nubo::scripthost::ActionResult MoveFile(const std::string& from, const std::string& to) override {
    return Note("MoveFile " + from + " -> " + to);
  }
  nubo::scripthost::ActionResult MoveFolder(const std::string& from, const std::string& to) override {
    return Note("MoveFolder " + from + " -> " + to);
  }
  nubo::scripthost::ActionResult Run(const std::string& program) override { return Note("Run " + program); }
  void Sleep(uint32_t milliseconds) override { actions.push_back("Sleep " + std::to_string(milliseconds)); }

 private:
  nubo::scripthost::ActionResult Note(const std::string& action) {
    actions.push_back(action);
    return std::nullopt;
  }
};

struct TextCase {
  const char* what;
  std::vector<UpdateEntry> entries;
  std::string entryLines;  // what stands between the header and the last line
};

TEST(UpdateScriptText, LinesForEachEntry) {
  const TextCase cases[] = {
      {"a file and a folder, in listing order", {{u"a.dll", kFile}, {u"res", kFolder}},
       FileLines("a.dll") + FolderLines("res")},
      {"listing order is kept", {{u"res", kFolder}, {u"a.dll", kFile}}, FolderLines("res") + FileLines("a.dll")},
      {"no entries", {}, ""},
      {"dot entries are skipped",
       {{u".", kFolder}, {u"..", kFolder}, {u".svn", kFolder}, {u".keep", kFile}, {u"b.txt", kFile}},
       FileLines("b.txt")},
      {"a folder also marked archive, read-only and hidden is a folder",
       {{u"res", kFolder | FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN}},
       FolderLines("res")},
      {"a file with no attributes at all", {{u"plain", 0}}, FileLines("plain")},
      {"a quote in a name is doubled", {{u"a\"b.dll", kFile}}, FileLines("a\"\"b.dll")},
      {"a name that cannot be written is left out, the others go ahead",
       {{u"a.dll", kFile}, {u"\u65e5\u672c.txt", kFile}, {u"res", kFolder}}, FileLines("a.dll") + FolderLines("res")},
      {"a character up to U+00FF is one byte", {{u"caf\u00e9", kFile}}, FileLines("caf\xe9")},
      {"a line end in a name would end the line", {{u"a\r\nwscript.sleep 1", kFile}, {u"b\n", kFile}}, ""},
      {"a separator in a name would name another file", {{u"..\\x", kFile}, {u"a/b", kFolder}}, ""},
      {"an entry without a name", {{u"", kFolder}}, ""},
  };
  for (const TextCase& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(UpdateScriptText(kPaths, c.entries, false), kHeader + c.entryLines + kLast);
  }
}

TEST(UpdateScriptText, TheRestartLinesComeBeforeTheLastLine) {
  const std::string expected = kHeader + FileLines("a.dll") +
                               "Dim objws\r\n"
                               "Set objws=WScript.CreateObject(\"wscript.shell\")\r\n"
                               "objws.run \"C:\\app\\nubocontainer.exe\"\r\n" +
                               kLast;
  EXPECT_EQ(UpdateScriptText(kPaths, {{u"a.dll", kFile}}, true), expected);
}

TEST(UpdateScriptText, PathsThatCannotBeWrittenLeaveTheirLinesOut) {
  UpdateScriptPaths paths = kPaths;
  paths.appDir = u"C:\\\u0430pp\\";  // a Cyrillic letter
  paths.exePath = u"C:\\\u0430pp\\x.exe";
  EXPECT_EQ(UpdateScriptText(paths, {{u"a.dll", kFile}}, true), kHeader + kLast)
      << "no entry lines and no restart, as every one of them names the folder";
  paths = kPaths;
  paths.scriptPath = u"C:\\T\u0113\u0301mp\\vlox1.tmp.vbs";
  EXPECT_EQ(UpdateScriptText(paths, {{u"a.dll", kFile}}, false), kHeader + FileLines("a.dll"))
      << "a script that cannot name itself only stays behind";
}

TEST(UpdateScriptText, ScriptStrings) {
  const struct {
    std::u16string text;
    std::optional<std::string> literal;
  } cases[] = {
      {u"", std::string("\"\"")},
      {u"C:\\a b\\", std::string("\"C:\\a b\\\"")},
      {u"\"", std::string("\"\"\"\"")},
      {u"x\"\"y", std::string("\"x\"\"\"\"y\"")},
      {u"\u00ff", std::string("\"\xff\"")},
      {u"\u0100", std::nullopt},
      {u"\U0001F600", std::nullopt},
      {u"a\rb", std::nullopt},
      {u"a\nb", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ScriptString(c.text), c.literal) << std::string(c.text.begin(), c.text.end());
  }
}

// The script as the script host reads it: a name built to break out of its string stays a name.
TEST(UpdateScriptText, TheScriptHostActsOnExactlyTheEntries) {
  const std::u16string hostile = u"x\",\"C:\" : fso.DeleteFolder \"C:";
  const std::string text = UpdateScriptText(
      kPaths, {{hostile, kFile}, {u"res", kFolder}, {u"odd\"", kFolder}}, false);
  RecordingHost host;
  std::ostringstream diagnostics;
  nubo::scripthost::ScriptResult result = nubo::scripthost::RunScript(text, host, &diagnostics);
  EXPECT_EQ(result.errorCount, 0u) << diagnostics.str();
  const std::string name = "x\",\"C:\" : fso.DeleteFolder \"C:";
  const std::vector<std::string> expected = {
      "Sleep 1000",
      "DeleteFile C:\\app\\" + name,
      "Sleep 300",
      "MoveFile C:\\app\\update\\" + name + " -> C:\\app\\",
      "DeleteFolder C:\\app\\res",
      "Sleep 300",
      "MoveFolder C:\\app\\update\\res -> C:\\app\\",
      "DeleteFolder C:\\app\\odd\"",
      "Sleep 300",
      "MoveFolder C:\\app\\update\\odd\" -> C:\\app\\",
      "DeleteFile C:\\Temp\\vlox1A.tmp.vbs",
  };
  EXPECT_EQ(host.actions, expected);
}

// The update step with a script host that only keeps a copy of the script it was given.
class UpdateStep : public ServicesTest {
 protected:
  void SetUp() override {
    ServicesTest::SetUp();
    WriteProgram(root / "capture.sh", "cp \"$1\" \"" + (root / "captured.tmp").string() + "\"\nmv \"" +
                                          (root / "captured.tmp").string() + "\" \"" +
                                          (root / "captured.vbs").string() + "\"\n");
    setenv("NUBO_SCRIPT_HOST", (root / "capture.sh").c_str(), 1);
  }
  void TearDown() override {
    unsetenv("NUBO_SCRIPT_HOST");
    ServicesTest::TearDown();
  }

  // The script the host was started with, once it has copied it.
  std::optional<std::string> CapturedScript() const { return ReadHostOnceMade(root / "captured.vbs"); }
};

TEST_F(UpdateStep, WritesTheScriptIntoTheTemporaryFolderAndOpensIt) {
  WriteHost(OnC("app/update/a.dll"), "new");
  fs::create_directories(OnC("app/update/res"));
  fs::create_directories(OnC("app/update/.svn"));
  WriteAndRunUpdateScript();
  const std::vector<std::string> left = Names(root / "tmp");
  ASSERT_EQ(left.size(), 1u) << "only the script, not the temporary file its name came from";
  const std::string name = left[0];
  EXPECT_EQ(name.rfind("vlo", 0), 0u) << name;
  EXPECT_EQ(name.substr(name.size() - 8), ".tmp.vbs") << name;
  const std::u16string windowsPath = nubo::win32::WindowsPathFromHost((root / "tmp" / name).string());
  const std::string scriptPath(windowsPath.begin(), windowsPath.end());
  const std::string expected = kHeader +
                               "fso.DeleteFile \"C:\\app\\a.dll\"\r\nwscript.sleep 300\r\n"
                               "fso.MoveFile \"C:\\app\\update\\a.dll\",\"C:\\app\\\"\r\n"
                               "fso.DeleteFolder \"C:\\app\\res\"\r\nwscript.sleep 300\r\n"
                               "fso.MoveFolder \"C:\\app\\update\\res\",\"C:\\app\\\"\r\n"
                               "fso.DeleteFile \"" + scriptPath + "\"\r\n";
  EXPECT_EQ(ReadHost(root / "tmp" / name), expected);
  EXPECT_EQ(CapturedScript(), std::optional<std::string>(expected)) << "the script host was given the script";
}

TEST_F(UpdateStep, WithoutAnUpdateFolderTheScriptOnlyWaitsAndDeletesItself) {
  WriteAndRunUpdateScript();
  std::optional<std::string> script = CapturedScript();
  ASSERT_TRUE(script.has_value());
  EXPECT_EQ(script->substr(0, kHeader.size()), kHeader);
  const std::string rest = script->substr(kHeader.size());
  EXPECT_EQ(rest.rfind("fso.DeleteFile \"", 0), 0u) << rest;
  EXPECT_EQ(std::count(rest.begin(), rest.end(), '\n'), 1) << rest;
}

struct WriteFault {
  const char* what;
  nubo::win32::fault::Call call;
};

TEST_F(UpdateStep, AScriptThatCannotBeWrittenWholeIsNeitherKeptNorStarted) {
  WriteHost(OnC("app/update/a.dll"), "new");
  const WriteFault cases[] = {
      {"the script file cannot be created", nubo::win32::fault::Call::CreateFile},
      {"the disk is full", nubo::win32::fault::Call::WriteFile},
  };
  for (const WriteFault& c : cases) {
    SCOPED_TRACE(c.what);
    nubo::win32::fault::Reset();
    nubo::win32::fault::ArmFromNth(c.call, 1, ERROR_DISK_FULL);
    WriteAndRunUpdateScript();
    nubo::win32::fault::Reset();
    EXPECT_TRUE(Names(root / "tmp").empty()) << "nothing is left that the script host could run";
  }
  EXPECT_EQ(ReadHost(OnC("app/update/a.dll")), "new");
}

struct PendingCase {
  const char* what;
  bool pendingBefore;
  std::vector<std::string> files;    // under C:\app\update
  std::vector<std::string> folders;  // under C:\app\update
  bool folderExists;
  bool pending;
};

TEST_F(UpdateStep, AnUpdateIsPendingWhenTheUpdateFolderHoldsOne) {
  const PendingCase cases[] = {
      {"no update folder", false, {}, {}, false, false},
      {"an empty update folder", false, {}, {}, true, false},
      {"only names beginning with a dot", false, {".keep"}, {".svn"}, true, false},
      {"a file", false, {"a.dll"}, {}, true, true},
      {"a folder", false, {}, {"res"}, true, true},
      {"set before, whatever the folder holds", true, {}, {}, false, true},
  };
  for (const PendingCase& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(OnC("app"));
    if (c.folderExists) fs::create_directories(OnC("app/update"));
    for (const std::string& file : c.files) WriteHost(OnC("app/update/" + file), "x");
    for (const std::string& folder : c.folders) fs::create_directories(OnC("app/update/" + folder));
    updatePending = c.pendingBefore;
    EXPECT_EQ(UpdateIsPending(), c.pending);
    EXPECT_EQ(updatePending, c.pending);
    EXPECT_TRUE(Names(root / "tmp").empty()) << "asking writes nothing";
  }
  EXPECT_FALSE(restartAfterUpdate);
}

}  // namespace
