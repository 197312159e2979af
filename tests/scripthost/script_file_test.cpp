/*
 * Runs whole script files from disk, first in-process through RunScriptFile and then through the
 * nubo-wscript executable. The main case replays an update script over a small installed app and
 * checks the resulting tree, the exit code and the diagnostics text. The others cover how the
 * script path may be written and which failures give exit code 1. The executable's test starts a
 * child process with standard error sent to a file, since exit codes and messages are all it can
 * observe.
 */
#include "platform/scripthost/script_file.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <sstream>

#include "tests/scripthost/script_folder.h"

// Handed to posix_spawn so the child inherits this process's settings. POSIX leaves declaring it
// to the program.
extern char** environ;

namespace nubo::scripthost {
namespace {

using testing_support::ScopedSetting;
using testing_support::ScriptFolder;

// The update script as the program writes it for one file and one folder of update\.
std::string UpdateScript(const ScriptFolder& f, const std::string& scriptPath) {
  // The trailing backslash makes each move go into the folder instead of renaming to it.
  std::string app = f.Win("app") + "\\";
  std::string up = f.Win("app/update") + "\\";
  return "On Error Resume Next\r\nwscript.sleep 1000\r\ndim fso\r\n"
         "set fso = CreateObject(\"Scripting.FileSystemObject\")\r\n"
         "fso.DeleteFile \"" +
         app +
         "a.dll\"\r\nwscript.sleep 300\r\n"
         "fso.MoveFile \"" +
         up + "a.dll\",\"" + app +
         "\"\r\n"
         "fso.DeleteFolder \"" +
         app +
         "res\"\r\nwscript.sleep 300\r\n"
         "fso.MoveFolder \"" +
         up + "res\",\"" + app +
         "\"\r\n"
         "fso.DeleteFolder \"" +
         app +
         "plugins\"\r\nwscript.sleep 300\r\n"
         "fso.MoveFolder \"" +
         up + "plugins\",\"" + app +
         "\"\r\n"
         "fso.DeleteFile \"" +
         scriptPath + "\"\r\n";
}

// The contents tell where a file came from: "old" was installed, "new" waits in update, and "mine"
// belongs to a file the script doesn't name and must leave alone.
void MakeInstalledApp(const ScriptFolder& f) {
  f.Write("app/a.dll", "old");
  f.Write("app/keep.ini", "mine");
  f.Write("app/res/old.png", "old");
  f.Write("app/update/a.dll", "new");
  f.Write("app/update/res/new.png", "new");
  f.Write("app/update/res/deep/more.png", "new");
  // plugins\ is new: its DeleteFolder fails and is skipped.
  f.Write("app/update/plugins/p.dll", "new");
}

TEST(UpdateScript, ReplacesFilesMovesFoldersWholeAndDeletesItself) {
  ScriptFolder f;
  // The script asks for 1000 + 3 * 300 = 1900 ms of sleep; a scale of 0 takes that out of the
  // test.
  ScopedSetting instant("NUBO_SCRIPT_SLEEP_SCALE", "0");
  MakeInstalledApp(f);
  f.Write("vloxA1.tmp.vbs", UpdateScript(f, f.Win("vloxA1.tmp.vbs")));
  std::ostringstream diagnostics;
  EXPECT_EQ(RunScriptFile(f.Win("vloxA1.tmp.vbs"), diagnostics), 0) << diagnostics.str();
  EXPECT_EQ(f.Read("app/a.dll"), "new");
  EXPECT_EQ(f.Read("app/keep.ini"), "mine");
  // Shows that res was replaced as a whole; a merge of the two folders would have kept this file.
  EXPECT_FALSE(f.Exists("app/res/old.png"));
  EXPECT_EQ(f.Read("app/res/new.png"), "new");
  EXPECT_EQ(f.Read("app/res/deep/more.png"), "new");
  EXPECT_EQ(f.Read("app/plugins/p.dll"), "new");
  EXPECT_TRUE(std::filesystem::is_empty(f.Host("app/update")));
  // The script's last line deletes the very file being run, so running it must not depend on the
  // file still being there.
  EXPECT_FALSE(f.Exists("vloxA1.tmp.vbs"));
  // The skipped delete of the new folder is still reported, with its line.
  EXPECT_NE(diagnostics.str().find("(11): Path not found (76), skipped"), std::string::npos) << diagnostics.str();
}

// Each script deletes a file of its own, so neither run can pass on the other's work. Without On
// Error Resume Next a failed delete would also give exit code 1.
TEST(ScriptFiles, NamedByHostOrWindowsPath) {
  ScriptFolder f;
  f.Write("victim.txt", "x");
  f.Write("other.txt", "x");
  auto script = [&](const std::string& target) {
    return "dim fso\r\nset fso = CreateObject(\"Scripting.FileSystemObject\")\r\nfso.DeleteFile \"" + f.Win(target) +
           "\"\r\n";
  };
  f.Write("host.vbs", script("victim.txt"));
  f.Write("win.vbs", script("other.txt"));
  std::ostringstream diagnostics;
  EXPECT_EQ(RunScriptFile(f.Host("host.vbs"), diagnostics), 0);
  EXPECT_EQ(RunScriptFile(f.Win("win.vbs"), diagnostics), 0);
  EXPECT_FALSE(f.Exists("victim.txt"));
  EXPECT_FALSE(f.Exists("other.txt"));
  EXPECT_EQ(diagnostics.str(), "");
}

TEST(ScriptFiles, MissingFileAndStoppedScriptExitWithOne) {
  ScriptFolder f;
  std::ostringstream diagnostics;
  EXPECT_EQ(RunScriptFile(f.Host("none.vbs"), diagnostics), 1);
  EXPECT_NE(diagnostics.str().find("cannot open"), std::string::npos);
  EXPECT_EQ(RunScriptFile("", diagnostics), 1);
  // The first line is valid and the second is not, so this exit code comes from a script that was
  // opened and then stopped, unlike the two calls above.
  f.Write("stops.vbs", "wscript.sleep 0\r\nnot a statement\r\n");
  EXPECT_EQ(RunScriptFile(f.Host("stops.vbs"), diagnostics), 1);
}

// Z: stands for the host's root. Either slash separates, and a doubled one counts once, so
// Z:/srv//x.vbs is /srv/x.vbs. A host path passes through unchanged.
TEST(ScriptFiles, HostPathOfTheArgument) {
  EXPECT_EQ(ScriptHostPath("/srv/x.vbs"), std::optional<std::string>("/srv/x.vbs"));
  EXPECT_EQ(ScriptHostPath("Z:\\srv\\x.vbs"), std::optional<std::string>("/srv/x.vbs"));
  EXPECT_EQ(ScriptHostPath("Z:/srv//x.vbs"), std::optional<std::string>("/srv/x.vbs"));
  EXPECT_EQ(ScriptHostPath(""), std::nullopt);
}

// The executable itself: its exit code, and its diagnostics on standard error.
int RunWscript(const std::vector<std::string>& args, const std::string& errorFile) {
  const char* bin = std::getenv("NUBO_BIN_DIR");
  std::string program = std::string(bin ? bin : ".") + "/nubo-wscript";
  std::vector<char*> argv{program.data()};
  // argv needs writable char pointers, which the const arguments can't give. The copies must stay
  // alive and unresized until the spawn, because argv points into them.
  std::vector<std::string> copies = args;
  for (std::string& a : copies) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // O_TRUNC makes each run replace the text of the one before, so a caller reads the last run's
  // messages alone.
  posix_spawn_file_actions_addopen(&actions, 2, errorFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  pid_t pid = 0;
  int err = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // posix_spawn returns its error instead of setting errno. -1 can't be mistaken for an exit code,
  // which lies in 0 to 255; a child ended by a signal gives -1 too.
  if (err != 0) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(WscriptProgram, ExitCodesAndDiagnostics) {
  ScriptFolder f;
  f.Write("ok.vbs", "On Error Resume Next\r\nbroken(\r\n");
  f.Write("stop.vbs", "\r\nbroken(\r\nwscript.sleep 0\r\n");
  const std::string err = f.Host("stderr.txt");
  EXPECT_EQ(RunWscript({f.Host("ok.vbs")}, err), 0);
  EXPECT_EQ(RunWscript({f.Win("stop.vbs")}, err), 1);
  EXPECT_EQ(f.Read("stderr.txt"), f.Win("stop.vbs") + "(2): Syntax error (1002)\n");
  EXPECT_EQ(RunWscript({}, err), 2);
}

}  // namespace
}  // namespace nubo::scripthost
