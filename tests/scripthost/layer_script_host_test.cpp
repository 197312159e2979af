/*
 * Runs LayerScriptHost against real files and checks each outcome twice: by the number in the
 * returned result and by what is left on disk. The moves and deletes come from a table, where a
 * fresh temporary folder is filled, one action is called with Windows-form paths, and existence is
 * then checked through host paths. The separate tests cover what a row can't express: symbolic
 * links, a redirected drive root, names holding a NUL, started programs and the sleep setting.
 * Settings are changed through scoped objects, which must be alive while the host code that reads
 * them runs.
 */
#include "platform/scripthost/layer_script_host.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "platform/win32/base.h"
#include "tests/scripthost/script_folder.h"

namespace nubo::scripthost {
namespace {

using testing_support::ScopedSetting;
using testing_support::ScriptFolder;
using testing_support::WaitUntil;

// The number of the host's failure, or 0 for success.
int NumberOf(const ActionResult& result) { return result ? result->number : 0; }

// Picks the host call for a row. The two deletes take one path, so their rows leave second empty
// and it is not read.
enum class Op { MoveFile, MoveFolder, DeleteFile, DeleteFolder };

// The rows fill this by position, so a field added or moved here shifts the values of the whole
// table.
struct FileCase {
  const char* name;
  std::vector<std::string> files;    // made before, with their own name as content
  std::vector<std::string> folders;  // made before
  Op op;
  std::string first;  // relative paths; a trailing "\" stays in the Windows form
  std::string second;
  int number;                        // 0: success
  // Existence is all that is compared afterwards, not content, so a row must use different names
  // to tell a moved file from one already there.
  std::vector<std::string> present;  // afterwards
  std::vector<std::string> absent;
};

// GoogleTest finds this by argument-dependent lookup and prints the row's name in failures instead
// of dumping the bytes of the struct.
void PrintTo(const FileCase& c, std::ostream* os) { *os << c.name; }

// GoogleTest builds a new fixture for each row, so no row sees files left by another.
class FileActions : public testing::TestWithParam<FileCase> {
 protected:
  ScriptFolder folder_;
  LayerScriptHost host_{0.0};

