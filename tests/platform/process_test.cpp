/*
 * Starts real host programs through CreateProcessW and checks what comes back: exit codes, waits,
 * error codes and text written by the child. The fixture keeps the handles of one started program
 * at a time, so a successful Start has to be followed by Finish before the next Start overwrites
 * them. Calls that end the calling process run inside EXPECT_EXIT, in a child of the test, and
 * leave their evidence as an exit code, stderr text or a marker file.
 */
#include "platform/win32/process.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/platform/kernel_fixture.h"

namespace nubo::win32::kernel_test {
namespace {

// Upper limit in milliseconds for each wait, so a hung program fails the test after 20 seconds
// instead of blocking it.
constexpr DWORD kGenerous = 20000;

class Processes : public KernelTest {
 protected:
  // Starts the program; the handles are closed by Finish.
  BOOL Start(const std::u16string& app, std::u16string commandLine = u"", const WCHAR* folder = nullptr) {
    STARTUPINFOW startup{};
    startup.cb = 68;
    info_ = PROCESS_INFORMATION{};
    // The command line is taken by value because CreateProcessW wants a writable buffer, and an
    // empty one is passed as null.
    return CreateProcessW(app.c_str(), commandLine.empty() ? nullptr : commandLine.data(), nullptr, nullptr, FALSE, 0,
                          nullptr, folder, &startup, &info_);
  }
  // Waits for the started program; its exit code, as both of its handles tell it.
  DWORD Finish() {
    EXPECT_EQ(WaitForSingleObject(info_.hProcess, kGenerous), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(info_.hThread, kGenerous), WAIT_OBJECT_0);
    // The two start values differ, so calls that store nothing cannot make the comparison below
    // pass.
    DWORD code = 12345, threadCode = 54321;
    EXPECT_TRUE(GetExitCodeProcess(info_.hProcess, &code));
    EXPECT_TRUE(GetExitCodeThread(info_.hThread, &threadCode));
    EXPECT_EQ(threadCode, code);
    EXPECT_TRUE(CloseHandle(info_.hProcess));
    EXPECT_TRUE(CloseHandle(info_.hThread));
    return code;
  }

