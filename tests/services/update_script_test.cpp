// The text of the update script (lines, order, quoting, what is left out), the script file that
// the update step writes and opens, and when an update counts as pending.
#include "services/update_script.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <sstream>

#include "platform/scripthost/script_text.h"
#include "platform/scripthost/vbscript.h"
#include "platform/win32/kernel.h"
#include "services/update_script_text.h"
#include "tests/services/services_fixture.h"
#include "tests/support/script_file_system.h"

namespace {

using namespace services_test;
using nubo::test::ScriptFileSystem;

// An entry counts as a folder when its directory bit is set, whatever other bits come with it. An
// attribute value of 0 is taken as a file.
constexpr DWORD kFile = FILE_ATTRIBUTE_ARCHIVE;
constexpr DWORD kFolder = FILE_ATTRIBUTE_DIRECTORY;

// "On Error Resume Next" has to come first: with it a failing action sets Err and the script goes
// on, so the Err.Number tests in the entry lines can choose between finishing and undoing. Without
// it the first failure would end the script.
const std::string kHeader =
    "On Error Resume Next\r\n"
    "wscript.sleep 1000\r\n"
    "dim fso\r\n"
    "set fso = CreateObject(\"Scripting.FileSystemObject\")\r\n";

// Both folders end in a backslash because names are appended to them directly. It also makes
// "C:\app\" as a move target mean "into this folder, under the same name".
const UpdateScriptPaths kPaths{u"C:\\app\\", u"C:\\app\\update\\", u"C:\\Temp\\vlox1A.tmp.vbs",
                               u"C:\\app\\nubocontainer.exe"};
// This is the last line because it removes the script itself, so the file stays on disk until the
// entries have been dealt with.
const std::string kLast = "fso.DeleteFile \"C:\\Temp\\vlox1A.tmp.vbs\"\r\n";

// The lines that replace one entry, for the paths of kPaths.
std::string EntryLines(const std::string& name, bool folder) {
  // Files and folders get the same steps with different calls. FileExists is false for a folder
  // and FolderExists is false for a file, so an old item of the other kind is not seen as the old
  // copy.
  const std::string exists = folder ? "fso.FolderExists(" : "fso.FileExists(";
  const std::string move = folder ? "fso.MoveFolder " : "fso.MoveFile ";
  const std::string remove = folder ? "fso.DeleteFolder " : "fso.DeleteFile ";
  const std::string old = "\"C:\\app\\" + name + "\"";
  // The old copy is set aside in the same folder, next to its place, so putting it back is a plain
  // rename.
  const std::string aside = "\"C:\\app\\" + name + ".nubo-aside\"";
  const std::string fresh = "\"C:\\app\\update\\" + name + "\"";
  // The first block clears up after an earlier run. With an old copy in place the aside copy is
  // surplus and is deleted, otherwise it is moved back. The second block replaces: for a.dll it
  // moves the old file to a.dll.nubo-aside, moves the new one in, then deletes the aside copy.
  // Err.Clear is needed before the first move, or an error from an earlier entry would make this
  // one look failed. If the move in fails, the ElseIf branch puts the aside copy back.
  return "If " + exists + aside +
         ") Then\r\n"
         "  If " +
         exists + old +
         ") Then\r\n"
         "    " +
         remove + aside +
         "\r\n"
         "  Else\r\n"
         "    " +
         move + aside + "," + old +
         "\r\n"
         "  End If\r\n"
         "End If\r\n"
         "If " +
         exists + fresh +
         ") Then\r\n"
         "  wscript.sleep 300\r\n"
         "  Err.Clear\r\n"
         "  If " +
         exists + old +
         ") Then\r\n"
         "    " +
         move + old + "," + aside +
         "\r\n"
         "  End If\r\n"
         "  If Err.Number = 0 Then\r\n"
         "    " +
         move + fresh +
         ",\"C:\\app\\\"\r\n"
         "    If Err.Number = 0 Then\r\n"
         "      If " +
         exists + aside +
         ") Then\r\n"
         "        " +
         remove + aside +
         "\r\n"
         "      End If\r\n"
         "    ElseIf " +
         exists + aside +
         ") Then\r\n"
         "      " +
         move + aside + "," + old +
         "\r\n"
         "    End If\r\n"
         "  End If\r\n"
         "End If\r\n";
}
std::string FileLines(const std::string& name) { return EntryLines(name, false); }
std::string FolderLines(const std::string& name) { return EntryLines(name, true); }

// The first 256 code points equal Latin-1, so each byte becomes one unit of the same value. The
// loop variable is unsigned because a signed char would turn 0xE9 into 0xFFE9. UTF-8 input would
// come out as separate units per byte.
std::u16string Widened(const std::string& latin1) {
  std::u16string wide;
  for (unsigned char c : latin1) wide.push_back(c);
  return wide;
}

std::u16string Replaced(std::u16string text, char16_t mark, const std::u16string& by) {
  // The search goes on after the inserted text, so a replacement that contains the mark is not
  // replaced again and the loop ends.
  for (size_t at = text.find(mark); at != std::u16string::npos; at = text.find(mark, at + by.size()))
    text.replace(at, 1, by);
  return text;
}

// The entry lines are bytes in Latin-1, one per character, which is the form of a script that
// needs no Unicode.
struct TextCase {
  const char* what;
  std::vector<UpdateEntry> entries;
  std::string entryLines;  // what stands between the header and the last line
};

TEST(UpdateScriptText, LinesForEachEntry) {
  const TextCase cases[] = {
      {"a file and a folder, in listing order",
       {{u"a.dll", kFile}, {u"res", kFolder}},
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
      {"a character up to U+00FF is one byte", {{u"caf\u00e9", kFile}}, FileLines("caf\xe9")},
      {"a line end in a name would end the line", {{u"a\r\nwscript.sleep 1", kFile}, {u"b\n", kFile}}, ""},
      {"a separator in a name would name another file", {{u"..\\x", kFile}, {u"a/b", kFolder}}, ""},
      {"an entry without a name", {{u"", kFolder}}, ""},
      // Regression: the folder "update" made the script delete the update folder itself.
      {"an entry whose target is the update folder itself is skipped, in any case",
       {{u"update", kFolder}, {u"UPDATE", kFolder}, {u"update", kFile}, {u"a.dll", kFile}},
       FileLines("a.dll")},
      {"a name of an aside copy is left alone", {{u"a.dll.nubo-aside", kFile}, {u"res", kFolder}}, FolderLines("res")},
      {"a name too long for the platform once set aside", {{std::u16string(245, u'n'), kFile}}, ""},
  };
  for (const TextCase& c : cases) {
    SCOPED_TRACE(c.what);
    // The whole text is compared, so a skipped entry must leave no trace, not even its sleep or
    // its recovery block.
    EXPECT_EQ(UpdateScriptText(kPaths, c.entries, false), kHeader + c.entryLines + kLast);
  }
}

// Regression: a name beyond U+00FF was left out of the script but still made the update pending;
// a temporary folder beyond it left scripts that could not delete themselves.
TEST(UpdateScriptText, ATextBeyondOneByteMakesTheWholeScriptUnicode) {
  // Both characters lie above U+00FF, so a script of one byte per character cannot hold this name.
  // The plain a.dll beside it shows that one such name changes the encoding of the whole file.
  const std::u16string japanese = u"\u65e5\u672c.txt";
  // EntryLines takes bytes and cannot carry the name, so the lines are built for the name "@",
  // widened, and the mark then replaced. This works because "@" occurs nowhere else in those
  // lines.
  EXPECT_EQ(UpdateScriptText(kPaths, {{u"a.dll", kFile}, {japanese, kFile}}, false),
            nubo::scripthost::UnicodeScriptFile(Widened(kHeader + FileLines("a.dll")) +
                                                Replaced(Widened(FileLines("@")), u'@', japanese) + Widened(kLast)));

  // Here the entry is plain ASCII and only the paths go beyond one byte, so the paths alone must
  // be enough to make the script Unicode.
  UpdateScriptPaths paths = kPaths;
  paths.scriptPath = u"C:\\T\u0113\u0301mp\\vlox1.tmp.vbs";
  paths.appDir = u"C:\\\u0430pp\\";  // a Cyrillic letter
  paths.updateDir = paths.appDir + u"update\\";
  paths.exePath = paths.appDir + u"x.exe";
  const std::string bytes = UpdateScriptText(paths, {{u"a.dll", kFile}}, true);
  // FF FE is the byte order mark of little-endian UTF-16. This is an ASSERT because decoding the
  // rest as pairs makes sense only after it.
  ASSERT_EQ(bytes.substr(0, 2), "\xFF\xFE");
  std::u16string decoded;
  // Decoding starts behind the two mark bytes and takes the low byte first, so 30 04 becomes
  // U+0430. The casts to unsigned char keep a byte of 0x80 or more from being sign-extended into
  // the high half.
  for (size_t i = 2; i + 1 < bytes.size(); i += 2)
    decoded.push_back(
        static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) | (static_cast<unsigned char>(bytes[i + 1]) << 8)));
  EXPECT_NE(decoded.find(u"objws.run \"C:\\\u0430pp\\x.exe\"\r\n"), std::u16string::npos);
  EXPECT_NE(decoded.find(u"    fso.MoveFile \"C:\\\u0430pp\\update\\a.dll\",\"C:\\\u0430pp\\\"\r\n"),
            std::u16string::npos);
  const std::u16string last = u"fso.DeleteFile \"C:\\T\u0113\u0301mp\\vlox1.tmp.vbs\"\r\n";
  EXPECT_EQ(decoded.substr(decoded.size() - last.size()), last) << "the script can delete itself";
}

