/*
 * Checks a command line, runs one of four operations on the URL cache, and turns the outcome into
 * text and an exit code. RunUrlCacheTool first settles help, the command name, the operand count
 * and the folder setting, so a wrong call ends before the cache is touched. It then converts the
 * URL to UTF-16 and passes it to the helper for that command. The helpers receive failures as
 * last-error numbers and word them for the user. Results go to out and problems to err, so a
 * listing can be piped on its own.
 */
#include "platform/tools/urlcache/urlcache_commands.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "platform/win32/utf.h"
#include "platform/win32/wininet.h"

namespace nubo::tools {
namespace {

// The literal is left open here and finished in whichever branch of the #ifdef is built, so each
// branch must end it with its own closing semicolon.
constexpr char kUsage[] =
    "usage: nubo-urlcache <command> [arguments]\n"
    "  add <url> <file>  store the file's bytes as the entry of <url> (replacing an older one)\n"
    "  list              one line per entry: size, state (in-use or -), URL, tab-separated;\n"
    "                    in the URL, control characters and % itself are written %XX\n"
    "  remove <url>      delete the entry of <url>\n"
    "  path              print the cache folder\n"
#ifdef _WIN32
    // On the platform the tool works on WinINet's own cache, which no setting moves.
    "The folder is the user's WinINet cache (Temporary Internet Files), where the system\n"
    "puts it. Exit status: 0 done, 1 failed, 2 wrong command line.\n";
// Switches off the NUBO_URLCACHE_DIR test in RunUrlCacheTool; being a constant rather than another
// #ifdef, it lets that test compile in both builds.
constexpr bool kFolderSetting = false;
constexpr char kNoFolder[] = "nubo-urlcache: the system names no Internet cache folder\n";
#else
    "The folder is $NUBO_URLCACHE_DIR (an empty one is an error; an add makes the folder\n"
    "itself, in a folder that exists), else $XDG_CACHE_HOME/nubo/urlcache or\n"
    "~/.cache/nubo/urlcache. Exit status: 0 done, 1 failed, 2 wrong command line.\n";
constexpr bool kFolderSetting = true;
constexpr char kNoFolder[] = "nubo-urlcache: no cache folder: set NUBO_URLCACHE_DIR or HOME\n";
#endif

struct ErrorText {
  DWORD code;
  const char* text;
};

constexpr ErrorText kErrorTexts[] = {
    {ERROR_FILE_NOT_FOUND, "not found"},
    {ERROR_PATH_NOT_FOUND, "the cache folder cannot be made or found"},
    {ERROR_ACCESS_DENIED, "access denied (the entry is in use, or the folder is not writable)"},
    {ERROR_DISK_FULL, "the disk is full"},
    {ERROR_BUSY, "the cache stayed busy"},
    {ERROR_NOT_ENOUGH_MEMORY, "out of memory"},
    {ERROR_INTERNET_INTERNAL_ERROR, "the cache index is damaged or unusable"},
};

// A number without a row is still shown: ERROR_SHARING_VIOLATION gives "error 32".
std::string Describe(DWORD code) {
  for (const ErrorText& row : kErrorTexts) {
    if (row.code == code) return row.text;
  }
  return "error " + std::to_string(code);
}

// Returns the exit code so that a caller can report and leave in one statement.
int Usage(std::ostream& err, const std::string& problem) {
  err << "nubo-urlcache: " << problem << "\n" << kUsage;
  return kExitUsage;
}

// Control characters in a shown URL become %XX, so one entry is always one line, and so does
// "%" itself, so a shown %09 always was the three characters and never a tab. A lone surrogate
// shows as U+FFFD.
std::string Printable(const std::u16string& url) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string text;
  for (char c : nubo::win32::Utf8FromUtf16(url)) {
    // Where char is signed, the UTF-8 byte 0xC3 would be -61, pass the test below 0x20 and give a
    // negative index into kHex. As unsigned it is 195 and is copied unchanged.
    auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F || byte == '%') {
      text += '%';
      // High half first: a tab, 0x09, gives "%09", and "%" itself, 0x25, gives "%25".
      text += kHex[byte >> 4];
      text += kHex[byte & 0xF];
    } else {
      text += c;
    }
  }
  return text;
}

