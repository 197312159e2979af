// The layer's fault switch itself: which call an arming reaches, what it does to it, and that it
// leaves every other call alone. The shell's fault tests rely on each row here.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/platform/kernel_fixture.h"

namespace nubo::win32::kernel_test {
namespace {

// One WriteFile of eight bytes: whether it succeeded, how many bytes it wrote, the error it left.
struct WriteOutcome {
  bool ok;
  DWORD written;
  DWORD error;  // kMarker when it succeeded
  bool operator==(const WriteOutcome&) const = default;
};

// Lets a failed comparison print readable text instead of raw bytes.
std::ostream& operator<<(std::ostream& out, const WriteOutcome& w) {
  return out << (w.ok ? "ok " : "failed ") << w.written << " error " << w.error;
}

struct ArmCase {
  const char* what;
  // A plain function pointer, so the lambdas in the table cannot capture anything.
  void (*arm)();
  std::vector<WriteOutcome> calls;  // the outcome of each call, in order
};

class FaultSwitch : public KernelTest {};

TEST_F(FaultSwitch, WriteFileCallsGetTheirArmedEffectInTurn) {
  // A short write still reports success and leaves the last error alone. Only the count, 4 of 8,
  // gives it away.
  const WriteOutcome full{true, 8, kMarker}, half{true, 4, kMarker}, diskFull{false, 0, ERROR_DISK_FULL};
  // Calls are numbered from 1, counted from the arming. ArmShortThenFail takes the first call
  // affected, then how many come up short: with 2 and 2, call 1 is full, calls 2 and 3 are short,
  // and from call 4 on they fail.
  const ArmCase cases[] = {
      {"nothing armed", [] {}, {full, full, full}},
      {"the second call fails once",
       [] { fault::Arm(fault::Call::WriteFile, 2, fault::Effect::Fail, ERROR_DISK_FULL); },
       {full, diskFull, full}},
      {"the first call comes up short once",
       [] { fault::Arm(fault::Call::WriteFile, 1, fault::Effect::Short); },
       {half, full, full}},
      {"from the second call every call fails",
       [] { fault::ArmFromNth(fault::Call::WriteFile, 2, ERROR_DISK_FULL); },
       {full, diskFull, diskFull, diskFull}},
      {"the first call short, then full",
       [] { fault::ArmShortThenFail(fault::Call::WriteFile, 1, 1, ERROR_DISK_FULL); },
       {half, diskFull, diskFull}},
      {"from the second call two short, then full",
       [] { fault::ArmShortThenFail(fault::Call::WriteFile, 2, 2, ERROR_DISK_FULL); },
       {full, half, half, diskFull, diskFull}},
      {"another kind armed leaves writes alone",
       [] { fault::ArmFromNth(fault::Call::CreateFile, 1, ERROR_ACCESS_DENIED); },
       {full, full}},
  };
  for (const ArmCase& c : cases) {
    SCOPED_TRACE(c.what);
    fault::Reset();
    HANDLE file = Open(u"w", GENERIC_WRITE, 0, CREATE_ALWAYS);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    // Armed only after the file is open, because the last row would otherwise make Open itself
    // fail.
    c.arm();
    std::string expected;
    for (size_t i = 0; i < c.calls.size(); ++i) {
      SCOPED_TRACE(testing::Message() << "call " << i + 1);
      // Starts at 99 so that the 0 expected of a failed call must have been written by it.
      DWORD written = 99;
      SetLastError(kMarker);
      const bool ok = WriteFile(file, "01234567", 8, &written, nullptr) != FALSE;
      EXPECT_EQ((WriteOutcome{ok, written, GetLastError()}), c.calls[i]);
      // Builds the file from the reported counts. Full, short, short and then failures gives 8 + 4
      // + 4 = 16 bytes.
      expected.append("01234567", c.calls[i].written);
    }
    fault::Reset();
    EXPECT_TRUE(CloseHandle(file));
    EXPECT_EQ(ReadHostFile(Host("w")), expected) << "only what the calls reported reached the file";
  }
}

TEST_F(FaultSwitch, ResetDisarmsEveryKind) {
  // Three kinds are armed in three different ways, each to strike at the first call. After one
  // Reset the same three kinds of call must succeed.
  fault::ArmFromNth(fault::Call::CreateFile, 1, ERROR_ACCESS_DENIED);
  fault::ArmShortThenFail(fault::Call::WriteFile, 1, 3, ERROR_DISK_FULL);
  fault::Arm(fault::Call::CreateEvent, 1, fault::Effect::Fail, ERROR_NOT_ENOUGH_MEMORY);
  fault::Reset();
  HANDLE file = Open(u"r", GENERIC_WRITE, 0, CREATE_ALWAYS);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  DWORD written = 0;
  EXPECT_TRUE(WriteFile(file, "abc", 3, &written, nullptr));
  EXPECT_EQ(written, 3u);
  EXPECT_TRUE(CloseHandle(file));
  HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  EXPECT_NE(event, nullptr);
  if (event) CloseHandle(event);
}

}  // namespace
}  // namespace nubo::win32::kernel_test
