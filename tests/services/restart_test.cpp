// "Restart": a new instance of the executable is started and this process ends with 0 at once; an
// executable that cannot be started leaves only the debug text with its error number. Each case
// runs in a child process of the test, since the call never returns.
#include "services/restart.h"

#include <gtest/gtest.h>
#include <gmock/gmock.h>

#include "bridge/invoke_xml.h"
#include "platform/win32/paths.h"
#include "platform/win32/process.h"
#include "router/call_router.h"
#include "tests/services/services_fixture.h"

namespace {

using namespace services_test;

class Restart : public ServicesTest {
 protected:
  void SetUp() override {
    ServicesTest::SetUp();
    GTEST_FLAG_SET(death_test_style, "fast");
    // The harmless program that stands in for the executable: it notes that it ran, and where.
    WriteProgram(root / "program", "pwd > \"" + (root / "started.tmp").string() + "\"\nmv \"" +
                                       (root / "started.tmp").string() + "\" \"" + (root / "started").string() +
                                       "\"\n");
  }

  std::u16string Windows(const fs::path& host) const { return nubo::win32::WindowsPathFromHost(host.string()); }

  // What the new instance wrote once it ran, or none.
  std::optional<std::string> Started() const { return ReadHostOnceMade(root / "started"); }
};

TEST_F(Restart, StartsANewInstanceAndEndsWithZero) {
  exePath = Windows(root / "program");
  EXPECT_EXIT(RestartSelf(), ::testing::ExitedWithCode(0), ::testing::Not(::testing::HasSubstr("CreateProcess")));
  std::optional<std::string> started = Started();
  ASSERT_TRUE(started.has_value()) << "the new instance did not run";
  EXPECT_EQ(*started, (root / "cwd").string() + "\n") << "it starts in this process's current directory";
}

TEST_F(Restart, TheRouterRestartsOnTheCall) {
  exePath = Windows(root / "program");
  BridgeContext context;
  EXPECT_EXIT(CallRouter::Route(BuildInvokeXml(u"Restart", {}), context), ::testing::ExitedWithCode(0), "");
  EXPECT_TRUE(Started().has_value());
}

// Where the stand-in for the file stream services notes how long it was given.
std::string waitNote;

bool NoteTheWaitAndTimeOut(DWORD milliseconds) {
  WriteHostFile(waitNote, std::to_string(milliseconds));
  return false;
}

TEST_F(Restart, WaitsForTheAcceptedFileWorkAtMostTenSecondsAndThenRestartsAnyway) {
  exePath = Windows(root / "program");
  waitNote = (root / "waited").string();
  finishAcceptedFileWork = &NoteTheWaitAndTimeOut;
  EXPECT_EXIT(RestartSelf(), ::testing::ExitedWithCode(0), "");
  finishAcceptedFileWork = nullptr;
  EXPECT_EQ(ReadHostFile(root / "waited"), "10000");
  EXPECT_TRUE(Started().has_value()) << "a wait that timed out still restarts";
}

struct Unstartable {
  const char* what;
  std::string path;  // under the test's root
  bool makeFolder;
  bool makePlainFile;
  DWORD error;
};

TEST_F(Restart, AnExecutableThatCannotStartGivesTheDebugTextAndStillEndsWithZero) {
  const Unstartable cases[] = {
      {"a missing file", "missing.exe", false, false, ERROR_FILE_NOT_FOUND},
      {"a missing folder", "gone/app.exe", false, false, ERROR_PATH_NOT_FOUND},
      {"a folder", "folder", true, false, ERROR_ACCESS_DENIED},
      {"a file that is no program", "plain.txt", false, true, ERROR_ACCESS_DENIED},
  };
  for (const Unstartable& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.makeFolder) fs::create_directories(root / c.path);
    if (c.makePlainFile) WriteHostFile(root / c.path, "text");
    exePath = Windows(root / c.path);
    const std::string text = "CreateProcess failed!ERROR: " + std::to_string(c.error) + "\n";
    EXPECT_EXIT(RestartSelf(), ::testing::ExitedWithCode(0), ::testing::HasSubstr(text));
  }
}

TEST_F(Restart, OnlyTheExactNameRestarts) {
  exePath = Windows(root / "program");
  // A restart would end the child with 0; the other names leave it to end with 7.
  EXPECT_EXIT(
      {
        BridgeContext context;
        const bool empty = CallRouter::Route(BuildInvokeXml(u"restart", {}), context).empty() &&
                           CallRouter::Route(BuildInvokeXml(u"RestartNow", {}), context).empty();
        ExitProcess(empty ? 7 : 8);
      },
      ::testing::ExitedWithCode(7), "");
}

}  // namespace
