/*
 * Checks that ShellExecuteW runs a script file through a separate script host process, and answers
 * what it cannot start with a result of at most 32 and a last error. The test scripts leave their
 * own evidence: each moves start.txt into another folder and then deletes itself. As the script
 * runs on its own, the tests poll the folder for these effects. The fixture selects the build's
 * script host before a test body runs, and a test may override that setting for its own scope.
 */
#include "platform/win32/shellapi.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include "tests/scripthost/script_folder.h"

namespace nubo::win32 {
namespace {

using scripthost::testing_support::ScopedSetting;
using scripthost::testing_support::ScriptFolder;
using scripthost::testing_support::WaitUntil;

constexpr DWORD kMarker = 0xDEADBEEF;
constexpr int kShow = 5;

// Widens byte by byte without decoding UTF-8, so it is right for ASCII text only.
std::u16string Wide(const std::string& text) { return std::u16string(text.begin(), text.end()); }

// Gives the returned pseudo handle as a number, because ShellExecuteW reports success as a value
// above 32 and an error as one of 32 or less.
uintptr_t Open(const std::u16string& file, const char16_t* verb = u"open", const char16_t* dir = u"") {
  return reinterpret_cast<uintptr_t>(ShellExecuteW(nullptr, verb, file.c_str(), u"", dir, kShow));
}

std::string BuildScriptHost() {
  const char* bin = std::getenv("NUBO_BIN_DIR");
  // Only puts the path together. Without NUBO_BIN_DIR it becomes "/nubo-wscript".
  return std::string(bin ? bin : "") + "/nubo-wscript";
}

// A script that waits, then moves done.txt out of the way and deletes itself.
std::string MovingScript(const ScriptFolder& f, const std::string& scriptName, int sleepMs) {
  // With "On Error Resume Next" a failed move does not stop the script from deleting itself. The
  // destination ends in a backslash, which tells MoveFile that it is a folder to move into.
  return "On Error Resume Next\r\nwscript.sleep " + std::to_string(sleepMs) +
         "\r\ndim fso\r\nset fso = CreateObject(\"Scripting.FileSystemObject\")\r\n"
         "fso.MoveFile \"" +
         f.Win("start.txt") + "\",\"" + f.Win("moved") +
         "\\\"\r\n"
         "fso.DeleteFile \"" +
         f.Win(scriptName) + "\"\r\n";
}

class ShellExecute : public testing::Test {
 protected:
  void SetUp() override {
    f_.Write("start.txt", "payload");
    f_.MakeFolder("moved");
  }
  // Comparing the content rather than testing for the file means that a file that is still empty
  // does not count as moved.
  bool Moved() const { return f_.Read("moved/start.txt") == "payload"; }

