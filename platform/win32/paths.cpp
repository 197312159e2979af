/*
 * Translates path text in both directions through one middle form, a drive letter with a list of
 * resolved components. Going to the host, Resolve parses and normalises the text and
 * HostFromWinPath converts each name; coming back, WinPathFromHost picks the drive and Format
 * writes the text. The public path functions only chain these steps. No result is cached: the
 * environment is read whenever the drive root is needed and the current directory whenever a path
 * is not rooted, so a change to either affects the next call.
 */
#include "platform/win32/paths.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

#include "platform/win32/errors.h"
#include "platform/win32/utf.h"

namespace nubo::win32 {
namespace {

// An absolute Windows path: an upper-case drive letter and its components, all already resolved.
struct WinPath {
  char16_t drive = u'Z';
  std::vector<std::u16string> parts;
};

constexpr size_t kMaxInput = 32767;

bool IsSeparator(char16_t c) { return c == u'\\' || c == u'/'; }
bool IsLetter(char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }
char16_t Upper(char16_t c) { return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - 32) : c; }

// The separators are missing here because Resolve has already split on them; ForbiddenInName adds
// the backslash, which a host name may contain.
bool IsInvalidNameChar(char16_t c) {
  return c < 32 || c == u'<' || c == u'>' || c == u':' || c == u'"' || c == u'|' || c == u'?' || c == u'*';
}

// What a platform name cannot hold anywhere, and what it cannot end with.
bool ForbiddenInName(char16_t c) { return IsInvalidNameChar(c) || c == u'\\'; }
bool ForbiddenAtEnd(char16_t c) { return c == u'.' || c == u' '; }
// Every character that gets moved has a code below 0x80, so the results lie in U+F001 to U+F07F.
constexpr char16_t kPrivateBase = 0xF000;

// Works on the text alone, without following symbolic links. "/a/./b//../c" gives a, c, and ".."
// at the root is dropped.
std::vector<std::string> SplitHost(const std::string& path) {
  std::vector<std::string> parts;
  size_t i = 0;
  while (i < path.size()) {
    size_t end = path.find('/', i);
    if (end == std::string::npos) end = path.size();
    std::string part = path.substr(i, end - i);
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    i = end + 1;
  }
  return parts;
}

// The folder that holds one folder per drive letter, or empty when no home can be found.
std::string DriveRoot() {
  // Only absolute settings count; a relative one would move with the current directory.
  auto absolute = [](const char* name) {
    const char* value = std::getenv(name);
    return value && value[0] == '/' ? value : nullptr;
  };
  // The first absolute setting wins; an unset, empty or relative one is passed over and the next
  // is tried.
  if (const char* setting = absolute("NUBO_DRIVE_ROOT")) return setting;
  if (const char* data = absolute("XDG_DATA_HOME")) return std::string(data) + "/nubo/drives";
  if (const char* home = absolute("HOME")) return std::string(home) + "/.local/share/nubo/drives";
  return {};
}

// Drive folders exist from their first use on, as a drive's root always does on the platform.
bool EnsureFolder(const std::string& folder) {
  struct stat st;
  // Something that exists but is not a directory counts as failure.
  if (stat(folder.c_str(), &st) == 0) return S_ISDIR(st.st_mode);
  std::string path;
  for (const std::string& part : SplitHost(folder)) {
    path += "/" + part;
    // EEXIST is expected for the ancestors that are already there, and also covers another process
    // making the folder at the same moment.
    if (mkdir(path.c_str(), 0777) != 0 && errno != EEXIST) return false;
  }
  return true;
}

WinPath WinPathFromHost(const std::string& host) {
  WinPath out;
  std::vector<std::string> parts = SplitHost(host);
  std::string root = DriveRoot();
  if (!root.empty()) {
    std::vector<std::string> rootParts = SplitHost(root);
    // Strictly more components than the root, because the one after it must be the drive letter.
    // Whole components are compared, so a root /d/nubo does not match /d/nubo2/c.
    bool inside = parts.size() > rootParts.size();
    for (size_t i = 0; inside && i < rootParts.size(); ++i) inside = parts[i] == rootParts[i];
    if (inside) {
      const std::string& letter = parts[rootParts.size()];
      // z is left out because Z: is the host root. With root /r, /r/c/x becomes C:\x, while /r/z/x
      // stays Z:\r\z\x.
      if (letter.size() == 1 && letter[0] >= 'a' && letter[0] <= 'y') {
        out.drive = static_cast<char16_t>(letter[0] - 32);
        parts.erase(parts.begin(), parts.begin() + static_cast<long>(rootParts.size()) + 1);
      }
    }
  }
  for (const std::string& part : parts) out.parts.push_back(WindowsNameFromHost(part));
  return out;
}

std::u16string Format(const WinPath& path) {
  std::u16string out{path.drive, u':', u'\\'};
  for (size_t i = 0; i < path.parts.size(); ++i) {
    // Separators go only between components, so an empty list gives "Z:\" and a, b give "Z:\a\b".
    if (i) out += u'\\';
    out += path.parts[i];
  }
  return out;
}

std::optional<WinPath> CurrentWinPath() {
  std::string cwd(4096, '\0');
  if (!getcwd(cwd.data(), cwd.size())) {
    SetLastErrorFromErrno(errno);
    return std::nullopt;
  }
  cwd.resize(cwd.find('\0'));
  return WinPathFromHost(cwd);
}

std::optional<WinPath> Resolve(std::u16string_view text) {
  if (text.empty()) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return std::nullopt;
  }
  if (text.size() > kMaxInput) {
    SetLastError(ERROR_FILENAME_EXCED_RANGE);
    return std::nullopt;
  }
  bool hasDrive = text.size() >= 2 && IsLetter(text[0]) && text[1] == u':';
  char16_t drive = hasDrive ? Upper(text[0]) : u'Z';
  std::u16string_view rest = hasDrive ? text.substr(2) : text;
  bool rooted = !rest.empty() && IsSeparator(rest[0]);

