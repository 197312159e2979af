// Names in the file system: directories, delete, rename, copy, attributes. Delete and rename
// obey the share modes of the files they touch (share_modes.cpp).
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "platform/win32/errors.h"
#include "platform/win32/fault.h"
#include "platform/win32/files.h"
#include "platform/win32/files_internal.h"
#include "platform/win32/paths.h"
#include "platform/win32/share_modes.h"

namespace nubo::win32 {

// Tests the write bits of owner, group and others together, so one write bit anywhere keeps a file
// from being read-only: 0644 gives ARCHIVE (0x20), 0444 gives ARCHIVE with READONLY (0x21), and a
// folder of mode 0555 gives 0x11.
DWORD AttributesFromMode(unsigned mode) {
  DWORD attributes = S_ISDIR(mode) ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_ARCHIVE;
  if ((mode & 0222) == 0) attributes |= FILE_ATTRIBUTE_READONLY;
  return attributes;
}

namespace {

// Device and inode name the file itself, so two hard links share one id. OpenHostFile builds its
// id from the same pair; the two must stay alike or the share checks here would miss its opens.
FileId IdOf(const struct stat& st) {
  return FileId{static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)};
}

// Copies a host file through the layer's own opens, so the share modes of both files apply.
bool CopyHostFile(const std::string& from, const std::string& to, bool failIfExists) {
  // The source stays open to other readers and to delete, but not to writers, so its contents hold
  // still while they are copied. The target shares nothing until the copy is complete.
  HANDLE source = OpenHostFile(from, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, OPEN_EXISTING, 0);
  if (source == INVALID_HANDLE_VALUE) return false;
  HANDLE target = OpenHostFile(to, GENERIC_WRITE, 0, failIfExists ? CREATE_NEW : CREATE_ALWAYS, 0);
  if (target == INVALID_HANDLE_VALUE) {
    // Closing the source may change the last error, so the reason the target failed is kept across
    // it.
    DWORD error = GetLastError();
    CloseHandle(source);
    SetLastError(error);
    return false;
  }
  // The inner block drops both file mutexes before the CloseHandle calls below; OnClose locks the
  // same mutex and would otherwise wait on this thread.
  bool ok = true;
  {
    LockedFile in = LockFile(source);
    LockedFile out = LockFile(target);
    struct stat st;
    // The target is already open for writing, so taking over a read-only mode does not stop the
    // writes below. A failure here does not fail the copy.
    if (fstat(in.file->fd(), &st) == 0) fchmod(out.file->fd(), st.st_mode & 07777);
    std::vector<char> buffer(1 << 16);
    for (;;) {
      ssize_t n = read(in.file->fd(), buffer.data(), buffer.size());
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        if (n < 0) {
          ok = false;
          SetLastErrorFromErrno(errno);
        }
        break;
      }
      // A host write may take less than it was given: if 40000 of 65536 bytes go in, the next
      // round writes the remaining 25536 from offset 40000.
      for (ssize_t done = 0; ok && done < n;) {
        ssize_t w = write(out.file->fd(), buffer.data() + done, static_cast<size_t>(n - done));
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) {
          ok = false;
          // A write that returns 0 sets no errno, so it is reported as a full disk.
          SetLastErrorFromErrno(w < 0 ? errno : ENOSPC);
        } else {
          done += w;
        }
      }
      if (!ok) break;
    }
  }
  DWORD error = GetLastError();
  CloseHandle(source);
  CloseHandle(target);
  // Success clears the ERROR_ALREADY_EXISTS that CREATE_ALWAYS leaves when the target was there;
  // failure removes the partial target and restores the error saved before the closes.
  if (ok) {
    SetLastError(ERROR_SUCCESS);
  } else {
    unlink(to.c_str());
    SetLastError(error);
  }
  return ok;
}

}  // namespace
}  // namespace nubo::win32

using namespace nubo::win32;