  // Takes a trailing backslash off before the conversion and puts it back after, because it
  // changes the meaning of a move: "app\" becomes Win("app") plus "\" and means into the folder,
  // while "b.txt" is the new name itself.
  std::string WinOf(const std::string& relative) {
    // back() on an empty string is undefined, so emptiness is tested first.
    bool into = !relative.empty() && relative.back() == '\\';
    std::string base = into ? relative.substr(0, relative.size() - 1) : relative;
    return folder_.Win(base) + (into ? "\\" : "");
  }
};

TEST_P(FileActions, FollowTheFileSystemObjectRules) {
  const FileCase& c = GetParam();
  for (const std::string& f : c.folders) folder_.MakeFolder(f);
  // Rows list files such as up/a.dll without listing up as a folder, so they rely on Write making
  // the parent folders.
  for (const std::string& f : c.files) folder_.Write(f, f);
  ActionResult result;
  switch (c.op) {
    case Op::MoveFile:
      result = host_.MoveFile(WinOf(c.first), WinOf(c.second));
      break;
    case Op::MoveFolder:
      result = host_.MoveFolder(WinOf(c.first), WinOf(c.second));
      break;
    case Op::DeleteFile:
      result = host_.DeleteFile(WinOf(c.first));
      break;
    case Op::DeleteFolder:
      result = host_.DeleteFolder(WinOf(c.first));
      break;
  }
  // EXPECT rather than ASSERT, so a wrong number still lets the checks below show what happened on
  // disk.
  EXPECT_EQ(NumberOf(result), c.number);
  for (const std::string& p : c.present) EXPECT_TRUE(folder_.Exists(p)) << p;
  for (const std::string& p : c.absent) EXPECT_FALSE(folder_.Exists(p)) << p;
}

// Expected numbers are the script language's own: 53 file not found, 58 already exists, 76 path
// not found. A thing of the wrong kind counts as missing, so MoveFile on a folder gives 53 and
// MoveFolder on a file gives 76. MoveFileOfFolderIsNotFound has no app folder either and still
// expects 53, so the source's failure wins over the destination's. The names made by the lambda
// must be unique and hold only letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Table, FileActions,
    testing::Values(
        FileCase{"MoveFileIntoFolderKeepsName",
                 {"up/a.dll"},
                 {"app"},
                 Op::MoveFile,
                 "up/a.dll",
                 "app\\",
                 0,
                 {"app/a.dll"},
                 {"up/a.dll"}},
        FileCase{"MoveFileToNameRenames", {"a.txt"}, {}, Op::MoveFile, "a.txt", "b.txt", 0, {"b.txt"}, {"a.txt"}},
        FileCase{"MoveFileOntoExistingFails",
                 {"up/a.dll", "app/a.dll"},
                 {},
                 Op::MoveFile,
                 "up/a.dll",
                 "app\\",
                 58,
                 {"up/a.dll", "app/a.dll"},
                 {}},
        FileCase{"MoveFileOfFolderIsNotFound", {}, {"up/res"}, Op::MoveFile, "up/res", "app\\", 53, {"up/res"}, {}},
        FileCase{"MoveFileIntoMissingFolder", {"a.txt"}, {}, Op::MoveFile, "a.txt", "nowhere\\", 76, {"a.txt"}, {}},
        FileCase{"MoveFileOfMissingFile", {}, {"app"}, Op::MoveFile, "gone.txt", "app\\", 53, {}, {"app/gone.txt"}},
        FileCase{"MoveFolderMovesWhole",
                 {"up/res/x.txt", "up/res/deep/y.txt"},
                 {"app"},
                 Op::MoveFolder,
                 "up/res",
                 "app\\",
                 0,
                 {"app/res/x.txt", "app/res/deep/y.txt"},
                 {"up/res"}},
        FileCase{"MoveFolderOfFileIsPathNotFound",
                 {"a.txt"},
                 {"app"},
                 Op::MoveFolder,
                 "a.txt",
                 "app\\",
                 76,
                 {"a.txt"},
                 {"app/a.txt"}},
        FileCase{"MoveFolderOntoExistingFails",
                 {"up/res/new.txt", "app/res/old.txt"},
                 {},
                 Op::MoveFolder,
                 "up/res",
                 "app\\",
                 58,
                 {"up/res/new.txt", "app/res/old.txt"},
                 {"app/res/new.txt"}},
        FileCase{"DeleteFileRemovesFile", {"a.txt", "b.txt"}, {}, Op::DeleteFile, "a.txt", "", 0, {"b.txt"}, {"a.txt"}},
        FileCase{"DeleteFileOfMissing", {}, {}, Op::DeleteFile, "a.txt", "", 53, {}, {}},
        FileCase{"DeleteFileOfFolderIsNotFound", {}, {"res"}, Op::DeleteFile, "res", "", 53, {"res"}, {}},
        FileCase{"DeleteFolderRemovesTree",
                 {"res/a", "res/b/c/d", "keep"},
                 {"res/empty"},
                 Op::DeleteFolder,
                 "res",
                 "",
                 0,
                 {"keep"},
                 {"res"}},
        FileCase{"DeleteFolderOfFile", {"a.txt"}, {}, Op::DeleteFolder, "a.txt", "", 76, {"a.txt"}, {}},
        FileCase{"DeleteFolderOfMissing", {}, {}, Op::DeleteFolder, "res", "", 76, {}, {}}),
    [](const testing::TestParamInfo<FileCase>& info) { return std::string(info.param.name); });

TEST(FolderDelete, NeverFollowsALinkOutOfTheFolder) {
  ScriptFolder folder;
  folder.Write("outside/precious.txt", "keep");
  folder.Write("outside.txt", "keep");
  folder.Write("victim/own.txt", "x");
  // ASSERT because without the links in place the rest would pass without testing anything.
  ASSERT_EQ(symlink(folder.Host("outside").c_str(), folder.Host("victim/dirlink").c_str()), 0);
  ASSERT_EQ(symlink(folder.Host("outside.txt").c_str(), folder.Host("victim/filelink").c_str()), 0);
  LayerScriptHost host(0.0);
  EXPECT_EQ(NumberOf(host.DeleteFolder(folder.Win("victim"))), 0);
  EXPECT_FALSE(folder.Exists("victim"));
  EXPECT_EQ(folder.Read("outside/precious.txt"), "keep");
  EXPECT_EQ(folder.Read("outside.txt"), "keep");
}

// Here the link is the argument itself rather than an entry met during the delete: the call
// succeeds, yet removes the link and leaves its target whole.
TEST(FolderDelete, ALinkToAFolderGoesAsALink) {
  ScriptFolder folder;
  folder.Write("real/inside.txt", "keep");
  ASSERT_EQ(symlink(folder.Host("real").c_str(), folder.Host("link").c_str()), 0);
  LayerScriptHost host(0.0);
  EXPECT_EQ(NumberOf(host.DeleteFolder(folder.Win("link"))), 0);
  EXPECT_FALSE(folder.Exists("link"));
  EXPECT_EQ(folder.Read("real/inside.txt"), "keep");
}

TEST(FolderDelete, RefusesADriveRoot) {
  ScriptFolder folder;
  ScopedSetting drives("NUBO_DRIVE_ROOT", folder.Host("drives").c_str());
  folder.Write("drives/q/file.txt", "keep");
  LayerScriptHost host(0.0);
  EXPECT_EQ(NumberOf(host.DeleteFolder("Q:\\")), 70);
  EXPECT_EQ(folder.Read("drives/q/file.txt"), "keep");
}

TEST(FileNames, ANulOrNothingIsABadName) {
  LayerScriptHost host(0.0);
  // The explicit length of 10 keeps the NUL and the b after it. Built from the literal alone, the
  // string would end at "Z:\tmp\a", a well-formed name.
  const std::string withNul("Z:\\tmp\\a\0b", 10);
  EXPECT_EQ(NumberOf(host.DeleteFile(withNul)), 52);
  EXPECT_EQ(NumberOf(host.DeleteFolder(withNul)), 52);
  EXPECT_EQ(NumberOf(host.MoveFile(withNul, "Z:\\tmp\\")), 52);
  EXPECT_EQ(NumberOf(host.DeleteFile("")), 52);
}

TEST(ShellRun, StartsTheExecutableNamedWithoutAShell) {
  ScriptFolder folder;
  // A space and shell characters in the name: the text is the program, never a command line.
  const std::string name = "run me; $(x).sh";
  // $0 is the path the script was started by, so the output lands beside it as the name plus
  // ".out".
  folder.Write(name, "#!/bin/sh\necho ran > \"$0.out\"\n");
  ASSERT_EQ(chmod(folder.Host(name).c_str(), 0755), 0);
  LayerScriptHost host(0.0);
  EXPECT_EQ(NumberOf(host.Run(folder.Win(name))), 0);
  // The program runs in its own process, so its output is polled for. Comparing the whole text
  // also keeps the wait going while the file exists but is still empty.
  EXPECT_TRUE(WaitUntil([&] { return folder.Read(name + ".out") == "ran\n"; }));
}

TEST(ShellRun, AMissingProgramIsTheFileNotFoundResult) {
  ScriptFolder folder;
  LayerScriptHost host(0.0);
  // Run reports a failed start as an HRESULT, not as a small number like 53: 0x80070002, which is
  // negative once cast to int.
  EXPECT_EQ(NumberOf(host.Run(folder.Win("missing.exe"))), static_cast<int>(HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND)));
}

// A setting counts only if the whole text is a finite number of zero or more; otherwise the scale
// is 1.0. So "1x", "-1" and "inf" fall back, while "0" is a real value and not the default.
TEST(SleepScale, ReadFromTheSetting) {
  struct Row {
    const char* setting;
    double scale;
  } rows[] = {{nullptr, 1.0}, {"", 1.0},     {"0", 0.0},  {"0.25", 0.25}, {"3", 3.0},
              {"-1", 1.0},    {"fast", 1.0}, {"1x", 1.0}, {"inf", 1.0}};
  for (const Row& row : rows) {
    ScopedSetting setting("NUBO_SCRIPT_SLEEP_SCALE", row.setting);
    // Streaming a null char pointer is undefined, so the unset row prints a word instead.
    EXPECT_DOUBLE_EQ(SleepScaleFromSetting(), row.scale) << (row.setting ? row.setting : "(unset)");
  }
}

}  // namespace
}  // namespace nubo::scripthost
