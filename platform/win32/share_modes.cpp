// Share modes, as the platform enforces them, for every opener inside this process.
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
// not share delete. Closing the handle removes its record. Other processes are not seen.
#include "platform/win32/share_modes.h"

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

ShareLock LockShareTable() { return ShareLock(Table().mutex); }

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
  ShareLock lock = LockShareTable();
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

}  // namespace nubo::win32