TEST(UpdateScriptText, TheRestartLinesComeBeforeTheLastLine) {
  // The program is started after the entry lines, so it comes up on the files that were just moved
  // in.
  const std::string expected = kHeader + FileLines("a.dll") +
                               "Dim objws\r\n"
                               "Set objws=WScript.CreateObject(\"wscript.shell\")\r\n"
                               "objws.run \"C:\\app\\nubocontainer.exe\"\r\n" +
                               kLast;
  EXPECT_EQ(UpdateScriptText(kPaths, {{u"a.dll", kFile}}, true), expected);
}

TEST(UpdateScriptText, ScriptStrings) {
  // An empty text still gives a literal, a pair of quotes, so "cannot be written" needs a value of
  // its own, nullopt. It applies to CR and LF, since a VBScript string cannot run over a line end.
  // A quote is doubled inside the literal: a text of one quote becomes four, two outer and two
  // inner.
  const struct {
    std::u16string text;
    std::optional<std::u16string> literal;
  } cases[] = {
      {u"", u"\"\""},
      {u"C:\\a b\\", u"\"C:\\a b\\\""},
      {u"\"", u"\"\"\"\""},
      {u"x\"\"y", u"\"x\"\"\"\"y\""},
      {u"\u00ff", u"\"\u00ff\""},
      {u"\u0100\U0001F600", u"\"\u0100\U0001F600\""},
      {u"a\rb", std::nullopt},
      {u"a\nb", std::nullopt},
  };
  for (const auto& c : cases) {
    // The message narrows each unit to a char. That may garble wide texts in the output but has no
    // part in the comparison.
    EXPECT_EQ(ScriptString(c.text), c.literal) << std::string(c.text.begin(), c.text.end());
  }
}

