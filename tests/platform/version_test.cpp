/*
 * Checks what GetVersionExW and GetSystemInfo write into the caller's record. The records are
 * filled with 0xAB bytes before the call, so a field that was written can be told from one that
 * was left alone. The fixture tests steer the reported version through the NUBO_WINVER environment
 * variable, while the plain ones take whatever version is current. The processor, page size and
 * architecture are compared with what the build and the host say of themselves.
 */
#include "platform/win32/version.h"

#include <gtest/gtest.h>
#ifndef _WIN32
#include <unistd.h>
#endif

#include <cstdlib>
#include <string>
#include <thread>

#include "tests/platform/layer_seam.h"
#include "tests/support/scoped_setting.h"

namespace {

// No test expects this value, so a check of the last error passes only when the call under test
// set it.
constexpr DWORD kMarker = 0xDEADBEEF;

// Sets NUBO_WINVER for one test and puts the old value back.
class VersionSetting : public testing::Test {
 protected:
  void SetUp() override {
    NUBO_LAYER_ONLY("the version to report is a setting of the layer (NUBO_WINVER)");
    // The text is copied because the pointer from getenv may go stale once the variable changes;
    // had_ keeps an unset variable apart from one set to an empty string.
    const char* old = std::getenv("NUBO_WINVER");
    had_ = old != nullptr;
    if (old) old_ = old;
  }
  void TearDown() override {
    if (had_) setenv("NUBO_WINVER", old_.c_str(), 1);
    else unsetenv("NUBO_WINVER");
  }
  // Null removes the variable and "" leaves it set but empty; the first two rows of the table
  // below need both.
  void Set(const char* value) {
    if (value) setenv("NUBO_WINVER", value, 1);
    else unsetenv("NUBO_WINVER");
  }

