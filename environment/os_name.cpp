/*
 * Picks a product name by major version, then by minor version in one helper per major, where
 * suite bits, product type, architecture or the R2 metric separate products that share a number.
 * GetOsName gathers these inputs from the running system and leaves the choice to
 * OsNameFromVersion, which queries nothing itself.
 */
#include "environment/os_name.h"

#include "platform/win32/user.h"

namespace {

bool HasSuite(const OSVERSIONINFOEXW& v, WORD bit) { return (v.wSuiteMask & bit) != 0; }

std::u16string Windows4(const OSVERSIONINFOEXW& v) {
  switch (v.dwMinorVersion) {
    case 0:
      if (v.dwPlatformId == VER_PLATFORM_WIN32_NT) return u"Microsoft Windows NT 4.0";
      if (v.dwPlatformId == VER_PLATFORM_WIN32_WINDOWS) return u"Microsoft Windows 95";
      return u"";
    case 10:
      return u"Microsoft Windows 98";
    case 90:
      return u"Microsoft Windows Me";
    default:
      return u"";
  }
}

std::u16string Windows5(const OSVERSIONINFOEXW& v, WORD architecture, int serverR2) {
  switch (v.dwMinorVersion) {
    case 0:
      if (HasSuite(v, VER_SUITE_ENTERPRISE)) return u"Microsoft Windows 2000 Advanced Server";
      return u"Microsoft Windows 2000";
    case 1:
      // The order matters: a record with both suite bits set is named Embedded, and one with
      // neither is Professional.
      if (HasSuite(v, VER_SUITE_EMBEDDEDNT)) return u"Microsoft Windows XP Embedded";
      if (HasSuite(v, VER_SUITE_PERSONAL)) return u"Microsoft Windows XP Home Edition";
      return u"Microsoft Windows XP Professional";
    case 2:
      // Version 5.2 is shared by x64 XP and Server 2003, so only a workstation on AMD64 is named
      // XP; any other 5.2 record gets a server name.
      if (v.wProductType == VER_NT_WORKSTATION && architecture == PROCESSOR_ARCHITECTURE_AMD64)
        return u"Microsoft Windows XP Professional x64 Edition";
      if (serverR2 == 0) return u"Microsoft Windows Server 2003";
      return u"Microsoft Windows Server 2003 R2";
    default:
      return u"";
  }
}

std::u16string Windows6(const OSVERSIONINFOEXW& v) {
  bool workstation = v.wProductType == VER_NT_WORKSTATION;
  switch (v.dwMinorVersion) {
    case 0:
      return workstation ? u"Microsoft Windows Vista" : u"Microsoft Windows Server 2008";
    case 1:
      return workstation ? u"Microsoft Windows 7" : u"Microsoft Windows Server 2008 R2";
    default:
      return u"";
  }
}

}  // namespace

std::u16string OsNameFromVersion(const OSVERSIONINFOEXW* version, WORD processorArchitecture, int serverR2) {
  if (version == nullptr) return u"unknown";
  switch (version->dwMajorVersion) {
    case 4:
      return Windows4(*version);
    case 5:
      return Windows5(*version, processorArchitecture, serverR2);
    case 6:
      return Windows6(*version);
    default:
      return u"unknown";
  }
}

std::u16string GetOsName() {
  SYSTEM_INFO system = {};
  GetSystemInfo(&system);
  OSVERSIONINFOEXW version = {};
  // Must be set before the call: the size tells GetVersionExW that the record has the extended
  // fields, among them the suite mask and product type the helpers read.
  version.dwOSVersionInfoSize = sizeof(OSVERSIONINFOEXW);
  if (!GetVersionExW(reinterpret_cast<LPOSVERSIONINFOW>(&version)))
    return OsNameFromVersion(nullptr, system.wProcessorArchitecture, 0);
  return OsNameFromVersion(&version, system.wProcessorArchitecture, GetSystemMetrics(SM_SERVERR2));
}