// The script as the script host reads it: a name built to break out of its string stays a name.
TEST(UpdateScriptText, TheScriptHostActsOnExactlyTheEntries) {
  // Undoubled, the first quote would close the string, and the colon, which separates statements
  // in VBScript, would let DeleteFolder run as a statement of its own.
  const std::string name = "x\",\"C:\" : fso.DeleteFolder \"C:";
  const std::string text =
      UpdateScriptText(kPaths, {{Widened(name), kFile}, {u"res", kFolder}, {u"odd\"", kFolder}}, false);
  ScriptFileSystem host;
  // C:\app holds none of the three entries, so nothing is set aside and the expected list has just
  // one sleep and one move for each.
  host.Folder("C:\\app");
  host.Folder("C:\\app\\update");
  host.File("C:\\app\\update\\" + name, "new x");
  host.Folder("C:\\app\\update\\res");
  host.Folder("C:\\app\\update\\odd\"");
  // The script file is present so that its deletion in the last line succeeds, as the error count
  // of 0 requires.
  host.File("C:\\Temp\\vlox1A.tmp.vbs", "script");
  std::ostringstream diagnostics;
  nubo::scripthost::ScriptResult result = nubo::scripthost::RunScript(text, host, &diagnostics);
  EXPECT_EQ(result.errorCount, 0u) << diagnostics.str();
  const std::vector<std::string> expected = {
      "Sleep 1000",
      "Sleep 300",
      "MoveFile C:\\app\\update\\" + name + " -> C:\\app\\",
      "Sleep 300",
      "MoveFolder C:\\app\\update\\res -> C:\\app\\",
      "Sleep 300",
      "MoveFolder C:\\app\\update\\odd\" -> C:\\app\\",
      "DeleteFile C:\\Temp\\vlox1A.tmp.vbs",
  };
  // The list is compared whole, so a DeleteFolder smuggled in through the name would show up as an
  // extra action.
  EXPECT_EQ(host.actions, expected);
}

