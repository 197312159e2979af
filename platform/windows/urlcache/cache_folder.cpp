/*
 * Asks the shell for the user's internet cache folder and converts it to UTF-8.
 */
#include "platform/windows/urlcache/cache_folder.h"

#include <windows.h>
#include <shlobj.h>

namespace nubo::win32 {

std::string InternetCacheFolder() {
  wchar_t folder[MAX_PATH] = {};
  if (FAILED(SHGetFolderPathW(nullptr, CSIDL_INTERNET_CACHE, nullptr, SHGFP_TYPE_CURRENT, folder))) return "";
  const int size = WideCharToMultiByte(CP_UTF8, 0, folder, -1, nullptr, 0, nullptr, nullptr);
  // The size counts the terminator, so 1 means an empty path and 0 a failed conversion.
  if (size <= 1) return "";
  std::string text(static_cast<size_t>(size - 1), '\0');
  WideCharToMultiByte(CP_UTF8, 0, folder, -1, text.data(), size, nullptr, nullptr);
  return text;
}

}  // namespace nubo::win32
