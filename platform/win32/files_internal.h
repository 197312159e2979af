// The file object behind a file handle, and the open that CreateFileW and the layer's own
// openers (temporary names, copies) share. Layer-internal.
#pragma once

#include <mutex>
#include <string>

#include "platform/win32/files.h"
#include "platform/win32/handles.h"

namespace nubo::win32 {

class FileObject : public KernelObject {
 public:
  // lockFd: a second descriptor that holds the share markers of a file opened without read
  // access (-1 when fd holds them itself).
  FileObject(int fd, DWORD access, uint64_t shareToken, int lockFd = -1)
      : fd_(fd), lockFd_(lockFd), access_(access), shareToken_(shareToken) {}
  ~FileObject() override;
  bool OnClose() override;

  // Synchronous I/O on one handle is serialised, as the platform does; the descriptor is -1
  // once the handle is closed, so no call can reach a descriptor number the host reuses.
  std::mutex mutex;
  int fd() const { return fd_; }
  // Data access granted at the open, as share bits (share_modes.h).
  DWORD access() const { return access_; }

 private:
  int fd_;
  int lockFd_;
  const DWORD access_;
  const uint64_t shareToken_;
};

// CreateFileW on a host path, without its fault point; the last error is left as CreateFileW
// leaves it (ERROR_ALREADY_EXISTS after CREATE_ALWAYS / OPEN_ALWAYS found the file).
HANDLE OpenHostFile(const std::string& hostPath, DWORD desiredAccess, DWORD shareMode, DWORD disposition,
                    DWORD flagsAndAttributes);

// The file object of a file handle, locked and still open; none with ERROR_INVALID_HANDLE.
struct LockedFile {
  std::shared_ptr<FileObject> file;
  std::unique_lock<std::mutex> lock;
  explicit operator bool() const { return file != nullptr; }
};
LockedFile LockFile(HANDLE handle);

// The error for a host call on a path that failed with err: a missing file whose folder is
// missing too is ERROR_PATH_NOT_FOUND, as the platform tells the two apart.
void SetLastErrorForPath(int err, const std::string& hostPath);

}  // namespace nubo::win32

namespace nubo::win32 {

// The attributes the platform would report for a host file mode.
DWORD AttributesFromMode(unsigned mode);

}  // namespace nubo::win32
