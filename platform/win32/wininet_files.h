// The URL cache's folder and the files of its entries. Layer-internal.
//
// Model: an entry's bytes are one file in the cache folder, named by the entry's id (never by its
// URL), written once under a temporary name and renamed into place, so no reader ever sees part of
// an entry. A stream holds a shared lock on its entry's file; deleting or replacing an entry takes
// an exclusive one without waiting, and is refused while any stream holds the file. The locks are
// open-file-description locks: they conflict between processes and between opens inside one
// process alike, and the kernel drops them when their holder ends, crashed or not.
//
// Calls return false with the last error set on failure.
#pragma once

#include <cstdint>
#include <string>

#include "platform/win32/base.h"

namespace nubo::win32::urlcache {

// The folder that the setting names (NUBO_URLCACHE_DIR, else $XDG_CACHE_HOME or ~/.cache, then
// nubo/urlcache), read afresh at every call; empty when the setting is set but empty (an error,
// not a wish for the default) or no home is known.
std::string CacheFolder();

// Makes the cache folder, private to the user: a set folder only itself, under a parent that
// exists (ERROR_PATH_NOT_FOUND otherwise); the default one with nubo/ and, as the base-directory
// rules allow, the cache home itself. Nothing above those is ever made.
bool EnsureFolder(const std::string& folder);

// Removes the temporaries of adds that ended part way (their process died): staged files that no
// live process holds. A staged file is locked from its creation until it is placed or removed.
void SweepStagedFiles(const std::string& folder);

std::string EntryFilePath(const std::string& folder, int64_t id);

// A new entry's bytes under a temporary name in the cache folder, locked while this object has it;
// removed again unless kept.
class StagedFile {
 public:
  StagedFile() = default;
  ~StagedFile();
  StagedFile(const StagedFile&) = delete;
  StagedFile& operator=(const StagedFile&) = delete;

  bool Create(const std::string& folder);
  bool Write(const void* data, size_t size);
  bool CopyFrom(const std::string& hostPath);
  // Flushes the bytes to the disk.
  bool Finish();
  uint64_t size() const { return size_; }
  // Renames it to its final name (replacing a stale file there) and lets go of it.
  bool PlaceAs(const std::string& path);
  // The file stays where it is from now on.
  void Keep() { path_.clear(); }

 private:
  int fd_ = -1;
  std::string path_;
  uint64_t size_ = 0;
};

// An entry's file, open and locked.
class EntryFile {
 public:
  enum class Lock { Shared, Exclusive };
  EntryFile() = default;
  ~EntryFile();
  EntryFile(EntryFile&& other) noexcept;
  EntryFile& operator=(EntryFile&& other) noexcept;

  // ERROR_FILE_NOT_FOUND when the file is missing; ERROR_ACCESS_DENIED when the lock conflicts.
  bool Open(const std::string& path, Lock lock);
  bool is_open() const { return fd_ >= 0; }
  // The file was deleted after this open (its entry is gone).
  bool Unlinked() const;
  uint64_t Size() const;
  // Up to `len` bytes from `offset`; *got is the count read (short only at the end).
  bool ReadAt(uint64_t offset, void* buffer, size_t len, size_t* got) const;
  void Close();

 private:
  int fd_ = -1;
};

// A stream somewhere holds the file.
bool IsFileLocked(const std::string& path);

// Removes a file; a file already gone is not an error.
bool RemoveFile(const std::string& path);

// Now, in FILETIME ticks (100 ns since 1601).
int64_t FiletimeNow();

}  // namespace nubo::win32::urlcache
