// The update step: at exit, a script moves the files and folders of update\ over the program's
// own once the program has ended. The script host's waits are made instant
// (NUBO_SCRIPT_SLEEP_SCALE=0), and the test waits for the host, a process the program leaves.
#include <gtest/gtest.h>

#include "tests/e2e/e2e_harness.h"

namespace e2e {
namespace {

const char kNewMovie[] = "trace('the updated movie plays'); ExternalInterface.call('Close');\n";

TEST(ProgramUpdate, FilesAndFoldersOfTheUpdateFolderReplaceTheProgramsAfterExit) {
  AppFolder app;
  app.UseMovie("close_at_once");
  app.WriteFile("notes.txt", "old notes");
  app.WriteFile("res/old.txt", "old resource");
  app.WriteFile("update/notes.txt", "new notes");
  app.WriteFile("update/res/new.txt", "new resource");
  app.WriteFile("update/flashModules/Kestrel.swf", kNewMovie);
  app.WriteFile("update/.svn/entries", "skipped: its name begins with a dot");

  const RunResult run = app.Run();

  ASSERT_FALSE(run.timedOut);
  EXPECT_TRUE(run.ExitedWith(0)) << run.err;
  EXPECT_EQ(run.OutLines(), std::vector<std::string>{"closing"});
  // The script host ran as a process of its own, after the program.
  ASSERT_EQ(run.leftBehind.size(), 1u);
  EXPECT_TRUE(run.leftBehind[0].exited);
  EXPECT_EQ(run.leftBehind[0].code, 0);

  EXPECT_EQ(app.ReadFile("notes.txt"), "new notes");
  // Folders are replaced whole.
  EXPECT_EQ(app.ReadFile("res/new.txt"), "new resource");
  EXPECT_FALSE(app.Exists("res/old.txt"));
  EXPECT_FALSE(app.Exists(".svn"));
  // The update folder is emptied, not removed; the dot entry stays.
  EXPECT_FALSE(app.Exists("update/notes.txt"));
  EXPECT_FALSE(app.Exists("update/res"));
  EXPECT_TRUE(app.Exists("update/.svn/entries"));
  // The script deleted itself from the temporary folder.
  EXPECT_TRUE(fs::is_empty(app.temp()));

  // The next start plays the updated main module, and with nothing left to update writes no script.
  fs::remove_all(app.root() / "update" / ".svn");
  const RunResult next = app.Run();
  EXPECT_TRUE(next.ExitedWith(0)) << next.err;
  EXPECT_EQ(next.OutLines(), std::vector<std::string>{"the updated movie plays"});
  EXPECT_TRUE(next.leftBehind.empty());
  EXPECT_TRUE(fs::is_empty(app.temp()));
}

TEST(ProgramUpdate, WithoutAnUpdateFolderTheTemporaryFolderIsNotTouched) {
  AppFolder app;
  app.UseMovie("close_at_once");
  app.WriteFile("notes.txt", "old notes");

  const RunResult run = app.Run();

  EXPECT_TRUE(run.ExitedWith(0)) << run.err;
  EXPECT_TRUE(run.leftBehind.empty());
  EXPECT_TRUE(fs::is_empty(app.temp()));
  EXPECT_EQ(app.ReadFile("notes.txt"), "old notes");
}

}  // namespace
}  // namespace e2e