  WinPath path;
  path.drive = drive;
  if (!rooted) {
    auto cwd = CurrentWinPath();
    if (!cwd) return std::nullopt;
    // Without a drive the current directory's own drive replaces the Z default. With a different
    // drive, path keeps no components and so starts at that drive's root: from D:\a, "x" gives
    // D:\a\x but "C:x" gives C:\x.
    if (!hasDrive || cwd->drive == drive) path = *cwd;
  }
  size_t i = 0;
  while (i < rest.size()) {
    size_t end = i;
    while (end < rest.size() && !IsSeparator(rest[end])) ++end;
    std::u16string_view part = rest.substr(i, end - i);
    i = end + 1;
    // This also drops a trailing separator, so "a\" and "a" resolve alike.
    if (part.empty() || part == u".") continue;
    if (part == u"..") {
      if (!path.parts.empty()) path.parts.pop_back();
      continue;
    }
    // A bad component fails the call even if a later ".." would remove it. Private-use characters
    // pass, as they stand for host characters.
    for (char16_t c : part) {
      if (IsInvalidNameChar(c)) {
        SetLastError(ERROR_INVALID_NAME);
        return std::nullopt;
      }
    }
    path.parts.emplace_back(part);
  }
  // The limit applies to the normalised result, current directory included, so a long input full
  // of ".." can still fit.
  if (Format(path).size() > MAX_PATH - 1) {
    SetLastError(ERROR_FILENAME_EXCED_RANGE);
    return std::nullopt;
  }
  return path;
}

std::optional<std::string> HostFromWinPath(const WinPath& path) {
  std::string host;
  if (path.drive != u'Z') {
    std::string root = DriveRoot();
    if (root.empty()) {
      SetLastError(ERROR_PATH_NOT_FOUND);
      return std::nullopt;
    }
    std::string folder = root + "/" + static_cast<char>(path.drive + 32);
    // Translating a path on a lettered drive therefore creates that drive's folder, even if the
    // caller only wants to look something up.
    if (!EnsureFolder(folder)) {
      SetLastError(ERROR_PATH_NOT_FOUND);
      return std::nullopt;
    }
    host = folder;
  }
  for (const std::u16string& part : path.parts) {
    std::optional<std::string> narrow = HostNameFromWindows(part);
    if (!narrow) {
      SetLastError(ERROR_INVALID_NAME);
      return std::nullopt;
    }
    host += "/" + *narrow;
  }
  // Only the root of Z: leaves the string empty.
  return host.empty() ? "/" : host;
}

}  // namespace

std::optional<std::string> HostPathFromWindows(const WCHAR* path) {
  if (!path) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return std::nullopt;
  }
  return HostPathFromWindows(std::u16string(path));
}

std::optional<std::string> HostPathFromWindows(const std::u16string& path) {
  auto resolved = Resolve(path);
  if (!resolved) return std::nullopt;
  return HostFromWinPath(*resolved);
}

std::optional<std::u16string> FullWindowsPath(const std::u16string& path) {
  auto resolved = Resolve(path);
  if (!resolved) return std::nullopt;
  return Format(*resolved);
}

std::u16string WindowsPathFromHost(const std::string& hostPath) { return Format(WinPathFromHost(hostPath)); }

std::u16string WindowsNameFromHost(std::string_view hostName) {
  std::u16string name = Utf16FromUtf8(hostName);
  // Directory entries that must keep their meaning; the rule for a final dot would otherwise
  // change them.
  if (name == u"." || name == u"..") return name;
  for (size_t i = 0; i < name.size(); ++i) {
    bool last = i + 1 == name.size();
    // "a:b." becomes a, U+F03A, b, U+F02E. NUL is left alone because U+F000 is not taken back.
    if (name[i] != 0 && (ForbiddenInName(name[i]) || (last && ForbiddenAtEnd(name[i])))) {
      name[i] = static_cast<char16_t>(kPrivateBase + name[i]);
    }
  }
  return name;
}

std::optional<std::string> HostNameFromWindows(std::u16string_view name) {
  std::u16string host(name);
  for (size_t i = 0; i < host.size(); ++i) {
    if (host[i] <= kPrivateBase || host[i] >= kPrivateBase + 0x80) continue;
    auto original = static_cast<char16_t>(host[i] - kPrivateBase);
    bool last = i + 1 == host.size();
    // Undoes only what WindowsNameFromHost would have done: U+F041 stays, and U+F02E turns into a
    // dot only at the end.
    if (ForbiddenInName(original) || (last && ForbiddenAtEnd(original))) host[i] = original;
  }
  std::string narrow;
  // No last error is set here; HostFromWinPath sets it.
  if (!Utf8FromUtf16(host, narrow, true)) return std::nullopt;
  return narrow;
}

}  // namespace nubo::win32
