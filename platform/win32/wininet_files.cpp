/*
 * Does the file system side of the URL cache: finds and makes its folder, stages new bytes, and
 * opens, locks, reads and removes entry files. An add runs Create, Write or CopyFrom, Finish,
 * PlaceAs, then Keep; dropping the object before Keep unlinks whatever path it last had. Streams
 * and removers meet on one lock over an entry's file, shared for the first and exclusive for the
 * second, and neither waits. Failures go through errno into the last error, which callers use to
 * decide whether to retry.
 */
#include "platform/win32/wininet_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

#include "platform/win32/errors.h"

namespace nubo::win32::urlcache {
namespace {

// 100 ns ticks from 1601 to 1970: 11644473600 seconds times 10000000.
constexpr int64_t kUnixEpochInFiletime = 116444736000000000LL;

// Call it straight after the failing system call, before anything else can change errno.
bool FailErrno() {
  SetLastErrorFromErrno(errno);
  return false;
}

std::string Setting(const char* name) {
  const char* value = std::getenv(name);
  return value ? std::string(value) : std::string();
}

// write may take only part of the bytes, so the loop goes on from where it stopped; a signal
// before any byte was taken just repeats the call.
bool WriteAll(int fd, const void* data, size_t size) {
  const char* at = static_cast<const char*>(data);
  while (size > 0) {
    ssize_t n = ::write(fd, at, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return FailErrno();
    }
    at += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

// Start and length stay zero, which covers the whole file however long it is. F_OFD_SETLK answers
// at once on a conflict; that becomes ERROR_ACCESS_DENIED, which an opening stream takes as a
// reason to back off and retry.
bool SetLock(int fd, short type) {
  struct flock lock = {};
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
  if (fcntl(fd, F_OFD_SETLK, &lock) == 0) return true;
  if (errno == EAGAIN || errno == EACCES) {
    SetLastError(ERROR_ACCESS_DENIED);
    return false;
  }
  return FailErrno();
}

// The user's cache home ($XDG_CACHE_HOME, else ~/.cache); empty when no home is known.
std::string CacheHome() {
  // A relative XDG_CACHE_HOME is invalid by the base-directory rules and is ignored.
  std::string base = Setting("XDG_CACHE_HOME");
  if (!base.empty() && base[0] == '/') return base;
  std::string home = Setting("HOME");
  if (home.empty()) {
    if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir) home = pw->pw_dir;
  }
  return home.empty() ? std::string() : home + "/.cache";
}

// One folder, under a parent that must exist; one already there is fine.
bool MakeOneFolder(const std::string& folder) {
  if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
    if (errno == ENOENT || errno == ENOTDIR) {
      SetLastError(ERROR_PATH_NOT_FOUND);
      return false;
    }
    return FailErrno();
  }
  struct stat st;
  if (stat(folder.c_str(), &st) != 0) return FailErrno();
  // EEXIST also comes back for a plain file of that name, so the type is checked; stat follows
  // links, so a link to a folder passes.
  if (!S_ISDIR(st.st_mode)) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return false;
  }
  return true;
}

// Takes a staged file's lock without waiting; false when someone holds it.
bool TryLockWhole(int fd) {
  struct flock lock = {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  return fcntl(fd, F_OFD_SETLK, &lock) == 0;
}

// Compares device and inode, since a locked descriptor may belong to a file whose name was
// unlinked or reused meanwhile. lstat keeps a symbolic link from passing as its target.
bool SameFile(int fd, const std::string& path) {
  struct stat byFd, byName;
  return fstat(fd, &byFd) == 0 && lstat(path.c_str(), &byName) == 0 && byFd.st_dev == byName.st_dev &&
         byFd.st_ino == byName.st_ino;
}

constexpr char kStagedPrefix[] = ".staging-";

}  // namespace

std::string CacheFolder() {
  // Read with getenv directly, because Setting would make an empty value look like an unset one.
  if (const char* folder = std::getenv("NUBO_URLCACHE_DIR")) return folder;
  std::string home = CacheHome();
  return home.empty() ? std::string() : home + "/nubo/urlcache";
}

bool EnsureFolder(const std::string& folder) {
  if (folder.empty()) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return false;
  }
  std::string home = CacheHome();
  if (!home.empty() && folder == home + "/nubo/urlcache") {
    // Parents come first, as each step makes one level only.
    return MakeOneFolder(home) && MakeOneFolder(home + "/nubo") && MakeOneFolder(folder);
  }
  return MakeOneFolder(folder);
}

void SweepStagedFiles(const std::string& folder) {
  DIR* dir = opendir(folder.c_str());
  if (!dir) return;
  // Names are gathered before any is unlinked, so the folder does not change under readdir.
  std::vector<std::string> staged;
  while (const dirent* entry = readdir(dir)) {
    if (std::strncmp(entry->d_name, kStagedPrefix, sizeof kStagedPrefix - 1) == 0) {
      staged.push_back(folder + "/" + entry->d_name);
    }
  }
  closedir(dir);
  for (const std::string& path : staged) {
    // A write lock needs a descriptor open for writing. O_NONBLOCK keeps an odd file such as a
    // pipe from stalling the sweep.
    int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) continue;
    // Holding the lock ourselves, and the name still naming that file: no adder has it.
    if (TryLockWhole(fd) && SameFile(fd, path)) ::unlink(path.c_str());
    ::close(fd);
  }
}

std::string EntryFilePath(const std::string& folder, int64_t id) {
  char name[32];
  // Sixteen hex digits, zero-padded: id 26 gives entry-000000000000001a.
  std::snprintf(name, sizeof name, "entry-%016llx", static_cast<unsigned long long>(id));
  return folder + "/" + name;
}