BOOL WINAPI CreateDirectoryW(LPCWSTR lpPathName, LPSECURITY_ATTRIBUTES) {
  fault::Hit hit = fault::Check(fault::Call::CreateDirectory);
  if (hit.fire) {
    SetLastError(hit.error);
    return FALSE;
  }
  auto host = HostPathFromWindows(lpPathName);
  if (!host) return FALSE;
  // Creates one level only: with the parent missing, ENOENT becomes ERROR_PATH_NOT_FOUND. The
  // process umask narrows the 0777.
  if (mkdir(host->c_str(), 0777) != 0) {
    SetLastErrorForPath(errno, *host);
    return FALSE;
  }
  return TRUE;
}

BOOL WINAPI RemoveDirectoryW(LPCWSTR lpPathName) {
  auto host = HostPathFromWindows(lpPathName);
  if (!host) return FALSE;
  struct stat st;
  // lstat does not follow links, so a link to a folder is refused with ERROR_DIRECTORY.
  if (lstat(host->c_str(), &st) != 0) {
    SetLastErrorForPath(errno, *host);
    return FALSE;
  }
  if (!S_ISDIR(st.st_mode)) {
    SetLastError(ERROR_DIRECTORY);
    return FALSE;
  }
  if (rmdir(host->c_str()) != 0) {
    // Some file systems say EEXIST for a folder that is not empty.
    SetLastErrorFromErrno(errno == EEXIST ? ENOTEMPTY : errno);
    return FALSE;
  }
  return TRUE;
}

