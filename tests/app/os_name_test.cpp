// The operating system's name as a function of the version record, the architecture and the
// server-R2 metric.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "environment/os_name.h"
#include "platform/win32/desktop.h"
#include "tests/app/app_test_support.h"

namespace {

// Checks the mapping from version facts to a name in two layers: one table feeds hand-filled
// records to OsNameFromVersion, and a second drives GetOsName through the NUBO_WINVER setting and
// the desktop's server-R2 flag. Two results without a real name are kept apart: an empty string
// for an unlisted minor under majors 4 to 6, and "unknown" for other majors or a record that could
// not be read. The second table changes process-wide state and puts it back at its end.
constexpr DWORD kNt = 2;     // VER_PLATFORM_WIN32_NT
constexpr DWORD kWin9x = 1;  // VER_PLATFORM_WIN32_WINDOWS
constexpr BYTE kWorkstation = 1;
constexpr BYTE kServer = 3;
constexpr WORD kAmd64 = 9;
constexpr WORD kIntel = 0;

// The first five fields go into the version record; architecture and serverR2 are passed beside
// it, because OSVERSIONINFOEXW has no place for them.
struct OsCase {
  DWORD major, minor, platform;
  WORD suite;
  BYTE productType;
  WORD architecture;
  int serverR2;
  std::u16string expected;
};

// Suite values are bit sets: 0x0300 is 0x0100 | 0x0200 and gives Home, while 0x0100 alone gives
// Professional, so 0x0200 decides. For 5.2 the metric alone does not mean R2: a workstation on
// kAmd64 with metric 1 is still XP x64.
TEST(OsName, VersionTable) {
  const OsCase cases[] = {
      {4, 0, kNt, 0, kWorkstation, kIntel, 0, u"Microsoft Windows NT 4.0"},
      {4, 0, kWin9x, 0, 0, kIntel, 0, u"Microsoft Windows 95"},
      {4, 0, 0, 0, 0, kIntel, 0, u""},
      {4, 10, kWin9x, 0, 0, kIntel, 0, u"Microsoft Windows 98"},
      {4, 90, kWin9x, 0, 0, kIntel, 0, u"Microsoft Windows Me"},
      {4, 3, kNt, 0, 0, kIntel, 0, u""},
      {5, 0, kNt, 0x0002, kServer, kIntel, 0, u"Microsoft Windows 2000 Advanced Server"},
      {5, 0, kNt, 0x0000, kWorkstation, kIntel, 0, u"Microsoft Windows 2000"},
      {5, 1, kNt, 0x0040, kWorkstation, kIntel, 0, u"Microsoft Windows XP Embedded"},
      // Embedded wins over Home when both bits are set.
      {5, 1, kNt, 0x0240, kWorkstation, kIntel, 0, u"Microsoft Windows XP Embedded"},
      {5, 1, kNt, 0x0300, kWorkstation, kIntel, 0, u"Microsoft Windows XP Home Edition"},
      {5, 1, kNt, 0x0100, kWorkstation, kIntel, 0, u"Microsoft Windows XP Professional"},
      {5, 2, kNt, 0, kWorkstation, kAmd64, 1, u"Microsoft Windows XP Professional x64 Edition"},
      {5, 2, kNt, 0, kWorkstation, kIntel, 0, u"Microsoft Windows Server 2003"},
      {5, 2, kNt, 0, kServer, kAmd64, 0, u"Microsoft Windows Server 2003"},
      {5, 2, kNt, 0, kServer, kAmd64, 1, u"Microsoft Windows Server 2003 R2"},
      {5, 3, kNt, 0, kWorkstation, kIntel, 0, u""},
      {6, 0, kNt, 0, kWorkstation, kAmd64, 0, u"Microsoft Windows Vista"},
      {6, 0, kNt, 0, kServer, kAmd64, 0, u"Microsoft Windows Server 2008"},
      {6, 1, kNt, 0, kWorkstation, kAmd64, 0, u"Microsoft Windows 7"},
      {6, 1, kNt, 0, kServer, kAmd64, 0, u"Microsoft Windows Server 2008 R2"},
      {6, 2, kNt, 0, kWorkstation, kAmd64, 0, u""},
      {6, 3, kNt, 0, kWorkstation, kAmd64, 0, u""},
      {10, 0, kNt, 0, kWorkstation, kAmd64, 0, u"unknown"},
      {3, 51, kNt, 0, kWorkstation, kIntel, 0, u"unknown"},
  };
  for (const OsCase& c : cases) {
    // Zeroing first keeps the fields that no row sets, such as the build number, at 0.
    OSVERSIONINFOEXW version = {};
    version.dwOSVersionInfoSize = sizeof(version);
    version.dwMajorVersion = c.major;
    version.dwMinorVersion = c.minor;
    version.dwPlatformId = c.platform;
    version.wSuiteMask = c.suite;
    version.wProductType = c.productType;
    EXPECT_EQ(Utf8(OsNameFromVersion(&version, c.architecture, c.serverR2)), Utf8(c.expected))
        << "version " << c.major << "." << c.minor << " suite " << c.suite;
  }
}

TEST(OsName, UnreadableVersionIsUnknown) { EXPECT_EQ(Utf8(OsNameFromVersion(nullptr, kAmd64, 0)), "unknown"); }

// Five DWORDs (20 bytes), 128 UTF-16 units (256), three WORDs and two BYTEs (8) make 284; a
// four-byte character type in the text field would break the sum.
TEST(OsName, RecordSizeIsThePlatformOne) { EXPECT_EQ(sizeof(OSVERSIONINFOEXW), 284u); }

// The wrapper reads the version the platform reports (a setting here) and the R2 metric.
TEST(OsName, RunningSystemAsThePlatformReportsIt) {
  struct Case {
    const char* setting;
    bool serverR2;
    std::u16string expected;
  };
  const Case cases[] = {
      {"", false, u"unknown"},  // the default report, 10.0
      {"6.1", false, u"Microsoft Windows 7"},
      {"6.1,product=3", false, u"Microsoft Windows Server 2008 R2"},
      {"6.2", false, u""},
      {"5.1,suite=0x0300", false, u"Microsoft Windows XP Home Edition"},
      {"5.2,product=3", false, u"Microsoft Windows Server 2003"},
      {"5.2,product=3", true, u"Microsoft Windows Server 2003 R2"},
      {"4.0,platform=1", false, u"Microsoft Windows 95"},
      {"4.10,platform=1", false, u"Microsoft Windows 98"},
      {"garbled", false, u"unknown"},  // GetVersionExW fails
  };
  for (const Case& c : cases) {
    // The last argument, 1, overwrites the previous row's value; with 0 the first row's setting
    // would stay for the whole table.
    setenv("NUBO_WINVER", c.setting, 1);
    nubo::win32::desktop::SetServerR2(c.serverR2);
    EXPECT_EQ(Utf8(GetOsName()), Utf8(c.expected)) << c.setting << (c.serverR2 ? " R2" : "");
  }
  // Later tests in the same process would otherwise inherit the last row's setting.
  unsetenv("NUBO_WINVER");
  nubo::win32::desktop::SetServerR2(false);
}

}  // namespace
