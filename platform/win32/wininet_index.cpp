// The URL cache's index on SQLite.
//
// The database is in WAL mode with a busy time-out, so readers never wait for a writer and
// writers (the program, the cache tool, several at once) queue for each other instead of failing.
// Every write is one BEGIN IMMEDIATE transaction: it takes the write lock before it reads, so no
// two writers decide on the same stale view. URLs are stored as blobs of UTF-16LE code units, so
// a match is exact to the code unit (case and all) and no conversion can merge two URLs. SQL text
// is fixed; input only ever reaches it as bound parameters. Switching a new database to WAL and
// making its table can answer SQLITE_BUSY at once, without the busy handler, when two processes
// do it together; an exclusive lock on a file beside the index makes that first step one at a time.
#include "platform/win32/wininet_index.h"

#include <sqlite3.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/win32/errors.h"
#include "platform/win32/wininet.h"

namespace nubo::win32::urlcache {
namespace {

constexpr int kBusyTimeoutMs = 10000;
constexpr char kIndexFileName[] = "index.sqlite3";
constexpr char kOpenLockFileName[] = "index.sqlite3-open-lock";

// Held while a connection sets the journal mode and makes sure of the schema.
class OpenLock {
 public:
  explicit OpenLock(const std::string& folder) {
    std::string path = folder + "/" + kOpenLockFileName;
    fd_ = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd_ >= 0) {
      while (flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
      }
    }
  }
  ~OpenLock() {
    if (fd_ >= 0) close(fd_);  // closing drops the lock
  }
  OpenLock(const OpenLock&) = delete;
  OpenLock& operator=(const OpenLock&) = delete;

 private:
  int fd_ = -1;
};

struct SqliteRow {
  int rc;
  DWORD code;
};

constexpr SqliteRow kSqliteTable[] = {
    {SQLITE_OK, ERROR_SUCCESS},
    {SQLITE_BUSY, ERROR_BUSY},
    {SQLITE_LOCKED, ERROR_BUSY},
    {SQLITE_NOMEM, ERROR_NOT_ENOUGH_MEMORY},
    {SQLITE_FULL, ERROR_DISK_FULL},
    {SQLITE_READONLY, ERROR_ACCESS_DENIED},
    {SQLITE_PERM, ERROR_ACCESS_DENIED},
    {SQLITE_AUTH, ERROR_ACCESS_DENIED},
    {SQLITE_CANTOPEN, ERROR_PATH_NOT_FOUND},
    {SQLITE_IOERR, ERROR_IO_DEVICE},
};

// Database failures become platform errors here, from one table.
bool Fail(int rc) {
  DWORD code = ERROR_INTERNET_INTERNAL_ERROR;
  for (const SqliteRow& row : kSqliteTable) {
    if (row.rc == (rc & 0xff)) code = row.code;
  }
  SetLastError(code);
  return false;
}

std::string EncodeUrl(const std::u16string& url) {
  std::string bytes;
  bytes.reserve(url.size() * 2);
  for (char16_t unit : url) {
    bytes.push_back(static_cast<char>(unit & 0xff));
    bytes.push_back(static_cast<char>(unit >> 8));
  }
  return bytes;
}

std::u16string DecodeUrl(const void* blob, int length) {
  const auto* bytes = static_cast<const unsigned char*>(blob);
  std::u16string url;
  for (int i = 0; i + 1 < length; i += 2) {
    url.push_back(static_cast<char16_t>(bytes[i] | (bytes[i + 1] << 8)));
  }
  return url;
}

class Statement {
 public:
  Statement(sqlite3* db, const char* sql) { rc_ = sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr); }
  ~Statement() { sqlite3_finalize(stmt_); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  bool ok() const { return rc_ == SQLITE_OK; }
  int rc() const { return rc_; }

  void Bind(int index, const std::string& blob) {
    if (rc_ == SQLITE_OK) {
      rc_ = sqlite3_bind_blob64(stmt_, index, blob.data(), blob.size(), SQLITE_TRANSIENT);
    }
  }
  void Bind(int index, int64_t value) {
    if (rc_ == SQLITE_OK) rc_ = sqlite3_bind_int64(stmt_, index, value);
  }

  // SQLITE_ROW or SQLITE_DONE; anything else is kept in rc().
  int Step() {
    if (rc_ != SQLITE_OK && rc_ != SQLITE_ROW && rc_ != SQLITE_DONE) return rc_;
    rc_ = sqlite3_step(stmt_);
    return rc_;
  }

  IndexRow Row() const {
    IndexRow row;
    row.id = sqlite3_column_int64(stmt_, 0);
    row.url = DecodeUrl(sqlite3_column_blob(stmt_, 1), sqlite3_column_bytes(stmt_, 1));
    row.size = static_cast<uint64_t>(sqlite3_column_int64(stmt_, 2));
    row.added = sqlite3_column_int64(stmt_, 3);
    return row;
  }

 private:
  sqlite3_stmt* stmt_ = nullptr;
  int rc_;
};

// BEGIN IMMEDIATE ... COMMIT; rolled back unless committed.
class WriteTransaction {
 public:
  explicit WriteTransaction(sqlite3* db) : db_(db) {
    rc_ = sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
  }
  ~WriteTransaction() {
    if (rc_ == SQLITE_OK && !done_) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
  }
  WriteTransaction(const WriteTransaction&) = delete;
  WriteTransaction& operator=(const WriteTransaction&) = delete;

  bool begun() const { return rc_ == SQLITE_OK; }
  int rc() const { return rc_; }
  int Commit() {
    int rc = sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr);
    if (rc == SQLITE_OK) done_ = true;
    return rc;
  }

