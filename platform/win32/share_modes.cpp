// Share modes, as the platform enforces them, for every opener, in this process or another.
//
// Each open of a file (identified by device and inode, so every name of it counts) is recorded
// with its data access (read, write, delete) and its share mode. A new open is refused with
// ERROR_SHARING_VIOLATION when
//   - it asks for an access that some open does not share (reading needs FILE_SHARE_READ from
//     every open, writing FILE_SHARE_WRITE, deleting FILE_SHARE_DELETE), or
//   - it shares less than some open already uses (an open that reads needs the new one to share
//     read, and so on).
// An open without data access (attributes only) is neither checked nor recorded. Deleting or
// renaming a file is an open for delete that shares everything: it is refused while any open does
// not share delete. Closing the handle removes its record.
//
// Other processes: every open also holds read locks of its own open file description (OFD locks,
// which belong to the open, not to the process) on marker bytes of the file, far beyond any data:
// one byte for each access it uses and one for each share it withholds. A new open takes its own
// markers first and then asks the kernel whether any other open holds a marker it conflicts with
// (a "withhold" byte of an access it uses, a "use" byte of a share it withholds). Taking before
// asking means two racing openers can never both succeed against each other. The markers go with
// the descriptor, so they die with their holder, however it ends. Deciding takes turns: the
// processes of a user hold one lock of a gate file while they decide, so two racing opens are
// decided one after the other rather than both refused. Were the gate missing (or held for long by
// a stopped process), the markers alone still keep conflicting opens apart.
#include "platform/win32/share_modes.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <map>
#include <vector>

#include "platform/win32/files.h"

