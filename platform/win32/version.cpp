/*
 * Answers version and system queries in the platform's record formats. The version comes from an
 * environment setting: it is cut at commas, each piece goes through the small number parsers, and
 * the first unreadable piece gives up the whole setting, so a partly parsed version never reaches
 * the caller's record. The system information comes from the build target, sysconf and fixed
 * values. Nothing is kept between calls.
 */
#include "platform/win32/version.h"

#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

namespace {

// The initial values answer an empty setting and also fill in for keys a setting leaves out: "5.2"
// still reports a workstation with the single-user suite bit.
struct ReportedVersion {
  DWORD major = 10;
  DWORD minor = 0;
  DWORD build = 19045;
  DWORD platform = VER_PLATFORM_WIN32_NT;
  BYTE product = VER_NT_WORKSTATION;
  WORD suite = VER_SUITE_SINGLEUSERTS;
  WORD servicePackMajor = 0;
  WORD servicePackMinor = 0;
  std::u16string csd;
};

// The release build of each version, for a setting that names none.
DWORD UsualBuild(DWORD major, DWORD minor) {
  struct Row {
    DWORD major, minor, build;
  };
  static constexpr Row kBuilds[] = {{4, 0, 1381}, {4, 10, 1998}, {4, 90, 3000}, {5, 0, 2195},
                                    {5, 1, 2600}, {5, 2, 3790},  {6, 0, 6002},  {6, 1, 7601},
                                    {6, 2, 9200}, {6, 3, 9600},  {10, 0, 19045}};
  for (const Row& row : kBuilds) {
    // Both numbers must match exactly; there is no nearest version, so 6.4 ends up with build 0.
    if (row.major == major && row.minor == minor) return row.build;
  }
  return 0;
}

// Strips spaces and tabs only. The result is a view into the caller's text, so it lives no longer
// than that text.
std::string_view Trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// A decimal or 0x hexadecimal number up to the limit.
std::optional<DWORD> ParseNumber(std::string_view text, DWORD limit) {
  text = Trim(text);
  int base = 10;
  // A bare "0x" is too short to count as a prefix; it is read as decimal and fails at the 'x'.
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    base = 16;
    text.remove_prefix(2);
  }
  // Ten digits are enough for 4294967295, and even ten hexadecimal digits stay below 2^40, so the
  // 64-bit sum cannot overflow before it meets the limit. Leading zeros count towards the ten.
  if (text.empty() || text.size() > 10) return std::nullopt;
  uint64_t value = 0;
  for (char c : text) {
    int digit;
    if (c >= '0' && c <= '9') digit = c - '0';
    else if (base == 16 && c >= 'a' && c <= 'f') digit = c - 'a' + 10;
    else if (base == 16 && c >= 'A' && c <= 'F') digit = c - 'A' + 10;
    else return std::nullopt;
    value = value * static_cast<uint64_t>(base) + static_cast<uint64_t>(digit);
  }
  if (value > limit) return std::nullopt;
  return static_cast<DWORD>(value);
}

// "A", "A.B" or "A.B.C": between minParts and maxParts numbers joined by dots.
bool ParseDotted(std::string_view text, size_t minParts, size_t maxParts, DWORD limit, DWORD* parts, size_t& count) {
  count = 0;
  while (true) {
    size_t dot = text.find('.');
    std::string_view part = text.substr(0, dot);
    // Checked before the store below, so an array of maxParts entries is never overrun.
    if (count == maxParts) return false;
    std::optional<DWORD> value = ParseNumber(part, limit);
    // An empty part is no number, so "6." and "6..1" fail here.
    if (!value) return false;
    parts[count++] = *value;
    if (dot == std::string_view::npos) break;
    text.remove_prefix(dot + 1);
  }
  return count >= minParts;
}

// Keys may come in any order, and a repeated key overrides the earlier one. An unknown key rejects
// the whole setting.
std::optional<ReportedVersion> ParseSetting(std::string_view setting) {
  ReportedVersion version;
  setting = Trim(setting);
  if (setting.empty()) return version;
  size_t comma = setting.find(',');
  DWORD parts[3] = {};
  size_t count = 0;
  if (!ParseDotted(setting.substr(0, comma), 2, 3, 0xFFFFFFFFu, parts, count)) return std::nullopt;
  version.major = parts[0];
  version.minor = parts[1];
  // The count, not the value, tells whether a build was given: "6.1" reports 7601 but "6.1.0"
  // reports 0.
  version.build = count == 3 ? parts[2] : UsualBuild(parts[0], parts[1]);

  // A trailing comma leaves one more, empty field, which has no '=' and so fails the setting.
  while (comma != std::string_view::npos) {
    setting.remove_prefix(comma + 1);
    comma = setting.find(',');
    std::string_view field = Trim(setting.substr(0, comma));
    // Only the first '=' splits the field, so a csd text may contain others.
    size_t eq = field.find('=');
    if (eq == std::string_view::npos) return std::nullopt;
    std::string_view key = Trim(field.substr(0, eq));
    std::string_view value = Trim(field.substr(eq + 1));
    if (key == "platform") {
      auto n = ParseNumber(value, 0xFFFFFFFFu);
      if (!n) return std::nullopt;
      version.platform = *n;
    } else if (key == "product") {
      auto n = ParseNumber(value, 0xFF);
      if (!n) return std::nullopt;
      version.product = static_cast<BYTE>(*n);
    } else if (key == "suite") {
      auto n = ParseNumber(value, 0xFFFF);
      if (!n) return std::nullopt;
      version.suite = static_cast<WORD>(*n);
    } else if (key == "sp") {
      // With one number, as in "sp=3", the minor part keeps the zero set here.
      DWORD sp[2] = {};
      size_t spCount = 0;
      if (!ParseDotted(value, 1, 2, 0xFFFF, sp, spCount)) return std::nullopt;
      version.servicePackMajor = static_cast<WORD>(sp[0]);
      version.servicePackMinor = static_cast<WORD>(sp[1]);
    } else if (key == "csd") {
      // szCSDVersion holds 127 characters and its terminator; the text is plain ASCII.
      if (value.size() > 127) return std::nullopt;
      // Without this a second csd key would append to the first one's text.
      version.csd.clear();
      for (char c : value) {
        if (static_cast<unsigned char>(c) > 0x7F) return std::nullopt;
        version.csd.push_back(static_cast<char16_t>(c));
      }
    } else {
      return std::nullopt;
    }
  }
  return version;
}

