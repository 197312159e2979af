// The URL cache's index: one row per entry (id, exact URL, size, time added), in a database that
// several processes use at once. Layer-internal; wininet_index.cpp is the only file that touches
// the database.
//
// Every call returns false with the last error set on failure. Writes run in one immediate
// transaction each, so the row changes and the file work their callbacks do stand or fall
// together; a callback that returns false rolls everything back and keeps the error it set.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/win32/base.h"

struct sqlite3;

namespace nubo::win32::urlcache {

struct IndexRow {
  int64_t id = 0;  // never given out twice: an entry's file is named by it
  std::u16string url;
  uint64_t size = 0;
  int64_t added = 0;  // FILETIME ticks
};

class Index {
 public:
  // Opens the index of a cache folder. With create, the folder must exist and a missing index is
  // made; without, a missing index opens as an empty one (reads must not make a cache).
  static std::unique_ptr<Index> Open(const std::string& folder, bool create);
  ~Index();
  Index(const Index&) = delete;
  Index& operator=(const Index&) = delete;

  // *row is left empty when no entry has exactly this URL.
  bool Find(const std::u16string& url, std::optional<IndexRow>* row);
  bool List(std::vector<IndexRow>* rows);

  // Deletes the row of `url` (ERROR_FILE_NOT_FOUND when there is none). mayRemove runs inside the
  // transaction, before the row goes.
  bool Remove(const std::u16string& url, const std::function<bool(const IndexRow&)>& mayRemove);

  // Adds a row for `url`, taking the place of any row with the same URL (*replaced gets it, after
  // mayReplace agreed). place(id) moves the entry's bytes under the new row's id before commit.
  bool Put(const std::u16string& url, uint64_t size, int64_t added,
           const std::function<bool(const IndexRow&)>& mayReplace, const std::function<bool(int64_t id)>& place,
           std::optional<IndexRow>* replaced);

 private:
  explicit Index(sqlite3* db) : db_(db) {}
  sqlite3* db_;  // none: the index does not exist yet, and reads find nothing
};

}  // namespace nubo::win32::urlcache