namespace nubo::win32 {
namespace {

constexpr DWORD kAllShares = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

struct OpenRecord {
  uint64_t token;
  DWORD access;
  DWORD share;
};

struct ShareTable {
  std::mutex mutex;
  std::map<FileId, std::vector<OpenRecord>> opens;
  std::map<uint64_t, FileId> byToken;
  uint64_t nextToken = 1;
};

ShareTable& Table() {
  static auto* table = new ShareTable;  // outlives static destructors of other objects
  return *table;
}

}  // namespace

DWORD DataAccess(DWORD desiredAccess) {
  DWORD bits = 0;
  if (desiredAccess & (GENERIC_ALL)) bits |= kAllShares;
  if (desiredAccess & (GENERIC_READ | GENERIC_EXECUTE | FILE_READ_DATA | FILE_EXECUTE)) {
    bits |= FILE_SHARE_READ;
  }
  if (desiredAccess & (GENERIC_WRITE | FILE_WRITE_DATA | FILE_APPEND_DATA)) {
    bits |= FILE_SHARE_WRITE;
  }
  if (desiredAccess & DELETE) bits |= FILE_SHARE_DELETE;
  return bits;
}

namespace {

// The gate file: in the user's runtime folder, else in /tmp under a name with the user's id; only
// a regular file of the user's own is used.
int GateDescriptor() {
  static const int fd = [] {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    std::string path = runtime && runtime[0] == '/' ? std::string(runtime) + "/nubo-share-modes.lock"
                                                    : "/tmp/.nubo-share-modes-" + std::to_string(getuid()) + ".lock";
    int gate = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY, 0600);
    struct stat st;
    if (gate >= 0 && (fstat(gate, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != getuid())) {
      close(gate);
      gate = -1;
    }
    return gate;
  }();
  return fd;
}

bool GateLock(short type) {
  int gate = GateDescriptor();
  if (gate < 0) return false;
  struct flock lock {};
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
  lock.l_len = 1;
  if (type == F_UNLCK) return fcntl(gate, F_OFD_SETLK, &lock) == 0;
  // Turns are a few system calls long; a holder that keeps it for seconds is stopped or stuck,
  // and then the markers decide alone.
  for (int wait = 0; wait < 20000; ++wait) {
    if (fcntl(gate, F_OFD_SETLK, &lock) == 0) return true;
    if (errno != EAGAIN && errno != EACCES && errno != EINTR) return false;
    usleep(100);
  }
  return false;
}

}  // namespace

// The in-process lock comes first: the gate's lock belongs to the one descriptor that every
// thread of the process shares.
ShareLock::ShareLock() : inProcess_(Table().mutex) { turn_ = GateLock(F_WRLCK); }

ShareLock::~ShareLock() {
  if (inProcess_.owns_lock()) unlock();
}

void ShareLock::lock() {
  inProcess_.lock();
  turn_ = GateLock(F_WRLCK);
}

void ShareLock::unlock() {
  if (turn_) GateLock(F_UNLCK);
  turn_ = false;
  inProcess_.unlock();
}

bool ShareAllows(const ShareLock&, const FileId& file, DWORD access, DWORD share) {
  if (access == 0) return true;
  ShareTable& table = Table();
  auto it = table.opens.find(file);
  if (it == table.opens.end()) return true;
  for (const OpenRecord& open : it->second) {
    if ((access & ~open.share) != 0) return false;
    if ((open.access & ~share) != 0) return false;
  }
  return true;
}

uint64_t AddOpen(const ShareLock&, const FileId& file, DWORD access, DWORD share) {
  if (access == 0) return 0;
  ShareTable& table = Table();
  uint64_t token = table.nextToken++;
  table.opens[file].push_back(OpenRecord{token, access, share & kAllShares});
  table.byToken.emplace(token, file);
  return token;
}

void RemoveOpen(uint64_t token) {
  if (token == 0) return;
  std::lock_guard<std::mutex> lock(Table().mutex);
  ShareTable& table = Table();
  auto found = table.byToken.find(token);
  if (found == table.byToken.end()) return;
  auto it = table.opens.find(found->second);
  if (it != table.opens.end()) {
    std::erase_if(it->second, [token](const OpenRecord& r) { return r.token == token; });
    if (it->second.empty()) table.opens.erase(it);
  }
  table.byToken.erase(found);
}

bool ShareAllowsDelete(const ShareLock& lock, const FileId& file) {
  return ShareAllows(lock, file, FILE_SHARE_DELETE, kAllShares);
}

namespace {

// The marker bytes: kMarkers + bit for "uses", kMarkers + 3 + bit for "withholds" (bit 0 read,
// 1 write, 2 delete). Near the end of the largest offset, where no application locks bytes.
constexpr off_t kMarkers = INT64_MAX - 64;
constexpr DWORD kBits[] = {FILE_SHARE_READ, FILE_SHARE_WRITE, FILE_SHARE_DELETE};

off_t UseByte(int bit) { return kMarkers + bit; }
off_t WithholdByte(int bit) { return kMarkers + 3 + bit; }

struct flock ByteLock(short type, off_t at) {
  struct flock lock {};
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
  lock.l_start = at;
  lock.l_len = 1;
  return lock;
}

// Whether some other open holds a marker on the byte (false also when the host cannot tell).
bool OtherHolds(int fd, off_t at) {
  struct flock lock = ByteLock(F_WRLCK, at);
  if (fcntl(fd, F_OFD_GETLK, &lock) != 0) return false;
  return lock.l_type != F_UNLCK;
}

}  // namespace

void HoldMarkers(int lockFd, DWORD access, DWORD share) {
  if (access == 0 || lockFd < 0) return;
  for (int bit = 0; bit < 3; ++bit) {
    bool uses = access & kBits[bit];
    bool withholds = !(share & kBits[bit]);
    for (off_t at : {uses ? UseByte(bit) : -1, withholds ? WithholdByte(bit) : -1}) {
      if (at < 0) continue;
      struct flock lock = ByteLock(F_RDLCK, at);
      // A file system without locks: the process's own table is all there is.
      if (fcntl(lockFd, F_OFD_SETLK, &lock) != 0) return;
    }
  }
}

bool OthersAllow(int lockFd, DWORD access, DWORD share) {
  if (access == 0 || lockFd < 0) return true;
  for (int bit = 0; bit < 3; ++bit) {
    if ((access & kBits[bit]) && OtherHolds(lockFd, WithholdByte(bit))) return false;
    if (!(share & kBits[bit]) && OtherHolds(lockFd, UseByte(bit))) return false;
  }
  return true;
}

bool OthersShareDelete(const std::string& hostPath, const FileId& file) {
  // Only regular files are opened to ask: opening a device or a pipe may act on it.
  struct stat named;
  if (lstat(hostPath.c_str(), &named) != 0 || !S_ISREG(named.st_mode)) return true;
  int fd = open(hostPath.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | O_NOFOLLOW);
  if (fd < 0) return true;  // a link, or unreadable: nothing to ask
  struct stat st;
  bool same = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && static_cast<uint64_t>(st.st_dev) == file.device &&
              static_cast<uint64_t>(st.st_ino) == file.inode;
  // Asking closes no one's markers: OFD locks belong to their own descriptors.
  bool allowed = !same || !OtherHolds(fd, WithholdByte(2));
  close(fd);
  return allowed;
}

}  // namespace nubo::win32
