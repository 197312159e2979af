// Opening a cache entry takes two calls: the first, with no buffer, only learns the size of the
// entry record; the second opens the stream with a buffer of that size. The stream keeps the
// entry locked until it is unlocked.
#include "services/cache_entry.h"

#include <new>

#include "platform/win32/wininet.h"
#include "services/browser_cache.h"

OpenedCacheEntry::~OpenedCacheEntry() { Unlock(); }

bool OpenedCacheEntry::Open(const std::u16string& url) {
  DWORD size = 0;
  RetrieveUrlCacheEntryStreamW(url.c_str(), nullptr, &size, TRUE, 0);
  if (size < sizeof(INTERNET_CACHE_ENTRY_INFOW)) return false;  // no entry: no record to size
  buffer_.reset(new (std::nothrow) BYTE[size]);
  if (!buffer_) return false;
  stream_ = RetrieveUrlCacheEntryStreamW(url.c_str(), info(), &size, TRUE, 0);
  if (!stream_) buffer_.reset();
  return stream_ != nullptr;
}

bool OpenedCacheEntry::Unlock() {
  if (!stream_) return false;
  HANDLE stream = stream_;
  stream_ = nullptr;
  buffer_.reset();
  return UnlockUrlCacheEntryStream(stream, 0) != FALSE;
}

INTERNET_CACHE_ENTRY_INFOW* OpenedCacheEntry::info() const {
  return reinterpret_cast<INTERNET_CACHE_ENTRY_INFOW*>(buffer_.get());
}

bool IsCacheEntryPresent(const std::u16string& url) {
  OpenedCacheEntry entry;
  if (!entry.Open(url)) return false;
  entry.Unlock();
  return true;
}

bool RemoveCacheEntry(const std::u16string& url) { return DeleteUrlCacheEntryW(url.c_str()) != FALSE; }

std::vector<std::u16string> SplitCacheUrlList(const std::u16string& list) {
  std::vector<std::u16string> pieces;
  size_t start = 0;
  for (size_t comma = list.find(u','); comma != std::u16string::npos; comma = list.find(u',', start)) {
    pieces.push_back(list.substr(start, comma - start));
    start = comma + 1;
  }
  if (start < list.size()) pieces.push_back(list.substr(start));
  return pieces;
}
