/*
 * Checks folder listings made with FindFirstFileW, FindNextFileW and FindClose: which names a
 * pattern matches, in what order, and which error ends or refuses a listing. List runs the three
 * calls and gives back the entries with the last error. The fixture fills a folder with three
 * files and two subfolders through host calls, so expected entries do not depend on the calls
 * under test. Other tests take listed names back to open, move and delete, or step a find handle
 * by hand.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/platform/kernel_fixture.h"

namespace nubo::win32::kernel_test {
namespace {

struct Entry {
  std::string name;
  DWORD attributes;
  DWORD size;
  bool operator==(const Entry&) const = default;
};

// Lets a failed comparison print entries readably, with attributes in hex: b.txt with five bytes
// shows as b.txt/20/5.
std::ostream& operator<<(std::ostream& out, const Entry& e) {
  return out << e.name << "/" << std::hex << e.attributes << "/" << std::dec << e.size;
}

// Lists with the platform's three calls, the way the update step walks a folder.
std::vector<Entry> List(const std::u16string& pattern, DWORD* error) {
  std::vector<Entry> entries;
  WIN32_FIND_DATAW data;
  SetLastError(kMarker);
  HANDLE find = FindFirstFileW(pattern.c_str(), &data);
  if (find == INVALID_HANDLE_VALUE) {
    *error = GetLastError();
    return entries;
  }
  // FindFirstFileW has already filled in the first entry, so it is stored before FindNextFileW
  // overwrites the record.
  do {
    entries.push_back({Utf8FromUtf16(data.cFileName), data.dwFileAttributes, data.nFileSizeLow});
  } while (FindNextFileW(find, &data));
  *error = GetLastError();
  // The error is taken before this call, which could replace it; a full walk leaves
  // ERROR_NO_MORE_FILES there.
  EXPECT_TRUE(FindClose(find));
  return entries;
}

class Listing : public KernelTest {
 protected:
  void SetUp() override {
    KernelTest::SetUp();
    WriteHostFile(Host("b.txt"), "12345");
    WriteHostFile(Host("A.swf"), "1");
    WriteHostFile(Host("c.TXT"), "");
    std::filesystem::create_directory(Host("res"));
    std::filesystem::create_directory(Host(".svn"));
  }
};

constexpr DWORD kDir = FILE_ATTRIBUTE_DIRECTORY;
constexpr DWORD kFile = FILE_ATTRIBUTE_ARCHIVE;

struct PatternCase {
  const char16_t* pattern;
  std::vector<Entry> entries;
};

TEST_F(Listing, PatternsListDotsFirstThenNamesInOrder) {
  NUBO_WINE_GAP("a name that starts with a dot is listed hidden");
  const Entry dot{".", kDir, 0}, dotdot{"..", kDir, 0}, svn{".svn", kDir, 0}, swf{"A.swf", kFile, 1},
      b{"b.txt", kFile, 5}, c{"c.TXT", kFile, 0}, res{"res", kDir, 0};
  // Case is ignored, so *.txt finds c.TXT and ?.SWF finds A.swf. The pattern *.* also takes names
  // without a dot, such as res, while r* leaves out the dot entries.
  const PatternCase cases[] = {
      {u"\\*", {dot, dotdot, svn, swf, b, c, res}},
      {u"\\\\*", {dot, dotdot, svn, swf, b, c, res}},  // the "dir\\*" listing form
      {u"/*", {dot, dotdot, svn, swf, b, c, res}},
      {u"\\*.*", {dot, dotdot, svn, swf, b, c, res}},
      {u"\\*.txt", {b, c}},
      {u"\\?.SWF", {swf}},
      {u"\\b.txt", {b}},
      {u"\\r*", {res}},
  };
  for (const PatternCase& c : cases) {
    SCOPED_TRACE(Utf8FromUtf16(c.pattern));
    DWORD error = 0;
    EXPECT_EQ(List(Win() + c.pattern, &error), c.entries);
    EXPECT_EQ(error, ERROR_NO_MORE_FILES);
  }
}

// Names the platform cannot hold were listed as they stand and then refused by every call that
// took them, so an update entry named q"uote.txt stayed in update\ for ever.
TEST_F(Listing, EveryNameTheListingGivesOutOpensMovesAndDeletes) {
  NUBO_LAYER_ONLY("the host allows names with a quote or other characters the platform forbids");
  const std::string odd = "odd";
  std::filesystem::create_directory(Host(odd));
  const char* files[] = {"q\"uote.txt", "st*r", "a:b",    "why?",        "less<more>",
                         "pipe|",       "dot.", "space ", "back\\slash", "new\nline"};
  const char* folders[] = {"folder with space ", "f*lder"};
  // Each file holds its own host name, which later shows which file a listed name opened.
  for (const char* name : files) WriteHostFile(Host(odd) / name, name);
  for (const char* name : folders) std::filesystem::create_directory(Host(odd) / name);

  DWORD error = 0;
  std::vector<Entry> listed = List(Win(Utf16FromUtf8(odd)) + u"\\*", &error);
  // Two dot entries, ten files and two folders make 14; any other count stops the test before
  // anything is moved or deleted.
  ASSERT_EQ(listed.size(), 2 + std::size(files) + std::size(folders));
  int n = 0;
  for (const Entry& entry : listed) {
    // The dot entries stand for the folder itself and its parent, which must be neither moved nor
    // removed.
    if (entry.name == "." || entry.name == "..") continue;
    SCOPED_TRACE(entry.name);
    const std::u16string name = Win(Utf16FromUtf8(odd) + u"\\" + Utf16FromUtf8(entry.name));
    const std::u16string moved = Win(u"moved" + Utf16FromUtf8(std::to_string(n++)));
    // Folders have no content to read, so the attributes show that the name resolves. The move
    // back then tests the name as a target as well as a source.
    if (entry.attributes & kDir) {
      EXPECT_NE(GetFileAttributesW(name.c_str()), INVALID_FILE_ATTRIBUTES);
      EXPECT_TRUE(MoveFileW(name.c_str(), moved.c_str()));
      EXPECT_TRUE(MoveFileW(moved.c_str(), name.c_str()));
      EXPECT_TRUE(RemoveDirectoryW(name.c_str()));
      continue;
    }
    HANDLE file = CreateFileW(name.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE) << "error " << GetLastError();
    char bytes[64] = {};
    DWORD read = 0;
    EXPECT_TRUE(ReadFile(file, bytes, sizeof bytes, &read, nullptr));
    // Opened without FILE_SHARE_DELETE, the file must be closed before it is moved or deleted.
    EXPECT_TRUE(CloseHandle(file));
    EXPECT_TRUE(MoveFileW(name.c_str(), moved.c_str()));
    EXPECT_TRUE(MoveFileW(moved.c_str(), name.c_str()));
    EXPECT_TRUE(DeleteFileW(name.c_str()));
    // What the file held is its host name: the listed name led back to that very file.
    EXPECT_TRUE(std::find(std::begin(files), std::end(files), std::string(bytes, read)) != std::end(files));
  }
  EXPECT_TRUE(std::filesystem::is_empty(Host(odd))) << "every entry went under its listed name";
}

// An application folder whose path holds a quote gave the shell paths it could not use.
TEST_F(Listing, AFolderWhosePathHoldsAQuoteServesItsFilesByTheNamesGivenOut) {
  NUBO_LAYER_ONLY("the host allows a quote in a folder name; the platform forbids it");
  const std::filesystem::path app = Host("app \"1\".");
  std::filesystem::create_directories(app / "flashModules");
  WriteHostFile(app / "flashModules" / "Kestrel.swf", "movie");
  auto old = std::filesystem::current_path();
  std::filesystem::current_path(app);
  WCHAR current[MAX_PATH] = {};
  DWORD length = GetCurrentDirectoryW(MAX_PATH, current);
  // The current directory belongs to the whole process, so it is put back before the first check
  // that can end the test.
  std::filesystem::current_path(old);
  ASSERT_GT(length, 0u);
  const std::u16string folder(current, length);
  EXPECT_EQ(folder.find(u'"'), std::u16string::npos);
  HANDLE movie = CreateFileW((folder + u"\\flashModules\\Kestrel.swf").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                             OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  EXPECT_NE(movie, INVALID_HANDLE_VALUE);
  if (movie != INVALID_HANDLE_VALUE) CloseHandle(movie);
  // The folder is made through the returned path and looked for under the host path, so both must
  // lead to the same place.
  EXPECT_TRUE(CreateDirectoryW((folder + u"\\update").c_str(), nullptr));
  EXPECT_TRUE(std::filesystem::is_directory(app / "update"));
}

struct ListingFailure {
  std::u16string pattern;
  DWORD error;
};

// A failed listing must give no entries and exactly the stated error. List sets the marker first,
// so a failure that sets no error shows.
void ExpectListingsFail(const std::vector<ListingFailure>& cases) {
  for (const ListingFailure& c : cases) {
    SCOPED_TRACE(Utf8FromUtf16(c.pattern));
    DWORD error = 0;
    EXPECT_TRUE(List(c.pattern, &error).empty());
    EXPECT_EQ(error, c.error);
  }
}

TEST_F(Listing, FailuresSayWhetherTheFolderOrTheNameIsMissing) {
  // An existing folder without a match gives ERROR_FILE_NOT_FOUND, as does a path ending in a
  // separator with no name after it. A missing folder gives ERROR_PATH_NOT_FOUND, and so does the
  // empty pattern.
  ExpectListingsFail({{Win(u"*.dll"), ERROR_FILE_NOT_FOUND},
                      {Win(u"absent\\*"), ERROR_PATH_NOT_FOUND},
                      {Win() + u"\\", ERROR_FILE_NOT_FOUND},
                      {u"", ERROR_PATH_NOT_FOUND}});
}

TEST_F(Listing, AFileAsAFolderAndAForbiddenCharacterSayWhich) {
  NUBO_WINE_GAP("a file used as a folder answers ERROR_INVALID_NAME, a name with | ERROR_FILE_NOT_FOUND");
  ExpectListingsFail({{Win(u"b.txt\\*"), ERROR_PATH_NOT_FOUND}, {Win(u"a|b"), ERROR_INVALID_NAME}});
}

TEST_F(Listing, NullArgumentsAreRefused) {
  NUBO_LAYER_ONLY("null arguments are refused; the platform leaves them undefined (Wine faults on a null record)");
  WIN32_FIND_DATAW data;
  SetLastError(kMarker);
  ExpectFailure(FindFirstFileW(nullptr, &data), INVALID_HANDLE_VALUE, ERROR_PATH_NOT_FOUND);
  SetLastError(kMarker);
  ExpectFailure(FindFirstFileW(Win(u"*").c_str(), nullptr), INVALID_HANDLE_VALUE, ERROR_INVALID_PARAMETER);
}

TEST_F(Listing, ADrivesRootHasNoDotEntries) {
  DWORD error = 0;
  std::vector<Entry> root = List(u"Z:\\*", &error);
  ASSERT_FALSE(root.empty());
  // In other folders the dot entries come first, so looking at the first entry is enough.
  EXPECT_NE(root.front().name, ".");
  EXPECT_NE(root.front().name, "..");
}

TEST_F(Listing, RelativePatternsListTheCurrentDirectory) {
  auto old = std::filesystem::current_path();
  std::filesystem::current_path(HostDir());
  DWORD error = 0;
  std::vector<Entry> bare = List(u"*.txt", &error);
  std::vector<Entry> inFolder = List(u"res\\\\*", &error);
  std::filesystem::current_path(old);
  EXPECT_EQ(bare, (std::vector<Entry>{{"b.txt", kFile, 5}, {"c.TXT", kFile, 0}}));
  EXPECT_EQ(inFolder, (std::vector<Entry>{{".", kDir, 0}, {"..", kDir, 0}}));
}

TEST_F(Listing, FindHandlesCloseOnlyWithFindClose) {
  NUBO_LAYER_ONLY("a closed find handle is refused; on the platform its use is undefined (Wine faults)");
  WIN32_FIND_DATAW data;
  HANDLE find = FindFirstFileW(Win(u"*").c_str(), &data);
  ASSERT_NE(find, INVALID_HANDLE_VALUE);
  SetLastError(kMarker);
  ExpectFailure(CloseHandle(find), FALSE, ERROR_INVALID_HANDLE);
  // The refused CloseHandle must leave the listing usable: entries after the first are still to
  // come.
  EXPECT_TRUE(FindNextFileW(find, &data)) << "CloseHandle closed a find handle";
  EXPECT_TRUE(FindClose(find));
  SetLastError(kMarker);
  ExpectFailure(FindNextFileW(find, &data), FALSE, ERROR_INVALID_HANDLE);
  SetLastError(kMarker);
  ExpectFailure(FindClose(find), FALSE, ERROR_INVALID_HANDLE);
}

TEST_F(Listing, ASnapshotDoesNotChangeWithTheFolder) {
  WIN32_FIND_DATAW data;
  HANDLE find = FindFirstFileW(Win(u"*.txt").c_str(), &data);
  ASSERT_NE(find, INVALID_HANDLE_VALUE);
  // b.txt is already in the record. c.TXT must still come although it is deleted, and d.txt must
  // not although it matches, so the names were fixed when the listing began.
  std::filesystem::remove(Host("c.TXT"));
  WriteHostFile(Host("d.txt"), "");
  ASSERT_TRUE(FindNextFileW(find, &data));
  EXPECT_EQ(Utf8FromUtf16(data.cFileName), "c.TXT");
  SetLastError(kMarker);
  ExpectFailure(FindNextFileW(find, &data), FALSE, ERROR_NO_MORE_FILES);
  FindClose(find);
}

}  // namespace
}  // namespace nubo::win32::kernel_test
