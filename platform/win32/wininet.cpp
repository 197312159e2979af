// The URL cache calls, composed from the index (wininet_index.h) and the entry files
// (wininet_files.h).
//
// Opening a stream reads the index without a write lock, then opens the entry's file and takes
// its shared lock. A remover holds the exclusive lock from before the row goes until the file is
// unlinked, so a stream that got its lock either came first (and the remover is refused) or finds
// its file unlinked and looks again. Either way no stream ever sits on a deleted entry.
// Opening a stream and adding also sweep the temporaries of adds whose process died part way.
#include "platform/win32/wininet.h"

#include <chrono>
#include <optional>
#include <thread>

#include "platform/win32/fault.h"
#include "platform/win32/handles.h"
#include "platform/win32/paths.h"
#include "platform/win32/wininet_files.h"
#include "platform/win32/wininet_index.h"

namespace nubo::win32 {
namespace {

using urlcache::EntryFile;
using urlcache::Index;
using urlcache::IndexRow;

// A stream opening while its entry is being removed or replaced looks again; the remover holds
// the file for one short transaction, so this bound is never reached in practice.
constexpr int kOpenAttempts = 400;

class UrlCacheStream : public KernelObject {
 public:
  explicit UrlCacheStream(EntryFile file) : file_(std::move(file)), size_(file_.Size()) {}
  // The lock goes with the file when the last user of the stream lets go.
  const EntryFile& file() const { return file_; }
  uint64_t size() const { return size_; }

 private:
  EntryFile file_;
  uint64_t size_;
};

std::optional<std::string> Folder() {
  std::string folder = urlcache::CacheFolder();
  if (folder.empty()) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return std::nullopt;
  }
  return folder;
}

// What a url has after its last dot in the last path segment, without query or fragment.
std::u16string FileExtension(const std::u16string& url) {
  std::u16string path = url.substr(0, url.find_first_of(u"?#"));
  size_t slash = path.find_last_of(u"/\\");
  size_t dot = path.find_last_of(u'.');
  if (dot == std::u16string::npos || (slash != std::u16string::npos && dot < slash)) return {};
  return path.substr(dot + 1);
}

void SplitFiletime(int64_t ticks, FILETIME* time) {
  time->dwLowDateTime = static_cast<DWORD>(static_cast<uint64_t>(ticks) & 0xffffffffu);
  time->dwHighDateTime = static_cast<DWORD>(static_cast<uint64_t>(ticks) >> 32);
}

// The record, then the strings it points to, in one buffer.
struct EntryInfoLayout {
  std::u16string url;
  std::u16string localName;
  std::u16string extension;

  DWORD Size() const {
    size_t units = url.size() + 1 + localName.size() + 1 + extension.size() + 1;
    return static_cast<DWORD>(sizeof(INTERNET_CACHE_ENTRY_INFOW) + units * sizeof(WCHAR));
  }

  void Fill(const IndexRow& row, uint64_t size, INTERNET_CACHE_ENTRY_INFOW* info) const {
    std::memset(info, 0, sizeof *info);
    info->dwStructSize = sizeof(INTERNET_CACHE_ENTRY_INFOW);
    WCHAR* at = reinterpret_cast<WCHAR*>(info + 1);
    auto put = [&at](const std::u16string& text) {
      WCHAR* start = at;
      std::memcpy(at, text.data(), text.size() * sizeof(WCHAR));
      at += text.size();
      *at++ = u'\0';
      return start;
    };
    info->lpszSourceUrlName = put(url);
    info->lpszLocalFileName = put(localName);
    info->lpszFileExtension = put(extension);
    info->CacheEntryType = NORMAL_CACHE_ENTRY;
    info->dwSizeLow = static_cast<DWORD>(size & 0xffffffffu);
    info->dwSizeHigh = static_cast<DWORD>(size >> 32);
    SplitFiletime(row.added, &info->LastModifiedTime);
    SplitFiletime(row.added, &info->LastSyncTime);
    SplitFiletime(urlcache::FiletimeNow(), &info->LastAccessTime);
  }
};

void Backoff(int attempt) { std::this_thread::sleep_for(std::chrono::milliseconds(attempt < 10 ? 1 : 10)); }

// The exclusive lock on an entry's file, for removing or replacing it. A file that is already
// missing stands in the way of nothing.
bool HoldForRemoval(const std::string& folder, const IndexRow& row, EntryFile* held) {
  if (held->Open(urlcache::EntryFilePath(folder, row.id), EntryFile::Lock::Exclusive)) return true;
  return GetLastError() == ERROR_FILE_NOT_FOUND;
}

BOOL AddStaged(const std::u16string& url, const std::string& folder, urlcache::StagedFile* staged) {
  if (!staged->Finish()) return FALSE;
  auto index = Index::Open(folder, /*create=*/true);
  if (!index) return FALSE;
  EntryFile oldHeld;
  std::optional<IndexRow> replaced;
  bool ok = index->Put(
      url, staged->size(), urlcache::FiletimeNow(),
      [&](const IndexRow& old) { return HoldForRemoval(folder, old, &oldHeld); },
      [&](int64_t id) { return staged->PlaceAs(urlcache::EntryFilePath(folder, id)); }, &replaced);
  if (!ok) return FALSE;
  staged->Keep();
  if (replaced) urlcache::RemoveFile(urlcache::EntryFilePath(folder, replaced->id));
  SetLastError(ERROR_SUCCESS);
  return TRUE;
}

// Stage, then add: every way of adding shares the rules for the URL and the folder.
template <class Fill>
BOOL Add(const std::u16string& url, Fill fill) {
  if (url.empty()) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  auto folder = Folder();
  if (!folder || !urlcache::EnsureFolder(*folder)) return FALSE;
  urlcache::SweepStagedFiles(*folder);
  urlcache::StagedFile staged;
  if (!staged.Create(*folder) || !fill(staged)) return FALSE;
  return AddStaged(url, *folder, &staged);
}

}  // namespace