using Items = std::map<std::string, std::optional<std::string>>;

// A value of nullopt marks a folder, a string holds the bytes of a file. The map is taken by
// value, so the table of cases stays as written.
Items WithFolders(Items items) {
  items["C:\\app"] = std::nullopt;
  items["C:\\app\\update"] = std::nullopt;
  return items;
}

// The entries of the update folder among the items, as the listing gives them.
std::vector<UpdateEntry> UpdateEntries(const Items& items) {
  std::vector<UpdateEntry> entries;
  const std::string prefix = "C:\\app\\update\\";
  for (const auto& [path, bytes] : items) {
    if (path.rfind(prefix, 0) == 0 && path.find('\\', prefix.size()) == std::string::npos)
      entries.push_back({Widened(path.substr(prefix.size())), bytes ? kFile : kFolder});
  }
  return entries;
}

// A failing action is written the way the file system records it, for example "MoveFile from ->
// to", with the full paths.
struct ReplaceCase {
  const char* what;
  Items before;                   // under C:\app, besides it and its update folder
  std::set<std::string> failing;  // actions that fail
  Items after;
};

TEST(UpdateScriptRun, EachEntryIsReplacedAsOneStepThatCanBeUndone) {
  const std::string aside = ".nubo-aside";
  // When the move in fails, a.dll is already aside, Err is set, and the ElseIf branch moves it
  // back. When setting aside fails, Err is set before the move in, so that move is not tried. In
  // the last case FolderExists is false for the old file, nothing is set aside, and the folder
  // cannot be moved onto the taken name.
  const ReplaceCase cases[] = {
      {"an old file is replaced",
       {{"C:\\app\\a.dll", "old"}, {"C:\\app\\update\\a.dll", "new"}},
       {},
       {{"C:\\app\\a.dll", "new"}}},
      {"a new file is moved in", {{"C:\\app\\update\\a.dll", "new"}}, {}, {{"C:\\app\\a.dll", "new"}}},
      {"a folder is replaced whole",
       {{"C:\\app\\res", std::nullopt},
        {"C:\\app\\res\\old.txt", "old"},
        {"C:\\app\\update\\res", std::nullopt},
        {"C:\\app\\update\\res\\new.txt", "new"}},
       {},
       {{"C:\\app\\res", std::nullopt}, {"C:\\app\\res\\new.txt", "new"}}},
      {"an entry no longer in the update folder (a second run) is left as it is",
       {{"C:\\app\\a.dll", "new"}},
       {},
       {{"C:\\app\\a.dll", "new"}}},
      {"an aside copy left after the move in is removed",
       {{"C:\\app\\a.dll", "new"}, {"C:\\app\\a.dll" + aside, "old"}},
       {},
       {{"C:\\app\\a.dll", "new"}}},
      {"an aside copy left before the move in is put back, then the entry replaced",
       {{"C:\\app\\a.dll" + aside, "old"}, {"C:\\app\\update\\a.dll", "new"}},
       {},
       {{"C:\\app\\a.dll", "new"}}},
      {"a move in that fails puts the old copy back",
       {{"C:\\app\\a.dll", "old"}, {"C:\\app\\update\\a.dll", "new"}},
       {"MoveFile C:\\app\\update\\a.dll -> C:\\app\\"},
       {{"C:\\app\\a.dll", "old"}, {"C:\\app\\update\\a.dll", "new"}}},
      {"an old copy that cannot be moved aside stays, and so does the new one",
       {{"C:\\app\\a.dll", "old"}, {"C:\\app\\update\\a.dll", "new"}},
       {"MoveFile C:\\app\\a.dll -> C:\\app\\a.dll" + aside},
       {{"C:\\app\\a.dll", "old"}, {"C:\\app\\update\\a.dll", "new"}}},
      {"an aside copy that cannot be deleted stays for the next run",
       {{"C:\\app\\a.dll", "old"}, {"C:\\app\\update\\a.dll", "new"}},
       {"DeleteFile C:\\app\\a.dll" + aside},
       {{"C:\\app\\a.dll", "new"}, {"C:\\app\\a.dll" + aside, "old"}}},
      {"a file where the update has a folder stays",
       {{"C:\\app\\res", "file"}, {"C:\\app\\update\\res", std::nullopt}},
       {},
       {{"C:\\app\\res", "file"}, {"C:\\app\\update\\res", std::nullopt}}},
  };
  for (const ReplaceCase& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<UpdateEntry> entries = UpdateEntries(c.before);
    // The aside copy of an entry that is not in the update folder.
    std::vector<UpdateEntry> named = entries;
    // With nothing in the update folder the script would have no entry lines and the case would
    // test nothing. Naming a.dll gives the script of a run whose entry has since been moved in.
    if (named.empty()) named.push_back({u"a.dll", kFile});
    ScriptFileSystem host;
    host.items = WithFolders(c.before);
    host.failing = c.failing;
    std::ostringstream diagnostics;
    const std::string text = UpdateScriptText(kPaths, named, false);
    // The exit code stays 0 even when an action fails, because the script handles the error
    // itself. The error count is not compared, as several cases fail on purpose.
    EXPECT_EQ(nubo::scripthost::RunScript(text, host, &diagnostics).exitCode, 0) << diagnostics.str();
    // The whole map is compared, so leftover items count too. WithFolders adds the update folder
    // to the result because the script empties it but does not remove it.
    EXPECT_EQ(host.items, WithFolders(c.after));
    // The next run, with nothing failing, leaves no aside copy.
    host.failing.clear();
    // The same text runs again on what the first run left. Where the aside copy could not be
    // deleted, a.dll and its aside copy both exist now, so the recovery block deletes the copy.
    nubo::scripthost::RunScript(text, host);
    for (const auto& item : host.items) EXPECT_EQ(item.first.find(aside), std::string::npos) << item.first;
  }
}

