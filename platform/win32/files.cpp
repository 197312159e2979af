/*
 * Turns file calls on handles into host descriptor calls, and keeps the share modes of each open
 * both in this process's table and as markers that other processes can see. An open runs in a
 * fixed order under the share lock: open the host file, check the shares, truncate, then record
 * the open and hand a FileObject to the handle table. Later calls go through LockFile, which finds
 * that object and holds its mutex for the whole call, so calls on one handle run one after another
 * and a closed one is noticed. The access granted at the open, not the mode of the descriptor,
 * decides whether a handle may read or write.
 */
#include "platform/win32/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/win32/errors.h"
#include "platform/win32/fault.h"
#include "platform/win32/files_internal.h"
#include "platform/win32/paths.h"
#include "platform/win32/share_modes.h"

namespace nubo::win32 {

// Cleans up an object that was never closed through its handle; after OnClose both descriptors are
// -1 and nothing is released twice.
FileObject::~FileObject() {
  if (fd_ >= 0) {
    RemoveOpen(shareToken_);
    close(fd_);
  }
  if (lockFd_ >= 0) close(lockFd_);
}

bool FileObject::OnClose() {
  // Waits for a read or write in progress on this handle, so its descriptor is not closed
  // underneath it.
  std::lock_guard<std::mutex> lock(mutex);
  RemoveOpen(shareToken_);
  if (lockFd_ >= 0) close(lockFd_);
  lockFd_ = -1;
  int result = close(fd_);
  int err = errno;
  fd_ = -1;
  // Linux has released the descriptor even when close reports EINTR. That counts as success,
  // because a second close could hit a number already reused.
  if (result != 0 && err != EINTR) {
    SetLastErrorFromErrno(err);
    return false;
  }
  return true;
}

LockedFile LockFile(HANDLE handle) {
  auto file = LookupHandleAs<FileObject>(handle);
  if (!file) return {};
  std::unique_lock<std::mutex> lock(file->mutex);
  // Another thread may close the handle between the lookup and the lock; the descriptor is -1
  // then.
  if (file->fd() < 0) {
    SetLastError(ERROR_INVALID_HANDLE);
    return {};
  }
  // The lock refers to a mutex inside the object, so both travel together. LockedFile declares
  // file before lock, so the mutex is released before the reference that keeps it alive.
  return LockedFile{std::move(file), std::move(lock)};
}

void SetLastErrorForPath(int err, const std::string& hostPath) {
  if (err == ENOENT) {
    size_t slash = hostPath.rfind('/');
    // For /a/b/c.txt the folder is /a/b; for /c.txt, or a name without a slash, it is the root.
    std::string folder = slash == std::string::npos || slash == 0 ? "/" : hostPath.substr(0, slash);
    struct stat st;
    if (stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
      SetLastError(ERROR_PATH_NOT_FOUND);
      return;
    }
  }
  SetLastErrorFromErrno(err);
}

namespace {

// Relies on the five dispositions being the consecutive numbers 1 to 5.
bool IsKnownDisposition(DWORD disposition) { return disposition >= CREATE_NEW && disposition <= TRUNCATE_EXISTING; }

// Opens the host file for a disposition; `existed` tells whether the name was there before.
int OpenForDisposition(const std::string& path, int flags, mode_t mode, DWORD disposition, bool& existed) {
  switch (disposition) {
    case CREATE_NEW:
      existed = false;
      return open(path.c_str(), flags | O_CREAT | O_EXCL, mode);
    case OPEN_EXISTING:
    case TRUNCATE_EXISTING:
      existed = true;
      return open(path.c_str(), flags);
    default:
      // CREATE_ALWAYS / OPEN_ALWAYS: try to create, else open what is there; retry if the file
      // vanishes in between.
      for (int attempt = 0; attempt < 8; ++attempt) {
        // O_EXCL makes the host itself say whether this call created the file, which a separate
        // existence check could not do reliably.
        int fd = open(path.c_str(), flags | O_CREAT | O_EXCL, mode);
        if (fd >= 0 || errno != EEXIST) {
          existed = false;
          return fd;
        }
        fd = open(path.c_str(), flags);
        if (fd >= 0 || errno != ENOENT) {
          existed = true;
          return fd;
        }
      }
      // Reached when the name existed for each create and was missing for each open, as with a
      // dangling link; errno is still ENOENT for the caller.
      return -1;
  }
}

// A descriptor of the same open file for reading, to hold the share markers of an open that
// cannot read (-1 when the file may not be read: then only this process sees that open).
int ReopenForReading(int fd) {
  std::string self = "/proc/self/fd/" + std::to_string(fd);
  return open(self.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
}

}  // namespace

HANDLE OpenHostFile(const std::string& hostPath, DWORD desiredAccess, DWORD shareMode, DWORD disposition,
                    DWORD flagsAndAttributes) {
  DWORD access = DataAccess(desiredAccess);
  // TRUNCATE_EXISTING needs write access asked for by the caller; CREATE_ALWAYS does not.
  if (!IsKnownDisposition(disposition) || (disposition == TRUNCATE_EXISTING && !(access & FILE_SHARE_WRITE))) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  bool truncates = disposition == CREATE_ALWAYS || disposition == TRUNCATE_EXISTING;
  // Emptying a file needs a writable descriptor whatever the caller asked for. CREATE_ALWAYS with
  // GENERIC_READ opens O_RDWR, yet the handle keeps read access only and WriteFile still refuses
  // it.
  bool writes = (access & FILE_SHARE_WRITE) || truncates;
  bool reads = access & FILE_SHARE_READ;
  int flags = reads && writes ? O_RDWR : writes ? O_WRONLY : O_RDONLY;
  // Non-blocking only for the open itself, so a FIFO cannot stall the share table.
  flags |= O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
  // Matters only when the file is created. A new file with mode 0444 can still be written through
  // the descriptor that created it.
  mode_t mode = (flagsAndAttributes & FILE_ATTRIBUTE_READONLY) ? 0444 : 0666;

  // Held from the open until AddOpen, so two threads cannot both pass the share check before
  // either is recorded.
  ShareLock lock = LockShareTable();
  bool existed = false;
  int fd = OpenForDisposition(hostPath, flags, mode, disposition, existed);
  if (fd < 0) {
    if (disposition == CREATE_NEW && errno == EEXIST) {
      SetLastError(ERROR_FILE_EXISTS);
    } else {
      SetLastErrorForPath(errno, hostPath);
    }
    return INVALID_HANDLE_VALUE;
  }
  // Both helpers close the descriptor first and set the error last, so the close cannot disturb
  // it. A separate lockFd has to be closed by the caller.
  auto fail = [fd](DWORD error) {
    close(fd);
    SetLastError(error);
    return INVALID_HANDLE_VALUE;
  };
  auto failWithErrno = [fd](int err) {
    close(fd);
    SetLastErrorFromErrno(err);
    return INVALID_HANDLE_VALUE;
  };
  struct stat st;
  if (fstat(fd, &st) != 0) return failWithErrno(errno);
  // A folder opens only when the caller passes FILE_FLAG_BACKUP_SEMANTICS.
  if (S_ISDIR(st.st_mode) && !(flagsAndAttributes & FILE_FLAG_BACKUP_SEMANTICS)) {
    return fail(ERROR_ACCESS_DENIED);
  }
  FileId id{static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)};
  if (!ShareAllows(lock, id, access, shareMode)) return fail(ERROR_SHARING_VIOLATION);
  int lockFd = -1;
  // Pipes and devices keep to this process's table: a second open of them would act on them.
  if (access != 0 && (S_ISREG(st.st_mode) || S_ISDIR(st.st_mode))) {
    if ((flags & O_ACCMODE) == O_WRONLY) lockFd = ReopenForReading(fd);
    int markers = lockFd >= 0 ? lockFd : fd;
    // Markers are set before looking at those of others. If two processes looked first, both could
    // find nothing and both go on.
    HoldMarkers(markers, access, shareMode);
    if (!OthersAllow(markers, access, shareMode)) {
      if (lockFd >= 0) close(lockFd);
      return fail(ERROR_SHARING_VIOLATION);
    }
  }
  // Comes after both share checks, so a refused open does not destroy data. A file just created is
  // empty already.
  if (truncates && existed && ftruncate(fd, 0) != 0) {
    int err = errno;
    if (lockFd >= 0) close(lockFd);
    return failWithErrno(err);
  }
  // From here reads and writes on a pipe wait as synchronous calls should.
  int status = fcntl(fd, F_GETFL);
  if (status != -1) fcntl(fd, F_SETFL, status & ~O_NONBLOCK);
  // The token is what the FileObject later gives to RemoveOpen to take this entry out again.
  uint64_t token = AddOpen(lock, id, access, shareMode);
  lock.unlock();