  PROCESS_INFORMATION info_{};
};

TEST_F(Processes, ARealExecutableRunsAndReportsItsExitCode) {
  ASSERT_TRUE(Start(u"Z:\\bin\\true"));
  EXPECT_EQ(info_.dwProcessId, info_.dwThreadId);
  EXPECT_NE(info_.dwProcessId, GetCurrentProcessId());
  EXPECT_EQ(Finish(), 0u);
  // Forward and doubled slashes must reach the same host folder as the backslash form above.
  ASSERT_TRUE(Start(u"Z:/bin//false"));
  EXPECT_EQ(Finish(), 1u);
  ASSERT_TRUE(Start(u"Z:\\bin\\sh", u"sh -c \"exit 7\""));
  EXPECT_EQ(Finish(), 7u);
}

TEST_F(Processes, TheCommandLineIsSplitByThePlatformsQuotingRules) {
  std::u16string line = u"sh -c \"printf '%s|' \\\"$@\\\" > out\" sh \"a b\" c\\\"d e\\f \"g\\\\\" \"\"";
  ASSERT_TRUE(Start(u"Z:\\bin\\sh", line, Win().c_str()));
  EXPECT_EQ(Finish(), 0u);
  EXPECT_EQ(ReadHostFile(Host("out")), "a b|c\"d|e\\f|g\\||");
}

TEST_F(Processes, ARunningProcessIsStillActiveUntilItEnds) {
  // The child loops until the file go exists, so it is certain to be running during the checks
  // before that file is written.
  ASSERT_TRUE(Start(u"Z:\\bin\\sh", u"sh -c \"while [ ! -e go ]; do sleep 0.05; done\"", Win().c_str()));
  DWORD code = 0;
  EXPECT_TRUE(GetExitCodeProcess(info_.hProcess, &code));
  EXPECT_EQ(code, STILL_ACTIVE);
  EXPECT_EQ(WaitForSingleObject(info_.hProcess, 0), WAIT_TIMEOUT);
  WriteHostFile(Host("go"), "");
  EXPECT_EQ(Finish(), 0u);
}

struct StartFailure {
  const char* name;
  std::u16string app;
  DWORD error;
};

TEST_F(Processes, FailuresToStartAreKnownWhenTheCallReturns) {
  WriteHostFile(Host("plain"), "#!/bin/sh\nexit 0\n");
  // The script itself is valid; only the absent execute permission can stop it.
  chmod(Host("plain").c_str(), 0644);
  WriteHostFile(Host("garbage"), std::string("\x7f\x01\x02junk", 7));
  // Here the execute permission is granted, leaving the contents as the only reason to fail.
  chmod(Host("garbage").c_str(), 0755);
  std::filesystem::create_directory(Host("dir"));
  const StartFailure cases[] = {
      {"missing file", Win(u"absent"), ERROR_FILE_NOT_FOUND},
      {"missing folder", Win(u"nodir\\x"), ERROR_PATH_NOT_FOUND},
      {"not executable", Win(u"plain"), ERROR_ACCESS_DENIED},
      {"a folder", Win(u"dir"), ERROR_ACCESS_DENIED},
      {"not a program", Win(u"garbage"), ERROR_BAD_EXE_FORMAT},
      {"bad name", Win(u"a<b"), ERROR_INVALID_NAME},
  };
  for (const StartFailure& c : cases) {
    SCOPED_TRACE(c.name);
    // Two neighbouring rows expect ERROR_ACCESS_DENIED, so without this reset a code left by one
    // could pass for the other's.
    SetLastError(kMarker);
    ExpectFailure(Start(c.app), FALSE, c.error);
  }
}

TEST_F(Processes, BadArgumentsAreRefused) {
  STARTUPINFOW startup{};
  PROCESS_INFORMATION info{};
  // The explicit zero plus the literal's own terminator give the double zero that ends an
  // environment block.
  char environment[] = "A=1\0";
  struct Case {
    const char* name;
    const WCHAR* app;
    LPVOID environment;
    LPSTARTUPINFOW startup;
    LPPROCESS_INFORMATION info;
    DWORD error;
  } cases[] = {
      {"no startup info", u"Z:\\bin\\true", nullptr, nullptr, &info, ERROR_INVALID_PARAMETER},
      {"no process information", u"Z:\\bin\\true", nullptr, &startup, nullptr, ERROR_INVALID_PARAMETER},
      {"no program at all", nullptr, nullptr, &startup, &info, ERROR_INVALID_PARAMETER},
      {"an environment block", u"Z:\\bin\\true", environment, &startup, &info, ERROR_NOT_SUPPORTED},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetLastError(kMarker);
    ExpectFailure(CreateProcessW(c.app, nullptr, nullptr, nullptr, FALSE, 0, c.environment, nullptr, c.startup, c.info),
                  FALSE, c.error);
  }
  SetLastError(kMarker);
  // The program exists, so the error can only come from the starting folder.
  ExpectFailure(Start(u"Z:\\bin\\true", u"", Win(u"nowhere").c_str()), FALSE, ERROR_DIRECTORY);
}

TEST_F(Processes, AStartedProcessOutlivesItsParent) {
  std::filesystem::path marker = Host("outlived");
  // The delay makes the shell write its marker after the process that started it has exited.
  std::u16string line = u"sh -c \"sleep 0.3; echo done > '" + Utf16FromUtf8(marker.string()) + u"'\"";
  EXPECT_EXIT(
      {
        STARTUPINFOW startup{};
        startup.cb = 68;
        PROCESS_INFORMATION info{};
        if (!CreateProcessW(u"Z:\\bin\\sh", line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                            &info)) {
          ExitProcess(2);
        }
        ExitProcess(0);
      },
      ::testing::ExitedWithCode(0), "");
  // Waiting for something to happen, not timing it.
  for (int i = 0; i < 400 && ReadHostFile(marker) != "done\n"; ++i) Sleep(50);
  // Polling stops after 400 sleeps of 50 ms, about 20 seconds, so a lost child fails here.
  EXPECT_EQ(ReadHostFile(marker), "done\n");
}

// Leaves a file behind because the destructor would run in another process, where a variable could
// not report it.
struct WritesWhenDestroyed {
  std::filesystem::path path;
  ~WritesWhenDestroyed() { std::ofstream(path) << "destructor ran"; }
};

TEST_F(Processes, ExitProcessFlushesOutputAndRunsNothingElse) {
  std::filesystem::path marker = Host("destroyed");
  EXPECT_EXIT(
      {
        static WritesWhenDestroyed guard{marker};
        static char buffer[256];
        setvbuf(stderr, buffer, _IOFBF, sizeof buffer);
        fputs("pending text", stderr);
        ExitProcess(3);
      },
      ::testing::ExitedWithCode(3), "pending text");
  EXPECT_FALSE(std::filesystem::exists(marker)) << "static destructors ran";
}

TEST(DebugOutput, GoesToStandardErrorAsOneLine) {
  struct Case {
    const WCHAR* text;
    const char* written;
  } cases[] = {
      {u"CreateProcess failed!ERROR: 2", "CreateProcess failed!ERROR: 2\n"},
      {u"already ended\n", "already ended\n"},
      {u"caf\u00e9", "caf\xc3\xa9\n"},
      {u"", "\n"},
      {nullptr, ""},
  };
  // A newline is added only where the text lacks one; an empty string still gives a line, while
  // null writes nothing.
  for (const Case& c : cases) {
    ::testing::internal::CaptureStderr();
    OutputDebugStringW(c.text);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.written);
  }
}

}  // namespace
}  // namespace nubo::win32::kernel_test