// ---- StagedFile ------------------------------------------------------------------------------

StagedFile::~StagedFile() {
  if (fd_ >= 0) ::close(fd_);
  if (!path_.empty()) ::unlink(path_.c_str());
}

bool StagedFile::Create(const std::string& folder) {
  // A sweep may take a new name's lock before its creator does; the creator then starts again.
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string name = folder + "/" + kStagedPrefix + "XXXXXX";
    int fd = mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) return FailErrno();
    // Between mkostemp and the lock a sweep can step in: the lock fails if it still holds the
    // file, SameFile fails if it has already unlinked it.
    if (TryLockWhole(fd) && SameFile(fd, name)) {
      fd_ = fd;
      path_ = name;
      size_ = 0;
      return true;
    }
    ::close(fd);
  }
  SetLastError(ERROR_BUSY);
  return false;
}

bool StagedFile::Write(const void* data, size_t size) {
  if (!WriteAll(fd_, data, size)) return false;
  // Counts only pieces written in full; this total becomes the size in the index row.
  size_ += size;
  return true;
}

bool StagedFile::CopyFrom(const std::string& hostPath) {
  int in = ::open(hostPath.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return FailErrno();
  char chunk[65536];
  bool ok = true;
  for (;;) {
    ssize_t n = ::read(in, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      ok = FailErrno();
      break;
    }
    if (n == 0) break;
    // A failed copy leaves its partial bytes staged; the destructor removes them.
    if (!Write(chunk, static_cast<size_t>(n))) {
      ok = false;
      break;
    }
  }
  ::close(in);
  return ok;
}

bool StagedFile::Finish() {
  // Runs before the index transaction starts, so the bytes are flushed before a row can name them
  // and the flush does not hold up other writers.
  if (fsync(fd_) != 0) return FailErrno();
  return true;
}

bool StagedFile::PlaceAs(const std::string& path) {
  if (::rename(path_.c_str(), path.c_str()) != 0) return FailErrno();
  // From here the destructor would unlink the placed file, which undoes the add if the index
  // commit fails; Keep ends that.
  path_ = path;
  // Placed: the staging lock must not stay on the entry's file, where streams lock it.
  if (fd_ >= 0 && ::close(fd_) != 0) {
    fd_ = -1;
    return FailErrno();
  }
  fd_ = -1;
  return true;
}

// ---- EntryFile -------------------------------------------------------------------------------

EntryFile::~EntryFile() { Close(); }

// The source gives up its descriptor, so the lock has one owner and is dropped once.
EntryFile::EntryFile(EntryFile&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }

EntryFile& EntryFile::operator=(EntryFile&& other) noexcept {
  if (this != &other) {
    Close();
    fd_ = other.fd_;
    other.fd_ = -1;
  }
  return *this;
}

bool EntryFile::Open(const std::string& path, Lock lock) {
  Close();
  // An exclusive lock needs write access to the file, a shared one only read access.
  int fd = ::open(path.c_str(), (lock == Lock::Shared ? O_RDONLY : O_RDWR) | O_CLOEXEC);
  if (fd < 0) return FailErrno();
  if (!SetLock(fd, lock == Lock::Shared ? F_RDLCK : F_WRLCK)) {
    DWORD error = GetLastError();
    ::close(fd);
    SetLastError(error);
    return false;
  }
  fd_ = fd;
  return true;
}

bool EntryFile::Unlinked() const {
  struct stat st;
  // A failed fstat counts as unlinked, so the stream looks the entry up again.
  return fstat(fd_, &st) != 0 || st.st_nlink == 0;
}

uint64_t EntryFile::Size() const {
  struct stat st;
  return fstat(fd_, &st) == 0 ? static_cast<uint64_t>(st.st_size) : 0;
}

// pread leaves the shared file position alone, so reads do not disturb each other. Asking for 10
// bytes at offset 96 of a 100-byte file reads 4, then 0, and *got is 4.
bool EntryFile::ReadAt(uint64_t offset, void* buffer, size_t len, size_t* got) const {
  char* at = static_cast<char*>(buffer);
  size_t done = 0;
  while (done < len) {
    ssize_t n = ::pread(fd_, at + done, len - done, static_cast<off_t>(offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return FailErrno();
    if (n == 0) break;
    done += static_cast<size_t>(n);
  }
  *got = done;
  return true;
}

void EntryFile::Close() {
  if (fd_ >= 0) ::close(fd_);  // drops the lock with the open file
  fd_ = -1;
}

bool IsFileLocked(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct flock probe = {};
  // Probing for a write lock finds shared and exclusive holders alike, without taking anything.
  // The answer may be out of date on return, and a file that cannot be opened counts as not
  // locked.
  probe.l_type = F_WRLCK;
  probe.l_whence = SEEK_SET;
  bool locked = fcntl(fd, F_OFD_GETLK, &probe) == 0 && probe.l_type != F_UNLCK;
  ::close(fd);
  return locked;
}

bool RemoveFile(const std::string& path) {
  if (::unlink(path.c_str()) != 0 && errno != ENOENT) return FailErrno();
  return true;
}

int64_t FiletimeNow() {
  timespec now = {};
  clock_gettime(CLOCK_REALTIME, &now);
  // One second and 250 ns after the Unix epoch gives 116444736000000000 + 10000000 + 2; the
  // remainder below 100 ns is dropped.
  return kUnixEpochInFiletime + static_cast<int64_t>(now.tv_sec) * 10000000 + now.tv_nsec / 100;
}

}  // namespace nubo::win32::urlcache