// A file system that stops changing after a number of actions, as when the script host is killed.
class KilledFileSystem : public ScriptFileSystem {
 public:
  explicit KilledFileSystem(size_t actionsLeft) : left_(actionsLeft) {}
  // Only the four changing actions are cut off. Lookups still reach the base class, so the script
  // runs on against a frozen state, which is what a kill at that point would leave on disk.
  ActionResult DeleteFile(const std::string& p) override { return Live() ? ScriptFileSystem::DeleteFile(p) : Dead(); }
  ActionResult DeleteFolder(const std::string& p) override {
    return Live() ? ScriptFileSystem::DeleteFolder(p) : Dead();
  }
  ActionResult MoveFile(const std::string& a, const std::string& b) override {
    return Live() ? ScriptFileSystem::MoveFile(a, b) : Dead();
  }
  ActionResult MoveFolder(const std::string& a, const std::string& b) override {
    return Live() ? ScriptFileSystem::MoveFolder(a, b) : Dead();
  }

 private:
  // The count drops on each attempt, including one that then fails in the base class. With 2 left,
  // two calls pass and the third is refused.
  bool Live() {
    if (left_ == 0) return false;
    --left_;
    return true;
  }
  // A refused action is reported as an error, so the script sees Err set, as after a real failure.
  static ActionResult Dead() { return nubo::scripthost::ScriptFailure{70, "Permission denied"}; }
  size_t left_;
};