 private:
  sqlite3* db_;
  int rc_;
  bool done_ = false;
};

constexpr char kSelectByUrl[] = "SELECT id, url, size, added FROM entries WHERE url = ?1";

bool FindIn(sqlite3* db, const std::string& key, std::optional<IndexRow>* row) {
  row->reset();
  Statement select(db, kSelectByUrl);
  select.Bind(1, key);
  int rc = select.Step();
  if (rc == SQLITE_ROW) {
    *row = select.Row();
    return true;
  }
  return rc == SQLITE_DONE ? true : Fail(rc);
}

bool DeleteId(sqlite3* db, int64_t id) {
  Statement remove(db, "DELETE FROM entries WHERE id = ?1");
  remove.Bind(1, id);
  int rc = remove.Step();
  return rc == SQLITE_DONE ? true : Fail(rc);
}

bool HasSchema(sqlite3* db, bool* present) {
  Statement probe(db, "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'entries'");
  int rc = probe.Step();
  if (rc != SQLITE_ROW && rc != SQLITE_DONE) return Fail(rc);
  *present = rc == SQLITE_ROW;
  return true;
}

bool CreateSchema(sqlite3* db) {
  WriteTransaction txn(db);
  if (!txn.begun()) return Fail(txn.rc());
  // AUTOINCREMENT: an id is never reused, so an entry's file name is never reused either.
  int rc = sqlite3_exec(db,
                        "CREATE TABLE IF NOT EXISTS entries ("
                        " id INTEGER PRIMARY KEY AUTOINCREMENT,"
                        " url BLOB NOT NULL UNIQUE,"
                        " size INTEGER NOT NULL,"
                        " added INTEGER NOT NULL)",
                        nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) return Fail(rc);
  rc = txn.Commit();
  return rc == SQLITE_OK ? true : Fail(rc);
}

}  // namespace

std::unique_ptr<Index> Index::Open(const std::string& folder, bool create) {
  std::string path = folder + "/" + kIndexFileName;
  if (!create) {
    struct stat st;
    if (stat(path.c_str(), &st) != 0) {
      if (errno == ENOENT || errno == ENOTDIR) return std::unique_ptr<Index>(new Index(nullptr));
      SetLastErrorFromErrno(errno);
      return nullptr;
    }
  }
  sqlite3* db = nullptr;
  int flags = SQLITE_OPEN_READWRITE | (create ? SQLITE_OPEN_CREATE : 0);
  int rc = sqlite3_open_v2(path.c_str(), &db, flags, nullptr);
  if (rc != SQLITE_OK) {
    sqlite3_close(db);
    Fail(rc);
    return nullptr;
  }
  std::unique_ptr<Index> index(new Index(db));
  sqlite3_busy_timeout(db, kBusyTimeoutMs);
  OpenLock openLock(folder);
  rc = sqlite3_exec(db, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) {
    Fail(rc);
    return nullptr;
  }
  bool present = false;
  if (!HasSchema(db, &present)) return nullptr;
  if (!present) {
    if (create) {
      if (!CreateSchema(db)) return nullptr;
    } else {
      // Another process is still making it: for a reader that is an empty cache.
      sqlite3_close(index->db_);
      index->db_ = nullptr;
    }
  }
  return index;
}

Index::~Index() { sqlite3_close(db_); }

bool Index::Find(const std::u16string& url, std::optional<IndexRow>* row) {
  row->reset();
  if (!db_) return true;
  return FindIn(db_, EncodeUrl(url), row);
}

bool Index::List(std::vector<IndexRow>* rows) {
  rows->clear();
  if (!db_) return true;
  Statement select(db_, "SELECT id, url, size, added FROM entries ORDER BY id");
  int rc;
  while ((rc = select.Step()) == SQLITE_ROW) rows->push_back(select.Row());
  return rc == SQLITE_DONE ? true : Fail(rc);
}

bool Index::Remove(const std::u16string& url, const std::function<bool(const IndexRow&)>& mayRemove) {
  if (!db_) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return false;
  }
  WriteTransaction txn(db_);
  if (!txn.begun()) return Fail(txn.rc());
  std::optional<IndexRow> row;
  if (!FindIn(db_, EncodeUrl(url), &row)) return false;
  if (!row) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return false;
  }
  if (!mayRemove(*row)) return false;
  if (!DeleteId(db_, row->id)) return false;
  int rc = txn.Commit();
  return rc == SQLITE_OK ? true : Fail(rc);
}

bool Index::Put(const std::u16string& url, uint64_t size, int64_t added,
                const std::function<bool(const IndexRow&)>& mayReplace, const std::function<bool(int64_t id)>& place,
                std::optional<IndexRow>* replaced) {
  replaced->reset();
  if (!db_) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return false;
  }
  std::string key = EncodeUrl(url);
  WriteTransaction txn(db_);
  if (!txn.begun()) return Fail(txn.rc());
  std::optional<IndexRow> old;
  if (!FindIn(db_, key, &old)) return false;
  if (old) {
    if (!mayReplace(*old)) return false;
    if (!DeleteId(db_, old->id)) return false;
  }
  Statement insert(db_, "INSERT INTO entries (url, size, added) VALUES (?1, ?2, ?3)");
  insert.Bind(1, key);
  insert.Bind(2, static_cast<int64_t>(size));
  insert.Bind(3, added);
  int rc = insert.Step();
  if (rc != SQLITE_DONE) return Fail(rc);
  if (!place(sqlite3_last_insert_rowid(db_))) return false;
  rc = txn.Commit();
  if (rc != SQLITE_OK) return Fail(rc);
  *replaced = std::move(old);
  return true;
}

}  // namespace nubo::win32::urlcache
