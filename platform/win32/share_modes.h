// The process's table of open files and their share modes, and the markers that carry them to
// other processes (rules: share_modes.cpp). Layer-internal.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>

#include "platform/win32/base.h"

namespace nubo::win32 {

// A file as the host knows it, whatever name it was opened by.
struct FileId {
  uint64_t device = 0;
  uint64_t inode = 0;
  friend bool operator<(const FileId& a, const FileId& b) {
    return a.device != b.device ? a.device < b.device : a.inode < b.inode;
  }
};

// The data access of a desired-access mask, in the bits of the share mode it must be shared by:
// FILE_SHARE_READ for reading, FILE_SHARE_WRITE for writing, FILE_SHARE_DELETE for deleting.
DWORD DataAccess(DWORD desiredAccess);

// Openers hold the table's lock from their open to their registration, and delete and rename
// hold it from the check to the host call, so no decision sees a stale table. The lock is also
// this process's turn among all processes of the user that decide on share modes.
class ShareLock {
 public:
  ShareLock();
  ~ShareLock();
  ShareLock(const ShareLock&) = delete;
  ShareLock& operator=(const ShareLock&) = delete;
  void lock();
  void unlock();

 private:
  std::unique_lock<std::mutex> inProcess_;
  bool turn_ = false;
};
inline ShareLock LockShareTable() { return ShareLock(); }

// Whether a new open with this data access and share mode may join the opens of the file.
bool ShareAllows(const ShareLock& lock, const FileId& file, DWORD access, DWORD share);
// Records an allowed open; the token removes it again (0: nothing recorded).
uint64_t AddOpen(const ShareLock& lock, const FileId& file, DWORD access, DWORD share);
void RemoveOpen(uint64_t token);

// Delete and rename need every open of the file to share delete.
bool ShareAllowsDelete(const ShareLock& lock, const FileId& file);

// Across processes. HoldMarkers records an open's access and share mode as locks on lockFd (a
// descriptor of the file open for reading; they last as long as that open file description);
// OthersAllow then checks them against every other open of the file, in any process. Both
// answer true where the host file system keeps no such locks.
void HoldMarkers(int lockFd, DWORD access, DWORD share);
bool OthersAllow(int lockFd, DWORD access, DWORD share);
// Whether every open of the host file in other processes shares delete.
bool OthersShareDelete(const std::string& hostPath, const FileId& file);

}  // namespace nubo::win32