  HANDLE handle = InsertHandle(std::make_shared<FileObject>(fd, access, token, lockFd));
  bool reportsExisting = disposition == CREATE_ALWAYS || disposition == OPEN_ALWAYS;
  // Set last and on success too, since callers tell a found file from a new one by it: OPEN_ALWAYS
  // on an existing file returns a good handle with ERROR_ALREADY_EXISTS.
  SetLastError(reportsExisting && existed ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
  return handle;
}

}  // namespace nubo::win32

using namespace nubo::win32;

HANDLE WINAPI CreateFileW(LPCWSTR lpFileName, DWORD dwDesiredAccess, DWORD dwShareMode, LPSECURITY_ATTRIBUTES,
                          DWORD dwCreationDisposition, DWORD dwFlagsAndAttributes, HANDLE) {
  // Checked before the arguments, so a call with bad ones still counts towards an armed fault. The
  // temporary-name and copy openers skip it by calling OpenHostFile.
  fault::Hit hit = fault::Check(fault::Call::CreateFile);
  if (hit.fire) {
    SetLastError(hit.error);
    return INVALID_HANDLE_VALUE;
  }
  if (!IsKnownDisposition(dwCreationDisposition)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  auto host = HostPathFromWindows(lpFileName);
  if (!host) return INVALID_HANDLE_VALUE;
  return OpenHostFile(*host, dwDesiredAccess, dwShareMode, dwCreationDisposition, dwFlagsAndAttributes);
}

BOOL WINAPI ReadFile(HANDLE hFile, LPVOID lpBuffer, DWORD nNumberOfBytesToRead, LPDWORD lpNumberOfBytesRead,
                     LPOVERLAPPED lpOverlapped) {
  if (lpNumberOfBytesRead) *lpNumberOfBytesRead = 0;
  if (lpOverlapped || !lpNumberOfBytesRead || (!lpBuffer && nNumberOfBytesToRead > 0)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  LockedFile locked = LockFile(hFile);
  if (!locked) return FALSE;
  if (!(locked.file->access() & FILE_SHARE_READ)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  auto* bytes = static_cast<char*>(lpBuffer);
  DWORD done = 0;
  // Reads until the buffer is full or the file ends, so a short host read is not passed on as a
  // short result. On a pipe this waits for the full count or for the writers to close.
  while (done < nNumberOfBytesToRead) {
    ssize_t n = read(locked.file->fd(), bytes + done, nNumberOfBytesToRead - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      *lpNumberOfBytesRead = done;
      SetLastErrorFromErrno(errno);
      return FALSE;
    }
    if (n == 0) break;  // end of file: success with what was read
    done += static_cast<DWORD>(n);
  }
  *lpNumberOfBytesRead = done;
  return TRUE;
}

BOOL WINAPI WriteFile(HANDLE hFile, LPCVOID lpBuffer, DWORD nNumberOfBytesToWrite, LPDWORD lpNumberOfBytesWritten,
                      LPOVERLAPPED lpOverlapped) {
  if (lpNumberOfBytesWritten) *lpNumberOfBytesWritten = 0;
  fault::Hit hit = fault::Check(fault::Call::WriteFile);
  // A Short hit passes on to the normal checks and takes effect only when the count is set below.
  if (hit.fire && hit.effect == fault::Effect::Fail) {
    SetLastError(hit.error);
    return FALSE;
  }
  if (lpOverlapped || !lpNumberOfBytesWritten || (!lpBuffer && nNumberOfBytesToWrite > 0)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  LockedFile locked = LockFile(hFile);
  if (!locked) return FALSE;
  if (!(locked.file->access() & FILE_SHARE_WRITE)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  DWORD count = nNumberOfBytesToWrite;
  // Only a Short fault can still be set here. It halves the request, 10 bytes to 5, but keeps 1
  // byte at 1 so the call makes progress.
  if (hit.fire && count > 0) count = std::max<DWORD>(1, count / 2);
  const auto* bytes = static_cast<const char*>(lpBuffer);
  DWORD done = 0;
  while (done < count) {
    ssize_t n = write(locked.file->fd(), bytes + done, count - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // As on the platform, a write that stored some bytes succeeds with that count; the
      // caller's next call meets the full disk and fails.
      *lpNumberOfBytesWritten = done;
      if (done > 0) return TRUE;
      SetLastErrorFromErrno(n < 0 ? errno : ENOSPC);
      return FALSE;
    }
    done += static_cast<DWORD>(n);
  }
  *lpNumberOfBytesWritten = done;
  return TRUE;
}

DWORD WINAPI SetFilePointer(HANDLE hFile, LONG lDistanceToMove, PLONG lpDistanceToMoveHigh, DWORD dwMoveMethod) {
  LockedFile locked = LockFile(hFile);
  if (!locked) return INVALID_SET_FILE_POINTER;
  int fd = locked.file->fd();
  // With a high part the two halves form one signed 64-bit distance: high 1 and low 0 is
  // 4294967296, high -1 and low 0xFFFFFFF6 is -10. The low half goes through uint32_t so its sign
  // does not spill into the high half. Without a high part the low value keeps its own sign.
  int64_t distance = lpDistanceToMoveHigh ? static_cast<int64_t>((static_cast<uint64_t>(*lpDistanceToMoveHigh) << 32) |
                                                                 static_cast<uint32_t>(lDistanceToMove))
                                          : static_cast<int64_t>(lDistanceToMove);
  int64_t base;
  if (dwMoveMethod == FILE_BEGIN) {
    base = 0;
  } else if (dwMoveMethod == FILE_CURRENT) {
    base = lseek(fd, 0, SEEK_CUR);
  } else if (dwMoveMethod == FILE_END) {
    struct stat st;
    base = fstat(fd, &st) == 0 ? st.st_size : -1;
  } else {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_SET_FILE_POINTER;
  }
  if (base < 0) {
    SetLastErrorFromErrno(errno);
    return INVALID_SET_FILE_POINTER;
  }
  int64_t target = base + distance;
  // Checked before seeking, so the position stays where it was. A target past the end of the file
  // is allowed.
  if (target < 0) {
    SetLastError(ERROR_NEGATIVE_SEEK);
    return INVALID_SET_FILE_POINTER;
  }
  // Without a high part the result must fit in 32 bits and differ from the failure value, so
  // 4294967294 is the furthest position.
  if (!lpDistanceToMoveHigh && target >= static_cast<int64_t>(INVALID_SET_FILE_POINTER)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_SET_FILE_POINTER;
  }
  if (lseek(fd, target, SEEK_SET) < 0) {
    SetLastErrorFromErrno(errno);
    return INVALID_SET_FILE_POINTER;
  }
  if (lpDistanceToMoveHigh) *lpDistanceToMoveHigh = static_cast<LONG>(target >> 32);
  // A low part of 0xFFFFFFFF is a valid position when the high part is asked for.
  SetLastError(NO_ERROR);
  return static_cast<DWORD>(target);
}

BOOL WINAPI SetEndOfFile(HANDLE hFile) {
  LockedFile locked = LockFile(hFile);
  if (!locked) return FALSE;
  if (!(locked.file->access() & FILE_SHARE_WRITE)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  // The new end is the handle's current position, so SetFilePointer comes first. Position 100 in a
  // 40-byte file extends it with zeros to 100; position 10 cuts it to 10. The position itself does
  // not move.
  off_t position = lseek(locked.file->fd(), 0, SEEK_CUR);
  if (position < 0 || ftruncate(locked.file->fd(), position) != 0) {
    SetLastErrorFromErrno(errno);
    return FALSE;
  }
  return TRUE;
}

DWORD WINAPI GetFileSize(HANDLE hFile, LPDWORD lpFileSizeHigh) {
  LockedFile locked = LockFile(hFile);
  if (!locked) return INVALID_FILE_SIZE;
  struct stat st;
  if (fstat(locked.file->fd(), &st) != 0) {
    SetLastErrorFromErrno(errno);
    return INVALID_FILE_SIZE;
  }
  auto size = static_cast<uint64_t>(st.st_size);
  if (lpFileSizeHigh) *lpFileSizeHigh = static_cast<DWORD>(size >> 32);
  // A low half of 0xFFFFFFFF is also the failure value, so callers need a cleared last error to
  // tell them apart. A size of 5368709120 gives high 1 and low 1073741824.
  SetLastError(NO_ERROR);
  return static_cast<DWORD>(size);
}

BOOL WINAPI FlushFileBuffers(HANDLE hFile) {
  LockedFile locked = LockFile(hFile);
  if (!locked) return FALSE;
  // A handle opened only for reading is refused before the host is asked to sync.
  if (!(locked.file->access() & FILE_SHARE_WRITE)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  if (fsync(locked.file->fd()) != 0) {
    SetLastErrorFromErrno(errno);
    return FALSE;
  }
  return TRUE;
}