// Regression: a script host killed between deleting an old file and moving the new one in left
// neither in place, so a program whose executable was the entry could not start again.
TEST(UpdateScriptRun, KilledAfterAnyStepAndRunAgainNoFileIsEverMissing) {
  const Items before = WithFolders({{"C:\\app\\nubocontainer.exe", "old exe"},
                                    {"C:\\app\\update\\nubocontainer.exe", "new exe"},
                                    {"C:\\app\\flashModules", std::nullopt},
                                    {"C:\\app\\flashModules\\Kestrel.swf", "old movie"},
                                    {"C:\\app\\update\\flashModules", std::nullopt},
                                    {"C:\\app\\update\\flashModules\\Kestrel.swf", "new movie"},
                                    {"C:\\app\\update\\b.txt", "new b"}});
  // The entries come sorted: b.txt, flashModules, nubocontainer.exe. The first has no old copy and
  // takes 1 action, the other two take 3 each (aside, in, delete aside), and the script's own
  // deletion makes 8.
  const std::string text = UpdateScriptText(kPaths, UpdateEntries(before), false);
  const Items done = WithFolders({{"C:\\app\\nubocontainer.exe", "new exe"},
                                  {"C:\\app\\flashModules", std::nullopt},
                                  {"C:\\app\\flashModules\\Kestrel.swf", "new movie"},
                                  {"C:\\app\\b.txt", "new b"}});
  // Steps 0 to 7 stop the run before one of its 8 actions, and 8 to 10 let it finish, so each gap
  // between two actions is covered.
  for (size_t steps = 0; steps <= 10; ++steps) {
    SCOPED_TRACE("killed after " + std::to_string(steps) + " file actions");
    KilledFileSystem killed(steps);
    killed.items = before;
    nubo::scripthost::RunScript(text, killed);
    // Each program file, old or new, is in its place or aside next to it.
    for (const auto& [top, rest] : {std::pair<std::string, std::string>{"nubocontainer.exe", ""},
                                    std::pair<std::string, std::string>{"flashModules", "\\Kestrel.swf"}}) {
      // For the folder the file inside is looked up, not the folder alone:
      // flashModules\Kestrel.swf or flashModules.nubo-aside\Kestrel.swf. Between setting aside and
      // moving in, the aside copy is the one that counts. b.txt is not checked because it has no
      // old copy to lose.
      const bool inPlace =
          killed.items.count("C:\\app\\" + top + rest) || killed.items.count("C:\\app\\" + top + ".nubo-aside" + rest);
      EXPECT_TRUE(inPlace) << top << rest;
    }
    // After 2 steps flashModules is aside with nothing in its place, so this run moves it back and
    // then replaces it. After 3 steps the new folder is in and this run just deletes the aside
    // copy. Both must end in the same state.
    ScriptFileSystem again;
    again.items = killed.items;
    nubo::scripthost::RunScript(text, again);
    EXPECT_EQ(again.items, done);
  }
}

