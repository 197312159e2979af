// Directory listing. FindFirstFileW takes a snapshot of the folder: "." and ".." first (not at a
// drive's root), then the other names that match, ordered as the platform's file system orders
// them (by upper-cased name), so a listing is the same on every host. Patterns use "*" and "?"
// and match without regard to case; "*.*" matches every name. Names are given out as the path
// mapping takes them back (paths.h), so each one opens its file.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <mutex>
#include <vector>

#include "platform/win32/errors.h"
#include "platform/win32/files.h"
#include "platform/win32/files_internal.h"
#include "platform/win32/kernel_objects.h"
#include "platform/win32/paths.h"
#include "platform/win32/utf.h"

namespace nubo::win32 {
namespace {

// The state behind a find handle: the finished listing and a position in it. Changes to the folder
// after FindFirstFileW don't show. Its base class is what makes CloseHandle refuse the handle.
class FindObject : public PrivateHandleObject {
 public:
  explicit FindObject(std::vector<WIN32_FIND_DATAW> entries) : entries_(std::move(entries)) {}
  bool Next(WIN32_FIND_DATAW& out) {
    // Threads sharing one handle take turns, so each entry is given out once.
    std::lock_guard<std::mutex> lock(mutex_);
    if (next_ >= entries_.size()) return false;
    out = entries_[next_++];
    return true;
  }