BOOL WINAPI DeleteFileW(LPCWSTR lpFileName) {
  auto host = HostPathFromWindows(lpFileName);
  if (!host) return FALSE;
  // Held until the name is gone, so no open in this process can slip in between the share check
  // and the unlink.
  ShareLock lock = LockShareTable();
  struct stat st;
  if (lstat(host->c_str(), &st) != 0) {
    SetLastErrorForPath(errno, *host);
    return FALSE;
  }
  if (S_ISDIR(st.st_mode)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  // This process's own table is asked first, then the markers of other processes; either one can
  // refuse.
  if (!ShareAllowsDelete(lock, IdOf(st)) || !OthersShareDelete(*host, IdOf(st))) {
    SetLastError(ERROR_SHARING_VIOLATION);
    return FALSE;
  }
  if (unlink(host->c_str()) != 0) {
    SetLastErrorForPath(errno, *host);
    return FALSE;
  }
  return TRUE;
}

namespace {

// MoveFileW and MoveFileExW: a rename on one volume; across volumes a file is copied and deleted
// and a folder refused, as on the platform. Replacing an existing file is one rename, so the new
// name holds the old file or the new one, never neither.
BOOL MoveFileCommon(LPCWSTR existingName, LPCWSTR newName, bool replace) {
  fault::Hit hit = fault::Check(fault::Call::MoveFile);
  if (hit.fire) {
    SetLastError(hit.error);
    return FALSE;
  }
  auto from = HostPathFromWindows(existingName);
  if (!from) return FALSE;
  auto to = HostPathFromWindows(newName);
  if (!to) return FALSE;

  // Covers the checks and the rename as one step against this process's opens; only the copy
  // across volumes lets go of it.
  ShareLock lock = LockShareTable();
  struct stat st;
  if (lstat(from->c_str(), &st) != 0) {
    SetLastErrorForPath(errno, *from);
    return FALSE;
  }
  const bool folder = S_ISDIR(st.st_mode);
  // Taking the old name away counts as a delete of it, so each open of the file must share delete.
  // Folders skip this check.
  if (!folder && (!ShareAllowsDelete(lock, IdOf(st)) || !OthersShareDelete(*from, IdOf(st)))) {
    SetLastError(ERROR_SHARING_VIOLATION);
    return FALSE;
  }
  struct stat existing;
  const bool exists = lstat(to->c_str(), &existing) == 0;
  // A folder never replaces anything, even with replace set. Without replace, moving a name onto
  // itself also ends here, since the target exists.
  if (exists && (!replace || folder)) {
    SetLastError(ERROR_ALREADY_EXISTS);
    return FALSE;
  }
  if (exists && S_ISDIR(existing.st_mode)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  // The file about to be replaced loses its name too, so its opens must share delete as well.
  if (exists && (!ShareAllowsDelete(lock, IdOf(existing)) || !OthersShareDelete(*to, IdOf(existing)))) {
    SetLastError(ERROR_SHARING_VIOLATION);
    return FALSE;
  }
  int result;
  if (exists) {
    result = rename(from->c_str(), to->c_str());
  } else {
    // Another process may create the target after the check above; the no-replace flag makes the
    // host refuse then instead of overwriting it.
    result = renameat2(AT_FDCWD, from->c_str(), AT_FDCWD, to->c_str(), RENAME_NOREPLACE);
    if (result != 0 && (errno == EINVAL || errno == ENOSYS)) {
      // A file system without the no-replace flag: the check above stands in for it.
      result = rename(from->c_str(), to->c_str());
    }
  }
  if (result == 0) return TRUE;
  if (errno != EXDEV) {
    // The source was found a moment ago, so ENOENT here is put down to the target's folder: moving
    // /a/x to /b/x without /b gives ERROR_PATH_NOT_FOUND.
    SetLastErrorForPath(errno, errno == ENOENT ? *to : *from);
    return FALSE;
  }
  if (folder) {
    SetLastError(ERROR_NOT_SAME_DEVICE);
    return FALSE;
  }
  // OpenHostFile takes the share lock itself, so it must be free during the copy. Without replace
  // the copy uses CREATE_NEW and still fails if the target has appeared since.
  lock.unlock();
  if (!CopyHostFile(*from, *to, !replace)) return FALSE;
  lock.lock();
  // The source may have been opened meanwhile; then the move is undone rather than doubled.
  bool allowed = ShareAllowsDelete(lock, IdOf(st)) && OthersShareDelete(*from, IdOf(st));
  if (allowed && unlink(from->c_str()) == 0) return TRUE;
  // Saved before the unlink that undoes the copy can overwrite it.
  int err = errno;
  unlink(to->c_str());
  if (allowed) {
    SetLastErrorForPath(err, *from);
  } else {
    SetLastError(ERROR_SHARING_VIOLATION);
  }
  return FALSE;
}

}  // namespace

BOOL WINAPI MoveFileW(LPCWSTR lpExistingFileName, LPCWSTR lpNewFileName) {
  return MoveFileCommon(lpExistingFileName, lpNewFileName, false);
}

BOOL WINAPI MoveFileExW(LPCWSTR lpExistingFileName, LPCWSTR lpNewFileName, DWORD dwFlags) {
  return MoveFileCommon(lpExistingFileName, lpNewFileName, (dwFlags & MOVEFILE_REPLACE_EXISTING) != 0);
}

// No fault point and no share lock here: the opens inside CopyHostFile do the share checks. With
// bFailIfExists zero, an existing target is truncated and rewritten.
BOOL WINAPI CopyFileW(LPCWSTR lpExistingFileName, LPCWSTR lpNewFileName, BOOL bFailIfExists) {
  auto from = HostPathFromWindows(lpExistingFileName);
  if (!from) return FALSE;
  auto to = HostPathFromWindows(lpNewFileName);
  if (!to) return FALSE;
  return CopyHostFile(*from, *to, bFailIfExists != FALSE) ? TRUE : FALSE;
}

DWORD WINAPI GetFileAttributesW(LPCWSTR lpFileName) {
  auto host = HostPathFromWindows(lpFileName);
  if (!host) return INVALID_FILE_ATTRIBUTES;
  struct stat st;
  // stat follows links, so a link reports the attributes of what it points to, and a dangling link
  // fails.
  if (stat(host->c_str(), &st) != 0) {
    SetLastErrorForPath(errno, *host);
    return INVALID_FILE_ATTRIBUTES;
  }
  return AttributesFromMode(st.st_mode);
}