// The update step with a script host that only keeps a copy of the script it was given.
class UpdateStep : public ServicesTest {
 protected:
  void SetUp() override {
    ServicesTest::SetUp();
    // The script is copied under another name and then renamed, so captured.vbs appears complete.
    // The test polls for that name and reads it at once, and a direct copy could be read half
    // written.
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
  WriteHostFile(OnC("app/update/a.dll"), "new");
  fs::create_directories(OnC("app/update/res"));
  fs::create_directories(OnC("app/update/.svn"));
  WriteAndRunUpdateScript();
  // The capturing host does not run the script, so the script does not delete itself and can still
  // be read here.
  const std::vector<std::string> left = HostNames(root / "tmp");
  ASSERT_EQ(left.size(), 1u) << "only the script, not the temporary file its name came from";
  const std::string name = left[0];
  EXPECT_EQ(name.rfind("vlo", 0), 0u) << name;
  EXPECT_EQ(name.substr(name.size() - 8), ".tmp.vbs") << name;
  // The script names itself by its Windows path, so the host path is converted before it goes into
  // the expected last line. The narrowing below it holds for paths of one byte per character.
  const std::u16string windowsPath = nubo::win32::WindowsPathFromHost((root / "tmp" / name).string());
  const std::string scriptPath(windowsPath.begin(), windowsPath.end());
  // FileLines and FolderLines fit here because the fixture sets the same application and update
  // folders as kPaths. The .svn folder must not appear.
  const std::string expected =
      kHeader + FileLines("a.dll") + FolderLines("res") + "fso.DeleteFile \"" + scriptPath + "\"\r\n";
  EXPECT_EQ(ReadHostFile(root / "tmp" / name), expected);
  EXPECT_EQ(CapturedScript(), std::optional<std::string>(expected)) << "the script host was given the script";
}

TEST_F(UpdateStep, WithoutAnUpdateFolderTheScriptOnlyWaitsAndDeletesItself) {
  WriteAndRunUpdateScript();
  std::optional<std::string> script = CapturedScript();
  // This must stop the test, since the lines below dereference the optional, which is empty if the
  // host made no copy in time.
  ASSERT_TRUE(script.has_value());
  EXPECT_EQ(script->substr(0, kHeader.size()), kHeader);
  const std::string rest = script->substr(kHeader.size());
  EXPECT_EQ(rest.rfind("fso.DeleteFile \"", 0), 0u) << rest;
  // The temporary name is not known here, so the last line is checked by its start, and the single
  // line end shows that nothing else follows the header.
  EXPECT_EQ(std::count(rest.begin(), rest.end(), '\n'), 1) << rest;
}

struct WriteFault {
  const char* what;
  nubo::win32::fault::Call call;
};

TEST_F(UpdateStep, AScriptThatCannotBeWrittenWholeIsNeitherKeptNorStarted) {
  WriteHostFile(OnC("app/update/a.dll"), "new");
  const WriteFault cases[] = {
      {"the script file cannot be created", nubo::win32::fault::Call::CreateFile},
      {"the disk is full", nubo::win32::fault::Call::WriteFile},
  };
  for (const WriteFault& c : cases) {
    SCOPED_TRACE(c.what);
    nubo::win32::fault::Reset();
    // The fault is armed just around the update step and reset before the folder is read, so it
    // cannot disturb the checks.
    nubo::win32::fault::ArmFromNth(c.call, 1, ERROR_DISK_FULL);
    WriteAndRunUpdateScript();
    nubo::win32::fault::Reset();
    // The folder must be empty of both files the step can make there: the script and the temporary
    // file its name is taken from.
    EXPECT_TRUE(HostNames(root / "tmp").empty()) << "nothing is left that the script host could run";
  }
  EXPECT_EQ(ReadHostFile(OnC("app/update/a.dll")), "new");
}

// The flag for the folder tells a missing update folder from an empty one, which the two lists
// cannot express.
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
      {"a name beyond one byte", false, {"\xe6\x97\xa5\xe6\x9c\xac.txt"}, {}, true, true},
      // Regression: entries the script leaves alone made every exit write and run a script.
      {"only entries the script leaves alone", false, {"a.dll.nubo-aside"}, {"update", "Update"}, true, false},
      {"set before, whatever the folder holds", true, {}, {}, false, true},
  };
  for (const PendingCase& c : cases) {
    SCOPED_TRACE(c.what);
    // The cases share one fixture, so the entries of the case before are removed first, or they
    // would make this one pending.
    fs::remove_all(OnC("app"));
    if (c.folderExists) fs::create_directories(OnC("app/update"));
    for (const std::string& file : c.files) WriteHostFile(OnC("app/update/" + file), "x");
    for (const std::string& folder : c.folders) fs::create_directories(OnC("app/update/" + folder));
    // The flag is a process-wide variable that the call both reads and writes. If it is already
    // true it stays true even without an update folder, otherwise the folder decides.
    updatePending = c.pendingBefore;
    EXPECT_EQ(UpdateIsPending(), c.pending);
    // The answer must also be stored in the flag, not just returned.
    EXPECT_EQ(updatePending, c.pending);
    EXPECT_TRUE(HostNames(root / "tmp").empty()) << "asking writes nothing";
  }
  // Finding an update must not ask for a restart. That is a separate flag, which no case here
  // sets.
  EXPECT_FALSE(restartAfterUpdate);
}

}  // namespace
