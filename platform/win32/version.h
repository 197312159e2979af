// The version facts of the system: GetVersionExW and GetSystemInfo.
//
// Model: the version reported is a setting of the layer, like a compatibility layer's "version to
// report". The setting NUBO_WINVER is read at every call:
//
//   MAJOR.MINOR[.BUILD][,key=value]...
//
// with the keys platform (0 Win32s, 1 Windows 9x, 2 NT), product (1 workstation, 2 domain
// controller, 3 server), suite (the suite mask, decimal or 0x hexadecimal), sp (MAJOR[.MINOR] of
// the service pack) and csd (the service-pack text, up to the next comma). Numbers are decimal
// unless written 0x...; spaces around the parts are ignored. Unset or empty means 10.0.19045, NT
// workstation, suite 0x0100, no service pack. A build left out is the usual release build of that
// version (2600 for 5.1, 7601 for 6.1, ...), or 0. A setting that cannot be read makes
// GetVersionExW fail with ERROR_INVALID_DATA, so a typing error shows instead of passing as the
// default. Examples: "6.1", "5.1,suite=0x0300", "5.2,product=3", "4.0,platform=1",
// "5.1.2600,sp=3,csd=Service Pack 3".
//
// GetSystemInfo answers the host: the processor architecture the layer was built for, the number
// of processors online and the page size.
#pragma once

#include "platform/win32/base.h"

#define VER_PLATFORM_WIN32s 0
#define VER_PLATFORM_WIN32_WINDOWS 1
#define VER_PLATFORM_WIN32_NT 2

#define VER_NT_WORKSTATION 0x0000001
#define VER_NT_DOMAIN_CONTROLLER 0x0000002
#define VER_NT_SERVER 0x0000003

#define VER_SUITE_SMALLBUSINESS 0x00000001
#define VER_SUITE_ENTERPRISE 0x00000002
#define VER_SUITE_BACKOFFICE 0x00000004
#define VER_SUITE_COMMUNICATIONS 0x00000008
#define VER_SUITE_TERMINAL 0x00000010
#define VER_SUITE_SMALLBUSINESS_RESTRICTED 0x00000020
#define VER_SUITE_EMBEDDEDNT 0x00000040
#define VER_SUITE_DATACENTER 0x00000080
#define VER_SUITE_SINGLEUSERTS 0x00000100
#define VER_SUITE_PERSONAL 0x00000200
#define VER_SUITE_BLADE 0x00000400

#define PROCESSOR_ARCHITECTURE_INTEL 0
#define PROCESSOR_ARCHITECTURE_ARM 5
#define PROCESSOR_ARCHITECTURE_IA64 6
#define PROCESSOR_ARCHITECTURE_AMD64 9
#define PROCESSOR_ARCHITECTURE_ARM64 12
#define PROCESSOR_ARCHITECTURE_UNKNOWN 0xFFFF

#define PROCESSOR_INTEL_386 386
#define PROCESSOR_INTEL_486 486
#define PROCESSOR_INTEL_PENTIUM 586
#define PROCESSOR_AMD_X8664 8664
#define PROCESSOR_ARM 0

#ifndef ERROR_INVALID_DATA
#define ERROR_INVALID_DATA 13u
#endif

struct OSVERSIONINFOW {
  DWORD dwOSVersionInfoSize;
  DWORD dwMajorVersion;
  DWORD dwMinorVersion;
  DWORD dwBuildNumber;
  DWORD dwPlatformId;
  WCHAR szCSDVersion[128];
};
typedef OSVERSIONINFOW* POSVERSIONINFOW;
typedef OSVERSIONINFOW* LPOSVERSIONINFOW;

struct OSVERSIONINFOEXW {
  DWORD dwOSVersionInfoSize;
  DWORD dwMajorVersion;
  DWORD dwMinorVersion;
  DWORD dwBuildNumber;
  DWORD dwPlatformId;
  WCHAR szCSDVersion[128];
  WORD wServicePackMajor;
  WORD wServicePackMinor;
  WORD wSuiteMask;
  BYTE wProductType;
  BYTE wReserved;
};
typedef OSVERSIONINFOEXW* POSVERSIONINFOEXW;
typedef OSVERSIONINFOEXW* LPOSVERSIONINFOEXW;

static_assert(sizeof(OSVERSIONINFOW) == 276, "the platform's size of OSVERSIONINFOW");
static_assert(sizeof(OSVERSIONINFOEXW) == 284, "the platform's size of OSVERSIONINFOEXW");

// The size field must say which of the two records it is (276 or 284); any other size fails
// with ERROR_INSUFFICIENT_BUFFER and a null record with ERROR_INVALID_PARAMETER.
BOOL WINAPI GetVersionExW(LPOSVERSIONINFOW versionInformation);

struct SYSTEM_INFO {
  union {
    DWORD dwOemId;
    struct {
      WORD wProcessorArchitecture;
      WORD wReserved;
    };
  };
  DWORD dwPageSize;
  LPVOID lpMinimumApplicationAddress;
  LPVOID lpMaximumApplicationAddress;
  DWORD_PTR dwActiveProcessorMask;
  DWORD dwNumberOfProcessors;
  DWORD dwProcessorType;
  DWORD dwAllocationGranularity;
  WORD wProcessorLevel;
  WORD wProcessorRevision;
};
typedef SYSTEM_INFO* LPSYSTEM_INFO;

void WINAPI GetSystemInfo(LPSYSTEM_INFO systemInfo);
