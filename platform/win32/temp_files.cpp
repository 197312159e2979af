// The temporary folder and the platform's temporary names: path + the first three characters of
// the prefix + the unique number in upper-case hexadecimal (its low 16 bits) + ".tmp". Unique
// number 0 lets the call pick numbers until it creates a new file; any other number only forms
// the name.
#include <unistd.h>

#include <atomic>
#include <cstdlib>

#include "platform/win32/files.h"
#include "platform/win32/files_internal.h"
#include "platform/win32/paths.h"

namespace nubo::win32 {
namespace {

// "C:\Temp", "report" and 0x1A2B3 give "C:\Temp\repA2B3.tmp". The digits are not padded, so 0x2F
// gives "2F", and 0x10000, whose low 16 bits are zero, gives "0".
std::u16string TempFileName(std::u16string folder, const WCHAR* prefix, UINT unique) {
  if (!folder.empty() && folder.back() != u'\\' && folder.back() != u'/') folder += u'\\';
  if (prefix) folder += std::u16string(prefix).substr(0, 3);
  static const char16_t kDigits[] = u"0123456789ABCDEF";
  std::u16string hex;
  for (UINT n = unique & 0xFFFF; n; n >>= 4) hex.insert(hex.begin(), kDigits[n & 0xF]);
  return folder + (hex.empty() ? u"0" : hex) + u".tmp";
}

void CopyOut(const std::u16string& text, WCHAR* out) {
  std::copy(text.begin(), text.end(), out);
  out[text.size()] = 0;
}

}  // namespace
}  // namespace nubo::win32

using namespace nubo::win32;

DWORD WINAPI GetTempPathW(DWORD nBufferLength, LPWSTR lpBuffer) {
  const char* setting = std::getenv("TMPDIR");
  std::string host = setting && setting[0] == '/' ? setting : "/tmp";
  std::u16string path = WindowsPathFromHost(host);
  if (path.back() != u'\\') path += u'\\';
  auto length = static_cast<DWORD>(path.size());
  // The two results count differently: a 7-character path needs room for 8, so a buffer of 7 gets
  // the answer 8, while a buffer of 8 is filled and returns 7.
  if (!lpBuffer || nBufferLength <= length) return length + 1;
  CopyOut(path, lpBuffer);
  return length;
}

UINT WINAPI GetTempFileNameW(LPCWSTR lpPathName, LPCWSTR lpPrefixString, UINT uUnique, LPWSTR lpTempFileName) {
  if (!lpPathName || !lpTempFileName) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::u16string folder(lpPathName);
  // With MAX_PATH at 260, a folder of 246 characters still fits: separator, 3 of prefix, 4 digits,
  // ".tmp" and terminator bring it to 259.
  if (folder.size() > MAX_PATH - 14) {
    SetLastError(ERROR_BUFFER_OVERFLOW);
    return 0;
  }
  if (uUnique != 0) {
    CopyOut(TempFileName(folder, lpPrefixString, uUnique), lpTempFileName);
    return uUnique;
  }
  // Shared by all threads, so concurrent calls draw different numbers; the process id in the seed
  // helps processes start at different places.
  static std::atomic<UINT> counter{static_cast<UINT>(GetTickCount() ^ (getpid() << 4))};
  for (int attempt = 0; attempt < 0x10000; ++attempt) {
    UINT unique = counter.fetch_add(1) & 0xFFFF;
    // Returning 0 would read as failure to the caller.
    if (unique == 0) continue;
    std::u16string name = TempFileName(folder, lpPrefixString, unique);
    auto host = HostPathFromWindows(name);
    if (!host) return 0;
    // CREATE_NEW tests and creates in one step, so two callers cannot both win a name; the empty
    // file left behind keeps it taken.
    HANDLE file = OpenHostFile(*host, GENERIC_WRITE, 0, CREATE_NEW, FILE_ATTRIBUTE_NORMAL);
    if (file != INVALID_HANDLE_VALUE) {
      CloseHandle(file);
      CopyOut(name, lpTempFileName);
      SetLastError(ERROR_SUCCESS);
      return unique;
    }
    // Only a taken name is worth another number; other errors end the search with their code left
    // in place.
    if (GetLastError() != ERROR_FILE_EXISTS) return 0;
  }
  SetLastError(ERROR_FILE_EXISTS);
  return 0;
}