int Add(const std::u16string& wideUrl, const std::string& file, std::ostream& err) {
  // With an error_code, status reports trouble through ec instead of throwing, so a bad path ends
  // in a message and exit code 1.
  std::error_code ec;
  auto status = std::filesystem::status(file, ec);
  if (ec || !std::filesystem::exists(status)) {
    err << "nubo-urlcache: cannot read " << file << ": no such file\n";
    return kExitFailed;
  }
  // The status follows symbolic links, so a link to a regular file is accepted while a folder,
  // device or pipe is refused.
  if (!std::filesystem::is_regular_file(status)) {
    err << "nubo-urlcache: cannot read " << file << ": not a regular file\n";
    return kExitFailed;
  }
  if (!nubo::win32::AddUrlCacheEntryFromFile(wideUrl, file)) {
    err << "nubo-urlcache: cannot add " << Printable(wideUrl) << " from " << file << ": " << Describe(GetLastError())
        << "\n";
    return kExitFailed;
  }
  return kExitOk;
}

int List(std::ostream& out, std::ostream& err) {
  std::vector<nubo::win32::UrlCacheListing> entries;
  // The entries are collected before the first line is printed, so a failure here leaves out
  // empty. An empty cache prints nothing and counts as success.
  if (!nubo::win32::ListUrlCacheEntries(&entries)) {
    err << "nubo-urlcache: cannot list the cache: " << Describe(GetLastError()) << "\n";
    return kExitFailed;
  }
  for (const auto& entry : entries) {
    out << entry.size << '\t' << (entry.inUse ? "in-use" : "-") << '\t' << Printable(entry.url) << '\n';
  }
  return kExitOk;
}

int Remove(const std::u16string& wideUrl, std::ostream& err) {
  if (DeleteUrlCacheEntryW(wideUrl.c_str())) return kExitOk;
  // Saved before the message is built, because the calls that build it could set another last
  // error.
  DWORD code = GetLastError();
  // These two codes get wording of their own, since the general table text also covers causes that
  // concern adding.
  if (code == ERROR_FILE_NOT_FOUND) {
    err << "nubo-urlcache: no entry for " << Printable(wideUrl) << "\n";
  } else if (code == ERROR_ACCESS_DENIED) {
    err << "nubo-urlcache: cannot remove " << Printable(wideUrl) << ": the entry is in use\n";
  } else {
    err << "nubo-urlcache: cannot remove " << Printable(wideUrl) << ": " << Describe(code) << "\n";
  }
  return kExitFailed;
}

int Path(std::ostream& out, std::ostream& err) {
  std::string folder = nubo::win32::UrlCacheDirectory();
  // An empty string is the sign that no folder could be determined.
  if (folder.empty()) {
    err << kNoFolder;
    return kExitFailed;
  }
  out << folder << '\n';
  return kExitOk;
}

}  // namespace

int RunUrlCacheTool(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  if (args.empty()) return Usage(err, "no command given");
  const std::string& command = args[0];
  // Cannot wrap below zero, because an empty args has already returned.
  size_t operands = args.size() - 1;
  // Tested before the operand count, so "help add" also prints the usage and exits with 0.
  if (command == "-h" || command == "--help" || command == "help") {
    out << kUsage;
    return kExitOk;
  }
  struct Shape {
    const char* name;
    size_t operands;
  };
  static constexpr Shape kShapes[] = {{"add", 2}, {"list", 0}, {"remove", 1}, {"path", 0}};
  const Shape* shape = nullptr;
  for (const Shape& candidate : kShapes) {
    if (command == candidate.name) shape = &candidate;
  }
  if (!shape) return Usage(err, "unknown command '" + command + "'");
  if (operands != shape->operands) {
    return Usage(err, "'" + command + "' takes " + std::to_string(shape->operands) + " argument(s), got " +
                          std::to_string(operands));
  }
  // An unset variable gives null and passes; only one set to an empty text stops here. Coming
  // after the shape checks, it leaves a mistyped command with exit code 2 rather than 1.
  if (const char* setting = std::getenv("NUBO_URLCACHE_DIR"); kFolderSetting && setting && !*setting) {
    err << "nubo-urlcache: NUBO_URLCACHE_DIR is set but empty; set it to a folder or unset it\n";
    return kExitFailed;
  }
  if (command == "list") return List(out, err);
  if (command == "path") return Path(out, err);

  // Only add and remove get this far, and the shape table guarantees them at least one operand, so
  // args[1] exists. A new command without operands must return above this line.
  const std::string& url = args[1];
  std::u16string wideUrl;
  if (url.empty()) return Usage(err, "the URL is empty");
  if (!nubo::win32::Utf16FromUtf8(url, wideUrl, /*strict=*/true)) return Usage(err, "the URL is not valid UTF-8");
  if (command == "add") return Add(wideUrl, args[2], err);
  return Remove(wideUrl, err);
}

}  // namespace nubo::tools