 private:
  bool had_ = false;
  std::string old_;
};

// The size goes in after the fill because the call reads it to choose the record: 20 bytes for
// five DWORDs, 256 for 128 UTF-16 units, 6 for three WORDs and 2 for two BYTEs make 284. The
// result goes out through ok, so the caller can also look at the record of a failed call.
OSVERSIONINFOEXW Ask(BOOL& ok) {
  OSVERSIONINFOEXW info;
  std::memset(&info, 0xAB, sizeof info);
  info.dwOSVersionInfoSize = 284;
  SetLastError(kMarker);
  ok = GetVersionExW(reinterpret_cast<LPOSVERSIONINFOW>(&info));
  return info;
}

struct VersionCase {
  const char* setting;  // null: unset
  DWORD major, minor, build, platform;
  BYTE product;
  WORD suite, spMajor, spMinor;
  std::u16string csd;
};

TEST_F(VersionSetting, ReportsTheSettingOrTheDefault) {
  // A known major.minor brings its own build: 6.1 gives 7601, while 7.3 has none and gives 0. Each
  // option replaces its own field and leaves the others at their defaults, so suite=0x0300 changes
  // the suite mask alone and sp=4.1 splits into 4 and 1. Spaces around the setting and after the
  // comma do not count.
  const VersionCase cases[] = {
      {nullptr, 10, 0, 19045, VER_PLATFORM_WIN32_NT, VER_NT_WORKSTATION, VER_SUITE_SINGLEUSERTS, 0, 0, u""},
      {"", 10, 0, 19045, 2, 1, 0x0100, 0, 0, u""},
      {"6.1", 6, 1, 7601, 2, 1, 0x0100, 0, 0, u""},
      {" 6.2 ", 6, 2, 9200, 2, 1, 0x0100, 0, 0, u""},
      {"5.1,suite=0x0300", 5, 1, 2600, 2, 1, 0x0300, 0, 0, u""},
      {"5.2, product=3", 5, 2, 3790, 2, 3, 0x0100, 0, 0, u""},
      {"4.0,platform=1", 4, 0, 1381, 1, 1, 0x0100, 0, 0, u""},
      {"5.1.2600,sp=3,csd=Service Pack 3", 5, 1, 2600, 2, 1, 0x0100, 3, 0, u"Service Pack 3"},
      {"5.0,suite=2,sp=4.1", 5, 0, 2195, 2, 1, 0x0002, 4, 1, u""},
      {"7.3", 7, 3, 0, 2, 1, 0x0100, 0, 0, u""},
  };
  for (const VersionCase& c : cases) {
    SCOPED_TRACE(c.setting ? c.setting : "(unset)");
    Set(c.setting);
    BOOL ok = FALSE;
    OSVERSIONINFOEXW info = Ask(ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(info.dwOSVersionInfoSize, 284u);
    EXPECT_EQ(info.dwMajorVersion, c.major);
    EXPECT_EQ(info.dwMinorVersion, c.minor);
    EXPECT_EQ(info.dwBuildNumber, c.build);
    EXPECT_EQ(info.dwPlatformId, c.platform);
    EXPECT_EQ(info.wProductType, c.product);
    EXPECT_EQ(info.wSuiteMask, c.suite);
    EXPECT_EQ(info.wServicePackMajor, c.spMajor);
    EXPECT_EQ(info.wServicePackMinor, c.spMinor);
    EXPECT_EQ(info.wReserved, 0);
    // Reading the array as a string needs the terminator the call writes even for an empty text,
    // as the 0xAB fill holds no zero.
    EXPECT_EQ(std::u16string(info.szCSDVersion), c.csd);
  }
}

TEST_F(VersionSetting, AnUnreadableSettingFails) {
  // The numeric limits are tried one step past the end: 0x10000 does not fit the 16-bit suite mask
  // and 256 does not fit the one-byte product type. A trailing comma, an unknown key and a csd
  // text outside ASCII fail the whole setting too.
  for (const char* setting :
       {"10", "ten", "6.1.2.3", "6.", ".1", "6.1,", "6.1,color=red", "6.1,product=x", "6.1,suite=0x10000",
        "6.1,product=256", "5.1,sp=", "6.1,csd=caf\xc3\xa9", "99999999999.0"}) {
    SCOPED_TRACE(setting);
    Set(setting);
    // Starts as TRUE so that the FALSE must come from the call.
    BOOL ok = TRUE;
    Ask(ok);
    EXPECT_FALSE(ok);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_DATA);
  }
}

TEST(Version, TheSizeFieldChoosesTheRecord) {
  BOOL ok = FALSE;
  const DWORD major = Ask(ok).dwMajorVersion;
  ASSERT_TRUE(ok);
  // The short record is filled and nothing past it is touched.
  OSVERSIONINFOEXW info;
  std::memset(&info, 0xAB, sizeof info);
  // The short record is 276 bytes, the full one without its last 8, which hold the service pack,
  // suite, product and reserved fields.
  info.dwOSVersionInfoSize = sizeof(OSVERSIONINFOW);
  ASSERT_TRUE(GetVersionExW(reinterpret_cast<LPOSVERSIONINFOW>(&info)));
  EXPECT_EQ(info.dwMajorVersion, major);
  EXPECT_EQ(info.wSuiteMask, 0xABAB);
  EXPECT_EQ(info.wProductType, 0xAB);
}

// A record of any other size is refused and left alone; the last error it leaves, when asked.
void ExpectWrongSizesRefused(bool checkError) {
  // 275, 283 and 285 lie one byte off the two accepted sizes, 276 and 284, so a check by range
  // instead of equality would show.
  for (DWORD size : {0u, 20u, 275u, 283u, 285u, 1000u}) {
    SCOPED_TRACE(size);
    OSVERSIONINFOEXW info;
    std::memset(&info, 0xAB, sizeof info);
    info.dwOSVersionInfoSize = size;
    SetLastError(kMarker);
    EXPECT_FALSE(GetVersionExW(reinterpret_cast<LPOSVERSIONINFOW>(&info)));
    if (checkError) {
      EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    }
    EXPECT_EQ(info.dwMajorVersion, 0xABABABABu);
  }
}

TEST(Version, ARecordOfAnotherSizeIsRefused) { ExpectWrongSizesRefused(false); }

// Kept apart from the test above so that the gap covers the error code alone and the refusal
// itself is still checked there.
TEST(Version, ARecordOfAnotherSizeSaysTheBufferIsTooSmall) {
  NUBO_WINE_GAP("a record of the wrong size is refused without ERROR_INSUFFICIENT_BUFFER");
  ExpectWrongSizesRefused(true);
}

TEST(Version, ANullRecordIsRefused) {
  NUBO_LAYER_ONLY("a null record is refused; the platform faults");
  SetLastError(kMarker);
  EXPECT_FALSE(GetVersionExW(static_cast<LPOSVERSIONINFOW>(nullptr)));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST(SystemInfo, AnswersTheHost) {
  SYSTEM_INFO info;
  std::memset(&info, 0xAB, sizeof info);
  GetSystemInfo(&info);
#if defined(__x86_64__)
  EXPECT_EQ(info.wProcessorArchitecture, PROCESSOR_ARCHITECTURE_AMD64);
#elif defined(__aarch64__)
  EXPECT_EQ(info.wProcessorArchitecture, PROCESSOR_ARCHITECTURE_ARM64);
#elif defined(__i386__)
  EXPECT_EQ(info.wProcessorArchitecture, PROCESSOR_ARCHITECTURE_INTEL);
#endif
  EXPECT_EQ(info.wReserved, 0);
  EXPECT_EQ(info.dwNumberOfProcessors, std::thread::hardware_concurrency());
#ifdef _WIN32
  EXPECT_EQ(info.dwPageSize, 4096u);
#else
  EXPECT_EQ(info.dwPageSize, static_cast<DWORD>(sysconf(_SC_PAGESIZE)));
#endif
  // The granularity is 64 KiB whatever the page size is.
  EXPECT_EQ(info.dwAllocationGranularity, 65536u);
  EXPECT_NE(info.dwActiveProcessorMask, 0u);
}

TEST(SystemInfo, ANullRecordIsIgnored) {
  NUBO_LAYER_ONLY("a null record is ignored; the platform faults");
  GetSystemInfo(nullptr);  // no crash
}

}  // namespace
