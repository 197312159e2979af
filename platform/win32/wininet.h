// The URL cache: look up an entry by URL, learn its size, read its bytes, keep it locked while a
// stream is open, delete it by URL; plus the layer's own calls to add, list and locate entries.
//
// Model: the cache is a folder (setting NUBO_URLCACHE_DIR, default $XDG_CACHE_HOME or ~/.cache,
// then nubo/urlcache) holding one file per entry and an index database. The setting is read at
// every call. An entry is found by its exact URL (case-sensitive, code unit for code unit). A
// stream keeps the entry's bytes as they were when it opened, and locks the entry for every
// process until UnlockUrlCacheEntryStream; a locked entry cannot be deleted or replaced
// (ERROR_ACCESS_DENIED, as the platform answers for an entry in use). Locks belong to the stream's
// open file, so the locks of a process that ended without unlocking are gone with it.
#pragma once

#include <string>
#include <vector>

#include "platform/win32/base.h"
#include "platform/win32/files.h"  // FILETIME

#define NORMAL_CACHE_ENTRY 0x00000001u

// The cache's index could not be used (damaged, or an unexpected database failure).
#define ERROR_INTERNET_INTERNAL_ERROR 12004u

struct INTERNET_CACHE_ENTRY_INFOW {
  DWORD dwStructSize;
  LPWSTR lpszSourceUrlName;
  LPWSTR lpszLocalFileName;
  DWORD CacheEntryType;
  DWORD dwUseCount;
  DWORD dwHitRate;
  DWORD dwSizeLow;
  DWORD dwSizeHigh;
  FILETIME LastModifiedTime;
  FILETIME ExpireTime;
  FILETIME LastAccessTime;
  FILETIME LastSyncTime;
  LPWSTR lpHeaderInfo;
  DWORD dwHeaderInfoSize;
  LPWSTR lpszFileExtension;
  union {
    DWORD dwReserved;
    DWORD dwExemptDelta;
  };
};
typedef INTERNET_CACHE_ENTRY_INFOW* LPINTERNET_CACHE_ENTRY_INFOW;

// Opens a stream on the entry of `url`. The record and the strings it points to share the caller's
// buffer (strings after the record); *size is set to the bytes needed. A null or too small buffer
// fails with ERROR_INSUFFICIENT_BUFFER; no entry fails with ERROR_FILE_NOT_FOUND.
HANDLE WINAPI RetrieveUrlCacheEntryStreamW(LPCWSTR url, LPINTERNET_CACHE_ENTRY_INFOW info, LPDWORD size,
                                           BOOL randomRead, DWORD reserved);

// Reads up to *len bytes from `location`; *len becomes the count read (0 at or past the end).
BOOL WINAPI ReadUrlCacheEntryStream(HANDLE stream, DWORD location, LPVOID buffer, LPDWORD len, DWORD reserved);

// Closes the stream and releases its lock; the handle is invalid afterwards.
BOOL WINAPI UnlockUrlCacheEntryStream(HANDLE stream, DWORD reserved);

// ERROR_ACCESS_DENIED while any stream on the entry is open; ERROR_FILE_NOT_FOUND for no entry.
BOOL WINAPI DeleteUrlCacheEntryW(LPCWSTR url);

namespace nubo::win32 {

// The cache folder (host path) that the current setting names; it need not exist yet.
std::string UrlCacheDirectory();

// Adds an entry, or replaces the entry of the same URL (refused with ERROR_ACCESS_DENIED while it
// is locked). The bytes become visible all at once: a reader sees the old entry or the new one.
// An empty URL fails with ERROR_INVALID_PARAMETER.
BOOL AddUrlCacheEntryFromBytes(const std::u16string& url, const void* data, size_t size);
// The same with the bytes of a host file (a host path, as a command line gives it).
BOOL AddUrlCacheEntryFromFile(const std::u16string& url, const std::string& hostPath);

struct UrlCacheListing {
  std::u16string url;
  ULONGLONG size = 0;
  std::string hostFile;  // the entry's bytes
  bool inUse = false;    // a stream is open on it (in any process)
};

// Every entry, in the order they were added. An absent cache folder is an empty cache.
BOOL ListUrlCacheEntries(std::vector<UrlCacheListing>* entries);

}  // namespace nubo::win32
