// The cache tool's calls on the platform's own URL cache: an entry is added the way a browser
// adds one (CreateUrlCacheEntryW names a file in the cache, the bytes are written there,
// CommitUrlCacheEntryW files it under the URL), and listed with the cache's own enumeration.
#include <memory>
#include <utility>

#include "platform/win32/utf.h"
#include "platform/win32/wininet.h"
#include "platform/windows/urlcache/cache_folder.h"

namespace nubo::win32 {
namespace {

// The URL's file extension, which the cache keeps on the file it names ("" for none).
std::u16string ExtensionOf(const std::u16string& url) {
  const size_t slash = url.find_last_of(u'/');
  const size_t dot = url.find_last_of(u'.');
  // A dot before the last slash belongs to a host or folder name: in "a.b/c" the dot is at 1 and
  // the slash at 3, so there is no extension.
  if (dot == std::u16string::npos || (slash != std::u16string::npos && dot < slash)) return u"";
  std::u16string ext = url.substr(dot + 1);
  // A query or fragment is cut off: "a/b.swf?x=1" gives "swf?x=1" here, with the mark at 3, so
  // "swf" is returned.
  const size_t end = ext.find_first_of(u"?#");
  return end == std::u16string::npos ? ext : ext.substr(0, end);
}

BOOL WriteAll(const WCHAR* path, const void* data, size_t size) {
  HANDLE file = CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return FALSE;
  const auto* bytes = static_cast<const BYTE*>(data);
  BOOL ok = TRUE;
  while (ok && size > 0) {
    // WriteFile takes a 32-bit count, so large data goes in pieces of at most 1 GiB: 2.5 GiB takes
    // three writes. With size 0 the loop is skipped and the file stays empty.
    const DWORD chunk = size > (1u << 30) ? (1u << 30) : static_cast<DWORD>(size);
    DWORD written = 0;
    ok = WriteFile(file, bytes, chunk, &written, nullptr) && written == chunk;
    bytes += chunk;
    size -= chunk;
  }
  // Read before CloseHandle, which may change the last error.
  const DWORD error = ok ? ERROR_SUCCESS : GetLastError();
  CloseHandle(file);
  if (!ok) SetLastError(error);
  return ok;
}

}  // namespace

std::string UrlCacheDirectory() { return InternetCacheFolder(); }

// The order is fixed: the cache names a local file, the bytes fill it, the commit ties it to the
// URL. If writing or committing fails, the file is deleted and the error, which the delete may
// overwrite, is put back.
BOOL AddUrlCacheEntryFromBytes(const std::u16string& url, const void* data, size_t size) {
  if (url.empty()) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  WCHAR localFile[MAX_PATH] = {};
  const std::u16string ext = ExtensionOf(url);
  if (!CreateUrlCacheEntryW(url.c_str(), static_cast<DWORD>(size), ext.empty() ? nullptr : ext.c_str(), localFile, 0)) {
    return FALSE;
  }
  if (!WriteAll(localFile, data, size)) {
    const DWORD error = GetLastError();
    DeleteFileW(localFile);
    SetLastError(error);
    return FALSE;
  }
  FILETIME never = {};
  if (!CommitUrlCacheEntryW(url.c_str(), localFile, never, never, NORMAL_CACHE_ENTRY, nullptr, 0, nullptr, nullptr)) {
    const DWORD error = GetLastError();
    DeleteFileW(localFile);
    SetLastError(error);
    return FALSE;
  }
  return TRUE;
}

// Loads the whole file into memory before the cache is touched, so a failed read adds no entry. A
// successful read of 0 bytes marks the end.
BOOL AddUrlCacheEntryFromFile(const std::u16string& url, const std::string& hostPath) {
  HANDLE file = CreateFileW(Utf16FromUtf8(hostPath).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return FALSE;
  std::string bytes;
  char buffer[64 * 1024];
  DWORD got = 0;
  BOOL ok = TRUE;
  while ((ok = ReadFile(file, buffer, sizeof buffer, &got, nullptr)) && got > 0) bytes.append(buffer, got);
  const DWORD error = ok ? ERROR_SUCCESS : GetLastError();
  CloseHandle(file);
  if (!ok) {
    SetLastError(error);
    return FALSE;
  }
  return AddUrlCacheEntryFromBytes(url, bytes.data(), bytes.size());
}

// *entries is emptied first; on a failure midway it keeps the entries read so far. An empty cache
// is a success with an empty list.
BOOL ListUrlCacheEntries(std::vector<UrlCacheListing>* entries) {
  entries->clear();
  DWORD size = 4096;
  auto buffer = std::make_unique<BYTE[]>(size);
  auto* info = reinterpret_cast<INTERNET_CACHE_ENTRY_INFOW*>(buffer.get());
  HANDLE find = FindFirstUrlCacheEntryW(nullptr, info, &size);
  if (!find && GetLastError() == ERROR_INSUFFICIENT_BUFFER) {
    buffer = std::make_unique<BYTE[]>(size);
    info = reinterpret_cast<INTERNET_CACHE_ENTRY_INFOW*>(buffer.get());
    find = FindFirstUrlCacheEntryW(nullptr, info, &size);
  }
  if (!find) return GetLastError() == ERROR_NO_MORE_ITEMS;
  for (;;) {
    UrlCacheListing entry;
    if (info->lpszSourceUrlName) entry.url = info->lpszSourceUrlName;
    entry.size = (static_cast<ULONGLONG>(info->dwSizeHigh) << 32) | info->dwSizeLow;
    entry.hostFile = info->lpszLocalFileName ? Utf8FromUtf16(info->lpszLocalFileName) : "";
    entry.inUse = info->dwUseCount > 0;
    entries->push_back(std::move(entry));
    // The last call may have changed the size. 4096 fits whichever buffer is in use, since the
    // first has that size and is replaced only when more is needed.
    size = 4096;
    if (FindNextUrlCacheEntryW(find, info, &size)) continue;
    if (GetLastError() == ERROR_INSUFFICIENT_BUFFER) {
      buffer = std::make_unique<BYTE[]>(size);
      info = reinterpret_cast<INTERNET_CACHE_ENTRY_INFOW*>(buffer.get());
      if (FindNextUrlCacheEntryW(find, info, &size)) continue;
    }
    break;
  }
  // Reached when the last Find call failed: its error tells a finished walk from a broken one, and
  // must be read before the handle is closed.
  const DWORD error = GetLastError();
  FindCloseUrlCache(find);
  if (error != ERROR_NO_MORE_ITEMS) {
    SetLastError(error);
    return FALSE;
  }
  return TRUE;
}

}  // namespace nubo::win32