 private:
  std::mutex mutex_;
  std::vector<WIN32_FIND_DATAW> entries_;
  size_t next_ = 0;
};

// Folds ASCII letters only; any other letter must match exactly and sorts by its code unit.
char16_t Upper(char16_t c) { return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - 32) : c; }

bool IsInvalidPatternChar(char16_t c) {
  return c < 32 || c == u'<' || c == u'>' || c == u':' || c == u'"' || c == u'|';
}

// Walks both strings once and remembers the latest star. On a mismatch it lets that star take one
// more character and tries again. With "a*b" and "axbb", the star first takes "x", the pattern
// ends one character early, and the retry with "xb" matches.
bool Matches(std::u16string_view pattern, std::u16string_view name) {
  // Taken literally, "*.*" would leave out names without a dot.
  if (pattern == u"*.*") pattern = u"*";
  size_t p = 0, n = 0, starP = std::u16string_view::npos, starN = 0;
  while (n < name.size()) {
    if (p < pattern.size() && (pattern[p] == u'?' || Upper(pattern[p]) == Upper(name[n]))) {
      ++p;
      ++n;
    } else if (p < pattern.size() && pattern[p] == u'*') {
      starP = p++;
      starN = n;
    } else if (starP != std::u16string_view::npos) {
      p = starP + 1;
      n = ++starN;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == u'*') ++p;
  return p == pattern.size();
}

// The Unix epoch itself becomes 116444736000000000 ticks, which is then split into two 32-bit
// halves.
FILETIME FileTimeOf(const struct timespec& ts) {
  // 100-nanosecond intervals since 1601-01-01.
  uint64_t ticks =
      (static_cast<uint64_t>(ts.tv_sec) + 11644473600ull) * 10000000ull + static_cast<uint64_t>(ts.tv_nsec) / 100;
  return FILETIME{static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
}

WIN32_FIND_DATAW EntryFor(const std::u16string& name, const struct stat& st) {
  WIN32_FIND_DATAW data{};
  data.dwFileAttributes = AttributesFromMode(st.st_mode);
  // Creation time repeats the modification time, as POSIX stat has no birth time.
  data.ftCreationTime = FileTimeOf(st.st_mtim);
  data.ftLastAccessTime = FileTimeOf(st.st_atim);
  data.ftLastWriteTime = FileTimeOf(st.st_mtim);
  // Folders keep the size of 0 from the initialiser.
  if (!S_ISDIR(st.st_mode)) {
    auto size = static_cast<uint64_t>(st.st_size);
    data.nFileSizeHigh = static_cast<DWORD>(size >> 32);
    data.nFileSizeLow = static_cast<DWORD>(size);
  }
  // The copy writes no terminator and checks no length: the zeroed struct ends the string, and the
  // name must be shorter than MAX_PATH, which FindFirstFileW checks for names read from the
  // folder.
  std::copy(name.begin(), name.end(), data.cFileName);
  return data;
}

// Names equal but for case fall through to the exact comparison, so "A" comes before "a" whatever
// order readdir gave.
bool NameOrder(const WIN32_FIND_DATAW& a, const WIN32_FIND_DATAW& b) {
  std::u16string_view x(a.cFileName), y(b.cFileName);
  for (size_t i = 0; i < x.size() && i < y.size(); ++i) {
    if (Upper(x[i]) != Upper(y[i])) return Upper(x[i]) < Upper(y[i]);
  }
  if (x.size() != y.size()) return x.size() < y.size();
  return x < y;
}

}  // namespace
}  // namespace nubo::win32

using namespace nubo::win32;

HANDLE WINAPI FindFirstFileW(LPCWSTR lpFileName, LPWIN32_FIND_DATAW lpFindFileData) {
  if (!lpFindFileData) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  if (!lpFileName || !*lpFileName) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  std::u16string text(lpFileName);
  size_t cut = text.find_last_of(u"\\/");
  std::u16string folder, pattern;
  // "C:\dir\*.txt" splits into "C:\dir\" and "*.txt"; the folder keeps its separator so that a
  // root stays a root.
  if (cut != std::u16string::npos) {
    folder = text.substr(0, cut + 1);
    pattern = text.substr(cut + 1);
  } else if (text.size() >= 2 && text[1] == u':') {
    // "C:*.txt" has no separator and splits after the colon.
    folder = text.substr(0, 2);
    pattern = text.substr(2);
  } else {
    folder = u".";
    pattern = text;
  }
  // A path that ends in a separator names no entry to look for.
  if (pattern.empty()) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  for (char16_t c : pattern) {
    if (IsInvalidPatternChar(c)) {
      SetLastError(ERROR_INVALID_NAME);
      return INVALID_HANDLE_VALUE;
    }
  }
  auto host = HostPathFromWindows(folder);
  if (!host) return INVALID_HANDLE_VALUE;
  // A drive's root, such as "C:\", is three characters long.
  bool driveRoot = WindowsPathFromHost(*host).size() == 3;

  DIR* dir = opendir(host->c_str());
  if (!dir) {
    // A missing folder is passed on as ENOTDIR, any other failure as it is.
    SetLastErrorFromErrno(errno == ENOENT ? ENOTDIR : errno);
    return INVALID_HANDLE_VALUE;
  }
  std::vector<WIN32_FIND_DATAW> dots, others;
  struct stat st;
  if (!driveRoot) {
    for (const char* dot : {".", ".."}) {
      std::u16string name = Utf16FromUtf8(dot);
      // The dot names must match as well, so "*.txt" lists neither.
      if (Matches(pattern, name) && fstatat(dirfd(dir), dot, &st, 0) == 0) {
        dots.push_back(EntryFor(name, st));
      }
    }
  }
  while (struct dirent* entry = readdir(dir)) {
    std::string raw = entry->d_name;
    if (raw == "." || raw == "..") continue;
    std::u16string name = WindowsNameFromHost(raw);
    // A longer name would not fit cFileName with its terminator.
    if (name.size() >= MAX_PATH || !Matches(pattern, name)) continue;
    // Links are followed first, so an entry describes the target. A dangling link falls back to
    // the link itself, and an entry gone since readdir is skipped.
    if (fstatat(dirfd(dir), raw.c_str(), &st, 0) != 0 &&
        fstatat(dirfd(dir), raw.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
      continue;
    }
    others.push_back(EntryFor(name, st));
  }
  closedir(dir);
  // The dot entries stay out of the sort, since a name such as "!a" would come before them.
  std::sort(others.begin(), others.end(), NameOrder);
  dots.insert(dots.end(), others.begin(), others.end());
  if (dots.empty()) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  auto find = std::make_shared<FindObject>(std::move(dots));
  // Uses up the first entry, so FindNextFileW goes on with the second. The list is not empty here.
  find->Next(*lpFindFileData);
  SetLastError(ERROR_SUCCESS);
  return InsertHandle(find);
}

BOOL WINAPI FindNextFileW(HANDLE hFindFile, LPWIN32_FIND_DATAW lpFindFileData) {
  auto find = LookupHandleAs<FindObject>(hFindFile);
  if (!find) return FALSE;
  if (!lpFindFileData) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (!find->Next(*lpFindFileData)) {
    SetLastError(ERROR_NO_MORE_FILES);
    return FALSE;
  }
  return TRUE;
}

BOOL WINAPI FindClose(HANDLE hFindFile) {
  // The type is checked before removal, so a file or event handle passed here stays open.
  if (!LookupHandleAs<FindObject>(hFindFile)) return FALSE;
  return RemoveHandle(hFindFile) ? TRUE : FALSE;
}