WORD HostArchitecture() {
#if defined(__x86_64__)
  return PROCESSOR_ARCHITECTURE_AMD64;
#elif defined(__i386__)
  return PROCESSOR_ARCHITECTURE_INTEL;
#elif defined(__aarch64__)
  return PROCESSOR_ARCHITECTURE_ARM64;
#elif defined(__arm__)
  return PROCESSOR_ARCHITECTURE_ARM;
#else
  return PROCESSOR_ARCHITECTURE_UNKNOWN;
#endif
}

DWORD ProcessorTypeFor(WORD architecture) {
  switch (architecture) {
    case PROCESSOR_ARCHITECTURE_AMD64:
      return PROCESSOR_AMD_X8664;
    case PROCESSOR_ARCHITECTURE_INTEL:
      return PROCESSOR_INTEL_PENTIUM;
    // ARM, ARM64 and unknown architectures share this answer.
    default:
      return PROCESSOR_ARM;
  }
}

}  // namespace

BOOL WINAPI GetVersionExW(LPOSVERSIONINFOW info) {
  if (!info) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  DWORD size = info->dwOSVersionInfoSize;
  // The size tells whether the service-pack tail exists in the caller's memory, so it must be
  // known before anything is written.
  if (size != sizeof(OSVERSIONINFOW) && size != sizeof(OSVERSIONINFOEXW)) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  const char* setting = std::getenv("NUBO_WINVER");
  // getenv answers null for an unset variable, and a string_view cannot be built from null.
  std::optional<ReportedVersion> version = ParseSetting(setting ? setting : "");
  if (!version) {
    SetLastError(ERROR_INVALID_DATA);
    return FALSE;
  }
  info->dwMajorVersion = version->major;
  info->dwMinorVersion = version->minor;
  info->dwBuildNumber = version->build;
  info->dwPlatformId = version->platform;
  // Clearing all 128 units first supplies the terminator: the parser lets at most 127 through, so
  // at least one zero remains after the copy.
  std::memset(info->szCSDVersion, 0, sizeof info->szCSDVersion);
  std::memcpy(info->szCSDVersion, version->csd.data(), version->csd.size() * sizeof(WCHAR));
  if (size == sizeof(OSVERSIONINFOEXW)) {
    auto* ex = reinterpret_cast<LPOSVERSIONINFOEXW>(info);
    ex->wServicePackMajor = version->servicePackMajor;
    ex->wServicePackMinor = version->servicePackMinor;
    ex->wSuiteMask = version->suite;
    ex->wProductType = version->product;
    ex->wReserved = 0;
  }
  return TRUE;
}

void WINAPI GetSystemInfo(LPSYSTEM_INFO info) {
  if (!info) return;
  // Also zeroes the reserved half of the union, which is not set below.
  std::memset(info, 0, sizeof *info);
  info->wProcessorArchitecture = HostArchitecture();
  // sysconf answers -1 when it cannot tell; the page size then falls back to 4096 and the
  // processor count to 1.
  long pageSize = sysconf(_SC_PAGESIZE);
  info->dwPageSize = pageSize > 0 ? static_cast<DWORD>(pageSize) : 4096;
  long processors = sysconf(_SC_NPROCESSORS_ONLN);
  info->dwNumberOfProcessors = processors > 0 ? static_cast<DWORD>(processors) : 1;
  DWORD maskBits = info->dwNumberOfProcessors < 8 * sizeof(DWORD_PTR) ? info->dwNumberOfProcessors
                                                                      : static_cast<DWORD>(8 * sizeof(DWORD_PTR));
  // Eight processors give 0xFF. A full-width mask needs its own case because shifting by the
  // type's whole width is undefined.
  info->dwActiveProcessorMask = maskBits == 8 * sizeof(DWORD_PTR) ? ~DWORD_PTR{0} : ((DWORD_PTR{1} << maskBits) - 1);
  info->dwProcessorType = ProcessorTypeFor(info->wProcessorArchitecture);
  info->dwAllocationGranularity = 65536;
  info->lpMinimumApplicationAddress = reinterpret_cast<LPVOID>(static_cast<uintptr_t>(0x10000));
  // The upper bound follows the pointer size of the build, not that of the host's kernel.
  info->lpMaximumApplicationAddress =
      reinterpret_cast<LPVOID>(static_cast<uintptr_t>(sizeof(void*) == 8 ? 0x7FFFFFFEFFFFull : 0x7FFEFFFFull));
  info->wProcessorLevel = 6;
  info->wProcessorRevision = 0;
}
