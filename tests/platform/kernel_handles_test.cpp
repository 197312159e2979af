/*
 * Checks how the kernel calls treat handles that are closed, reserved, made up or of another kind.
 * EveryHandleCall wraps each call in a named function that answers whether it failed, and
 * ExpectEveryCallRefuses runs one handle through that table, expecting failure and
 * ERROR_INVALID_HANDLE. The tests differ in the handle they feed in and in the calls they leave
 * out as belonging to its kind. The fixture compares the count of open handles before and after,
 * so a test must close what it opened.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "tests/platform/kernel_fixture.h"

namespace nubo::win32::kernel_test {
namespace {

using KernelHandles = KernelTest;

struct HandleCall {
  const char* name;
  std::function<bool(HANDLE)> fails;  // true when the call returned its failure value
};

// Every call that takes a kernel handle, each reporting whether it failed.
std::vector<HandleCall> EveryHandleCall() {
  // The lambdas capture nothing and write into these statics, which outlive the returned table. No
  // check reads their contents, so the calls can share them.
  static char buffer[8];
  static DWORD count, code;
  static WIN32_FIND_DATAW data;
  // The two closing calls stand last, so if one wrongly accepted a handle, the calls before it
  // would already have met that handle open.
  return {
      {"ReadFile", [](HANDLE h) { return !ReadFile(h, buffer, 8, &count, nullptr); }},
      {"WriteFile", [](HANDLE h) { return !WriteFile(h, "x", 1, &count, nullptr); }},
      {"SetFilePointer", [](HANDLE h) { return SetFilePointer(h, 0, nullptr, FILE_END) == INVALID_SET_FILE_POINTER; }},
      {"SetEndOfFile", [](HANDLE h) { return !SetEndOfFile(h); }},
      {"GetFileSize", [](HANDLE h) { return GetFileSize(h, nullptr) == INVALID_FILE_SIZE; }},
      {"FlushFileBuffers", [](HANDLE h) { return !FlushFileBuffers(h); }},
      {"SetEvent", [](HANDLE h) { return !SetEvent(h); }},
      {"ResetEvent", [](HANDLE h) { return !ResetEvent(h); }},
      {"WaitForSingleObject", [](HANDLE h) { return WaitForSingleObject(h, 0) == WAIT_FAILED; }},
      {"GetExitCodeThread", [](HANDLE h) { return !GetExitCodeThread(h, &code); }},
      {"GetExitCodeProcess", [](HANDLE h) { return !GetExitCodeProcess(h, &code); }},
      {"FindNextFileW", [](HANDLE h) { return !FindNextFileW(h, &data); }},
      {"FindClose", [](HANDLE h) { return !FindClose(h); }},
      {"CloseHandle", [](HANDLE h) { return !CloseHandle(h); }},
  };
}

void ExpectEveryCallRefuses(HANDLE handle, const std::vector<std::string>& except = {}) {
  for (const HandleCall& call : EveryHandleCall()) {
    if (std::find(except.begin(), except.end(), call.name) != except.end()) continue;
    SCOPED_TRACE(call.name);
    // Set anew for each call, since the call before left ERROR_INVALID_HANDLE and a call that
    // fails without setting an error would otherwise pass.
    SetLastError(kMarker);
    EXPECT_TRUE(call.fails(handle));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  }
}

TEST_F(KernelHandles, AClosedHandleIsRefusedByEveryCall) {
  NUBO_LAYER_ONLY("handle values are never reused, so a closed handle always fails; the platform reuses them");
  HANDLE file = Open(u"f", GENERIC_READ | GENERIC_WRITE, 0, CREATE_ALWAYS);
  HANDLE event = CreateEventW(nullptr, TRUE, TRUE, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  ASSERT_NE(event, nullptr);
  ASSERT_TRUE(CloseHandle(file));
  ASSERT_TRUE(CloseHandle(event));
  ExpectEveryCallRefuses(file);
  ExpectEveryCallRefuses(event);
}

TEST_F(KernelHandles, TheReservedValuesAreNoHandles) {
  NUBO_LAYER_ONLY(
      "a value never given out is refused as no handle; on the platform its use is undefined (Wine faults)");
  // Null is what a failed CreateEventW returns and INVALID_HANDLE_VALUE what a failed CreateFileW
  // returns, so an unchecked result meets a refusal here.
  ExpectEveryCallRefuses(nullptr);
  ExpectEveryCallRefuses(INVALID_HANDLE_VALUE);
  ExpectEveryCallRefuses(reinterpret_cast<HANDLE>(0x7777770));
}

// Regression: a stale handle must never reach the file opened after it.
TEST_F(KernelHandles, AStaleHandleNeverReachesALaterFile) {
  NUBO_LAYER_ONLY(
      "handle values are never reused, so a stale handle never reaches a later file; the platform reuses them");
  HANDLE first = Open(u"first", GENERIC_WRITE, 0, CREATE_ALWAYS);
  ASSERT_TRUE(CloseHandle(first));
  HANDLE second = Open(u"second", GENERIC_WRITE, 0, CREATE_ALWAYS);
  // Equal values would make the write below a legal one to the second file, so the test stops
  // here.
  ASSERT_NE(second, first);
  DWORD written = 0;
  EXPECT_FALSE(WriteFile(first, "stale", 5, &written, nullptr));
  EXPECT_TRUE(CloseHandle(second));
  EXPECT_EQ(ReadHostFile(Host("second")), "");
}

TEST_F(KernelHandles, AHandleOfTheWrongKindIsRefused) {
  NUBO_LAYER_ONLY(
      "every call refuses a handle of another kind; on the platform a kernel handle passed as a find handle is "
      "undefined (Wine faults)");
  HANDLE file = Open(u"f", GENERIC_READ | GENERIC_WRITE, 0, CREATE_ALWAYS);
  HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  WIN32_FIND_DATAW data;
  HANDLE find = FindFirstFileW(Win(u"*").c_str(), &data);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  ASSERT_NE(event, nullptr);
  ASSERT_NE(find, INVALID_HANDLE_VALUE);

  // Each refuses the calls of the other kinds; the closing calls are tried last, below.
  {
    SCOPED_TRACE("event");
    // CloseHandle is left out because it would succeed and end the event, which the checks below
    // still use.
    ExpectEveryCallRefuses(event, {"SetEvent", "ResetEvent", "WaitForSingleObject", "CloseHandle"});
  }
  {
    SCOPED_TRACE("file");
    ExpectEveryCallRefuses(file, {"ReadFile", "WriteFile", "SetFilePointer", "SetEndOfFile", "GetFileSize",
                                  "FlushFileBuffers", "CloseHandle"});
  }
  {
    SCOPED_TRACE("find");
    // CloseHandle is not among the exceptions: a find handle must be closed by FindClose.
    ExpectEveryCallRefuses(find, {"FindNextFileW", "FindClose"});
  }
  // None of the refused calls closed anything.
  EXPECT_TRUE(SetEvent(event));
  EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_OBJECT_0);
  EXPECT_EQ(GetFileSize(file, nullptr), 0u);
  // The folder holds ".", ".." and f, and FindFirstFileW took only the first, so an entry is left
  // to find.
  EXPECT_TRUE(FindNextFileW(find, &data));
  EXPECT_TRUE(CloseHandle(event));
  EXPECT_TRUE(CloseHandle(file));
  EXPECT_TRUE(FindClose(find));
}

}  // namespace
}  // namespace nubo::win32::kernel_test
