// Windows build: the platform's WinINet (see base.h), and the layer's cache-tool calls, which
// work on the platform's own URL cache here (urlcache/url_cache_entries.cpp).
#pragma once

#include <string>
#include <vector>

#include "platform/win32/base.h"

namespace nubo::win32 {

std::string UrlCacheDirectory();
BOOL AddUrlCacheEntryFromBytes(const std::u16string& url, const void* data, size_t size);
BOOL AddUrlCacheEntryFromFile(const std::u16string& url, const std::string& hostPath);

struct UrlCacheListing {
  std::u16string url;
  ULONGLONG size = 0;
  std::string hostFile;
  bool inUse = false;
};

BOOL ListUrlCacheEntries(std::vector<UrlCacheListing>* entries);

}  // namespace nubo::win32
