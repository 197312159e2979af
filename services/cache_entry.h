// One opened URL-cache entry: its record in a buffer of the size the cache asked for, and the
// stream that keeps the entry locked until Unlock (or the end of the holder).
#pragma once

#include <memory>
#include <string>

#include "platform/win32/wininet.h"

class OpenedCacheEntry {
 public:
  OpenedCacheEntry() = default;
  ~OpenedCacheEntry();
  OpenedCacheEntry(const OpenedCacheEntry&) = delete;
  OpenedCacheEntry& operator=(const OpenedCacheEntry&) = delete;

  // False when there is no entry, it cannot be opened, or the record's memory cannot be had.
  bool Open(const std::u16string& url);
  // Frees the record and unlocks the stream; the unlock's result.
  bool Unlock();

  HANDLE stream() const { return stream_; }
  INTERNET_CACHE_ENTRY_INFOW* info() const;

 private:
  std::unique_ptr<BYTE[]> buffer_;
  HANDLE stream_ = nullptr;
};
