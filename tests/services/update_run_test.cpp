// The update step end to end: the program writes the script and ends; the stand-in script host,
// a process of its own, then puts the new files and folders in place and deletes the script.
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/win32/process.h"
#include "services/update_script.h"
#include "tests/services/services_fixture.h"

namespace {

using namespace services_test;

class UpdateRun : public ServicesTest {
 protected:
  void SetUp() override {
    ServicesTest::SetUp();
    const char* bin = std::getenv("NUBO_BIN_DIR");
    ASSERT_NE(bin, nullptr) << "the tests run with NUBO_BIN_DIR set";
    const fs::path host = fs::path(bin) / "nubo-wscript";
    ASSERT_TRUE(fs::exists(host)) << host;
    setenv("NUBO_SCRIPT_HOST", host.c_str(), 1);
    setenv("NUBO_SCRIPT_SLEEP_SCALE", "0", 1);

    // The installed program next to its update.
    WriteHostFile(OnC("app/a.dll"), "old a");
    WriteHostFile(OnC("app/keep.txt"), "untouched");
    WriteHostFile(OnC("app/res/old.txt"), "old resource");
    WriteHostFile(OnC("app/update/a.dll"), "new a");
    WriteHostFile(OnC("app/update/b.dll"), "new b");
    WriteHostFile(OnC("app/update/res/new.txt"), "new resource");
    WriteHostFile(OnC("app/update/res/deep/more.txt"), "deeper");
    WriteHostFile(OnC("app/update/.svn/entries"), "skipped");
  }
  void TearDown() override {
    unsetenv("NUBO_SCRIPT_HOST");
    unsetenv("NUBO_SCRIPT_SLEEP_SCALE");
    ServicesTest::TearDown();
  }

  // The update step of a program that then ends, run in a child process of this test.
  void ExitWithUpdate() {
    EXPECT_EXIT(
        {
          if (UpdateIsPending()) WriteAndRunUpdateScript();
          ExitProcess(0);
        },
        ::testing::ExitedWithCode(0), "");
  }

  bool ScriptGone() const { return HostNames(root / "tmp").empty(); }

  void ExpectUpdated() const {
    EXPECT_EQ(ReadHostFile(OnC("app/a.dll")), "new a");
    EXPECT_EQ(ReadHostFile(OnC("app/b.dll")), "new b");
    EXPECT_EQ(ReadHostFile(OnC("app/keep.txt")), "untouched");
    EXPECT_EQ(HostNames(OnC("app/res")), (std::vector<std::string>{"deep", "new.txt"}))
        << "the old folder was replaced";
    EXPECT_EQ(ReadHostFile(OnC("app/res/deep/more.txt")), "deeper") << "a folder moves whole";
    EXPECT_EQ(HostNames(OnC("app/update")), std::vector<std::string>{".svn"}) << "emptied but for the dot entry";
    EXPECT_FALSE(fs::exists(OnC("app/.svn")));
  }
};

TEST_F(UpdateRun, TheScriptHostPutsTheUpdateInPlaceAfterTheProgramEnded) {
  GTEST_FLAG_SET(death_test_style, "fast");
  ExitWithUpdate();
  ASSERT_TRUE(WaitUntil([&] { return ScriptGone() && ReadHostFile(OnC("app/a.dll")) == "new a"; }))
      << "the script did not run to its end";
  ASSERT_TRUE(WaitUntil([&] { return HostNames(OnC("app/update")).size() == 1; }));
  ExpectUpdated();
}

// Regression: an application folder beyond one byte per character never updated, silently.
TEST_F(UpdateRun, AnApplicationFolderBeyondOneByteUpdatesThroughAUnicodeScript) {
  GTEST_FLAG_SET(death_test_style, "fast");
  const std::string folder = "\xe6\x97\xa5\xe6\x9c\xac";  // the folder C:\<two Japanese characters>
  WriteHostFile(OnC(folder + "/a.dll"), "old a");
  WriteHostFile(OnC(folder + "/update/a.dll"), "new a");
  WriteHostFile(OnC(folder + "/update/res/x.txt"), "new res");
  appDir = u"C:\\\u65e5\u672c\\";
  updateDir = appDir + u"update\\";
  exePath = appDir + u"nubocontainer.exe";
  ExitWithUpdate();
  ASSERT_TRUE(WaitUntil([&] { return ScriptGone(); })) << "the script did not run to its end";
  EXPECT_EQ(ReadHostFile(OnC(folder + "/a.dll")), "new a");
  EXPECT_EQ(ReadHostFile(OnC(folder + "/res/x.txt")), "new res");
  EXPECT_TRUE(HostNames(OnC(folder + "/update")).empty());
}

TEST_F(UpdateRun, WithRestartAfterUpdateTheProgramIsStartedAgain) {
  GTEST_FLAG_SET(death_test_style, "fast");
  // The restarted program reports the a.dll it finds.
  WriteProgram(OnC("app/nubocontainer.exe"),
               "cat \"" + OnC("app/a.dll").string() + "\" > \"" + (root / "restarted").string() + "\"\n");
  restartAfterUpdate = true;
  ExitWithUpdate();
  ASSERT_TRUE(WaitUntil([&] { return fs::exists(root / "restarted") && ScriptGone(); }));
  EXPECT_TRUE(WaitUntil([&] { return ReadHostFile(root / "restarted") == "new a"; }))
      << "the program started again on its new files";
  ExpectUpdated();
}

TEST_F(UpdateRun, WithNothingToUpdateTheTemporaryFolderIsNotTouched) {
  GTEST_FLAG_SET(death_test_style, "fast");
  fs::remove_all(OnC("app/update"));
  WriteHostFile(OnC("app/update/.svn/entries"), "skipped");
  ExitWithUpdate();
  EXPECT_TRUE(HostNames(root / "tmp").empty());
  EXPECT_EQ(ReadHostFile(OnC("app/a.dll")), "old a");
}

}  // namespace