std::string UrlCacheDirectory() { return urlcache::CacheFolder(); }

BOOL AddUrlCacheEntryFromBytes(const std::u16string& url, const void* data, size_t size) {
  if (!data && size > 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return Add(url, [&](urlcache::StagedFile& staged) { return staged.Write(data, size); });
}

BOOL AddUrlCacheEntryFromFile(const std::u16string& url, const std::string& hostPath) {
  return Add(url, [&](urlcache::StagedFile& staged) { return staged.CopyFrom(hostPath); });
}

BOOL ListUrlCacheEntries(std::vector<UrlCacheListing>* entries) {
  if (!entries) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  entries->clear();
  auto folder = Folder();
  if (!folder) return FALSE;
  auto index = Index::Open(*folder, /*create=*/false);
  std::vector<IndexRow> rows;
  if (!index || !index->List(&rows)) return FALSE;
  for (IndexRow& row : rows) {
    UrlCacheListing listing;
    listing.url = std::move(row.url);
    listing.size = row.size;
    listing.hostFile = urlcache::EntryFilePath(*folder, row.id);
    listing.inUse = urlcache::IsFileLocked(listing.hostFile);
    entries->push_back(std::move(listing));
  }
  SetLastError(ERROR_SUCCESS);
  return TRUE;
}

}  // namespace nubo::win32

using namespace nubo::win32;

HANDLE WINAPI RetrieveUrlCacheEntryStreamW(LPCWSTR url, LPINTERNET_CACHE_ENTRY_INFOW info, LPDWORD size,
                                           BOOL /*randomRead*/, DWORD /*reserved*/) {
  if (!url || !size) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto folder = Folder();
  if (!folder) return nullptr;
  urlcache::SweepStagedFiles(*folder);
  std::u16string key(url);
  int64_t missingId = 0;
  for (int attempt = 0; attempt < kOpenAttempts; ++attempt) {
    auto index = Index::Open(*folder, /*create=*/false);
    std::optional<IndexRow> row;
    if (!index || !index->Find(key, &row)) return nullptr;
    if (!row) {
      SetLastError(ERROR_FILE_NOT_FOUND);
      return nullptr;
    }
    std::string hostFile = urlcache::EntryFilePath(*folder, row->id);
    EntryInfoLayout layout{key, WindowsPathFromHost(hostFile), FileExtension(key)};
    DWORD needed = layout.Size();
    if (!info || *size < needed) {
      *size = needed;
      SetLastError(ERROR_INSUFFICIENT_BUFFER);
      return nullptr;
    }
    EntryFile file;
    if (!file.Open(hostFile, EntryFile::Lock::Shared)) {
      // Missing: replaced or removed since the look-up (the next look sees that), unless the
      // same row names a missing file twice. Denied: being removed or replaced right now.
      DWORD error = GetLastError();
      if (error == ERROR_FILE_NOT_FOUND) {
        if (missingId == row->id) return nullptr;
        missingId = row->id;
        continue;
      }
      if (error != ERROR_ACCESS_DENIED) return nullptr;
      Backoff(attempt);
      continue;
    }
    if (file.Unlinked()) continue;
    auto stream = std::make_shared<UrlCacheStream>(std::move(file));
    layout.Fill(*row, stream->size(), info);
    *size = needed;
    HANDLE handle = InsertHandle(std::move(stream));
    SetLastError(ERROR_SUCCESS);
    return handle;
  }
  SetLastError(ERROR_SHARING_VIOLATION);
  return nullptr;
}

BOOL WINAPI ReadUrlCacheEntryStream(HANDLE stream, DWORD location, LPVOID buffer, LPDWORD len, DWORD /*reserved*/) {
  fault::Hit hit = fault::Check(fault::Call::ReadUrlCacheEntryStream);
  if (hit.fire && hit.effect == fault::Effect::Fail) {
    SetLastError(hit.error);
    return FALSE;
  }
  auto object = LookupHandleAs<UrlCacheStream>(stream);
  if (!object) return FALSE;
  if (!len || (!buffer && *len > 0)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  size_t want = *len;
  if (location >= object->size()) want = 0;
  if (hit.fire && want > 1) want /= 2;  // a short read, as a device may give
  size_t got = 0;
  if (want > 0 && !object->file().ReadAt(location, buffer, want, &got)) return FALSE;
  *len = static_cast<DWORD>(got);
  SetLastError(ERROR_SUCCESS);
  return TRUE;
}

BOOL WINAPI UnlockUrlCacheEntryStream(HANDLE stream, DWORD /*reserved*/) {
  // Only a stream handle may be closed here; any other kind stays open.
  if (!LookupHandleAs<UrlCacheStream>(stream)) return FALSE;
  if (!RemoveHandle(stream)) return FALSE;
  SetLastError(ERROR_SUCCESS);
  return TRUE;
}

BOOL WINAPI DeleteUrlCacheEntryW(LPCWSTR url) {
  if (!url) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  auto folder = Folder();
  if (!folder) return FALSE;
  auto index = Index::Open(*folder, /*create=*/false);
  if (!index) return FALSE;
  EntryFile held;
  IndexRow removed;
  bool ok = index->Remove(url, [&](const IndexRow& row) {
    removed = row;
    return HoldForRemoval(*folder, row, &held);
  });
  if (!ok) return FALSE;
  urlcache::RemoveFile(urlcache::EntryFilePath(*folder, removed.id));
  held.Close();
  SetLastError(ERROR_SUCCESS);
  return TRUE;
}