  ScriptFolder f_;
  ScopedSetting host_{"NUBO_SCRIPT_HOST", BuildScriptHost().c_str()};
};

TEST_F(ShellExecute, RunsTheScriptAsAProcessOfItsOwn) {
  ScopedSetting instant("NUBO_SCRIPT_SLEEP_SCALE", "0");
  f_.Write("update.vbs", MovingScript(f_, "update.vbs", 1000));
  EXPECT_GT(Open(Wide(f_.Win("update.vbs"))), 32u);
  // Nothing is left for this process to reap: the script host is not our child.
  errno = 0;
  // With a running child waitpid would return 0, and with an ended one its process id. Only a
  // process with no children at all gets -1 and ECHILD, so errno is cleared first to make the
  // reason certain.
  EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1);
  EXPECT_EQ(errno, ECHILD);
  EXPECT_TRUE(WaitUntil([&] { return Moved(); }));
  // The deletion is the script's last step, so waiting for it also lets the script finish its work
  // in the folder before the test ends.
  EXPECT_TRUE(WaitUntil([&] { return !f_.Exists("update.vbs"); }));
}

TEST_F(ShellExecute, TheScriptOutlivesACallerThatExitsAtOnce) {
  // The script's own wait is real here, so it is still running when the caller has gone.
  ScopedSetting realTime("NUBO_SCRIPT_SLEEP_SCALE", nullptr);
  // The upper-case extension must be recognised like ".vbs".
  f_.Write("vloxB2.tmp.VBS", MovingScript(f_, "vloxB2.tmp.VBS", 300));
  std::u16string file = Wide(f_.Win("vloxB2.tmp.VBS"));
  pid_t caller = fork();
  ASSERT_GE(caller, 0);
  if (caller == 0) {
    uintptr_t result = reinterpret_cast<uintptr_t>(ShellExecuteW(nullptr, nullptr, file.c_str(), u"", u"", kShow));
    // _exit skips the destructors and exit handlers of the state copied by fork, so the child does
    // not tear down what the parent still uses. The result is reduced to 0 or 1 because an exit
    // status cannot carry it whole.
    _exit(result > 32 ? 0 : 1);
  }
  int status = 0;
  // The caller is known to be gone before the script's effects are looked for.
  ASSERT_EQ(waitpid(caller, &status, 0), caller);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_TRUE(WaitUntil([&] { return Moved(); }));
  EXPECT_TRUE(WaitUntil([&] { return !f_.Exists("vloxB2.tmp.VBS"); }));
}

TEST_F(ShellExecute, TheFileIsOneArgumentNeverACommandLine) {
  ScopedSetting instant("NUBO_SCRIPT_SLEEP_SCALE", "0");
  // Spaces, a quote, a command substitution, && and a semicolon would each change the meaning of a
  // command line read by a shell. The script runs only if the name arrives whole.
  const std::string name = "it's $(touch pwned) && x; y.vbs";
  f_.Write(name, MovingScript(f_, name, 0));
  EXPECT_GT(Open(Wide(f_.Win(name))), 32u);
  EXPECT_TRUE(WaitUntil([&] { return Moved(); }));
  EXPECT_FALSE(f_.Exists("pwned"));
}

TEST_F(ShellExecute, ARelativeFileIsTakenInTheDirectory) {
  ScopedSetting instant("NUBO_SCRIPT_SLEEP_SCALE", "0");
  f_.Write("rel.vbs", MovingScript(f_, "rel.vbs", 0));
  std::u16string dir = Wide(f_.Win());
  // The bare name is resolved against the directory argument, and the verb is accepted in
  // capitals.
  EXPECT_GT(Open(u"rel.vbs", u"OPEN", dir.c_str()), 32u);
  EXPECT_TRUE(WaitUntil([&] { return Moved(); }));
}

// One request that must be refused, with the result and last error it must give.
struct FailureCase {
  const char* name;
  std::string file;  // relative to the test folder
  const char16_t* verb;
  uintptr_t result;
  DWORD lastError;
};

// googletest finds this function by argument lookup and prints the case's name instead of the raw
// bytes of the struct.
void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

class ShellExecuteFailures : public ShellExecute, public testing::WithParamInterface<FailureCase> {};

TEST_P(ShellExecuteFailures, AnswerTheErrorAndStartNothing) {
  const FailureCase& c = GetParam();
  // Each case gets the same set of files, so only the requested name and verb differ. The script
  // ok.vbs would work, which leaves the verb as the sole reason for refusing it.
  f_.Write("notes.txt", "x");
  f_.Write("noext", "x");
  f_.MakeFolder("folder.vbs");
  f_.Write("ok.vbs", MovingScript(f_, "ok.vbs", 0));
  SetLastError(kMarker);
  EXPECT_EQ(Open(Wide(f_.Win(c.file)), c.verb), c.result);
  EXPECT_EQ(GetLastError(), c.lastError);
  EXPECT_LE(c.result, 32u);
  EXPECT_FALSE(Moved());
}

// A folder counts as having no association even when its name ends in .vbs, and "opener" shows
// that the verb is compared whole and not by its beginning. The names become part of the test
// names, so they must stay unique and alphanumeric.
INSTANTIATE_TEST_SUITE_P(
    Table, ShellExecuteFailures,
    testing::Values(FailureCase{"MissingFile", "gone.vbs", u"open", SE_ERR_FNF, ERROR_FILE_NOT_FOUND},
                    FailureCase{"MissingFolderOnTheWay", "nowhere/x.vbs", u"open", SE_ERR_FNF, ERROR_FILE_NOT_FOUND},
                    FailureCase{"OtherExtension", "notes.txt", u"open", SE_ERR_NOASSOC, ERROR_NO_ASSOCIATION},
                    FailureCase{"NoExtension", "noext", nullptr, SE_ERR_NOASSOC, ERROR_NO_ASSOCIATION},
                    FailureCase{"AFolder", "folder.vbs", u"open", SE_ERR_NOASSOC, ERROR_NO_ASSOCIATION},
                    FailureCase{"OtherVerb", "ok.vbs", u"edit", SE_ERR_NOASSOC, ERROR_NO_ASSOCIATION},
                    FailureCase{"VerbLongerThanOpen", "ok.vbs", u"opener", SE_ERR_NOASSOC, ERROR_NO_ASSOCIATION}),
    [](const testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.name); });

TEST_F(ShellExecute, NoFileAtAllIsNotFound) {
  SetLastError(kMarker);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(ShellExecuteW(nullptr, u"open", nullptr, nullptr, nullptr, 0)),
            static_cast<uintptr_t>(SE_ERR_FNF));
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(Open(u""), static_cast<uintptr_t>(SE_ERR_FNF));
}

TEST_F(ShellExecute, AScriptHostThatCannotStartIsReported) {
  f_.Write("ok.vbs", MovingScript(f_, "ok.vbs", 0));
  // Replaces the fixture's setting. The script itself exists, so the not found error here comes
  // from the host, and it is the same pair that a missing script gives.
  ScopedSetting missing("NUBO_SCRIPT_HOST", f_.Host("no-such-host").c_str());
  SetLastError(kMarker);
  EXPECT_EQ(Open(Wide(f_.Win("ok.vbs"))), static_cast<uintptr_t>(SE_ERR_FNF));
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

TEST(ScriptHostLookup, TheSettingWinsElseTheBuildsHost) {
  {
    // The setting is returned exactly as given. The inner scope ends this setting before the next
    // one is made.
    ScopedSetting chosen("NUBO_SCRIPT_HOST", "/opt/elsewhere/host");
    EXPECT_EQ(ScriptHostExecutable(), std::optional<std::string>("/opt/elsewhere/host"));
  }
  // This test program does not lie beside the script host, so the build's one is found.
  ScopedSetting unset("NUBO_SCRIPT_HOST", nullptr);
  EXPECT_EQ(ScriptHostExecutable(), std::optional<std::string>(BuildScriptHost()));
}

}  // namespace
}  // namespace nubo::win32
